#pragma once
#include "connections/Database.h"
#include <QMutex>
#include <QObject>
#include <QThread>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// A database connection on a thread of its own. A QtSql connection belongs to the thread that
// opened it, so the connection is made, used and closed only on the worker's thread: jobs are
// handed to it and run there one after the other, in the order given.
//
// Stop (cancel()) reaches the database from any thread through the driver's own cancel:
// sqlite3_interrupt on SQLite (a lock wait ends too), the client library's cancel request on
// PostgreSQL, "KILL QUERY" on a second connection on MySQL and MariaDB, SQLCancel on the running
// statement on ODBC (see DbStatement::cancelRunning). The statement then
// fails with the database's cancel message.
//
// Destroying the worker stops the running job and waits for the thread to end.
class ExecWorker : public QObject
{
    Q_OBJECT
public:
    explicit ExecWorker(QObject *parent = nullptr);
    ~ExecWorker() override;

    // Runs `job` on the worker's thread and waits for it; an exception it throws is thrown
    // here again. For short work (connecting, catalogue look-ups); never while a job runs that
    // waits for the caller's thread.
    void runSync(const std::function<void(DbConnection &)> &job);
    // Queues `job`; it runs after the jobs queued before it. Exceptions must not escape it.
    void runAsync(std::function<void(DbConnection &)> job);

    // Stops the statement running now; the job sees it fail. Safe from any thread.
    void cancel();
    // A job that opened the connection itself calls this (on the worker's thread) so that
    // cancel() reaches the statements it runs next.
    void connectionOpened() { prepareCancel(*m_connection); }
    // Set by cancel(), cleared when the next job starts.
    bool cancelled() const { return m_cancelled.load(); }
    // Whether a job is queued or running.
    bool busy() const { return m_pending.load() > 0; }

    // How long a statement on SQLite waits for a lock held by another connection, in ms.
    void setLockWait(int ms) { m_lockWaitMs.store(ms); }
    int lockWait() const { return m_lockWaitMs.load(); }
    // Whether a statement waits for a lock now (SQLite).
    bool waitingForLock() const { return m_waitingForLock.load(); }

    // Whether `connection` is inside a transaction now (begun by the program or by a statement
    // such as BEGIN). Call on the worker's thread.
    static bool transactionOpen(DbConnection &connection);
    // The same where the driver tells it without a statement (SQLite, PostgreSQL); nullopt
    // elsewhere. Call on the worker's thread.
    static std::optional<bool> knownTransactionState(DbConnection &connection);
    // Whether the server is gone from `connection` (a dropped network connection, a server
    // restart); SQLite never loses its file this way. Call on the worker's thread.
    static bool connectionLost(DbConnection &connection);

    QThread *workerThread() const { return m_thread; }
    // The connection; use it only on the worker's thread (inside a job).
    DbConnection &connection() { return *m_connection; }

signals:
    // Emitted on the worker's thread when the queue becomes empty.
    void idle();

private:
    class Runner;
    void prepareCancel(DbConnection &connection);
    void forgetCancel();
    static int sqliteBusy(void *self, int count);

    QThread *m_thread;
    Runner *m_runner;
    std::unique_ptr<DbConnection> m_connection; // made, used and destroyed on m_thread
    std::atomic<int> m_pending{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_lockWaitMs{5000};
    std::atomic<bool> m_waitingForLock{false};

    // What cancel() needs, set on the worker's thread after each (re)connection.
    QMutex m_cancelLock;
    void *m_sqlite = nullptr;   // sqlite3*
    void *m_pgCancel = nullptr; // PGcancel*
    QString m_killConnection;   // MySQL: the connection string for the second connection
    qint64 m_mysqlThread = -1;  // MySQL: CONNECTION_ID() of the worker's connection
    QString m_openString;       // the connection string the cancel data belong to
};
