/*
 * Checks how Explain::run turns the plans of SQLite, PostgreSQL and MariaDB into one QueryPlan
 * model, and what its analyze mode leaves behind in the database. Most tests take a row per
 * database, open a connection with OPEN_CONNECTION, build small tables, explain a statement and
 * then look up nodes in the returned plan by table, index or operation. The analyze tests count
 * rows afterwards on the same connection to show that nothing was changed. The last two tests need
 * PostgreSQL alone and go on to the marking of heavy or misestimated nodes and to the comparison
 * of two plans.
 */
#include "PlanServers.h"
#include "connections/Database.h"
#include "plan/PlanCompare.h"
#include "plan/PlanText.h"
#include "sql/Explain.h"
#include "support/Errors.h"
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Returns the first match in the order of plan.nodes, or null when none matches. The pointer goes
// into the plan itself, so the plan must be a named variable that outlives it; with a temporary it
// would dangle.
const PlanNode *findNode(const QueryPlan &plan, const std::function<bool(const PlanNode &)> &test)
{
    for (const PlanNode &n : plan.nodes) {
        if (test(n))
            return &n;
    }
    return nullptr;
}

// The node that reads table `table`.
const PlanNode *reading(const QueryPlan &plan, const QString &table)
{
    return findNode(plan, [&table](const PlanNode &n) { return n.object == table; });
}

// The row name equals the value, so a skipped or failed row tells at once which database it was.
void addKinds()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"SQLite", "PostgreSQL", "MariaDB"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}
} // namespace

// A macro and not a function, because QSKIP has to return from the test itself when a server is
// missing. It declares dir, why and cs in the caller's scope, so it fits once per scope. The order
// matters: locals are destroyed in reverse, so the connection goes before the temporary directory
// that holds the SQLite file.
#define OPEN_CONNECTION(c, kind)                                                                   \
    QTemporaryDir dir;                                                                             \
    QString why;                                                                                   \
    const QString cs = PlanServers::connectionString(kind, dir, &why);                             \
    if (cs.isEmpty())                                                                              \
        QSKIP(qPrintable(why));                                                                    \
    DbConnection c(cs);                                                                            \
    c.open()

