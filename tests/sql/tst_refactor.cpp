/*
 * Checks the numbered text rewrites of Refactor, the helpers that pick a table name or join lines,
 * and the splitting of a script into statements. Refactor takes the text, a number and a set of
 * hooks through which it asks for a table's fields, hands over text for the history or asks for a
 * new name; the tests plug in lambdas that give fixed answers or note what they were passed. For
 * scripts, BuildSQLMap returns the statements as strings, while SqlMap::entries returns pieces
 * with offsets into the script. SqlMap::remove and SqlMap::comment use such a piece to change just
 * that stretch, so it has to come from the same script text.
 */
#include "sql/Refactor.h"
#include "sql/SqlMap.h"
#include <QtTest>

namespace {
const QString CRLF = QStringLiteral("\r\n");
} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same base name once for
// each row it added.
class TestRefactor : public QObject
{
    Q_OBJECT
private slots:
    void rewrite_data();
    void rewrite();
    void historyHoldsTextBefore();
    void unknownTableLeavesText();
    void rename();
    void helpers_data();
    void helpers();
    void sqlMap();
    void sqlMapPieces_data();
    void sqlMapPieces();
    void sqlMapChangesOnePiece_data();
    void sqlMapChangesOnePiece();
};

// Each rewrite on the main window's numbers; the field hook answers " A, B" for every table
// and records the table it was asked for.
void TestRefactor::rewrite_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("table"); // the table whose fields were asked for

    using namespace RefactorNumber;
    // The hook's answer begins with a blank of its own, which is why two blanks follow "select" in
    // the expected text.
    QTest::newRow("select * to fields")
        << "select * from emp" << RefSelectFields << "select  A, B from emp" + CRLF << "emp";
    QTest::newRow("fields to select *")
        << "select a, b from emp" << RefSelectAll << "select * from emp" + CRLF << "";
    // The clause goes from ORDER to the direction word; the blank before it stays in front of the
    // line break.
    QTest::newRow("delete order by desc") << "select * from emp order by 1 desc" << RefDeleteOrder
                                          << "select * from emp " + CRLF << "";
    // The removal depends on a closing ASC or DESC: "order by x" has neither and is left whole.
    QTest::newRow("order by without direction stays")
        << "select * from emp order by x" << RefDeleteOrder << "select * from emp order by x" + CRLF
        << "";
    QTest::newRow("add order asc after where") << "select * from emp where x=1" << RefOrderAsc
                                               << "select * from emp where x=1\r ORDER BY 1 ASC\n"
                                               << "";
    QTest::newRow("add order desc")
        << "select * from emp" << RefOrderDesc << "select * from emp ORDER BY 1 DESC" + CRLF << "";
    // The condition ends at UNION, so the second select is kept, with one blank between the table
    // and UNION.
    QTest::newRow("delete where before union")
        << "select * from emp where x=1 union select * from dept" << RefDeleteWhere
        << "select * from emp union select * from dept" + CRLF << "";
    QTest::newRow("insert to fields") << "insert into emp values (1)" << RefInsertToFields
                                      << "insert into emp ( A, B) values (1)" + CRLF << "emp";
    QTest::newRow("insert fields to all") << "insert into emp ( A, B) values (1)" << RefInsertToAll
                                          << "insert into emp values (1)" + CRLF << "";
    // The copy is set off by an empty line: "x", a line break, an empty line, then "x" with its
    // own line break.
    QTest::newRow("duplicate") << "x" << CopyStr << "x" + CRLF + CRLF + "x" + CRLF << "";
    QTest::newRow("format") << "select name from emp where id=1 or id=2;" << FormatStr
                            << "select name from emp " + CRLF + "where id=1 " + CRLF + "or id=2;"
                                   + CRLF
                            << "";
    QTest::newRow("format breaks inside words of the keyword text")
        << "select a from t" << FormatStr << "select " + CRLF + "a from " + CRLF + "t"
        << "";
    // Only the comment goes. The blank that stood before "-- all" is still there at the end of the
    // line.
    QTest::newRow("comments go, text ends with a line break")
        << "select * from emp -- all" << RefSelectAll << "select * from emp " + CRLF << "";
    // An update has a WHERE too, but this rewrite works on queries only. The comment is still
    // dropped and the line break added.
    QTest::newRow("not a query: comment-free only")
        << "update t set a=1 /* x */" << RefDeleteWhere << "update t set a=1 " + CRLF << "";
    QTest::newRow("not an insert")
        << "select * from emp" << RefInsertToAll << "select * from emp" + CRLF << "";

    // Keywords are words outside literals, quoted names and comments.
    QTest::newRow("word holding FROM is no keyword")
        << "select fromage, b from emp" << RefSelectAll << "select * from emp" + CRLF << "";
    QTest::newRow("FROM inside a literal")
        << "select 'a from b' x from emp" << RefSelectAll << "select * from emp" + CRLF << "";
    // The FROM inside the parentheses belongs to extract. The list to replace runs up to the one
    // outside, so the result is "select * from emp" and not a cut at "from d".
    QTest::newRow("FROM of a function call") << "select extract(year from d) from emp"
                                             << RefSelectAll << "select * from emp" + CRLF << "";
    // The column name starts with "desc" and comes long before the clause; a plain text search
    // would stop there.
    QTest::newRow("DESC inside a word")
        << "select description from emp order by 1 desc" << RefDeleteOrder
        << "select description from emp " + CRLF << "";
    QTest::newRow("ASC inside created_at")
        << "select created_at from emp order by created_at desc" << RefDeleteOrder
        << "select created_at from emp " + CRLF << "";
    // The clause runs from the real WHERE to ORDER BY, straight over the literal that holds the
    // same word.
    QTest::newRow("WHERE inside a literal stays")
        << "select * from emp where s = 'a where b' order by 1 asc" << RefDeleteWhere
        << "select * from emp order by 1 asc" + CRLF << "";
    // The first "union" is inside quotes, so the condition goes on to the second one.
    QTest::newRow("UNION inside a literal is no end")
        << "select * from emp where s = 'x union y' union select * from d" << RefDeleteWhere
        << "select * from emp union select * from d" + CRLF << "";
    QTest::newRow("delete where keeps GROUP BY")
        << "select a from emp where x=1 group by a" << RefDeleteWhere
        << "select a from emp group by a" + CRLF << "";
    QTest::newRow("delete where at the end keeps the line break")
        << "select * from emp where x=1" << RefDeleteWhere << "select * from emp " + CRLF << "";
    // The line break ends the name, so the hook is asked for "emp" and not for "emp" with the next
    // line. The single \n of the input comes back as \r\n.
    QTest::newRow("table name ends at a line break")
        << "select * from emp\nwhere x=1" << RefSelectFields
        << "select  A, B from emp" + CRLF + "where x=1" + CRLF << "emp";
    // The clause belongs after the table. Looking for the text "emp" from the start would find
    // emp_id first.
    QTest::newRow("order after the table, not in a column holding its name")
        << "select emp_id from emp" << RefOrderDesc
        << "select emp_id from emp ORDER BY 1 DESC" + CRLF << "";
    // The alias is part of the table reference, so the clause goes after "e" and not between "emp"
    // and "e".
    QTest::newRow("order after an alias") << "select * from emp e" << RefOrderDesc
                                          << "select * from emp e ORDER BY 1 DESC" + CRLF << "";
    // The clause goes behind GROUP BY but before the semicolon, which has to stay last.
    QTest::newRow("order after a join and GROUP BY")
        << "select a from emp join d on d.id = emp.d group by a;" << RefOrderAsc
        << "select a from emp join d on d.id = emp.d group by a ORDER BY 1 ASC;" + CRLF << "";
    QTest::newRow("order before UNION")
        << "select a from emp union select b from d" << RefOrderAsc
        << "select a from emp ORDER BY 1 ASC union select b from d" + CRLF << "";
    // The hook gets the name with its quotes, and the blank inside them does not end it.
    QTest::newRow("quoted table name") << "select * from \"My emp\"" << RefSelectFields
                                       << "select  A, B from \"My emp\"" + CRLF << "\"My emp\"";
    // The schema stays part of the name handed to the hook. The words in the literal are neither
    // taken for INTO nor for VALUES.
    QTest::newRow("insert with schema")
        << "insert into hr.emp values ('into values')" << RefInsertToFields
        << "insert into hr.emp ( A, B) values ('into values')" + CRLF << "hr.emp";
    // "or", "set" and the semicolon would be break points outside quotes; within them the text is
    // copied as it is.
    QTest::newRow("format leaves literals")
        << "select 'a or b' from t where x = 'set;go'" << FormatStr
        << "select 'a or b' from " + CRLF + "t " + CRLF + "where x = 'set;go'"
        << "";
    // The input's own line break turns into a blank first, giving "select a from t;", and the
    // breaks are then set afresh.
    QTest::newRow("format joins lines with a blank")
        << "select a\r\nfrom t;" << FormatStr << "select " + CRLF + "a from t;" + CRLF << "";
    // Joining lines must skip literals, because a line break there is part of the value.
    QTest::newRow("format keeps a line break inside a literal")
        << "select 'x\r\ny' from t2" << FormatStr << "select 'x\r\ny' from t2"
        << "";
}

