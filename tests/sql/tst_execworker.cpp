/*
 * Tests ExecWorker, which runs jobs with a database connection on a thread of its own, and the
 * loading of results in chunks. The connection is opened by a job under runSync, which returns
 * when the job has ended; statements then go through runAsync while the test's thread polls a
 * shared JobResult. The tests stop statements by cancel or by destroying the worker, and check
 * that the connection can be used after a stop. The last test covers ResultStore alone: rows split
 * over two stores and joined must equal rows stored in one go.
 */
#include "../connections/tst_dataaccess_backends.h"
#include "connections/DbQuery.h"
#include "sql/ExecWorker.h"
#include "sql/ResultLoader.h"
#include "support/Errors.h"
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using Backends::Kind;

namespace {
// A statement that runs for a long while unless stopped.
QString longStatement(Kind kind)
{
    switch (kind) {
    case Kind::Postgres:
    case Kind::OdbcPostgres:
        return QStringLiteral("select pg_sleep(30)");
    case Kind::MariaDb:
        return QStringLiteral("select sleep(30)");
    // The remaining backends get a recursive query that counts to two billion, which keeps them
    // busy without needing a sleep function.
    default:
        return QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                              "where x < 2000000000) select count(*) from c");
    }
}

// What a job on the worker saw.
struct JobResult
{
    bool done = false;
    QString error;
};

// Runs `sql` on the worker as a job; the result is filled on the worker's thread.
void runJob(ExecWorker &worker, const QString &sql, std::shared_ptr<JobResult> result)
{
    // The statement and the result are captured by value, as the job runs after this function has
    // returned.
    worker.runAsync([sql, result](DbConnection &connection) {
        // A failed statement is a result like any other here: its message is kept for the test,
        // and the job still reaches the line that marks it done.
        try {
            DbCommand(connection).execute(sql);
        } catch (const AppError &e) {
            result->error = e.message();
        }
        result->done = true;
    });
}
} // namespace

class TestExecWorker : public QObject
{
    Q_OBJECT
private slots:
    void longStatementIsStoppedWhileTheCallerStaysLive_data()
    {
        QTest::addColumn<Kind>("backend");
        for (Kind k : Backends::all())
            QTest::newRow(Backends::rowName(k)) << k;
    }
    void longStatementIsStoppedWhileTheCallerStaysLive()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        ExecWorker worker;
        // Capturing by reference works because runSync does not return before the job has ended.
        worker.runSync([&cs](DbConnection &connection) {
            connection.setConnectionString(cs);
            connection.open();
        });
        auto result = std::make_shared<JobResult>();
        runJob(worker, longStatement(backend), result);
        QVERIFY(worker.busy());

        // The calling thread goes on handling its events while the statement runs.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(20);
        // Ten ticks of 20 ms mean that the event loop went on for at least 200 ms. Had the call
        // blocked this thread, there would be none.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 10, 10000);
        // The statement must still be running here, or the cancel below would have nothing to
        // stop.
        QVERIFY(!result->done);

        worker.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(result->done, 10000);
        QVERIFY2(!result->error.isEmpty(), "a stopped statement reports an error");
        QVERIFY(worker.cancelled());
        // The job sets done from the inside, a little before the worker has finished with it, so
        // busy may hold for a moment longer.
        QTRY_VERIFY(!worker.busy());

