#pragma once
#include "diagram/SchemaModel.h"
#include "support/Errors.h"
#include <functional>

class DbConnection;

// Reads a diagram's model from the database's catalogue: every user table and view with its
// columns, and the foreign keys, on the thread that owns the connection.
//
//   SQLite      pragma table_info / foreign_key_list of each table of "main"
//   PostgreSQL  pg_class, pg_attribute and pg_constraint, all user schemas
//   MySQL       information_schema of the connection's database, plus the tables of other
//               databases its foreign keys reference
//   ODBC        SQLTables, SQLColumns, SQLPrimaryKeys, SQLForeignKeys (when the driver
//               does not list foreign keys, the model says so in its notes)
//
// Errors: DatabaseError naming what was read and carrying the database's own message;
// ReadStopped when `stopped` answers true between two catalogue queries (a query stopped by
// the driver's cancel fails with the database's message instead).
namespace SchemaReader {

struct Hooks
{
    std::function<bool()> stopped;                     // asked between catalogue queries
    std::function<void(int done, int total)> progress; // tables read so far, where counted
};

class ReadStopped : public AppError
{
public:
    ReadStopped()
        : AppError(QStringLiteral("Reading the catalogue was stopped."), QStringLiteral("EAbort"))
    {}
};

SchemaModel read(DbConnection &connection, const Hooks &hooks = {});

// The ODBC reader (also used for drivers without a catalogue query of their own).
SchemaModel readOdbc(DbConnection &connection, const Hooks &hooks);

} // namespace SchemaReader
