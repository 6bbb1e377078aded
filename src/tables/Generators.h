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
// Values are written the way SQL needs them: NULL for a null value, the text of a numeric kind
// as it is, every other value as a string literal with each single quote doubled, so a value
// read from the database cannot end the literal early.
namespace TableScripts {

// The generator commands, numbered as their actions' tags.
enum Script { Select = 0, Insert = 1, Update = 2, Delete = 3 };

// `text` as a string literal: enclosed in single quotes, inner single quotes doubled.
QString quoteString(const QString &text);
// The literal of one field's value (see above).
QString valueLiteral(const DbField &field);
// Appends the literal of `fld` to `result`, then "," when `lst` is true.
void OneFieldInfo(const DbField &fld, QString &result, bool lst);

// The grid's field list: each label preceded by a blank, separated by ",": " A, B".
QString fieldList(const QStringList &labels);
// "Select <fields> from <table>;" with "*" for the fields when `selectStar` or no labels.
QString selectScript(const QString &table, const QStringList &labels, bool selectStar);
// "INSERT INTO <table> (<fields>) VALUES (<literals>);" for one row, fields in order.
QString insertScript(const QString &table, const QStringList &labels, const QList<DbField> &row);
// "UPDATE <table> SET <field> = <literal>;"; without a field both name and value are empty.
QString updateScript(const QString &table, const DbField *field);
// "Delete from <table>;".
QString deleteScript(const QString &table);

// Whether `name` can be written in SQL without identifier quotes: a letter or "_" first, then
// letters, digits, "_" or "$"; a dotted name when every part can.
bool isPlainIdentifier(const QString &name);
// The table reference a table window opens for `table` (and `schema` when not empty). With
// `quoteNames` (the option "Insert owner's name in """) a name that needs quoting is quoted with
// the driver's identifier quoting; a name already quoted, and every name without the option,
// is written as it is.
QString tableReference(const QString &table,
                       const QString &schema,
                       bool quoteNames,
                       const QSqlDriver *driver);
// `name` quoted for the driver unless it is plain or already quoted; for SQL the program runs.
QString quotedTableName(const QString &name, const QSqlDriver *driver);

// The row limit setting "RecLimit5" as a number; 5000 when it is not a number.
int rowLimit(Cfg &cfg);
// The number of rows of `table` ("select count(*) as val from <table>", the name quoted for the
// connection's driver). DatabaseError with the database's message on failure.
qint64 tableRowCount(DbConnection &connection, const QString &table);

} // namespace TableScripts
