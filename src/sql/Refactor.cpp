/*
 * Rewrites SQL text by cutting it into scanner tokens, finding keywords among them and splicing
 * the original string at token positions, so what lies outside the splice stays as written.
 * Refactor is the dispatcher: it records the input, strips comments, picks one rewrite by number
 * and returns the new text with an optional error. The rewrites hand back their input when a
 * keyword they need is missing. Token positions belong to the string that was scanned, so a
 * changed text is scanned again before the next splice. The last functions split and join the
 * statements of the SQL map.
 */
#include "sql/Refactor.h"
#include "sql/SqlScanner.h"
#include "sql/SqlText.h"
#include "sql/StatementKind.h"

#include <algorithm>
#include <vector>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// One token of the text with the parenthesis depth it stands at.
struct Tok
{
    SqlScanner::Token kind;
    qsizetype start;
    qsizetype end;
    QString word; // folded, for words
    // Both parentheses of a pair carry the depth outside them: in "a (b) c" only b has depth 1,
    // the other tokens have 0. clauseEnd relies on this for the closing one.
    int depth;
    // Null for longer tokens and other kinds, so a test for one character cannot match them.
    QChar ch; // the character of a one-character Other token
};

std::vector<Tok> tokens(QStringView text)
{
    std::vector<Tok> out;
    SqlScanner s(text);
    int depth = 0;
    for (auto t = s.next(); t != SqlScanner::Token::End; t = s.next()) {
        Tok tok{t, s.start(), s.end(), QString(), depth, QChar()};
        if (t == SqlScanner::Token::Word) {
            tok.word = s.word();
        } else if (t == SqlScanner::Token::Other && s.end() - s.start() == 1) {
            tok.ch = text[s.start()];
            if (tok.ch == u'(') {
                ++depth;
            } else if (tok.ch == u')') {
                // An unmatched ")" leaves the depth at 0 rather than below it, so the words after
                // it still count as outside parentheses.
                depth = std::max(0, depth - 1);
                tok.depth = depth;
            }
        }
        out.push_back(std::move(tok));
    }
    return out;
}

bool isLiteral(const Tok &t)
{
    return t.kind == SqlScanner::Token::String || t.kind == SqlScanner::Token::QuotedName
           || t.kind == SqlScanner::Token::DollarBody;
}

// Index of the first word `kw` from `from` on: at `depth` when given, else outside
// parentheses first and then at any depth.
int findWord(const std::vector<Tok> &toks, QLatin1String kw, int from = 0, int depth = -2)
{
    // A negative `wanted` accepts any depth; the answer is an index into `toks`, not a text
    // position.
    const auto scan = [&](int wanted) {
        for (int i = std::max(0, from); i < int(toks.size()); ++i) {
            if (toks[i].kind == SqlScanner::Token::Word && toks[i].word == kw
                && (wanted < 0 || toks[i].depth == wanted))
                return i;
        }
        return -1;
    };
    if (depth != -2)
        return scan(depth);
    // In "SELECT (SELECT a FROM t) FROM u" the second FROM wins, as it stands at depth 0. The
    // second scan serves a statement that is wholly in parentheses.
    const int top = scan(0);
    return top >= 0 ? top : scan(-1);
}

// The name after token `kw`: [start, end) of its words, quoted names and dots; {-1, -1} when
// there is none.
std::pair<qsizetype, qsizetype> nameAfter(const std::vector<Tok> &toks, int kw)
{
    // Accepts findWord's -1, so callers can pass its result on without testing it.
    if (kw < 0)
        return {-1, -1};
    // Blanks and comments are skipped only before the name. Within it they end the loop below, so
    // "FROM hr.emp e" gives "hr.emp" without the alias.
    int i = kw + 1;
    while (i < int(toks.size())
           && (toks[i].kind == SqlScanner::Token::Space
               || toks[i].kind == SqlScanner::Token::LineComment
               || toks[i].kind == SqlScanner::Token::BlockComment))
        ++i;
    qsizetype start = -1, end = -1;
    for (; i < int(toks.size()); ++i) {
        const Tok &t = toks[i];
        const bool part = t.kind == SqlScanner::Token::Word
                          || t.kind == SqlScanner::Token::QuotedName
                          || (t.kind == SqlScanner::Token::Other
                              && (t.ch == u'.' || t.ch == u'#' || t.ch == u'@'));
        // When the first token is no name part, such as the "(" of a subquery, `start` is still -1
        // and the caller sees that there is no name.
        if (!part)
            break;
        if (start < 0)
            start = t.start;
        end = t.end;
    }
    return {start, end};
}

