#pragma once
#include <QByteArray>
#include <QString>

struct ConnectionProfile;
class ProfileStore;

// New SQLite databases: the file, and the profile that opens it.
namespace NewDatabase {

// Makes the SQLite database `file` from the statements of `script`, all in one transaction; an
// empty script makes an empty database. The file appears only once it is complete and never
// replaces an existing file: on any failure nothing is left at `file`, and the answer is the
// reason (the database's message, or that the file exists or cannot be written). Empty on
// success.
QString createSqlite(const QString &file, const QByteArray &script = QByteArray());

// The absolute path of the SQLite database file that `connectionString` names when that file
// does not exist and the string does not ask for it to be made ("Mode=Create"); empty for an
// existing file, an in-memory database, another provider or a string that cannot be read.
QString missingSqliteFile(const QString &connectionString);

// A profile name for the database `file` that no profile of `profiles` has: the file's name
// without its extension, then "name (2)", "name (3)", ...
QString profileNameFor(const QString &file, const ProfileStore &profiles);

// A custom profile `name` that opens the SQLite database `file` with the SQLite schema file and
// without a login.
ConnectionProfile
sqliteProfile(const QString &name, const QString &file, const QString &description);

} // namespace NewDatabase
