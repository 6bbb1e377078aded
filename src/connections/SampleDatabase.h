#pragma once
#include <QString>

struct Paths;
class ProfileStore;

// The sample database a newcomer finds on the first start: a small shop in SQLite, made from
// the shipped script "sample.sql", and the profile "Sample" that opens it with the SQLite schema.
namespace SampleDatabase {

// The profile's name, the database file in the data directory and the shipped script.
QString profileName();  // "Sample"
QString databaseName(); // "sample.db"
QString scriptName();   // "sample.sql"

// The connection string of the profile for the database file `file`.
QString connectionString(const QString &file);

// Runs the SQLite script `scriptFile` into a new database file `file`, all statements in one
// transaction. The file appears only once the whole script succeeded: on any failure nothing is
// left at `file` and an AppError names the script and the database's message. AppError as well
// when `file` exists already.
void create(const QString &file, const QString &scriptFile);

} // namespace SampleDatabase

// Run at start, before the profiles are listed. Only when the store holds no profile at all:
// makes "<data directory>/sample.db" from `shippedDir` + "sample.sql" (an existing file is kept
// as it is) and saves the custom profile "Sample" with its connection string and the schema
// "SQLite.scm". Answers whether the profile was made. Errors of create() pass through, and then
// no profile is saved.
bool ensureSampleDatabase(const Paths &paths, ProfileStore &profiles, const QString &shippedDir);
