/*
 * Runs database jobs one after another on a thread that owns the connection, while other threads
 * may stop the running statement. runSync and runAsync hand jobs to the runner object, whose event
 * queue sets their order. Around the jobs, prepareCancel stores the driver handles that cancel()
 * needs in fields guarded by m_cancelLock, and forgetCancel clears them. The last functions ask
 * the driver about open transactions, lost connections and SQLite lock waits.
 */
#include "sql/ExecWorker.h"
#include "connections/DbQuery.h"
#include "sql/DriverHandle.h"
#include "support/Errors.h"

#include <QMutexLocker>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

// Lives on the worker's thread; its slots run the jobs.
class ExecWorker::Runner : public QObject
{
public:
    using QObject::QObject;
};

ExecWorker::ExecWorker(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_runner(new Runner)
{
    m_thread->setObjectName(QStringLiteral("ExecWorker"));
    m_runner->moveToThread(m_thread);
    m_thread->start();
    // The empty job blocks until the thread's loop runs and the connection object exists, so both
    // are there when the constructor returns.
    runSync([this](DbConnection &) {});
}

ExecWorker::~ExecWorker()
{
    // Ends the running statement early, since wait() below lasts until the queue reaches quit().
    cancel();
    // The connection is closed on its own thread, after the jobs queued before.
    QMetaObject::invokeMethod(
        m_runner,
        [this] {
            // The handles belong to the connection, so they go first; a cancel() in between would
            // otherwise use a closed one.
            forgetCancel();
            m_connection.reset();
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        m_runner, [this] { m_thread->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
    delete m_runner;
    delete m_thread;
}

void ExecWorker::runSync(const std::function<void(DbConnection &)> &job)
{
    // An exception must not leave the thread's event loop, so it is carried back and thrown again
    // in the caller.
    std::exception_ptr failure;
    const auto run = [&] {
        if (!m_connection)
            m_connection = std::make_unique<DbConnection>();
        try {
            job(*m_connection);
        } catch (...) {
            failure = std::current_exception();
        }
        // Runs after a failed job too, because the job may have opened, closed or switched the
        // connection before it threw.
        prepareCancel(*m_connection);
    };
    // A job that calls runSync is already on the thread; a blocking queued call to itself would
    // deadlock.
    if (QThread::currentThread() == m_thread)
        run();
    else
        QMetaObject::invokeMethod(m_runner, run, Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void ExecWorker::runAsync(std::function<void(DbConnection &)> job)
{
    // Counted before queuing, so waiting jobs count as well: with two queued, the first takes the
    // count from 2 to 1 silently and the second emits idle.
    ++m_pending;
    QMetaObject::invokeMethod(
        m_runner,
        [this, job = std::move(job)] {
            if (!m_connection)
                m_connection = std::make_unique<DbConnection>();
            // Without this, a cancel meant for an earlier job would make this one give up its
            // first SQLite lock wait.
            m_cancelled.store(false);
            prepareCancel(*m_connection);
            try {
                job(*m_connection);
            } catch (...) {
                // A job reports its own failures; nothing may escape the thread's loop.
            }
            prepareCancel(*m_connection);
            m_waitingForLock.store(false);
            if (--m_pending == 0)
                emit idle();
        },
        Qt::QueuedConnection);
}

void ExecWorker::prepareCancel(DbConnection &connection)
{
    const bool open = connection.isOpen();
    {
        // The inner scope releases the lock before forgetCancel takes it again.
        QMutexLocker lock(&m_cancelLock);
        if (open && connection.connectionString() == m_openString)
            return;
    }
    forgetCancel();
    if (!open)
        return;
    void *sqlite = driverHandle<sqlite3>(connection, {"sqlite3*"});
    void *pgCancel = nullptr;
    // libpq's cancel object can be used from another thread while the connection itself is busy.
    if (PGconn *pg = driverHandle<PGconn>(connection, {"PGconn*", "pg_conn*"}))
        pgCancel = PQgetCancel(pg);
    qint64 mysqlThread = -1;
    // The id is fetched in advance because the session cannot answer while its statement runs. On
    // failure it stays -1, and cancel() then sends no KILL.
    if (connection.driverName() == QLatin1String("QMYSQL")) {
        try {
            DbQuery id(connection, QStringLiteral("select connection_id()"));
            id.open();
            mysqlThread = id.value(0).toLongLong();
        } catch (const AppError &) {
        }
    }
    if (sqlite)
        sqlite3_busy_handler(static_cast<sqlite3 *>(sqlite), &ExecWorker::sqliteBusy, this);
    QMutexLocker lock(&m_cancelLock);
    m_sqlite = sqlite;
    m_pgCancel = pgCancel;

    m_mysqlThread = mysqlThread;
    m_killConnection = connection.connectionString();
    m_openString = connection.connectionString();
}

void ExecWorker::forgetCancel()
{
    QMutexLocker lock(&m_cancelLock);
    // Freed under the lock, so cancel() cannot be using the object at that moment.
    if (m_pgCancel)
        PQfreeCancel(static_cast<PGcancel *>(m_pgCancel));
    m_pgCancel = nullptr;
    m_sqlite = nullptr;
    m_mysqlThread = -1;
    m_killConnection.clear();
    m_openString.clear();
}

void ExecWorker::cancel()
{
    m_cancelled.store(true);
    QString kill;
    qint64 thread = -1;
    {
        QMutexLocker lock(&m_cancelLock);
        if (m_sqlite)
            sqlite3_interrupt(static_cast<sqlite3 *>(m_sqlite));
        if (m_pgCancel) {
            char message[256];
            PQcancel(static_cast<PGcancel *>(m_pgCancel), message, int(sizeof message));
        }
        DbStatement::cancelRunning(m_thread); // ODBC
        // Copied out so that opening the second session, which may take seconds, does not hold the
        // lock and block the worker.
        kill = m_killConnection;
        thread = m_mysqlThread;
    }
    if (thread >= 0 && busy()) {
        // MySQL stops a statement only from another session.
        try {
            DbConnection killer(kill);
            killer.setConnectionTimeout(5);
            killer.open();
            killer.execute(QStringLiteral("KILL QUERY %1").arg(thread));
        } catch (const AppError &) {
        }
    }
}

// Answers without running a statement; nullopt means the driver offers no such way.
std::optional<bool> ExecWorker::knownTransactionState(DbConnection &connection)
{
    if (!connection.isOpen())
        return false;
    if (sqlite3 *db = driverHandle<sqlite3>(connection, {"sqlite3*"}))
        return sqlite3_get_autocommit(db) == 0;
    if (PGconn *pg = driverHandle<PGconn>(connection, {"PGconn*", "pg_conn*"})) {
        const PGTransactionStatusType status = PQtransactionStatus(pg);
        // A failed transaction still counts as open, since it lasts until it is rolled back.
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
    }
    return std::nullopt;
}

bool ExecWorker::transactionOpen(DbConnection &connection)
{
    if (const std::optional<bool> known = knownTransactionState(connection))
        return *known;
    if (connection.driverName() == QLatin1String("QMYSQL")) {
        try {
            DbQuery state(connection, QStringLiteral("select @@in_transaction"));
            state.open();
            return state.value(0).toInt() != 0;
        } catch (const AppError &) {
            return false;
        }
    }
    return false;
}

bool ExecWorker::connectionLost(DbConnection &connection)
{
    // The PostgreSQL driver reads a connection the server ended as closed; its handle stays
    // until the connection is closed.
    const QSqlDatabase db = connection.database();
    if (db.isValid() && db.driverName() == QLatin1String("QPSQL")) {
        const QVariant handle = db.driver()->handle();
        for (const char *name : {"PGconn*", "pg_conn*"}) {
            // The cast below is valid only when the variant holds exactly this pointer type, hence
            // the check by name.
            if (handle.isValid() && qstrcmp(handle.typeName(), name) == 0) {
                PGconn *pg = *static_cast<PGconn *const *>(handle.data());
                return pg && PQstatus(pg) == CONNECTION_BAD;
            }
        }
        return false;
    }
    if (!connection.isOpen())
        return false;
    // MySQL: a ping, not a statement, so the server's log holds only what the user ran.
    if (MYSQL *my = driverHandle<MYSQL>(connection, {"MYSQL*", "st_mysql*"}))
        return mysql_ping(my) != 0;
    return false;
}

// SQLite passes how often it has already called for this lock. With a limit of 50 ms, counts 0 to
// 4 each sleep 10 ms and count 5 returns 0, which makes the statement fail as busy; a limit of 0
// never waits.
int ExecWorker::sqliteBusy(void *self, int count)
{
    // Waits in small steps so that Stop ends the wait at once.
    auto *worker = static_cast<ExecWorker *>(self);
    constexpr int kStepMs = 10;
    if (worker->m_cancelled.load() || count * kStepMs >= worker->m_lockWaitMs.load()) {
        worker->m_waitingForLock.store(false);
        return 0;
    }
    worker->m_waitingForLock.store(true);
    QThread::msleep(kStepMs);
    return 1;
}
