/*
 * Checks how typed text and files become query parameters, how SQL text is scanned for the
 * placeholders it holds, and how the two meet when a statement runs. Values go into a DbParameters
 * list through add or addFile and are read back from the returned reference or by name with find.
 * The last test carries one list through an insert and a select on a real connection, SQLite in a
 * temporary directory or PostgreSQL on a test server. Tables, lists and directories are made
 * inside each test that needs them, so the tests can run in any order.
 */
#include "TestServers.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "sql/Params.h"
#include "support/Errors.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace QueryParams;

namespace {
// The three-string arg call fills %3 to %5 in a single pass, so a password that itself holds "%4"
// is not expanded again.
QString pgConnectionString(const TestServers::ServerLogin &pg)
{
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                          "User ID=%4;Password=%5;")
        .arg(pg.host)
        .arg(pg.port)
        .arg(pg.database, pg.user, pg.password);
}
} // namespace

class TestParams : public QObject
{
    Q_OBJECT
private slots:
    void typedValues()
    {
        DbParameters list;
        const DbParameter &id = add(list, "id", TypeChoice::Number, "42");
        QCOMPARE(id.kind, FieldKind::Integer);
        // The size matches the two characters of "42", not the width of an integer.
        QCOMPARE(id.size, 2);
        QCOMPARE(id.value.toLongLong(), 42);
        QVERIFY_THROWS_EXCEPTION(ConvertError, add(list, "bad", TypeChoice::Number, "abc"));
        QVERIFY_THROWS_EXCEPTION(ConvertError, add(list, "bad", TypeChoice::Float, "x1"));
        QVERIFY_THROWS_EXCEPTION(ConvertError, add(list, "bad", TypeChoice::Date, "soon"));
        // The three refused values left nothing behind: conversion has to succeed before a
        // parameter joins the list.
        QCOMPARE(list.count(), 1);
        // German input has a decimal comma and day.month.year dates. The two-digit year has to
        // come out as 2026, although Qt's own date parsing puts such years in the 1900s by
        // default.
        const QLocale de("de_DE");
        QCOMPARE(add(list, "f", TypeChoice::Float, "2,5", de).value.toDouble(), 2.5);
        QCOMPARE(add(list, "d", TypeChoice::Date, "17.12.26", de).value.toDate(),
                 QDate(2026, 12, 17));
        QCOMPARE(valueText(*list.find("d"), de), QString("17.12.26"));
        // Editing converts by the type chosen now, not the parameter's own.
        edit(*list.find("d"), TypeChoice::String, "tomorrow");
        // The entry is changed in place: it is still found as "d" while its kind goes from date to
        // string.
        QCOMPARE(list.find("d")->kind, FieldKind::String);
        QCOMPARE(list.find("d")->value.toString(), QString("tomorrow"));
    }

