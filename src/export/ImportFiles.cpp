/*
 * Loads whole files into a table, one INSERT per file. importFiles has filesStatement build the
 * statement once, expands each entry through splitEntry and listFiles, then binds and runs the
 * statement for one file after the other and keeps count in a single summary. The placeholders
 * come from columnsOf and are bound by name in importFiles, so the two must agree. No transaction
 * is begun here, which is why rows that went in before a stop or an error are not taken back.
 */
#include "export/ImportFiles.h"
#include "connections/Database.h"
#include "export/ImportCore.h"
#include "support/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace Import {

// Tries the whole text as a folder first and only then cuts it at the last slash. With no such
// folders, "C:\pics\*.jpg" gives "C:/pics" and "*.jpg", "*.jpg" gives "." and "*.jpg", and
// "/a.txt" gives "/" and "a.txt". Blank text gives an empty folder, which the callers treat as
// missing.
DirEntry splitEntry(const QString &entry)
{
    QString text = entry.trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty())
        return {};
    // Without this test "/data/pics" would be read as the mask "pics" in "/data".
    if (QFileInfo(text).isDir())
        return {text, QStringLiteral("*")};
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QStringLiteral("."), text};
    QString folder = text.left(slash);
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    QString mask = text.mid(slash + 1);
    if (mask.isEmpty())
        mask = QStringLiteral("*");
    return {folder, mask};
}

QStringList listFiles(const QString &entry)
{
    const DirEntry e = splitEntry(entry);
    if (e.folder.isEmpty() || !QFileInfo(e.folder).isDir())
        return {};
    QDir dir(e.folder);
    // "*.*" is every file, also one without an extension.
    const QString mask = e.mask == QLatin1String("*.*") ? QStringLiteral("*") : e.mask;
    // The mask is one filter in the list, so a blank or a semicolon in it does not split it into
    // two patterns.
    dir.setNameFilters({mask});
    // QDir::System also lets broken links and special files through on Unix; the isFile test below
    // takes them out again.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::Name);
    QStringList files;
    for (const QFileInfo &info : dir.entryInfoList()) {
        // Pipes, sockets and devices are no files to read; a link counts for what it points to.
        if (!info.isFile())
            continue;
        files << info.absoluteFilePath();
    }
    return files;
}

namespace {

// A table column and the placeholder its value is bound to, written without the colon.
struct Column
{
    QString field;
    QString parameter;
};

// The order of these tests is the column order of the statement. Each parameter needs a bindValue
// under the same option in importFiles, or its placeholder stays unbound.
QList<Column> columnsOf(const FilesOptions &o)
{
    QList<Column> columns;
    if (o.withId)
        columns.append({o.idField, QStringLiteral("ID")});
    if (o.withBlob)
        columns.append({o.blobField, QStringLiteral("DATA")});
    if (o.withFileName)
        columns.append({o.fileNameField, QStringLiteral("FILENAME")});
    if (o.withFileSize)
        columns.append({o.fileSizeField, QStringLiteral("FILESIZE")});
    if (o.withMisc)
        columns.append({o.miscField, QStringLiteral("MISC")});
    return columns;
}

// " 12 " gives 12, and zero or a negative number is kept; "", "abc" and a number too large for 64
// bits give 1.
qint64 idOf(const FilesOptions &o)
{
    bool ok = false;
    const qint64 id = o.startId.trimmed().toLongLong(&ok);
    return ok ? id : 1;
}

} // namespace

// Only names go into the text, through sqlName. With just the ID and the blob checked and the
// default names, the result is INSERT INTO MEDIA (ID,DATA) VALUES (:ID,:DATA).
QString filesStatement(const FilesOptions &o, const QSqlDriver *driver)
{
    if (o.table.trimmed().isEmpty())
        throw AppError(QStringLiteral("No table to import to is given."));
    const QList<Column> columns = columnsOf(o);
    if (columns.isEmpty())
        throw AppError(QStringLiteral("No field to insert is checked."));
    QStringList names;
    QStringList references;
    for (const Column &c : columns) {
        if (c.field.trimmed().isEmpty())
            throw AppError(
                QStringLiteral("The field to insert %1 into is not named.").arg(c.parameter));
        names << sqlName(c.field.trimmed(), driver);
        references << QLatin1Char(':') + c.parameter;
    }
    // One arg call with several texts fills the markers in a single pass, so a "%2" inside a table
    // name is not taken for a marker.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(sqlName(o.table.trimmed(), driver),
             names.join(QLatin1Char(',')),
             references.join(QLatin1Char(',')));
}

