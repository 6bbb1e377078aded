/*
 * Runs SQL text through a SqlRunner on real databases and checks which way each statement went.
 * Bench is the shared fixture: it opens a backend, creates two tables and hands the runner hooks
 * that store every call in its own fields instead of showing a dialog. A test queues answers,
 * calls Execute, ExecEach or RunSQL with text whose %t and %u are filled in by Bench::sql, then
 * compares the stored history, questions and outcomes with the state of the tables. Bench::open
 * must succeed before anything is run.
 */
#include "../connections/tst_dataaccess_backends.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "sql/ResultLoader.h"
#include "sql/SqlRunner.h"
#include <QTemporaryDir>
#include <QtTest>

using Backends::Dialect;
using Backends::Kind;

namespace {
// One call of the record hook, without the start time that the hook also receives.
struct Recorded
{
    QString sql;
    // Rows read or rows changed, depending on the statement; -1 for a command such as create
    // index, which has no row count.
    qint64 rows;
    // Empty when the statement succeeded.
    QString error;
};

// One call of the askYesNo hook. The answer given is not kept here; it comes from Bench::answers.
struct Question
{
    QString text;
    bool defaultNo;
};

// A runner on a real database with every hook recording what it was asked. The table %t holds
// three rows (id, name, created_at); %u is an empty table of the same shape.
struct Bench
{
    QTemporaryDir dir;
    DbConnection db;
    Kind kind = Kind::Sqlite;
    QString t = Backends::uniqueName("run");
    QString u = Backends::uniqueName("copy");
    QList<Recorded> history;
    // A statement is added only after LoadResult has returned, so a query that fails while loading
    // leaves no entry.
    QStringList opened;   // queries opened in a result
    QList<int> shownRows; // rows of other statements shown
    QStringList errors;
    QList<Question> questions;
    QStringList infos;
    QList<bool> answers; // for askYesNo, front first; empty answers No
    // Replaced by each finished call, so it describes the latest run only. A refused run does not
    // call finished and leaves the former list in place.
    std::vector<SqlRunner::Outcome> outcomes;
    int finishedCalls = 0;
    int connectAsked = 0;
    // Set to false to play a user who declines to connect: the connect hook then counts the
    // request but leaves db closed.
    bool connectOpens = true;
    // The hooks capture this, so a Bench has to stay where it was built. They are made while the
    // members below are not yet constructed, which works because no hook touches cleanup.
    SqlRunner runner{db, hooks()};
    // Declared last so that it is destroyed first, while db and the temporary directory that it
    // depends on still exist.
    std::unique_ptr<Backends::Cleanup> cleanup;

    // Opens the backend; false (and the caller skips) when its server is absent.
    std::optional<QString> open(Kind k)
    {
        kind = k;
        // The returned optional holds the skip message, so a value means "not opened" and nullopt
        // means "ready". That is why the SQLite tests write QVERIFY(!b.open(...)).
        const auto cs = Backends::connectionString(k, dir);
        if (!cs)
            return Backends::missingMessage(k);
        db.setConnectionString(*cs);
        db.setCreateIfMissing(true);
        db.open();
        cleanup = std::make_unique<Backends::Cleanup>(db);
        for (const QString &table : {t, u}) {
            // The drop is queued before the table is created, so there is no moment when the table
            // exists without its drop being known.
            cleanup->add("drop table " + table);
            db.execute("create table " + table
                       + " (id integer primary key, name varchar(20), created_at varchar(20))");
        }
        // Ids 1 to 3 are taken from here on; rows that tests add to this table need other ids,
        // because id is the primary key.
        db.execute("insert into " + t
                   + " values (1, 'a', '2020-01-01'), (2, 'b', '2021-01-01'), (3, 'c', NULL)");
        return std::nullopt;
    }

    // Plain text replacement, so names can be built on the placeholders: %u_x becomes the name of
    // the empty table followed by _x, which keeps helper tables, indexes and routines as distinct
    // as the table itself.
    QString sql(QString text) const { return text.replace("%t", t).replace("%u", u); }