        // The connection goes on working after the stop.
        auto next = std::make_shared<JobResult>();
        runJob(worker, QStringLiteral("select 1"), next);
        QTRY_VERIFY(next->done);
        QVERIFY2(next->error.isEmpty(), qPrintable(next->error));
        // A new job clears the mark that the cancelled one left.
        QVERIFY(!worker.cancelled());
    }

    // A statement waiting for a lock another connection holds waits, says so, and Stop ends
    // the wait.
    void lockWaitEndsWithStop()
    {
        QTemporaryDir dir;
        const QString cs
            = "Provider=SQLite;Data Source=" + dir.filePath("lock.db") + ";Mode=Create;";
        DbConnection holder(cs);
        holder.open();
        holder.execute("create table t(a integer)");
        // BEGIN IMMEDIATE takes SQLite's write lock at once, so the worker's insert has to wait
        // until this transaction ends.
        holder.execute("begin immediate");
        holder.execute("insert into t values (1)");

        ExecWorker worker;
        // Much longer than the test allows for the end of the wait, so an end within that time is
        // due to cancel and not to the wait running out.
        worker.setLockWait(60000);
        worker.runSync([&cs](DbConnection &connection) {
            connection.setConnectionString(cs);
            connection.open();
        });
        auto result = std::make_shared<JobResult>();
        runJob(worker, QStringLiteral("insert into t values (2)"), result);
        QTRY_VERIFY(worker.waitingForLock());
        QVERIFY(!result->done);
        worker.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(result->done, 10000);
        QVERIFY2(result->error.contains("locked"), qPrintable(result->error));
        QVERIFY(!worker.waitingForLock());
        holder.execute("rollback");

        // With the lock gone the same statement runs.
        auto again = std::make_shared<JobResult>();
        runJob(worker, QStringLiteral("insert into t values (3)"), again);
        QTRY_VERIFY(again->done);
        QVERIFY2(again->error.isEmpty(), qPrintable(again->error));

        // A short lock wait gives up by itself.
        holder.execute("begin immediate");
        worker.setLockWait(100);
        auto shortWait = std::make_shared<JobResult>();
        runJob(worker, QStringLiteral("insert into t values (4)"), shortWait);
        QTRY_VERIFY_WITH_TIMEOUT(shortWait->done, 10000);
        QVERIFY(shortWait->error.contains("locked"));
        holder.execute("rollback");
    }

    // Rows are handed on in chunks while they are read; the first before the rest.
    void rowsArriveInChunks()
    {
        QTemporaryDir dir;
        ExecWorker worker;
        std::vector<int> chunks;
        int total = 0;
        worker.runSync([&](DbConnection &connection) {
            connection.setConnectionString("Provider=SQLite;Data Source=" + dir.filePath("r.db")
                                           + ";Mode=Create;");
            connection.open();
            // What comes back is the rest, the rows not yet handed on in a chunk; only the chunks
            // and the rest together make up 300000.
            const ResultStore rest = LoadResultInChunks(
                connection,
                QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                               "where x < 300000) select x, 'row ' || x from c"),
                [&](ResultStore &&chunk) {
                    chunks.push_back(chunk.rowCount());
                    total += chunk.rowCount();
                    return true;
                });
            total += rest.rowCount();
        });
        QCOMPARE(total, 300000);
        QVERIFY(chunks.size() >= 2);
        // The first chunk is small, so the first rows can be shown long before the whole result
        // has been read.
        QVERIFY2(chunks.front() <= 512, qPrintable(QString::number(chunks.front())));
    }

    // Closing the owner while a statement runs stops it and does not wait for its end.
    void destroyingStopsTheStatement()
    {
        QTemporaryDir dir;
        auto worker = std::make_unique<ExecWorker>();
        worker->runSync([&dir](DbConnection &connection) {
            connection.setConnectionString("Provider=SQLite;Data Source=" + dir.filePath("d.db")
                                           + ";Mode=Create;");
            connection.open();
        });
        auto result = std::make_shared<JobResult>();
        runJob(*worker, longStatement(Kind::Sqlite), result);
        // Gives the statement time to start, so that it is a running job that the destructor
        // meets.
        QTest::qWait(200);
        QVERIFY(!result->done);
        worker.reset();
        // Checked without waiting: when the destructor has returned, the job has already ended
        // with an error.
        QVERIFY(result->done);
        QVERIFY(!result->error.isEmpty());
    }

    // Appending chunks gives the same store as one read, whatever kinds the values had.
    void chunksAppendToTheSameStore()
    {
        ResultStore whole;
        ResultStore first;
        for (ResultStore *s : {&whole, &first}) {
            s->addColumn("n", FieldKind::Integer);
            s->addColumn("t", FieldKind::String);
        }
        // Taking the rows of an empty store gives a second store with the same columns and no
        // rows; first keeps its columns and can be filled afterwards.
        ResultStore second = first.takeRows();
        const auto put = [](ResultStore &s, const QVariant &n, const QVariant &t) {
            s.beginRow();
            s.putVariant(0, n);
            s.putVariant(1, t);
        };
        // The column "n" is declared as integer but also gets a NULL, a fraction and a text. The
        // split after two rows puts the fraction and the text into second only, so the two stores
        // meet different kinds of values in one column.
        const QList<std::pair<QVariant, QVariant>> rows{
            {1, "a"}, {QVariant(), QVariant()}, {2.5, "b\tc"}, {"x", QVariant()}, {7, "d"}};
        for (int i = 0; i < rows.size(); ++i) {
            put(whole, rows[i].first, rows[i].second);
            put(i < 2 ? first : second, rows[i].first, rows[i].second);
        }
        ResultStore joined = first.takeRows();
        QCOMPARE(first.rowCount(), 0);
        QCOMPARE(first.columnCount(), 2);
        joined.append(std::move(second));
        QCOMPARE(joined.rowCount(), whole.rowCount());
        for (int r = 0; r < whole.rowCount(); ++r) {
            for (int c = 0; c < 2; ++c) {
                // A NULL is compared apart from its text, as a NULL and an empty string could look
                // alike as text.
                QCOMPARE(joined.isNull(r, c), whole.isNull(r, c));
                QCOMPARE(joined.text(r, c), whole.text(r, c));
            }
        }
    }
};

// Needs no display: only an event loop for the timers and the waiting, and no widgets.
QTEST_GUILESS_MAIN(TestExecWorker)
#include "tst_execworker.moc"
