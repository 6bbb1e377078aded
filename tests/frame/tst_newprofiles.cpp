// A profile made with the connection wizard or the profile dialog is usable at once: listed in
// the connection center and in every editor's profile list the moment it is stored, and an
// editor runs statements on it without the profile being saved again.
#include "MainWindowWorld.h"
#include "connections/ConnectData.h"
#include "connections/ProfileStore.h"
#include "connections/WzdCon.h"
#include "frame/ErrorServer.h"
#include "frame/MainForm.h"
#include "frame/WelcomeForm.h"
#include "sql/ExForm.h"
#include "sql/SqlForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTreeView.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {

// Adds to the shared window world the questions these tests ask of it and the two ways a user
// fills in a new profile. Each test builds its own instance, so profiles and recorded prompts
// don't carry over.
struct World : MainWindowWorld
{
    // The two rows matter to the tests: "select * from t" must report 2 rows and "where id = 1"
    // must report 1.
    World()
        : MainWindowWorld(
            {"create table t(id integer, name text)", "insert into t values (1, 'a'), (2, 'b')"})
    {}

    bool listedInCenter(const QString &name) const
    {
        return ObjectTreeView::findProfileNode(form->connectionCenter()->ConnectLst, name);
    }
    static bool listedIn(const TSQLForm *editor, const QString &name)
    {
        // findText returns -1 for a missing text and by default matches the whole text, so "Shop"
        // is not taken for "Shop (2)".
        return editor->ConnectLst()->findText(name) >= 0;
    }
    static int results(TSQLForm *e)
    {
        int n = 0;
        // Counts only the pages that are result windows; for another kind of page the cast gives
        // null and adds 0.
        for (int i = 0; i < e->Grids()->count(); ++i)
            n += qobject_cast<TExForm *>(e->Grids()->widget(i)) ? 1 : 0;
        return n;
    }
    // Whether the "Connect to database!" window was shown.
    bool askedToConnect() const
    {
        // Looks through every prompt recorded so far, not just the latest. Once the window has
        // been shown, this stays true for the rest of the test.
        for (const auto &prompt : env.interaction.prompts())
            if (prompt.kind == "dialog" && prompt.title == "Information")
                return true;
        return false;
    }

    // Works the wizard's pages as a user does: the SQLite provider on the shop database,
    // database authentication with what the wizard offers, the name `name`.
    void runWizard(TWzdCon &z, const QString &name)
    {
        z.nextButton()->click();
        QTreeWidget *list = z.list();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == "SQLite") {
                list->setCurrentItem(list->topLevelItem(i));
                // Selecting an item in code does not emit itemClicked as a mouse click would, so
                // the signal is sent by hand for handlers that listen to it.
                emit list->itemClicked(list->topLevelItem(i), 0);
            }
        }
        // On a mismatch QCOMPARE records the failure and leaves this function, so the remaining
        // pages are not worked.
        QCOMPARE(list->currentItem()->text(0), QString("SQLite"));
        z.nextButton()->click();
        z.databaseBox()->setText(dbFile);
        z.nextButton()->click();
        // The click before this one leaves the database page; this one accepts the page that
        // follows without changing anything on it.
        z.nextButton()->click();
        z.nameBox()->setText(name);
        z.nextButton()->click();
        // The caption proves that the wizard has reached its last page. If a page were added or
        // removed, the test would stop here rather than click on blindly.
        QCOMPARE(z.nextButton()->text(), QString("Finish"));
        z.nextButton()->click();
    }

    // Fills the profile dialog with the SQLite provider on the shop database and saves.
    void fillDialog(TConnectData &d)
    {
        // The entries carry more text than the provider's name, so they are matched by their
        // ending.
        for (int i = 0; i < d.ORAPROVIDER->count(); ++i)
            if (d.ORAPROVIDER->itemText(i).endsWith(" (SQLite)"))
                d.ORAPROVIDER->setCurrentIndex(i);
        QVERIFY(d.ORAPROVIDER->currentIndex() >= 0);
        // setEditText fills the edit field without needing a matching entry in the box's list, so
        // any path can be given.
        d.OraDB->setEditText(dbFile);
        d.findChild<QPushButton *>("SaveBtn")->click();
    }
};

} // namespace

