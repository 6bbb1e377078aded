/*
 * Produces the statements that would make a table again, choosing the way by the connection's Qt
 * driver name. ddl opens the connection when needed and hands over to one helper. The SQLite
 * helper collects stored statements, the MySQL one asks the server for the finished statement, and
 * the PostgreSQL one first turns the name into an oid and then builds the text from catalogue
 * queries on that oid. A DbQuery stands on its first row after open, so the row loops test eof
 * first and call next only between rows.
 */
#include "tables/TableDefinition.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/SqlNames.h"
#include "support/Errors.h"
#include <QSqlDriver>

namespace TableDefinition {

namespace {
QString notFound(const QString &table)
{
    return QStringLiteral("Table not found: ") + table;
}

// sqlite_master lists a view and its triggers under the view's name too, so rows alone do not
// prove a table. Only a row of type "table" sets found; for a view the collected text is dropped
// and the not-found error thrown.
QString sqliteDdl(DbConnection &connection, const QString &table)
{
    // Indexes SQLite makes itself for PRIMARY KEY and UNIQUE have no sql text and are skipped,
    // since the CREATE TABLE statement brings them back. The table comes first because its indexes
    // and triggers can only be created once it exists.
    DbQuery query(connection,
                  QStringLiteral("SELECT type, sql FROM sqlite_master WHERE tbl_name = "
                                 ":dbe_table AND sql IS NOT NULL ORDER BY CASE type WHEN "
                                 "'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END, name"));
    query.parameters().add(QStringLiteral("dbe_table"), table);
    QString text;
    bool found = false;
    try {
        query.open();
    } catch (const DatabaseError &) {
        // No rows.
    }
    // isOpen is tested before eof because a failed open was caught above; the loop then runs zero
    // times and found stays false.
    for (bool row = query.isOpen() && !query.eof(); row; row = query.next()) {
        found = found || query.value(0).toString() == QLatin1String("table");
        text += query.value(1).toString() + QStringLiteral(";\n");
    }
    if (!found)
        throw DatabaseError(notFound(table));
    return text;
}

QString mySqlDdl(DbConnection &connection, const QString &table)
{
    // An identifier cannot be bound as a parameter, so the name goes into the text, quoted by the
    // driver's own rules.
    DbQuery query(connection,
                  QStringLiteral("SHOW CREATE TABLE ")
                      + SqlNames::quoteName(table, connection.database().driver()));
    query.open();
    // The answer is one row with the name in column 0 and the statement in column 1. Errors of
    // open are not caught here, so the server's message reaches the caller.
    return query.value(1).toString() + QStringLiteral(";\n");
}

QString postgresDdl(DbConnection &connection, const QString &table)
{
    // The table's name as PostgreSQL reads a quoted name, bound as a value.
    const QString regclass = SqlNames::quoteName(table, nullptr);
    // to_regclass gives NULL for an unknown name instead of an error, so the comparison matches
    // nothing and the query has no row. The oid is cast to bigint to arrive as a plain number.
    DbQuery oid(connection,
                QStringLiteral("SELECT c.oid::bigint, quote_ident(n.nspname) || '.' "
                               "|| quote_ident(c.relname) FROM pg_class c JOIN "
                               "pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = "
                               "to_regclass(:dbe_table)"));
    oid.parameters().add(QStringLiteral("dbe_table"), regclass);
    try {
        oid.open();
    } catch (const DatabaseError &) {
        throw DatabaseError(notFound(table));
    }
    if (oid.eof() || oid.value(0).isNull())
        throw DatabaseError(notFound(table));
    const qint64 id = oid.value(0).toLongLong();
    // Schema and table are already quoted by the server where they need it, so the name is used
    // below as it is.
    const QString name = oid.value(1).toString();

    QStringList lines;
    // Column numbers above 0 leave out system columns; attisdropped marks columns that were
    // dropped but still have a catalogue row.
    DbQuery columns(connection,
                    QStringLiteral("SELECT quote_ident(a.attname), format_type(a.atttypid, "
                                   "a.atttypmod), pg_get_expr(d.adbin, d.adrelid), a.attnotnull "
                                   "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = "
                                   "a.attrelid AND d.adnum = a.attnum WHERE a.attrelid = :dbe_oid "
                                   "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"));
    columns.parameters().add(QStringLiteral("dbe_oid"), id);
    try {
        columns.open();
        for (bool row = !columns.eof(); row; row = columns.next()) {
            // One finished column line reads, for example, "    qty integer DEFAULT 0 NOT NULL".
            QString line = QStringLiteral("    ") + columns.value(0).toString() + QLatin1Char(' ')
                           + columns.value(1).toString();
            if (!columns.value(2).isNull())
                line += QStringLiteral(" DEFAULT ") + columns.value(2).toString();
            if (columns.value(3).toBool())
                line += QStringLiteral(" NOT NULL");
            lines << line;
        }
    } catch (const DatabaseError &) {
        // A table without columns.
    }
    DbQuery constraints(connection,
                        QStringLiteral("SELECT quote_ident(conname), pg_get_constraintdef(oid) "
                                       "FROM pg_constraint WHERE conrelid = :dbe_oid ORDER BY "
                                       "CASE contype WHEN 'p' THEN 0 WHEN 'u' THEN 1 WHEN 'f' "
                                       "THEN 2 ELSE 3 END, conname"));
    constraints.parameters().add(QStringLiteral("dbe_oid"), id);
    try {
        constraints.open();
        // Constraints join the same list as the columns, so the join below puts the commas right
        // for both and leaves none after the last line.
        for (bool row = !constraints.eof(); row; row = constraints.next())
            lines << QStringLiteral("    CONSTRAINT ") + constraints.value(0).toString()
                         + QLatin1Char(' ') + constraints.value(1).toString();
    } catch (const DatabaseError &) {
        // None.
    }
    QString text = QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (\n")
                   + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n);\n");
    // The index behind a primary key or unique constraint is left out: its CONSTRAINT line creates
    // it, and a second CREATE INDEX of that name would fail.
    DbQuery indexes(connection,
                    QStringLiteral("SELECT pg_get_indexdef(i.indexrelid) FROM pg_index i WHERE "
                                   "i.indrelid = :dbe_oid AND NOT EXISTS (SELECT 1 FROM "
                                   "pg_constraint c WHERE c.conindid = i.indexrelid) ORDER BY "
                                   "i.indexrelid"));
    indexes.parameters().add(QStringLiteral("dbe_oid"), id);
    try {
        indexes.open();
        for (bool row = !indexes.eof(); row; row = indexes.next())
            text += indexes.value(0).toString() + QStringLiteral(";\n");
    } catch (const DatabaseError &) {
        // None.
    }
    return text;
}
} // namespace

QString ddl(DbConnection &connection, const QString &table)
{
    if (!connection.isOpen())
        connection.open();
    const QString driver = connection.driverName();
    if (driver == QLatin1String("QSQLITE"))
        return sqliteDdl(connection, table);
    if (driver == QLatin1String("QMYSQL"))
        return mySqlDdl(connection, table);
    if (driver == QLatin1String("QPSQL"))
        return postgresDdl(connection, table);
    return QString();
}

} // namespace TableDefinition
