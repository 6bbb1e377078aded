/*
 * Pins down the exact text that the generators and the name quoting produce, mostly without a
 * database. Value literals, quoted names, table references and row conditions are checked from
 * data tables, and whole scripts are put together from fields built by hand. Quoting needs only an
 * unconnected Qt driver object, or none at all. Row limits are read through a test configuration,
 * and only the row count opens a real SQLite file, where oddly named tables show that a name
 * cannot break out of its quotes.
 */
#include "TestEnv.h"
#include "connections/Database.h"
#include "connections/SqlNames.h"
#include "support/Errors.h"
#include "tables/Generators.h"
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QtTest>

// Lets the enum travel in a QVariant, which QTest data columns and QFETCH need.
Q_DECLARE_METATYPE(FieldKind)

namespace {
DbColumn column(const QString &name, FieldKind kind)
{
    DbColumn c;
    c.name = c.displayName = name;
    c.kind = kind;
    return c;
}

// A driver of the Qt SQL plug-in `name`, not connected: enough for its identifier quoting.
struct Driver
{
    // The connection has a name of its own, so the default connection stays untouched. As that
    // name is fixed, only one Driver may be alive at a time. Without the plug-in db stays invalid
    // and driver() returns null.
    explicit Driver(const QString &name)
    {
        if (QSqlDatabase::isDriverAvailable(name))
            db = QSqlDatabase::addDatabase(name, QStringLiteral("quoting"));
    }
    ~Driver()
    {
        // Validity is noted first, because the next line clears db. Qt wants no QSqlDatabase
        // object still holding the connection when it is removed, hence the empty assignment
        // before removeDatabase.
        const bool added = db.isValid();
        db = QSqlDatabase();
        if (added)
            QSqlDatabase::removeDatabase(QStringLiteral("quoting"));
    }
    // The pointer belongs to db and must not outlive this object.
    const QSqlDriver *driver() const { return db.isValid() ? db.driver() : nullptr; }
    QSqlDatabase db;
};
} // namespace

