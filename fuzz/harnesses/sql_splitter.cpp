// The SQL scanner, the statement splitter, classification and the text transformations of the
// editor (SqlScanner, splitStatements, shapeOf, stripComments, StatementKind, SqlText).
//
// The input is SQL text (read as UTF-8 and as UTF-16), split with ";" and with one other
// delimiter, in both dialects. Checked:
//  - the scanner's tokens follow one another without gap or overlap and end at the text's end;
//  - statements come in order, do not overlap, lie inside the text and are not empty; their
//    ranges start and end with a token that is no blank and no comment, and their texts with
//    the same characters; their line is right; SplitScript and IsScript say the same as
//    splitStatements;
//  - on texts made only of  a ; ' " - / * newline and blank, the ranges are those a plain
//    character-by-character reader finds (reference() below);
//  - classification of a text and of its shape agree, and nothing crashes;
//  - the line functions of SqlText keep their contracts.
#include "FuzzSupport.h"
#include "sql/SqlScanner.h"
#include "sql/SqlText.h"
#include "sql/StatementKind.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<qsizetype, qsizetype>>;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

QString shownRanges(const Ranges &ranges)
{
    QString out;
    for (const auto &[start, end] : ranges)
        out += QStringLiteral(" [%1,%2)").arg(start).arg(end);
    return out.isEmpty() ? QStringLiteral(" none") : out;
}

// The statement ranges [start, end) of `text` with delimiter ";", read one character at a
// time: '...' and "..." with the quote doubled inside, -- and /* */ comments, a statement from
// its first to its last character that is neither white space nor inside a comment.
Ranges reference(const QString &text)
{
    Ranges out;
    qsizetype start = -1;
    qsizetype end = -1;
    enum { Normal, Single, Double, Line, Block } state = Normal;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        switch (state) {
        case Single:
        case Double:
            end = i + 1;
            if (c == (state == Single ? u'\'' : u'"')) {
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
            continue;
        case Block:
            if (c == u'*' && next == u'/') {
                ++i;
                state = Normal;
            }
            continue;
        case Normal:
            break;
        }
        if (c == u'-' && next == u'-') {
            state = Line;
            ++i;
        } else if (c == u'/' && next == u'*') {
            state = Block;
            ++i;
        } else if (c == u';') {
            if (start >= 0)
                out.emplace_back(start, end);
            start = end = -1;
        } else if (!isBlank(c)) {
            if (start < 0)
                start = i;
            end = i + 1;
            if (c == u'\'')
                state = Single;
            else if (c == u'"')
                state = Double;
        }
    }
    if (start >= 0)
        out.emplace_back(start, end);
    return out;
}

bool onlyReferenceCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (!QStringView(u"a;'\"-/*\n ").contains(c))
            return false;
    }
    return true;
}

// One token of the scanner: where it starts and ends, and whether it is part of a statement
// (no blank and no comment).
struct TokenPlace
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool content = false;
};

// The scanner's tokens, checked to follow one another without gap or overlap to the end.
std::vector<TokenPlace> tokens(const QString &text, const QString &delimiter, SqlDialect dialect)
{
    std::vector<TokenPlace> out;
    SqlScanner scanner(text, delimiter, dialect);
    qsizetype at = 0;
    for (;;) {
        const SqlScanner::Token token = scanner.next();
        if (token == SqlScanner::Token::End) {
            FUZZ_CHECK(at == text.size(),
                       QStringLiteral("the tokens end at %1 in ").arg(at) + Fuzz::shown(text));
            return out;
        }
        FUZZ_CHECK(scanner.start() == at && scanner.end() > at && scanner.end() <= text.size(),
                   QStringLiteral("token [%1,%2) after %3 in ")
                           .arg(scanner.start())
                           .arg(scanner.end())
                           .arg(at)
                       + Fuzz::shown(text));
        FUZZ_CHECK((token == SqlScanner::Token::Word) == !scanner.word().isEmpty(),
                   "word " + Fuzz::shown(scanner.text()) + " in " + Fuzz::shown(text));
        // A delimiter inside a routine's body belongs to its statement.
        const bool content = token != SqlScanner::Token::Space
                             && token != SqlScanner::Token::LineComment
                             && token != SqlScanner::Token::BlockComment;
        out.push_back({scanner.start(), scanner.end(), content});
        at = scanner.end();
    }
}

// Whether a statement may start (end) at `at`: a token that is part of a statement starts
// (ends) there.
bool contentStartsAt(const std::vector<TokenPlace> &places, qsizetype at)
{
    const auto it
        = std::lower_bound(places.begin(), places.end(), at, [](const TokenPlace &p, qsizetype v) {
              return p.start < v;
          });
    return it != places.end() && it->start == at && it->content;
}

bool contentEndsAt(const std::vector<TokenPlace> &places, qsizetype at)
{
    const auto it
        = std::lower_bound(places.begin(), places.end(), at, [](const TokenPlace &p, qsizetype v) {
              return p.end < v;
          });
    return it != places.end() && it->end == at && it->content;
}

