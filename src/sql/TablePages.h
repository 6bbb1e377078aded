#pragma once
#include "sql/ResultStore.h"
#include "sql/TableFilter.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;

// The shape of a table or view as a windowed reader needs it: its columns, how its rows are
// told apart and put in a stable order.
//
// Paging: by the primary key when there is one (keyset: WHERE key > last ORDER BY key), else by
// the database's row identity (SQLite's rowid, PostgreSQL's ctid), else by position (OFFSET),
// the only way for views and for key-less tables on MySQL and MariaDB.
struct TableShape
{
    enum class Paging { Key, RowIdentity, Offset };

    QString reference;         // the table as SQL names it, quoted
    QStringList columns;       // the names of its columns, in order
    QStringList quotedColumns; // the same, quoted for the driver
    QList<int> keyColumns;     // the primary key's columns (indexes into columns)
    QString rowIdentity;       // "rowid", "ctid"... when paging by row identity
    QString driver;            // the QtSql driver name
    Paging paging = Paging::Offset;

    // Reads the shape of `tableName` ("table" or "schema.table", as the user knows it) on
    // `connection`; DatabaseError with the database's message when it cannot be read.
    static TableShape describe(DbConnection &connection, const QString &tableName);
    // The database's own estimate of the table's rows (PostgreSQL's statistics, MariaDB's
    // table status), without counting; -1 when it has none.
    static qint64 estimateRows(DbConnection &connection, const TableShape &shape);
};

// A statement with its bound values, in the order of its "?" marks.
struct BoundStatement
{
    QString sql;
    QList<QVariant> values;
};

// The statements that read a table a page at a time, in one order and through one filter.
//
// The order is the sort column's (when set) followed by the key or row identity, so rows that
// share a sort value keep one order from page to page. Every statement selects the table's
// columns followed, when paging by row identity, by that identity (the last column read).
class TablePageQuery
{
public:
    TablePageQuery() = default;
    TablePageQuery(TableShape shape,
                   int sortColumn = -1,
                   bool descending = false,
                   QList<FilterCondition> filters = {});

    const TableShape &shape() const { return m_shape; }
    int sortColumn() const { return m_sortColumn; }
    bool descending() const { return m_descending; }
    const QList<FilterCondition> &filters() const { return m_filters; }

    // The rows the filter lets through.
    BoundStatement count() const;
    // `rows` rows from position `offset` on.
    BoundStatement atOffset(qint64 offset, int rows) const;
    // `rows` rows ending `fromEnd` rows before the last one, read in the reverse order: the
    // reader turns them round. Only where canReverse().
    BoundStatement fromEnd(qint64 fromEnd, int rows) const;
    bool canReverse() const { return !orderTerms().isEmpty(); }
    // `rows` rows after the row whose seek values (seekValues()) are `last`. Only where
    // canSeek(): in key or row identity order, unsorted.
    BoundStatement after(const QList<QVariant> &last, int rows) const;
    bool canSeek() const;
    // The columns of a read page holding the values after() seeks from.
    QList<int> seekColumns() const;
    // The columns a read page holds beyond the table's (the row identity).
    int hiddenColumns() const { return m_shape.rowIdentity.isEmpty() ? 0 : 1; }

    // Runs `statement` on `connection` and reads its rows; DatabaseError with the database's
    // message.
    static ResultStore read(DbConnection &connection, const BoundStatement &statement);
    static qint64 readCount(DbConnection &connection, const BoundStatement &statement);

private:
    QStringList orderTerms(bool reversed = false) const;
    QString selectList() const;
    QString orderBy(bool reversed) const;

    TableShape m_shape;
    int m_sortColumn = -1;
    bool m_descending = false;
    QList<FilterCondition> m_filters;
    FilterWhere m_where;
};
