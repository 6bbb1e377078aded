/*
 * Checks the wording of the question asked before a risky statement is run. A row pairs a
 * statement with the full expected question; the test first makes sure that IsDangerousSQL flags
 * the statement and then compares DangerQuestion's text word for word.
 */
#include "sql/DangerQuestion.h"
#include "sql/StatementKind.h"
#include <QtTest>

class TestDangerQuestion : public QObject
{
    Q_OBJECT
private slots:
    // The question names the statement's kind and what it touches.
    void question_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("question");
        QTest::newRow("update")
            << "update cust2 set name = 'x'"
            << "This UPDATE has no WHERE and changes every row of cust2. Execute?";
        // The target is repeated as it was written, with its schema, its quotes and the blank
        // inside them.
        QTest::newRow("update, qualified and quoted")
            << "UPDATE shop.\"Cust 2\" SET a = 1"
            << "This UPDATE has no WHERE and changes every row of shop.\"Cust 2\". Execute?";
        QTest::newRow("update or replace (SQLite)")
            << "update or replace t set a = 1"
            << "This UPDATE has no WHERE and changes every row of t. Execute?";
        // The WHERE stands inside the brackets and limits only the subquery; the update itself
        // still reaches every row.
        QTest::newRow("update, where only in a subquery")
            << "update t set a = (select max(b) from s where s.id = 1)"
            << "This UPDATE has no WHERE and changes every row of t. Execute?";
        // The comment at the end holds the letters "where" and must not be taken for a condition.
        QTest::newRow("delete")
            << "delete from orders -- nowhere"
            << "This DELETE has no WHERE and removes every row of orders. Execute?";
        QTest::newRow("delete without from (Oracle)")
            << "delete orders"
            << "This DELETE has no WHERE and removes every row of orders. "
               "Execute?";
        QTest::newRow("truncate") << "truncate table logs"
                                  << "This TRUNCATE removes every row of logs. Execute?";
        // IF EXISTS is passed over to reach the name of the table.
        QTest::newRow("drop table") << "drop table if exists old_orders"
                                    << "This DROP TABLE removes old_orders. Execute?";
        QTest::newRow("drop materialized view")
            << "drop materialized view mv"
            << "This DROP MATERIALIZED VIEW removes mv. Execute?";
        QTest::newRow("alter table") << "alter table t add b int"
                                     << "This ALTER TABLE changes t. Execute?";
        // The statement begins with WITH and ends as a select, so it is the DELETE inside the
        // brackets that makes it dangerous. The question names no table in this case.
        QTest::newRow("hidden delete")
            << "with gone as (delete from t returning *) select * from gone"
            << "This query runs a DELETE inside it. Execute?";
        QTest::newRow("words in a comment do not count")
            << "/* update x set */ delete from y"
            << "This DELETE has no WHERE and removes every row of y. Execute?";
    }
    void question()
    {
        QFETCH(QString, sql);
        QFETCH(QString, question);
        QVERIFY(IsDangerousSQL(sql));
        QCOMPARE(DangerQuestion(sql), question);
    }
};

QTEST_MAIN(TestDangerQuestion)
#include "tst_dangerquestion.moc"