// Each test works on names with a prefix of its own, such as pj_ or pd_. A failed check returns
// before the closing DROP statements, so tables can stay on a server; the setup therefore starts
// with DROP IF EXISTS or CREATE OR REPLACE.
class TestExplain : public QObject
{
    Q_OBJECT
private slots:
    // The plans of a join read into the model, before and after an index on the join column:
    // the scan of b becomes a look-up through the index, with the database's figures.
    void joinWithAndWithoutIndex_data() { addKinds(); }
    void joinWithAndWithoutIndex()
    {
        QFETCH(QString, kind);
        OPEN_CONNECTION(c, kind);
        PlanServers::makeJoinTables(c, kind, QStringLiteral("pj_"));
        // a_id is n mod 1000 + 1, so 42 comes from n = 41, 1041, 2041, 3041 and 4041: five rows of
        // pj_b. The join condition carries the 42 over to pj_a.id, which lets the database find
        // the one row of pj_a by its key.
        const QString sql = QStringLiteral("SELECT pj_a.v, pj_b.w FROM pj_a JOIN pj_b ON "
                                           "pj_b.a_id = pj_a.id WHERE pj_b.a_id = 42");
        const QueryPlan before = Explain::run(c, sql, false);
        QVERIFY2(before.note.isEmpty(), qPrintable(before.note));
        QCOMPARE(before.statement, sql);
        QVERIFY(!before.analyzed);
        const PlanNode *scan = reading(before, QStringLiteral("pj_b"));
        QVERIFY2(scan, qPrintable(PlanText::tree(before)));
        QVERIFY(scan->index.isEmpty());
        const PlanNode *lookup = reading(before, QStringLiteral("pj_a"));
        QVERIFY2(lookup, qPrintable(PlanText::tree(before)));
        // The operation and index names are the databases' own words, so each has its own
        // expectations.
        if (kind == QLatin1String("PostgreSQL")) {
            QCOMPARE(scan->operation, QStringLiteral("Seq Scan"));
            QCOMPARE(scan->conditions.value(0).second, QStringLiteral("(a_id = 42)"));
            // The planner's figure comes from statistics, so a range around the true five rows is
            // accepted. The optional is tested before it is read.
            QVERIFY(scan->estimatedRows && *scan->estimatedRows >= 1 && *scan->estimatedRows <= 50);
            QVERIFY(scan->totalCost && *scan->totalCost > 0);
            QCOMPARE(lookup->index, QStringLiteral("pj_a_pkey"));
        } else if (kind == QLatin1String("MariaDB")) {
            QCOMPARE(scan->operation, QStringLiteral("Table scan"));
            QCOMPARE(scan->estimatedRows, std::optional<double>(5000));
            QCOMPARE(lookup->index, QStringLiteral("PRIMARY"));
        } else {
            QCOMPARE(scan->operation, QStringLiteral("SCAN"));
            QCOMPARE(lookup->operation, QStringLiteral("SEARCH"));
            // In SQLite such an id column is the table's row id, so the plan names the key itself
            // and no separate index.
            QCOMPARE(lookup->index, QStringLiteral("INTEGER PRIMARY KEY"));
        }

        c.execute(QStringLiteral("CREATE INDEX pj_ib ON pj_b (a_id)"));
        if (kind == QLatin1String("PostgreSQL"))
            c.execute(QStringLiteral("ANALYZE pj_b"));
        const QueryPlan after = Explain::run(c, sql, false);
        const PlanNode *indexed
            = findNode(after, [](const PlanNode &n) { return n.index == QLatin1String("pj_ib"); });
        QVERIFY2(indexed, qPrintable(PlanText::tree(after)));
        // A PostgreSQL bitmap plan has two nodes: one reads the index and names it, the other,
        // Bitmap Heap Scan, names the table without an index. That second node is therefore let
        // through; any other read of pj_b without an index fails.
        QVERIFY(!findNode(after, [](const PlanNode &n) {
            return n.object == QLatin1String("pj_b") && n.index.isEmpty()
                   && n.operation != QLatin1String("Bitmap Heap Scan");
        }));
        // The estimate falls from the 5000 rows of the table scan to the five that hold 42.
        if (kind == QLatin1String("MariaDB"))
            QCOMPARE(indexed->estimatedRows, std::optional<double>(5));
        if (kind == QLatin1String("SQLite"))
            QCOMPARE(indexed->operation, QStringLiteral("SEARCH"));

        // Analyze reads what really happened: five rows of b match.
        const QueryPlan analyzed = Explain::run(c, sql, true);
        QVERIFY(analyzed.analyzed);
        // For MariaDB the first node has no actual row count, so the figure is checked on the node
        // of pj_b instead. For the other two the first node gives the rows of the whole result.
        QCOMPARE(analyzed.nodes.front().actualRows.has_value(), kind != QLatin1String("MariaDB"));
        if (kind == QLatin1String("MariaDB")) {
            const PlanNode *b = reading(analyzed, QStringLiteral("pj_b"));
            QVERIFY(b);
            QCOMPARE(b->actualRows, std::optional<double>(5));
            QVERIFY(b->exclusiveMs.has_value());
        } else {
            QCOMPARE(analyzed.nodes.front().actualRows, std::optional<double>(5));
        }
        QVERIFY(analyzed.totalMs().has_value());
        c.execute(QStringLiteral("DROP TABLE pj_b"));
        c.execute(QStringLiteral("DROP TABLE pj_a"));
    }

    // Analyze runs the statement and rolls it back: a DELETE leaves every row, in a
    // transaction of its own and inside one the user has open.
    void analyzeDeleteLeavesTable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("userTransaction");
        for (const char *kind : {"SQLite", "PostgreSQL", "MariaDB"}) {
            // Two rows for each kind, six in all, so the rollback is checked both with and without
            // a transaction already open.
            QTest::addRow("%s", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s in open transaction", kind) << QString::fromLatin1(kind) << true;
        }
    }
    void analyzeDeleteLeavesTable()
    {
        QFETCH(QString, kind);
        QFETCH(bool, userTransaction);
        OPEN_CONNECTION(c, kind);
        PlanServers::makeJoinTables(c, kind, QStringLiteral("pd_"));
        if (userTransaction) {
            QVERIFY(c.database().transaction());
            // The keys made so far are 1 to 1000, so 5001 cannot clash, and the table now has 1001
            // rows.
            c.execute(QStringLiteral("INSERT INTO pd_a VALUES (5001, 1)"));
        }
        // The condition matches 100 values of a_id with five rows each. A delete that stayed would
        // leave 4500 rows instead of 5000.
        const QueryPlan plan
            = Explain::run(c, QStringLiteral("DELETE FROM pd_b WHERE a_id <= 100"), true);
        QVERIFY(plan.analyzed);
        QVERIFY(reading(plan, QStringLiteral("pd_b")));
        // count gives -1 when its query fails, so a table that is gone fails this check too.
        QCOMPARE(PlanServers::count(c, QStringLiteral("pd_b")), 5000);
        if (userTransaction) {
            // The user's own work in the open transaction stays.
            QCOMPARE(PlanServers::count(c, QStringLiteral("pd_a")), 1001);
            // The count is repeated after the commit, since only then is it certain that the
            // user's insert was kept and that the undone delete was not committed with it.
            QVERIFY(c.database().commit());
            QCOMPARE(PlanServers::count(c, QStringLiteral("pd_a")), 1001);
        }
        QCOMPARE(PlanServers::count(c, QStringLiteral("pd_b")), 5000);
        c.execute(QStringLiteral("DROP TABLE pd_b"));
        c.execute(QStringLiteral("DROP TABLE pd_a"));
    }

