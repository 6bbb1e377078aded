/*
 * Checks RuleList, a two-level store: named rules, each with named parameters that hold a text.
 * SetValue makes a rule or parameter that is absent and overwrites one that exists, while AddRule
 * and AddParameter answer null for a name already taken. Lookups that miss give an empty string,
 * null or -1. Each test builds its own list, so their order does not matter.
 */
#include "support/RuleList.h"
#include <QtTest>

class TestRuleList : public QObject
{
    Q_OBJECT
private slots:
    void emptyListAnswersEmpty()
    {
        RuleList list;
        QCOMPARE(list.GetValue("Users", "Name"), QString());
        QCOMPARE(list.RulesCount(), 0);
        QVERIFY(list.GetRule(0) == nullptr);
        QVERIFY(list.GetRule("Users") == nullptr);
        QCOMPARE(list.IndexofRule("Users"), -1);
    }

    void setValueTwiceKeepsOneParameter()
    {
        RuleList list;
        list.SetValue("Users", "Name", "A");
        list.SetValue("Users", "Name", "B");
        QCOMPARE(list.RulesCount(), 1);
        QCOMPARE(list.GetRule("Users")->ParametersCount(), 1);
        QCOMPARE(list.GetValue("Users", "Name"), QString("B"));
    }

    void addRuleRejectsDuplicates()
    {
        RuleList list;
        Rule *first = list.AddRule("Tables");
        QVERIFY(first);
        first->AddParameter("Owner")->SetValue("HR");
        // A refused add must leave the existing rule and its values alone, so the pointer in first
        // is still used below.
        QVERIFY(list.AddRule("Tables") == nullptr);
        QCOMPARE(list.RulesCount(), 1);
        QCOMPARE(list.GetValue("Tables", "Owner"), QString("HR"));
        QVERIFY(first->AddParameter("Owner") == nullptr);
        QCOMPARE(first->ParametersCount(), 1);
    }

    void namesAreExactAndOrdered()
    {
        RuleList list;
        list.SetValue("users", "Name", "lower");
        list.SetValue("Users", "Name", "upper");
        // The trailing blank makes this a third name, at index 2 in order of insertion.
        list.SetValue("Users ", "Name", "blank");
        QCOMPARE(list.RulesCount(), 3);
        QCOMPARE(list.GetValue("users", "Name"), QString("lower"));
        QCOMPARE(list.GetValue("Users", "Name"), QString("upper"));
        QCOMPARE(list.GetValue("Users", "name"), QString());
        QCOMPARE(list.GetRule(2)->GetName(), QString("Users "));
        QCOMPARE(list.IndexofRule("Users"), 1);
        Rule *rule = list.GetRule("Users");
        rule->AddParameter("Owner");
        // "Name" came with SetValue and has index 0, so "Owner" gets 1; 2 and -1 lie outside the
        // range.
        QCOMPARE(rule->IndexofParameter("Owner"), 1);
        QCOMPARE(rule->GetParameter(1)->GetValue(), QString());
        QVERIFY(rule->GetParameter(2) == nullptr);
        QVERIFY(rule->GetParameter(-1) == nullptr);
    }

    void clearReleasesEverything()
    {
        RuleList list;
        list.SetValue("A", "x", "1");
        list.SetValue("B", "y", "2");
        list.GetRule("A")->ClearParameters();
        // A value whose parameter was cleared reads like one that was not set.
        QCOMPARE(list.GetValue("A", "x"), QString());
        list.ClearRules();
        QCOMPARE(list.RulesCount(), 0);
        QVERIFY(!list.RuleExists("B"));
    }
};

QTEST_GUILESS_MAIN(TestRuleList)
#include "tst_rulelist.moc"
