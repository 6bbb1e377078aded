#pragma once
#include "sql/ResultStore.h"
#include <functional>
#include <memory>

class DbConnection;
class QSqlQuery;
struct sqlite3;

// The rows of a query read a chunk at a time, for a caller that writes each chunk before it
// reads the next, so memory stays flat whatever the row count. The statement runs when the
// cursor is made (DatabaseError with the database's message when it fails or returns no rows).
// On SQLite the rows are read straight from the database engine, on PostgreSQL, MariaDB and
// MySQL straight from the client library's text results as the server streams them; on every
// other database through the data-access layer's forward-only query. The cursor must not outlive
// the connection, and lives on the connection's thread.
class ResultCursor
{
public:
    // How the rows are read: Native as above; DataAccess always through the data-access layer's
    // query (the same cells, more slowly; kept to check one against the other).
    enum class Reader { Native, DataAccess };

    ResultCursor(DbConnection &connection, const QString &sql, Reader reader = Reader::Native);
    ~ResultCursor();
    ResultCursor(const ResultCursor &) = delete;
    ResultCursor &operator=(const ResultCursor &) = delete;

    // A store of the result's columns and no rows: the store to read into.
    const ResultStore &header() const { return m_header; }
    // Appends at most `maxRows` next rows to `into` (a store of header()'s columns) and answers
    // how many; 0 once every row was read. DatabaseError when reading fails: when the database
    // fails after some rows (a server error in the middle of a result, Stop), those rows are
    // answered first and the error comes with the next call.
    int fetch(ResultStore &into, int maxRows);
    bool atEnd() const { return m_atEnd; }

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    ResultStore m_header;
    bool m_atEnd = false;
};

// Reads the whole result of a query into a result store with one forward pass. On SQLite the
// rows are read straight from the database engine; on every other database through the
// data-access layer's forward-only query. Throws DatabaseError with the database's message.
//
// `progress`, when given, is called every few hundred rows with the rows read so far; it
// answers false to stop reading (the store then holds the rows read).
ResultStore LoadResult(DbConnection &connection,
                       const QString &sql,
                       const std::function<bool(int rows)> &progress = {});

// The same, handing the rows on while they are read: `deliver` receives the rows read since
// its last call (the first rows as soon as `firstChunkRows` are read, then about every 100 ms)
// and answers false to stop reading. Answers what was read after the last delivery.
ResultStore LoadResultInChunks(DbConnection &connection,
                               const QString &sql,
                               const std::function<bool(ResultStore &&chunk)> &deliver,
                               int firstChunkRows = 256);

// Runs one statement of any kind once. When it returns rows they are read into `rows` and the
// answer is true; otherwise `affected` holds the rows it changed as the database reports them
// (-1 when it does not) and the answer is false. Throws DatabaseError with the database's
// message.
bool RunStatement(DbConnection &connection,
                  const QString &sql,
                  ResultStore &rows,
                  qint64 &affected);

// The columns and the rows of `query`, a select the data-access layer's driver has run, read
// to its end with the values as the result grids show them.
ResultStore ReadQueryRows(QSqlQuery &query);

// The SQLite engine's own handle of `connection`, for reading and writing past the driver;
// nullptr when the connection is not SQLite.
sqlite3 *sqliteHandle(DbConnection &connection);
