/*
 * Drives the TConnectData dialog through its widgets and checks what comes out: the connection
 * string in CS, the profiles in the store, and the calls the fakes record. Every test except
 * initTestCase builds its own World, so no store, setting or dialog state passes from one test or
 * data row to the next. A typical test fills boxes by key or click, lets the dialog rebuild CS,
 * then compares CS, the masked text in ProviderCS and the saved ConnectionProfile. Prompts are
 * answered from a queue, so an answer has to be queued before the click that asks for it.
 */
#include "TestEnv.h"
#include "connections/ConnectData.h"
#include "connections/ConnectionString.h"
#include "connections/ConnectionStrings.h"
#include "connections/ProfileStore.h"
#include "connections/Providers.h"
#include "connections/QuickFillMenu.h"
#include "support/Errors.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace {

// One test world: store, settings, fakes, the data directory and the dialog on top of them.
struct World
{
    // The files are written before the dialog is made, because the dialog reads the lines of
    // menu.txt while it is constructed. Schema names are appended to dataDir as they stand, so
    // dataDir has to end with a separator.
    explicit World(const QStringList &schemas = {}, const QStringList &menuLines = {})
    {
        for (const QString &schema : schemas)
            touch(env.paths.dataDir + schema, "-- schema");
        // Without menu lines no menu.txt is written at all; moreIsEmptyWithoutMenuFile depends on
        // that.
        if (!menuLines.isEmpty())
            touch(env.paths.dataDir + QStringLiteral("menu.txt"), menuLines.join('\n').toUtf8());
        profiles = std::make_unique<ProfileStore>(*env.store, *env.secrets, *env.cfg);
        dialog = std::make_unique<TConnectData>(
            *profiles, *env.cfg, env.interaction, env.platform, env.paths.dataDir);
    }
    // Creates or overwrites a file. QVERIFY leaves the function with a plain return on failure, so
    // it can only be used in a function returning void, and by default the caller carries on after
    // the failure has been recorded.
    static void touch(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Chooses the provider entry with identifier `id` as the user does.
    bool chooseProvider(const QString &id)
    {
        // Entries read "description (id)", so the match is on the ending: "SQLite" finds the text
        // that ends in " (SQLite)", whatever the description says. With no match the selection
        // stays as it was and the result is false, which is why callers wrap the call in QVERIFY.
        QComboBox *box = dialog->ORAPROVIDER;
        for (int i = 0; i < box->count(); ++i) {
            if (box->itemText(i).endsWith(QStringLiteral(" (") + id + ')')) {
                box->setCurrentIndex(i);
                return true;
            }
        }
        return false;
    }
    // Replaces the text by real key events, so the dialog reacts to each character as it would to
    // a user. Clearing first removes the initial "dbname"; the empty text in between leaves CS
    // alone, as emptyDatabaseKeepsPreviousString checks.
    void typeDatabase(const QString &text)
    {
        dialog->OraDB->lineEdit()->clear();
        QTest::keyClicks(dialog->OraDB->lineEdit(), text);
    }
    // Makes a database file that a connection test can open and returns its full path. The file
    // name also serves as the name of the temporary Qt connection, which keeps it apart from the
    // default connection.
    QString makeSqliteFile(const QString &name)
    {
        const QString path = env.path(name);
        {
            // The inner block ends the life of db before removeDatabase runs; Qt warns that a
            // connection is still in use if a QSqlDatabase copy or a query on it is alive at that
            // point.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open())
                QSqlQuery(db).exec(QStringLiteral("create table t(a integer)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return path;
    }
    // Finds a widget by object name and type. The result is null if either does not match, so a
    // renamed widget shows up as a null pointer in the calling test.
    template<typename T = QWidget> T *child(const QString &name) const
    {
        return dialog->findChild<T *>(name);
    }

    // The order of these members matters: they are destroyed in reverse, so the dialog goes first,
    // then the store it was given, and last the environment both were built on.
    TestEnv env;
    std::unique_ptr<ProfileStore> profiles;
    std::unique_ptr<TConnectData> dialog;
};

// Builds the text under which the dialog lists the SQLite provider, from the same provider list.
// An empty result means the provider was not found.
QString sqliteEntry()
{
    for (const OleDbProviderEntry &e : ListOleDbProviders())
        if (e.id == QLatin1String("SQLite"))
            return e.description + QStringLiteral(" (SQLite)");
    return QString();
}

} // namespace

// Qt Test runs each private slot as a test. A slot named X_data supplies the rows for X, and X
// then runs once per row, reading the columns with QFETCH by name and type.
class TstConnectData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure in initTestCase stops the whole run, so the later tests may take it for
        // granted that sqliteEntry() is not empty.
        QVERIFY2(!sqliteEntry().isEmpty(), "the SQLite provider must be available");
    }

    void initialState()
    {
        World w;
        TConnectData &d = *w.dialog;
        QCOMPARE(d.windowTitle(), QStringLiteral("Connection"));
        // The edit text and the list are independent here: the box shows "dbname" while the first
        // list entry is "XE".
        QCOMPARE(d.OraDB->currentText(), QStringLiteral("dbname"));
        QCOMPARE(d.OraDB->itemText(0), QStringLiteral("XE"));
        QCOMPARE(d.Desc->toPlainText(), QStringLiteral("Simple connection"));
        // The caption is compared exactly, including its spelling and the space at both ends.
        QCOMPARE(d.Auth->title(), QStringLiteral(" Authentification by "));
        QCOMPARE(d.OraPwd->echoMode(), QLineEdit::Password);
        // No provider is selected at first, so tests that need a built string have to call
        // chooseProvider.
        QCOMPARE(d.ORAPROVIDER->currentIndex(), -1);
        QVERIFY(d.ORAPROVIDER->findText(sqliteEntry()) >= 0);
        QCOMPARE(d.currentPage(), QStringLiteral("General"));
        QCOMPARE(d.headerText(), QStringLiteral("General"));
    }

    void pagesFollowTheSideTree()
    {
        World w;
        auto *tree = w.child<QTreeWidget>(QStringLiteral("PageTree"));
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Properties"));
        // The children of the root are addressed by position: 1 is Details and 2 is Tools.
        // Reordering the tree breaks this test even if the pages still work.
        tree->setCurrentItem(root->child(2));
        QCOMPARE(w.dialog->currentPage(), QStringLiteral("Tools"));
        QCOMPARE(w.dialog->headerText(), QStringLiteral("Tools"));
        // The dialog is not shown in this test, so isVisible() would be false for any child.
        // isVisibleTo asks instead whether the box would appear if the Tools page did.
        QVERIFY(w.dialog->modulesBox()->isVisibleTo(w.child(QStringLiteral("Tools"))));
        tree->setCurrentItem(root->child(1));
        QCOMPARE(w.dialog->headerText(), QStringLiteral("Details"));
    }

    // The auth column is the index of the authentication choice. Only 0 puts the user into the
    // string, and the password with it unless it is empty; 1 adds "Integrated Security=SSPI" and 2
    // adds nothing. Spaces count in the comparison, such as the one before "Integrated" in the row
    // for 1.
    void buildsStringOnChanges_data()
    {
        QTest::addColumn<int>("auth");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("login with password")
            << 0 << "tiger"
            << "Provider=SQLite;Data Source=XE;Persist Security Info=true;User ID=scott;"
               "Password=tiger;";
        QTest::newRow("login, empty password")
            << 0 << ""
            << "Provider=SQLite;Data Source=XE;Persist Security Info=true;User ID=scott;";
        QTest::newRow("system authentication")
            << 1 << "tiger"
            << "Provider=SQLite;Data Source=XE;Persist Security Info=false; Integrated "
               "Security=SSPI;";
        QTest::newRow("no authentication")
            << 2 << "tiger"
            << "Provider=SQLite;Data Source=XE;Persist Security Info=false;";
    }
    void buildsStringOnChanges()
    {
        QFETCH(int, auth);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        World w;
        TConnectData &d = *w.dialog;
        SecStruct published;
        // Every publication overwrites the previous one, so the checks at the end see the state
        // after the last change.
        d.setSessionSink([&](const SecStruct &s) { published = s; });
        d.SetConnectionName(QStringLiteral("P"));
        d.OraUser->setText(QStringLiteral("scott"));
        d.OraPwd->setText(password);
        // The manual string is switched on beforehand, so that the check after choosing the
        // provider shows a real change.
        d.CustomString->setChecked(true);
        QVERIFY(w.chooseProvider(QStringLiteral("SQLite")));
        QVERIFY(!d.CustomString->isChecked()); // choosing a provider drops the manual string
        w.typeDatabase(QStringLiteral("XE"));
        // Clicking the button takes the user's route instead of calling setAuthIndex. For row 0
        // the button is already the default choice, so the string there comes from the earlier
        // steps.
        qobject_cast<QRadioButton *>(
            d.Auth->findChild<QRadioButton *>(QStringLiteral("Auth%1").arg(auth)))
            ->click();
        QCOMPARE(d.authIndex(), auth);
        QCOMPARE(d.CS, expected);
        // Two forms exist side by side: CS keeps the real password for connecting, while the box
        // shows the text after maskSecrets.
        QCOMPARE(d.ProviderCS->toPlainText(), ConnectionString::maskSecrets(expected));
        QVERIFY(!d.ProviderCS->toPlainText().contains(QStringLiteral("tiger")));
        QCOMPARE(d.OraUser->isEnabled(), auth == 0);
        QCOMPARE(d.OraPwd->isEnabled(), auth == 0);
        // The published record carries the typed user and password for all three choices, also for
        // 1 and 2, where the boxes are disabled and the string leaves both out.
        QCOMPARE(published.Provider, QStringLiteral("SQLite"));
        QCOMPARE(published.Database, QStringLiteral("XE"));
        QCOMPARE(published.UserName, QStringLiteral("scott"));
        QCOMPARE(published.Password, password);
        QCOMPARE(published.LinkName, QStringLiteral("P"));
    }

    void emptyDatabaseKeepsPreviousString()
    {
        World w;
        TConnectData &d = *w.dialog;
        QVERIFY(w.chooseProvider(QStringLiteral("SQLite")));
        w.typeDatabase(QStringLiteral("a.db"));
        const QString before = d.CS;
        QVERIFY(before.contains(QStringLiteral("Data Source=a.db;")));
        // An empty database name does not trigger a rebuild, so the string made for "a.db" stays.
        // No password was typed, so there is nothing to mask and the box can be compared with CS
        // directly.
        d.OraDB->lineEdit()->clear();
        QCOMPARE(d.CS, before);
        QCOMPARE(d.ProviderCS->toPlainText(), before);
    }

    void manualStringToggling()
    {
        World w;
        TConnectData &d = *w.dialog;
        // The test asks isHidden() throughout, because the dialog itself is not shown and
        // isVisible() would be false regardless of the button.
        auto *showButton = w.child<QToolButton>(QStringLiteral("ShowCsBtn"));
        QVERIFY(w.chooseProvider(QStringLiteral("SQLite")));
        w.typeDatabase(QStringLiteral("XE"));
        QVERIFY(!d.CustomString->isChecked());
        QVERIFY(!showButton->isHidden());

        // The hide/show button hides the built string while the manual string is off.
        showButton->click();
        QVERIFY(d.ProviderCS->isHidden());
        showButton->click();
        QVERIFY(!d.ProviderCS->isHidden());

        d.ProviderCS->clear();
        // Typing into the box is what turns the manual string on: the check box follows, the
        // hide/show button disappears and CS takes over the typed text.
        QTest::keyClicks(d.ProviderCS, QStringLiteral("Provider=SQLite;Data Source=m.db;"));
        QVERIFY(d.CustomString->isChecked());
        QVERIFY(showButton->isHidden());
        QCOMPARE(d.CS, QStringLiteral("Provider=SQLite;Data Source=m.db;"));

        showButton->setVisible(true);
        d.CustomString->setChecked(false);
        QVERIFY(!showButton->isHidden());
        // Unchecking drops the typed string and rebuilds from the fields, so the data source is
        // "XE" again and not "m.db". An empty user is still written as "User ID=;", whereas an
        // empty password is left out entirely.
        QCOMPARE(d.CS,
                 QStringLiteral("Provider=SQLite;Data Source=XE;Persist Security Info=true;"
                                "User ID=;"));

        showButton->click(); // hide, then checking the box shows the text again
        QVERIFY(d.ProviderCS->isHidden());
        d.CustomString->setChecked(true);
        QVERIFY(!d.ProviderCS->isHidden());
    }

    // The default schema is the file named after the provider identifier, so choosing SQLite looks
    // for "SQLite.scm". It is applied only if nothing is selected yet; if the file is missing the
    // selection stays empty and the warning remains.
    void defaultSchema_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("preselected");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("warning");
        QTest::newRow("none selected: default applied")
            << QStringList{"MSSQL.scm", "SQLite.scm"} << ""
            << "SQLite.scm" << false;
        QTest::newRow("a selected schema is kept")
            << QStringList{"MSSQL.scm", "SQLite.scm"} << "MSSQL.scm"
            << "MSSQL.scm" << false;
        QTest::newRow("default file missing: no selection") << QStringList{"MSSQL.scm"} << ""
                                                            << "" << true;
    }
    void defaultSchema()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, preselected);
        QFETCH(QString, expected);
        QFETCH(bool, warning);
        World w(files);
        TConnectData &d = *w.dialog;
        // Fills the schema list without showing the dialog. Nothing is selected afterwards, so the
        // warning is visible until a schema is picked or the default is applied.
        d.prepareShow();
        QVERIFY(d.warningVisible());
        if (!preselected.isEmpty())
            d.SchemaSelector->setCurrentIndex(d.SchemaSelector->findText(preselected));
        QVERIFY(w.chooseProvider(QStringLiteral("SQLite")));
        // An index of -1 is turned into an empty string, the form in which the data rows express
        // "no selection".
        QCOMPARE(d.SchemaSelector->currentIndex() >= 0 ? d.SchemaSelector->currentText()
                                                       : QString(),
                 expected);
        QCOMPARE(d.warningVisible(), warning);
    }

    void showingSetsCaptionAndReloadsSchemas()
    {
        // The names are passed in reverse order on purpose of the check below: the list has to
        // come out sorted, with "a.scm" at 0 and "b.scm" at 1.
        World w({QStringLiteral("b.scm"), QStringLiteral("a.scm")});
        TConnectData &d = *w.dialog;
        d.SetConnectionName(QStringLiteral("Sales"));
        d.setAuthIndex(1);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Connection's name : Sales"));
        QVERIFY(!d.OraUser->isEnabled());
        QCOMPARE(d.SchemaSelector->count(), 2);
        QCOMPARE(d.SchemaSelector->itemText(0), QStringLiteral("a.scm"));
        d.SchemaSelector->setCurrentIndex(1);
        QVERIFY(!d.warningVisible());
        // The new file sorts to the front, so the list becomes 0, a, b and "b.scm" moves from
        // index 1 to 2. The selection must follow the text and not the index. The list is read
        // again on showing, hence the hide and show.
        World::touch(w.env.paths.dataDir + QStringLiteral("0.scm"), "x");
        d.hide();
        d.show();
        QCOMPARE(d.SchemaSelector->count(), 3);
        QCOMPARE(d.SchemaSelector->currentText(), QStringLiteral("b.scm"));
        d.SchemaSelector->setCurrentIndex(-1);
        QVERIFY(d.warningVisible());
        d.hide();
    }

    // A profile may hold the provider as the full list text or as the bare identifier, and both
    // must select the same entry.
    void fillFromProfileSelectsStoredProvider_data()
    {
        QTest::addColumn<bool>("bareIdentifier");
        QTest::newRow("list text") << false;
        QTest::newRow("bare identifier") << true;
    }
    void fillFromProfileSelectsStoredProvider()
    {
        QFETCH(bool, bareIdentifier);
        World w({QStringLiteral("SQLite.scm")});
        TConnectData &d = *w.dialog;
        QVERIFY(d.ORAPROVIDER->count() >= 1);
        const QString first = d.ORAPROVIDER->itemText(0);
        ConnectionProfile p;
        p.name = QStringLiteral("First");
        // The list text is stored in upper case, so this row passes only if the lookup ignores
        // case.
        p.provider = bareIdentifier ? ExtractProviderId(first) : first.toUpper();
        p.database = QStringLiteral("db1");
        p.userName = QStringLiteral("u");
        p.password = QStringLiteral("pw");
        p.authentication = 2;
        p.schema = QStringLiteral("SQLite.scm");
        p.description = QStringLiteral("line1\nline2");
        w.profiles->saveProfile(p);
        ConnectionProfile other;
        other.name = QStringLiteral("Other");
        other.provider = d.ORAPROVIDER->itemText(d.ORAPROVIDER->count() - 1);
        w.profiles->saveProfile(other);

        // "Other" is loaded first so that loading "First" has to replace existing values. Having
        // no stored schema, "Other" must leave the selector at -1.
        d.fillFromProfile(QStringLiteral("Other"));
        QCOMPARE(d.ORAPROVIDER->currentIndex(), d.ORAPROVIDER->count() - 1);
        QCOMPARE(d.SchemaSelector->currentIndex(), -1);
        d.fillFromProfile(QStringLiteral("First"));
        QCOMPARE(d.connectName(), QStringLiteral("First"));
        QCOMPARE(d.ORAPROVIDER->currentIndex(), 0);
        QCOMPARE(d.OraDB->currentText(), QStringLiteral("db1"));
        QCOMPARE(d.OraUser->text(), QStringLiteral("u"));
        QCOMPARE(d.OraPwd->text(), QStringLiteral("pw"));
        QCOMPARE(d.authIndex(), 2);
        QVERIFY(!d.OraUser->isEnabled());
        QCOMPARE(d.SchemaSelector->currentText(), QStringLiteral("SQLite.scm"));
        QVERIFY(!d.warningVisible());
        QCOMPARE(d.Desc->toPlainText(), QStringLiteral("line1\nline2"));
        // Saving stamps the profile with a modification date, which the dialog shows here.
        QVERIFY(!d.Date2->text().isEmpty());
        QVERIFY(!d.CustomString->isChecked());
    }

    void fillFromCustomProfile()
    {
        World w;
        const QString cs = QStringLiteral("Provider=SQLite;Data Source=c.db;");
        ConnectionProfile p;
        p.name = QStringLiteral("Imported");
        p.custom = true;
        p.connectionString = cs;
        // The profile has a ready string and no provider, so the dialog must use that string as it
        // is, tick CustomString and leave the provider list at -1.
        w.profiles->saveFromWizard(p); // writes no description
        TConnectData &d = *w.dialog;
        d.fillFromProfile(QStringLiteral("Imported"));
        QVERIFY(d.CustomString->isChecked());
        QCOMPARE(d.ProviderCS->toPlainText(), cs);
        QCOMPARE(d.CS, cs);
        QCOMPARE(d.ORAPROVIDER->currentIndex(), -1);
        QCOMPARE(d.Desc->toPlainText(), QStringLiteral("Imported connection"));
    }

    // The connection string box never shows a password, nor its length; what is stored and
    // what connects keep the real one, also after the masked text is edited.
    void connectionStringBoxMasksPassword_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("password");
        // Two lengths are needed to show that the mask does not depend on the password: both rows
        // expect the same secretMask() text.
        QTest::newRow("built, short password") << false << QStringLiteral("pw");
        QTest::newRow("built, long password") << false << QStringLiteral("a much longer secret");
        // This password contains ';', the separator of the string. A mask that stopped at the
        // first ';' would leave "Secret" readable, and the exact comparison of the shown text
        // would then fail.
        QTest::newRow("manual string") << true << QStringLiteral("Sup3r;Secret");
    }
    void connectionStringBoxMasksPassword()
    {
        QFETCH(bool, custom);
        QFETCH(QString, password);
        World w;
        const QString file = w.makeSqliteFile(QStringLiteral("m.db"));
        // This is the real string for authentication 0, and it is the reference for all later
        // checks: the built rows and the manual row must both end up with it in CS.
        const QString stored = BuildConnectionString(
            QStringLiteral("ann"), password, file, 0, QStringLiteral("SQLite"));
        ConnectionProfile p;
        p.name = QStringLiteral("Masked");
        p.userName = QStringLiteral("ann");
        p.password = password;
        p.database = file;
        p.provider = sqliteEntry();
        p.custom = custom;
        p.connectionString = stored;
        w.profiles->saveProfile(p);

        TConnectData &d = *w.dialog;
        d.fillFromProfile(QStringLiteral("Masked"));
        d.show();
        const QString shown = d.ProviderCS->toPlainText();
        QVERIFY2(!shown.contains(password), qPrintable(shown));
        QCOMPARE(shown,
                 QStringLiteral("Provider=SQLite;Data Source=") + file
                     + QStringLiteral(";Persist Security Info=true;User ID=ann;Password=")
                     + ConnectionString::secretMask() + ';');
        QCOMPARE(d.CS, stored);

        // Saved unchanged, the stored string is the real one.
        w.child<QPushButton>(QStringLiteral("SaveBtn"))->click();
        QCOMPARE(w.profiles->storedConnectionString(QStringLiteral("Masked")), stored);

        // Editing another part of the masked text keeps the password.
        QTextCursor cursor = d.ProviderCS->textCursor();
        // The keys must land after the closing ';'. Typed elsewhere they could alter the mask, and
        // the text would no longer be the stored string with an addition.
        cursor.movePosition(QTextCursor::End);
        d.ProviderCS->setTextCursor(cursor);
        QTest::keyClicks(d.ProviderCS, QStringLiteral("Mode=Read;"));
        QVERIFY(d.CustomString->isChecked());
        // The box holds the mask plus "Mode=Read;", yet CS holds the real password plus
        // "Mode=Read;", so the dialog puts the password back in place of the mask when it takes
        // over edited text.
        QCOMPARE(d.CS, stored + QStringLiteral("Mode=Read;"));
        QVERIFY(!d.ProviderCS->toPlainText().contains(password));
        w.child<QPushButton>(QStringLiteral("SaveBtn"))->click();
        QCOMPARE(w.profiles->storedConnectionString(QStringLiteral("Masked")),
                 stored + QStringLiteral("Mode=Read;"));
        // Connecting needs a file that exists, which is why the data source was created by
        // makeSqliteFile. The test uses the edited manual string.
        w.child<QPushButton>(QStringLiteral("TestBtn"))->click();
        QCOMPARE(w.env.interaction.texts(QStringLiteral("message")),
                 QStringList{QStringLiteral("Success!")});
        d.hide();
    }

    void saveWritesProfile()
    {
        World w({QStringLiteral("SQLite.scm"), QStringLiteral("Other.scm")});
        TConnectData &d = *w.dialog;
        d.SetConnectionName(QStringLiteral("Mine"));
        // Loads the schema files into the selector; without it findText below would return -1 and
        // no schema would be saved.
        d.prepareShow();
        d.OraUser->setText(QStringLiteral("scott"));
        // The ';' checks that a password containing the separator survives saving and reading as
        // one value.
        d.OraPwd->setText(QStringLiteral("pa;ss"));
        QVERIFY(w.chooseProvider(QStringLiteral("SQLite")));
        w.typeDatabase(QStringLiteral("my.db"));
        // Choosing the provider has already applied "SQLite.scm". Picking the other file shows
        // that the user's choice is saved and not the default.
        d.SchemaSelector->setCurrentIndex(d.SchemaSelector->findText(QStringLiteral("Other.scm")));
        d.Desc->setPlainText(QStringLiteral("Test database"));
        w.child<QPushButton>(QStringLiteral("SaveBtn"))->click();

        const ConnectionProfile p = w.profiles->readProfile(QStringLiteral("Mine"));
        QCOMPARE(p.userName, QStringLiteral("scott"));
        QCOMPARE(p.password, QStringLiteral("pa;ss"));
        QCOMPARE(p.database, QStringLiteral("my.db"));
        QCOMPARE(p.provider, sqliteEntry());
        QVERIFY(!p.custom);
        QCOMPARE(p.connectionString, d.CS);
        // For a profile without a manual string, the stored string and the effective one have to
        // agree.
        QCOMPARE(p.connectionString, w.profiles->effectiveConnectionString(QStringLiteral("Mine")));
        QCOMPARE(p.authentication, 0);
        QCOMPARE(p.schema, QStringLiteral("Other.scm"));
        QCOMPARE(p.description, QStringLiteral("Test database"));
        // Saving also refreshes the date on the dialog, so it matches what was written to the
        // store.
        QCOMPARE(d.Date2->text(), p.modified);
    }

    void closingRecordsAccess()
    {
        World w;
        TConnectData &d = *w.dialog;
        d.SetConnectionName(QStringLiteral("Fresh"));
        QVERIFY(!w.profiles->profileExists(QStringLiteral("Fresh")));
        d.show();
        // Escape rejects the dialog, but closing still records the access. For a name that was not
        // in the store this creates the profile, with its creation date set.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(w.profiles->profileExists(QStringLiteral("Fresh")));
        const ConnectionProfile p = w.profiles->readProfile(QStringLiteral("Fresh"));
        QVERIFY(!p.created.isEmpty());
        QCOMPARE(p.accessed, d.Date3->text());
        QVERIFY(!w.profiles->readProfile(QStringLiteral("Fresh")).custom);
    }

    void filterPrompt()
    {
        World w;
        TConnectData &d = *w.dialog;
        const int all = d.ORAPROVIDER->count();
        // The lower-case answer must still find the entry ending in "(SQLite)", so the filter
        // ignores case.
        w.env.interaction.queue(QStringLiteral("sqlite"));
        w.child<QPushButton>(QStringLiteral("FilterBtn"))->click();
        const auto &prompt = w.env.interaction.prompts().back();
        QCOMPARE(prompt.kind, QStringLiteral("input"));
        QCOMPARE(prompt.title, QStringLiteral("Set provider filter"));
        QCOMPARE(prompt.text, QStringLiteral("Enter filter string. Example: Access"));
        QCOMPARE(d.ProviderFilter, QStringLiteral("sqlite"));
        QCOMPARE(d.ORAPROVIDER->count(), 1);
        QCOMPARE(d.ORAPROVIDER->itemText(0), sqliteEntry());

        // Cancel clears the filter.
        w.child<QPushButton>(QStringLiteral("FilterBtn"))->click();
        // No answer was queued for this second prompt, which counts as Cancel: the filter is
        // emptied and the list returns to its full length.
        QVERIFY(d.ProviderFilter.isEmpty());
        QCOMPARE(d.ORAPROVIDER->count(), all);
    }

    // An empty setting leaves the configuration alone. Captions are given without mnemonic marks,
    // so the menu line "b&eta" is looked up as "beta" and "R&&D", where the doubled sign stands
    // for a literal one, as "R&D". The same text is expected in the box.
    void quickFillWords_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("SYS into user") << "OraUser"
                                       << "SYS"
                                       << ""
                                       << "SYS";
        QTest::newRow("SCOTT into password") << "OraPwd"
                                             << "SCOTT"
                                             << ""
                                             << "SCOTT";
        QTest::newRow("first password word") << "OraPwd"
                                             << "change_on_install"
                                             << ""
                                             << "change_on_install";
        QTest::newRow("second password word") << "OraUser"
                                              << "manager"
                                              << ""
                                              << "manager";
        QTest::newRow("password word from the settings") << "OraPwd"
                                                         << "tiger"
                                                         << "tiger"
                                                         << "tiger";
        QTest::newRow("menu.txt line") << "OraUser"
                                       << "beta"
                                       << ""
                                       << "beta";
        QTest::newRow("menu.txt line with &&") << "OraPwd"
                                               << "R&D"
                                               << ""
                                               << "R&D";
    }
    void quickFillWords()
    {
        QFETCH(QString, box);
        QFETCH(QString, caption);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        // Four lines are written, the third of them blank. Blank lines produce no entry, which
        // gives the three actions checked below.
        World w(
            {},
            {QStringLiteral("alpha"), QStringLiteral("b&eta"), QString(), QStringLiteral("R&&D")});
        if (!setting.isEmpty()) {
            // The words are read when the dialog is made: make a new one after the setting.
            w.env.cfg->SetString(QStringLiteral("QuickPassword1"), setting);
            w.dialog = std::make_unique<TConnectData>(
                *w.profiles, *w.env.cfg, w.env.interaction, w.env.platform, w.env.paths.dataDir);
        }
        TConnectData &d = *w.dialog;
        QCOMPARE(w.dialog->quickFillMenu()->moreMenu()->actions().size(), 3);
        auto *target = w.child<QLineEdit>(box);
        auto *other = target == d.OraUser ? d.OraPwd : d.OraUser;
        other->setText(QStringLiteral("untouched"));
        target->setText(QStringLiteral("old"));
        // The button's object name is the box name plus "MenuBtn", for example "OraUserMenuBtn".
        // Clicking it makes that box the target of the shared menu, so it has to come before any
        // action is triggered.
        w.child<QToolButton>(box + QStringLiteral("MenuBtn"))->click();
        QCOMPARE(d.quickFillMenu()->target(), target);
        QAction *action = d.quickFillMenu()->action(caption);
        QVERIFY2(action, qPrintable(caption));
        action->trigger();
        QCOMPARE(target->text(), expected);
        QCOMPARE(other->text(), QStringLiteral("untouched"));
        // QLineEdit::setText discards the undo history, so a word inserted that way could not be
        // undone by the box itself. Changing how words are inserted can break this step.
        d.quickFillMenu()->action(QStringLiteral("Undo"))->trigger();
        QCOMPARE(target->text(), QStringLiteral("old"));
        // Triggering actions from code does not close the popup that the button opened, so it is
        // hidden by hand.
        d.quickFillMenu()->menu()->hide();
    }

    void moreIsEmptyWithoutMenuFile()
    {
        World w;
        QVERIFY(w.dialog->quickFillMenu()->moreMenu()->actions().isEmpty());
    }

    void boxCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // The menu is opened on the user box in all rows. The case commands change just that box,
        // while "Empty password" clears the password box even though it is not the target.
        QTest::newRow("Upper case") << "Upper case"
                                    << "SCOTT"
                                    << "Tiger";
        QTest::newRow("Lower case") << "Lower case"
                                    << "scott"
                                    << "Tiger";
        QTest::newRow("Empty password") << "Empty password"
                                        << "Scott"
                                        << "";
    }
    void boxCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, user);
        QFETCH(QString, password);
        World w;
        TConnectData &d = *w.dialog;
        d.OraUser->setText(QStringLiteral("Scott"));
        d.OraPwd->setText(QStringLiteral("Tiger"));
        w.child<QToolButton>(QStringLiteral("OraUserMenuBtn"))->click();
        d.quickFillMenu()->action(command)->trigger();
        QCOMPARE(d.OraUser->text(), user);
        QCOMPARE(d.OraPwd->text(), password);
        d.quickFillMenu()->menu()->hide();
    }

    // With no editor configured, menu.txt is opened as a file URL through the platform; otherwise
    // the editor is started with the path as its single argument. A failure text makes the fake
    // refuse the start.
    void editMenuItems_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("failure");
        QTest::newRow("desktop handler") << ""
                                         << "";
        QTest::newRow("configured editor") << "kate"
                                           << "";
        QTest::newRow("editor does not start") << "no-such-editor"
                                               << "No such file";
    }
    void editMenuItems()
    {
        QFETCH(QString, editor);
        QFETCH(QString, failure);
        World w;
        w.env.cfg->SetString(QStringLiteral("TextEditor"), editor);
        w.env.platform.failStartWith = failure;
        const QString file = w.env.paths.dataDir + QStringLiteral("menu.txt");
        QAction *edit = w.dialog->quickFillMenu()->action(QStringLiteral("Edit menu items"));
        QVERIFY(edit);
        if (!failure.isEmpty()) {
            // The error is expected to come straight out of trigger(), with the platform's text
            // appended to the fixed message.
            try {
                edit->trigger();
                QFAIL("no error raised");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), QStringLiteral("Error load program. Code : ") + failure);
                QCOMPARE(e.className(), QStringLiteral("EOSError"));
            }
        } else {
            edit->trigger();
        }
        // These checks also run after a failed start: the attempt is recorded with the same
        // program and argument.
        if (editor.isEmpty()) {
            QCOMPARE(w.env.platform.openedUrls, QList<QUrl>{QUrl::fromLocalFile(file)});
            QVERIFY(w.env.platform.started.isEmpty());
        } else {
            QCOMPARE(w.env.platform.started.size(), 1);
            QCOMPARE(w.env.platform.started.first().program, editor);
            QCOMPARE(w.env.platform.started.first().arguments, QStringList{file});
        }
    }

    void copyDateButtons()
    {
        World w;
        ConnectionProfile p;
        p.name = QStringLiteral("D");
        w.profiles->saveProfile(p);
        // The access date is set explicitly so that the third label has a text to copy.
        w.profiles->recordAccess(QStringLiteral("D"));
        w.dialog->fillFromProfile(QStringLiteral("D"));
        for (int i = 1; i <= 3; ++i) {
            // Emptied on each pass, so that a button which copies nothing cannot pass with the
            // text left by the one before.
            w.env.platform.clipboard.clear();
            w.child<QToolButton>(QStringLiteral("CopyDate%1").arg(i))->click();
            QVERIFY(!w.env.platform.clipboard.isEmpty());
            QCOMPARE(w.env.platform.clipboard,
                     w.child<QLabel>(QStringLiteral("Date%1").arg(i))->text());
        }
    }

    void databaseListMenu()
    {
        World w;
        TConnectData &d = *w.dialog;
        QMenu *menu = d.databaseMenu();
        // Finds an action by its exact text and yields null if there is none. The cast gives both
        // return statements the same type, which a lambda with a deduced return type requires.
        auto act = [menu](const QString &text) {
            for (QAction *a : menu->actions())
                if (a->text() == text)
                    return a;
            return static_cast<QAction *>(nullptr);
        };
        d.OraDB->setEditText(QStringLiteral("ORCL"));
        // The list starts with "XE" alone. Adding "ORCL" twice gives two entries and not three, so
        // a name already in the list is not added again.
        act(QStringLiteral("Add"))->trigger();
        act(QStringLiteral("Add"))->trigger();
        QCOMPARE(d.OraDB->count(), 2);
        QCOMPARE(d.OraDB->itemText(1), QStringLiteral("ORCL"));
        d.OraDB->setEditText(QStringLiteral("XE"));
        // Delete acts on the name in the edit field: "XE" leaves the list, "ORCL" moves to index 0
        // and the field is emptied.
        act(QStringLiteral("Delete"))->trigger();
        QCOMPARE(d.OraDB->count(), 1);
        QCOMPARE(d.OraDB->itemText(0), QStringLiteral("ORCL"));
        QVERIFY(d.OraDB->currentText().isEmpty());

        // "Oracle Data source" merges the aliases of the client's names file.
        QTemporaryDir tns;
        // One alias repeats an existing entry in lower case and one is new. The result has to be
        // "ORCL" and "SALES", so aliases are compared without regard to case and the existing
        // spelling wins.
        World::touch(tns.filePath(QStringLiteral("tnsnames.ora")),
                     "orcl =\n (DESCRIPTION = (ADDRESS = (HOST = h)))\nSALES =\n (DESCRIPTION = "
                     "(ADDRESS = (HOST = s)))\n");
        const QByteArray saved = qgetenv("TNS_ADMIN");
        // The variable applies to the whole process, so it points to the temporary folder only
        // while the action reads the names file.
        qputenv("TNS_ADMIN", tns.path().toLocal8Bit());
        act(QStringLiteral("Oracle Data source"))->trigger();
        qputenv("TNS_ADMIN", saved);
        QStringList items;
        for (int i = 0; i < d.OraDB->count(); ++i)
            items << d.OraDB->itemText(i);
        QCOMPARE(items, (QStringList{QStringLiteral("ORCL"), QStringLiteral("SALES")}));
    }

    void selectFileSetsDatabase()
    {
        World w;
        TConnectData &d = *w.dialog;
        QVERIFY(w.chooseProvider(QStringLiteral("SQLite")));
        const QString file = w.makeSqliteFile(QStringLiteral("pick.db"));
        // A chosen file that does not exist is ignored and the text stays "dbname". The second
        // pick exists, so it is taken over and CS is rebuilt with it.
        w.env.interaction.queue(w.env.path(QStringLiteral("missing.db")));
        w.child<QPushButton>(QStringLiteral("SelectFileBtn"))->click();
        QCOMPARE(d.OraDB->currentText(), QStringLiteral("dbname"));
        w.env.interaction.queue(file);
        w.child<QPushButton>(QStringLiteral("SelectFileBtn"))->click();
        QCOMPARE(d.OraDB->currentText(), file);
        QVERIFY(d.CS.contains(QStringLiteral("Data Source=") + file + ';'));
    }

    void testConnectionSucceeds()
    {
        World w;
        TConnectData &d = *w.dialog;
        const QString file = w.makeSqliteFile(QStringLiteral("ok.db"));
        QVERIFY(w.chooseProvider(QStringLiteral("SQLite")));
        w.typeDatabase(file);
        // With no user or password typed, the dialog must build the same string as a direct call
        // with empty credentials and authentication 0.
        QCOMPARE(d.CS,
                 BuildConnectionString(QString(), QString(), file, 0, QStringLiteral("SQLite")));
        w.child<QPushButton>(QStringLiteral("TestBtn"))->click();
        QCOMPARE(w.env.interaction.texts(QStringLiteral("message")),
                 QStringList{QStringLiteral("Success!")});
        QCOMPARE(w.env.interaction.prompts().back().icon, Interaction::Icon::Information);
    }

    void testConnectionFailureRaisesDatabaseError()
    {
        World w;
        TConnectData &d = *w.dialog;
        const QString missing = w.env.path(QStringLiteral("missing.db"));
        d.OraUser->setText(QStringLiteral("admin"));
        d.OraPwd->setText(QStringLiteral("Sup3rSecret"));
        QVERIFY(w.chooseProvider(QStringLiteral("SQLite")));
        w.typeDatabase(missing);
        // Makes sure the password really is part of the string; otherwise its absence from the
        // error message would say nothing.
        QVERIFY(d.CS.contains(QStringLiteral("Sup3rSecret")));
        try {
            // Called directly instead of through the button, so that the exception reaches the
            // catch block here. QFAIL returns from the test if nothing is thrown.
            d.testConnection();
            QFAIL("no error raised");
        } catch (const AppError &e) {
            QCOMPARE(e.className(), QStringLiteral("EDatabaseError"));
            QVERIFY2(e.message().contains(missing), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QStringLiteral("Sup3rSecret")));
        }
        QVERIFY(w.env.interaction.texts(QStringLiteral("message")).isEmpty());
        // SQLite normally creates a missing file when it opens a database, so a failed test must
        // not leave one behind.
        QVERIFY(!QFile::exists(missing));
    }

    void connectWithoutProvider()
    {
        World w;
        TConnectData &d = *w.dialog;
        bool called = false;
        // The first hook tells whether the center is already open; the second receives the
        // connection string and the profile name.
        d.setCenterHooks({[] { return false; },
                          [&](const QString &, const QString &) {
                              called = true;
                          }});
        d.SetConnectionName(QStringLiteral("NoProvider"));
        d.show();
        try {
            d.connectProfile();
            QFAIL("no error raised");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Provider is not selected!"));
        }
        // The provider is checked before anything else takes effect: no hook call, no closing and
        // no saved profile.
        QVERIFY(!called);
        QVERIFY(d.isVisible());
        QVERIFY(!w.profiles->profileExists(QStringLiteral("NoProvider")));
        d.hide();
    }

    void connectThroughCenter_data()
    {
        QTest::addColumn<bool>("centerOpen");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("connects");
        // An invalid QVariant means that no question is expected, since a closed center leaves
        // nothing to reconnect.
        QTest::newRow("center closed") << false << QVariant() << true;
        QTest::newRow("reconnect: yes") << true << QVariant(true) << true;
        QTest::newRow("reconnect: no") << true << QVariant(false) << false;
    }
    void connectThroughCenter()
    {
        QFETCH(bool, centerOpen);
        QFETCH(QVariant, answer);
        QFETCH(bool, connects);
        World w;
        TConnectData &d = *w.dialog;
        QString givenCs;
        QString givenName;
        d.setCenterHooks({[&] { return centerOpen; },
                          [&](const QString &cs, const QString &name) {
                              givenCs = cs;
                              givenName = name;
                          }});
        if (answer.isValid())
            w.env.interaction.queue(answer);
        d.SetConnectionName(QStringLiteral("Main"));
        d.show();
        // Setting the text from code switches the manual string on just as typing does, so the
        // connection works without a chosen provider.
        d.ProviderCS->setPlainText(QStringLiteral("Provider=SQLite;Data Source=x.db;"));
        QVERIFY(d.CustomString->isChecked());
        w.child<QPushButton>(QStringLiteral("ConnectBtn"))->click();
        QCOMPARE(w.env.interaction.texts(QStringLiteral("confirm")),
                 centerOpen ? QStringList{QStringLiteral(
                     "Already connected! Use current setting to reconnect?")}
                            : QStringList());
        // Answering no must leave everything as it was: no name handed over, the dialog still open
        // and no profile stored. Otherwise the profile is saved with its access date, the hook
        // gets the string and the dialog closes as accepted.
        QCOMPARE(givenName.isEmpty(), !connects);
        QCOMPARE(d.isVisible(), !connects);
        if (connects) {
            QCOMPARE(givenName, QStringLiteral("Main"));
            QCOMPARE(givenCs, QStringLiteral("Provider=SQLite;Data Source=x.db;"));
            QCOMPARE(d.result(), int(QDialog::Accepted));
            const ConnectionProfile p = w.profiles->readProfile(QStringLiteral("Main"));
            QVERIFY(p.custom);
            QCOMPARE(p.connectionString, givenCs);
            QVERIFY(!p.accessed.isEmpty());
        } else {
            QVERIFY(!w.profiles->profileExists(QStringLiteral("Main")));
        }
        d.hide();
    }

    void connectWithoutHooksSavesAndCloses()
    {
        World w;
        TConnectData &d = *w.dialog;
        d.SetConnectionName(QStringLiteral("Plain"));
        d.show();
        QVERIFY(w.chooseProvider(QStringLiteral("SQLite")));
        w.typeDatabase(QStringLiteral("p.db"));
        // Without hooks there is no center to ask or to notify, but the profile is still saved and
        // the dialog still closes.
        d.connectProfile();
        QVERIFY(!d.isVisible());
        QCOMPARE(w.profiles->readProfile(QStringLiteral("Plain")).database, QStringLiteral("p.db"));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstConnectData)
#include "tst_connectdata.moc"
