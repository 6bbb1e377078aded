/*
 * Feeds whole scripts to splitStatements and compares the text, line, offsets and COPY data of the
 * statements that come back. A slot ending in _data fills a table, and the slot of the same name
 * then runs once per row and reads it by column name through QFETCH, so names and types must agree
 * in both. Further tables check which data changes shapeOf finds inside a statement, and which
 * parameter names QueryParams reads under a dialect. No database is opened: a script goes in as a
 * string and values are compared.
 */
#include "sql/Params.h"
#include "sql/SqlScanner.h"
#include "sql/StatementKind.h"
#include <QtTest>

// Scripts split the way the database's own client splits them (psql, the mysql client,
// sqlcmd's GO, SQL*Plus's "/"), each statement sent as it stands in the script.

using Family = SqlDialect::Family;
// Lets the enum travel through the test tables, where addColumn<Family> and QFETCH handle values
// by their meta-type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(SqlDialect::Family)

namespace {

// Takes the family's own rules and overrides a single flag. In the PostgreSQL rows false means
// that a backslash escapes inside a plain '...' literal, true that it is an ordinary character.
SqlDialect dialect(Family f, bool standardStrings = true)
{
    SqlDialect d = SqlDialect::of(f);
    d.standardStrings = standardStrings;
    return d;
}

// Reduces the statements to their texts, in order, so that a row can state its result as a plain
// string list. Lines, offsets and COPY data are lost here and have their own tests below.
QStringList texts(const std::vector<SqlStatement> &statements)
{
    QStringList out;
    for (const SqlStatement &s : statements)
        out << s.text;
    return out;
}

} // namespace

