// The keys of the program's commands: wherever the keyboard focus is, in whichever window, no
// two commands answer the same key, and the commands keep their keys in an SQL editor.
#include "MainWindowWorld.h"
#include "connections/DbQuery.h"
#include "frame/MainForm.h"
#include "sql/SqlForm.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
const QStringList kShop{"create table item (id integer primary key, name text)",
                        "insert into item values (1, 'pen'), (2, 'ink')"};

// Qt's rule for a shortcut of `context` attached to `w`, with the focus on `focus`.
bool widgetAnswers(Qt::ShortcutContext context, QWidget *w, QWidget *focus)
{
    if (!w->isVisible() || !w->isEnabled())
        return false;
    switch (context) {
    case Qt::ApplicationShortcut:
        return true;
    case Qt::WidgetShortcut:
        return w == focus;
    case Qt::WidgetWithChildrenShortcut: {
        QWidget *t = focus;
        while (t && t != w
               && (t->windowType() == Qt::Widget || t->windowType() == Qt::Popup
                   || t->windowType() == Qt::SubWindow))
            t = t->parentWidget();
        return t == w;
    }
    case Qt::WindowShortcut:
        return w->window() == focus->window();
    }
    return false;
}

// An action answers through any widget it is on; an action in a menu through the menu's own
// place (the menu bar, an outer menu).
bool actionAnswers(const QAction *a, Qt::ShortcutContext context, QWidget *focus, int depth = 0)
{
    if (depth > 8)
        return false;
    for (QObject *o : a->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(o)) {
            if (actionAnswers(menu->menuAction(), context, focus, depth + 1))
                return true;
        } else if (auto *w = qobject_cast<QWidget *>(o)) {
            if (widgetAnswers(context, w, focus))
                return true;
        }
    }
    return false;
}

QString describe(const QObject *o)
{
    QStringList path;
    for (; o; o = o->parent()) {
        if (!o->objectName().isEmpty())
            path.prepend(o->objectName());
        if (o->isWidgetType() && static_cast<const QWidget *>(o)->isWindow())
            break;
    }
    return path.join('/');
}

QString commandName(const QAction *a)
{
    const QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
    return name + " (" + describe(a->parent()) + ")";
}

// Every key that reaches a command with the focus where it is now: the commands that answer
// it by Qt's rules, and the keys the text component with the focus keeps for itself.
QMultiMap<int, QString> liveKeys()
{
    QMultiMap<int, QString> live;
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return live;
    QSet<const QAction *> seen;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<QAction *> actions = top->findChildren<QAction *>();
        actions += top->actions();
        for (QAction *a : actions) {
            if (seen.contains(a) || !a->isEnabled() || !a->isVisible() || a->shortcuts().isEmpty())
                continue;
            seen.insert(a);
            if (!actionAnswers(a, a->shortcutContext(), focus))
                continue;
            for (const QKeySequence &key : a->shortcuts())
                live.insert(key[0].toCombined(), commandName(a));
        }
    }
    if (auto *text = qobject_cast<QsciScintilla *>(focus)) {
        for (QsciCommand *c : text->standardCommands()->commands()) {
            for (int key : {c->key(), c->alternateKey()}) {
                if (key != 0)
                    live.insert(key, "text component: " + c->description());
            }
        }
    }
    return live;
}

// Puts the focus on every control of `window` that takes it and records each key that more
// than one command answers there.
void checkFocusPlaces(QWidget *window, QMap<QString, QString> &clashes)
{
    QList<QWidget *> places = window->findChildren<QWidget *>();
    places.prepend(window);
    for (const QPointer<QWidget> place : places) {
        if (!place || !place->isVisible() || !place->isEnabled()
            || place->focusPolicy() == Qt::NoFocus || place->window() != window)
            continue;
        place->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents(); // the reactions to the focus move
        if (QApplication::focusWidget() != place)
            continue;
        const QMultiMap<int, QString> live = liveKeys();
        for (int key : live.uniqueKeys()) {
            QStringList who = live.values(key);
            who.removeDuplicates();
            if (who.size() > 1) {
                who.sort();
                const QString clash = QKeySequence(key).toString() + ": " + who.join(", ");
                if (!clashes.contains(clash))
                    clashes.insert(clash, describe(place));
            }
        }
    }
}

// Every page of every tab area in turn in front (hidden tool windows shown), each time with
// every focus place checked.
void walkWindow(QWidget *window, QMap<QString, QString> &clashes)
{
    if (!window->isVisible())
        window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        clashes.insert(describe(window) + " never became active: not walked", QString());
        return;
    }
    checkFocusPlaces(window, clashes);
    for (const QPointer<QTabWidget> tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs || !tabs->isVisible())
            continue;
        const int kept = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setTabVisible(i, true);
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            checkFocusPlaces(window, clashes);
        }
        if (tabs)
            tabs->setCurrentIndex(kept);
    }
}

bool hasKeys(const QWidget *window)
{
    for (const QAction *a : window->findChildren<QAction *>()) {
        if (!a->shortcuts().isEmpty())
            return true;
    }
    return false;
}

void menuActions(const QList<QAction *> &actions, QSet<const QAction *> &out)
{
    for (QAction *a : actions) {
        out.insert(a);
        if (a->menu())
            menuActions(a->menu()->actions(), out);
    }
}

// A main window with what a day's work opens: a connected connection center, an editor that
// ran a query (a result page and the messages), a table window, and every side window.
struct Workday : MainWindowWorld
{
    TSQLForm *editor = nullptr;
    TTblForm *table = nullptr;

