/*
 * Checks the plan code without a database or a window. Plan text in the forms of several databases
 * goes through PlanReaders, and the resulting QueryPlan is checked directly or handed on to
 * PlanText, PlanLayout or comparePlans. A plan is a flat list of nodes with the root first, each
 * naming its parent by position in that list, so the tests address nodes by index. The PostgreSQL
 * tests with a readable plan share one built join whose small figures let times, shares and
 * factors be worked out by hand.
 */
#include "plan/PlanCompare.h"
#include "plan/PlanLayout.h"
#include "plan/PlanReaders.h"
#include "plan/PlanText.h"
#include <QtTest>

namespace {
// A PostgreSQL plan of a join: a hash join over two scans, with the figures given.
QString pgJoin(double scanEstimate, double scanActual, double scanMs, double hashMs = 0.5)
{
    // The nodes are read in the order join, scan of b, hash, index scan of a, which the tests use
    // as indexes 0 to 3. Each arg() call fills the lowest-numbered marker still left, so the calls
    // must stay in the order %1 to %4, although %3 stands before %2 in the text.
    return QString::fromUtf8(R"json([{"Plan": {"Node Type": "Hash Join", "Join Type": "Inner",
        "Startup Cost": 1.5, "Total Cost": 120.25, "Plan Rows": 100, "Actual Total Time": 10,
        "Actual Rows": 100, "Actual Loops": 1, "Hash Cond": "(b.a_id = a.id)", "Plans": [
        {"Node Type": "Seq Scan", "Relation Name": "b", "Alias": "b", "Total Cost": 78,
         "Plan Rows": %1, "Actual Total Time": %3, "Actual Rows": %2, "Actual Loops": 1,
         "Filter": "(w = 'x')", "Rows Removed by Filter": 900, "Shared Hit Blocks": 28, "Shared Read Blocks": 2},
        {"Node Type": "Hash", "Total Cost": 17.5, "Plan Rows": 100, "Actual Total Time": %4,
         "Actual Rows": 100, "Actual Loops": 1, "Plans": [
            {"Node Type": "Index Scan", "Relation Name": "a", "Index Name": "a_pkey",
             "Total Cost": 17.5, "Plan Rows": 100, "Actual Total Time": 0.25,
             "Actual Rows": 100, "Actual Loops": 2}]}]},
        "Planning Time": 0.5, "Execution Time": 10.5}])json")
        .arg(scanEstimate)
        .arg(scanActual)
        .arg(scanMs)
        .arg(hashMs);
}
} // namespace

// Qt Test runs each private slot as a test, except a slot ending in _data, which fills the table
// of rows for the slot it is named after. QVERIFY and QCOMPARE return from the slot on failure, so
// a size check placed before an index also guards that index.
class TestPlanModel : public QObject
{
    Q_OBJECT
private slots:
    void postgresFigures()
    {
        const QueryPlan plan = PlanReaders::readPostgres(pgJoin(5000, 5000, 6));
        QVERIFY(plan.note.isEmpty());
        QCOMPARE(plan.nodes.size(), size_t(4));
        QVERIFY(plan.analyzed);
        const PlanNode &join = plan.nodes[0];
        QCOMPARE(join.operation, QStringLiteral("Hash Join"));
        QCOMPARE(join.joinType, QStringLiteral("Inner"));
        QCOMPARE(join.conditions.value(0),
                 qMakePair(QStringLiteral("Hash Cond"), QStringLiteral("(b.a_id = a.id)")));
        const PlanNode &scan = plan.nodes[1];
        QCOMPARE(scan.title(), QStringLiteral("Seq Scan on b"));
        // A figure named like a condition is no condition.
        QCOMPARE(scan.conditions.size(), 1);
        QVERIFY(scan.fields.contains(
            qMakePair(QStringLiteral("Rows Removed by Filter"), QStringLiteral("900"))));
        QCOMPARE(scan.sharedHit, std::optional<double>(28));
        QCOMPARE(scan.sharedRead, std::optional<double>(2));
        // The index scan ran twice for 0.25 ms each; the hash took 0.5 ms with it.
        const PlanNode &index = plan.nodes[3];
        QCOMPARE(index.index, QStringLiteral("a_pkey"));
        QCOMPARE(index.inclusiveMs, std::optional<double>(0.5));
        // An inclusive time covers the inputs, so the hash keeps 0.5 - 0.5 = 0 ms for itself. The
        // value is present and zero, not missing.
        QCOMPARE(plan.nodes[2].exclusiveMs, std::optional<double>(0));
        // The join's own time is what its inputs did not take.
        QCOMPARE(join.exclusiveMs, std::optional<double>(3.5));
        // More than one node can be heaviest: of the root's 10 ms the scan takes 60% and the join
        // 35%, both marked, while the index scan's 5% is not.
        QVERIFY(scan.heaviest);
        QVERIFY(join.heaviest);
        QVERIFY(!index.heaviest);
        QCOMPARE(plan.executionMs, std::optional<double>(10.5));
        QCOMPARE(plan.totalCost(), std::optional<double>(120.25));
    }

