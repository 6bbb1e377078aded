/*
 * Checks a list of completion names that is read in two orders at once: names(), at() and filter()
 * answer in the order of adding, while sortedAt() and prefixRange() work on an index sorted
 * without regard to case. Each element carries a name, a numeric code and an optional detail, and
 * the name and code together decide what counts as a duplicate. Every test fills a list of its
 * own, so no state passes from one to the next.
 */
#include "sql/CompletionElements.h"
#include <QtTest>

class TestCompletionElements : public QObject
{
    Q_OBJECT
private slots:
    void keepsTheOrderOfAdding()
    {
        // Five adds leave three elements: the empty name is refused, and the second "Alpha"
        // repeats a name and code already there.
        CompletionElements list;
        list.add("zeta", 65);
        list.add("Alpha", 65);
        list.add("beta", 122);
        list.add("", 65);
        list.add("Alpha", 65);
        QCOMPARE(list.names(), QStringList({"zeta", "Alpha", "beta"}));
        QCOMPARE(list.at(2).elementCode, 122);
        // The index beside it is sorted without regard to case.
        QCOMPARE(list.sortedAt(0).name, QString("Alpha"));
        QCOMPARE(list.sortedAt(2).name, QString("zeta"));
        // A prefix search answers in the order of adding too.
        list.add("Ab", 65);
        QStringList got;
        for (const auto &e : list.filter("a"))
            got << e.name;
        QCOMPARE(got, QStringList({"Alpha", "Ab"}));
        // "Ab" sorts before "Alpha", so getting "Alpha" shows that the limit cuts in the order of
        // adding, not in the sorted order.
        QCOMPARE(list.filter("a", 1).first().name, QString("Alpha"));
    }

    void prefixFilter_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty gives all")
            << "" << QStringList{"CUSTOMERS", "customer_id", "Orders", "order_items", "ord"};
        QTest::newRow("case ignored") << "ORD" << QStringList{"ord", "order_items", "Orders"};
        QTest::newRow("longer") << "order" << QStringList{"order_items", "Orders"};
        QTest::newRow("exact") << "orders" << QStringList{"Orders"};
        QTest::newRow("none") << "x" << QStringList{};
        QTest::newRow("past end") << "zz" << QStringList{};
    }
    void prefixFilter()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, expected);
        CompletionElements list;
        list.addAll({"CUSTOMERS", "customer_id", "Orders", "order_items", "ord"}, 65);
        QStringList got;
        for (const auto &e : list.filter(prefix))
            got << e.name;
        // Both sides are sorted the same way, so these rows check which names match and leave the
        // order to keepsTheOrderOfAdding().
        got.sort(Qt::CaseInsensitive);
        expected.sort(Qt::CaseInsensitive);
        QCOMPARE(got, expected);
    }

    void limitAndDuplicates()
    {
        CompletionElements list;
        list.add("t1", 65);
        list.add("t1", 65);
        list.add("t1", 146);
        list.add("t2", 65);
        // "t1" with code 146 is an element beside "t1" with code 65; only the exact repeat is
        // dropped, which gives 3.
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.filter("t", 2).size(), 2);
        QVERIFY(list.contains("T2"));
        // contains() ignores case but wants the whole name: "t" is merely a prefix of "t1" and
        // "t2".
        QVERIFY(!list.contains("t"));
        list.clear();
        QVERIFY(list.isEmpty());
        QCOMPARE(list.filter("t").size(), 0);
    }

    void detailTravelsWithTheElement()
    {
        CompletionElements list;
        list.add("price", CompletionElements::FieldElementCode, "double");
        list.add("Id", CompletionElements::FieldElementCode, "int");
        list.add("orders", 65);
        list.add("id", CompletionElements::FieldElementCode, "string"); // another name: kept
        list.add("Id", CompletionElements::FieldElementCode, "bool");   // same name: the first
        QCOMPARE(list.count(), 4);
        QCOMPARE(list.names(), QStringList({"price", "Id", "orders", "id"}));
        // The search ignores case although the duplicate check does not, so "ID" finds both "Id"
        // and "id".
        const QList<CompletionElements::Element> ids = list.filter("ID");
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids.at(0).detail, QString("int"));
        QCOMPARE(ids.at(1).detail, QString("string"));
        QCOMPARE(list.at(2).detail, QString());
        QCOMPARE(list.at(0).detail, QString("double"));
        QCOMPARE(list.at(0).elementCode, CompletionElements::FieldElementCode);
    }

    void removeCode_data()
    {
        QTest::addColumn<bool>("readFirst"); // sorted before the removal
        QTest::newRow("sorted list") << true;
        QTest::newRow("unsorted list") << false;
    }
    void removeCode()
    {
        QFETCH(bool, readFirst);
        CompletionElements list;
        list.addAll({"customers", "orders", "order_items", "id"}, 65);
        list.add("order_no", CompletionElements::FieldElementCode, "int");
        list.add("customer", CompletionElements::FieldElementCode, "string");
        list.add("id", CompletionElements::FieldElementCode, "int");
        list.add("amount", 122);
        // Only one row reads the list between the adds and the removal; the results below must be
        // the same for both.
        if (readFirst)
            QCOMPARE(list.count(), 8);
        list.removeCode(CompletionElements::FieldElementCode);
        QCOMPARE(list.names(), QStringList({"customers", "orders", "order_items", "id", "amount"}));
        for (int i = 0; i < list.count(); ++i)
            QVERIFY(list.at(i).elementCode != CompletionElements::FieldElementCode);
        QCOMPARE(list.filter("ORDER").size(), 2);
        // Removal goes by code, not by name: the "id" with code 65 stays while the field of the
        // same name goes.
        QCOMPARE(list.filter("id").first().elementCode, 65);
        QVERIFY(!list.contains("customer"));
        QVERIFY(list.contains("customers"));

        // Removing a code no element has changes nothing; new elements come last.
        list.removeCode(CompletionElements::FieldElementCode);
        QCOMPARE(list.count(), 5);
        list.add("Order_date", CompletionElements::FieldElementCode, "DateTime");
        QStringList got;
        for (const auto &e : list.filter("order"))
            got << e.name + ":" + e.detail;
        QCOMPARE(got, QStringList({"orders:", "order_items:", "Order_date:DateTime"}));
        list.removeCode(65);
        QCOMPARE(list.names(), QStringList({"amount", "Order_date"}));
        // The range is half open, so last - first is the number of matches: here just
        // "Order_date".
        const auto [first, last] = list.prefixRange("o");
        QCOMPARE(last - first, 1);
    }

    void manyNamesKeepEveryMatch()
    {
        CompletionElements list;
        for (int i = 0; i < 20000; ++i)
            list.add(QStringLiteral("table_%1").arg(i, 5, 10, QChar('0')), 65);
        list.add("other", 65);
        // Five padded digits make the sorted order the numeric one, so the prefix covers
        // table_00100 to table_00199, 100 names.
        const auto [first, last] = list.prefixRange("TABLE_001");
        QCOMPARE(last - first, 100);
        QCOMPARE(list.sortedAt(first).name, QString("table_00100"));
        QCOMPARE(list.filter("table_").size(), 20000);
        QCOMPARE(list.filter("o").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCompletionElements)
#include "tst_completionelements.moc"
