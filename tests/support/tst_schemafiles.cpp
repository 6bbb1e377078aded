// The schema files the program ships: their format, and their queries run on real databases.
#include "TestServers.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "support/Errors.h"
#include "support/ShippedFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QtTest>

namespace {

using Schema = QHash<QString, QString>; // lower-cased key → value, of the section [Schema]

// The fourteen category key prefixes, in the order of the schema editor.
const QStringList &prefixes()
{
    // Case matters here: the open lists in format_data() are compared with these texts exactly,
    // while key() lower-cases them for lookups.
    static const QStringList list{"Function",
                                  "Table",
                                  "Tablespace",
                                  "Trigger",
                                  "Package",
                                  "packagebd",
                                  "Procedure",
                                  "User",
                                  "View",
                                  "index",
                                  "Synonym",
                                  "Role",
                                  "Sequence",
                                  "Source"};
    return list;
}

// The categories whose source text the program shows by narrowing the query with
// " AND <name column>='<object>'".
const QStringList &sourceShown()
{
    // A category listed here gets extra checks where its schema names a source column: format()
    // refuses a final ORDER BY, and liveQueries() runs the narrowed query if it expects an object
    // of that category.
    static const QStringList list{
        "View", "Procedure", "Function", "Trigger", "Package", "packagebd", "Source"};
    return list;
}

// The macros a query may hold (replaced before it runs).
const QStringList &knownMacros()
{
    // Names without their percent signs, in lower case, as the pattern in format() captures them.
    // prepare() fills in five of them.
    static const QStringList list{"version",
                                  "author",
                                  "datetime",
                                  "date",
                                  "time",
                                  "table",
                                  "tablename",
                                  "tableowner",
                                  "tablespace",
                                  "username",
                                  "password",
                                  "passwordphase",
                                  "database",
                                  "provider"};
    return list;
}

QString shippedDir()
{
    // The search starts from the folder of the running test program, which needs the application
    // object to exist. Callers join a file name with a plain +, so the result has to end in a
    // separator.
    return ShippedFiles::locateDataFolder(QCoreApplication::applicationDirPath());
}

// A plain INI reading: "[section]" lines, "key=value" lines, names without regard to case.
Schema readSchema(const QString &fileName, bool *ok)
{
    // A file that cannot be opened gives an empty schema and sets *ok to false, so callers check
    // ok before they look at a key.
    Schema schema;
    QFile f(shippedDir() + fileName);
    *ok = f.open(QIODevice::ReadOnly | QIODevice::Text);
    QString section;
    while (*ok && !f.atEnd()) {
        // Trimming also drops the line end, which would otherwise hide the closing bracket of a
        // section line.
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            // Cuts off both brackets: "[Schema]" has 8 characters, so 6 are taken from position 1,
            // giving "schema". Keys of other sections are passed over.
            section = line.mid(1, line.size() - 2).toLower();
        } else if (section == "schema" && line.contains('=')) {
            // Splits at the first equals sign, so a query keeps its own: "Table_sql=SELECT a FROM
            // b WHERE c=1" gives the key "table_sql" and the value "SELECT a FROM b WHERE c=1". If
            // a key occurs twice, the last value stays.
            const qsizetype eq = line.indexOf('=');
            schema.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
        }
    }
    return schema;
}

QString key(const QString &prefix, const char *suffix)
{
    // Gives the same lower case that readSchema() stores: "Table" and "sql" become "table_sql". A
    // lookup with a capital letter in it would find nothing.
    return (prefix + QLatin1Char('_') + QLatin1String(suffix)).toLower();
}

// The session values the tree puts in place of the macros.
struct Session
{
    QString user;
    QString password;
    QString database;
    QString provider;
};

// Replaces the session macros as the object tree does before it runs a query: "%username%",
// "%password%" ("Len : " and the length), "%passwordphase%", "%database%", "%provider%".
QString prepare(QString sql, const Session &s)
{
    sql.replace("%username%", s.user);
    // A password of six characters becomes "Len : 6". The search text ends in a percent sign, so
    // it does not hit the front of "%passwordphase%".
    sql.replace("%password%", "Len : " + QString::number(s.password.size()));
    sql.replace("%passwordphase%", s.password);
    sql.replace("%database%", s.database);
    sql.replace("%provider%", s.provider);
    return sql;
}

enum class Db { Sqlite, Postgres, MariaDb };

// The session values must describe the same login as the connection string, because they are put
// into queries sent over that connection.
struct LiveDb
{
    QString connectionString;
    Session session;
};

} // namespace

// Makes the enum a type that a test data column can carry. The macro has to stand outside the
// namespace.
Q_DECLARE_METATYPE(Db)

class TestSchemaFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the function ending in _data first and then runs its partner once for each
    // row, so column names and types must agree between the two.
    void format_data();
    void format();
    void liveQueries_data();
    void liveQueries();

private:
    std::optional<LiveDb> liveDb(Db db, const QTemporaryDir &dir);
};

void TestSchemaFiles::format_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<bool>("direct"); // TableDirect and ProcDirect
    // The categories whose open key must be 1; for the rest it must be 0 and the query empty.
    QTest::addColumn<QStringList>("open");

    const QStringList all = prefixes();
    QTest::newRow("SQLite") << "SQLite.scm"
                            << ";" << false
                            << QStringList{"Function", "Table", "Trigger", "View", "index"};
    QTest::newRow("PostgreSQL") << "PostgreSQL.scm"
                                << ";" << false
                                << QStringList{"Function",
                                               "Table",
                                               "Tablespace",
                                               "Trigger",
                                               "Procedure",
                                               "User",
                                               "View",
                                               "index",
                                               "Role",
                                               "Sequence",
                                               "Source"};
    QTest::newRow("MySQL") << "MySQL.scm"
                           << ";" << false
                           << QStringList{"Function",
                                          "Table",
                                          "Tablespace",
                                          "Trigger",
                                          "Procedure",
                                          "User",
                                          "View",
                                          "index",
                                          "Role",
                                          "Sequence"};
    QTest::newRow("Firebird") << "Firebird.scm"
                              << ";" << false
                              << QStringList{"Function",
                                             "Table",
                                             "Trigger",
                                             "Package",
                                             "packagebd",
                                             "Procedure",
                                             "User",
                                             "View",
                                             "index",
                                             "Role",
                                             "Sequence",
                                             "Source"};
    // The one row that expects all fourteen categories to be open.
    QTest::newRow("Oracle") << "ORACUSTOM.scm"
                            << ";" << false << all;
    QTest::newRow("SQL Server") << "MSSQL.scm"
                                << "go" << false
                                << QStringList{"Function",
                                               "Table",
                                               "Tablespace",
                                               "Trigger",
                                               "Procedure",
                                               "User",
                                               "View",
                                               "index",
                                               "Synonym",
                                               "Role",
                                               "Sequence",
                                               "Source"};
    // The one row with direct set, so tabledirect and procdirect must be 1 here and 0 in the other
    // files.
    QTest::newRow("Access") << "MSACCESS2003.scm"
                            << ";" << true << QStringList{"Table", "Procedure", "View"};
}

void TestSchemaFiles::format()
{
    QFETCH(QString, file);
    QFETCH(QString, delimiter);
    QFETCH(bool, direct);
    QFETCH(QStringList, open);

    bool ok = false;
    const Schema schema = readSchema(file, &ok);
    QVERIFY2(ok, qPrintable(shippedDir() + file));
    QCOMPARE(schema.value("delimiter"), delimiter);
    QVERIFY(!schema.value("description").isEmpty());
    QCOMPARE(schema.value("tabledirect"), direct ? QString("1") : QString("0"));
    QCOMPARE(schema.value("procdirect"), direct ? QString("1") : QString("0"));
    QCOMPARE(schema.value("systables"), QString("0"));
    // Besides the five keys of every category, a category may name the column of its objects'
    // columns ("Table_columns").
    qsizetype listsColumns = 0;
    for (const QString &prefix : prefixes()) {
        if (schema.contains(key(prefix, "columns"))) {
            // The key is optional, but one that is present must have a value. It is counted for
            // the total below.
            QVERIFY2(!schema.value(key(prefix, "columns")).isEmpty(), qPrintable(prefix));
            ++listsColumns;
        }
    }
    // An exact count, so a stray or misspelt key fails here. The first 5 are the general keys
    // checked above; with two categories that name a columns key, the file must hold 5 + 5 * 14 +
    // 2 = 77.
    QCOMPARE(schema.size(), 5 + 5 * prefixes().size() + listsColumns);

    // Takes lower-case letters between two percent signs. A LIKE pattern such as '%abc%' therefore
    // counts as a macro and fails the check below, while '%ABC%' does not.
    static const QRegularExpression macro("%([a-z]+)%");
    // Finds an ORDER BY with no closing bracket after it. "SELECT a FROM b ORDER BY a" matches; in
    // "(SELECT a FROM b ORDER BY a) c" a bracket follows, so the ordering of a subquery is let
    // through.
    static const QRegularExpression finalOrder("\\border\\s+by\\b[^)]*$",
                                               QRegularExpression::CaseInsensitiveOption);
    for (const QString &prefix : prefixes()) {
        // Asks for the key itself, not for a value, since a value may be empty, as the query of a
        // closed category is.
        for (const char *suffix : {"owner", "name", "source", "sql", "open"})
            QVERIFY2(schema.contains(key(prefix, suffix)),
                     qPrintable(prefix + "_" + suffix + " missing"));
        const bool isOpen = schema.value(key(prefix, "open")) == "1";
        QVERIFY2(isOpen || schema.value(key(prefix, "open")) == "0", qPrintable(prefix));
        QCOMPARE(isOpen, open.contains(prefix));
        const QString sql = schema.value(key(prefix, "sql"));
        // A closed category ends here, as it has no query text for the checks below.
        if (!isOpen) {
            QVERIFY2(sql.isEmpty(), qPrintable(prefix + " is closed but has a query"));
            continue;
        }
        QVERIFY2(sql.startsWith("SELECT "), qPrintable(prefix + ": " + sql));
        QVERIFY2(!schema.value(key(prefix, "name")).isEmpty(), qPrintable(prefix));
        for (const auto &m : macro.globalMatch(sql))
            QVERIFY2(knownMacros().contains(m.captured(1)), qPrintable(prefix + ": " + sql));
        // The source of these categories is read by narrowing the query to one object.
        if (sourceShown().contains(prefix) && !schema.value(key(prefix, "source")).isEmpty())
            QVERIFY2(!finalOrder.match(sql).hasMatch(),
                     qPrintable(prefix + " ends with ORDER BY: " + sql));
    }
}

