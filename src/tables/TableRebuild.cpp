/*
 * Reads a SQLite table's stored statements and writes a script that builds the table a second time
 * and swaps it in. read fills a Source from sqlite_master; script only makes text from it and runs
 * nothing, so the user can edit the result first. The order of the script's statements is what
 * keeps the rows and the dependent objects.
 */
#include "tables/TableRebuild.h"
#include "connections/Database.h"
#include "support/Errors.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace TableRebuild {

namespace {
QString quoted(const QString &name)
{
    QString inner = name;
    // A quote inside a name is doubled, as SQL asks: a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The statement with the name it creates replaced by `name`: everything between the word
// TABLE (and IF NOT EXISTS) and the first opening parenthesis outside quotes.
QString renamed(const QString &create, const QString &name)
{
    const QString upper = create.toUpper();
    qsizetype at = upper.indexOf(QLatin1String("TABLE"));
    if (at < 0)
        return create;
    at += 5;
    const qsizetype nameStart = at;
    QChar closing;
    // Finds the parenthesis that opens the column list. One inside a quoted name is passed over:
    // in CREATE TABLE "a(b" (id INT) the scan stops before id. A doubled quote closes and reopens
    // the name at once, so it needs no case of its own.
    for (; at < create.size(); ++at) {
        const QChar c = create.at(at);
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('\''))
            closing = c;
        else if (c == QLatin1Char('['))
            closing = QLatin1Char(']');
        else if (c == QLatin1Char('('))
            break;
    }
    if (at >= create.size())
        return create;
    // IF NOT EXISTS stands between TABLE and the name, so it would be lost with the old name
    // unless it is written again. simplified lets it match across line breaks and repeated blanks.
    const QString between = upper.mid(nameStart, at - nameStart).simplified();
    const QString keep = between.startsWith(QLatin1String("IF NOT EXISTS"))
                             ? QStringLiteral(" IF NOT EXISTS")
                             : QString();
    return create.left(nameStart) + keep + QLatin1Char(' ') + name + QLatin1Char(' ')
           + create.mid(at);
}
} // namespace

Source read(DbConnection &connection, const QString &table)
{
    if (!connection.isOpen())
        connection.open();
    Source source;
    QSqlQuery q(connection.database());
    // The comparison ignores case, as SQLite does for table names, and source.table takes the
    // stored spelling. Automatic indexes have no sql and come back with the constraints that need
    // them.
    q.prepare(QStringLiteral("select type, name, sql from sqlite_master where tbl_name = ? "
                             "collate nocase and sql is not null order by type = 'table' desc"));
    q.addBindValue(table);
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    while (q.next()) {
        const QString type = q.value(0).toString();
        // Rows of a view fall through both branches, so the name of a view ends in the error
        // below.
        if (type == QLatin1String("table") && source.createSql.isEmpty()) {
            source.table = q.value(1).toString();
            source.createSql = q.value(2).toString();
        } else if (type == QLatin1String("index") || type == QLatin1String("trigger")) {
            source.dependent << q.value(2).toString();
        }
    }
    if (source.createSql.isEmpty())
        throw AppError(QStringLiteral("There is no table %1").arg(table));
    return source;
}

QString script(const Source &source)
{
    const QString name = quoted(source.table);
    const QString building = quoted(source.table + QStringLiteral("_rebuilt"));
    QString out;
    out += QStringLiteral("-- SQLite cannot add or drop a constraint of an existing table: the "
                          "table is made again.\n"
                          "-- Add or remove the constraint in the CREATE TABLE statement below, "
                          "then run the script.\n");
    out += QStringLiteral("PRAGMA foreign_keys = OFF;\nBEGIN;\n");
    out += renamed(source.createSql, building) + QStringLiteral(";\n");
    // SELECT * copies by position, so the edited statement has to keep the number and order of the
    // columns.
    out += QStringLiteral("INSERT INTO %1 SELECT * FROM %2;\n").arg(building, name);
    out += QStringLiteral("DROP TABLE %1;\n").arg(name);
    out += QStringLiteral("ALTER TABLE %1 RENAME TO %2;\n").arg(building, name);
    // Dropping the old table removed its indexes and triggers. Their statements name the original
    // table, so they can run only after the rename.
    for (const QString &sql : source.dependent)
        out += sql + QStringLiteral(";\n");
    out += QStringLiteral("COMMIT;\nPRAGMA foreign_keys = ON;\n");
    return out;
}

} // namespace TableRebuild