    // Misestimates are flagged from 10x over or under the estimate on, with the factor.
    void misestimateThreshold_data()
    {
        QTest::addColumn<double>("estimate");
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("flagged"); // 0: not flagged
        QTest::newRow("exact") << 5000.0 << 5000.0 << 0.0;
        QTest::newRow("9x under") << 100.0 << 900.0 << 0.0;
        // The factor is actual over estimate: 1000 / 100 = 10 here and 100 / 1000 = 0.1 in the
        // next row. Both limits are themselves flagged.
        QTest::newRow("10x under") << 100.0 << 1000.0 << 10.0;
        QTest::newRow("over by 10x") << 1000.0 << 100.0 << 0.1;
        QTest::newRow("over by 5x") << 1000.0 << 200.0 << 0.0;
        QTest::newRow("none found, one expected") << 1.0 << 0.0 << 0.0;
        // Finding no rows counts as finding one, which keeps the factor above zero: 1 / 50 = 0.02,
        // beyond the limit of 0.1. In the row before, 1 / 1 = 1 is no misestimate.
        QTest::newRow("none found, 50 expected") << 50.0 << 0.0 << 0.02;
    }
    void misestimateThreshold()
    {
        QFETCH(double, estimate);
        QFETCH(double, actual);
        QFETCH(double, flagged);
        const QueryPlan plan = PlanReaders::readPostgres(pgJoin(estimate, actual, 6));
        const PlanNode &scan = plan.nodes[1];
        // No row expects a factor of 0, so 0 is free to stand for "not flagged" in the table.
        QCOMPARE(scan.misestimate.has_value(), flagged != 0);
        if (flagged != 0)
            QCOMPARE(*scan.misestimate, flagged);
    }

