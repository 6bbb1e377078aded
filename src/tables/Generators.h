#pragma once
#include "connections/DbField.h"
#include <QList>
#include <QString>
#include <QStringList>

class Cfg;
class DbConnection;
class QSqlDriver;

// The table window's generated statements and the table references it opens. Pure functions
// over names, field values and kinds, except tableRowCount(), which asks the database.
//
// Names arrive as they are (a table as "table" or "schema.table") and are quoted with
// SqlNames for the given driver (a double quote without one). Values are written the way
// SQL needs them by their own type, whatever the column's kind: NULL for a null value, integers
// and reals as numbers, Booleans as TRUE or FALSE, every other value (texts, dates, times,
// bytes) as a string literal with each single quote doubled, so a value read from the database
// cannot end the literal early.
namespace TableScripts {

// The generator commands, numbered as their actions' tags.
enum Script { Select = 0, Insert = 1, Update = 2, Delete = 3 };

// `text` as a string literal: enclosed in single quotes, inner single quotes doubled.
QString quoteString(const QString &text);
// The literal of one field's value (see above). Reals are written in the shortest form that
// reads back as the same number.
QString valueLiteral(const DbField &field);
// Appends the literal of `fld` to `result`, then "," when `lst` is true.
void OneFieldInfo(const DbField &fld, QString &result, bool lst);

// The field list: each quoted name preceded by a blank, separated by ",": ` "A", "B"`.
QString fieldList(const QStringList &columns, const QSqlDriver *driver);
// "Select <fields> from <table>;" with "*" for the fields when `selectStar` or no columns.
QString selectScript(const QString &table,
                     const QStringList &columns,
                     bool selectStar,
                     const QSqlDriver *driver);
// "INSERT INTO <table> (<fields>) VALUES (<literals>);" for one row, fields in order.
QString insertScript(const QString &table,
                     const QStringList &columns,
                     const QList<DbField> &row,
                     const QSqlDriver *driver);

// The condition that names one row: "<key> = <literal>" for each key column, joined by
// " AND ", "<key> IS NULL" for a null value. `keyColumns` are the table's primary key; without
// one every column of the row but the binary ones (BLOBs cannot be compared) is a key.
// Empty for an empty row.
QString
rowCondition(const QList<DbField> &row, const QStringList &keyColumns, const QSqlDriver *driver);
// "UPDATE <table> SET <field> = <literal> WHERE <row condition>;" for the row `row`. Without a
// field, name and value are empty; without a row the condition is empty, so the text does not
// run until the user completes it.
QString updateScript(const QString &table,
                     const DbField *field,
                     const QList<DbField> &row,
                     const QStringList &keyColumns,
                     const QSqlDriver *driver);
// "Delete from <table> WHERE <row condition>;", the condition as for updateScript.
QString deleteScript(const QString &table,
                     const QList<DbField> &row,
                     const QStringList &keyColumns,
                     const QSqlDriver *driver);

// The table reference a table window opens for `table` (in `schema` when not empty): every
// part quoted with SqlNames::quoteName.
QString tableReference(const QString &table, const QString &schema, const QSqlDriver *driver);
// `name` ("table" or "schema.table") quoted for the driver; for SQL the program runs.
QString quotedTableName(const QString &name, const QSqlDriver *driver);

// The row limit setting "RecLimit5" as a number; 5000 when it is not a number.
int rowLimit(Cfg &cfg);
// The number of rows of `table` ("table" or "schema.table"), counted with
// "select count(*) as val from <table>", the name quoted for the connection's driver.
// DatabaseError with the database's message on failure.
qint64 tableRowCount(DbConnection &connection, const QString &table);

} // namespace TableScripts
