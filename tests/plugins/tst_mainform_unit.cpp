/*
 * Drives the main window through its named actions and checks which windows open, what they
 * compute and what they leave behind in the editor pages and tabs. The dialog tests queue a
 * handler first and trigger the action afterwards; the handler works the dialog from inside and
 * hands its findings out through captured locals, which are compared once the trigger has
 * returned. Where a test needs a database, it opens a connection through the connection center
 * beforehand, and the dialogs then work on that connection. The plug-in test instead prepares
 * files on disk before the window comes up and then follows the docked window through loading,
 * running and hiding.
 */
#include "../frame/MainWindowWorld.h"
#include "TestServers.h"
#include "plugins/PlugForm.h"
#include "plugins/PluginHost.h"
#include "sql/DAForm.h"
#include "sql/SqlForm.h"
#include "sql/UnitForm.h"
#include "support/Gradient.h"
#include "tree/ConnectionCenter.h"
#include "tree/LoginDialog.h"
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

// The unit test window, the script tester and the plug-in window in the main window.
class TstMainFormUnit : public QObject
{
    Q_OBJECT
private slots:
    void unitTestingNeedsTheConnectionCenter();
    void unitTestsRunOnTheCentersDatabase();
    void scriptTesterTakesTheEditorsProfile();
    void unitTestsUseTheLoginTypedAtThePrompt();
    void pluginWindowIsDockedWithItsButtons();
};

namespace {
// The two rows matter: the expected values "2" and "4/2" below rest on this row count.
const QStringList kShop{"create table item (id integer, name text)",
                        "insert into item values (1, 'pen'), (2, 'ink')"};
}

// The handler notes which kind of dialog came up and rejects it, so the test learns the outcome
// without filling anything in.
void TstMainFormUnit::unitTestingNeedsTheConnectionCenter()
{
    MainWindowWorld w(kShop);
    bool unitShown = false;
    // Queued before the trigger, because the dialog is answered while the action is still running.
    w.env.interaction.queueDialog([&](QDialog &d) {
        unitShown = qobject_cast<TUnitForm *>(&d) != nullptr;
        return int(QDialog::Rejected);
    });
    QAction *unit = w.form->action("UnitTesting");
    QVERIFY(unit);
    QCOMPARE(unit->text(), QStringLiteral("SQL Unit Testing"));
    QCOMPARE(unit->shortcut(), QKeySequence("Ctrl+Shift+U"));
    unit->trigger();
    // Not connected: the connection center's "Connect to database!" window instead.
    QVERIFY(!unitShown);
    // unitShown would also stay false if no dialog had opened at all; the last recorded prompt
    // shows that one did.
    QCOMPARE(w.env.interaction.prompts().back().kind, QStringLiteral("dialog"));
}

void TstMainFormUnit::unitTestsRunOnTheCentersDatabase()
{
    MainWindowWorld w(kShop);
    w.form->connectionCenter()->OpenConnection("Shop");
    QVERIFY(w.form->connectionCenter()->Selected.isOpen());
    QStringList results;
    QString copied;
    w.env.interaction.queueDialog([&](QDialog &d) {
        // QVERIFY and QCOMPARE return without a value on failure, so they cannot stand in a lambda
        // that returns int. A wrong dialog is rejected instead, which leaves results empty and
        // fails the comparison after the trigger.
        auto *form = qobject_cast<TUnitForm *>(&d);
        if (!form)
            return int(QDialog::Rejected);
        form->TestSQL->setText("select * from item");
        // Two is the number of rows the query returns, so the test passes and column 4 of its row
        // reads "2".
        form->NiceValue->setText("2");
        form->command("AddTest")->trigger();
        // The spy is connected before the run starts. wait() reports a signal that arrives while
        // it waits, so runFinished has to come out of the event loop and not from within
        // trigger().
        QSignalSpy finished(form, &TUnitForm::runFinished);
        form->command("RunTest")->trigger();
        if (finished.wait(20000))
            results << form->TestCase->topLevelItem(0)->text(4)
                    << form->TestCase->topLevelItem(0)->text(5);
        // Differs from the query that was run, so the new editor's text proves that the current
        // content of the box was copied.
        form->TestSQL->setText("select name from item");
        form->command("CopyToEditor")->trigger();
        return int(QDialog::Rejected);
    });
    // Counted before the trigger, since the copy button adds its page while the dialog is still
    // open.
    const int pages = w.form->PageBin->count();
    w.form->action("UnitTesting")->trigger();
    QCOMPARE(results, QStringList({"2", "Succes"}));
    // The copy button opened the SQL in a new editor.
    QCOMPARE(w.form->PageBin->count(), pages + 1);
    QCOMPARE(w.form->currentEditor()->GSQL()->text(), QStringLiteral("select name from item"));
}

