/*
 * Drives the plan view the way a user does: a test opens a main window, puts SQL in an editor,
 * triggers Explain or ExplainAnalyze, and then reads the view, the recorded prompts and messages
 * or the clipboard. A run can go on after trigger() returns, so its results are read only after
 * waitForRun(). The SQLite tests build a fresh World each. The PostgreSQL tests use a second,
 * administrative session to change the database or watch the editor's session from outside, and
 * two further tests hand ready-made plans straight to a TPlanView.
 */
#include "../frame/MainWindowWorld.h"
#include "TestServers.h"
#include "connections/DbQuery.h"
#include "plan/PlanGraph.h"
#include "plan/PlanView.h"
#include "sql/SqlForm.h"

#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
// A main window whose SQLite profile "Shop" holds t (100 rows) and u (id, t_id), no index on
// u.t_id.
struct World : MainWindowWorld
{
    // The recursive query yields 1 to 100, and u copies each id into both of its columns. The
    // tests count on this: t_id > 10 matches exactly 90 of the 100 rows.
    World()
        : MainWindowWorld({"create table t(id integer primary key, name text)",
                           "with recursive g(n) as (select 1 union all select n + 1 from g where "
                           "n < 100) insert into t select n, 'n' || n from g",
                           "create table u(id integer, t_id integer)",
                           "insert into u select id, id from t"})
    {}
    TSQLForm *editor(const QString &text, const QString &profile = "Shop")
    {
        TSQLForm *e = form->NewSQL();
        e->GSQL()->setText(text);
        e->selectProfile(profile);
        return e;
    }
    int count(const QString &table)
    {
        // The count is taken over a connection of its own, so it tells what the database holds as
        // seen from outside the editor's session.
        DbConnection db(shopConnectionString());
        db.open();
        DbQuery q(db, "select count(*) from " + table);
        q.open();
        return q.value(0).toInt();
    }
};

QString pgConnectionString(const TestServers::ServerLogin &pg)
{
    // Host and port are filled one by one, which leaves %3 to %5 for the last call. That call
    // replaces its three values in a single pass, so a password containing something like %4 is
    // not itself expanded.
    return QString("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4;"
                   "Password=%5;")
        .arg(pg.host)
        .arg(pg.port)
        .arg(pg.database, pg.user, pg.password);
}

// Places the caret at the first character of `text` in the editor.
void caretAt(TSQLForm *e, const QString &text)
{
    // indexOf() counts UTF-16 units while Scintilla positions count bytes, so the text up to the
    // match must be plain ASCII for the two to agree. The first match is taken. The function
    // returns void because QVERIFY leaves it with a plain return.
    const int at = e->GSQL()->text().indexOf(text);
    QVERIFY(at >= 0);
    int line = 0, index = 0;
    e->GSQL()->lineIndexFromPosition(at, &line, &index);
    e->GSQL()->setCursorPosition(line, index);
}

// How many distinct colours an image holds (up to `enough`).
int colours(const QImage &image, int enough = 50)
{
    // Looking at every second pixel in both directions and stopping at `enough` keeps this quick;
    // a result equal to `enough` means at least that many.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            seen.insert(image.pixel(x, y));
            if (seen.size() >= enough)
                return int(seen.size());
        }
    }
    return int(seen.size());
}
} // namespace

