/*
 * Drives a tree of connection profiles, and the dialogs around it, the way a user would, and
 * checks the nodes, completion names, stored settings and messages that come out. Each test builds
 * a World, adjusts its profiles, schema files or settings, and then calls make(), which creates
 * the windows and hands the center callbacks that record their arguments in lists. Answers to
 * prompts and dialogs are queued in env.interaction before the command that asks for them. Apart
 * from one database of many tables, which is only read after its creation, tests share no files or
 * windows.
 */
#include "TestEnv.h"
#include "TestServers.h"
#include "connections/ConnectData.h"
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "connections/WzdCon.h"
#include "sql/CompletionElements.h"
#include "tree/ConnForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/LoginDialog.h"
#include "tree/ObjectTreeView.h"
#include "tree/TreeConfForm.h"
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>

namespace {

// The environment variable changes the size of the large tests. Unset, not a number, zero or
// negative all give 5000, because the conversion yields 0 when it fails.
const int kManyTables = int(qEnvironmentVariableIntValue("DBE_TREE_TABLES")) > 0
                            ? qEnvironmentVariableIntValue("DBE_TREE_TABLES")
                            : 5000;

// Schema files of the tests, on a SQLite database with tables t1, t2 and view v1.
const QByteArray kFull
    = "[Schema]\n"
      "Table_name=name\nTable_open=1\n"
      "Table_sql=select name from sqlite_master where type='table' order by name\n"
      "View_name=name\nView_open=1\n"
      "View_sql=select name from sqlite_master where type='view'\n"
      "packagebd_name=name\npackagebd_open=1\n"
      "packagebd_sql=select name from sqlite_master where type='table' "
      "order by name\n"
      "index_name=name\nindex_open=1\n"
      "index_sql=select name from sqlite_master where type='index'\n";
// The view query is valid but its category is closed, so a "Views" node in the tree would mean
// that View_open was ignored.
const QByteArray kTablesOnly = "[Schema]\nTable_name=name\nTable_open=1\n"
                               "Table_sql=select name from sqlite_master where type='table'\n"
                               "View_name=name\nView_open=0\nView_sql=select 1 as name\n";
// Two entries are wrong, but only the open one may count: the view query names a missing table,
// while the role entry names a column its query does not return and stays closed.
const QByteArray kBad = "[Schema]\nTable_name=name\nTable_open=1\n"
                        "Table_sql=select name from sqlite_master where type='table'\n"
                        "View_name=name\nView_open=1\nView_sql=select name from no_such_table\n"
                        "Role_name=missing\nRole_open=0\nRole_sql=select 1 as name\n";
// The statement is left empty, so the names can only come from the database's own catalogue.
const QByteArray kDirect = "[Schema]\nTableDirect=1\nTable_open=1\nTable_sql=\n";

// The complete surroundings of one test. The constructor prepares files, database and the profile
// "Shop"; make() builds the windows later, so that a test can add profiles or change settings
// which the center reads while it is being built. The window pointers are null until then.
struct World
{
    TestEnv env;
    QString dataDir;
    QString dbFile;
    std::unique_ptr<ProfileStore> store;
    CompletionElements completion;
    QStringList status;
    QStringList logged;
    QStringList errors;
    QStringList rules;
    QList<std::pair<QString, QString>> opened; // SQLUpdate
    QList<SecStruct> sessions;
    QMap<ElementKind, QMenu *> menus;
    // Members are destroyed in reverse order, so the window goes first, while the store, the
    // completion list and the lists written by the callbacks still exist. The pointers below it
    // are plain references to windows created with this one as parent.
    std::unique_ptr<QWidget> window;
    TTreeConfForm *treeConf = nullptr;
    TConnForm *connForm = nullptr;
    TWzdCon *wizard = nullptr;
    TConnectData *profileDialog = nullptr;
    TFormCCenter *center = nullptr;

    World()
    {
        dataDir = env.paths.dataDir;
        // The folder must exist before the first writeSchema(), which opens files in it but
        // creates no folders.
        QDir().mkpath(dataDir);
        writeSchema("full.scm", kFull);
        writeSchema("tables.scm", kTablesOnly);
        writeSchema("bad.scm", kBad);
        writeSchema("direct.scm", kDirect);
        dbFile = env.path("shop.db");
        {
            DbConnection db("Provider=SQLite;Data Source=\"" + dbFile + "\";");
            // The file does not exist yet, so this connection has to be allowed to create it. The
            // profiles later open the finished file, and the block ends the setup connection
            // before that.
            db.setCreateIfMissing(true);
            db.open();
            db.execute("create table t1(id integer)");
            db.execute("create table t2(id integer)");
            db.execute("create view v1 as select * from t1");
        }
        store = std::make_unique<ProfileStore>(*env.store, *env.secrets, *env.cfg);
        addProfile("Shop", "full.scm");
    }

