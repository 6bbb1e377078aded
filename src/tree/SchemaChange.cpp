/*
 * Works out which kinds of objects an SQL statement may change by reading just its beginning.
 * leadingWords reduces the text to a short list of words, and kindsChangedBy walks that list past
 * known modifiers until kindOfWord recognises a kind. A statement that isn't CREATE, DROP, ALTER
 * or RENAME, or that names no known kind, gives an empty list. The statement is never run or
 * checked for correct syntax.
 */
#include "tree/SchemaChange.h"
#include "sql/SqlScanner.h"
#include <QHash>
#include <QStringList>

namespace {
// The first words of a statement, upper-cased, comments and blanks left out; an "=" assignment
// (DEFINER = x, ALGORITHM = y) is kept as one word "=" so that the caller can skip it.
QStringList leadingWords(const QString &text, int count)
{
    QStringList out;
    SqlScanner s(text);
    for (SqlScanner::Token t = s.next(); t != SqlScanner::Token::End && out.size() < count;
         t = s.next()) {
        switch (t) {
        case SqlScanner::Token::Space:
        case SqlScanner::Token::LineComment:
        case SqlScanner::Token::BlockComment:
            break;
        case SqlScanner::Token::Word:
            out << s.word();
            break;
        case SqlScanner::Token::Other:
            // An opening bracket ends the part that can name the kind; what follows is a column
            // list, parameters or the like.
            if (s.text() == QLatin1String("("))
                return out;
            out << s.text().toString();
            break;
        default:
            // Quoted names and other remaining tokens keep their place as an empty word. Their
            // content can't be taken for a keyword, and the words after them keep their distance
            // from "=" and "@".
            out << QString();
            break;
        }
    }
    return out;
}

// The object kind a word names after CREATE, DROP or ALTER; Unknown for any other word.
ElementKind kindOfWord(const QString &w)
{
    // Keys are upper case to fit the words from leadingWords. Several words may share a kind, such
    // as SEQUENCE and GENERATOR. PACKAGE always gives Package here; the caller looks at the next
    // word to tell a package body.
    static const QHash<QString, ElementKind> kinds{
        {QStringLiteral("TABLE"), ElementKind::Table},
        {QStringLiteral("VIEW"), ElementKind::View},
        {QStringLiteral("INDEX"), ElementKind::Index},
        {QStringLiteral("SEQUENCE"), ElementKind::Sequence},
        {QStringLiteral("GENERATOR"), ElementKind::Sequence},
        {QStringLiteral("TRIGGER"), ElementKind::Trigger},
        {QStringLiteral("PROCEDURE"), ElementKind::Procedure},
        {QStringLiteral("FUNCTION"), ElementKind::Function},
        {QStringLiteral("PACKAGE"), ElementKind::Package},
        {QStringLiteral("TYPE"), ElementKind::UserDefined},
        {QStringLiteral("DOMAIN"), ElementKind::UserDefined},
        {QStringLiteral("USER"), ElementKind::User},
        {QStringLiteral("LOGIN"), ElementKind::User},
        {QStringLiteral("ROLE"), ElementKind::Role},
        {QStringLiteral("SYNONYM"), ElementKind::Synonym},
        {QStringLiteral("TABLESPACE"), ElementKind::TableSpace},
    };
    return kinds.value(w, ElementKind::Unknown);
}

// Words that may stand between CREATE/DROP/ALTER and the kind of object.
bool isModifier(const QString &w)
{
    // The value after "=" or "@" isn't listed here, since it can be any name; kindsChangedBy lets
    // it pass by its position.
    static const QStringList words{
        QStringLiteral("OR"),          QStringLiteral("REPLACE"),
        QStringLiteral("TEMP"),        QStringLiteral("TEMPORARY"),
        QStringLiteral("UNIQUE"),      QStringLiteral("GLOBAL"),
        QStringLiteral("LOCAL"),       QStringLiteral("UNLOGGED"),
        QStringLiteral("VIRTUAL"),     QStringLiteral("MATERIALIZED"),
        QStringLiteral("FOREIGN"),     QStringLiteral("PUBLIC"),
        QStringLiteral("FORCE"),       QStringLiteral("NOFORCE"),
        QStringLiteral("EDITIONABLE"), QStringLiteral("NONEDITIONABLE"),
        QStringLiteral("CLUSTERED"),   QStringLiteral("NONCLUSTERED"),
        QStringLiteral("FULLTEXT"),    QStringLiteral("SPATIAL"),
        QStringLiteral("BITMAP"),      QStringLiteral("RECURSIVE"),
        QStringLiteral("SECURE"),      QStringLiteral("DEFINER"),
        QStringLiteral("ALGORITHM"),   QStringLiteral("SQL"),
        QStringLiteral("SECURITY"),    QStringLiteral("INVOKER"),
        QStringLiteral("MERGE"),       QStringLiteral("UNDEFINED"),
        QStringLiteral("TEMPTABLE"),   QStringLiteral("CONSTRAINT"),
        QStringLiteral("AGGREGATE"),   QStringLiteral("ONLINE"),
        QStringLiteral("OFFLINE"),     QStringLiteral("IGNORE"),
        QStringLiteral("="),           QStringLiteral("@"),
        QStringLiteral("."),
    };
    return words.contains(w);
}
} // namespace

namespace SchemaChange {

QList<ElementKind> kindsChangedBy(const QString &statement)
{
    // The limit keeps a long procedure body from being scanned to its end.
    const QStringList words = leadingWords(statement, 24);
    if (words.isEmpty())
        return {};
    const QString &first = words.first();
    QList<ElementKind> out;
    const auto withTable = [&out] {
        // Indexes and triggers belong to a table, so dropping or renaming it can change their
        // lists as well.
        out << ElementKind::Table << ElementKind::Index << ElementKind::Trigger;
    };
    if (first == QLatin1String("RENAME")) {
        // MySQL's RENAME TABLE and RENAME USER.
        if (words.value(1) == QLatin1String("USER"))
            out << ElementKind::User;
        else
            withTable();
        return out;
    }
    if (first != QLatin1String("CREATE") && first != QLatin1String("DROP")
        && first != QLatin1String("ALTER"))
        return {};
    // Past the modifiers (and a DEFINER = user@host) to the word naming the kind.
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &w = words.at(i);
        const ElementKind kind = kindOfWord(w);
        if (kind == ElementKind::Table) {
            withTable();
            return out;
        }
        if (kind == ElementKind::Package) {
            // value() gives an empty text past the end, so a statement that ends at PACKAGE counts
            // as a package.
            out << (words.value(i + 1) == QLatin1String("BODY") ? ElementKind::PackageBody
                                                                : ElementKind::Package);
            return out;
        }
        if (kind != ElementKind::Unknown) {
            out << kind;
            return out;
        }
        // DEFINER = `root`@`localhost`: the value after "=" and the host after "@".
        const bool value
            = i > 1
              && (words.at(i - 1) == QLatin1String("=") || words.at(i - 1) == QLatin1String("@"));
        // An unknown word ends the search, so a keyword further on isn't mistaken for the kind:
        // CREATE DATABASE stops at DATABASE.
        if (!isModifier(w) && !value)
            return {};
    }
    // Reached when the words run out before a kind appears, as with CREATE alone.
    return {};
}

} // namespace SchemaChange
