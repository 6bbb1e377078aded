/*
 * Keeps a fixed number of paths in a string list owned by the caller and mirrors them to a small
 * text file. Adding a path reorders the list in memory and then saves it; loading lays the saved
 * lines over the list.
 */
#include "sql/RecentFiles.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

RecentFiles::RecentFiles(QStringList &places, const QString &dataDir)
    : m_places(places)
    , m_dataDir(dataDir)
{
    m_places.resize(kPlaces);
}

QString RecentFiles::listFile() const
{
    return m_dataDir + QStringLiteral("lastfiles.lst");
}

void RecentFiles::add(const QString &path)
{
    const QString added = path; // `path` may be one of the places
    m_places.resize(kPlaces);
    const qsizetype at = m_places.indexOf(added);
    // One entry out and one in keeps the size at kPlaces: a path at place 3 goes to 0, places 0 to
    // 2 become 1 to 3, the rest stay.
    m_places.removeAt(at >= 0 ? at : kPlaces - 1);
    m_places.prepend(added);
    save();
}

QStringList RecentFiles::load()
{
    m_places.resize(kPlaces);
    QFile file(listFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromLocal8Bit(file.read(64 * 1024)).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines = lines.mid(0, kPlaces);
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].endsWith('\r'))
            lines[i].chop(1);
        m_places[i] = lines[i];
    }
    return lines;
}

void RecentFiles::save() const
{
    QByteArray bytes;
    for (const QString &path : m_places) {
        if (!path.isEmpty() && QFileInfo(path).isFile())
            bytes += path.toLocal8Bit() + '\n';
    }
    QDir().mkpath(m_dataDir);
    writeFileAtomically(listFile(), bytes);
}
