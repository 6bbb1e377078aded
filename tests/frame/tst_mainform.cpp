/*
 * Runs the main window through its life on a test environment: building, first show, locking,
 * closing and destruction. A test sets its configuration first, then builds the form through a
 * helper that creates the windows unless the single-instance guard refused, then shows it and
 * waits for the first-show steps. State that has to outlive a form is checked through the same
 * settings store, with a fresh configuration object or a second form. The program is also its own
 * helper: started with one environment variable set, it takes the instance lock and holds it until
 * it is killed.
 */
#include "TestEnv.h"
#include "commands/NoteForm.h"
#include "frame/ErrorServer.h"
#include "frame/MainForm.h"
#include "frame/StartForm.h"
#include "frame/WelcomeForm.h"
#include "frame/WinForm.h"
#include "sql/History.h"
#include "sql/HistoryForm.h"
#include "sql/SqlForm.h"
#include "support/Gradient.h"
#include "tree/ConnectionCenter.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QMenuBar>
#include <QProcess>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

namespace {
// A main window built the way the program builds it, on a test environment.
std::unique_ptr<TMainForm> startMain(TestEnv &env, const QStringList &args = {})
{
    // The constructor already settles whether the guard refuses this start. A refused form never
    // gets its windows, so its page area stays empty, which the guard test relies on.
    auto form = std::make_unique<TMainForm>(env.services, args);
    if (!form->refusedByGuard())
        form->createWindows();
    return form;
}

// Returns void because QVERIFY leaves its function with a plain return. Being exposed is not
// enough for the tests: the start page, the splash closing and the startup lock belong to the
// first show, so that must be done too.
void showAndWait(TMainForm &form)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.firstShowDone());
}
} // namespace

// A second process holds the single-instance lock until it is killed.
static int childHolder(const QString &root)
{
    // The child has an environment of its own, so it must be pointed at the parent's runtime
    // directory, where the lock is contended, and needs "onecopy" switched on again in its own
    // settings.
    TestEnv env;
    env.paths.runtimeDir = root;
    env.services.paths.runtimeDir = root;
    env.cfg->SetBool("onecopy", true);
    TMainForm form(env.services, {});
    printf("%s\n", form.refusedByGuard() ? "refused" : "holding");
    // Standard output is a pipe here and therefore buffered. As the process never ends by itself,
    // the parent would not see the line without this flush.
    fflush(stdout);
    // Never returns, so the form and its lock stay alive until the parent kills the process. No
    // destructor runs then, which gives the parent a lock left behind to test with.
    for (;;)
        QThread::sleep(1);
}

