// Reads, lays out and shows a plan of about 2,000 nodes in the plan view, as Explain does when a
// plan arrives: the time from the plan's JSON text to the view painted. Prints "nodes N" and
// "show-ms N" (the median of the runs).
//
// Usage: bench_explain [RUNS] [PLAN.json]   (without a file: a generated PostgreSQL plan of an
// Append over 666 nested-loop joins, the shape of a UNION ALL of joins)
#include "plan/PlanGraph.h"
#include "plan/PlanReaders.h"
#include "plan/PlanView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
QString generatedPlan()
{
    QString joins;
    for (int i = 0; i < 666; ++i) {
        if (i > 0)
            joins += QLatin1Char(',');
        joins += QString::fromUtf8(
                     R"json({"Node Type": "Nested Loop", "Join Type": "Inner", "Total Cost": %1,
  "Plan Rows": 10, "Actual Total Time": 0.5, "Actual Rows": %2, "Actual Loops": 1, "Plans": [
  {"Node Type": "Seq Scan", "Relation Name": "t%3", "Total Cost": 20, "Plan Rows": 10,
   "Actual Total Time": 0.2, "Actual Rows": 10, "Actual Loops": 1, "Filter": "(v = 1)"
    },
  {"Node Type": "Index Scan", "Relation Name": "u%3", "Index Name": "u%3_pkey",
   "Total Cost": 0.3, "Plan Rows": 1, "Actual Total Time": 0.01, "Actual Rows": 1,
   "Actual Loops": 10, "Index Cond": "(id = t%3.u_id)"}]
})json")
                     .arg(30 + i)
                     .arg(i % 50 == 0 ? 1000 : 10)
                     .arg(i);
    }
    return QStringLiteral(R"([{"Plan": {"Node Type": "Append", "Total Cost": 20000,
  "Plan Rows": 6660, "Actual Total Time": 400, "Actual Rows": 6660, "Actual Loops": 1,
  "Plans": [)")
           + joins + QStringLiteral("]}, \"Execution Time\": 401}]");
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QString json;
    if (argc > 2) {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "bench_explain: cannot read %s\n", argv[2]);
            return 2;
        }
        json = QString::fromUtf8(f.readAll());
    } else {
        json = generatedPlan();
    }
    TPlanView view;
    view.resize(1200, 800);
    view.show();
    QApplication::processEvents();
    std::vector<qint64> times;
    size_t nodes = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        QueryPlan plan = PlanReaders::readPostgres(json);
        nodes = plan.nodes.size();
        view.showPlan(std::move(plan));
        // Painted: the graph's visible part is drawn once.
        view.currentPanel()->graph()->viewport()->grab();
        QApplication::processEvents();
        times.push_back(timer.elapsed());
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "nodes %zu\nshow-ms %lld\n", nodes, static_cast<long long>(times[times.size() / 2]));
    return nodes > 0 ? 0 : 1;
}
