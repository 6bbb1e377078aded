/*
 * Checks how a unit test case is judged, run, stored as XML and timed in a batch. runTest executes
 * a case's SQL on a connection and writes the row count and the verdict back into the case, while
 * CheckAssert holds the rules that turn a condition such as "isEqual 5" and a run into that
 * verdict. Loading stops at the first bad element and keeps the tests read before it. Cases that
 * need a database run on SQLite and PostgreSQL, except the cancel test, which uses SQLite on an
 * ExecWorker.
 */
#include "../connections/tst_dataaccess_backends.h"
#include "connections/DbQuery.h"
#include "sql/ExecWorker.h"
#include "sql/UnitTests.h"
#include "support/Errors.h"
#include <QDomDocument>
#include <QtTest>

using Backends::Kind;
using namespace UnitTests;

namespace {
// Builds the outcome of a successful statement without a database. With query false, rows means
// affected rows, as after an update. Zero rows force firstValueNull to true whatever firstNull
// says, since there is no first value to read.
UnitTestRun rowsRun(qint64 rows, bool query = true, bool firstNull = false)
{
    UnitTestRun run;
    run.ok = true;
    run.rows = rows;
    run.returnedRows = query;
    run.firstValueNull = rows == 0 || firstNull;
    return run;
}

// Sets only the error text and leaves the other fields, ok among them, at their defaults.
UnitTestRun failedRun()
{
    UnitTestRun run;
    run.error = QStringLiteral("no such table: nowhere");
    return run;
}

// The subitems lag one behind the columns because Caption holds the name: Subitem0 is the SQL and
// Subitem4 the result. A single blank marks a test that has not run. "Succes" is the spelling the
// format uses and must match letter for letter.
const char *const kHandMade = R"(<?xml version="1.0"?>
<ListView>
  <Columns Count="6">
    <Column name="Name"/><Column name="SQL"/><Column name="Condition"/>
    <Column name="Message"/><Column name="Rows returned"/><Column name="Result"/>
  </Columns>
  <Items Caption="Five rows" Count="5" Subitem0="select * from t" Subitem1="isEqual 5"
         Subitem2="t must hold five rows" Subitem3=" " Subitem4=" "/>
  <Items Caption="Has a name" Count="5" Subitem0="select name from t where id = 1"
         Subitem1="isNotNull 0" Subitem2="no name" Subitem3="1" Subitem4="Succes"/>
</ListView>
)";
} // namespace

class TstUnitTests : public QObject
{
    Q_OBJECT
private slots:
    // QtTest finds the rows of a test by its name plus "_data", so the two slots have to be
    // renamed together.
    void conditions_data();
    void conditions();
    void testsRunOnTheDatabase_data();
    void testsRunOnTheDatabase();
    void fileRoundTrips();
    void handMadeFileLoads();
    void badFilesKeepTheTestsBefore_data();
    void badFilesKeepTheTestsBefore();
    void batchTimeText_data();
    void batchTimeText();
    void scriptRunsItsCycles_data();
    void scriptRunsItsCycles();
    void stopEndsARunningTest();
};

