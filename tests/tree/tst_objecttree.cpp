/*
 * Checks how the object tree names its categories and how fillCategory turns a database's objects
 * into tree nodes. The lookups of codes, captions and rule names need no connection. The other
 * tests open a DbConnection, create a small table, pass a DbQuery to fillCategory and compare the
 * CategoryFill it returns. There fillCategory either runs a query and picks columns by name, or
 * asks the connection directly for its objects. Two of these tests run once per backend and skip a
 * server that is absent; the rest use SQLite.
 */
#include "TestEnv.h"
#include "TestServers.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "tree/ObjectTree.h"
#include <QSqlDriver>
#include <QtTest>

namespace {

enum class Backend { Sqlite, Postgres, MariaDb };

// An open connection to a backend, or nullopt-like empty string when its server is absent.
QString connectionString(Backend b, const TestEnv &env)
{
    // A server that is absent leaves the switch through break and ends at the empty string. Tests
    // therefore run SKIP_WITHOUT_SERVER before they connect.
    switch (b) {
    case Backend::Sqlite:
        return "Provider=SQLite;Data Source=\"" + env.path("objects.db") + "\";Mode=Create;";
    case Backend::Postgres:
        // Host and port fill %1 and %2 one at a time. The last three values go in through a single
        // arg call, so a percent sequence inside one of them is not taken for another placeholder.
        if (const auto pg = TestServers::postgres())
            return QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;"
                                  "User ID=%4;Password=%5;")
                .arg(pg->host)
                .arg(pg->port)
                .arg(pg->database, pg->user, pg->password);
        break;
    case Backend::MariaDb:
        // The port has its own key here, while the PostgreSQL string puts it after the host in
        // Data Source.
        if (const auto my = TestServers::mariaDb())
            return QStringLiteral("Provider=MariaDB;Data Source=%1;Port=%2;Initial Catalog=%3;"
                                  "User ID=%4;Password=%5;")
                .arg(my->host)
                .arg(my->port)
                .arg(my->database, my->user, my->password);
        break;
    }
    return {};
}

