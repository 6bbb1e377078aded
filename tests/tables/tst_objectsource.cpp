// Sources of stored objects as the databases keep them: the text comes back complete enough
// that, run as the editor runs a script, it makes the dropped object again.
#include "../connections/tst_dataaccess_backends.h"
#include "connections/DbQuery.h"
#include "sql/SqlScanner.h"
#include "support/Errors.h"
#include "tables/ObjectSource.h"
#include <QTest>

using Backends::Kind;

// Makes the enum usable as a column type in the test data below.
Q_DECLARE_METATYPE(ElementKind)

namespace {
// Runs a script the way the SQL editor splits it.
void runScript(DbConnection &connection, const QString &script, Kind kind)
{
    // MariaDB reads a backslash in a string as an escape by default, the others do not. With the
    // wrong setting the splitter could misjudge where a string ends and cut a statement in two.
    SqlDialect dialect;
    dialect.backslashEscapes = kind == Kind::MariaDb;
    for (const SqlStatement &s : splitStatements(script, u";", dialect))
        connection.execute(s.text);
}

QString firstValue(DbConnection &connection, const QString &sql)
{
    // Takes the first column of the first row. No row gives a null text, which then fails the
    // comparison with the expected value instead of raising an error.
    DbQuery query(connection, sql);
    query.open();
    return query.eof() ? QString() : query.value(0).toString();
}
} // namespace

