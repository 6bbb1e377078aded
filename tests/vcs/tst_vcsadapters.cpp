// The Subversion, Mercurial and Git adapters driving the real clients on repositories made in
// a temporary folder: every operation checked through the repository's own state.
#include "VcsTestKit.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

using namespace VcsTestKit;

class tst_VcsAdapters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void argumentLists_data();
    void argumentLists();
    void workflow_data();
    void workflow();
    void hostileNamesAndComments_data();
    void hostileNamesAndComments();
    void patternNamesAreLiteral_data();
    void patternNamesAreLiteral();
    void missingClient_data();
    void missingClient();
    void notAWorkingCopy_data();
    void notAWorkingCopy();
    void unreachableRepository_data();
    void unreachableRepository();
    void updateConflictFails_data();
    void updateConflictFails();
    void clientAskingForInputFails_data();
    void clientAskingForInputFails();
    void stopEndsServingClient();
    void subversionHasNoInit();
    void folderFiles();
    void shownCommandHidesPassword();

private:
    void systems();
    std::unique_ptr<IVersionControl> adapter(int system, const QString &folder);
    // A repository to check out from, empty; answers its address.
    QString makeOrigin(int system, const QString &root);
    // A working copy with one committed script "a.sql" holding "select 1;\n".
    QString makeWorkingCopy(int system, const QString &root, QString *originUrl = nullptr);
    QString statusText(int system, const QString &wc);
    QString lastMessage(int system, const QString &wc, const QString &url);
    QTemporaryDir m_home;
};

void tst_VcsAdapters::initTestCase()
{
    isolate(m_home.path());
}

void tst_VcsAdapters::systems()
{
    QTest::addColumn<int>("system");
    QTest::newRow("svn") << 0;
    QTest::newRow("hg") << 1;
    QTest::newRow("git") << 2;
}

std::unique_ptr<IVersionControl> tst_VcsAdapters::adapter(int system, const QString &folder)
{
    switch (system) {
    case 0:
        return std::make_unique<Subversion>(folder);
    case 1:
        return std::make_unique<Mercurial>(folder);
    default:
        return std::make_unique<Git>(folder, QString());
    }
}

QString tst_VcsAdapters::makeOrigin(int system, const QString &root)
{
    const QString origin = root + "/origin";
    switch (system) {
    case 0: {
        const Result r = client("svnadmin", {"create", origin}, root);
        if (r.exitCode != 0)
            qWarning() << r.err;
        return QUrl::fromLocalFile(origin).toString();
    }
    case 1: {
        // Made by the adapter's Init.
        QDir().mkpath(origin);
        const auto outcome = run(adapter(1, origin + "/")->Init());
        if (!outcome.ok())
            qWarning() << outcome.errors;
        return origin;
    }
    default: {
        const Result r = client("git", {"init", "--bare", "-q", origin}, root);
        if (r.exitCode != 0)
            qWarning() << r.err;
        return origin;
    }
    }
}

QString tst_VcsAdapters::makeWorkingCopy(int system, const QString &root, QString *originUrl)
{
    const QString url = makeOrigin(system, root);
    if (originUrl)
        *originUrl = url;
    const QString wc = root + "/wc";
    const auto checkout = run(adapter(system, root + "/")->Checkout(url, wc + "/"));
    if (!checkout.ok())
        qWarning() << VcsProcess::failureText({}, checkout);
    writeText(wc + "/a.sql", "select 1;\n");
    auto vc = adapter(system, wc + "/");
    run(vc->Add());
    run(vc->Commit("first version"));
    return wc;
}

QString tst_VcsAdapters::statusText(int system, const QString &wc)
{
    switch (system) {
    case 0:
        return client("svn", {"status", wc}, wc).out;
    case 1:
        return client("hg", {"status"}, wc).out;
    default:
        return client("git", {"status", "--porcelain"}, wc).out;
    }
}