// Each test builds its own TestEnv, so settings, queued answers and recorded prompts do not carry
// over from one to the next.
class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void startShowsFrameAndWelcome()
    {
        TestEnv env;
        auto form = startMain(env);
        showAndWait(*form);
        QCOMPARE(form->windowTitle(), QString("Database Editor - Welcome to Database Editor"));
        QCOMPARE(form->PageBin->count(), 1);
        QCOMPARE(form->PageBin->currentWidget(), form->welcomeForm());
        // Tool windows dock in their order: connection center, note, history, windows list.
        QCOMPARE(form->Pane->indexOf(form->connectionCenter()), 0);
        QCOMPARE(form->Pane->indexOf(form->noteForm()), 1);
        QCOMPARE(form->Pane->indexOf(form->historyForm()), 2);
        QCOMPARE(form->Pane->indexOf(form->winForm()), 3);
        QVERIFY(form->Status->isVisible());
        QCOMPARE(form->GetDataDir(), env.paths.dataDir);
        QVERIFY(form->GetAppDir().endsWith('/'));
        // The windows list shows the welcome page.
        QCOMPARE(form->winForm()->tree()->topLevelItemCount(), 1);
        QCOMPARE(form->winForm()->tree()->topLevelItem(0)->text(0),
                 QString("Welcome to Database Editor"));
        // The program-size record.
        const qint64 size = QFileInfo(QCoreApplication::applicationFilePath()).size();
        // The default of -2 cannot be a file size, so a record that was never written fails the
        // comparison.
        QCOMPARE(RegReadInteger(*env.store, QString(DBE_VERSION) + "_size", -2, VavoKey()),
                 int(size));
    }

    // Each row gives the setting and the pages expected after the first show: 0 opens the welcome
    // page, 1 opens an editor instead of it, and 2 leaves the page area empty.
    void startupPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::newRow("welcome") << 0 << 1;
        QTest::newRow("new script") << 1 << 1;
        QTest::newRow("none") << 2 << 0;
    }
    void startupPage()
    {
        QFETCH(int, page);
        QFETCH(int, pages);
        TestEnv env;
        env.cfg->SetInt("StartupPage", page);
        auto form = startMain(env);
        showAndWait(*form);
        QCOMPARE(form->PageBin->count(), pages);
        QCOMPARE(form->windowTitle().startsWith("Database Editor"), true);
        if (page == 1)
            QVERIFY(form->CanGetSQLForm());
    }

    // The position of a switch matters. "-nologo" suppresses the splash as the first argument but
    // not after "x.sql", while "-notray" works in first place and also after "-nologo".
    void splashFollowsSwitches_data()
    {
        QTest::addColumn<bool>("showScreen");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("splash");
        QTest::addColumn<bool>("tray");
        QTest::newRow("no setting") << false << QStringList() << false << true;
        QTest::newRow("shown") << true << QStringList() << true << true;
        QTest::newRow("nologo first") << true << QStringList{"-nologo"} << false << true;
        QTest::newRow("nologo second") << true << QStringList{"x.sql", "-nologo"} << true << true;
        QTest::newRow("notray alone") << false << QStringList{"-notray"} << false << false;
        QTest::newRow("notray later")
            << true << QStringList{"-nologo", "-notray"} << false << false;
    }
    void splashFollowsSwitches()
    {
        QFETCH(bool, showScreen);
        QFETCH(QStringList, args);
        QFETCH(bool, splash);
        QFETCH(bool, tray);
        TestEnv env;
        env.cfg->SetBool("ShowScreen", showScreen);
        auto form = startMain(env, args);
        // Must be checked before the form is shown, because the first show closes the splash and
        // StartForm() is null from then on.
        QCOMPARE(form->StartForm() != nullptr, splash);
        if (splash)
            QCOMPARE(form->StartForm()->versionText(), QString("Version : ") + DBE_VERSION);
        QCOMPARE(form->trayIconWanted(), tray);
        QCOMPARE(form->trayIcon()->toolTip(), QString("Database Editor ") + DBE_VERSION);
        showAndWait(*form);
        QVERIFY(form->StartForm() == nullptr); // closed after the first show in every case
    }

    void closeAsksWhenConExit()
    {
        TestEnv env;
        auto form = startMain(env);
        showAndWait(*form);
        // Answers are queued before the question comes up: false keeps the window open, true lets
        // it close. Without a queued answer the close would have nothing prepared to go by.
        env.interaction.queue(false);
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QCOMPARE(env.interaction.texts("confirm"), QStringList{"Close Database Editor 2011 ?"});
        env.interaction.queue(true);
        QVERIFY(form->close());
        env.cfg->SetBool("ConExit", false);
        // Drops the earlier questions, so that an empty list at the end proves the last close
        // asked nothing.
        env.interaction.clearPrompts();
        form->show();
        QVERIFY(form->close());
        QVERIFY(env.interaction.prompts().empty());
    }

    void destructionStoresBoundsAndCleansUp()
    {
        TestEnv env;
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetBool("SQLFullscreen", true);
        // An empty scratch file in the data directory; it has to be gone once the form has been
        // destroyed.
        QFile scratch(env.paths.dataDir + "sqlplus.sql");
        QVERIFY(scratch.open(QIODevice::WriteOnly));
        scratch.close();
        {
            // The inner scope destroys the form before the checks, since they are about what is
            // left in the store and on disk afterwards.
            auto form = startMain(env);
            showAndWait(*form);
            QVERIFY(form->action("SQLFullScreen")->isChecked());
            form->setGeometry(40, 50, 700, 500);
            form->action("SQLFullScreen")->setChecked(false);
            form->SetRule("Tables", "HR", "EMP");
            form->close();
        }
        QVERIFY(!scratch.exists());
        // A new Cfg on the same store shows what was really stored. The defaults differ from the
        // expected values, for example true where false is expected, so a missing value cannot
        // pass as a stored one.
        Cfg fresh(*env.store);
        QCOMPARE(fresh.GetInt("FormWidth", 0), 700);
        QCOMPARE(fresh.GetInt("FormHeight", 0), 500);
        QCOMPARE(fresh.GetBool("SQLFullscreen", true), false);
        QVERIFY(fresh.GetInt("FormLeft", -1) >= 0);
    }

    // An error in the first show ends the remaining steps, so no welcome page is opened, yet the
    // first show still counts as done and the splash is still closed. The user gets one message,
    // ending in the error's class name.
    void firstShowErrorIsReportedOnce()
    {
        TestEnv env;
        env.cfg->SetBool("ShowScreen", true);
        // A value of the wrong kind makes reading the window bounds fail.
        env.store->writeInteger("SAVE\\YUL\\FormLeft", "value", 3);
        auto form = startMain(env);
        QVERIFY(form->StartForm());
        showAndWait(*form);
        const QStringList shown = env.interaction.texts("message");
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("Error : Initialization error\n"), qPrintable(shown[0]));
        QVERIFY(shown[0].endsWith("(ERegistryException)"));
        QCOMPARE(form->PageBin->count(), 0); // the remaining steps were skipped
        QVERIFY(form->StartForm() == nullptr);
    }

    void unusableStoreIsReportedAndDefaultsUsed()
    {
        TestEnv env;
        const QString broken = env.path("broken.db");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are no usable store. The size is compared again at the end to show
        // that the program did not replace or extend the user's file.
        f.write(QByteArray(4096, 'x'));
        f.close();
        UserStore store(broken);
        Cfg cfg(store, env.secrets.get());
        // Only the store and the configuration are swapped; the rest comes from the environment,
        // so messages still arrive in env.interaction. The store and Cfg are declared before the
        // form and so outlive it.
        Services services = env.services;
        services.store = &store;
        services.cfg = &cfg;
        TMainForm form(services, {});
        form.createWindows();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QStringList shown = env.interaction.texts("message");
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].contains(broken));
        QCOMPARE(form.PageBin->count(), 1); // defaults: the welcome page
        QCOMPARE(f.size(), 4096);
    }

    void singleInstanceGuard()
    {
        TestEnv env;
        {
            // "onecopy" off: two run side by side.
            auto first = startMain(env);
            auto second = startMain(env);
            QVERIFY(!first->refusedByGuard());
            QVERIFY(!second->refusedByGuard());
        }
        // From here on the forms are held one at a time, each released before the next start,
        // because a second form would now be refused even within this process.
        env.cfg->SetBool("onecopy", true);
        auto first = startMain(env);
        QVERIFY(!first->refusedByGuard());
        first.reset(); // releasing the lock lets the next start through
        auto again = startMain(env);
        QVERIFY(!again->refusedByGuard());
        // The lock must be free before the child starts, otherwise the child would print "refused"
        // instead of "holding".
        again.reset();

        // Another process holds the lock.
        QProcess holder;
        QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
        // The variable makes this same executable run as the lock holder instead of running the
        // tests; its value tells the child which runtime directory to use.
        penv.insert("DBE_GUARD_CHILD", env.paths.runtimeDir);
        holder.setProcessEnvironment(penv);
        holder.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(holder.waitForStarted());
        QByteArray out;
        // Output can arrive in pieces, so reading goes on until a whole line is there. A wait that
        // brings nothing within 20 seconds ends the loop, and the comparison below then fails.
        while (!out.contains('\n') && holder.waitForReadyRead(20000))
            out += holder.readAllStandardOutput();
        QCOMPARE(out.trimmed(), QByteArray("holding"));
        auto refused = startMain(env);
        QVERIFY(refused->refusedByGuard());
        QCOMPARE(refused->PageBin->count(), 0);
        // Killing, unlike a normal exit, gives the holder no chance to release its lock. Waiting
        // for the process to finish ensures the owner is really gone before the next start looks
        // at the lock.
        holder.kill();
        holder.waitForFinished();
        refused.reset();
        // A lock left by a killed process does not stop the next start.
        auto after = startMain(env);
        QVERIFY(!after->refusedByGuard());
    }

    void dataDirFallsBackToDocuments()
    {
        TestEnv env;
        // A documents "folder" in which nothing can be created: it is a file.
        const QString blocked = env.path("docs");
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The program's folder cannot be created below a plain file, so the documents path itself
        // comes back, with the trailing slash that callers rely on when they append file names.
        QCOMPARE(Paths::resolveDataDir(blocked), blocked + '/');
        const QString docs = env.path("realdocs");
        QDir().mkpath(docs);
        QCOMPARE(Paths::resolveDataDir(docs), docs + "/Vexa Database Editor/");
        QVERIFY(QFileInfo(docs + "/Vexa Database Editor").isDir());
    }

    void screenLock()
    {
        TestEnv env;
        env.cfg->SetBool("ConExit", false);
        auto form = startMain(env);
        showAndWait(*form);
        form->setLockPhrase("Open Sesame");
        form->lockScreen();
        QVERIFY(form->FormLocked());
        QCOMPARE(form->windowTitle(), QString("Database Editor 2011 - LOCKED"));
        QVERIFY(!form->spl1->isVisible());
        QVERIFY(!form->CoolBar1->isVisible());
        QVERIFY(!form->Status->isVisible());
        QVERIFY(!form->menuBar()->isVisible());
        QVERIFY(form->LockScreen->isVisible());
        // The phrase is matched against the end of what was typed, ignoring case, so the wrong
        // text in front does no harm. One letter is still missing here; the "e" typed next
        // completes "oPEN sESAMe" and unlocks.
        QTest::keyClicks(form.get(), "typo then oPEN sESAM");
        QVERIFY(form->FormLocked());
        QTest::keyClicks(form.get(), "e");
        QVERIFY(!form->FormLocked());
        QVERIFY(form->spl1->isVisible());
        QVERIFY(!form->LockScreen->isVisible());
        QVERIFY(form->windowTitle().startsWith("Database Editor"));
        QVERIFY(!form->windowTitle().contains("LOCKED"));
        // The pass phrase is kept protected only.
        const QString stored = env.store->readString("SAVE\\YUL\\LockPhrase", "value").value_or("");
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains("Sesame"));
    }

    // With no lock phrase stored yet, the plain "InitialLockPhrase" setting supplies it. It is
    // then readable as the secret "LockPhrase", in its original case although "ABC" unlocks the
    // window.
    void startupLockUsesInitialPhraseSetting()
    {
        TestEnv env;
        env.cfg->SetBool("StartupLock", true);
        env.cfg->SetString("InitialLockPhrase", "abc");
        auto form = startMain(env);
        showAndWait(*form);
        QVERIFY(form->FormLocked());
        QTest::keyClicks(form.get(), "ABC");
        QVERIFY(!form->FormLocked());
        QCOMPARE(env.cfg->GetSecret("LockPhrase", ""), QString("abc"));
    }

    void closeAllKeepsOtherPages()
    {
        TestEnv env;
        auto form = startMain(env);
        showAndWait(*form);
        auto *table = new QWidget;
        table->setWindowTitle("Table");
        form->Docking(table, form->PageBin);
        for (int i = 0; i < 3; ++i)
            form->NewSQL();
        // The pages are now welcome 0, table 1 and editors 2 to 4, so an editor is in front.
        // Closing all must remove the three editors and keep the first two pages in their order.
        form->PageBin->setCurrentIndex(3);
        QVERIFY(form->CanGetSQLForm());
        form->action("Closeall")->trigger();
        QCOMPARE(form->PageBin->count(), 2);
        QCOMPARE(form->PageBin->widget(0), form->welcomeForm());
        QCOMPARE(form->PageBin->widget(1), table);
        QVERIFY(!form->CanGetSQLForm());
        QCOMPARE(form->winForm()->tree()->topLevelItemCount(), 2);
    }

    void windowsListActivatesAndCloses()
    {
        TestEnv env;
        auto form = startMain(env);
        showAndWait(*form);
        // The QPointer turns null when the editor is deleted. That may happen only after control
        // returns to the event loop, so the check below retries instead of testing once.
        QPointer<QWidget> watch = form->NewSQL();
        form->PageBin->setCurrentIndex(0);
        form->Pane->setCurrentWidget(form->winForm());
        QTreeWidget *tree = form->winForm()->tree();
        // The click needs a real position. Until the list is in front and laid out, the row's
        // rectangle is empty and its centre would not hit the row.
        QTRY_VERIFY(tree->isVisible() && !tree->visualItemRect(tree->topLevelItem(1)).isEmpty());
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(form->PageBin->currentIndex(), 0);
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the tree itself.
        QTest::mouseClick(tree->viewport(),
                          Qt::LeftButton,
                          {},
                          tree->visualItemRect(tree->topLevelItem(1)).center());
        QCOMPARE(form->PageBin->currentIndex(), 1);
        QCOMPARE(form->windowTitle(), QString("Database Editor - SQL Editor ::  :: Noname"));
        tree->setCurrentItem(tree->topLevelItem(1));
        QVERIFY(form->winForm()->closeSelected());
        QCOMPARE(form->PageBin->count(), 1);
        QTRY_VERIFY(watch.isNull());
        // The welcome page closes itself (its "What's new" button closes it too).
        tree->setCurrentItem(tree->topLevelItem(0));
        QVERIFY(form->winForm()->closeSelected());
        QCOMPARE(form->PageBin->count(), 0);
        QCOMPARE(form->windowTitle(), QString("Database Editor"));
        form->action("ShowWelcomeScreen")->trigger();
        QCOMPARE(form->PageBin->count(), 1);
    }

    void selectionRulesAndColors()
    {
        TestEnv env;
        auto form = startMain(env);
        QCOMPARE(form->GetName("Tables"), QString());
        // Owner and name are joined with a dot, HR and EMP giving "HR.EMP". With an empty owner,
        // as for the table space below, the name stands alone without a dot, and a kind that was
        // never set gives an empty string.
        form->SetRule("Tables", "HR", "EMP");
        QCOMPARE(form->GetName("Tables"), QString("HR.EMP"));
        QCOMPARE(form->GetObjOwner("Tables"), QString("HR"));
        QCOMPARE(form->GetTableName(), QString("EMP"));
        form->SetRule("Table spaces", "", "SYSTEM");
        QCOMPARE(form->GetName("Table spaces"), QString("SYSTEM"));
        // Starts as true so that the false expected below proves GetColors wrote it. The setting
        // is inverted: "disablecolorhi" false turns colorize on.
        bool colorize = true;
        int first = 0, last = 0, selected = 0;
        form->GetColors(colorize, first, last, selected);
        QCOMPARE(colorize, false);
        QCOMPARE(first, 16777215);
        QCOMPARE(last, 15793151);
        QCOMPARE(selected, 15780518);
        env.cfg->SetBool("disablecolorhi", false);
        form->GetColors(colorize, first, last, selected);
        QCOMPARE(colorize, true);
    }

    void actionStatisticsNeedTheSwitchFile()
    {
        TestEnv env;
        {
            auto form = startMain(env);
            form->action("DataDirectory")->trigger();
            QVERIFY(!QFile::exists(env.paths.dataDir + "action.stat"));
            QCOMPARE(env.platform.openedUrls.size(), 1);
            QCOMPARE(env.platform.openedUrls[0].toLocalFile(), env.paths.dataDir);
        }
        // The file's presence is the switch, as an empty one is enough. The form above ran without
        // it and wrote no statistics.
        QFile sw(env.paths.dataDir + "stat.dll");
        QVERIFY(sw.open(QIODevice::WriteOnly));
        sw.close();
        auto form = startMain(env);
        form->action("DataDirectory")->trigger();
        form->action("DataDirectory")->trigger();
        form->action("WindowsList")->trigger();
        // Read while the form is still alive, so the counts must reach the disk without waiting
        // for shutdown. Two triggers of one action add up to "=2" on a single line, keyed by the
        // action's caption and not its object name.
        QFile stat(env.paths.dataDir + "action.stat");
        QVERIFY(stat.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(stat.readAll()),
                 QString("[Action]\r\nOpen data's directory=2\r\nWindows list=1\r\n"));
    }

    void statusTipsReachTheStatusLine()
    {
        TestEnv env;
        auto form = startMain(env);
        form->SetStatus("Ready");
        QCOMPARE(form->status(), QString("Ready"));
        // Qt sends this event when the mouse rests on an action that has a status tip; sending it
        // by hand tests the path without a mouse.
        QStatusTipEvent tip("Runs the script");
        QCoreApplication::sendEvent(form.get(), &tip);
        QCOMPARE(form->status(), QString("Runs the script"));
    }

    void firstStartConnectsToTheSample()
    {
        TestEnv env;
        // Keeps the later close from asking a question that has no queued answer.
        env.cfg->SetBool("ConExit", false);
        auto form = startMain(env);
        showAndWait(*form);
        // The shipped schema files and the sample profile are there on a first start.
        QVERIFY(QFile::exists(env.paths.dataDir + "SQLite.scm"));
        QVERIFY(QFile::exists(env.paths.dataDir + "sample.db"));
        TFormCCenter *center = form->connectionCenter();
        QTreeWidget *tree = center->ConnectLst;
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("Sample"));
        center->OpenConnection("Sample");
        QVERIFY(center->Selected.isOpen());
        QStringList categories;
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            categories << tree->topLevelItem(0)->child(i)->text(0);
        QVERIFY2(categories.contains("Tables (4)"), qPrintable(categories.join(", ")));
        QVERIFY2(categories.join(',').contains("Views ("), qPrintable(categories.join(", ")));
        QVERIFY(form->status().startsWith("Load time"));
        QVERIFY(env.interaction.texts("message").isEmpty());
        // An editor on the sample runs a query.
        form->SQLUpdate("select * from customers", "Sample");
        form->currentEditor()->SmartExecExecute();
        QVERIFY(form->currentEditor()->waitForRun());
        QCOMPARE(form->historyForm()->model()->entry(0).type, QString("SELECT"));
        QCOMPARE(form->historyForm()->model()->entry(0).result, QString("60 rows"));
        form->close();
        // The first form has to be gone before the second start, which then finds the profile and
        // the last connection in the same store.
        form.reset();
        // Connect on startup reopens the last profile.
        env.cfg->SetBool("ConnectAfterStart", true);
        auto again = startMain(env);
        showAndWait(*again);
        QVERIFY(again->connectionCenter()->Selected.isOpen());
        QVERIFY(again->connectionCenter()->ConnectLst->topLevelItem(0)->childCount() > 0);
    }

    void welcomeListsExistingRecentFiles()
    {
        TestEnv env;
        const QString kept = env.path("kept script.sql");
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        auto form = startMain(env);
        // Filled after the windows exist but before the first show, when the welcome page builds
        // its list. The missing file is left out of the list and its slot is emptied; the existing
        // one keeps its full path in the item's user data.
        form->Last10Files[0] = env.path("gone.sql");
        form->Last10Files[1] = kept;
        showAndWait(*form);
        QListWidget *list = form->welcomeForm()->recentList();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), kept);
        QCOMPARE(form->Last10Files[0], QString());
        QVERIFY(!form->welcomeForm()->showOnStartup()->isVisible());
        QVERIFY(form->welcomeForm()->newsView()->toPlainText().contains("Database Editor"));
        // click() works on a hidden check box as long as it is enabled, so the setting can be
        // tested although the box is not shown.
        form->welcomeForm()->showOnStartup()->click();
        QCOMPARE(Cfg(*env.store).GetBool("WelcomeScreen", false), true);
    }
};

// Written out instead of using QTEST_MAIN because the program has two roles. The application
// object comes first in both, since widgets need it, and the child role never reaches the tests.
int main(int argc, char **argv)
{
    const QString child = qEnvironmentVariable("DBE_GUARD_CHILD");
    QApplication app(argc, argv);
    if (!child.isEmpty())
        return childHolder(child);
    TestMainForm test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainform.moc"
