/*
 * Drives SQL editors and table windows inside a complete main window, mostly against a small
 * SQLite table and in two tests against a PostgreSQL server. A test builds its own window and
 * data, so no state passes from one to the next. Questions and file dialogs go to env.interaction,
 * which answers from a queue and records the prompts; answers must therefore be queued before the
 * action that asks. Execute only starts a run, so tests call waitForRun() before reading tabs,
 * history or status. Stored data is read through a separate connection, which sees nothing but
 * committed changes.
 */
#include "MainWindowWorld.h"
#include "TestServers.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/ProfileStore.h"
#include "connections/RowSet.h"
#include "frame/MainForm.h"
#include "sql/ExForm.h"
#include "sql/HistoryForm.h"
#include "sql/ResultModel.h"
#include "sql/RunReport.h"
#include "sql/SqlForm.h"
#include "support/Errors.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
// A main window on a test world with one SQLite profile "Shop" holding a table t of 3 rows.
struct World : MainWindowWorld
{
    // Expected numbers in the tests are worked out from these rows: a count of 6 is these 3 and 3
    // inserted ones, and the name of id 1 is 'a' until an edit is posted.
    World()
        : MainWindowWorld({"create table t(id integer, name text, price real)",
                           "insert into t values (1, 'a', 1.5), (2, 'b', NULL), (3, 'c', 7)"})
    {}
    // An editor made this way counts as modified, so closing it brings a question unless the test
    // calls setModified(false) first. With an empty profile the choice made by NewSQL() stands.
    TSQLForm *editor(const QString &text, const QString &profile = "Shop")
    {
        TSQLForm *e = form->NewSQL();
        e->GSQL()->setText(text);
        if (!profile.isEmpty())
            e->selectProfile(profile);
        return e;
    }
    HistoryModel &history() { return *form->historyForm()->model(); }
    // The result tabs of an editor (its "Messages" page left out).
    static int results(TSQLForm *e)
    {
        int n = 0;
        // Only pages that are a TExForm count, so the list of outcomes does not shift the numbers.
        for (int i = 0; i < e->Grids()->count(); ++i)
            n += qobject_cast<TExForm *>(e->Grids()->widget(i)) ? 1 : 0;
        return n;
    }
    // Opens a connection of its own for the one query. Changes still held in an editor's
    // transaction are therefore missing from the number, which manualTransactions() relies on.
    int count(const QString &table)
    {
        DbConnection db(shopConnectionString());
        db.open();
        DbQuery q(db, "select count(*) from " + table);
        q.open();
        return q.value(0).toInt();
    }
};
QString pgConnectionString(const TestServers::ServerLogin &pg)
{
    // The last three values go into one arg() call, which fills its places in a single pass. A
    // user name holding "%5" stays as it is, where chained calls would put the password there.
    return QString("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;"
                   "Password=%5;")
        .arg(pg.host)
        .arg(pg.port)
        .arg(pg.database, pg.user, pg.password);
}
} // namespace

class TestEditors : public QObject
{
    Q_OBJECT
private slots:
    void newEditorIsDockedAndCaptioned()
    {
        World w;
        TSQLForm *e = w.form->NewSQL();
        QCOMPARE(w.form->PageBin->currentWidget(), e);
        QVERIFY(w.form->CanGetSQLForm());
        QCOMPARE(w.form->currentEditor(), e);
        QCOMPARE(e->windowTitle(), QString("SQL Editor ::  :: Noname"));
        // The profile is on offer but not chosen: the list has one entry and the current index is
        // -1 as long as no profile is in use.
        QCOMPARE(e->ConnectLst()->count(), 1);
        QCOMPARE(e->ConnectLst()->currentIndex(), -1);
        e->selectProfile("Shop");
        QCOMPARE(w.form->PageBin->tabText(w.form->PageBin->currentIndex()),
                 QString("SQL Editor :: Shop :: Noname"));
        QCOMPARE(w.form->windowTitle(), QString("Database Editor - SQL Editor :: Shop :: Noname"));
        e->setFileName("/tmp/some dir/report.sql");
        // Only the last part of the path reaches the caption; the directory, with its blank, is
        // left out.
        QCOMPARE(e->windowTitle(), QString("SQL Editor :: Shop :: report.sql"));
    }

    void executeQueryOpensResultTab()
    {
        World w;
        TSQLForm *e = w.editor("select * from t");
        e->command("SmartExec")->trigger();
        // The trigger returns while the statement may still be running, so the tabs and the
        // history can be read only after this wait.
        QVERIFY(e->waitForRun());
        QCOMPARE(World::results(e), 1);
        // The result pane opens at half the editor's height.
        auto *split = e->findChild<QSplitter *>("EditorSplit");
        QVERIFY(split);
        // Two pixels of difference are allowed, because an odd height cannot be split into equal
        // halves.
        QVERIFY2(
            qAbs(split->sizes().at(0) - split->sizes().at(1)) <= 2,
            qPrintable(
                QStringLiteral("%1 / %2").arg(split->sizes().at(0)).arg(split->sizes().at(1))));
        QCOMPARE(e->Grids()->tabText(e->Grids()->currentIndex()), QString("Result :: 3 rows"));
        QCOMPARE(w.history().count(), 1);
        QCOMPARE(w.history().entry(0).type, QString("SELECT"));
        QCOMPARE(w.history().entry(0).result, QString("3 rows"));
        // The next run's result takes the place of the previous one, which is destroyed.
        QPointer<QWidget> first = e->Grids()->currentWidget();
        e->command("SmartExec")->trigger();
        QVERIFY(e->waitForRun());
        QCOMPARE(World::results(e), 1);
        QVERIFY(e->Grids()->indexOf(first) < 0);
        // The page has left the tabs by now, but its deletion may come later from the event loop,
        // so it is waited for. The QPointer turns null when that happens.
        QTRY_VERIFY(first.isNull());
        e->CloseCurrentResult();
        QCOMPARE(World::results(e), 0);
    }

