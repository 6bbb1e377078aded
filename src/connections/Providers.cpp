/*
 * Turns a stored connection string into the driver name, database name, login and options that a
 * Qt SQL connection needs, and lists the providers and ODBC data sources on this machine. A fixed
 * table maps each provider id to a Qt driver; settingsFor() resolves the id through it and then
 * branches on the driver, so ids that share a driver share a branch. Connection strings and ODBC
 * texts are also checked for drivers named by file path, against a process-wide set of confirmed
 * paths. A path therefore has to be confirmed with OdbcDriverPaths::allow() before settings for it
 * are requested; otherwise a DatabaseError is thrown.
 */
#include "connections/Providers.h"
#include "connections/ConnectionStrings.h"
#include "support/Errors.h"
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QUrl>
#include <algorithm>

#include <sql.h>
#include <sqlext.h>

namespace {

QString sqliteDriver()
{
    return QStringLiteral("QSQLITE");
}

// Blank or unknown text counts as false, so a string without "Integrated Security" keeps its user
// name and password in settingsFor().
bool isTrueText(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("sspi") || v == QLatin1String("true") || v == QLatin1String("yes");
}

// "MSDASQL.1" -> "MSDASQL"; "OraOLEDB.Oracle" stays.
QString withoutVersion(const QString &id)
{
    static const QRegularExpression version(QStringLiteral("\\.\\d+$"));
    QString out = id.trimmed();
    out.remove(version);
    return out;
}

// Joins driver options with exactly one ";" between them: "A=1" followed by "B=2" gives "A=1;B=2",
// and a list already ending in ";" gets no second one. An empty option changes nothing, which lets
// callers pass "Extended Properties" without testing it.
void appendOption(QString &options, const QString &option)
{
    if (option.isEmpty())
        return;
    if (!options.isEmpty() && !options.endsWith(';'))
        options += ';';
    options += option;
}

struct HostParts
{
    QString host;
    // -1 means that the text gave no port; serverSettings() passes it on unchanged unless a "Port"
    // value replaces it.
    int port = -1;
    QString database;
};

// "host", "host:port", "host[:port]/database"; a value starting with '/' is a socket path.
HostParts splitHost(const QString &dataSource)
{
    HostParts parts;
    QString rest = dataSource.trimmed();
    if (rest.startsWith('/')) {
        parts.host = rest;
        return parts;
    }
    // The database is cut off first, so that the colon search sees only host and port.
    // "db:5432/sales" gives database "sales", then port 5432, then host "db".
    const qsizetype slash = rest.indexOf('/');
    if (slash >= 0) {
        parts.database = rest.mid(slash + 1).trimmed();
        rest = rest.left(slash).trimmed();
    }
    const qsizetype colon = rest.lastIndexOf(':');
    // A colon at the very start does not separate a port, and text after the colon that is not a
    // number stays part of the host.
    if (colon > 0) {
        bool ok = false;
        const int port = rest.mid(colon + 1).toInt(&ok);
        if (ok) {
            parts.port = port;
            rest = rest.left(colon);
        }
    }
    parts.host = rest;
    return parts;
}

// Separate values win over the parts of "Data Source": with "db:5432/a", an "Initial Catalog" of
// "b" and a "Port" of 6000, the result is host "db", port 6000 and database "b". A missing or
// non-numeric "Port" leaves the port from "Data Source" in place.
void serverSettings(DriverSettings &s, const ConnectionString &cs)
{
    HostParts parts = splitHost(cs.value(QStringLiteral("Data Source")));
    s.hostName = parts.host;
    s.port = parts.port;
    s.databaseName = parts.database;
    const QString catalog = cs.value(QStringLiteral("Initial Catalog"));
    if (!catalog.isEmpty())
        s.databaseName = catalog;
    bool ok = false;
    const int port = cs.value(QStringLiteral("Port")).toInt(&ok);
    if (ok)
        s.port = port;
}

void sqliteSettings(DriverSettings &s, const ConnectionString &cs, const ConnectOptions &options)
{
    const QString source = cs.value(QStringLiteral("Data Source")).trimmed();
    if (source.isEmpty())
        throw DatabaseError(QStringLiteral("No database file given: the connection string of "
                                           "the SQLite provider needs \"Data Source\""));
    // Set before the in-memory case returns, so it applies there too. The driver counts in
    // milliseconds: a command timeout of 30 becomes 30000.
    if (options.commandTimeout > 0)
        appendOption(s.connectOptions,
                     QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.commandTimeout * 1000));
    // An in-memory database has no file, so neither the file fields nor the URI option are set for
    // it.
    if (source == QLatin1String(":memory:")) {
        s.databaseName = source;
        return;
    }
    const QString mode = cs.value(QStringLiteral("Mode")).trimmed();
    s.file = QFileInfo(source).absoluteFilePath();
    s.createFile
        = options.createIfMissing || mode.contains(QLatin1String("create"), Qt::CaseInsensitive);
    // Creation is tested first and so outranks "Read": with createIfMissing set, "Mode=Read" still
    // gives "rwc". Without creation, only a mode of exactly "Read" gives "ro"; "ReadWrite" stays
    // at "rw".
    QString uriMode = QStringLiteral("rw");
    if (s.createFile)
        uriMode = QStringLiteral("rwc");
    else if (mode.compare(QLatin1String("Read"), Qt::CaseInsensitive) == 0)
        uriMode = QStringLiteral("ro");
    // The URI form lets SQLite itself refuse a missing file instead of creating an empty one.
    s.databaseName = QUrl::fromLocalFile(s.file).toString(QUrl::FullyEncoded)
                     + QStringLiteral("?mode=") + uriMode;
    // Belongs with the URI built above: this option makes SQLite interpret the name as a URI and
    // honour its mode. Full encoding keeps a "?" or "#" in the file name from being taken for the
    // start of the query or fragment.
    appendOption(s.connectOptions, QStringLiteral("QSQLITE_OPEN_URI"));
}