QString tst_VcsAdapters::lastMessage(int system, const QString &wc, const QString &url)
{
    switch (system) {
    case 0:
        return client("svn", {"propget", "--revprop", "-r", "HEAD", "svn:log", url}, wc)
            .out.chopped(1);
    case 1:
        return client("hg", {"log", "-l", "1", "--template", "{desc}"}, wc).out;
    default: {
        QString text = client("git", {"log", "-1", "--format=%B"}, wc).out;
        while (text.endsWith('\n'))
            text.chop(1);
        return text;
    }
    }
}

void tst_VcsAdapters::argumentLists_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("changesFiles");
    const QString f = "/w/a b.sql";
    QTest::newRow("svn add") << 0 << "add"
                             << QStringList{"add", "--force", "--non-interactive", "--", "/w@"}
                             << false;
    QTest::newRow("svn commit")
        << 0 << "commit"
        << QStringList{"commit", "--non-interactive", "--force-log", "-m", "SQL query", "--", "/w@"}
        << false;
    QTest::newRow("svn diff") << 0 << "diff"
                              << QStringList{"diff", "--non-interactive", "--", "a b.sql"} << false;
    QTest::newRow("svn update") << 0 << "update"
                                << QStringList{"update", "--non-interactive", "--", "/w@"} << true;
    QTest::newRow("svn about") << 0 << "about" << QStringList{"--version"} << false;
    QTest::newRow("hg add") << 1 << "add"
                            << QStringList{"add", "--noninteractive", "--", "relpath:/w"} << false;
    QTest::newRow("hg diff") << 1 << "diff"
                             << QStringList{"diff", "--noninteractive", "--", "relpath:" + f}
                             << false;
    QTest::newRow("hg revert")
        << 1 << "revert"
        << QStringList{"revert", "--noninteractive", "--no-backup", "--", "relpath:" + f} << true;
    QTest::newRow("hg about") << 1 << "about" << QStringList{"version"} << false;
    QTest::newRow("git add") << 2 << "add" << QStringList{"add", "--", ":(literal)."} << false;
    QTest::newRow("git commit") << 2 << "commit"
                                << QStringList{"commit", "-m", "SQL query", "--", ":(literal)."}
                                << false;
    QTest::newRow("git diff") << 2 << "diff" << QStringList{"diff", "--", ":(literal)a b.sql"}
                              << false;
    QTest::newRow("git revert") << 2 << "revert"
                                << QStringList{"checkout", "HEAD", "--", ":(literal)a b.sql"}
                                << true;
    QTest::newRow("git custom") << 2 << "custom"
                                << QStringList{"log", "-n", "2", "--format=%s; $(x)"} << true;
}

void tst_VcsAdapters::argumentLists()
{
    QFETCH(int, system);
    QFETCH(QString, operation);
    QFETCH(QStringList, arguments);
    QFETCH(bool, changesFiles);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    auto vc = adapter(system, "/w/");
    const QString f = "/w/a b.sql";
    VcsCommand c;
    if (operation == "add")
        c = vc->Add();
    else if (operation == "commit")
        c = vc->Commit("SQL query");
    else if (operation == "diff")
        c = vc->Diff(f);
    else if (operation == "revert")
        c = vc->Revert(f);
    else if (operation == "update")
        c = vc->Update();
    else if (operation == "about")
        c = vc->About();
    else
        c = vc->CustomCommand("log -n 2 \"--format=%s; $(x)\"");
    QCOMPARE(c.kind, VcsCommand::Kind::Run);
    QCOMPARE(QFileInfo(c.program).fileName(), QString::fromLatin1(systemName(system)));
    QCOMPARE(c.arguments, arguments);
    QCOMPARE(c.workingDir, QString("/w"));
    QCOMPARE(c.changesFiles, changesFiles);
}

void tst_VcsAdapters::workflow_data()
{
    systems();
}

