#pragma once
#include "sql/ResultStore.h"
#include "sql/SqlScanner.h"
#include <QString>

class DbConnection;

// COPY on PostgreSQL as psql runs it, through the client library's copy protocol: the rows of
// COPY ... TO STDOUT are read as the server streams them, the data lines of COPY ... FROM STDIN
// are sent after the statement. The connection never stays in the middle of a copy: whatever
// happens, it is back to reading statements when these return.
namespace PgCopy {

// Whether `shape`'s statement is a COPY that reaches the client (TO STDOUT, FROM STDIN).
bool reachesClient(const SqlShape &shape);

// Runs `sql` (a COPY statement) on a PostgreSQL connection of the program's own driver.
// TO STDOUT: the rows go to `rows` (answer true): in text format one column per field ("\N"
// is NULL, backslash escapes undone), in CSV format the line as one column. FROM STDIN: `data`
// is sent (nothing when null), `affected` receives the rows copied. Binary format is refused
// before anything is sent. DatabaseError with the server's message.
bool run(DbConnection &connection,
         const QString &sql,
         const QString *data,
         ResultStore &rows,
         qint64 &affected);

} // namespace PgCopy
