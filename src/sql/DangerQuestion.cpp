/*
 * Words the question asked before a dangerous statement. The text is read twice: shapeOf gives its
 * first word, its verb and the words at its top level, and piecesOf turns it into a flat list of
 * tokens without blanks and comments. The helpers walk that list by index; `after` and `skipping`
 * may answer p.size(), which nameAt accepts and turns into an empty name, so they chain without
 * checks in between. Whatever cannot be named more exactly gets the general question.
 */
#include "sql/DangerQuestion.h"
#include "sql/StatementKind.h"
#include <QStringList>
#include <vector>

namespace {
using Token = SqlScanner::Token;

// One token in two forms: keywords are compared through `word`, names are shown through `text`.
// "drop table Orders" thus matches DROP and still shows Orders.
struct Piece
{
    QString word; // upper-cased for words, the text for the rest
    QString text; // as written
    // True for quoted names and for plain words, keywords included, so callers must step over the
    // keywords before asking for a name.
    bool name = false;
    // Both parentheses of a pair carry the depth outside them: the tokens of "a (b)" have the
    // depths 0, 0, 1, 0.
    int depth = 0;
};

// The tokens of the statement outside comments and blanks, with their parenthesis depth.
std::vector<Piece> piecesOf(QStringView statement, SqlDialect dialect)
{
    std::vector<Piece> out;
    SqlScanner s(statement, {}, dialect);
    int depth = 0;
    for (Token t = s.next(); t != Token::End; t = s.next()) {
        if (t == Token::Space || t == Token::LineComment || t == Token::BlockComment)
            continue;
        const QString text = s.text().toString();
        // Lowered before the piece is stored, while an opening parenthesis raises it afterwards.
        // The floor of 0 keeps a stray ")" from making later top-level words look nested.
        if (t == Token::Other && text == QLatin1String(")"))
            depth = std::max(0, depth - 1);
        out.push_back({t == Token::Word ? s.word() : text,
                       text,
                       t == Token::Word || t == Token::QuotedName,
                       depth});
        if (t == Token::Other && text == QLatin1String("("))
            ++depth;
    }
    return out;
}

// The (qualified) name starting at `at`, as written; empty when none stands there.
QString nameAt(const std::vector<Piece> &p, size_t at)
{
    QString out;
    // Continues only over name, dot, name: "dbo.Orders" comes back whole, "Orders o" gives Orders,
    // and a dot with no name behind it is left off.
    while (at < p.size() && p[at].name) {
        out += p[at].text;
        if (at + 2 < p.size() && p[at + 1].text == QLatin1String(".") && p[at + 2].name) {
            out += QLatin1Char('.');
            at += 2;
        } else {
            break;
        }
    }
    return out;
}

// The position after `word` at depth 0 from `from` on; p.size() when it does not occur.
size_t after(const std::vector<Piece> &p, const QString &word, size_t from = 0)
{
    // Words inside parentheses are passed over: in "WITH x AS (DELETE FROM a) DELETE FROM b" the
    // search for DELETE finds the second one, and FROM looked up from there leads to b.
    for (size_t i = from; i < p.size(); ++i)
        if (p[i].depth == 0 && p[i].word == word)
            return i + 1;
    return p.size();
}

// Skips the words in `skip` from `at` on.
size_t skipping(const std::vector<Piece> &p, size_t at, const QStringList &skip)
{
    // The words may come in any order and number, and none of them has to be present.
    while (at < p.size() && skip.contains(p[at].word))
        ++at;
    return at;
}

// An empty name adds nothing, so the sentence still reads well: "changes every row. Execute?"
QString ofTable(const QString &name)
{
    return name.isEmpty() ? QString() : QStringLiteral(" of ") + name;
}
} // namespace

