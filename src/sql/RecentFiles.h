#pragma once
#include <QString>
#include <QStringList>

// The ten most recently opened script files, shared by every editor: place 0 is the most
// recent, an empty text a free place. The list is kept in "lastfiles.lst" in the data
// directory, one absolute path per line, most recent first.
class RecentFiles
{
public:
    static constexpr int kPlaces = 10;

    // Works on `places` (kept at kPlaces entries) and the data directory `dataDir`, which ends
    // in a separator. Both must outlive this object.
    RecentFiles(QStringList &places, const QString &dataDir);

    QStringList &places() { return m_places; }
    QString listFile() const;

    // Puts `path` at place 0: taken out of its place when it is listed already (the entries
    // before it move down by one), otherwise every entry moves down and the tenth is dropped.
    // Then writes the list file. Throws FileError when the list file cannot be written.
    void add(const QString &path);
    // Reads the list file into places 0 onward, at most kPlaces lines; places beyond the lines
    // read keep their values. Answers the paths read; nothing when the file does not exist.
    QStringList load();
    // Writes the paths whose files exist, in list order.
    void save() const;

private:
    QStringList &m_places;
    QString m_dataDir;
};
