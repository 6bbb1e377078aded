// The main window's version-control menu and "Open from version control", driven as a user
// drives them, with the real svn, hg and git clients on repositories in a temporary folder.
#include "../frame/MainWindowWorld.h"
#include "VcsTestKit.h"
#include "frame/ErrorServer.h"
#include "frame/WelcomeForm.h"
#include "sql/Notify.h"
#include "sql/SqlForm.h"
#include "vcs/SVNForm.h"
#include "vcs/VcsPanel.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

using namespace VcsTestKit;

namespace {
const QString kReload = QStringLiteral("File is changed! Reload?");

// A file's text with its line ends as LF: editors write CR LF.
QByteArray lf(const QByteArray &text)
{
    return QByteArray(text).replace("\r\n", "\n");
}
QString lf(const QString &text)
{
    return QString(text).replace("\r\n", "\n");
}
} // namespace

class tst_VcsCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void menuCaptionsKeysAndOrder();
    void chooseSystem();
    void editorWorkflow_data();
    void editorWorkflow();
    void initAndCheckoutFromMenu_data();
    void initAndCheckoutFromMenu();
    void noEditor();
    void failingClient();
    void openFromVersionControl_data();
    void openFromVersionControl();
    void repositoryPasswordNotKept();
    void stopEndsClient();
    void repositoryBrowserServesOnLoopback();
    void openSaveDirectoryAndSetting();

private:
    void systems();
    static std::unique_ptr<MainWindowWorld> world(int system);
    // Runs a menu command and waits for its client.
    static void trigger(MainWindowWorld &w, const QString &action);
    static QString lastError(MainWindowWorld &w) { return w.form->Logger()->GetLastError(); }
    QTemporaryDir m_home;
};

void tst_VcsCommands::initTestCase()
{
    isolate(m_home.path());
}

void tst_VcsCommands::systems()
{
    QTest::addColumn<int>("system");
    QTest::newRow("svn") << 0;
    QTest::newRow("hg") << 1;
    QTest::newRow("git") << 2;
}

std::unique_ptr<MainWindowWorld> tst_VcsCommands::world(int system)
{
    return std::make_unique<MainWindowWorld>(
        QStringList(), [system](TestEnv &env) { env.cfg->SetInt("vcversion", system); });
}

void tst_VcsCommands::trigger(MainWindowWorld &w, const QString &name)
{
    QAction *a = w.form->action(name);
    QVERIFY2(a, qPrintable(name));
    QVERIFY2(a->isEnabled(), qPrintable(name));
    a->trigger();
    QVERIFY(w.form->vcsPanel()->process()->waitForEnd());
}

void tst_VcsCommands::menuCaptionsKeysAndOrder()
{
    MainWindowWorld w{QStringList()};
    QMenu *menu = w.form->menuBar()->findChild<QMenu *>("mnuVersionControl");
    QVERIFY(menu);
    QCOMPARE(menu->title(), QString("Vers&ion Control"));
    QStringList captions;
    for (QAction *a : menu->actions()) {
        captions << (a->isSeparator() ? QString("-") : a->text());
        if (!a->isSeparator())
            QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
    }
    const QStringList expected = {"Choose version control : SVN",
                                  "-",
                                  "Init",
                                  "Checkout",
                                  "-",
                                  "Log",
                                  "Check modification",
                                  "Add",
                                  "Update revision",
                                  "Commit",
                                  "Add all files of the folder",
                                  "Commit the whole folder",
                                  "Diff",
                                  "Revert",
                                  "-",
                                  "Custom command",
                                  "-",
                                  "Repository browser",
                                  "Setting",
                                  "About",
                                  "-",
                                  "Open save directory"};
    QCOMPARE(captions, expected);
    QCOMPARE(w.form->action("SVNAdd")->shortcut(), QKeySequence("Ctrl+Shift+A"));
    QCOMPARE(w.form->action("SVNCommit")->shortcut(), QKeySequence("F9"));
    QCOMPARE(w.form->action("SVNInit")->shortcut(), QKeySequence("Ctrl+Shift+I"));
    const QStringList tagged = {"SVNLog",
                                "SVNCheckModification",
                                "SVNAdd",
                                "SVNUpdateRevision",
                                "SVNCommit",
                                "SVNDiff",
                                "SVNRevert",
                                "SVNRepositoryBrowser",
                                "SVNSetting",
                                "SVNAbout",
                                "SVNCheckout",
                                "SVNInit",
                                "SVNAddFolder",
                                "SVNCommitFolder"};
    for (int tag = 0; tag < tagged.size(); ++tag)
        QCOMPARE(w.form->action(tagged.at(tag))->property("tag").toInt(), tag);
    QCOMPARE(w.form->action("SVNCustomCommand")->property("tag").toInt(), -1);
    // With Subversion chosen there is no Init.
    QVERIFY(!w.form->action("SVNInit")->isEnabled());

    // "Open from version control" on the File menu and the welcome screen.
    QMenu *file = w.form->menuBar()->findChild<QMenu *>("mnuFile");
    QVERIFY(file->actions().contains(w.form->action("OpenfromSVN")));
    QCOMPARE(w.form->action("OpenfromSVN")->text(), QString("Open from version control"));
    QPushButton *button = w.form->welcomeForm()->button("btnVcs");
    QVERIFY(button && button->isEnabled());
    button->click();
    QCOMPARE(w.env.interaction.prompts().back().kind, QString("dialog"));
    QCOMPARE(w.env.interaction.prompts().back().title, QString("Open from version control "));
}