    // MySQL 8 writes its own JSON: rows per scan and costs as strings.
    void mysqlJson()
    {
        const QString json = QString::fromUtf8(R"json({"query_block": {"select_id": 1,
            "cost_info": {"query_cost": "507.25"}, "nested_loop": [
            {"table": {"table_name": "b", "access_type": "ALL", "rows_examined_per_scan": 5000,
              "rows_produced_per_join": 500, "filtered": "10.00",
              "cost_info": {"read_cost": "5.25", "eval_cost": "50.00", "prefix_cost": "505.25"},
              "used_columns": ["id", "a_id"], "attached_condition": "(`t`.`b`.`w` = 'x')"}},
            {"table": {"table_name": "a", "access_type": "eq_ref", "key": "PRIMARY",
              "ref": ["t.b.a_id"], "rows_examined_per_scan": 1,
              "cost_info": {"prefix_cost": "507.25"}}}]}})json");
        const QueryPlan plan = PlanReaders::readMySql(json, QueryPlan::Source::MySQL);
        QVERIFY(plan.note.isEmpty());
        QCOMPARE(plan.nodes.size(), size_t(4));
        QCOMPARE(plan.nodes[0].operation, QStringLiteral("Query block #1"));
        QCOMPARE(plan.nodes[0].totalCost, std::optional<double>(507.25));
        QCOMPARE(plan.nodes[1].operation, QStringLiteral("Nested loop"));
        const PlanNode &b = plan.nodes[2];
        QCOMPARE(b.title(), QStringLiteral("Table scan on b"));
        QCOMPARE(b.estimatedRows, std::optional<double>(5000));
        // The cost is prefix_cost, which MySQL adds up along the join, not this table's own 5.25 +
        // 50 = 55.25. Likewise the rows above are the 5000 examined, not the 500 passed on.
        QCOMPARE(b.totalCost, std::optional<double>(505.25));
        QCOMPARE(b.conditions.value(0).second, QStringLiteral("(`t`.`b`.`w` = 'x')"));
        QCOMPARE(plan.nodes[3].title(), QStringLiteral("Unique index lookup on a using PRIMARY"));
        QVERIFY(!plan.analyzed);
    }

    // SQLite's rows become a tree under one root, by their parent ids.
    void sqliteRows()
    {
        // Each line holds an id, a parent id and the detail, with parent 0 for the top. The reader
        // puts a root of its own at index 0, so six lines give seven nodes.
        const QueryPlan plan = PlanReaders::read(
            QueryPlan::Source::SQLite,
            QStringLiteral("2|0|COMPOUND QUERY\n3|2|LEFT-MOST SUBQUERY\n6|3|SCAN a\n"
                           "9|2|UNION ALL\n12|9|SEARCH b USING INDEX ib (a_id=?)\n"
                           "15|9|SEARCH c USING COVERING INDEX ic (x>? AND x<?)\n"));
        QVERIFY(plan.note.isEmpty());
        QCOMPARE(plan.nodes.size(), size_t(7));
        QCOMPARE(plan.nodes[1].operation, QStringLiteral("COMPOUND QUERY"));
        QCOMPARE(plan.nodes[3].depth, 3);
        QCOMPARE(plan.nodes[3].title(), QStringLiteral("SCAN on a"));
        const PlanNode &b = plan.nodes[5];
        // The parent is a position in nodes, not SQLite's id: UNION ALL has id 9 but stands at
        // index 4.
        QCOMPARE(b.parent, 4);
        QCOMPARE(b.index, QStringLiteral("ib"));
        QCOMPARE(b.conditions.value(0).second, QStringLiteral("a_id=?"));
        QCOMPARE(plan.nodes[6].index, QStringLiteral("ic"));
        QCOMPARE(plan.nodes[6].conditions.value(0).second, QStringLiteral("x>? AND x<?"));
    }

    // A plan the reader cannot read keeps its text and says why; nothing fails.
    void unreadable_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("text");
        QTest::newRow("PostgreSQL text form")
            << int(QueryPlan::Source::PostgreSQL) << "Seq Scan on b  (cost=0.00..78.00 rows=5000)";
        QTest::newRow("PostgreSQL other JSON")
            << int(QueryPlan::Source::PostgreSQL) << "[{\"Tree\": 1}]";
        QTest::newRow("MariaDB newer form") << int(QueryPlan::Source::MariaDB) << "{\"plan\": {}}";
        QTest::newRow("MySQL tree text") << int(QueryPlan::Source::MySQL)
                                         << "-> Table scan on b  (actual time=0.1..2 rows=5000)";
        QTest::newRow("unknown database") << int(QueryPlan::Source::Unknown) << "PLAN (B NATURAL)";
        QTest::newRow("SQLite rows broken") << int(QueryPlan::Source::SQLite) << "SCAN b";
    }
    void unreadable()
    {
        QFETCH(int, source);
        QFETCH(QString, text);
        const QueryPlan plan = PlanReaders::read(QueryPlan::Source(source), text);
        QVERIFY(plan.empty());
        QVERIFY(!plan.note.isEmpty());
        // The text must come through unchanged: with no nodes to show, the tree text consists of
        // the note followed by it.
        QCOMPARE(plan.raw, text);
        const QString tree = PlanText::tree(plan);
        QVERIFY(tree.startsWith(plan.note));
        QVERIFY(tree.contains(text));
        QVERIFY(PlanLayout::of(plan).boxes.empty());
    }

    void treeText()
    {
        const QueryPlan plan = PlanReaders::readPostgres(pgJoin(500, 5000, 6));
        // Percentages are shares of the root's 10 ms, not of the 10.5 ms execution time: 3.5 / 10
        // gives 35%. The index scan shows its rows per loop but its time over both loops, 2 x 0.25
        // = 0.5 ms. A loop count of 1 is left out.
        const QString expected = QStringLiteral(
            "Hash Join [Inner]  (rows 100 est., 100 actual, cost 1.5..120.25, time 3.5 ms alone "
            "(35%), HEAVIEST)\n"
            "      Hash Cond: (b.a_id = a.id)\n"
            "    -> Seq Scan on b  (rows 500 est., 5000 actual, cost 78, time 6 ms alone (60%), "
            "buffers hit 28 read 2, HEAVIEST, MISESTIMATE x10)\n"
            "          Filter: (w = 'x')\n"
            "    -> Hash  (rows 100 est., 100 actual, cost 17.5, time 0 ms alone (0%))\n"
            "        -> Index Scan on a using a_pkey  (rows 100 est., 100 actual, loops 2, cost "
            "17.5, "
            "time 0.5 ms alone (5%))\n"
            "Total: cost 120.25, planning 0.5 ms, time 10.5 ms\n");
        QCOMPARE(PlanText::tree(plan), expected);
    }

    // Nodes are paired by the table they read: a changed access is a change; rows that moved
    // by more than 2x are one too; what has no partner is added or removed.
    void compare_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("same plan") << pgJoin(5000, 5000, 6) << QStringList();
        // The estimates stay equal, so the actual rows decide: 9000 / 5000 = 1.8 is within the
        // limit, while 20000 / 5000 = 4 in the next row is reported.
        QTest::newRow("rows within 2x") << pgJoin(5000, 9000, 6) << QStringList();
        QTest::newRow("rows beyond 2x")
            << pgJoin(5000, 20000, 6) << QStringList{"Seq Scan on b: rows 5000 -> 20000 (x4)"};
        QString indexed = pgJoin(5000, 5000, 6);
        // The searched text must match pgJoin's JSON to the letter. If it were not found,
        // replace() would change nothing and two equal plans would be compared.
        indexed.replace(
            QLatin1String("\"Seq Scan\", \"Relation Name\": \"b\""),
            QLatin1String("\"Index Scan\", \"Index Name\": \"ib\", \"Relation Name\": \"b\""));
        QTest::newRow("scan became index scan")
            << indexed
            << QStringList{"Index Scan on b using ib: Seq Scan on b -> Index Scan on b using ib"};
        QString nested = pgJoin(5000, 5000, 6);
        // The quotes limit this to the join's node type, so the Hash node and both scans keep
        // their partners and go unreported.
        nested.replace(QLatin1String("\"Hash Join\""), QLatin1String("\"Nested Loop\""));
        QTest::newRow("join replaced")
            << nested << QStringList{"added: Nested Loop", "removed: Hash Join"};
    }
    void compare()
    {
        QFETCH(QString, after);
        QFETCH(QStringList, changes);
        const QueryPlan before = PlanReaders::readPostgres(pgJoin(5000, 5000, 6));
        const PlanDiff diff = comparePlans(before, PlanReaders::readPostgres(after));
        QStringList texts;
        for (const auto &c : diff.changes)
            texts << c.text;
        QCOMPARE(texts, changes);
        QCOMPARE(diff.totals, QStringLiteral("cost 120.25 -> 120.25, time 10.5 ms -> 10.5 ms"));
    }

    // Boxes do not overlap and parents sit above their children; edges grow with the rows.
    void layout()
    {
        const QueryPlan plan = PlanReaders::readPostgres(pgJoin(5000, 5000, 6));
        const PlanLayout l = PlanLayout::of(plan);
        // The loop below relies on this: boxes[i] belongs to nodes[i], so a node's parent index
        // also finds the parent's box.
        QCOMPARE(l.boxes.size(), plan.nodes.size());
        for (size_t i = 0; i < l.boxes.size(); ++i) {
            for (size_t j = i + 1; j < l.boxes.size(); ++j)
                QVERIFY(!l.boxes[i].intersects(l.boxes[j]));
            if (plan.nodes[i].parent >= 0)
                QVERIFY(l.boxes[size_t(plan.nodes[i].parent)].bottom() < l.boxes[i].top());
        }
        QCOMPARE(l.edges.size(), size_t(3));
        // b passes 5,000 rows, the hash 100.
        QVERIFY(l.edges[0].width > l.edges[1].width);
        QCOMPARE(l.edges[0].width, 9.0);
    }
};

// This main creates a QCoreApplication only, so nothing tested here may need a widget or a screen.
QTEST_GUILESS_MAIN(TestPlanModel)
#include "tst_planmodel.moc"
