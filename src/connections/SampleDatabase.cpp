/*
 * On a start with an empty profile store, builds the sample database file from a shipped script
 * and registers a profile that opens it. ensureSampleDatabase() decides whether there is anything
 * to do and picks the paths, and create() reads the script and hands its bytes to NewDatabase. The
 * profile is saved last, so an AppError thrown on the way leaves the store empty and the next call
 * tries again.
 */
#include "connections/SampleDatabase.h"
#include "connections/ConnectionString.h"
#include "connections/NewDatabase.h"
#include "connections/ProfileStore.h"
#include "support/Errors.h"
#include "support/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString failure(const QString &scriptFile, const QString &why)
{
    return QStringLiteral("The sample database cannot be created from \"%1\". %2")
        .arg(QDir::toNativeSeparators(scriptFile), why);
}

} // namespace

namespace SampleDatabase {

QString profileName()
{
    return QStringLiteral("Sample");
}

QString databaseName()
{
    return QStringLiteral("sample.db");
}

QString scriptName()
{
    return QStringLiteral("sample.sql");
}

QString connectionString(const QString &file)
{
    // The path is quoted because a semicolon ends a value in this string.
    return QStringLiteral("Provider=SQLite;Data Source=%1;")
        .arg(ConnectionString::quoteValue(QDir::toNativeSeparators(file)));
}

void create(const QString &file, const QString &scriptFile)
{
    QFile script(scriptFile);
    if (!script.open(QIODevice::ReadOnly))
        throw AppError(failure(scriptFile, script.errorString()));
    const QByteArray text = script.readAll();
    script.close();
    // Failure comes back as text here, an empty one meaning success, and is turned into an
    // exception below.
    const QString error = NewDatabase::createSqlite(file, text);
    if (!error.isEmpty())
        throw AppError(failure(scriptFile, error));
}

} // namespace SampleDatabase

bool ensureSampleDatabase(const Paths &paths, ProfileStore &profiles, const QString &shippedDir)
{
    if (!profiles.listProfiles().isEmpty())
        return false;
    const QString file = QDir(paths.dataDir).filePath(SampleDatabase::databaseName());
    // When the file is already there the script is not needed, so an empty shippedDir is an error
    // only without it.
    if (!QFileInfo::exists(file)) {
        if (shippedDir.isEmpty())
            throw AppError(
                QStringLiteral("The sample database cannot be created: the program's data "
                               "folder with \"%1\" was not found.")
                    .arg(SampleDatabase::scriptName()));
        SampleDatabase::create(file, QDir(shippedDir).filePath(SampleDatabase::scriptName()));
    }

    const ConnectionProfile profile = NewDatabase::sqliteProfile(
        SampleDatabase::profileName(), file, QStringLiteral("Sample shop database"));
    profiles.saveProfile(profile);
    profiles.recordAccess(profile.name);
    return true;
}
