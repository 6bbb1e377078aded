// Reads a large table through the windowed table model, as a table window's grid would: the
// first page, the last row, a sort by a column in the database and a Stop, with the thread that
// shows the rows kept answering. Prints, in milliseconds:
//   first-ms        open until the first page is held
//   count-ms        open until the exact row count is known
//   last-ms         asking for the last row until it is held
//   middle-ms       asking for the middle row until it is held
//   sort-ms         a sort by COLUMN until its first page is shown
//   stall-max-ms    the longest the showing thread went without handling its events throughout
//   stop-ms         Stop of a sort running for 50 ms until the next page is read
// and "rows N", "pages N" (pages held at the end) and "peak-kb N" (peak resident memory).
//
// Usage: bench_tablepages DATABASE_FILE|CONNECTION_STRING [TABLE [COLUMN]]   (TABLE defaults to
// "t", COLUMN to "name"; an argument holding "Provider=" is a connection string, anything else an
// SQLite file)
#include "sql/TableWindowModel.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Handles events until `done` or the time runs out; answers whether `done`.
template<typename Done> bool waitFor(Done done, int ms = 120000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: bench_tablepages DATABASE_FILE|CONNECTION_STRING [TABLE [COLUMN]]\n");
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString table = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("t");
    const QString column = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("name");
    const QString cs
        = target.contains(QLatin1String("Provider="))
              ? target
              : QStringLiteral("Provider=SQLite;Data Source=") + target + QLatin1Char(';');

    // The longest gap between two ticks of a 5 ms timer: how long the thread did not answer.
    QElapsedTimer tick;
    qint64 stallMax = 0;
    QTimer ticker;
    QObject::connect(
        &ticker, &QTimer::timeout, [&] { stallMax = std::max(stallMax, tick.restart()); });

    TableWindowModel model;
    QString failure;
    QObject::connect(&model, &TableWindowModel::failed, [&](const QString &m) { failure = m; });
    QElapsedTimer timer;
    timer.start();
    tick.start();
    ticker.start(5);
    model.open(cs, table);
    if (!waitFor([&] { return model.isOpen() || !failure.isEmpty(); }) || !failure.isEmpty()) {
        std::fprintf(stderr, "bench_tablepages: %s\n", qPrintable(failure));
        return 1;
    }
    const qint64 firstMs = timer.elapsed();
    waitFor([&] { return model.exactCount() >= 0; });
    const qint64 countMs = timer.elapsed();
    const int rows = model.rowCount();

    const auto readRow = [&](int row) {
        timer.restart();
        model.ensureRow(row);
        waitFor([&] { return model.isRowRead(row); });
        return timer.elapsed();
    };
    const qint64 lastMs = readRow(rows - 1);
    const qint64 middleMs = readRow(rows / 2);

    const int sortColumn = int(model.shape().columns.indexOf(column));
    if (sortColumn < 0) {
        std::fprintf(stderr, "bench_tablepages: no column %s\n", qPrintable(column));
        return 1;
    }
    int reordered = 0;
    QObject::connect(&model, &TableWindowModel::reordered, [&] { ++reordered; });
    timer.restart();
    model.sort(sortColumn, Qt::DescendingOrder);
    waitFor([&] { return reordered == 1 || !failure.isEmpty(); });
    const qint64 sortMs = timer.elapsed();

    model.sort(sortColumn, Qt::AscendingOrder);
    QElapsedTimer wait;
    wait.start();
    waitFor([] { return false; }, 50);
    timer.restart();
    model.stop();
    failure.clear();
    const int afterStop = rows / 3;
    model.ensureRow(afterStop);
    waitFor([&] { return model.isRowRead(afterStop) || !failure.isEmpty(); });
    const qint64 stopMs = timer.elapsed();
    ticker.stop();

    std::printf("first-ms %lld\ncount-ms %lld\nlast-ms %lld\nmiddle-ms %lld\nsort-ms %lld\n"
                "stall-max-ms %lld\nstop-ms %lld\nrows %d\npages %d\npeak-kb %lld\n",
                firstMs,
                countMs,
                lastMs,
                middleMs,
                sortMs,
                stallMax,
                stopMs,
                rows,
                model.pagesHeld(),
                peakKb());
    return 0;
}
