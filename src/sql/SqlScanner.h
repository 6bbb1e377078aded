#pragma once
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <vector>

// Reads SQL text once, the way a database reads it. A token is a word (a letter or "_" first,
// then letters, digits, "_" or "$"), a string literal ('...' with '' inside; E'...' and, in the
// MySQL dialect, any literal with backslash escapes), a quoted identifier ("...", `...`,
// [...], each with its closing mark doubled inside), a comment (-- to the end of the line,
// /* */ without nesting), a dollar-quoted body ($$...$$, $tag$...$tag$), the statement
// delimiter, white space, or one other character (a number is one token with its letters and
// dots). Every keyword test, the statement splitter and the confirmations read these tokens;
// nothing looks for keywords as substrings.
//
// An unterminated literal, identifier, comment or body runs to the end of the text.

// How the database reads its literals.
struct SqlDialect
{
    // MySQL and MariaDB: a backslash escapes the next character inside '...' and "...".
    bool backslashEscapes = false;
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
    // delimiter that begins or ends with a letter or digit is only found as a whole word). An
    // empty delimiter is never found.
    explicit SqlScanner(QStringView text, QStringView delimiter = {}, SqlDialect dialect = {});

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
    void skipQuoted(QChar close, bool backslash);

    QStringView m_text;
    QStringView m_delimiter;
    SqlDialect m_dialect;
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
    // The statement as it is sent: comments removed outside literals (a block comment leaves
    // its line breaks, or one blank), outer white space trimmed.
    QString text;
};

// The statements of a script, in order. A delimiter counts only outside literals, quoted
// identifiers, comments and dollar-quoted bodies, and not inside the body of
// CREATE [OR REPLACE] PROCEDURE / FUNCTION / TRIGGER / PACKAGE (BEGIN ... END, with CASE ... END
// nested; a package from its AS or IS to its END). The text after the last delimiter is the
// last statement when it holds more than blanks and comments; pieces that hold nothing else
// are no statements. Linear in the length of the text.
std::vector<SqlStatement>
splitStatements(QStringView text, QStringView delimiter, SqlDialect dialect = {});

// The words of a text folded to upper case, each with the parenthesis depth it stands at.
struct SqlWord
{
    QString word;
    int depth = 0;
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
};
SqlShape shapeOf(QStringView statement, SqlDialect dialect = {});

// The text without its comments (outside literals); line comments end before their line break,
// a block comment becomes its line breaks, or one blank when it has none.
QString stripComments(QStringView text, SqlDialect dialect = {});