    Workday()
        : MainWindowWorld(kShop)
    {
        form->connectionCenter()->OpenConnection("Shop");
        editor = form->NewSQL();
        editor->selectProfile("Shop");
        editor->GSQL()->setText("select * from item");
        editor->SmartExecExecute();
        editor->waitForRun();
        table = form->CreateNewTableForm("item", "Shop");
        // The windows made on first use.
        form->PageBin->setCurrentWidget(editor);
        for (const char *name : {"ShowSQLMap", "NoteShow", "PluginsForm"}) {
            if (QAction *a = form->action(name))
                a->trigger();
        }
        form->unitForm();
        form->scriptTester();
        form->paramForm();
        env.interaction.clearPrompts();
    }
};
} // namespace

class TestKeys : public QObject
{
    Q_OBJECT
private slots:
    // Every window of the program, every page of its tab areas in front, the focus on every
    // control: no key is answered by two commands (nor by a command and the text component,
    // which would keep it).
    void noKeyAnswersTwoCommands()
    {
        Workday w;
        QVERIFY(w.editor->Grids()->count() >= 2);
        QVERIFY(w.table);
        QMap<QString, QString> clashes;
        walkWindow(w.form.get(), clashes);
        QStringList walked;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top == w.form.get() || !top->isWindow() || qobject_cast<QMenu *>(top)
                || !hasKeys(top))
                continue;
            const bool wasVisible = top->isVisible();
            walkWindow(top, clashes);
            walked << top->metaObject()->className();
            if (!wasVisible)
                top->hide();
        }
        QVERIFY2(walked.contains("TUnitForm"), qPrintable(walked.join(", ")));
        QStringList list;
        for (auto it = clashes.cbegin(); it != clashes.cend(); ++it)
            list << it.key() + " (focus on " + it.value().section('/', -3) + ")";
        QVERIFY2(list.isEmpty(), qPrintable("\n" + list.join('\n')));
    }

    // A command of the main window that has a key can be found in its menus.
    void keyedCommandsAreInMenus()
    {
        Workday w;
        QSet<const QAction *> inMenus;
        menuActions(w.form->menuBar()->actions(), inMenus);
        QStringList missing;
        for (QAction *a : w.form->actions()) {
            if (!a->shortcuts().isEmpty() && !inMenus.contains(a))
                missing << a->objectName() + " " + a->shortcut().toString();
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        auto *tools = w.form->menuBar()->findChild<QMenu *>("mnuTools");
        QVERIFY(tools);
        QVERIFY(tools->actions().contains(w.form->action("UnitTesting")));
        QVERIFY(tools->actions().contains(w.form->action("ShowSQLMap")));
    }

    // Real key presses in an SQL editor reach the main window's commands, the windows that
    // open by a key among them.
    void windowKeysWorkInTheEditor_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog"); // the window it opens
        QTest::newRow("unit tests") << QKeySequence("Ctrl+Shift+U") << "UnitTesting"
                                    << "UnitForm";
        QTest::newRow("SQL map") << QKeySequence("Ctrl+Alt+M") << "ShowSQLMap" << QString();
        QTest::newRow("menu hotkeys") << QKeySequence("Ctrl+Alt+Z") << "ShowHotKey"
                                      << "ShotForm";
        QTest::newRow("open script") << QKeySequence("Ctrl+L") << "LoadSQL" << QString();
        QTest::newRow("ODBC") << QKeySequence("Ctrl+Shift+O") << "LOADODBC" << QString();
    }
    void windowKeysWorkInTheEditor()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        Workday w;
        QAction *a = w.form->action(command);
        QVERIFY(a);
        QCOMPARE(a->shortcut(), key);
        QSignalSpy triggered(a, &QAction::triggered);
        w.form->PageBin->setCurrentWidget(w.editor);
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.editor->GSQL()->setFocus();
        QTRY_VERIFY(w.editor->GSQL()->hasFocus());
        const QString before = w.editor->GSQL()->text();
        QTest::keySequence(w.editor->GSQL(), key);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(w.editor->GSQL()->text(), before); // the text component did nothing with it
        if (!dialog.isEmpty()) {
            QVERIFY(!w.env.interaction.prompts().empty());
            QCOMPARE(w.env.interaction.prompts().back().text, dialog);
        }
    }

    // Ctrl+F5 in the editor runs each statement; the connection list refreshes by a key of
    // its own.
    void ctrlF5RunsEachStatement()
    {
        Workday w;
        QVERIFY(w.form->connectionCenter()->command("RefreshConnectionList")->shortcut()
                != QKeySequence("Ctrl+F5"));
        QCOMPARE(w.editor->command("ExecEach")->shortcut(), QKeySequence("Ctrl+F5"));
        w.form->PageBin->setCurrentWidget(w.editor);
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.editor->GSQL()->setText("insert into item values (3, 'cup');\n"
                                  "insert into item values (4, 'mug');\n");
        w.editor->GSQL()->setFocus();
        QTRY_VERIFY(w.editor->GSQL()->hasFocus());
        QTest::keyClick(w.editor->GSQL(), Qt::Key_F5, Qt::ControlModifier);
        QVERIFY(w.editor->waitForRun());
        DbConnection db(w.shopConnectionString());
        db.open();
        DbQuery q(db, "select count(*) from item");
        q.open();
        QCOMPARE(q.value(0).toInt(), 4);
    }
};

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
