/*
 * Drives the main window's object commands by action name and checks what each one leaves behind:
 * the text of a new editor page, the dialog it shows, a program start or an opened address. A
 * World holds the window and its test environment, and the environment's interaction and platform
 * objects record prompts, program starts and URLs for the checks. Answers and dialog handlers are
 * queued before the command is triggered, because the command consumes them while it runs. Object
 * names reach a command either from the current tree node, which needs an opened connection, or
 * from SetRule, which needs none. Settings that matter at startup go through the World's
 * constructor hook, since the window already exists once the constructor returns.
 */
#include "MainWindowWorld.h"
#include "TestServers.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/ProfileStore.h"
#include "frame/MainForm.h"
#include "sql/HistoryForm.h"
#include "sql/SqlForm.h"
#include "tables/CodeForms.h"
#include "tables/GrantForm.h"
#include "tables/ObjectForms.h"
#include "tables/TblForm.h"
#include "tables/UserForms.h"
#include "tree/ConnectionCenter.h"
#include "tree/InfoForm.h"
#include "tree/ObjectTree.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QToolButton>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
// A main window on a test world with one SQLite profile "Shop": a table t and two views, one
// of them with a quote in its name.
struct World : MainWindowWorld
{
    // The hook receives the environment and not the window, so it is the place for settings and
    // extra profiles that the window must find when it starts. The startup update check depends on
    // this: its version file has to be in place before the window is built.
    explicit World(const std::function<void(TestEnv &)> &before = {})
        : MainWindowWorld({"create table t(id integer, name text)",
                           "create view v as select id from t",
                           "create view \"it's\" as select name from t"},
                          before)
    {}
    // Triggers the action exactly as a menu or shortcut would, so a disabled action does nothing
    // here too. QVERIFY2 contains a plain return, which is why this helper and select() return
    // void.
    void trigger(const char *name)
    {
        QAction *a = form->action(QString::fromLatin1(name));
        QVERIFY2(a, name);
        a->trigger();
    }
    int pages() const { return form->PageBin->count(); }
    // The text of the editor on the active page.
    QString currentText() const
    {
        // The placeholder text makes a comparison fail with a readable message when the active
        // page is no editor, where following a null pointer would crash the whole test run.
        TSQLForm *e = form->currentEditor();
        return e ? e->GSQL()->text() : QString("<no editor>");
    }
    // The object node `name` of the category `rule` in the connected tree.
    QTreeWidgetItem *node(const QString &rule, const QString &name)
    {
        QTreeWidget *tree = form->connectionCenter()->ConnectLst;
        // Goes down three levels: profile, category, object. The category's caption is passed
        // through ruleNameFor before it is compared, so callers give the rule name and not the
        // caption shown. The object's caption must match exactly, and the first match in tree
        // order wins.
        for (int p = 0; p < tree->topLevelItemCount(); ++p) {
            QTreeWidgetItem *profile = tree->topLevelItem(p);
            for (int c = 0; c < profile->childCount(); ++c) {
                QTreeWidgetItem *category = profile->child(c);
                if (ObjectTree::ruleNameFor(category->text(0)) != rule)
                    continue;
                for (int o = 0; o < category->childCount(); ++o)
                    if (category->child(o)->text(0) == name)
                        return category->child(o);
            }
        }
        // Null means no category of that rule holds the name. select() turns this into a failed
        // check that prints both, for example "Views/v".
        return nullptr;
    }
    // Makes the node current as a click would, so commands that look at the tree see it. It needs
    // a connection opened beforehand. SetRule is the other way to choose an object, and it also
    // works for kinds that have no node in the tree.
    void select(const QString &rule, const QString &name)
    {
        QTreeWidgetItem *item = node(rule, name);
        QVERIFY2(item, qPrintable(rule + "/" + name));
        form->connectionCenter()->ConnectLst->setCurrentItem(item);
    }
    // Session credentials as opening an Oracle profile would record them.
    void setSession(const QString &user, const QString &password, const QString &database)
    {
        // Only the recorded session is filled in and no connection is made, which is enough for
        // the SQL*Plus tests because the login script is written from these three values.
        form->infoForm()->MainSec.UserName = user;
        form->infoForm()->MainSec.Password = password;
        form->infoForm()->MainSec.Database = database;
    }
    QString fileText(const QString &path)
    {
        // The placeholder keeps a file that cannot be opened apart from one that is there but
        // empty.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<none>");
    }
};

// The VersionFile setting holds a URL, so a file URL lets the update check read a version text the
// test wrote itself, with no server involved.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}
} // namespace

