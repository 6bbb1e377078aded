#include "support/TrustedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX)
// `sticky`: a folder others may write to is accepted when its sticky bit keeps them from
// renaming or removing what is not theirs (the shared temporary folder).
bool trustedEntry(const QString &path, bool folder, QString *why, bool sticky = false)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (why)
            *why = QStringLiteral("\"%1\" cannot be examined").arg(path);
        return false;
    }
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
        if (why)
            *why = QStringLiteral("\"%1\" is not a %2").arg(path, folder ? "folder" : "file");
        return false;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        if (why)
            *why = QStringLiteral("\"%1\" belongs to another user").arg(path);
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(sticky && (st.st_mode & S_ISVTX))) {
        if (why)
            *why = QStringLiteral("\"%1\" can be changed by other users").arg(path);
        return false;
    }
    return true;
}

// The folders above `folder` that could swap it for another: each one up to the user's home or
// the program's folder (included), else up to the root.
bool trustedAncestors(const QString &folder, QString *why)
{
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString program = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    QString at = folder;
    while (at != home && at != program) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
        if (!trustedEntry(at, true, why, true))
            return false;
    }
    return true;
}
#endif

} // namespace

bool isTrustedFile(const QString &path, QString *why)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) {
        if (why)
            *why = QStringLiteral("\"%1\" does not exist").arg(path);
        return false;
    }
#if defined(Q_OS_UNIX)
    // A link is judged by where it leads: the file, its own folder and the folders above.
    const QString folder = QFileInfo(real).absolutePath();
    return trustedEntry(real, false, why) && trustedEntry(folder, true, why)
           && trustedAncestors(folder, why);
#else
    return QFileInfo(real).isFile();
#endif
}

QString trustedLibrary(const QString &folder, const QStringList &names, QString *why)
{
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    for (const QString &name : names) {
        const QFileInfo info(dir.filePath(name));
        if (!info.exists())
            continue;
        if (!isTrustedFile(info.absoluteFilePath(), why))
            return QString();
        return info.absoluteFilePath();
    }
    return QString();
}