// Triggers the same action twice with the editor set to "Shop": first with the connection center
// closed, then with it open. Only the second may bring up a dialog.
void TstMainFormUnit::scriptTesterTakesTheEditorsProfile()
{
    MainWindowWorld w(kShop);
    QAction *tester = w.form->action("SQLTester");
    QVERIFY(tester);
    // Nothing without a connected connection center.
    TSQLForm *editor = w.form->NewSQL();
    editor->ConnectLst()->setCurrentText("Shop");
    // The action stays enabled even when it will do nothing, so the empty prompt list is what
    // tells the two cases apart.
    QVERIFY(tester->isEnabled());
    tester->trigger();
    QVERIFY(w.env.interaction.prompts().empty());

    w.form->connectionCenter()->OpenConnection("Shop");
    QString row;
    QString connection;
    w.env.interaction.queueDialog([&](QDialog &d) {
        auto *form = qobject_cast<TDAForm *>(&d);
        if (!form)
            return int(QDialog::Rejected);
        connection = form->connectionString();
        form->SQLData->setText("select * from item");
        // The 4 entered here comes back in column 2 of the result, and the two rows of item in
        // column 4, which together make "4/2".
        form->CycEdit->setValue(4);
        QSignalSpy finished(form, &TDAForm::runFinished);
        form->ExecButton->click();
        // The count check protects topLevelItem(0) and also demands a single result row although 4
        // was entered; otherwise row stays empty and the comparison fails.
        if (finished.wait(20000) && form->RView->topLevelItemCount() == 1)
            row = form->RView->topLevelItem(0)->text(2) + "/"
                  + form->RView->topLevelItem(0)->text(4);
        // This click, not the handler's return value, is what sends the script to a new editor.
        form->CloseButton->click();
        return int(QDialog::Rejected);
    });
    // Taken after NewSQL() added its own page, so the one extra page expected below belongs to the
    // tester.
    const int pages = w.form->PageBin->count();
    tester->trigger();
    QCOMPARE(connection, w.form->profiles().storedConnectionString("Shop"));
    QCOMPARE(row, QStringLiteral("4/2"));
    // Closing the tester opened its script in a new editor.
    QCOMPARE(w.form->PageBin->count(), pages + 1);
    QCOMPARE(w.form->currentEditor()->GSQL()->text(), QStringLiteral("select * from item"));
}

void TstMainFormUnit::unitTestsUseTheLoginTypedAtThePrompt()
{
    DBE_REQUIRE_SERVER(pg, Postgres);
    // The profile holds no password; "Connect with another login" asks for it.
    MainWindowWorld w(kShop, [&](TestEnv &env) {
        // The profile has to exist before the tree is searched for it, so the setup callback adds
        // it. Markers are filled in order: a host "localhost" with port 5432 gives "Data
        // Source=localhost:5432". The stored user is "nobody", so the login must come from the
        // prompt.
        MainWindowWorld::addProfile(
            env,
            "Pg",
            QStringLiteral(
                "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=nobody;")
                .arg(pg->host)
                .arg(pg->port)
                .arg(pg->database),
            "PostgreSQL.scm");
    });
    TFormCCenter *center = w.form->connectionCenter();
    QTreeWidgetItem *node = nullptr;
    // Finds the profile by its shown name; node stays null when there is none, which the check
    // after the loop catches before the node is used.
    for (int i = 0; i < center->ConnectLst->topLevelItemCount(); ++i)
        if (center->ConnectLst->topLevelItem(i)->text(0) == "Pg")
            node = center->ConnectLst->topLevelItem(i);
    QVERIFY(node);
    // ChangeLogin() takes no argument, so the profile has to be made current first.
    center->ConnectLst->setCurrentItem(node);
    w.env.interaction.queueDialog([&](QDialog &d) {
        auto *login = qobject_cast<TLoginDialog *>(&d);
        if (!login)
            return int(QDialog::Rejected);
        login->userBox()->setText(pg->user);
        login->passwordBox()->setText(pg->password);
        return int(QDialog::Accepted);
    });
    center->ChangeLogin();
    QVERIFY(center->Selected.isOpen());

    QString result;
    w.env.interaction.queueDialog([&](QDialog &d) {
        auto *form = qobject_cast<TUnitForm *>(&d);
        if (!form)
            return int(QDialog::Rejected);
        form->TestSQL->setText("select current_user");
        // The name that current_user returns depends on the server, so the test asks just for a
        // value that is not null.
        form->TestAssert->setCurrentText("isNotNull");
        form->command("AddTest")->trigger();
        QSignalSpy finished(form, &TUnitForm::runFinished);
        form->command("RunTest")->trigger();
        // Joins the state of the one test with the summary line, so a single comparison covers
        // both.
        if (finished.wait(20000))
            result = form->TestCase->topLevelItem(0)->text(5) + " " + form->RunState->text();
        return int(QDialog::Rejected);
    });
    w.form->action("UnitTesting")->trigger();
    QCOMPARE(result, QStringLiteral("Succes 1 tests: 1 passed, 0 failed"));
    // The password stays out of the profile.
    QVERIFY(!w.form->profiles().storedConnectionString("Pg").contains(pg->password));
}