// The text QODBC turns into its SQLDriverConnect string: it prefixes "DSN=" unless the text
// names a driver or server, and "FILEDSN=" when it mentions a ".dsn" file.
QString odbcConnectText(QString full, const QString &dsn)
{
    // The driver puts "FILEDSN=" in front again, so a leading one is removed here;
    // "FILEDSN=/etc/a.dsn" becomes "/etc/a.dsn".
    if (full.contains(QLatin1String(".dsn"), Qt::CaseInsensitive)) {
        static const QRegularExpression fileDsn(QStringLiteral("^\\s*FILEDSN\\s*=\\s*"),
                                                QRegularExpression::CaseInsensitiveOption);
        return full.remove(fileDsn);
    }
    if (full.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive)
        || full.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
        return full;
    static const QRegularExpression dsnPair(QStringLiteral("(^|;)\\s*DSN\\s*=\\s*([^;]*);?"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The driver will prefix "DSN=", so the text has to begin with the bare source name:
    // "DSN=Sales;UID=me" becomes "Sales;UID=me". When the text has no DSN pair, the name from
    // "Data Source" is put in front, if there is one.
    const QRegularExpressionMatch m = dsnPair.match(full);
    if (!m.hasMatch())
        return dsn.isEmpty() ? full : dsn + ';' + full;
    const QString name = m.captured(2).trimmed();
    full.remove(m.capturedStart(0), m.capturedLength(0));
    return full.isEmpty() ? name : name + ';' + full;
}

// "Extended Properties" becomes the connect text itself and is not appended to the options as for
// the other drivers; "Data Source" alone is used when it is empty. The driver path is looked up in
// the finished text, the one handed to the driver, and not in the values it was made from.
void odbcSettings(DriverSettings &s, const ConnectionString &cs, const ConnectOptions &options)
{
    const QString dsn = cs.value(QStringLiteral("Data Source")).trimmed();
    const QString full = cs.value(QStringLiteral("Extended Properties")).trimmed();
    s.databaseName = full.isEmpty() ? dsn : odbcConnectText(full, dsn);
    const QString path = OdbcDriverPaths::ofOdbcText(s.databaseName);
    if (!path.isEmpty() && !OdbcDriverPaths::isAllowed(path))
        throw DatabaseError(
            QStringLiteral("The ODBC driver \"%1\" is a file, not a driver registered with the "
                           "driver manager, and is not loaded: a file named in a connection "
                           "string runs with your rights. Confirm it in the profile's properties "
                           "(Save asks) to use it.")
                .arg(path));
    if (options.connectionTimeout > 0)
        appendOption(s.connectOptions,
                     QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(options.connectionTimeout));
}

// Shared by the whole process and kept in memory only. Hold allowedDriverPathsLock() while using
// the returned reference, as allow() and isAllowed() do.
QSet<QString> &allowedDriverPaths()
{
    static QSet<QString> paths;
    return paths;
}

QMutex &allowedDriverPathsLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

// Walks the pairs from the left and lets the first DRIVER key decide. In
// "DSN=a;Driver={/opt/x.so};UID=me" the scan passes DSN, then returns "/opt/x.so". A value without
// a slash or backslash, such as "{PostgreSQL}", is a registered driver name and gives an empty
// result, as does a text without a DRIVER key.
QString OdbcDriverPaths::ofOdbcText(const QString &odbcText)
{
    // Pairs separated by ";", a value possibly in braces (which may hold ";").
    const qsizetype n = odbcText.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype eq = odbcText.indexOf(u'=', i);
        if (eq < 0)
            break;
        const QString key = odbcText.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < n && odbcText[j].isSpace())
            ++j;
        QString value;
        if (j < n && odbcText[j] == u'{') {
            const qsizetype close = odbcText.indexOf(u'}', j + 1);
            // A brace that is never closed makes the value run to the end of the text, which also
            // ends the scan.
            value = odbcText.mid(j + 1, (close < 0 ? n : close) - j - 1);
            j = close < 0 ? n : close + 1;
            // Whatever stands between the closing brace and the next ";" is skipped, so the next
            // key starts cleanly after the separator.
            const qsizetype semi = odbcText.indexOf(u';', j);
            j = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = odbcText.indexOf(u';', j);
            value = odbcText.mid(j, (semi < 0 ? n : semi) - j);
            j = semi < 0 ? n : semi + 1;
        }
        if (key.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0) {
            value = value.trimmed();
            if (value.contains(u'/') || value.contains(u'\\'))
                return value;
            return QString();
        }
        i = j;
    }
    return QString();
}