void TstUnitTests::conditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<UnitTestRun>("run");
    QTest::addColumn<bool>("passes");
    QTest::newRow("isEqual 5, 5 rows") << "isEqual 5" << rowsRun(5) << true;
    QTest::newRow("isNotEqual 5, 5 rows") << "isNotEqual 5" << rowsRun(5) << false;
    QTest::newRow("isNotEqual 5, 4 rows") << "isNotEqual 5" << rowsRun(4) << true;
    QTest::newRow("isEqual 0, no rows") << "isEqual 0" << rowsRun(0) << true;
    // For a statement that returns no row set, the number of affected rows is compared instead.
    QTest::newRow("affected rows count too") << "isEqual 3" << rowsRun(3, false) << true;
    // A value that is not a number counts as -100, so "isEqual x" passes for -100 rows and, in the
    // next row, fails for 0.
    QTest::newRow("isEqual x is -100") << "isEqual x" << rowsRun(-100, false) << true;
    QTest::newRow("isEqual x, 0 rows") << "isEqual x" << rowsRun(0) << false;
    QTest::newRow("isNotEqual x, 0 rows") << "isNotEqual x" << rowsRun(0) << true;
    QTest::newRow("isNull, no row") << "isNull 0" << rowsRun(0) << true;
    // The null checks ignore the value: it may be "0", empty, or missing along with its blank.
    QTest::newRow("isNull, first value NULL") << "isNull " << rowsRun(2, true, true) << true;
    QTest::newRow("isNull, first value set") << "isNull 0" << rowsRun(1) << false;
    // Here firstValueNull is false, since there are 3 affected rows, yet isNull passes: a
    // statement without a row set has no value at all.
    QTest::newRow("isNull, no query") << "isNull 0" << rowsRun(3, false) << true;
    QTest::newRow("isNotNull, first value set") << "isNotNull 0" << rowsRun(1) << true;
    QTest::newRow("isNotNull, first value NULL") << "isNotNull" << rowsRun(1, true, true) << false;
    QTest::newRow("isNotNull, no row") << "isNotNull 0" << rowsRun(0) << false;
    // A failed statement passes no condition, not even one that an empty result would meet.
    QTest::newRow("failed statement, isNull") << "isNull 0" << failedRun() << false;
    QTest::newRow("failed statement, isNotEqual") << "isNotEqual 5" << failedRun() << false;
    // An unknown or empty condition gives false; it does not throw.
    QTest::newRow("unknown name") << "isBig 5" << rowsRun(5) << false;
    QTest::newRow("no condition") << "" << rowsRun(0) << false;
}

void TstUnitTests::conditions()
{
    QFETCH(QString, condition);
    QFETCH(UnitTestRun, run);
    QFETCH(bool, passes);
    QCOMPARE(CheckAssert(condition, run), passes);
}

void TstUnitTests::testsRunOnTheDatabase_data()
{
    QTest::addColumn<Kind>("backend");
    QTest::newRow("sqlite") << Kind::Sqlite;
    QTest::newRow("postgres") << Kind::Postgres;
}

void TstUnitTests::testsRunOnTheDatabase()
{
    QFETCH(Kind, backend);
    QTemporaryDir dir;
    DBE_BACKEND(cs, backend, dir);
    DbConnection connection(cs);
    connection.open();
    const QString t = Backends::uniqueName("unit");
    // Declared after the connection and therefore destroyed before it, so the cleanup never
    // outlives the connection it refers to.
    Backends::Cleanup cleanup(connection);
    connection.execute(
        QStringLiteral("create table %1 (id integer primary key, name varchar(20))").arg(t));
    // Registered after the create, so that there is a table to drop.
    cleanup.add(QStringLiteral("drop table %1").arg(t));
    // Five rows with ids 1 to 5. Only id 2 has a null name, which the isNull and isNotNull cases
    // below depend on.
    for (int i = 1; i <= 5; ++i)
        connection.execute(QStringLiteral("insert into %1 values (%2, %3)")
                               .arg(t)
                               .arg(i)
                               .arg(i == 2 ? QStringLiteral("null") : QStringLiteral("'n'")));

    // One statement with the texts its case must show afterwards. A single blank in rows means
    // that the statement failed, as opposed to "0" for a result without rows.
    struct Row
    {
        QString sql;
        QString condition;
        QString rows;
        const char *result;
    };
    const QList<Row> rows{
        {"select * from " + t, "isEqual 5", "5", kSuccess},
        {"select * from " + t, "isNotEqual 5", "5", kFail},
        {"select * from " + t + " where id > 9", "isEqual 0", "0", kSuccess},
        {"update " + t + " set name = name where id <= 3", "isEqual 3", "3", kSuccess},
        {"select name from " + t + " where id = 2", "isNull 0", "1", kSuccess},
        {"select name from " + t + " where id = 1", "isNull 0", "1", kFail},
        {"select name from " + t + " where id = 1", "isNotNull 0", "1", kSuccess},
        {"select name from " + t + " where id = 9", "isNotNull 0", "0", kFail},
        {"select * from nowhere_at_all", "isNotEqual 5", " ", kFail},
    };
    for (const Row &row : rows) {
        // Splits "isEqual 5" at the first blank into the name and the value, which makeTest takes
        // separately and joins again.
        UnitTestCase test = makeTest("t",
                                     row.sql,
                                     row.condition.section(' ', 0, 0),
                                     row.condition.section(' ', 1),
                                     "failed");
        // The verdict and the row text are written into test; the returned run holds the raw
        // outcome, including the database's error.
        const UnitTestRun run = runTest(connection, test);
        QCOMPARE(test.rows, row.rows);
        QCOMPARE(test.result, QString::fromLatin1(row.result));
        // Ties both outputs together: a case that fails on its condition still has ok set, as with
        // "isNotEqual 5" on five rows, and only the statement on the missing table clears it.
        QCOMPARE(run.ok, row.rows != QLatin1String(" "));
        if (!run.ok)
            QVERIFY2(run.error.contains(QLatin1String("nowhere_at_all")), qPrintable(run.error));
    }
}

