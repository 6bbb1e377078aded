/*
 * Starts the command line program as a separate process and checks what its caller would see: exit
 * code, standard output, error text and the JUnit report. Each test works in a fresh temporary
 * folder, made by init() and deleted by cleanup(), which holds the child's store, its data folder
 * and the input files. cli() runs one command to its end and returns a Run for the test to
 * compare. Tests that need tables create them over their own DbConnection, and the child reaches
 * them through the same connection string. Exit code 0 stands for success, 1 for failed tests or
 * runs and 2 for refused input.
 */
#include "../connections/tst_dataaccess_backends.h"
#include "PythonReader.h"
#include "connections/Database.h"
#include "sql/UnitTests.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using Backends::Kind;

namespace {
struct Run
{
    // Stays -1 when the process does not start, runs out of time or crashes, so it cannot match
    // the 0, 1 or 2 that the tests expect.
    int code = -1;
    QString out;
    QString err;
    // Skipping empty parts drops the piece after the final newline, so four printed lines give a
    // list of four, not five.
    QStringList lines() const { return out.split('\n', Qt::SkipEmptyParts); }
};

// Reads a JUnit report the way report consumers do: the suites, their counts and each case
// with what it holds.
const char *const kJUnitReader = R"(
import json, sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
suites = [root] if root.tag == 'testsuite' else root.findall('testsuite')
out = {'root': root.tag, 'suites': []}
for s in suites:
    cases = []
    for c in s.findall('testcase'):
        kinds = [k.tag for k in c if k.tag in ('failure', 'error', 'skipped')]
        first = next((k for k in c if k.tag in ('failure', 'error')), None)
        cases.append({'name': c.get('name'), 'classname': c.get('classname'),
                      'time': float(c.get('time')), 'outcome': kinds,
                      'message': first.get('message') if first is not None else None,
                      'text': (first.text or '') if first is not None else None})
    out['suites'].append({'name': s.get('name'), 'tests': int(s.get('tests')),
                          'failures': int(s.get('failures')), 'errors': int(s.get('errors')),
                          'time': float(s.get('time')), 'cases': cases})
print(json.dumps(out))
)";
} // namespace

// Runs the real dbeditor-cli's test and bench commands on a temporary store and data folder.
class TstCliUnitTests : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void testPrintsLinesReportAndStatus_data();
    void testPrintsLinesReportAndStatus();
    void passingFileExitsZeroThroughAProfile();
    void badTestFilesAreRefused_data();
    void badTestFilesAreRefused();
    void usageErrors_data();
    void usageErrors();
    void benchReportsItsFigures_data();
    void benchReportsItsFigures();
    void benchStopsAtAFailure();