void TestRefactor::rewrite()
{
    QFETCH(QString, input);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QFETCH(QString, table);
    QString asked;
    RefactorHooks hooks;
    hooks.fields = [&asked](const QString &t) {
        asked = t;
        return QStringLiteral(" A, B");
    };
    const RefactorResult r = Refactor(input, number, hooks);
    QCOMPARE(r.text, expected);
    QCOMPARE(r.error, QString());
    // Only the hook sets asked, so this also shows whether the rewrite looked up fields at all.
    QCOMPARE(asked, table);
}

void TestRefactor::historyHoldsTextBefore()
{
    QStringList recorded;
    RefactorHooks hooks;
    hooks.record = [&recorded](const QString &t) {
        recorded << t;
    };
    // No fields hook is set, although number 0 asks for fields, as the last check of the next test
    // shows. The history entry must be made all the same.
    for (int number : {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16}) {
        recorded.clear();
        // The comment makes each text different and proves that the text is recorded before
        // comments are stripped. Comparing with a one-element list also catches a second record.
        const QString before = QStringLiteral("select * from emp -- %1").arg(number);
        Refactor(before, number, hooks);
        QCOMPARE(recorded, QStringList{before});
    }
}

void TestRefactor::unknownTableLeavesText()
{
    RefactorHooks hooks;
    // A null string from the hook stands for a table with no known fields.
    hooks.fields = [](const QString &) {
        return QString();
    };
    const QString text = QStringLiteral("select * from nowhere -- note");
    RefactorResult r = Refactor(text, RefactorNumber::RefSelectFields, hooks);
    // On an error the text comes back exactly as given: the comment is still there and no line
    // break is added.
    QCOMPARE(r.text, text);
    QCOMPARE(r.error, QStringLiteral("No fields found for table \"nowhere\""));
    r = Refactor(
        QStringLiteral("insert into nowhere values (1)"), RefactorNumber::RefInsertToFields, hooks);
    QCOMPARE(r.text, QStringLiteral("insert into nowhere values (1)"));
    QVERIFY(!r.error.isEmpty());
    // A field reader that fails propagates; the caller keeps the text.
    hooks.fields = [](const QString &) -> QString {
        throw std::runtime_error("no connection");
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             Refactor(QStringLiteral("select * from emp"), 0, hooks));
}