// Lets a caller find the path before connecting. The result is empty for any provider that does
// not use QODBC, including a missing one, which find() takes as SQLite. An AppError raised here,
// as for a string that does not parse, also means "no path" instead of reaching the caller.
QString OdbcDriverPaths::ofConnectionString(const QString &connectionString)
{
    try {
        const ConnectionString cs = ConnectionString::parse(connectionString);
        const ProviderInfo *provider = ProviderRegistry::find(cs.value(QStringLiteral("Provider")));
        if (!provider || provider->driver != QLatin1String("QODBC"))
            return QString();
        const QString full = cs.value(QStringLiteral("Extended Properties")).trimmed();
        return ofOdbcText(full.isEmpty() ? cs.value(QStringLiteral("Data Source")) : full);
    } catch (const AppError &) {
        return QString();
    }
}

void OdbcDriverPaths::allow(const QString &path)
{
    QMutexLocker locker(&allowedDriverPathsLock());
    allowedDriverPaths().insert(path);
}

// Compares the exact text, with no path normalisation, so allow() must be given the same spelling
// that ofOdbcText() extracts.
bool OdbcDriverPaths::isAllowed(const QString &path)
{
    QMutexLocker locker(&allowedDriverPathsLock());
    return allowedDriverPaths().contains(path);
}

