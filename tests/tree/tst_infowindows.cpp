/*
 * Drives three windows through their fields, buttons and commands and checks what they then show.
 * The information window reports on MainSec, the settings and a connection handed to UpdateInfo,
 * while the search and tree windows obtain their connection from a function given to the
 * constructor, so a test decides whether they get an open, a closed or no connection. The database
 * is an SQLite file under the TestEnv path, and the object search also runs against a PostgreSQL
 * server. Messages and print requests are recorded by env.interaction, where the tests read them.
 * Tables have to exist before a window searches or loads them.
 */
#include "TestEnv.h"
#include "TestServers.h"
#include "commands/DataKeeper.h"
#include "connections/Catalog.h"
#include "connections/Database.h"
#include "support/Errors.h"
#include "tree/FmTree.h"
#include "tree/InfoDataForm.h"
#include "tree/InfoForm.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The file lies under the path that env provides. The tests declare env before the connection, so
// the connection is destroyed first.
QString sqliteString(const TestEnv &env)
{
    return QStringLiteral("Provider=SQLite;Data Source=\"%1\";Mode=Create;")
        .arg(env.path(QStringLiteral("shop.db")));
}

// Splitting an empty string would give a list with one empty entry. Returning an empty list
// instead lets a search without results be compared with QStringList().
QStringList lines(const QPlainTextEdit *edit)
{
    const QString text = edit->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList listTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// A null parent stands for the top level, which QTreeWidget keeps apart from the children of its
// items. Only one level is read, so a test sees exactly what has been loaded there.
QStringList childTexts(QTreeWidget *tree, QTreeWidgetItem *parent)
{
    QStringList texts;
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i)
        texts << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
    return texts;
}

} // namespace

