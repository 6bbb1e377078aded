#include "support/TrustedFiles.h"

#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX)
bool trustedEntry(const QString &path, bool folder, QString *why)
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
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        if (why)
            *why = QStringLiteral("\"%1\" can be changed by other users").arg(path);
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
    return trustedEntry(real, false, why)
           && trustedEntry(QFileInfo(real).absolutePath(), true, why);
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