// Answers how to reach the database, or std::nullopt if its test server is absent. The SQLite file
// lies in dir, so dir must outlive the connection.
std::optional<LiveDb> TestSchemaFiles::liveDb(Db db, const QTemporaryDir &dir)
{
    switch (db) {
    case Db::Sqlite:
        return LiveDb{QStringLiteral("Provider=SQLite;Data Source=\"%1\";Mode=Create;")
                          .arg(dir.filePath("schema test.db")),
                      {"", "", dir.filePath("schema test.db"), "SQLite"}};
    case Db::Postgres:
        // The port is a number and needs its own arg() call. The last three texts go in with a
        // single call, so a percent sign followed by a digit in a password is not taken for a
        // placeholder.
        if (const auto pg = TestServers::postgres())
            return LiveDb{QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial "
                                         "Catalog=%3;User ID=%4;Password=%5;")
                              .arg(pg->host)
                              .arg(pg->port)
                              .arg(pg->database, pg->user, pg->password),
                          {pg->user, pg->password, pg->database, "PostgreSQL"}};
        return std::nullopt;
    case Db::MariaDb:
        if (const auto my = TestServers::mariaDb())
            return LiveDb{QStringLiteral("Provider=MariaDB;Data Source=%1;Port=%2;Initial "
                                         "Catalog=%3;User ID=%4;Password=%5;")
                              .arg(my->host)
                              .arg(my->port)
                              .arg(my->database, my->user, my->password),
                          {my->user, my->password, my->database, "MariaDB"}};
        return std::nullopt;
    }
    // Reached only by a value outside the enum, since each case returns.
    return std::nullopt;
}

void TestSchemaFiles::liveQueries_data()
{
    QTest::addColumn<Db>("db");
    QTest::addColumn<QString>("file");
    // Three of the seven files from format_data() are run live; the MySQL file is run on MariaDB.
    QTest::newRow("sqlite") << Db::Sqlite << "SQLite.scm";
    QTest::newRow("postgres") << Db::Postgres << "PostgreSQL.scm";
    QTest::newRow("mariadb") << Db::MariaDb << "MySQL.scm";
}

