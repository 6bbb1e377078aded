#include "TestEnv.h"
#include "connections/Database.h"
#include "support/Errors.h"
#include "tables/Generators.h"
#include <QSqlDatabase>
#include <QtTest>

Q_DECLARE_METATYPE(FieldKind)

namespace {
DbColumn column(const QString &name, FieldKind kind)
{
    DbColumn c;
    c.name = c.displayName = name;
    c.kind = kind;
    return c;
}
} // namespace

class TestGenerators : public QObject
{
    Q_OBJECT
private slots:
    void valueLiteral_data()
    {
        QTest::addColumn<FieldKind>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        QTest::newRow("null integer") << FieldKind::Integer << QVariant() << "NULL";
        QTest::newRow("null text") << FieldKind::String << QVariant() << "NULL";
        QTest::newRow("integer") << FieldKind::Integer << QVariant(42) << "42";
        QTest::newRow("negative large")
            << FieldKind::LargeInt << QVariant(qint64(-9000000000)) << "-9000000000";
        QTest::newRow("float") << FieldKind::Float << QVariant(1.5) << "1.5";
        QTest::newRow("text") << FieldKind::String << QVariant("x") << "'x'";
        QTest::newRow("empty text") << FieldKind::String << QVariant("") << "''";
        QTest::newRow("quote doubled") << FieldKind::String << QVariant("O'Brien") << "'O''Brien'";
        QTest::newRow("statement cannot escape")
            << FieldKind::Memo << QVariant("x'); drop table t; --") << "'x''); drop table t; --'";
        QTest::newRow("number as text kind") << FieldKind::String << QVariant("12") << "'12'";
        QTest::newRow("date") << FieldKind::Date << QVariant(QDate(2024, 1, 2)) << "'2024-01-02'";
        QTest::newRow("boolean quoted") << FieldKind::Boolean << QVariant(true) << "'True'";
    }
    void valueLiteral()
    {
        QFETCH(FieldKind, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        const DbColumn c = column("c", kind);
        const DbField field(c, value);
        QCOMPARE(TableScripts::valueLiteral(field), literal);
        QString result = "(";
        TableScripts::OneFieldInfo(field, result, true);
        TableScripts::OneFieldInfo(field, result, false);
        QCOMPARE(result, "(" + literal + "," + literal);
    }

    void scripts()
    {
        const DbColumn a = column("A", FieldKind::Integer);
        const DbColumn b = column("B", FieldKind::Integer);
        const DbColumn c = column("C", FieldKind::String);
        const QStringList labels{"A", "B", "C"};
        QCOMPARE(TableScripts::selectScript("T", {"A", "B"}, false), "Select  A, B from T;");
        QCOMPARE(TableScripts::selectScript("T", {"A", "B"}, true), "Select * from T;");
        QCOMPARE(TableScripts::selectScript("T", {}, false), "Select * from T;");
        QCOMPARE(TableScripts::insertScript("T", labels, {{a, 1}, {b, QVariant()}, {c, "x"}}),
                 "INSERT INTO T ( A, B, C) VALUES (1,NULL,'x');");
        QCOMPARE(TableScripts::insertScript("T", labels, {{a, 7}, {b, 2}, {c, "it's"}}),
                 "INSERT INTO T ( A, B, C) VALUES (7,2,'it''s');");
        const DbField number(a, 5);
        const DbField text(c, "a'b");
        const DbField null(c, QVariant());
        QCOMPARE(TableScripts::updateScript("T", &number), "UPDATE T SET A = 5;");
        QCOMPARE(TableScripts::updateScript("T", &text), "UPDATE T SET C = 'a''b';");
        QCOMPARE(TableScripts::updateScript("T", &null), "UPDATE T SET C = NULL;");
        QCOMPARE(TableScripts::updateScript("T", nullptr), "UPDATE T SET  = ;");
        QCOMPARE(TableScripts::deleteScript("T"), "Delete from T;");
    }

    void tableReference_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<bool>("quoteNames");
        QTest::addColumn<QString>("reference");
        QTest::newRow("plain") << "QSQLITE"
                               << "t"
                               << "" << true << "t";
        QTest::newRow("blank quoted") << "QSQLITE"
                                      << "my table"
                                      << "" << true << "\"my table\"";
        QTest::newRow("option off") << "QSQLITE"
                                    << "my table"
                                    << "" << false << "my table";
        QTest::newRow("already quoted") << "QSQLITE"
                                        << "\"My T\""
                                        << "" << true << "\"My T\"";
        QTest::newRow("inner quote") << "QSQLITE"
                                     << "a\"b"
                                     << "" << true << "\"a\"\"b\"";
        QTest::newRow("schema") << "QSQLITE"
                                << "t"
                                << "s" << true << "s.t";
        QTest::newRow("schema quoted") << "QSQLITE"
                                       << "t x"
                                       << "s" << true << "s.\"t x\"";
        QTest::newRow("postgres") << "QPSQL"
                                  << "order-lines"
                                  << "" << true << "\"order-lines\"";
        QTest::newRow("dotted plain") << "QPSQL"
                                      << "public.t"
                                      << "" << true << "public.t";
    }
    void tableReference()
    {
        QFETCH(QString, driver);
        QFETCH(QString, table);
        QFETCH(QString, schema);
        QFETCH(bool, quoteNames);
        QFETCH(QString, reference);
        if (!QSqlDatabase::isDriverAvailable(driver))
            QSKIP("Qt SQL driver not installed");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(driver, "ref");
            QCOMPARE(TableScripts::tableReference(table, schema, quoteNames, db.driver()),
                     reference);
        }
        QSqlDatabase::removeDatabase("ref");
    }

    void rowLimit_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("limit");
        QTest::newRow("default") << QString() << 10000;
        QTest::newRow("number") << "20" << 20;
        QTest::newRow("not a number") << "abc" << 5000;
    }
    void rowLimit()
    {
        QFETCH(QString, setting);
        QFETCH(int, limit);
        TestEnv env;
        if (!setting.isNull())
            env.cfg->SetString("RecLimit5", setting);
        QCOMPARE(TableScripts::rowLimit(*env.cfg), limit);
    }

    void tableRowCount()
    {
        TestEnv env;
        DbConnection db("Provider=SQLite;Data Source=" + env.path("c.db") + ";");
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table \"my table\"(n integer)");
        db.execute("insert into \"my table\" values (1), (2), (3)");
        QCOMPARE(TableScripts::tableRowCount(db, "my table"), 3);
        QCOMPARE(TableScripts::tableRowCount(db, "\"my table\""), 3);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, TableScripts::tableRowCount(db, "missing"));
    }
};

QTEST_GUILESS_MAIN(TestGenerators)
#include "tst_generators.moc"
