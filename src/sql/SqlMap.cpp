#include "sql/SqlMap.h"
#include "sql/SqlScanner.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

bool isComment(SqlScanner::Token t)
{
    return t == SqlScanner::Token::LineComment || t == SqlScanner::Token::BlockComment;
}

// The comment pieces between two statements (or before the first, or after the last):
// `from`..`to` holds only blanks, comments and delimiters. The part before the first delimiter
// belongs to the statement before (`after` says there is one); the part after the last one to
// the statement after (`before`). Sets `cut` of the statement before to its delimiter's end.
void gapPieces(const QString &script,
               const QString &delimiter,
               qsizetype from,
               qsizetype to,
               SqlMapEntry *previous,
               bool before,
               std::vector<SqlMapEntry> &out)
{
    SqlScanner scanner(QStringView(script).sliced(from, to - from), delimiter);
    qsizetype first = -1;
    qsizetype last = -1;
    bool sawDelimiter = false;
    const auto close = [&](qsizetype cut) {
        if (first >= 0) {
            SqlMapEntry e;
            e.start = from + first;
            e.end = from + last;
            e.cut = cut;
            e.commentOnly = true;
            e.text = script.sliced(e.start, e.end - e.start);
            out.push_back(e);
        }
        first = last = -1;
    };
    for (SqlScanner::Token t = scanner.next(); t != SqlScanner::Token::End; t = scanner.next()) {
        if (t == SqlScanner::Token::Delimiter) {
            const qsizetype cut = from + scanner.end();
            if (!sawDelimiter && previous) {
                previous->cut = cut;
                first = last = -1; // a comment before its delimiter is the statement's own
            } else {
                close(cut);
            }
            sawDelimiter = true;
        } else if (isComment(t)) {
            if (first < 0)
                first = scanner.start();
            last = scanner.end();
            // A line comment ends before its line break.
            while (last > first
                   && (script.at(from + last - 1) == u'\n' || script.at(from + last - 1) == u'\r'))
                --last;
        }
    }
    // Comments after the last delimiter lead the next statement; at the end they stand alone
    // (unless they trail a last statement that has no delimiter).
    if (!before && (sawDelimiter || !previous))
        close(from + last);
}

} // namespace

namespace SqlMap {

std::vector<SqlMapEntry> entries(const QString &script, const QString &delimiter)
{
    const QString d = delimiter.isEmpty() ? QStringLiteral(";") : delimiter;
    const std::vector<SqlStatement> statements = splitStatements(script, d);
    std::vector<SqlMapEntry> out;
    qsizetype at = 0;
    std::optional<size_t> previous;
    for (const SqlStatement &s : statements) {
        std::vector<SqlMapEntry> pieces;
        gapPieces(script, d, at, s.start, previous ? &out[*previous] : nullptr, true, pieces);
        out.insert(out.end(), pieces.begin(), pieces.end());
        SqlMapEntry e;
        e.start = s.start;
        e.end = e.cut = s.end;
        e.text = s.text;
        out.push_back(e);
        previous = out.size() - 1;
        at = s.end;
    }
    std::vector<SqlMapEntry> pieces;
    gapPieces(script, d, at, script.size(), previous ? &out[*previous] : nullptr, false, pieces);
    out.insert(out.end(), pieces.begin(), pieces.end());
    return out;
}

QString remove(const QString &script, const SqlMapEntry &entry)
{
    qsizetype from = entry.start;
    qsizetype to = std::max(entry.cut, entry.end);
    // The whole line when nothing but blanks is left on it.
    qsizetype lineStart = from;
    while (lineStart > 0 && (script.at(lineStart - 1) == u' ' || script.at(lineStart - 1) == u'\t'))
        --lineStart;
    qsizetype lineEnd = to;
    while (lineEnd < script.size() && (script.at(lineEnd) == u' ' || script.at(lineEnd) == u'\t'))
        ++lineEnd;
    const bool startsLine = lineStart == 0 || script.at(lineStart - 1) == u'\n';
    if (startsLine
        && (lineEnd == script.size() || script.at(lineEnd) == u'\r'
            || script.at(lineEnd) == u'\n')) {
        from = lineStart;
        to = lineEnd;
        if (to < script.size() && script.at(to) == u'\r')
            ++to;
        if (to < script.size() && script.at(to) == u'\n')
            ++to;
        else if (to == script.size() && from > 0) {
            // The last line: the line break before it goes instead.
            --from;
            if (from > 0 && script.at(from) == u'\n' && script.at(from - 1) == u'\r')
                --from;
        }
    }
    return script.left(from) + script.mid(to);
}

QString comment(const QString &script, const SqlMapEntry &entry)
{
    const QString text = script.sliced(entry.start, entry.end - entry.start);
    QString commented;
    if (!text.contains(QStringLiteral("*/"))) {
        commented = QStringLiteral("/* ") + text + QStringLiteral(" */");
    } else {
        const QString lineEnd = script.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n")
                                                                        : QStringLiteral("\n");
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString &line : lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            line.prepend(QStringLiteral("-- "));
        }
        commented = lines.join(lineEnd);
        // The delimiter (or what follows) must stay out of the last line comment.
        if (entry.end < script.size() && script.at(entry.end) != u'\r'
            && script.at(entry.end) != u'\n')
            commented += lineEnd;
    }
    return script.left(entry.start) + commented + script.mid(entry.end);
}

void lineAndColumn(const QString &script, qsizetype offset, int &line, int &column)
{
    offset = std::clamp<qsizetype>(offset, 0, script.size());
    const QStringView before = QStringView(script).first(offset);
    line = int(before.count(u'\n'));
    const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
    column = int(offset - lineStart);
}

} // namespace SqlMap
