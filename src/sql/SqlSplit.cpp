#include "sql/SqlScanner.h"
#include <QLatin1String>
#include <QStringList>
#include <optional>

// The statement splitter: where the database's own client ends one statement and starts the next.

namespace {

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

// psql's rule for the bodies of CREATE [OR REPLACE] FUNCTION / PROCEDURE (BEGIN ATOMIC ...
// END): outside parentheses BEGIN opens a block, CASE inside a block opens one too, END closes
// one; psql reads every other word of the statement the same way.
class PsqlBodyTracker
{
public:
    void word(const QString &w, int parenDepth)
    {
        if (m_count < 4) {
            char mark = 0;
            if (is(w, QLatin1String("CREATE")))
                mark = 'c';
            else if (is(w, QLatin1String("FUNCTION")))
                mark = 'f';
            else if (is(w, QLatin1String("PROCEDURE")))
                mark = 'p';
            else if (is(w, QLatin1String("OR")))
                mark = 'o';
            else if (is(w, QLatin1String("REPLACE")))
                mark = 'r';
            m_marks[m_count] = mark;
        }
        ++m_count;
        const bool routine = m_marks[0] == 'c'
                             && (m_marks[1] == 'f' || m_marks[1] == 'p'
                                 || (m_marks[1] == 'o' && m_marks[2] == 'r'
                                     && (m_marks[3] == 'f' || m_marks[3] == 'p')));
        if (!routine || parenDepth != 0)
            return;
        if (is(w, QLatin1String("BEGIN")))
            ++m_depth;
        else if (is(w, QLatin1String("CASE")) && m_depth >= 1)
            ++m_depth;
        else if (is(w, QLatin1String("END")) && m_depth > 0)
            --m_depth;
    }
    bool delimiterEnds() const { return m_depth == 0; }

private:
    char m_marks[4] = {0, 0, 0, 0};
    int m_count = 0;
    int m_depth = 0;
};

// The statement being read: where it starts and ends, and what the splitter needs of its words.
struct Piece
{
    bool started = false;
    qsizetype start = 0;
    qsizetype end = 0;    // past its last token that is no blank and no comment
    qsizetype rawEnd = 0; // past its last token that is no blank
    QString first;        // its first word
    QString previousTop;  // the last word outside parentheses
    bool copyIn = false;  // COPY ... FROM STDIN

    // With `executable`, /*! ... */ and /*M! ... */ are statement text (MySQL/MariaDB).
    void add(const SqlScanner &s, bool executable)
    {
        switch (s.token()) {
        case SqlScanner::Token::Space:
            return;
        case SqlScanner::Token::BlockComment:
            if (executable && (s.text().startsWith(u"/*!") || s.text().startsWith(u"/*M!")))
                break;
            [[fallthrough]];
        case SqlScanner::Token::LineComment:
            if (started)
                rawEnd = s.end();
            return;
        default:
            break;
        }
        if (!started) {
            started = true;
            start = s.start();
        }
        end = rawEnd = s.end();
    }
    void word(const QString &w, int depth)
    {
        if (first.isEmpty())
            first = w;
        if (depth != 0)
            return;
        if (is(first, QLatin1String("COPY")) && is(previousTop, QLatin1String("FROM"))
            && is(w, QLatin1String("STDIN")))
            copyIn = true;
        previousTop = w;
    }
};

// The value a SET statement gives a setting of on/off kind: true, false, or nullopt when the
// statement is no such SET or the value cannot be told.
std::optional<bool> onOffValue(const QString &w)
{
    static const QLatin1String on[]
        = {QLatin1String("ON"), QLatin1String("TRUE"), QLatin1String("YES"), QLatin1String("1")};
    static const QLatin1String off[]
        = {QLatin1String("OFF"), QLatin1String("FALSE"), QLatin1String("NO"), QLatin1String("0")};
    if (isOneOf(w, on))
        return true;
    if (isOneOf(w, off))
        return false;
    return std::nullopt;
}

class Splitter
{
public:
    Splitter(QStringView text, QStringView delimiter, SqlDialect dialect)
        : m_text(text)
        , m_initial(dialect)
        , m_dialect(dialect)
        , m_delimiter(delimiter.toString())
        , m_s(text, m_delimiter, dialect)
        , m_trackBodies(m_delimiter == u";")
    {}

