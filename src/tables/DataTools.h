#pragma once
#include "connections/FieldKind.h"
#include "connections/FieldKinds.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class DbConnection;
class QRandomGenerator;
class QSqlDriver;

// The description of a grid's fields and the random rows of the fill-table dialog. Nothing here
// shows a window.
namespace DataTools {

// One field of a grid as the description lists it.
struct GridField
{
    QString label;    // the display label
    QString typeName; // the column type name for the database kind in use
    int size = 0;
};

// The description text: one line per field ("    " before the first), then the summary with
// the row count (-1 for a closed row set), the number of fields and the field list.
QString description(const QList<GridField> &fields, int recordCount);

// One column of the table to fill.
struct FillColumn
{
    QString name;
    FieldKind kind = FieldKind::Unknown;
    int size = 0;      // characters of a character kind; digits after the point of an exact number
    int precision = 0; // all digits of an exact number when known
    // Numbered by the database (SQLite's INTEGER PRIMARY KEY, identity, serial and
    // AUTO_INCREMENT columns): left out of the INSERT so that the database numbers the row.
    bool autoNumbered = false;
    // Part of the primary key or of a unique index: every row gets a value of its own, counted
    // from `first` (above the values the table holds when the column is a number).
    bool distinct = false;
    qint64 first = 1;
};

// The columns of `table` (as typed: "name" or "schema.name") on `connection`, as a select of
// the table describes them, read with a query that returns no rows: no row of the table is
// read. Opens the connection when it is closed. DatabaseError as the database reports it.
QList<DbColumn> columnsOf(DbConnection &connection, const QString &table);
// The columns with what their keys ask of a fill: autoNumbered and distinct read from the
// catalogue (SQLite, PostgreSQL, MySQL and MariaDB; the primary key elsewhere), `first` from
// the table's rows.
QList<FillColumn> tableColumns(DbConnection &connection, const QString &table);

// A random value of `column` as an SQL literal for the database behind `driverName` ("QPSQL",
// "QMYSQL", "QSQLITE", ...): a word of the dialog's list for character kinds (cut to the
// column's size), a date, time or timestamp of the last ten years as a quoted ISO literal for
// those kinds, true or false (PostgreSQL) or 1 or 0 for Boolean, a few random bytes as a binary
// literal for byte kinds, and a whole number from 0 to 9999 for every other kind (fewer digits
// where an exact number's precision leaves fewer before the point). A distinct column takes
// the value numbered `row` (from 0) instead: first + row for numbers, a word followed by that
// number for texts, the day that many days after 2000-01-01 for dates.
QString randomValue(const FillColumn &column,
                    const QString &driverName,
                    QRandomGenerator &random,
                    qint64 row = 0);

// The INSERT statement of row `row` (from 0), ending with ";" and CR LF; names quoted for
// `driver` where they must be. Columns the database numbers are left out.
QString insertStatement(const QString &table,
                        const QList<FillColumn> &columns,
                        const QString &driverName,
                        const QSqlDriver *driver,
                        QRandomGenerator &random,
                        qint64 row = 0);

// The most script text Generate writes, in bytes: an editor holds the whole script, and a
// larger one would not fit in its memory.
constexpr qint64 kScriptLimitBytes = qint64(256) * 1024 * 1024;

// The size in bytes of a script of `rows` statements, judged from `sample` statements of it.
qint64 scriptSizeEstimate(const QStringList &sample, qint64 rows);

// What a direct fill did.
struct FillSummary
{
    qint64 inserted = 0;
    qint64 refused = 0;
    QStringList errors; // the first refusals: "Row N: message"
    bool stopped = false;
};

// Inserts `rows` random rows into `table` in one transaction: a row the database refuses is
// reported with its message and the others go on; `stop` rolls everything back (stopped).
// `progress` is called now and then with the rows done. DatabaseError when the transaction
// cannot be begun or committed.
FillSummary fillDirectly(DbConnection &connection,
                         const QString &table,
                         const QList<FillColumn> &columns,
                         qint64 rows,
                         const std::atomic<bool> &stop,
                         const std::function<void(qint64 done)> &progress = {});

} // namespace DataTools