// The session information window, the object search window and the test tree window.
class TestInfoWindows : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the test slots. The script test depends on it: it expects
    // %version% to turn 3.1 into 3.1.0.0.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("3.1")); }

    void infoShowsSessionWithoutPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("open");
        QTest::newRow("open, with password") << "s3cr3t-Pa55" << true;
        // The character must not occur anywhere else in the report, or the search for the password
        // in the text would hit by chance; an "a" would be found in "ann". Eight asterisks are
        // expected here as for the long password, so the mask does not tell the length.
        QTest::newRow("open, one-letter password") << "#" << true;
        QTest::newRow("closed, empty password") << "" << false;
    }
    void infoShowsSessionWithoutPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, open);
        TestEnv env;
        DbConnection connection(sqliteString(env));
        connection.setCommandTimeout(45);
        // In the closed row the connection is still passed to UpdateInfo, which has to report on
        // it without opening it: the line then reads "Connected : N".
        if (open)
            connection.open();
        TInfoForm form(*env.cfg,
                       env.interaction,
                       env.platform,
                       {QStringLiteral("/opt/dbe/dbeditor"), QStringLiteral("script.sql")});
        QCOMPARE(form.windowTitle(), QStringLiteral("Info"));
        // MainSec has to be filled before UpdateInfo, which builds the report from it. The same
        // call changes the title from "Info" to "Information".
        form.MainSec = {QStringLiteral("Shop"),
                        QStringLiteral("ann"),
                        password,
                        QStringLiteral("shop.db"),
                        QStringLiteral("SQLite")};
        form.UpdateInfo(&connection);

        QCOMPARE(form.windowTitle(), QStringLiteral("Information"));
        // The whole report is compared, so the order of the lines and the separators count too.
        // Each command line argument is followed by a blank, hence the one at the end of that
        // line.
        const QStringList expected{
            "Current connection : Shop",
            " --- ",
            "User name : ann",
            "Password : " + QString(password.isEmpty() ? "" : "********"),
            "Database : shop.db",
            "Provider : SQLite",
            " --- ",
            QStringLiteral("Connected : ") + (open ? "Y" : "N"),
            " --- ",
            "Connection Timeout : 15",
            "Command Timeout : 45",
            "Keep connected : Y",
            "Login Promt : N",
            " --- ",
            "Command line : /opt/dbe/dbeditor script.sql ",
            " --- ",
            "ADO Version : " + DbConnection::version(),
        };
        QCOMPARE(lines(form.memo()), expected);
        // contains() is true for an empty string in any text, so the check makes sense only when
        // there is a password to look for.
        if (!password.isEmpty())
            QVERIFY(!form.text().contains(password));
    }

    void infoDoubleClickListsCachedSettings()
    {
        TestEnv env;
        env.cfg->SetString(QStringLiteral("zeta"), QStringLiteral("last"));
        env.cfg->SetString(QStringLiteral("Alpha"), QStringLiteral("first"));
        // Nothing is stored under this name, so the call returns its default of 7. The list below
        // shows beta=7: reading a setting is enough to bring it into the cache.
        env.cfg->GetInt(QStringLiteral("beta"), 7);
        // The secret is missing from the list and from the count as well: four names are used
        // here, but "Param count" is 3.
        env.cfg->SetSecret(QStringLiteral("LockPhrase"), QStringLiteral("hidden-value"));
        TInfoForm form(*env.cfg, env.interaction, env.platform, {});
        form.MainSec.Password = QStringLiteral("pw");
        form.UpdateInfo(nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The text area of a QPlainTextEdit is its viewport, and mouse events go there, so the
        // click is aimed at it and not at the edit itself.
        QTest::mouseDClick(form.memo()->viewport(), Qt::LeftButton);

        // The settings replace the session report and come sorted by name, not in the order in
        // which they were set, where zeta was first.
        QCOMPARE(lines(form.memo()),
                 (QStringList{"Param count : 3", "Alpha=first", "beta=7", "zeta=last"}));
        QVERIFY(!form.text().contains(QStringLiteral("hidden-value")));
    }

    void infoPreparesScriptsAndSearchesTheWeb()
    {
        TestEnv env;
        // The value contains macros itself, among them its own name. In the result %username% has
        // become "ann" but the inner %author% is left as text; expanding it again would never end.
        env.cfg->SetString(QStringLiteral("author"), QStringLiteral("%author% & %username%"));
        // A fixed clock in place of the real one makes the result of %date% predictable.
        TInfoForm form(*env.cfg, env.interaction, env.platform, {}, [] {
            return QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5));
        });
        form.MainSec = {QStringLiteral("Shop"),
                        QStringLiteral("ann"),
                        QStringLiteral("pw12"),
                        QStringLiteral("shop.db"),
                        QStringLiteral("SQLite")};
        // Answers for one pair of names only, so "orders" in the result shows that %tablename%
        // asked for exactly Tables and Name.
        form.setSelectionReader([](const QString &category, const QString &param) {
            return category == QLatin1String("Tables") && param == QLatin1String("Name")
                       ? QStringLiteral("orders")
                       : QString();
        });
        // The password macro yields a length, "Len : 4" for "pw12", and not the password. The date
        // is formed with macroDate because its form depends on the locale.
        QCOMPARE(form.PrepareScript(
                     QStringLiteral("-- %version% %author% %password% %tablename% %date%")),
                 QStringLiteral("-- 3.1.0.0 %author% & ann Len : 4 orders ")
                     + macroDate(QDate(2023, 1, 2), QLocale()));

        form.Find(QStringLiteral("left join"));
        QCOMPARE(env.platform.openedUrls.value(0).toEncoded(),
                 (WebFindStrategy::webSearchDefault() + QStringLiteral("left%20join")).toUtf8());
    }

    void infoPrintAndClose()
    {
        TestEnv env;
        TInfoForm form(*env.cfg, env.interaction, env.platform, {});
        // Buttons are looked up by object name. Renaming btnPrint or btnClose would make findChild
        // return null, and the click would crash.
        form.findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
        QCOMPARE(env.interaction.prompts().size(), size_t(1));
        QCOMPARE(env.interaction.prompts().front().kind, QStringLiteral("print"));

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        // The form is a local variable, so closing it may only hide it. The same object is shown
        // again here to try the second way of closing.
        form.show();
        form.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
        QVERIFY(!form.isVisible());
    }

    void objectSearch_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << "SQLite";
        QTest::newRow("PostgreSQL") << "PostgreSQL";
    }
    // The search reads the catalogue of the real database; the pattern never reaches SQL.
    void objectSearch()
    {
        QFETCH(QString, backend);
        TestEnv env;
        DbConnection connection;
        const bool pg = backend == QLatin1String("PostgreSQL");
        // Unique names, since a server's database is shared by every test.
        const QString p
            = QStringLiteral("t%1_").arg(QRandomGenerator::global()->bounded(100000, 999999));
        if (pg) {
            DBE_REQUIRE_SERVER(server, Postgres);
            // The last three values go into one arg() call, which fills them in a single pass.
            // With separate calls, a percent sign and digit inside the user name would be taken
            // for a place marker.
            connection.setConnectionString(
                QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;"
                               "User ID=%4;Password=%5;")
                    .arg(server->host)
                    .arg(server->port)
                    .arg(server->database, server->user, server->password));
        } else {
            connection.setConnectionString(sqliteString(env));
        }
        connection.open();
        // The tables are chosen so that patterns pick known parts of them: two names contain
        // "ord", and the same two have a city_id column, which the city table lacks.
        const QStringList objects{"create table " + p + "city (id integer, name varchar(40))",
                                  "create table " + p + "orders (id integer, city_id integer)",
                                  "create table " + p
                                      + "customer_orders (id integer, city_id integer)"};
        for (const QString &sql : objects)
            connection.execute(sql);
        // SQLite has no stored functions, so the function exists for PostgreSQL only, and the
        // expected results below differ by backend.
        if (pg)
            connection.execute("create function " + p
                               + "add_city(n integer) returns integer language sql as 'select n'");
        // Runs on each way out from here on, including the early return of a failed QCOMPARE, so
        // the tables do not pile up in the shared database. It is declared after the connection
        // and therefore runs before the connection is destroyed.
        const auto cleanup = qScopeGuard([&] {
            for (const char *t : {"city", "orders", "customer_orders"})
                connection.execute(QStringLiteral("drop table if exists ") + p + QLatin1String(t));
            if (pg)
                connection.execute("drop function if exists " + p + "add_city(integer)");
        });

        TInfoDataForm form([&connection] { return &connection; });
        QCOMPARE(form.windowTitle(), QStringLiteral("Search for object"));
        // Without this entry the count of 0 below would prove nothing. It shows that the type list
        // is emptied when the window opens.
        form.objectType()->addItem(QStringLiteral("stale"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.objectType()->count(), 0);

        // Enters the pattern and starts the search with the named command, or with the find button
        // if no command is given. The result is read straight away, so the search has to be
        // finished when the click returns.
        const auto run = [&form](const QString &pattern, const QString &command) {
            form.objectName()->setEditText(pattern);
            if (command.isEmpty())
                form.findButton()->click();
            else
                form.command(command)->trigger();
            return lines(form.result());
        };

        // The star makes the pattern cover the whole name, so it has to begin with the prefix. ORD
        // then fits both names in spite of the letter case, and customer_orders is listed before
        // orders.
        QCOMPARE(run(p + "*ORD*", QStringLiteral("FindTables")),
                 (QStringList{"Table : " + p + "customer_orders", "Table : " + p + "orders"}));
        QCOMPARE(listTexts(form.objectType()), QStringList{QStringLiteral("Table (2)")});
        QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Found : 2"));

        QCOMPARE(run(p + "city.*", QStringLiteral("FindFields")),
                 (QStringList{"Field : " + p + "city.id", "Field : " + p + "city.name"}));
        // With a dot the pattern covers table and column together. The star takes "orders" or
        // "customer_orders", and the question mark stands for the i of city_id.
        QCOMPARE(run(p + "*.city_?d", QStringLiteral("FindFields")),
                 (QStringList{"Field : " + p + "customer_orders.city_id",
                              "Field : " + p + "orders.city_id"}));
        QCOMPARE(run(p + "add", QStringLiteral("FindProcedures")),
                 pg ? QStringList{"Procedure : " + p + "add_city"} : QStringList());

        // "Find object" looks for every kind.
        QCOMPARE(run(p + "city", QString()), QStringList{"Table : " + p + "city"});
        // Only the table fits. No column name carries the prefix, and in the function's name
        // "add_" stands between the prefix and "city".
        QCOMPARE(listTexts(form.objectType()), QStringList{QStringLiteral("Table (1)")});
        if (pg) {
            // Here the star also lets "add_" through, so the function is found as well. Tables
            // come before procedures, in the result and in the type list.
            QCOMPARE(run("*" + p + "*city*", QString()),
                     (QStringList{"Table : " + p + "city", "Procedure : " + p + "add_city"}));
            QCOMPARE(listTexts(form.objectType()),
                     (QStringList{QStringLiteral("Table (1)"), QStringLiteral("Procedure (1)")}));
        }

        // Quotes and SQL are only characters of the pattern.
        const QStringList sqlPatterns{"x'; drop table " + p + "city; --",
                                      QStringLiteral("' or '1'='1"),
                                      QStringLiteral("\"; select 1")};
        for (const QString &pattern : sqlPatterns) {
            QCOMPARE(run(pattern, QString()), QStringList());
            QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Found : 0"));
        }
        // The first pattern named this table in a drop statement. That it is still in the
        // catalogue shows that the text was not run.
        QVERIFY(DbCatalog::tableNames(connection).contains(p + "city"));

        // The name box remembers the patterns, the last first.
        QCOMPARE(form.objectName()->itemText(0), QStringLiteral("\"; select 1"));
        // "*ORD*" was the first search of this test and so has to be in the last place. If it were
        // missing, findText would return -1, which cannot equal count() - 1 while the box has
        // entries.
        QCOMPARE(form.objectName()->findText(p + "*ORD*"), form.objectName()->count() - 1);
    }

    void objectSearchNeedsOpenConnection()
    {
        TestEnv env;
        DbConnection connection(sqliteString(env));
        TInfoDataForm form([&connection] { return &connection; });
        form.objectName()->setEditText(QStringLiteral("x"));
        // A closed connection and, below, none at all both have to raise an error, since an empty
        // result would look like a search that found nothing. search() is called directly because
        // Qt does not support exceptions passing through signals and slots.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, form.search({ObjectSearch::Kind::Table}));
        TInfoDataForm none([] { return nullptr; });
        QVERIFY_THROWS_EXCEPTION(DatabaseError, none.search({ObjectSearch::Kind::Field}));
    }

    void testTreeLoadsLevels()
    {
        TestEnv env;
        DbConnection connection(sqliteString(env));
        connection.open();
        connection.execute(
            QStringLiteral("create table tree (sid integer, pid integer, text varchar(20))"));
        // pid holds the sid of the parent, and 0 marks a root. Root A thus has the children 3 and
        // 4, node 3 has the child 5, and Root B has none.
        connection.execute(QStringLiteral(
            "insert into tree values (1, 0, 'Root A'), (2, 0, 'Root B'), (3, 1, 'Child A1'), "
            "(4, 1, 'Child A2'), (5, 3, 'Grandchild')"));

        TFmTree form(*env.store, env.interaction, [&connection] { return &connection; });
        QCOMPARE(form.windowTitle(), QStringLiteral("Test DB Tree (Ver.3)"));
        form.tableEdit()->setText(QStringLiteral("tree"));
        // The window joins the table, this condition and an id into the query: "select * from
        // tree", "where pid =" and 0 for the roots. The id and text fields keep their presets, sid
        // and text, which fit this table.
        form.rootEdit()->setText(QStringLiteral("where pid ="));
        form.getTreeButton()->click();

        QCOMPARE(form.pages()->currentIndex(), 1);
        QCOMPARE(form.sqlText()->toPlainText(), QStringLiteral("select * from tree where pid = 0"));
        QCOMPARE(childTexts(form.tree(), nullptr), (QStringList{"Root A", "Root B"}));

        QTreeWidgetItem *rootA = form.tree()->topLevelItem(0);
        // Selecting a node loads its children, with the node's own sid as the id in the query. The
        // tree is filled level by level, so "Grandchild" is not read before Child A1 is selected.
        form.tree()->setCurrentItem(rootA);
        QCOMPARE(form.nodeInfo()->text(), QStringLiteral(" ID : 1 TEXT : \"Root A\""));
        QCOMPARE(form.sqlText()->toPlainText(), QStringLiteral("select * from tree where pid = 1"));
        QCOMPARE(childTexts(form.tree(), rootA), (QStringList{"Child A1", "Child A2"}));
        // child(1) is Child A2, whose sid is 4. The item has to carry this number, as the query
        // for its own children needs it.
        QCOMPARE(rootA->child(1)->data(0, TFmTree::IdRole).toInt(), 4);
        QVERIFY(rootA->data(0, TFmTree::HasChildrenRole).toBool());

        // Selecting again replaces the children, it does not add to them.
        form.tree()->setCurrentItem(rootA->child(0));
        // The step to Child A1 just before is needed: setting an item that is already current
        // signals no change, and nothing would be loaded again.
        form.tree()->setCurrentItem(rootA);
        QCOMPARE(childTexts(form.tree(), rootA), (QStringList{"Child A1", "Child A2"}));

        QTreeWidgetItem *rootB = form.tree()->topLevelItem(1);
        form.tree()->setCurrentItem(rootB);
        // No row has pid 2, so the query succeeds with no rows. The node is then marked as
        // childless but still has an icon.
        QCOMPARE(rootB->childCount(), 0);
        QVERIFY(!rootB->data(0, TFmTree::HasChildrenRole).toBool());
        QVERIFY(!rootB->icon(0).isNull());

        // A failing query leaves the tree as it was and reaches the caller.
        form.tableEdit()->setText(QStringLiteral("no_such_table"));
        // Called directly, so that the exception comes straight back to the test. As the old
        // children must survive, they may be removed only after the query has succeeded.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, form.loadChildren(rootA, 1));
        QCOMPARE(childTexts(form.tree(), rootA), (QStringList{"Child A1", "Child A2"}));

        // A text field that is not there is an error as well.
        form.tableEdit()->setText(QStringLiteral("tree"));
        form.textFieldEdit()->setText(QStringLiteral("caption"));
        // The query itself works, since "select *" does not name the field; the failure comes when
        // caption is looked up in the result. Even that late the old children must still be there.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, form.loadChildren(rootA, 1));
        QCOMPARE(childTexts(form.tree(), rootA), (QStringList{"Child A1", "Child A2"}));
    }

    void testTreeNeedsTableAndTextField_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("textField");
        QTest::newRow("no text field") << "tree"
                                       << "";
        QTest::newRow("no table") << ""
                                  << "text";
    }
    void testTreeNeedsTableAndTextField()
    {
        QFETCH(QString, table);
        QFETCH(QString, textField);
        TestEnv env;
        // Counts how often the window asks for its connection. It has to stay 0, which shows that
        // the fields are checked first and the null pointer is never reached.
        int asked = 0;
        TFmTree form(*env.store, env.interaction, [&asked]() -> DbConnection * {
            ++asked;
            return nullptr;
        });
        form.tableEdit()->setText(table);
        form.textFieldEdit()->setText(textField);
        form.getTreeButton()->click();
        QCOMPARE(env.interaction.texts(QStringLiteral("message")),
                 QStringList{QStringLiteral("Enter all fields")});
        QCOMPARE(asked, 0);
        QVERIFY(form.sqlText()->toPlainText().isEmpty());
    }

    void testTreeKeepsOptions()
    {
        TestEnv env;
        {
            // No connection function is given, because this test loads no level. The inner block
            // matters: the options are stored when the first window is destroyed, which has to
            // happen before the second one loads them from the same store.
            TFmTree form(*env.store, env.interaction, {});
            QCOMPARE(form.tableEdit()->text(), QStringLiteral("vexa.tree"));
            QCOMPARE(form.textFieldEdit()->text(), QStringLiteral("text"));
            QCOMPARE(form.idFieldEdit()->text(), QStringLiteral("sid"));
            QCOMPARE(form.rootEdit()->text(), QStringLiteral("where id = "));
            QCOMPARE(form.keeper()->RegPath(), QStringLiteral("\\Save\\TestTree"));
            QCOMPARE(form.keeper()->Mask(), TSaveMask{SmText});
            form.keeper()->load();
            form.tableEdit()->setText(QStringLiteral("app.nodes"));
            form.idFieldEdit()->setText(QStringLiteral("node_id"));
        } // saved when destroyed
        TFmTree again(*env.store, env.interaction, {});
        again.keeper()->load();
        QCOMPARE(again.tableEdit()->text(), QStringLiteral("app.nodes"));
        QCOMPARE(again.idFieldEdit()->text(), QStringLiteral("node_id"));
        // This field was not edited, so the preset has to come back unchanged through saving and
        // loading.
        QCOMPARE(again.rootEdit()->text(), QStringLiteral("where id = "));
    }
};

// Defines a main() of its own, so this test is built as a separate program from the search box
// test.
QTEST_MAIN(TestInfoWindows)
#include "tst_infowindows.moc"