void tst_VcsAdapters::workflow()
{
    QFETCH(int, system);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    QTemporaryDir tmp;
    const QString root = tmp.path();
    const QString url = makeOrigin(system, root);

    // Checkout into a new working copy.
    const QString wc = root + "/wc";
    auto outside = adapter(system, root + "/");
    auto outcome = run(outside->Checkout(url, wc + "/"));
    QVERIFY2(outcome.ok(), qPrintable(VcsProcess::failureText({}, outcome)));
    const QString admin = system == 0 ? "/.svn" : system == 1 ? "/.hg" : "/.git";
    QVERIFY(QFileInfo(wc + admin).isDir());

    // Add and commit a script.
    const QString script = wc + "/a.sql";
    writeText(script, "select 1;\n");
    auto vc = adapter(system, wc + "/");
    outcome = run(vc->Add());
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QVERIFY2(
        statusText(system, wc)
            .contains(QRegularExpression("^A\\s+.*a\\.sql", QRegularExpression::MultilineOption)),
        qPrintable(statusText(system, wc)));
    outcome = run(vc->Commit("first version"));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QCOMPARE(lastMessage(system, wc, url), QString("first version"));
    QCOMPARE(statusText(system, wc), QString());

    // Log shows it.
    outcome = run(vc->Log());
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QVERIFY(outcome.output.contains("first version"));

    // A change: status and diff see it, revert gives it up.
    writeText(script, "select 2;\n");
    outcome = run(vc->Status());
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QVERIFY2(outcome.output.contains("a.sql"), qPrintable(outcome.output));
    outcome = run(vc->Diff(script));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QVERIFY2(outcome.output.contains("+select 2;"), qPrintable(outcome.output));
    QVERIFY2(outcome.output.contains("-select 1;"), qPrintable(outcome.output));
    outcome = run(vc->Revert(script));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QCOMPARE(readText(script), QByteArray("select 1;\n"));
    QCOMPARE(statusText(system, wc), QString());

    // Update brings a change committed elsewhere.
    if (system == 2)
        QCOMPARE(client("git", {"push", "-q", "-u", "origin", "HEAD"}, wc).exitCode, 0);
    const QString wc2 = root + "/wc2";
    outcome = run(outside->Checkout(system == 1 ? wc : url, wc2));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QCOMPARE(readText(wc2 + "/a.sql"), QByteArray("select 1;\n"));
    writeText(wc2 + "/a.sql", "select 3;\n");
    auto other = adapter(system, wc2 + "/");
    outcome = run(other->Commit("second version"));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    if (system == 1)
        QCOMPARE(client("hg", {"push", "-q"}, wc2).exitCode, 0);
    if (system == 2)
        QCOMPARE(client("git", {"push", "-q"}, wc2).exitCode, 0);
    QCOMPARE(readText(script), QByteArray("select 1;\n"));
    outcome = run(vc->Update());
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QCOMPARE(readText(script), QByteArray("select 3;\n"));
    QCOMPARE(lastMessage(system, wc, url), QString("second version"));
}

void tst_VcsAdapters::hostileNamesAndComments_data()
{
    systems();
}

void tst_VcsAdapters::hostileNamesAndComments()
{
    QFETCH(int, system);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    QTemporaryDir tmp;
    const QString root = tmp.path();
    QString url;
    const QString wc = makeWorkingCopy(system, root, &url);
    QCOMPARE(statusText(system, wc), QString());

    const QString name = QString::fromUtf8("-x y'\"$(touch PWNED1);`touch PWNED2`@1 \xc3\xa4.sql");
    const QString script = wc + '/' + name;
    writeText(script, "select 'a';\n");
    const QString comment = QString::fromUtf8(
        "-m \"quoted\" 'single'; $(touch PWNED3) `touch PWNED4` && touch PWNED5\n"
        "second line \xc3\xa4\xc3\xb6");
    auto vc = adapter(system, wc + "/");
    auto outcome = run(vc->Add());
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    outcome = run(vc->Commit(comment));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QCOMPARE(lastMessage(system, wc, url), comment);
    QCOMPARE(statusText(system, wc), QString());

    // The file is in the repository under its exact name.
    QStringList tracked;
    if (system == 0)
        tracked = client("svn", {"list", url}, wc).out.split('\n');
    else if (system == 1)
        tracked = client("hg", {"files", "-0"}, wc).out.split(QChar(0));
    else
        tracked = client("git", {"ls-files", "-z"}, wc).out.split(QChar(0));
    QVERIFY2(tracked.contains(name), qPrintable(tracked.join('|')));

    // Diff and revert of that file.
    writeText(script, "select 'changed';\n");
    outcome = run(vc->Diff(script));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QVERIFY2(outcome.output.contains("+select 'changed';"), qPrintable(outcome.output));
    outcome = run(vc->Revert(script));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QCOMPARE(readText(script), QByteArray("select 'a';\n"));
    QCOMPARE(readText(wc + "/a.sql"), QByteArray("select 1;\n"));

    // Nothing ran through a shell.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString found = it.next();
        QVERIFY2(!QFileInfo(found).fileName().startsWith("PWNED"), qPrintable(found));
    }
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/PWNED1"));
}

