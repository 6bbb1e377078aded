/*
 * Keeps the counters in a CR LF text file and holds no counts in memory: every lookup or increment
 * reads the file again. Both stored() and count() find their line through findKey(), and count()
 * then writes the whole file back with one line changed or added. Lines of other sections pass
 * through unchanged.
 */
#include "frame/ActionStats.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"

#include <QFile>

namespace {
const QString kSection = QStringLiteral("[Action]");

// The lines of the file, or none when it does not exist yet.
QStringList readLines(const QString &file)
{
    QFile f(file);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw FileError::openFailed(file, f.errorString());
    // A closing CR LF leaves an empty last element. It is dropped because count() adds the break
    // again, and keeping it would grow the file by a blank line per write.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The position of `key` in the section, -1 when absent; `end` is where a new key goes.
int findKey(const QStringList &lines, const QString &key, int &end)
{
    int section = lines.indexOf(kSection);
    end = -1;
    if (section < 0)
        return -1;
    end = section + 1;
    // For "[Action]", "Open=3", "[Other]" and the key "Close", the loop stops at index 2 with
    // `end` at 2, so the new line lands before "[Other]".
    for (int i = section + 1; i < lines.size(); ++i) {
        if (lines[i].startsWith('['))
            break;
        end = i + 1;
        const int eq = lines[i].indexOf('=');
        if (eq >= 0 && QString::compare(lines[i].left(eq), key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
} // namespace

ActionStats::ActionStats(const QString &dataDir)
    : m_file(dataDir + QStringLiteral("action.stat"))
    , m_enabled(QFile::exists(dataDir + QStringLiteral("stat.dll")))
{}

int ActionStats::stored(const QString &caption) const
{
    const QStringList lines = readLines(m_file);
    int end = 0;
    const int at = findKey(lines, caption, end);
    // Text after '=' that is no number reads as 0.
    return at < 0 ? 0 : lines[at].mid(lines[at].indexOf('=') + 1).toInt();
}

void ActionStats::count(const QString &caption)
{
    if (!m_enabled || caption.isEmpty())
        return;
    try {
        QStringList lines = readLines(m_file);
        int end = 0;
        const int at = findKey(lines, caption, end);
        if (at >= 0) {
            const int n = lines[at].mid(lines[at].indexOf('=') + 1).toInt() + 1;
            lines[at] = caption + '=' + QString::number(n);
        } else if (end >= 0) {
            lines.insert(end, caption + QStringLiteral("=1"));
        } else {
            // Here `end` is -1, which means the section itself is absent, so its header is added
            // too.
            lines << kSection << caption + QStringLiteral("=1");
        }
        writeFileAtomically(m_file,
                            (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    } catch (const AppError &) {
        m_enabled = false;
    }
}