    std::vector<SqlStatement> run();

private:
    struct Held
    {
        bool valid = false;
        qsizetype resume = 0;
        Piece piece;
    };

    void finish(bool byDelimiter);
    void endAtHeld();
    void reset();
    bool delimiterCommand();
    void noteSetting(const SqlStatement &statement);
    void takeCopyData(qsizetype delimiterEnd);
    void takeTrailingComment(qsizetype delimiterEnd);
    int lineOf(qsizetype position);

    QStringView m_text;
    SqlDialect m_initial;
    SqlDialect m_dialect;
    QString m_delimiter;
    SqlScanner m_s;
    bool m_trackBodies;
    std::vector<SqlStatement> m_out;
    Piece m_piece;
    RoutineTracker m_routine;
    PsqlBodyTracker m_psqlBody;
    int m_depth = 0;
    Held m_held;
    bool m_afterHeld = false;
    qsizetype m_lineCounted = 0;
    int m_line = 1;
};

int Splitter::lineOf(qsizetype position)
{
    // Statements start at rising offsets, so the lines are counted once.
    for (; m_lineCounted < position && m_lineCounted < m_text.size(); ++m_lineCounted) {
        if (m_text[m_lineCounted] == u'\n')
            ++m_line;
    }
    return m_line;
}

void Splitter::reset()
{
    m_piece = Piece();
    m_routine = RoutineTracker();
    m_psqlBody = PsqlBodyTracker();
    m_depth = 0;
    m_held.valid = false;
    m_afterHeld = false;
}

void Splitter::finish(bool byDelimiter)
{
    if (!m_piece.started) {
        reset();
        return;
    }
    const Piece piece = m_piece;
    SqlStatement st;
    st.start = piece.start;
    st.end = piece.end;
    st.line = lineOf(piece.start);
    st.text = m_text.sliced(piece.start, piece.rawEnd - piece.start).toString();
    m_out.push_back(std::move(st));
    reset();
    if (is(piece.first, QLatin1String("SET")) || is(piece.first, QLatin1String("RESET")))
        noteSetting(m_out.back());
    if (piece.copyIn && byDelimiter
        && (m_dialect.psql() || m_dialect.is(SqlDialect::Family::Generic)))
        takeCopyData(m_s.end());
    else if (byDelimiter && m_dialect.mysqlClient())
        takeTrailingComment(m_s.end());
}

// The mysql client sends a "#" or "-- " comment that follows the delimiter on the same line
// with the statement before it (a routine keeps its comments); a /* */ comment there begins
// the next statement.
void Splitter::takeTrailingComment(qsizetype delimiterEnd)
{
    const qsizetype size = m_text.size();
    qsizetype at = delimiterEnd;
    while (at < size && (m_text[at] == u' ' || m_text[at] == u'\t'))
        ++at;
    const bool hash = at < size && m_text[at] == u'#';
    const bool dashes = at + 1 < size && m_text[at] == u'-' && m_text[at + 1] == u'-'
                        && (at + 2 == size || m_text[at + 2].isSpace());
    if (!hash && !dashes)
        return;
    qsizetype lineEnd = m_text.indexOf(u'\n', at);
    if (lineEnd < 0)
        lineEnd = size;
    qsizetype commentEnd = lineEnd;
    if (commentEnd > at && m_text[commentEnd - 1] == u'\r')
        --commentEnd;
    m_out.back().text += m_text.sliced(delimiterEnd, commentEnd - delimiterEnd);
    m_s.seek(lineEnd);
}

void Splitter::endAtHeld()
{
    m_piece = m_held.piece;
    const qsizetype resume = m_held.resume;
    finish(false);
    m_s.seek(resume);
}

// The mysql client's "DELIMITER xx": the word DELIMITER at the start of a statement, a blank,
// then the new delimiter (quoted with ', " or `, or up to the next blank); the rest of the line
// is no statement. The scanner stands just past the word.
bool Splitter::delimiterCommand()
{
    const qsizetype size = m_text.size();
    qsizetype at = m_s.end();
    if (at >= size || (m_text[at] != u' ' && m_text[at] != u'\t'))
        return false;
    qsizetype lineEnd = m_text.indexOf(u'\n', at);
    if (lineEnd < 0)
        lineEnd = size;
    while (at < lineEnd && (m_text[at] == u' ' || m_text[at] == u'\t'))
        ++at;
    QString argument;
    if (at < lineEnd && (m_text[at] == u'\'' || m_text[at] == u'"' || m_text[at] == u'`')) {
        const QChar quote = m_text[at];
        const qsizetype close = m_text.sliced(0, lineEnd).indexOf(quote, at + 1);
        argument = m_text.sliced(at + 1, (close < 0 ? lineEnd : close) - at - 1).toString();
    } else {
        qsizetype e = at;
        while (e < lineEnd && !m_text[e].isSpace())
            ++e;
        argument = m_text.sliced(at, e - at).toString();
    }
    // The client refuses an empty delimiter and one with a backslash; the line is not sent.
    if (!argument.isEmpty() && !argument.contains(u'\\')) {
        m_delimiter = argument;
        m_s.setDelimiter(m_delimiter, true);
        m_trackBodies = m_delimiter == u";";
    }
    m_s.seek(lineEnd);
    return true;
}

// Follows SET statements that change how literals are read.
void Splitter::noteSetting(const SqlStatement &statement)
{
    SqlScanner s(statement.text, {}, m_dialect);
    QStringList words;
    bool stringValue = false;
    for (auto t = s.next(); t != SqlScanner::Token::End; t = s.next()) {
        if (t == SqlScanner::Token::Word)
            words << s.word();
        else if (t == SqlScanner::Token::String) {
            stringValue = true;
            QStringView v = s.text();
            const qsizetype q = v.indexOf(u'\'');
            v = v.sliced(q + 1);
            if (v.endsWith(u'\''))
                v.chop(1);
            words << v.toString().toUpper();
        } else if (t == SqlScanner::Token::Other && s.text().front().isDigit())
            words << s.text().toString();
    }
    bool changed = false;
    if (m_dialect.psql()) {
        const qsizetype at = words.indexOf(QLatin1String("STANDARD_CONFORMING_STRINGS"));
        if (words.first() == QLatin1String("RESET")
            && (at == 1 || words.value(1) == QLatin1String("ALL"))) {
            m_dialect.standardStrings = m_initial.standardStrings;
            changed = true;
        } else if (at >= 1 && at <= 2) {
            QString value = words.value(at + 1);
            if (value == QLatin1String("TO"))
                value = words.value(at + 2);
            if (value == QLatin1String("DEFAULT")) {
                m_dialect.standardStrings = m_initial.standardStrings;
                changed = true;
            } else if (const auto v = onOffValue(value)) {
                m_dialect.standardStrings = *v;
                changed = true;
            }
        }
    } else if (m_dialect.mysqlClient() && words.contains(QLatin1String("SQL_MODE"))
               && !words.contains(QLatin1String("GLOBAL"))) {
        if (statement.text.contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive)) {
            m_dialect.backslashEscapes = false;
            changed = true;
        } else if (stringValue) {
            m_dialect.backslashEscapes = true;
            changed = true;
        }
    }
    if (changed)
        m_s.setDialect(m_dialect);
}

