#include "connections/NewDatabase.h"
#include "connections/ConnectionString.h"
#include "connections/ProfileStore.h"
#include "connections/Providers.h"
#include "connections/SampleDatabase.h"
#include "support/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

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
            // Writing the header makes a file that every SQLite tool knows as a database, even
            // when the script creates nothing.
            error = exec(db, "PRAGMA user_version = 0");
            if (error.isEmpty())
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

namespace NewDatabase {

QString createSqlite(const QString &file, const QByteArray &script)
{
    const QString shown = QDir::toNativeSeparators(file);
    if (QFileInfo::exists(file))
        return QStringLiteral("The file \"%1\" exists already.").arg(shown);
    const QFileInfo folder(QFileInfo(file).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The folder \"%1\" does not exist.")
            .arg(QDir::toNativeSeparators(folder.filePath()));

    // Built under a name of its own and moved into place when complete, so that an interrupted
    // or failed run never leaves a half-made database where a profile points.
    const QString partial = file + QStringLiteral(".part");
    removeDatabaseFile(partial);
    QString error = build(partial, script);
    // rename() never replaces a file that appeared meanwhile.
    if (error.isEmpty() && !QFile::rename(partial, file))
        error = QFileInfo::exists(file)
                    ? QStringLiteral("The file \"%1\" exists already.").arg(shown)
                    : QStringLiteral("The file \"%1\" cannot be written.").arg(shown);
    if (!error.isEmpty())
        removeDatabaseFile(partial);
    return error;
}

QString missingSqliteFile(const QString &connectionString)
{
    try {
        const ConnectionString cs = ConnectionString::parse(connectionString);
        const ProviderInfo *provider = ProviderRegistry::find(cs.value(QStringLiteral("Provider")));
        if (!provider || provider->driver != QLatin1String("QSQLITE"))
            return QString();
        const QString source = cs.value(QStringLiteral("Data Source")).trimmed();
        if (source.isEmpty() || source == QLatin1String(":memory:")
            || cs.value(QStringLiteral("Mode"))
                   .contains(QLatin1String("create"), Qt::CaseInsensitive))
            return QString();
        const QString file = QFileInfo(source).absoluteFilePath();
        return QFileInfo::exists(file) ? QString() : file;
    } catch (const AppError &) {
        return QString();
    }
}

QString profileNameFor(const QString &file, const ProfileStore &profiles)
{
    const QFileInfo info(file);
    QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    // A backslash would address another key of the store.
    base.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (base.trimmed().isEmpty())
        base = QStringLiteral("SQLite");
    QString name = base;
    for (int n = 2; profiles.profileExists(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    return name;
}

ConnectionProfile
sqliteProfile(const QString &name, const QString &file, const QString &description)
{
    ConnectionProfile profile;
    profile.name = name;
    profile.custom = true;
    profile.provider = QStringLiteral("SQLite");
    profile.connectionString = SampleDatabase::connectionString(file);
    profile.schema = QStringLiteral("SQLite.scm");
    profile.authentication = 2;
    profile.description = description;
    return profile;
}

} // namespace NewDatabase