    // The name is appended to dataDir without a separator, so dataDir has to end in one. A file of
    // the same name is overwritten. A failed QVERIFY marks the test as failed but returns only
    // from this helper, not from the test.
    void writeSchema(const QString &name, const QByteArray &text) const
    {
        QFile f(dataDir + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Without a connection string the profile points to the World's own small database. The schema
    // is just a file name, which need not exist: some tests pass "gone.scm" on purpose.
    void addProfile(const QString &name, const QString &schema, const QString &cs = QString())
    {
        ConnectionProfile p;
        p.name = name;
        p.custom = true;
        p.connectionString = cs.isEmpty() ? "Provider=SQLite;Data Source=\"" + dbFile + "\";" : cs;
        p.schema = schema;
        store->saveProfile(p);
    }

    // Builds the windows in the main window's order: schema editor, connect window, center.
    void make()
    {
        window = std::make_unique<QWidget>();
        treeConf
            = new TTreeConfForm(*env.cfg, env.interaction, env.platform, dataDir, {}, window.get());
        connForm = new TConnForm(window.get());
        wizard = new TWzdCon(*store, *env.cfg, env.interaction, dataDir, window.get());
        profileDialog = new TConnectData(
            *store, *env.cfg, env.interaction, env.platform, dataDir, window.get());
        // The callbacks take the place of the main window. They capture this, so a World has to
        // stay at the address where it was built.
        TFormCCenter::Host host;
        host.SetRule = [this](const QString &rule, const QString &owner, const QString &name) {
            rules << rule + '|' + owner + '|' + name;
        };
        host.SetStatus = [this](const QString &text) {
            status << text;
        };
        // Kept apart from logged: this list holds what would be shown to the user, the other what
        // goes to the log alone. failingCategoryShowsErrorAndCounts() depends on the difference.
        host.ShowErrorMsg = [this](const QString &msg, const QString &cls) {
            errors << "Error : " + msg + " (" + cls + ")";
        };
        host.logError = [this](const QString &msg, const QString &cls) {
            logged << msg + " (" + cls + ")";
        };
        host.SQLUpdate = [this](const QString &sql, const QString &profile) {
            opened.append({sql, profile});
        };
        // Only code 65, the tables, has a statement. The empty string for other codes lets a test
        // check that a double click on a view opens nothing.
        host.statementFor = [](int code, const QString &text) {
            return code == 65 ? "select * from " + text : QString();
        };
        // A kind that is not in the map gives a null pointer, upon which the center is expected to
        // use its own menu.
        host.objectMenu = [this](ElementKind kind) {
            return menus.value(kind);
        };
        host.sessionSink = [this](const SecStruct &s) {
            sessions << s;
        };
        center = new TFormCCenter(*store,
                                  *env.cfg,
                                  env.interaction,
                                  env.platform,
                                  *treeConf,
                                  completion,
                                  host,
                                  wizard,
                                  profileDialog,
                                  connForm,
                                  window.get());
    }

    // Looks the node up anew at each call. Opening a profile builds its child nodes again, so a
    // child pointer kept from before must not be used afterwards.
    QTreeWidgetItem *profileNode(const QString &name) const
    {
        return ObjectTreeView::findProfileNode(center->ConnectLst, name);
    }
    // A null item gives an empty list, so a missing node shows up as a failed comparison rather
    // than a crash.
    QStringList childTexts(const QTreeWidgetItem *item) const
    {
        QStringList out;
        for (int i = 0; item && i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }
    // Triggers the command's action as a menu or toolbar would. A checkable command such as
    // "ConnectAfterStartup" therefore changes its check mark with each run.
    void run(const char *command) { center->command(QString::fromLatin1(command))->trigger(); }
};

// Builds the connection string for a PostgreSQL login. An empty password leaves the whole
// "Password=" part out instead of sending an empty value.
QString
pgConnectionString(const TestServers::ServerLogin &pg, const QString &user, const QString &pwd)
{
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;%5")
        .arg(pg.host)
        .arg(pg.port)
        .arg(pg.database, user, pwd.isEmpty() ? QString() : "Password=" + pwd + ';');
}

} // namespace

// Qt runs the private slots in the order of their declaration, with initTestCase() first; a slot
// ending in _data supplies the rows for the test of the same name. Since each test has its own
// World, the tests can be run singly. What they share is m_big, whose file is removed with the
// object.
class TestConnectionCenter : public QObject
{
    Q_OBJECT
    QTemporaryDir m_big;

private slots:
    // A failed check here keeps the other tests from running at all.
    void initTestCase()
    {
        // A database of many tables, shared by the tests that only read it. (SQLite takes
        // quadratic time to create tables, so the test stays at a few thousand; the benchmark
        // builds the large one.)
        DbConnection db("Provider=SQLite;Data Source=\"" + m_big.filePath("big.db") + "\";");
        db.setCreateIfMissing(true);
        db.open();
        QSqlQuery q(db.database());
        // One transaction around all the statements saves SQLite from syncing the file to disk
        // after each table.
        QVERIFY(q.exec("begin"));
        for (int i = 0; i < kManyTables; ++i)
            QVERIFY(q.exec(QStringLiteral("create table tab_%1(id integer)").arg(i)));
        QVERIFY(q.exec("commit"));
    }

    void startsWithTheProfileList()
    {
        World w;
        w.addProfile("Archive", "full.scm");
        // Set before make(), because the center takes the check mark from the setting while it is
        // built. The setting alone opens nothing: the connection is still closed below, and
        // connectOnStartup() is the call that acts on it.
        w.env.cfg->SetBool("ConnectAfterStart", true);
        w.make();
        QCOMPARE(w.center->windowTitle(), QString("My connections"));
        QCOMPARE(w.center->ConnectLst->topLevelItemCount(), 2);
        // "Archive" was stored after "Shop" but is listed first: the list is sorted by name, not
        // by the order of saving.
        QCOMPARE(w.center->ConnectLst->topLevelItem(0)->text(0), QString("Archive"));
        QVERIFY(w.center->command("ConnectAfterStartup")->isChecked());
        QVERIFY(!w.center->Selected.isOpen());
        QVERIFY(!w.center->command("ConnectionProperties")->isEnabled());
        QCOMPARE(w.center->command("ConnectToDB")->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(w.center->command("CopyText")->statusTip(), QString("Copy text"));
        QStringList toolbar;
        for (QAction *a : w.center->toolBar()->actions())
            toolbar << a->text();
        // Compared as a whole, so adding, moving or renaming a command means changing this list
        // and the menu text below. Captions must match letter for letter, and separators appear as
        // "-".
        QCOMPARE(toolbar,
                 QStringList({"Connect",
                              "Disconnect",
                              "Connect with another login",
                              "Create connection",
                              "Delete connection",
                              "Create a new connection",
                              "Rename connection",
                              "Connection properties",
                              "CopyText"}));
        QStringList menu;
        for (QAction *a : w.center->ownMenu()->actions())
            menu << (a->isSeparator() ? QString("-") : a->text());
        QCOMPARE(
            menu.join(','),
            QString("Connect,Connect with another login,Disconnect,-,Create connection,"
                    "Delete connection,Create a new connection,-,Import from UDL,Export to "
                    "UDL,-,Rename connection,Dublicate connection,-,Refresh,Refresh "
                    "connection list,-,Connect on startup,-,Connection properties,-,Expand tree,"
                    "Colapse tree"));
    }

    void openConnectionBuildsTheTree()
    {
        World w;
        w.make();
        w.center->OpenConnection("Shop");
        QVERIFY(w.center->Selected.isOpen());
        QTreeWidgetItem *shop = w.profileNode("Shop");
        QCOMPARE(w.center->ConnectLst->currentItem(), shop);
        // The order of the categories is the center's own: the schema file names views and package
        // bodies before indexes. The counts follow from the three queries on t1, t2 and v1.
        // Package bodies use the table query and so give 2, and plain tables without keys have no
        // index, which gives 0. An empty category still gets its node.
        QCOMPARE(w.childTexts(shop),
                 QStringList({"Tables (2)", "Indexes (0)", "Views (1)", "Package Bodys (2)"}));
        QTreeWidgetItem *tables = shop->child(0);
        QCOMPARE(w.childTexts(tables), QStringList({"t1", "t2"}));
        QCOMPARE(ObjectTreeView::imageIndex(tables), 173);
        QCOMPARE(ObjectTreeView::stateIndex(tables), 173);
        // An object node has the code of its kind as image, 65 for a table and 122 for a view, and
        // the image of its category, 173, as state. On a category node both are the same.
        QCOMPARE(ObjectTreeView::imageIndex(tables->child(0)), 65);
        QCOMPARE(ObjectTreeView::stateIndex(tables->child(0)), 173);
        QCOMPARE(ObjectTreeView::imageIndex(shop->child(2)->child(0)), 122);
        QCOMPARE(w.center->Error, 0);
        QCOMPARE(w.status.size(), 1);
        QVERIFY(w.status.last().startsWith("Load time "));
        QVERIFY(w.status.last().endsWith(' '));
        QVERIFY(!w.status.last().contains("Errors"));
        // t1 and t2 are both tables and package bodies; the names come in the tree's order.
        QCOMPARE(w.completion.names(), QStringList({"t1", "t2", "v1", "t1", "t2"}));
        // Completion keeps the same name once for each code, so t1 and t2 count as tables and
        // again as package bodies: 4 matches.
        QCOMPARE(w.completion.filter("T").size(), 4);
        QCOMPARE(w.completion.filter("v").first().elementCode, 122);
        // Opening also has effects outside the tree: the profile is remembered as the last one,
        // the session goes to the host, and the schema editor switches to the profile's file.
        QCOMPARE(w.store->lastOpened(), QString("Shop"));
        QCOMPARE(w.sessions.last().LinkName, QString("Shop"));
        QCOMPARE(w.treeConf->selectedSchemaFile(), QString("full.scm"));
        QVERIFY(w.errors.isEmpty());
    }

    // Categories the user opened are open again when the tree is built anew, also by another
    // connection center on the same settings (the next run).
    void openedCategoriesStayOpen()
    {
        World w;
        w.make();
        w.center->OpenConnection("Shop");
        QTreeWidgetItem *shop = w.profileNode("Shop");
        shop->child(2)->setExpanded(true); // Views
        // Opened and closed again, to check that closing takes the category out of the remembered
        // ones.
        shop->child(0)->setExpanded(true); // Tables
        shop->child(0)->setExpanded(false);
        w.center->OpenConnection("Shop");
        shop = w.profileNode("Shop");
        QVERIFY(!shop->child(0)->isExpanded());
        QVERIFY(shop->child(2)->isExpanded());
        World next;
        // The two Worlds have separate settings, so this value is all that passes between them. It
        // works because both have a profile called "Shop".
        next.env.cfg->SetString("TreeExpanded", w.env.cfg->GetString("TreeExpanded", ""));
        next.make();
        next.center->OpenConnection("Shop");
        QVERIFY(next.profileNode("Shop")->child(2)->isExpanded());
        QVERIFY(!next.profileNode("Shop")->child(1)->isExpanded());
    }

    void onlyOpenCategoriesGetNodes()
    {
        World w;
        w.addProfile("Narrow", "tables.scm");
        w.make();
        w.center->OpenConnection("Narrow");
        // A closed category gets no node at all, which differs from an open one without objects,
        // shown as "Indexes (0)".
        QCOMPARE(w.childTexts(w.profileNode("Narrow")), QStringList{"Tables (2)"});
    }

    void failingCategoryShowsErrorAndCounts()
    {
        World w;
        w.addProfile("Bad", "bad.scm");
        w.make();
        w.center->OpenConnection("Bad");
        QCOMPARE(w.childTexts(w.profileNode("Bad")), QStringList({"Tables (2)", "Views (Error)"}));
        // One failing category does not stop the others: the tables are listed and Error counts
        // just the views. The role entry with the unknown column is closed, so its query adds
        // nothing to the count.
        QCOMPARE(w.center->Error, 1);
        // What failed: the database's message as the category's tip, in the status line and
        // in the error log; no message box.
        QTreeWidgetItem *views = w.profileNode("Bad")->child(1);
        QVERIFY2(views->toolTip(0).contains("no such table: no_such_table"),
                 qPrintable(views->toolTip(0)));
        QVERIFY2(w.status.last().contains(" Errors : 1 - Views: no such table: no_such_table"),
                 qPrintable(w.status.last()));
        // The log entry repeats the tip word for word behind the category's name and is written
        // once. The status line is only searched for its part, since it begins with a load time
        // that varies.
        QCOMPARE(w.logged, QStringList{"Views: " + views->toolTip(0) + " (EDatabaseError)"});
        QVERIFY(w.errors.isEmpty());
        QVERIFY(w.env.interaction.prompts().empty());
    }

    void tableDirectListsTheCatalogue()
    {
        World w;
        w.addProfile("Direct", "direct.scm");
        w.make();
        w.center->OpenConnection("Direct");
        QTreeWidgetItem *node = w.profileNode("Direct");
        QCOMPARE(w.childTexts(node), QStringList{"Tables (3)"});
        // The catalogue gives views along with tables, so v1 appears here although the query in
        // tables.scm leaves it out.
        QCOMPARE(w.childTexts(node->child(0)), QStringList({"t1", "t2", "v1"}));
    }

    void selectionRecordsTheObjectAndChoosesTheMenu()
    {
        World w;
        QMenu tableMenu;
        w.menus.insert(ElementKind::Table, &tableMenu);
        w.make();
        w.center->OpenConnection("Shop");
        QTreeWidgetItem *shop = w.profileNode("Shop");
        QTreeWidgetItem *bodies = shop->child(3);
        QCOMPARE(bodies->text(0), QString("Package Bodys (2)"));
        // Switched off by hand, so that finding the button enabled below proves that the selection
        // did it.
        w.connForm->setConnectEnabled(false);
        w.rules.clear();
        w.center->ConnectLst->setCurrentItem(bodies->child(1));
        // The parts are category, owner and name. The category comes without its count, and the
        // owner is empty because the SQLite query returns none.
        QCOMPARE(w.rules.last(), QString("Package Bodys||t2"));
        QVERIFY(w.connForm->connectButton()->isEnabled());
        QVERIFY(w.center->command("ConnectionProperties")->isEnabled());
        // Object kinds without a menu of the main window, categories and profiles: own menu.
        QCOMPARE(w.center->popupMenuFor(bodies->child(1)), w.center->ownMenu());
        QCOMPARE(w.center->popupMenuFor(shop->child(0)->child(0)), &tableMenu);
        QCOMPARE(w.center->popupMenuFor(shop->child(0)), w.center->ownMenu());
        QCOMPARE(w.center->popupMenuFor(shop), w.center->ownMenu());
        w.center->ConnectLst->setCurrentItem(shop->child(0));
        // For a category the same callback gets the text of its parent, the profile, and its own
        // text including the count. A profile node has no parent, and the check below expects no
        // call for it.
        QCOMPARE(w.rules.last(), QString("Shop||Tables (2)"));
        w.rules.clear();
        w.center->ConnectLst->setCurrentItem(shop);
        QVERIFY(w.rules.isEmpty());
    }

    void doubleClickOpensTemplatesAndProfileDialog()
    {
        World w;
        w.make();
        w.center->OpenConnection("Shop");
        QTreeWidgetItem *shop = w.profileNode("Shop");
        // The signal is emitted directly, so the test needs neither a visible window nor a mouse
        // position. The table's code 65 leads to the statement built in World::make().
        emit w.center->ConnectLst->itemDoubleClicked(shop->child(0)->child(1), 0);
        QCOMPARE(w.opened.size(), 1);
        QCOMPARE(w.opened.first(), std::make_pair(QString("select * from t2"), QString("Shop")));
        // A kind without template does nothing.
        emit w.center->ConnectLst->itemDoubleClicked(shop->child(2)->child(0), 0);
        QCOMPARE(w.opened.size(), 1);
        QString shown;
        // The handler plays the user once the dialog opens, and its return value is the dialog's
        // result. It casts without a check, so the next dialog to open has to be this one.
        w.env.interaction.queueDialog([&shown](QDialog &d) {
            shown = static_cast<TConnectData &>(d).connectName();
            return int(QDialog::Rejected);
        });
        w.center->ConnectLst->setCurrentItem(shop);
        w.run("ConnectionProperties");
        QCOMPARE(shown, QString("Shop"));
    }

    void connectWithObjectNodeSelectedOpensItsProfile()
    {
        World w;
        w.make();
        w.center->OpenConnection("Shop");
        w.center->ConnectLst->setCurrentItem(w.profileNode("Shop")->child(0)->child(0));
        // Closed first, so that an open connection below can only come from the command. The
        // command has to climb from the table node to its profile, which then becomes the current
        // item.
        w.center->Selected.close();
        w.run("ConnectToDB");
        QVERIFY(w.center->Selected.isOpen());
        QCOMPARE(w.center->ConnectLst->currentItem(), w.profileNode("Shop"));
        QCOMPARE(w.profileNode("Shop")->childCount(), 4);
    }

    void disconnectKeepsTheConnectionOpen()
    {
        World w;
        w.make();
        w.center->OpenConnection("Shop");
        w.center->ConnectLst->setCurrentItem(w.profileNode("Shop")->child(0)->child(0));
        w.run("DisconnectFormDB");
        // Disconnecting removes the profile's nodes but leaves the database connection open.
        // Connecting again fills the tree with the same four categories.
        QCOMPARE(w.profileNode("Shop")->childCount(), 0);
        QVERIFY(w.center->Selected.isOpen());
        w.run("ConnectToDB");
        QCOMPARE(w.profileNode("Shop")->childCount(), 4);
    }

    void missingSchemaFileKeepsTheLoadedQueries()
    {
        World w;
        w.addProfile("NoSchema", "gone.scm");
        w.make();
        // This order matters: the first open loads the queries of full.scm, and they stay in force
        // when the second profile's file cannot be found. Hence the same four categories and no
        // error message.
        w.center->OpenConnection("Shop");
        w.center->OpenConnection("NoSchema");
        QVERIFY(w.errors.isEmpty());
        QCOMPARE(w.childTexts(w.profileNode("NoSchema")),
                 QStringList({"Tables (2)", "Indexes (0)", "Views (1)", "Package Bodys (2)"}));
    }

    void schemaFromAnEarlierRunIsUsedBeforeAnyLoad()
    {
        World w;
        w.addProfile("NoSchema", "gone.scm");
        // What an earlier run left in the settings; the rows start unchecked.
        w.env.cfg->SetString("SQLtables", "select name from sqlite_master");
        w.make();
        w.center->OpenConnection("NoSchema");
        QVERIFY(w.center->Selected.isOpen());
        // The connection opens, but no row is checked, so no category is built. The stored
        // statement alone is not enough.
        QCOMPARE(w.profileNode("NoSchema")->childCount(), 0);
        w.treeConf->setRow(1, SchemaRow{"", "name", "", true});
        w.center->AutoOpen();
        // The stored statement has no filter on the type, so it returns t1, t2 and v1. The count
        // of 3 shows that it was this statement that ran, not the one from a schema file, which
        // would give 2.
        QCOMPARE(w.childTexts(w.profileNode("NoSchema")), QStringList{"Tables (3)"});
    }

    void profileNamedLikeAnObjectSelectsTheProfile()
    {
        World w;
        w.addProfile("t1", "tables.scm");
        w.make();
        w.center->OpenConnection("Shop");
        // "t1" is both a profile (listed first) and a table below "Shop".
        w.center->OpenConnection("t1");
        QTreeWidgetItem *current = w.center->ConnectLst->currentItem();
        // The text alone could not tell the profile from the table of the same name; having no
        // parent does.
        QVERIFY(current && !current->parent());
        QCOMPARE(current->text(0), QString("t1"));
        QCOMPARE(w.childTexts(current), QStringList{"Tables (2)"});
        // In tree order the table below "Shop" comes before the profile "t1".
        QCOMPARE(w.center->FindTreeItemByName("T1"), w.profileNode("Shop")->child(0)->child(0));
        w.center->DeleteTreeElement("v1");
        // The name existed only once in the tree: the profile "t1" uses tables.scm, which builds
        // no views. So nothing is found after the deletion.
        QVERIFY(!w.center->FindTreeItemByName("v1"));
    }

    void failingProfileIsReported()
    {
        World w;
        w.addProfile(
            "Broken", "full.scm", "Provider=SQLite;Data Source=\"" + w.env.path("none.db") + "\";");
        w.make();
        w.center->selectProfile("Broken");
        w.run("ConnectToDB");
        QCOMPARE(w.errors.size(), 1);
        QVERIFY2(w.errors.first().startsWith("Error : Error connecting with database.\r\n"),
                 qPrintable(w.errors.first()));
        // The class name passed to the callback is empty, and World puts it in brackets after the
        // message.
        QVERIFY(w.errors.first().endsWith(" ()"));
        QVERIFY(!w.center->Selected.isOpen());
        QCOMPARE(w.profileNode("Broken")->childCount(), 0);
        // The profile is remembered as the last one even though opening it failed.
        QCOMPARE(w.store->lastOpened(), QString("Broken"));
        // A name no longer in the store does nothing.
        w.store->deleteProfile("Broken");
        // The node is still selected in the tree while its profile is gone from the store. The
        // command then does nothing, so the number of errors stays at 1.
        w.run("ConnectToDB");
        QCOMPARE(w.errors.size(), 1);
    }

    void startupConnection()
    {
        World w;
        w.store->rememberLast("Shop");
        w.make();
        w.center->connectOnStartup();
        // The remembered profile is there, but the setting is off, so the call has no effect. Both
        // are needed.
        QVERIFY(!w.center->Selected.isOpen());
        w.run("ConnectAfterStartup");
        // The default passed here, and again in the check for false below, is the opposite of the
        // expected value, so a setting that was never written fails the check.
        QVERIFY(w.env.cfg->GetBool("ConnectAfterStart", false));
        QVERIFY(w.center->command("ConnectAfterStartup")->isChecked());
        w.center->connectOnStartup();
        QVERIFY(w.center->Selected.isOpen());
        QCOMPARE(w.profileNode("Shop")->childCount(), 4);
        w.run("ConnectAfterStartup");
        QVERIFY(!w.env.cfg->GetBool("ConnectAfterStart", true));
        QVERIFY(!w.center->command("ConnectAfterStartup")->isChecked());
    }

    void changeLoginAsksForTheLogin()
    {
        World w;
        w.make();
        w.center->selectProfile("Shop");
        QString askedUser;
        w.env.interaction.queueDialog([&askedUser](QDialog &d) {
            auto &login = static_cast<TLoginDialog &>(d);
            askedUser = login.userBox()->text();
            // SQLite has no logins, so any user name connects. The test is about the dialog being
            // asked, not about the name being accepted.
            login.userBox()->setText("someone");
            return int(QDialog::Accepted);
        });
        w.run("ChangeLogin");
        QCOMPARE(w.env.interaction.prompts().back().text, QString("LoginDialog"));
        QVERIFY(w.center->Selected.isOpen());
        // The request for a login holds for a single attempt. It has to be cleared after a success
        // and also after a cancelled dialog, or the plain "Connect" at the end would ask too.
        QVERIFY(!w.center->Selected.loginPrompt());
        QCOMPARE(w.profileNode("Shop")->childCount(), 4);
        // Cancelling the login fails the connection.
        w.env.interaction.queueDialog([](QDialog &) { return int(QDialog::Rejected); });
        w.run("ChangeLogin");
        QVERIFY(!w.center->Selected.isOpen());
        QCOMPARE(w.errors.size(), 1);
        QVERIFY(!w.center->Selected.loginPrompt());
        // The plain "Connect" asks nothing.
        w.env.interaction.clearPrompts();
        w.run("ConnectToDB");
        QVERIFY(w.center->Selected.isOpen());
        QVERIFY(w.env.interaction.prompts().empty());
    }

    void changeLoginOnPostgres()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        World w;
        // A login the server is expected to refuse, so that the first attempt fails and only the
        // data typed into the dialog can make the second one work. The schema file is missing on
        // purpose, as the tree is not checked here.
        w.addProfile("Pg", "gone.scm", pgConnectionString(*pg, "nobody", QString()));
        w.make();
        w.center->selectProfile("Pg");
        w.run("ConnectToDB");
        QCOMPARE(w.errors.size(), 1);
        const QString user = pg->user, password = pg->password;
        w.env.interaction.queueDialog([user, password](QDialog &d) {
            auto &login = static_cast<TLoginDialog &>(d);
            login.userBox()->setText(user);
            login.passwordBox()->setText(password);
            return int(QDialog::Accepted);
        });
        w.run("ChangeLogin");
        // Still the one error of the first attempt: the second added none.
        QCOMPARE(w.errors.size(), 1);
        QVERIFY(w.center->Selected.isOpen());
    }

    void profileCommands()
    {
        World w;
        w.make();
        // Create: the name goes to the profile dialog, whose closing creates the profile.
        w.env.interaction.queue(QString("Fresh"));
        // Answers are used in the order they are queued: the name first, then this dialog. The
        // handler calls done() itself, because closing the dialog is what creates the profile,
        // even with a rejected result.
        w.env.interaction.queueDialog([](QDialog &d) {
            d.done(QDialog::Rejected);
            return int(QDialog::Rejected);
        });
        w.run("CreateConnection");
        QVERIFY(w.store->profileExists("Fresh"));
        QVERIFY(w.profileNode("Fresh"));
        // Duplicate with the proposed name.
        w.center->selectProfile("Shop");
        w.env.interaction.queue(QString("Shop (2)"));
        w.run("DublicateConnection");
        QCOMPARE(w.env.interaction.prompts().back().title, QString("Dublicate"));
        QVERIFY(w.profileNode("Shop (2)"));
        // Rename.
        w.center->selectProfile("Shop (2)");
        w.env.interaction.queue(QString("Store"));
        w.run("RenameConnection");
        QVERIFY(w.store->profileExists("Store"));
        QVERIFY(!w.store->profileExists("Shop (2)"));
        QCOMPARE(w.center->ConnectLst->currentItem()->text(0), QString("Store"));
        // Copy text.
        w.run("CopyText");
        QCOMPARE(w.env.platform.clipboard, QString("Store"));
        // Filter, letter case counting.
        w.env.interaction.queue(QString("S"));
        w.run("ConnectionFilter");
        // Of "Fresh", "Shop" and "Store" only the last two contain a capital "S". Refreshing the
        // list drops the filter and shows all three again.
        QCOMPARE(w.center->ConnectLst->topLevelItemCount(), 2);
        w.run("RefreshConnectionList");
        QCOMPARE(w.center->ConnectLst->topLevelItemCount(), 3);
        // Delete: No keeps, Yes removes and clears the session.
        w.store->rememberLast("Shop");
        w.center->selectProfile("Store");
        w.env.interaction.queue(false);
        w.run("DeleteConnection");
        QVERIFY(w.profileNode("Store"));
        w.env.interaction.queue(true);
        w.run("DeleteConnection");
        QCOMPARE(w.env.interaction.texts("confirm").last(), QString("Delete selected connection?"));
        QVERIFY(!w.profileNode("Store"));
        QVERIFY(!w.store->profileExists("Store"));
        // Deleting clears the remembered profile although it was "Shop" and not the deleted one,
        // and the host receives an empty session.
        QCOMPARE(w.store->lastOpened(), QString());
        QCOMPARE(w.sessions.last(), SecStruct{});
    }

    void exportAndImport()
    {
        World w;
        w.make();
        w.center->OpenConnection("Shop");
        w.env.interaction.queue(w.env.path("shop"));
        w.run("ExportTOUDL");
        // Exporting closes the open connection. The file name was queued without an ending, and
        // the file is found below with ".SQL" added.
        QVERIFY(!w.center->Selected.isOpen());
        QFile exported(w.env.path("shop.SQL"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QVERIFY(exported.readAll().contains("[Shop]"));
        QFile udl(w.env.path("other.udl"));
        QVERIFY(udl.open(QIODevice::WriteOnly));
        udl.write(
            "[Imported]\r\n;GENERATED BY VEXA UDL UTILS\r\nProvider=SQLite;Data Source=x;\r\n");
        // Closed before the import, so that the buffered text is in the file when the center reads
        // it.
        udl.close();
        w.env.interaction.queue(w.env.path("other.udl"));
        w.run("ImportConnection");
        QVERIFY(w.profileNode("Imported"));
        // The profile's name comes from the line in square brackets, and the stored string has
        // neither the comment line nor the line break.
        QCOMPARE(w.store->storedConnectionString("Imported"),
                 QString("Provider=SQLite;Data Source=x;"));
    }

    void wizardRefreshesTheList()
    {
        World w;
        w.make();
        w.env.interaction.queueDialog([&w](QDialog &) {
            // Saving a profile here replaces walking through the pages. The check is that the list
            // shows it once the wizard has returned.
            w.addProfile("FromWizard", "full.scm");
            return int(QDialog::Accepted);
        });
        w.run("ConnectionWizard");
        QCOMPARE(w.env.interaction.prompts().back().title, QString("Connection Wizard"));
        QVERIFY(w.profileNode("FromWizard"));
    }

    // A profile the wizard or the profile dialog stores is listed the moment it is stored, in
    // the store's order, while the open profile keeps its object tree.
    void savedProfileIsListedAtOnce_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("name");
        // With "Other" and "Shop" present, "Aardvark" and "Middle" go before the open profile and
        // "zulu" after it, so inserting is tried on both sides of the node that must keep its
        // children.
        QTest::newRow("wizard, before the open profile") << "wizard"
                                                         << "Aardvark";
        QTest::newRow("wizard, after it") << "wizard"
                                          << "zulu";
        QTest::newRow("profile dialog") << "dialog"
                                        << "Middle";
    }
    void savedProfileIsListedAtOnce()
    {
        QFETCH(QString, maker);
        QFETCH(QString, name);
        World w;
        w.addProfile("Other", "full.scm");
        w.make();
        w.center->OpenConnection("Shop");
        const int objects = w.profileNode("Shop")->childCount();
        QVERIFY(objects > 0);
        int changes = 0;
        // Connected after the profile was opened, so only the saving is counted; it has to give
        // exactly one signal.
        QObject::connect(w.center, &TFormCCenter::profilesChanged, [&changes] { ++changes; });

        if (maker == "wizard") {
            TWzdCon &z = *w.wizard;
            z.show();
            // The clicks follow the pages of the wizard in a fixed order: start, provider,
            // database, one page left as it is, name, and the last two to finish. A page added or
            // removed shifts every later step.
            z.findChild<QPushButton *>("NextBtn")->click();
            QTreeWidget *list = z.list();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == "SQLite")
                    list->setCurrentItem(list->topLevelItem(i));
            z.findChild<QPushButton *>("NextBtn")->click();
            z.databaseBox()->setText(w.dbFile);
            z.findChild<QPushButton *>("NextBtn")->click();
            z.findChild<QPushButton *>("NextBtn")->click();
            z.nameBox()->setText(name);
            z.findChild<QPushButton *>("NextBtn")->click();
            z.findChild<QPushButton *>("NextBtn")->click(); // Finish
            QVERIFY(!z.isVisible());
        } else {
            TConnectData &d = *w.profileDialog;
            d.SetConnectionName(name);
            d.show();
            // With this box checked the connection string is taken from the text field, as typed
            // below.
            d.CustomString->setChecked(true);
            d.ProviderCS->setPlainText("Provider=SQLite;Data Source=\"" + w.dbFile + "\";");
            d.findChild<QPushButton *>("SaveBtn")->click();
            QVERIFY(d.isVisible()); // listed before the dialog closes
        }
        QVERIFY(w.profileNode(name));
        QCOMPARE(changes, 1);
        QStringList listed;
        for (int i = 0; i < w.center->ConnectLst->topLevelItemCount(); ++i)
            listed << w.center->ConnectLst->topLevelItem(i)->text(0);
        QStringList sorted = listed;
        // Compares the list with a sorted copy of itself, ignoring case, so the check holds for
        // each row without a position of its own.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(listed, sorted);
        QCOMPARE(listed.size(), 3);
        // The same number of objects as before: listing the new profile must not empty or rebuild
        // the open one, nor close its connection.
        QCOMPARE(w.profileNode("Shop")->childCount(), objects);
        QVERIFY(w.center->Selected.isOpen());
        if (maker == "dialog")
            w.profileDialog->hide();

        // Saving it again lists it once.
        if (maker == "dialog")
            w.profileDialog->save();
        else
            w.center->showProfile(name);
        // Saving the same name again, or showing it again, must find the existing node instead of
        // adding a second one.
        QCOMPARE(w.center->ConnectLst->topLevelItemCount(), 3);
    }

    void profileDialogConnectsThroughTheCenter()
    {
        World w;
        w.make();
        w.profileDialog->fillFromProfile("Shop");
        w.profileDialog->connectProfile();
        QVERIFY(w.center->Selected.isOpen());
        QCOMPARE(w.center->GetSelectedConnection(), w.profileNode("Shop"));
        QCOMPARE(w.profileNode("Shop")->childCount(), 4);
        QString provider;
        w.center->GetCurrentProviderName(provider);
        QCOMPARE(provider, QString("Shop"));
        provider = "kept";
        // The name is handed out once. A second call leaves the argument untouched, so the
        // caller's own value remains.
        w.center->GetCurrentProviderName(provider);
        QCOMPARE(provider, QString("kept"));
    }

    void connectWindowSelectsAndConnects()
    {
        World w;
        // Sorts before "Shop" and is therefore the first entry, which the connect window offers as
        // current when nothing was chosen before.
        w.addProfile("Archive", "tables.scm");
        w.make();
        QCOMPARE(w.connForm->windowTitle(), QString("Information"));
        QCOMPARE(w.connForm->heading()->text(), QString("Connect to database!"));
        bool enabled = false;
        QString listed;
        w.env.interaction.queueDialog([&](QDialog &d) {
            auto &f = static_cast<TConnForm &>(d);
            enabled = f.connectButton()->isEnabled();
            listed = f.ProfileList()->currentItem() ? f.ProfileList()->currentItem()->text(0) : "";
            f.connectButton()->click();
            // The click has already closed the dialog with its own result, and returning that
            // result keeps the caller and the dialog in agreement.
            return f.result();
        });
        w.run("ShowConnectionForm");
        QVERIFY(enabled);
        QCOMPARE(listed, QString("Archive"));
        QVERIFY(w.center->Selected.isOpen());
        QCOMPARE(w.childTexts(w.profileNode("Archive")), QStringList{"Tables (2)"});
        QCOMPARE(w.connForm->result(), int(QDialog::Accepted));
        // Choosing another profile in the window selects it in the center.
        w.env.interaction.queueDialog([&](QDialog &d) {
            auto &f = static_cast<TConnForm &>(d);
            QTreeWidgetItem *shop = f.ProfileList()->topLevelItem(1);
            f.ProfileList()->setCurrentItem(shop);
            // Setting the current item does not emit a click, and it is the click that passes the
            // choice on to the center.
            emit f.ProfileList()->itemClicked(shop, 0);
            f.closeButton()->click();
            return f.result();
        });
        w.center->ShowErrorMessage();
        QCOMPARE(w.center->GetSelectedConnection(), w.profileNode("Shop"));
        // Choosing a profile and closing the window only moves the selection in the center: no
        // connection is made and no nodes appear.
        QCOMPARE(w.profileNode("Shop")->childCount(), 0);
    }

    void connectWindowWithoutProfiles()
    {
        World w;
        w.store->deleteProfile("Shop");
        w.make();
        w.env.interaction.queueDialog([](QDialog &d) {
            // The returned number doubles as the dialog's result: a disabled button gives 0, which
            // is QDialog::Rejected.
            return int(static_cast<TConnForm &>(d).connectButton()->isEnabled());
        });
        w.center->ShowErrorMessage();
        // Shows that the window did open and took the queued handler; otherwise the check of the
        // button below would say nothing about it.
        QCOMPARE(w.env.interaction.prompts().back().answered, true);
        QVERIFY(!w.connForm->connectButton()->isEnabled());
    }

    void manyTables_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("query") << false;
        QTest::newRow("catalogue") << true;
    }
    void manyTables()
    {
        QFETCH(bool, direct);
        World w;
        const QString big = m_big.filePath("big.db");
        // Both rows must give the same tree: one reads the names through a query, the other
        // through the catalogue. The big database holds no views, so the two counts agree.
        w.writeSchema("big.scm",
                      direct ? QByteArray("[Schema]\nTableDirect=1\nTable_open=1\n")
                             : QByteArray("[Schema]\nTable_name=name\nTable_open=1\nTable_sql="
                                          "select name from sqlite_master where type='table'\n"));
        w.addProfile("Big", "big.scm", "Provider=SQLite;Data Source=\"" + big + "\";");
        w.make();
        QElapsedTimer timer;
        timer.start();
        w.center->OpenConnection("Big");
        qInfo("open and build of %d tables: %lld ms", kManyTables, timer.elapsed());
        QTreeWidgetItem *tables = w.profileNode("Big")->child(0);
        QCOMPARE(tables->text(0), QStringLiteral("Tables (%1)").arg(kManyTables));
        QCOMPARE(tables->childCount(), kManyTables);
        QCOMPARE(w.completion.count(), kManyTables);
        // Counts the matches instead of fixing a number, because kManyTables can be changed. With
        // 5000 tables these are 499 and 4990 to 4999, so 11.
        int expected = 0;
        for (int i = 0; i < kManyTables; ++i)
            expected += QString::number(i).startsWith("499") ? 1 : 0;
        QCOMPARE(w.completion.filter("TAB_499").size(), expected);
        // The whole name has to match, so "tab_420" is no answer. The test needs at least 43
        // tables, since the names start at tab_0.
        QTreeWidgetItem *found = w.center->FindTreeItemByName("TAB_42");
        QVERIFY(found && found->parent() == tables);
        QCOMPARE(found->text(0), QString("tab_42"));
    }

    void manyTablesOnPostgres()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        World w;
        const QString cs = pgConnectionString(*pg, pg->user, pg->password);
        // The process number keeps runs at the same time on one server from using the same schema.
        const QString schema
            = QStringLiteral("tree_many_%1").arg(QCoreApplication::applicationPid());
        DbConnection db(cs);
        db.open();
        QSqlQuery q(db.database());
        QVERIFY2(q.exec("create schema " + schema), qPrintable(q.lastError().text()));
        // In parts: every table created in one transaction takes a lock of its own.
        for (int from = 0; from < kManyTables; from += 500) {
            QString script;
            // qMin() shortens the last part: 1200 tables would go in as 0 to 499, 500 to 999 and
            // 1000 to 1199.
            for (int i = from; i < qMin(from + 500, kManyTables); ++i)
                script += QStringLiteral("create table %1.tab_%2(id integer);").arg(schema).arg(i);
            QVERIFY2(q.exec(script), qPrintable(q.lastError().text()));
        }
        // Makes sure the server has all the tables before the tree is built, so a wrong count
        // further down points to the tree and not to this preparation.
        QVERIFY(q.exec("select count(*) from pg_tables where schemaname = '" + schema + "'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), kManyTables);
        w.writeSchema("pg.scm",
                      "[Schema]\nTable_owner=schemaname\nTable_name=tablename\nTable_open=1\n"
                      "Table_sql=select schemaname, tablename from pg_tables where schemaname = '"
                          + schema.toUtf8() + "' order by tablename\n");
        w.addProfile("Pg", "pg.scm", cs);
        w.make();
        QElapsedTimer timer;
        timer.start();
        w.center->OpenConnection("Pg");
        qInfo("open and build of %d PostgreSQL tables: %lld ms", kManyTables, timer.elapsed());
        QTreeWidgetItem *tables = w.profileNode("Pg")->child(0);
        QCOMPARE(tables->text(0), QStringLiteral("Tables (%1)").arg(kManyTables));
        // The tree shows the owner in front of the name because the schema file names an owner
        // column, while completion knows the table by its bare name. Sorted by name, tab_0 comes
        // first.
        QCOMPARE(tables->child(0)->text(0), schema + ".tab_0");
        QCOMPARE(w.completion.count(), kManyTables);
        QVERIFY(w.completion.contains("tab_0"));
        // Closed before the tables are dropped, so that the center's connection cannot hold a lock
        // the statements below would wait for.
        w.center->Selected.close();
        // In parts: one statement dropping every table would take more locks than allowed.
        for (int from = 0; from < kManyTables; from += 500) {
            QStringList names;
            for (int i = from; i < qMin(from + 500, kManyTables); ++i)
                names << QStringLiteral("%1.tab_%2").arg(schema).arg(i);
            QVERIFY2(q.exec("drop table " + names.join(',')), qPrintable(q.lastError().text()));
        }
        // Without "cascade" PostgreSQL drops a schema only when it is empty, so this also checks
        // that no table was left behind.
        QVERIFY2(q.exec("drop schema " + schema), qPrintable(q.lastError().text()));
    }
};

// The tests create widgets, so they need the main function that sets up a full QApplication.
QTEST_MAIN(TestConnectionCenter)
#include "tst_connectioncenter.moc"
