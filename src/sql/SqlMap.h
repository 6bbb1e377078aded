#pragma once
#include <QString>
#include <vector>

// The pieces of a script as the SQL map lists them: its statements, and the pieces that hold
// only comments (a comment ended by a delimiter of its own, or comments after the last one).
// Each piece knows where it stands in the script, so that changing one leaves every other
// character of the script as it was.
struct SqlMapEntry
{
    qsizetype start = 0; // its first character that is no blank
    qsizetype end = 0;   // just past its last character that is no blank
    qsizetype cut = 0;   // just past its own delimiter (== end when it has none)
    bool commentOnly = false;
    QString text; // a statement as it is sent; a comment piece as it is written, trimmed
};

namespace SqlMap {
// The pieces of `script` in order; `delimiter` is ";" when empty.
std::vector<SqlMapEntry> entries(const QString &script, const QString &delimiter);
// The script without the piece and its delimiter; a line left blank by it goes too.
QString remove(const QString &script, const SqlMapEntry &entry);
// The script with the piece turned into a comment ("/* ... */", or "-- " before each line
// when it holds "*/"); its delimiter stays and still ends it.
QString comment(const QString &script, const SqlMapEntry &entry);
// The line (from 0) and the character in it of `offset` in `script`.
void lineAndColumn(const QString &script, qsizetype offset, int &line, int &column);
} // namespace SqlMap
