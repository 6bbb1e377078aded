/*
 * Turns editor text into changed text, lists of lines or lists of statements, keeping no state
 * between calls. Comment removal runs the scanner over the text and copies the tokens that stay;
 * when line comments go, the result is also split into lines and joined again, which makes every
 * line break CR LF. Script questions are handed to the statement splitter.
 */
#include "sql/SqlText.h"
#include "sql/SqlScanner.h"

QStringList splitTextLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // Steps over the LF of a CR LF pair, so "a\r\nb" gives two lines and not an empty third
        // between them.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString joinTextLines(const QStringList &lines)
{
    QString result;
    // The 2 is the CR LF added to each line, so the reserved size is exact.
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    result.reserve(size);
    for (const QString &line : lines) {
        result += line;
        result += QLatin1String("\r\n");
    }
    return result;
}

namespace {

// The text with the chosen comments removed outside literals and quoted identifiers. A line
// comment ends before its line break; a block comment that stood between two characters other
// than white space leaves one blank, so that the words around it stay apart.
QString withoutComments(const QString &text, bool line, bool block)
{
    QString out;
    out.reserve(text.size());
    SqlScanner s(text);
    bool pendingBlank = false;
    for (SqlScanner::Token t = s.next(); t != SqlScanner::Token::End; t = s.next()) {
        if ((t == SqlScanner::Token::LineComment && line)
            || (t == SqlScanner::Token::BlockComment && block)) {
            if (t == SqlScanner::Token::BlockComment)
                pendingBlank = true;
            continue;
        }
        if (pendingBlank && t != SqlScanner::Token::Space && !out.isEmpty()
            && !out.back().isSpace())
            out += u' ';
        pendingBlank = false;
        out += s.text();
    }
    return out;
}

// The lines of the text without comments: a last line that held only a comment still counts.
QString commentFreeLines(const QString &text, bool block)
{
    QString out = withoutComments(text, true, block);
    const auto endsLine = [](const QString &t) {
        return t.endsWith(u'\n') || t.endsWith(u'\r');
    };
    // Without this, "a\n--x" would shrink to "a\n" and lose its second line; the added break keeps
    // that line as an empty one.
    if (!text.isEmpty() && !endsLine(text) && (out.isEmpty() || endsLine(out)))
        out += u'\n';
    return joinTextLines(splitTextLines(out));
}

} // namespace

QString RemoveLineComments(const QString &text)
{
    return commentFreeLines(text, false);
}

QString RemoveBlockComments(const QString &text)
{
    // The lines are not joined again here, so line breaks outside the removed comments stay as
    // written.
    return withoutComments(text, false, true);
}

QString RemoveComments(const QString &text)
{
    return commentFreeLines(text, true);
}

QString RemoveSpaces(const QString &text)
{
    QString result = text;
    result.remove(u' ');
    return result;
}

QString RemoveEmptyLines(const QString &text)
{
    QStringList kept;
    for (const QString &line : splitTextLines(text)) {
        bool blankOnly = true;
        for (const QChar c : line) {
            if (c != u' ') {
                blankOnly = false;
                break;
            }
        }
        if (!blankOnly)
            kept.append(line);
    }
    return joinTextLines(kept);
}

bool IsScript(const QString &text, const QString &delimiter)
{
    // Empty statements are not counted: "select 1;;" with ";" yields one.
    return splitStatements(text, delimiter).size() > 1;
}

QStringList SplitScript(const QString &text, const QString &delimiter)
{
    QStringList out;
    // Only the text is kept; offsets, line numbers and COPY data are dropped.
    for (SqlStatement &statement : splitStatements(text, delimiter))
        out.append(std::move(statement.text));
    return out;
}