class TestGenerators : public QObject
{
    Q_OBJECT
private slots:
    void valueLiteral_data()
    {
        // Values are streamed into each row in the order the columns are added here, and fetched
        // again by these names.
        QTest::addColumn<FieldKind>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        // A null value becomes the bare word NULL whatever the column's kind.
        QTest::newRow("null integer") << FieldKind::Integer << QVariant() << "NULL";
        QTest::newRow("null text") << FieldKind::String << QVariant() << "NULL";
        QTest::newRow("integer") << FieldKind::Integer << QVariant(42) << "42";
        // Too large for 32 bits, so the value is built as qint64.
        QTest::newRow("negative large")
            << FieldKind::LargeInt << QVariant(qint64(-9000000000)) << "-9000000000";
        QTest::newRow("float") << FieldKind::Float << QVariant(1.5) << "1.5";
        // Every digit needed to read the same number back, no more.
        QTest::newRow("float, exact")
            << FieldKind::Float << QVariant(0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("float, shortest") << FieldKind::Float << QVariant(0.1) << "0.1";
        QTest::newRow("text") << FieldKind::String << QVariant("x") << "'x'";
        QTest::newRow("empty text") << FieldKind::String << QVariant("") << "''";
        QTest::newRow("quote doubled") << FieldKind::String << QVariant("O'Brien") << "'O''Brien'";
        // Only the quote inside the text is doubled, which keeps the rest, semicolon and comment
        // marks included, within the literal.
        QTest::newRow("statement cannot escape")
            << FieldKind::Memo << QVariant("x'); drop table t; --") << "'x''); drop table t; --'";
        QTest::newRow("number as text kind") << FieldKind::String << QVariant("12") << "'12'";
        // SQLite keeps a text in an INTEGER column: the value decides, not the column.
        QTest::newRow("text in an integer column")
            << FieldKind::Integer << QVariant("1 or 1=1") << "'1 or 1=1'";
        QTest::newRow("number text in an integer column")
            << FieldKind::Integer << QVariant("7") << "'7'";
        // The reverse case: a number stays unquoted although the column holds text.
        QTest::newRow("integer in a text column") << FieldKind::String << QVariant(7) << "7";
        QTest::newRow("date") << FieldKind::Date << QVariant(QDate(2024, 1, 2)) << "'2024-01-02'";
        QTest::newRow("boolean") << FieldKind::Boolean << QVariant(true) << "TRUE";
        QTest::newRow("boolean false") << FieldKind::Boolean << QVariant(false) << "FALSE";
    }
    void valueLiteral()
    {
        QFETCH(FieldKind, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        const DbColumn c = column("c", kind);
        const DbField field(c, value);
        QCOMPARE(TableScripts::valueLiteral(field), literal);
        // OneFieldInfo appends to the text it is given, and its flag says whether this is the
        // first value. For 42 the text grows from "(" to "(42" and then to "(42,42", with the
        // comma written before the second value.
        QString result = "(";
        TableScripts::OneFieldInfo(field, result, true);
        TableScripts::OneFieldInfo(field, result, false);
        QCOMPARE(result, "(" + literal + "," + literal);
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        // Without a driver, names get the standard double quotes.
        QTest::newRow("no driver") << ""
                                   << "t"
                                   << "\"t\"";
        QTest::newRow("sqlite plain") << "QSQLITE"
                                      << "t"
                                      << "\"t\"";
        QTest::newRow("blank") << "QSQLITE"
                               << "my table"
                               << "\"my table\"";
        // The dot separates parts and each part is quoted by itself, so the blank ends up inside
        // the second pair.
        QTest::newRow("schema and table") << "QPSQL"
                                          << "s.t x"
                                          << "\"s\".\"t x\"";
        // A name that starts and ends with a quote is a name with quotes in it.
        QTest::newRow("looks quoted") << "QSQLITE"
                                      << "\"My T\""
                                      << "\"\"\"My T\"\"\"";
        QTest::newRow("hostile") << "QPSQL"
                                 << "\"x\"; drop table y; --\""
                                 << "\"\"\"x\"\"; drop table y; --\"\"\"";
        QTest::newRow("inner quote") << "QSQLITE"
                                     << "a\"b"
                                     << "\"a\"\"b\"";
        QTest::newRow("empty") << "QSQLITE"
                               << ""
                               << "\"\"";
        // The quote character comes from the driver: the name is split at the dot, and the
        // backtick within the first part is doubled.
        QTest::newRow("mysql backticks") << "QMYSQL"
                                         << "a`b.c"
                                         << "`a``b`.`c`";
    }
    void quoting()
    {
        QFETCH(QString, driver);
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        // Only a named driver that is not installed skips the row. Otherwise the null driver would
        // fall back to double quotes and the MySQL row would fail for the wrong reason.
        if (!driver.isEmpty() && !QSqlDatabase::isDriverAvailable(driver))
            QSKIP("Qt SQL driver not installed");
        Driver d(driver);
        QCOMPARE(SqlNames::quoteName(name, d.driver()), quoted);
        // Both functions have to follow the same quoting rules, so they share the expected text.
        QCOMPARE(TableScripts::quotedTableName(name, d.driver()), quoted);
    }

    void tableReference_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("reference");
        QTest::newRow("plain") << "t"
                               << ""
                               << "\"t\"";
        QTest::newRow("schema") << "t"
                                << "s"
                                << "\"s\".\"t\"";
        QTest::newRow("schema, blank") << "t x"
                                       << "s"
                                       << "\"s\".\"t x\"";
        // With no schema given, a dot in the table name still separates schema from table.
        QTest::newRow("dotted name") << "public.t"
                                     << ""
                                     << "\"public\".\"t\"";
        QTest::newRow("looks quoted") << "\"T\""
                                      << ""
                                      << "\"\"\"T\"\"\"";
    }
    void tableReference()
    {
        QFETCH(QString, table);
        QFETCH(QString, schema);
        // No skip is needed here, since a null driver writes the same double quotes as SQLite.
        Driver d("QSQLITE");
        QTEST(TableScripts::tableReference(table, schema, d.driver()), "reference");
    }

    void scripts()
    {
        const DbColumn a = column("A", FieldKind::Integer);
        const DbColumn b = column("B", FieldKind::Integer);
        const DbColumn c = column("C", FieldKind::String);
        const QStringList names{"A", "B", "C"};
        const QList<DbField> row{{a, 1}, {b, QVariant()}, {c, "x"}};
        // The comparison is exact, down to the two blanks after Select.
        QCOMPARE(TableScripts::selectScript("T", {"A", "B"}, false, nullptr),
                 "Select  \"A\", \"B\" from \"T\";");
        QCOMPARE(TableScripts::selectScript("T", {"A", "B"}, true, nullptr),
                 "Select * from \"T\";");
        // An empty column list selects everything, even though the flag asks for named columns.
        QCOMPARE(TableScripts::selectScript("s.T", {}, false, nullptr),
                 "Select * from \"s\".\"T\";");
        QCOMPARE(TableScripts::insertScript("T", names, row, nullptr),
                 "INSERT INTO \"T\" ( \"A\", \"B\", \"C\") VALUES (1,NULL,'x');");
        QCOMPARE(TableScripts::insertScript("T", names, {{a, 7}, {b, 2}, {c, "it's"}}, nullptr),
                 "INSERT INTO \"T\" ( \"A\", \"B\", \"C\") VALUES (7,2,'it''s');");
        // The pointed-to field fills SET, while the condition takes its value from the row: key A
        // holds 1.
        QCOMPARE(TableScripts::updateScript("T", &row.at(2), row, {"A"}, nullptr),
                 "UPDATE \"T\" SET \"C\" = 'x' WHERE \"A\" = 1;");
        // With no field, both sides of the equals sign in SET stay blank, but the condition is
        // still written.
        QCOMPARE(TableScripts::updateScript("T", nullptr, row, {"A"}, nullptr),
                 "UPDATE \"T\" SET  =  WHERE \"A\" = 1;");
        QCOMPARE(TableScripts::deleteScript("T", row, {"A"}, nullptr),
                 "Delete from \"T\" WHERE \"A\" = 1;");
        // Without a row there is no condition, and the text does not run as it stands.
        QCOMPARE(TableScripts::deleteScript("T", {}, {"A"}, nullptr), "Delete from \"T\" WHERE ;");
    }

    void rowCondition_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("condition");
        QTest::newRow("primary key") << QStringList{"id"} << "\"id\" = 5";
        QTest::newRow("key of two columns")
            << QStringList{"id", "name"} << "\"id\" = 5 AND \"name\" = 'a''b'";
        // The condition uses the column's own spelling, id, and not the key's ID.
        QTest::newRow("key names compare without case") << QStringList{"ID"} << "\"id\" = 5";
        QTest::newRow("no key: every column but the binary ones")
            << QStringList() << "\"id\" = 5 AND \"name\" = 'a''b' AND \"note\" IS NULL";
    }
    void rowCondition()
    {
        QFETCH(QStringList, keys);
        const DbColumn id = column("id", FieldKind::Integer);
        const DbColumn name = column("name", FieldKind::String);
        const DbColumn note = column("note", FieldKind::Memo);
        const DbColumn data = column("data", FieldKind::Blob);
        // The null note must come out as IS NULL, because a comparison with = NULL is never true
        // in SQL. The blob is there to be left out when no key is given.
        const QList<DbField> row{
            {id, 5}, {name, "a'b"}, {note, QVariant()}, {data, QByteArray("\x01\x02", 2)}};
        QTEST(TableScripts::rowCondition(row, keys, nullptr), "condition");
    }

