// The pages of the main window and the result pages of an editor, worked with real clicks and
// key presses: closing, pinning, replacing by the next run, switching and reaching every page.
#include "MainWindowWorld.h"
#include "frame/MainForm.h"
#include "sql/ExForm.h"
#include "sql/ResultTabs.h"
#include "sql/RunReport.h"
#include "sql/SqlForm.h"
#include "tables/TblForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
const QStringList kShop{"create table item (id integer primary key, name text)",
                        "insert into item values (1, 'pen'), (2, 'ink')"};

QList<QPointer<TExForm>> results(TSQLForm *editor)
{
    QList<QPointer<TExForm>> out;
    for (int i = 0; i < editor->Grids()->count(); ++i) {
        if (auto *r = qobject_cast<TExForm *>(editor->Grids()->widget(i)))
            out << r;
    }
    return out;
}

// Lets destroyed pages go.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct World : MainWindowWorld
{
    World()
        : MainWindowWorld(kShop)
    {
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("the main window did not become active");
    }
    TSQLForm *editor(const QString &text)
    {
        TSQLForm *e = form->NewSQL();
        e->selectProfile("Shop");
        e->GSQL()->setText(text);
        return e;
    }
    // Execute by its key, as a user runs the script.
    static void runByKey(TSQLForm *e)
    {
        e->GSQL()->setFocus();
        QTRY_VERIFY(e->GSQL()->hasFocus());
        QTest::keyClick(e->GSQL(), Qt::Key_F5);
        QVERIFY(e->waitForRun());
        QCoreApplication::processEvents();
    }
};
} // namespace

class TestPages : public QObject
{
    Q_OBJECT
private slots:
    // Three runs of a script leave the result pages of the last run (and the messages); the
    // pages of the earlier runs are destroyed with their rows. A pinned page stays.
    void newRunReplacesTheResults()
    {
        World w;
        TSQLForm *e = w.editor("select id from item;\nselect name from item;\n");
        World::runByKey(e);
        const QList<QPointer<TExForm>> first = results(e);
        QCOMPARE(first.size(), 2);
        World::runByKey(e);
        World::runByKey(e);
        settle();
        const QList<QPointer<TExForm>> last = results(e);
        QCOMPARE(last.size(), 2);
        for (const auto &gone : first)
            QVERIFY(gone.isNull());
        QVERIFY(e->runReport());
        QCOMPARE(e->Grids()->count(), 3); // the messages and the last run's two results
        QCOMPARE(e->Grids()->tabText(e->Grids()->indexOf(last[0])), QString("Result :: 2 rows"));

        // Pinned, a result outlives the next run.
        e->Grids()->setCurrentWidget(last[1]);
        QAction *pin = e->command("PinResult");
        QVERIFY(pin);
        pin->trigger();
        QVERIFY(ResultTabs::pinned(last[1]));
        World::runByKey(e);
        settle();
        QVERIFY(last[0].isNull());
        QVERIFY(!last[1].isNull());
        QCOMPARE(results(e).size(), 3);
        // Unpinned, the next run replaces it too.
        e->Grids()->setCurrentWidget(last[1]);
        pin->trigger();
        QVERIFY(!ResultTabs::pinned(last[1]));
        World::runByKey(e);
        settle();
        QVERIFY(last[1].isNull());
        QCOMPARE(results(e).size(), 2);
    }