// Holds two tests of ObjectSource::ddl: a round trip in which an object is read, dropped and made
// again from its own source, and the answers for objects that are not there.
class TstObjectSource : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // "%1" in every text stands for a name no other run uses.
    void sourceRecreatesTheObject_data()
    {
        // Each setup entry is executed whole and may contain semicolons. The drop and check texts
        // are instead split at a semicolon followed by a blank, so that pair must not occur inside
        // one of their statements. The last check statement is the query whose value is compared.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<ElementKind>("element");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        const auto t = [](const char *text) {
            return QString::fromUtf8(text);
        };

        QTest::newRow("sqlite view")
            << Kind::Sqlite << ElementKind::View
            << QStringList{t("create view %1 as select 1 + 1 as a")} << t("drop view %1") << t("%1")
            << t("select a from %1") << t("2");
        // The body contains semicolons, so the source only runs if the splitter keeps the trigger
        // whole. Inserting 4 makes the trigger store 4 * 2 = 8.
        QTest::newRow("sqlite trigger")
            << Kind::Sqlite << ElementKind::Trigger
            << QStringList{t("create table %1_t (a integer, b integer)"),
                           t("create trigger %1 after insert on %1_t begin update %1_t set b = "
                             "new.a * 2; select 1; end")}
            << t("drop trigger %1") << t("%1")
            << t("insert into %1_t (a) values (4); select b from %1_t") << t("8");
        // An index returns no value of its own, so the check looks for its entry in sqlite_master.
        QTest::newRow("sqlite index")
            << Kind::Sqlite << ElementKind::Index
            << QStringList{t("create table %1_t (a integer)"),
                           t("create unique index %1 on %1_t (a)")}
            << t("drop index %1") << t("%1")
            << t("select count(*) from sqlite_master where type = 'index' and name = '%1'")
            << t("1");

        // Two functions share the name, and the source must bring back both: the first turns 1
        // into 2, the second turns a into a;x, giving 2a;x. Each is dropped by its argument type,
        // as the bare name would be ambiguous.
        QTest::newRow("postgres function overloads")
            << Kind::Postgres << ElementKind::Function
            << QStringList{t("create function %1(i int) returns int language sql as $$ select i "
                             "+ 1 $$"),
                           t("create function %1(s text) returns text language plpgsql as $b$ "
                             "begin return s || ';x'; end $b$")}
            << t("drop function %1(int); drop function %1(text)") << t("public.%1")
            << t("select %1(1)::text || %1('a')") << t("2a;x");
        QTest::newRow("postgres procedure")
            << Kind::Postgres << ElementKind::Procedure
            << QStringList{t("create table %1_t (a int)"),
                           t("create procedure %1(v int) language plpgsql as $$ begin insert "
                             "into %1_t values (v); end $$")}
            << t("drop procedure %1") << t("public.%1") << t("call %1(7); select a from %1_t")
            << t("7");
        // The semicolon inside the literal must not end the statement when the source is split.
        QTest::newRow("postgres view")
            << Kind::Postgres << ElementKind::View
            << QStringList{t("create view %1 as select 'a;b'::text as a, 2 as b")}
            << t("drop view %1") << t("public.%1") << t("select a || b from %1") << t("a;b2");
        // Asked for as an ordinary view, although PostgreSQL has separate commands to create and
        // drop a materialized one.
        QTest::newRow("postgres materialized view")
            << Kind::Postgres << ElementKind::View
            << QStringList{t("create materialized view %1 as select 3 as a")}
            << t("drop materialized view %1") << t("public.%1") << t("select a from %1") << t("3");
        // The trigger function is a separate object that stays in place while the trigger is
        // dropped. The node name has no schema here, unlike in the other PostgreSQL rows.
        QTest::newRow("postgres trigger")
            << Kind::Postgres << ElementKind::Trigger
            << QStringList{t("create table %1_t (a int, b int)"),
                           t("create function %1_f() returns trigger language plpgsql as $$ "
                             "begin new.b := new.a * 2; return new; end $$"),
                           t("create trigger %1 before insert on %1_t for each row execute "
                             "function %1_f()")}
            << t("drop trigger %1 on %1_t") << t("%1")
            << t("insert into %1_t (a) values (4); select b from %1_t") << t("8");
        // Starting at 10 in steps of 5, two calls give 10 and 15. The check moves the sequence on
        // before its source is read again, so the source must not change with the current
        // position.
        QTest::newRow("postgres sequence")
            << Kind::Postgres << ElementKind::Sequence
            << QStringList{t("create sequence %1 increment by 5 start with 10 maxvalue 1000")}
            << t("drop sequence %1") << t("public.%1")
            << t("select nextval('%1')::text || ' ' || nextval('%1')") << t("10 15");

        // The body inserts 7 and 8, so a sum of 15 shows that both statements inside it survived
        // the round trip.
        QTest::newRow("mariadb procedure")
            << Kind::MariaDb << ElementKind::Procedure
            << QStringList{t("create table %1_t (a int)"),
                           t("create procedure %1(in v int) begin insert into %1_t values (v); "
                             "insert into %1_t values (v + 1); end")}
            << t("drop procedure %1") << t("%1") << t("call %1(7); select sum(a) from %1_t")
            << t("15");
        QTest::newRow("mariadb function")
            << Kind::MariaDb << ElementKind::Function
            << QStringList{t("create function %1(a int) returns int deterministic begin declare "
                             "b int; set b = a + 1; return b; end")}
            << t("drop function %1") << t("%1") << t("select %1(1)") << t("2");
        QTest::newRow("mariadb view")
            << Kind::MariaDb << ElementKind::View
            << QStringList{t("create view %1 as select 'a;b' as a, 2 as b")} << t("drop view %1")
            << t("%1") << t("select concat(a, b) from %1") << t("a;b2");
        QTest::newRow("mariadb trigger")
            << Kind::MariaDb << ElementKind::Trigger
            << QStringList{t("create table %1_t (a int, b int)"),
                           t("create trigger %1 before insert on %1_t for each row begin set "
                             "new.b = new.a * 2; end")}
            << t("drop trigger %1") << t("%1")
            << t("insert into %1_t (a) values (4); select b from %1_t") << t("8");
        QTest::newRow("mariadb sequence")
            << Kind::MariaDb << ElementKind::Sequence
            << QStringList{t("create sequence %1 start with 10 increment by 5")}
            << t("drop sequence %1") << t("%1") << t("select nextval(%1)") << t("10");
    }
    void sourceRecreatesTheObject()
    {
        QFETCH(Kind, kind);
        QFETCH(ElementKind, element);
        QFETCH(QStringList, setup);
        QFETCH(QString, drop);
        QFETCH(QString, node);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        DBE_BACKEND(cs, kind, m_dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString name = Backends::uniqueName("src");
        // Tables made by the setup go last, after the object itself.
        cleanup.add(QStringLiteral("drop table %1_t").arg(name));
        // The parentheses are PostgreSQL syntax, and only its trigger row creates this function.
        if (kind == Kind::Postgres)
            cleanup.add(QStringLiteral("drop function %1_f()").arg(name));
        // The object's own drops are registered as well, in case the test stops before it drops
        // the object or after making it again.
        for (const QString &statement : drop.arg(name).split(QStringLiteral("; ")))
            cleanup.add(statement);
        for (const QString &statement : setup)
            connection.execute(statement.arg(name));

        // The source has to be read while the object still exists, since it is dropped next.
        const QString source = ObjectSource::ddl(connection, element, node.arg(name));
        QVERIFY2(source.endsWith(QLatin1String(";\n")), qPrintable(source));
        for (const QString &statement : drop.arg(name).split(QStringLiteral("; ")))
            connection.execute(statement);
        // Creating succeeds only because the name was freed above, so the object checked below
        // comes from the source and not from the setup.
        runScript(connection, source, kind);

        const QStringList checks = check.arg(name).split(QStringLiteral("; "));
        // Runs each statement but the last, which firstValue reads. For "call p(7); select a from
        // p_t" the call is executed here and the select is left for the comparison.
        for (qsizetype i = 0; i + 1 < checks.size(); ++i)
            connection.execute(checks.at(i));
        QCOMPARE(firstValue(connection, checks.last()), expected);
        // Read again, the source is the same text.
        QCOMPARE(ObjectSource::ddl(connection, element, node.arg(name)), source);
    }

    // An object that does not exist is reported by kind and name; a kind without a source
    // gives no text.
    void missingObjects_data() { Backends::addNativeRows(); }
    void missingObjects()
    {
        QFETCH(Kind, kind);
        DBE_BACKEND(cs, kind, m_dir);
        DbConnection connection(cs);
        connection.open();
        const QString name = Backends::uniqueName("none");
        try {
            // A missing view must throw. If the call returns, QFAIL ends the test, and an error of
            // another type is not caught here.
            ObjectSource::ddl(connection, ElementKind::View, name);
            QFAIL("no error for a missing view");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(name), qPrintable(e.message()));
        }
        // No role of this name exists either, yet the call returns an empty text without throwing.
        QCOMPARE(ObjectSource::ddl(connection, ElementKind::Role, name), QString());
    }
};

// Supplies a main without a GUI application. The moc file is included below because the class with
// Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TstObjectSource)
#include "tst_objectsource.moc"
