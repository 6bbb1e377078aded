#include "MainWindowWorld.h"
#include "connections/Database.h"
#include "frame/MainForm.h"
#include "sql/CompletionElements.h"
#include "sql/SqlForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTreeView.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
// A shown main window on "Shop" (tables customers and orders with an index, a view), its tree
// built, and a second profile "Other" on a database of its own.
struct World : MainWindowWorld
{
    QString otherFile = env.path("other.db");
    World()
        : MainWindowWorld({"create table customers(id integer primary key, name text)",
                           "create table orders(id integer, cust_id integer)",
                           "create index orders_cust on orders(cust_id)",
                           "create view big_orders as select * from orders where id > 10"},
                          // DROP and ALTER run without asking first.
                          [](TestEnv &env) { env.cfg->SetBool("WarningCode", false); })
    {
        {
            DbConnection other("Provider=SQLite;Data Source=" + otherFile + ";");
            other.setCreateIfMissing(true);
            other.open();
            other.execute("create table elsewhere(x integer)");
        }
        addProfile(env, "Other", "Provider=SQLite;Data Source=" + otherFile + ";", "SQLite.scm");
        center()->RefreshConnectionList();
        center()->OpenConnection("Shop");
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("main window not active");
    }
    TFormCCenter *center() { return form->connectionCenter(); }
    QTreeWidget *tree() { return center()->ConnectLst; }
    QTreeWidgetItem *shop() { return ObjectTreeView::findProfileNode(tree(), "Shop"); }
    // The category node whose caption starts with `caption` ("Tables (2)").
    QTreeWidgetItem *category(const QString &caption)
    {
        QTreeWidgetItem *p = shop();
        for (int i = 0; p && i < p->childCount(); ++i)
            if (p->child(i)->text(0).startsWith(caption + " ("))
                return p->child(i);
        return nullptr;
    }
    QStringList names(const QString &caption)
    {
        QStringList out;
        QTreeWidgetItem *c = category(caption);
        for (int i = 0; c && i < c->childCount(); ++i)
            out << c->child(i)->text(0);
        return out;
    }
    QTreeWidgetItem *object(const QString &caption, const QString &name)
    {
        QTreeWidgetItem *c = category(caption);
        for (int i = 0; c && i < c->childCount(); ++i)
            if (c->child(i)->text(0) == name)
                return c->child(i);
        return nullptr;
    }
    // Runs `sql` in a new editor on `profile` by pressing F5 in it.
    TSQLForm *run(const QString &sql, const QString &profile = "Shop")
    {
        TSQLForm *e = form->NewSQL();
        e->selectProfile(profile);
        e->GSQL()->setText(sql);
        e->GSQL()->setFocus();
        QTest::keyClick(e->GSQL(), Qt::Key_F5);
        if (!e->waitForRun())
            qWarning("the run did not end");
        QCoreApplication::processEvents();
        return e;
    }
    // A change the program does not see: made on a connection of its own.
    void outside(const QString &sql)
    {
        DbConnection db(shopConnectionString());
        db.open();
        db.execute(sql);
    }
    bool completes(const QString &name, int code) const
    {
        const CompletionElements &c = form->connectionCenter()->completion();
        for (int i = 0; i < c.count(); ++i)
            if (c.at(i).name == name && c.at(i).elementCode == code)
                return true;
        return false;
    }
};
} // namespace

