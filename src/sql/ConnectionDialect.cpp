/*
 * Works out which SQL dialect a connection speaks from the name of its Qt driver. For PostgreSQL
 * and MySQL it also reads, from the client library's own handle, how the session treats
 * backslashes in strings. ODBC can stand in front of many servers, so there the server version
 * text decides.
 */
#include "connections/Database.h"
#include "sql/DriverHandle.h"
#include "sql/SqlRunner.h"

#include <libpq-fe.h>
#include <mysql.h>

namespace {

// A case-insensitive search anywhere in the text, where the first match wins. A text that names
// none of these systems, an empty one included, gives Other.
SqlDialect::Family odbcFamily(const QString &dbms)
{
    using F = SqlDialect::Family;
    const auto has = [&dbms](const char *name) {
        return dbms.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    if (has("SQL Server"))
        return F::SqlServer;
    if (has("ACCESS"))
        return F::Access;
    if (has("PostgreSQL"))
        return F::PostgreSQL;
    if (has("MySQL") || has("MariaDB"))
        return F::MySQL;
    if (has("Oracle"))
        return F::Oracle;
    if (has("Firebird") || has("InterBase"))
        return F::Firebird;
    if (has("SQLite"))
        return F::SQLite;
    return F::Other;
}

} // namespace

SqlDialect SqlRunner::dialectOf(const DbConnection &connection)
{
    using F = SqlDialect::Family;
    if (!connection.isOpen())
        return SqlDialect();
    const QString driver = connection.driverName();
    if (driver == QLatin1String("QSQLITE"))
        return SqlDialect::of(F::SQLite);
    if (driver == QLatin1String("QPSQL")) {
        SqlDialect d = SqlDialect::of(F::PostgreSQL);
        // The server reports the setting at connect time and whenever it changes.
        if (PGconn *pg = driverHandle<PGconn>(connection, {"PGconn*", "pg_conn*"})) {
            const char *value = PQparameterStatus(pg, "standard_conforming_strings");
            // A null value means the server did not report the setting and counts as on; only the
            // exact text "off" switches it off.
            d.standardStrings = !value || qstrcmp(value, "off") != 0;
        }
        return d;
    }
    if (driver == QLatin1String("QMYSQL") || driver == QLatin1String("QMARIADB")) {
        SqlDialect d = SqlDialect::of(F::MySQL);
        // The server keeps this flag up to date in its replies, so the field is its negation.
        // Without a handle the family's default stays.
        if (MYSQL *my = driverHandle<MYSQL>(connection, {"MYSQL*", "st_mysql*"}))
            d.backslashEscapes = (my->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
        return d;
    }
    if (driver == QLatin1String("QIBASE"))
        return SqlDialect::of(F::Firebird);
    if (driver == QLatin1String("QOCI"))
        return SqlDialect::of(F::Oracle);
    if (driver == QLatin1String("QODBC"))
        return SqlDialect::of(odbcFamily(connection.serverVersion()));
    return SqlDialect::of(F::Other);
}
