#pragma once
#include "connections/FieldKind.h"
#include <QString>

class Cfg;
class DbField;

// Names and tests of field kinds, for completion, the parameter window, the table designer,
// generated statements and the grid. Every function is total: any kind number, any database
// kind and a missing field (nullptr) give an answer; none throws.
namespace TypeMapping {

// The database kinds of the setting "DBType" (the options dialog's list, stored as its index).
enum DbType { Oracle = 0, DB2 = 1, Interbase = 2, SqlServer = 3, MySql = 4, Other = 5 };

// The short kind name used by code completion ("string", "int", "DateTime", ...); the empty
// text for a number that names no kind (128 included: no reduction here).
QString shortKindName(int kind);
// The same for a field; "Nil" without a field.
QString shortKindName(const DbField *field);

// The column type name of a kind (taken modulo 128; negative numbers have none) for database
// kind `dbType`: 0 Oracle, 1 DB2, 2 Interbase, anything else the generic names. The empty text
// where the table lists no name.
QString columnTypeName(int kind, int dbType);
// The same for the database kind of the setting "DBType" (0 when absent).
QString columnTypeName(int kind, Cfg &cfg);
int currentDbType(Cfg &cfg);

// Small integer, integer, word, float, currency, BCD, auto-increment and large integer:
// values written without quotes in generated statements.
bool isNumericKind(int kind);
inline bool isNumericKind(FieldKind kind)
{
    return isNumericKind(int(kind));
}
// Variable bytes only.
bool isVarBytesKind(int kind);
inline bool isVarBytesKind(FieldKind kind)
{
    return isVarBytesKind(int(kind));
}

// A field whose text can be measured for column sizing: not null, not a large object, with a
// non-empty text. False without a field and on any error while reading.
bool isMeasurableText(const DbField *field);
// A field that reports itself a large object; false without a field and on any error.
bool isLargeObjectField(const DbField *field);

// Result codes of saveLargeObject().
enum SaveResult { SaveOk = 0, SaveNotLargeObject = 6, SaveFailed = 255 };
// Writes a large-object field's value to `path`: SaveOk when written, SaveNotLargeObject
// (nothing written) for any other field or none, SaveFailed when writing failed.
int saveLargeObject(const DbField *field, const QString &path);
// The message of a result code (codes 0 to 6 and 255); the empty text for any other code.
QString saveResultText(int code);

} // namespace TypeMapping
