/*
 * Checks that unsaved editor text outlives a program that dies and is gone once the user has
 * discarded or saved it. The tests start the main window several times over one temporary folder:
 * each start goes through a Run built on that root path, so what an earlier start left on disk is
 * what the next one finds. A start ends by a real kill of a child process, by an editor told to
 * keep its copy before it is destroyed, or by closing the form. Answers to the questions of a
 * close or save must be queued beforehand. The executable has two roles, since it starts itself
 * again as the child that gets killed.
 */
#include "LastingWorld.h"
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "frame/MainForm.h"
#include "frame/WelcomeForm.h"
#include "sql/SqlForm.h"
#include "support/Cfg.h"
#include "support/Paths.h"
#include "support/Secrets.h"
#include "support/Services.h"
#include "support/UserStore.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QSplitter>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>
#include <QtTest>
#include <csignal>

namespace {
// The world of a start, and the recovery copies it finds.
struct Run : LastingWorld
{
    using LastingWorld::LastingWorld;
    // Reads the folder anew on each call, so a test can poll it while the event loop runs. A
    // folder that does not exist yet gives an empty list. The path is joined without a separator,
    // so dataDir has to end in one.
    QStringList copies() const
    {
        return QDir(paths.dataDir + "recovery").entryList({"*.recovery"}, QDir::Files);
    }
};

// Walks the pages in tab order, so first() is the leftmost editor. The cast gives null for the
// welcome screen and other kinds of page, which are skipped.
QList<TSQLForm *> editors(TMainForm &form)
{
    QList<TSQLForm *> out;
    for (int i = 0; i < form.PageBin->count(); ++i) {
        if (auto *e = qobject_cast<TSQLForm *>(form.PageBin->widget(i)))
            out << e;
    }
    return out;
}

// The child run: two editors with unsaved text, then it waits to be killed.
int child(const QString &root)
{
    Run run(root);
    auto form = run.start();
    TSQLForm *a = form->NewSQL();
    a->selectProfile("Shop");
    a->GSQL()->setText("select 'first unsaved'");
    TSQLForm *b = form->NewSQL();
    b->ConnectLst()->setCurrentIndex(-1); // this one runs on no profile
    b->GSQL()->setText("select 'second unsaved'");
    QElapsedTimer waited;
    waited.start();
    // The copies are written some time after the text changes, so events must be processed while
    // waiting. The limit of 30 seconds makes a failure print its own line instead of leaving the
    // parent without an answer.
    while (run.copies().size() < 2 && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One line is printed in either case, because the parent reads until it sees a line break and
    // then compares the text with "ready".
    std::printf(run.copies().size() == 2 ? "ready\n" : "no copies\n");
    // Standard output into a pipe is buffered, and the loop below never ends, so without the flush
    // the line would not reach the parent.
    std::fflush(stdout);
    // There is no way out of this loop: no close and no destructor may run here, or the copies
    // would not be those of a killed program.
    for (;;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}
} // namespace

// In each test the temporary folder is declared before the Run objects that use it, so it is
// removed after they are gone. Where a test needs several runs, the earlier ones sit in blocks of
// their own and end before the next is built.
class TestRecovery : public QObject
{
    Q_OBJECT
private slots:
    // A program killed while two editors hold unsaved text brings both back at the next start,
    // with their profiles; closing cleanly leaves no copy behind.
    void killedProgramBringsItsTextBack()
    {
        QTemporaryDir root;
        {
            // Stores the profile without opening a window. The block ends before the child starts,
            // so the two do not work on the folder at the same time.
            Run setup(root.path());
            const QString db = root.filePath("shop.db");
            DbConnection make("Provider=SQLite;Data Source=" + db + ";Mode=Create;");
            make.open();
            ConnectionProfile p;
            p.name = "Shop";
            p.custom = true;
            p.connectionString = "Provider=SQLite;Data Source=" + db + ";";
            ProfileStore(setup.store, setup.secrets, setup.cfg).saveProfile(p);
        }
        QProcess killed;
        // Starts this same executable again; main() sees "--child" and the folder and runs child()
        // instead of the tests. It has to be another process because the kill signal would end the
        // tests as well.
        killed.start(QCoreApplication::applicationFilePath(), {"--child", root.path()});
        QVERIFY(killed.waitForStarted());
        QByteArray said;
        // The output may arrive in pieces, so it is gathered until the line break. The loop also
        // ends when nothing comes for 60 seconds or the child exits, and the comparison below then
        // fails. That limit is longer than the child's own 30 seconds, so its "no copies" still
        // gets here.
        while (!said.contains('\n') && killed.waitForReadyRead(60000))
            said += killed.readAllStandardOutput();
        QCOMPARE(said.trimmed(), QByteArray("ready"));
        ::kill(pid_t(killed.processId()), SIGKILL);
        // The child must be gone before the next run opens the same folder.
        QVERIFY(killed.waitForFinished(10000));

        Run next(root.path());
        // Counted before the start, so these are the copies exactly as the killed process left
        // them.
        QCOMPARE(next.copies().size(), 2);
        next.cfg.SetInt("StartupPage", 0); // the welcome screen
        auto form = next.start();
        QVERIFY(form->firstShowDone());
        const QList<TSQLForm *> back = editors(*form);
        QCOMPARE(back.size(), 2);
        // The recovered work is in front of the welcome screen, and the status line says so.
        auto *welcome = form->findChild<TWelcomeForm *>();
        QVERIFY(welcome && form->PageBin->indexOf(welcome) >= 0);
        QCOMPARE(form->PageBin->currentWidget(), back.first());
        QCOMPARE(form->status(), QString("2 unsaved scripts recovered"));
        // Keyed by the text, so the test does not depend on the order in which the two editors
        // come back.
        QMap<QString, QString> profileOf;
        for (TSQLForm *e : back) {
            QVERIFY(e->recovered());
            QVERIFY(e->windowTitle().endsWith("(recovered)"));
            QVERIFY(e->GSQL()->isModified());
            profileOf.insert(e->GSQL()->text(), e->GetDBName());
        }
        QCOMPARE(profileOf.value("select 'first unsaved'"), QString("Shop"));
        // The default "missing" separates an editor without a profile from a text that did not
        // come back: without it, value() would give an empty string for an absent key and the
        // check would pass.
        QCOMPARE(profileOf.value("select 'second unsaved'", "missing"), QString());

        // Closing asks once for both; No discards them and their copies.
        next.interaction.queue(QVariant::fromValue(Interaction::Answer::No));
        QVERIFY(form->close());
        QCOMPARE(next.interaction.texts("ask").size(), 1);
        QVERIFY(next.interaction.texts("ask").front().contains("unsaved changes"));
        // The form goes first, so the count below also covers what the destruction of its editors
        // does to the copies.
        form.reset();
        QVERIFY(next.copies().isEmpty());
    }

    // Whatever page the start shows, a recovered script is the current page.
    void recoveredScriptIsInFront_data()
    {
        QTest::addColumn<int>("startupPage");
        QTest::newRow("welcome screen") << 0;
        // Here the start may show an editor of its own as well, which is why the test asks for
        // recovered() and the text and not just for an editor in front.
        QTest::newRow("new editor") << 1;
        QTest::newRow("no page") << 2;
    }
    void recoveredScriptIsInFront()
    {
        QFETCH(int, startupPage);
        QTemporaryDir root;
        {
            // A run that ends without closing its editor leaves the copy behind.
            Run crashed(root.path());
            auto form = crashed.start();
            TSQLForm *e = form->NewSQL();
            e->GSQL()->setText("select 'not saved'");
            // Puts the copy on disk at once, without the usual delay, so the count below can be
            // checked directly. keepRecovery() then lets the copy outlast the editor, which is
            // destroyed when this block ends.
            e->flushRecovery();
            e->keepRecovery();
            QCOMPARE(crashed.copies().size(), 1);
        }
        Run next(root.path());
        QCOMPARE(next.copies().size(), 1);
        next.cfg.SetInt("StartupPage", startupPage);
        auto form = next.start();
        QVERIFY(form->firstShowDone());
        // Null when the page in front is not an editor, for example the welcome screen.
        auto *current = qobject_cast<TSQLForm *>(form->PageBin->currentWidget());
        QVERIFY(current);
        QVERIFY(current->recovered());
        QCOMPARE(current->GSQL()->text(), QString("select 'not saved'"));
        QCOMPARE(form->status(), QString("1 unsaved script recovered"));

        // Discarded at the close, nothing is recovered at the next start.
        next.interaction.queue(QVariant::fromValue(Interaction::Answer::No));
        QVERIFY(form->close());
        form.reset();
        auto clean = next.start();
        QVERIFY(clean->firstShowDone());
        // An editor may be open here, as with startup page 1; it just must not be a recovered one.
        for (TSQLForm *e : editors(*clean))
            QVERIFY(!e->recovered());
        QVERIFY(!clean->status().contains("recovered"));
    }

    // A script brought back once does not come back after the next crash unless it was
    // changed again; changed, it comes back with the new text.
    void recoveredOnceComesBackOnlyWhenChanged_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty text stands for "do not touch the script" and selects the branch that expects
        // nothing back.
        QTest::newRow("left alone") << QString();
        QTest::newRow("changed again") << QString(" -- more");
    }
    void recoveredOnceComesBackOnlyWhenChanged()
    {
        QFETCH(QString, typed);
        QTemporaryDir root;
        // A run that ends without closing its editor (a crash) leaves the copy behind.
        const auto crash = [](TMainForm &form) {
            for (TSQLForm *e : editors(form)) {
                e->flushRecovery();
                e->keepRecovery();
            }
        };
        {
            Run first(root.path());
            auto form = first.start();
            form->NewSQL()->GSQL()->setText("select 'not saved'");
            crash(*form);
        }
        {
            Run second(root.path());
            QCOMPARE(second.copies().size(), 1);
            auto form = second.start();
            QVERIFY(form->firstShowDone());
            TSQLForm *back = form->currentEditor();
            QVERIFY(back && back->recovered());
            QCOMPARE(back->GSQL()->text(), QString("select 'not saved'"));
            if (!typed.isEmpty()) {
                back->GSQL()->append(typed);
                // The new copy is written with a delay after the change, so its arrival is polled
                // for up to 10 seconds.
                QTRY_COMPARE_WITH_TIMEOUT(second.copies().size(), 1, 10000);
            }
            crash(*form);
        }
        Run third(root.path());
        // The same simulated crash has two outcomes: the untouched script leaves 0 copies although
        // it was flushed and kept, the changed one leaves 1.
        QCOMPARE(third.copies().size(), typed.isEmpty() ? 0 : 1);
        auto form = third.start();
        QVERIFY(form->firstShowDone());
        QList<TSQLForm *> recovered;
        for (TSQLForm *e : editors(*form)) {
            if (e->recovered())
                recovered << e;
        }
        if (typed.isEmpty()) {
            QVERIFY(recovered.isEmpty());
            QVERIFY(!form->status().contains("recovered"));
        } else {
            QCOMPARE(recovered.size(), 1);
            // The whole new text is expected, "select 'not saved' -- more", not the text of the
            // first crash.
            QCOMPARE(recovered.front()->GSQL()->text(), "select 'not saved'" + typed);
        }
    }

    // Cancel keeps the program open; Yes saves each script.
    void closingAsksForEveryModifiedScript()
    {
        QTemporaryDir root;
        Run run(root.path());
        auto form = run.start();
        TSQLForm *e = form->NewSQL();
        e->GSQL()->setText("select 'keep me'");
        run.interaction.queue(QVariant::fromValue(Interaction::Answer::Cancel));
        // A cancelled close returns false and leaves the form usable, so the same form is closed
        // again below.
        QVERIFY(!form->close());
        QCOMPARE(e->GSQL()->text(), QString("select 'keep me'"));
        const QString path = root.filePath("kept.sql");
        // The answers are taken in the order they are queued: Yes to the question, then the path
        // for the dialog that opens because the script has no file yet.
        run.interaction.queue(QVariant::fromValue(Interaction::Answer::Yes));
        run.interaction.queue(path); // the save dialog
        QVERIFY(form->close());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("select 'keep me'"));
    }