void TestRefactor::rename()
{
    QString offered;
    RefactorHooks hooks;
    // The whole text is taken as the current name. The hook returns the new one, or nullopt when
    // the user cancels.
    hooks.rename = [&offered](const QString &current) -> std::optional<QString> {
        offered = current;
        return QStringLiteral("dept");
    };
    RefactorResult r = Refactor(QStringLiteral("emp"), RefactorNumber::RefRename, hooks);
    QCOMPARE(offered, QStringLiteral("emp"));
    QCOMPARE(r.text, QStringLiteral("dept"));
    hooks.rename = [](const QString &) -> std::optional<QString> {
        return std::nullopt;
    };
    r = Refactor(QStringLiteral("emp"), RefactorNumber::RefRename, hooks);
    QCOMPARE(r.text, QStringLiteral("emp")); // cancelled: no line break added
}

void TestRefactor::helpers_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Extra blanks before the name are skipped, and the semicolon ends it.
    QTest::newRow("from") << "TableAfterFrom"
                          << "select * from  emp;"
                          << "emp";
    QTest::newRow("from none") << "select 1"
                               << ""
                               << "";
    QTest::newRow("from in comment") << "TableAfterFrom"
                                     << "select 1 -- from t"
                                     << "";
    // The subquery's FROM comes first in the text but sits in parentheses, so the answer is emp
    // and not t2. The alias is left off.
    QTest::newRow("subquery first at top") << "TableAfterFrom"
                                           << "select (select max(a) from t2) from emp e"
                                           << "emp";
    // Both quoted parts and the dot between them form the name; the opening parenthesis ends it.
    QTest::newRow("into") << "TableAfterInto"
                          << "insert into \"a\".\"b\"(x) values (1)"
                          << "\"a\".\"b\"";
    // The break before "  b" adds nothing to the two blanks already there, the one before "c"
    // becomes a blank, and the last one disappears.
    QTest::newRow("join lines") << "JoinLines"
                                << "a\r\n  b\nc\r\n"
                                << "a  b c";
}