void tst_VcsCommands::chooseSystem()
{
    MainWindowWorld w{QStringList()};
    for (int system : {1, 2, 0}) {
        w.env.interaction.queueDialog([system](QDialog &d) {
            auto *box = d.findChild<QComboBox *>("vcversion");
            if (!box || box->count() != 3 || box->itemText(2) != "Git")
                return int(QDialog::Rejected);
            box->setCurrentIndex(system);
            d.accept();
            return d.result();
        });
        w.form->action("SVNConfigure")->trigger();
        QCOMPARE(w.env.cfg->GetInt("vcversion", -1), system);
        QCOMPARE(w.form->action("SVNInit")->isEnabled(), system != 0);
        const QString description = system == 0 ? "SVN" : system == 1 ? "Mercurial" : "GIT";
        QCOMPARE(w.form->action("SVNConfigure")->text(), "Choose version control : " + description);
    }
}

void tst_VcsCommands::editorWorkflow_data()
{
    systems();
}

void tst_VcsCommands::editorWorkflow()
{
    QFETCH(int, system);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    QTemporaryDir tmp;
    const QString root = tmp.path();
    const QString name = systemName(system);
    // A repository and a working copy with a.sql and b.sql committed.
    QString url;
    const QString wc = root + "/wc";
    if (system == 0) {
        QCOMPARE(client("svnadmin", {"create", root + "/origin"}, root).exitCode, 0);
        url = QUrl::fromLocalFile(root + "/origin").toString();
        QCOMPARE(client("svn", {"checkout", "-q", url, wc}, root).exitCode, 0);
    } else if (system == 1) {
        QCOMPARE(client("hg", {"init", wc}, root).exitCode, 0);
    } else {
        QCOMPARE(client("git", {"init", "-q", "--bare", root + "/origin.git"}, root).exitCode, 0);
        QCOMPARE(client("git", {"clone", "-q", root + "/origin.git", wc}, root).exitCode, 0);
    }
    writeText(wc + "/b.sql", "select 'b';\n");

    auto w = world(system);
    TMainForm &form = *w->form;
    TestInteraction &ui = w->env.interaction;

    // The state letter of each file, from the client's status ("A" added, "?" unknown).
    const auto states = [&] {
        QMap<QString, QString> out;
        const QStringList lines
            = client(name,
                     system == 2 ? QStringList{"status", "--porcelain"} : QStringList{"status"},
                     wc)
                  .out.split('\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            out.insert(QFileInfo(line.mid(2).trimmed()).fileName(), line.left(2).trimmed());
        return out;
    };

    // A new script saved into the working copy; Add adds its file and nothing else.
    TSQLForm *a = form.NewSQL();
    a->SetText("select 1;\n");
    ui.queue(QString(wc + "/a.sql")); // the save-as dialog of the first Save
    trigger(*w, "SVNAdd");
    QCOMPARE(lf(readText(wc + "/a.sql")), QByteArray("select 1;\n"));
    QCOMPARE(a->fileName(), wc + "/a.sql");
    QCOMPARE(states().value("a.sql"), QString("A"));
    QCOMPARE(states().value("b.sql"), QString(system == 2 ? "??" : "?"));
    // The folder-wide Add takes the rest.
    trigger(*w, "SVNAddFolder");
    QCOMPARE(states().value("b.sql"), QString("A"));

    a->SetText("select 2;\n"); // unsaved: Commit saves it first
    const QString comment = "it's \"quoted\"; $(touch PWNED) & more";
    ui.queue(comment);
    trigger(*w, "SVNCommit");
    // Only the script's file went in; b.sql waits, added.
    QVERIFY(!states().contains("a.sql"));
    QCOMPARE(states().value("b.sql"), QString("A"));
    QVERIFY2(lastError(*w).isEmpty(), qPrintable(lastError(*w)));
    QCOMPARE(ui.prompts().back().title, QString("Enter a comment string"));
    QCOMPARE(ui.prompts().back().text, QString("Example : SQL query"));
    QCOMPARE(lf(readText(wc + "/a.sql")), QByteArray("select 2;\n"));
    QString message;
    if (system == 0)
        message = client("svn", {"propget", "--revprop", "-r", "HEAD", "svn:log", url}, wc).out;
    else if (system == 1)
        message = client("hg", {"log", "-l", "1", "--template", "{desc}\n"}, wc).out;
    else
        message = client("git", {"log", "-1", "--format=%B"}, wc).out;
    QCOMPARE(message.trimmed(), comment);
    ui.queue(QString("the rest"));
    trigger(*w, "SVNCommitFolder");
    QVERIFY2(lastError(*w).isEmpty(), qPrintable(lastError(*w)));
    QCOMPARE(
        client(name, system == 2 ? QStringList{"status", "--porcelain"} : QStringList{"status"}, wc)
            .out,
        QString());
    QVERIFY(!QFileInfo::exists(wc + "/PWNED"));

    // Log and diff show in the panel.
    QPlainTextEdit *output = form.vcsPanel()->Output();
    trigger(*w, "SVNLog");
    QVERIFY2(output->toPlainText().contains("$(touch PWNED)"), qPrintable(output->toPlainText()));
    a->SetText("select 3;\n");
    trigger(*w, "SVNDiff");
    QVERIFY2(output->toPlainText().contains("+select 3;"), qPrintable(output->toPlainText()));
    trigger(*w, "SVNCheckModification");
    QVERIFY(lastError(*w).isEmpty());

    // Revert asks, gives up the change, and the editor shows the committed text again.
    a->SetText("select 4;\n");
    ui.queue(false);
    form.action("SVNRevert")->trigger();
    QVERIFY(!form.vcsPanel()->running());
    QCOMPARE(lf(readText(wc + "/a.sql")), QByteArray("select 4;\n"));
    ui.queue(true);
    trigger(*w, "SVNRevert");
    QCOMPARE(lf(readText(wc + "/a.sql")), QByteArray("select 2;\n"));
    QCOMPARE(lf(a->GSQL()->text()), QString("select 2;\n"));
    QVERIFY(!a->GSQL()->isModified());

    // Update brings changes committed elsewhere: the current editor reloads, an editor with
    // unsaved edits asks first and keeps them on No.
    TSQLForm *b = form.CreateSQLEditorFromFile(wc + "/b.sql");
    b->GSQL()->setText("select 'unsaved';\n");
    QVERIFY(b->GSQL()->isModified());
    form.PageBin->setCurrentWidget(a);
    const QString wc2 = root + "/wc2";
    if (system == 0) {
        QCOMPARE(client("svn", {"checkout", "-q", url, wc2}, root).exitCode, 0);
    } else if (system == 1) {
        QCOMPARE(client("hg", {"clone", "-q", wc, wc2}, root).exitCode, 0);
    } else {
        QCOMPARE(client("git", {"push", "-q", "-u", "origin", "HEAD"}, wc).exitCode, 0);
        QCOMPARE(client("git", {"clone", "-q", root + "/origin.git", wc2}, root).exitCode, 0);
    }
    writeText(wc2 + "/a.sql", "select 'other';\n");
    writeText(wc2 + "/b.sql", "select 'other b';\n");
    if (system == 0) {
        QCOMPARE(client("svn", {"commit", "-q", "-m", "other"}, wc2).exitCode, 0);
    } else if (system == 1) {
        QCOMPARE(client("hg", {"commit", "-q", "-m", "other"}, wc2).exitCode, 0);
        QCOMPARE(client("hg", {"push", "-q"}, wc2).exitCode, 0);
    } else {
        QCOMPARE(client("git", {"commit", "-q", "-a", "-m", "other"}, wc2).exitCode, 0);
        QCOMPARE(client("git", {"push", "-q"}, wc2).exitCode, 0);
    }
    ui.clearPrompts();
    ui.queue(false); // keep the unsaved edits of b.sql
    trigger(*w, "SVNUpdateRevision");
    QVERIFY2(lastError(*w).isEmpty(), qPrintable(lastError(*w)));
    QCOMPARE(lf(readText(wc + "/a.sql")), QByteArray("select 'other';\n"));
    QCOMPARE(lf(a->GSQL()->text()), QString("select 'other';\n"));
    QVERIFY(!a->GSQL()->isModified());
    QCOMPARE(lf(readText(wc + "/b.sql")), QByteArray("select 'other b';\n"));
    QCOMPARE(lf(b->GSQL()->text()), QString("select 'unsaved';\n"));
    QVERIFY(b->GSQL()->isModified());
    QCOMPARE(ui.texts("confirm"), QStringList{kReload});
    // The editors' notifiers watch again.
    QVERIFY(a->PNotify()->Active());
    QVERIFY(b->PNotify()->Active());
}

void tst_VcsCommands::initAndCheckoutFromMenu_data()
{
    systems();
}

void tst_VcsCommands::initAndCheckoutFromMenu()
{
    QFETCH(int, system);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    QTemporaryDir tmp;
    auto w = world(system);
    TSQLForm *editor = w->form->NewSQL();
    editor->SetText("select 1;\n");
    w->env.interaction.queue(tmp.filePath("first.sql"));
    editor->Save();
    if (system == 0) {
        // Subversion has no Init; its Checkout asks for the repository in the open window.
        QVERIFY(!w->form->action("SVNInit")->isEnabled());
        w->form->SVNCommandExecute(11);
        QCOMPARE(lastError(*w),
                 QString("Method \"Init\" not exist in Subversion. "
                         "(EVersionControlError)"));
        w->form->action("SVNCheckout")->trigger();
        QCOMPARE(w->env.interaction.prompts().back().kind, QString("dialog"));
        QCOMPARE(w->env.interaction.prompts().back().title, QString("Open from version control "));
        QVERIFY(!w->form->vcsPanel()->running());
        return;
    }
    trigger(*w, "SVNInit");
    QVERIFY2(lastError(*w).isEmpty(), qPrintable(lastError(*w)));
    QVERIFY(QFileInfo(tmp.filePath(system == 1 ? ".hg" : ".git")).isDir());
    QCOMPARE(client(systemName(system), {"status"}, tmp.path()).exitCode, 0);
    // Checkout without arguments runs in the script's folder.
    trigger(*w, "SVNAdd");
    w->env.interaction.queue(QString("first"));
    trigger(*w, "SVNCommit");
    trigger(*w, "SVNCheckout");
    QVERIFY2(lastError(*w).isEmpty(), qPrintable(lastError(*w)));
    QVERIFY(w->form->vcsPanel()->process()->outcome().ok());
}

void tst_VcsCommands::noEditor()
{
    if (!haveClient(2))
        QSKIP("git is not installed");
    auto w = world(2);
    TestInteraction &ui = w->env.interaction;
    // Commands on a script do nothing without an editor; no question is asked.
    for (const QString &name : {"SVNCustomCommand", "SVNLog", "SVNCommit", "SVNRevert"})
        w->form->action(name)->trigger();
    QVERIFY(ui.prompts().empty());
    QVERIFY(!w->form->vcsPanel()->running());
    QVERIFY(w->form->vcsPanel()->Output()->toPlainText().isEmpty());
    // About needs no script.
    trigger(*w, "SVNAbout");
    QVERIFY2(w->form->vcsPanel()->Output()->toPlainText().contains("git version"),
             qPrintable(w->form->vcsPanel()->Output()->toPlainText()));
    // A client that is not installed.
    w->env.cfg->SetString("GitProgram", "no-such-vcs-client-8d1f");
    w->form->action("SVNAbout")->trigger();
    QVERIFY2(lastError(*w).contains("Program can't execute command.\nPlease check your GIT "
                                    "installation."),
             qPrintable(lastError(*w)));
}

void tst_VcsCommands::failingClient()
{
    if (!haveClient(1))
        QSKIP("hg is not installed");
    QTemporaryDir tmp;
    auto w = world(1);
    TSQLForm *editor = w->form->NewSQL();
    editor->SetText("select 'mine';\n");
    w->env.interaction.queue(tmp.filePath("lone.sql"));
    trigger(*w, "SVNCheckModification");
    QVERIFY2(lastError(*w).contains("failed with exit status"), qPrintable(lastError(*w)));
    QVERIFY2(lastError(*w).contains("no repository found"), qPrintable(lastError(*w)));
    QCOMPARE(lf(editor->GSQL()->text()), QString("select 'mine';\n"));
    QCOMPARE(lf(readText(tmp.filePath("lone.sql"))), QByteArray("select 'mine';\n"));
    QVERIFY(w->form->vcsPanel()->Output()->toPlainText().contains("no repository found"));
}

void tst_VcsCommands::openFromVersionControl_data()
{
    systems();
}

void tst_VcsCommands::openFromVersionControl()
{
    QFETCH(int, system);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // A repository holding report.sql.
    QString url;
    const QString seed = root + "/seed";
    if (system == 0) {
        QCOMPARE(client("svnadmin", {"create", root + "/origin"}, root).exitCode, 0);
        url = QUrl::fromLocalFile(root + "/origin").toString();
        QCOMPARE(client("svn", {"checkout", "-q", url, seed}, root).exitCode, 0);
    } else {
        QCOMPARE(client(systemName(system), {"init", "-q", seed}, root).exitCode, 0);
        url = seed;
    }
    writeText(seed + "/report.sql", "select 'report';\n");
    QCOMPARE(client(systemName(system), {"add", "report.sql"}, seed).exitCode, 0);
    QCOMPARE(client(systemName(system), {"commit", "-q", "-m", "seed"}, seed).exitCode, 0);

    auto w = world(system);
    const QString target = root + "/checkout/";
    bool listed = false;
    w->env.interaction.queueDialog([&](QDialog &d) {
        auto *form = qobject_cast<TSVNForm *>(&d);
        if (!form)
            return int(QDialog::Rejected);
        form->RepoUrl()->setCurrentText(url);
        form->PathLocation()->setCurrentText(target);
        form->Button1()->click();
        if (!form->waitForLoad())
            return int(QDialog::Rejected);
        const QString file = QDir::toNativeSeparators(target + "report.sql");
        const auto found = form->FileLst()->findItems(file, Qt::MatchExactly);
        listed = found.size() == 1 && form->OpenButton()->isEnabled();
        if (listed)
            form->FileLst()->setCurrentItem(found.first());
        form->OpenButton()->click();
        return d.result();
    });
    w->form->action("OpenfromSVN")->trigger();
    QVERIFY2(listed, qPrintable(lastError(*w) + w->env.interaction.texts().join('|')));
    TSQLForm *editor = w->form->currentEditor();
    QVERIFY(editor);
    QCOMPARE(editor->fileName(), target + "report.sql");
    QCOMPARE(lf(editor->GSQL()->text()), QString("select 'report';\n"));
    QVERIFY(lastError(*w).isEmpty());
    // The addresses are kept in the lists, and "Open sql script" starts in the folder.
    TSVNForm *form = w->form->svnForm();
    QVERIFY(form->RepoUrl()->findText(url) >= 0);
    QVERIFY(form->PathLocation()->findText(target) >= 0);
    w->env.interaction.clearPrompts();
    w->form->action("LoadSQL")->trigger();
    QCOMPARE(w->env.interaction.prompts().back().dir, target);
}

void tst_VcsCommands::repositoryPasswordNotKept()
{
    if (!haveClient(2))
        QSKIP("git is not installed");
    QTemporaryDir tmp;
    auto w = world(2);
    QString output;
    QStringList urls;
    w->env.interaction.queueDialog([&](QDialog &d) {
        auto *form = qobject_cast<TSVNForm *>(&d);
        if (!form)
            return int(QDialog::Rejected);
        // Nothing listens on the discard port: the client fails at once.
        form->RepoUrl()->setCurrentText("http://ann:s3cret@127.0.0.1:9/none.git");
        form->PathLocation()->setCurrentText(tmp.filePath("copy") + "/");
        form->Button1()->click();
        form->waitForLoad();
        output = form->Output()->toPlainText();
        for (int i = 0; i < form->RepoUrl()->count(); ++i)
            urls << form->RepoUrl()->itemText(i);
        urls << form->RepoUrl()->currentText();
        form->Button2()->click();
        return d.result();
    });
    w->form->action("OpenfromSVN")->trigger();
    QVERIFY2(output.contains("git clone -- http://ann@127.0.0.1:9/none.git"), qPrintable(output));
    QVERIFY(!output.contains("s3cret"));
    QVERIFY(urls.contains("http://ann@127.0.0.1:9/none.git"));
    QVERIFY2(!urls.join('|').contains("s3cret"), qPrintable(urls.join('|')));
    // The failure is told with the client's own text.
    QVERIFY2(w->env.interaction.texts("message").join('|').contains("failed with exit status"),
             qPrintable(w->env.interaction.texts().join('|')));
}

void tst_VcsCommands::stopEndsClient()
{
    if (!haveClient(1))
        QSKIP("hg is not installed");
    QTemporaryDir tmp;
    QCOMPARE(client("hg", {"init", tmp.path()}, tmp.path()).exitCode, 0);
    auto w = world(1);
    TSQLForm *editor = w->form->NewSQL();
    w->env.interaction.queue(tmp.filePath("s.sql"));
    w->env.interaction.queue(QString("serve --address 127.0.0.1 --port 0"));
    w->form->action("SVNCustomCommand")->trigger();
    TVcsPanel *panel = w->form->vcsPanel();
    QVERIFY(panel->running());
    QVERIFY(panel->StopButton()->isEnabled());
    // Another command waits for it.
    w->form->action("SVNLog")->trigger();
    QVERIFY(w->env.interaction.texts("message").join('|').contains("still running"));
    panel->StopButton()->click();
    QVERIFY(panel->process()->waitForEnd());
    QVERIFY(panel->process()->outcome().stopped);
    QVERIFY(!panel->StopButton()->isEnabled());
    QVERIFY(panel->Output()->toPlainText().contains("was stopped"));
    QVERIFY(lastError(*w).isEmpty()); // the user stopped it: no error box
    QVERIFY(editor->PNotify()->Active());
}

void tst_VcsCommands::repositoryBrowserServesOnLoopback()
{
    if (!haveClient(1))
        QSKIP("hg is not installed");
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 8000))
            QSKIP("the port of Mercurial's server, 8000, is in use here");
    }
    QTemporaryDir tmp;
    QCOMPARE(client("hg", {"init", tmp.path()}, tmp.path()).exitCode, 0);
    auto w = world(1);
    TSQLForm *editor = w->form->NewSQL();
    editor->SetText("select 1;\n");
    w->env.interaction.queue(tmp.filePath("s.sql"));
    editor->Save();
    w->form->action("SVNRepositoryBrowser")->trigger();
    TVcsPanel *panel = w->form->vcsPanel();
    QVERIFY(panel->running());
    const QUrl address("http://127.0.0.1:8000/");
    QTRY_VERIFY_WITH_TIMEOUT(w->env.platform.openedUrls.contains(address), 60000);
    // The page answers on the loopback address.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(address));
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(60000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(reply->readAll().contains("Mercurial"));
    reply->deleteLater();
    panel->Stop();
    QVERIFY(panel->process()->waitForEnd());
    QVERIFY(lastError(*w).isEmpty());
}

