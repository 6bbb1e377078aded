#include "sql/SqlScanner.h"
#include <QLatin1String>

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

QString fold(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        *o++ = (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
    }
    return out;
}

bool is(const QString &word, QLatin1String keyword)
{
    return word == keyword;
}

// Words that begin a statement and never a declaration of a routine's declaration section.
const QLatin1String kStatementStarters[] = {
    QLatin1String("SELECT"),  QLatin1String("INSERT"),   QLatin1String("UPDATE"),
    QLatin1String("DELETE"),  QLatin1String("CREATE"),   QLatin1String("DROP"),
    QLatin1String("ALTER"),   QLatin1String("WITH"),     QLatin1String("VALUES"),
    QLatin1String("COMMIT"),  QLatin1String("ROLLBACK"), QLatin1String("GRANT"),
    QLatin1String("REVOKE"),  QLatin1String("TRUNCATE"), QLatin1String("CALL"),
    QLatin1String("SHOW"),    QLatin1String("EXPLAIN"),  QLatin1String("REPLACE"),
    QLatin1String("MERGE"),   QLatin1String("USE"),      QLatin1String("SET"),
    QLatin1String("DO"),      QLatin1String("ANALYZE"),  QLatin1String("VACUUM"),
    QLatin1String("COMMENT"), QLatin1String("RENAME"),   QLatin1String("LOCK"),
    QLatin1String("START"),   QLatin1String("EXEC"),     QLatin1String("EXECUTE"),
};

const QLatin1String kRoutineWords[] = {
    QLatin1String("PROCEDURE"),
    QLatin1String("FUNCTION"),
    QLatin1String("TRIGGER"),
    QLatin1String("PACKAGE"),
};

// Words that show a CREATE statement defines something other than a routine.
const QLatin1String kOtherObjects[] = {
    QLatin1String("TABLE"),
    QLatin1String("VIEW"),
    QLatin1String("INDEX"),
    QLatin1String("AS"),
    QLatin1String("SELECT"),
    QLatin1String("SEQUENCE"),
    QLatin1String("SCHEMA"),
    QLatin1String("DATABASE"),
    QLatin1String("TYPE"),
    QLatin1String("USER"),
    QLatin1String("ROLE"),
    QLatin1String("DOMAIN"),
    QLatin1String("EXTENSION"),
    QLatin1String("SYNONYM"),
};

// END followed by one of these closes a statement of the body, not a block.
const QLatin1String kEndOfStatement[] = {
    QLatin1String("IF"),
    QLatin1String("LOOP"),
    QLatin1String("WHILE"),
    QLatin1String("REPEAT"),
    QLatin1String("FOR"),
};

// Follows the words of one statement to tell whether a delimiter met now ends it: not inside
// the body of a routine definition.
class RoutineTracker
{
public:
    // Called for every word of the statement, folded.
    void word(const QString &w)
    {
        ++m_count;
        if (m_count == 1) {
            m_create = is(w, QLatin1String("CREATE"));
            return;
        }
        if (!m_routine) {
            if (m_create && !m_decided && m_count <= 10) {
                if (isOneOf(w, kRoutineWords)) {
                    m_routine = true;
                    m_decided = true;
                    m_package = is(w, QLatin1String("PACKAGE"));
                } else if (isOneOf(w, kOtherObjects)) {
                    m_decided = true;
                }
            }
            return;
        }
        if (m_pendingEnd) {
            m_pendingEnd = false;
            if (isOneOf(w, kEndOfStatement))
                return;
            closeBlock();
            if (is(w, QLatin1String("CASE")))
                return; // END CASE
        }
        if (is(w, QLatin1String("BEGIN"))) {
            ++m_depth;
            m_sawBlock = true;
        } else if (is(w, QLatin1String("CASE"))) {
            ++m_depth;
        } else if (is(w, QLatin1String("END"))) {
            m_pendingEnd = true;
        } else if (is(w, QLatin1String("AS")) || is(w, QLatin1String("IS"))) {
            if (m_package && !m_packageOpen) {
                m_packageOpen = true;
                m_sawBlock = true;
                ++m_depth;
            } else if (!m_sawBlock && m_depth == 0) {
                m_asPending = true;
                return;
            }
        } else if (is(w, QLatin1String("DECLARE")) && !m_sawBlock && m_depth == 0) {
            m_declarations = true;
        }
        if (m_asPending) {
            // AS or IS followed by a word opens a declaration section (Oracle); followed by a
            // literal or a dollar-quoted body it names the body itself.
            m_asPending = false;
            m_declarations = true;
        }
    }
    // A token that is neither a word, a blank nor a comment.
    void otherToken() { m_asPending = false; }