private:
    Run cli(const QStringList &args);
    QString writeFile(const QString &name, const QByteArray &bytes);
    QString sqlite() const
    {
        // The tests that use this string do not create t.db beforehand. It reads m_dir, so it can
        // be called only between init() and cleanup().
        return "Provider=SQLite;Data Source=\"" + m_dir->filePath("t.db") + "\";Mode=Create;";
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstCliUnitTests::init()
{
    // A new folder for each test function and each data row, so no store, table or report carries
    // over from one to the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstCliUnitTests::cleanup()
{
    // QtTest calls this after the test function has returned, so the function's own DbConnection
    // is already destroyed when the folder goes.
    m_dir.reset();
}

// Runs the program with the given arguments and waits for it. Nothing is asserted here: a failure
// to start or finish comes back as code -1 with empty texts, and the caller's comparison of the
// code reports it.
Run TstCliUnitTests::cli(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These three point into the temporary folder, away from the user's own files. They also
    // differ from the paths passed as options below, so a store at the default place would not be
    // mistaken for the one named by --store.
    env.insert("HOME", m_dir->filePath("home"));
    env.insert("DBE_STORE", m_dir->filePath("default/store.db"));
    env.insert("DBE_DATA_DIR", m_dir->filePath("default-data"));
    // A password set in the environment of whoever runs the tests must not reach the child and
    // change its result.
    env.remove("DBE_PASSWORD");
    p.setProcessEnvironment(env);
    // The two folder options come before the command, so {"test", "x.xml"} is run as --store S
    // --data-dir D test x.xml. Successive calls in one test share this store.
    p.start(
        QStringLiteral(DBE_CLI),
        QStringList{
            "--store", m_dir->filePath("config/store.db"), "--data-dir", m_dir->filePath("data")}
            + args);
    Run r;
    if (!p.waitForStarted())
        return r;
    // Gives the child end of file on its standard input. Without it, a child that reads there
    // would wait until the time limit below.
    p.closeWriteChannel();
    // Two minutes at most. On a timeout the output is dropped, and the QProcess destructor kills
    // the child.
    if (!p.waitForFinished(120000))
        return r;
    // exitCode() is meaningful only after a normal exit, so a crash is mapped to -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Returns the path even if the file could not be opened, in which case the test fails later on the
// child's answer. The file is closed on return, so its bytes are written out before the caller
// starts the child.
QString TstCliUnitTests::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

void TstCliUnitTests::testPrintsLinesReportAndStatus_data()
{
    QTest::addColumn<Kind>("backend");
    QTest::newRow("sqlite") << Kind::Sqlite;
    QTest::newRow("postgres") << Kind::Postgres;
}

// Covers the outcomes a test case can have here: a condition that holds, one that does not, a
// statement the database rejects, and an update judged by its affected rows. The same four are
// then checked in the printed lines and in the report.
void TstCliUnitTests::testPrintsLinesReportAndStatus()
{
    QFETCH(Kind, backend);
    DBE_BACKEND(cs, backend, *m_dir);
    DbConnection db(cs);
    db.open();
    const QString t = Backends::uniqueName("cli");
    // Locals are destroyed in reverse order, so this one goes while db still exists.
    Backends::Cleanup cleanup(db);
    db.execute("create table " + t + " (id integer, name varchar(10))");
    // Registered straight after the create, because a failing QCOMPARE returns from the function
    // at once and would skip a drop written at the end.
    cleanup.add("drop table " + t);
    // Three rows give the count 3 expected below, and the null name of row 2 is what makes the
    // isNotNull case fail.
    db.execute("insert into " + t + " values (1, 'a'), (2, null), (3, 'c')");

    // The message of the second case holds a real tab, the same character that separates the
    // printed fields.
    const QList<UnitTestCase> tests{
        UnitTests::makeTest("three rows", "select * from " + t, "isEqual", "3", "need three"),
        UnitTests::makeTest("name set",
                            "select name from " + t + " where id = 2",
                            "isNotNull",
                            "0",
                            "name\tmissing"),
        UnitTests::makeTest(
            "no table", "select * from nowhere_at_all", "isEqual", "0", "table missing"),
        UnitTests::makeTest("updates", "update " + t + " set id = id", "isNotEqual", "0", "none"),
    };
    const QString file = m_dir->filePath("checks.xml");
    UnitTests::saveTestFile(file, tests);
    const QString junit = m_dir->filePath("report/junit.xml");
    QDir().mkpath(m_dir->filePath("report"));

    const Run r = cli({"test", "--connection", cs, "--junit", junit, file});
    QCOMPARE(r.code, 1);
    const QStringList lines = r.lines();
    QCOMPARE(lines.size(), 4);
    const QRegularExpression time("^\\d+ ms$");
    // Caption, outcome, row count and the start of the message. The count is empty for the
    // rejected statement and is the number of affected rows for the update. The tab of the second
    // message is expected as a backslash and a t, since a real one would split the line into six
    // fields.
    const QList<QStringList> expected{
        {"three rows", "Succes", "3", ""},
        {"name set", "Fail", "1", "name\\tmissing"},
        {"no table", "Fail", "", "table missing: "},
        {"updates", "Succes", "3", ""},
    };
    for (int i = 0; i < 4; ++i) {
        // Empty parts are kept here, so a line that ends in a tab with no message after it still
        // has five fields.
        const QStringList f = lines[i].split('\t');
        QCOMPARE(f.size(), 5);
        QCOMPARE(f[0], expected[i][0]);
        QCOMPARE(f[1], expected[i][1]);
        QCOMPARE(f[2], expected[i][2]);
        QVERIFY2(time.match(f[3]).hasMatch(), qPrintable(f[3]));
        // Only the start is compared, because the database's own wording follows "table missing: "
        // and differs between backends. An empty expected start matches any text.
        QVERIFY2(f[4].startsWith(expected[i][3]), qPrintable(f[4]));
    }
    QVERIFY2(lines[2].contains("nowhere_at_all"), qPrintable(lines[2]));
    QVERIFY2(r.err.contains("4 tests, 2 passed, 2 failed"), qPrintable(r.err));

    READ_WITH_PYTHON(report, kJUnitReader, {junit});
    const QJsonObject root = report.object();
    QCOMPARE(root["root"].toString(), QStringLiteral("testsuites"));
    const QJsonArray suites = root["suites"].toArray();
    QCOMPARE(suites.size(), 1);
    const QJsonObject suite = suites[0].toObject();
    // The suite and class names follow the test file: checks.xml gives checks.
    QCOMPARE(suite["name"].toString(), QStringLiteral("checks"));
    QCOMPARE(suite["tests"].toInt(), 4);
    // The report splits the two failures of the summary: the unmet condition is a failure, the
    // rejected statement an error.
    QCOMPARE(suite["failures"].toInt(), 1);
    QCOMPARE(suite["errors"].toInt(), 1);
    const QJsonArray cases = suite["cases"].toArray();
    QCOMPARE(cases.size(), 4);
    const QStringList outcomes{"", "failure", "error", ""};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject c = cases[i].toObject();
        QCOMPARE(c["name"].toString(), tests[i].name);
        QCOMPARE(c["classname"].toString(), QStringLiteral("checks"));
        QVERIFY(c["time"].toDouble() >= 0);
        const QJsonArray kinds = c["outcome"].toArray();
        // An empty outcome means that the case has no failure, error or skipped element, which is
        // how a pass is recorded.
        QCOMPARE(kinds.isEmpty() ? QString() : kinds[0].toString(), outcomes[i]);
        QCOMPARE(kinds.size(), outcomes[i].isEmpty() ? 0 : 1);
    }
    // Here the tab is a real one again. XML readers turn a literal tab in an attribute into a
    // space, so this holds only if the report writes it as a character reference.
    QCOMPARE(cases[1].toObject()["message"].toString(), QStringLiteral("name\tmissing"));
    QVERIFY(cases[2].toObject()["text"].toString().contains("nowhere_at_all"));
}

// The profile is saved by one process and used by the next, which works because both get the same
// --store path.
void TstCliUnitTests::passingFileExitsZeroThroughAProfile()
{
    QCOMPARE(cli({"profiles", "add", "Local", "--connection", sqlite()}).code, 0);
    // Written by hand, not by saveTestFile, so reading is checked apart from writing. Subitem0 is
    // the statement, Subitem1 the condition and its number, Subitem2 the message.
    const QString file = writeFile("ok.xml", R"(<ListView>
  <Columns Count="6"><Column name="Name"/></Columns>
  <Items Caption="one row" Count="5" Subitem0="select 1" Subitem1="isEqual 1"
         Subitem2="one row expected" Subitem3=" " Subitem4=" "/>
  <Items Caption="null" Count="5" Subitem0="select null" Subitem1="isNull 0"
         Subitem2="null expected" Subitem3=" " Subitem4=" "/>
</ListView>)");
    const QString junit = m_dir->filePath("junit.xml");
    const Run r = cli({"test", "--profile", "Local", "--junit", junit, file});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.lines().size(), 2);
    QVERIFY(r.lines()[0].startsWith("one row\tSucces\t1\t"));
    // The null value still arrives in one row, hence the count 1.
    QVERIFY(r.lines()[1].startsWith("null\tSucces\t1\t"));
    READ_WITH_PYTHON(report, kJUnitReader, {junit});
    const QJsonObject suite = report.object()["suites"].toArray()[0].toObject();
    QCOMPARE(suite["tests"].toInt(), 2);
    QCOMPARE(suite["failures"].toInt() + suite["errors"].toInt(), 0);
}

void TstCliUnitTests::badTestFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("inMessage");
    QTest::newRow("bad condition")
        << QByteArray("<ListView>\n<Items Caption=\"a\" Subitem0=\"select 1\" "
                      "Subitem1=\"isEqual 1\"/>\n<Items Caption=\"b\" Subitem0=\"select 1\" "
                      "Subitem1=\"rows 1\"/>\n</ListView>")
        << QStringList{"line 3", "\"Items\"", "\"rows 1\""};
    QTest::newRow("malformed") << QByteArray("<ListView>\n<Items Caption=\"a\"\n")
                               << QStringList{"bad.xml", "line 3"};
    // Empty bytes tell the test to write no file at all and to pass a path that does not exist.
    QTest::newRow("missing") << QByteArray() << QStringList{"Cannot open file"};
}

