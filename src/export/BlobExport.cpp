/*
 * Writes the first column of each row to a numbered file and reports the outcome as a code and a
 * message. Rows are first written to a temporary folder beside the target, and only after the last
 * one is read are the finished files renamed over the target names. Bad targets, a result without
 * columns and a stop request throw, while a failure on a single row is collected and the work goes
 * on. Both phases add to the same failure list, which decides between the success and the failure
 * message at the end.
 */
#include "export/BlobExport.h"
#include "connections/FieldKinds.h"
#include "sql/ResultStore.h"
#include "tables/TypeMapping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Export {

namespace {

// The rows named in a message; the rest are counted.
constexpr int kNamedRows = 20;

struct FailedRow
{
    qint64 row = 0;
    QString why;
};

// Expects the list in row order, since the first kNamedRows entries are the ones named. With 23
// failures, 20 are spelled out and the text ends in "and 3 more".
QString failureText(const QList<FailedRow> &failed, const QString &target)
{
    QStringList named;
    for (const FailedRow &f : failed.mid(0, kNamedRows))
        named << QStringLiteral("row %1 (\"%2\": %3)")
                     .arg(f.row)
                     .arg(QFileInfo(blobFileName(target, f.row)).fileName(), f.why);
    if (failed.size() > kNamedRows)
        named << QStringLiteral("and %1 more").arg(failed.size() - kNamedRows);
    return named.join(QStringLiteral(", "));
}

// Replaces `to` with `from` in one step.
bool moveOver(const QString &from, const QString &to, QString *why)
{
    // On POSIX systems rename() replaces an existing file, which QFile::rename() refuses to do. It
    // works only within one file system, which is why the staging folder lies beside the target.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

Result writeBlobs(RowSource &rows, const Options &o, const ExportControl &control)
{
    Result result;
    const QFileInfo target(o.target);
    // A target such as "/data/out/" ends in a separator and so has no file name to build the row
    // files' names from.
    if (target.fileName().isEmpty())
        throw FileError::createFailed(o.target, QStringLiteral("No file name is given."));
    if (!QFileInfo(target.absolutePath()).isDir())
        throw FileError::createFailed(o.target, QStringLiteral("The folder does not exist."));
    const ResultStore &header = rows.header();
    if (header.columnCount() == 0)
        throw AppError(QStringLiteral("The result has no columns."));
    const FieldKind kind = header.column(0).kind;
    const bool blobField = FieldKinds::isLargeObject(kind) || FieldKinds::isBinary(kind)
                           || header.column(0).storage == ResultStore::Storage::Bytes;
    // A wrong column type is an answer, not an exception: the caller gets a code and a message,
    // and no row has been fetched yet.
    if (!blobField) {
        result.lastCode = TypeMapping::SaveNotLargeObject;
        result.message
            = QStringLiteral("No file was written: the column \"%1\" holds no binary "
                             "data. Error code : %2")
                  .arg(header.column(0).name, TypeMapping::saveResultText(result.lastCode));
        return result;
    }

    // The new set is made beside the target; the folder and what is still in it go when this
    // function returns, however it returns.
    QTemporaryDir staging(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                          + QStringLiteral(".XXXXXX"));
    if (!staging.isValid())
        throw FileError::createFailed(o.target, staging.errorString());
    QList<FailedRow> failed;
    QList<qint64> staged;
    // Counts rows across all chunks from 0, while r starts again in each chunk. It names the
    // staged file and later selects the target name.
    qint64 n = 0;
    while (const ResultStore *chunk = rows.next()) {
        for (int r = 0; r < chunk->rowCount(); ++r, ++n) {
            // Called before row n is written, so n is the number of rows already handled. A stop
            // throws from here, before any target file has been touched.
            control.step(n);
            QFile file(staging.filePath(QString::number(n)));
            const QByteArray data = chunk->bytes(r, 0);
            // Without the flush, data still in QFile's buffer could fail to reach the disk after
            // the row had been counted as staged.
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()
                || !file.flush()) {
                // The row keeps its number: continue still runs ++n, so later rows are not shifted
                // onto this one's file name.
                failed.append({n, file.errorString()});
                continue;
            }
            file.close();
            staged.append(n);
            result.blobBytes += data.size();
        }
    }
    result.rows = n;

    // Every row was read: the set takes the place of the files of the same names.
    for (const qint64 row : std::as_const(staged)) {
        // Stop requests are no longer checked from here on. The files are moved one at a time, and
        // a failed move does not hold back the rest.
        const QString path = blobFileName(o.target, row);
        QString why;
        if (moveOver(staging.filePath(QString::number(row)), path, &why)) {
            result.files << path;
        } else {
            failed.append({row, why});
            // The bytes were added when the row was staged. The move failed, so the file is still
            // in the staging folder and its size can be taken off again.
            result.blobBytes -= QFileInfo(staging.filePath(QString::number(row))).size();
        }
    }
    control.finish(result.rows);
    if (failed.isEmpty()) {
        result.lastCode = TypeMapping::SaveOk;
        result.message = QStringLiteral("Success. Error code : ")
                         + TypeMapping::saveResultText(result.lastCode)
                         + QStringLiteral(" Blob size : ") + QString::number(result.blobBytes);
        return result;
    }
    // Write failures come first in the list and move failures after them. A write failure of row 7
    // followed by a move failure of row 2 must be named as 2, 7.
    std::sort(failed.begin(), failed.end(), [](const FailedRow &a, const FailedRow &b) {
        return a.row < b.row;
    });
    result.lastCode = TypeMapping::SaveFailed;
    result.message = QStringLiteral("%1 of %2 files could not be written: %3. %4 files were "
                                    "written. Error code : %5 Blob size : %6")
                         .arg(failed.size())
                         .arg(result.rows)
                         .arg(failureText(failed, o.target))
                         .arg(result.files.size())
                         .arg(TypeMapping::saveResultText(result.lastCode))
                         .arg(result.blobBytes);
    return result;
}

} // namespace Export
