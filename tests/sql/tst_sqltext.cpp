/*
 * Checks the text helpers for SQL: the keyword tests and statement kinds, the removal of comments,
 * blanks and empty lines, and the functions that count, locate and cut pieces at a delimiter. Most
 * cases are table rows, where a slot ending in _data supplies the values that the slot of the same
 * name compares. Random texts then set the splitter against a simple reference scanner, and the
 * piece helpers against each other. The generators have fixed seeds, so a failing text comes back
 * on the next run. Odd and very long inputs close the set.
 */
#include "sql/SqlScanner.h"
#include "sql/SqlText.h"
#include <QRandomGenerator>
#include <QtTest>

namespace {

// The line-based transformations are expected to end their lines with CR LF, whichever break the
// input used.
const QString CRLF = QStringLiteral("\r\n");

// The block-comment rule as the steps state it: delete the first comment, start over.
QString blockCommentsByDefinition(QString text)
{
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1String("/*"));
        if (open < 0)
            return text;
        const qsizetype close = text.indexOf(QLatin1String("*/"), open + 1);
        if (close < 0)
            text.truncate(open);
        else
            text.remove(open, close + 2 - open);
    }
}

// A character that stands twice in the alphabet is drawn twice as often, which is how callers get
// more delimiters or blanks. The alphabet must not be empty, since at() needs a valid index.
QString randomText(QRandomGenerator &random, const QString &alphabet, int maxLength)
{
    QString text;
    // bounded() leaves out its upper limit, so the + 1 makes maxLength itself possible. Zero is
    // possible too, so empty texts are tested as well.
    const int length = int(random.bounded(maxLength + 1));
    for (int i = 0; i < length; ++i)
        text += alphabet.at(random.bounded(int(alphabet.size())));
    return text;
}

// Picks the function by the name in the table, so that one table and one comparison serve all the
// transformations.
QString transform(const QString &name, const QString &text)
{
    if (name == QLatin1String("RemoveLineComments"))
        return RemoveLineComments(text);
    if (name == QLatin1String("RemoveBlockComments"))
        return RemoveBlockComments(text);
    if (name == QLatin1String("RemoveComments"))
        return RemoveComments(text);
    if (name == QLatin1String("RemoveSpaces"))
        return RemoveSpaces(text);
    if (name == QLatin1String("RemoveEmptyLines"))
        return RemoveEmptyLines(text);
    if (name == QLatin1String("FoldCase"))
        return FoldCase(text);
    // A misspelt name in a row ends the whole test program. qFatal does not return, which is why
    // no return statement follows.
    qFatal("unknown transformation %s", qPrintable(name));
}

// The places [start, end) of the statements of `text` with delimiter ";", read one character
// at a time: '...' and "..." with doubled quotes, -- and /* */ comments.
std::vector<std::pair<qsizetype, qsizetype>> referenceRanges(const QString &text)
{
    // For "a; 'b;c'" the result is (0, 1) and (3, 8): the first semicolon ends a statement, the
    // second stands inside the literal, and the rest is added after the loop.
    std::vector<std::pair<qsizetype, qsizetype>> out;
    // A start of -1 means that no word has been seen since the last delimiter. end is one past the
    // last character that counts, so trailing blanks and comments stay outside the range.
    qsizetype start = -1, end = -1;
    enum { Normal, Single, Double, Line, Block } state = Normal;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Past the end this is a null character, which matches no quote, dash, slash or star, so a
        // pair cannot be found on the last character.
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        switch (state) {
        case Single:
        case Double:
            // Everything inside quotes counts, blanks included. An unterminated literal therefore
            // reaches the end of the text: for "'a b" the range is (0, 4).
            end = i + 1;
            if (c == (state == Single ? u'\'' : u'"')) {
                // A doubled quote is one quote character of the literal. Both are stepped over and
                // the state stays, so the semicolon in 'it''s; fine' does not split.
                if (next == c) {
                    ++i;
                    end = i + 1;
                } else {
                    state = Normal;
                }
            }
            continue;
        case Line:
            if (c == u'\n' || c == u'\r')
                state = Normal;
            // Comments leave end where it was. For "a -- b" the range is (0, 1), although a word
            // follows inside the comment.
            continue;
        case Block:
            if (c == u'*' && next == u'/') {
                // Steps over the slash as well, or it would be read as the first character of the
                // next word.
                ++i;
                state = Normal;
            }
            continue;
        case Normal:
            break;
        }
        // Comment openers are tested before words. A single dash or slash fails both tests and
        // falls through to the last branch, where it counts as part of the statement.
        if (c == u'-' && next == u'-') {
            state = Line;
            ++i;
        } else if (c == u'/' && next == u'*') {
            state = Block;
            ++i;
        } else if (c == u';') {
            // Without a word since the last delimiter there is nothing to store, so ";;" or a
            // piece holding only a comment yields no range.
            if (start >= 0)
                out.emplace_back(start, end);
            start = end = -1;
        } else if (!c.isSpace()) {
            // Only the first character of a statement sets start. Each further one outside blanks
            // and comments moves end.
            if (start < 0)
                start = i;
            end = i + 1;
            if (c == u'\'')
                state = Single;
            else if (c == u'"')
                state = Double;
        }
    }
    // Text after the last delimiter is a statement too: "a;b" gives (0, 1) and (2, 3).
    if (start >= 0)
        out.emplace_back(start, end);
    return out;
}

} // namespace

