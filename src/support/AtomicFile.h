#pragma once
#include <QByteArray>
#include <QString>

// Who may read a file written by writeFileAtomically.
enum class FileAccess {
    Default,  // as the user's file-creation mask allows
    OwnerOnly // the user alone, from the first byte on (for files that hold secrets)
};

// Writes `bytes` to `path` whole or not at all: a failure leaves any earlier file as it was.
// FileError::createFailed when the file cannot be created, FileError "Cannot write file" when
// writing or replacing fails.
void writeFileAtomically(const QString &path,
                         const QByteArray &bytes,
                         FileAccess access = FileAccess::Default);
