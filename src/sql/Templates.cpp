/*
 * Keeps named templates as "name:file" lines in a list file, with the text of each template in a
 * file of its own below the data folder, and snapshots as separate files in a subfolder. No list
 * is held in memory: a call reads it through entries(), and a change writes it back whole.
 * filePath() and snapshotPath() turn stored or given names into paths and return an empty string
 * for those they refuse, which callers must test for. Names may repeat: remove() takes the last
 * match, rename() changes every match, and setContent() and fileExists() go by the first.
 */
#include "sql/Templates.h"
#include "sql/ScriptFile.h"
#include "support/Errors.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// The entry of `dir` named `name` in any letter case; `name` itself when there is none.
QString findNoCase(const QString &dir, const QString &name, QDir::Filters filter)
{
    // On a case-sensitive file system the spelling found on disk is needed to open the entry.
    // Falling back to `name` gives callers a path under which to create it.
    const QStringList found = QDir(dir).entryList(filter | QDir::Hidden);
    for (const QString &entry : found) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

bool plainFileName(const QString &name)
{
    // snapshotPath() appends the name to the folder as it stands, so a separator or a dot name
    // would lead to somewhere else.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}
} // namespace

TemplateStore::TemplateStore(QString dataDir)
    : m_dataDir(std::move(dataDir))
{
    if (!m_dataDir.endsWith(QLatin1Char('/')))
        m_dataDir += QLatin1Char('/');
}

QString TemplateStore::listFile() const
{
    return m_dataDir + findNoCase(m_dataDir, QStringLiteral("Modules.lst"), QDir::Files);
}

bool TemplateStore::listExists() const
{
    return QFileInfo::exists(listFile());
}

std::vector<TemplateStore::Entry> TemplateStore::entries() const
{
    std::vector<Entry> out;
    const QString path = listFile();
    if (!QFileInfo::exists(path))
        return out;
    const QString text = ScriptFile::read(path).text;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // The first colon divides the line: "a:b:c" gives name "a" and file "b:c". A line without
        // one is a name with no file. Neither part is trimmed here, so spaces around a name belong
        // to it.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            out.push_back({line, QString()});
        else
            out.push_back({line.left(colon), line.mid(colon + 1)});
    }
    return out;
}

QStringList TemplateStore::names() const
{
    QStringList out;
    for (const Entry &e : entries())
        out << e.name;
    return out;
}

QString TemplateStore::filePath(const Entry &entry) const
{
    const QString file = entry.file.trimmed();
    if (file.isEmpty() || QDir::isAbsolutePath(file))
        return QString();
    const QString path = QDir::cleanPath(m_dataDir + file);
    // Compared after cleanPath() has resolved the ".." parts, and with the slash added so that a
    // sibling folder does not match: for the data folder "/data/", the file "../data2/a.sql"
    // becomes "/data2/a.sql" and is refused.
    if (!path.startsWith(QDir::cleanPath(m_dataDir) + QLatin1Char('/')))
        return QString();
    return path;
}

QString TemplateStore::nextFileName() const
{
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("file%1.sql").arg(n);
        if (!QFileInfo::exists(m_dataDir + name))
            return name;
    }
}

// Replaces the whole list file, in the format for new files. An entry without a file is written as
// "name:", which entries() reads back as the same entry; blank lines of the old list are not kept.
void TemplateStore::write(const std::vector<Entry> &list) const
{
    QString text;
    for (const Entry &e : list)
        text += e.name + QLatin1Char(':') + e.file + QLatin1Char('\n');
    ScriptFormat format = ScriptFile::newFileFormat();
    ScriptFile::write(listFile(), text, format);
}

void TemplateStore::checkName(const QString &name)
{
    // The list keeps a name up to the first ":" of its line, and a line ends at a line break.
    const auto bad = std::find_if(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char(':') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    });
    if (bad == name.cend())
        return;
    // The two-argument arg() fills both places in one pass, so a "%2" inside the name stays as
    // typed. Line breaks in the name are shown as spaces.
    throw AppError(QStringLiteral("The template name \"%1\" cannot be used: a template name "
                                  "cannot hold %2")
                       .arg(QString(name)
                                .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                .replace(QLatin1Char('\r'), QLatin1Char(' ')),
                            *bad == QLatin1Char(':') ? QStringLiteral("\":\"")
                                                     : QStringLiteral("a line break")));
}

QString TemplateStore::add(const QString &name)
{
    checkName(name);
    std::vector<Entry> list = entries();
    const QString file = nextFileName();
    list.push_back({name, file});
    write(list);
    return file;
}

bool TemplateStore::remove(const QString &name)
{
    std::vector<Entry> list = entries();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->name != name)
            continue;
        const QString path = filePath(*it);
        // A reverse iterator's base() points one element further on, so next(it).base() is the
        // entry itself. The path was taken before, as the entry is gone after this. The list is
        // written before the file is deleted, so a failed deletion throws with the entry already
        // removed.
        list.erase(std::next(it).base());
        write(list);
        if (!path.isEmpty() && QFileInfo(path).isFile() && !QFile::remove(path))
            throw FileError(QStringLiteral("Cannot delete file \"%1\"").arg(path));
        return true;
    }
    return false;
}