// Every test goes through the real main window and answers its dialogs from a queue. An answer
// must therefore be queued before the action that opens the dialog is triggered, because the
// dialog runs inside that call.
class TestNewProfiles : public QObject
{
    Q_OBJECT
private slots:
    // The value of "maker" selects the branch that opens the wizard or dialog; the checks
    // afterwards are the same for all three rows.
    void newProfileRunsAtOnce_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::newRow("wizard from the main window") << "main wizard";
        QTest::newRow("wizard from the connection center") << "center wizard";
        QTest::newRow("profile dialog (Create connection)") << "dialog";
    }
    void newProfileRunsAtOnce()
    {
        QFETCH(QString, maker);
        World w;
        const QString name = "Fresh";
        // This editor has to be opened before the profile exists: it shows that lists already on
        // screen are updated, not just those filled later. The check below makes sure the name is
        // not there from the start.
        TSQLForm *before = w.form->NewSQL();
        QVERIFY(!World::listedIn(before, name));

        // Set from inside the dialog handler. If the expected dialog never appears it stays false
        // and the test fails.
        bool listedWhenStored = false;
        w.env.interaction.queueDialog([&](QDialog &dialog) {
            if (auto *wizard = qobject_cast<TWzdCon *>(&dialog)) {
                w.runWizard(*wizard, name);
                // Runs right after the click on Finish, while the handler has not yet returned, so
                // the profile must be listed by the storing itself and not by something done after
                // the dialog ends.
                listedWhenStored = w.listedInCenter(name) && World::listedIn(before, name);
                // Passes on the result the wizard set for itself, so the code that opened it sees
                // the ending its own buttons produced.
                return wizard->result();
            }
            auto *profileDialog = qobject_cast<TConnectData *>(&dialog);
            // Any other dialog is turned away, which leaves listedWhenStored false.
            if (!profileDialog)
                return int(QDialog::Rejected);
            w.fillDialog(*profileDialog);
            // Listed before the dialog is closed.
            listedWhenStored = w.listedInCenter(name) && World::listedIn(before, name);
            // The dialog ends as rejected although the profile was saved. The checks after the
            // trigger thus also show that closing it this way does not take the profile back.
            return int(QDialog::Rejected);
        });
        if (maker == "main wizard") {
            w.form->action("ConnectionWizard")->trigger();
        } else if (maker == "center wizard") {
            w.form->connectionCenter()->command("ConnectionWizard")->trigger();
        } else {
            // fillDialog never enters a name, so on this path the name comes from a queued answer.
            w.env.interaction.queue(name);
            w.form->connectionCenter()->command("CreateConnection")->trigger();
        }
        // The dialog must be the last thing shown, so no message or further question may follow
        // it.
        QVERIFY(w.env.interaction.prompts().back().kind == "dialog");
        QVERIFY(listedWhenStored);
        QVERIFY(w.listedInCenter(name));
        QVERIFY(World::listedIn(before, name));

        // A new editor runs on it at once, without asking for a connection.
        TSQLForm *editor = w.form->NewSQL();
        QVERIFY(editor->selectProfile(name));
        editor->GSQL()->setText("select * from t");
        editor->SmartExecExecute();
        // Results are read only after the run has ended; before that the tab and its row count may
        // not be there yet.
        QVERIFY(editor->waitForRun());
        QVERIFY(!w.askedToConnect());
        QCOMPARE(World::results(editor), 1);
        QCOMPARE(editor->Grids()->tabText(editor->Grids()->currentIndex()),
                 QString("Result :: 2 rows"));
        // And the editor that was open before the profile was made.
        QVERIFY(before->selectProfile(name));
        // Uses a different condition from the first editor, so the expected count of 1 cannot be
        // confused with that editor's 2 rows.
        before->GSQL()->setText("select * from t where id = 1");
        before->SmartExecExecute();
        QVERIFY(before->waitForRun());
        QVERIFY(!w.askedToConnect());
        QCOMPARE(before->Grids()->tabText(before->Grids()->currentIndex()),
                 QString("Result :: 1 rows"));
    }

    // File > New SQLite database... and the welcome screen's button make an empty database
    // file and a profile named after it, chosen in the connection center, that an editor runs
    // on at once.
    void newSqliteDatabase_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("answer"); // what the save dialog answers, in the test folder
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("profile");
        QTest::newRow("File menu") << "menu"
                                   << "notes.db"
                                   << "notes.db"
                                   << "notes";
        QTest::newRow("welcome screen") << "welcome"
                                        << "notes.db"
                                        << "notes.db"
                                        << "notes";
        // An answer without an extension gets ".db" added to the file, while the profile keeps the
        // bare name: "ledger" gives "ledger.db" and "ledger".
        QTest::newRow("name without extension") << "menu"
                                                << "ledger"
                                                << "ledger.db"
                                                << "ledger";
        // The extension given is kept for the file. Without it the name would be "Shop", which is
        // taken, so the profile gets a number instead of replacing the existing one.
        QTest::newRow("name of an existing profile") << "menu"
                                                     << "Shop.sqlite"
                                                     << "Shop.sqlite"
                                                     << "Shop (2)";
    }
    void newSqliteDatabase()
    {
        QFETCH(QString, from);
        QFETCH(QString, answer);
        QFETCH(QString, made);
        QFETCH(QString, profile);
        World w;
        QAction *command = w.form->action("NewSQLiteDatabase");
        QVERIFY(command);
        // The menu must hold this very action object, so triggering it below is the same as
        // choosing the menu entry.
        QVERIFY(w.form->menuBar()->findChild<QMenu *>("mnuFile")->actions().contains(command));
        w.env.interaction.queue(w.env.path(answer));
        if (from == "menu") {
            command->trigger();
        } else {
            w.form->ShowWelcomeScreen();
            QPushButton *button = w.form->welcomeForm()->button("btnNewSqlite");
            // click() does nothing on a disabled button, so its state is checked first to make a
            // failure clear.
            QVERIFY(button && button->isEnabled());
            button->click();
        }
        QCOMPARE(w.env.interaction.prompts().back().kind, QString("save"));
        QCOMPARE(w.env.interaction.prompts().back().title, QString("New SQLite database"));

        const QString file = w.env.path(made);
        QFile db(file);
        QVERIFY(db.open(QIODevice::ReadOnly));
        // The header is 15 characters plus a terminating zero byte; passing the length 16 makes
        // the byte array include that zero.
        QCOMPARE(db.read(16), QByteArray("SQLite format 3", 16)); // a database, not an empty file
        db.close();
        QVERIFY(w.listedInCenter(profile));
        QCOMPARE(w.form->connectionCenter()->ConnectLst->currentItem()->text(0), profile);
        QVERIFY2(w.form->status().contains(profile), qPrintable(w.form->status()));

        TSQLForm *editor = w.form->NewSQL();
        QVERIFY(editor->selectProfile(profile));
        editor->GSQL()->setText("create table fresh(id integer)");
        editor->SmartExecExecute();
        QVERIFY(editor->waitForRun());
        QVERIFY(!w.askedToConnect());
        // Reads the file through a connection of its own. Finding the table there proves that the
        // editor's statement reached the new file and not some other database.
        DbConnection check("Provider=SQLite;Data Source=" + file + ";");
        check.open();
        QSqlQuery q(check.database());
        QVERIFY(q.exec("select count(*) from sqlite_master where name = 'fresh'") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // An existing file is never replaced, and a cancelled dialog makes nothing.
    void newSqliteDatabaseKeepsExistingFiles()
    {
        World w;
        const int profiles = w.form->connectionCenter()->ConnectLst->topLevelItemCount();
        // The lambda's file object is closed when it returns, so the file is not held open during
        // the command. A failed open gives an empty array, which the check below catches.
        const QByteArray before = [&] {
            QFile f(w.dbFile);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!before.isEmpty());
        w.env.interaction.queue(w.dbFile);
        w.form->action("NewSQLiteDatabase")->trigger();
        QVERIFY2(w.form->Logger()->GetLastError().contains("exists already"),
                 qPrintable(w.form->Logger()->GetLastError()));
        QFile f(w.dbFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The refused attempt must not leave a partial file beside the database either.
        QVERIFY(!QFile::exists(w.dbFile + ".part"));

        w.form->action("NewSQLiteDatabase")->trigger(); // the dialog is cancelled
        QCOMPARE(w.env.interaction.prompts().back().kind, QString("save"));
        // Compared with the count taken at the start, so it covers both the refused and the
        // cancelled attempt.
        QCOMPARE(w.form->connectionCenter()->ConnectLst->topLevelItemCount(), profiles);
        QCOMPARE(QDir(w.env.path(".")).entryList({"*.db"}, QDir::Files), QStringList{"shop.db"});
    }

    // A profile stored by an earlier wizard, without a connection string, runs as well.
    void profileStoredWithoutStringRuns()
    {
        World w;
        const QString key = ProfileStore::profileKey("Older") + "\\db";
        ProfileStore profiles(*w.env.store, *w.env.secrets, *w.env.cfg);
        ConnectionProfile p;
        p.name = "Older";
        p.provider = "SQLite";
        p.database = w.dbFile;
        profiles.saveFromWizard(p);
        // Saves a complete profile first and then removes only its connection string, leaving the
        // provider and database fields to build a connection from.
        w.env.store->deleteValue(key, "udl");
        QVERIFY(!w.env.store->valueExists(key, "udl"));
        // The store was changed directly, so the connection center is told to read it again before
        // an editor uses the profile.
        w.form->connectionCenter()->RefreshConnectionList();

        TSQLForm *editor = w.form->NewSQL();
        QVERIFY(editor->selectProfile("Older"));
        editor->GSQL()->setText("select * from t");
        editor->SmartExecExecute();
        QVERIFY(editor->waitForRun());
        QVERIFY(!w.askedToConnect());
        QCOMPARE(World::results(editor), 1);
    }
};

QTEST_MAIN(TestNewProfiles)
#include "tst_newprofiles.moc"