    // A statement that fails under analyze inside the user's open transaction leaves that
    // transaction usable, with the user's own work in it.
    void failedAnalyzeKeepsOpenTransaction_data() { addKinds(); }
    void failedAnalyzeKeepsOpenTransaction()
    {
        QFETCH(QString, kind);
        OPEN_CONNECTION(c, kind);
        c.execute(QStringLiteral("DROP TABLE IF EXISTS pt_a"));
        c.execute(QStringLiteral("CREATE TABLE pt_a (id INTEGER)"));
        QVERIFY(c.database().transaction());
        c.execute(QStringLiteral("INSERT INTO pt_a VALUES (1)"));
        // The table does not exist, so the statement fails while the user's transaction is open.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 Explain::run(c, QStringLiteral("DELETE FROM pt_missing"), true));
        // After an error PostgreSQL refuses further statements in the transaction until it is
        // rolled back, at least to a savepoint. This insert thus shows that the failure was undone
        // without ending the user's transaction; the count of 2 needs both rows.
        c.execute(QStringLiteral("INSERT INTO pt_a VALUES (2)"));
        QVERIFY(c.database().commit());
        QCOMPARE(PlanServers::count(c, QStringLiteral("pt_a")), 2);
        c.execute(QStringLiteral("DROP TABLE pt_a"));
    }

