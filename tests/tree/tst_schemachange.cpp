/*
 * Feeds single SQL statements to SchemaChange::kindsChangedBy and compares the returned list of
 * tree element kinds with the expected one. The data function pairs each statement with its list,
 * and the test function runs once per row. An empty list stands for a statement that leaves the
 * tree as it is. Rows share no state, so a new statement form needs just one more row.
 */
#include "tree/SchemaChange.h"
#include <QtTest>

// addColumn and QFETCH go through Qt's meta-type system, which has to know this list type.
Q_DECLARE_METATYPE(QList<ElementKind>)

class TestSchemaChange : public QObject
{
    Q_OBJECT
private slots:
    void kinds_data()
    {
        using K = ElementKind;
        // A table statement is expected to report indexes and triggers as well as tables. The
        // order counts, because QCOMPARE compares the lists element by element.
        const QList<K> table{K::Table, K::Index, K::Trigger};
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<ElementKind>>("kinds");
        QTest::newRow("create table") << "create table t(a int)" << table;
        QTest::newRow("create temporary table")
            << "CREATE GLOBAL TEMPORARY TABLE t(a int)" << table;
        QTest::newRow("create table as") << "create table t as select * from s" << table;
        QTest::newRow("drop table") << "drop table if exists t" << table;
        QTest::newRow("alter table") << "alter table t add b int" << table;
        QTest::newRow("rename table") << "RENAME TABLE a TO b" << table;
        QTest::newRow("rename user") << "rename user a to b" << QList<K>{K::User};
        // Both comment styles stand before the first keyword, so they must be skipped before the
        // statement is classified.
        QTest::newRow("comment first") << "/* make */ -- it\ncreate table t(a int)" << table;
        QTest::newRow("create or replace view")
            << "create or replace view v as select 1" << QList<K>{K::View};
        QTest::newRow("materialized view")
            << "create materialized view v as select 1" << QList<K>{K::View};
        // Several options stand between "create" and "view", so looking at the second word is not
        // enough to find the kind.
        QTest::newRow("mysql definer view")
            << "create algorithm=merge definer=`root`@`localhost` sql security invoker view v "
               "as select 1"
            << QList<K>{K::View};
        QTest::newRow("unique index") << "create unique index i on t(a)" << QList<K>{K::Index};
        QTest::newRow("drop index") << "drop index i" << QList<K>{K::Index};
        QTest::newRow("sequence") << "create sequence s" << QList<K>{K::Sequence};
        QTest::newRow("firebird generator") << "create generator g" << QList<K>{K::Sequence};
        QTest::newRow("trigger") << "create trigger tr after insert on t begin select 1; end"
                                 << QList<K>{K::Trigger};
        QTest::newRow("procedure")
            << "create or replace procedure p() as $$ $$ language sql" << QList<K>{K::Procedure};
        QTest::newRow("function") << "drop function f" << QList<K>{K::Function};
        // "package body" has to win over plain "package", which is a kind of its own in the next
        // row.
        QTest::newRow("package body")
            << "create or replace package body p as end;" << QList<K>{K::PackageBody};
        QTest::newRow("package") << "create package p as end;" << QList<K>{K::Package};
        QTest::newRow("type") << "create type mood as enum ('a')" << QList<K>{K::UserDefined};
        QTest::newRow("user") << "create user bob" << QList<K>{K::User};
        QTest::newRow("role") << "drop role r" << QList<K>{K::Role};
        QTest::newRow("synonym") << "create public synonym s for t" << QList<K>{K::Synonym};
        QTest::newRow("tablespace")
            << "create tablespace ts location '/x'" << QList<K>{K::TableSpace};
        // Nothing changes the tree.
        QTest::newRow("select") << "select * from t" << QList<K>{};
        QTest::newRow("insert") << "insert into t values (1)" << QList<K>{};
        // The statement starts with "select", so the words inside the literal must not count.
        QTest::newRow("create in a string") << "select 'create table t(a int)'" << QList<K>{};
        QTest::newRow("create database") << "create database d" << QList<K>{};
        // "alter" by itself is no tree change; the object word after it decides.
        QTest::newRow("alter session")
            << "alter session set nls_date_format = 'YYYY'" << QList<K>{};
        QTest::newRow("empty") << "" << QList<K>{};
    }
    void kinds()
    {
        QFETCH(QString, sql);
        QFETCH(QList<ElementKind>, kinds);
        QCOMPARE(SchemaChange::kindsChangedBy(sql), kinds);
    }
};

QTEST_MAIN(TestSchemaChange)
#include "tst_schemachange.moc"
