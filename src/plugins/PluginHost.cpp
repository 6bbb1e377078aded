/*
 * Finds plug-in libraries, checks them and runs their action. Both discovery and run() go through
 * open(), which checks the file, loads it and reads its record; the caller unloads it after a
 * success, while open() itself does so after a failure. discover() wraps the load in a marker
 * file, so that a library that ended the program is recognised at the next start. Failures travel
 * as text, in PluginInfo::failure or as the result of run(), where an empty string means success.
 */
#include "plugins/PluginHost.h"
#include "support/PrivateFiles.h"
#include "support/TrustedFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSet>
#include <cstring>
#include <dbeditor/plugin.h>
#include <exception>
#include <unistd.h>

namespace Plugins {

namespace {

#if defined(Q_OS_WIN)
const char *const kPattern = "*.dll";
#elif defined(Q_OS_MACOS)
const char *const kPattern = "*.dylib";
#else
const char *const kPattern = "*.so";
#endif

// Calls `call`, turning an exception that leaves the plug-in into a message.
template<typename F> QString guarded(F &&call)
{
    // The fixed text before what() keeps the message non-empty even if the exception carries no
    // text, so callers can take an empty result as success.
    try {
        call();
    } catch (const std::exception &e) {
        return QStringLiteral("The plug-in raised an error: %1")
            .arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return QStringLiteral("The plug-in raised an error");
    }
    return {};
}

// Loads `path` into `library` and reads its record into `info`; false with info.failure set
// when the library is no usable plug-in. The library stays loaded on success.
bool open(QLibrary &library, PluginInfo &info)
{
    QString why;
    // This check has to come before load(), because loading a library already runs its
    // initialisation code.
    if (!isTrustedFile(info.path, &why)) {
        info.failure = QStringLiteral("Not loaded: %1").arg(why);
        return false;
    }
    library.setFileName(info.path);
    if (!library.load()) {
        info.failure = QStringLiteral("Cannot be loaded: %1").arg(library.errorString());
        return false;
    }
    const auto getInfo = reinterpret_cast<dbe_getdllinfo_fn>(library.resolve("getdllinfo"));
    if (!getInfo) {
        info.failure = QStringLiteral("No plug-in: the entry \"getdllinfo\" is missing");
        // Destroying a QLibrary does not unload it, so every failure after load() unloads
        // explicitly.
        library.unload();
        return false;
    }
    dbe_plugin_info record;
    // A getdllinfo that writes nothing leaves version 0, which the version check below rejects.
    std::memset(&record, 0, sizeof record);
    const QString error = guarded([&] { getInfo(&record); });
    if (!error.isEmpty()) {
        info.failure = error;
        library.unload();
        return false;
    }
    if (record.interface_version != DBE_PLUGIN_INTERFACE_VERSION) {
        info.failure = QStringLiteral("Plug-in interface version %1; this program loads version %2")
                           .arg(record.interface_version)
                           .arg(DBE_PLUGIN_INTERFACE_VERSION);
        library.unload();
        return false;
    }
    // The name has no terminator, so its length byte sets the end; at most 255, it cannot exceed
    // the array. A length of 0 replaces the file name set by examine() with an empty one.
    info.name = QString::fromUtf8(reinterpret_cast<const char *>(record.name), record.name_length);
    info.hasWork = library.resolve("work") != nullptr;
    info.ok = true;
    return true;
}

// The record of a load under way: the library's real path and what identifies this version of
// it (size and time of change), so that a replaced library is tried again.
QByteArray loadIdentity(const QFileInfo &file)
{
    return QFile::encodeName(file.canonicalFilePath()) + '\n' + QByteArray::number(file.size())
           + '\n' + QByteArray::number(file.lastModified().toMSecsSinceEpoch()) + '\n';
}

QString markerFile(const QString &markerDir, const QFileInfo &file)
{
    // The name is hashed from the path alone, giving 40 hex digits whatever the path's length. A
    // replaced library thus reuses its old marker file, and the content tells the versions apart.
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(file.canonicalFilePath()),
                                                    QCryptographicHash::Sha1)
                               .toHex();
    return QDir(markerDir).filePath(QString::fromLatin1(key) + QStringLiteral(".loading"));
}

// Examines `file`, leaving a marker in `markerDir` for as long as the load runs: a marker
// found before the load names a library whose load the program did not survive.
PluginInfo examineMarked(const QFileInfo &file, const QString &markerDir)
{
    if (markerDir.isEmpty())
        return examine(file.absoluteFilePath());
    const QString marker = markerFile(markerDir, file);
    const QByteArray identity = loadIdentity(file);
    QFile earlier(marker);
    // The whole content must match: a marker cut short or written for another size or time does
    // not block the load. On a match the marker stays, so later starts refuse the library too.
    if (earlier.open(QIODevice::ReadOnly) && earlier.readAll() == identity) {
        PluginInfo info;
        info.path = file.absoluteFilePath();
        info.name = file.completeBaseName();
        info.failure = QStringLiteral("Not loaded: its load did not finish at the last start (the "
                                      "program ended while loading it). Replace the library to "
                                      "try it again.");
        return info;
    }
    earlier.close();
    QFile mark(marker);
    // Without a complete marker the library is not loaded, since a crash would then leave no
    // trace. flush() hands the bytes to the system and fsync() asks for them to reach the disk
    // before the load starts.
    if (!makePrivateFolder(markerDir) || !mark.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || mark.write(identity) != identity.size() || !mark.flush()) {
        PluginInfo info;
        info.path = file.absoluteFilePath();
        info.name = file.completeBaseName();
        info.failure = QStringLiteral("Not loaded: the marker of its load cannot be written "
                                      "to \"%1\"")
                           .arg(markerDir);
        return info;
    }
    ::fsync(mark.handle());
    mark.close();
    PluginInfo info = examine(file.absoluteFilePath());
    // Reached after an ordinary failure as well, so such a library is tried again next time; a
    // marker remains when the program ended inside examine().
    QFile::remove(marker);
    return info;
}

} // namespace

