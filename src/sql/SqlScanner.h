#pragma once
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <vector>

// Reads SQL text once, the way the database's own client reads it. A token is a word (a letter
// or "_" first, then letters, digits, "_" or "$"), a string literal, a quoted identifier, a
// comment, a dollar-quoted body ($$...$$, $tag$...$tag$), the statement delimiter, white space,
// or one other character (a number is one token with its letters and dots). Every keyword test,
// the statement splitter and the confirmations read these tokens; nothing looks for keywords as
// substrings.
//
// What counts as what depends on the database (SqlDialect):
//  - '...' with '' inside everywhere; a backslash escapes the next character on MySQL/MariaDB
//    (unless NO_BACKSLASH_ESCAPES), inside E'...', and inside plain '...' while PostgreSQL's
//    standard_conforming_strings is off. U&'...', B'...' and X'...' never take backslash
//    escapes on PostgreSQL. On MySQL/MariaDB "..." is a literal like '...'.
//  - "..." is a quoted name elsewhere; `...` on MySQL/MariaDB and SQLite; [...] only on SQLite,
//    SQL Server and Access (each with its closing mark doubled inside).
//  - -- to the end of the line (on MySQL/MariaDB only when a blank or the line's end follows),
//    # to the end of the line on MySQL/MariaDB, /* */ (nested on PostgreSQL).
//  - Dollar-quoted bodies on PostgreSQL only.
// Texts of unknown origin (no connection) are read the way earlier versions read them: [...]
// and `...` are names, dollar bodies and E'...' are recognised.
//
// An unterminated literal, identifier, comment or body runs to the end of the text.

// How the database reads its text.
struct SqlDialect
{
    enum class Family : quint8 {
        Generic,
        SQLite,
        PostgreSQL,
        MySQL,
        SqlServer,
        Access,
        Oracle,
        Firebird,
        Other,
    };
    Family family = Family::Generic;
    // MySQL and MariaDB: a backslash escapes the next character inside '...' and "...".
    bool backslashEscapes = false;
    // PostgreSQL's standard_conforming_strings: when off, plain '...' takes backslash escapes.
    bool standardStrings = true;

    bool is(Family f) const { return family == f; }
    bool bracketNames() const
    {
        return is(Family::Generic) || is(Family::SQLite) || is(Family::SqlServer)
               || is(Family::Access);
    }
    bool backtickNames() const
    {
        return is(Family::Generic) || is(Family::SQLite) || is(Family::MySQL);
    }
    bool dollarBodies() const { return is(Family::Generic) || is(Family::PostgreSQL); }
    // psql's reading: parentheses and CREATE FUNCTION/PROCEDURE bodies as psql tracks them,
    // COPY ... FROM STDIN followed by its data lines.
    bool psql() const { return is(Family::PostgreSQL); }
    bool mysqlClient() const { return is(Family::MySQL); }
    static SqlDialect of(Family f)
    {
        SqlDialect d;
        d.family = f;
        d.backslashEscapes = f == Family::MySQL;
        return d;
    }
};

class SqlScanner
{
public:
    enum class Token : quint8 {
        End,
        Word,
        String,
        QuotedName,
        LineComment,
        BlockComment,
        DollarBody,
        Delimiter,
        Space,
        Other,
    };

    // `delimiter` ends statements when met outside literals and comments (case-sensitive; a
    // delimiter that begins or ends with a letter or digit is only found as a whole word). "/"
    // counts only on a line of its own (Oracle's SQL*Plus), and GO on a line of its own in any
    // letter case too (SQL Server). An empty delimiter is never found.
    explicit SqlScanner(QStringView text, QStringView delimiter = {}, SqlDialect dialect = {});
    // Changes the delimiter from the reading position on. With `anywhere` it is found wherever
    // it stands outside literals and comments, inside words too (the mysql client's DELIMITER).
    void setDelimiter(QStringView delimiter, bool anywhere);
    void setDialect(const SqlDialect &dialect) { m_dialect = dialect; }