    void insertStatement_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("sql");
        QTest::newRow("two") << QStringList({"a", "b"}) << "insert into T values (:a,:b);";
        QTest::newRow("none") << QStringList() << "insert into T values ();";
    }
    void insertStatement()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, sql);
        DbParameters list;
        for (const QString &n : names)
            add(list, n, TypeChoice::String, "x");
        // The qualifier is needed because this slot has the same name as the function and hides it
        // inside the class.
        QCOMPARE(QueryParams::insertStatement("T", list), sql);
    }

    void filesAsValues()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("a.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end.
        f.write(QByteArray("\x00\x01\x02", 3));
        f.close();
        DbParameters list;
        add(list, "id", TypeChoice::Number, "1");
        const DbParameter &blob = addFile(list, true, dir.filePath("a.bin"));
        // The number is the list's count plus one: "id" is already there, so the file becomes
        // BLOB2 and the next one CLOB3.
        QCOMPARE(blob.name, QString("BLOB2"));
        QCOMPARE(blob.size, 3);
        QCOMPARE(blob.value.toByteArray(), QByteArray("\x00\x01\x02", 3));
        QCOMPARE(addFile(list, false, dir.filePath("a.bin")).name, QString("CLOB3"));
        QVERIFY_THROWS_EXCEPTION(FileError, addFile(list, true, dir.filePath("missing")));
        QFile big(dir.filePath("big"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Resizing makes the file one byte longer than the limit without writing its content.
        QVERIFY(big.resize(kMaxFileSize + 1));
        big.close();
        QVERIFY_THROWS_EXCEPTION(FileError, addFile(list, true, dir.filePath("big")));
        // Neither the missing nor the oversized file was added: id, BLOB2 and CLOB3 remain.
        QCOMPARE(list.count(), 3);

        // After a deletion the count points at a name still in the list: it is kept.
        DbParameters kept;
        addFile(kept, true, dir.filePath("a.bin")); // BLOB1
        add(kept, "x", TypeChoice::Number, "1");    // x
        QCOMPARE(addFile(kept, true, dir.filePath("a.bin")).name, QString("BLOB3"));
        kept.remove("BLOB1"); // x, BLOB3
        // Two entries are left, so count plus one gives BLOB3. That name is taken, and the next
        // free one is BLOB4.
        QCOMPARE(addFile(kept, true, dir.filePath("a.bin")).name, QString("BLOB4"));
        QCOMPARE(kept.count(), 3);
        QVERIFY(kept.find("BLOB3"));
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        // A "?" is named by its place among the "?" marks alone: here it is the second placeholder
        // but still "1".
        QTest::newRow("named and positional")
            << "select * from t where a = :a and b = ? and c = :Cee"
            << QStringList({"a", "1", "Cee"});
        QTest::newRow("literals and comments")
            << "select ':x', '?', \":y\" -- :c ?\n from t /* :d */ where e = :e"
            << QStringList({"e"});
        // "::" and ":=" start no name, yet the ":c" right before a cast still counts.
        QTest::newRow("casts and assignments")
            << "select a::int, b := 1 from t where c = :c::text" << QStringList({"c"});
        QTest::newRow("dollar body")
            << "select $$ :no ? $$ from t where x = ?" << QStringList({"1"});
        // Names are compared without case, and the first spelling is the one reported.
        QTest::newRow("repeated") << "select :a, :A, :b" << QStringList({"a", "b"});
    }
    void placeholders()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QCOMPARE(parameterNames(sql), names);
    }

    void onlyStatementsThatReadOrChangeRows()
    {
        QVERIFY(takesParameters(QStringLiteral("select * from t where id = :id")));
        QVERIFY(takesParameters(QStringLiteral("with x as (select ?) select * from x")));
        QVERIFY(!takesParameters(QStringLiteral(
            "create trigger tr before insert on t for each row begin :new.x := 1; end")));
        // A plain select is refused too when it has nothing to bind.
        QVERIFY(!takesParameters(QStringLiteral("select 1 from t")));
    }

    void boundOnSqliteAndPostgres_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgres") << "postgres";
    }
    void boundOnSqliteAndPostgres()
    {
        QFETCH(QString, server);
        QTemporaryDir dir;
        QString cs = "Provider=SQLite;Data Source=" + dir.filePath("p.db") + ";";
        if (server == "postgres") {
            DBE_REQUIRE_SERVER(pg, Postgres);
            cs = pgConnectionString(*pg);
        }
        DbConnection db(cs);
        // Has to come before open, since p.db does not exist yet in the new directory.
        db.setCreateIfMissing(true);
        db.open();
        // On the server the table can survive a run that stopped before the final drop.
        db.execute("drop table if exists params_t");
        db.execute("create table params_t(id integer, name varchar(100), born date)");
        DbParameters list;
        add(list, "id", TypeChoice::Number, "7");
        // A value is never part of the statement: quotes and semicolons stay in the value.
        add(list, "name", TypeChoice::String, "O'Brien'); drop table params_t; --");
        // Named "1" to serve the first "?" of the insert below.
        add(list, "1", TypeChoice::Date, "2026-12-17");
        ResultStore rows;
        // Starts at -1 so that the 1 checked later must have been written by runBound.
        qint64 affected = -1;
        // False means the statement gave no rows. ":NAME" is served by "name", so case does not
        // matter here either.
        QVERIFY(!runBound(db,
                          "insert into params_t(id, name, born) values (:id, :NAME, ?)",
                          list,
                          rows,
                          affected));
        QCOMPARE(affected, 1);
        // Parameters the statement does not use may stay in the list. The comment's ":nothing"
        // needs no value, and the line break ends the comment so the last condition still applies.
        QVERIFY(runBound(db,
                         "select name, id from params_t where id = :id -- :nothing\n and 1 = 1",
                         list,
                         rows,
                         affected));
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.text(0, 0), QString("O'Brien'); drop table params_t; --"));
        // With an empty list ":id" has no value, and the call throws AppError.
        DbParameters none;
        QVERIFY_THROWS_EXCEPTION(
            AppError, runBound(db, "select * from params_t where id = :id", none, rows, affected));
        db.execute("drop table params_t");
    }
};

QTEST_GUILESS_MAIN(TestParams)
#include "tst_params.moc"