void TestRefactor::helpers()
{
    QFETCH(QString, function);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    if (function.isEmpty())
        function = QStringLiteral("TableAfterFrom");
    const QString got = function == QLatin1String("TableAfterFrom")   ? TableAfterFrom(input)
                        : function == QLatin1String("TableAfterInto") ? TableAfterInto(input)
                                                                      : JoinLines(input);
    QCOMPARE(got, expected);
}

void TestRefactor::sqlMap()
{
    // Comments before a statement are left out of it, the quoted semicolon does not split, and the
    // last statement counts without a delimiter.
    const QString script = QStringLiteral("-- head\r\nselect 1;\r\n\r\n/* c */ update t set "
                                          "a = ';';\r\nselect 2");
    const QStringList rows = BuildSQLMap(script, QStringLiteral(";"));
    QCOMPARE(rows,
             (QStringList{QStringLiteral("select 1"),
                          QStringLiteral("update t set a = ';'"),
                          QStringLiteral("select 2")}));
    // With no delimiter given, a line break does not separate statements, while a semicolon does,
    // as the next check shows.
    QCOMPARE(BuildSQLMap(QStringLiteral("select 1\r\nfrom t"), QString()),
             QStringList{QStringLiteral("select 1\r\nfrom t")});
    QCOMPARE(BuildSQLMap(QStringLiteral("select 1;select 2"), QString()),
             (QStringList{QStringLiteral("select 1"), QStringLiteral("select 2")}));
    // The delimiter can be a word. The GO on its own line splits and is dropped; the quoted one
    // stays in its statement.
    QCOMPARE(BuildSQLMap(QStringLiteral("select 1\r\nGO\r\nselect 'GO'"), QStringLiteral("GO")),
             (QStringList{QStringLiteral("select 1"), QStringLiteral("select 'GO'")}));
    QVERIFY(BuildSQLMap(QStringLiteral("-- only\r\n\r\n"), QStringLiteral(";")).isEmpty());
    // Joining puts the delimiter and a line break between statements, none after the last. The
    // comments lost in splitting do not come back.
    QCOMPARE(JoinSQLMap(rows, QString()),
             QStringLiteral("select 1;\r\nupdate t set a = ';';\r\nselect 2"));
    QCOMPARE(
        JoinSQLMap(QStringList{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("GO")),
        QStringLiteral("aGO\r\nb"));
    QCOMPARE(CommentStatement(QStringLiteral("select 1")), QStringLiteral("/* select 1 */"));
    QCOMPARE(CommentStatement(QStringLiteral("select '*/'\r\nfrom t")),
             QStringLiteral("-- select '*/'\r\n-- from t"));
}

// The pieces of a script, "#" marking those holding only comments.
void TestRefactor::sqlMapPieces_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("statements") << "select 1;\nselect 2" << QStringList{"select 1", "select 2"};
    // A delimiter of its own makes the comment a separate piece; without one it would lead the
    // next statement and be left out of the pieces.
    QTest::newRow("a comment ended by a delimiter")
        << "select 1;\n/* old */;\nselect 2;" << QStringList{"select 1", "#/* old */", "select 2"};
    QTest::newRow("a comment leading a statement")
        << "-- head\nselect 1;\n-- about 2\nselect 2;" << QStringList{"select 1", "select 2"};
    // After the last delimiter no statement follows to take the comment, so it forms a piece of
    // its own.
    QTest::newRow("comments at the end") << "select 1;\n-- bye\n"
                                         << QStringList{"select 1", "#-- bye"};
    // A comment behind a statement that has no delimiter stays in that statement's text.
    QTest::newRow("a comment trailing the last statement")
        << "select 1 -- one" << QStringList{"select 1 -- one"};
    QTest::newRow("only comments") << "-- a\n/* b */" << QStringList{"#-- a\n/* b */"};
    // The semicolon in "--x;" belongs to the comment. The piece is ended by the one on the next
    // line.
    QTest::newRow("a delimiter in a literal")
        << "update t set a = ';';\n--x;\n;" << QStringList{"update t set a = ';'", "#--x;"};
}
void TestRefactor::sqlMapPieces()
{
    QFETCH(QString, script);
    QFETCH(QStringList, pieces);
    QStringList got;
    for (const SqlMapEntry &e : SqlMap::entries(script, QStringLiteral(";"))) {
        got << (e.commentOnly ? QStringLiteral("#") : QString()) + e.text;
        // The offsets must stay in order and inside the script, since remove and comment cut the
        // text by such a piece.
        QVERIFY(e.start <= e.end && e.end <= e.cut && e.cut <= script.size());
    }
    QCOMPARE(got, pieces);
}

