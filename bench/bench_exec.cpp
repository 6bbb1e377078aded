// Statements on an execution thread, measured from the window's thread:
//   bench_exec load DATABASE     a 1,000,000-row query read on a worker and appended to a result
//                                model on this thread, as the editor shows it; prints
//                                "first-rows-ms N" (Execute to the first rows in the model),
//                                "load-ms N" (to the last), "rows N" and "max-gap-ms N" (the
//                                longest time this thread went without handling its events)
//   bench_exec stop CONNECTION   a statement that would run for minutes, stopped after 300 ms;
//                                prints "stop-ms N" (Stop to the statement's end)
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "sql/ExecWorker.h"
#include "sql/ResultLoader.h"
#include "sql/ResultModel.h"
#include "support/Errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

int load(const QString &database)
{
    ExecWorker worker;
    worker.runSync([&database](DbConnection &connection) {
        connection.setConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=%1;").arg(database));
        connection.open();
    });
    ResultModel model;
    QElapsedTimer clock;
    qint64 firstRows = -1;
    qint64 done = -1;
    qint64 lastTick = 0;
    qint64 maxGap = 0;
    qint64 maxAppend = 0; // the longest time one chunk took to append
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        maxGap = std::max(maxGap, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start(2);
    QObject receiver;
    worker.runAsync([&](DbConnection &connection) {
        const auto deliver = [&](ResultStore &&chunk) {
            auto held = std::make_shared<ResultStore>(std::move(chunk));
            QMetaObject::invokeMethod(
                &receiver,
                [&, held] {
                    QElapsedTimer spent;
                    spent.start();
                    model.appendRows(std::move(*held));
                    maxAppend = std::max(maxAppend, spent.elapsed());
                    if (firstRows < 0 && model.rowCount() > 0)
                        firstRows = clock.elapsed();
                },
                Qt::QueuedConnection);
            return true;
        };
        try {
            deliver(LoadResultInChunks(connection, QStringLiteral("select * from t"), deliver));
        } catch (const AppError &e) {
            std::fprintf(stderr, "bench_exec: %s\n", qPrintable(e.message()));
        }
        QMetaObject::invokeMethod(
            &receiver,
            [&] {
                done = clock.elapsed();
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    std::printf("max-append-ms %lld\n", static_cast<long long>(maxAppend));
    std::printf("store-bytes %zu\n", model.store().memoryUsed());
    std::printf("first-rows-ms %lld\nload-ms %lld\nrows %d\nmax-gap-ms %lld\n",
                static_cast<long long>(firstRows),
                static_cast<long long>(done),
                model.rowCount(),
                static_cast<long long>(maxGap));
    return model.rowCount() > 0 ? 0 : 1;
}

int stop(const QString &connectionString)
{
    ExecWorker worker;
    QString statement;
    worker.runSync([&](DbConnection &connection) {
        connection.setConnectionString(connectionString);
        connection.open();
        const QString driver = connection.driverName();
        statement = driver == QLatin1String("QPSQL") ? QStringLiteral("select pg_sleep(600)")
                    : driver == QLatin1String("QMYSQL")
                        ? QStringLiteral("select sleep(600)")
                        : QStringLiteral("with recursive c(x) as (select 1 "
                                         "union all select x + 1 from c where "
                                         "x < 9000000000) select count(*) from c");
    });
    std::atomic<qint64> ended{-1};
    QElapsedTimer clock;
    clock.start();
    worker.runAsync([&](DbConnection &connection) {
        try {
            DbCommand(connection).execute(statement);
        } catch (const AppError &) {
        }
        ended.store(clock.elapsed());
    });
    QThread::msleep(300);
    const qint64 stopped = clock.elapsed();
    worker.cancel();
    while (ended.load() < 0)
        QThread::msleep(1);
    std::printf("stop-ms %lld\n", static_cast<long long>(ended.load() - stopped));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3
        || (args[1] != QLatin1String("load") && args[1] != QLatin1String("stop"))) {
        std::fputs("usage: bench_exec load DATABASE | bench_exec stop CONNECTION\n", stderr);
        return 2;
    }
    try {
        return args[1] == QLatin1String("load") ? load(args[2]) : stop(args[2]);
    } catch (const AppError &e) {
        std::fprintf(stderr, "bench_exec: %s\n", qPrintable(e.message()));
        return 1;
    }
}