    // Whether a delimiter met now ends the statement.
    bool delimiterEnds()
    {
        if (!m_routine)
            return true;
        if (m_pendingEnd) {
            m_pendingEnd = false;
            closeBlock();
        }
        m_asPending = false;
        if (m_depth > 0)
            return false;
        return m_sawBlock || !m_declarations;
    }
    // Inside a declaration section that has not reached its body: a statement word right
    // after a delimiter shows that the definition had ended at that delimiter.
    bool inDeclarations() const { return m_routine && m_declarations && !m_sawBlock; }
    bool started() const { return m_count > 0; }

private:
    void closeBlock()
    {
        if (m_depth > 0)
            --m_depth;
    }
    int m_count = 0;
    int m_depth = 0;
    bool m_create = false;
    bool m_decided = false;
    bool m_routine = false;
    bool m_package = false;
    bool m_packageOpen = false;
    bool m_sawBlock = false;
    bool m_declarations = false;
    bool m_asPending = false;
    bool m_pendingEnd = false;
};

} // namespace

SqlScanner::SqlScanner(QStringView text, QStringView delimiter, SqlDialect dialect)
    : m_text(text)
    , m_delimiter(delimiter)
    , m_dialect(dialect)
{}

bool SqlScanner::isWordStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return isAsciiLetter(u) || u == u'_';
    return c.isLetter();
}

bool SqlScanner::isWordPart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return isAsciiLetter(u) || isDigit(u) || u == u'_' || u == u'$';
    return c.isLetterOrNumber() || c.isMark();
}

QString SqlScanner::word() const
{
    return m_token == Token::Word ? fold(text()) : QString();
}

bool SqlScanner::delimiterAt(qsizetype at) const
{
    const qsizetype n = m_delimiter.size();
    if (n == 0 || at + n > m_text.size())
        return false;
    if (m_text.sliced(at, n) != m_delimiter)
        return false;
    if (isWordPart(m_delimiter.front()) && at > 0 && isWordPart(m_text[at - 1]))
        return false;
    if (isWordPart(m_delimiter.back()) && at + n < m_text.size() && isWordPart(m_text[at + n]))
        return false;
    return true;
}

void SqlScanner::skipQuoted(QChar close, bool backslash)
{
    const qsizetype size = m_text.size();
    const QChar *p = m_text.data();
    while (m_pos < size) {
        const QChar c = p[m_pos];
        if (backslash && c == u'\\') {
            m_pos = qMin(size, m_pos + 2);
            continue;
        }
        ++m_pos;
        if (c == close) {
            if (m_pos < size && p[m_pos] == close) {
                ++m_pos; // a doubled closing mark belongs to the text
                continue;
            }
            return;
        }
    }
}

