#include "support/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

bool makePrivateFolder(const QString &folder, QString *why)
{
    if (!QDir().mkpath(folder)) {
        if (why)
            *why = QStringLiteral("Cannot create the folder \"%1\"").arg(folder);
        return false;
    }
#if defined(Q_OS_UNIX)
    const QByteArray path = QFile::encodeName(folder);
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (why)
            *why = QStringLiteral("\"%1\" is not a folder").arg(folder);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (why)
            *why = QStringLiteral("The folder \"%1\" belongs to another user").arg(folder);
        return false;
    }
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        if (why)
            *why = QStringLiteral("Cannot make the folder \"%1\" private").arg(folder);
        return false;
    }
#endif
    return true;
}

void tightenFile(const QString &path)
{
#if defined(Q_OS_UNIX)
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 0077) != 0)
        ::chmod(name.constData(), st.st_mode & 0700);
#else
    Q_UNUSED(path);
#endif
}

bool isPrivateFile(const QString &path, QString *why)
{
#if defined(Q_OS_UNIX)
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (why)
            *why = QStringLiteral("\"%1\" cannot be examined").arg(path);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (why)
            *why = QStringLiteral("\"%1\" belongs to another user").arg(path);
        return false;
    }
    if (st.st_mode & 0077) {
        if (why)
            *why = QStringLiteral("other users can read or change \"%1\"").arg(path);
        return false;
    }
    return true;
#else
    Q_UNUSED(why);
    return QFileInfo::exists(path);
#endif
}