QString dataFolder(const QString &dataDir)
{
    QString dir = dataDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("plugins");
}

QStringList folders(const QString &dataDir, const QString &appDir)
{
    QStringList list{dataFolder(dataDir)};
    if (!appDir.isEmpty()) {
        const QString beside = QDir(appDir).filePath(QStringLiteral("plugins"));
        // Compares the cleaned path texts without following links; discover() catches folders that
        // are the same through a link.
        if (QDir::cleanPath(beside) != QDir::cleanPath(list.front()))
            list.append(beside);
    }
    return list;
}

bool ensureFolder(const QString &dataDir, QString *why)
{
    const QString folder = dataFolder(dataDir);
    // An existing folder is accepted as it is, with its permissions untouched.
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (why)
            *why = QStringLiteral("Cannot create the plug-in folder \"%1\"").arg(folder);
        return false;
    }
    return true;
}

PluginInfo examine(const QString &path)
{
    PluginInfo info;
    info.path = QFileInfo(path).absoluteFilePath();
    // The file name serves as the name of a library that fails; open() replaces it on success.
    info.name = QFileInfo(path).completeBaseName();
    QLibrary library;
    if (open(library, info))
        library.unload();
    return info;
}

QString markerFolder(const QString &dataDir)
{
    // "/d" gives "/d/plugins-loading", a sibling of the plug-in folder and not part of the search.
    return dataFolder(dataDir) + QStringLiteral("-loading");
}

QList<PluginInfo> discover(const QStringList &folders, const QString &markerDir)
{
    QList<PluginInfo> found;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        const QFileInfoList files = dir.entryInfoList(
            {QString::fromLatin1(kPattern)}, QDir::Files | QDir::System, QDir::Name);
        for (const QFileInfo &file : files) {
            const QString real = file.canonicalFilePath();
            // A link that leads nowhere has no canonical path and is skipped. A library reachable
            // from several folders or through links is examined once, at the first place found.
            if (real.isEmpty() || seen.contains(real))
                continue;
            seen.insert(real);
            found.append(examineMarked(file, markerDir));
        }
    }
    return found;
}

QString run(const QString &path)
{
    PluginInfo info;
    info.path = QFileInfo(path).absoluteFilePath();
    QLibrary library;
    if (!open(library, info))
        return info.failure;
    QString error;
    if (const auto work = reinterpret_cast<dbe_work_fn>(library.resolve("work")))
        error = guarded([&] { work(); });
    // Unloading waits until work() has returned and its exception, if there was one, has been
    // turned into text.
    library.unload();
    return error;
}

} // namespace Plugins