void TstCliUnitTests::badTestFilesAreRefused()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, inMessage);
    const QString file = xml.isEmpty() ? m_dir->filePath("absent.xml") : writeFile("bad.xml", xml);
    const QString junit = m_dir->filePath("junit.xml");
    const Run r = cli({"test", "--connection", sqlite(), "--junit", junit, file});
    QCOMPARE(r.code, 2);
    // Nothing may be printed, not even for valid entries ahead of the bad one, and no report may
    // be left behind.
    QVERIFY(r.out.isEmpty());
    for (const QString &part : inMessage)
        QVERIFY2(r.err.contains(part), qPrintable(r.err));
    QVERIFY(!QFile::exists(junit));
}

void TstCliUnitTests::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("inMessage");
    QTest::newRow("test without connection") << QStringList{"test", "x.xml"} << "--profile NAME";
    QTest::newRow("test with both")
        << QStringList{"test", "--profile", "a", "--connection", "b", "x.xml"} << "either";
    QTest::newRow("test without file") << QStringList{"test", "--connection", "x"} << "TESTS.xml";
    // Each command refuses the other's option: --runs belongs to bench and --junit to test.
    QTest::newRow("test with --runs")
        << QStringList{"test", "--connection", "x", "--runs", "3", "x.xml"} << "--runs";
    QTest::newRow("bench without runs")
        << QStringList{"bench", "--connection", "x", "a.sql"} << "--runs N";
    // Zero lies just below the lowest number of runs allowed.
    QTest::newRow("bench runs 0")
        << QStringList{"bench", "--connection", "x", "--runs", "0", "a.sql"} << "1 to 1000000";
    QTest::newRow("bench runs text")
        << QStringList{"bench", "--connection", "x", "--runs", "ten", "a.sql"} << "\"ten\"";
    QTest::newRow("bench with --junit")
        << QStringList{"bench", "--connection", "x", "--runs", "2", "--junit", "j", "a.sql"}
        << "--junit";
    QTest::newRow("unknown profile")
        << QStringList{"bench", "--profile", "nobody", "--runs", "2", "-"} << "nobody";
}