// The table is built once and never changes, so the pointers and references that find() and
// resolve() hand out stay valid while the program runs. Its drivers must match the branches in
// settingsFor(), where the last one takes whatever the others do not.
const QList<ProviderInfo> &ProviderRegistry::all()
{
    static const QList<ProviderInfo> table = {
        {QStringLiteral("SQLite"), QStringLiteral("SQLite embedded database"), sqliteDriver()},
        {QStringLiteral("PostgreSQL"),
         QStringLiteral("PostgreSQL database server"),
         QStringLiteral("QPSQL")},
        {QStringLiteral("MySQL"),
         QStringLiteral("MySQL database server"),
         QStringLiteral("QMYSQL")},
        {QStringLiteral("MariaDB"),
         QStringLiteral("MariaDB database server"),
         QStringLiteral("QMYSQL")},
        {QStringLiteral("Firebird"),
         QStringLiteral("Firebird database server"),
         QStringLiteral("QIBASE")},
        {QStringLiteral("Interbase"),
         QStringLiteral("InterBase database server"),
         QStringLiteral("QIBASE")},
        {QStringLiteral("MSDASQL"),
         QStringLiteral("ODBC data sources (unixODBC)"),
         QStringLiteral("QODBC")},
        {QStringLiteral("OraOLEDB.Oracle"),
         QStringLiteral("Oracle Provider for OLE DB"),
         QStringLiteral("QOCI")},
        {QStringLiteral("MSDAORA"),
         QStringLiteral("Microsoft OLE DB Provider for Oracle"),
         QStringLiteral("QOCI")},
    };
    return table;
}

