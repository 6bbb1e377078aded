/*
 * Cuts a text at its delimiters. Two private searches count from 0 and answer -1 for "none"; the
 * public functions build on them and turn positions into the 1-based form with 0 for "none".
 */
#include "sql/DelimitedPieces.h"

namespace {

// Start index (from 0) of the next occurrence at or after `from`, or -1.
qsizetype nextDelimiter(const QString &text, const QString &delimiter, qsizetype from)
{
    // An empty delimiter would be found at the same place again and again, and the loop in
    // CountDelimiters would not end.
    if (delimiter.isEmpty() || from > text.size())
        return -1;
    return text.indexOf(delimiter, from, Qt::CaseSensitive);
}

// Start index (from 0) of the n-th occurrence (n >= 1), or -1 when there are fewer.
qsizetype nthDelimiter(const QString &text, const QString &delimiter, qsizetype n)
{
    qsizetype at = -1;
    qsizetype from = 0;
    for (qsizetype k = 0; k < n; ++k) {
        at = nextDelimiter(text, delimiter, from);
        if (at < 0)
            return -1;
        // Going on behind the whole delimiter keeps matches from overlapping: "aaa" holds "aa"
        // once.
        from = at + delimiter.size();
    }
    return at;
}

} // namespace

qsizetype CountDelimiters(const QString &text, const QString &delimiter)
{
    qsizetype count = 0;
    for (qsizetype at = nextDelimiter(text, delimiter, 0); at >= 0;
         at = nextDelimiter(text, delimiter, at + delimiter.size())) {
        ++count;
    }
    return count;
}

qsizetype
GetPiecePosition(const QString &text, qsizetype n, const QString &delimiter, bool wantNext)
{
    if (n <= 0)
        return 0;
    const qsizetype at = nthDelimiter(text, delimiter, n);
    if (at < 0)
        return 0;
    // For "a,b,c" and n = 1, `at` is 1 and `after` is 2. The answer is 3 (the b), or 4 (the second
    // comma) with wantNext.
    const qsizetype after = at + delimiter.size();
    if (!wantNext)
        return after + 1;
    const qsizetype next = nextDelimiter(text, delimiter, after);
    return next < 0 ? 0 : next + 1;
}

bool GetPiece(const QString &text,
              qsizetype n,
              const QString &delimiter,
              bool dropSingleCharacter,
              QString &piece)
{
    if (n < 0)
        return false;
    QString result;
    if (n == 0) {
        const qsizetype first = nextDelimiter(text, delimiter, 0);
        // Both -1 (no delimiter) and 0 (the text starts with one) leave the piece empty.
        if (first > 0)
            result = text.left(first);
    } else {
        const qsizetype at = nthDelimiter(text, delimiter, n);
        if (at < 0)
            return false;
        const qsizetype start = at + delimiter.size();
        const qsizetype next = nextDelimiter(text, delimiter, start);
        result = next < 0 ? text.mid(start) : text.mid(start, next - start);
    }
    if (dropSingleCharacter && result.size() == 1)
        result.clear();
    // Assigned last, so `piece` may be the same string as `text`.
    piece = result;
    return true;
}