class TestTreeRefresh : public QObject
{
    Q_OBJECT
private slots:
    // A statement run in an editor on the tree's connection brings the categories it changed
    // up to date, without a disconnect.
    void statementsRefreshTheirCategory_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("create table") << "create table invoices(id integer)"
                                      << "Tables" << QStringList{"customers", "invoices", "orders"};
        QTest::newRow("create table, comment first")
            << "-- the bills\ncreate table if not exists invoices(id integer)"
            << "Tables" << QStringList{"customers", "invoices", "orders"};
        QTest::newRow("drop table") << "drop table customers"
                                    << "Tables" << QStringList{"orders"};
        QTest::newRow("rename") << "alter table customers rename to clients"
                                << "Tables" << QStringList{"clients", "orders"};
        QTest::newRow("create view")
            << "create view small_orders as select * from orders where id <= 10"
            << "Views" << QStringList{"big_orders", "small_orders"};
        QTest::newRow("drop view") << "drop view big_orders"
                                   << "Views" << QStringList{};
        QTest::newRow("create index") << "create index orders_id on orders(id)"
                                      << "Indexes" << QStringList{"orders_cust", "orders_id"};
        QTest::newRow("drop table drops its index") << "drop table orders"
                                                    << "Indexes" << QStringList{};
        QTest::newRow("script, second statement")
            << "select 1;\ncreate table invoices(id integer);"
            << "Tables" << QStringList{"customers", "invoices", "orders"};
    }
    void statementsRefreshTheirCategory()
    {
        QFETCH(QString, sql);
        QFETCH(QString, caption);
        QFETCH(QStringList, expected);
        World w;
        QVERIFY(w.category(caption));
        QVERIFY(w.names(caption) != expected);
        w.run(sql);
        QStringList got = w.names(caption);
        got.sort();
        QCOMPARE(got, expected);
        QVERIFY(w.category(caption)->text(0).endsWith(QString(" (%1)").arg(expected.size())));
    }

    // Code completion offers what the tree shows.
    void completionFollowsTheRefresh()
    {
        World w;
        QVERIFY(w.completes("customers", 65));
        w.run("create table invoices(id integer);\ndrop table customers");
        QVERIFY(w.completes("invoices", 65));
        QVERIFY(!w.completes("customers", 65));
        QVERIFY(w.completes("big_orders", 122)); // other categories keep their names
    }

    // A statement on another profile's database, a failing statement and a query leave the
    // tree as it was.
    void otherStatementsLeaveTheTree()
    {
        World w;
        w.outside("create table seen_later(id integer)");
        w.run("create table invoices(id integer)", "Other");
        w.run("create table customers(id integer)"); // fails: it exists
        w.run("select * from customers");
        QCOMPARE(w.names("Tables"), (QStringList{"customers", "orders"}));
    }

    // F5 in the tree reads the current node again: what is open stays open and the selection
    // stays on its node.
    void f5RefreshesKeepingWhatIsOpen()
    {
        World w;
        QTreeWidgetItem *tables = w.category("Tables");
        QTreeWidgetItem *orders = w.object("Tables", "orders");
        QVERIFY(orders && orders->childCount() > 0); // its columns
        tables->setExpanded(true);
        orders->setExpanded(true);
        w.category("Views")->setExpanded(false);
        w.tree()->setCurrentItem(orders);
        w.outside("create table archive(id integer)");
        QCOMPARE(w.names("Tables"), (QStringList{"customers", "orders"}));
        w.tree()->setFocus();
        QTRY_VERIFY(w.tree()->hasFocus());
        QTest::keyClick(w.tree(), Qt::Key_F5);
        QCOMPARE(w.names("Tables"), (QStringList{"archive", "customers", "orders"}));
        QVERIFY(w.category("Tables")->isExpanded());
        QVERIFY(w.object("Tables", "orders")->isExpanded());
        QVERIFY(!w.object("Tables", "customers")->isExpanded());
        QVERIFY(!w.category("Views")->isExpanded());
        QCOMPARE(w.tree()->currentItem(), w.object("Tables", "orders"));
        // The category stays where it stood.
        QCOMPARE(w.shop()->indexOfChild(w.category("Tables")), 0);
    }

    // "Refresh" is on the menu of every node; on the profile node it reads every category.
    void refreshOnEveryNode()
    {
        World w;
        QAction *refresh = w.center()->command("RefreshNode");
        QVERIFY(refresh);
        QCOMPARE(refresh->text(), QString("Refresh"));
        const QList<QTreeWidgetItem *> nodes{w.shop(),
                                             w.category("Tables"),
                                             w.object("Tables", "orders"),
                                             w.object("Views", "big_orders"),
                                             w.object("Indexes", "orders_cust")};
        for (QTreeWidgetItem *node : nodes) {
            QVERIFY(node);
            QMenu *menu = w.center()->popupMenuFor(node);
            QVERIFY2(menu && menu->actions().contains(refresh), qPrintable(node->text(0)));
        }
        w.category("Views")->setExpanded(true);
        w.outside("create table archive(id integer)");
        w.outside("create view v2 as select 1");
        w.tree()->setCurrentItem(w.shop());
        refresh->trigger();
        QCOMPARE(w.names("Tables"), (QStringList{"archive", "customers", "orders"}));
        QCOMPARE(w.names("Views"), (QStringList{"big_orders", "v2"}));
        QVERIFY(w.category("Views")->isExpanded());
        QCOMPARE(w.tree()->currentItem(), w.shop());
        // A profile that is not connected has nothing to read.
        QTreeWidgetItem *other = ObjectTreeView::findProfileNode(w.tree(), "Other");
        w.tree()->setCurrentItem(other);
        refresh->trigger();
        QCOMPARE(other->childCount(), 0);
    }

    // Refreshing the connection list has a key of its own.
    void refreshConnectionListHasAKeyOfItsOwn()
    {
        World w;
        QAction *list = w.center()->command("RefreshConnectionList");
        QVERIFY(!list->shortcut().isEmpty());
        w.run("select 1");
        for (QAction *a : w.form->findChildren<QAction *>()) {
            if (a != list && !a->shortcut().isEmpty())
                QVERIFY2(a->shortcut() != list->shortcut(), qPrintable(a->objectName()));
        }
    }
};

QTEST_MAIN(TestTreeRefresh)
#include "tst_treerefresh.moc"