void TstUnitTests::fileRoundTrips()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tests.xml"));
    // The second test carries quotes, "&", "<" and line breaks. An XML reader turns a raw line
    // break in an attribute into a blank, so the writer has to escape it for the text to come back
    // equal.
    QList<UnitTestCase> tests{
        makeTest("Rows", "select * from t", "isEqual", "5", "five rows expected"),
        makeTest("Quotes & <marks>",
                 "select '\"a\"' \n from t where x < 3",
                 "isNotNull",
                 "0",
                 "line\nbreak"),
    };
    // One test goes to the file without results and the other with them, so both states are
    // covered.
    tests[1].rows = QStringLiteral("1");
    tests[1].result = QString::fromLatin1(kSuccess);
    saveTestFile(path, tests);
    const LoadResult loaded = loadTestFile(path);
    QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
    QCOMPARE(loaded.tests, tests);

    // The file is the document of the format: columns first, then one Items per test.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&file));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("ListView"));
    const QDomElement columns = root.firstChildElement();
    QCOMPARE(columns.tagName(), QStringLiteral("Columns"));
    QCOMPARE(columns.attribute("Count"), QStringLiteral("6"));
    QStringList names;
    for (QDomElement c = columns.firstChildElement("Column"); !c.isNull();
         c = c.nextSiblingElement("Column"))
        names << c.attribute("name");
    QCOMPARE(names,
             QStringList({"Name", "SQL", "Condition", "Message", "Rows returned", "Result"}));
    const QDomElement first = columns.nextSiblingElement();
    QCOMPARE(first.tagName(), QStringLiteral("Items"));
    QCOMPARE(first.attribute("Caption"), QStringLiteral("Rows"));
    // Counts the subitems, which is one less than the six columns because the caption is not among
    // them.
    QCOMPARE(first.attribute("Count"), QStringLiteral("5"));
    QCOMPARE(first.attribute("Subitem0"), QStringLiteral("select * from t"));
    QCOMPARE(first.attribute("Subitem1"), QStringLiteral("isEqual 5"));
    QCOMPARE(first.attribute("Subitem2"), QStringLiteral("five rows expected"));
    // A test that has not run is stored with a blank, not with an empty attribute.
    QCOMPARE(first.attribute("Subitem3"), QStringLiteral(" "));
    QCOMPARE(first.attribute("Subitem4"), QStringLiteral(" "));
    QCOMPARE(first.nextSiblingElement().attribute("Subitem4"), QStringLiteral("Succes"));
}