void tst_VcsAdapters::patternNamesAreLiteral_data()
{
    systems();
}

// A file whose name reads as a pattern ("[1]", "*", "?"), a revision ("@1") or an option (a
// leading "-") is that file alone: each has a look-alike beside it (in a folder below the
// repository's root) whose uncommitted change must survive the Revert and stay out of the Diff.
void tst_VcsAdapters::patternNamesAreLiteral()
{
    QFETCH(int, system);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    QTemporaryDir tmp;
    const QString top = makeWorkingCopy(system, tmp.path());
    const QString wc = top + "/scripts";
    QVERIFY(QDir().mkpath(wc));
    const QList<std::pair<QString, QString>> pairs{{"report[1].sql", "report1.sql"},
                                                   {"a*.sql", "ab.sql"},
                                                   {"q?.sql", "qx.sql"},
                                                   {"x@1.sql", "x.sql"},
                                                   {"-n.sql", "n.sql"},
                                                   {"*", "z.sql"}};
    for (const auto &[special, lookalike] : pairs) {
        writeText(wc + '/' + special, "select 'special';\n");
        writeText(wc + '/' + lookalike, "select 'lookalike';\n");
    }
    auto vc = adapter(system, wc + "/");
    auto outcome = run(vc->Add());
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    outcome = run(vc->Commit("pattern names"));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errors));
    QCOMPARE(statusText(system, top), QString());

    for (const auto &[special, lookalike] : pairs) {
        const QString file = wc + '/' + special;
        const QString other = wc + '/' + lookalike;
        writeText(file, "select 'special changed';\n");
        writeText(other, "select 'lookalike changed';\n");
        outcome = run(vc->Diff(file));
        QVERIFY2(outcome.ok(), qPrintable(special + ": " + outcome.errors));
        QVERIFY2(outcome.output.contains("+select 'special changed';"), qPrintable(outcome.output));
        QVERIFY2(!outcome.output.contains("lookalike"), qPrintable(outcome.output));
        outcome = run(vc->Revert(file));
        QVERIFY2(outcome.ok(), qPrintable(special + ": " + outcome.errors));
        QCOMPARE(readText(file), QByteArray("select 'special';\n"));
        QCOMPARE(readText(other), QByteArray("select 'lookalike changed';\n"));
        writeText(other, "select 'lookalike';\n");
    }
    QCOMPARE(readText(top + "/a.sql"), QByteArray("select 1;\n"));
    QCOMPARE(statusText(system, top), QString());
}

void tst_VcsAdapters::missingClient_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("message");
    QTest::newRow("svn") << 0
                         << "Program can't execute command.\nPlease check your SVN installation.";
    QTest::newRow("hg") << 1
                        << "Program can't execute command.\nPlease check your Mercurial "
                           "installation.";
    QTest::newRow("git") << 2
                         << "Program can't execute command.\nPlease check your GIT installation.";
}

