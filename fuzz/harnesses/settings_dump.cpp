// The settings dump: UserStore::loadDump and UserStore::dumpToFile.
//
// The input is the file's bytes, loaded into an in-memory store that already holds a few
// values. Checked:
//  - loading either succeeds or throws StoreError, and a failed load leaves the store as it
//    was (all of the file or nothing);
//  - after a successful load, the store dumped and loaded into a fresh store gives the same
//    keys and values; dumping refuses only keys a dump's key line cannot hold.
#include "FuzzSupport.h"
#include "support/Errors.h"
#include "support/UserStore.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// One value, or a key without values (kind 0), as the store lists them.
struct Item
{
    QString key;
    QString name;
    int kind = 0;
    QString text;

    bool operator==(const Item &) const = default;
};

// Every key below the root and every value, in the store's own order (sorted names).
std::vector<Item> contents(const UserStore &store)
{
    std::vector<Item> items;
    QStringList keys{QString()};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString key = keys.at(i);
        for (const QString &child : store.subKeys(key))
            keys << (key.isEmpty() ? child : key + u'\\' + child);
        if (key.isEmpty())
            continue;
        items.push_back({key, QString(), 0, QString()});
        for (const QString &name : store.valueNames(key)) {
            const auto v = store.value(key, name);
            FUZZ_CHECK(v.has_value(),
                       "the listed value " + Fuzz::shown(name) + " of " + Fuzz::shown(key)
                           + " cannot be read");
            items.push_back({key, v->name, int(v->kind), v->text});
        }
    }
    return items;
}

QString shownContents(const std::vector<Item> &items)
{
    QString out;
    for (const Item &item : items) {
        out += "\n  [" + Fuzz::shown(item.key) + "]";
        if (item.kind != 0)
            out += QStringLiteral(" %1 kind %2 = %3")
                       .arg(Fuzz::shown(item.name))
                       .arg(item.kind)
                       .arg(Fuzz::shown(item.text));
    }
    return out;
}

bool dumpable(const std::vector<Item> &items)
{
    return std::none_of(items.begin(), items.end(), [](const Item &item) {
        return item.key.contains(u'\n') || item.key.contains(u'\r') || item.key.contains(u']');
    });
}

void fill(UserStore &store)
{
    store.writeString(
        QStringLiteral("SAVE\\Editor"), QStringLiteral("Font"), QStringLiteral("Mono"));
    store.writeExpandString(
        QStringLiteral("SAVE\\Editor"), QStringLiteral("Folder"), QStringLiteral("%HOME%/sql"));
    store.writeInteger(QStringLiteral("SAVE\\Editor"), QStringLiteral("Size"), 12);
    store.writeBool(QStringLiteral("SAVE\\YUL"), QStringLiteral("ConExit"), true);
    store.createKey(QStringLiteral("SAVE\\Empty\\Key"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::scratchPath(QStringLiteral("settings.dump"));
    Fuzz::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    UserStore store;
    fill(store);
    const std::vector<Item> before = contents(store);
    try {
        store.loadDump(path);
    } catch (const StoreError &) {
        const std::vector<Item> after = contents(store);
        FUZZ_CHECK(after == before, "a failed load changed the store to:" + shownContents(after));
        return 0;
    } catch (const AppError &e) {
        Fuzz::fail("loading threw " + e.className()
                   + " instead of ERegistryException: " + e.message());
    }
    const std::vector<Item> loaded = contents(store);

    const QString again = Fuzz::scratchPath(QStringLiteral("again.dump"));
    try {
        store.dumpToFile(QString(), again);
    } catch (const StoreError &e) {
        FUZZ_CHECK(!dumpable(loaded),
                   "dumping failed (" + e.message() + ") for:" + shownContents(loaded));
        return 0;
    }
    UserStore fresh;
    try {
        fresh.loadDump(again);
    } catch (const StoreError &e) {
        Fuzz::fail("the store's own dump does not load: " + e.message()
                   + "; store:" + shownContents(loaded));
    }
    const std::vector<Item> reloaded = contents(fresh);
    FUZZ_CHECK(reloaded == loaded,
               "the dump gives" + shownContents(reloaded) + "\ninstead of" + shownContents(loaded));
    return 0;
}
