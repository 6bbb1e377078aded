/*
 * Replaces the %...% macros of script and SQL texts by values from the session, the settings, the
 * clock and the object selection. PrepareScript walks a fixed table of macros over the whole text
 * and inserts the bare values. PrepareSqlScript first classes the characters of the text with
 * SqlScanner, then finds macros by pattern, asks PrepareScript for the value of each one alone,
 * and quotes that value to suit its place. It relies on PrepareScript giving back an unknown macro
 * unchanged. The version, date and time helpers just format text.
 */
#include "tree/Macros.h"
#include "sql/SqlScanner.h"
#include <QRegularExpression>
#include <algorithm>
#include <vector>

QString programVersion(const QString &raw)
{
    const QStringList parts = raw.split(QLatin1Char('.'));
    QStringList numbers;
    for (int i = 0; i < 4; ++i) {
        int value = 0;
        if (i < parts.size()) {
            // Take the leading digits of the part ("3-beta" gives 3).
            const QString part = parts.at(i).trimmed();
            int end = 0;
            while (end < part.size() && part.at(end).isDigit())
                ++end;
            // toInt gives 0 for an empty run of digits and for a number too large for int, so
            // neither needs a branch of its own.
            value = part.left(end).toInt();
        }
        numbers << QString::number(value);
    }
    return numbers.join(QLatin1Char('.'));
}

QString macroDate(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, QLocale::ShortFormat);
}

QString macroTime(const QTime &time, const QLocale &locale)
{
    // Takes the zone out of the pattern together with the blanks before it: "HH:mm:ss t" becomes
    // "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(zone);
    // A zone at the front of the pattern leaves the blank after it behind, which trimmed()
    // removes.
    return locale.toString(time, format.trimmed());
}

namespace {

// One macro and the way its replacement is made; the replacement is made only when the text
// holds the macro, so that the selection reader is asked only about what is used.
struct Macro
{
    const char *name;
    std::function<QString()> value;
};

} // namespace

QString PrepareScript(const QString &text, const MacroContext &ctx)
{
    if (!text.contains(QLatin1Char('%')))
        return text;

    // Read once, before the table is built, so that %date% and %time% in one text can't fall on
    // different sides of midnight.
    const QDateTime now = ctx.clock ? ctx.clock() : QDateTime::currentDateTime();
    const auto selected = [&ctx](const char *category, const char *param) -> QString {
        return ctx.selection
                   ? ctx.selection(QString::fromLatin1(category), QString::fromLatin1(param))
                   : QString();
    };
    const SecStruct &s = ctx.session;

    // The order counts: a value may itself hold macros, and those further down the table are still
    // replaced in it. An author "%date%" ends up as the date, while a database "%author%" stays as
    // it is. The lambdas capture locals by reference, so the table must not outlive this call.
    const Macro macros[] = {
        {"%version%",
         [&]() -> QString {
             return ctx.version;
         }},
        {"%author%",
         [&]() -> QString {
             return ctx.author;
         }},
        {"%datetime%",
         [&]() -> QString {
             return macroDate(now.date(), ctx.locale) + QLatin1Char(' ')
                    + macroTime(now.time(), ctx.locale);
         }},
        {"%date%",
         [&]() -> QString {
             return macroDate(now.date(), ctx.locale);
         }},
        {"%time%",
         [&]() -> QString {
             return macroTime(now.time(), ctx.locale);
         }},
        {"%table%",
         [&]() -> QString {
             return selected("Tables", "Name");
         }},
        {"%tablename%",
         [&]() -> QString {
             return selected("Tables", "Name");
         }},
        {"%tableowner%",
         [&]() -> QString {
             return selected("Tables", "Owner");
         }},
        {"%tablespace%",
         [&]() -> QString {
             return selected("Table spaces", "Name");
         }},
        {"%username%",
         [&]() -> QString {
             return s.UserName;
         }},
        {"%password%",
         [&]() -> QString {
             // The closing percent sign is part of the name, so this entry doesn't match the
             // beginning of %passwordphase%.
             return QStringLiteral("Len : ") + QString::number(s.Password.size());
         }},
        {"%passwordphase%",
         [&]() -> QString {
             return s.Password;
         }},
        {"%database%",
         [&]() -> QString {
             return s.Database;
         }},
        {"%provider%",
         [&]() -> QString {
             return s.Provider;
         }},
    };

    QString result = text;
    for (const Macro &macro : macros) {
        const QString name = QString::fromLatin1(macro.name);
        if (result.contains(name, Qt::CaseSensitive))
            result.replace(name, macro.value(), Qt::CaseSensitive);
    }
    return result;
}

QString PrepareSqlScript(const QString &text,
                         const MacroContext &ctx,
                         const std::function<QString(const QString &name)> &quoteName)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    // Has to cover the spelling of the names in PrepareScript's table: a new macro with a digit or
    // a capital letter would not be found here.
    static const QRegularExpression macro(QStringLiteral("%[a-z]+%"));
    static const QStringList nameMacros{QStringLiteral("%table%"),
                                        QStringLiteral("%tablename%"),
                                        QStringLiteral("%tableowner%"),
                                        QStringLiteral("%tablespace%"),
                                        QStringLiteral("%username%"),
                                        QStringLiteral("%database%")};
    // What each place of the text is: inside a string literal, inside something left alone
    // (comment, quoted identifier, dollar body), or plain SQL.
    enum Place : char { Plain, Literal, Untouched };
    // One entry per character; characters that no token covers stay Plain.
    std::vector<Place> places(size_t(text.size()), Plain);
    SqlScanner scanner(text);
    for (auto t = scanner.next(); t != SqlScanner::Token::End; t = scanner.next()) {
        Place p = Plain;
        if (t == SqlScanner::Token::String)
            p = Literal;
        else if (t == SqlScanner::Token::LineComment || t == SqlScanner::Token::BlockComment
                 || t == SqlScanner::Token::QuotedName || t == SqlScanner::Token::DollarBody)
            p = Untouched;
        std::fill(places.begin() + scanner.start(), places.begin() + scanner.end(), p);
    }
    QString out;
    out.reserve(text.size());
    // Text before this position is already in `out`. A skipped macro doesn't move it, so that
    // macro is copied later along with the text around it.
    qsizetype done = 0;
    auto it = macro.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype at = m.capturedStart();
        const Place place = places[size_t(at)];
        if (place == Untouched)
            continue;
        const QString name = m.captured();
        // The name is expanded completely, macros within its value included, before anything is
        // quoted, so the quoting below covers the final text.
        const QString value = PrepareScript(name, ctx);
        if (value == name)
            continue; // no such macro
        out += QStringView(text).mid(done, at - done);
        if (place == Literal) {
            // The literal's own quotes are already in the text, so only those in the value are
            // doubled: O'Neil in '%username%' gives 'O''Neil'.
            out += QString(value).replace(QLatin1Char('\''), QStringLiteral("''"));
        } else if (nameMacros.contains(name)) {
            out += value.isEmpty() ? QStringLiteral("''") : quoteName(value);
        } else {
            out += QLatin1Char('\'')
                   + QString(value).replace(QLatin1Char('\''), QStringLiteral("''"))
                   + QLatin1Char('\'');
        }
        done = m.capturedEnd();
    }
    out += QStringView(text).mid(done);
    return out;
}
