#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

// The templates and snapshots kept in the data directory.
//
// Templates: the list file "Modules.lst" (its name matched without regard to case), one line
// per template, "name:file"; the name is everything before the first ":", the file everything
// after it, relative to the data directory. A file part that leads out of the data directory
// is treated as missing: it is never read, written or deleted.
//
// Snapshots: "*.snp" files in the folder "snapshot" of the data directory (matched without
// regard to case), named "snapshot_" + date + "_" + time + ".snp".
//
// Failures throw FileError with a message naming the file; nothing else is changed then.
class TemplateStore
{
public:
    struct Entry
    {
        QString name;
        QString file; // as written in the list
    };

    explicit TemplateStore(QString dataDir);

    QString dataDir() const { return m_dataDir; }
    // The list file's path; "Modules.lst" in the data directory when no file of that name in
    // any letter case exists there.
    QString listFile() const;
    // Whether something of the list's name exists (entries() says when it cannot be read).
    bool listExists() const;
    // The templates in file order; none when the list does not exist. FileError when it exists
    // but cannot be read.
    std::vector<Entry> entries() const;
    QStringList names() const;
    // The path of an entry's file, or empty when its file part leaves the data directory.
    QString filePath(const Entry &entry) const;
    // "file" + N + ".sql" with N the smallest number from 0 whose file does not exist.
    QString nextFileName() const;
    // Refuses (AppError) a name the list cannot keep: one holding ":" or a line break.
    static void checkName(const QString &name);
    // Appends `name` with a new file name (the file itself is not created); answers that name.
    // A name checkName() refuses changes nothing.
    QString add(const QString &name);
    // Removes the last line named `name` and deletes its file; false when no line matches.
    bool remove(const QString &name);
    // Renames every line named `oldName`; the file parts stay. A name checkName() refuses
    // changes nothing.
    void rename(const QString &oldName, const QString &newName);
    // Deletes the list file; template files stay.
    void clear();
    // Writes `text` as the file of the first template named `name` (made when missing; replaced
    // whole, so a failed write leaves the old text); false when no template has that name or
    // its file part leaves the data directory.
    bool setContent(const QString &name, const QString &text);
    // The text of the first template named `name` whose file exists; empty when none does.
    QString content(const QString &name) const;
    // Whether the first template named `name` has a file that exists.
    bool fileExists(const QString &name) const;
    // The position in the list of the first template whose file exists and whose name or one
    // of whose lines contains `text` (case-sensitive); -1 when none does.
    int find(const QString &text) const;

    // The snapshot folder with a trailing '/'; "snapshot/" in the data directory when no
    // folder of that name exists in any letter case.
    QString snapshotDir() const;
    // The snapshot files ("*.snp") by name.
    QStringList snapshots() const;
    static QString snapshotFileName(const QDateTime &at, const QLocale &locale = QLocale::system());
    // Writes `text` as the snapshot of `at` (the folder is made when missing; a file of the
    // same name is replaced); answers the file name.
    QString createSnapshot(const QString &text,
                           const QDateTime &at,
                           const QLocale &locale = QLocale::system());
    // The snapshot file's path; empty when `name` is no plain file name.
    QString snapshotPath(const QString &name) const;
    QString snapshotContent(const QString &name) const;
    void removeSnapshot(const QString &name);
    // The typed name is the whole new file name.
    void renameSnapshot(const QString &oldName, const QString &newName);

private:
    void write(const std::vector<Entry> &entries) const;
    QString m_dataDir; // ends in '/'
};
