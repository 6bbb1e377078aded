#include "sql/SqlText.h"
#include <QRandomGenerator>
#include <QtTest>

namespace {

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

QString randomText(QRandomGenerator &random, const QString &alphabet, int maxLength)
{
    QString text;
    const int length = int(random.bounded(maxLength + 1));
    for (int i = 0; i < length; ++i)
        text += alphabet.at(random.bounded(int(alphabet.size())));
    return text;
}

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
    qFatal("unknown transformation %s", qPrintable(name));
}

} // namespace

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
        QTest::newRow("DESC inside DESCRIPTION") << "select description from t order by 1"
                                                 << "select ddl known";
        QTest::newRow("CREATE inside CREATED") << "select created from t"
                                               << "ddl known";
        QTest::newRow("REPLACE function") << "select replace(a,'x','y') from t"
                                          << "";
        QTest::newRow("insert select") << "insert into t select * from s"
                                       << "select insert known";
        QTest::newRow("insert without INTO") << "insert t values (1)"
                                             << "";
        QTest::newRow("update") << "update t set a = 1 where id = 2"
                                << "update known";
        QTest::newRow("SET inside OFFSET") << "select a from t offset 5"
                                           << "select known";
        QTest::newRow("exec") << "exec p"
                              << "ddl exec known";
        QTest::newRow("execute") << "execute p"
                                 << "ddl exec known";
        QTest::newRow("EXEC inside a name") << "select * from execution_log"
                                            << "select ddl exec known";
        QTest::newRow("DESC alone is short") << "DESC"
                                             << "ddl";
        QTest::newRow("anonymous block") << "begin null; end;"
                                         << "";
        QTest::newRow("accented E is not folded") << "SéLECT x FROM t"
                                                  << "";
        QTest::newRow("delete without where") << "delete from t"
                                              << "delete dangerous known";
        QTest::newRow("delete with where") << "delete from t where id=1"
                                           << "delete known";
        QTest::newRow("NOWHERE in a comment") << "delete from t -- nowhere"
                                              << "delete known";
        QTest::newRow("DELETE inside DELETED") << "select deleted from t"
                                               << "select delete dangerous known";
        QTest::newRow("alter") << "alter table t add c int"
                               << "ddl dangerous known";
        QTest::newRow("drop") << "drop table t"
                              << "ddl dangerous known";
        QTest::newRow("truncate") << "truncate table t"
                                  << "ddl dangerous known";
        QTest::newRow("ANALIZE spelled with I") << "analize table t"
                                                << "ddl known";
        QTest::newRow("ANALYZE is no keyword") << "analyze table t"
                                               << "";
        QTest::newRow("comment") << "comment on table t is 'x'"
                                 << "ddl known";
        QTest::newRow("rename") << "rename t to u"
                                << "ddl known";
        QTest::newRow("grant") << "grant select on t to u"
                               << "ddl known";
        QTest::newRow("revoke has FROM") << "revoke select on t from u"
                                         << "select ddl known";
        QTest::newRow("create or replace view") << "create or replace view v as select * from t"
                                                << "ddl known";
        QTest::newRow("keyword in a literal") << "select 'drop' from t"
                                              << "select ddl dangerous known";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("null") << QString() << "";
    }
    void keywordTests()
    {
        QFETCH(QString, text);
        QFETCH(QString, passes);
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
        for (const auto &[name, test] : tests) {
            if (test(text))
                passed.append(QString::fromLatin1(name));
        }
        QCOMPARE(passed.join(u' '), passes);
    }

    void isEmptySQL_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        QTest::newRow("null") << QString() << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("abc") << "abc" << true;
        QTest::newRow("four characters") << "DESC" << true;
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
                                                 << "DDL";
        QTest::newRow("CREATE inside CREATED") << "select created from t"
                                               << ""
                                               << "DDL";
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
                                    << "DDL";
        QTest::newRow("short text") << "abc"
                                    << ""
                                    << "EMPTY";
        QTest::newRow("empty") << ""
                               << ""
                               << "EMPTY";
        QTest::newRow("short overwrites caller") << "abc"
                                                 << "SELECT"
                                                 << "EMPTY";
        QTest::newRow("no test matches") << "begin null; end;"
                                         << ""
                                         << "";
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
                                            << "EXEC";
        QTest::newRow("create table") << "create table t (a int)"
                                      << ""
                                      << "DDL";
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
        if (initial.isEmpty())
            QCOMPARE(GetStatementKind(text), kind);
    }

    void transformations_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");

        const QString line = QStringLiteral("RemoveLineComments");
        QTest::newRow("line: dashes in a literal") << line << "select '--' from dual"
                                                   << "select '" + CRLF;
        QTest::newRow("line: empty") << line << ""
                                     << "";
        QTest::newRow("line: no comment gains CR LF") << line << "select 1"
                                                      << "select 1" + CRLF;
        QTest::newRow("line: every kind of break")
            << line << "a -- x\nb -- y\rc\r\nd"
            << "a " + CRLF + "b " + CRLF + "c" + CRLF + "d" + CRLF;
        QTest::newRow("line: final break ends the line") << line << "a\r\n"
                                                         << "a" + CRLF;
        QTest::newRow("line: LF then lone CR") << line << "a\n\r"
                                               << "a" + CRLF + CRLF;
        QTest::newRow("line: blank lines kept") << line << "\n\n" << CRLF + CRLF;
        QTest::newRow("line: only a comment") << line << "-- only" << CRLF;
        QTest::newRow("line: first double dash") << line << "a-b--c---d"
                                                 << "a-b" + CRLF;
        QTest::newRow("line: block comment untouched") << line << "/* x */"
                                                       << "/* x */" + CRLF;

        const QString block = QStringLiteral("RemoveBlockComments");
        QTest::newRow("block: earlier close mark") << block << "a */ b /* c"
                                                   << "a */ b ";
        QTest::newRow("block: two comments") << block << "x /* y */ z /* w"
                                             << "x  z ";
        QTest::newRow("block: slash star slash") << block << "/*/"
                                                 << "";
        QTest::newRow("block: slash star slash inside") << block << "a/*/b"
                                                        << "ab";
        QTest::newRow("block: empty comment") << block << "/**/"
                                              << "";
        QTest::newRow("block: adjacent") << block << "a/* x */b/* y */c"
                                         << "abc";
        QTest::newRow("block: deletion joins a new opener") << block << "a//* x */*b*/c"
                                                            << "ac";
        QTest::newRow("block: spans lines") << block << "a /* b\n c */ d"
                                            << "a  d";
        QTest::newRow("block: unterminated") << block << "/* unterminated"
                                             << "";
        QTest::newRow("block: only a closer") << block << "*/ only"
                                              << "*/ only";
        QTest::newRow("block: not nested") << block << "a/* /* b */ c */d"
                                           << "a c */d";
        QTest::newRow("block: empty") << block << ""
                                      << "";
        QTest::newRow("block: line breaks stay") << block << "a\r\n"
                                                 << "a\r\n";

        const QString both = QStringLiteral("RemoveComments");
        QTest::newRow("both: dashes inside a block") << both << "/* a -- b */ select 1 from dual"
                                                     << "";
        QTest::newRow("both: block runs to the next closer") << both << "/* a -- b */ x\n*/ y"
                                                             << " y" + CRLF;
        QTest::newRow("both: mixed") << both << "select 1 -- c\nfrom t /* x */"
                                     << "select 1 " + CRLF + "from t " + CRLF;
        QTest::newRow("both: only line comments") << both << "-- a\n-- b" << CRLF + CRLF;
        QTest::newRow("both: opener in a literal") << both << "select '/*' from t"
                                                   << "select '";
        QTest::newRow("both: empty") << both << ""
                                     << "";

        const QString spaces = QStringLiteral("RemoveSpaces");
        QTest::newRow("spaces: blanks") << spaces << "a b  c "
                                        << "abc";
        QTest::newRow("spaces: tabs and breaks stay") << spaces << "a\tb\r\nc d"
                                                      << "a\tb\r\ncd";
        QTest::newRow("spaces: no-break space stays")
            << spaces << QString::fromUtf8("a\u00a0b") << QString::fromUtf8("a\u00a0b");
        QTest::newRow("spaces: empty") << spaces << ""
                                       << "";

        const QString lines = QStringLiteral("RemoveEmptyLines");
        QTest::newRow("lines: empty and blank lines") << lines << "a\r\n\r\n  \r\nb"
                                                      << "a" + CRLF + "b" + CRLF;
        QTest::newRow("lines: tab lines kept") << lines << "a\n\tb\n\t\n"
                                               << "a" + CRLF + "\tb" + CRLF + "\t" + CRLF;
        QTest::newRow("lines: empty") << lines << ""
                                      << "";
        QTest::newRow("lines: blanks only") << lines << "   "
                                            << "";
        QTest::newRow("lines: breaks only") << lines << "\r\n\r\n\n\r"
                                            << "";
        QTest::newRow("lines: blanks around kept") << lines << " x \r\r"
                                                   << " x " + CRLF;

        const QString fold = QStringLiteral("FoldCase");
        QTest::newRow("fold: ASCII") << fold << "select a_1 from T"
                                     << "SELECT A_1 FROM T";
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

    void isScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("script");
        QTest::newRow("ends with the delimiter") << "select 1 from dual;"
                                                 << ";" << false;
        QTest::newRow("CR LF after the delimiter") << "select 1 from dual;\r\n"
                                                   << ";" << true;
        QTest::newRow("definition") << "create procedure p as begin x; end;\r\n"
                                    << ";" << false;
        QTest::newRow("empty delimiter") << "select 1 from dual;\r\n"
                                         << "" << false;
        QTest::newRow("two statements") << "select a from t;select b from u;\r\n"
                                        << ";" << true;
        QTest::newRow("trailing blanks ignored") << "a b ;  "
                                                 << ";" << false;
        QTest::newRow("tab after the delimiter") << "a;\t"
                                                 << ";" << true;
        QTest::newRow("delimiter inside") << "a;b"
                                          << ";" << true;
        QTest::newRow("single character") << ";"
                                          << ";" << false;
        QTest::newRow("empty") << ""
                               << ";" << false;
        QTest::newRow("no delimiter") << "select 1 from dual\r\n"
                                      << ";" << false;
        QTest::newRow("drops are never split") << "drop table a;drop table b;\r\n"
                                               << ";" << false;
        QTest::newRow("delimiter folded for the search") << "select 1 from t go\r\n"
                                                         << "go" << true;
        QTest::newRow("trailing GO still a script") << "select 1 from t GO"
                                                    << "GO" << true;
        // The last character is compared with the delimiter as given, not folded.
        QTest::newRow("last character against lower-case delimiter") << "x;g"
                                                                     << "g" << true;
        QTest::newRow("last character against the delimiter") << "x;g"
                                                              << "G" << false;
    }
    void isScript()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(bool, script);
        QCOMPARE(IsScript(text, delimiter), script);
    }

    void countDelimiters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("two") << "a;b;c"
                             << ";" << qsizetype(2);
        QTest::newRow("empty text") << ""
                                    << ";" << qsizetype(0);
        QTest::newRow("empty delimiter") << "a;b"
                                         << "" << qsizetype(0);
        QTest::newRow("no overlap") << ";;;"
                                    << ";;" << qsizetype(1);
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
        QTest::newRow("n zero") << "a;b;c" << qsizetype(0) << ";" << false << qsizetype(0);
        QTest::newRow("n zero, next") << "a;b;c" << qsizetype(0) << ";" << true << qsizetype(0);
        QTest::newRow("n negative") << "a;b;c" << qsizetype(-1) << ";" << true << qsizetype(0);
        QTest::newRow("long delimiter")
            << "ab;;cd" << qsizetype(1) << ";;" << false << qsizetype(5);
        QTest::newRow("delimiter at the end")
            << "a;" << qsizetype(1) << ";" << false << qsizetype(3);
        QTest::newRow("delimiter at the end, next")
            << "a;" << qsizetype(1) << ";" << true << qsizetype(0);
        QTest::newRow("empty delimiter") << "a;b" << qsizetype(1) << "" << false << qsizetype(0);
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

    void piece_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("n");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("dropSingle");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<bool>("assigned");
        const QString keep = QStringLiteral("caller's value");
        QTest::newRow("too few delimiters")
            << "a;b" << qsizetype(5) << ";" << false << keep << false;
        QTest::newRow("single character dropped")
            << "a;x;b" << qsizetype(1) << ";" << true << "" << true;
        QTest::newRow("single character kept")
            << "a;x;b" << qsizetype(1) << ";" << false << "x" << true;
        QTest::newRow("two characters not dropped")
            << "a;xy;b" << qsizetype(1) << ";" << true << "xy" << true;
        QTest::newRow("last piece runs to the end")
            << "a;x;b" << qsizetype(2) << ";" << false << "b" << true;
        QTest::newRow("first piece") << "ab;cd" << qsizetype(0) << ";" << false << "ab" << true;
        QTest::newRow("first piece, single dropped")
            << "a;x" << qsizetype(0) << ";" << true << "" << true;
        QTest::newRow("first piece without delimiter")
            << "abc" << qsizetype(0) << ";" << false << "" << true;
        QTest::newRow("piece 1 without delimiter")
            << "abc" << qsizetype(1) << ";" << false << keep << false;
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
        QString result = QStringLiteral("caller's value");
        QCOMPARE(GetPiece(text, n, delimiter, dropSingle, result), assigned);
        QCOMPARE(result, piece);
    }

    void splitScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("text after the last delimiter dropped") << "a;b;c"
                                                               << ";" << QStringList{"a", "b"};
        QTest::newRow("empty statement") << "a;;b;"
                                         << ";" << QStringList{"a", "", "b"};
        QTest::newRow("no delimiter") << "abc"
                                      << ";" << QStringList{};
        QTest::newRow("empty") << ""
                               << ";" << QStringList{};
        QTest::newRow("case-sensitive GO") << "select 1 go select 2 GO"
                                           << "GO" << QStringList{"select 1 go select 2 "};
        QTest::newRow("nothing trimmed") << "x\r\n;\r\ny;"
                                         << ";" << QStringList{"x\r\n", "\r\ny"};
        QTest::newRow("only a delimiter") << ";"
                                          << ";" << QStringList{""};
        QTest::newRow("empty delimiter") << "a;b;"
                                         << "" << QStringList{};
        QTest::newRow("inside a literal") << "insert 'a;b';"
                                          << ";" << QStringList{"insert 'a", "b'"};
        QTest::newRow("inside a comment") << "/* ; */"
                                          << ";" << QStringList{"/* "};
        QTest::newRow("no overlap") << "a;;;b;;"
                                    << ";;" << QStringList{"a", ";b"};
    }
    void splitScript()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, statements);
        QCOMPARE(SplitScript(text, delimiter), statements);
    }

    // The one-pass comment removal against the rule's own steps, on texts made of the
    // characters that matter.
    void blockCommentsFollowTheSteps()
    {
        QRandomGenerator random(20240611);
        const QString alphabet = QStringLiteral("/*/*a\n-");
        for (int round = 0; round < 20000; ++round) {
            const QString text = randomText(random, alphabet, 24);
            const QString expected = blockCommentsByDefinition(text);
            if (RemoveBlockComments(text) != expected)
                QFAIL(qPrintable(QStringLiteral("differs for \"%1\"").arg(text)));
        }
    }

    // SplitScript and the piece helpers agree on every text and delimiter.
    void piecesAgree()
    {
        QRandomGenerator random(7);
        const QStringList delimiters{";", ";;", "ab", "b"};
        for (int round = 0; round < 5000; ++round) {
            const QString text = randomText(random, QStringLiteral("a;b;"), 16);
            const QString delimiter = delimiters.at(random.bounded(int(delimiters.size())));
            const qsizetype count = CountDelimiters(text, delimiter);
            const QStringList statements = SplitScript(text, delimiter);
            QCOMPARE(statements.size(), count);
            for (qsizetype n = 0; n <= count; ++n) {
                QString piece;
                QVERIFY(GetPiece(text, n, delimiter, false, piece));
                if (n < count)
                    QCOMPARE(piece, statements.at(n));
                if (n == 0)
                    continue;
                const qsizetype start = GetPiecePosition(text, n, delimiter, false);
                const qsizetype next = GetPiecePosition(text, n, delimiter, true);
                QVERIFY(start > 0);
                const qsizetype end = next > 0 ? next - 1 : text.size();
                QCOMPARE(text.mid(start - 1, end - (start - 1)), piece);
            }
            QString untouched = QStringLiteral("u");
            QVERIFY(!GetPiece(text, count + 1, delimiter, false, untouched));
            QCOMPARE(untouched, QStringLiteral("u"));
        }
    }

    // Applying a line-based transformation twice changes nothing more.
    void lineTransformationsSettle()
    {
        QRandomGenerator random(11);
        for (int round = 0; round < 3000; ++round) {
            const QString text = randomText(random, QStringLiteral("a -\r\n\t"), 20);
            const QString once = RemoveLineComments(text);
            QCOMPARE(RemoveLineComments(once), once);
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
        QTest::newRow("stars and slashes") << "/*/*/**//*/";
        QTest::newRow("dashes") << "-";
        QTest::newRow("NUL and surrogates") << QString::fromUtf16(u"a\0b\xd83d\xde00;\xd800", 7);
    }
    void oddInputs()
    {
        QFETCH(QString, text);
        const QString noComments = RemoveComments(text);
        QVERIFY(!RemoveBlockComments(text).contains(QLatin1String("/*")));
        QVERIFY(noComments.isEmpty() || noComments.endsWith(CRLF)
                || text.contains(QLatin1String("/*")));
        QCOMPARE(SplitScript(text, ";").size(), CountDelimiters(text, ";"));
        QVERIFY(!RemoveSpaces(text).contains(u' '));
        QVERIFY(!RemoveEmptyLines(text).contains(CRLF + CRLF));
        StatementKind kind;
        GetStatementKind(text, kind);
        QVERIFY(IsKnownSQL(text) || kind.isEmpty() || kind == StatementKinds::Empty);
        IsScript(text, ";");
        IsDangerousSQL(text);
        QString piece;
        GetPiece(text, CountDelimiters(text, ";") + 1, ";", true, piece);
        QVERIFY(piece.isEmpty());
    }

    void longTexts()
    {
        const int count = 100000;
        const QString statement = QStringLiteral("insert into t values (1) /* c */ -- x\n;");
        const QString script = statement.repeated(count);
        const QStringList statements = SplitScript(script, ";");
        QCOMPARE(statements.size(), count);
        QCOMPARE(statements.last(), statement.chopped(1));
        QVERIFY(IsScript(script + CRLF, ";"));
        QCOMPARE(GetStatementKind(script), QStringLiteral("INSERT"));

        // Line comments end each line; the block comments go; the delimiters begin the lines.
        const QString body = QStringLiteral("insert into t values (1)  ") + CRLF;
        QCOMPARE(RemoveComments(script),
                 body + QString(QStringLiteral(";") + body).repeated(count - 1)
                     + QStringLiteral(";") + CRLF);
        QCOMPARE(RemoveBlockComments(QStringLiteral("/*x*/a").repeated(count)),
                 QStringLiteral("a").repeated(count));
        QCOMPARE(RemoveEmptyLines(QStringLiteral("a\n \n").repeated(count)),
                 QString(QStringLiteral("a") + CRLF).repeated(count));

        QString piece;
        QVERIFY(GetPiece(script, count - 1, ";", false, piece));
        QCOMPARE(piece, statement.chopped(1));
        QCOMPARE(GetPiecePosition(script, count, ";", false), script.size() + 1);
    }
};

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