SqlScanner::Token SqlScanner::next()
{
    const qsizetype size = m_text.size();
    const QChar *p = m_text.data();
    m_start = m_pos;
    if (m_pos >= size)
        return m_token = Token::End;
    const char16_t c = p[m_pos].unicode();
    const char16_t n = m_pos + 1 < size ? p[m_pos + 1].unicode() : 0;

    if (c == u'-' && n == u'-') {
        while (m_pos < size && p[m_pos] != u'\n' && p[m_pos] != u'\r')
            ++m_pos;
        return m_token = Token::LineComment;
    }
    if (c == u'/' && n == u'*') {
        const qsizetype close = m_text.indexOf(u"*/", m_pos + 2);
        m_pos = close < 0 ? size : close + 2;
        return m_token = Token::BlockComment;
    }
    if (delimiterAt(m_pos)) {
        m_pos += m_delimiter.size();
        return m_token = Token::Delimiter;
    }
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v') {
        do {
            ++m_pos;
        } while (m_pos < size
                 && (p[m_pos] == u' ' || p[m_pos] == u'\t' || p[m_pos] == u'\n' || p[m_pos] == u'\r'
                     || p[m_pos] == u'\f' || p[m_pos] == u'\v')
                 && !delimiterAt(m_pos));
        return m_token = Token::Space;
    }
    if (c == u'\'') {
        ++m_pos;
        const bool escaped = m_dialect.backslashEscapes
                             || (m_start > 0 && (p[m_start - 1] == u'E' || p[m_start - 1] == u'e')
                                 && (m_start < 2 || !isWordPart(p[m_start - 2])));
        skipQuoted(u'\'', escaped);
        return m_token = Token::String;
    }
    if (c == u'"') {
        ++m_pos;
        skipQuoted(u'"', m_dialect.backslashEscapes);
        return m_token = m_dialect.backslashEscapes ? Token::String : Token::QuotedName;
    }
    if (c == u'`') {
        ++m_pos;
        skipQuoted(u'`', false);
        return m_token = Token::QuotedName;
    }
    if (c == u'[') {
        ++m_pos;
        skipQuoted(u']', false);
        return m_token = Token::QuotedName;
    }
    if (c == u'$') {
        // $$ or $tag$ opens a body that ends at the same mark; $1 and a lone $ are other text.
        qsizetype t = m_pos + 1;
        if (t < size && isWordStart(p[t]) && p[t] != u'$') {
            while (t < size
                   && (isAsciiLetter(p[t].unicode()) || isDigit(p[t].unicode()) || p[t] == u'_'
                       || (p[t].unicode() >= 128 && p[t].isLetter())))
                ++t;
        }
        if (t < size && p[t] == u'$') {
            const QStringView tag = m_text.sliced(m_pos, t + 1 - m_pos);
            const qsizetype close = m_text.indexOf(tag, t + 1);
            m_pos = close < 0 ? size : close + tag.size();
            return m_token = Token::DollarBody;
        }
        ++m_pos;
        return m_token = Token::Other;
    }
    if (isWordStart(p[m_pos])) {
        // E'...' is a literal with escapes, not the word E.
        if ((c == u'E' || c == u'e') && n == u'\'') {
            ++m_pos;
            return m_token = Token::Other;
        }
        do {
            ++m_pos;
        } while (m_pos < size && isWordPart(p[m_pos]) && !delimiterAt(m_pos));
        return m_token = Token::Word;
    }
    if (isDigit(c)) {
        do {
            ++m_pos;
        } while (m_pos < size
                 && (isDigit(p[m_pos].unicode()) || isAsciiLetter(p[m_pos].unicode())
                     || p[m_pos] == u'.' || p[m_pos] == u'_')
                 && !delimiterAt(m_pos));
        return m_token = Token::Other;
    }
    ++m_pos;
    if (m_pos < size && p[m_pos].isLowSurrogate() && p[m_pos - 1].isHighSurrogate())
        ++m_pos;
    return m_token = Token::Other;
}

// --- splitting --------------------------------------------------------------------------------

namespace {

int countLines(QStringView text)
{
    int lines = 0;
    for (QChar c : text) {
        if (c == u'\n')
            ++lines;
    }
    return lines;
}

// Builds one statement's text from its tokens.
class StatementBuilder
{
public:
    void add(const SqlScanner &s, int lineOfToken)
    {
        switch (s.token()) {
        case SqlScanner::Token::LineComment:
            return;
        case SqlScanner::Token::BlockComment: {
            const int breaks = countLines(s.text());
            if (breaks == 0)
                m_text += u' ';
            else
                m_text += QString(breaks, u'\n');
            return;
        }
        case SqlScanner::Token::Space:
            m_text += s.text();
            return;
        default:
            if (!m_started) {
                m_started = true;
                m_statement.start = s.start();
                m_statement.line = lineOfToken;
                m_text.clear();
            }
            m_text += s.text();
            m_statement.end = s.end();
            m_trimmedSize = m_text.size();
        }
    }
    bool started() const { return m_started; }
    SqlStatement take()
    {
        m_text.truncate(m_trimmedSize);
        m_statement.text = std::move(m_text);
        SqlStatement out = std::move(m_statement);
        *this = StatementBuilder();
        return out;
    }

private:
    SqlStatement m_statement;
    QString m_text;
    qsizetype m_trimmedSize = 0;
    bool m_started = false;
};

} // namespace