    // A copy that cannot be read is reported once and kept aside; the program starts.
    void damagedCopyIsKeptAside()
    {
        QTemporaryDir root;
        Run run(root.path());
        QVERIFY(QDir().mkpath(run.paths.dataDir + "recovery"));
        const QString bad = run.paths.dataDir + "recovery/broken.recovery";
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ this is not json");
        // Closed before the start, so the broken text is on disk when the program looks for
        // copies.
        f.close();
        auto form = run.start();
        QVERIFY(form->firstShowDone());
        QVERIFY(editors(*form).isEmpty());
        QCOMPARE(run.interaction.texts("message").size(), 1);
        QVERIFY(!QFile::exists(bad));
        // The added ending also takes the file out of the "*.recovery" pattern that copies()
        // lists.
        QVERIFY(QFile::exists(bad + ".damaged"));
    }

    // Unsaved text is copied a moment after it changes, owner-only; saving removes the copy.
    void copyFollowsTheText()
    {
        QTemporaryDir root;
        Run run(root.path());
        auto form = run.start();
        TSQLForm *e = form->NewSQL();
        e->GSQL()->setText("select 1");
        QTRY_COMPARE_WITH_TIMEOUT(run.copies().size(), 1, 10000);
        // The path is taken while the copy exists, to check after the save that this very file is
        // gone.
        const QString copy = e->recoveryFile();
        // Leaves just the read bits of group and others, so the result must be empty. A file with
        // mode 0600 passes; with 0640 the group bit would remain and the check would fail.
        QCOMPARE(QFile::permissions(copy) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        run.interaction.queue(root.filePath("saved.sql"));
        e->Save();
        QVERIFY(!QFile::exists(copy));
        QVERIFY(run.copies().isEmpty());
    }

    // The editors open at a clean exit come back with their profiles and the active one.
    // Text the user chose to discard at exit stays gone; the question names each script by its
    // file or its first line.
    void discardedEditorsStayGone()
    {
        QTemporaryDir root;
        const QString script = root.filePath("kept.sql");
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("select 'from the file'");
        }
        {
            Run run(root.path());
            auto form = run.start();
            form->NewSQL()->GSQL()->setText("select 'first'\nfrom t");
            // The name in the question skips the blank lines and squeezes the runs of blanks, so
            // this script must show up as "select 'second'".
            form->NewSQL()->GSQL()->setText("\n\n   select   'second'  \n");
            TSQLForm *withFile = form->CreateSQLEditorFromFile(script);
            withFile->GSQL()->append(" -- more");
            // One No answers for the three modified editors together.
            run.interaction.queue(QVariant::fromValue(Interaction::Answer::No));
            QVERIFY(form->close());
            // value(0) gives an empty string if nothing was asked, so the checks below fail with a
            // message instead of reading past the end of the list.
            const QString asked = run.interaction.texts("ask").value(0);
            // The two blanks in front and the line break behind show that the name stands on a
            // line of its own; "from t", the second line, is no part of it.
            QVERIFY2(asked.contains("  select 'first'\n"), qPrintable(asked));
            QVERIFY2(asked.contains("  select 'second'\n"), qPrintable(asked));
            QVERIFY2(asked.contains("  " + script), qPrintable(asked));
            QVERIFY2(!asked.contains("Noname"), qPrintable(asked));
            QVERIFY(run.copies().isEmpty());
        }
        Run next(root.path());
        auto form = next.start();
        const QList<TSQLForm *> back = editors(*form);
        // The two scripts without a file are gone. The one with a file comes back as the file
        // holds it, without the " -- more" that was discarded.
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.front()->fileName(), script);
        QCOMPARE(back.front()->GSQL()->text(), QString("select 'from the file'"));
    }

    // Closes cleanly with one editor on a file and one empty, then starts again over the same
    // folder. The second run is then used for two further starts, to check the width of the side
    // panel and the switch that turns the restoring off.
    void sessionComesBack()
    {
        QTemporaryDir root;
        const QString script = root.filePath("kept.sql");
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("select 'from the file'");
        }
        {
            Run run(root.path());
            ConnectionProfile p;
            p.name = "Shop";
            p.custom = true;
            p.connectionString
                = "Provider=SQLite;Data Source=" + root.filePath("s.db") + ";Mode=Create;";
            ProfileStore(run.store, run.secrets, run.cfg).saveProfile(p);
            auto form = run.start();
            TSQLForm *withFile = form->CreateSQLEditorFromFile(script);
            withFile->selectProfile("Shop");
            TSQLForm *empty = form->NewSQL();
            // The new editor has the profile without a call of selectProfile().
            QCOMPARE(empty->GetDBName(), QString("Shop"));
            // Makes the active page differ from the last one opened; otherwise a start that merely
            // shows its last editor would pass too.
            form->PageBin->setCurrentWidget(withFile);
            // No answer is queued: neither editor holds unsaved text, so this close has nothing to
            // ask.
            QVERIFY(form->close());
        }
        Run next(root.path());
        auto form = next.start();
        const QList<TSQLForm *> back = editors(*form);
        QCOMPARE(back.size(), 2);
        QCOMPARE(form->currentEditor()->fileName(), script);
        QCOMPARE(form->currentEditor()->GSQL()->text(), QString("select 'from the file'"));
        for (TSQLForm *e : back)
            QCOMPARE(e->GetDBName(), QString("Shop"));
        QVERIFY(next.interaction.prompts().empty());

        // The side panel keeps its width.
        auto *split = form->findChild<QSplitter *>("spl1");
        QVERIFY(split);
        split->setSizes({321, 700});
        QVERIFY(form->close());
        // The width is looked up after the close, which is when it must have been stored; the next
        // start has to apply the same 321.
        QCOMPARE(next.cfg.GetInt("PaneWidth", 0), 321);
        {
            auto again = next.start();
            QCOMPARE(again->findChild<QSplitter *>("spl1")->sizes().front(), 321);
            again->close();
        }
        // Switched off, nothing comes back.
        form.reset();
        next.cfg.SetBool("RestoreSession", false);
        auto plain = next.start();
        QVERIFY(editors(*plain).isEmpty());
    }
};

// Written out instead of using QTEST_MAIN, because "--child" must be caught before QtTest reads
// the arguments. The QApplication comes first since both roles create widgets.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return child(QString::fromLocal8Bit(argv[2]));
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recovery.moc"
