/*
 * Checks how SQL text around the caret is read: which word and qualifier stand there, which table
 * the qualifier means, and which columns a derived table offers. Each data row is a text with "|"
 * at the caret; the test takes the marker out, passes its position to wordAt() and, for the
 * resolving tests, hands the qualifier found there on to the resolver. The rows fix the rules for
 * scopes, statement ends, quoting, and literals and comments. The code works on plain strings and
 * needs neither an editor nor a database.
 */
#include "sql/AliasResolver.h"
#include <QtTest>

// Texts mark the caret with "|".
class TestAliasResolver : public QObject
{
    Q_OBJECT
private slots:
    void resolve_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("qualifier");
        QTest::addColumn<QString>("table");
        QTest::newRow("alias") << "select e.| from emp e"
                               << "e"
                               << "emp";
        QTest::newRow("as") << "select e.na| from emp as e"
                            << "e"
                            << "emp";
        QTest::newRow("join") << "select * from emp e join dept d on d.| = e.dept"
                              << "d"
                              << "dept";
        // The words after "emp e" must be read as part of the join and not as further names, so e
        // still means emp.
        QTest::newRow("left join") << "select * from emp e left outer join dept d on e.| = d.id"
                                   << "e"
                                   << "emp";
        QTest::newRow("list") << "select x.| from emp e, dept x where 1=1"
                              << "x"
                              << "dept";
        QTest::newRow("table name") << "select emp.| from emp where emp.id = 1"
                                    << "emp"
                                    << "emp";
        // Aliases match regardless of case, but the table comes back as the text spells it: "EMP",
        // not "emp".
        QTest::newRow("letter case") << "select E.| from EMP e"
                                     << "E"
                                     << "EMP";
        QTest::newRow("schema") << "select p.| from public.people p"
                                << "p"
                                << "public.people";
        // Without an alias the last part of the name serves as qualifier, while the result keeps
        // the schema.
        QTest::newRow("schema no alias") << "select people.| from public.people"
                                         << "people"
                                         << "public.people";
        // The quotes are left out of the qualifier, and the blank inside them does not end it.
        QTest::newRow("quoted alias") << "select \"my e\".| from emp \"my e\""
                                      << "my e"
                                      << "emp";
        // With no table or alias of that name the qualifier itself is returned, so the result is
        // not empty.
        QTest::newRow("unknown") << "select z.| from emp e"
                                 << "z"
                                 << "z";
        // Words in literals and comments name nothing.
        QTest::newRow("literal") << "select 'from dept x', x.| from emp x"
                                 << "x"
                                 << "emp";
        QTest::newRow("comment") << "-- from dept x\nselect x.| from emp x"
                                 << "x"
                                 << "emp";
        QTest::newRow("block comment") << "select x.| /* join dept x */ from emp x"
                                       << "x"
                                       << "emp";
        // A keyword inside a name is no keyword.
        QTest::newRow("inside a name") << "select created_from, t.| from orders t"
                                       << "t"
                                       << "orders";
        // The alias e exists in both queries; with the caret inside the parentheses the inner one
        // wins and gives dept.
        QTest::newRow("subquery inner")
            << "select * from emp e where exists (select 1 from dept e where e.|)"
            << "e"
            << "dept";
        // The same two aliases with the caret behind the closing parenthesis: the inner e is out
        // of reach, so the outer one gives emp.
        QTest::newRow("subquery outer")
            << "select * from emp e where exists (select 1 from dept e) and e.|"
            << "e"
            << "emp";
        // The inner query knows only d, so the search goes on to the query around it.
        QTest::newRow("subquery sees outer")
            << "select * from emp e where exists (select 1 from dept d where d.id = e.|)"
            << "e"
            << "emp";
        QTest::newRow("derived table inside") << "select * from (select o.| from orders o) sub"
                                              << "o"
                                              << "orders";
        // Both statements use the alias a. The ";" handed to the resolver separates them, so only
        // the statement holding the caret counts: t2 here, t1 in the next row.
        QTest::newRow("second statement") << "select a.x from t1 a;\nselect a.| from t2 a"
                                          << "a"
                                          << "t2";
        QTest::newRow("first statement") << "select a.| from t1 a;\nselect a.x from t2 a"
                                         << "a"
                                         << "t1";
        QTest::newRow("update") << "update emp e set e.| = 1"
                                << "e"
                                << "emp";
        QTest::newRow("delete") << "delete from emp e where e.|"
                                << "e"
                                << "emp";
        // "where" directly follows the table and must not be taken for its alias.
        QTest::newRow("where ends the table") << "select emp.| from emp where 1=1"
                                              << "emp"
                                              << "emp";
    }
    void resolve()
    {
        QFETCH(QString, text);
        QFETCH(QString, qualifier);
        QFETCH(QString, table);
        // The position of the marker becomes the caret once the marker is removed: "a.|" gives the
        // text "a." and the caret 2. The first "|" is taken, so a row cannot use the "||" operator
        // ahead of its caret.
        const qsizetype caret = text.indexOf('|');
        text.remove(caret, 1);
        const AliasResolver::CaretWord w = AliasResolver::wordAt(text, caret);
        QVERIFY(w.member);
        QCOMPARE(w.qualifier, qualifier);
        QCOMPARE(AliasResolver::resolve(text, caret, w.qualifier, QStringLiteral(";")), table);
    }

    void derivedTables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("columns");
        // A column is listed under its alias or its plain name: e.name gives "name" and salary * 2
        // pay gives "pay". count(*) and x.* have no name of their own and are left out.
        QTest::newRow("names and aliases")
            << "select s.| from (select id, e.name, upper(title) as t, count(*), salary * 2 pay, "
               "x.* from emp e) s"
            << QStringList({"id", "name", "t", "pay"});
        // The quoted alias loses its quotes but keeps its case, and the commas and words of the
        // inner query do not leak into the outer one.
        QTest::newRow("join and as")
            << "select * from emp e join (select dept_id, max(pay) \"Top\" from emp group by "
               "dept_id) as m on m.| = e.dept_id"
            << QStringList({"dept_id", "Top"});
        // "distinct" is not a column, and the nested parentheses must be skipped as a whole: (a +
        // (b)) c gives "c", while f(g(h)) has no alias and gives nothing.
        QTest::newRow("distinct, nested parentheses")
            << "select d.| from (select distinct (a + (b)) c, f(g(h)) from t) d"
            << QStringList({"c"});
    }
    void derivedTables()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, columns);
        const qsizetype caret = text.indexOf('|');
        text.remove(caret, 1);
        const AliasResolver::CaretWord w = AliasResolver::wordAt(text, caret);
        const AliasResolver::Target target
            = AliasResolver::resolveTarget(text, caret, w.qualifier, QStringLiteral(";"));
        // Tells a subquery apart from a named table; the column names then come from the text
        // itself.
        QVERIFY(target.derived);
        QCOMPARE(target.columns, columns);
    }

    void wordAtTheCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("member");
        QTest::newRow("word") << "select EM|"
                              << "EM" << false;
        QTest::newRow("blank") << "select |"
                               << "" << false;
        // The prefix ends at the caret, so the letters to its right are not part of it.
        QTest::newRow("inside") << "sel|ect"
                                << "sel" << false;
        QTest::newRow("member") << "a.bc|"
                                << "bc" << true;
        // Nothing is typed after the dot yet, but it still counts as a member, which sets it apart
        // from the blank row.
        QTest::newRow("empty member") << "a.|"
                                      << "" << true;
        QTest::newRow("start") << "|x"
                               << "" << false;
    }
    void wordAtTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(QString, prefix);
        QFETCH(bool, member);
        const qsizetype caret = text.indexOf('|');
        text.remove(caret, 1);
        const AliasResolver::CaretWord w = AliasResolver::wordAt(text, caret);
        QCOMPARE(w.prefix, prefix);
        QCOMPARE(w.member, member);
        // The prefix ends at the caret, so its start follows from its length: "a.bc|" has the
        // caret at 4 and a prefix of 2, giving 2. With an empty prefix the start is the caret
        // itself.
        QCOMPARE(w.prefixStart, caret - prefix.size());
    }
};

// Runs on QCoreApplication without a display, which suffices because no widget is created here.
QTEST_GUILESS_MAIN(TestAliasResolver)
#include "tst_aliasresolver.moc"