    void failingQueryLeavesNoTabAndIsRecorded()
    {
        World w;
        TSQLForm *e = w.editor("select * from missing_table");
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        // The database's error does not reach the caller as an exception; the run ends normally,
        // and the failure is found in the history entry.
        QCOMPARE(World::results(e), 0);
        QCOMPARE(w.history().entry(0).type, QString("ERROR"));
        QVERIFY(w.history().entry(0).result.contains("missing_table"));
        QVERIFY(w.env.interaction.texts("message").isEmpty()); // no box: the history shows it
    }

    void selectionIsWhatRuns()
    {
        World w;
        TSQLForm *e = w.editor("insert into t values (4, 'd', 1);\n"
                               "insert into t values (5, 'e', 2);\n"
                               "insert into t values (6, 'f', 3);\n");
        // Columns 0 to 32 hold the first statement without its semicolon, which stands at index
        // 32.
        e->GSQL()->setSelection(0, 0, 0, 32);
        QCOMPARE(e->GetText(), QString("insert into t values (4, 'd', 1)"));
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        QCOMPARE(w.history().count(), 1);
        QCOMPARE(w.history().entry(0).result, QString("1 rows"));
        // A selection holding a script runs its own statements and nothing else.
        e->GSQL()->setSelection(1, 0, 2, 33);
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        // One entry from the first run and two from the script: the selection covers the second
        // and third line, so the first insert does not run again.
        QCOMPARE(w.history().count(), 3);
        QCOMPARE(w.history().entry(2).sql, QString("insert into t values (6, 'f', 3)"));
        // 3 rows at the start, 1 from the first run and 2 from the second.
        QCOMPARE(w.count("t"), 6);
        // The outcomes name the lines of the editor's text.
        QCOMPARE(e->runReport()->topLevelItemCount(), 2);
        QCOMPARE(e->runReport()->topLevelItem(0)->text(TRunReport::Line), QString("2"));
        QCOMPARE(e->runReport()->topLevelItem(1)->text(TRunReport::Line), QString("3"));
    }

    void typedTextReplacesTheSelection()
    {
        World w;
        TSQLForm *e = w.editor("select * from t");
        w.form->activateWindow();
        // hasFocus() can be true only in an active window, so the activation is waited for before
        // the focus is set.
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        e->GSQL()->setFocus();
        QTRY_VERIFY(e->GSQL()->hasFocus());
        e->GSQL()->selectAll(true);
        QTest::keyClicks(e->GSQL(), "select 42");
        QCOMPARE(e->GSQL()->text(), QString("select 42"));
        QTest::keyClick(e->GSQL(), Qt::Key_F5);
        QVERIFY(e->waitForRun());
        QVERIFY2(w.env.interaction.texts("message").isEmpty(),
                 qPrintable(w.env.interaction.texts("message").join(" | ")));
        QCOMPARE(w.history().count(), 1);
        QCOMPARE(w.history().entry(0).sql, QString("select 42"));
        // The caret status follows the caret without a click or Enter.
        QTest::keyClick(e->GSQL(), Qt::Key_Home);
        // Lines are shown from 1 and columns from 0; 9 is the length of "select 42". The status
        // may follow the key a little later, hence the retrying compare.
        QTRY_COMPARE(w.form->status(), QString(" Ln 1, Col 0, Len 9 *"));
        QTest::keyClick(e->GSQL(), Qt::Key_Right);
        QTRY_COMPARE(w.form->status(), QString(" Ln 1, Col 1, Len 9 *"));
    }