    // What cannot be explained, or not rolled back, is refused with the reason and changes
    // nothing.
    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("analyze");
        // A fragment that the error message must contain, so the test checks why a statement was
        // refused and not merely that it was.
        QTest::addColumn<QString>("reason");
        QTest::newRow("two statements") << "SQLite"
                                        << "SELECT 1; SELECT 2" << false << "the text holds 2";
        QTest::newRow("SQLite VACUUM")
            << "SQLite"
            << "VACUUM" << true << "VACUUM cannot run inside a transaction";
        // MariaDB commits implicitly on such a statement, so a rollback afterwards could not undo
        // it.
        QTest::newRow("MariaDB DDL analyze")
            << "MariaDB"
            << "ALTER TABLE pr_b ADD COLUMN z INT" << true << "commits at once";
        QTest::newRow("MariaDB DDL") << "MariaDB"
                                     << "DROP TABLE pr_b" << false << "not DROP";
        QTest::newRow("PostgreSQL DDL") << "PostgreSQL"
                                        << "DROP TABLE pr_b" << true << "not DROP statements";
        QTest::newRow("explain already") << "PostgreSQL"
                                         << "EXPLAIN SELECT 1" << false << "asks for a plan itself";
        // Running COMMIT would end the very transaction that analyze needs for its rollback.
        QTest::newRow("transaction control") << "PostgreSQL"
                                             << "COMMIT" << true << "steers the transaction";
        // MyISAM tables have no transactions, so a delete there would be final.
        QTest::newRow("MyISAM cannot roll back") << "MariaDB"
                                                 << "DELETE FROM pr_m" << true << "MyISAM engine";
    }
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sql);
        QFETCH(bool, analyze);
        QFETCH(QString, reason);
        OPEN_CONNECTION(c, kind);
        c.execute(QStringLiteral("DROP TABLE IF EXISTS pr_b"));
        c.execute(QStringLiteral("CREATE TABLE pr_b (id INTEGER)"));
        c.execute(QStringLiteral("INSERT INTO pr_b VALUES (1)"));
        if (kind == QLatin1String("MariaDB")) {
            c.execute(QStringLiteral("DROP TABLE IF EXISTS pr_m"));
            c.execute(QStringLiteral("CREATE TABLE pr_m (id INTEGER) ENGINE=MyISAM"));
            c.execute(QStringLiteral("INSERT INTO pr_m VALUES (1), (2)"));
        }
        try {
            Explain::run(c, sql, analyze);
            // Reached only when run returns normally. QFAIL leaves the test by returning, so the
            // catch below does not see it.
            QFAIL("not refused");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        // Had one of the DROP rows run, the count would be -1 and not 1.
        QCOMPARE(PlanServers::count(c, QStringLiteral("pr_b")), 1);
        if (kind == QLatin1String("MariaDB")) {
            // The refused DELETE has no WHERE, so had it run, no row would be left.
            QCOMPARE(PlanServers::count(c, QStringLiteral("pr_m")), 2);
            c.execute(QStringLiteral("DROP TABLE pr_m"));
        }
        c.execute(QStringLiteral("DROP TABLE pr_b"));
    }

    // A function the planner is told returns 10 rows returns 5,000: the misestimate is
    // flagged with its factor, and the function's scan, which takes the time, is the heaviest.
    void heaviestAndMisestimate()
    {
        OPEN_CONNECTION(c, QStringLiteral("PostgreSQL"));
        // ROWS 10 is the estimate the planner takes over, while the body returns 5000 rows. RETURN
        // QUERY does not end the function, so the sleep still runs and adds 50 ms to the
        // function's scan.
        c.execute(QStringLiteral(
            "CREATE OR REPLACE FUNCTION pm_rows() RETURNS SETOF integer LANGUAGE plpgsql ROWS 10 "
            "AS $$ BEGIN RETURN QUERY SELECT generate_series(1, 5000); PERFORM pg_sleep(0.05); "
            "END $$"));
        const QueryPlan plan
            = Explain::run(c, QStringLiteral("SELECT count(*) FROM pm_rows() r"), true);
        const PlanNode *scan = findNode(
            plan, [](const PlanNode &n) { return n.operation == QLatin1String("Function Scan"); });
        QVERIFY2(scan, qPrintable(PlanText::tree(plan)));
        QCOMPARE(scan->estimatedRows, std::optional<double>(10));
        QCOMPARE(scan->actualRows, std::optional<double>(5000));
        // The factor is actual over estimated rows: 5000 / 10 = 500.
        QCOMPARE(scan->misestimate, std::optional<double>(500));
        QVERIFY(scan->heaviest);
        QVERIFY(scan->timeShare > 0.5);
        // The count on top returns a single row, as the planner expects, so the flag must stay on
        // the scan and not spread to the first node.
        QVERIFY(!plan.nodes.front().misestimate);
        const QString tree = PlanText::tree(plan);
        QVERIFY2(tree.contains(QLatin1String("MISESTIMATE x500")), qPrintable(tree));
        c.execute(QStringLiteral("DROP FUNCTION pm_rows()"));
    }

    // Pinning the plan of a look-up by id, creating the index and explaining again reports
    // the sequential scan that became an index scan.
    void compareAfterCreateIndex()
    {
        OPEN_CONNECTION(c, QStringLiteral("PostgreSQL"));
        PlanServers::makeJoinTables(c, QStringLiteral("PostgreSQL"), QStringLiteral("pc_"));
        // Every id from 1 to 5000 occurs once in pc_b, so the look-up finds one row, which makes
        // the new index clearly cheaper than reading the whole table.
        const QString sql = QStringLiteral("SELECT * FROM pc_b WHERE id = 42");
        const QueryPlan before = Explain::run(c, sql, false);
        c.execute(QStringLiteral("CREATE INDEX pc_bid ON pc_b (id)"));
        c.execute(QStringLiteral("ANALYZE pc_b"));
        const QueryPlan after = Explain::run(c, sql, false);
        const PlanDiff diff = comparePlans(before, after);
        QVERIFY(diff.hasChange(PlanDiff::Kind::Changed));
        // The check above has to come first: without a Changed entry this would be end(), and
        // changed->text could not be read.
        const auto changed
            = std::find_if(diff.changes.begin(), diff.changes.end(), [](const auto &ch) {
                  return ch.kind == PlanDiff::Kind::Changed;
              });
        QVERIFY2(changed->text.contains(
                     QLatin1String("Seq Scan on pc_b -> Index Scan on pc_b using pc_bid")),
                 qPrintable(changed->text));
        // Neither plan was analyzed, so the totals are compared by estimated cost.
        QVERIFY2(diff.totals.startsWith(QLatin1String("cost ")), qPrintable(diff.totals));
        QCOMPARE(diff.beforeMarks.front(), PlanDiff::Kind::Changed);
        c.execute(QStringLiteral("DROP TABLE pc_b"));
        c.execute(QStringLiteral("DROP TABLE pc_a"));
    }
};

// The guiless main creates only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestExplain)
#include "tst_explain.moc"