void tst_VcsCommands::openSaveDirectoryAndSetting()
{
    QTemporaryDir tmp;
    auto w = world(2);
    w->form->action("OpenSaveDirectory")->trigger();
    QVERIFY(w->env.platform.openedUrls.isEmpty());
    TSQLForm *editor = w->form->NewSQL();
    editor->SetText("select 1;\n");
    w->env.interaction.queue(tmp.filePath("sub dir/x.sql"));
    QDir().mkpath(tmp.filePath("sub dir"));
    editor->Save();
    w->form->action("OpenSaveDirectory")->trigger();
    QCOMPARE(w->env.platform.openedUrls.value(0), QUrl::fromLocalFile(tmp.filePath("sub dir")));

    // Git's settings: its system configuration file.
    const QString config = tmp.filePath("gitconfig");
    qputenv("GIT_CONFIG_SYSTEM", config.toUtf8());
    w->form->action("SVNSetting")->trigger();
    QVERIFY2(lastError(*w).contains("does not exist"), qPrintable(lastError(*w)));
    writeText(config, "[core]\n");
    w->form->action("SVNSetting")->trigger();
    QCOMPARE(w->env.platform.openedUrls.value(1), QUrl::fromLocalFile(config));
    qunsetenv("GIT_CONFIG_SYSTEM");
}

QTEST_MAIN(tst_VcsCommands)
#include "tst_vcscommands.moc"
