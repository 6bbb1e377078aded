// Loads a query's whole result into a result store and prints what it took:
//   bench_result DATABASE [SQL]
// prints "load-ms N", "rows N" and "memory-bytes N" (ResultStore::memoryUsed).
#include "connections/Database.h"
#include "sql/ResultLoader.h"
#include "support/Errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fputs("usage: bench_result DATABASE [SQL]\n", stderr);
        return 2;
    }
    const QString sql = args.size() == 3 ? args[2] : QStringLiteral("select * from t");
    try {
        DbConnection connection(QStringLiteral("Provider=SQLite;Data Source=%1;").arg(args[1]));
        connection.open();
        QElapsedTimer timer;
        timer.start();
        const ResultStore store = LoadResult(connection, sql);
        const qint64 ms = timer.elapsed();
        std::printf("load-ms %lld\nrows %d\nmemory-bytes %llu\n",
                    static_cast<long long>(ms),
                    store.rowCount(),
                    static_cast<unsigned long long>(store.memoryUsed()));
    } catch (const AppError &e) {
        std::fprintf(stderr, "bench_result: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