void TstUnitTests::handMadeFileLoads()
{
    // The second argument does not open a file; it is the name used in error messages.
    const LoadResult loaded = fromXml(QByteArray(kHandMade), QStringLiteral("hand.xml"));
    QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
    QCOMPARE(loaded.tests.size(), 2);
    // The fields follow the order of the columns: name, SQL, condition, message, rows, result.
    QCOMPARE(loaded.tests[0],
             (UnitTestCase{
                 "Five rows", "select * from t", "isEqual 5", "t must hold five rows", " ", " "}));
    QCOMPARE(loaded.tests[1].condition, QStringLiteral("isNotNull 0"));
    QCOMPARE(loaded.tests[1].result, QStringLiteral("Succes"));
}

void TstUnitTests::badFilesKeepTheTestsBefore_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QStringList>("inMessage");
    // Ends with a line break, so each copy moves what follows down by one line; the expected line
    // numbers rest on that.
    const QByteArray good = "<Items Caption=\"a\" Subitem0=\"select 1\" Subitem1=\"isEqual 1\"/>\n";
    QTest::newRow("malformed") << QByteArray("<ListView>\n" + good + "<Items Caption=\"b\"\n") << 1
                               << QStringList{"line 4", "x.xml"};
    QTest::newRow("unknown element")
        << QByteArray("<ListView>\n" + good + good + "<Test name=\"c\"/>\n</ListView>") << 2
        << QStringList{"line 4", "\"Test\"", "unknown element"};
    QTest::newRow("bad condition")
        << QByteArray("<ListView>\n" + good
                      + "<Items Caption=\"b\" Subitem0=\"select 1\" Subitem1=\"isBig 1\"/>\n"
                        "</ListView>")
        << 1 << QStringList{"line 3", "\"Items\"", "\"isBig 1\""};
    // The test is dropped although its own attributes are fine, because it is complete only at its
    // end tag. The line reported is that of the inner element.
    QTest::newRow("element inside a test")
        << QByteArray("<ListView>\n<Items Caption=\"b\" Subitem1=\"isEqual 1\">\n<SQL/>\n</Items>"
                      "\n</ListView>")
        << 0 << QStringList{"line 3", "\"SQL\""};
    QTest::newRow("another root") << QByteArray("<tests>\n</tests>") << 0
                                  << QStringList{"line 1", "\"tests\"", "ListView"};
    QTest::newRow("not XML") << QByteArray("Name;SQL\n") << 0 << QStringList{"x.xml", "line 1"};
}

void TstUnitTests::badFilesKeepTheTestsBefore()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, kept);
    QFETCH(QStringList, inMessage);
    const LoadResult loaded = fromXml(xml, QStringLiteral("x.xml"));
    QCOMPARE(loaded.tests.size(), kept);
    QVERIFY(!loaded.error.isEmpty());
    for (const QString &part : inMessage)
        QVERIFY2(loaded.error.contains(part), qPrintable(loaded.error));
}

void TstUnitTests::batchTimeText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // The blanks at both ends belong to the text.
    QTest::newRow("three runs of 400 ms") << qint64(1200) << " 0d 0h 0m 1s 200ms ";
    QTest::newRow("zero") << qint64(0) << " 0d 0h 0m 0s 0ms ";
    // 2 days and 3 hours are 51 hours, with 4 minutes 3064 minutes; the remaining 5006 ms give 5 s
    // and 6 ms.
    QTest::newRow("every unit") << qint64(((2LL * 24 + 3) * 60 + 4) * 60000 + 5006)
                                << " 2d 3h 4m 5s 6ms ";
    // 366 days leave 1 after the modulo, so a whole year vanishes from the text. LL is needed
    // because the product, 31622400000, does not fit into 32 bits.
    QTest::newRow("days modulo 365") << qint64(366LL * 86400000) << " 1d 0h 0m 0s 0ms ";
}

void TstUnitTests::batchTimeText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(batchTime(ms), text);
}

