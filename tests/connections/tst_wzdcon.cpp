#include "TestEnv.h"
#include "connections/ProfileStore.h"
#include "connections/Providers.h"
#include "connections/WzdCon.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

struct World
{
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
    void choose(TWzdCon::Choice choice)
    {
        wizard->findChild<QRadioButton *>(QStringLiteral("Choice%1").arg(int(choice)))->click();
    }
    void next() { wizard->nextButton()->click(); }
    void back() { wizard->backButton()->click(); }
    // Clicks the list entry named `name`; false when the list lacks it.
    bool clickEntry(const QString &name)
    {
        QTreeWidget *list = wizard->list();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = list->topLevelItem(i);
            if (item->text(0) == name) {
                list->setCurrentItem(item);
                emit list->itemClicked(item, 0);
                return true;
            }
        }
        return false;
    }

    TestEnv env;
    std::unique_ptr<ProfileStore> profiles;
    std::unique_ptr<TWzdCon> wizard;
};

} // namespace

class TstWzdCon : public QObject
{
    Q_OBJECT
private slots:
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
        QCOMPARE(z.userBox()->text(), QStringLiteral("sysdba"));
        QCOMPARE(z.passwordBox()->text(), QStringLiteral("masterkey"));
        QVERIFY(z.databaseAuth()->isChecked());
        QCOMPARE(z.nameBox()->text(), QStringLiteral("Connection1"));

        // A new show starts again at page 0 and keeps what was typed.
        w.next();
        w.next();
        z.databaseBox()->setText(QStringLiteral("kept.db"));
        z.hide();
        z.show();
        QCOMPARE(z.pageIndex(), 0);
        QVERIFY(!z.backButton()->isVisible());
        QCOMPARE(z.databaseBox()->text(), QStringLiteral("kept.db"));
        z.hide();
    }

    void initialPasswordFromSettings()
    {
        World w;
        w.env.cfg->SetString(QStringLiteral("WizardPassword"), QStringLiteral("secret"));
        TWzdCon z(*w.profiles, *w.env.cfg, w.env.interaction, w.env.paths.dataDir);
        QCOMPARE(z.passwordBox()->text(), QStringLiteral("secret"));
        QCOMPARE(z.passwordBox()->echoMode(), QLineEdit::Password);
    }

    void navigation_data()
    {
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
            QCOMPARE(z.headerText(), u' ' + TWzdCon::pageCaption(page));
            QVERIFY(z.backButton()->isVisible());
            QCOMPARE(z.nextButton()->text(),
                     page == 5 ? QStringLiteral("Finish") : QStringLiteral("Next >"));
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
        w.back(); // never before page 0
        QCOMPARE(z.pageIndex(), 0);
        z.hide();
    }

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

        // A click names the database; a double click moves on.
        QVERIFY(w.clickEntry(QStringLiteral("SQLite")));
        QCOMPARE(z.databaseBox()->text(), QStringLiteral("SQLite"));
        emit z.list()->itemDoubleClicked(z.list()->topLevelItem(0), 0);
        QCOMPARE(z.pageIndex(), 2);
        z.hide();
    }

    void finishSavesProfile_data()
    {
        QTest::addColumn<bool>("windowsAuth");
        QTest::addColumn<int>("expectedAuth");
        QTest::newRow("database authentication") << false << 0;
        QTest::newRow("windows authentication") << true << 1;
    }
    void finishSavesProfile()
    {
        QFETCH(bool, windowsAuth);
        QFETCH(int, expectedAuth);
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
        z.schemaList()->setCurrentRow(1);
        w.next(); // Finish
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
        QVERIFY(p.connectionString.isEmpty());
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
        QCOMPARE(z.databaseBox()->text(), QStringLiteral("WizardDsn"));
        for (int i = 0; i < 4; ++i)
            w.next();
        QCOMPARE(z.pageIndex(), 5);
        w.next();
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
        z.findChild<QPushButton *>(QStringLiteral("SelectFileBtn"))->click(); // cancelled
        QCOMPARE(z.databaseBox()->text(), w.env.path(QStringLiteral("chosen.db")));
    }

    void closeSavesNothing()
    {
        World w({QStringLiteral("A.scm")});
        TWzdCon &z = *w.wizard;
        z.show();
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
        QTest::keyClick(&z, Qt::Key_Escape);
        QVERIFY(!z.isVisible());
        QVERIFY(w.profiles->listProfiles().isEmpty());
    }

    void finishIgnoresStoreErrors()
    {
        World w;
        TWzdCon &z = *w.wizard;
        z.show();
        z.nameBox()->setText(QStringLiteral("bad\\name"));
        for (int i = 0; i < 6; ++i)
            w.next();
        QVERIFY(!z.isVisible());
        QVERIFY(w.profiles->listProfiles().isEmpty());
    }
};

QTEST_MAIN(TstWzdCon)
#include "tst_wzdcon.moc"
