/*
 * Keeps connection profiles in the user store, with a key for each name, and produces the
 * connection string that opens one. A name becomes part of a key, so the writing methods check it
 * and throw, while readProfile(), storedConnectionString() and profileExists() give a neutral
 * answer for a bad one. The password and the connection string go through SecretBox; user,
 * database, provider, schema and the custom flag are scrambled with m_mask; the remaining values
 * are stored as plain text. A custom profile opens with its stored string, another one with a
 * string built from its fields. The name opened last is kept apart from the profiles, under
 * VavoKey().
 */
#include "connections/ProfileStore.h"
#include "connections/ConnectionFile.h"
#include "connections/ConnectionStrings.h"
#include "connections/Providers.h"
#include "connections/Scramble.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Secrets.h"
#include "support/UserStore.h"
#include <algorithm>

#include <QLocale>

namespace {
const QString kRoot = QStringLiteral("template\\databases\\");
// The values of a profile live in this subkey. Existence, copying and deletion work on the key
// above it, so that they cover the whole profile.
const QString kDb = QStringLiteral("\\db");
const QString kUser = QStringLiteral("username");
const QString kPassword = QStringLiteral("password");
const QString kDatabase = QStringLiteral("database");
const QString kProvider = QStringLiteral("provider");
const QString kCustom = QStringLiteral("custom");
const QString kUdl = QStringLiteral("udl");
const QString kSchema = QStringLiteral("schema");
const QString kAllowedDriver = QStringLiteral("AllowedDriverPath");
const QString kAuth = QStringLiteral("wa");
const QString kDescription = QStringLiteral("description");
const QString kCreated = QStringLiteral("created");
const QString kAccessed = QStringLiteral("accessed");
// This spelling is the name of the stored value. With another one, readProfile() would miss the
// stamps already saved and show the current time instead.
const QString kModified = QStringLiteral("modifed");
const QString kLastName = QStringLiteral("cname");
} // namespace

// An empty clock is replaced by the system time, so now() can call m_clock without a test. Passing
// a clock lets the caller decide the stamps.
ProfileStore::ProfileStore(UserStore &store, SecretBox &secrets, Cfg &cfg, Clock clock)
    : m_store(store)
    , m_secrets(secrets)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_mask(Scramble::mask(cfg))
{}

// Does not check the name; callers do that first, since a backslash in it would lead to a
// different key.
QString ProfileStore::profileKey(const QString &name)
{
    return kRoot + name;
}

