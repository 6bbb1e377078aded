#pragma once
#include "connections/ConnectionString.h"
#include <QList>
#include <QString>
#include <QStringList>

// Data providers: the "Provider" of a connection string names one, and the registry maps it to
// the Qt SQL driver that serves it. Identifiers compare without regard to case; a trailing
// version number (".1", ".2") is ignored, so "MSDASQL.1" is "MSDASQL". A string without a
// "Provider" pair uses SQLite.
//
//   Identifier                 Driver   Description
//   SQLite                     QSQLITE  SQLite embedded database
//   PostgreSQL                 QPSQL    PostgreSQL database server
//   MySQL                      QMYSQL   MySQL database server
//   MariaDB                    QMYSQL   MariaDB database server
//   Firebird                   QIBASE   Firebird database server
//   Interbase                  QIBASE   InterBase database server
//   MSDASQL                    QODBC    ODBC data sources (unixODBC)
//   OraOLEDB.Oracle            QOCI     Oracle Provider for OLE DB
//   MSDAORA                    QOCI     Microsoft OLE DB Provider for Oracle
//
// How the pairs of a connection string become driver settings:
//   SQLite      "Data Source" is the database file (":memory:" for a private in-memory one).
//               The file must exist unless "Mode" contains "Create" (our own flag) or the
//               connection is told to create it; "Mode=Read" opens it read-only.
//   PostgreSQL, MySQL/MariaDB
//               "Data Source" is the host, "host:port", a socket path starting with '/'
//               (PostgreSQL: the socket folder; MySQL: the socket file), or
//               "host[:port]/database". "Initial Catalog" is the database, "Port" the port.
//   Firebird    with "Initial Catalog": "Data Source" is the host and "Initial Catalog" the
//               database path; without it "Data Source" is the whole database text.
//   ODBC        "Data Source" is a DSN; "Extended Properties" may hold a whole ODBC connection
//               string instead (quote it: Extended Properties="DRIVER=...;DATABASE=...;").
//   Oracle      "Data Source" is a net service name or "host:port/service".
// Everywhere: "User ID" and "Password" are the login, unless "Integrated Security" asks for
// the operating system's account ("SSPI", "true", "yes"), which sends neither. For every
// driver but ODBC, "Extended Properties" is passed on as the driver's connect options
// ("KEY=value;KEY2=value2", see QSqlDatabase::setConnectOptions). "Connect Timeout" overrides
// the connection's time-out.

struct ProviderInfo
{
    QString id;          // the identifier as listed, e.g. "MSDASQL"
    QString description; // "ODBC data sources (unixODBC)"
    QString driver;      // the Qt SQL driver, e.g. "QODBC"
};

// Everything QSqlDatabase needs to open a connection.
struct DriverSettings
{
    QString driver;
    QString hostName;
    int port = -1;
    QString databaseName;
    QString userName;
    QString password;
    QString connectOptions; // "KEY=value;KEY=value"
    // SQLite only: the file named by "Data Source" (empty for an in-memory database) and
    // whether opening may create it.
    QString file;
    bool createFile = false;
};

// Settings of the connection that are not pairs of the string.
struct ConnectOptions
{
    int connectionTimeout = 15; // seconds; 0 waits as long as the driver does
    int commandTimeout = 30;    // seconds; SQLite: lock wait, MySQL: read/write time-out
    bool createIfMissing = false;
};

namespace ProviderRegistry {

// The whole table above, whether or not the drivers load here.
const QList<ProviderInfo> &all();
// The entry for `id` (see the matching rules above), or nullptr. An empty id gives SQLite.
const ProviderInfo *find(const QString &id);
// Whether the Qt SQL driver of `info` loads on this machine.
bool isAvailable(const ProviderInfo &info);
// The identifiers whose driver loads, in table order.
QStringList availableIds();
// The provider for `id`; DatabaseError naming `id` and listing the available identifiers when
// it is unknown or its driver does not load.
const ProviderInfo &resolve(const QString &id);
// The driver settings for a parsed connection string (provider resolved as above).
DriverSettings settingsFor(const ConnectionString &cs, const ConnectOptions &options = {});

} // namespace ProviderRegistry

// ODBC drivers named by a file path (DRIVER=/some/lib.so) instead of a driver registered with
// the driver manager: such a file is loaded into the program, so it is refused unless the user
// confirmed that very path for a profile (ProfileStore keeps the confirmation and allows it
// when the profile's connection string is read).
namespace OdbcDriverPaths {
// The path an ODBC connect text ("DRIVER={/x/y.so};DATABASE=...") names as its driver; empty
// when its driver is a registered name or it names none.
QString ofOdbcText(const QString &odbcText);
// The same for an OLE DB string of the ODBC provider (its Extended Properties or Data Source);
// empty for other providers.
QString ofConnectionString(const QString &connectionString);
// Lets connections of this run load `path` as a driver.
void allow(const QString &path);
bool isAllowed(const QString &path);
} // namespace OdbcDriverPaths

// One installed provider: identifier and description.
struct OleDbProviderEntry
{
    QString id;
    QString description;
};

// The providers whose driver loads here, sorted by identifier. With a filter, an entry stays
// when the first occurrence of the filter in its identifier lies after the first character
// ("O" does not keep "OraOLEDB.Oracle"), or when the filter occurs in its description.
QList<OleDbProviderEntry> ListOleDbProviders(const QString &filter = QString(),
                                             Qt::CaseSensitivity cs = Qt::CaseInsensitive);

enum class OdbcScope { User, System };

// One ODBC data source: its name and the name of its driver.
struct OdbcSourceEntry
{
    QString name;
    QString driver;
};

// The user or system data sources of unixODBC, sorted by name. With a filter, an entry stays
// when the filter occurs in its name or its driver (letter case counts). Empty when the driver
// manager has none or cannot be set up.
QList<OdbcSourceEntry> ListOdbcSources(OdbcScope scope, const QString &filter = QString());
