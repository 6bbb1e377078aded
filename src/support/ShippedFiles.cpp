/*
 * Finds the folder of shipped schema files and copies those the user lacks into the data
 * directory. locateDataFolder() takes the first candidate folder in which schemaFileNames() finds
 * something; installSchemaFiles() uses the same listing to decide what to copy.
 */
#include "support/ShippedFiles.h"
#include "support/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString withSlash(const QString &dir)
{
    // An empty folder stays empty, since adding a slash would turn it into the root folder.
    QString d = QDir::fromNativeSeparators(dir);
    if (!d.isEmpty() && !d.endsWith('/'))
        d += '/';
    return d;
}

QStringList candidates(const QString &appDir)
{
    const QString app = withSlash(appDir);
    QStringList dirs;
    if (!app.isEmpty()) {
        dirs << app + QStringLiteral("data/");
        dirs << app + QStringLiteral("../share/dbeditor/data/");
    }
#ifdef DBE_SOURCE_DATA_DIR
    dirs << withSlash(QStringLiteral(DBE_SOURCE_DATA_DIR));
#endif
    return dirs;
}
} // namespace

namespace ShippedFiles {

QString locateDataFolder(const QString &appDir)
{
    for (const QString &dir : candidates(appDir)) {
        // A missing folder lists no names and so is passed over. With /opt/app as appDir the
        // second candidate is cleaned to /opt/share/dbeditor/data; cleaning drops the final slash,
        // which is why it is added again.
        if (!schemaFileNames(dir).isEmpty())
            return withSlash(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
    }
    return QString();
}

QStringList schemaFileNames(const QString &shippedDir)
{
    if (shippedDir.isEmpty())
        return {};
    const QDir dir(shippedDir);
    if (!dir.exists())
        return {};
    return dir.entryList({QStringLiteral("*.scm")}, QDir::Files | QDir::Readable, QDir::Name);
}

QStringList installSchemaFiles(const QString &dataDir, const QString &shippedDir)
{
    QStringList copied;
    const QString target = withSlash(dataDir);
    const QString source = withSlash(shippedDir);
    for (const QString &name : schemaFileNames(shippedDir)) {
        const QString to = target + name;
        // QFile::copy() refuses to overwrite, so without this test a second run would throw.
        if (QFileInfo::exists(to))
            continue;
        QFile from(source + name);
        if (!from.copy(to))
            throw FileError::createFailed(QDir::toNativeSeparators(to), from.errorString());
        // Installed files may be read-only; the user's copy is meant to be edited.
        QFile::setPermissions(
            to, QFile::permissions(to) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        copied << name;
    }
    return copied;
}

} // namespace ShippedFiles