    // Reads the next token; End at the end of the text.
    Token next();
    Token token() const { return m_token; }
    qsizetype start() const { return m_start; }
    qsizetype end() const { return m_pos; }
    QStringView text() const { return m_text.sliced(m_start, m_pos - m_start); }
    // The current word folded to upper case (ASCII letters only); empty for other tokens.
    QString word() const;
    // Moves the reading position back or forth; the next token starts there.
    void seek(qsizetype position) { m_pos = position; }
    QStringView source() const { return m_text; }

    static bool isWordStart(QChar c);
    static bool isWordPart(QChar c);

private:
    bool delimiterAt(qsizetype at) const;
    bool aloneOnLine(qsizetype at, qsizetype n) const;
    void skipQuoted(QChar close, bool backslash);
    void skipBlockComment();
    Token literal(qsizetype quoteAt, bool backslash);

    QStringView m_text;
    QStringView m_delimiter;
    SqlDialect m_dialect;
    bool m_anywhere = false;
    bool m_lineDelimiter = false; // found only alone on its line (and as a word, for GO)
    qsizetype m_pos = 0;
    qsizetype m_start = 0;
    Token m_token = Token::End;
};

// Whether a folded word is one of `keywords`.
template<size_t N> bool isOneOf(const QString &word, const QLatin1String (&keywords)[N])
{
    for (const QLatin1String k : keywords) {
        if (word == k)
            return true;
    }
    return false;
}

// One statement of a script, as the splitter finds it.
struct SqlStatement
{
    qsizetype start = 0; // offset of its first character that is no blank and no comment
    qsizetype end = 0;   // offset just past its last such character
    int line = 1;        // the line of `start`, counted from 1
    // The statement as it is sent: the script's text from `start` to the delimiter, comments
    // inside and after it included, without the white space before the delimiter.
    QString text;
    // COPY ... FROM STDIN (PostgreSQL): the data lines that follow it in the script, up to the
    // line "\." (or the end of the text), each with its line break.
    QString copyData;
    bool hasCopyData = false;
};

// The statements of a script, in order, as the database's own client sends them. A delimiter
// counts only outside literals, quoted identifiers, comments, dollar-quoted bodies and
// parentheses, and not inside the body of CREATE [OR REPLACE] PROCEDURE / FUNCTION / TRIGGER /
// PACKAGE (BEGIN ... END, with CASE ... END nested; a package from its AS or IS to its END; on
// PostgreSQL psql's own rule for FUNCTION and PROCEDURE, BEGIN ATOMIC included). Bodies are
// tracked only while the delimiter is ";". On MySQL/MariaDB a line "DELIMITER xx" (as the
// mysql client reads it) changes the delimiter for the rest of the script and is no statement.
// On PostgreSQL the data lines after COPY ... FROM STDIN belong to it, and SET of
// standard_conforming_strings (MySQL: of sql_mode with NO_BACKSLASH_ESCAPES) changes how the
// rest is read. The text after the last delimiter is the last statement when it holds more
// than blanks and comments; pieces that hold nothing else are no statements. An unterminated
// literal, comment, body or parenthesis leaves the rest as one statement. Linear in the length
// of the text.
std::vector<SqlStatement>
splitStatements(QStringView text, QStringView delimiter, SqlDialect dialect = {});

// The words of a text folded to upper case, each with the parenthesis depth it stands at.
struct SqlWord
{
    QString word;
    int depth = 0;
    int group = 0; // which parenthesis the word stands in: 0 outside, then 1, 2, ... per "("
};

// What the keyword tests need to know of one statement.
struct SqlShape
{
    std::vector<SqlWord> words; // every word outside literals and comments, in order
    bool equalsAtTop = false;   // an "=" outside parentheses
    // The first word, and for WITH the first SELECT, INSERT, UPDATE, DELETE, MERGE, VALUES or
    // TABLE outside parentheses after it; empty for a text without words.
    QString verb;
    QString first;
    bool hasWordAtTop(QLatin1String word) const;
    bool hasWord(QLatin1String word) const;
};
SqlShape shapeOf(QStringView statement, SqlDialect dialect = {});

// The text without its comments (outside literals); line comments end before their line break,
// a block comment becomes its line breaks, or one blank when it has none.
QString stripComments(QStringView text, SqlDialect dialect = {});