    // Every result page closes by its button, a middle click, "close" in its menu and Ctrl+W
    // inside it; closing destroys the page and its rows.
    void resultPageCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "button";
        QTest::newRow("middle click") << "middle";
        QTest::newRow("menu") << "menu";
        QTest::newRow("Ctrl+W in the grid") << "key";
    }
    void resultPageCloses()
    {
        QFETCH(QString, how);
        World w;
        TSQLForm *e = w.editor("select * from item");
        World::runByKey(e);
        QList<QPointer<TExForm>> shown = results(e);
        QCOMPARE(shown.size(), 1);
        QPointer<TExForm> result = shown.front();
        QPointer<QAbstractItemModel> rows = result->findChild<QTableView *>()->model();
        QVERIFY(rows);
        QTabWidget *grids = e->Grids();
        QTabBar *bar = grids->tabBar();
        const int at = grids->indexOf(result);
        grids->setCurrentIndex(at);
        if (how == "button") {
            QWidget *button = bar->tabButton(at, QTabBar::RightSide);
            if (!button)
                button = bar->tabButton(at, QTabBar::LeftSide);
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (how == "middle") {
            QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(at).center());
        } else if (how == "menu") {
            QAction *close = e->command("CloseResult");
            QCOMPARE(close->text(), QString("close"));
            close->trigger();
        } else {
            QTableView *grid = result->findChild<QTableView *>();
            grid->setFocus();
            QTRY_VERIFY(grid->hasFocus());
            QTest::keyClick(grid, Qt::Key_W, Qt::ControlModifier);
        }
        QCOMPARE(grids->indexOf(result), -1);
        settle();
        QVERIFY(result.isNull());
        QVERIFY(rows.isNull());
        // The messages page closes the same way and comes back with the next run.
        QVERIFY(e->runReport());
        grids->setCurrentWidget(e->runReport());
        e->command("CloseResult")->trigger();
        settle();
        QVERIFY(!e->runReport());
        World::runByKey(e);
        QVERIFY(e->runReport());
        QCOMPARE(results(e).size(), 1);
    }

    // Ctrl+W in the text of the editor is not "close": it closes no result page.
    void ctrlWInTheTextKeepsTheResults()
    {
        World w;
        TSQLForm *e = w.editor("select * from item");
        World::runByKey(e);
        QCOMPARE(results(e).size(), 1);
        QTest::keyClick(e->GSQL(), Qt::Key_W, Qt::ControlModifier);
        settle();
        QCOMPARE(results(e).size(), 1);
    }

    // Editor and table pages close by their tab's button and by a middle click.
    void pagesCloseFromTheirTab_data()
    {
        QTest::addColumn<bool>("middle");
        QTest::newRow("close button") << false;
        QTest::newRow("middle click") << true;
    }
    void pagesCloseFromTheirTab()
    {
        QFETCH(bool, middle);
        World w;
        QPointer<TSQLForm> kept = w.editor("select 1");
        QPointer<TSQLForm> closed = w.editor("select 2");
        QPointer<TTblForm> table = w.form->CreateNewTableForm("item", "Shop");
        QVERIFY(table);
        QTabBar *bar = w.form->PageBin->tabBar();
        for (QWidget *page :
             {static_cast<QWidget *>(closed.data()), static_cast<QWidget *>(table.data())}) {
            const int at = w.form->PageBin->indexOf(page);
            QVERIFY(at >= 0);
            // The unsaved script is asked about, as every close of an editor asks.
            if (page == closed)
                w.env.interaction.queue(QVariant::fromValue(Interaction::Answer::No));
            if (middle) {
                QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(at).center());
            } else {
                QWidget *button = bar->tabButton(at, QTabBar::RightSide);
                if (!button)
                    button = bar->tabButton(at, QTabBar::LeftSide);
                QVERIFY(button);
                w.form->PageBin->setCurrentIndex(at); // in view
                QTest::mouseClick(button, Qt::LeftButton);
            }
            QCOMPARE(w.form->PageBin->indexOf(page), -1);
        }
        QCOMPARE(w.env.interaction.texts("ask").size(), 1);
        settle();
        QVERIFY(closed.isNull());
        QVERIFY(table.isNull());
        QVERIFY(!kept.isNull());
        QVERIFY(w.form->PageBin->indexOf(kept) >= 0);
    }

    // Ctrl+Tab / Ctrl+PgDn bring the next page to the front, Ctrl+Shift+Tab / Ctrl+PgUp the
    // previous one, round at the ends, from an editor's text and from a table window's grid;
    // the page brought to the front has the keyboard.
    void keysSwitchPages_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("fromTable");
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << 1 << false;
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << ctrlShift << -1 << false;
        QTest::newRow("Ctrl+PgDn") << int(Qt::Key_PageDown) << ctrl << 1 << false;
        QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << ctrl << -1 << false;
        QTest::newRow("Ctrl+Tab in a table window") << int(Qt::Key_Tab) << ctrl << 1 << true;
        QTest::newRow("Ctrl+PgUp in a table window") << int(Qt::Key_PageUp) << ctrl << -1 << true;
    }
    void keysSwitchPages()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, step);
        QFETCH(bool, fromTable);
        World w;
        QList<QWidget *> pages;
        pages << w.editor("select 1") << w.editor("select 2");
        pages << w.form->CreateNewTableForm("item", "Shop");
        QTabWidget *bin = w.form->PageBin;
        QWidget *start = fromTable ? pages[2] : pages[1];
        bin->setCurrentWidget(start);
        QWidget *focus = fromTable ? static_cast<QWidget *>(static_cast<TTblForm *>(start)->DGrid())
                                   : static_cast<TSQLForm *>(start)->GSQL();
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        const int from = bin->currentIndex();
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const int expected = (from + step + bin->count()) % bin->count();
        QCOMPARE(bin->currentIndex(), expected);
        QWidget *now = bin->currentWidget();
        QTRY_VERIFY(now->isAncestorOf(QApplication::focusWidget()));
        // Once more the same way.
        QTest::keyClick(
            QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(bin->currentIndex(), (expected + step + bin->count()) % bin->count());
    }

    // With more pages than the tabs can show, the scroll arrows move the tabs and the list of
    // open pages beside them names every page and brings the chosen one to the front.
    void everyPageIsReachable()
    {
        World w;
        w.form->resize(700, 500);
        QList<QPointer<TSQLForm>> editors;
        for (int i = 0; i < 30; ++i)
            editors << w.editor(QString("select %1").arg(i));
        QTabWidget *bin = w.form->PageBin;
        bin->setCurrentIndex(0);
        QTabBar *bar = bin->tabBar();
        QCoreApplication::processEvents();
        QAbstractButton *right = nullptr;
        for (auto *b : bar->findChildren<QAbstractButton *>()) {
            if (b->objectName() == "ScrollRightButton")
                right = b;
        }
        QVERIFY(right);
        QVERIFY(right->isVisible());
        QVERIFY(right->isEnabled());
        const int before = bar->tabRect(0).left();
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(right, Qt::LeftButton);
        QVERIFY2(bar->tabRect(0).left() < before,
                 qPrintable(QString("%1 -> %2").arg(before).arg(bar->tabRect(0).left())));

        auto *list = qobject_cast<QToolButton *>(bin->cornerWidget(Qt::TopRightCorner));
        QVERIFY(list && list->isVisible());
        QMenu *menu = list->menu();
        QVERIFY(menu);
        emit menu->aboutToShow();
        QList<QAction *> entries = menu->actions();
        QCOMPARE(entries.size(), bin->count());
        QCOMPARE(entries.last()->text(), bin->tabText(bin->count() - 1));
        QVERIFY(entries.first()->isChecked()); // the page in front
        entries.last()->trigger();
        QCOMPARE(bin->currentIndex(), bin->count() - 1);
        QTRY_VERIFY(editors.last()->GSQL()->hasFocus());
        // The same list is in the View menu.
        auto *view = w.form->menuBar()->findChild<QMenu *>("mnuView");
        QVERIFY(view->actions().contains(menu->menuAction()));
    }
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