    // Every statement's outcome is listed without a box; the first failing statement is
    // selected in the text and the status line sums the run up.
    void outcomesAreShown()
    {
        World w;
        // One statement of each outcome: rows returned, rows changed, a failure, and a plain
        // "done". The failing one stands third, so the outcome of the fourth shows that the run
        // goes on after a failure.
        const QString text = "select * from t;\n"
                             "update t set name = 'z' where id = 2;\n"
                             "select nothing from t;\n"
                             "create table u (x integer)";
        TSQLForm *e = w.editor(text);
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        QVERIFY(w.env.interaction.prompts().empty());
        TRunReport *report = e->runReport();
        QVERIFY(report);
        QCOMPARE(e->Grids()->currentWidget(), report);
        QCOMPARE(e->Grids()->tabText(e->Grids()->indexOf(report)), QString("Messages"));
        QCOMPARE(report->topLevelItemCount(), 4);
        const auto cell = [report](int row, int column) {
            return report->topLevelItem(row)->text(column);
        };
        QCOMPARE(cell(0, TRunReport::Outcome), QString("3 rows returned"));
        QCOMPARE(cell(1, TRunReport::Outcome), QString("1 row affected"));
        QVERIFY2(cell(2, TRunReport::Outcome).contains("nothing"), qPrintable(cell(2, 3)));
        QCOMPARE(cell(2, TRunReport::Line), QString("3"));
        QCOMPARE(cell(3, TRunReport::Outcome), QString("done"));
        // The failed statement is selected without its semicolon, and although a later statement
        // succeeded.
        QCOMPARE(e->GSQL()->selectedText(), QString("select nothing from t"));
        QCOMPARE(w.form->status(), QString("4 statements, 1 failed"));
        // Choosing a line selects its statement.
        emit report->itemActivated(report->topLevelItem(1), 0);
        QCOMPARE(e->GSQL()->selectedText(), QString("update t set name = 'z' where id = 2"));
        // A run without failures keeps the last result in front.
        e->GSQL()->setText("select 1");
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        // The same report object serves the next run: its four lines are replaced by one, not
        // added to.
        QCOMPARE(report->topLevelItemCount(), 1);
        QVERIFY(qobject_cast<TExForm *>(e->Grids()->currentWidget()));
        QCOMPARE(w.form->status(), QString("1 statement, 0 failed"));
    }

    // A long statement runs while the window goes on handling events; Stop ends it and it is
    // recorded as failed with the database's message.
    void stopEndsALongStatement()
    {
        World w;
        // Counting to two thousand million keeps the database busy far longer than the test needs,
        // and count(*) gives no row before the end, so no result tab can appear early.
        TSQLForm *e = w.editor("with recursive c(x) as (select 1 union all select x + 1 from c "
                               "where x < 2000000000) select count(*) from c");
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(20);
        e->SmartExecExecute();
        QVERIFY(e->running());
        QVERIFY(e->command("Stop")->isEnabled());
        // Ten ticks at 20 ms mean that the window's thread handled events for about 200 ms while
        // the statement was running.
        QTRY_VERIFY(ticks >= 10);
        QVERIFY(e->running());
        // Esc in the text stops it, as the Stop button does.
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        e->GSQL()->setFocus();
        QTest::keyClick(e->GSQL(), Qt::Key_Escape);
        QVERIFY(e->waitForRun(20000));
        QCOMPARE(w.history().count(), 1);
        QCOMPARE(w.history().entry(0).type, QString("ERROR"));
        // SQLite words the error of a stopped statement as "interrupted"; the message is recorded
        // as the database gave it.
        QVERIFY2(w.history().entry(0).result.contains("interrupt"),
                 qPrintable(w.history().entry(0).result));
        QVERIFY(!e->command("Stop")->isEnabled());
        QCOMPARE(World::results(e), 0);
        // The editor runs the next statement as usual.
        e->GSQL()->setText("select 1");
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        // Entries are appended, so the stopped statement is entry 0 and this one entry 1.
        QCOMPARE(w.history().entry(1).result, QString("1 rows"));
    }

    // A large result shows its first rows while the rest loads; rows read before a Stop stay,
    // marked as incomplete.
    void rowsShowWhileTheyArrive()
    {
        World w;
        // Fifty million rows cannot all arrive before the Stop below, yet the first of them come
        // at once, since nothing has to be counted or sorted.
        TSQLForm *e = w.editor("with recursive c(x) as (select 1 union all select x + 1 from c "
                               "where x < 50000000) select x, 'row ' || x from c");
        e->SmartExecExecute();
        TExForm *result = nullptr;
        // Until the result page is in front the cast gives null, and the && keeps the model from
        // being touched. The macro tries again until the page holds rows.
        QTRY_VERIFY((result = qobject_cast<TExForm *>(e->Grids()->currentWidget()))
                    && result->model()->rowCount() > 0);
        QVERIFY(e->running());
        QVERIFY(result->loading());
        QVERIFY(result->windowTitle().contains("loading"));
        e->Stop();
        QVERIFY(e->waitForRun(20000));
        QVERIFY(!result->loading());
        QVERIFY2(result->windowTitle().endsWith("rows (incomplete)"),
                 qPrintable(result->windowTitle()));
        QVERIFY(result->model()->rowCount() > 0);
        // The run counts as failed in the history although the rows already read stay on display.
        QCOMPARE(w.history().entry(0).type, QString("ERROR"));
    }

    // Closing an editor while its statement runs stops it; nothing hangs or outlives it.
    void closingWhileRunning()
    {
        World w;
        TSQLForm *e = w.editor("with recursive c(x) as (select 1 union all select x + 1 from c "
                               "where x < 2000000000) select count(*) from c");
        e->SmartExecExecute();
        QVERIFY(e->running());
        // Answers are used in the order they were queued, so this one must come before the one for
        // the running statement.
        w.env.interaction.queue(QVariant::fromValue(Interaction::Answer::No)); // discard the text
        w.env.interaction.queue(true); // "Stop them and close?"
        w.form->findChild<QAction *>("ClosePage")->trigger();
        // The last prompt is the one about the running statement; its default is No, so a careless
        // Enter does not stop the work.
        QVERIFY(w.env.interaction.prompts().back().defaultNo);
        QTRY_VERIFY(w.form->currentEditor() != e);
        // Leaves the event loop 50 ms for anything the stopped run may still deliver after its
        // editor has gone.
        QTest::qWait(50);
    }

