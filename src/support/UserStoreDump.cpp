// The store's dump format, the counterpart of a registry editor's export file:
//
//   DBEDITOR STORE DUMP 1
//   [SAVE\YUL\HistoryList]
//   "Count"=dword:3
//   "Item 0"=expand:"select 1"
//   "Name"="text with \"quotes\"\n"
//   "Flag"=bool:1
//
// Names and texts are quoted with the escapes \\ \" \n \r \t. Lines starting with ';' and blank
// lines are ignored. Keys without values are listed too, so that a dump restores empty keys.
#include "support/UserStore.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Must be the first line that is neither blank nor a comment; loadDump() compares it after
// trimming.
const QString kHeader = QStringLiteral("DBEDITOR STORE DUMP 1");
// A dump is a few kilobytes of settings; these limits refuse a hostile file before it costs
// time or memory.
constexpr qint64 kMaxDumpBytes = 32 * 1024 * 1024;
// Counted by backslashes before normalising, so 31 of them pass as 32 levels and 32 are refused,
// doubled ones included.
constexpr int kMaxKeyDepth = 32;
constexpr int kMaxKeyLength = 4096;

// Escaping the line breaks keeps each value on one line, which loadDump() needs because it splits
// the file at line feeds before it looks at quotes.
QString quote(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c;
        }
    }
    out += '"';
    return out;
}

// Reads a quoted text starting at pos (which must be '"'); pos ends after the closing quote.
std::optional<QString> unquote(const QString &line, int &pos)
{
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    QString out;
    // An unescaped quote ends the text and leaves pos behind it, so the caller can check what
    // follows. A failure leaves pos anywhere, and the callers then give up on the file.
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size())
            return std::nullopt;
        switch (line[pos].unicode()) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// One key or value line of a dump, kept until the whole file has proved well formed.
struct Entry
{
    QString key;
    std::optional<UserStore::Value> value; // none: the key alone
};

} // namespace

// Collects the keys first, then their values, and builds the whole text in memory. The target is
// opened only after that, so a key that cannot be written leaves the file alone.
void UserStore::dumpToFile(const QString &key, const QString &filePath) const
{
    const QString root = normalizeKey(key);
    QStringList keys;
    // A key that does not exist gives a file with the header alone.
    if (root.isEmpty() || keyExists(root))
        keys << root;
    // Every key below, in a stable order: walk the tree.
    for (int i = 0; i < keys.size(); ++i) {
        // The list grows while it is walked: each key appends its children, so parents come before
        // children and the walk ends when no new ones appear.
        for (const QString &child : subKeys(keys[i]))
            keys << (keys[i].isEmpty() ? child : keys[i] + '\\' + child);
    }
    // The root served only to start the walk; it has no name, and loadDump() refuses an empty key
    // line.
    keys.removeAll(QString());

    QString text = kHeader + '\n';
    for (const QString &k : keys) {
        // Key lines have no escapes, so a line break in a name would split the line on loading.
        if (k.contains('\n') || k.contains('\r') || k.contains(']'))
            throw StoreError(
                QStringLiteral("The key \"%1\" cannot be written to a dump file").arg(k));
        text += '\n' + QLatin1Char('[') + k + QLatin1String("]\n");
        for (const QString &name : valueNames(k)) {
            const auto v = value(k, name);
            // Another process may have deleted the value since its name was listed.
            if (!v)
                continue;
            text += quote(v->name) + '=';
            switch (v->kind) {
            case Kind::String:
                text += quote(v->text);
                break;
            case Kind::ExpandString:
                text += QLatin1String("expand:") + quote(v->text);
                break;
            case Kind::Integer:
                text += QLatin1String("dword:") + v->text;
                break;
            case Kind::Boolean:
                text += QLatin1String("bool:") + v->text;
                break;
            }
            text += '\n';
        }
    }

    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw StoreError(
            QStringLiteral("Cannot create the file \"%1\": %2").arg(filePath, file.errorString()));
    file.write(text.toUtf8());
    // commit() also fails when the write above did, so that result needs no test of its own.
    if (!file.commit())
        throw StoreError(
            QStringLiteral("Cannot write the file \"%1\": %2").arg(filePath, file.errorString()));
}

