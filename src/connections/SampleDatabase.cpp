#include "connections/SampleDatabase.h"
#include "connections/ConnectionString.h"
#include "connections/ProfileStore.h"
#include "support/Errors.h"
#include "support/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

QString failure(const QString &scriptFile, const QString &why)
{
    return QStringLiteral("The sample database cannot be created from \"%1\". %2")
        .arg(QDir::toNativeSeparators(scriptFile), why);
}

// Removes a database file with the journal files SQLite may have left beside it.
void removeDatabaseFile(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

// Runs `sql` on `db`; the database's message, empty on success.
QString exec(sqlite3 *db, const QByteArray &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return QString();
    QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_free(message);
    return text;
}

// Builds the database in `file` (which must not exist); the database's message on failure.
QString build(const QString &file, const QByteArray &script)
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(file);
    int rc = sqlite3_open_v2(
        path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString error;
    if (rc != SQLITE_OK) {
        error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("Out of memory.");
    } else {
        error = exec(db, "BEGIN");
        if (error.isEmpty()) {
            error = exec(db, script);
            if (error.isEmpty())
                error = exec(db, "COMMIT");
            if (!error.isEmpty())
                exec(db, "ROLLBACK");
        }
    }
    if (sqlite3_close(db) != SQLITE_OK && error.isEmpty())
        error = QStringLiteral("The database file could not be closed.");
    return error;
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
    return QStringLiteral("Provider=SQLite;Data Source=%1;")
        .arg(ConnectionString::quoteValue(QDir::toNativeSeparators(file)));
}

void create(const QString &file, const QString &scriptFile)
{
    if (QFileInfo::exists(file))
        throw AppError(failure(
            scriptFile,
            QStringLiteral("The file \"%1\" exists already.").arg(QDir::toNativeSeparators(file))));
    QFile script(scriptFile);
    if (!script.open(QIODevice::ReadOnly))
        throw AppError(failure(scriptFile, script.errorString()));
    const QByteArray text = script.readAll();
    script.close();

    // Built under a name of its own and moved into place when complete, so that an interrupted
    // or failed run never leaves a half-made database where the profile points.
    const QString partial = file + QStringLiteral(".part");
    removeDatabaseFile(partial);
    QString error = build(partial, text);
    if (error.isEmpty() && !QFile::rename(partial, file))
        error = QStringLiteral("The file \"%1\" cannot be written.")
                    .arg(QDir::toNativeSeparators(file));
    if (!error.isEmpty()) {
        removeDatabaseFile(partial);
        throw AppError(failure(scriptFile, error));
    }
}

} // namespace SampleDatabase

bool ensureSampleDatabase(const Paths &paths, ProfileStore &profiles, const QString &shippedDir)
{
    if (!profiles.listProfiles().isEmpty())
        return false;
    const QString file = QDir(paths.dataDir).filePath(SampleDatabase::databaseName());
    if (!QFileInfo::exists(file)) {
        if (shippedDir.isEmpty())
            throw AppError(
                QStringLiteral("The sample database cannot be created: the program's data "
                               "folder with \"%1\" was not found.")
                    .arg(SampleDatabase::scriptName()));
        SampleDatabase::create(file, QDir(shippedDir).filePath(SampleDatabase::scriptName()));
    }

    ConnectionProfile profile;
    profile.name = SampleDatabase::profileName();
    profile.custom = true;
    profile.provider = QStringLiteral("SQLite");
    profile.connectionString = SampleDatabase::connectionString(file);
    profile.schema = QStringLiteral("SQLite.scm");
    profile.authentication = 2;
    profile.description = QStringLiteral("Sample shop database");
    profiles.saveProfile(profile);
    profiles.recordAccess(profile.name);
    return true;
}