void tst_VcsAdapters::missingClient()
{
    QFETCH(int, system);
    QFETCH(QString, message);
    const QString missing = "no-such-vcs-client-8d1f";
    std::unique_ptr<IVersionControl> vc;
    if (system == 0)
        vc = std::make_unique<Subversion>("/tmp/", missing);
    else if (system == 1)
        vc = std::make_unique<Mercurial>("/tmp/", missing);
    else
        vc = std::make_unique<Git>("/tmp/", QString(), missing);
    for (const auto &operation :
         std::vector<std::function<VcsCommand()>>{[&] { return vc->Add(); },
                                                  [&] { return vc->Commit("x"); },
                                                  [&] { return vc->Update(); },
                                                  [&] { return vc->About(); },
                                                  [&] {
                                                      return vc->Checkout("file:///r", "/tmp/x");
                                                  }}) {
        try {
            operation();
            QFAIL("no error for a missing client");
        } catch (const VcsError &e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
            QVERIFY(e.message().contains(missing));
        }
    }
    // A program that exists but cannot be started is the runner's clear failure.
    VcsCommand c;
    c.program = m_home.filePath("not-executable");
    writeText(c.program, "#!/bin/sh\n");
    c.workingDir = m_home.path();
    const auto outcome = run(c);
    QVERIFY(!outcome.ok());
    QVERIFY(!outcome.started);
    QVERIFY(VcsProcess::failureText(c, outcome).contains("could not be started"));
}

void tst_VcsAdapters::notAWorkingCopy_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("clientText");
    QTest::newRow("svn") << 0 << "not a working copy";
    QTest::newRow("hg") << 1 << "no repository found";
    QTest::newRow("git") << 2 << "not a git repository";
}

void tst_VcsAdapters::notAWorkingCopy()
{
    QFETCH(int, system);
    QFETCH(QString, clientText);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    QTemporaryDir tmp;
    const QString script = tmp.filePath("lone.sql");
    writeText(script, "select 1;\n");
    auto vc = adapter(system, tmp.path() + "/");
    const VcsCommand c = vc->Status();
    const auto outcome = run(c);
    QVERIFY(outcome.started);
    QVERIFY(!outcome.ok());
    const QString text = VcsProcess::failureText(c, outcome);
    QVERIFY2(text.contains(system == 0 ? "reported a problem" : "failed with exit status"),
             qPrintable(text));
    QVERIFY2(text.contains(clientText, Qt::CaseInsensitive), qPrintable(text));
    QCOMPARE(readText(script), QByteArray("select 1;\n"));
}

void tst_VcsAdapters::unreachableRepository_data()
{
    systems();
}

void tst_VcsAdapters::unreachableRepository()
{
    QFETCH(int, system);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    QTemporaryDir tmp;
    auto vc = adapter(system, tmp.path() + "/");
    const QStringList urls = {system == 0 ? QUrl::fromLocalFile(tmp.filePath("none")).toString()
                                          : tmp.filePath("none"),
                              "--upload-pack=touch PWNED",
                              "-oProxyCommand=touch PWNED"};
    for (const QString &url : urls) {
        const auto outcome = run(vc->Checkout(url, tmp.filePath("copy")));
        QVERIFY2(!outcome.ok(), qPrintable(url));
        QVERIFY(!outcome.errors.trimmed().isEmpty());
    }
    QVERIFY(!QFileInfo::exists(tmp.filePath("PWNED")));
    QVERIFY(!QFileInfo::exists(tmp.filePath("copy/PWNED")));
}

void tst_VcsAdapters::updateConflictFails_data()
{
    systems();
}

void tst_VcsAdapters::updateConflictFails()
{
    QFETCH(int, system);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    QTemporaryDir tmp;
    const QString root = tmp.path();
    QString url;
    const QString wc = makeWorkingCopy(system, root, &url);
    if (system == 2)
        QCOMPARE(client("git", {"push", "-q", "-u", "origin", "HEAD"}, wc).exitCode, 0);
    // Someone else changes the line this working copy changes too.
    const QString wc2 = root + "/wc2";
    QVERIFY(run(adapter(system, root + "/")->Checkout(system == 1 ? wc : url, wc2)).ok());
    writeText(wc2 + "/a.sql", "select 'theirs';\n");
    QVERIFY(run(adapter(system, wc2 + "/")->Commit("theirs")).ok());
    if (system == 1)
        QCOMPARE(client("hg", {"push", "-q"}, wc2).exitCode, 0);
    if (system == 2)
        QCOMPARE(client("git", {"push", "-q"}, wc2).exitCode, 0);
    writeText(wc + "/a.sql", "select 'mine';\n");

    const VcsCommand update = adapter(system, wc + "/")->Update();
    const auto outcome = run(update);
    QVERIFY(outcome.started);
    QVERIFY(!outcome.ok());
    QVERIFY2(!VcsProcess::failureText(update, outcome).isEmpty(), "no failure text");
    // The local change is kept: in the file or in the copy the client leaves beside it.
    bool kept = false;
    for (const QString &name : QDir(wc).entryList(QDir::Files | QDir::Hidden))
        kept = kept || readText(wc + '/' + name).contains("select 'mine';");
    QVERIFY(kept);
}

