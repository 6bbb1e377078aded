#pragma once
#include <QSqlRecord>
#include <QSqlResult>
#include <memory>
#include <vector>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

// The rows of a select on SQLite for an item model, read straight from the engine as they are
// asked for and kept compactly, each value in the form SQLite answered it (texts as their UTF-8
// bytes), so that every row read can be visited again. SQLite's Qt driver keeps each row it read
// as a list of variants instead: reading a large table through it takes several times longer
// and several times the memory.
//
// Values answer as the driver answers them: integers as qint64, reals as double (or as the
// numerical precision policy asks), texts as QString, blobs as QByteArray and NULL as a null
// QString variant. The record is the driver's; handle() is the statement, as the driver's is.
// A text that is no valid UTF-8 shows its invalid bytes as replacement characters.
//
// The statement keeps reading the database while rows are left to read; it is reset once the
// last row is read and finalized when the result is destroyed, which must happen before the
// connection closes (a row set drops its model when its connection closes).
class SqliteRows : public QSqlResult
{
public:
    // A reader of the rows of `query`, an active select of SQLite's driver, through a statement
    // of its own on the same connection; nullptr when `query` is no such select or the statement
    // cannot be prepared (the caller keeps `query` then). Hand it to QSqlQuery, which owns it.
    static std::unique_ptr<SqliteRows> reread(const QSqlQuery &query);
    ~SqliteRows() override;

    // The statement, as sqlite3_stmt* (as the driver's result answers it).
    QVariant handle() const override;

    // The rows read so far.
    int rowsRead() const { return m_rowCount; }
    // Bytes held by the rows read, for measurement.
    size_t memoryUsed() const;

protected:
    QVariant data(int column) override;
    bool isNull(int column) override;
    bool reset(const QString &sql) override;
    bool fetch(int row) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override { return -1; }
    int numRowsAffected() override { return -1; }
    QSqlRecord record() const override;

private:
    SqliteRows(const QSqlDriver *driver, sqlite3 *db, sqlite3_stmt *statement);
    // Reads the next row of the statement; false at the end or on an error (lastError()).
    bool readRow();
    void finish();
    // Points m_cells at the cells of row `row`.
    void locate(int row);
    char *reserve(size_t bytes);
    const char *rowStart(int row) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
    int m_columns;
    bool m_done = false;
    QSqlRecord m_record;
    // Rows as their cells one after another in blocks of memory; a row never spans two blocks.
    struct FreeBlock
    {
        void operator()(char *block) const;
    };
    struct Block
    {
        std::unique_ptr<char, FreeBlock> data;
        size_t size;
    };
    std::vector<Block> m_blocks;
    size_t m_blockUsed = 0;
    // The start of each row read, in segments of a fixed number of rows.
    std::vector<std::unique_ptr<const char *[]>> m_index;
    int m_rowCount = 0;
    int m_located = -1; // the row m_cells points into
    std::vector<const char *> m_cells;
    // Per column, while a row is read.
    struct Read
    {
        int type;
        int size;          // bytes of a text or blob; bytes of an integer as written
        const void *bytes; // a text or blob
        quint64 number;    // an integer (zigzag) or a real's bits
    };
    std::vector<Read> m_read;
};
