/*
 * Works out what a name at the caret in SQL text refers to, using tokens and no full parser, so
 * that it copes with unfinished statements. wordAt() splits the text before the caret into a
 * prefix and a qualifier; resolveTarget() takes such a qualifier, cuts out the statement with
 * statementAt(), collects its tables with tableReferences() and picks the one whose scope fits the
 * caret. For a derived table the columns come from selectListNames(). expectedAt() answers
 * separately which kind of name suits the caret. Positions are offsets into the full text
 * throughout, so they can be compared with the caret.
 */
#include "sql/AliasResolver.h"
#include <algorithm>

namespace {
using Token = SqlScanner::Token;

// Words after a table name that end its reference instead of naming an alias.
const QLatin1String kClauseWords[] = {
    QLatin1String("WHERE"),     QLatin1String("ON"),        QLatin1String("JOIN"),
    QLatin1String("INNER"),     QLatin1String("LEFT"),      QLatin1String("RIGHT"),
    QLatin1String("FULL"),      QLatin1String("OUTER"),     QLatin1String("CROSS"),
    QLatin1String("NATURAL"),   QLatin1String("GROUP"),     QLatin1String("ORDER"),
    QLatin1String("HAVING"),    QLatin1String("LIMIT"),     QLatin1String("UNION"),
    QLatin1String("EXCEPT"),    QLatin1String("INTERSECT"), QLatin1String("MINUS"),
    QLatin1String("USING"),     QLatin1String("SET"),       QLatin1String("WINDOW"),
    QLatin1String("OFFSET"),    QLatin1String("FETCH"),     QLatin1String("FOR"),
    QLatin1String("RETURNING"), QLatin1String("VALUES"),    QLatin1String("SELECT"),
    QLatin1String("DEFAULT"),   QLatin1String("CONNECT"),   QLatin1String("START"),
    QLatin1String("PARTITION"), QLatin1String("QUALIFY"),   QLatin1String("STRAIGHT_JOIN"),
};

bool isSpace(Token t)
{
    return t == Token::Space || t == Token::LineComment || t == Token::BlockComment;
}

QString unquote(QStringView name)
{
    // Two characters are the minimum, so that a lone quote is not taken as both ends. A doubled
    // closing quote stands for one: "a""b" becomes a"b, and [a]]b] becomes a]b. An unquoted name
    // comes back unchanged, case included.
    if (name.size() >= 2) {
        const QChar open = name.front();
        const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
        if ((open == QLatin1Char('"') || open == QLatin1Char('`') || open == QLatin1Char('['))
            && name.back() == close) {
            QString inner = name.sliced(1, name.size() - 2).toString();
            inner.replace(QString(2, close), QString(close));
            return inner;
        }
    }
    return name.toString();
}

// Reads tokens, skipping blanks and comments.
struct Reader
{
    SqlScanner s;
    qsizetype limit;
    Token next()
    {
        Token t;
        do {
            t = s.next();
        } while (isSpace(t));
        // A token that starts at or after `limit` reads as the end, which confines the caller to
        // its part although the scanner holds the whole text.
        if (t != Token::End && s.start() >= limit)
            return Token::End;
        return t;
    }
};
// The statement at the caret: between the delimiters around it (outside literals and
// comments). A routine body's own delimiters count too: inside one, the part at the caret is
// looked at.
std::pair<qsizetype, qsizetype>
statementAt(QStringView text, qsizetype caret, QStringView delimiter, SqlDialect dialect)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    const QString effective = delimiter.isEmpty() ? QStringLiteral(";") : delimiter.toString();
    // Scanning starts at the beginning of the text, because whether a delimiter lies in a literal
    // or comment depends on what precedes it.
    SqlScanner s(text, effective, dialect);
    for (SqlScanner::Token t = s.next(); t != SqlScanner::Token::End; t = s.next()) {
        if (t != SqlScanner::Token::Delimiter)
            continue;
        // A caret right after a delimiter belongs to the next statement. In "a;b" the delimiter
        // spans 1 to 2: caret 2 gives the range 2 to 3, caret 1 gives 0 to 1.
        if (s.end() <= caret) {
            from = s.end();
        } else {
            to = s.start();
            break;
        }
    }
    return {from, to};
}
} // namespace