void TstCliUnitTests::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, inMessage);
    const Run r = cli(args);
    QCOMPARE(r.code, 2);
    // Looks for a telling fragment only, so the rest of the wording can change freely.
    QVERIFY2(r.err.contains(inMessage), qPrintable(r.err));
}

void TstCliUnitTests::benchReportsItsFigures_data()
{
    QTest::addColumn<Kind>("backend");
    QTest::newRow("sqlite") << Kind::Sqlite;
    QTest::newRow("postgres") << Kind::Postgres;
}

void TstCliUnitTests::benchReportsItsFigures()
{
    QFETCH(Kind, backend);
    DBE_BACKEND(cs, backend, *m_dir);
    DbConnection db(cs);
    db.open();
    const QString t = Backends::uniqueName("bench");
    Backends::Cleanup cleanup(db);
    db.execute("create table " + t + " (id integer)");
    cleanup.add("drop table " + t);
    // arg() replaces both %1 marks with the table name. Each run adds one row and then reads them
    // all, so run 12 reads 12 rows.
    const QString script = writeFile("b.sql",
                                     QString("insert into %1 values (1);\n"
                                             "select * from %1;\n")
                                         .arg(t)
                                         .toUtf8());
    const Run r = cli({"bench", "--connection", cs, "--runs", "12", script});
    QCOMPARE(r.code, 0);
    const QStringList lines = r.lines();
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("runs\t12"));
    // The total appears twice, as plain milliseconds and split into days to milliseconds; the
    // second form has a space at both ends.
    const QRegularExpression total("^total\\t(\\d+) ms\\t \\d+d \\d+h \\d+m \\d+s (\\d+)ms $");
    const auto m = total.match(lines[1]);
    QVERIFY2(m.hasMatch(), qPrintable(lines[1]));
    const qint64 ms = m.captured(1).toLongLong();
    // The last part of the split form is the remainder below one second: a total of 1234 ms must
    // end in 234ms.
    QCOMPARE(m.captured(2).toLongLong(), ms % 1000);
    QVERIFY2(QRegularExpression("^per run\\t\\d+\\.\\d{3} ms$").match(lines[2]).hasMatch(),
             qPrintable(lines[2]));
    // The figure must be the printed total divided by 12. With 100 ms it is 8.333 against 8.33333;
    // rounding to three decimals is off by at most 0.0005, within the limit.
    QVERIFY(qAbs(lines[2].section('\t', 1).section(' ', 0, 0).toDouble() - double(ms) / 12.0)
            < 0.001);
    QVERIFY2(QRegularExpression("^runs per second\\t\\d+\\.\\d{2}$").match(lines[3]).hasMatch(),
             qPrintable(lines[3]));
    QCOMPARE(lines[4], QStringLiteral("result\t12"));
    // The number of deleted rows shows that all 12 inserts were kept and can be seen from another
    // connection.
    QCOMPARE(db.execute("delete from " + t), 12);
}

void TstCliUnitTests::benchStopsAtAFailure()
{
    // The first two statements would succeed again in a second run, so the rows left in x tell how
    // many runs got as far as the insert.
    const QString script = writeFile("b.sql",
                                     "create table if not exists x(a);\n"
                                     "insert into x values (1);\n"
                                     "select * from nowhere_at_all;\n");
    const Run r = cli({"bench", "--connection", sqlite(), "--runs", "5", script});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("Run 1 of 5 failed") && r.err.contains("nowhere_at_all"),
             qPrintable(r.err));
    DbConnection db(sqlite());
    db.open();
    // One row means that bench stopped within run 1 and that the insert before the failing
    // statement was kept.
    QCOMPARE(db.execute("delete from x"), 1);
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TstCliUnitTests)
#include "tst_cli_unittests.moc"
