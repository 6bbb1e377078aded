/*
 * Reads a table in pages: it first finds out how the rows can be ordered and told apart, then
 * builds the statements for one sort order and filter, and runs them. TableShape::describe
 * supplies the quoted names and the paging method that TablePageQuery's statements are built from.
 * A page is reached by position from either end or, in unsorted key or identity order, by
 * continuing after the last row read. Building a statement does not touch the database; read() and
 * readCount() run it and turn failures into DatabaseError.
 */
#include "sql/TablePages.h"
#include "connections/Database.h"
#include "connections/SqlNames.h"
#include "sql/ResultLoader.h"
#include "support/Errors.h"
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Values are bound by position, so their order must be that of the "?" marks. The query comes back
// executed and placed before its first row.
QSqlQuery prepared(DbConnection &connection, const BoundStatement &statement)
{
    QSqlQuery query(connection.database());
    // Must be set before the query runs. Rows can then only be walked forward once, which spares
    // the driver from caching them.
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql))
        throw DatabaseError(sqlErrorText(query.lastError()));
    for (const QVariant &value : statement.values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(sqlErrorText(query.lastError()));
    return query;
}
} // namespace

TableShape TableShape::describe(DbConnection &connection, const QString &tableName)
{
    TableShape shape;
    const QSqlDriver *driver = connection.database().driver();
    shape.driver = connection.driverName();
    shape.reference = SqlNames::quoteName(tableName, driver);

    // The condition is never true, so no row is read, yet the result still describes its columns;
    // this works for views as well as tables.
    QSqlQuery probe(connection.database());
    if (!probe.exec(QStringLiteral("SELECT * FROM ") + shape.reference
                    + QStringLiteral(" WHERE 1=0")))
        throw DatabaseError(sqlErrorText(probe.lastError()));
    const QSqlRecord record = probe.record();
    for (int c = 0; c < record.count(); ++c) {
        shape.columns << record.fieldName(c);
        shape.quotedColumns << SqlNames::quotePart(record.fieldName(c), driver);
    }
    // Releases the probe's result before further queries run on the same connection.
    probe.finish();

    // The driver looks the key up by name; a name holding a quote or a backslash is not handed
    // to it (some drivers paste it into a literal of their catalogue query).
    if (!shape.reference.contains(QLatin1Char('\''))
        && !shape.reference.contains(QLatin1Char('\\'))) {
        const QSqlIndex key = connection.database().primaryIndex(shape.reference);
        for (int k = 0; k < key.count(); ++k) {
            // A key column that is not found under exactly this name drops the whole key: part of
            // a key could be equal in several rows, and paging by it would skip some. The row
            // identity is tried instead.
            const int c = int(shape.columns.indexOf(key.fieldName(k)));
            if (c < 0) {
                shape.keyColumns.clear();
                break;
            }
            shape.keyColumns << c;
        }
    }
    // Returning here leaves rowIdentity empty, so a described shape has a key or an identity,
    // never both.
    if (!shape.keyColumns.isEmpty()) {
        shape.paging = Paging::Key;
        return shape;
    }
    QStringList identities;
    if (shape.driver == QLatin1String("QSQLITE"))
        identities = {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")};
    else if (shape.driver == QLatin1String("QPSQL"))
        identities = {QStringLiteral("ctid")};
    // A real column of the same name hides the identity and need not be unique, so the next alias
    // is tried. With all names taken, paging stays by offset.
    for (const QString &name : identities) {
        if (shape.columns.contains(name, Qt::CaseInsensitive))
            continue;
        // Views have no row identity: PostgreSQL refuses it, SQLite reads it as NULL (a table's
        // first row is found at once).
        const QString probe = shape.driver == QLatin1String("QSQLITE")
                                  ? QStringLiteral(" LIMIT 1")
                                  : QStringLiteral(" WHERE 1=0");
        QSqlQuery query(connection.database());
        // An empty result is accepted; only a failed query or a null in the first row rules the
        // identity out.
        if (query.exec(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM ") + shape.reference
                       + probe)
            && !(query.next() && query.value(0).isNull())) {
            shape.rowIdentity = name;
            shape.paging = Paging::RowIdentity;
        }
        // The names are aliases of one identity, so the first one not hidden settles the matter.
        break;
    }
    return shape;
}

qint64 TableShape::estimateRows(DbConnection &connection, const TableShape &shape)
{
    BoundStatement statement;
    if (shape.driver == QLatin1String("QPSQL")) {
        statement = {QStringLiteral("SELECT CAST(reltuples AS BIGINT) FROM pg_class "
                                    "WHERE oid = CAST(? AS regclass)"),
                     {shape.reference}};
    } else if (shape.driver == QLatin1String("QMYSQL")
               || shape.driver == QLatin1String("QMARIADB")) {
        statement = {QStringLiteral("SELECT TABLE_ROWS FROM information_schema.TABLES WHERE "
                                    "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"),
                     {}};
        // The name as the catalogue keeps it: the reference without its quotes.
        QString name = shape.reference.mid(1, shape.reference.size() - 2);
        name.replace(QStringLiteral("``"), QStringLiteral("`"));
        statement.values << name;
    } else {
        return -1;
    }
    try {
        QSqlQuery query = prepared(connection, statement);
        if (query.next() && !query.value(0).isNull()) {
            const qint64 rows = query.value(0).toLongLong();
            // Zero or less counts as no estimate, so an estimate never declares a table empty.
            return rows > 0 ? rows : -1;
        }
    } catch (const DatabaseError &) {
        // No estimate (a view, no rights on the catalogue).
    }
    return -1;
}

// The members are initialised in the order of their declaration: the sort column is checked
// against m_shape, since the parameter has been moved from by then, and m_where is built from
// m_filters. A sort column out of range means unsorted.
TablePageQuery::TablePageQuery(TableShape shape,
                               int sortColumn,
                               bool descending,
                               QList<FilterCondition> filters)
    : m_shape(std::move(shape))
    , m_sortColumn(sortColumn >= 0 && sortColumn < m_shape.columns.size() ? sortColumn : -1)
    , m_descending(descending)
    , m_filters(std::move(filters))
    , m_where(FilterWhere::of(m_filters))
{}

// The identity goes last, so its index in a page equals the number of table columns; seekColumns()
// relies on that. A shape without columns selects "*".
QString TablePageQuery::selectList() const
{
    QString list = m_shape.quotedColumns.join(QStringLiteral(", "));
    if (!m_shape.rowIdentity.isEmpty())
        list += QStringLiteral(", ") + m_shape.rowIdentity;
    return list.isEmpty() ? QStringLiteral("*") : list;
}

QStringList TablePageQuery::orderTerms(bool reversed) const
{
    QStringList terms;
    // Reversing flips every term, which makes the reversed order an exact mirror. "price DESC, id
    // DESC" becomes "price ASC, id ASC".
    const auto term = [reversed](const QString &expression, bool descending) -> QString {
        return expression
               + (descending != reversed ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    };
    if (m_sortColumn >= 0)
        terms << term(m_shape.quotedColumns.at(m_sortColumn), m_descending);
    // A key column that is already the sort column is not repeated. The others follow the sort
    // direction, but without a sort column they ascend even if descending was asked for, as the
    // ">" in after() needs.
    for (int k : m_shape.keyColumns)
        if (k != m_sortColumn)
            terms << term(m_shape.quotedColumns.at(k), m_descending && m_sortColumn >= 0);
    if (!m_shape.rowIdentity.isEmpty())
        terms << term(m_shape.rowIdentity, m_descending && m_sortColumn >= 0);
    return terms;
}

QString TablePageQuery::orderBy(bool reversed) const
{
    const QStringList terms = orderTerms(reversed);
    return terms.isEmpty() ? QString()
                           : QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

BoundStatement TablePageQuery::count() const
{
    return {QStringLiteral("SELECT COUNT(*) FROM ") + m_shape.reference + m_where.sql,
            m_where.values};
}

BoundStatement TablePageQuery::atOffset(qint64 offset, int rows) const
{
    // arg() applies to the LIMIT text alone, so a "%1" inside a column name is left untouched.
    return {QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + m_shape.reference
                + m_where.sql + orderBy(false)
                + QStringLiteral(" LIMIT %1 OFFSET %2").arg(rows).arg(offset),
            m_where.values};
}

// With 1000 rows, fromEnd 100 and rows 50 give rows 900 down to 851, so pages near the end need
// only a small offset.
BoundStatement TablePageQuery::fromEnd(qint64 fromEnd, int rows) const
{
    return {QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + m_shape.reference
                + m_where.sql + orderBy(true)
                + QStringLiteral(" LIMIT %1 OFFSET %2").arg(rows).arg(fromEnd),
            m_where.values};
}

// after() compares only the key or the identity, which marks a position only while no other column
// leads the order.
bool TablePageQuery::canSeek() const
{
    return m_sortColumn < 0 && m_shape.paging != TableShape::Paging::Offset;
}

QList<int> TablePageQuery::seekColumns() const
{
    if (!m_shape.rowIdentity.isEmpty())
        return {int(m_shape.columns.size())};
    return m_shape.keyColumns;
}

// `last` must hold one value for each of seekColumns(), in that order.
BoundStatement TablePageQuery::after(const QList<QVariant> &last, int rows) const
{
    QStringList keys;
    QStringList marks;
    if (!m_shape.rowIdentity.isEmpty())
        keys << m_shape.rowIdentity;
    for (int k : m_shape.keyColumns)
        keys << m_shape.quotedColumns.at(k);
    for (qsizetype i = 0; i < keys.size(); ++i)
        marks << QStringLiteral("?");
    // Several key columns compare as a row, left to right: after (1, 9) come (1, 10) and (2, 0).
    // The strict ">" leaves out the row already read.
    const QString seek
        = keys.size() == 1
              ? QString(keys.first() + QStringLiteral(" > ?"))
              : QString(QLatin1Char('(') + keys.join(QStringLiteral(", ")) + QStringLiteral(") > (")
                        + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
    BoundStatement statement;
    statement.sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ")
                    + m_shape.reference
                    + (m_where.sql.isEmpty() ? QStringLiteral(" WHERE ")
                                             : m_where.sql + QStringLiteral(" AND "))
                    + seek + orderBy(false) + QStringLiteral(" LIMIT %1").arg(rows);
    // The filter stands before the seek condition in the statement, so its values come first.
    statement.values = m_where.values + last;
    return statement;
}

ResultStore TablePageQuery::read(DbConnection &connection, const BoundStatement &statement)
{
    QSqlQuery query = prepared(connection, statement);
    ResultStore rows = ReadQueryRows(query);
    // Fetching can fail after exec() has succeeded; without this test, rows cut short would pass
    // for a complete page.
    if (query.lastError().isValid())
        throw DatabaseError(sqlErrorText(query.lastError()));
    return rows;
}

qint64 TablePageQuery::readCount(DbConnection &connection, const BoundStatement &statement)
{
    QSqlQuery query = prepared(connection, statement);
    // COUNT(*) yields one row even for an empty table, so a missing row is an error and not a
    // zero.
    if (!query.next())
        throw DatabaseError(sqlErrorText(query.lastError()));
    return query.value(0).toLongLong();
}