QString tableAfter(const QString &text, QLatin1String kw)
{
    const auto toks = tokens(text);
    const auto [start, end] = nameAfter(toks, findWord(toks, kw));
    // Cut from the text itself rather than from the folded words, so the name keeps its case and
    // its quotes.
    return start < 0 ? QString() : text.mid(start, end - start);
}

// Where the WHERE clause at token `where` ends: the first of `ends` (or ";", or a parenthesis
// closing its level) after it; -1 when none follows.
qsizetype clauseEnd(const std::vector<Tok> &toks,
                    int where,
                    std::initializer_list<QLatin1String> ends,
                    bool closingParenthesis)
{
    // `where` must be a valid token index; callers test findWord's answer or make sure beforehand
    // that the keyword is there.
    const int depth = toks[where].depth;
    for (int i = where + 1; i < int(toks.size()); ++i) {
        const Tok &t = toks[i];
        if (t.kind == SqlScanner::Token::Other && t.ch == u';')
            return t.start;
        // In "(SELECT a FROM t WHERE x IN (1, 2))" WHERE has depth 1. The ")" after 2 has depth 1
        // as well and is passed over; the last one has depth 0 and ends the clause.
        if (closingParenthesis && t.kind == SqlScanner::Token::Other && t.ch == u')'
            && t.depth < depth)
            return t.start;
        if (t.kind == SqlScanner::Token::Word && t.depth == depth
            && std::find(ends.begin(), ends.end(), t.word) != ends.end())
            return t.start;
    }
    return -1;
}

// Spans [start, end) of the literals and quoted names of the text.
std::vector<std::pair<qsizetype, qsizetype>> literalSpans(const QString &text)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (const Tok &t : tokens(text)) {
        if (isLiteral(t))
            spans.emplace_back(t.start, t.end);
    }
    return spans;
}

bool insideSpan(const std::vector<std::pair<qsizetype, qsizetype>> &spans, qsizetype at)
{
    for (const auto &[s, e] : spans) {
        // The first character of a span does not count as inside. That suits the callers, which
        // ask about line breaks, semicolons and the starts of words.
        if (at > s && at < e)
            return true;
    }
    return false;
}
} // namespace

QString TableAfterFrom(const QString &text)
{
    return tableAfter(text, QLatin1String("FROM"));
}

QString TableAfterInto(const QString &text)
{
    return tableAfter(text, QLatin1String("INTO"));
}

QString ReplaceSelectList(const QString &text, const QString &s)
{
    const auto toks = tokens(text);
    const int select = findWord(toks, QLatin1String("SELECT"));
    if (select < 0)
        return text;
    // Held to the depth of SELECT, so the inner FROM of "SELECT EXTRACT(YEAR FROM d) FROM t" is
    // passed over.
    const int from = findWord(toks, QLatin1String("FROM"), select + 1, toks[select].depth);
    if (from < 0)
        return text;
    QString out = text;
    // The blanks around the old list go too, so `s` must bring its own: " * " turns "SELECT a, b
    // FROM t" into "SELECT * FROM t".
    out.replace(toks[select].end, toks[from].start - toks[select].end, s);
    return out;
}

QString ReplaceInsertColumns(const QString &text, const QString &s)
{
    const auto toks = tokens(text);
    const int into = findWord(toks, QLatin1String("INTO"));
    const auto [start, end] = nameAfter(toks, into);
    if (start < 0)
        return text;
    int values = -1;
    // Starting at `end` keeps a table that is itself called "values" from being taken for the
    // keyword. An INSERT that draws its rows from a SELECT has no VALUES at this depth and is
    // returned unchanged.
    for (int i = into + 1; i < int(toks.size()); ++i) {
        if (toks[i].start >= end && toks[i].kind == SqlScanner::Token::Word
            && toks[i].word == QLatin1String("VALUES") && toks[i].depth == toks[into].depth) {
            values = i;
            break;
        }
    }
    if (values < 0)
        return text;
    QString out = text;
    // With `s` as one blank, "INSERT INTO t (a, b) VALUES (1, 2)" becomes "INSERT INTO t VALUES
    // (1, 2)".
    out.replace(end, toks[values].start - end, s);
    return out;
}

QString DeleteOrderBy(const QString &text)
{
    const auto toks = tokens(text);
    const int order = findWord(toks, QLatin1String("ORDER"));
    if (order < 0)
        return text;
    // The direction must stand at the depth of ORDER; an ASC in deeper parentheses does not end
    // the clause.
    int last = findWord(toks, QLatin1String("ASC"), order + 1, toks[order].depth);
    if (last < 0)
        last = findWord(toks, QLatin1String("DESC"), order + 1, toks[order].depth);
    if (last < 0)
        return text;
    QString out = text;
    out.remove(toks[order].start, toks[last].end - toks[order].start);
    return out;
}

