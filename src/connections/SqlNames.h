#pragma once
#include <QSet>
#include <QSqlDriver>
#include <QString>
#include <QStringList>

// Table, column and other object names as SQL text. Every name the program writes into a
// statement, whether it runs the statement itself or shows it for the user to run, is quoted
// here and nowhere else.
//
// A name is always quoted, whatever it holds: a name that already starts and ends with a quote
// character is a name with quote characters in it, not a quoted name.
namespace SqlNames {

// The identifier quote characters of `driver` (opening, closing): what the driver writes around
// a plain name, a double quote for both without a driver or when the driver writes none.
struct Quotes
{
    QChar open = QLatin1Char('"');
    QChar close = QLatin1Char('"');
};

inline Quotes identifierQuotes(const QSqlDriver *driver)
{
    Quotes quotes;
    if (!driver)
        return quotes;
    const QString probe = driver->escapeIdentifier(QStringLiteral("a"), QSqlDriver::FieldName);
    if (probe.size() == 3 && probe.at(1) == QLatin1Char('a') && !probe.at(0).isLetterOrNumber()
        && !probe.at(2).isLetterOrNumber()) {
        quotes.open = probe.at(0);
        quotes.close = probe.at(2);
    }
    return quotes;
}

// One name part: the driver's opening quote, the part with each closing quote character in it
// doubled, the closing quote. The result is always one identifier, whatever the part holds.
inline QString quotePart(const QString &part, const QSqlDriver *driver)
{
    const Quotes quotes = identifierQuotes(driver);
    QString inner = part;
    inner.replace(quotes.close, QString(2, quotes.close));
    return quotes.open + inner + quotes.close;
}

// A possibly qualified name ("schema.table", "owner.name"): each part between dots quoted by
// quotePart, joined by dots. A name with a dot of its own cannot be written this way; pass its
// parts to quotePart instead.
inline QString quoteName(const QString &name, const QSqlDriver *driver)
{
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString &part : parts)
        part = quotePart(part, driver);
    return parts.join(QLatin1Char('.'));
}

// Words that cannot stand unquoted as a name on one or another of the databases the script is
// written for.
inline bool isReservedWord(const QString &word)
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w :
             {"ACCESS",    "ADD",      "ALL",        "ALTER",   "AND",       "ANY",
              "AS",        "ASC",      "AUDIT",      "BETWEEN", "BY",        "CASE",
              "CAST",      "CHAR",     "CHECK",      "CLUSTER", "COLUMN",    "COMMENT",
              "COMPRESS",  "CONNECT",  "CONSTRAINT", "CREATE",  "CROSS",     "CURRENT",
              "DATE",      "DECIMAL",  "DEFAULT",    "DELETE",  "DESC",      "DISTINCT",
              "DROP",      "ELSE",     "END",        "EXCEPT",  "EXCLUSIVE", "EXISTS",
              "FALSE",     "FETCH",    "FILE",       "FLOAT",   "FOR",       "FOREIGN",
              "FROM",      "FULL",     "GRANT",      "GROUP",   "HAVING",    "IDENTIFIED",
              "IMMEDIATE", "IN",       "INCREMENT",  "INDEX",   "INITIAL",   "INNER",
              "INSERT",    "INTEGER",  "INTERSECT",  "INTO",    "IS",        "JOIN",
              "LEFT",      "LEVEL",    "LIKE",       "LIMIT",   "LOCK",      "LONG",
              "MINUS",     "MODE",     "MODIFY",     "NATURAL", "NOT",       "NULL",
              "NUMBER",    "OF",       "OFFSET",     "ON",      "ONLY",      "OPTION",
              "OR",        "ORDER",    "OUTER",      "PRIMARY", "PRIOR",     "PRIVILEGES",
              "PUBLIC",    "RAW",      "REFERENCES", "RENAME",  "RESOURCE",  "REVOKE",
              "RIGHT",     "ROW",      "ROWID",      "ROWNUM",  "ROWS",      "SELECT",
              "SESSION",   "SET",      "SHARE",      "SIZE",    "SMALLINT",  "START",
              "SYNONYM",   "SYSDATE",  "TABLE",      "THEN",    "TO",        "TRIGGER",
              "TRUE",      "UID",      "UNION",      "UNIQUE",  "UPDATE",    "USER",
              "USING",     "VALIDATE", "VALUES",     "VARCHAR", "VARCHAR2",  "VIEW",
              "WHEN",      "WHENEVER", "WHERE",      "WITH"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words.contains(word.toUpper());
}

// One name part as a script shows it: as typed when it is plain (a letter, then letters, digits
// and underscores, and no reserved word), so the database folds its case as it does for a typed
// name; otherwise quoted by quotePart. Either way it is one identifier. Empty stays empty.
inline QString scriptPart(const QString &part, const QSqlDriver *driver)
{
    if (part.isEmpty())
        return part;
    bool plain = part.at(0).isLetter() && part.at(0).unicode() < 0x80;
    for (const QChar ch : part) {
        const char16_t c = ch.unicode();
        plain = plain
                && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                    || c == u'_');
    }
    return plain && !isReservedWord(part) ? part : quotePart(part, driver);
}

// A possibly qualified name ("owner.table"): each part between dots as scriptPart writes it.
inline QString scriptName(const QString &name, const QSqlDriver *driver)
{
    if (name.isEmpty())
        return name;
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString &part : parts)
        part = scriptPart(part, driver);
    return parts.join(QLatin1Char('.'));
}

} // namespace SqlNames