class TestPlanView : public QObject
{
    Q_OBJECT
private slots:
    // Explain reads the plan of the statement at the caret and draws it: one box per node,
    // the same nodes in the tree table; a click on a box chooses it in both and shows its
    // fields; the raw text is copied as it is.
    void explainShowsGraph()
    {
        World w;
        TSQLForm *e = w.editor("select * from t;\n"
                               "select t.name from t join u on u.t_id = t.id where u.t_id = 7;\n");
        // The caret is put inside the second statement, not at its start, to show that Explain
        // finds the bounds of the statement around it and leaves out the first one and the
        // semicolon.
        caretAt(e, "join u");
        e->command("Explain")->trigger();
        QVERIFY(e->waitForRun());
        TPlanView *view = e->planView();
        QVERIFY2(view, qPrintable(w.env.interaction.texts().join('\n')));
        QCOMPARE(e->Grids()->currentWidget(), view);
        const QueryPlan *plan = view->current();
        QVERIFY(plan->statement.startsWith("select t.name from t join u"));
        QVERIFY(!plan->statement.contains(';'));
        // The reader's own root, then one node for each of the two tables.
        QCOMPARE(plan->nodes.size(), size_t(3));
        // SQLite reads t by the key the condition gives it (t.id = u.t_id = 7), then scans u.
        QCOMPARE(plan->nodes[1].title(), QString("SEARCH on t using INTEGER PRIMARY KEY"));
        QCOMPARE(plan->nodes[2].title(), QString("SCAN on u"));

        PlanPanel *panel = view->currentPanel();
        PlanGraph *graph = panel->graph();
        QCOMPARE(graph->nodeItemCount(), 3);
        // The scene may hold other items besides the boxes. Only a box carries a value under key
        // 0, so counting those values counts the boxes.
        int boxes = 0;
        for (QGraphicsItem *item : graph->scene()->items())
            boxes += item->data(0).isValid() ? 1 : 0;
        QCOMPARE(boxes, 3);
        // The boxes are drawn: the graph's picture holds the frames and texts.
        view->resize(900, 600);
        QApplication::processEvents();
        const QImage shot = graph->grab().toImage();
        QVERIFY(colours(shot) > 10);
        QCOMPARE(panel->table()->topLevelItemCount(), 1);
        QCOMPARE(panel->table()->topLevelItem(0)->childCount(), 2);

        // nodeRect() is in scene coordinates, while the click needs those of the viewport, which
        // is the widget that receives a graphics view's mouse events. Node 2 is the scan of u.
        const QPoint at = graph->mapFromScene(graph->nodeRect(2).center());
        QTest::mouseClick(graph->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(graph->selectedNode(), 2);
        QCOMPARE(panel->table()->currentItem()->data(0, Qt::UserRole).toInt(), 2);
        QStringList fields;
        for (int i = 0; i < panel->details()->topLevelItemCount(); ++i)
            fields << panel->details()->topLevelItem(i)->text(0) + "="
                          + panel->details()->topLevelItem(i)->text(1);
        QVERIFY2(fields.contains("Object=u"), qPrintable(fields.join(' ')));
        QVERIFY(fields.contains("detail=SCAN u"));
        // Choosing in the table chooses in the graph.
        panel->table()->setCurrentItem(panel->table()->topLevelItem(0)->child(0));
        QCOMPARE(graph->selectedNode(), 1);

        QCOMPARE(panel->rawText()->toPlainText(), plan->raw);
        // What is copied depends on the page in front: the tree text here, and the database's own
        // text once the raw page has been made current below. That text keeps SQLite's
        // id|parent|detail lines.
        view->copyAction()->trigger();
        QVERIFY(w.env.platform.clipboard.contains("-> SCAN on u"));
        panel->pages()->setCurrentWidget(panel->rawText());
        view->copyAction()->trigger();
        QCOMPARE(w.env.platform.clipboard, plan->raw);
        QVERIFY(plan->raw.contains("|SCAN u\n"));
    }

    // The commands have keys no other command of the window uses, and stand in the toolbar.
    void commandsAndKeys()
    {
        World w;
        TSQLForm *e = w.editor("select 1");
        const QList<QAction *> all = w.form->findChildren<QAction *>();
        for (const char *name : {"Explain", "ExplainAnalyze"}) {
            QAction *a = e->command(name);
            QVERIFY(a);
            // This must come before the comparison below: two actions without a key have equal,
            // empty shortcuts, so an empty one here would seem to clash with each action that has
            // none.
            QVERIFY(!a->shortcut().isEmpty());
            QVERIFY(e->findChild<QToolBar *>("EditorTools")->actions().contains(a));
            for (QAction *other : all) {
                if (other != a && other->shortcut() == a->shortcut())
                    QFAIL(qPrintable(other->objectName() + " has the key of " + name));
            }
        }
        QCOMPARE(e->command("Explain")->shortcut(), QKeySequence("Ctrl+F8"));
        QCOMPARE(e->command("ExplainAnalyze")->shortcut(), QKeySequence("Ctrl+Shift+F8"));
    }

    // Analyze of a DELETE asks first, No by default; No runs nothing, Yes measures it and
    // rolls it back.
    void analyzeDeleteAsks_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void analyzeDeleteAsks()
    {
        QFETCH(bool, answer);
        World w;
        TSQLForm *e = w.editor("delete from u where t_id > 10");
        // The answer has to be queued before the command is triggered, since the question comes up
        // during the run.
        w.env.interaction.queue(answer);
        e->command("ExplainAnalyze")->trigger();
        QVERIFY(e->waitForRun());
        QCOMPARE(w.env.interaction.prompts().size(), size_t(1));
        QCOMPARE(w.env.interaction.prompts().front().kind, QString("confirm"));
        QVERIFY(w.env.interaction.prompts().front().defaultNo);
        QCOMPARE(e->planView() != nullptr, answer);
        if (answer) {
            QVERIFY(e->planView()->current()->analyzed);
            // The delete really ran: u holds t_id 1 to 100, and 11 to 100 are the 90 rows it met.
            QCOMPARE(e->planView()->current()->nodes.front().actualRows, std::optional<double>(90));
        }
        // The count must be 100 for either answer. Taken from another connection, it would not
        // show a delete that is still uncommitted, so the next line also checks that no
        // transaction was left open.
        QCOMPARE(w.count("u"), 100);
        QVERIFY(!e->transactionOpen());
    }

    // What cannot be explained says why; nothing is shown.
    void refusedWithReason_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("analyze");
        QTest::addColumn<QString>("reason");
        QTest::newRow("VACUUM") << "vacuum" << true << "VACUUM cannot run inside a transaction";
        QTest::newRow("two statements, selected")
            << "select 1; select 2" << false << "the text holds 2";
        QTest::newRow("empty") << "  -- nothing\n" << false << "no statement";
    }
    void refusedWithReason()
    {
        QFETCH(QString, sql);
        QFETCH(bool, analyze);
        QFETCH(QString, reason);
        World w;
        TSQLForm *e = w.editor(sql);
        // With a selection the whole selected text is explained. Without it, "select 1; select 2"
        // would come down to the one statement at the caret and would not be refused.
        e->GSQL()->selectAll();
        e->command(analyze ? "ExplainAnalyze" : "Explain")->trigger();
        QVERIFY(e->waitForRun());
        QVERIFY(!e->planView());
        const QStringList messages = w.env.interaction.texts("message");
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.front().contains(reason), qPrintable(messages.front()));
    }

    // Pin the plan, create the index, explain again: the two plans stand side by side and
    // the scan that became an index scan is reported, with the totals before and after.
    void compareAfterCreateIndex()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        const QString cs = pgConnectionString(*pg);
        MainWindowWorld m({}, [&cs](TestEnv &env) {
            MainWindowWorld::addProfile(env, "Pg", cs, "PostgreSQL.scm");
        });
        DbConnection admin(cs);
        admin.open();
        admin.execute("drop table if exists pv_b");
        admin.execute("create table pv_b as select g as id, g % 100 as v from "
                      "generate_series(1, 20000) g");
        // Statistics tell the planner that id = 42 matches about one row in 20000, so it takes a
        // plain index scan once the index exists. Without them it would guess the row count and
        // might choose another kind of scan than the one expected below.
        admin.execute("analyze pv_b");
        // Runs on each way out, a failed check included, and before `admin` is destroyed, as it is
        // declared later. The drop waits for locks of other sessions, so an explain must not leave
        // its transaction open.
        const auto drop = qScopeGuard([&] { admin.execute("drop table pv_b"); });
        TSQLForm *e = m.form->NewSQL();
        QVERIFY(e->selectProfile("Pg"));
        e->GSQL()->setText("select * from pv_b where id = 42");
        e->command("Explain")->trigger();
        QVERIFY(e->waitForRun());
        TPlanView *view = e->planView();
        QVERIFY(view);
        // isVisibleTo() tells whether the panel would show if the view did, so the check holds
        // even when the view itself is not on the screen.
        QVERIFY(!view->pinnedPanel()->isVisibleTo(view));
        view->pinAction()->trigger();
        QVERIFY(view->pinned());
        admin.execute("create index pv_bid on pv_b (id)");
        e->command("Explain")->trigger();
        QVERIFY(e->waitForRun());
        QVERIFY(view->diff().has_value());
        QVERIFY(view->pinnedPanel()->isVisibleTo(view));
        QStringList changes;
        for (int i = 0; i < view->changes()->count(); ++i)
            changes << view->changes()->item(i)->text();
        QVERIFY2(changes.join('\n').contains("Seq Scan on pv_b -> Index Scan on pv_b using pv_bid"),
                 qPrintable(changes.join('\n')));
        QVERIFY2(view->totals()->text().contains("cost "), qPrintable(view->totals()->text()));
        // The marks follow the node order, and the scan is the root of the pinned plan, so the
        // first mark is the one for the changed scan.
        QCOMPARE(view->pinnedPanel()->graph()->marks().front(), PlanDiff::Kind::Changed);
        // Choosing the change chooses the node on both sides.
        view->changes()->setCurrentRow(0);
        QVERIFY(view->currentPanel()->selectedNode() >= 0);
        QVERIFY(view->pinnedPanel()->selectedNode() >= 0);
    }

    // Stop ends a long analyze; a connection lost during analyze says the transaction is lost.
    void stopAndLostConnection()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        const QString cs = pgConnectionString(*pg);
        MainWindowWorld m({}, [&cs](TestEnv &env) {
            MainWindowWorld::addProfile(env, "Pg", cs, "PostgreSQL.scm");
        });
        DbConnection admin(cs);
        admin.open();
        TSQLForm *e = m.form->NewSQL();
        QVERIFY(e->selectProfile("Pg"));
        const auto waitForSleep = [&admin](const QString &marker) {
            for (int i = 0; i < 200; ++i) {
                // The query's own text contains the marker, so its own session must be excluded or
                // the first try would always succeed. Up to 200 tries with 50 ms between them
                // allow about 10 seconds, and qWait() keeps events running meanwhile.
                DbQuery q(admin,
                          "select count(*) from pg_stat_activity where query like '%" + marker
                              + "%' and pid <> pg_backend_pid()");
                q.open();
                if (q.value(0).toInt() > 0)
                    return true;
                QTest::qWait(50);
            }
            return false;
        };

        // The literal is the marker to look for. The 30-second sleep outlasts the polling, so the
        // statement is still running when Stop arrives; stopping before it had started would test
        // something else.
        e->GSQL()->setText("select pg_sleep(30), 'pv_stop'");
        e->command("ExplainAnalyze")->trigger();
        QVERIFY(waitForSleep("pv_stop"));
        e->Stop();
        QVERIFY(e->waitForRun(20000));
        QStringList messages = m.env.interaction.texts("message");
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.front().contains("cancel"), qPrintable(messages.front()));
        QVERIFY(!e->planView());

        // Clears the message of the stopped run, so that the exact comparison further down sees
        // only what the lost connection reports.
        m.env.interaction.clearPrompts();
        // A marker of its own is needed: pg_stat_activity keeps showing the last query of an idle
        // session, so the old marker could match before this run has begun.
        e->GSQL()->setText("select pg_sleep(30), 'pv_lost'");
        e->command("ExplainAnalyze")->trigger();
        QVERIFY(waitForSleep("pv_lost"));
        // Here too the command's own text holds the marker; without the pid condition the
        // administrative session would end itself.
        admin.execute("select pg_terminate_backend(pid) from pg_stat_activity where query like "
                      "'%pv_lost%' and pid <> pg_backend_pid()");
        QVERIFY(e->waitForRun(20000));
        messages = m.env.interaction.texts("message");
        QCOMPARE(messages,
                 QStringList{"The connection was lost; the open transaction was rolled "
                             "back by the server"});
        // The next plan opens a new session.
        e->GSQL()->setText("select 1");
        e->command("Explain")->trigger();
        QVERIFY(e->waitForRun());
        QVERIFY(e->planView());
    }

    // A pinned plan is compared with the plans shown after it, of the same statement only; an
    // unchanged plan says that nothing changed.
    void pinCompares()
    {
        // Builds an analyzed-free plan of one node. The parent -1 makes the node the root, and
        // finish() comes after the last add().
        const auto scanPlan = [](const QString &statement, const QString &op) {
            QueryPlan plan;
            plan.statement = statement;
            plan.raw = op;
            PlanNode n;
            n.operation = op;
            n.object = "t";
            n.estimatedRows = 10;
            plan.add(n, -1);
            plan.finish();
            return plan;
        };
        TPlanView view;
        QVERIFY(!view.pinAction()->isEnabled());
        view.showPlan(scanPlan("select * from t", "Seq Scan"));
        view.pinAction()->trigger();
        QVERIFY(view.pinned());
        QVERIFY(!view.diff());
        QCOMPARE(view.totals()->text(),
                 QString("Plan pinned: explain the statement again to compare."));
        // A line break, extra spaces and a closing semicolon do not make it another statement. The
        // diff is therefore present but empty, unlike the absent diff for a different statement
        // below.
        view.showPlan(scanPlan("select *\n  from t;", "Seq Scan"));
        QVERIFY(view.diff());
        QVERIFY(view.diff()->changes.empty());
        QVERIFY2(view.totals()->text().endsWith("no node changed"),
                 qPrintable(view.totals()->text()));
        view.showPlan(scanPlan("select * from u", "Seq Scan"));
        QVERIFY(!view.diff());
        QCOMPARE(view.totals()->text(),
                 QString("The pinned plan is of another statement: no comparison."));
        // The plan of the other statement did not replace the pinned one, so going back to the
        // first statement compares again with the Seq Scan pinned at the start.
        view.showPlan(scanPlan("select * from t", "Index Scan"));
        QCOMPARE(view.changes()->count(), 1);
        QCOMPARE(view.changes()->item(0)->text(),
                 QString("Index Scan on t: Seq Scan on t -> Index Scan on t"));
        view.pinAction()->trigger(); // unpins
        QVERIFY(!view.pinned());
        QVERIFY(!view.changes()->isVisibleTo(&view));
    }

    // Light and dark palettes: the boxes take the palette's base colour and the text its
    // text colour, so both read.
    void lightAndDarkLooks_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("dark") << QColor(0x20, 0x20, 0x20) << QColor(0xee, 0xee, 0xee);
    }
    void lightAndDarkLooks()
    {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        TPlanView view;
        QPalette pal = view.palette();
        pal.setColor(QPalette::Base, base);
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::Window,
                     base.lightness() > 128 ? QColor(0xf0, 0xf0, 0xf0) : QColor(0x30, 0x30, 0x30));
        view.setPalette(pal);
        QueryPlan plan;
        plan.source = QueryPlan::Source::SQLite;
        PlanNode root;
        root.operation = "QUERY PLAN";
        plan.add(root, -1);
        PlanNode scan;
        scan.operation = "SCAN";
        scan.object = "t";
        plan.add(scan, 0);
        plan.finish();
        view.showPlan(plan);
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PlanGraph *graph = view.currentPanel()->graph();
        // Mapped only after the window is exposed and has its final size. The grab below leaves
        // out 6 pixels on each side, so the frame does not count as fill or text.
        const QRect box = graph->mapFromScene(graph->nodeRect(1)).boundingRect();
        const QImage shot = graph->viewport()->grab(box.adjusted(6, 6, -6, -6)).toImage();
        // Pixels are judged by lightness. With the dark palette, 13 to 51 counts as base (32) and
        // 179 to 255 as text (238); with the light one, 236 to 255 and 0 to 59. The ranges do not
        // meet, so no pixel counts twice. The text range is wider because the smoothed edges of
        // letters blend into the fill.
        int baseLike = 0, textLike = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                baseLike += qAbs(c.lightness() - base.lightness()) < 20;
                textLike += qAbs(c.lightness() - text.lightness()) < 60;
            }
        }
        QVERIFY(baseLike > shot.width() * shot.height() / 2);
        QVERIFY2(textLike > 20, qPrintable(QString::number(textLike)));
    }
};

// Widgets need a QApplication, which this main creates, unlike the guiless one.
QTEST_MAIN(TestPlanView)
#include "tst_planview.moc"