namespace {
// Characters a name cannot hold: they would address other store keys, or break the lines and
// sections of the files the name is written to.
bool hasControlCharacter(const QString &name)
{
    // This Unicode category covers tab, line feed and carriage return, and also the range U+007F
    // to U+009F.
    return std::any_of(
        name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
} // namespace

// Tests the same conditions as checkName() without throwing. The two must be changed together, or
// a profile could be saved that readProfile() then refuses to look up.
bool ProfileStore::isValidName(const QString &name)
{
    return !name.isEmpty() && !name.contains('\\') && !name.contains('[') && !name.contains(']')
           && !hasControlCharacter(name);
}

// Stops at the first rule broken, so a name with several faults gets one message, and callers run
// it before their first write.
void ProfileStore::checkName(const QString &name)
{
    if (name.isEmpty())
        throw AppError(QStringLiteral("A connection name cannot be empty"));
    if (name.contains('\\'))
        throw AppError(QStringLiteral("A connection name cannot contain \"\\\""));
    if (name.contains('[') || name.contains(']'))
        throw AppError(QStringLiteral("A connection name cannot contain \"[\" or \"]\""));
    if (hasControlCharacter(name))
        throw AppError(QStringLiteral(
            "A connection name cannot contain line breaks or other control characters"));
}

// The custom flag outranks the provider text. The search ignores case, and a text that holds both
// words counts as Oracle because that test comes first.
ProfileKind ProfileStore::kindOf(const QString &providerText, bool custom)
{
    if (custom)
        return ProfileKind::Custom;
    const QString upper = providerText.toUpper();
    if (upper.contains(QLatin1String("ORACLE")))
        return ProfileKind::Oracle;
    if (upper.contains(QLatin1String("SQL SERVER")))
        return ProfileKind::SqlServer;
    return ProfileKind::Generic;
}

// The stamp is display text in the system's format at the time of writing. Stored stamps therefore
// do not sort by time and may not parse under another locale.
QString ProfileStore::now() const
{
    const QLocale locale = QLocale::system();
    return locale.toString(m_clock(),
                           locale.dateFormat(QLocale::ShortFormat) + ' '
                               + locale.timeFormat(QLocale::LongFormat));
}

QString ProfileStore::dbKey(const QString &name) const
{
    return kRoot + name + kDb;
}

// An absent value is handled as an empty string, so callers do not learn whether it was stored at
// all.
QString ProfileStore::readScrambled(const QString &key, const QString &value) const
{
    return Scramble::unscramble(m_store.readString(key, value).value_or(QString()), m_mask);
}

// Accepts two stored forms and lets the text itself tell which one it is. writeSecret() writes
// just the protected form, so a scrambled value changes over the next time it is saved.
QString ProfileStore::readSecret(const QString &key, const QString &value) const
{
    const QString stored = m_store.readString(key, value).value_or(QString());
    if (SecretBox::isProtected(stored))
        return m_secrets.unprotect(stored);
    return Scramble::unscramble(stored, m_mask);
}

void ProfileStore::writeScrambled(const QString &key, const QString &value, const QString &text)
{
    m_store.writeString(key, value, Scramble::scramble(text, m_mask));
}

void ProfileStore::writeSecret(const QString &key, const QString &value, const QString &text)
{
    m_store.writeString(key, value, m_secrets.protect(text));
}

QList<ProfileEntry> ProfileStore::listProfiles(const QString &filter) const
{
    QList<ProfileEntry> entries;
    for (const QString &name : m_store.subKeys(kRoot)) {
        // The filter is a plain, case-sensitive part of the name; an empty filter lets each name
        // through.
        if (!filter.isEmpty() && !name.contains(filter, Qt::CaseSensitive))
            continue;
        // Generic is the kind that remains when reading the values below throws.
        ProfileEntry entry{name, ProfileKind::Generic};
        try {
            const QString key = dbKey(name);
            entry.kind = kindOf(readScrambled(key, kProvider),
                                readScrambled(key, kCustom) == QLatin1String("1"));
        } catch (const AppError &) {
            // A damaged profile still shows; opening it reports the damage.
        }
        entries << entry;
    }
    return entries;
}

// Does not report a missing profile: absent values get defaults, such as the description "<name>
// connection" and the current time for the stamps. Callers that need to know ask profileExists().
ConnectionProfile ProfileStore::readProfile(const QString &name) const
{
    ConnectionProfile p;
    p.name = name;
    // A name that is not valid must not become a key, so the defaults are filled in without
    // touching the store.
    if (!isValidName(name)) {
        p.description = name + QStringLiteral(" connection");
        p.created = p.accessed = p.modified = now();
        return p;
    }
    const QString key = dbKey(name);
    p.userName = readScrambled(key, kUser);
    p.password = readSecret(key, kPassword);
    p.database = readScrambled(key, kDatabase);
    p.provider = readScrambled(key, kProvider);
    p.custom = readScrambled(key, kCustom) == QLatin1String("1");
    p.connectionString = readSecret(key, kUdl);
    p.schema = readScrambled(key, kSchema);
    bool ok = false;
    // Missing text or text that is no number gives 0.
    const int auth = m_store.readString(key, kAuth).value_or(QString()).trimmed().toInt(&ok);
    p.authentication = ok ? auth : 0;
    p.description
        = m_store.readString(key, kDescription).value_or(name + QStringLiteral(" connection"));
    p.allowedDriverPath = m_store.readString(key, kAllowedDriver).value_or(QString());
    // Taken once, so that stamps missing together come out equal.
    const QString stamp = now();
    p.created = m_store.readString(key, kCreated).value_or(stamp);
    p.accessed = m_store.readString(key, kAccessed).value_or(stamp);
    p.modified = m_store.readString(key, kModified).value_or(stamp);
    return p;
}

// Prefers the stored string. When that is empty, a profile that is not custom gets one built from
// its fields, while a custom one stays empty because it has no other source.
QString ProfileStore::storedConnectionString(const QString &name) const
{
    if (!isValidName(name))
        return QString();
    const QString key = dbKey(name);
    QString text = readSecret(key, kUdl);
    if (text.isEmpty() && readScrambled(key, kCustom) != QLatin1String("1")) {
        const ConnectionProfile p = readProfile(name);
        // Without a provider and a database there is nothing to connect to, as with a name that
        // was not saved; the answer then stays empty instead of becoming a string made of blanks.
        if (!p.provider.isEmpty() || !p.database.isEmpty())
            text = BuildConnectionString(p.userName,
                                         p.password,
                                         p.database,
                                         p.authentication,
                                         ExtractProviderId(p.provider));
    }
    allowConfirmedDriver(name, text);
    return text;
}

// Allows the driver path in the string just when it equals the one recorded with the profile,
// compared exactly and with case. A string changed to name another driver is thus not passed on to
// allow() until the profile records that path.
void ProfileStore::allowConfirmedDriver(const QString &name, const QString &connectionString) const
{
    const QString path = OdbcDriverPaths::ofConnectionString(connectionString);
    if (path.isEmpty())
        return;
    if (m_store.readString(dbKey(name), kAllowedDriver).value_or(QString()) == path)
        OdbcDriverPaths::allow(path);
}

// Writes the profile as a whole, apart from the created and accessed stamps, which belong to
// recordAccess(). The modified stamp is taken from the clock, and p.modified is ignored.
void ProfileStore::saveProfile(const ConnectionProfile &p)
{
    checkName(p.name);
    const QString key = dbKey(p.name);
    m_store.batch([&] {
        writeScrambled(key, kUser, p.userName);
        writeSecret(key, kPassword, p.password);
        writeScrambled(key, kDatabase, p.database);
        // An empty provider leaves the stored one in place; the other fields are overwritten even
        // when empty.
        if (!p.provider.isEmpty())
            writeScrambled(key, kProvider, p.provider);
        writeScrambled(key, kCustom, p.custom ? QStringLiteral("1") : QStringLiteral("0"));
        writeSecret(key, kUdl, p.connectionString);
        m_store.writeString(key, kAuth, QString::number(p.authentication));
        writeScrambled(key, kSchema, p.schema);
        m_store.writeString(key, kDescription, p.description);
        m_store.writeString(key, kAllowedDriver, p.allowedDriverPath);
        m_store.writeString(key, kModified, now());
    });
}

// Writes just what the wizard asks for; the description, the allowed driver path and the stamps
// stay as they are. For a custom profile the stored user, password, database and provider are left
// alone too.
void ProfileStore::saveFromWizard(const ConnectionProfile &p)
{
    checkName(p.name);
    const QString key = dbKey(p.name);
    // Without a chosen provider the profile keeps the one it has.
    const QString provider
        = p.custom || !p.provider.isEmpty() ? p.provider : readScrambled(key, kProvider);
    m_store.batch([&] {
        if (p.custom) {
            writeScrambled(key, kCustom, QStringLiteral("1"));
            writeSecret(key, kUdl, p.connectionString);
        } else {
            writeScrambled(key, kUser, p.userName);
            writeSecret(key, kPassword, p.password);
            writeScrambled(key, kDatabase, p.database);
            if (!p.provider.isEmpty())
                writeScrambled(key, kProvider, p.provider);
            m_store.writeString(key, kAuth, QString::number(p.authentication));
            writeScrambled(key, kCustom, QStringLiteral("0"));
            // The string is rebuilt from the fields saved just above, because
            // storedConnectionString() prefers it to the fields and would otherwise return the
            // previous one.
            writeSecret(key,
                        kUdl,
                        BuildConnectionString(p.userName,
                                              p.password,
                                              p.database,
                                              p.authentication,
                                              ExtractProviderId(provider)));
        }
        writeScrambled(key, kSchema, p.schema);
    });
}

// The created stamp is set once, on the first access that finds none, and then equals the accessed
// stamp. Later calls move the accessed stamp alone.
QString ProfileStore::recordAccess(const QString &name)
{
    checkName(name);
    const QString key = dbKey(name);
    const QString stamp = now();
    m_store.batch([&] {
        m_store.writeString(key, kAccessed, stamp);
        if (m_store.readString(key, kCreated).value_or(QString()).isEmpty())
            m_store.writeString(key, kCreated, stamp);
    });
    return stamp;
}

bool ProfileStore::profileExists(const QString &name) const
{
    return isValidName(name) && m_store.keyExists(profileKey(name));
}

// Copies a key with its values and, by recursion, its subkeys. Stored text is carried over as it
// is, so scrambled and protected values are not decoded on the way. Existing values in the target
// would be mixed with the copied ones, which is why the callers require a free name. Names cannot
// hold a backslash, so the target does not lie inside the source, where the recursion would meet
// its own copies.
void ProfileStore::copyTree(const QString &from, const QString &to)
{
    // Made first, so that a key without values or subkeys is copied as well.
    m_store.createKey(to);
    for (const QString &valueName : m_store.valueNames(from)) {
        const auto v = m_store.value(from, valueName);
        if (!v)
            continue;
        // Each value is written back with its own kind; v->text carries the number or the "1" of a
        // boolean in text form.
        switch (v->kind) {
        case UserStore::Kind::String:
            m_store.writeString(to, v->name, v->text);
            break;
        case UserStore::Kind::ExpandString:
            m_store.writeExpandString(to, v->name, v->text);
            break;
        case UserStore::Kind::Integer:
            m_store.writeInteger(to, v->name, v->text.toInt());
            break;
        case UserStore::Kind::Boolean:
            m_store.writeBool(to, v->name, v->text == QLatin1String("1"));
            break;
        }
    }
    for (const QString &sub : m_store.subKeys(from))
        copyTree(from + '\\' + sub, to + '\\' + sub);
}

// A bad name throws, whereas a missing source or a taken target answers false with nothing
// written. Giving the same name twice answers false too, since the target then exists.
bool ProfileStore::duplicateProfile(const QString &name, const QString &newName)
{
    checkName(name);
    checkName(newName);
    if (!profileExists(name) || profileExists(newName))
        return false;
    m_store.batch([&] { copyTree(profileKey(name), profileKey(newName)); });
    return true;
}

bool ProfileStore::renameProfile(const QString &name, const QString &newName)
{
    checkName(name);
    checkName(newName);
    if (!profileExists(name) || profileExists(newName))
        return false;
    // The old key goes only after the copy has finished, so an exception while copying leaves it
    // undeleted.
    m_store.batch([&] {
        copyTree(profileKey(name), profileKey(newName));
        m_store.deleteKey(profileKey(name));
    });
    return true;
}

// Does what it can and does not pass on an AppError. The two steps have separate handlers, so that
// failing to clear the last-opened name does not keep the profile from being deleted.
void ProfileStore::deleteProfile(const QString &name)
{
    try {
        m_store.writeString(VavoKey(), kLastName, QString());
    } catch (const AppError &) {
    }
    if (!isValidName(name))
        return;
    try {
        m_store.deleteKey(profileKey(name));
    } catch (const AppError &) {
    }
}

SecStruct ProfileStore::sessionRecord(const QString &name) const
{
    const ConnectionProfile p = readProfile(name);
    // The values are matched by position, so their order must follow the fields of SecStruct.
    return SecStruct{p.name, p.userName, p.password, p.database, p.provider};
}

SecStruct ProfileStore::rememberLast(const QString &name)
{
    // Read before the name is stored: if reading the profile throws, the previous last-opened name
    // remains.
    const SecStruct record = sessionRecord(name);
    writeScrambled(VavoKey(), kLastName, name);
    return record;
}

QString ProfileStore::lastOpened() const
{
    const auto stored = m_store.readString(VavoKey(), kLastName);
    // When no name has been stored the answer is a single space, so a caller's isEmpty() test does
    // not catch this case.
    if (!stored)
        return QStringLiteral(" ");
    return Scramble::unscramble(*stored, m_mask);
}

// Differs from storedConnectionString() for a profile that is not custom: the string is built from
// the fields here, whatever string is stored. The driver path is looked at just for custom
// profiles, whose string is free text.
QString ProfileStore::effectiveConnectionString(const QString &name) const
{
    const ConnectionProfile p = readProfile(name);
    if (p.custom) {
        allowConfirmedDriver(name, p.connectionString);
        return p.connectionString;
    }
    return BuildConnectionString(
        p.userName, p.password, p.database, p.authentication, ExtractProviderId(p.provider));
}

// For a custom profile this also runs allowConfirmedDriver(), as opening it would.
void ProfileStore::exportToFile(const QString &name, const QString &filePath) const
{
    ConnectionFile::write(filePath, name, effectiveConnectionString(name));
}

// The profile name comes from inside the file and not from its path, so it is checked before it is
// used as a key. If a profile of that name exists, it becomes custom with the new string and keeps
// its other values. The recorded driver path is among those: a driver named by the imported string
// is allowed only if it equals that path.
QString ProfileStore::importFromFile(const QString &filePath)
{
    const ConnectionFile::Contents contents = ConnectionFile::read(filePath);
    checkName(contents.profileName);
    const QString key = dbKey(contents.profileName);
    m_store.batch([&] {
        writeScrambled(key, kCustom, QStringLiteral("1"));
        writeSecret(key, kUdl, contents.connectionString);
    });
    return contents.profileName;
}
