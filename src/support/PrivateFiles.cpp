/*
 * Creates and checks files and folders that should belong to the current user alone. On Unix the
 * checks read owner and mode bits; elsewhere they come down to creating the folder or testing that
 * the file exists. The functions that return false fill in the reason when the caller passes a
 * place for it.
 */
#include "support/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool makePrivateFolder(const QString &folder, QString *why, QString *notice)
{
#if defined(Q_OS_UNIX)
    // The folders this call makes are made owner-only from the start; a folder that was there
    // already (a shared folder, another program's) keeps the mode its owner gave it.
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    // Walks up to the nearest existing folder. With /a present and /a/b/c wanted, the list becomes
    // /a/b, /a/b/c, so parents are made first.
    for (QString at = target; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        // A path that is its own parent is the top; without this stop the loop would not end.
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString &made : std::as_const(missing)) {
        // EEXIST is let through because another process may have made the folder in the meantime;
        // the checks below then judge what is there.
        if (::mkdir(QFile::encodeName(made).constData(), 0700) != 0 && errno != EEXIST) {
            if (why)
                *why = QStringLiteral("Cannot create the folder \"%1\"").arg(folder);
            return false;
        }
    }
    const QByteArray path = QFile::encodeName(target);
    struct stat st
    {
    };
    // stat follows links, so a link to a folder is judged by the folder it leads to.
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
    // Folders made by this call start out as 0700, so only one that was there before can call for
    // the notice.
    if (missing.isEmpty() && notice && (st.st_mode & (S_IWGRP | S_IWOTH)))
        *notice = QStringLiteral("The folder \"%1\" can be changed by other users (mode %2): "
                                 "they cannot read the program's files in it, but they can "
                                 "remove or replace them.")
                      .arg(folder)
                      .arg(QString::number(st.st_mode & 07777, 8));
#else
    Q_UNUSED(notice);
    if (!QDir().mkpath(folder)) {
        if (why)
            *why = QStringLiteral("Cannot create the folder \"%1\"").arg(folder);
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
    // lstat keeps links out, as they are not regular files. The mask drops group and other bits
    // and keeps the owner's: 0644 becomes 0600, 0755 becomes 0700.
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
    // Any single group or other bit is enough to refuse: 0640 leaves 040 and fails, 0600 leaves 0
    // and passes.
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