void TstMainFormUnit::pluginWindowIsDockedWithItsButtons()
{
    QString log;
    // This callback returns void, so the QtTest macros work in it, unlike in the dialog handlers
    // above.
    MainWindowWorld w(kShop, [&](TestEnv &env) {
        QVERIFY(Plugins::ensureFolder(env.paths.dataDir));
        const QString to = Plugins::dataFolder(env.paths.dataDir) + "/example.so";
        QVERIFY(QFile::copy(QStringLiteral(DBE_EXAMPLE_PLUGIN), to));
        // QFile::copy() takes over the permissions of the built file. They are narrowed to the
        // owner because a library its group can write to is refused, as tst_plugins.cpp checks.
        QFile::setPermissions(
            to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Named like a library but holding plain text, this file must turn up as the one failed
        // entry without keeping the example from loading.
        QFile broken(Plugins::dataFolder(env.paths.dataDir) + "/broken.so");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("no library");
        log = env.path("plugin.log");
    });
    // Set before the event loop runs below, so the variable is in place when the plug-ins load and
    // when the button is clicked.
    qputenv("DBE_EXAMPLE_PLUGIN_LOG", log.toLocal8Bit());
    QTRY_VERIFY(w.form->firstShowDone());
    TPlugForm *plugins = w.form->plugForm();
    QVERIFY(plugins);
    // Hiding a tab keeps its index, so this value stays good through all the toggling below.
    const int at = w.form->Pane->indexOf(plugins);
    QVERIFY(at >= 0);
    QCOMPARE(w.form->Pane->tabText(at), QStringLiteral("Plugins"));
    // The plug-ins load once the window is on the screen.
    QTRY_COMPARE(plugins->Buttons->buttons().size(), 1);
    QCOMPARE(plugins->Buttons->button(0)->text(), QStringLiteral("Example plug-in"));
    QCOMPARE(plugins->failed().size(), 1);
    QVERIFY(plugins->failed()[0].path.endsWith("broken.so"));
    plugins->Buttons->button(0)->click();
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // One click must leave exactly one line; work that had also run during loading would show up
    // here as a second one.
    QCOMPARE(f.readAll(), QByteArray("Example plug-in ran\n"));

    // "Plugins" shows the window, and hides it when it is shown.
    QAction *toggle = w.form->action("PluginsForm");
    // The steps from here on depend on each other: each one expects the tab in the state the step
    // before left it in.
    toggle->trigger();
    QVERIFY(w.form->Pane->isTabVisible(at));
    QCOMPARE(w.form->Pane->currentIndex(), at);
    toggle->trigger();
    QVERIFY(!w.form->Pane->isTabVisible(at));
    // So does the plug-in picture of the status line.
    auto *img1 = w.form->Status->findChild<QToolButton *>("img1");
    QVERIFY(img1);
    img1->click();
    QVERIFY(w.form->Pane->isTabVisible(at));
    img1->click();
    QVERIFY(!w.form->Pane->isTabVisible(at));

    w.form->action("OpenPluginFolder")->trigger();
    QCOMPARE(w.env.platform.openedUrls.back(),
             QUrl::fromLocalFile(Plugins::dataFolder(w.env.paths.dataDir)));
    // The tool bar carries the main window's plug-in commands.
    QVERIFY(plugins->ToolBar->actions().contains(w.form->action("GetPlugins")));
    QVERIFY(plugins->ToolBar->actions().contains(w.form->action("OpenPluginFolder")));
}

QTEST_MAIN(TstMainFormUnit)
#include "tst_mainform_unit.moc"