void TstUnitTests::scriptRunsItsCycles_data()
{
    QTest::addColumn<Kind>("backend");
    QTest::newRow("sqlite") << Kind::Sqlite;
    QTest::newRow("postgres") << Kind::Postgres;
}

void TstUnitTests::scriptRunsItsCycles()
{
    QFETCH(Kind, backend);
    QTemporaryDir dir;
    DBE_BACKEND(cs, backend, dir);
    DbConnection connection(cs);
    connection.open();
    const QString t = Backends::uniqueName("bench");
    Backends::Cleanup cleanup(connection);
    connection.execute(QStringLiteral("create table %1 (id integer)").arg(t));
    cleanup.add(QStringLiteral("drop table %1").arg(t));

    // Two statements a run; the last one's rows are the result.
    BenchResult r = runScript(
        connection, QStringLiteral("insert into %1 values (1);\nselect * from %1").arg(t), 7);
    // Each run inserts one row before it selects, so the select of the seventh run sees 7 rows.
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.cycles, 7);
    QCOMPARE(r.lastRows, 7);
    QVERIFY(r.elapsedMs >= 0);

    // A failure stops the batch where it happened.
    r = runScript(connection,
                  QStringLiteral("insert into %1 values (2); select * from nowhere_at_all").arg(t),
                  5);
    // The first run breaks at its second statement, so not a single cycle counts as complete, even
    // though the insert before it was executed.
    QCOMPARE(r.cycles, 0);
    QVERIFY2(r.error.contains(QLatin1String("nowhere_at_all")), qPrintable(r.error));
    // The 1 is the single row that count(*) returns, not the count in it. The query also shows
    // that the connection still works after the failure.
    QCOMPARE(DbQuery(connection, "select count(*) from " + t).open(), 1);

    // Set before the call, so the batch has to look at the flag before its first run.
    std::atomic<bool> stop{true};
    r = runScript(connection, QStringLiteral("select 1"), 5, &stop);
    QVERIFY(r.stopped);
    QCOMPARE(r.cycles, 0);

    // A script of nothing but blanks and comments has no statement to run and is reported as an
    // error.
    r = runScript(connection, QStringLiteral("  -- nothing\n"), 5);
    QCOMPARE(r.error, QStringLiteral("Empty SQL command!"));
}

void TstUnitTests::stopEndsARunningTest()
{
    QTemporaryDir dir;
    ExecWorker worker;
    const QString cs = QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create;")
                           .arg(dir.filePath(QStringLiteral("stop.sqlite")));
    // runSync returns only after the connection is open, so the task queued later finds it ready.
    worker.runSync([&](DbConnection &c) {
        c.setConnectionString(cs);
        c.open();
    });
    // The recursion counts up to two billion, long enough to be still running when the cancel
    // comes. The shared pointers are copied into the task, so test and run live as long as it
    // does.
    auto test = std::make_shared<UnitTestCase>(makeTest(
        "long",
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000000000) "
        "select count(*) from c",
        "isEqual",
        "1",
        "stopped"));
    auto run = std::make_shared<UnitTestRun>();
    // Both flags are written on the worker's thread and read on this one, hence atomic.
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    worker.runAsync([&, test, run](DbConnection &c) {
        started = true;
        *run = runTest(c, *test);
        // Set last: once this thread sees it, the results written before it can be read without a
        // lock.
        done = true;
    });
    // Says only that the task has begun; the statement itself may not be running yet.
    QTRY_VERIFY(started.load());
    // Cancel until the statement is seen to end (a cancel before it starts reaches nothing).
    QTRY_VERIFY_WITH_TIMEOUT((worker.cancel(), done.load()), 20000);
    // A cancelled statement is judged like any failed one: verdict Fail, a blank for the rows, and
    // an error text.
    QCOMPARE(test->result, QStringLiteral("Fail"));
    QCOMPARE(test->rows, QStringLiteral(" "));
    QVERIFY(!run->error.isEmpty());
}

QTEST_GUILESS_MAIN(TstUnitTests)
#include "tst_unittests.moc"
