#pragma once
#include <QDir>
#include <QFile>
#include <QString>

// The test plug-ins built beside the tests (see CMakeLists.txt), and placing them where the
// program looks for plug-ins.
namespace TestPlugins {

inline QString lib(const char *name)
{
    return QStringLiteral(DBE_TEST_PLUGINS "/%1.so").arg(QLatin1String(name));
}

// Copies a built library into `folder` (made for the user alone when missing) as `as`,
// readable and writable by the user alone.
inline bool place(const QString &from, const QString &folder, const QString &as)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString to = QDir(folder).filePath(as);
    QFile::remove(to);
    return QFile::copy(from, to)
           && QFile::setPermissions(
               to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace TestPlugins