// The class has no fields, so the slots do not depend on each other or on the order in which they
// run.
class TestSqlText : public QObject
{
    Q_OBJECT
private slots:
    // Each row names the tests that are true for its text, in the order
    // select insert update delete ddl exec dangerous known; every other test is false.
    void keywordTests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("passes");
        QTest::newRow("plain select") << "select a from t"
                                      << "select known";
        QTest::newRow("mixed case select") << "SeLeCt a FrOm t"
                                           << "select known";
        QTest::newRow("select without FROM") << "select 1"
                                             << "select known";
        QTest::newRow("DESC inside DESCRIPTION") << "select description from t order by 1"
                                                 << "select known";
        // A keyword must match as a whole word. If created_at counted as CREATE, this query would
        // pass the ddl test as well.
        QTest::newRow("CREATE inside CREATED_AT") << "select name, created_at from customers"
                                                  << "select known";
        // REPLACE is a function here because it stands inside a query. As the leading word, in the
        // "replace into" row, the same word makes an insert.
        QTest::newRow("REPLACE function") << "select replace(a,'x','y') from t"
                                          << "select known";
        QTest::newRow("insert select") << "insert into t select * from s"
                                       << "insert known";
        QTest::newRow("insert without INTO") << "insert t values (1)"
                                             << "insert known";
        QTest::newRow("replace into") << "replace into t values (1)"
                                      << "insert known";
        QTest::newRow("update") << "update t set a = 1 where id = 2"
                                << "update known";
        QTest::newRow("update without where") << "update products set stock = 0"
                                              << "update dangerous known";
        // The only WHERE stands inside the parentheses and restricts the inner select, so the
        // update itself still changes all rows and is dangerous.
        QTest::newRow("WHERE only in a subquery")
            << "update t set a = (select max(b) from u where u.id = 1)"
            << "update dangerous known";
        // EXEC passes two tests, ddl and exec. GetStatementKind has to choose one and answers
        // EXEC, as its own table shows.
        QTest::newRow("exec") << "exec p"
                              << "ddl exec known";
        QTest::newRow("execute") << "execute p"
                                 << "ddl exec known";
        QTest::newRow("EXEC inside a name") << "select * from execution_log"
                                            << "select known";
        // Four characters still count as empty for IsEmptySQL. The select test passes
        // nevertheless, but the text is not known.
        QTest::newRow("DESC alone is short") << "DESC"
                                             << "select";
        QTest::newRow("describe") << "describe t"
                                  << "select known";
        QTest::newRow("with query") << "with x as (select 1 as a) select a from x"
                                    << "select known";
        // The word after the CTE list decides, not the WITH or the select inside the parentheses.
        QTest::newRow("with delete") << "with x as (select 1 as a) delete from t"
                                     << "delete dangerous known";
        // Both the CTE and the delete have a WHERE. The one after the closing parenthesis belongs
        // to the delete and keeps it from being dangerous.
        QTest::newRow("with delete where") << "with x as (select id from s where id > 3) delete "
                                              "from t where id in (select id from x)"
                                           << "delete known";
        QTest::newRow("values") << "values (1), (2)"
                                << "select known";
        QTest::newRow("pragma reading") << "pragma table_info(t)"
                                        << "select known";
        QTest::newRow("pragma writing") << "pragma foreign_keys = on"
                                        << "";
        QTest::newRow("explain") << "explain select * from t"
                                 << "select known";
        QTest::newRow("show") << "show tables"
                              << "select known";
        QTest::newRow("parenthesised query") << "(select 1) union (select 2)"
                                             << "select known";
        QTest::newRow("anonymous block") << "begin null; end;"
                                         << "";
        QTest::newRow("begin") << "begin transaction"
                               << "";
        QTest::newRow("call") << "call p(1)"
                              << "";
        // Case folding covers a to z only, so é does not become E and the word is not recognised.
        QTest::newRow("accented E is not folded") << "SéLECT x FROM t"
                                                  << "";
        QTest::newRow("delete without where") << "delete from t"
                                              << "delete dangerous known";
        QTest::newRow("delete with where") << "delete from t where id=1"
                                           << "delete known";
        QTest::newRow("NOWHERE in a comment") << "delete from t -- nowhere"
                                              << "delete dangerous known";
        // If the WHERE in the comment counted, the delete would look restricted and the word
        // "dangerous" would be missing from the result. The quoted name in the next row holds the
        // same trap.
        QTest::newRow("WHERE in a comment") << "delete from t /* where id = 1 */"
                                            << "delete dangerous known";
        QTest::newRow("WHERE as a quoted name") << "delete from \"where\""
                                                << "delete dangerous known";
        QTest::newRow("DELETE inside DELETED") << "select deleted from t"
                                               << "select known";
        // Among the definition rows, alter, drop and truncate expect "dangerous", while comment,
        // rename, grant, revoke and create or replace view do not.
        QTest::newRow("alter") << "alter table t add c int"
                               << "ddl dangerous known";
        QTest::newRow("drop") << "drop table t"
                              << "ddl dangerous known";
        QTest::newRow("truncate") << "truncate table t"
                                  << "ddl dangerous known";
        QTest::newRow("ANALIZE spelled with I") << "analize table t"
                                                << "ddl known";
        QTest::newRow("ANALYZE is a command") << "analyze table t"
                                              << "";
        QTest::newRow("comment") << "comment on table t is 'x'"
                                 << "ddl known";
        QTest::newRow("rename") << "rename t to u"
                                << "ddl known";
        QTest::newRow("grant") << "grant select on t to u"
                               << "ddl known";
        // The text holds both SELECT and FROM, yet the leading word makes it a definition and not
        // a query.
        QTest::newRow("revoke has FROM") << "revoke select on t from u"
                                         << "ddl known";
        QTest::newRow("create or replace view") << "create or replace view v as select * from t"
                                                << "ddl known";
        QTest::newRow("keyword in a literal") << "select 'drop' from t"
                                              << "select known";
        QTest::newRow("keyword in a quoted name") << "select \"drop\" from t"
                                                  << "select known";
        QTest::newRow("leading comment") << "/* drop table x */ -- delete\nselect 1"
                                         << "select known";
        QTest::newRow("empty") << ""
                               << "";
        // A null QString must give the same answer as an empty one.
        QTest::newRow("null") << QString() << "";
    }
    void keywordTests()
    {
        QFETCH(QString, text);
        QFETCH(QString, passes);
        // The pointer type also picks the overload that takes a QString where a function name has
        // several.
        const QList<std::pair<const char *, bool (*)(const QString &)>> tests{
            {"select", IsSelectStatement},
            {"insert", IsInsertStatement},
            {"update", IsUpdateStatement},
            {"delete", IsDeleteStatement},
            {"ddl", IsDDLStatement},
            {"exec", IsExecStatement},
            {"dangerous", IsDangerousSQL},
            {"known", IsKnownSQL},
        };
        QStringList passed;
        // The tests run in list order and their names are joined with blanks, so the words in a
        // row's passes column must keep this order: "dangerous update" would fail where "update
        // dangerous" fits.
        for (const auto &[name, test] : tests) {
            if (test(text))
                passed.append(QString::fromLatin1(name));
        }
        QCOMPARE(passed.join(u' '), passes);
    }

    // The length decides, not the content: up to four characters count as empty and five do not,
    // even when all five are blanks.
    void isEmptySQL_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        QTest::newRow("null") << QString() << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("abc") << "abc" << true;
        QTest::newRow("four characters") << "DESC" << true;
        // Three letters with CR and LF make five characters, one more than the limit. The line
        // break is not trimmed before counting.
        QTest::newRow("abc CR LF") << "abc\r\n" << false;
        QTest::newRow("five blanks") << "     " << false;
        QTest::newRow("select") << "select 1" << false;
    }
    void isEmptySQL()
    {
        QFETCH(QString, text);
        QFETCH(bool, empty);
        QCOMPARE(IsEmptySQL(text), empty);
    }

    // The initial column is what the caller's variable holds before the call, which shows when the
    // function writes to it and when it leaves it alone.
    void statementKind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("kind");
        QTest::newRow("select") << "select 1 from dual"
                                << ""
                                << "SELECT";
        QTest::newRow("DESC inside DESCRIPTION") << "select description from t order by 1"
                                                 << ""
                                                 << "SELECT";
        QTest::newRow("CREATE inside CREATED") << "select created from t"
                                               << ""
                                               << "SELECT";
        QTest::newRow("select without FROM") << "select 1"
                                             << ""
                                             << "SELECT";
        QTest::newRow("with leading to insert")
            << "with x as (select 1) insert into t select * from x"
            << ""
            << "INSERT";
        QTest::newRow("insert select") << "insert into t select * from s"
                                       << ""
                                       << "INSERT";
        QTest::newRow("exec") << "exec p"
                              << ""
                              << "EXEC";
        QTest::newRow("execute") << "execute p"
                                 << ""
                                 << "EXEC";
        QTest::newRow("DESC alone") << "DESC"
                                    << ""
                                    << "SELECT";
        QTest::newRow("short text") << "abc"
                                    << ""
                                    << "EMPTY";
        QTest::newRow("empty") << ""
                               << ""
                               << "EMPTY";
        // A text that is too short is an answer in itself, so the caller's SELECT is replaced by
        // EMPTY.
        QTest::newRow("short overwrites caller") << "abc"
                                                 << "SELECT"
                                                 << "EMPTY";
        QTest::newRow("no test matches") << "begin null; end;"
                                         << ""
                                         << "";
        // When no test matches, the variable is not written, so a caller has to set it before the
        // call if it needs a defined value.
        QTest::newRow("no test keeps caller") << "begin null; end;"
                                              << "ERROR"
                                              << "ERROR";
        QTest::newRow("accented E") << "SéLECT x FROM t"
                                    << ""
                                    << "";
        QTest::newRow("delete") << "delete from t"
                                << ""
                                << "DELETE";
        QTest::newRow("update") << "update t set a = 1"
                                << ""
                                << "UPDATE";
        QTest::newRow("update over delete") << "update t set deleted = 1"
                                            << ""
                                            << "UPDATE";
        QTest::newRow("delete over exec") << "delete from execution_log where 1=1"
                                          << ""
                                          << "DELETE";
        QTest::newRow("EXEC inside a name") << "select * from execution_log"
                                            << ""
                                            << "SELECT";
        QTest::newRow("create table") << "create table t (a int)"
                                      << ""
                                      << "DDL";
        // UPDATE stands in parentheses inside the query, followed by SET, and must not win over
        // the leading INSERT.
        QTest::newRow("insert over update") << "insert into t select a from u where x in "
                                               "(update)set"
                                            << ""
                                            << "INSERT";
    }
    void statementKind()
    {
        QFETCH(QString, text);
        QFETCH(QString, initial);
        QFETCH(QString, kind);
        StatementKind result = initial;
        GetStatementKind(text, result);
        QCOMPARE(result, kind);
        // The form with one argument has no caller's value to keep, so it is compared only where
        // the row starts from an empty one. With no match it then gives the empty string.
        if (initial.isEmpty())
            QCOMPARE(GetStatementKind(text), kind);
    }

    void transformations_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");

        const QString line = QStringLiteral("RemoveLineComments");
        // The dashes stand inside the literal and stay. The line still gains a CR LF it did not
        // have.
        QTest::newRow("line: dashes in a literal") << line << "select '--' from dual"
                                                   << "select '--' from dual" + CRLF;
        // The cut starts at the first dash, so the blank before the comment remains.
        QTest::newRow("line: dashes in a quoted name") << line << "select \"a--b\" -- c"
                                                       << "select \"a--b\" " + CRLF;
        // The literal stays open across the line break, so the dashes at the start of the second
        // line are its text and those after the closing quote are the comment. The break inside
        // the literal becomes CR LF as well.
        QTest::newRow("line: literal over two lines") << line << "'a\n--b' -- c\nd"
                                                      << "'a" + CRLF + "--b' " + CRLF + "d" + CRLF;
        QTest::newRow("line: empty") << line << ""
                                     << "";
        QTest::newRow("line: no comment gains CR LF") << line << "select 1"
                                                      << "select 1" + CRLF;
        // LF, CR and CR LF each end one line, so four lines come out, all with the same break.
        QTest::newRow("line: every kind of break")
            << line << "a -- x\nb -- y\rc\r\nd"
            << "a " + CRLF + "b " + CRLF + "c" + CRLF + "d" + CRLF;
        // A final break ends its line and does not start an empty one. Otherwise each further pass
        // would add a line.
        QTest::newRow("line: final break ends the line") << line << "a\r\n"
                                                         << "a" + CRLF;
        // CR LF is one break, but LF followed by CR is two, with an empty line between them.
        QTest::newRow("line: LF then lone CR") << line << "a\n\r"
                                               << "a" + CRLF + CRLF;
        QTest::newRow("line: blank lines kept") << line << "\n\n" << CRLF + CRLF;
        // The comment goes but its line stays, so the lines after it keep their numbers.
        QTest::newRow("line: only a comment") << line << "-- only" << CRLF;
        QTest::newRow("line: two comment lines") << line << "-- a\n-- b" << CRLF + CRLF;
        // The single dash at offset 1 stays. The first pair, at offset 3, starts the comment and
        // the later dashes go with it.
        QTest::newRow("line: first double dash") << line << "a-b--c---d"
                                                 << "a-b" + CRLF;
        QTest::newRow("line: block comment untouched") << line << "/* x */"
                                                       << "/* x */" + CRLF;

        const QString block = QStringLiteral("RemoveBlockComments");
        // A closer without an opener is plain text. The comment opened later has no end and takes
        // the rest, apart from the blank before it.
        QTest::newRow("block: earlier close mark") << block << "a */ b /* c"
                                                   << "a */ b ";
        // The blanks on both sides of the comment are kept, so two stand between x and z. No third
        // one is added.
        QTest::newRow("block: two comments") << block << "x /* y */ z /* w"
                                             << "x  z ";
        // The star of the opener cannot be part of the closer. The comment is unterminated and
        // runs to the end.
        QTest::newRow("block: slash star slash") << block << "/*/"
                                                 << "";
        QTest::newRow("block: slash star slash inside") << block << "a/*/b"
                                                        << "a";
        QTest::newRow("block: empty comment") << block << "/**/"
                                              << "";
        // A comment separates words, so a blank takes its place where its neighbours would
        // otherwise join into abc.
        QTest::newRow("block: words stay apart") << block << "a/* x */b/* y */c"
                                                 << "a b c";
        // Taking out the comment would put the slash before it next to the star after it and form
        // a new opener. The blank keeps the two apart.
        QTest::newRow("block: no new opener") << block << "a//* x */*b*/c"
                                              << "a/ *b*/c";
        QTest::newRow("block: opener in a literal") << block << "select '/*', 1 /* x */"
                                                    << "select '/*', 1 ";
        // The first opener is inside the $$ body and is text. The second stands after the body and
        // is removed.
        QTest::newRow("block: opener in a dollar body") << block << "$$ /* $$ x /* y */"
                                                        << "$$ /* $$ x ";
        QTest::newRow("block: spans lines") << block << "a /* b\n c */ d"
                                            << "a  d";
        QTest::newRow("block: unterminated") << block << "/* unterminated"
                                             << "";
        QTest::newRow("block: only a closer") << block << "*/ only"
                                              << "*/ only";
        // The comment ends at the first closer, so the rest with its second closer stays as text.
        QTest::newRow("block: not nested") << block << "a/* /* b */ c */d"
                                           << "a c */d";
        QTest::newRow("block: empty") << block << ""
                                      << "";
        // Unlike the line functions, this one leaves line breaks as they are and adds none.
        QTest::newRow("block: line breaks stay") << block << "a\r\n"
                                                 << "a\r\n";

        const QString both = QStringLiteral("RemoveComments");
        // The dashes are part of the block comment. Were line comments removed first, the cut at
        // the dashes would take the closer and the select with it.
        QTest::newRow("both: dashes inside a block") << both << "/* a -- b */ select 1 from dual"
                                                     << " select 1 from dual" + CRLF;
        // The block ends on the first line, so x and the second closer are text. Removing line
        // comments first would lose that closer and let the comment run on to the next line,
        // leaving only " y".
        QTest::newRow("both: block ends at its closer") << both << "/* a -- b */ x\n*/ y"
                                                        << " x" + CRLF + "*/ y" + CRLF;
        QTest::newRow("both: mixed") << both << "select 1 -- c\nfrom t /* x */"
                                     << "select 1 " + CRLF + "from t " + CRLF;
        QTest::newRow("both: only line comments") << both << "-- a\n-- b" << CRLF + CRLF;
        QTest::newRow("both: opener in a literal") << both << "select '/*' from t"
                                                   << "select '/*' from t" + CRLF;
        QTest::newRow("both: empty") << both << ""
                                     << "";

        const QString spaces = QStringLiteral("RemoveSpaces");
        // Blanks go everywhere, between words as well as at the ends. Tabs, line breaks and the
        // no-break space in the rows below stay.
        QTest::newRow("spaces: blanks") << spaces << "a b  c "
                                        << "abc";
        QTest::newRow("spaces: tabs and breaks stay") << spaces << "a\tb\r\nc d"
                                                      << "a\tb\r\ncd";
        QTest::newRow("spaces: no-break space stays")
            << spaces << QString::fromUtf8("a\u00a0b") << QString::fromUtf8("a\u00a0b");
        QTest::newRow("spaces: empty") << spaces << ""
                                       << "";

        const QString lines = QStringLiteral("RemoveEmptyLines");
        // A line counts as empty when it holds nothing but blanks. The last line gains a CR LF.
        QTest::newRow("lines: empty and blank lines") << lines << "a\r\n\r\n  \r\nb"
                                                      << "a" + CRLF + "b" + CRLF;
        // A tab is no blank here, so a line holding only a tab is kept.
        QTest::newRow("lines: tab lines kept") << lines << "a\n\tb\n\t\n"
                                               << "a" + CRLF + "\tb" + CRLF + "\t" + CRLF;
        QTest::newRow("lines: empty") << lines << ""
                                      << "";
        QTest::newRow("lines: blanks only") << lines << "   "
                                            << "";
        // No line is left, so the result is the empty string and not a lone CR LF.
        QTest::newRow("lines: breaks only") << lines << "\r\n\r\n\n\r"
                                            << "";
        // The first CR ends the line of x and the second ends an empty line, which goes. The
        // blanks around x belong to a kept line and are not trimmed.
        QTest::newRow("lines: blanks around kept") << lines << " x \r\r"
                                                   << " x " + CRLF;

        const QString fold = QStringLiteral("FoldCase");
        QTest::newRow("fold: ASCII") << fold << "select a_1 from T"
                                     << "SELECT A_1 FROM T";
        // Full Unicode upper-casing turns ß into SS, which lengthens the text and shifts what
        // follows. Folding only a to z replaces one character by one.
        QTest::newRow("fold: accented and sharp s kept")
            << fold << QString::fromUtf8("straße é ÿ") << QString::fromUtf8("STRAßE é ÿ");
        QTest::newRow("fold: Cyrillic kept")
            << fold << QString::fromUtf8("выбор x") << QString::fromUtf8("выбор X");
        QTest::newRow("fold: empty") << fold << ""
                                     << "";
    }
    void transformations()
    {
        QFETCH(QString, function);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(transform(function, text), result);
    }

    // A text is a script when a statement is left after a delimiter. A trailing delimiter, line
    // breaks or comments do not make it one.
    void isScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("script");
        QTest::newRow("ends with the delimiter") << "select 1 from dual;"
                                                 << ";" << false;
        QTest::newRow("CR LF after the delimiter") << "select 1 from dual;\r\n"
                                                   << ";" << false;
        // The semicolon after x is inside the procedure's body and the one after END is the last,
        // so the text is a single statement.
        QTest::newRow("routine body") << "create procedure p as begin x; end;\r\n"
                                      << ";" << false;
        // With an empty delimiter there is nothing to split at, so the answer is no.
        QTest::newRow("empty delimiter") << "select 1 from dual;\r\n"
                                         << "" << false;
        QTest::newRow("two statements") << "select a from t;select b from u;\r\n"
                                        << ";" << true;
        QTest::newRow("last statement without delimiter") << "select 1; select 2"
                                                          << ";" << true;
        QTest::newRow("only a comment after") << "select 1; -- done\n/* end */"
                                              << ";" << false;
        QTest::newRow("delimiter in a literal") << "select ';' from t"
                                                << ";" << false;
        QTest::newRow("drops are split") << "drop table a;drop table b;\r\n"
                                         << ";" << true;
        QTest::newRow("definition then insert")
            << "create table t (a int); insert into t values (1);"
            << ";" << true;
        QTest::newRow("single character") << ";"
                                          << ";" << false;
        QTest::newRow("empty") << ""
                               << ";" << false;
        QTest::newRow("GO as a word") << "select 1 from t\nGO\nselect 2"
                                      << "GO" << true;
        // The delimiter is compared with its case, and by the next row it must not be part of a
        // longer word.
        QTest::newRow("go is not GO") << "select 1 from t go select 2"
                                      << "GO" << false;
        QTest::newRow("GO inside a word") << "select GOAL from t"
                                          << "GO" << false;
    }
    void isScript()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(bool, script);
        QCOMPARE(IsScript(text, delimiter), script);
    }

    // The count is purely textual: literals, comments and word boundaries play no part, unlike in
    // IsScript and SplitScript.
    void countDelimiters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("two") << "a;b;c"
                             << ";" << qsizetype(2);
        QTest::newRow("empty text") << ""
                                    << ";" << qsizetype(0);
        // An empty delimiter would match at every position, so it counts as not found.
        QTest::newRow("empty delimiter") << "a;b"
                                         << "" << qsizetype(0);
        // Matches are taken from the left and do not overlap: the first uses offsets 0 and 1, and
        // the one semicolon left over is no match.
        QTest::newRow("no overlap") << ";;;"
                                    << ";;" << qsizetype(1);
        // The capital GO counts although it stands inside a word. IsScript refuses the same thing
        // in GOAL.
        QTest::newRow("case-sensitive") << "aGObgo"
                                        << "GO" << qsizetype(1);
        QTest::newRow("at the end") << "a;"
                                    << ";" << qsizetype(1);
        QTest::newRow("longer than the text") << "ab"
                                              << "abc" << qsizetype(0);
    }
    void countDelimiters()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(qsizetype, count);
        QCOMPARE(CountDelimiters(text, delimiter), count);
    }

    // Positions count from 1, which leaves 0 free to mean "not found". With wantNext false the
    // answer is the place just after delimiter n, otherwise the place of delimiter n + 1. In
    // "a;b;c" with n = 1 these are 3, the letter b, and 4, the second semicolon.
    void piecePosition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("n");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("wantNext");
        QTest::addColumn<qsizetype>("position");
        QTest::newRow("after first") << "a;b;c" << qsizetype(1) << ";" << false << qsizetype(3);
        QTest::newRow("second delimiter") << "a;b;c" << qsizetype(1) << ";" << true << qsizetype(4);
        QTest::newRow("after second") << "a;b;c" << qsizetype(2) << ";" << false << qsizetype(5);
        QTest::newRow("no third") << "a;b;c" << qsizetype(2) << ";" << true << qsizetype(0);
        QTest::newRow("fewer than n") << "a;b;c" << qsizetype(3) << ";" << false << qsizetype(0);
        QTest::newRow("fewer than n, next")
            << "a;b;c" << qsizetype(3) << ";" << true << qsizetype(0);
        // Delimiters are counted from 1, so zero and negative numbers find nothing.
        QTest::newRow("n zero") << "a;b;c" << qsizetype(0) << ";" << false << qsizetype(0);
        QTest::newRow("n zero, next") << "a;b;c" << qsizetype(0) << ";" << true << qsizetype(0);
        QTest::newRow("n negative") << "a;b;c" << qsizetype(-1) << ";" << true << qsizetype(0);
        // The whole delimiter is stepped over: it fills positions 3 and 4, so the piece starts at
        // 5.
        QTest::newRow("long delimiter")
            << "ab;;cd" << qsizetype(1) << ";;" << false << qsizetype(5);
        // The delimiter was found, so the answer is one past the end of the two characters and not
        // 0. A caller must be ready for a position behind the text.
        QTest::newRow("delimiter at the end")
            << "a;" << qsizetype(1) << ";" << false << qsizetype(3);
        QTest::newRow("delimiter at the end, next")
            << "a;" << qsizetype(1) << ";" << true << qsizetype(0);
        QTest::newRow("empty delimiter") << "a;b" << qsizetype(1) << "" << false << qsizetype(0);
        // The first match fills positions 1 and 2, so the next one starts at 3 and not at 2.
        QTest::newRow("no overlap") << ";;;;;" << qsizetype(1) << ";;" << true << qsizetype(3);
    }
    void piecePosition()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, n);
        QFETCH(QString, delimiter);
        QFETCH(bool, wantNext);
        QFETCH(qsizetype, position);
        QCOMPARE(GetPiecePosition(text, n, delimiter, wantNext), position);
    }

    // Pieces count from 0, with piece 0 before the first delimiter. The assigned column tells a
    // piece that exists but is empty from one that does not exist.
    void piece_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("n");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("dropSingle");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<bool>("assigned");
        // Rows in which no piece is found expect this text back, which proves that the function
        // did not write to the variable.
        const QString keep = QStringLiteral("caller's value");
        QTest::newRow("too few delimiters")
            << "a;b" << qsizetype(5) << ";" << false << keep << false;
        // A piece of one character is replaced by an empty one, but it still counts as found.
        QTest::newRow("single character dropped")
            << "a;x;b" << qsizetype(1) << ";" << true << "" << true;
        QTest::newRow("single character kept")
            << "a;x;b" << qsizetype(1) << ";" << false << "x" << true;
        QTest::newRow("two characters not dropped")
            << "a;xy;b" << qsizetype(1) << ";" << true << "xy" << true;
        // No delimiter follows piece 2, so it ends where the text ends.
        QTest::newRow("last piece runs to the end")
            << "a;x;b" << qsizetype(2) << ";" << false << "b" << true;
        QTest::newRow("first piece") << "ab;cd" << qsizetype(0) << ";" << false << "ab" << true;
        QTest::newRow("first piece, single dropped")
            << "a;x" << qsizetype(0) << ";" << true << "" << true;
        // With no delimiter at all, piece 0 is found but empty; the text itself is not returned. A
        // caller that wants the whole text has to handle this case on its own.
        QTest::newRow("first piece without delimiter")
            << "abc" << qsizetype(0) << ";" << false << "" << true;
        QTest::newRow("piece 1 without delimiter")
            << "abc" << qsizetype(1) << ";" << false << keep << false;
        // Two delimiters make three pieces, 0 to 2, and the last of them is empty. The next row
        // asks for piece 3 and finds none.
        QTest::newRow("after a final delimiter")
            << "a;b;" << qsizetype(2) << ";" << false << "" << true;
        QTest::newRow("past a final delimiter")
            << "a;b;" << qsizetype(3) << ";" << false << keep << false;
        QTest::newRow("empty first piece") << ";x" << qsizetype(0) << ";" << false << "" << true;
        QTest::newRow("long delimiter, blanks kept")
            << "one GO two GO" << qsizetype(1) << "GO" << false << " two " << true;
        QTest::newRow("negative n") << "a;b" << qsizetype(-1) << ";" << false << keep << false;
        QTest::newRow("empty delimiter, first")
            << "a;b" << qsizetype(0) << "" << false << "" << true;
        QTest::newRow("empty delimiter, second")
            << "a;b" << qsizetype(1) << "" << false << keep << false;
        // The two tabs in a row enclose an empty piece 2, which is counted, so "sub 3" is piece 3.
        QTest::newRow("tab separated")
            << "caption\tsub 1\t\tsub 3" << qsizetype(3) << "\t" << false << "sub 3" << true;
    }
    void piece()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, n);
        QFETCH(QString, delimiter);
        QFETCH(bool, dropSingle);
        QFETCH(QString, piece);
        QFETCH(bool, assigned);
        // Must be the same text as "keep" in the table, since the rows without a piece compare
        // against it.
        QString result = QStringLiteral("caller's value");
        QCOMPARE(GetPiece(text, n, delimiter, dropSingle, result), assigned);
        QCOMPARE(result, piece);
    }

    // No dialect is passed here, so these rows fix how a script is read when the database is not
    // known.
    void splitScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("text after the last delimiter runs") << "a;b;c"
                                                            << ";" << QStringList{"a", "b", "c"};
        // Empty pieces are dropped, so the number of statements can be lower than the number of
        // delimiters.
        QTest::newRow("empty pieces are no statements") << "a;;b;"
                                                        << ";" << QStringList{"a", "b"};
        QTest::newRow("no delimiter") << "abc"
                                      << ";" << QStringList{"abc"};
        QTest::newRow("empty") << ""
                               << ";" << QStringList{};
        QTest::newRow("case-sensitive GO") << "select 1 go select 2 GO"
                                           << "GO" << QStringList{"select 1 go select 2"};
        QTest::newRow("trimmed") << "x\r\n;\r\ny;"
                                 << ";" << QStringList{"x", "y"};
        QTest::newRow("only a delimiter") << ";"
                                          << ";" << QStringList{};
        // Nothing can split, so the whole text is one statement and its semicolons stay.
        QTest::newRow("empty delimiter") << "a;b;"
                                         << "" << QStringList{"a;b;"};
        QTest::newRow("inside a literal")
            << "insert into t values ('a;b');select 2"
            << ";" << QStringList{"insert into t values ('a;b')", "select 2"};
        QTest::newRow("doubled quote in a literal")
            << "select 'it''s; fine'; select 2"
            << ";" << QStringList{"select 'it''s; fine'", "select 2"};
        // Without a dialect all three ways of quoting a name are honoured, so only the semicolon
        // after t splits.
        QTest::newRow("inside quoted names")
            << "select \"a;b\", `c;d`, [e;f] from t; x"
            << ";" << QStringList{"select \"a;b\", `c;d`, [e;f] from t", "x"};
        // Of the first three semicolons one is in a block comment and one in a line comment. The
        // third ends the statement, which keeps both comments in its text.
        QTest::newRow("inside comments") << "select 1 /* ; */ -- ;\n; select 2"
                                         << ";" << QStringList{"select 1 /* ; */ -- ;", "select 2"};
        QTest::newRow("comments before the first word are not sent")
            << "-- a\n/* b */\n\nselect 1; /* c */ select 2"
            << ";" << QStringList{"select 1", "select 2"};
        QTest::newRow("only comments after") << "select 1; -- done\n/* end */"
                                             << ";" << QStringList{"select 1"};
        QTest::newRow("dollar body") << "create function f() returns int as $$ begin return 1; "
                                        "end; $$ language plpgsql; select f()"
                                     << ";"
                                     << QStringList{"create function f() returns int as $$ begin "
                                                    "return 1; end; $$ language plpgsql",
                                                    "select f()"};
        QTest::newRow("tagged dollar body")
            << "do $x$ begin perform 1; end $x$; select 2"
            << ";" << QStringList{"do $x$ begin perform 1; end $x$", "select 2"};
        // A digit cannot begin a tag, so $1 opens no body that would run on to $2.
        QTest::newRow("positional parameter is no body")
            << "select $1; select $2"
            << ";" << QStringList{"select $1", "select $2"};
        // The semicolons between BEGIN and its END belong to the trigger. Only the one after END
        // splits, and the insert is a statement of its own.
        QTest::newRow("sqlite trigger") << "create trigger tr after insert on t begin "
                                           "insert into u values (new.a); update v set n = n + 1; "
                                           "end; insert into t values (1)"
                                        << ";"
                                        << QStringList{"create trigger tr after insert on t begin "
                                                       "insert into u values (new.a); update v set "
                                                       "n = n + 1; end",
                                                       "insert into t values (1)"};
        // The first END belongs to the CASE. Taking it for the trigger's would end the statement
        // after 'neg') end and leave a stray "end".
        QTest::newRow("case inside a body") << "create trigger tr before insert on t begin select "
                                               "case when new.a < 0 then raise(abort, 'neg') end; "
                                               "end; select 1"
                                            << ";"
                                            << QStringList{"create trigger tr before insert on t "
                                                           "begin select case when new.a < 0 then "
                                                           "raise(abort, 'neg') end; end",
                                                           "select 1"};
        // The declaration ends with a semicolon before BEGIN and must not split. END IF closes the
        // IF alone, and only "end p" closes the procedure.
        QTest::newRow("oracle procedure with declarations")
            << "create or replace procedure p as v number; begin if v > 0 then null; end if; "
               "end p; select 1 from dual"
            << ";"
            << QStringList{"create or replace procedure p as v number; begin if v > 0 then null; "
                           "end if; end p",
                           "select 1 from dual"};
        // The first END closes procedure a and the second closes the package, which has no BEGIN
        // of its own. The block depth must therefore count the package itself.
        QTest::newRow("oracle package body")
            << "create package body k as procedure a is begin null; end; end k; select 1"
            << ";"
            << QStringList{"create package body k as procedure a is begin null; end; end k",
                           "select 1"};
        QTest::newRow("mysql procedure") << "create procedure p() begin declare x int; "
                                            "while x < 3 do set x = x + 1; end while; end; call p()"
                                         << ";"
                                         << QStringList{"create procedure p() begin declare x "
                                                        "int; while x < 3 do set x = x + 1; end "
                                                        "while; end",
                                                        "call p()"};
        // Without a BEGIN the first semicolon ends the routine, and the statements after it are
        // split as usual.
        QTest::newRow("routine without body")
            << "create procedure p() select 1 as x; insert "
               "into t values (1); select 2"
            << ";"
            << QStringList{
                   "create procedure p() select 1 as x", "insert into t values (1)", "select 2"};
        QTest::newRow("routine without body at the end") << "create procedure p() select 1 as x; "
                                                            "  "
                                                         << ";"
                                                         << QStringList{"create procedure p() "
                                                                        "select 1 as x"};
        // BEGIN opens a block only inside a definition. Here it starts a transaction, so its own
        // semicolon ends it.
        QTest::newRow("transaction begin is no block")
            << "begin; update t set a = 1; rollback;"
            << ";" << QStringList{"begin", "update t set a = 1", "rollback"};
        QTest::newRow("unterminated literal runs to the end")
            << "select 'abc; select 2"
            << ";" << QStringList{"select 'abc; select 2"};
        // The delimiter is matched from the left, at offsets 1 and 2, and the third semicolon
        // becomes the start of the next statement.
        QTest::newRow("long delimiter") << "a;;;b;;"
                                        << ";;" << QStringList{"a", ";b"};
    }
    void splitScript()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, statements);
        QCOMPARE(SplitScript(text, delimiter), statements);
    }

    // The splitter against a plain character-by-character reading, on texts made of the
    // characters that matter (no routines, no dollar bodies): the same statements, at the
    // same places.
    void splittingAgreesWithReference()
    {
        QRandomGenerator random(20240611);
        // The letters a and b cannot form a keyword, and the alphabet has no $, backtick or
        // bracket, as the reference does not read those. Semicolon and blank stand twice to make
        // splits and gaps more frequent.
        const QString alphabet = QStringLiteral("a;;'\"-/*\n  b");
        for (int round = 0; round < 20000; ++round) {
            const QString text = randomText(random, alphabet, 24);
            const auto expected = referenceRanges(text);
            // The default dialect must read as the reference does: block comments do not nest, --
            // needs no blank after it, and a quote is escaped by doubling.
            const auto statements = splitStatements(text, u";");
            std::vector<std::pair<qsizetype, qsizetype>> ranges;
            // The places are compared and not the texts, because a text may keep a trailing
            // comment that lies outside the range from start to end.
            for (const SqlStatement &st : statements)
                ranges.emplace_back(st.start, st.end);
            // Prints the script itself, so that a failure can be replayed or added to the tables
            // as a row.
            if (ranges != expected)
                QFAIL(qPrintable(QStringLiteral("differs for \"%1\"").arg(text)));
        }
    }

    // The piece helpers agree with each other on every text and delimiter.
    void piecesAgree()
    {
        QRandomGenerator random(7);
        // ";;" can overlap itself in a run of semicolons, and "ab" and "b" match between letters,
        // so both the counting order and the delimiter's length are tried.
        const QStringList delimiters{";", ";;", "ab", "b"};
        for (int round = 0; round < 5000; ++round) {
            const QString text = randomText(random, QStringLiteral("a;b;"), 16);
            const QString delimiter = delimiters.at(random.bounded(int(delimiters.size())));
            const qsizetype count = CountDelimiters(text, delimiter);
            // A text with count delimiters has the pieces 0 to count, and each of them must be
            // found, empty ones included.
            for (qsizetype n = 0; n <= count; ++n) {
                QString piece;
                QVERIFY(GetPiece(text, n, delimiter, false, piece));
                // GetPiecePosition gives 0 for n = 0, so the first piece has no start to compare.
                if (n == 0)
                    continue;
                const qsizetype start = GetPiecePosition(text, n, delimiter, false);
                const qsizetype next = GetPiecePosition(text, n, delimiter, true);
                QVERIFY(start > 0);
                // Turns positions counted from 1 into offsets. For "a;b;c" and n = 1, start is 3
                // and next is 4, so end is 3 and mid(2, 1) gives "b". For n = 2, next is 0 and the
                // piece runs to the end of the text.
                const qsizetype end = next > 0 ? next - 1 : text.size();
                QCOMPARE(text.mid(start - 1, end - (start - 1)), piece);
            }
            QString untouched = QStringLiteral("u");
            // One past the last piece must fail and leave the variable as it was.
            QVERIFY(!GetPiece(text, count + 1, delimiter, false, untouched));
            QCOMPARE(untouched, QStringLiteral("u"));
        }
    }

    // Applying a line-based transformation twice changes nothing more.
    void lineTransformationsSettle()
    {
        QRandomGenerator random(11);
        for (int round = 0; round < 3000; ++round) {
            // Without quotes in the alphabet each double dash starts a comment, and CR and LF are
            // drawn separately, so lone and paired breaks both occur.
            const QString text = randomText(random, QStringLiteral("a -\r\n\t"), 20);
            const QString once = RemoveLineComments(text);
            // The first pass ends its text with CR LF. The second must take that as the end of the
            // last line and not as the start of another.
            QCOMPARE(RemoveLineComments(once), once);
            // A text holding only a comment still gives a line break, so an empty result means an
            // empty input.
            QVERIFY(once.isEmpty() == text.isEmpty());
            QVERIFY(once.isEmpty() || once.endsWith(CRLF));
            const QString cleaned = RemoveEmptyLines(text);
            QCOMPARE(RemoveEmptyLines(cleaned), cleaned);
        }
    }

    // Odd inputs: every function answers, and the answers hang together.
    void oddInputs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("null") << QString();
        QTest::newRow("only comments") << "-- a\n/* b */\r\n-- c";
        QTest::newRow("unterminated comment") << "select 1 from t /* no end";
        QTest::newRow("unterminated quote") << "select 'abc from t;";
        QTest::newRow("delimiter at the very end") << "a;";
        QTest::newRow("only delimiters") << ";;;;";
        QTest::newRow("lone CR") << "\r";
        // The first comment closes at offset 4. A second one opens at offset 8, and the lone slash
        // left after it cannot close it.
        QTest::newRow("stars and slashes") << "/*/*/**//*/";
        QTest::newRow("dashes") << "-";
        // The length is passed because the text holds a NUL, at which the call would otherwise
        // stop. The seven units include one surrogate pair and, at the end, half a pair.
        QTest::newRow("NUL and surrogates") << QString::fromUtf16(u"a\0b\xd83d\xde00;\xd800", 7);
    }
    void oddInputs()
    {
        QFETCH(QString, text);
        const QString noComments = RemoveComments(text);
        // Holds for these rows because none has an opener inside a literal, where it would be
        // kept.
        QVERIFY(!RemoveBlockComments(text).contains(QLatin1String("/*")));
        // The last condition exempts texts with a block comment from the rule that a result ends
        // with CR LF.
        QVERIFY(noComments.isEmpty() || noComments.endsWith(CRLF)
                || text.contains(QLatin1String("/*")));
        // k delimiters leave at most k + 1 pieces. The splitter may return fewer, as it drops
        // empty pieces: ";;;;" has four delimiters and no statement.
        QVERIFY(SplitScript(text, ";").size() <= CountDelimiters(text, ";") + 1);
        QVERIFY(!RemoveSpaces(text).contains(u' '));
        // Two CR LF in a row would mean that an empty line was left in.
        QVERIFY(!RemoveEmptyLines(text).contains(CRLF + CRLF));
        StatementKind kind;
        GetStatementKind(text, kind);
        // A text that is not known may have no kind or the kind EMPTY. The word DESC alone would
        // break this rule, as it is a SELECT but not known, so it cannot be added as a row.
        QVERIFY(IsKnownSQL(text) || kind.isEmpty() || kind == StatementKinds::Empty);
        // The results of these two calls are not compared; the calls only have to return.
        IsScript(text, ";");
        IsDangerousSQL(text);
        QString piece;
        // This piece number is one too high, so the variable must keep its empty value even with
        // dropSingle set.
        GetPiece(text, CountDelimiters(text, ";") + 1, ";", true, piece);
        QVERIFY(piece.isEmpty());
    }

    void longTexts()
    {
        const int count = 100000;
        // The semicolon stands on the line after the comment, since on the same line the comment
        // would hide it.
        const QString statement = QStringLiteral("insert into t values (1) /* c */ -- x\n;");
        const QString script = statement.repeated(count);
        const QStringList statements = SplitScript(script, ";");
        QCOMPARE(statements.size(), count);
        // SplitScript keeps both comments and trims the line break before the delimiter.
        QCOMPARE(statements.last(), QStringLiteral("insert into t values (1) /* c */ -- x"));
        QVERIFY(IsScript(script + CRLF, ";"));
        QCOMPARE(GetStatementKind(script), QStringLiteral("INSERT"));

        // Line comments end each line; the block comments go; the delimiters begin the lines.
        const QString body = QStringLiteral("insert into t values (1)  ") + CRLF;
        // The first line has no semicolon before it, the next 99999 begin with the one that ends
        // the statement before, and the last semicolon has a line to itself.
        QCOMPARE(RemoveComments(script),
                 body + QString(QStringLiteral(";") + body).repeated(count - 1)
                     + QStringLiteral(";") + CRLF);
        // A blank replaces each comment between two letters. The first comment has nothing before
        // it and leaves none, so the result equals a plain join.
        QCOMPARE(RemoveBlockComments(QStringLiteral("/*x*/a").repeated(count)),
                 QStringList(count, QStringLiteral("a")).join(u' '));
        QCOMPARE(RemoveEmptyLines(QStringLiteral("a\n \n").repeated(count)),
                 QString(QStringLiteral("a") + CRLF).repeated(count));

        QString piece;
        // Pieces count from 0, so this is the last statement. The number count would give the
        // empty piece after the final delimiter.
        QVERIFY(GetPiece(script, count - 1, ";", false, piece));
        // Only the semicolon is cut off. The line break before it stays, because GetPiece does not
        // trim as SplitScript does.
        QCOMPARE(piece, statement.chopped(1));
        // The last delimiter is the last character, so the place after it, counted from 1, is the
        // size plus one.
        QCOMPARE(GetPiecePosition(script, count, ";", false), script.size() + 1);
    }
};

// The helpers take and return strings, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