void TemplateStore::rename(const QString &oldName, const QString &newName)
{
    checkName(newName);
    std::vector<Entry> list = entries();
    bool changed = false;
    for (Entry &e : list) {
        if (e.name == oldName) {
            e.name = newName;
            changed = true;
        }
    }
    if (changed)
        write(list);
}

void TemplateStore::clear()
{
    // Only the list is deleted; the template files stay on disk. A list that does not exist is no
    // error.
    const QString path = listFile();
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw FileError(QStringLiteral("Cannot delete file \"%1\"").arg(path));
}

QString TemplateStore::content(const QString &name) const
{
    // Of entries sharing a name, the first whose file exists answers. An empty result may mean an
    // unknown name, a missing file or an empty one.
    for (const Entry &e : entries()) {
        if (e.name != name)
            continue;
        const QString path = filePath(e);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            return ScriptFile::read(path).text;
    }
    return QString();
}

bool TemplateStore::setContent(const QString &name, const QString &text)
{
    for (const Entry &e : entries()) {
        if (e.name != name)
            continue;
        const QString path = filePath(e);
        if (path.isEmpty())
            return false;
        ScriptFormat format = QFileInfo(path).isFile() ? ScriptFile::read(path).format
                                                       : ScriptFile::newFileFormat();
        ScriptFile::write(path, text, format);
        return true;
    }
    return false;
}

bool TemplateStore::fileExists(const QString &name) const
{
    for (const Entry &e : entries()) {
        if (e.name == name) {
            const QString path = filePath(e);
            return !path.isEmpty() && QFileInfo(path).isFile();
        }
    }
    return false;
}

// Returns a position in entries(), or -1. Entries whose file is missing are passed over even if
// their name matches. The search is case-sensitive and goes line by line, so a text holding a line
// break is not found in a file.
int TemplateStore::find(const QString &text) const
{
    const std::vector<Entry> list = entries();
    for (size_t i = 0; i < list.size(); ++i) {
        const QString path = filePath(list[i]);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        if (list[i].name.contains(text))
            return int(i);
        const QStringList lines = ScriptFile::read(path).text.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.contains(text))
                return int(i);
        }
    }
    return -1;
}

QString TemplateStore::snapshotDir() const
{
    return m_dataDir + findNoCase(m_dataDir, QStringLiteral("snapshot"), QDir::Dirs)
           + QLatin1Char('/');
}

QStringList TemplateStore::snapshots() const
{
    return QDir(snapshotDir())
        .entryList({QStringLiteral("*.snp")}, QDir::Files | QDir::Hidden, QDir::Name);
}

QString TemplateStore::snapshotFileName(const QDateTime &at, const QLocale &locale)
{
    // The platform's formats may hold path separators ("12/17/26"): they become "_" as the
    // dots and colons do.
    QString date = locale.toString(at.date(), QLocale::ShortFormat);
    // The long time format without its time zone.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Takes out the time zone letters with the spaces around them: "HH:mm:ss t" becomes
    // "HH:mm:ss".
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    QString time = locale.toString(at.time(), timeFormat.trimmed());
    for (QChar &c : date) {
        if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    }
    for (QChar &c : time) {
        if (c == QLatin1Char(':') || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    }
    // A date shown as 17.12.26 and a time shown as 14:05:09 give "snapshot_17_12_26_14_05_09.snp".
    return QStringLiteral("snapshot_") + date + QLatin1Char('_') + time + QStringLiteral(".snp");
}

QString
TemplateStore::createSnapshot(const QString &text, const QDateTime &at, const QLocale &locale)
{
    const QString dir = snapshotDir();
    if (!QDir().mkpath(dir))
        throw FileError::createFailed(dir, QStringLiteral("The snapshot folder cannot be made."));
    const QString name = snapshotFileName(at, locale);
    ScriptFormat format = ScriptFile::newFileFormat();
    ScriptFile::write(dir + name, text, format);
    return name;
}

QString TemplateStore::snapshotPath(const QString &name) const
{
    return plainFileName(name) ? snapshotDir() + name : QString();
}

QString TemplateStore::snapshotContent(const QString &name) const
{
    const QString path = snapshotPath(name);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    return ScriptFile::read(path).text;
}

void TemplateStore::removeSnapshot(const QString &name)
{
    const QString path = snapshotPath(name);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (!QFile::remove(path))
        throw FileError(QStringLiteral("Cannot delete file \"%1\"").arg(path));
}

void TemplateStore::renameSnapshot(const QString &oldName, const QString &newName)
{
    const QString from = snapshotPath(oldName);
    const QString to = snapshotPath(newName);
    if (to.isEmpty())
        throw FileError(QStringLiteral("\"%1\" is no file name").arg(newName));
    // An unusable old name is passed over silently, while an unusable new one throws. Equal paths
    // must return before the check for an existing target, which would otherwise report the file
    // itself.
    if (from.isEmpty() || from == to)
        return;
    if (QFileInfo::exists(to))
        throw FileError(QStringLiteral("File \"%1\" exists already").arg(to));
    if (!QFile::rename(from, to))
        throw FileError(QStringLiteral("Cannot rename file \"%1\"").arg(from));
}
