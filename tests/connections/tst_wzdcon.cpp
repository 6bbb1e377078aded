/*
 * Drives the connection wizard through its own widgets and checks what it shows and what it leaves
 * in the profile store. Each test builds its own World, so no profile, setting or typed text
 * passes from one test to the next. A test shows the dialog, steps through pages 0 to 5 with the
 * Next and Back buttons, fills boxes on the way and reads the result back through ProfileStore.
 * Next on page 5 is Finish, which saves a profile under the name in the name box. File dialogs and
 * messages go through the interaction object of the environment, which tests load with answers
 * beforehand and question afterwards.
 */
#include "TestEnv.h"
#include "connections/ConnectionStrings.h"
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "connections/Providers.h"
#include "connections/WzdCon.h"
#include "support/Errors.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

// Holds the wizard with the objects it works on and offers the few gestures the tests repeat. The
// gestures act on real widgets instead of calling the wizard's methods, so the wiring between
// widgets and wizard is under test too.
struct World
{
    // The schema files are written before the wizard is built, so they are there whenever it reads
    // the data directory. Their names are appended straight to dataDir, with no separator added.
    explicit World(const QStringList &schemas = {})
    {
        for (const QString &schema : schemas)
            touch(env.paths.dataDir + schema, "-- schema");
        profiles = std::make_unique<ProfileStore>(*env.store, *env.secrets, *env.cfg);
        wizard = std::make_unique<TWzdCon>(*profiles, *env.cfg, env.interaction, env.paths.dataDir);
    }
    static void touch(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Finds the radio button by its object name, which is "Choice" followed by the number of the
    // enum value. Renumbering the enum or renaming the buttons breaks this lookup.
    void choose(TWzdCon::Choice choice)
    {
        wizard->findChild<QRadioButton *>(QStringLiteral("Choice%1").arg(int(choice)))->click();
    }
    // From page 0 it takes five clicks to reach page 5 with a provider or a DSN, but three with a
    // custom string, which passes over pages 2 and 3. One more click finishes. The loops with
    // fixed counts below depend on these numbers.
    void next() { wizard->nextButton()->click(); }
    void back() { wizard->backButton()->click(); }
    // Clicks the list entry named `name`; false when the list lacks it.
    bool clickEntry(const QString &name)
    {
        QTreeWidget *list = wizard->list();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = list->topLevelItem(i);
            // The match is exact and counts letter case, so "Interbase" has to be spelled as the
            // list spells it.
            if (item->text(0) == name) {
                list->setCurrentItem(item);
                // setCurrentItem() moves the selection but does not send itemClicked, so the
                // signal is sent by hand. Without it, whatever the wizard does on a click would
                // not run.
                emit list->itemClicked(item, 0);
                return true;
            }
        }
        return false;
    }

    // The order of these members matters. Profiles refers to objects in env, and wizard refers to
    // both, so env is built first and, as members are destroyed in reverse order, goes last.
    TestEnv env;
    std::unique_ptr<ProfileStore> profiles;
    std::unique_ptr<TWzdCon> wizard;
};

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a slot once per row of the
// function with the same name plus "_data". QSKIP ends the current row, not the whole run.
class TstWzdCon : public QObject
{
    Q_OBJECT
private slots:
    // Pins the state of a wizard that nobody has touched, then that hiding it halfway is no reset:
    // the page goes back to 0 but the text in the boxes survives. Compare nextRunStartsClean,
    // where finishing does clear them.
    void showStartsAtFirstPage()
    {
        World w;
        TWzdCon &z = *w.wizard;
        QCOMPARE(z.windowTitle(), QStringLiteral("Connection Wizard"));
        z.show();
        QCOMPARE(z.pageIndex(), 0);
        QCOMPARE(z.headerText(), QStringLiteral(" Create new connection"));
        QVERIFY(!z.backButton()->isVisible());
        QCOMPARE(z.nextButton()->text(), QStringLiteral("Next >"));
        QCOMPARE(z.databaseBox()->text(), QStringLiteral("dbname"));
        // The built-in login belongs to one provider; none is chosen yet.
        QCOMPARE(z.userBox()->text(), QString());
        QCOMPARE(z.passwordBox()->text(), QString());
        QVERIFY(z.databaseAuth()->isChecked());
        QCOMPARE(z.nameBox()->text(), QStringLiteral("Connection1"));

        // A new show starts again at page 0 and keeps what was typed.
        w.next();
        // The second click reaches page 2, so the return to page 0 below is a real change.
        w.next();
        z.databaseBox()->setText(QStringLiteral("kept.db"));
        z.hide();
        z.show();
        QCOMPARE(z.pageIndex(), 0);
        QVERIFY(!z.backButton()->isVisible());
        QCOMPARE(z.databaseBox()->text(), QStringLiteral("kept.db"));
        z.hide();
    }

