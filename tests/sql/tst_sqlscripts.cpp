#include "../connections/tst_dataaccess_backends.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "sql/ExecWorker.h"
#include "sql/ResultLoader.h"
#include "sql/SqlRunner.h"
#include <QTemporaryDir>
#include <QtTest>

using Backends::Kind;

// Scripts run on real databases statement for statement as the database's own client runs
// them: each statement reaches the server as written, COPY runs through its protocol, hidden
// data changes are asked about.
namespace {

struct Run
{
    QStringList sent;   // as recorded
    QStringList errors; // per statement, empty on success
    QList<ResultStore> shown;
    QStringList opened;
    QStringList questions;
    bool answer = false;
};

SqlRunner::Hooks hooksFor(DbConnection &db, Run &run)
{
    SqlRunner::Hooks h;
    h.connect = [] {
        return false;
    };
    h.errorBox = [&run](const QString &text) {
        run.questions << text;
    };
    h.askYesNo = [&run](const QString &text, bool) {
        run.questions << text;
        return run.answer;
    };
    h.openResult = [&db, &run](const QString &sql) {
        const ResultStore rows = LoadResult(db, sql);
        run.opened << sql;
        run.shown << rows;
        return rows.rowCount();
    };
    h.showRows = [&run](const QString &, ResultStore rows) {
        run.shown << std::move(rows);
    };
    h.record = [&run](const QString &sql, const QDateTime &, qint64, const QString &error) {
        run.sent << sql;
        run.errors << error;
    };
    return h;
}

// Runs `script` with Execute on `db`.
Run execute(DbConnection &db, const QString &script, bool answer = false)
{
    Run run;
    run.answer = answer;
    SqlRunner runner(db, hooksFor(db, run));
    runner.Execute(script, SqlRunner::Options{});
    return run;
}

int countOf(DbConnection &db, const QString &table)
{
    DbQuery q(db, "select count(*) from " + table);
    q.open();
    return q.value(0).toInt();
}

// A connection to a backend with a fresh table %t of `columns`, dropped at the end.
struct Scratch
{
    QTemporaryDir dir;
    DbConnection db;
    QString t = Backends::uniqueName("script");
    std::unique_ptr<Backends::Cleanup> cleanup;

    // The missing server's message, or nullopt once open.
    std::optional<QString> open(Kind kind, const QString &columns = QString())
    {
        const auto cs = Backends::connectionString(kind, dir);
        if (!cs)
            return QString::fromUtf8(Backends::missingMessage(kind));
        db.setConnectionString(*cs);
        db.open();
        cleanup = std::make_unique<Backends::Cleanup>(db);
        if (!columns.isEmpty()) {
            cleanup->add("drop table " + t);
            db.execute("create table " + t + " (" + columns + ")");
        }
        return std::nullopt;
    }
};

#define SCRATCH(name, kind, columns)                                                               \
    Scratch name;                                                                                  \
    if (const auto missing = name.open(kind, columns))                                             \
        QSKIP(qPrintable(*missing));

} // namespace

