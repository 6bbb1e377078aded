/*
 * Works out the folders and files the program uses, either from the environment and the standard
 * locations or below one given root. Folder members pass through withSlash or get their slash in
 * the literal, so callers can append a file name directly. An environment variable that is set but
 * empty counts as unset.
 */
#include "support/Paths.h"
#include "support/PrivateFiles.h"
#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString withSlash(const QString &dir)
{
    QString d = QDir::fromNativeSeparators(dir);
    if (!d.endsWith('/'))
        d += '/';
    return d;
}

QString programFolder()
{
    // applicationDirPath() needs an application object; before one exists the current folder
    // stands in.
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}
} // namespace

QString Paths::resolveDataDir(const QString &documentsDir)
{
    const QString docs = withSlash(documentsDir);
    const QString wanted = docs + QStringLiteral("Vexa Database Editor/");
    // mkpath runs only when the folder is absent, and a failure, such as a read-only documents
    // folder, falls through to the documents folder.
    if (QFileInfo(wanted).isDir() || QDir().mkpath(wanted))
        return wanted;
    return docs;
}

Paths Paths::standard()
{
    Paths p;
    const QString dataOverride = qEnvironmentVariable("DBE_DATA_DIR");
    if (!dataOverride.isEmpty()) {
        QDir().mkpath(dataOverride);
        // Made absolute so that a later change of the current folder does not move the data.
        p.dataDir = withSlash(QFileInfo(dataOverride).absoluteFilePath());
    } else {
        QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (docs.isEmpty())
            docs = QDir::homePath();
        p.dataDir = resolveDataDir(docs);
    }
    p.appDir = programFolder();
    const QString storeOverride = qEnvironmentVariable("DBE_STORE");
    if (!storeOverride.isEmpty()) {
        p.storeFile = QFileInfo(storeOverride).absoluteFilePath();
    } else {
        QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (config.isEmpty())
            config = QDir::homePath() + QStringLiteral("/.config");
        p.storeFile = withSlash(config) + QStringLiteral("dbeditor/store.db");
    }
    // Derived from the final store path, so moving the store moves the key too: /x/store.db gives
    // /x/secret.key.
    p.keyFile = QFileInfo(p.storeFile).absolutePath() + QStringLiteral("/secret.key");
    QString runtime = qEnvironmentVariable("DBE_RUNTIME_DIR");
    // Asking Qt for the runtime folder without XDG_RUNTIME_DIR prints a warning; the lock file
    // is as good in the temporary folder.
    if (runtime.isEmpty() && !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Reached only when neither DBE_RUNTIME_DIR nor Qt supplied a folder.
    if (runtime.isEmpty()) {
        // A folder of this user's own, not the shared temporary folder itself, where another
        // user could plant or hold the lock file.
#if defined(Q_OS_UNIX)
        runtime = QDir::tempPath() + QStringLiteral("/dbeditor-") + QString::number(::getuid());
#else
        runtime = QDir::tempPath() + QStringLiteral("/dbeditor");
#endif
        if (!makePrivateFolder(runtime))
            runtime = QDir::tempPath();
    }
    p.runtimeDir = withSlash(runtime);
    return p;
}

Paths Paths::under(const QString &root)
{
    Paths p;
    const QString r = withSlash(root);
    p.dataDir = r + QStringLiteral("data/");
    QDir().mkpath(p.dataDir);
    p.appDir = programFolder();
    p.storeFile = r + QStringLiteral("config/store.db");
    p.keyFile = r + QStringLiteral("config/secret.key");
    p.runtimeDir = r + QStringLiteral("run/");
    // The data and run folders are made here, but the config folder is not; SecretBox makes the
    // key file's folder when it creates a key.
    makePrivateFolder(p.runtimeDir);
    return p;
}