    void rowLimit_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("limit");
        QTest::newRow("default") << QString() << 10000;
        QTest::newRow("number") << "20" << 20;
        // A setting that cannot be read as a number gives 5000, not the 10000 used when nothing is
        // set.
        QTest::newRow("not a number") << "abc" << 5000;
    }
    void rowLimit()
    {
        QFETCH(QString, setting);
        QFETCH(int, limit);
        TestEnv env;
        // A null setting leaves the key unwritten, which is how the default row differs from a
        // stored value.
        if (!setting.isNull())
            env.cfg->SetString("RecLimit5", setting);
        QCOMPARE(TableScripts::rowLimit(*env.cfg), limit);
    }

    void tableRowCount()
    {
        TestEnv env;
        DbConnection db("Provider=SQLite;Data Source=" + env.path("c.db") + ";");
        // The database file is new, so opening it has to create it.
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table \"my table\"(n integer)");
        db.execute("insert into \"my table\" values (1), (2), (3)");
        // An empty table that acts as a witness: it must survive the count on the oddly named
        // table below.
        db.execute("create table y(n integer)");
        // Once the C++ and SQL quoting are undone, the table's name is "x"; drop table y; --" with
        // its three quotes.
        db.execute("create table \"\"\"x\"\"; drop table y; --\"\"\"(n integer)");
        db.execute("insert into \"\"\"x\"\"; drop table y; --\"\"\" values (1)");
        QCOMPARE(TableScripts::tableRowCount(db, "my table"), 3);
        // SQLite calls its primary database main, so the part before the dot is taken as a schema.
        QCOMPARE(TableScripts::tableRowCount(db, "main.my table"), 3);
        // A name in quotes is that name, quotes included: no such table.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, TableScripts::tableRowCount(db, "\"my table\""));
        QCOMPARE(TableScripts::tableRowCount(db, "\"x\"; drop table y; --\""), 1);
        QCOMPARE(TableScripts::tableRowCount(db, "y"), 0); // still there
        // A missing table is an error and must not be mistaken for an empty one with 0 rows.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, TableScripts::tableRowCount(db, "missing"));
    }
};

QTEST_GUILESS_MAIN(TestGenerators)
#include "tst_generators.moc"