class TestSqlScripts : public QObject
{
    Q_OBJECT
private slots:
    // The server sees each statement with its comments: it answers its own text back.
    void statementsReachTheServerAsWritten_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("postgres") << Kind::Postgres
                                  << "-- header\nselect current_query() /* kept */ -- tail\n;"
                                  << "select current_query() /* kept */ -- tail";
        QTest::newRow("mariadb")
            << Kind::MariaDb
            << "# header\nselect /* kept */ info from information_schema.processlist "
               "where id = connection_id() # tail\n;"
            << "select /* kept */ info from information_schema.processlist where id = "
               "connection_id() # tail";
    }
    void statementsReachTheServerAsWritten()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        SCRATCH(s, kind, QString());
        const Run run = execute(s.db, script + "\nselect 2;");
        QCOMPARE(run.errors, QStringList({QString(), QString()}));
        QCOMPARE(run.sent.first(), expected);
        QCOMPARE(run.shown.first().text(0, 0), expected);
    }

    // A MariaDB script with DELIMITER lines creates its routines whole.
    void delimiterLines()
    {
        SCRATCH(s, Kind::MariaDb, QString());
        DbConnection &db = s.db;
        const QString p = Backends::uniqueName("proc");
        s.cleanup->add("drop procedure if exists " + p);
        const Run run = execute(db,
                                "delimiter //\ncreate procedure " + p
                                    + "() begin declare x int default 1; select x + 1 as y; "
                                      "end//\ndelimiter ;\ncall "
                                    + p + "();");
        QCOMPARE(run.errors, QStringList({QString(), QString()}));
        QCOMPARE(run.sent.first().left(17), QStringLiteral("create procedure "));
        QVERIFY(run.sent.first().endsWith(QStringLiteral("end")));
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown.first().text(0, 0), QStringLiteral("2"));
    }

    // COPY FROM STDIN takes the data lines of the script; COPY TO STDOUT shows rows.
    void copyRoundTrip()
    {
        SCRATCH(s, Kind::Postgres, "id int, name text");
        DbConnection &db = s.db;
        const QString &t = s.t;
        const Run run = execute(db,
                                "copy " + t + " (id, name) from stdin;\n1\tsemi;colon\n2\t\\N\n"
                                    + "3\ttab\\there\n\\.\ncopy " + t
                                    + " to stdout;\ncopy (select id from " + t
                                    + " where id > 1 order by id) to stdout with (format csv);\n"
                                      "select count(*) from "
                                    + t + ";");
        QCOMPARE(run.errors, QStringList(4, QString()));
        QCOMPARE(countOf(db, t), 3);
        QCOMPARE(run.shown.size(), 3);
        const ResultStore &out = run.shown.at(0);
        QCOMPARE(out.columnCount(), 2);
        QCOMPARE(out.rowCount(), 3);
        QCOMPARE(out.text(0, 1), QStringLiteral("semi;colon"));
        QVERIFY(out.isNull(1, 1));
        QCOMPARE(out.text(2, 1), QStringLiteral("tab\there"));
        QCOMPARE(run.shown.at(1).rowCount(), 2);
        QCOMPARE(run.shown.at(1).text(1, 0), QStringLiteral("3"));
        // The connection reads statements again.
        QCOMPARE(run.shown.at(2).text(0, 0), QStringLiteral("3"));
    }

    // A COPY the program cannot serve is refused; a COPY FROM STDIN without data lines copies
    // nothing; neither leaves the connection in the middle of a copy.
    void copyNeverHangs_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("fails");
        QTest::newRow("binary out") << "copy %t to stdout (format binary);" << true;
        QTest::newRow("in without data") << "copy %t from stdin;\n\\." << false;
        QTest::newRow("in at the end of a selection") << "copy %t from stdin" << false;
        QTest::newRow("bad data") << "copy %t from stdin;\nnot a number\tx\n\\." << true;
        QTest::newRow("server error") << "copy %t (nosuch) to stdout;" << true;
    }
    void copyNeverHangs()
    {
        QFETCH(QString, statement);
        QFETCH(bool, fails);
        SCRATCH(s, Kind::Postgres, "id int, name text");
        DbConnection &db = s.db;
        const QString &t = s.t;
        statement.replace("%t", t);
        // A COPY FROM STDIN selected alone, without its data, is sent without data.
        const bool alone = !statement.contains(u'\n') && !statement.endsWith(u';');
        const Run run
            = alone ? execute(db, statement, true) : execute(db, statement + "\nselect 7;");
        QCOMPARE(run.errors.size(), alone ? 1 : 2);
        QCOMPARE(run.errors.first().isEmpty(), !fails);
        if (!alone) {
            QVERIFY2(run.errors.last().isEmpty(), qPrintable(run.errors.last()));
            QCOMPARE(run.shown.last().text(0, 0), QStringLiteral("7"));
        }
        QCOMPARE(countOf(db, t), 0);
    }

    // Stop ends a long COPY TO STDOUT; the connection stays usable.
    void copyStops()
    {
        QTemporaryDir dir;
        DBE_BACKEND(cs, Kind::Postgres, dir);
        ExecWorker worker;
        worker.runSync([&](DbConnection &db) {
            db.setConnectionString(cs);
            db.open();
        });
        Run run;
        run.answer = true; // COPY is a statement of no known kind: the question is answered Yes
        std::atomic<bool> done{false};
        worker.runAsync([&](DbConnection &db) {
            SqlRunner runner(db, hooksFor(db, run));
            runner.Execute("copy (select g, repeat('x', 50) from generate_series(1, 200000000) g) "
                           "to stdout",
                           SqlRunner::Options{});
            done = true;
        });
        QTest::qWait(300);
        worker.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
        QCOMPARE(run.errors.size(), 1);
        QVERIFY(!run.errors.first().isEmpty());
        int seven = 0;
        worker.runSync([&](DbConnection &db) {
            DbQuery q(db, "select 7");
            q.open();
            seven = q.value(0).toInt();
        });
        QCOMPARE(seven, 7);
    }

    // A query hiding a data change asks first; answered No, nothing changes.
    void hiddenChangesAsk_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("statement");
        QTest::newRow("postgres cte")
            << Kind::Postgres << "with d as (delete from %t returning *) select * from d";
        QTest::newRow("postgres explain analyze")
            << Kind::Postgres << "explain analyze delete from %t where id > 0";
        QTest::newRow("sqlite returning in a subquery")
            << Kind::Sqlite << "with d as (select 1) delete from %t returning *";
    }
    void hiddenChangesAsk()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, statement);
        SCRATCH(s, kind, "id int");
        DbConnection &db = s.db;
        const QString &t = s.t;
        db.execute("insert into " + t + " values (1), (2)");
        const Run no = execute(db, statement.replace("%t", t));
        QCOMPARE(no.questions.size(), 1);
        QVERIFY(no.questions.first().contains("DELETE"));
        QVERIFY(no.sent.isEmpty());
        QCOMPARE(countOf(db, t), 2);
        const Run yes = execute(db, statement, true);
        QCOMPARE(yes.errors, QStringList{QString()});
        QCOMPARE(countOf(db, t), 0);
    }

    // PostgreSQL's ? operators run as they are, with parameters given or not.
    void questionMarkOperators()
    {
        SCRATCH(s, Kind::Postgres, QString());
        DbConnection &db = s.db;
        Run run;
        SqlRunner runner(db, hooksFor(db, run));
        DbParameters parameters;
        parameters.add("id", 1, FieldKind::Integer, 1);
        const auto out
            = runner.RunSQL("select '{\"a\":1}'::jsonb ? 'a', '{\"a\":1}'::jsonb ?| array['b'], "
                            "'{\"a\":1}'::jsonb ?& array['a']",
                            SqlRunner::Options{},
                            &parameters);
        QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown.first().value(0, 0).toBool(), true);
        QCOMPARE(run.shown.first().value(0, 1).toBool(), false);
        // Named parameters beside the operator cannot be bound by the data-access layer.
        const auto mixed = runner.RunSQL(
            "select '{\"a\":1}'::jsonb ? 'a' where 1 = :id", SqlRunner::Options{}, &parameters);
        QVERIFY(mixed.error.contains("jsonb_exists"));
    }
};

QTEST_GUILESS_MAIN(TestSqlScripts)
#include "tst_sqlscripts.moc"