// The data lines after COPY ... FROM STDIN, from the line after its delimiter to the line "\.",
// as psql reads them. What follows the delimiter on its own line is read after the data.
void Splitter::takeCopyData(qsizetype delimiterEnd)
{
    const qsizetype size = m_text.size();
    const qsizetype lineEnd = m_text.indexOf(u'\n', delimiterEnd);
    const qsizetype dataStart = lineEnd < 0 ? size : lineEnd + 1;
    qsizetype dataEnd = size;
    qsizetype resume = size;
    for (qsizetype pos = dataStart; pos < size;) {
        const qsizetype e = m_text.indexOf(u'\n', pos);
        QStringView line = m_text.sliced(pos, (e < 0 ? size : e) - pos);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line == u"\\.") {
            dataEnd = pos;
            resume = e < 0 ? size : e + 1;
            break;
        }
        pos = e < 0 ? size : e + 1;
    }
    SqlStatement &copy = m_out.back();
    copy.copyData = m_text.sliced(dataStart, dataEnd - dataStart).toString();
    copy.hasCopyData = true;
    const QStringView rest
        = m_text.sliced(delimiterEnd, (lineEnd < 0 ? size : lineEnd) - delimiterEnd);
    for (SqlStatement &st : splitStatements(rest, m_delimiter, m_dialect)) {
        st.start += delimiterEnd;
        st.end += delimiterEnd;
        st.line = lineOf(st.start);
        m_out.push_back(std::move(st));
    }
    m_s.seek(resume);
}

