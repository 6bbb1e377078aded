#pragma once
#include <QString>

class DbConnection;

// Export promises never to change the database. Before the export's query runs, a statement
// that changes data all the same (a DELETE inside a WITH clause, EXPLAIN ANALYZE of an UPDATE,
// ...) is refused; while it runs, the connection is read-only where the database offers it:
// a read-only transaction on PostgreSQL and MySQL/MariaDB (when none is open already),
// PRAGMA query_only on SQLite. The connection is as it was once the object is gone.
class ReadOnlyQuery
{
public:
    // AppError naming the change when `sql` changes data; DatabaseError when the read-only
    // state cannot be set.
    ReadOnlyQuery(DbConnection &connection, const QString &sql);
    ~ReadOnlyQuery();
    ReadOnlyQuery(const ReadOnlyQuery &) = delete;
    ReadOnlyQuery &operator=(const ReadOnlyQuery &) = delete;

    // The refusal alone: AppError when `sql` changes data on this connection's database.
    static void refuseDataChange(const DbConnection &connection, const QString &sql);

private:
    DbConnection &m_connection;
    bool m_transaction = false;
    bool m_queryOnly = false;
};