std::vector<SqlStatement>
splitStatements(QStringView text, QStringView delimiter, SqlDialect dialect)
{
    std::vector<SqlStatement> out;
    SqlScanner s(text, delimiter, dialect);
    StatementBuilder builder;
    RoutineTracker routine;
    int line = 1;
    // Where the last delimiter that did not end a declaration section stood, and the builder
    // and line as they were there: a statement word right after it ends the definition there.
    struct Held
    {
        bool valid = false;
        qsizetype resume = 0;
        int line = 1;
        StatementBuilder builder;
    } held;
    bool afterHeld = false;
    const auto endAtHeld = [&] {
        out.push_back(held.builder.take());
        builder = StatementBuilder();
        routine = RoutineTracker();
        held.valid = false;
        afterHeld = false;
        s.seek(held.resume);
        line = held.line;
    };

    for (;;) {
        const SqlScanner::Token t = s.next();
        if (t == SqlScanner::Token::End) {
            if (held.valid && routine.inDeclarations()) {
                // A declaration section that never reached a body: the definition ended at
                // its first delimiter, and what follows is read again as statements.
                endAtHeld();
                continue;
            }
            break;
        }
        if (t == SqlScanner::Token::Delimiter) {
            afterHeld = false;
            if (routine.delimiterEnds()) {
                if (builder.started())
                    out.push_back(builder.take());
                else
                    builder = StatementBuilder();
                routine = RoutineTracker();
                held.valid = false;
                continue;
            }
            if (routine.inDeclarations() && !held.valid) {
                held.valid = true;
                held.resume = s.end();
                held.line = line;
                held.builder = builder;
                afterHeld = true;
            }
            builder.add(s, line);
            continue;
        }
        if (t == SqlScanner::Token::Word) {
            const QString w = s.word();
            if (afterHeld && held.valid && routine.inDeclarations()
                && isOneOf(w, kStatementStarters)) {
                // The definition ended at the held delimiter: read on from there.
                endAtHeld();
                continue;
            }
            afterHeld = false;
            routine.word(w);
        } else if (t != SqlScanner::Token::Space && t != SqlScanner::Token::LineComment
                   && t != SqlScanner::Token::BlockComment) {
            afterHeld = false;
            routine.otherToken();
        }
        builder.add(s, line);
        if (t == SqlScanner::Token::Space || t == SqlScanner::Token::BlockComment
            || t == SqlScanner::Token::String || t == SqlScanner::Token::QuotedName
            || t == SqlScanner::Token::DollarBody)
            line += countLines(s.text());
    }
    if (builder.started())
        out.push_back(builder.take());
    return out;
}

// --- shapes -----------------------------------------------------------------------------------

bool SqlShape::hasWordAtTop(QLatin1String w) const
{
    for (const SqlWord &x : words) {
        if (x.depth == 0 && x.word == w)
            return true;
    }
    return false;
}

SqlShape shapeOf(QStringView statement, SqlDialect dialect)
{
    static const QLatin1String mainVerbs[] = {
        QLatin1String("SELECT"),
        QLatin1String("INSERT"),
        QLatin1String("UPDATE"),
        QLatin1String("DELETE"),
        QLatin1String("MERGE"),
        QLatin1String("VALUES"),
        QLatin1String("TABLE"),
    };
    SqlShape shape;
    SqlScanner s(statement, {}, dialect);
    int depth = 0;
    for (SqlScanner::Token t = s.next(); t != SqlScanner::Token::End; t = s.next()) {
        if (t == SqlScanner::Token::Word) {
            shape.words.push_back(SqlWord{s.word(), depth});
        } else if (t == SqlScanner::Token::Other) {
            const QStringView x = s.text();
            if (x == u"(")
                ++depth;
            else if (x == u")")
                depth = qMax(0, depth - 1);
            else if (x == u"=" && depth == 0)
                shape.equalsAtTop = true;
        }
    }
    if (shape.words.empty())
        return shape;
    shape.first = shape.words.front().word;
    shape.verb = shape.first;
    if (is(shape.first, QLatin1String("WITH"))) {
        shape.verb.clear();
        for (size_t i = 1; i < shape.words.size(); ++i) {
            if (shape.words[i].depth == 0 && isOneOf(shape.words[i].word, mainVerbs)) {
                shape.verb = shape.words[i].word;
                break;
            }
        }
    }
    return shape;
}

QString stripComments(QStringView text, SqlDialect dialect)
{
    QString out;
    out.reserve(text.size());
    SqlScanner s(text, {}, dialect);
    for (SqlScanner::Token t = s.next(); t != SqlScanner::Token::End; t = s.next()) {
        if (t == SqlScanner::Token::LineComment)
            continue;
        if (t == SqlScanner::Token::BlockComment) {
            const int breaks = countLines(s.text());
            out += breaks == 0 ? QString(1, u' ') : QString(breaks, u'\n');
            continue;
        }
        out += s.text();
    }
    return out;
}