QString DeleteWhere(const QString &text)
{
    const auto toks = tokens(text);
    const int where = findWord(toks, QLatin1String("WHERE"));
    if (where < 0)
        return text;
    // The cut stops right before the next clause word: "FROM t WHERE x = 1 ORDER BY a" leaves
    // "FROM t ORDER BY a", with the blank before WHERE still separating the two.
    qsizetype end = clauseEnd(toks,
                              where,
                              {QLatin1String("ORDER"),
                               QLatin1String("UNION"),
                               QLatin1String("GROUP"),
                               QLatin1String("HAVING"),
                               QLatin1String("LIMIT")},
                              true);
    // No end was found, so the condition runs to the end of the text. Stepping back over CR and LF
    // keeps the final line break; the bound stops the walk at WHERE itself.
    if (end < 0) {
        end = text.size();
        while (end > toks[where].end && (text[end - 1] == u'\r' || text[end - 1] == u'\n'))
            --end;
    }
    QString out = text;
    out.remove(toks[where].start, end - toks[where].start);
    return out;
}

QString AddOrderBy(const QString &text, const QString &clause)
{
    // The branch without WHERE below uses the FROM token's index untested and relies on this
    // check.
    if (TableAfterFrom(text).isEmpty())
        return text;
    QString out = DeleteOrderBy(text);
    const auto toks = tokens(out);
    const int where = findWord(toks, QLatin1String("WHERE"));
    qsizetype at = -1;
    if (where >= 0) {
        at = clauseEnd(toks, where, {QLatin1String("ORDER"), QLatin1String("UNION")}, false);
        if (at < 0)
            at = out.size() - 1; // before the last character
    } else {
        // The end of the statement: an alias, a join or GROUP BY after the table stay before.
        const int from = findWord(toks, QLatin1String("FROM"));
        at = clauseEnd(toks, from, {QLatin1String("ORDER"), QLatin1String("UNION")}, true);
        if (at < 0)
            at = out.size();
        // The clause goes in before trailing blanks and brings its own leading blank: "FROM emp e"
        // plus CR LF becomes "FROM emp e ORDER BY 1 ASC" plus CR LF.
        while (at > toks[from].end && out[at - 1].isSpace())
            --at;
    }
    if (at < 0)
        return out;
    out.insert(at, clause);
    return out;
}

QString JoinLines(const QString &text)
{
    const auto spans = literalSpans(text);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if ((c != u'\r' && c != u'\n') || insideSpan(spans, i)) {
            out += c;
            continue;
        }
        // Takes the whole run of line breaks at once, so CR LF or several empty lines give a
        // single blank. The run stops where a literal's inside begins.
        qsizetype j = i;
        while (j + 1 < text.size() && (text[j + 1] == u'\r' || text[j + 1] == u'\n')
               && !insideSpan(spans, j + 1))
            ++j;
        const bool atEnd = j + 1 >= text.size();
        // An empty `out` counts as a blank before, which drops line breaks at the start of the
        // text.
        const bool blankBefore = out.isEmpty() || out.back() == u' ';
        const bool blankAfter = !atEnd && text[j + 1] == u' ';
        if (!atEnd && !blankBefore && !blankAfter)
            out += u' ';
        i = j;
    }
    return out;
}

QString FormatSQL(const QString &text)
{
    static const QString keywords = QStringLiteral("WHERE ORDER UNION GROUP HAVING SET ; GO");
    const QString joined = JoinLines(text);
    auto spans = literalSpans(joined);
    QString broken;
    broken.reserve(joined.size() + 64);
    qsizetype pos = 0;
    // The `<=` lets a text that ends in a blank pass once more with an empty word. The last word
    // sets `pos` to size + 1, which ends the loop.
    while (pos <= joined.size()) {
        qsizetype blank = joined.indexOf(u' ', pos);
        if (blank < 0)
            blank = joined.size();
        const QString word = joined.mid(pos, blank - pos);
        const QString upper = FoldCase(word);
        // Two blanks in a row give an empty word, and contains() is true for an empty string, so
        // without the first test each would bring a line break.
        if (!upper.isEmpty() && keywords.contains(upper) && !insideSpan(spans, pos))
            broken += kCrLf;
        broken += word;
        if (blank < joined.size())
            broken += u' ';
        pos = blank + 1;
    }
    // The inserted line breaks have moved the positions, so the spans are read again. "DELETE FROM
    // emp WHERE id = 7;" ends up with a break before WHERE and one after the semicolon.
    spans = literalSpans(broken);
    QString out;
    out.reserve(broken.size() + 16);
    for (qsizetype i = 0; i < broken.size(); ++i) {
        out += broken[i];
        if (broken[i] == u';' && !insideSpan(spans, i))
            out += kCrLf;
    }
    return out;
}