class TestSqlSplit : public QObject
{
    Q_OBJECT
private slots:
    // The values of a row must follow the order of the addColumn calls. The delimiter column is
    // what the client starts with; a DELIMITER line in a MySQL script may change it on the way.
    void dialects_data()
    {
        QTest::addColumn<Family>("family");
        QTest::addColumn<bool>("standardStrings");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("statements");
        const Family pg = Family::PostgreSQL, my = Family::MySQL;
        // Read by SQL Server's rule, where ]] is an escaped bracket inside a quoted name, the
        // closing ]] would leave the name open and swallow the semicolon after it.
        QTest::newRow("pg: nested array brackets are no names")
            << pg << true << ";"
            << "select f(ARRAY[[1,2],[3,4]]);\ncreate function g() returns int as $$ begin "
               "return 1; end $$ language plpgsql;\nselect 2;"
            << QStringList{"select f(ARRAY[[1,2],[3,4]])",
                           "create function g() returns int as $$ begin return 1; end $$ "
                           "language plpgsql",
                           "select 2"};
        QTest::newRow("pg: array of jsonb literals")
            << pg << true << ";"
            << "SELECT array_to_json(ARRAY [jsonb '{\"a\":1}', jsonb '{\"b\":2}']); select 2"
            << QStringList{"SELECT array_to_json(ARRAY [jsonb '{\"a\":1}', jsonb '{\"b\":2}'])",
                           "select 2"};
        // Here the bracket does quote, so the semicolon in [a;b] belongs to the name and two
        // statements come back, not three pieces.
        QTest::newRow("sqlite: brackets quote names")
            << Family::SQLite << true << ";"
            << "select [a;b] from t; select 2" << QStringList{"select [a;b] from t", "select 2"};
        QTest::newRow("sql server: brackets quote names")
            << Family::SqlServer << true << ";"
            << "select [a;b] from t; select 2" << QStringList{"select [a;b] from t", "select 2"};
        QTest::newRow("mysql: brackets are text")
            << my << true << ";"
            << "select '[' ; select ']'" << QStringList{"select '['", "select ']'"};
        // Of the three semicolons the one between the two updates stands inside the parentheses,
        // so it stays in the rule. The other two end statements.
        QTest::newRow("pg: no split inside parentheses")
            << pg << true << ";"
            << "create rule r as on update to t do also ( update a set x = 1; update b set y = "
               "2 );\nselect 1;"
            << QStringList{"create rule r as on update to t do also ( update a set x = 1; "
                           "update b set y = 2 )",
                           "select 1"};
        // The parenthesis stays open to the end of the text, so neither semicolon splits and all
        // three selects come back as one statement.
        QTest::newRow("unterminated parenthesis keeps the rest")
            << pg << true << ";"
            << "select (1; select 2; select 3" << QStringList{"select (1; select 2; select 3"};
        // Comments before the first word are dropped, while the hint and the tail comment after it
        // stay in the text. The line break before the delimiter is trimmed.
        QTest::newRow("comments are sent")
            << pg << true << ";"
            << "-- header\n\n/* block */\nselect /*+ hint */ 1 -- tail\n;\nselect 2"
            << QStringList{"select /*+ hint */ 1 -- tail", "select 2"};
        QTest::newRow("mysql: executable comment is a statement")
            << my << true << ";"
            << "/*!40101 SET NAMES utf8 */;\n/*M!100100 select 1 */;\nselect 2;"
            << QStringList{"/*!40101 SET NAMES utf8 */", "/*M!100100 select 1 */", "select 2"};
        QTest::newRow("pg: standard_conforming_strings off")
            << pg << false << ";"
            << "select 'a\\'b; c'; select 2" << QStringList{"select 'a\\'b; c'", "select 2"};
        // The setting is carried from statement to statement. After "off" the quote in \' is
        // escaped and the literal runs to b'; after "on" the same characters close it, so the next
        // semicolon splits. Five statements result.
        QTest::newRow("pg: followed as the script sets it")
            << pg << true << ";"
            << "set standard_conforming_strings = off;\nselect 'a\\'; b';\nset "
               "standard_conforming_strings to on;\nselect 'a\\'; select 2"
            << QStringList{"set standard_conforming_strings = off",
                           "select 'a\\'; b'",
                           "set standard_conforming_strings to on",
                           "select 'a\\'",
                           "select 2"};
        // The column says true, the script turns it off, and RESET ALL must bring back the
        // column's value. If "off" stayed in force, 'a\' would remain open and take "select 2"
        // with it.
        QTest::newRow("pg: reset restores the connection's setting")
            << pg << true << ";"
            << "set standard_conforming_strings = 'off'; reset all; select 'a\\'; select 2"
            << QStringList{"set standard_conforming_strings = 'off'",
                           "reset all",
                           "select 'a\\'",
                           "select 2"};
        // The E prefix makes the backslash escape even though standardStrings is true in this row.
        QTest::newRow("pg: E'' escapes")
            << pg << true << ";"
            << "select E'a\\'b;'; select 2" << QStringList{"select E'a\\'b;'", "select 2"};
        // The reverse of the E'' row: the flag is off, yet in these three prefixed forms the
        // backslash stays an ordinary character and the quote after it closes the literal.
        QTest::newRow("pg: U&'', B'' and X'' never escape")
            << pg << false << ";"
            << "select U&'\\'; select X'\\'; select B'\\'; select 2"
            << QStringList{"select U&'\\'", "select X'\\'", "select B'\\'", "select 2"};
        // The first closer only brings the depth from two to one, so the semicolons after "inner"
        // and "still" are both comment text. The one after the second closer splits.
        QTest::newRow("pg: nested comments")
            << pg << true << ";"
            << "select 1 /* outer /* inner; */ still; */; select 2"
            << QStringList{"select 1 /* outer /* inner; */ still; */", "select 2"};
        // Two openers but one closer: the first closer ends the comment, or "select 2" would be
        // swallowed.
        QTest::newRow("mysql: comments do not nest")
            << my << true << ";"
            << "select 1 /* a /* b */ c; select 2"
            << QStringList{"select 1 /* a /* b */ c", "select 2"};
        QTest::newRow("mysql: backslash escapes")
            << my << true << ";"
            << "select 'a\\';b'; select \"c\\\";d\"; select 2"
            << QStringList{"select 'a\\';b'", "select \"c\\\";d\"", "select 2"};
        // The mode is found inside a comma-separated list and applies from the next statement on,
        // where the backslash no longer escapes the closing quote.
        QTest::newRow("mysql: NO_BACKSLASH_ESCAPES set by the script")
            << my << true << ";"
            << "set sql_mode = 'ANSI,NO_BACKSLASH_ESCAPES'; select 'a\\'; select 2"
            << QStringList{
                   "set sql_mode = 'ANSI,NO_BACKSLASH_ESCAPES'", "select 'a\\'", "select 2"};
        // Without a blank after it, -- is two minus signs, so the first semicolon splits. The
        // second -- has its blank and hides the semicolon after x.
        QTest::newRow("mysql: -- needs a blank")
            << my << true << ";"
            << "select 1 --1; select 2 -- x;\n;" << QStringList{"select 1 --1", "select 2 -- x;"};
        // The same start as in the MySQL row, but here --1 opens a comment that hides the first
        // semicolon. One statement remains, ended by the semicolon on the next line.
        QTest::newRow("pg: -- needs nothing")
            << pg << true << ";"
            << "select 1 --1; select 2\n;" << QStringList{"select 1 --1; select 2"};
        // The apostrophe in the comment must not open a literal, which would run over the
        // delimiter.
        QTest::newRow("mysql: # comment") << my << true << ";"
                                          << "select 1 # it's; fine\n; select 2"
                                          << QStringList{"select 1 # it's; fine", "select 2"};
        // DELIMITER lines are orders to the client, so they change the delimiter in force and are
        // not returned as statements. With // in force the semicolons in the body split nothing.
        QTest::newRow("mysql: DELIMITER lines")
            << my << true << ";"
            << "DELIMITER //\ncreate procedure p() begin select 1; select 2; end//\nDELIMITER "
               ";\ncall p();"
            << QStringList{"create procedure p() begin select 1; select 2; end", "call p()"};
        // The delimiter matches straight after a letter, as in end$$, with no word boundary
        // needed. GO in the SQL Server row follows another rule.
        QTest::newRow("mysql: delimiter $$ ends inside a word")
            << my << true << ";"
            << "delimiter $$\ncreate trigger t before insert on x for each row begin set new.a "
               "= 1; end$$\ndelimiter ;\nselect 1;"
            << QStringList{"create trigger t before insert on x for each row begin set new.a = "
                           "1; end",
                           "select 1"};
        // The quotes are taken off the argument and the rest of the line is ignored, so the
        // delimiter in force is || alone.
        QTest::newRow("mysql: quoted delimiter argument")
            << my << true << ";"
            << "delimiter '||' rest\nselect 1|| select 2||" << QStringList{"select 1", "select 2"};
        // A line comment on the delimiter's own line joins the statement just ended, without the
        // delimiter: "select 2; # on" gives "select 2 # on". A block comment there does not join,
        // nor does a line comment on a line of its own. A statement's text is therefore not always
        // a plain slice of the script.
        QTest::newRow("mysql: a line comment after the delimiter is sent with the statement")
            << my << true << ";"
            << "select 2; # on the same line\nselect 3;  -- dashes\nselect 4;\t--\n"
               "select 5; /* next */ select 6;\n# own line\nselect 7;"
            << QStringList{"select 2 # on the same line",
                           "select 3  -- dashes",
                           "select 4\t--",
                           "select 5",
                           "select 6",
                           "select 7"};
        QTest::newRow("mysql: a routine keeps the comment after its delimiter")
            << my << true << "|"
            << "create procedure p() begin select 1; end| # body's end\ncall p()|"
            << QStringList{"create procedure p() begin select 1; end # body's end", "call p()"};
        // Unlike MySQL, the comment goes to the next piece, where it stands before the first word
        // and is dropped.
        QTest::newRow("pg: a comment after the delimiter starts the next piece")
            << pg << true << ";"
            << "select 1; -- about the next\nselect 2;" << QStringList{"select 1", "select 2"};
        QTest::newRow("mysql: delimiter after a statement on its line")
            << my << true << ";"
            << "select 1; delimiter |\nselect 2|" << QStringList{"select 1", "select 2"};
        QTest::newRow("pg: DELIMITER is a word")
            << pg << true << ";"
            << "delimiter //\nselect 1;" << QStringList{"delimiter //\nselect 1"};
        // GO counts in any case and with blanks around it, provided it has the line to itself. The
        // semicolons in the procedure are plain text under this delimiter.
        QTest::newRow("sql server: GO on its own line")
            << Family::SqlServer << true << "GO"
            << "create procedure p as\nbegin\n select 1;\nend\n go \nexec p"
            << QStringList{"create procedure p as\nbegin\n select 1;\nend", "exec p"};
        // The slash in 4/2 shares its line with other text and does not split. The last slash is
        // followed by blanks only and adds no empty statement.
        QTest::newRow("oracle: / on its own line")
            << Family::Oracle << true << "/"
            << "select 4/2 from dual\n/\nbegin null; end;\n  /  \n"
            << QStringList{"select 4/2 from dual", "begin null; end;"};
        // CASE has an END of its own, so the first END closes the CASE and the second the body.
        // Counting the first for the body would split the function after "2 end".
        QTest::newRow("pg: BEGIN ATOMIC body")
            << pg << true << ";"
            << "create function f() returns int language sql begin atomic select 1; select "
               "case when true then 2 end; end; select 3"
            << QStringList{"create function f() returns int language sql begin atomic select 1; "
                           "select case when true then 2 end; end",
                           "select 3"};
        QTest::newRow("pg: CREATE OR REPLACE PROCEDURE body")
            << pg << true << ";"
            << "create or replace procedure p() language sql begin atomic insert into t values "
               "(1); end;\ncall p();"
            << QStringList{"create or replace procedure p() language sql begin atomic insert "
                           "into t values (1); end",
                           "call p()"};
        // A tag opens a body that runs to the same tag again. $1 is a parameter and opens nothing.
        QTest::newRow("pg: dollar bodies")
            << pg << true << ";"
            << "do $x$ begin perform 1; end $x$; select $1"
            << QStringList{"do $x$ begin perform 1; end $x$", "select $1"};
        QTest::newRow("mysql: $$ is no body")
            << my << true << ";"
            << "select '$$'; select 2" << QStringList{"select '$$'", "select 2"};
    }
    void dialects()
    {
        QFETCH(Family, family);
        QFETCH(bool, standardStrings);
        QFETCH(QString, delimiter);
        QFETCH(QString, text);
        QFETCH(QStringList, statements);
        QCOMPARE(texts(splitStatements(text, delimiter, dialect(family, standardStrings))),
                 statements);
    }

