#pragma once
#include "sql/DelimitedPieces.h"
#include "sql/StatementKind.h"
#include <QString>
#include <QStringList>

// Text transformations under the SQL editor: comment removal, blank and empty-line removal,
// the multi-statement test and statement splitting. Pure functions of their arguments. Comments
// are found by the scanner (SqlScanner), so "--" and "/*" inside a literal or a quoted name are
// text, not comments.

// The lines of a text. CR LF, a lone CR and a lone LF each end a line; a final line break ends
// the last line and does not start an empty one. An empty text has no lines.
QStringList splitTextLines(const QString &text);
// The lines joined with CR LF after every line, the last one included.
QString joinTextLines(const QStringList &lines);

// Removes every "--" comment (to the end of its line), then joins the lines with CR LF after
// each: a non-empty text always ends with CR LF afterwards, an empty text stays empty.
QString RemoveLineComments(const QString &text);
// Removes "/*" comments, which may span lines; a comment ends at its first "*/" and an unclosed
// one runs to the end. A comment between two non-blank characters leaves one blank.
QString RemoveBlockComments(const QString &text);
// Both of the above in one pass: "/* a -- b */ select 1" keeps "select 1".
QString RemoveComments(const QString &text);

// The text without any blank (U+0020; tabs and line breaks stay).
QString RemoveSpaces(const QString &text);
// The lines of the text without those that are empty or hold only blanks, joined with CR LF
// after every line. A line holding a tab is kept.
QString RemoveEmptyLines(const QString &text);

// True when the text holds more than one statement (splitStatements with `delimiter`). False
// for an empty delimiter.
bool IsScript(const QString &text, const QString &delimiter);
// The statements of a script as they are sent (splitStatements): as written, comments inside
// and after them included, without blanks and comments before their first word; the text
// after the last delimiter is the last statement when it holds anything but blanks and
// comments.
QStringList SplitScript(const QString &text, const QString &delimiter);