    SqlRunner::Hooks hooks()
    {
        SqlRunner::Hooks h;
        h.connect = [this] {
            ++connectAsked;
            if (connectOpens)
                db.open();
            return connectOpens;
        };
        h.errorBox = [this](const QString &text) {
            errors << text;
        };
        h.askYesNo = [this](const QString &text, bool defaultNo) {
            questions << Question{text, defaultNo};
            // With no answer queued the reply is No whatever defaultNo says, so a test that
            // forgets to queue an answer sees a refusal, not a changed table.
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        h.information = [this](const QString &text) {
            infos << text;
        };
        // The returned row count is what the runner passes on to record; the "result N" rows of
        // singleStatements check it there.
        h.openResult = [this](const QString &statement) {
            const ResultStore rows = LoadResult(db, statement);
            opened << statement;
            return rows.rowCount();
        };
        // Receives rows the runner has already fetched, unlike openResult, which is given the
        // statement and loads it itself.
        h.showRows = [this](const QString &, ResultStore rows) {
            shownRows << rows.rowCount();
        };
        h.record =
            [this](const QString &statement, const QDateTime &, qint64 rows, const QString &error) {
                history << Recorded{statement, rows, error};
            };
        h.finished = [this](const std::vector<SqlRunner::Outcome> &list) {
            outcomes = list;
            ++finishedCalls;
        };
        return h;
    }
    // Reads on the runner's own connection but past the runner, so it sees the effects of a
    // transaction still open there and adds nothing to history.
    int count(const QString &table, const QString &where = QString())
    {
        DbQuery q(db,
                  "select count(*) from " + table
                      + (where.isEmpty() ? QString() : " where " + where));
        q.open();
        return q.value(0).toInt();
    }
    QStringList questionTexts() const
    {
        QStringList out;
        for (const Question &q : questions)
            out << q.text;
        return out;
    }
};

// Compared with the runner's question character for character; a change of wording there has to be
// made here too.
const QString kUnknown = QStringLiteral("SQL command is not recognized ! Execute?");

} // namespace

// Each test function builds its own Bench, so tables, answers and recorded calls start fresh for
// every data row. Qt Test pairs a slot named x_data with the test x and runs x once per row.
class TestSqlRunner : public QObject
{
    Q_OBJECT
private slots:
    // One statement run with Execute: which branch ran it, and what was recorded.
    // `branch`: "result N" (a result of N rows), "changed N" (N rows affected), "command",
    // "asked" (a question answered No: nothing ran), "error".
    void singleStatements_data()
    {
        QTest::addColumn<Kind>("backend");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("branch");
        // The kind expected in the Outcome, not the backend. It stays empty for the "asked" rows,
        // which return before any outcome is looked at.
        QTest::addColumn<QString>("kind");
        struct Row
        {
            const char *name;
            const char *text;
            const char *branch;
            const char *kind;
        };
        // Several rows guard the scanner rather than the database: delimiters and comment marks
        // inside literals must not split a query, "nowhere" in a comment must not pass for a
        // WHERE, and an unterminated literal must still arrive as one failing SELECT.
        const Row rows[] = {
            {"column named created_at", "select name, created_at from %t", "result 3", "SELECT"},
            {"select without from", "select 1", "result 1", "SELECT"},
            {"literal holding a delimiter",
             "select ';' as a, '--' as b, '/*' as c",
             "result 1",
             "SELECT"},
            {"comment before the query", "/* a -- b */ select id from %t", "result 3", "SELECT"},
            {"insert from a query", "insert into %u select * from %t", "changed 3", "INSERT"},
            {"update with where", "update %t set name = 'x' where id = 2", "changed 1", "UPDATE"},
            {"update without where asks", "update %t set name = 'x'", "asked", ""},
            {"delete without where asks", "delete from %t", "asked", ""},
            {"nowhere in a comment still asks", "delete from %t -- nowhere", "asked", ""},
            {"drop asks", "drop table %u", "asked", ""},
            {"definition", "create index %u_i on %u (name)", "command", "DDL"},
            {"unknown asks", "begin", "asked", ""},
            {"error", "select * from no_such_table_here", "error", "SELECT"},
            {"unterminated literal", "select 'abc from %t", "error", "SELECT"},
        };
        // 14 statements on 3 backends make 42 rows, each named after its backend and its case.
        for (Kind k : {Kind::Sqlite, Kind::Postgres, Kind::MariaDb}) {
            for (const Row &r : rows) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(
                    QLatin1String(Backends::rowName(k)), QLatin1String(r.name))))
                    << k << QString::fromUtf8(r.text) << QString::fromLatin1(r.branch)
                    << QString::fromLatin1(r.kind);
            }
        }
    }
    void singleStatements()
    {
        QFETCH(Kind, backend);
        QFETCH(QString, text);
        QFETCH(QString, branch);
        QFETCH(QString, kind);
        Bench b;
        if (const auto missing = b.open(backend))
            QSKIP(qPrintable(*missing));
        SqlRunner::Options options;
        b.runner.Execute(b.sql(text), options);
        // "changed 3" gives the verb "changed" and n = 3. "command" has no second part, so n
        // becomes 0 and is not used.
        const QString verb = branch.section(u' ', 0, 0);
        const int n = branch.section(u' ', 1, 1).toInt();
        // No answer is queued, so the hook replies No and the statement must leave no trace.
        if (verb == QLatin1String("asked")) {
            QCOMPARE(b.questions.size(), 1);
            // The questions before destructive or unknown statements default to No, except
            // the Part's unknown-statement question, which keeps Yes.
            QCOMPARE(b.questions[0].defaultNo, b.questions[0].text != kUnknown);
            // The question before a destructive statement names its kind and its table.
            if (b.questions[0].text != kUnknown) {
                // This verb hides the outer one: it is the first word of the statement, so "delete
                // from %t" must lead to a question starting with "This DELETE ".
                const QString verb = text.section(u' ', 0, 0).toUpper();
                QVERIFY2(b.questions[0].text.startsWith("This " + verb + " "),
                         qPrintable(b.questions[0].text));
                QVERIFY2(b.questions[0].text.contains(text.contains("%u") ? b.u : b.t),
                         qPrintable(b.questions[0].text));
            }
            // A refusal is counted by the runner but neither recorded nor reported as finished,
            // and the three rows are still there.
            QVERIFY(b.history.isEmpty());
            QCOMPARE(b.finishedCalls, 0);
            QCOMPARE(b.count(b.t), 3);
            QCOMPARE(b.runner.refusedCount(), 1);
            return;
        }
        QVERIFY2(b.questions.isEmpty(), qPrintable(b.questionTexts().join(" | ")));
        QCOMPARE(b.history.size(), 1);
        QCOMPARE(b.outcomes.size(), size_t(1));
        const SqlRunner::Outcome &o = b.outcomes.front();
        QCOMPARE(o.kind, kind);
        // Handled before the check for an empty error below. The same message has to reach both
        // the history and the outcome.
        if (verb == QLatin1String("error")) {
            QVERIFY(!b.history[0].error.isEmpty());
            QCOMPARE(o.error, b.history[0].error);
            QVERIFY(b.opened.isEmpty());
            return;
        }
        QVERIFY2(b.history[0].error.isEmpty(), qPrintable(b.history[0].error));
        if (verb == QLatin1String("result")) {
            QCOMPARE(b.opened.size(), 1);
            // The count travels from LoadResult through the openResult hook and the runner into
            // the history.
            QCOMPARE(b.history[0].rows, n);
            QVERIFY(o.rowsReturned);
        } else if (verb == QLatin1String("changed")) {
            QVERIFY(b.opened.isEmpty());
            QCOMPARE(b.history[0].rows, n);
            QVERIFY(!o.rowsReturned);
        } else {
            QVERIFY(b.opened.isEmpty());
            QCOMPARE(b.history[0].rows, -1);
        }
    }

    // Answering Yes to the questions runs the statement; the options switch turns them off.
    void questionsAnsweredYes_data() { Backends::addRows(); }
    void questionsAnsweredYes()
    {
        QFETCH(Kind, backend);
        if (backend == Kind::OdbcSqlite || backend == Kind::OdbcPostgres)
            QSKIP("the ODBC sources run the same statements as their databases");
        Bench b;
        if (const auto missing = b.open(backend))
            QSKIP(qPrintable(*missing));
        // Exactly one answer is queued, and the update uses it up; a second question would be
        // answered No.
        b.answers << true;
        b.runner.Execute(b.sql("update %t set name = 'y'"), {});
        QCOMPARE(
            b.questionTexts(),
            QStringList{"This UPDATE has no WHERE and changes every row of " + b.t + ". Execute?"});
        QCOMPARE(b.count(b.t, "name = 'y'"), 3);
        QCOMPARE(b.history.last().rows, 3);

        SqlRunner::Options off;
        off.confirmDanger = false;
        b.runner.Execute(b.sql("delete from %t"), off);
        // Still 1: the delete without WHERE ran without adding a question.
        QCOMPARE(b.questions.size(), 1);
        QCOMPARE(b.count(b.t), 0);

        // An unrecognised statement answered Yes is executed, not only recorded.
        b.answers << true;
        // Each statement has an effect that can be observed afterwards: the MariaDB one sets a
        // session variable, the other opens a transaction.
        const QString commit = backend == Kind::MariaDb ? "set @dbe_x = 5" : "begin";
        b.runner.Execute(commit, {});
        QCOMPARE(b.questionTexts().last(), kUnknown);
        QCOMPARE(b.history.last().sql, commit);
        QVERIFY2(b.history.last().error.isEmpty(), qPrintable(b.history.last().error));
        if (backend == Kind::MariaDb) {
            // A user variable belongs to its session, so it has to be read back on the same
            // connection.
            DbQuery q(b.db, "select @dbe_x");
            q.open();
            QCOMPARE(q.value(0).toInt(), 5);
        } else {
            // Inside the transaction just begun, a rollback undoes an insert.
            b.runner.ExecEach(b.sql("insert into %t values (7, 'n', null); rollback;"), {});
            // The delete above left the table empty. Had begin only been recorded, the insert
            // would have been committed on its own and the count would be 1.
            QCOMPARE(b.count(b.t), 0);
        }
    }

    // Scripts: split outside literals, comments and bodies; the last statement runs without a
    // delimiter; a transaction of the script's own is honoured; one question for the script.
    void scripts_data()
    {
        QTest::addColumn<Kind>("backend");
        for (Kind k : {Kind::Sqlite, Kind::Postgres, Kind::MariaDb})
            QTest::newRow(Backends::rowName(k)) << k;
    }
    void scripts()
    {
        QFETCH(Kind, backend);
        Bench b;
        if (const auto missing = b.open(backend))
            QSKIP(qPrintable(*missing));

        // Mixed definitions and data, a literal holding the delimiter, no final delimiter.
        const QString script = b.sql("create table %u_x (v varchar(20));\n"
                                     "insert into %u_x values ('a;b'); -- one; two\n"
                                     "/* ; */ insert into %u_x values ('c');\n"
                                     "select * from %u_x");
        // The script itself creates this table, so Bench::open has not queued a drop for it.
        b.cleanup->add(b.sql("drop table %u_x"));
        b.runner.Execute(script, {});
        QVERIFY(b.questions.isEmpty());
        QCOMPARE(b.history.size(), 4);
        for (const Recorded &r : b.history)
            QVERIFY2(r.error.isEmpty(), qPrintable(r.sql + ": " + r.error));
        // Both inserts arrived, 'a;b' and 'c', so neither the literal nor the comments holding a
        // semicolon broke a statement.
        QCOMPARE(b.history[3].rows, 2);
        QCOMPARE(b.outcomes.size(), size_t(4));
        // Lines count from 1 and name the line on which the statement starts in the script.
        QCOMPARE(b.outcomes[0].line, 1);
        QCOMPARE(b.outcomes[1].line, 2);
        QCOMPARE(b.outcomes[2].line, 3);
        QCOMPARE(b.outcomes[3].line, 4);
        // start and end are offsets into the script with end exclusive. The slice leaves out the
        // leading comment and the closing semicolon.
        QCOMPARE(script.mid(b.outcomes[2].start, b.outcomes[2].end - b.outcomes[2].start),
                 b.sql("insert into %u_x values ('c')"));

        // A transaction of the script's own leaves the data as it was.
        b.history.clear();
        // No answer is queued, yet all three statements run: begin and rollback raise no question
        // inside a script, while a lone begin does in singleStatements.
        b.runner.Execute(b.sql("begin; update %t set name = 'z' where id = 1; rollback;"), {});
        QCOMPARE(b.history.size(), 3);
        QCOMPARE(b.count(b.t, "name = 'z'"), 0);

        // Dangerous statements in a script: one question naming them, before anything runs.
        b.history.clear();
        const QString dangerous = b.sql("insert into %u values (9, 'n', null);\n"
                                        "update %t set name = 'q';\n"
                                        "delete from %t where id = 3;\n"
                                        "drop table %u");
        b.runner.Execute(dangerous, {});
        QCOMPARE(b.questions.size(), 1);
        QVERIFY(b.questions[0].defaultNo);
        QVERIFY(b.questions[0].text.contains("Line 2: " + b.sql("update %t set name = 'q'")));
        QVERIFY(b.questions[0].text.contains("Line 4: " + b.sql("drop table %u")));
        QVERIFY(!b.questions[0].text.contains("Line 3"));
        QVERIFY(b.history.isEmpty());
        QCOMPARE(b.count(b.u), 0);
        b.answers << true;
        b.runner.ExecEach(dangerous, {});
        QCOMPARE(b.questions.size(), 2);
        QCOMPARE(b.history.size(), 4);
        // The update renames all three rows to 'q' and the delete then removes id 3, which leaves
        // two.
        QCOMPARE(b.count(b.t, "name = 'q'"), 2);

        // A failing statement is recorded and the script goes on.
        b.history.clear();
        b.runner.ExecEach(b.sql("insert into nope_table values (1);\n"
                                "insert into %t values (5, 'e', null)"),
                          {});
        QCOMPARE(b.history.size(), 2);
        QVERIFY(!b.history[0].error.isEmpty());
        QVERIFY(b.history[1].error.isEmpty());
        QCOMPARE(b.outcomes[0].error, b.history[0].error);
        // The second insert adds one row although the statement before it failed, and its outcome
        // keeps its place in the list.
        QCOMPARE(b.outcomes[1].rows, 1);
    }

    // Routine bodies with inner delimiters run as one statement each.
    void routineBodies_data()
    {
        QTest::addColumn<Kind>("backend");
        QTest::addColumn<QString>("script");
        // A count query run after the script; expected is its result, and statements is how many
        // entries the history must hold.
        QTest::addColumn<QString>("check");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("statements");
        // Inserting id 10 fires the trigger, which copies the row to %u and renames it to 'x;', so
        // one row matches. The whole body up to "end;" is one statement and the insert is the
        // second.
        QTest::newRow("sqlite trigger") << Kind::Sqlite
                                        << "create trigger %u_tr after insert on %t begin\n"
                                           "  insert into %u values (new.id, new.name, 'a;b');\n"
                                           "  update %u set name = 'x;' where id = new.id;\n"
                                           "end;\n"
                                           "insert into %t values (10, 'j', null);"
                                        << "select count(*) from %u where name = 'x;'" << 1 << 2;
        // The text between the $$ marks is one literal, so its semicolons do not split. Calling
        // the function with 20 stores a row with id 20, and create, select and drop make three
        // statements.
        QTest::newRow("postgres dollar function")
            << Kind::Postgres
            << "create function %u_f(a int) returns int as $$\n"
               "begin\n"
               "  insert into %u values (a, 'from f;', null);\n"
               "  return a + 1;\n"
               "end;\n"
               "$$ language plpgsql;\n"
               "select %u_f(20);\n"
               "drop function %u_f(int)"
            << "select count(*) from %u where id = 20" << 1 << 3;
        // There is no DELIMITER line here, so the begin ... end block itself has to hold the body
        // together. The call inserts ids 30 and 31, hence 2.
        QTest::newRow("mariadb procedure") << Kind::MariaDb
                                           << "create procedure %u_p() begin\n"
                                              "  insert into %u values (30, 'p;', null);\n"
                                              "  insert into %u values (31, 'q', null);\n"
                                              "end;\n"
                                              "call %u_p();\n"
                                              "drop procedure %u_p"
                                           << "select count(*) from %u where id >= 30" << 2 << 3;
    }
    void routineBodies()
    {
        QFETCH(Kind, backend);
        QFETCH(QString, script);
        QFETCH(QString, check);
        QFETCH(int, expected);
        QFETCH(int, statements);
        Bench b;
        if (const auto missing = b.open(backend))
            QSKIP(qPrintable(*missing));
        SqlRunner::Options quiet;
        quiet.confirmDanger = false; // the scripts drop what they made
        b.runner.ExecEach(b.sql(script), quiet);
        // Checked before the number of statements, so that a failure shows the server's message
        // and not just a wrong count.
        for (const Recorded &r : b.history)
            QVERIFY2(r.error.isEmpty(), qPrintable(r.sql + ": " + r.error));
        QCOMPARE(b.history.size(), statements);
        DbQuery q(b.db, b.sql(check));
        q.open();
        QCOMPARE(q.value(0).toInt(), expected);
    }

    // A statement of no known kind that returns rows shows them.
    void otherStatementShowsItsRows()
    {
        Bench b;
        if (const auto missing = b.open(Kind::Postgres))
            QSKIP(qPrintable(*missing));
        b.cleanup->add(b.sql("drop procedure %u_p"));
        // The inout parameter makes call answer with a row: 21 goes in, and one row holding 42
        // comes back. The create before it returns none, so showRows is called once.
        b.runner.ExecEach(b.sql("create procedure %u_p(inout x int) language plpgsql as $$ "
                                "begin x := x * 2; end $$;\n"
                                "call %u_p(21)"),
                          {});
        QCOMPARE(b.history.size(), 2);
        QVERIFY2(b.history[1].error.isEmpty(), qPrintable(b.history[1].error));
        QCOMPARE(b.shownRows, QList<int>{1});
        QVERIFY(b.outcomes[1].rowsReturned);
        QCOMPARE(b.outcomes[1].rows, 1);
    }

    // Outcomes place the statements of a selection in the editor's text.
    void selectionPlacesOutcomes()
    {
        Bench b;
        QVERIFY(!b.open(Kind::Sqlite));
        const QString whole = b.sql("select 1;\nselect 2;\nselect x from nowhere_t; select 3");
        const qsizetype from = whole.indexOf("select 2");
        const QString selection = whole.mid(from);
        b.runner.Execute(selection, {}, from, 2);
        QCOMPARE(b.outcomes.size(), size_t(3));
        QCOMPARE(b.outcomes[1].line, 3);
        QCOMPARE(whole.mid(b.outcomes[1].start, b.outcomes[1].end - b.outcomes[1].start),
                 QString("select x from nowhere_t"));
        QVERIFY(!b.outcomes[1].error.isEmpty());
        QCOMPARE(b.outcomes[2].line, 3);
        QCOMPARE(b.runner.errorCount(), 1);
    }

    void emptyTexts()
    {
        Bench b;
        QVERIFY(!b.open(Kind::Sqlite));
        // Blanks, comments and bare delimiters leave nothing to run. "abc" is different, real text
        // without a delimiter, yet it is turned away with the same message.
        for (const QString text : {"-- only a comment\r\n", "  ;  ; /* x */", "", "abc"}) {
            b.runner.Execute(text, {});
        }
        QCOMPARE(b.errors, QStringList(4, "Empty SQL command!"));
        QCOMPARE(b.runner.refusedCount(), 4);
        QVERIFY(b.history.isEmpty());
    }

    void closedConnectionOffersToConnect()
    {
        Bench b;
        QVERIFY(!b.open(Kind::Sqlite));
        b.db.close();
        // The hook now declines, so each call must ask once and give up without recording
        // anything, through Execute and ExecEach alike.
        b.connectOpens = false;
        b.runner.Execute(b.sql("select * from %t"), {});
        QCOMPARE(b.connectAsked, 1);
        QVERIFY(b.history.isEmpty());
        b.runner.ExecEach(b.sql("select * from %t;"), {});
        QCOMPARE(b.connectAsked, 2);
        QVERIFY(b.history.isEmpty());
        // The hook now opens db, and the same call goes on to run the statement without having to
        // be repeated.
        b.connectOpens = true;
        b.runner.Execute(b.sql("select * from %t"), {});
        QCOMPARE(b.history.size(), 1);
    }

    void successBoxWhenAsked()
    {
        Bench b;
        QVERIFY(!b.open(Kind::Sqlite));
        b.runner.Execute(b.sql("update %t set name = 'x' where id = 1"), {});
        QVERIFY(b.infos.isEmpty()); // quiet by default
        SqlRunner::Options loud;
        loud.quietSuccess = false;
        // RunSQL is called directly here, and its success message depends on the same option as
        // Execute's.
        b.runner.RunSQL(b.sql("update %t set name = 'y' where id = 1"), loud);
        QCOMPARE(b.infos, QStringList{"Success!"});
        QCOMPARE(b.history.last().rows, 1);
    }

    // The schema's delimiter, when it has one, is the one that splits, as a whole word.
    void schemaDelimiter()
    {
        Bench b;
        QVERIFY(!b.open(Kind::Sqlite));
        SqlRunner::Options go;
        // Replaces the semicolon, so "select 1; select 2" stays one statement. The go in go_x is
        // part of a longer word and does not split, and the closing GO leaves no empty third
        // statement.
        go.delimiter = "GO";
        b.runner.Execute(b.sql("select 1; select 2\nGO\nselect count(*) as go_x from %u\nGO"), go);
        QCOMPARE(b.history.size(), 2);
        // Only the text of this statement is compared; whether the database accepts it is not part
        // of the test.
        QCOMPARE(b.history[0].sql, QString("select 1; select 2"));
        QCOMPARE(b.history[1].sql, b.sql("select count(*) as go_x from %u"));
        QVERIFY(b.history[1].error.isEmpty());
    }
};

// Runs without a GUI application, which suffices because the hooks take the place of the dialogs.
// The include after it brings in the moc code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestSqlRunner)
#include "tst_sqlrunner.moc"