void tst_VcsAdapters::clientAskingForInputFails_data()
{
    systems();
}

void tst_VcsAdapters::clientAskingForInputFails()
{
    QFETCH(int, system);
    if (!haveClient(system))
        QSKIP("the client is not installed");
    QTemporaryDir tmp;
    const QString wc = makeWorkingCopy(system, tmp.path());
    writeText(wc + "/a.sql", "select 5;\n");
    // A commit without a message would open an editor: with no input and no terminal the
    // client ends with its own complaint instead of waiting.
    auto vc = adapter(system, wc + "/");
    const auto outcome = run(vc->CustomCommand(system == 2 ? "commit -a" : "commit"));
    QVERIFY(outcome.started);
    QVERIFY(!outcome.ok());
    QVERIFY(!outcome.stopped);
    QVERIFY(!outcome.errors.trimmed().isEmpty());
    QVERIFY(!statusText(system, wc).isEmpty());
}

void tst_VcsAdapters::stopEndsServingClient()
{
    if (!haveClient(1))
        QSKIP("hg is not installed");
    QTemporaryDir tmp;
    QVERIFY(run(Mercurial(tmp.path() + "/").Init()).ok());
    VcsProcess process;
    QSignalSpy started(&process, &VcsProcess::started);
    QSignalSpy finished(&process, &VcsProcess::finished);
    process.start(Mercurial(tmp.path() + "/").CustomCommand("serve --address 127.0.0.1 --port 0"));
    QVERIFY(started.wait(60000) || started.count() == 1);
    QVERIFY(process.running());
    process.stop();
    QVERIFY(process.waitForEnd(60000));
    QCOMPARE(finished.count(), 1);
    QVERIFY(process.outcome().stopped);
    QVERIFY(!process.outcome().ok());
    QVERIFY(VcsProcess::failureText(process.command(), process.outcome()).contains("stopped"));
}

void tst_VcsAdapters::subversionHasNoInit()
{
    if (!haveClient(0))
        QSKIP("svn is not installed");
    try {
        Subversion("/tmp/").Init();
        QFAIL("Init ran");
    } catch (const VcsError &e) {
        QCOMPARE(e.message(), QString("Method \"Init\" not exist in Subversion."));
    }
}

void tst_VcsAdapters::folderFiles()
{
    QTemporaryDir tmp;
    writeText(tmp.filePath("b.sql"), "b");
    writeText(tmp.filePath("a.sql"), "a");
    QDir().mkpath(tmp.filePath(".svn"));
    QDir().mkpath(tmp.filePath("sub"));
    const QStringList expected = {tmp.filePath("a.sql"), tmp.filePath("b.sql")};
    QCOMPARE(vcsFolderFiles(tmp.path()), expected);
    QCOMPARE(vcsFolderFiles(tmp.path() + "/"), expected);
    QCOMPARE(vcsFolderFiles(tmp.filePath("none")), QStringList());
    QCOMPARE(vcsFolderFiles(QString()), QStringList());
}

void tst_VcsAdapters::shownCommandHidesPassword()
{
    VcsCommand c;
    c.program = "/usr/bin/git";
    c.arguments = {"clone", "--", "https://ann:s3cret@example.org/r.git", "/tmp/a b"};
    QCOMPARE(c.displayText(), QString("git clone -- https://ann@example.org/r.git \"/tmp/a b\""));
    QCOMPARE(withoutPassword("svn+ssh://u:p@h/x"), QString("svn+ssh://u@h/x"));
    QCOMPARE(withoutPassword("/local/path"), QString("/local/path"));
}

QTEST_GUILESS_MAIN(tst_VcsAdapters)
#include "tst_vcsadapters.moc"