    // Manual commit keeps changes in a transaction until Commit or Rollback; closing with an
    // open transaction asks what to do with it.
    void manualTransactions()
    {
        World w;
        TSQLForm *e = w.editor("insert into t values (10, 'x', 1)");
        e->command("ManualCommit")->trigger();
        QVERIFY(e->manualCommit());
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        QVERIFY(e->transactionOpen());
        QVERIFY(e->command("Commit")->isEnabled());
        // A toolbar shows and hides an inserted widget through the QWidgetAction that holds it, so
        // the action holding the label is looked up and asked, not the label itself.
        const auto markShown = [e] {
            const QLabel *mark = e->findChild<QLabel *>("TransactionMark");
            for (QAction *a : e->findChild<QToolBar *>("EditorTools")->actions()) {
                if (auto *w = qobject_cast<QWidgetAction *>(a); w && w->defaultWidget() == mark)
                    return w->isVisible();
            }
            return false;
        };
        QVERIFY(markShown());
        QCOMPARE(w.count("t"), 3); // other sessions do not see it yet
        e->command("Rollback")->trigger();
        QVERIFY(!e->transactionOpen());
        QVERIFY(!markShown());
        QCOMPARE(w.count("t"), 3);
        // The text is unchanged, so the insert that was rolled back runs again. Manual commit is
        // still on, which puts it in a new transaction; the Commit below makes the count 3 + 1 =
        // 4.
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        e->command("Commit")->trigger();
        QVERIFY(!e->transactionOpen());
        QCOMPARE(w.count("t"), 4);

        // Auto-commit: a transaction the script opens itself shows too.
        e->command("ManualCommit")->trigger();
        QVERIFY(!e->manualCommit());
        // The delete stays uncommitted, since the script opens a transaction and does not end it.
        e->GSQL()->setText("begin; delete from t where id = 10");
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        QVERIFY(e->transactionOpen());
        // Closing asks: Cancel keeps the editor, No rolls back and closes.
        e->GSQL()->setModified(false);
        // With the text marked as unmodified, the open transaction is the only thing to ask about,
        // so one answer is enough for each attempt to close.
        w.env.interaction.queue(QVariant::fromValue(Interaction::Answer::Cancel));
        w.form->findChild<QAction *>("ClosePage")->trigger();
        QCOMPARE(w.form->currentEditor(), e);
        QVERIFY(e->transactionOpen());
        w.env.interaction.queue(QVariant::fromValue(Interaction::Answer::No));
        w.form->findChild<QAction *>("ClosePage")->trigger();
        QTRY_VERIFY(w.form->currentEditor() != e);
        // Still 4 and not 3: answering No rolled back the delete of row 10.
        QCOMPARE(w.count("t"), 4);
    }