QString DangerQuestion(QStringView statement, SqlDialect dialect)
{
    const SqlShape shape = shapeOf(statement, dialect);
    const std::vector<Piece> p = piecesOf(statement, dialect);
    const QString general = QStringLiteral("This is \"DELETE\", \"DROP\" or \"ALTER\" command! "
                                           "Execute?");
    // Nothing but blanks and comments, or no text at all.
    if (p.empty())
        return general;
    const QString &first = shape.first;
    const QString &verb = shape.verb;
    if (verb == QLatin1String("UPDATE") || verb == QLatin1String("DELETE")) {
        // A top-level WHERE limits the rows, so "every row" would be wrong to say.
        if (shape.hasWordAtTop(QLatin1String("WHERE")))
            return general;
        // Past the verb itself (after a WITH clause, the verb outside its parentheses).
        const size_t verbEnd = after(p, verb);
        QString table;
        if (verb == QLatin1String("UPDATE")) {
            // Covers forms such as "UPDATE ONLY t", "UPDATE LOW_PRIORITY IGNORE t" and "UPDATE OR
            // REPLACE t"; the table is the name that follows.
            table = nameAt(p,
                           skipping(p,
                                    verbEnd,
                                    {QStringLiteral("ONLY"),
                                     QStringLiteral("LOW_PRIORITY"),
                                     QStringLiteral("IGNORE"),
                                     QStringLiteral("OR"),
                                     QStringLiteral("ROLLBACK"),
                                     QStringLiteral("ABORT"),
                                     QStringLiteral("REPLACE"),
                                     QStringLiteral("FAIL")}));
            return QStringLiteral("This UPDATE has no WHERE and changes every row%1. Execute?")
                .arg(ofTable(table));
        }
        // Searched from the verb on, so that a FROM before it is not taken. In "DELETE orders"
        // there is none, and the name is then looked for right after the verb.
        size_t at = after(p, QStringLiteral("FROM"), verbEnd);
        if (at >= p.size())
            at = skipping(p, verbEnd, {QStringLiteral("LOW_PRIORITY"), QStringLiteral("QUICK")});
        table = nameAt(p, skipping(p, at, {QStringLiteral("ONLY")}));
        return QStringLiteral("This DELETE has no WHERE and removes every row%1. Execute?")
            .arg(ofTable(table));
    }
    if (first == QLatin1String("TRUNCATE")) {
        // Position 0 is TRUNCATE itself. Both following words are optional, so "TRUNCATE t" and
        // "TRUNCATE TABLE ONLY t" both name t.
        const QString table
            = nameAt(p, skipping(p, 1, {QStringLiteral("TABLE"), QStringLiteral("ONLY")}));
        return QStringLiteral("This TRUNCATE removes every row%1. Execute?").arg(ofTable(table));
    }
    if (first == QLatin1String("DROP") || first == QLatin1String("ALTER")) {
        // The kind is the words up to the name: DROP TABLE, DROP MATERIALIZED VIEW, ...
        size_t at = 1;
        QStringList kind{first};
        static const QStringList kindWords{
            QStringLiteral("TABLE"),     QStringLiteral("VIEW"),     QStringLiteral("INDEX"),
            QStringLiteral("SEQUENCE"),  QStringLiteral("TRIGGER"),  QStringLiteral("PROCEDURE"),
            QStringLiteral("FUNCTION"),  QStringLiteral("PACKAGE"),  QStringLiteral("BODY"),
            QStringLiteral("TYPE"),      QStringLiteral("DOMAIN"),   QStringLiteral("USER"),
            QStringLiteral("ROLE"),      QStringLiteral("SYNONYM"),  QStringLiteral("TABLESPACE"),
            QStringLiteral("SCHEMA"),    QStringLiteral("DATABASE"), QStringLiteral("MATERIALIZED"),
            QStringLiteral("TEMPORARY"), QStringLiteral("PUBLIC"),   QStringLiteral("GENERATOR"),
            QStringLiteral("EXTENSION"), QStringLiteral("COLUMN"),   QStringLiteral("CONSTRAINT"),
            QStringLiteral("SESSION"),   QStringLiteral("SYSTEM")};
        // "DROP MATERIALIZED VIEW IF EXISTS v" collects "DROP MATERIALIZED VIEW" here; IF and
        // EXISTS are skipped next, which leaves v as the object.
        while (at < p.size() && kindWords.contains(p[at].word))
            kind << p[at++].word;
        at = skipping(
            p, at, {QStringLiteral("IF"), QStringLiteral("EXISTS"), QStringLiteral("ONLY")});
        const QString object = nameAt(p, at);
        const QString what = kind.join(QLatin1Char(' '));
        // Where there is an object, both values go into one arg() call, which fills the markers in
        // a single pass: a "%2" within a name stays as it is.
        if (first == QLatin1String("DROP"))
            return object.isEmpty()
                       ? QStringLiteral("This %1 removes objects. Execute?").arg(what)
                       : QStringLiteral("This %1 removes %2. Execute?").arg(what, object);
        return object.isEmpty() ? QStringLiteral("This %1 changes the database. Execute?").arg(what)
                                : QStringLiteral("This %1 changes %2. Execute?").arg(what, object);
    }
    // Reached when neither the verb nor the first word matched above, such as a SELECT with a data
    // change in its WITH clause.
    if (const QString hidden = HiddenDataChange(shape); !hidden.isEmpty())
        return QStringLiteral("This query runs a %1 inside it. Execute?").arg(hidden);
    return general;
}
