#include "sql/SqlText.h"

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

QString RemoveLineComments(const QString &text)
{
    QStringList lines = splitTextLines(text);
    for (QString &line : lines) {
        const qsizetype at = line.indexOf(QLatin1String("--"));
        if (at >= 0)
            line.truncate(at);
    }
    return joinTextLines(lines);
}

QString RemoveBlockComments(const QString &text)
{
    // Equivalent to deleting the first comment of the whole text and starting over, in one pass:
    // `out` never holds "/*", but a deletion can join its final "/" with a following "*".
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype closeFrom = 0;
        if (!out.isEmpty() && out.back() == u'/' && text.at(i) == u'*') {
            out.chop(1);
            closeFrom = i;
        } else {
            const qsizetype open = text.indexOf(QLatin1String("/*"), i);
            if (open < 0) {
                out += QStringView(text).mid(i);
                break;
            }
            out += QStringView(text).mid(i, open - i);
            closeFrom = open + 1;
        }
        const qsizetype close = text.indexOf(QLatin1String("*/"), closeFrom);
        if (close < 0)
            break;
        i = close + 2;
    }
    return out;
}

QString RemoveComments(const QString &text)
{
    return RemoveBlockComments(RemoveLineComments(text));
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
    const QString t = FoldCase(RemoveSpaces(text));
    if (t.size() < 2)
        return false;
    if (delimiter.isEmpty() || !t.contains(FoldCase(delimiter)))
        return false;
    if (IsDDLStatement(t))
        return false;
    return t.back() != delimiter.front();
}
