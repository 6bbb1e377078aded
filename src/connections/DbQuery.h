#pragma once
#include "connections/Database.h"
#include "connections/DbField.h"
#include "connections/DbParameters.h"
#include <QList>
#include <QSqlQuery>
#include <QStringList>

class QThread;
#include <memory>

// A statement that returns rows, walked one row at a time. open() leaves it on the first row
// (eof() when there is none). Statements may name input parameters ":name" (parameters()).
//
// For large results call setForwardOnly(true) before open(): rows are then read once, in
// order, without being kept by the driver; first()/prior()/last()/seek() backwards fail and
// recordCount() is -1 where the driver does not report the size (SQLite, ODBC).
class DbQuery : public DbAttached
{
public:
    explicit DbQuery(DbConnection &connection, const QString &sql = QString());
    ~DbQuery() override;

    void setSql(const QString &sql) { m_sql = sql; }
    const QString &sql() const { return m_sql; }
    DbParameters &parameters() { return m_parameters; }
    void setForwardOnly(bool on) { m_forwardOnly = on; }
    bool forwardOnly() const { return m_forwardOnly; }

    // Runs the statement and answers recordCount(). DatabaseError with the database's message
    // when it fails, or when the statement returns no rows (it did run). An open query is
    // closed first.
    int open();
    void close();
    bool isOpen() const { return m_query != nullptr; }

    // Runs the statement as a command (see DbCommand::execute) and leaves the query closed.
    qint64 execute();

    // Rows of the open result: the driver's size, or counted by moving to the last row and
    // back (not forward-only); -1 when unknown.
    int recordCount() const { return m_recordCount; }

    // Walking: each answers whether it stands on a row afterwards.
    bool first();
    bool next();
    bool prior();
    bool last();
    bool seek(int row);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // The current row, from 0; -1 before the first and after the last.
    int recNo() const;

    int fieldCount() const { return int(m_columns.size()); }
    const QList<DbColumn> &columns() const { return m_columns; }
    // Changing a column's display name is allowed; it lasts until the next open().
    DbColumn &column(int i) { return m_columns[i]; }
    QStringList fieldNames() const;
    // Index of the field named `name` (without regard to case), -1 when absent.
    int indexOf(const QString &name) const;
    // The fields of the current row; DatabaseError when closed, out of range or off the rows.
    DbField field(int i) const;
    DbField fieldByName(const QString &name) const;
    // The current row's value of field i, in the form of its kind.
    QVariant value(int i) const;

    // The underlying query of the open result (nullptr when closed), for readers that walk a
    // large result themselves; its values are the driver's, not normalized.
    QSqlQuery *sqlQuery() { return m_query.get(); }

protected:
    void connectionClosing() override { close(); }

private:
    void describeColumns();
    void checkRow() const;
    void setPosition(bool onRow, bool forward);

    QString m_sql;
    DbParameters m_parameters;
    bool m_forwardOnly = false;
    std::unique_ptr<QSqlQuery> m_query;
    QList<DbColumn> m_columns;
    int m_recordCount = -1;
    bool m_eof = true;
    bool m_bof = true;
};

// A statement run for its effect.
class DbCommand : public DbAttached
{
public:
    explicit DbCommand(DbConnection &connection, const QString &text = QString());

    void setText(const QString &text) { m_text = text; }
    const QString &text() const { return m_text; }
    DbParameters &parameters() { return m_parameters; }

    // Runs the text (with the parameters it names) and answers the affected rows: the count
    // for INSERT, UPDATE, DELETE (and REPLACE, MERGE, and WITH ... data changes); -1 for
    // queries, definitions and every other statement. DatabaseError with the database's
    // message when it fails.
    qint64 execute();
    qint64 execute(const QString &text);

protected:
    void connectionClosing() override {}

private:
    QString m_text;
    DbParameters m_parameters;
};

namespace DbStatement {
// Prepares (when there are parameters, and on ODBC) and runs `sql` on `query`; DatabaseError
// on failure.
void run(QSqlQuery &query, const QString &sql, const DbParameters &parameters);
// Stops the ODBC statement that run() runs now on `thread` (SQLCancel); safe from any thread.
// Answers whether there was one.
bool cancelRunning(QThread *thread);
// The affected rows of a statement just run on `query`, by the rules of DbCommand::execute.
qint64 affectedRows(const QSqlQuery &query, const QString &sql);
// The columns of the result of a statement just run on `query` through `driver`.
QList<DbColumn> describe(const QSqlQuery &query, const QString &driver);
// The first keyword of a statement, upper-cased, after blanks, comments and opening brackets.
QString leadingKeyword(const QString &sql);
} // namespace DbStatement
