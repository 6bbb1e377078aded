#pragma once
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

} // namespace SqlNames
