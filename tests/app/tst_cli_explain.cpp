// The command-line tool's explain: the plan as an indented tree with its figures or as the
// database's JSON, analyze rolled back, and exit status 1 for what cannot be explained.
#include "TestServers.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Starts the command-line tool as a child process and checks its exit status, standard output and
// standard error for explain. Before every test a new temporary directory gets a SQLite file with
// the small tables t and u; the tool reaches it through a connection string, and a test that must
// see what a run left behind opens the same file itself. The PostgreSQL test builds and drops its
// own table on a server instead.
struct Run
{
    // Stays -1 when the tool did not start, did not finish in time or crashed, so such a run
    // cannot match an expected 0, 1 or 2.
    int code = -1;
    QString out;
    QString err;
};

QString pgConnectionString(const TestServers::ServerLogin &pg)
{
    // The last three values go in through one arg() call, which replaces in a single pass, so a
    // password holding "%5" or the like is not expanded again.
    return QString("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4;"
                   "Password=%5;")
        .arg(pg.host)
        .arg(pg.port)
        .arg(pg.database, pg.user, pg.password);
}

int count(DbConnection &c, const QString &table)
{
    // The table name becomes part of the SQL text unquoted, so pass plain literal names.
    DbQuery q(c, "select count(*) from " + table);
    q.open();
    return q.value(0).toInt();
}
} // namespace

