#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "sql/SqlRunner.h"
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Recorded
{
    QString sql;
    qint64 rows;
    QString error;
};

// A runner on a real SQLite database with every hook recording what it was asked.
struct Bench
{
    QTemporaryDir dir;
    DbConnection db;
    QList<Recorded> history;
    QStringList opened;
    QStringList errors;
    QStringList questions;
    QStringList infos;
    QList<bool> answers; // for askYesNo, front first; empty answers No
    int connectAsked = 0;
    bool connectOpens = true;
    SqlRunner runner{db, hooks()};

    Bench()
    {
        db.setConnectionString("Provider=SQLite;Data Source=" + dir.filePath("t.db") + ";");
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table t(id integer, description text)");
        db.execute("insert into t values (1, 'a'), (2, 'b'), (3, 'c')");
    }

    SqlRunner::Hooks hooks()
    {
        SqlRunner::Hooks h;
        h.connect = [this] {
            ++connectAsked;
            if (connectOpens)
                db.open();
            return connectOpens;
        };
        h.errorBox = [this](const QString &t) {
            errors << t;
        };
        h.askYesNo = [this](const QString &t) {
            questions << t;
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        h.information = [this](const QString &t) {
            infos << t;
        };
        h.openResult = [this](const QString &sql) {
            DbQuery q(db, sql);
            const int n = q.open();
            int rows = 0;
            for (bool on = !q.eof(); on; on = q.next())
                ++rows;
            opened << sql;
            return n >= 0 ? n : rows;
        };
        h.record
            = [this](const QString &sql, const QDateTime &, qint64 rows, const QString &error) {
                  history << Recorded{sql, rows, error};
              };
        return h;
    }
    int count(const QString &table)
    {
        DbQuery q(db, "select count(*) from " + table);
        q.open();
        return q.value(0).toInt();
    }
};

SqlRunner::Options semicolon()
{
    SqlRunner::Options o;
    o.delimiter = ";";
    return o;
}
} // namespace

class TestSqlRunner : public QObject
{
    Q_OBJECT
private slots:
    void queryOpensResultAndRecordsRows()
    {
        Bench b;
        b.runner.Execute("select * from t", "select * from t", semicolon());
        // Comment removal leaves the text with a line end.
        QCOMPARE(b.opened, QStringList{"select * from t\r\n"});
        QCOMPARE(b.history.size(), 1);
        QCOMPARE(b.history[0].rows, 3);
        QVERIFY(b.history[0].error.isEmpty());
    }

    void trailingDelimiterRunsAsScript()
    {
        Bench b;
        b.runner.Execute("select * from t;", "select * from t;", semicolon());
        QCOMPARE(b.opened.size(), 1);
        QCOMPARE(b.opened[0].trimmed(), QString("select * from t"));
    }

    void textAfterLastDelimiterIsNotRun()
    {
        Bench b;
        const QString text = "select * from t where id = 1; select * from t where id = 2";
        b.runner.Execute(text, text, semicolon());
        QCOMPARE(b.history.size(), 1);
        QVERIFY(b.history[0].sql.contains("id = 1"));
    }

    void updateRunsOnceAsDataChange()
    {
        Bench b;
        b.runner.Execute(
            "update t set description = 'x'", "update t set description = 'x'", semicolon());
        QCOMPARE(b.history.size(), 1);
        QCOMPARE(b.history[0].rows, 3);
        QVERIFY(b.opened.isEmpty());
        QVERIFY(b.infos.isEmpty()); // quiet by default
        SqlRunner::Options loud = semicolon();
        loud.quietSuccess = false;
        b.runner.RunSQL("update t set description = 'y' where id = 1", loud);
        QCOMPARE(b.infos, QStringList{"Success!"});
        QCOMPARE(b.history.last().rows, 1);
    }

