#include "sql/SqlScanner.h"
#include <QLatin1String>
#include <vector>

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

int countLines(QStringView text)
{
    int lines = 0;
    for (QChar c : text) {
        if (c == u'\n')
            ++lines;
    }
    return lines;
}

} // namespace

SqlScanner::SqlScanner(QStringView text, QStringView delimiter, SqlDialect dialect)
    : m_text(text)
    , m_dialect(dialect)
{
    setDelimiter(delimiter, false);
}

void SqlScanner::setDelimiter(QStringView delimiter, bool anywhere)
{
    m_delimiter = delimiter;
    m_anywhere = anywhere;
    m_lineDelimiter = !anywhere
                      && (delimiter == u"/"
                          || delimiter.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0);
}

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

namespace {
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == u'\r';
}
} // namespace

bool SqlScanner::aloneOnLine(qsizetype at, qsizetype n) const
{
    for (qsizetype i = at - 1; i >= 0 && m_text[i] != u'\n'; --i) {
        if (!isBlank(m_text[i]))
            return false;
    }
    for (qsizetype i = at + n; i < m_text.size() && m_text[i] != u'\n'; ++i) {
        if (!isBlank(m_text[i]))
            return false;
    }
    return true;
}

bool SqlScanner::delimiterAt(qsizetype at) const
{
    const qsizetype n = m_delimiter.size();
    if (n == 0 || at + n > m_text.size())
        return false;
    const QStringView here = m_text.sliced(at, n);
    if (m_lineDelimiter) {
        if (here.compare(m_delimiter, Qt::CaseInsensitive) == 0 && aloneOnLine(at, n))
            return true;
        if (m_delimiter == u"/")
            return false;
    }
    if (here != m_delimiter)
        return false;
    if (m_anywhere)
        return true;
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

void SqlScanner::skipBlockComment()
{
    // m_pos stands just past the opening "/*".
    const qsizetype size = m_text.size();
    const QChar *p = m_text.data();
    if (!m_dialect.psql()) {
        const qsizetype close = m_text.indexOf(u"*/", m_pos);
        m_pos = close < 0 ? size : close + 2;
        return;
    }
    int depth = 1;
    while (m_pos < size) {
        if (p[m_pos] == u'*' && m_pos + 1 < size && p[m_pos + 1] == u'/') {
            m_pos += 2;
            if (--depth == 0)
                return;
        } else if (p[m_pos] == u'/' && m_pos + 1 < size && p[m_pos + 1] == u'*') {
            m_pos += 2;
            ++depth;
        } else {
            ++m_pos;
        }
    }
}

SqlScanner::Token SqlScanner::literal(qsizetype quoteAt, bool backslash)
{
    m_pos = quoteAt + 1;
    skipQuoted(u'\'', backslash);
    return m_token = Token::String;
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
    const bool mysql = m_dialect.mysqlClient();

    if (delimiterAt(m_pos) && (m_anywhere || m_lineDelimiter)) {
        // Such a delimiter wins over everything else that could start here.
        m_pos += m_delimiter.size();
        return m_token = Token::Delimiter;
    }
    if ((c == u'-' && n == u'-' && (!mysql || m_pos + 2 >= size || p[m_pos + 2].unicode() <= u' '))
        || (c == u'#' && mysql)) {
        while (m_pos < size && p[m_pos] != u'\n' && p[m_pos] != u'\r')
            ++m_pos;
        return m_token = Token::LineComment;
    }
    if (c == u'/' && n == u'*') {
        m_pos += 2;
        skipBlockComment();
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
    const bool plainEscapes
        = m_dialect.backslashEscapes || (m_dialect.psql() && !m_dialect.standardStrings);
    if (c == u'\'')
        return literal(m_pos, plainEscapes);
    if (c == u'"') {
        ++m_pos;
        skipQuoted(u'"', m_dialect.backslashEscapes);
        return m_token = m_dialect.backslashEscapes ? Token::String : Token::QuotedName;
    }
    if (c == u'`' && m_dialect.backtickNames()) {
        ++m_pos;
        skipQuoted(u'`', false);
        return m_token = Token::QuotedName;
    }
    if (c == u'[' && m_dialect.bracketNames()) {
        ++m_pos;
        skipQuoted(u']', false);
        return m_token = Token::QuotedName;
    }
    if (c == u'$' && m_dialect.dollarBodies()) {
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
        // A prefixed literal is one token: E'...' (escapes), U&'...', B'...', X'...', N'...'.
        if (n == u'\'' && !mysql) {
            switch (c) {
            case u'E':
            case u'e':
                return literal(m_pos + 1, true);
            case u'B':
            case u'b':
            case u'X':
            case u'x':
                return literal(m_pos + 1, false);
            case u'N':
            case u'n':
                return literal(m_pos + 1, plainEscapes);
            default:
                break;
            }
        }
        if ((c == u'U' || c == u'u') && n == u'&' && m_pos + 2 < size && p[m_pos + 2] == u'\''
            && !mysql)
            return literal(m_pos + 2, false);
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

// --- shapes -----------------------------------------------------------------------------------

bool SqlShape::hasWordAtTop(QLatin1String w) const
{
    for (const SqlWord &x : words) {
        if (x.depth == 0 && x.word == w)
            return true;
    }
    return false;
}

bool SqlShape::hasWord(QLatin1String w) const
{
    for (const SqlWord &x : words) {
        if (x.word == w)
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
    std::vector<int> groups{0};
    int opened = 0;
    for (SqlScanner::Token t = s.next(); t != SqlScanner::Token::End; t = s.next()) {
        const int depth = int(groups.size()) - 1;
        if (t == SqlScanner::Token::Word) {
            shape.words.push_back(SqlWord{s.word(), depth, groups.back()});
        } else if (t == SqlScanner::Token::Other) {
            const QStringView x = s.text();
            if (x == u"(")
                groups.push_back(++opened);
            else if (x == u")" && depth > 0)
                groups.pop_back();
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
