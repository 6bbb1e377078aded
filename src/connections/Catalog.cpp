/*
 * Answers the names of tables, procedures and columns from an already open connection. Each
 * function first goes through openDatabase, which throws before anything is asked of a closed
 * connection. The table list comes from Qt's driver, the procedure list from a catalogue query
 * chosen by driver name or, for ODBC, from the ODBC API itself. Both lists end in sortNames, while
 * column names keep the order of the table.
 */
#include "connections/Catalog.h"
#include "connections/Database.h"
#include "support/Errors.h"
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

#include <sql.h>
#include <sqlext.h>

namespace {

QSqlDatabase openDatabase(DbConnection &connection)
{
    if (!connection.isOpen())
        throw DatabaseError(QStringLiteral("Connection is not open"));
    return connection.database();
}

// Duplicates are dropped with regard to case but the order ignores it, so "Users" and "USERS" both
// stay, side by side in no fixed order.
void sortNames(QStringList &names)
{
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

QStringList firstColumn(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    // Has to be set before exec; the rows are read once from first to last, so the driver need not
    // cache them.
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DatabaseError(sqlErrorText(q.lastError()));
    QStringList out;
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

// Qt SQL has no call that lists procedures, so this uses the driver's own connection handle. A
// missing handle or a failing SQLProcedures gives an empty list; only a failed statement
// allocation throws.
QStringList odbcProcedures(const QSqlDatabase &db)
{
    QStringList out;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid())
        return out;
    // The variant holds the handle itself, hence the cast of its data pointer. The connection
    // handle stays the driver's; only the statement allocated below is freed here.
    SQLHDBC hdbc = *static_cast<const SQLHANDLE *>(handle.constData());
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &stmt)))
        throw DatabaseError(QStringLiteral("Cannot read the procedures of the ODBC data source"));
    if (SQL_SUCCEEDED(SQLProcedures(stmt, nullptr, 0, nullptr, 0, nullptr, 0))) {
        SQLCHAR name[512];
        SQLLEN length = 0;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            // Column 3 of the SQLProcedures result is the procedure name. A null name reports a
            // negative length, so the length test skips it together with empty names.
            if (SQL_SUCCEEDED(SQLGetData(stmt, 3, SQL_C_CHAR, name, sizeof(name), &length))
                && length > 0) {
                QString n = QString::fromUtf8(reinterpret_cast<const char *>(name));
                // Some drivers append ";<number>" to tell overloads apart.
                const qsizetype semicolon = n.indexOf(';');
                // "calc;1" has its semicolon at 4 and becomes "calc". A semicolon at 0 is left
                // alone, as cutting there would leave an empty name.
                if (semicolon > 0)
                    n.truncate(semicolon);
                out << n;
            }
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return out;
}

} // namespace

QStringList DbCatalog::tableNames(DbConnection &connection, bool systemTables)
{
    const QSqlDatabase db = openDatabase(connection);
    QSql::TableType types = QSql::TableType(QSql::Tables | QSql::Views);
    if (systemTables)
        types = QSql::AllTables;
    QStringList names = db.tables(types);
    if (db.lastError().isValid())
        throw DatabaseError(sqlErrorText(db.lastError()));
    // The MySQL driver lists no system tables: the server's own are information_schema's.
    if (systemTables && db.driverName() == QLatin1String("QMYSQL"))
        names += firstColumn(db,
                             QStringLiteral("select concat(table_schema, '.', table_name) "
                                            "from information_schema.tables "
                                            "where table_schema = 'information_schema'"));
    sortNames(names);
    return names;
}

QStringList DbCatalog::procedureNames(DbConnection &connection)
{
    const QSqlDatabase db = openDatabase(connection);
    const QString driver = db.driverName();
    QStringList names;
    if (driver == QLatin1String("QPSQL")) {
        // A function in schema public is listed bare, one in schema sales as "sales.calc". The
        // escaped underscore matches only itself, so "pg_toast" is left out but a schema "pgdata"
        // stays; unescaped it would match any character.
        names = firstColumn(
            db,
            QStringLiteral("select case when n.nspname = 'public' then p.proname "
                           "else n.nspname || '.' || p.proname end "
                           "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                           "where n.nspname not in ('pg_catalog', 'information_schema') "
                           "and n.nspname not like 'pg\\_%'"));
    } else if (driver == QLatin1String("QMYSQL")) {
        names = firstColumn(db,
                            QStringLiteral("select routine_name from information_schema.routines "
                                           "where routine_schema = database()"));
    } else if (driver == QLatin1String("QIBASE")) {
        names = firstColumn(db, QStringLiteral("select rdb$procedure_name from rdb$procedures"));
    } else if (driver == QLatin1String("QOCI")) {
        names = firstColumn(db,
                            QStringLiteral("select object_name from user_objects where "
                                           "object_type in ('PROCEDURE', 'FUNCTION', 'PACKAGE')"));
    } else if (driver == QLatin1String("QODBC")) {
        // A driver that matches no branch, SQLite for one, leaves the list empty without an error.
        names = odbcProcedures(db);
    }
    sortNames(names);
    return names;
}

QStringList DbCatalog::fieldNames(DbConnection &connection, const QString &table)
{
    const QSqlDatabase db = openDatabase(connection);
    const QSqlRecord record = db.record(table);
    QStringList names;
    names.reserve(record.count());
    // Not passed to sortNames: the index in the list is the column's position in the table.
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}