    // "sysdba" and its password are offered for Firebird and InterBase only, and never over
    // what the user typed.
    void defaultLoginOnlyForItsProvider_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("Firebird") << "Firebird"
                                  << ""
                                  << "sysdba"
                                  << "masterkey";
        QTest::newRow("InterBase") << "Interbase"
                                   << ""
                                   << "sysdba"
                                   << "masterkey";
        // The setting replaces the built-in password but not the user name. The MariaDB row shows
        // the other side: with the same setting but a provider without a built-in login, both
        // boxes stay empty.
        QTest::newRow("Firebird, password setting") << "Firebird"
                                                    << "secret"
                                                    << "sysdba"
                                                    << "secret";
        QTest::newRow("SQLite") << "SQLite"
                                << ""
                                << ""
                                << "";
        QTest::newRow("PostgreSQL") << "PostgreSQL"
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("MariaDB") << "MariaDB"
                                 << "secret"
                                 << ""
                                 << "";
    }
    // Goes through three stages in one row: the login offered for the first provider, the login
    // after a switch to a provider of the other kind, and a typed user name that has to outlive a
    // switch back.
    void defaultLoginOnlyForItsProvider()
    {
        QFETCH(QString, provider);
        QFETCH(QString, setting);
        QFETCH(QString, user);
        QFETCH(QString, password);
        World w;
        // The wizard already exists at this point, so the row with a setting passes only if the
        // wizard reads it later than in its constructor.
        if (!setting.isEmpty())
            w.env.cfg->SetString(QStringLiteral("WizardPassword"), setting);
        TWzdCon &z = *w.wizard;
        z.show();
        w.next();
        if (!w.clickEntry(provider))
            QSKIP("the provider's driver does not load here");
        w.next();
        w.next();
        QCOMPARE(z.pageIndex(), 3);
        QCOMPARE(z.userBox()->text(), user);
        QCOMPARE(z.passwordBox()->text(), password);
        QCOMPARE(z.passwordBox()->echoMode(), QLineEdit::Password);

        // Another provider: the boxes follow it.
        w.back();
        w.back();
        // Picks a provider of the opposite kind: Firebird when the row expects no login, SQLite
        // when it expects one.
        QVERIFY(
            w.clickEntry(user.isEmpty() ? QStringLiteral("Firebird") : QStringLiteral("SQLite")));
        w.next();
        w.next();
        // The box must be empty exactly when the first provider had a login. In the Firebird row
        // user is "sysdba" and the switch to SQLite empties the box, so both sides are true. In
        // the SQLite row the switch to Firebird fills it, so both are false.
        QCOMPARE(z.userBox()->text().isEmpty(), !user.isEmpty());

        // What the user typed stays, whatever the provider.
        QTest::keyClicks(z.userBox(), QStringLiteral("x"));
        const QString typed = z.userBox()->text();
        w.back();
        w.back();
        QVERIFY(w.clickEntry(provider));
        w.next();
        w.next();
        QCOMPARE(z.userBox()->text(), typed);
        z.hide();
    }

    void navigation_data()
    {
        // The two lists hold the page index expected after each click, so their lengths also set
        // how many clicks are made. For a custom string, forward is 1, 4, 5: the data source and
        // login pages are left out, and Back from 4 has to return to 1.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QList<int>>("forward");
        QTest::addColumn<QList<int>>("backward");
        QTest::newRow("providers") << int(TWzdCon::InstalledProviders) << QList<int>{1, 2, 3, 4, 5}
                                   << QList<int>{4, 3, 2, 1, 0};
        QTest::newRow("custom string")
            << int(TWzdCon::CustomString) << QList<int>{1, 4, 5} << QList<int>{4, 1, 0};
        QTest::newRow("user DSN") << int(TWzdCon::UserDsn) << QList<int>{1, 2, 3, 4, 5}
                                  << QList<int>{4, 3, 2, 1, 0};
    }
    void navigation()
    {
        QFETCH(int, choice);
        QFETCH(QList<int>, forward);
        QFETCH(QList<int>, backward);
        World w;
        TWzdCon &z = *w.wizard;
        z.show();
        w.choose(TWzdCon::Choice(choice));
        for (int page : forward) {
            w.next();
            QCOMPARE(z.pageIndex(), page);
            // The header shows the caption of the page with one space in front, hence the added
            // character.
            QCOMPARE(z.headerText(), u' ' + TWzdCon::pageCaption(page));
            QVERIFY(z.backButton()->isVisible());
            QCOMPARE(z.nextButton()->text(),
                     page == 5 ? QStringLiteral("Finish") : QStringLiteral("Next >"));
            // Page 1 serves all the choices: it shows either the box for a connection string or
            // the list, not both.
            if (page == 1) {
                const bool custom = choice == TWzdCon::CustomString;
                QCOMPARE(z.connectionStringBox()->isVisible(), custom);
                QCOMPARE(z.list()->isVisible(), !custom);
            }
        }
        for (int page : backward) {
            w.back();
            QCOMPARE(z.pageIndex(), page);
            QCOMPARE(z.backButton()->isVisible(), page > 0);
            QCOMPARE(z.nextButton()->text(), QStringLiteral("Next >"));
        }
        // The button is hidden on page 0, but click() still works on a hidden button as long as it
        // is enabled, so this does reach the wizard.
        w.back(); // never before page 0
        QCOMPARE(z.pageIndex(), 0);
        z.hide();
    }

    // Checks by caption what the navigation rows check by index: two steps from the start land on
    // the name page, and one step back returns to the string, not to the login page.
    void customStringTwiceNextLandsOnName()
    {
        World w;
        TWzdCon &z = *w.wizard;
        z.show();
        w.choose(TWzdCon::CustomString);
        w.next();
        w.next();
        QCOMPARE(z.headerText(), QStringLiteral(" Set connection name"));
        w.back();
        QCOMPARE(z.headerText(), QStringLiteral(" Choose the data provider or connection string"));
        z.hide();
    }

    // The list is compared with what ListOleDbProviders returns for an empty filter, so the test
    // holds whatever drivers are installed. On arrival the first row is already current.
    void providerListFilledOnArrival()
    {
        World w;
        TWzdCon &z = *w.wizard;
        z.show();
        w.next();
        QCOMPARE(z.list()->headerItem()->text(0), QStringLiteral("NAME"));
        QCOMPARE(z.list()->headerItem()->text(1), QStringLiteral("DESCRIPTION"));
        const auto providers = ListOleDbProviders(QString(), Qt::CaseSensitive);
        QCOMPARE(z.list()->topLevelItemCount(), providers.size());
        QCOMPARE(z.list()->currentItem(), z.list()->topLevelItem(0));
        QCOMPARE(z.list()->topLevelItem(0)->text(0), providers.first().id);

        // The filter counts letter case.
        z.filterBox()->setEditText(QStringLiteral("sqlite"));
        z.findChild<QPushButton *>(QStringLiteral("UpdateListBtn"))->click();
        QCOMPARE(z.list()->topLevelItemCount(), 0);
        z.filterBox()->setEditText(QStringLiteral("SQLite"));
        z.findChild<QPushButton *>(QStringLiteral("UpdateListBtn"))->click();
        QCOMPARE(z.list()->topLevelItemCount(), 1);
        QCOMPARE(z.list()->topLevelItem(0)->text(0), QStringLiteral("SQLite"));

        // A provider's name is no data source: a click leaves the database text alone; a
        // double click moves on.
        QVERIFY(w.clickEntry(QStringLiteral("SQLite")));
        QCOMPARE(z.databaseBox()->text(), QStringLiteral("dbname"));
        // Sent by hand, like the click in clickEntry. The page goes from 1 to 2 without the Next
        // button.
        emit z.list()->itemDoubleClicked(z.list()->topLevelItem(0), 0);
        QCOMPARE(z.pageIndex(), 2);
        QCOMPARE(z.databaseBox()->text(), QStringLiteral("dbname"));
        z.hide();
    }

    void finishSavesProfile_data()
    {
        QTest::addColumn<bool>("windowsAuth");
        QTest::addColumn<int>("expectedAuth");
        QTest::newRow("database authentication") << false << 0;
        QTest::newRow("windows authentication") << true << 1;
    }
    // Runs the whole way with a provider and compares the stored profile field by field. User name
    // and password are expected back under both kinds of authentication, so choosing Windows
    // authentication must not drop them.
    void finishSavesProfile()
    {
        QFETCH(bool, windowsAuth);
        QFETCH(int, expectedAuth);
        // "A.scm" is a decoy that comes before the right file by name. Preselecting simply the
        // first entry would be caught below.
        World w({QStringLiteral("A.scm"), QStringLiteral("SQLite.scm")});
        TWzdCon &z = *w.wizard;
        z.show();
        QCOMPARE(z.schemaList()->count(), 2);
        w.next();
        QVERIFY(w.clickEntry(QStringLiteral("SQLite")));
        w.next();
        z.databaseBox()->setText(QStringLiteral("w.db"));
        w.next();
        if (windowsAuth)
            z.windowsAuth()->click();
        z.userBox()->setText(QStringLiteral("me"));
        z.passwordBox()->setText(QStringLiteral("pw"));
        w.next();
        z.nameBox()->setText(QStringLiteral("FromWizard"));
        w.next();
        QCOMPARE(z.schemaList()->currentItem()->text(), QStringLiteral("SQLite.scm"));
        // The spy has to exist before the click on Finish, as it records only signals sent after
        // it was connected.
        QSignalSpy saved(&z, &TWzdCon::profileSaved);
        w.next(); // Finish
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), QStringLiteral("FromWizard"));
        QVERIFY(!z.isVisible());
        QCOMPARE(z.result(), int(QDialog::Accepted));
        const ConnectionProfile p = w.profiles->readProfile(QStringLiteral("FromWizard"));
        QCOMPARE(p.provider, QStringLiteral("SQLite"));
        QCOMPARE(p.database, QStringLiteral("w.db"));
        QCOMPARE(p.userName, QStringLiteral("me"));
        QCOMPARE(p.password, QStringLiteral("pw"));
        QCOMPARE(p.authentication, expectedAuth);
        QCOMPARE(p.schema, QStringLiteral("SQLite.scm"));
        QVERIFY(!p.custom);
        // The profile carries its connection string at once.
        QCOMPARE(p.connectionString,
                 BuildConnectionString(QStringLiteral("me"),
                                       QStringLiteral("pw"),
                                       QStringLiteral("w.db"),
                                       expectedAuth,
                                       QStringLiteral("SQLite")));
        // The string is checked twice: as a field of the profile that was read, and as the store
        // returns it by itself. Both have to match what BuildConnectionString makes of the same
        // five values.
        QCOMPARE(w.profiles->storedConnectionString(QStringLiteral("FromWizard")),
                 p.connectionString);
    }

    // The next run after a finished one makes another profile: the last one's login and data source
    // are not offered again, and the file picker is there for a file-based provider only.
    void nextRunStartsClean()
    {
        World w({QStringLiteral("A.scm"), QStringLiteral("SQLite.scm")});
        TWzdCon &z = *w.wizard;
        z.show();
        w.next();
        QVERIFY(w.clickEntry(QStringLiteral("SQLite")));
        w.next();
        // isVisible() is false for a widget inside a hidden page, so this check, and its opposite
        // for PostgreSQL below, is made while the data source page is up.
        QVERIFY(z.findChild<QPushButton *>(QStringLiteral("SelectFileBtn"))->isVisible());
        z.databaseBox()->setText(QStringLiteral("first.db"));
        w.next();
        z.userBox()->setText(QStringLiteral("me"));
        z.passwordBox()->setText(QStringLiteral("secret"));
        w.next();
        z.nameBox()->setText(QStringLiteral("First"));
        w.next();
        w.next(); // Finish
        QVERIFY(!z.isVisible());

        // The same dialog object is shown again, not a new one, so the empty boxes prove that the
        // finished run was cleared away. The data source returns to its "dbname" default instead
        // of going empty.
        z.show();
        QCOMPARE(z.passwordBox()->text(), QString());
        QCOMPARE(z.userBox()->text(), QString());
        QCOMPARE(z.databaseBox()->text(), QStringLiteral("dbname"));
        QCOMPARE(z.connectionStringBox()->toPlainText(), QString());
        w.next();
        QVERIFY(w.clickEntry(QStringLiteral("PostgreSQL")));
        w.next();
        QVERIFY(!z.findChild<QPushButton *>(QStringLiteral("SelectFileBtn"))->isVisible());
        w.next();
        QCOMPARE(z.passwordBox()->text(), QString());
#ifndef Q_OS_WIN
        QVERIFY(!z.windowsAuth()->isVisible());
#endif
        z.hide();
    }

    void sourcePageSaysWhatTheProviderExpects_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("provider");
        const int providers = int(TWzdCon::InstalledProviders);
        QTest::newRow("SQLite") << providers << "SQLite"
                                << "SQLite";
        QTest::newRow("PostgreSQL") << providers << "PostgreSQL"
                                    << "PostgreSQL";
        QTest::newRow("MySQL") << providers << "MySQL"
                               << "MySQL";
        QTest::newRow("Firebird") << providers << "Firebird"
                                  << "Firebird";
        QTest::newRow("ODBC provider") << providers << "MSDASQL"
                                       << "MSDASQL";
        QTest::newRow("no provider chosen") << providers << ""
                                            << "";
    }
    // The expected text comes from DataSourceHint itself, so the wording can change without
    // touching this test. What is pinned is that the label follows the chosen provider while the
    // database box keeps its default.
    void sourcePageSaysWhatTheProviderExpects()
    {
        QFETCH(int, choice);
        QFETCH(QString, entry);
        QFETCH(QString, provider);
        World w;
        TWzdCon &z = *w.wizard;
        z.show();
        w.choose(TWzdCon::Choice(choice));
        w.next();
        // Arriving on the page makes the first provider current, so having no provider takes an
        // explicit clearing of the selection.
        if (entry.isEmpty())
            z.list()->setCurrentItem(nullptr);
        else if (!w.clickEntry(entry))
            QSKIP("the provider's driver does not load here");
        w.next();
        QCOMPARE(z.pageIndex(), 2);
        QCOMPARE(z.sourceFormatLabel()->text(), DataSourceHint(provider));
        QVERIFY(z.sourceFormatLabel()->isVisible());
        QCOMPARE(z.databaseBox()->text(), QStringLiteral("dbname"));
        z.hide();
    }

    void schemaMatchingTheProviderIsPreselected_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("schema");
        QTest::newRow("SQLite") << "SQLite"
                                << "SQLite.scm";
        QTest::newRow("PostgreSQL") << "PostgreSQL"
                                    << "PostgreSQL.scm";
        // MariaDB has no file of its own in this set and shares the one for MySQL. For MSDASQL
        // nothing may be selected, which the row writes as an empty name.
        QTest::newRow("MariaDB") << "MariaDB"
                                 << "MySQL.scm";
        QTest::newRow("MySQL") << "MySQL"
                               << "MySQL.scm";
        QTest::newRow("Firebird") << "Firebird"
                                  << "Firebird.scm";
        QTest::newRow("ODBC: none fits") << "MSDASQL"
                                         << "";
    }
    void schemaMatchingTheProviderIsPreselected()
    {
        QFETCH(QString, entry);
        QFETCH(QString, schema);
        World w({QStringLiteral("A.scm"),
                 QStringLiteral("Firebird.scm"),
                 QStringLiteral("MySQL.scm"),
                 QStringLiteral("PostgreSQL.scm"),
                 QStringLiteral("SQLite.scm")});
        TWzdCon &z = *w.wizard;
        z.show();
        w.next();
        if (!w.clickEntry(entry))
            QSKIP("the provider's driver does not load here");
        // The provider was clicked on page 1, so four steps lead to page 5, where the schema list
        // is.
        for (int i = 0; i < 4; ++i)
            w.next();
        QCOMPARE(z.pageIndex(), 5);
        const QListWidgetItem *current = z.schemaList()->currentItem();
        // No current item is turned into an empty string, which compares equal to the empty name
        // in the ODBC row and avoids reading through a null pointer.
        QCOMPARE(current ? current->text() : QString(), schema);
        z.hide();
    }

    // Tells two kinds of selection apart. One made by the wizard moves when the provider changes,
    // from SQLite.scm to PostgreSQL.scm; one made by the user stays, although SQLite.scm would fit
    // the last provider.
    void chosenSchemaIsKept()
    {
        World w({QStringLiteral("A.scm"),
                 QStringLiteral("PostgreSQL.scm"),
                 QStringLiteral("SQLite.scm")});
        TWzdCon &z = *w.wizard;
        z.show();
        w.next();
        QVERIFY(w.clickEntry(QStringLiteral("SQLite")));
        for (int i = 0; i < 4; ++i)
            w.next();
        QCOMPARE(z.schemaList()->currentItem()->text(), QStringLiteral("SQLite.scm"));
        // Another provider moves the wizard's own choice along.
        for (int i = 0; i < 4; ++i)
            w.back();
        if (!w.clickEntry(QStringLiteral("PostgreSQL")))
            QSKIP("the PostgreSQL driver does not load here");
        for (int i = 0; i < 4; ++i)
            w.next();
        QCOMPARE(z.schemaList()->currentItem()->text(), QStringLiteral("PostgreSQL.scm"));
        // The user's choice stays.
        z.schemaList()->setCurrentRow(0);
        for (int i = 0; i < 4; ++i)
            w.back();
        QVERIFY(w.clickEntry(QStringLiteral("SQLite")));
        for (int i = 0; i < 4; ++i)
            w.next();
        QCOMPARE(z.schemaList()->currentItem()->text(), QStringLiteral("A.scm"));
        z.hide();
    }

    void testConnectionOfferedBeforeFinish_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QList<int>>("pagesWithTest");
        // With a provider the button first appears on page 3, once data source and login can both
        // be given. A custom string is complete on page 1 and can be tried there.
        QTest::newRow("providers") << int(TWzdCon::InstalledProviders) << QList<int>{3, 4, 5};
        QTest::newRow("custom string") << int(TWzdCon::CustomString) << QList<int>{1, 4, 5};
    }
    void testConnectionOfferedBeforeFinish()
    {
        QFETCH(int, choice);
        QFETCH(QList<int>, pagesWithTest);
        World w;
        TWzdCon &z = *w.wizard;
        z.show();
        QCOMPARE(z.testButton()->text(), QStringLiteral("Test connection"));
        QVERIFY(!z.testButton()->isVisible());
        w.choose(TWzdCon::Choice(choice));
        // Checks the button after every step, also on the pages where it has to be hidden, and
        // stops on the last page before a click would finish the wizard.
        while (z.pageIndex() < TWzdCon::PageCount - 1) {
            w.next();
            QCOMPARE(z.testButton()->isVisible(), pagesWithTest.contains(z.pageIndex()));
        }
        z.hide();
    }

    void testConnectionOpensTheDatabase_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::newRow("provider SQLite") << false;
        QTest::newRow("custom string") << true;
    }
    void testConnectionOpensTheDatabase()
    {
        QFETCH(bool, custom);
        World w;
        const QString file = w.env.path(QStringLiteral("real.db"));
        {
            // Makes a real SQLite file for the wizard to open. The inner block destroys this
            // connection before the wizard makes its own, and the table gives the file actual
            // content.
            DbConnection db(BuildConnectionString({}, {}, file, 2, QStringLiteral("SQLite")));
            db.setCreateIfMissing(true);
            db.open();
            db.execute(QStringLiteral("create table t(a integer)"));
        }
        TWzdCon &z = *w.wizard;
        z.show();
        if (custom) {
            w.choose(TWzdCon::CustomString);
            w.next();
            z.connectionStringBox()->setPlainText(
                BuildConnectionString({}, {}, file, 2, QStringLiteral("SQLite")));
        } else {
            w.next();
            QVERIFY(w.clickEntry(QStringLiteral("SQLite")));
            w.next();
            z.databaseBox()->setText(file);
            w.next();
        }
        z.testButton()->click();
        // Comparing the whole list of messages also proves that no second message was shown.
        QCOMPARE(w.env.interaction.texts(QStringLiteral("message")),
                 QStringList{QStringLiteral("Success!")});
        QVERIFY(z.isVisible()); // testing does not finish
        QVERIFY(w.profiles->listProfiles().isEmpty());
        z.hide();
    }

    // The error has to name the missing file but must not give away the password typed on the
    // login page. The failed attempt must also leave no new file behind, which an SQLite
    // connection allowed to create files would do.
    void testConnectionFailureNamesTheCause()
    {
        World w;
        const QString missing = w.env.path(QStringLiteral("missing.db"));
        TWzdCon &z = *w.wizard;
        z.show();
        w.next();
        QVERIFY(w.clickEntry(QStringLiteral("SQLite")));
        w.next();
        z.databaseBox()->setText(missing);
        w.next();
        QTest::keyClicks(z.passwordBox(), QStringLiteral("Sup3rSecret"));
        try {
            // Called directly instead of through the button, because Qt does not support
            // exceptions passing through a signal and slot connection. This way the error reaches
            // the catch block below.
            z.testConnection();
            QFAIL("no error raised");
        } catch (const AppError &e) {
            QCOMPARE(e.className(), QStringLiteral("EDatabaseError"));
            QVERIFY2(e.message().contains(missing), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QStringLiteral("Sup3rSecret")));
        }
        QVERIFY(w.env.interaction.texts(QStringLiteral("message")).isEmpty());
        QVERIFY(!QFile::exists(missing));
        z.hide();
    }

    void finishSavesCustomProfile()
    {
        World w({QStringLiteral("A.scm")});
        TWzdCon &z = *w.wizard;
        z.show();
        w.choose(TWzdCon::CustomString);
        w.next();
        const QString file = w.env.path(QStringLiteral("cs.txt"));
        World::touch(file, "Provider=SQLite;Data Source=from-file.db;");
        // The answer for the file dialog has to be queued before the click that asks for it.
        w.env.interaction.queue(file);
        z.findChild<QPushButton *>(QStringLiteral("LoadFromFileBtn"))->click();
        QCOMPARE(z.connectionStringBox()->toPlainText(),
                 QStringLiteral("Provider=SQLite;Data Source=from-file.db;"));
        w.next();
        z.nameBox()->setText(QStringLiteral("Custom"));
        w.next();
        z.schemaList()->setCurrentRow(0);
        w.next();
        const ConnectionProfile p = w.profiles->readProfile(QStringLiteral("Custom"));
        QVERIFY(p.custom);
        QCOMPARE(p.connectionString, QStringLiteral("Provider=SQLite;Data Source=from-file.db;"));
        QCOMPARE(p.schema, QStringLiteral("A.scm"));
        // The string names a data source, yet the database field stays empty: a custom profile
        // keeps the string whole and does not take it apart into fields.
        QVERIFY(p.userName.isEmpty());
        QVERIFY(p.database.isEmpty());
        QCOMPARE(w.profiles->effectiveConnectionString(QStringLiteral("Custom")),
                 p.connectionString);
    }

    void odbcSourceUsesOdbcProvider()
    {
        World w;
        const QString ini = w.env.path(QStringLiteral("odbc.ini"));
        World::touch(ini, "[WizardDsn]\nDriver=SQLite3\nDatabase=/tmp/x.db\n");
        const QByteArray saved = qgetenv("ODBCINI");
        // Set before the wizard is shown, because the data sources are listed on the way to page
        // 1. The old value is put back right after the entry was looked up, ahead of the skip, so
        // both outcomes restore it.
        qputenv("ODBCINI", ini.toLocal8Bit());
        TWzdCon &z = *w.wizard;
        z.show();
        w.choose(TWzdCon::UserDsn);
        w.next();
        const bool listed = w.clickEntry(QStringLiteral("WizardDsn"));
        qputenv("ODBCINI", saved);
        if (!listed)
            QSKIP("unixODBC does not list the user data sources of $ODBCINI here");
        QCOMPARE(z.list()->currentItem()->text(1), QStringLiteral("SQLite3"));
        // Unlike the name of a provider, the name of a DSN is a data source, so a click on it does
        // fill the database box.
        QCOMPARE(z.databaseBox()->text(), QStringLiteral("WizardDsn"));
        for (int i = 0; i < 4; ++i)
            w.next();
        QCOMPARE(z.pageIndex(), 5);
        w.next();
        // The name page was left alone, so the profile is saved under the default name.
        const ConnectionProfile p = w.profiles->readProfile(QStringLiteral("Connection1"));
        QCOMPARE(p.provider, QStringLiteral("MSDASQL"));
        QCOMPARE(p.database, QStringLiteral("WizardDsn"));
    }

    void selectFileSetsDatabase()
    {
        World w;
        TWzdCon &z = *w.wizard;
        w.env.interaction.queue(w.env.path(QStringLiteral("chosen.db")));
        z.findChild<QPushButton *>(QStringLiteral("SelectFileBtn"))->click();
        QCOMPARE(z.databaseBox()->text(), w.env.path(QStringLiteral("chosen.db")));
        QCOMPARE(w.env.interaction.prompts().back().text, QStringLiteral("Any database files (*)"));
        // One answer was queued and the first click used it up. With nothing left the dialog
        // counts as cancelled, and the earlier path has to stay.
        z.findChild<QPushButton *>(QStringLiteral("SelectFileBtn"))->click(); // cancelled
        QCOMPARE(z.databaseBox()->text(), w.env.path(QStringLiteral("chosen.db")));
    }

    void closeSavesNothing()
    {
        World w({QStringLiteral("A.scm")});
        TWzdCon &z = *w.wizard;
        z.show();
        // Five steps end on page 5, one short of Finish, so all that a profile needs has been
        // gathered when the dialog is closed.
        for (int i = 0; i < 5; ++i)
            w.next();
        QCOMPARE(z.pageIndex(), 5);
        z.schemaList()->setCurrentRow(0);
        z.closeButton()->click();
        QVERIFY(!z.isVisible());
        QCOMPARE(z.result(), int(QDialog::Rejected));
        QVERIFY(!w.profiles->profileExists(QStringLiteral("Connection1")));
        QVERIFY(w.profiles->listProfiles().isEmpty());

        z.show();
        // Escape is the second way out and must save nothing either.
        QTest::keyClick(&z, Qt::Key_Escape);
        QVERIFY(!z.isVisible());
        QVERIFY(w.profiles->listProfiles().isEmpty());
    }

    // Finishing with a name that contains a backslash closes the dialog without an error reaching
    // the test, and no profile is listed afterwards.
    void finishIgnoresStoreErrors()
    {
        World w;
        TWzdCon &z = *w.wizard;
        z.show();
        z.nameBox()->setText(QStringLiteral("bad\\name"));
        // Five steps reach page 5 and the sixth is Finish. The name was set on page 0 and has to
        // last until then.
        for (int i = 0; i < 6; ++i)
            w.next();
        QVERIFY(!z.isVisible());
        QVERIFY(w.profiles->listProfiles().isEmpty());
    }
};

// Supplies main() with a QApplication, which widgets need. The include after it is the generated
// meta-object code, required here because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TstWzdCon)
#include "tst_wzdcon.moc"