    // The statements' places stay right when lines are skipped (DELIMITER lines, COPY data).
    void placesAndLines()
    {
        const QString text = QStringLiteral("DELIMITER //\n-- c\nselect 1//\n\nDELIMITER ;\n"
                                            "select 2;");
        const auto got = splitStatements(text, u";", SqlDialect::of(Family::MySQL));
        QCOMPARE(got.size(), size_t(2));
        QCOMPARE(got[0].line, 3);
        QCOMPARE(got[1].line, 6);
        // start and end are offsets into the whole script, with end exclusive, and must still be
        // right after both DELIMITER lines were skipped.
        QCOMPARE(text.mid(got[1].start, got[1].end - got[1].start), QStringLiteral("select 2"));
    }

    void copyData_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("data"); // per statement; "-" for none
        // The data starts on the line after the COPY statement and is kept raw, with its semicolon
        // and its last line break. The \. line ends it and belongs to neither the data nor a
        // statement.
        QTest::newRow("lines up to \\.")
            << "copy t (a, b) from stdin;\n1\tx\n2\ty;z\n\\.\nselect 1;"
            << QStringList{"copy t (a, b) from stdin", "select 1"}
            << QStringList{"1\tx\n2\ty;z\n", "-"};
        QTest::newRow("no terminator: to the end")
            << "COPY t FROM STDIN;\r\n1\r\n2" << QStringList{"COPY t FROM STDIN"}
            << QStringList{"1\r\n2"};
        // The data begins only after the line break, so "select 2" is still split off the COPY
        // line. The block of data is then skipped and splitting goes on at "select 3".
        QTest::newRow("the rest of the line runs after the data")
            << "copy t from stdin; select 2;\n7\n\\.\nselect 3;"
            << QStringList{"copy t from stdin", "select 2", "select 3"}
            << QStringList{"7\n", "-", "-"};
        // Empty data differs from no data: hasCopyData must be true here, or the result would read
        // "-".
        QTest::newRow("empty data") << "copy t from stdin;\n\\.\n"
                                    << QStringList{"copy t from stdin"} << QStringList{""};
        // Only COPY from STDIN takes lines as data, so "1" becomes a statement like any other
        // text.
        QTest::newRow("copy to stdout takes no data")
            << "copy t to stdout;\n1\n"
            << QStringList{"copy t to stdout", "1"} << QStringList{"-", "-"};
        QTest::newRow("a literal STDIN is no data")
            << "copy t from 'stdin';\nselect 1;" << QStringList{"copy t from 'stdin'", "select 1"}
            << QStringList{"-", "-"};
    }
    void copyData()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, data);
        const auto got = splitStatements(text, u";", SqlDialect::of(Family::PostgreSQL));
        QCOMPARE(texts(got), statements);
        // The texts were compared first, and a failing QCOMPARE leaves the function, so the number
        // of statements is known to fit the row when data is read by index.
        for (size_t i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].hasCopyData ? got[i].copyData : QStringLiteral("-"), data.at(int(i)));
    }

    // A large script of many statements, and one whose unterminated constructs leave the rest
    // as one statement: every piece is found, nothing is lost.
    void largeScripts()
    {
        const int count = 100000;
        const QString one = QStringLiteral("insert into t values (1, 'a;b', \"c\") /* x */;\n");
        const auto many
            = splitStatements(one.repeated(count), u";", SqlDialect::of(Family::PostgreSQL));
        QCOMPARE(int(many.size()), count);
        QCOMPARE(many.back().text,
                 QStringLiteral("insert into t values (1, 'a;b', \"c\") /* x */"));
        // Each statement takes one line, so the last one's line equals the number of statements.
        QCOMPARE(many.back().line, count);
        // None of these openers is closed by the text that follows, so the 100000 semicolons after
        // it split nothing and the second statement takes the whole rest.
        for (const QString &opener : {QStringLiteral("("),
                                      QStringLiteral("'"),
                                      QStringLiteral("/*"),
                                      QStringLiteral("$$")}) {
            const QString text = QStringLiteral("select 0;\nselect ") + opener
                                 + QStringLiteral("select 1;\n").repeated(count);
            const auto got = splitStatements(text, u";", SqlDialect::of(Family::PostgreSQL));
            QCOMPARE(got.size(), size_t(2));
            // "select 0;" and its line break take ten characters, offsets 0 to 9, so the second
            // statement starts at 10.
            QCOMPARE(got[1].start, 10);
            QCOMPARE(got[1].text.trimmed(), text.mid(10).trimmed());
        }
    }

    // The hidden column names a change that runs inside a statement which otherwise reads as a
    // query or an explain. Under an insert it stays empty, though the inner change can still make
    // the statement dangerous.
    void hiddenChanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dangerous");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("delete in a CTE of a query")
            << "with d as (delete from t returning *) select * from d" << true << "DELETE";
        // The WHERE does not help here, because the delete hides in what looks like a query. Under
        // an insert, further down, the same CTE is not dangerous.
        QTest::newRow("delete with WHERE in a CTE of a query")
            << "with d as (delete from t where id = 1 returning *) select * from d" << true
            << "DELETE";
        QTest::newRow("explain analyze delete")
            << "explain analyze delete from t where id = 1" << true << "DELETE";
        QTest::newRow("explain (analyze) update")
            << "explain (analyze, costs off) update t set a = 1 where id = 2" << true << "UPDATE";
        // Without ANALYZE the statement is planned but not run.
        QTest::newRow("plain explain runs nothing") << "explain delete from t" << false << "";
        QTest::newRow("insert in a subquery")
            << "select * from (insert into t values (1) returning *) x" << true << "INSERT";
        QTest::newRow("for update is a lock") << "select * from t for update" << false << "";
        QTest::newRow("for no key update is a lock")
            << "select * from t where id = 1 for no key update" << false << "";
        QTest::newRow("CTE delete without WHERE under an insert")
            << "with d as (delete from t returning *) insert into log select * from d" << true
            << "";
        QTest::newRow("CTE delete with its own WHERE under an insert")
            << "with d as (delete from t where id = 1 returning *) insert into log select * "
               "from d"
            << false << "";
        // The WHERE after the closing parenthesis restricts the select that reads from u. The
        // update inside the CTE has none of its own and touches all rows.
        QTest::newRow("WHERE of the query is not the CTE's")
            << "with u as (update t set a = 1 returning id) insert into log select id from u "
               "where id > 0"
            << true << "";
        // The update is a clause of the insert and reaches only conflicting rows, so its missing
        // WHERE is not held against it.
        QTest::newRow("upsert's DO UPDATE")
            << "insert into t values (1) on conflict (id) do update set a = 2" << false << "";
        QTest::newRow("on duplicate key update")
            << "insert into t values (1) on duplicate key update a = 2" << false << "";
        QTest::newRow("merge's THEN DELETE")
            << "merge into t using s on t.id = s.id when matched then delete" << false << "";
        QTest::newRow("reference action in a definition")
            << "create table c (p int references t on delete cascade)" << false << "";
        QTest::newRow("grant") << "grant insert, update, delete on t to u" << false << "";
        QTest::newRow("mariadb ANALYZE statement")
            << "analyze delete from t where id = 1" << true << "DELETE";
        QTest::newRow("words in literals do not count")
            << "select 'delete from t' from t" << false << "";
        QTest::newRow("plain query")
            << "select a from t where b in (select c from u)" << false << "";
    }
    void hiddenChanges()
    {
        QFETCH(QString, text);
        QFETCH(bool, dangerous);
        QFETCH(QString, hidden);
        // All rows are read with the PostgreSQL dialect, those with MySQL and MariaDB syntax
        // included. One shape then answers both questions.
        const SqlShape shape = shapeOf(text, SqlDialect::of(Family::PostgreSQL));
        QCOMPARE(IsDangerousSQL(shape), dangerous);
        QCOMPARE(HiddenDataChange(shape), hidden);
    }

    void questionMarks_data()
    {
        QTest::addColumn<Family>("family");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("pg: ? operator")
            << Family::PostgreSQL << "select * from j where doc ? 'a'" << QStringList{};
        QTest::newRow("pg: ?| and ?& operators")
            << Family::PostgreSQL << "select doc ?| array['a'], doc ?& array['b'] from j"
            << QStringList{};
        QTest::newRow("pg: named parameters stay")
            << Family::PostgreSQL << "select * from j where id = :id" << QStringList{"id"};
        // Placeholders without a name are named by their position, counted from 1.
        QTest::newRow("sqlite: ? is a placeholder")
            << Family::SQLite << "select * from t where a = ? and b = ?" << QStringList{"1", "2"};
    }
    void questionMarks()
    {
        QFETCH(Family, family);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(QueryParams::parameterNames(text, SqlDialect::of(family)), names);
        // takesParameters needs no column of its own: it must be true exactly when the list of
        // names is not empty.
        QCOMPARE(QueryParams::takesParameters(text, SqlDialect::of(family)), !names.isEmpty());
    }
};

// Runs the class without a GUI application, as the tests handle text only. The .moc include after
// it is needed because a Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestSqlSplit)
#include "tst_sqlsplit.moc"