FilesSummary
importFiles(DbConnection &connection, const FilesOptions &o, const FilesControl &control)
{
    if (!connection.isOpen())
        connection.open();
    QSqlDatabase db = connection.database();
    const QString sql = filesStatement(o, db.driver());
    const qint64 id = idOf(o);
    // Relaxed order is enough, as the flag guards no other data.
    const auto stopped = [&control] {
        return control.stop && control.stop->load(std::memory_order_relaxed);
    };

    FilesSummary summary;
    // Prepared at the first file that can be read and used again for the later ones; an import
    // that finds no file never prepares it.
    std::optional<QSqlQuery> insert;
    for (const QString &entry : o.dirs) {
        const DirEntry e = splitEntry(entry);
        if (e.folder.isEmpty() || !QFileInfo(e.folder).isDir()) {
            summary.missingFolders << entry;
            continue;
        }
        for (const QString &path : listFiles(entry)) {
            if (stopped()) {
                summary.stopped = true;
                return summary;
            }
            if (control.beforeFile)
                control.beforeFile(path);
            QFile file(path);
            // Tested again because the listing may be old by now. isFile comes before open, so a
            // pipe that took the name is not opened.
            if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
                // Gone since the folder was listed: the entry ends here.
                summary.vanished << path;
                break;
            }
            QByteArray bytes;
            if (o.withBlob) {
                bytes = file.readAll();
                // readAll gives back what it got even when reading failed halfway; without this
                // test such a file would go in cut short.
                if (file.error() != QFileDevice::NoError) {
                    summary.vanished << path;
                    break;
                }
                // An empty file is an empty value, not NULL.
                if (bytes.isNull())
                    bytes = QByteArray("", 0);
            }
            // The length of the bytes read is used when there is one, so the size column agrees
            // with the blob even if the file has changed meanwhile.
            const qint64 size = o.withBlob ? bytes.size() : file.size();
            file.close();

            if (!insert) {
                insert.emplace(db);
                // A statement the database refuses is told through the summary, not thrown, with
                // the file that was about to go in.
                if (!insert->prepare(sql)) {
                    summary.error = sqlErrorText(insert->lastError());
                    summary.errorClass = QStringLiteral("EDatabaseError");
                    summary.failedFile = path;
                    return summary;
                }
            }
            if (o.withId)
                insert->bindValue(QStringLiteral(":ID"), id);
            if (o.withBlob)
                insert->bindValue(QStringLiteral(":DATA"), bytes);
            if (o.withFileName)
                insert->bindValue(QStringLiteral(":FILENAME"),
                                  o.fullName ? QDir::toNativeSeparators(path)
                                             : QFileInfo(path).fileName());
            if (o.withFileSize)
                insert->bindValue(QStringLiteral(":FILESIZE"), size);
            // An empty text becomes a null variant that still carries the string type, so NULL is
            // bound.
            if (o.withMisc)
                insert->bindValue(QStringLiteral(":MISC"),
                                  o.miscValue.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                        : QVariant(o.miscValue));
            if (!insert->exec()) {
                summary.error = sqlErrorText(insert->lastError());
                summary.errorClass = QStringLiteral("EDatabaseError");
                summary.failedFile = path;
                // A stop asked for while the statement ran is noted beside the error.
                summary.stopped = stopped();
                return summary;
            }
            ++summary.inserted;
            summary.bytes += size;
            if (control.progress)
                control.progress(summary.inserted, summary.bytes);
        }
    }
    return summary;
}

} // namespace Import
