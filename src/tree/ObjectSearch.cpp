/*
 * Finds tables, procedures and fields by reading their names from DbCatalog and testing each one
 * with matches(). That function folds case, decides whether the qualifier takes part, and then
 * either calls wildcard() or looks for a plain substring. No state is kept between searches.
 */
#include "tree/ObjectSearch.h"
#include "connections/Catalog.h"

namespace {

// Wildcard matching of `name` from `n` against `pattern` from `p`, letters already folded.
bool wildcard(QStringView pattern, QStringView name)
{
    // starP and starN remember the last star and where its run ends. On a mismatch the run grows
    // by one character and matching resumes after the star: for "a*c" and "abcc" the star takes
    // "b", then "bc", and the last "c" fits.
    qsizetype p = 0, n = 0;
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so stars left in the pattern stand for empty runs.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

QString ObjectSearch::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Table:
        return QStringLiteral("Table");
    case Kind::Procedure:
        return QStringLiteral("Procedure");
    case Kind::Field:
        return QStringLiteral("Field");
    }
    return QString();
}

QString ObjectSearch::describe(const Match &match)
{
    return kindName(match.kind) + QStringLiteral(" : ") + match.name;
}

bool ObjectSearch::matches(const QString &pattern, const QString &name)
{
    const QString p = pattern.trimmed().toCaseFolded();
    if (p.isEmpty())
        return true;
    QString n = name.toCaseFolded();
    // Without a "." in the name lastIndexOf gives -1, and mid(0) keeps it whole; "sales.orders"
    // becomes "orders".
    if (!p.contains(QLatin1Char('.')))
        n = n.mid(n.lastIndexOf(QLatin1Char('.')) + 1);
    if (p.contains(QLatin1Char('*')) || p.contains(QLatin1Char('?')))
        return wildcard(p, n);
    return n.contains(p);
}

QList<ObjectSearch::Match>
ObjectSearch::find(DbConnection &connection, Kind kind, const QString &pattern)
{
    QList<Match> found;
    switch (kind) {
    case Kind::Table:
    case Kind::Procedure: {
        const QStringList names = kind == Kind::Table ? DbCatalog::tableNames(connection)
                                                      : DbCatalog::procedureNames(connection);
        for (const QString &name : names)
            if (matches(pattern, name))
                found.append({kind, name});
        break;
    }
    case Kind::Field:
        // Reads the catalogue once more for each table. Nothing is caught here, so a failure at
        // one table ends the whole search without a partial result.
        for (const QString &table : DbCatalog::tableNames(connection))
            for (const QString &field : DbCatalog::fieldNames(connection, table)) {
                const QString full = table + QLatin1Char('.') + field;
                if (matches(pattern, full))
                    found.append({kind, full});
            }
        break;
    }
    return found;
}
