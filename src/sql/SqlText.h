#pragma once
#include "sql/DelimitedPieces.h"
#include "sql/StatementKind.h"
#include <QString>
#include <QStringList>

// Text transformations under the SQL editor: comment removal, blank and empty-line removal, and
// the multi-statement test. Pure functions of their arguments; nothing here knows about string
// literals or quoted identifiers, so "--" and "/*" inside a literal start a comment too.

// The lines of a text. CR LF, a lone CR and a lone LF each end a line; a final line break ends
// the last line and does not start an empty one. An empty text has no lines.
QStringList splitTextLines(const QString &text);
// The lines joined with CR LF after every line, the last one included.
QString joinTextLines(const QStringList &lines);

// Cuts every line from its first "--" to its end and joins the lines with CR LF after each:
// a non-empty text always ends with CR LF afterwards, an empty text stays empty.
QString RemoveLineComments(const QString &text);
// Deletes "/*" comments, which may span lines. A comment ends at the first "*/" that starts
// after the start of its "/*" (so "/*/" is a whole comment); an unclosed one runs to the end.
QString RemoveBlockComments(const QString &text);
// RemoveLineComments, then RemoveBlockComments. A "--" inside a block comment therefore cuts a
// closing "*/" later on its line, and the comment runs on to the next "*/".
QString RemoveComments(const QString &text);

// The text without any blank (U+0020; tabs and line breaks stay).
QString RemoveSpaces(const QString &text);
// The lines of the text without those that are empty or hold only blanks, joined with CR LF
// after every line. A line holding a tab is kept.
QString RemoveEmptyLines(const QString &text);

// True when the editor's Execute runs the text as a script of several statements: once blanks
// are removed and the text folded, it has at least two characters, contains the folded
// delimiter, is no definition (IsDDLStatement: a procedure body is never split) and does not
// end with the delimiter's first character. False for an empty delimiter.
bool IsScript(const QString &text, const QString &delimiter);