// Deleting or commenting one piece changes that piece (and its delimiter) and no other byte.
void TestRefactor::sqlMapChangesOnePiece_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("commented");
    const QString three = QStringLiteral("select 1;\r\n\r\n-- two\r\nselect 2 ;  \r\nselect 3");
    // Deleting takes "select 2 ;" with the blanks and the line break after it, but not the "--
    // two" line above. Commenting wraps the statement alone and leaves its delimiter in force.
    QTest::newRow("middle") << three << 1 << "select 1;\r\n\r\n-- two\r\nselect 3"
                            << "select 1;\r\n\r\n-- two\r\n/* select 2 */ ;  \r\nselect 3";
    // Only the line break right after the delimiter goes; the empty line that followed is still
    // there.
    QTest::newRow("first") << three << 0 << "\r\n-- two\r\nselect 2 ;  \r\nselect 3"
                           << "/* select 1 */;\r\n\r\n-- two\r\nselect 2 ;  \r\nselect 3";
    // Nothing follows the last piece, so the line break in front of it is removed instead.
    QTest::newRow("last") << three << 2 << "select 1;\r\n\r\n-- two\r\nselect 2 ;  "
                          << "select 1;\r\n\r\n-- two\r\nselect 2 ;  \r\n/* select 3 */";
    // Without a line break after the delimiter the blanks on both sides stay, hence two between
    // the remaining statements.
    QTest::newRow("two on a line") << "select 1; select 2; select 3;" << 1 << "select 1;  select 3;"
                                   << "select 1; /* select 2 */; select 3;";
    // A line comment runs to the end of its line, so the semicolon moves to the next one.
    // Otherwise it would be commented out and the script would lose a delimiter.
    QTest::newRow("a comment mark inside") << "select '*/' from t;\nselect 2;" << 0 << "select 2;"
                                           << "-- select '*/' from t\n;\nselect 2;";
    QTest::newRow("a comment piece")
        << "select 1;\n/* old */;\nselect 2;" << 1 << "select 1;\nselect 2;"
        << "select 1;\n/* old */;\nselect 2;";
}
void TestRefactor::sqlMapChangesOnePiece()
{
    QFETCH(QString, script);
    QFETCH(int, piece);
    QFETCH(QString, deleted);
    QFETCH(QString, commented);
    const std::vector<SqlMapEntry> pieces = SqlMap::entries(script, QStringLiteral(";"));
    // The index comes from the data row, and an out-of-range access to the vector would be
    // undefined.
    QVERIFY(size_t(piece) < pieces.size());
    const SqlMapEntry &e = pieces[size_t(piece)];
    // Both calls start from the same script: remove returns new text, so the offsets in e still
    // fit for comment.
    QCOMPARE(SqlMap::remove(script, e), deleted);
    // A piece that is already a comment is not commented again here, so its last column is not
    // compared.
    if (!e.commentOnly)
        QCOMPARE(SqlMap::comment(script, e), commented);
}

QTEST_GUILESS_MAIN(TestRefactor)
#include "tst_refactor.moc"
