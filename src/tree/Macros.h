#pragma once
#include "connections/SessionRecord.h"
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>

// What the script macros ("%username%", "%date%", "%tablename%", ...) are replaced by.
struct MacroContext
{
    // The object last selected in the object tree, by category caption ("Tables",
    // "Table spaces") and part: "Name" or "Owner". Answers an empty text when nothing is
    // selected; when no reader is set the table macros are replaced by empty texts.
    using SelectionReader = std::function<QString(const QString &category, const QString &param)>;

    SecStruct session;
    QString author;  // the setting "author"
    QString version; // the program version, four numbers joined by "."
    SelectionReader selection;
    // The moment the date and time macros show; the current time when not set.
    std::function<QDateTime()> clock;
    // The date and time formats; the system's when not changed.
    QLocale locale = QLocale();
};

// `text` with its macros replaced, each macro in turn (letter case counts):
// "%version%", "%author%", "%datetime%", "%date%", "%time%", "%table%", "%tablename%",
// "%tableowner%", "%tablespace%", "%username%", "%password%" (only the password's length),
// "%passwordphase%" (the password itself), "%database%", "%provider%".
// A macro's occurrences are those of the text as it stands before that macro is replaced;
// its replacement is not searched again for the same macro, but later macros are replaced in
// it. Every date and time macro shows the one moment read from the clock when the
// replacement starts. A text without "%" is answered unchanged.
QString PrepareScript(const QString &text, const MacroContext &ctx);

// The same for SQL the program runs (the object tree's queries): a value never changes what
// the statement does. A macro inside a string literal gives its value with each single quote
// doubled; a name macro ("%table%", "%tablename%", "%tableowner%", "%tablespace%",
// "%username%", "%database%") outside literals gives its value as one identifier
// (`quoteName`), an empty value as an empty literal ''; any other macro outside literals gives
// its value as a string literal. Macros inside comments and quoted identifiers stay as written.
QString PrepareSqlScript(const QString &text,
                         const MacroContext &ctx,
                         const std::function<QString(const QString &name)> &quoteName);

// `raw` ("1.2", "1.0.0.0", "2.1.3-beta") as four numbers joined by "."; missing or
// non-numeric parts count as 0.
QString programVersion(const QString &raw);

// The date and time texts the macros use: the short date format, and the long time format
// without the time zone.
QString macroDate(const QDate &date, const QLocale &locale);
QString macroTime(const QTime &time, const QLocale &locale);
