// Reads a schema of 500 tables and 800 foreign keys from an SQLite catalogue and lays it out
// with Graphviz's "dot", as the diagram window does (bench/run "diagram").
//
//   bench_diagram DATABASE RUNS   makes DATABASE when it is missing; prints
//                                 "tables N", "edges N", "read-ms MEDIAN", "layout-ms MEDIAN"
#include "connections/Database.h"
#include "diagram/DiagramLayout.h"
#include "diagram/SchemaReader.h"
#include "support/Errors.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int kTables = 500;
constexpr int kForeignKeys = 800;

// Tables with 4 to 11 columns; each foreign key references an earlier table's primary key, so
// the schema reads like a real one (a few hubs, long chains), one in twenty references its own
// table.
void makeDatabase(const QString &path)
{
    DbConnection c(QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create;").arg(path));
    c.open();
    c.execute(QStringLiteral("begin"));
    quint32 seed = 12345;
    const auto next = [&seed](quint32 range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    QList<QStringList> keys(kTables);
    int remaining = kForeignKeys;
    for (int t = 0; t < kTables; ++t) {
        QStringList columns{QStringLiteral("id integer not null primary key")};
        const int plain = 3 + int(next(8));
        for (int i = 0; i < plain; ++i)
            columns << QStringLiteral("value_%1 varchar(%2)").arg(i).arg(10 + next(90));
        // Spread the keys over the tables after the first few.
        const int tablesLeft = kTables - t;
        int fks = t == 0 ? 0
                         : remaining / tablesLeft
                               + (int(next(tablesLeft)) < remaining % tablesLeft ? 1 : 0);
        fks = std::min(fks, remaining);
        for (int k = 0; k < fks; ++k) {
            const int target = next(20) == 0 ? t : int(next(quint32(t > 0 ? t : 1)));
            columns << QStringLiteral("ref_%1 integer references table_%2 (id)").arg(k).arg(target);
        }
        remaining -= fks;
        c.execute(QStringLiteral("create table table_%1 (%2)").arg(t).arg(columns.join(", ")));
    }
    c.execute(QStringLiteral("commit"));
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: bench_diagram DATABASE RUNS\n";
        return 2;
    }
    try {
        if (!QFile::exists(args[1]))
            makeDatabase(args[1]);
        const int runs = std::max(1, args[2].toInt());
        QList<qint64> reads;
        QList<qint64> layouts;
        SchemaModel model;
        DiagramGeometry geometry;
        for (int r = 0; r < runs; ++r) {
            DbConnection c(QStringLiteral("Provider=SQLite;Data Source=%1;").arg(args[1]));
            c.open();
            QElapsedTimer timer;
            timer.start();
            model = SchemaReader::read(c);
            reads << timer.elapsed();
            timer.restart();
            geometry = DiagramLayout::layout(model, QStringLiteral("dot"), DiagramStyle());
            layouts << timer.elapsed();
        }
        QTextStream out(stdout);
        out << "tables " << geometry.tables.size() << "\n"
            << "edges " << geometry.edges.size() << "\n"
            << "read-ms " << median(reads) << "\n"
            << "layout-ms " << median(layouts) << "\n";
    } catch (const AppError &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}