void checkClassification(const QString &text)
{
    const SqlShape shape = shapeOf(text);
    for (const SqlWord &w : shape.words)
        FUZZ_CHECK(!w.word.isEmpty() && w.word == FoldCase(w.word), Fuzz::shown(text));
    const auto same = [&](bool byText, bool byShape, const char *test) {
        FUZZ_CHECK(byText == byShape,
                   QLatin1String(test) + " differs between text and shape for "
                       + Fuzz::shown(text));
    };
    same(IsSelectStatement(text), IsSelectStatement(shape), "IsSelectStatement");
    same(IsInsertStatement(text), IsInsertStatement(shape), "IsInsertStatement");
    same(IsUpdateStatement(text), IsUpdateStatement(shape), "IsUpdateStatement");
    same(IsDeleteStatement(text), IsDeleteStatement(shape), "IsDeleteStatement");
    same(IsDDLStatement(text), IsDDLStatement(shape), "IsDDLStatement");
    same(IsExecStatement(text), IsExecStatement(shape), "IsExecStatement");
    same(IsDangerousSQL(text), IsDangerousSQL(shape), "IsDangerousSQL");
    same(IsKnownSQL(text), IsKnownSQL(text, shape), "IsKnownSQL");
    StatementKind byShape;
    GetStatementKind(text, shape, byShape);
    FUZZ_CHECK(GetStatementKind(text) == byShape,
               "GetStatementKind differs between text and shape for " + Fuzz::shown(text));
}

void checkStatements(const QString &text, const QString &delimiter, SqlDialect dialect)
{
    const std::vector<TokenPlace> places = tokens(text, delimiter, dialect);
    const std::vector<SqlStatement> statements = splitStatements(text, delimiter, dialect);
    const bool countLines = !text.contains(u'\r');
    qsizetype previousEnd = 0;
    Ranges ranges;
    for (const SqlStatement &st : statements) {
        ranges.emplace_back(st.start, st.end);
        const QString where = " for delimiter " + Fuzz::shown(delimiter) + " in "
                              + Fuzz::shown(text) + ", statements" + shownRanges(ranges);
        FUZZ_CHECK(previousEnd <= st.start && st.start < st.end && st.end <= text.size(), where);
        FUZZ_CHECK(contentStartsAt(places, st.start) && contentEndsAt(places, st.end), where);
        // The text sent is the script's own, from the first word on: the content up to `end`
        // and the comments that follow it before the delimiter.
        FUZZ_CHECK(!st.text.isEmpty() && QStringView(text).sliced(st.start).startsWith(st.text)
                       && st.start + st.text.size() >= st.end,
                   "text " + Fuzz::shown(st.text) + where);
        if (countLines)
            FUZZ_CHECK(st.line == 1 + QStringView(text).first(st.start).count(u'\n'),
                       QStringLiteral("line %1").arg(st.line) + where);
        previousEnd = st.end;
        if (dialect.backslashEscapes)
            continue;
        checkClassification(st.text);
        stripComments(st.text);
    }
    // The plain helpers and the reference splitter read the text as no database in particular.
    if (dialect.backslashEscapes || !dialect.is(SqlDialect::Family::Generic))
        return;
    QStringList texts;
    for (const SqlStatement &st : statements)
        texts << st.text;
    FUZZ_CHECK(SplitScript(text, delimiter) == texts,
               "SplitScript for " + Fuzz::shown(delimiter) + " in " + Fuzz::shown(text));
    FUZZ_CHECK(IsScript(text, delimiter) == (statements.size() > 1),
               "IsScript for " + Fuzz::shown(delimiter) + " in " + Fuzz::shown(text));
    if (delimiter == QLatin1String(";") && onlyReferenceCharacters(text)) {
        const Ranges expected = reference(text);
        FUZZ_CHECK(ranges == expected,
                   Fuzz::shown(text) + " splits into" + shownRanges(ranges) + ", expected"
                       + shownRanges(expected));
    }
}

void checkLines(const QString &text)
{
    const QStringList lines = splitTextLines(text);
    for (const QString &line : lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'), Fuzz::shown(text));
    FUZZ_CHECK(splitTextLines(joinTextLines(lines)) == lines, Fuzz::shown(text));
    FUZZ_CHECK(!RemoveSpaces(text).contains(u' '), Fuzz::shown(text));
    const QString noLineComments = RemoveLineComments(text);
    FUZZ_CHECK(RemoveLineComments(noLineComments) == noLineComments, Fuzz::shown(text));
    const QString noEmptyLines = RemoveEmptyLines(text);
    FUZZ_CHECK(RemoveEmptyLines(noEmptyLines) == noEmptyLines, Fuzz::shown(text));
    RemoveBlockComments(text);
    RemoveComments(text);
    stripComments(text);
    stripComments(text, SqlDialect{SqlDialect::Family::MySQL, true});
}

void checkText(const QString &text, const QString &otherDelimiter)
{
    using F = SqlDialect::Family;
    // Each database's reading: quotes, escapes, comments and bodies differ between them.
    const SqlDialect dialects[] = {
        {F::Generic},
        {F::SQLite},
        {F::PostgreSQL},
        {F::PostgreSQL, false, false},
        {F::MySQL, true},
        {F::MySQL, false},
        {F::SqlServer},
        {F::Oracle},
    };
    for (const SqlDialect &dialect : dialects) {
        for (const QString &delimiter : {QStringLiteral(";"), otherDelimiter})
            checkStatements(text, delimiter, dialect);
    }
    checkClassification(text);
    checkLines(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Delimiters that scripts use besides ";": a word, a doubled mark, a routine terminator.
    static const QString delimiters[] = {QStringLiteral("/"),
                                         QStringLiteral("GO"),
                                         QStringLiteral(";;"),
                                         QStringLiteral("$$"),
                                         QStringLiteral("END")};
    const QString &other = delimiters[size % std::size(delimiters)];
    checkText(Fuzz::utf8Text(data, size), other);
    checkText(Fuzz::utf16Text(data, size), other);
    return 0;
}
