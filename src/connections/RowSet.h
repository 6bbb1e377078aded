#pragma once
#include "connections/Database.h"
#include "connections/DbField.h"
#include <QList>
#include <QStringList>
#include <memory>

class QSqlTableModel;

// All rows and columns of one table, opened by name and editable, for the table window.
// Changes are buffered: edit()/setValue(), insert() and deleteRecord() change the buffer,
// post() writes every buffered change to the table, cancel() drops them, refresh() re-reads
// the table (posting pending changes first). A post the database refuses throws
// DatabaseError and keeps the buffered changes, so the user can correct and post again.
//
// model() is the same buffer as a Qt item model, for a grid: edits made through it are
// buffered alike and posted by post().
//
// A posted update or delete changes exactly the row shown, or nothing and throws: the row is
// named by its primary key, else by the database's row identity, else by all its values when
// exactly one row of the table has them ("This table has no key and N rows match; nothing was
// changed").
class DbRowSet : public DbAttached
{
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit DbRowSet(DbConnection &connection, const QString &tableName = QString());
    ~DbRowSet() override;

    // The table as SQL names it, quoted by the caller (SqlNames): used as it is.
    void setTableName(const QString &name) { m_tableName = name; }
    const QString &tableName() const { return m_tableName; }

    // Runs the select (rows are fetched as they are needed); DatabaseError with the database's
    // message (unknown table, no rights...) leaves the row set closed. An open row set is closed
    // first, dropping unposted changes.
    void open();
    void close();
    bool isOpen() const { return m_model != nullptr; }
    State state() const { return m_state; }
    // Whether changes wait for post().
    bool isModified() const;

    // The table's rows: reads every row not fetched yet (the grid fetches as it scrolls).
    int recordCount() const;
    // The rows read so far.
    int fetchedCount() const;
    // Whether rows are left to read.
    bool canReadMore() const;
    // Reads up to `rows` more rows, announced to views at once; answers the rows read so far.
    int readMore(int rows);
    int currentRow() const { return m_row; }
    // Moves to `row` (clamped to the rows); answers whether it stands on a row.
    bool setCurrentRow(int row);
    bool first() { return setCurrentRow(0); }
    bool last() { return setCurrentRow(recordCount() - 1); }
    bool next();
    bool prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    int fieldCount() const { return int(m_columns.size()); }
    const QList<DbColumn> &columns() const { return m_columns; }
    QStringList fieldNames() const;
    int indexOf(const QString &name) const;
    // The current row's fields (buffered values included).
    DbField field(int i) const;
    DbField fieldByName(const QString &name) const;
    QVariant value(int i) const;

    // Starts editing the current row (setValue() does so too).
    void edit();
    void setValue(int i, const QVariant &value);
    void setValue(const QString &name, const QVariant &value);
    // A new empty row before the current one (at the end when there is none); it becomes
    // the current row.
    void insert();
    // Appends a new empty row and makes it current.
    void append();
    // Marks the current row for deletion at the next post().
    void deleteRecord();
    void post();
    void cancel();
    void refresh();

    QSqlTableModel *model() const { return m_model.get(); }
    // The model's column holding the database's row identity (SQLite's rowid, PostgreSQL's
    // ctid) of a table without a primary key, which grids hide; -1 without one.
    int identityColumn() const { return m_identityColumn; }

protected:
    void connectionClosing() override { close(); }

private:
    void checkOpen() const;
    void checkRow() const;
    void fetchAll() const;
    void fetchTo(int row) const;
    void insertAt(int row);

    QString m_tableName;
    std::unique_ptr<QSqlTableModel> m_model;
    QList<DbColumn> m_columns;
    int m_identityColumn = -1;
    State m_state = State::Inactive;
    int m_row = -1;
    bool m_eof = true;
    bool m_bof = true;
};