RefactorResult Refactor(const QString &cmd, int number, const RefactorHooks &hooks)
{
    // Recorded before anything else, so the text is in the history even when the rewrite is
    // cancelled or a hook throws.
    if (hooks.record)
        hooks.record(cmd);
    QString text = RemoveComments(cmd);
    switch (number) {
    case RefactorNumber::RefSelectFields:
    case RefactorNumber::RefSelectAll:
    case RefactorNumber::RefDeleteOrder:
    case RefactorNumber::RefDeleteWhere:
    case RefactorNumber::RefOrderAsc:
    case RefactorNumber::RefOrderDesc:
        // Leaving the switch here returns the text without its comments and with no error; it does
        // not give `cmd` back.
        if (!IsSelectStatement(text))
            break;
        if (number == RefactorNumber::RefSelectFields) {
            const QString table = TableAfterFrom(text);
            // A hook that is not set, a missing table name and a blank answer all end in the same
            // message, with `cmd` returned comments and all.
            const QString fields
                = hooks.fields && !table.isEmpty() ? hooks.fields(table) : QString();
            if (fields.trimmed().isEmpty())
                return {cmd, QStringLiteral("No fields found for table \"%1\"").arg(table)};
            text = ReplaceSelectList(text, u' ' + fields + u' ');
        } else if (number == RefactorNumber::RefSelectAll) {
            text = ReplaceSelectList(text, QStringLiteral(" * "));
        } else if (number == RefactorNumber::RefDeleteOrder) {
            text = DeleteOrderBy(text);
        } else if (number == RefactorNumber::RefDeleteWhere) {
            text = DeleteWhere(text);
        } else {
            text = AddOrderBy(text,
                              number == RefactorNumber::RefOrderAsc
                                  ? QStringLiteral(" ORDER BY 1 ASC")
                                  : QStringLiteral(" ORDER BY 1 DESC"));
        }
        break;
    case RefactorNumber::RefInsertToFields:
    case RefactorNumber::RefInsertToAll:
        if (!IsInsertStatement(text))
            break;
        if (number == RefactorNumber::RefInsertToFields) {
            const QString table = TableAfterInto(text);
            const QString fields
                = hooks.fields && !table.isEmpty() ? hooks.fields(table) : QString();
            if (fields.trimmed().isEmpty())
                return {cmd, QStringLiteral("No fields found for table \"%1\"").arg(table)};
            // Fields given as " A, B" make "INSERT INTO t ( A, B) VALUES ...".
            text = ReplaceInsertColumns(text, QStringLiteral(" (") + fields + QStringLiteral(") "));
        } else {
            text = ReplaceInsertColumns(text, QStringLiteral(" "));
        }
        break;
    case RefactorNumber::RefRename: {
        // Calling an empty std::function would throw, so a missing hook counts as cancelled.
        // Cancelling is no failure, hence the empty error.
        const auto answer = hooks.rename ? hooks.rename(text.trimmed()) : std::nullopt;
        if (!answer)
            return {cmd, QString()};
        text = *answer;
        break;
    }
    case RefactorNumber::CopyStr:
        text = text + kCrLf + text;
        break;
    // Takes FormatStr and any number without a case of its own.
    default:
        text = FormatSQL(text);
        break;
    }
    return {text, QString()};
}

QStringList BuildSQLMap(const QString &text, const QString &delimiter)
{
    const QString clean = RemoveEmptyLines(RemoveComments(text));
    if (clean.trimmed().isEmpty())
        return {};
    return SplitScript(clean, delimiter.isEmpty() ? QStringLiteral(";") : delimiter);
}

QString JoinSQLMap(const QStringList &statements, const QString &delimiter)
{
    const QString d = delimiter.isEmpty() ? QStringLiteral(";") : delimiter;
    QString out;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        out += statements[i];
        if (i + 1 < statements.size())
            out += d + kCrLf;
    }
    return out;
}

QString CommentStatement(const QString &statement)
{
    if (!statement.contains(QStringLiteral("*/")))
        return QStringLiteral("/* ") + statement + QStringLiteral(" */");
    QStringList lines = splitTextLines(statement);
    for (QString &line : lines)
        line.prepend(QStringLiteral("-- "));
    return lines.join(kCrLf);
}