    // A connection the server dropped during a statement: the statement fails with the
    // database's message, and the next Execute connects again.
    void lostConnectionReconnects()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        const QString cs = pgConnectionString(*pg);
        // No SQLite statements are needed here; the callback adds a profile that leads to the
        // server.
        MainWindowWorld m({}, [&cs](TestEnv &env) {
            MainWindowWorld::addProfile(env, "Pg", cs, "PostgreSQL.scm");
        });
        HistoryModel &history = *m.form->historyForm()->model();
        TSQLForm *e = m.form->NewSQL();
        QVERIFY(e->selectProfile("Pg"));
        e->GSQL()->setText("select pg_backend_pid()");
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        auto *result = qobject_cast<TExForm *>(e->Grids()->currentWidget());
        QVERIFY(result);
        // The query ran on the editor's own session, so this number names the very backend that
        // has to be ended.
        const QString pid = result->model()->index(0, 0).data().toString();
        DbConnection admin(cs);
        admin.open();
        // Sent over a second session, which stays alive and plays the administrator ending the
        // first.
        admin.execute("select pg_terminate_backend(" + pid + ")");
        e->GSQL()->setText("select 1");
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        // The process id query is entry 0 and the failed "select 1" entry 1. The failed statement
        // is not repeated on a new session; only the next Execute, entry 2, succeeds.
        QCOMPARE(history.count(), 2);
        QCOMPARE(history.entry(1).type, QString("ERROR"));
        e->GSQL()->setText("select 41 + 1");
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        QCOMPARE(history.count(), 3);
        QCOMPARE(history.entry(2).result, QString("1 rows"));
    }

    // The server ends the session inside a transaction: the statements left in the run fail
    // without being sent, COMMIT is never sent on a new session and recorded as done, and the
    // next Execute opens a new session saying the earlier transaction is lost.
    void lostTransactionIsNeverCommitted()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        const QString cs = pgConnectionString(*pg);
        MainWindowWorld m({}, [&cs](TestEnv &env) {
            MainWindowWorld::addProfile(env, "Pg", cs, "PostgreSQL.scm");
        });
        DbConnection admin(cs);
        admin.open();
        // The process id in the name keeps two test runs on the same server from using one table.
        const QString table = QString("dbe_lost_%1").arg(QCoreApplication::applicationPid());
        admin.execute("create table " + table + " (i integer)");
        // A failed check returns from the function early, and the guard still drops the table. It
        // is declared after admin and so runs before that connection is destroyed.
        const auto dropTable = qScopeGuard([&] { admin.execute("drop table " + table); });
        // Counts over the admin session, so a row shows up only once its transaction has been
        // committed.
        const auto rows = [&] {
            DbQuery q(admin, "select count(*) from " + table);
            q.open();
            return q.value(0).toInt();
        };
        HistoryModel &history = *m.form->historyForm()->model();
        const auto last = [&history] {
            return history.entry(history.count() - 1);
        };
        const QString lost = "The connection was lost; the open transaction was rolled back by "
                             "the server";

        TSQLForm *e = m.form->NewSQL();
        QVERIFY(e->selectProfile("Pg"));
        // The process id comes last, so its result is the page in front afterwards. The
        // transaction stays open with row 1 in it.
        e->GSQL()->setText("begin; insert into " + table + " values (1); select pg_backend_pid()");
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        QVERIFY(e->transactionOpen());
        auto *result = qobject_cast<TExForm *>(e->Grids()->currentWidget());
        QVERIFY(result);
        admin.execute("select pg_terminate_backend("
                      + result->model()->index(0, 0).data().toString() + ")");

        e->GSQL()->setText("insert into " + table + " values (2); commit");
        // Remembers where the next run's entries begin: the insert becomes entry "before" and the
        // commit the one after it.
        const int before = history.count();
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        // Both statements get an entry, although the session was already gone when the commit's
        // turn came.
        QCOMPARE(history.count(), before + 2);
        QCOMPARE(history.entry(before).type, QString("ERROR"));
        QCOMPARE(last().sql, QString("commit"));
        QCOMPARE(last().type, QString("ERROR"));
        QCOMPARE(last().result, lost);
        // The editor must drop its own note of the transaction too; otherwise Commit would seem
        // possible for work that no longer exists.
        QVERIFY(!e->transactionOpen());
        QCOMPARE(m.form->status(), lost);

        // The next Execute opens a new session; its COMMIT would commit nothing.
        e->GSQL()->setText("commit");
        // A COMMIT outside a transaction succeeds on PostgreSQL with a mere warning. Recorded as
        // done, it would make the lost insert look stored, so it has to fail with the same
        // message.
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        QCOMPARE(last().sql, QString("commit"));
        QCOMPARE(last().type, QString("ERROR"));
        QCOMPARE(last().result, lost);
        // Neither value 1 nor value 2 got into the table.
        QCOMPARE(rows(), 0);

        // Work on the new session goes on as usual.
        e->GSQL()->setText("begin; insert into " + table + " values (3); commit");
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        // A commit that went through has an empty type, which tells it from the "ERROR" entries
        // above.
        QCOMPARE(last().type, QString(""));
        QCOMPARE(rows(), 1);
    }

    // New editors start on the profile in use: the current editor's, or the connection
    // center's; Ctrl+S (File > Save) saves the current editor.
    void newEditorsStartConnectedAndSave()
    {
        World w;
        TSQLForm *first = w.form->NewSQL();
        // Nothing is in use yet, neither in another editor nor in the connection center, so the
        // first editor starts without a profile.
        QCOMPARE(first->GetDBName(), QString());
        first->selectProfile("Shop");
        TSQLForm *second = w.form->NewSQL();
        QCOMPARE(second->GetDBName(), QString("Shop"));
        // An empty profile name stands for the profile in use, here the one of the second editor.
        // An unknown name is treated differently, see sqlUpdateAndTabClose().
        w.form->SQLUpdate("select 1", QString());
        QCOMPARE(w.form->currentEditor()->GetDBName(), QString("Shop"));
        QCOMPARE(w.form->currentEditor()->GSQL()->text(), QString("select 1"));

        const QString path = w.env.path("saved.sql");
        // The editor has no file yet, so saving asks for one; this path is the answer.
        w.env.interaction.queue(path);
        QAction *save = w.form->findChild<QAction *>("SaveCurrent");
        QVERIFY(save);
        QCOMPARE(save->shortcut(), QKeySequence(QKeySequence::Save));
        save->trigger();
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The file holds the bare text; no line end is added.
        QCOMPARE(saved.readAll(), QByteArray("select 1"));
        QVERIFY(!w.form->currentEditor()->GSQL()->isModified());
    }

    // The Edit menu acts on the widget that has the focus.
    void editMenuActsOnTheFocus()
    {
        World w;
        TSQLForm *e = w.editor("select 1");
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        e->GSQL()->setFocus();
        QTRY_VERIFY(e->GSQL()->hasFocus());
        // The three actions build on one another: Cut needs the selection made here, and Undo
        // brings back what Cut removed.
        w.form->findChild<QAction *>("EditSelectall")->trigger();
        QCOMPARE(e->GSQL()->selectedText(), QString("select 1"));
        w.form->findChild<QAction *>("EditCut")->trigger();
        QCOMPARE(e->GSQL()->text(), QString());
        w.form->findChild<QAction *>("EditUndo")->trigger();
        QCOMPARE(e->GSQL()->text(), QString("select 1"));
        QVERIFY(w.form->findChild<QAction *>("FindWord"));
    }

    // "Close all" asks for each modified editor and stops at the first Cancel.
    void closeAllAsksForEachModifiedEditor()
    {
        World w;
        // Closing deletes an editor, and a QPointer turns null then, so the test can look at it
        // without touching freed memory.
        QPointer<TSQLForm> first = w.editor("select 'one'");
        QPointer<TSQLForm> second = w.editor("select 'two'");
        w.env.interaction.queue(QVariant::fromValue(Interaction::Answer::No));     // the last
        w.env.interaction.queue(QVariant::fromValue(Interaction::Answer::Cancel)); // the first
        w.form->action("Closeall")->trigger();
        QTRY_VERIFY(second.isNull());
        QVERIFY(!first.isNull());
        // Two questions, one per modified editor; the second answer, Cancel, left the first editor
        // open.
        QCOMPARE(w.env.interaction.texts("ask").size(), 2);
        first->GSQL()->setModified(false);
        w.form->action("Closeall")->trigger();
        QTRY_VERIFY(first.isNull());
        // The number has not grown: an editor without changes closes without a question.
        QCOMPARE(w.env.interaction.texts("ask").size(), 2);
    }

    void noProfileOffersConnection()
    {
        World w;
        TSQLForm *e = w.editor("select * from t", QString());
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        // The connection center's "Connect to database!" window; closed without connecting.
        QCOMPARE(w.env.interaction.prompts().size(), size_t(1));
        QCOMPARE(w.env.interaction.prompts()[0].kind, QString("dialog"));
        QCOMPARE(w.env.interaction.prompts()[0].title, QString("Information"));
        // A run that finds no connection leaves no trace in the history.
        QCOMPARE(w.history().count(), 0);
        // Connecting a profile there lets the editor run on it.
        w.env.interaction.queueDialog([&w](QDialog &) {
            // Runs in place of the user while the dialog is open. The editor afterwards takes over
            // the profile opened in the connection center, as the check of its name shows.
            w.form->connectionCenter()->OpenConnection("Shop");
            return int(QDialog::Accepted);
        });
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        QCOMPARE(e->GetDBName(), QString("Shop"));
        QCOMPARE(w.history().count(), 1);
        QCOMPARE(w.history().entry(0).result, QString("3 rows"));
    }

    void emptyAndDangerousTexts()
    {
        World w;
        // A text made of blanks and a comment holds no statement, so there is nothing to send.
        TSQLForm *e = w.editor("  -- nothing\n");
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        QCOMPARE(w.env.interaction.texts("message"), QStringList{"Empty SQL command!"});
        e->GSQL()->setText("update t set price = 0");
        // Refuses the question about the missing WHERE; the statement is then neither sent nor
        // recorded.
        w.env.interaction.queue(false);
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        QCOMPARE(w.env.interaction.texts("confirm"),
                 QStringList{"This UPDATE has no WHERE and changes every row of t. Execute?"});
        QVERIFY(w.env.interaction.prompts().back().defaultNo);
        QCOMPARE(w.history().count(), 0);
    }

    void fieldsAndCaretAndFind()
    {
        World w;
        TSQLForm *e = w.editor("select name from t\nwhere id = 1");
        QCOMPARE(e->GetFields("t"), QString(" id, name, price"));
        QCOMPARE(e->GetFields("main.t"), QString(" id, name, price"));
        QCOMPARE(e->GetFields("nothing"), QString());
        e->GSQL()->setCursorPosition(1, 3);
        QCOMPARE(e->caretStatus(), QString(" Ln 2, Col 3, Len 31 *"));
        e->GSQL()->setCursorPosition(0, 0);
        // The search starts at the caret, so the caret goes to the top first; a hit is left
        // selected.
        QVERIFY(e->FindInSQLByText("id"));
        QCOMPARE(e->GSQL()->selectedText(), QString("id"));
        QVERIFY(!e->FindInSQLByText("nowhere to be found"));
        QCOMPARE(w.env.interaction.texts("message"), QStringList{"Text not found!"});
        e->GSQL()->clear();
        QCOMPARE(e->caretStatus(), QString(" Ln 0, Col 0, Len 0 *"));
    }

    void commentsAndZoom()
    {
        World w;
        TSQLForm *e = w.editor("select 1 from t");
        // Column 7 follows "select ", so exactly the "1" is selected and wrapped in the block
        // comment.
        e->GSQL()->setSelection(0, 7, 0, 8);
        e->command("CommentBlock")->trigger();
        QCOMPARE(e->GSQL()->text(), QString("select /*1*/ from t"));
        e->GSQL()->setCursorPosition(0, 5);
        // Works on the caret's whole line: the mark goes to its start, though the caret stands at
        // column 5.
        e->command("CommentLine")->trigger();
        QCOMPARE(e->GSQL()->text(), QString("-- select /*1*/ from t"));
        e->command("IncreaseZoom")->trigger();
        QCOMPARE(e->zoomPercent(), 110);
        // An angle delta of 120 is one notch of an ordinary wheel. With Ctrl held it zooms by one
        // step of 10 percent, from 110 to 120.
        QWheelEvent up(QPointF(5, 5),
                       QPointF(5, 5),
                       QPoint(),
                       QPoint(0, 120),
                       Qt::NoButton,
                       Qt::ControlModifier,
                       Qt::NoScrollPhase,
                       false);
        // Sent to the viewport, because that is where a scroll area receives its wheel events.
        QCoreApplication::sendEvent(e->GSQL()->viewport(), &up);
        QCOMPARE(e->zoomPercent(), 120);
        QWheelEvent down(QPointF(5, 5),
                         QPointF(5, 5),
                         QPoint(),
                         QPoint(0, -120),
                         Qt::NoButton,
                         Qt::ControlModifier,
                         Qt::NoScrollPhase,
                         false);
        QCoreApplication::sendEvent(e->GSQL()->viewport(), &down);
        QCOMPARE(e->zoomPercent(), 110);
        e->command("NoZoom")->trigger();
        QCOMPARE(e->zoomPercent(), 100);
    }

    void sqlUpdateAndTabClose()
    {
        World w;
        w.form->SQLUpdate("select 2 from t", "Shop");
        TSQLForm *e = w.form->currentEditor();
        QVERIFY(e);
        QCOMPARE(e->GSQL()->text(), QString("select 2 from t"));
        QCOMPARE(e->GetDBName(), QString("Shop"));
        w.form->SQLUpdate("x", "Unknown profile");
        // An unknown profile still gives a new editor with the text, but one without a profile.
        QCOMPARE(w.form->currentEditor()->GetDBName(), QString());
        QPointer<TSQLForm> gone = w.form->currentEditor();
        // Its text was never saved: closing asks; Cancel keeps it, No discards the text.
        w.form->action("ClosePage")->trigger();
        // No answer was queued for this question, and the editor stays open just as after Cancel.
        QCOMPARE(w.env.interaction.texts("ask").size(), 1);
        QVERIFY(!gone.isNull());
        w.env.interaction.queue(QVariant::fromValue(Interaction::Answer::No));
        w.form->action("ClosePage")->trigger();
        QTRY_VERIFY(gone.isNull());
        // What is left is the editor of the first SQLUpdate() call.
        QCOMPARE(w.form->PageBin->count(), 1);
        // The history reopens a statement in a new editor.
        w.form->historyForm()->AddToHistory("select 3 from t", QDateTime::currentDateTime(), 1, {});
        // Nothing was run in this test, so the entry just added is the only one and stands in row
        // 0.
        w.form->historyForm()->selectRow(0);
        w.form->historyForm()->command("HsExtractSQL")->trigger();
        QCOMPARE(w.form->currentEditor()->GSQL()->text(), QString("select 3 from t"));
    }

    void openSelectedAsTable()
    {
        World w;
        TSQLForm *e = w.editor("select * from t");
        e->GSQL()->setCursorPosition(0, 14); // on "t": no selection, the word is taken
        e->command("OpenSelected")->trigger();
        auto *table = qobject_cast<TTblForm *>(w.form->PageBin->currentWidget());
        QVERIFY(table);
        QCOMPARE(table->GetDBName(), QString("Shop"));
        QCOMPARE(table->ADOTable().recordCount(), 3);
        QVERIFY(w.form->windowTitle().contains("t"));
        // The row-limit check counts on the main connection.
        w.form->connectionCenter()->OpenConnection("Shop");
        // Three rows are not over the limit; the call also leaves the number it counted in the
        // status line.
        QCOMPARE(w.form->MaxLimitRec("t"), false);
        QCOMPARE(w.form->status(), QString("Record count 3"));
        // A failing count comes back as an exception and not as an answer, so a caller cannot take
        // it for a small table.
        QVERIFY_THROWS_EXCEPTION(AppError, w.form->MaxLimitRec("no_such_table"));
        auto query = w.form->OpenQuery("select count(*) from t");
        QCOMPARE(query->value(0).toInt(), 3);
        // A table that does not exist still gets its page; the error goes on to the caller.
        const int pages = w.form->PageBin->count();
        QVERIFY_THROWS_EXCEPTION(AppError, w.form->CreateNewTableForm("no_such_table", "Shop"));
        // The page was added before the error was thrown, and it stays.
        QCOMPARE(w.form->PageBin->count(), pages + 1);
    }

    // Types into the name cell of the table window's first row, as a user does.
    static void typeName(TTblForm *table, const QString &text)
    {
        QTableView *grid = table->DGrid();
        grid->setFocus();
        // Row 0, column 1 is the name of the row with id 1, the same cell that nameInDatabase()
        // reads.
        grid->setCurrentIndex(grid->model()->index(0, 1));
        // Hands the value to the model as a cell editor does when it closes; nothing is posted by
        // it. A failing QVERIFY here leaves only this helper, and the calling test goes on.
        QVERIFY(grid->model()->setData(grid->currentIndex(), text));
    }
    // Reads over a fresh connection and so tells a posted edit from one that exists only in the
    // window.
    QString nameInDatabase(World &w)
    {
        DbConnection db(w.shopConnectionString());
        db.open();
        DbQuery q(db, "select name from t where id = 1");
        q.open();
        return q.value(0).toString();
    }

    void unpostedEditsAskWhenTheTableCloses_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("post") << int(Interaction::Answer::Yes) << true << "typed";
        QTest::newRow("discard") << int(Interaction::Answer::No) << true << "a";
        // After Cancel the stored name is still "a", because the edit lives on in the open window
        // only.
        QTest::newRow("cancel") << int(Interaction::Answer::Cancel) << false << "a";
    }
    void unpostedEditsAskWhenTheTableCloses()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        World w;
        QPointer<TTblForm> table = w.form->CreateNewTableForm("t", "Shop");
        typeName(table, "typed");
        const QModelIndex edited = table->DGrid()->model()->index(0, 1);
        const QModelIndex other = table->DGrid()->model()->index(1, 1);
        QCOMPARE(edited.data().toString(), QString("typed"));
        // The edited cell shows that it waits for Post; the others do not.
        QVERIFY(edited.data(Qt::FontRole).value<QFont>().italic());
        QVERIFY(!other.data(Qt::FontRole).value<QFont>().italic());
        QCOMPARE(nameInDatabase(w), QString("a"));
        w.env.interaction.queue(QVariant::fromValue(Interaction::Answer(answer)));
        w.form->action("ClosePage")->trigger();
        QCOMPARE(w.env.interaction.texts("ask").size(), 1);
        QVERIFY(w.env.interaction.texts("ask").front().contains("not posted"));
        // For the Cancel row the compare holds at once, with the table still open; for the others
        // it waits for the window's deletion.
        QTRY_COMPARE(table.isNull(), closed);
        QCOMPARE(nameInDatabase(w), stored);
        if (!closed) {
            // Kept with its edit, still marked; Post writes it and the mark goes.
            QVERIFY(table->ADOTable().isModified());
            table->command("Post")->trigger();
            // Posting writes to the database at once, without closing the window.
            QCOMPARE(nameInDatabase(w), QString("typed"));
            QVERIFY(
                !table->DGrid()->model()->index(0, 1).data(Qt::FontRole).value<QFont>().italic());
            w.form->action("ClosePage")->trigger();
            QTRY_VERIFY(table.isNull());
            QCOMPARE(w.env.interaction.texts("ask").size(), 1); // nothing left to ask about
        }
    }

    void unpostedEditsAskAtExit()
    {
        World w;
        QPointer<TTblForm> table = w.form->CreateNewTableForm("t", "Shop");
        typeName(table, "at exit");
        // A second kind of unsaved work, so that the question at exit has to name the table and
        // the script together.
        TSQLForm *script = w.editor("select 'unsaved'");
        Q_UNUSED(script);
        w.env.interaction.queue(QVariant::fromValue(Interaction::Answer::Cancel));
        // close() answers false when the window refuses, as it must after Cancel.
        QVERIFY(!w.form->close());
        const QString asked = w.env.interaction.texts("ask").back();
        QVERIFY(asked.contains("table t"));
        QVERIFY(asked.contains("select 'unsaved'"));
        QVERIFY(!table.isNull());
        QCOMPARE(nameInDatabase(w), QString("a"));
        // Yes saves the script (its file asked for) and posts the table's edit.
        w.env.interaction.queue(QVariant::fromValue(Interaction::Answer::Yes));
        // The answer Yes comes first and the file name second, in the order in which the window
        // asks for them.
        w.env.interaction.queue(w.env.path("unsaved.sql"));
        QVERIFY(w.form->close());
        QCOMPARE(nameInDatabase(w), QString("at exit"));
        QVERIFY(QFile::exists(w.env.path("unsaved.sql")));
    }

    void historySurvivesRestartWhenAsked()
    {
        // Lives longer than the three windows built on it and stands for what a restart leaves in
        // place: settings and stored history.
        TestEnv env;
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetInt("StartupPage", 2);
        {
            // The block destroys the first window completely before the next one reads what it
            // left behind.
            TMainForm form(env.services, {});
            form.createWindows();
            form.show();
            form.AddToHistory("select 1 from t", QDateTime::currentDateTime(), 1, {});
            form.close();
        }
        {
            TMainForm form(env.services, {});
            form.createWindows();
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.Pane->setCurrentWidget(form.historyForm());
            // The stored entry may be loaded with some delay, so the count is waited for.
            QTRY_COMPARE(form.historyForm()->model()->count(), 1);
            // Switched off before the entry is added, so the second statement is in the list of
            // this window but is not kept for the next.
            env.cfg->SetBool("SaveHistory", false);
            form.AddToHistory("select 2 from t", QDateTime::currentDateTime(), 1, {});
            form.close();
        }
        // The third start finds 1 entry and not 2: the entry kept by the first window is still
        // there, so switching the setting off did not wipe it.
        TMainForm form(env.services, {});
        form.createWindows();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Pane->setCurrentWidget(form.historyForm());
        QTRY_COMPARE(form.historyForm()->model()->count(), 1); // the second run was not kept
    }
};

// Creates the QApplication that the widgets in these tests need and runs the slots in the order of
// their declaration.
QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
