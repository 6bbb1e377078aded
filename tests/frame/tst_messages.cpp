#include "MainWindowWorld.h"
#include "frame/HelpForm.h"
#include "frame/MainForm.h"
#include "sql/SqlForm.h"
#include "tree/ConnectionCenter.h"

#include <QAction>
#include <QLineEdit>
#include <QTextBrowser>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
struct World : MainWindowWorld
{
    explicit World(const std::function<void(TestEnv &)> &before = {})
        : MainWindowWorld({"create table cust2(id integer, name text)",
                           "insert into cust2 values (1, 'a'), (2, 'b')"},
                          before)
    {
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("main window not shown");
    }
    int count()
    {
        DbConnection db(shopConnectionString());
        db.open();
        DbQuery q(db, "select count(*) from cust2 where name = 'z'");
        q.open();
        return q.value(0).toInt();
    }
};
} // namespace

class TestMessages : public QObject
{
    Q_OBJECT
private slots:
    // The question before a statement that changes every row names the statement and its
    // table; No is its default and leaves the table as it was, Yes runs it.
    void dangerousQuestionNamesTheStatement()
    {
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        TSQLForm *e = w.form->NewSQL();
        e->GSQL()->setText("update cust2 set name = 'z'");
        e->GSQL()->setFocus();
        QTest::keyClick(e->GSQL(), Qt::Key_F5);
        QVERIFY(e->waitForRun());
        QCOMPARE(w.env.interaction.texts("confirm"),
                 QStringList{"This UPDATE has no WHERE and changes every row of cust2. Execute?"});
        QVERIFY(w.env.interaction.prompts().back().defaultNo);
        QCOMPARE(w.count(), 0);
        w.env.interaction.queue(true);
        QTest::keyClick(e->GSQL(), Qt::Key_F5);
        QVERIFY(e->waitForRun());
        QCOMPARE(w.count(), 2);
    }

    // A web search that no browser could show says so, naming the page to open by hand.
    void searchWithoutABrowserSaysSo()
    {
        World w;
        w.env.platform.failOpenUrl = true;
        QLineEdit *box = w.form->findChild<QLineEdit *>("AllSearch");
        QVERIFY(box);
        box->setText("orders & co");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        const QStringList errors = w.env.interaction.texts("message");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(
                     "No web browser could be started to search for \"orders & co\"."),
                 qPrintable(errors.first()));
        QVERIFY2(errors.first().contains("https://duckduckgo.com/?q=orders%20%26%20co"),
                 qPrintable(errors.first()));
        QCOMPARE(box->text(), QString("orders & co"));
        // With a browser the search opens quietly.
        w.env.platform.failOpenUrl = false;
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(w.env.interaction.texts("message").size(), 1);
        QCOMPARE(w.env.platform.openedUrls.size(), 2);
    }

    // F1 opens the manual in the browser; without one it shows in the program's help window.
    void helpFallsBackToItsOwnWindow()
    {
        World w;
        QAction *help = w.form->action("DBHelp");
        QVERIFY(help && help->isEnabled());
        QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
        help->trigger();
        QCOMPARE(w.env.platform.openedUrls.size(), 1);
        QVERIFY(w.env.platform.openedUrls.first().toLocalFile().endsWith("help/index.html"));
        QVERIFY(!w.form->findChild<THelpForm *>());

        w.env.platform.failOpenUrl = true;
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        QTest::keyClick(w.form.get(), Qt::Key_F1);
        THelpForm *window = w.form->findChild<THelpForm *>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->browser()->source().toLocalFile().endsWith("help/index.html"));
        QVERIFY(!window->browser()->toPlainText().trimmed().isEmpty());
        QVERIFY(w.env.interaction.prompts().empty());
        // Asked again, the same window shows.
        help->trigger();
        QCOMPARE(w.form->findChildren<THelpForm *>().size(), 1);
    }

    // "Maximize window" keeps the window maximized when it first shows; cleared, the window
    // takes its saved place and size.
    void firstStartHonoursMaximize_data()
    {
        QTest::addColumn<bool>("maximize");
        QTest::newRow("maximize") << true;
        QTest::newRow("saved size") << false;
    }
    void firstStartHonoursMaximize()
    {
        QFETCH(bool, maximize);
        TestEnv env;
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetBool("cbMax", maximize);
        env.cfg->SetInt("FormLeft", 30);
        env.cfg->SetInt("FormTop", 40);
        env.cfg->SetInt("FormWidth", 640);
        env.cfg->SetInt("FormHeight", 480);
        TMainForm form(env.services, QStringList());
        form.createWindows();
        // As the program starts it.
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.firstShowDone());
        QCOMPARE(form.isMaximized(), maximize);
        if (!maximize)
            QCOMPARE(form.geometry().size(), QSize(640, 480));
    }

    // A new editor on the profile the tree has open is connected at once; on another
    // profile it waits for its first run.
    void newEditorOnTheTreeProfileIsConnected()
    {
        World w;
        TSQLForm *before = w.form->NewSQL();
        QVERIFY(before->GetDBName().isEmpty());
        QVERIFY(!before->connectionOpen());
        w.form->connectionCenter()->OpenConnection("Shop");
        TSQLForm *e = w.form->NewSQL();
        QCOMPARE(e->GetDBName(), QString("Shop"));
        QTRY_VERIFY(e->connectionOpen());
        w.form->SQLUpdate("select 1", QString());
        auto *generated = qobject_cast<TSQLForm *>(w.form->PageBin->currentWidget());
        QVERIFY(generated && generated != e);
        QTRY_VERIFY(generated->connectionOpen());
        QVERIFY(!before->connectionOpen());
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