std::vector<SqlStatement> Splitter::run()
{
    for (;;) {
        const SqlScanner::Token t = m_s.next();
        if (t == SqlScanner::Token::End) {
            if (m_held.valid && m_routine.inDeclarations()) {
                // A declaration section that never reached a body: the definition ended at
                // its first delimiter, and what follows is read again as statements.
                endAtHeld();
                continue;
            }
            break;
        }
        if (t == SqlScanner::Token::Delimiter) {
            m_afterHeld = false;
            if (m_depth == 0) {
                const bool ends = !m_trackBodies
                                  || (m_dialect.psql() ? m_psqlBody.delimiterEnds()
                                                       : m_routine.delimiterEnds());
                if (ends) {
                    finish(true);
                    continue;
                }
                if (!m_dialect.psql() && m_routine.inDeclarations() && !m_held.valid) {
                    m_held.valid = true;
                    m_held.resume = m_s.end();
                    m_held.piece = m_piece;
                    m_afterHeld = true;
                }
            }
            m_piece.add(m_s, m_dialect.mysqlClient());
            continue;
        }
        if (t == SqlScanner::Token::Word) {
            const QString w = m_s.word();
            if (!m_piece.started && m_dialect.mysqlClient() && is(w, QLatin1String("DELIMITER"))
                && delimiterCommand())
                continue;
            if (m_afterHeld && m_held.valid && m_routine.inDeclarations()
                && isOneOf(w, kStatementStarters)) {
                // The definition ended at the held delimiter: read on from there.
                endAtHeld();
                continue;
            }
            m_afterHeld = false;
            if (m_trackBodies) {
                if (m_dialect.psql())
                    m_psqlBody.word(w, m_depth);
                else
                    m_routine.word(w);
            }
            m_piece.word(w, m_depth);
        } else if (t != SqlScanner::Token::Space && t != SqlScanner::Token::LineComment
                   && t != SqlScanner::Token::BlockComment) {
            m_afterHeld = false;
            m_routine.otherToken();
            if (t == SqlScanner::Token::Other) {
                const QStringView x = m_s.text();
                if (x == u"(")
                    ++m_depth;
                else if (x == u")" && m_depth > 0)
                    --m_depth;
            }
        }
        m_piece.add(m_s, m_dialect.mysqlClient());
    }
    finish(false);
    return std::move(m_out);
}

} // namespace

std::vector<SqlStatement>
splitStatements(QStringView text, QStringView delimiter, SqlDialect dialect)
{
    return Splitter(text, delimiter, dialect).run();
}