// Ignores letter case and accepts an id with or without a version: "msdasql.1" is also compared as
// "msdasql" and finds MSDASQL. A blank id means SQLite. An unknown id gives null, which callers
// have to test; resolve() throws instead.
const ProviderInfo *ProviderRegistry::find(const QString &id)
{
    const QString wanted = id.trimmed().isEmpty() ? QStringLiteral("SQLite") : id.trimmed();
    const QString bare = withoutVersion(wanted);
    for (const ProviderInfo &p : all()) {
        if (p.id.compare(wanted, Qt::CaseInsensitive) == 0
            || p.id.compare(bare, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

bool ProviderRegistry::isAvailable(const ProviderInfo &info)
{
    return QSqlDatabase::isDriverAvailable(info.driver);
}

QStringList ProviderRegistry::availableIds()
{
    QStringList ids;
    for (const ProviderInfo &p : all()) {
        if (isAvailable(p))
            ids << p.id;
    }
    return ids;
}

// Either returns a provider whose driver is available or throws, so settingsFor() needs no further
// check. The message separates an unknown id from a known provider whose driver is not available,
// and both end with the ids that can be used.
const ProviderInfo &ProviderRegistry::resolve(const QString &id)
{
    const ProviderInfo *p = find(id);
    if (p && isAvailable(*p))
        return *p;
    // The Debian packages of Qt's SQL drivers, named so that the message says what to install.
    static const QHash<QString, QString> packages{
        {QStringLiteral("QSQLITE"), QStringLiteral("libqt6sql6-sqlite")},
        {QStringLiteral("QPSQL"), QStringLiteral("libqt6sql6-psql")},
        {QStringLiteral("QMYSQL"), QStringLiteral("libqt6sql6-mysql")},
        {QStringLiteral("QODBC"), QStringLiteral("libqt6sql6-odbc")},
        {QStringLiteral("QIBASE"), QStringLiteral("libqt6sql6-ibase")}};
    QString what = QStringLiteral("Provider cannot be found: \"%1\".").arg(id.trimmed());
    if (p) {
        const QString package = packages.value(p->driver);
        // The three texts are filled in by one call, so a "%2" typed inside the id is not replaced
        // in turn. A driver without an entry in the package table, such as QOCI, gets the message
        // without an installation hint.
        what = QStringLiteral("Provider \"%1\" is not available on this machine (its driver %2 "
                              "does not load%3).")
                   .arg(id.trimmed(),
                        p->driver,
                        package.isEmpty()
                            ? QString()
                            : QStringLiteral("; on Debian it comes with the package ") + package);
    }
    throw DatabaseError(what + QStringLiteral(" Available providers: ")
                        + availableIds().join(QStringLiteral(", ")) + '.');
}

DriverSettings ProviderRegistry::settingsFor(const ConnectionString &cs,
                                             const ConnectOptions &options)
{
    const ProviderInfo &provider = resolve(cs.value(QStringLiteral("Provider")));
    DriverSettings s;
    s.driver = provider.driver;

    // A copy, because a "Connect Timeout" in the string overrides the caller's value. Zero is
    // accepted and switches the limit off, since the branches add a timeout option only above
    // zero; a negative or non-numeric value is ignored.
    ConnectOptions opts = options;
    bool ok = false;
    const int timeout = cs.value(QStringLiteral("Connect Timeout")).toInt(&ok);
    if (ok && timeout >= 0)
        opts.connectionTimeout = timeout;

    if (!isTrueText(cs.value(QStringLiteral("Integrated Security")))) {
        s.userName = cs.value(QStringLiteral("User ID"));
        s.password = cs.value(QStringLiteral("Password"));
    }
    const QString extended = cs.value(QStringLiteral("Extended Properties")).trimmed();

    if (s.driver == sqliteDriver()) {
        sqliteSettings(s, cs, opts);
        appendOption(s.connectOptions, extended);
    } else if (s.driver == QLatin1String("QODBC")) {
        odbcSettings(s, cs, opts);
    } else if (s.driver == QLatin1String("QPSQL")) {
        // A host that starts with "/" stays in the host name here, because the PostgreSQL client
        // library itself takes such a host as a socket directory. MySQL needs the separate option
        // set in the next branch.
        serverSettings(s, cs);
        if (opts.connectionTimeout > 0)
            appendOption(s.connectOptions,
                         QStringLiteral("connect_timeout=%1").arg(opts.connectionTimeout));
        appendOption(s.connectOptions, extended);
    } else if (s.driver == QLatin1String("QMYSQL")) {
        serverSettings(s, cs);
        // The MySQL driver takes a socket as an option, not as a host, so the path moves there and
        // the host name is cleared.
        if (s.hostName.startsWith('/')) {
            appendOption(s.connectOptions, QStringLiteral("UNIX_SOCKET=") + s.hostName);
            s.hostName.clear();
        }
        if (opts.connectionTimeout > 0)
            appendOption(
                s.connectOptions,
                QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(opts.connectionTimeout));
        if (opts.commandTimeout > 0)
            appendOption(s.connectOptions,
                         QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1")
                             .arg(opts.commandTimeout));
        appendOption(s.connectOptions, extended);
    } else if (s.driver == QLatin1String("QIBASE")) {
        const QString source = cs.value(QStringLiteral("Data Source")).trimmed();
        const QString catalog = cs.value(QStringLiteral("Initial Catalog")).trimmed();
        // Without a catalog the whole "host:path" text is passed as the database name, unsplit.
        // With one, "Data Source" supplies only host and port, and the catalog is the database.
        if (catalog.isEmpty()) {
            s.databaseName = source;
        } else {
            const HostParts parts = splitHost(source);
            s.hostName = parts.host;
            s.port = parts.port;
            s.databaseName = catalog;
        }
        appendOption(s.connectOptions, extended);
    } else { // QOCI
        s.databaseName = cs.value(QStringLiteral("Data Source")).trimmed();
        appendOption(s.connectOptions, extended);
    }
    return s;
}

// Lists only providers whose driver is available, sorted by id without regard to case. With the
// filter "MSDA", MSDAORA is left out: the match in its id is at position 0 and its description
// does not contain the text.
QList<OleDbProviderEntry> ListOleDbProviders(const QString &filter, Qt::CaseSensitivity cs)
{
    QList<OleDbProviderEntry> out;
    for (const ProviderInfo &p : ProviderRegistry::all()) {
        if (!ProviderRegistry::isAvailable(p))
            continue;
        if (!filter.isEmpty()) {
            // Only the first occurrence counts: a filter found at the very start does not match.
            const bool inId = p.id.indexOf(filter, 0, cs) >= 1;
            const bool inDescription = p.description.contains(filter, cs);
            if (!inId && !inDescription)
                continue;
        }
        out.append({p.id, p.description});
    }
    std::sort(out.begin(), out.end(), [](const OleDbProviderEntry &a, const OleDbProviderEntry &b) {
        return a.id.compare(b.id, Qt::CaseInsensitive) < 0;
    });
    return out;
}

QList<OdbcSourceEntry> ListOdbcSources(OdbcScope scope, const QString &filter)
{
    QList<OdbcSourceEntry> out;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return out;
    // The driver manager requires the ODBC version to be set on the environment before it answers
    // other calls on it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLUSMALLINT direction
        = scope == OdbcScope::User ? SQL_FETCH_FIRST_USER : SQL_FETCH_FIRST_SYSTEM;
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR driver[1024];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT driverLength = 0;
    while (SQL_SUCCEEDED(SQLDataSources(
        env, direction, name, sizeof(name), &nameLength, driver, sizeof(driver), &driverLength))) {
        // The first call picks the user or system list and later ones continue it; repeating the
        // first direction would return the same entry forever. The loop ends at the first call
        // that does not succeed, and the entries gathered so far are kept.
        direction = SQL_FETCH_NEXT;
        const OdbcSourceEntry entry{QString::fromUtf8(reinterpret_cast<const char *>(name)),
                                    QString::fromUtf8(reinterpret_cast<const char *>(driver))};
        if (filter.isEmpty() || entry.name.contains(filter, Qt::CaseSensitive)
            || entry.driver.contains(filter, Qt::CaseSensitive))
            out.append(entry);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    std::sort(out.begin(), out.end(), [](const OdbcSourceEntry &a, const OdbcSourceEntry &b) {
        return a.name < b.name;
    });
    return out;
}

// Declared with the connection-string helpers; here because it needs the provider registry.
QString DataSourceHint(const QString &providerId)
{
    const ProviderInfo *provider
        = providerId.trimmed().isEmpty() ? nullptr : ProviderRegistry::find(providerId);
    const QString driver = provider ? provider->driver : QString();
    if (driver == QLatin1String("QSQLITE"))
        return QStringLiteral("SQLite expects a database file: type its path or choose it with "
                              "\"Select file\".");
    if (driver == QLatin1String("QPSQL"))
        return QStringLiteral("%1 expects host:port/database, for example "
                              "localhost:5432/postgres.")
            .arg(provider->id);
    if (driver == QLatin1String("QMYSQL"))
        return QStringLiteral("%1 expects host:port/database, for example localhost:3306/test.")
            .arg(provider->id);
    if (driver == QLatin1String("QIBASE"))
        return QStringLiteral("%1 expects host:path of the database file, for example "
                              "localhost:/var/lib/firebird/data/employee.fdb, or the path alone "
                              "for a file on this computer.")
            .arg(provider->id);
    if (driver == QLatin1String("QODBC"))
        return QStringLiteral("ODBC expects the name of a data source (DSN) known to the ODBC "
                              "driver manager.");
    if (driver == QLatin1String("QOCI"))
        return QStringLiteral("Oracle expects a net service name or host:port/service, for "
                              "example localhost:1521/XEPDB1.");
    return QStringLiteral("A database server expects host:port/database; SQLite expects a "
                          "database file.");
}