// Works in two phases: the lines are parsed into entries first, and only a file without errors
// reaches the transaction at the end. Loading merges into the store: values the dump does not name
// stay.
void UserStore::loadDump(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(
            QStringLiteral("Cannot open the file \"%1\": %2").arg(filePath, file.errorString()));
    if (file.size() > kMaxDumpBytes)
        throw StoreError(QStringLiteral("The file \"%1\" is too large for a settings dump "
                                        "(%2 bytes; at most %3)")
                             .arg(filePath)
                             .arg(file.size())
                             .arg(kMaxDumpBytes));
    // The read is bounded as well, since the file may grow after the size check.
    QString content = QString::fromUtf8(file.read(qMin(file.size(), kMaxDumpBytes) + 1));
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    const QStringList lines = content.split('\n');

    auto malformed = [&](int lineNo, const QString &why) {
        return StoreError(QStringLiteral("The file \"%1\" is not a settings dump (line %2: %3)")
                              .arg(filePath)
                              .arg(lineNo)
                              .arg(why));
    };

    std::vector<Entry> entries;
    QString current;
    bool headerSeen = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const int lineNo = i + 1;
        if (line.trimmed().isEmpty() || line.startsWith(';'))
            continue;
        if (!headerSeen) {
            if (line.trimmed() != kHeader)
                throw malformed(lineNo,
                                QStringLiteral("the first line must be \"%1\"").arg(kHeader));
            headerSeen = true;
            continue;
        }
        if (line.startsWith('[')) {
            if (!line.endsWith(']'))
                throw malformed(lineNo, QStringLiteral("a key line must end with \"]\""));
            if (line.size() > kMaxKeyLength + 2)
                throw malformed(
                    lineNo, QStringLiteral("a key longer than %1 characters").arg(kMaxKeyLength));
            if (line.count(u'\\') >= kMaxKeyDepth)
                throw malformed(lineNo,
                                QStringLiteral("a key deeper than %1 levels").arg(kMaxKeyDepth));
            current = normalizeKey(line.mid(1, line.size() - 2));
            if (current.isEmpty())
                throw malformed(lineNo, QStringLiteral("empty key name"));
            entries.push_back({current, std::nullopt});
            continue;
        }
        if (current.isEmpty())
            throw malformed(lineNo, QStringLiteral("a value before any key"));
        int pos = 0;
        const auto name = unquote(line, pos);
        // For "Count"=dword:3 unquote() leaves pos at 7, on the equals sign; the step after it
        // makes rest dword:3.
        if (!name || pos >= line.size() || line[pos] != '=')
            throw malformed(lineNo, QStringLiteral("expected \"name\"=value"));
        ++pos;
        const QString rest = line.mid(pos);
        Value v;
        v.name = *name;
        // Takes an offset into line, not into rest, and refuses anything after the closing quote,
        // even a blank.
        auto quotedAt = [&](int at) -> QString {
            int p = at;
            const auto text = unquote(line, p);
            if (!text || p != line.size())
                throw malformed(lineNo, QStringLiteral("bad quoted text"));
            return *text;
        };
        if (rest.startsWith('"')) {
            v.kind = Kind::String;
            v.text = quotedAt(pos);
        } else if (rest.startsWith(QLatin1String("expand:"))) {
            v.kind = Kind::ExpandString;
            // Skips the 7 characters of expand:, so the quote must follow at once.
            v.text = quotedAt(pos + 7);
        } else if (rest.startsWith(QLatin1String("dword:"))) {
            bool ok = false;
            const int n = rest.mid(6).toInt(&ok);
            if (!ok)
                throw malformed(lineNo, QStringLiteral("bad integer"));
            v.kind = Kind::Integer;
            // Written back from the number, so 007 is stored as 7.
            v.text = QString::number(n);
        } else if (rest == QLatin1String("bool:0") || rest == QLatin1String("bool:1")) {
            v.kind = Kind::Boolean;
            v.text = rest.right(1);
        } else {
            throw malformed(lineNo, QStringLiteral("unknown value kind"));
        }
        entries.push_back({current, v});
    }
    if (!headerSeen)
        throw malformed(1, QStringLiteral("the file is empty"));

    // Entries are applied in file order, so of two lines for the same value the later wins. A
    // failing write undoes them all; inside an open batch() the load joins it, and undoing is left
    // to the outermost transaction.
    inTransaction([&] {
        for (const Entry &e : entries) {
            if (e.value)
                putValue(e.key, *e.value);
            else
                ensureKeyChain(e.key);
        }
    });
}