QString uniqueTable()
{
    // The process id keeps runs that share a server apart, and the counter keeps the tables of one
    // run apart: process 4711 gets tree_objs_4711_1, then tree_objs_4711_2. The name is all lower
    // case because PostgreSQL folds unquoted names that way and directAccess looks for the exact
    // text.
    static int n = 0;
    return QStringLiteral("tree_objs_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

SchemaRow columns(const QString &owner, const QString &name)
{
    // Owner and name are the result columns that fillCategory reads, not values to search for. An
    // empty owner means nodes without an owner prefix.
    return SchemaRow{owner, name, QString(), true};
}

} // namespace

// Lets addColumn and QFETCH carry a Backend in a QVariant. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Backend)

// Skips the current data row when its backend's server is absent.
#define SKIP_WITHOUT_SERVER(b)                                                                     \
    if ((b) == Backend::Postgres) {                                                                \
        DBE_REQUIRE_SERVER(pg, Postgres);                                                          \
    } else if ((b) == Backend::MariaDb) {                                                          \
        DBE_REQUIRE_SERVER(my, MariaDb);                                                           \
    }

class TestObjectTree : public QObject
{
    Q_OBJECT
private:
    // Shared by the data slots of queryRows and directAccess. It is a plain private method, since
    // Qt Test would run a private slot as a test.
    void backendRows()
    {
        QTest::addColumn<Backend>("backend");
        QTest::newRow("sqlite") << Backend::Sqlite;
        QTest::newRow("postgres") << Backend::Postgres;
        QTest::newRow("mariadb") << Backend::MariaDb;
    }
private slots:
    void codes_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("element");
        QTest::addColumn<QString>("kind");
        QTest::newRow("tables") << "Tables" << 173 << 65 << "table";
        // Zero is a real element code here, so it cannot serve as a mark for "no element".
        QTest::newRow("procedures") << "Procedures" << 169 << 0 << "procedure";
        QTest::newRow("views") << "Views" << 21 << 122 << "view";
        QTest::newRow("users") << "Users" << 85 << 150 << "user";
        QTest::newRow("package bodys") << "package bodys" << 168 << 79 << "package body";
        QTest::newRow("user defined") << "User defined" << 118 << 24 << "user-defined type";
        QTest::newRow("roles") << "Roles" << 170 << 137 << "role";
    }
    void codes()
    {
        QFETCH(QString, caption);
        QFETCH(int, category);
        QFETCH(int, element);
        QFETCH(QString, kind);
        const TreeCategorySpec *c = ObjectTree::categoryByCaption(caption);
        // Ends the test on a null result, before the pointer is used below.
        QVERIFY(c);
        QCOMPARE(c->categoryCode, category);
        QCOMPARE(c->elementCode, element);
        QCOMPARE(ObjectTree::kindName(ObjectTree::kindOfElement(element)), kind);
        // Every category caption of the tree is a category of the schema editor.
        QVERIFY(SchemaCategories::indexOf(c->caption) >= 0);
    }

    void buildOrderStartsWithTablesAndEndsWithRoles()
    {
        const auto &order = ObjectTree::buildOrder();
        QCOMPARE(order.front().caption, QString("Tables"));
        QCOMPARE(order[7].caption, QString("Procedures"));
        QCOMPARE(order.back().caption, QString("Roles"));
        // 173 is the category code of Tables, not an element code. The two sets of codes must not
        // be mixed up.
        QCOMPARE(ObjectTree::kindOfElement(173), ElementKind::Unknown);
    }

    void ruleNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rule");
        QTest::newRow("count") << "Table spaces (3)"
                               << "Table spaces";
        QTest::newRow("error") << "Package Bodys (Error)"
                               << "Package Bodys";
        // Only the last bracket group is removed: "A (b) (12)" keeps its "(b)".
        QTest::newRow("last bracket") << "A (b) (12)"
                                      << "A (b)";
        QTest::newRow("no bracket") << "MyProfile"
                                    << "MyProfile";
        // A bracket group counts only at the very end of the text.
        QTest::newRow("not at end") << "x (1) y"
                                    << "x (1) y";
    }
    void ruleNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, rule);
        QCOMPARE(ObjectTree::ruleNameFor(text), rule);
    }

    void categoryTexts()
    {
        QCOMPARE(ObjectTree::categoryText("Views", 0, false), QString("Views (0)"));
        QCOMPARE(ObjectTree::categoryText("Tables", 12, false), QString("Tables (12)"));
        // On an error the count of 3 is not shown; the error mark takes its place.
        QCOMPARE(ObjectTree::categoryText("Tables", 3, true), QString("Tables (Error)"));
    }

    void queryRows_data() { backendRows(); }
    void queryRows()
    {
        QFETCH(Backend, backend);
        SKIP_WITHOUT_SERVER(backend);
        TestEnv env;
        DbConnection db(connectionString(backend, env));
        db.open();
        const QString t = uniqueTable();
        db.execute("create table " + t
                   + " (id integer, owner_col varchar(20), obj_name varchar(20))");
        // Rows 1 and 2 are equal neighbours, row 4 repeats them after a different row, row 5 has
        // the same name under another owner, and row 6 has no owner.
        db.execute("insert into " + t
                   + " values (1,'a','x'),(2,'a','x'),(3,'a','y'),(4,'a','x'),(5,'b','x'),"
                     "(6,NULL,'z')");
        DbQuery qry(db);
        // The order by matters because only neighbouring equal nodes are merged; another row order
        // would give other nodes.
        const QString sql = "select owner_col, obj_name from " + t + " order by id";

        // Column names are matched without regard to case.
        CategoryFill withOwner
            = fillCategory(db, qry, "Tables", false, false, sql, columns("OWNER_COL", "Obj_Name"));
        QVERIFY2(!withOwner.failed, qPrintable(withOwner.error));
        // Six rows give five nodes. Rows 1 and 2 merge into one a.x, row 4 gives a.x again because
        // a.y stands between, and the NULL owner leaves just the dot before z.
        QCOMPARE(withOwner.nodes, QStringList({"a.x", "a.y", "a.x", "b.x", ".z"}));
        // names runs parallel to nodes and holds the bare name without the owner.
        QCOMPARE(withOwner.names, QStringList({"x", "y", "x", "x", "z"}));

        CategoryFill nameOnly
            = fillCategory(db, qry, "Tables", false, false, sql, columns("", "obj_name"));
        QVERIFY(!nameOnly.failed);
        // Without owners rows 4 and 5 are both x and now merge too, so x, x, y, x, x, z becomes x,
        // y, x, z.
        QCOMPARE(nameOnly.nodes, QStringList({"x", "y", "x", "z"}));

        // A query that finds no rows is a success with an empty list, not a failure. The condition
        // goes in front of the order by on a copy, as sql is const.
        CategoryFill none = fillCategory(db,
                                         qry,
                                         "Views",
                                         false,
                                         false,
                                         QString(sql).replace("order by", "where 1=0 order by"),
                                         columns("", "obj_name"));
        QVERIFY(!none.failed);
        QVERIFY(none.nodes.isEmpty());
        db.execute("drop table " + t);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("name");
        // A query of blanks alone counts as empty.
        QTest::newRow("empty query") << "  "
                                     << ""
                                     << "name";
        QTest::newRow("failing query") << "select name from no_such_table"
                                       << ""
                                       << "name";
        // The query itself runs; it fails because its result has no column called title.
        QTest::newRow("missing name column") << "select name from objs"
                                             << ""
                                             << "title";
        // The name column is required, unlike the owner column, which may be left empty.
        QTest::newRow("no name column given") << "select name from objs"
                                              << ""
                                              << "";
        QTest::newRow("missing owner column") << "select name from objs"
                                              << "owner"
                                              << "name";
        // Valid SQL that returns no result set is a failure as well, unlike a select that finds no
        // rows.
        QTest::newRow("statement without rows") << "delete from objs where 1=0"
                                                << ""
                                                << "name";
    }
    void failures()
    {
        QFETCH(QString, sql);
        QFETCH(QString, owner);
        QFETCH(QString, name);
        TestEnv env;
        DbConnection db(connectionString(Backend::Sqlite, env));
        db.open();
        db.execute("create table objs(name text)");
        db.execute("insert into objs values ('one')");
        DbQuery qry(db);
        const CategoryFill fill
            = fillCategory(db, qry, "Views", false, false, sql, columns(owner, name));
        // A failure comes back in the result, with a message and no nodes. The query must also be
        // closed, because the caller passes the same one in again for the next category.
        QVERIFY(fill.failed);
        QVERIFY(!fill.error.isEmpty());
        QVERIFY(fill.nodes.isEmpty());
        QVERIFY(!qry.isOpen());
        // The connection stays usable for the next category.
        const CategoryFill next = fillCategory(
            db, qry, "Views", false, false, "select name from objs", columns("", "name"));
        QCOMPARE(next.nodes, QStringList{"one"});
    }

    void macrosArePreparedBeforeTheQueryRuns()
    {
        TestEnv env;
        DbConnection db(connectionString(Backend::Sqlite, env));
        db.open();
        db.execute("create table objs(name text)");
        db.execute("insert into objs values ('one'), ('two')");
        DbQuery qry(db);
        QString seen;
        // The last argument is called with the raw query text and returns the text to run. Without
        // it SQLite would get %table% as it stands and reject the statement.
        const CategoryFill fill = fillCategory(db,
                                               qry,
                                               "Tables",
                                               false,
                                               false,
                                               "select name from %table% where name <> 'two'",
                                               columns("", "name"),
                                               [&seen](const QString &s) {
                                                   seen = s;
                                                   return QString(s).replace("%table%", "objs");
                                               });
        QCOMPARE(seen, QString("select name from %table% where name <> 'two'"));
        QCOMPARE(fill.nodes, QStringList{"one"});
    }

    void directAccess_data() { backendRows(); }
    void directAccess()
    {
        QFETCH(Backend, backend);
        SKIP_WITHOUT_SERVER(backend);
        TestEnv env;
        DbConnection db(connectionString(backend, env));
        db.open();
        const QString t = uniqueTable();
        db.execute("create table " + t + " (id integer)");
        DbQuery qry(db);
        // The query is not used: an empty one does not fail.
        const CategoryFill tables
            = fillCategory(db, qry, "Tables", true, false, QString(), SchemaRow{});
        QVERIFY2(!tables.failed, qPrintable(tables.error));
        // Tests for membership only, since a server may hold other tables besides this one.
        QVERIFY(tables.nodes.contains(t));
        // Direct access adds no owner prefix, so both lists are equal.
        QCOMPARE(tables.names, tables.nodes);
        const CategoryFill procedures
            = fillCategory(db, qry, "Procedures", true, false, QString(), SchemaRow{});
        QVERIFY2(!procedures.failed, qPrintable(procedures.error));
        // The table must not turn up under another category.
        QVERIFY(!procedures.nodes.contains(t));
        db.execute("drop table " + t);
    }

    void directAccessWithSystemTables()
    {
        TestEnv env;
        DbConnection db(connectionString(Backend::Sqlite, env));
        db.open();
        db.execute("create table mine(id integer)");
        DbQuery qry(db);
        // The two calls differ only in the fifth argument, which adds the system tables to the
        // user's own.
        const auto user = fillCategory(db, qry, "Tables", true, false, {}, {});
        const auto all = fillCategory(db, qry, "Tables", true, true, {}, {});
        // The exact list shows that sqlite_master, SQLite's own schema table, is left out when the
        // flag is false.
        QCOMPARE(user.nodes, QStringList{"mine"});
        QVERIFY(all.nodes.contains("sqlite_master"));
        QVERIFY(all.nodes.contains("mine"));
    }

    void closedConnectionFails()
    {
        TestEnv env;
        DbConnection db(connectionString(Backend::Sqlite, env));
        // The connection is deliberately never opened. Direct access and the query path must both
        // report failure in the result.
        DbQuery qry(db);
        QVERIFY(fillCategory(db, qry, "Tables", true, false, {}, {}).failed);
        // This select needs no table and does have column n, so the closed connection is the only
        // reason left for it to fail.
        QVERIFY(
            fillCategory(db, qry, "Views", false, false, "select 1 as n", columns("", "n")).failed);
    }
};

// None of these tests needs a GUI, so a QCoreApplication is enough; uniqueTable takes the process
// id from it.
QTEST_GUILESS_MAIN(TestObjectTree)
#include "tst_objecttree.moc"