class TstCliExplain : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;

    QString sqlite() const { return "Provider=SQLite;Data Source=" + m_db + ";"; }

    // Puts the global options and "explain" before args, so callers give just what follows the
    // subcommand.
    Run cli(const QStringList &args, const QByteArray &input = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home lies in the temporary directory and DBE_PASSWORD is taken out, so settings of
        // whoever runs the tests do not reach the child through them.
        env.insert("HOME", m_dir->filePath("home"));
        env.remove("DBE_PASSWORD");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DBE_CLI),
                QStringList{"--store",
                            m_dir->filePath("config/store.db"),
                            "--data-dir",
                            m_dir->filePath("data"),
                            "explain"}
                    + args);
        Run r;
        if (!p.waitForStarted())
            return r;
        p.write(input);
        // Closing the channel signals the end of input; without it a tool reading "-" would wait
        // for more until the timeout.
        p.closeWriteChannel();
        // After two minutes the empty Run is returned, and the QProcess destructor kills a child
        // that is still running.
        if (!p.waitForFinished(120000))
            return r;
        // An exit code has meaning only after a normal exit; a crash is reported as -1.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    // Qt Test calls this before each test function and each data row, so changes made by one case
    // do not reach the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = m_dir->filePath("t.db");
        DbConnection db(sqlite());
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table t (id integer primary key, name text)");
        db.execute("create table u (id integer, t_id integer)");
        db.execute("insert into t values (1, 'a'), (2, 'b'), (3, 'c')");
        db.execute("insert into u values (1, 1), (2, 1), (3, 2)");
    }
    void cleanup() { m_dir.reset(); }

    // The tree: one line per operation, its conditions below it, indented by depth; from a
    // file, standard input or --query alike.
    void sqliteTree_data()
    {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QByteArray>("input");
        const QString sql = "select t.name from t join u on u.t_id = t.id where u.id > 1";
        QTest::newRow("--query") << QStringList{"--query", sql} << QByteArray();
        QTest::newRow("stdin") << QStringList{"-"} << sql.toUtf8();
    }
    void sqliteTree()
    {
        QFETCH(QStringList, source);
        QFETCH(QByteArray, input);
        const Run r = cli(QStringList{"--connection", sqlite()} + source, input);
        QCOMPARE(r.code, 0);
        // The whole text is compared. u has no index and is scanned, while t.id is the integer
        // primary key, so each t_id finds its row in t directly.
        QCOMPARE(r.out,
                 QString("QUERY PLAN\n"
                         "    -> SCAN on u\n"
                         "    -> SEARCH on t using INTEGER PRIMARY KEY\n"
                         "          condition: rowid=?\n"));
        QVERIFY(r.err.isEmpty());
    }

    void sqliteFileAndJson()
    {
        const QString file = m_dir->filePath("q.sql");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The leading comment and the closing semicolon must not make the file count as more than
        // one statement.
        f.write("-- the names\nselect name from t order by name;\n");
        f.close();
        const Run r = cli({"--connection", sqlite(), "--format", "json", file});
        QCOMPARE(r.code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
        // Two steps: the scan of t, and a sort in a temporary B-tree because name has no index.
        // Parent 0 puts the sort at the top level of the plan.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toObject().value("detail").toString(), QString("SCAN t"));
        QCOMPARE(rows[1].toObject().value("detail").toString(),
                 QString("USE TEMP B-TREE FOR ORDER BY"));
        QCOMPARE(rows[1].toObject().value("parent").toInt(), 0);
    }

    // Analyze of a DELETE runs only with --yes, and leaves the rows where they were.
    void analyzeDelete()
    {
        const QStringList args{"--connection", sqlite(), "--analyze", "--query", "delete from u"};
        Run r = cli(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("add --yes"), qPrintable(r.err));
        r = cli(args + QStringList{"--yes"});
        QCOMPARE(r.code, 0);
        // The 3 matches the rows init put into u. The check stops at the time because that differs
        // from run to run.
        QVERIFY2(r.out.startsWith("QUERY PLAN  (3 actual, time "), qPrintable(r.out));
        // A new connection reads the file after the tool has ended, so 3 rows here show that the
        // delete was undone and not just hidden.
        DbConnection db(sqlite());
        db.open();
        QCOMPARE(count(db, "u"), 3);
    }

    // Status 1 goes with a statement that cannot be explained, status 2 with a wrong command line.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("two statements")
            << QStringList{"--query", "select 1; select 2"} << 1 << "the text holds 2";
        QTest::newRow("database error")
            << QStringList{"--query", "select * from missing"} << 1 << "no such table: missing";
        // With --yes given, a missing confirmation cannot be what stops this run.
        QTest::newRow("vacuum analyze") << QStringList{"--analyze", "--yes", "--query", "vacuum"}
                                        << 1 << "VACUUM cannot run inside a transaction";
        QTest::newRow("no statement") << QStringList{} << 2 << "needs one of a file";
        QTest::newRow("bad format") << QStringList{"--format", "xml", "--query", "select 1"} << 2
                                    << "--format is tree or json";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Run r = cli(QStringList{"--connection", sqlite()} + args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The message goes to standard error alone, so a script that captures the plan gets
        // nothing on failure.
        QVERIFY(r.out.isEmpty());
    }

    // PostgreSQL: the figures of an analyzed plan on the lines, the JSON as the server gave it.
    void postgres()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        const QString cs = pgConnectionString(*pg);
        DbConnection admin(cs);
        admin.open();
        // A failed check returns early and skips the drop at the end, so a table from such a run
        // may still exist.
        admin.execute("drop table if exists ce_b");
        admin.execute("create table ce_b as select g as id from generate_series(1, 5000) g");
        // Fresh statistics let the planner estimate exactly 5000 rows, which the pattern below
        // demands.
        admin.execute("analyze ce_b");
        Run r
            = cli({"--connection", cs, "--analyze", "--query", "select * from ce_b where id > 0"});
        QCOMPARE(r.code, 0);
        // Row counts are fixed, while costs, times and buffer counts vary and are matched by
        // shape. The plan has a single node, hence 100% of the time and the HEAVIEST mark.
        static const QRegularExpression line(
            "^Seq Scan on ce_b  \\(rows 5000 est\\., 5000 actual, cost "
            "0\\.\\.[0-9.]+, time [0-9.]+ ms alone \\(100%\\), buffers hit [0-9]+ read [0-9]+, "
            "HEAVIEST\\)\n      Filter: \\(id > 0\\)\nTotal: cost [0-9.]+, planning [0-9.]+ "
            "ms, time [0-9.]+ ms\n$");
        QVERIFY2(line.match(r.out).hasMatch(), qPrintable(r.out));
        r = cli({"--connection", cs, "--format", "json", "--query", "select * from ce_b"});
        QCOMPARE(r.code, 0);
        const QJsonObject plan = QJsonDocument::fromJson(r.out.toUtf8())
                                     .array()
                                     .at(0)
                                     .toObject()
                                     .value("Plan")
                                     .toObject();
        QCOMPARE(plan.value("Node Type").toString(), QString("Seq Scan"));
        QCOMPARE(plan.value("Relation Name").toString(), QString("ce_b"));
        r = cli({"--connection", cs, "--analyze", "--yes", "--query", "delete from ce_b"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith("Delete on ce_b"), qPrintable(r.out));
        // admin is a session apart from the tool's, so the full 5000 shows that the analyzed
        // delete was not committed.
        QCOMPARE(count(admin, "ce_b"), 5000);
        admin.execute("drop table ce_b");
    }
};

// Creates a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstCliExplain)
#include "tst_cli_explain.moc"