// Each test builds its own World, so settings, queued answers and recorded calls do not pass from
// one test to the next. Environment variables belong to the whole process and do pass on, so a
// test that sets one has to deal with it before it ends.
class TestMainFormObjects : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a command, the category whose selected name it must use, that name, and the
    // complete statement expected. The comparison is exact, so the odd capitals of "DROP View" and
    // the missing semicolon after REBUILD are part of what is pinned down.
    void statementsForSelectedObjects_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("statement");
        QTest::newRow("drop user") << "DropUser"
                                   << "Users"
                                   << "SCOTT"
                                   << "DROP USER \"SCOTT\" CASCADE;";
        QTest::newRow("drop tablespace") << "DropTS"
                                         << "Table spaces"
                                         << "TS1"
                                         << "DROP TABLESPACE \"TS1\" INCLUDING CONTENTS;";
        QTest::newRow("drop view") << "DropView"
                                   << "Views"
                                   << "V1"
                                   << "DROP View \"V1\";";
        QTest::newRow("drop sequence") << "DropSQ"
                                       << "Sequences"
                                       << "S"
                                       << "DROP SEQUENCE \"S\";";
        QTest::newRow("drop synonym") << "DropSyn"
                                      << "Synonyms"
                                      << "S"
                                      << "DROP SYNONYM \"S\";";
        QTest::newRow("drop trigger") << "DropTr"
                                      << "Triggers"
                                      << "T"
                                      << "DROP TRIGGER \"T\";";
        QTest::newRow("drop function") << "DropFunc"
                                       << "Functions"
                                       << "F"
                                       << "DROP FUNCTION \"F\";";
        QTest::newRow("drop index") << "DropIndex"
                                    << "Indexes"
                                    << "I"
                                    << "DROP INDEX \"I\";";
        QTest::newRow("drop procedure") << "DropProc"
                                        << "Procedures"
                                        << "P"
                                        << "DROP PROCEDURE \"P\";";
        QTest::newRow("drop package") << "DropPack"
                                      << "Packages"
                                      << "K"
                                      << "DROP PACKAGE \"K\";";
        QTest::newRow("drop package body") << "DropPackBody"
                                           << "Package Bodys"
                                           << "K"
                                           << "DROP PACKAGE BODY \"K\";";
        QTest::newRow("drop role") << "RoleDrop"
                                   << "Roles"
                                   << "R"
                                   << "DROP ROLE \"R\";";
        QTest::newRow("drop table") << "DropTable"
                                    << "Tables"
                                    << "ORDERS"
                                    << "DROP TABLE \"ORDERS\";";
        QTest::newRow("lock") << "LockUser"
                              << "Users"
                              << "SCOTT"
                              << "ALTER USER \"SCOTT\" ACCOUNT LOCK;";
        QTest::newRow("unlock") << "UnLockAccount"
                                << "Users"
                                << "SCOTT"
                                << "ALTER USER \"SCOTT\" ACCOUNT UNLOCK;";
        QTest::newRow("expire") << "UserExpire"
                                << "Users"
                                << "SCOTT"
                                << "ALTER USER \"SCOTT\" PASSWORD EXPIRE;";
        QTest::newRow("rebuild index") << "RebuildIndex"
                                       << "Indexes"
                                       << "I"
                                       << "ALTER INDEX \"I\" REBUILD";
        // The function is tested by selecting it from DUAL. Its name is quoted like those in the
        // DROP statements and no argument list is added.
        QTest::newRow("test function") << "TestFunction"
                                       << "Functions"
                                       << "F"
                                       << "SELECT \"F\" FROM DUAL;";
        // With no tree node current, Compile falls back to the name recorded for procedures. The
        // choice by tree node is covered by compileFollowsSelectedKind.
        QTest::newRow("compile without selection") << "Compile"
                                                   << "Procedures"
                                                   << "P"
                                                   << "ALTER PROCEDURE \"P\" COMPILE;";
        // A double quote inside a quoted identifier is written twice, so the name a"b has to come
        // out as "a""b". Without the doubling the identifier would end after the a.
        QTest::newRow("quote in a name") << "DropView"
                                         << "Views"
                                         << "a\"b"
                                         << "DROP View \"a\"\"b\";";
    }
    void statementsForSelectedObjects()
    {
        QFETCH(QString, command);
        QFETCH(QString, category);
        QFETCH(QString, name);
        QFETCH(QString, statement);
        World w;
        // Another category's selection does not change what the command reads.
        w.form->SetRule(category, "", name);
        w.form->SetRule("Other", "", "x");
        // Counted after the window is built and compared as a difference, so the test does not
        // depend on how many pages a new window starts with.
        const int before = w.pages();
        // The temporary byte array lives until the end of this full expression, so the pointer
        // stays valid for the whole call. Storing the pointer in a variable first would leave it
        // dangling.
        w.trigger(command.toLatin1().constData());
        QCOMPARE(w.pages(), before + 1);
        // The name set for "Other" was recorded last, so finding the row's own name here shows
        // that names are kept per category and that a later one elsewhere does not replace them.
        QCOMPARE(w.currentText(), statement);
        // Nothing ran.
        QCOMPARE(w.form->historyForm()->model()->count(), 0);
    }

    void eachRunOpensAPageAndNeverSelectedGivesAnEmptyName()
    {
        World w;
        const int before = w.pages();
        // Nothing has been selected for sequences in this World, so the name is empty and the
        // statement still opens, with an empty pair of quotes.
        w.trigger("DropSQ");
        QCOMPARE(w.currentText(), QString("DROP SEQUENCE \"\";"));
        w.form->SetRule("Views", "", "V");
        w.trigger("DropView");
        w.trigger("DropView");
        // One DropSQ and two DropView make three pages: repeating a command with the same object
        // opens another page and does not reuse the one already showing that statement.
        QCOMPARE(w.pages(), before + 3);
        QVERIFY(w.env.interaction.prompts().empty()); // no confirmation of their own
    }

    void compileFollowsSelectedKind()
    {
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        // Both names are recorded before any node is selected. F must not turn up later, because
        // the selected node abs takes its place, while P must come back once the selection is a
        // table.
        w.form->SetRule("Functions", "", "F");
        w.form->SetRule("Procedures", "", "P");
        // The SQLite tree lists functions: a selected function compiles as one.
        QTreeWidgetItem *fn = w.node("Functions", "abs");
        QVERIFY(fn);
        w.form->connectionCenter()->ConnectLst->setCurrentItem(fn);
        w.trigger("Compile");
        QCOMPARE(w.currentText(), QString("ALTER FUNCTION \"abs\" COMPILE;"));
        // A table is no stored program: the procedure statement.
        w.select("Tables", "t");
        w.trigger("Compile");
        // The P recorded at the start is still in force. Selecting the function and then the table
        // changed the tree's current node but not the name kept for procedures.
        QCOMPARE(w.currentText(), QString("ALTER PROCEDURE \"P\" COMPILE;"));
    }

    void inputBoxDrops()
    {
        World w;
        const int before = w.pages();
        // The answer must be waiting before the trigger, because the input box is asked and
        // answered inside that call.
        w.env.interaction.queue(QString("T"));
        w.trigger("DropType");
        QCOMPARE(w.currentText(), QString("Drop type \"T\""));
        QCOMPARE(w.env.interaction.prompts().back().title, QString("Drop type"));
        QCOMPARE(w.env.interaction.prompts().back().text, QString("Enter type name"));
        w.env.interaction.queue(QString("S"));
        w.trigger("DropSchema");
        QCOMPARE(w.currentText(), QString("DROP SCHEMA \"S\";"));
        QCOMPARE(w.env.interaction.prompts().back().text, QString("Enter schema name"));
        QCOMPARE(w.pages(), before + 2);
        // Cancel in either box: no editor.
        w.trigger("DropType");
        // Neither command has a queued answer this time, and the test environment then behaves as
        // if the box had been cancelled. The page count therefore stays at the two pages opened
        // above.
        w.trigger("DropSchema");
        QCOMPARE(w.pages(), before + 2);
    }

    void createCommandsOpenTheirDialogs()
    {
        World w;
        const struct
        {
            const char *command;
            // The dialog object the command is expected to show. The form hands it out before the
            // command has run, so the check can compare addresses and tell apart dialogs that
            // merely look alike.
            QDialog *dialog;
        } table[] = {
            {"NewUser", w.form->userForm()},
            {"CreateTS", w.form->spaceForm()},
            {"NewSQ", w.form->sequenceForm()},
            {"CreateTr", w.form->triggerForm()},
            {"CreType", w.form->typeForm()},
            {"CreSchema", w.form->schemaForm()},
            {"CreateIndex", w.form->indexForm()},
            {"CreateSyn", w.form->synonymForm()},
            {"RoleCreate", w.form->roleForm()},
        };
        for (const auto &row : table) {
            // Starts at null for each row, so a command that shows no dialog fails its own check
            // and cannot pass on the pointer left by the row before.
            QDialog *shown = nullptr;
            // The handler runs in place of a user while the dialog is open, and its return value
            // becomes the dialog's result. Rejected closes it without creating anything, which the
            // page check at the end of the test relies on.
            w.env.interaction.queueDialog([&shown](QDialog &d) {
                shown = &d;
                return int(QDialog::Rejected);
            });
            w.trigger(row.command);
            QVERIFY2(shown == row.dialog, row.command);
        }
        // The five stored-program commands share a dialog and choose its kind.
        const struct
        {
            const char *command;
            const char *kind;
        } kinds[] = {{"NewProc", "Procedure"},
                     {"CreFunction", "Function"},
                     {"CreateView", "View"},
                     {"CreatePack", "Package"},
                     {"CreatePackBody", "Package body"}};
        for (const auto &row : kinds) {
            QString kind;
            w.env.interaction.queueDialog([&kind](QDialog &d) {
                // The cast is unchecked, so it holds only as long as these five commands open a
                // TProcForm. The kind has to be read inside the handler, where the dialog is in
                // the state the command gave it.
                kind = static_cast<TProcForm &>(d).ProcType->currentText();
                return int(QDialog::Rejected);
            });
            w.trigger(row.command);
            QCOMPARE(kind, QString(row.kind));
        }
        // Zero is neither expected value, so a GrantRole that opens nothing is noticed. After it
        // the variable holds 1, which again differs from the 2 expected of RevokeRole.
        int mode = 0;
        // The handler refers to the local variable and is queued once for each command, since each
        // queued handler answers one dialog.
        auto grab = [&mode](QDialog &d) {
            mode = static_cast<TGrantFormA &>(d).mode;
            return int(QDialog::Rejected);
        };
        w.env.interaction.queueDialog(grab);
        w.trigger("GrantRole");
        QCOMPARE(mode, 1);
        w.env.interaction.queueDialog(grab);
        w.trigger("RevokeRole");
        QCOMPARE(mode, 2);
        // Nothing was generated by merely opening them.
        QCOMPARE(w.form->PageBin->findChildren<TSQLForm *>().size(), qsizetype(0));
    }

    void changePasswordNamesTheSelectedUser()
    {
        World w;
        w.form->SetRule("Users", "", "SCOTT");
        QString caption, user;
        w.env.interaction.queueDialog([&](QDialog &d) {
            // The values are copied out while the dialog is open. The title and the user name are
            // compared separately because the title is display text, while userName() is what the
            // dialog itself reports.
            caption = d.windowTitle();
            user = static_cast<TPwdForm &>(d).userName();
            return int(QDialog::Rejected);
        });
        w.trigger("ChangePassword");
        QCOMPARE(caption, QString("New password for user \"SCOTT\""));
        QCOMPARE(user, QString("SCOTT"));
    }

    void dialogStatementGoesToANewEditor()
    {
        World w;
        w.env.interaction.queueDialog([](QDialog &d) {
            auto &schema = static_cast<TSchemaForm &>(d);
            // The name goes in before the button is clicked, because the click is what builds the
            // statement from the fields. Accepted then lets the command put the result into an
            // editor.
            schema.SCName->setText("SALES");
            schema.Button1->click();
            return int(QDialog::Accepted);
        });
        w.trigger("CreSchema");
        QVERIFY(w.currentText().contains("SALES"));
        // The statement is only offered for editing. An empty history shows that accepting the
        // dialog did not execute it.
        QCOMPARE(w.form->historyForm()->model()->count(), 0);
    }

    void synonymObjectsComeFromTheTree()
    {
        World w;
        // The connection comes first because the dialog takes its object list from the opened
        // tree.
        w.form->connectionCenter()->OpenConnection("Shop");
        QStringList offered;
        w.env.interaction.queueDialog([&offered](QDialog &d) {
            auto &syn = static_cast<TSynCForm &>(d);
            syn.refreshObjects(); // what showing it does
            for (int i = 0; i < syn.SynObj->count(); ++i)
                offered << syn.SynObj->itemText(i);
            return int(QDialog::Rejected);
        });
        // SQLite has no synonyms, so its Create object menu does not offer the command; what is
        // tested here is the dialog's list of the tree's objects.
        QVERIFY(!w.form->action("CreateSyn")->isEnabled());
        // QAction::trigger() has no effect on a disabled action, so without this line the dialog
        // would never open and the queued handler would stay unused.
        w.form->action("CreateSyn")->setEnabled(true);
        w.trigger("CreateSyn");
        QVERIFY2(offered.contains("t") && offered.contains("v"), qPrintable(offered.join(',')));
    }

    void popupMenusByKind()
    {
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        TFormCCenter *center = w.form->connectionCenter();
        // Each row names a node by rule and caption, the object name of the menu expected for it,
        // and one command that menu has to contain.
        const struct
        {
            const char *rule;
            const char *name;
            const char *menu;
            const char *command;
        } table[] = {{"Views", "v", "ViewMenu", "DropView"},
                     {"Tables", "t", "TablesMenu", "DropTable"},
                     {"Functions", "abs", "FuncMenu", "TestFunction"}};
        for (const auto &row : table) {
            QMenu *menu = center->popupMenuFor(w.node(row.rule, row.name));
            QVERIFY(menu);
            QCOMPARE(menu->objectName(), QString(row.menu));
            // The menu must hold the very action object the form returns, not a copy with the same
            // text. One shared action keeps its enabled state, shortcut and handler the same
            // wherever it appears.
            QVERIFY(menu->actions().contains(w.form->action(row.command)));
        }
        // These menus are asked for by kind, so no tree node of that kind is needed. That is how
        // the user menu can be checked on a SQLite connection.
        QMenu *tables = w.form->objectMenu(ElementKind::Table);
        QVERIFY(tables->actions().contains(w.form->action("ShowTable")));
        QMenu *users = w.form->objectMenu(ElementKind::User);
        QVERIFY(users->actions().contains(w.form->action("ChangePassword")));
        // "Show SQL Filter" has no handler and shows disabled.
        bool filterDisabled = false;
        // The entry is looked up by its text. The flag starts as false, so a missing entry fails
        // the check just as an enabled one does.
        for (QAction *a : users->actions())
            if (a->text() == "Show SQL Filter")
                filterDisabled = !a->isEnabled();
        QVERIFY(filterDisabled);
        // The main menu carries the tools, create and help commands.
        QMenu *create = w.form->menuBar()->findChild<QMenu *>("mnuCreateObject");
        QVERIFY(create && create->actions().contains(w.form->action("CreateIndex")));
        // Every editor's toolbar offers the SQL*Plus commands.
        auto *ddown = w.form->NewSQL()->findChild<QToolButton *>("DDown");
        QVERIFY(ddown && ddown->menu());
        // Comparing whole lists fixes the order as well as the content: LoadSQLPlus first,
        // GLOBALEXECSQL second, and nothing else in the menu.
        QCOMPARE(
            ddown->menu()->actions(),
            (QList<QAction *>{w.form->action("LoadSQLPlus"), w.form->action("GLOBALEXECSQL")}));
        QMenu *help = w.form->menuBar()->findChild<QMenu *>("mnuHelp");
        QVERIFY(help && help->actions().contains(w.form->action("CheckUpdate")));
    }

    void viewSourceOnSqlite()
    {
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        const int before = w.pages();
        w.select("Views", "v");
        w.trigger("ViewSource");
        QCOMPARE(w.pages(), before + 1);
        // SQLite stores a view's definition with CREATE VIEW in capitals and the rest as typed.
        // This is why the text differs from the lower-case statement that created the view only in
        // its first two words.
        QCOMPARE(w.currentText(), QString("CREATE VIEW v as select id from t"));
        // A quote in the name is a value, not SQL.
        w.select("Views", "it's");
        w.trigger("ViewSource");
        QCOMPARE(w.currentText(), QString("CREATE VIEW \"it's\" as select name from t"));
        // No such source (SQLite has no procedures; the query is empty): nothing, silently.
        w.trigger("ViewSourceProc");
        // The two views account for both pages, so the procedure command added none.
        QCOMPARE(w.pages(), before + 2);
        QVERIFY(w.env.interaction.prompts().empty());
    }

    void viewSourceOnPostgres()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        // The last three values go in through a single arg() call, which fills its markers in one
        // pass. With separate calls, a percent sign followed by a digit in the user name could be
        // taken for a marker when the password is inserted.
        const QString cs = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;"
                                          "Initial Catalog=%3;User ID=%4;Password=%5;")
                               .arg(pg->host)
                               .arg(pg->port)
                               .arg(pg->database, pg->user, pg->password);
        World w(
            [&](TestEnv &env) { MainWindowWorld::addProfile(env, "PG", cs, "PostgreSQL.scm"); });
        {
            // The view is created over a separate connection before the window connects, so that
            // it exists when the tree is read. Dropping it first lets the test run again on a
            // database that still holds the view from an earlier run.
            DbConnection db(cs);
            db.open();
            db.execute("drop view if exists dbe_src_view");
            db.execute("create view dbe_src_view as select 42 as answer");
        }
        w.form->connectionCenter()->OpenConnection("PG");
        // PostgreSQL objects appear in the tree with their schema in front, so the caption to look
        // for is public.dbe_src_view.
        w.select("Views", "public.dbe_src_view");
        w.trigger("ViewSource");
        // Only the beginning and the constant 42 are checked, because PostgreSQL prints a view's
        // query in its own layout and not as it was typed.
        QVERIFY2(w.currentText().startsWith("CREATE OR REPLACE VIEW public.dbe_src_view AS"),
                 qPrintable(w.currentText()));
        QVERIFY(w.currentText().contains("42"));
    }

    // A table whose name reads like SQL, chosen in the tree: "Show table" opens that table and
    // "Drop table" writes a statement that drops it and nothing else.
    void hostileTableNameOnPostgres()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        const QString cs = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;"
                                          "Initial Catalog=%3;User ID=%4;Password=%5;")
                               .arg(pg->host)
                               .arg(pg->port)
                               .arg(pg->database, pg->user, pg->password);
        // The table's name as a quoted SQL identifier. Taking off the outer quotes and halving the
        // inner ones gives the real name: "x"; drop table y; --" with its own quotes included. The
        // tree and pg_tables show that raw form, while statements need this quoted one.
        const QString created = "\"\"\"x\"\"; drop table y; --\"\"\"";
        DbConnection db(cs);
        db.open();
        db.execute("drop table if exists y");
        db.execute("drop table if exists " + created);
        db.execute("create table y(n integer)");
        db.execute("create table " + created + "(id integer primary key, name text)");
        db.execute("insert into " + created + " values (1, 'one')");
        // Counts how many of the two tables exist, so 2 means neither the odd name nor y has been
        // dropped. The names stand here as string values, where double quotes are ordinary
        // characters and need no doubling.
        const auto tables = [&] {
            DbQuery q(db,
                      "select count(*) from pg_tables where schemaname = 'public' "
                      "and tablename in ('y', '\"x\"; drop table y; --\"')");
            q.open();
            return q.value(0).toInt();
        };
        World w(
            [&](TestEnv &env) { MainWindowWorld::addProfile(env, "PG", cs, "PostgreSQL.scm"); });
        w.form->connectionCenter()->OpenConnection("PG");
        // The caption is the schema, a dot and the raw name without SQL quoting. Any quoting has
        // to be added by the commands when they build their statements.
        w.select("Tables", "public.\"x\"; drop table y; --\"");
        w.form->SetRule("Tables", "", "public.\"x\"; drop table y; --\"");
        w.trigger("ShowTable");
        auto *table = qobject_cast<TTblForm *>(w.form->PageBin->currentWidget());
        QVERIFY(table);
        // The one row inserted above shows that the window opened the table with the odd name,
        // since y was left empty.
        QCOMPARE(table->ADOTable().recordCount(), 1);
        QCOMPARE(tables(), 2);
        // The window reads through a connection other than db. Closing its table first keeps a
        // read still open there from holding a lock that the DROP below would have to wait for.
        table->ADOTable().close();

        w.trigger("DropTable");
        // Schema and table are quoted as two separate identifiers. Quoting the whole caption at
        // once would name a single table with a dot in its name.
        QCOMPARE(w.currentText(), "DROP TABLE \"public\"." + created + ";");
        // The generated text is really executed, so the result is judged by the tables that remain
        // and not only by the wording. The query after it must return y and no second row.
        db.execute(w.currentText());
        DbQuery left(db,
                     "select tablename from pg_tables where schemaname = 'public' "
                     "and tablename in ('y', '\"x\"; drop table y; --\"')");
        left.open();
        QCOMPARE(left.value(0).toString(), QStringLiteral("y"));
        QVERIFY(!left.next());
        left.close();
        db.execute("drop table y");
    }

    void sqlPlusLoginStaysOffTheCommandLine_data()
    {
        QTest::addColumn<QString>("sqlPath");
        QTest::addColumn<bool>("withLogin");
        QTest::addColumn<bool>("simple");
        QTest::addColumn<QString>("program");
        // The arguments that come out of the sqlPath setting itself. They are expected ahead of
        // the login arguments.
        QTest::addColumn<QStringList>("leading");
        // The first line of the login script. An empty value means no login is expected, and then
        // neither /nolog nor a script may appear among the arguments.
        QTest::addColumn<QString>("connect");
        QTest::newRow("login with database")
            << "/opt/ora/sqlplus" << true << false << "/opt/ora/sqlplus" << QStringList()
            << "CONNECT scott/\"tiger\"@orcl\n";
        QTest::newRow("simple login") << "/opt/ora/sqlplus" << true << true << "/opt/ora/sqlplus"
                                      << QStringList() << "CONNECT scott/\"tiger\"\n";
        QTest::newRow("no login") << "/opt/ora/sqlplus" << false << false << "/opt/ora/sqlplus"
                                  << QStringList() << QString();
        // An unquoted setting is split at spaces: the first word becomes the program, and "-e" and
        // "sqlplus" become its leading arguments. The complete list for this row is therefore -e,
        // sqlplus, /nolog and the script.
        QTest::newRow("program with arguments")
            << "x-terminal-emulator -e sqlplus" << true << false << "x-terminal-emulator"
            << QStringList{"-e", "sqlplus"} << "CONNECT scott/\"tiger\"@orcl\n";
        // The quotes keep the space in "my ora" from splitting the path, and they are removed from
        // the program name that is started.
        QTest::newRow("quoted path never split")
            << "\"/opt/my ora/sqlplus\"" << false << false << "/opt/my ora/sqlplus" << QStringList()
            << QString();
    }
    void sqlPlusLoginStaysOffTheCommandLine()
    {
        QFETCH(QString, sqlPath);
        QFETCH(bool, withLogin);
        QFETCH(bool, simple);
        QFETCH(QString, program);
        QFETCH(QStringList, leading);
        QFETCH(QString, connect);
        World w([&](TestEnv &env) {
            env.cfg->SetString("SQLPath", sqlPath);
            env.cfg->SetBool("SQLPlusParam", withLogin);
            env.cfg->SetBool("SimpleSQL", simple);
        });
        w.setSession("scott", "tiger", "orcl");
        w.trigger("LoadSQLPlus");
        QCOMPARE(w.env.platform.started.size(), qsizetype(1));
        const auto &start = w.env.platform.started[0];
        QCOMPARE(start.program, program);
        QCOMPARE(start.workingDir, QString());
        QStringList expected = leading;
        // With a login, SQL*Plus is started unconnected by /nolog and then runs the script after
        // the @, which does the connecting. The password is thus in the file and not among the
        // arguments, where a process list would show it.
        if (!connect.isEmpty())
            expected << "/nolog"
                     << "@" + w.form->sqlPlusLoginFile();
        QCOMPARE(start.arguments, expected);
        QVERIFY(!start.arguments.join(' ').contains("tiger"));
        if (!connect.isEmpty()) {
            QCOMPARE(w.fileText(w.form->sqlPlusLoginFile()), connect);
            const QFile::Permissions perms = QFileInfo(w.form->sqlPlusLoginFile()).permissions();
            // The script contains the password in plain text, so the group and other users must
            // not be able to read it, and others must not be able to write it.
            QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther)));
        }
        QVERIFY(w.env.interaction.prompts().empty());
        // The login script does not outlive the program.
        w.form.reset();
        // The path is put together by hand because the form, which otherwise supplies it, has just
        // been destroyed.
        QVERIFY(!QFile::exists(w.env.paths.runtimeDir + "sqlplus-login.sql"));
    }

    void failedLaunchesAreReported()
    {
        // An empty program setting is reported with code 0. The second half of the test covers a
        // start that was attempted and failed, which is reported with code 2.
        World w([](TestEnv &env) { env.cfg->SetString("SQLPath", ""); });
        w.trigger("LoadSQLPlus");
        QCOMPARE(w.env.interaction.texts("message").join('|'),
                 QString("Error load program. Code : 0"));
        // Cleared so that the joined message text and the prompt at index 0 below belong to the
        // second failure only.
        w.env.interaction.clearPrompts();
        w.env.cfg->SetString("CommandPrompt", "dbe-no-such-program-anywhere");
        w.env.platform.failStartWith = "not found";
        w.trigger("CmdPrompt");
        QCOMPARE(w.env.interaction.texts("message").join('|'),
                 QString("Error load program. Code : 2"));
        QCOMPARE(w.env.interaction.prompts()[0].icon, Interaction::Icon::Error);
    }

    void otherToolsCommandLines()
    {
        World w;
        w.trigger("CmdPrompt");
        w.trigger("Services");
        // Set after the window was built and still effective, so the command reads this setting
        // when it runs. Its value is split into a program and one argument.
        w.env.cfg->SetString("OdbcAdministrator", "odbc-admin --user");
        w.trigger("LOADODBC");
        QCOMPARE(w.env.platform.started.size(), qsizetype(3));
        QCOMPARE(w.env.platform.started[0].program, QString("x-terminal-emulator"));
        QCOMPARE(w.env.platform.started[0].arguments, QStringList());
        QCOMPARE(w.env.platform.started[1].program, QString("x-terminal-emulator"));
        QCOMPARE(w.env.platform.started[1].arguments,
                 (QStringList{"-e", "systemctl", "list-units", "--type=service", "--all"}));
        QCOMPARE(w.env.platform.started[2].program, QString("odbc-admin"));
        QCOMPARE(w.env.platform.started[2].arguments, QStringList{"--user"});
        // Without an administrator program the data source file opens in the text editor.
        w.env.cfg->SetString("OdbcAdministrator", "");
        const QString ini = w.env.path("odbc.ini");
        // The variable belongs to the whole process, so its value is kept and written back
        // directly after the command.
        const QByteArray saved = qgetenv("ODBCINI");
        qputenv("ODBCINI", ini.toLocal8Bit());
        w.trigger("LOADODBC");
        qputenv("ODBCINI", saved);
        QCOMPARE(w.env.platform.openedUrls.back(), QUrl::fromLocalFile(ini));
        // The file was not created by the test, so its existence shows that the command makes it
        // before handing it to the text editor.
        QVERIFY(QFile::exists(ini));
        QVERIFY(w.env.interaction.prompts().empty());
    }

    void ctrlOInTheConnectionCenterConnects()
    {
        World w;
        w.form->activateWindow();
        // Key events and focus depend on an active window, so the test waits here before it sends
        // the first shortcut.
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        QTreeWidget *tree = w.form->connectionCenter()->ConnectLst;
        w.form->Pane->setCurrentWidget(w.form->connectionCenter());
        tree->setCurrentItem(tree->topLevelItem(0));
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);
        // Waits for the result, as connecting need not be finished when the key click returns. The
        // two checks after it make sure the same key did not also start a program or open a file.
        QTRY_VERIFY(w.form->connectionCenter()->Selected.isOpen());
        QVERIFY(w.env.platform.started.isEmpty());
        QVERIFY(w.env.platform.openedUrls.isEmpty());
        // The ODBC administrator has a key of its own: Ctrl+O means nothing else elsewhere.
        w.env.cfg->SetString("OdbcAdministrator", "odbc-admin");
        TSQLForm *editor = w.form->NewSQL();
        editor->GSQL()->setFocus();
        QTRY_VERIFY(editor->GSQL()->hasFocus());
        QTest::keyClick(editor->GSQL(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(w.env.platform.started.isEmpty());
        QCOMPARE(w.form->action("LOADODBC")->shortcut(), QKeySequence("Ctrl+Shift+O"));
        QTest::keyClick(editor->GSQL(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.env.platform.started.size(), qsizetype(1));
        QCOMPARE(w.env.platform.started[0].program, QString("odbc-admin"));
    }

    void executeInSqlPlus()
    {
        World w([](TestEnv &env) {
            // The login setting is on, so the start must go through the login script. That script
            // then has two jobs: connecting and running the editor's text.
            env.cfg->SetString("SQLPath", "/opt/ora/sqlplus");
            env.cfg->SetBool("SQLPlusParam", true);
        });
        w.setSession("scott", "tiger", "orcl");
        // No editor on the active page: nothing.
        w.trigger("GLOBALEXECSQL");
        QVERIFY(w.env.platform.started.isEmpty());
        QVERIFY(w.env.interaction.prompts().empty());
        TSQLForm *e = w.form->NewSQL();
        w.trigger("GLOBALEXECSQL");
        QCOMPARE(w.env.interaction.texts("message").join('|'), QString("SQL Script empty!"));
        QVERIFY(w.env.platform.started.isEmpty());
        e->GSQL()->setText("select * from dual;\nexit;\n");
        w.trigger("GLOBALEXECSQL");
        const QString script = w.form->GetDataDir() + "sqlplus.sql";
        // The text reaches the script file unchanged, including its own "exit;" and the final line
        // break.
        QCOMPARE(w.fileText(script), QString("select * from dual;\nexit;\n"));
        QCOMPARE(w.env.platform.started.size(), qsizetype(1));
        QCOMPARE(w.env.platform.started[0].program, QString("/opt/ora/sqlplus"));
        QCOMPARE(w.env.platform.started[0].arguments,
                 (QStringList{"/nolog", "@" + w.form->sqlPlusLoginFile()}));
        // The editor's script is called from the login script and not passed as an argument. The
        // order matters, since CONNECT has to come before the statements. The path is quoted to
        // allow for spaces.
        QCOMPARE(w.fileText(w.form->sqlPlusLoginFile()),
                 QString("CONNECT scott/\"tiger\"@orcl\n@\"" + script + "\"\n"));
        // Recorded in the history, with no error.
        HistoryModel &history = *w.form->historyForm()->model();
        QCOMPARE(history.count(), 1);
        QCOMPARE(history.entry(0).sql, QString("select * from dual;\nexit;\n"));
        w.form.reset();
        // The script lasts as long as the window and is removed with it. Its path was stored in a
        // local variable, so it can still be checked after the reset.
        QVERIFY(!QFile::exists(script));
    }

    void helpAndWebPages()
    {
        // The address ends with a slash, and the page names are appended directly to it: home/ and
        // news.htm give home/news.htm.
        World w(
            [](TestEnv &env) { env.cfg->SetString("HomePage", "https://db.example.org/home/"); });
        QVERIFY(w.form->action("DBHelp")->isEnabled());
        w.trigger("DBHelp");
        QCOMPARE(w.env.platform.openedUrls.size(), qsizetype(1));
        QVERIFY(w.env.platform.openedUrls[0].isLocalFile());
        QVERIFY(w.env.platform.openedUrls[0].toLocalFile().endsWith("/help/index.html"));
        QVERIFY(QFile::exists(w.env.platform.openedUrls[0].toLocalFile()));
        w.trigger("WebSite");
        w.trigger("WhatNew");
        w.trigger("GetPlugins");
        w.trigger("Support");
        // The first recorded URL is the local help page, so the comparison starts at index 1. The
        // order of the list is the order of the four triggers.
        QCOMPARE(w.env.platform.openedUrls.mid(1),
                 (QList<QUrl>{QUrl("https://db.example.org/home/"),
                              QUrl("https://db.example.org/home/news.htm"),
                              QUrl("https://db.example.org/home/download.htm"),
                              QUrl("https://db.example.org/home/support.htm")}));
        w.trigger("TellAFrend");
        QCOMPARE(w.env.platform.openedUrls.back().scheme(), QString("mailto"));
        QVERIFY(w.env.interaction.prompts().empty());
        // From here the platform refuses to open addresses. Only the fixed part of the message is
        // checked, up to the code.
        w.env.platform.failOpenUrl = true;
        w.trigger("TellAFrend");
        QVERIFY2(w.env.interaction.texts().join('|').contains("Send message failed ! Code : "),
                 qPrintable(w.env.interaction.texts().join('|')));
    }

    void updateCheck()
    {
        World w;
        const QString file = w.env.path("version.txt");
        // Replaces the version file with the given text. The file is flushed and closed when f
        // goes out of scope at the end of the call, so the next check reads the complete content.
        auto offer = [&](const QByteArray &text) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        w.env.cfg->SetString("VersionFile", fileUrl(file));
        offer("99.0.0.0\r\nnotes\r\n");
        // Answers the download question with Yes, which leads to the one opened URL.
        w.env.interaction.queue(true);
        w.trigger("CheckUpdate");
        QCOMPARE(w.env.interaction.prompts().back().text,
                 QString("Your version : " DBE_VERSION "\nNew version  : 99.0.0.0\nDownload?"));
        QCOMPARE(w.env.platform.openedUrls.size(), qsizetype(1)); // Yes: the home page
        w.env.interaction.clearPrompts();
        offer("0.0.0.1\n");
        w.trigger("CheckUpdate");
        QCOMPARE(w.env.interaction.texts().join('|'), QString("You have last version!"));
        w.env.interaction.clearPrompts();
        // With the file gone the check cannot read a version. A check started by the user must say
        // so and not end silently.
        QFile::remove(file);
        w.trigger("CheckUpdate");
        QVERIFY2(w.env.interaction.texts().join('|').contains("Program can't check to update!"),
                 qPrintable(w.env.interaction.texts().join('|')));
    }

    void updateCheckGivesUpOnASilentServer()
    {
        QTcpServer silent; // accepts connections and never answers
        // Without a port number the system picks a free one, so serverPort() is meaningful only
        // after this call. The client's connection is accepted but no reply follows, which leaves
        // the timeout as the way out.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        World w([&](TestEnv &env) {
            env.cfg->SetString("VersionFile",
                               QString("http://127.0.0.1:%1/version.txt").arg(silent.serverPort()));
            // A short limit keeps the test quick. The failure must be reported by the time the
            // command returns, since the message is checked right after it.
            env.cfg->SetInt("UpdateTimeout", 300);
        });
        w.trigger("CheckUpdate");
        QVERIFY2(w.env.interaction.texts().join('|').contains("Program can't check to update!"),
                 qPrintable(w.env.interaction.texts().join('|')));
    }

    void startupCheckIsQuietUnlessNewer()
    {
        {
            // The file offers exactly the running version, and equal does not count as newer. The
            // prompts are checked straight after construction because the startup check has then
            // already run.
            World w([&](TestEnv &env) {
                QFile f(env.path("v.txt"));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(DBE_VERSION "\n");
                // Closed explicitly, before the setting that points to it, so that the content is
                // on disk when the window starts. The inner block ends this World before the
                // second one is built.
                f.close();
                env.cfg->SetString("VersionFile", fileUrl(env.path("v.txt")));
                env.cfg->SetBool("WebUpdate", true);
            });
            QVERIFY(w.env.interaction.prompts().empty());
        }
        World w([&](TestEnv &env) {
            QFile f(env.path("v.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("99.1.1.1\n");
            f.close();
            env.cfg->SetString("VersionFile", fileUrl(env.path("v.txt")));
            env.cfg->SetBool("WebUpdate", true);
        });
        // Exactly one prompt is expected, the offer itself. In the first World the same check
        // found nothing to offer and stayed silent.
        QCOMPARE(w.env.interaction.prompts().size(), size_t(1));
        QVERIFY(w.env.interaction.prompts()[0].text.contains("New version  : 99.1.1.1"));
    }

    void aboutBox()
    {
        World w;
        w.trigger("ABOUT");
        QCOMPARE(w.env.interaction.texts("message").join('|'), QString("Version : " DBE_VERSION));

        const QString out = w.env.path("about.out");
        qputenv("DBE_ABOUT_OUT", out.toLocal8Bit());
        // The second window gets another application directory, and there ABOUT shows no message.
        // Its output goes to the file named by the environment variable, which therefore has to be
        // set before the trigger.
        World with([](TestEnv &env) { env.services.paths.appDir = QStringLiteral(ABOUT_DIR); });
        with.trigger("ABOUT");
        qunsetenv("DBE_ABOUT_OUT");
        QVERIFY(with.env.interaction.prompts().empty());
        // The expected first line is the path of the running test program, as that is the
        // application here.
        QCOMPARE(with.fileText(out),
                 QCoreApplication::applicationFilePath() + "\nDatabase Editor 2011\n");
    }

    void stayOnTopAndTerminate()
    {
        World w([](TestEnv &env) { env.cfg->SetBool("ConExit", true); });
        QAction *onTop = w.form->action("StayOnTop");
        QVERIFY(onTop->isCheckable());
        onTop->trigger();
        QVERIFY(w.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Changing the flags of a Qt window hides it, so the command has to show it again. This
        // check would fail if that step were left out.
        QVERIFY(w.form->isVisible());
        onTop->trigger();
        QVERIFY(!w.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        // Terminate asks nothing and saves nothing that closing saves.
        w.env.cfg->SetBool("SaveHistory", true);
        w.form->AddToHistory("select 1", QDateTime::currentDateTime(), 1, QString());
        w.trigger("Terminate");
        QVERIFY(!w.form->isVisible());
        QVERIFY(w.env.interaction.prompts().empty());
        // The form is destroyed first, so anything it might save on the way out is already in the
        // store. The environment outlives it and still provides that store.
        w.form.reset();
        // A fresh history form on the same store reads back what was saved. Asking the old model
        // would only show what had been in memory.
        THistoryForm reader(*w.env.store, w.env.interaction, w.env.platform, {});
        reader.loadSaved();
        QCOMPARE(reader.model()->count(), 0);
    }
};

// Supplies a main() with a QApplication, which widgets need. The generated moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainFormObjects)
#include "tst_mainform_objects.moc"