    void definitionRunsAsOneCommand()
    {
        Bench b;
        b.runner.Execute("create table u(x integer)", "create table u(x integer)", semicolon());
        QCOMPARE(b.history.size(), 1);
        QCOMPARE(b.history[0].rows, -1);
        QVERIFY(b.history[0].error.isEmpty());
        QCOMPARE(b.count("u"), 0);
    }

    void dangerousStatementAsksOnlyWhenAlone()
    {
        Bench b;
        b.runner.Execute("delete from t", "delete from t", semicolon());
        QCOMPARE(b.questions,
                 QStringList{"This is \"DELETE\", \"DROP\" or \"ALTER\" command! Execute?"});
        QCOMPARE(b.count("t"), 3);
        QVERIFY(b.history.isEmpty());
        b.answers << true;
        b.runner.Execute("delete from t", "delete from t", semicolon());
        QCOMPARE(b.count("t"), 0);
        b.questions.clear();
        b.db.execute("insert into t values (1, 'a')");
        b.runner.ExecEach("delete from t;", semicolon());
        QVERIFY(b.questions.isEmpty());
        QCOMPARE(b.count("t"), 0);
        SqlRunner::Options off = semicolon();
        off.confirmDanger = false;
        b.db.execute("insert into t values (1, 'a')");
        b.runner.Execute("delete from t", "delete from t", off);
        QVERIFY(b.questions.isEmpty());
        QCOMPARE(b.count("t"), 0);
    }

    void emptyAndUnknownTexts()
    {
        Bench b;
        b.runner.Execute("-- only a comment\r\n", "-- only a comment\r\n", semicolon());
        QCOMPARE(b.errors, QStringList{"Empty SQL command!"});
        b.runner.Execute("begin null; end", "begin null; end", SqlRunner::Options());
        QCOMPARE(b.questions, QStringList{"SQL command is not recognized ! Execute?"});
        QVERIFY(b.history.isEmpty());
        b.answers << true;
        b.runner.Execute("begin null; end", "begin null; end", SqlRunner::Options());
        // Recognised by no branch: recorded, never sent.
        QCOMPARE(b.history.size(), 1);
        QCOMPARE(b.history[0].rows, -1);
        QVERIFY(b.history[0].error.isEmpty());
    }

    void errorsAreRecordedAndTheScriptGoesOn()
    {
        Bench b;
        b.runner.ExecEach("insert into nope values (1);\r\ninsert into t values (9, 'z');\r\n",
                          semicolon());
        QCOMPARE(b.history.size(), 2);
        QVERIFY(b.history[0].error.contains("nope"));
        QVERIFY(b.history[1].error.isEmpty());
        QCOMPARE(b.history[1].rows, 1);
        QCOMPARE(b.runner.errorCount(), 1);
        b.runner.Execute("select * from nope", "select * from nope", semicolon());
        QVERIFY(b.history.last().error.contains("nope"));
    }

    void closedConnectionOffersToConnect()
    {
        Bench b;
        b.db.close();
        b.connectOpens = false;
        b.runner.Execute("select * from t", "select * from t", semicolon());
        QCOMPARE(b.connectAsked, 1);
        QVERIFY(b.history.isEmpty());
        b.runner.ExecEach("select * from t;", semicolon());
        QCOMPARE(b.connectAsked, 2);
        QVERIFY(b.history.isEmpty());
        b.connectOpens = true;
        b.runner.Execute("select * from t", "select * from t", semicolon());
        QCOMPARE(b.history.size(), 1);
    }

    void blockCommentsGoLineCommentsStayInScripts()
    {
        Bench b;
        b.runner.ExecEach("/* first */ insert into t values (4, 'd');\r\n", semicolon());
        QCOMPARE(b.history.size(), 1);
        QVERIFY(!b.history[0].sql.contains("first"));
        QCOMPARE(b.count("t"), 4);
    }
};

QTEST_GUILESS_MAIN(TestSqlRunner)
#include "tst_sqlrunner.moc"
