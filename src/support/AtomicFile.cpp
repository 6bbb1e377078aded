/*
 * Writes through a QSaveFile, whose temporary file takes the target's place only on commit, and
 * reports failures as FileError.
 */
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include <QFile>
#include <QSaveFile>

void writeFileAtomically(const QString &path, const QByteArray &bytes, FileAccess access)
{
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError::createFailed(path, file.errorString());
    // The temporary file gets the permissions before any byte reaches it.
    if (access == FileAccess::OwnerOnly)
        file.setPermissions(ownerOnly);
    // A short write counts as a failure and skips the commit, so a partial file never replaces the
    // target.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, why));
    }
    if (access == FileAccess::OwnerOnly)
        QFile::setPermissions(path, ownerOnly);
}