namespace AliasResolver {

CaretWord wordAt(QStringView text, qsizetype caret)
{
    CaretWord out;
    caret = qBound<qsizetype>(0, caret, text.size());
    qsizetype p = caret;
    // Looks to the left of the caret only, so the prefix is the part already typed, even in the
    // middle of a word. For "t.na" with the caret at 4, p stops at 2, the prefix is "na" and the
    // qualifier is "t".
    while (p > 0 && SqlScanner::isWordPart(text[p - 1]))
        --p;
    out.prefixStart = p;
    out.prefix = text.sliced(p, caret - p).toString();
    if (p == 0 || text[p - 1] != QLatin1Char('.'))
        return out;
    out.member = true;
    qsizetype end = p - 1;
    qsizetype q = end;
    if (q > 0
        && (text[q - 1] == QLatin1Char('"') || text[q - 1] == QLatin1Char('`')
            || text[q - 1] == QLatin1Char(']'))) {
        const QChar close = text[q - 1];
        const QChar open = close == QLatin1Char(']') ? QLatin1Char('[') : close;
        // Starts before the closing quote, since for " and ` the opener is the same character and
        // would match itself.
        qsizetype r = q - 2;
        while (r >= 0 && text[r] != open)
            --r;
        // Without an opener the qualifier stays empty while `member` remains true, so the caller
        // still knows that a dot precedes the word.
        if (r >= 0)
            out.qualifier = unquote(text.sliced(r, end - r));
        return out;
    }
    // Takes just the name next to the dot: "s.t.na" gives "t".
    while (q > 0 && SqlScanner::isWordPart(text[q - 1]))
        --q;
    out.qualifier = text.sliced(q, end - q).toString();
    return out;
}

std::vector<TableRef>
tableReferences(QStringView text, qsizetype from, qsizetype to, SqlDialect dialect)
{
    std::vector<TableRef> refs;
    Reader r{SqlScanner(text, {}, dialect), to};
    // Seeking within the full text, instead of slicing it, keeps the token positions valid as
    // scopes.
    r.s.seek(from);
    // Open parentheses: where each began.
    std::vector<qsizetype> opens;
    // Where each level's references were added, to close their scope at ")".
    std::vector<size_t> levelStart{0};
    // Whether each open parenthesis holds a derived table (it follows FROM or JOIN).
    std::vector<bool> derivedLevel;
    // A reference is visible from the innermost open parenthesis, or from the start of the
    // statement outside of any.
    auto scopeStart = [&] {
        return opens.empty() ? from : opens.back();
    };

    Token t = r.next();
    bool wantTable = false; // after FROM, JOIN, UPDATE, INTO or a "," of a FROM list
    bool inFromList = false;
    while (t != Token::End) {
        if (t == Token::Other && r.s.text() == QLatin1String("(")) {
            // The three stacks grow and shrink together; levelStart has one extra entry for the
            // outermost level. The flags are reset because the content of the parenthesis begins a
            // context of its own.
            opens.push_back(r.s.start());
            levelStart.push_back(refs.size());
            derivedLevel.push_back(wantTable);
            wantTable = false;
            inFromList = false;
            t = r.next();
            continue;
        }
        if (t == Token::Other && r.s.text() == QLatin1String(")")) {
            const qsizetype close = r.s.end();
            bool derived = false;
            qsizetype open = 0;
            if (!opens.empty()) {
                // References of this level still end at `to` and now end at the parenthesis. Those
                // of deeper levels were closed earlier and keep their narrower end. A parenthesis
                // still open at the end of the text leaves its references reaching to `to`, which
                // suits a statement being typed.
                for (size_t i = levelStart.back(); i < refs.size(); ++i) {
                    if (refs[i].scopeEnd == to)
                        refs[i].scopeEnd = close;
                }
                open = opens.back();
                derived = derivedLevel.back();
                opens.pop_back();
                levelStart.pop_back();
                derivedLevel.pop_back();
            }
            t = r.next();
            if (!derived)
                continue;
            // A derived table: ") AS x" or ") x".
            TableRef ref;
            ref.derived = true;
            // The stacks are already popped, so the derived table gets the scope of the level
            // around it. In "FROM (SELECT id, n FROM t) x", t is visible inside the parentheses,
            // and x, with the columns id and n, outside.
            ref.scopeStart = scopeStart();
            ref.scopeEnd = to;
            if (t == Token::Word && r.s.word() == QLatin1String("AS"))
                t = r.next();
            // A clause word here means there is no alias: in "(...) WHERE" nothing is recorded, as
            // the derived table then has no name to be found by.
            if ((t == Token::Word && !isOneOf(r.s.word(), kClauseWords))
                || t == Token::QuotedName) {
                ref.alias = t == Token::QuotedName ? unquote(r.s.text()) : r.s.text().toString();
                ref.columns = selectListNames(text, open + 1, close - 1, dialect);
                refs.push_back(ref);
                t = r.next();
            }
            // The FROM list goes on after ",".
            inFromList = true;
            continue;
        }
        // A comma announces another table just in a FROM list; in a select list or among SET
        // assignments it separates something else.
        if (t == Token::Other && r.s.text() == QLatin1String(",") && inFromList) {
            wantTable = true;
            t = r.next();
            continue;
        }
        if (t == Token::Word) {
            const QString w = r.s.word();
            if (w == QLatin1String("FROM") || w == QLatin1String("JOIN")
                || w == QLatin1String("UPDATE") || w == QLatin1String("INTO")) {
                wantTable = true;
                inFromList = w == QLatin1String("FROM");
                t = r.next();
                continue;
            }
            // Ends the FROM list, so that the commas in "FROM a ORDER BY x, y" do not turn y into
            // a table.
            if (isOneOf(w, kClauseWords))
                inFromList = false;
        }
        if (wantTable && (t == Token::Word || t == Token::QuotedName)) {
            wantTable = false;
            if (t == Token::Word
                && (r.s.word() == QLatin1String("ONLY")
                    || r.s.word() == QLatin1String("LATERAL"))) {
                // ONLY and LATERAL stand between the keyword and the table, so the table is still
                // awaited.
                wantTable = true;
                t = r.next();
                continue;
            }
            // name[.name...]
            QString table;
            QString last;
            for (;;) {
                // `table` collects the name as written, quotes and dots included, while `last`
                // holds the final part unquoted: "S"."T" leaves "S"."T" in the first and T in the
                // second.
                last = t == Token::QuotedName ? unquote(r.s.text()) : r.s.text().toString();
                table += r.s.text();
                t = r.next();
                if (t == Token::Other && r.s.text() == QLatin1String(".")) {
                    table += QLatin1Char('.');
                    t = r.next();
                    if (t == Token::Word || t == Token::QuotedName)
                        continue;
                }
                // `t` is now the first token after the name. After a trailing dot, as in "FROM s."
                // while typing, the name keeps its dot.
                break;
            }
            TableRef ref{table, last, scopeStart(), to};
            if (t == Token::Word && r.s.word() == QLatin1String("AS"))
                t = r.next();
            // FROM is tested separately because kClauseWords does not hold it; otherwise "UPDATE t
            // FROM s" would give t the alias FROM.
            if ((t == Token::Word && !isOneOf(r.s.word(), kClauseWords)
                 && r.s.word() != QLatin1String("FROM"))
                || t == Token::QuotedName) {
                ref.alias = t == Token::QuotedName ? unquote(r.s.text()) : r.s.text().toString();
                t = r.next();
            }
            refs.push_back(ref);
            // The current token has not been handled yet, so the loop looks at it again: it may be
            // a comma, a parenthesis or the next JOIN.
            continue;
        }
        // Anything else where a table was due cancels the wait, so a later word is not mistaken
        // for the table.
        wantTable = false;
        t = r.next();
    }
    return refs;
}

QStringList selectListNames(QStringView text, qsizetype from, qsizetype to, SqlDialect dialect)
{
    // Gives each item the last name it ends with: "a.b" gives b, "count(*) AS n" gives n, while
    // "count(*)" and "t.*" end with no name and are left out. The result can therefore be shorter
    // than the select list.
    QStringList names;
    Reader r{SqlScanner(text, {}, dialect), to};
    r.s.seek(from);
    int depth = 0;
    bool inList = false;
    QString last; // the item's last name so far
    bool endsWithName = false;
    auto finishItem = [&] {
        if (endsWithName && !last.isEmpty())
            names << last;
        last.clear();
        endsWithName = false;
    };
    for (Token t = r.next(); t != Token::End; t = r.next()) {
        const QStringView piece = r.s.text();
        if (t == Token::Other && piece == QLatin1String("(")) {
            ++depth;
            // An item ending in a parenthesis has no name unless an alias follows.
            endsWithName = false;
            continue;
        }
        if (t == Token::Other && piece == QLatin1String(")")) {
            --depth;
            endsWithName = false;
            continue;
        }
        // Text in parentheses is passed over, so the commas of a function call do not split an
        // item and a nested SELECT adds no names.
        if (depth != 0)
            continue;
        if (!inList) {
            inList = t == Token::Word && r.s.word() == QLatin1String("SELECT");
            continue;
        }
        if (t == Token::Word) {
            const QString w = r.s.word();
            if (w == QLatin1String("FROM") || w == QLatin1String("INTO"))
                break;
            // These words are no names themselves and leave the state as it is; the name after AS
            // then replaces the earlier one.
            if (w == QLatin1String("DISTINCT") || w == QLatin1String("ALL")
                || w == QLatin1String("AS"))
                continue;
            last = piece.toString();
            endsWithName = true;
        } else if (t == Token::QuotedName) {
            last = unquote(piece);
            endsWithName = true;
        } else if (t == Token::Other && piece == QLatin1String(",")) {
            // A dot changes nothing, since the next part of the name overwrites `last`. Other
            // symbols and literals mark the item as unnamed until another name follows.
            finishItem();
        } else if (!(t == Token::Other && piece == QLatin1String("."))) {
            endsWithName = false;
        }
    }
    // The last item has no comma after it, so it is completed here, whether the list ended at
    // FROM, INTO or the end of the range.
    finishItem();
    return names;
}

Target resolveTarget(QStringView text,
                     qsizetype caret,
                     const QString &qualifier,
                     QStringView delimiter,
                     SqlDialect dialect)
{
    if (qualifier.isEmpty())
        return {};
    const auto [from, to] = statementAt(text, caret, delimiter, dialect);
    const std::vector<TableRef> refs = tableReferences(text, from, to, dialect);
    const TableRef *best = nullptr;
    const TableRef *any = nullptr;
    for (const TableRef &ref : refs) {
        const bool byAlias = ref.alias.compare(qualifier, Qt::CaseInsensitive) == 0;
        const bool byTable = !ref.derived && ref.table.compare(qualifier, Qt::CaseInsensitive) == 0;
        if (!byAlias && !byTable)
            continue;
        if (!any)
            any = &ref;
        // Of the scopes around the caret the shortest wins, which is the innermost. If o names one
        // table in 0 to 80 and another in 30 to 60, caret 40 finds the second and caret 70 the
        // first. Between equal scopes the earlier reference stays.
        if (caret >= ref.scopeStart && caret <= ref.scopeEnd
            && (!best || ref.scopeEnd - ref.scopeStart < best->scopeEnd - best->scopeStart))
            best = &ref;
    }
    // With no scope around the caret, the first reference of that name in the statement is used.
    if (!best)
        best = any;
    // An unknown qualifier is taken to be a table name itself and returned without columns.
    if (!best)
        return {qualifier, {}, false};
    return {best->table, best->columns, best->derived};
}

QString resolve(QStringView text,
                qsizetype caret,
                const QString &qualifier,
                QStringView delimiter,
                SqlDialect dialect)
{
    // For a derived table this is empty, as its reference carries no table name; resolveTarget()
    // supplies the columns instead.
    return resolveTarget(text, caret, qualifier, delimiter, dialect).table;
}

Expect expectedAt(QStringView text, qsizetype caret, QStringView delimiter, SqlDialect dialect)
{
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    // The word being typed is not part of its own context.
    const qsizetype wordStart = wordAt(text, caret).prefixStart;
    const qsizetype from = statementAt(text, caret, delimiter, dialect).first;
    Expect expect = Expect::Anything;
    // The clause each open parenthesis interrupted, restored at its close.
    std::vector<Expect> outer;
    QString previous;
    // The slice starts at 0, so offsets stay those of the full text, and it ends before the word
    // being typed. `expect` follows the clauses up to there: "SELECT a FROM t WHERE " goes from
    // Column to Relation and back to Column.
    SqlScanner s(text.sliced(0, wordStart), {}, dialect);
    s.seek(from);
    for (Token t = s.next(); t != Token::End; t = s.next()) {
        if (isSpace(t))
            continue;
        if (t == Token::Other && s.text() == QLatin1String("(")) {
            // A subquery changes `expect` freely; the saved value returns at its ")". After "FROM
            // (" a relation is still expected until SELECT switches to columns.
            outer.push_back(expect);
            // INSERT INTO t ( lists the columns of t.
            if (expect == Expect::Relation && previous != QLatin1String("FROM")
                && previous != QLatin1String("JOIN"))
                expect = Expect::Column;
            previous.clear();
            continue;
        }
        if (t == Token::Other && s.text() == QLatin1String(")")) {
            // A ")" without a partner leaves the expectation as it was.
            if (!outer.empty()) {
                expect = outer.back();
                outer.pop_back();
            }
            previous.clear();
            continue;
        }
        if (t != Token::Word) {
            // Commas and dots keep `previous`; other symbols, literals and quoted names clear it,
            // so that BY counts only when its partner word comes before it.
            if (!(t == Token::Other
                  && (s.text() == QLatin1String(",") || s.text() == QLatin1String("."))))
                previous.clear();
            continue;
        }
        // Words not listed below, such as names or AND, leave the current clause in force. After
        // UNION and its like anything is possible until the next SELECT.
        const QString w = s.word();
        if (w == QLatin1String("SELECT") || w == QLatin1String("WHERE") || w == QLatin1String("ON")
            || w == QLatin1String("SET") || w == QLatin1String("HAVING")
            || (w == QLatin1String("BY")
                && (previous == QLatin1String("ORDER") || previous == QLatin1String("GROUP")
                    || previous == QLatin1String("PARTITION"))))
            expect = Expect::Column;
        else if (w == QLatin1String("FROM") || w == QLatin1String("JOIN")
                 || w == QLatin1String("INTO") || w == QLatin1String("UPDATE")
                 || w == QLatin1String("TABLE"))
            expect = Expect::Relation;
        else if (w == QLatin1String("VALUES") || w == QLatin1String("LIMIT")
                 || w == QLatin1String("OFFSET") || w == QLatin1String("UNION")
                 || w == QLatin1String("EXCEPT") || w == QLatin1String("INTERSECT"))
            expect = Expect::Anything;
        previous = w;
    }
    return expect;
}

} // namespace AliasResolver