void TestSchemaFiles::liveQueries()
{
    QFETCH(Db, db);
    QFETCH(QString, file);
    // The skip works by returning from the function it stands in, so it is done here and not in
    // liveDb(), which looks the server up again.
    if (db == Db::Postgres) {
        DBE_REQUIRE_SERVER(pg, Postgres);
    } else if (db == Db::MariaDb) {
        DBE_REQUIRE_SERVER(my, MariaDb);
    }
    // Declared before the connection and so destroyed after it: the database file is closed by the
    // time its folder is removed.
    QTemporaryDir dir;
    const auto live = liveDb(db, dir);
    QVERIFY(live);

    // One object of each kind the database has; names of their own on the shared servers.
    const QString stem = QStringLiteral("dbe_sf%1").arg(QCoreApplication::applicationPid());
    // With process id 4711 the table is "dbe_sf4711_t", so test runs going on side by side on one
    // server do not meet.
    const QString t = stem + "_t";
    QStringList setup, cleanup;
    // A multi-hash, because a category can expect several nodes, as "index" does on the two
    // servers.
    QMultiHash<QString, QString> expected; // category prefix → node text that must be listed
    switch (db) {
    case Db::Sqlite:
        // No cleanup list is needed, as the database file goes away with the temporary folder.
        setup = {"CREATE TABLE " + t + " (id INTEGER PRIMARY KEY, v TEXT)",
                 "CREATE VIEW " + stem + "_v AS SELECT id FROM " + t,
                 "CREATE INDEX " + stem + "_i ON " + t + " (v)",
                 "CREATE TRIGGER " + stem + "_tr AFTER INSERT ON " + t + " BEGIN UPDATE " + t
                     + " SET v = 'x' WHERE id = NEW.id; END"};
        // SQLite has no SQL statement that creates a function, so a built-in one is expected.
        expected = {{"Table", t},
                    {"View", stem + "_v"},
                    {"index", stem + "_i"},
                    {"Trigger", stem + "_tr"},
                    {"Function", "upper"}};
        break;
    case Db::Postgres: {
        // Everything made here lives in a schema of its own, and this prefix gives node texts such
        // as "dbe_sf4711.t". The index is created without it, since PostgreSQL puts an index in
        // the schema of its table.
        const QString s = stem + ".";
        setup = {"CREATE SCHEMA " + stem,
                 "CREATE TABLE " + s + "t (id int PRIMARY KEY, v text)",
                 "CREATE VIEW " + s + "v AS SELECT id FROM " + s + "t",
                 "CREATE INDEX i ON " + s + "t (v)",
                 "CREATE SEQUENCE " + s + "s",
                 "CREATE FUNCTION " + s + "f(a int) RETURNS int LANGUAGE sql AS 'SELECT a + 1'",
                 "CREATE FUNCTION " + s
                     + "tf() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END'",
                 "CREATE PROCEDURE " + s + "p() LANGUAGE sql AS 'SELECT 1'",
                 "CREATE TRIGGER " + stem + "_tr BEFORE INSERT ON " + s
                     + "t FOR EACH ROW EXECUTE FUNCTION " + s + "tf()",
                 "CREATE TYPE " + s + "mood AS ENUM ('ok', 'sad')"};
        // CASCADE takes all the objects in the schema along, so one statement is enough.
        cleanup = {"DROP SCHEMA " + stem + " CASCADE"};
        // "t_pkey" is the name PostgreSQL gives the primary key's index, and pg_default is a
        // tablespace that every server has. The trigger is expected by its bare name, without the
        // schema.
        expected = {{"Table", s + "t"},
                    {"View", s + "v"},
                    {"index", s + "i"},
                    {"index", s + "t_pkey"},
                    {"Sequence", s + "s"},
                    {"Function", s + "f"},
                    {"Procedure", s + "p"},
                    {"Trigger", stem + "_tr"},
                    {"Source", s + "mood"},
                    {"User", live->session.user},
                    {"Tablespace", "pg_default"}};
        break;
    }
    case Db::MariaDb:
        setup = {"CREATE TABLE " + t + " (id int PRIMARY KEY, v varchar(20))",
                 "CREATE VIEW " + stem + "_v AS SELECT id FROM " + t,
                 "CREATE INDEX " + stem + "_i ON " + t + " (v)",
                 "CREATE SEQUENCE " + stem + "_s",
                 "CREATE FUNCTION " + stem + "_f(a int) RETURNS int DETERMINISTIC RETURN a + 1",
                 "CREATE PROCEDURE " + stem + "_p(IN a int, OUT b int) SET b = a",
                 "CREATE TRIGGER " + stem + "_tr BEFORE INSERT ON " + t
                     + " FOR EACH ROW SET NEW.v = 'x'"};
        // The index and the trigger are dropped along with their table, so they need no
        // statements.
        cleanup = {"DROP VIEW IF EXISTS " + stem + "_v",
                   "DROP TABLE IF EXISTS " + t,
                   "DROP SEQUENCE IF EXISTS " + stem + "_s",
                   "DROP FUNCTION IF EXISTS " + stem + "_f",
                   "DROP PROCEDURE IF EXISTS " + stem + "_p"};
        // Indexes are listed with their table in front, and MariaDB calls the primary key's index
        // PRIMARY. The user text stops after the @ because the host part depends on the server.
        expected = {{"Table", t},
                    {"View", stem + "_v"},
                    {"index", t + "." + stem + "_i"},
                    {"index", t + ".PRIMARY"},
                    {"Sequence", stem + "_s"},
                    {"Function", stem + "_f"},
                    {"Procedure", stem + "_p"},
                    {"Trigger", stem + "_tr"},
                    {"User", "'" + live->session.user + "'@"}};
        break;
    }

    DbConnection conn(live->connectionString);
    conn.open();
    // Errors are swallowed one statement at a time, so a failed drop does not keep the later ones
    // from running. On PostgreSQL the first call normally fails, as the schema is not there yet.
    // Nothing may escape either, because the guard below runs this from a destructor.
    const auto runCleanup = [&conn, &cleanup] {
        for (const QString &sql : cleanup) {
            try {
                conn.execute(sql);
            } catch (const AppError &) {
            }
        }
    };
    // Clears what an earlier run with the same process id may have left, which would make the
    // CREATE statements fail.
    runCleanup();
    // Set before the first CREATE, so a failed check that returns early still cleans up. It is
    // declared after conn and therefore runs while the connection still exists.
    const auto guard = qScopeGuard(runCleanup);
    for (const QString &sql : setup)
        conn.execute(sql);

    bool ok = false;
    const Schema schema = readSchema(file, &ok);
    QVERIFY(ok);
    // Counted so that a schema with too few open categories cannot pass by skipping the loop body.
    int categories = 0;
    for (const QString &prefix : prefixes()) {
        if (schema.value(key(prefix, "open")) != "1")
            continue;
        ++categories;
        const QString sql = prepare(schema.value(key(prefix, "sql")), live->session);
        const QString owner = schema.value(key(prefix, "owner"));
        const QString name = schema.value(key(prefix, "name"));
        const QString source = schema.value(key(prefix, "source"));

        DbQuery q(conn, sql);
        try {
            q.open();
        } catch (const AppError &e) {
            QFAIL(qPrintable(prefix + ": " + e.message() + "\n" + sql));
        }
        // A column name may be empty, but one that is given must be in the result, because the
        // rows are read by these names below.
        for (const QString &column : {owner, name, source})
            QVERIFY2(
                column.isEmpty() || q.indexOf(column) >= 0,
                qPrintable(prefix + ": no column " + column + " in " + q.fieldNames().join(", ")));
        // The node texts the tree makes: owner + "." + name, or the name alone.
        QStringList nodes;
        // With an owner "dbe_sf4711" and a name "t" the node is "dbe_sf4711.t"; with no owner
        // column it is the name as it stands.
        for (; !q.eof(); q.next()) {
            const QString n = q.fieldByName(name).text();
            nodes << (owner.isEmpty() ? n : q.fieldByName(owner).text() + "." + n);
        }
        for (const QString &want : expected.values(prefix)) {
            // Users are matched by part of the text, because MariaDB's expected text lacks the
            // host; the other categories must match in full.
            const bool found
                = prefix == "User" ? nodes.filter(want).size() > 0 : nodes.contains(want);
            QVERIFY2(found, qPrintable(prefix + ": " + want + " not in " + nodes.join(", ")));
        }

        // The source is read by narrowing the query to the one object.
        if (!sourceShown().contains(prefix) || source.isEmpty() || !expected.contains(prefix))
            continue;
        // The categories that get this far expect one object each, so value() has no choice to
        // make between several.
        const QString object = expected.value(prefix);
        // The condition is added to the end of the text, so the query has to finish inside its
        // WHERE clause. For a view on SQLite the addition ends in ='dbe_sf4711_v'.
        DbQuery one(conn, sql + " AND " + name + "='" + object + "'");
        try {
            one.open();
        } catch (const AppError &e) {
            QFAIL(qPrintable(prefix + " narrowed: " + e.message() + "\n" + one.sql()));
        }
        QVERIFY2(!one.eof(), qPrintable(prefix + " narrowed to " + object + " is empty"));
        // The name column must hold the whole node text, including any schema in front, since the
        // narrowing compares that column alone.
        QCOMPARE(one.fieldByName(name).text(), object);
        const QString text = one.fieldByName(source).text();
        // Keeps what follows the last dot: "dbe_sf4711.f" gives "f". Without a dot lastIndexOf()
        // answers -1, so the text is taken from position 0, which is all of it.
        const QString bare = object.mid(object.lastIndexOf('.') + 1);
        QVERIFY2(text.contains(bare, Qt::CaseInsensitive), qPrintable(prefix + " source: " + text));
        // Narrowing must leave one row; a second one would make the source ambiguous.
        QVERIFY(!one.next());
    }
    // Five is the number of open categories that format_data() lists for SQLite, the fewest of the
    // three live files.
    QVERIFY(categories >= 5);
}

QTEST_GUILESS_MAIN(TestSchemaFiles)
#include "tst_schemafiles.moc"
