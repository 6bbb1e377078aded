#pragma once
#include "connections/DbParameters.h"
#include "sql/ResultStore.h"
#include "sql/SqlScanner.h"
#include <QLocale>
#include <QStringList>
#include <vector>

class DbConnection;

// Input parameters of statements: typed values as the parameters window adds them, the
// placeholders a statement holds, and running a statement with its values bound (a value is
// never written into the statement's text).
namespace QueryParams {

// The type selection of the parameters window.
enum class TypeChoice { String = 0, Number = 1, Float = 2, Date = 3 };

FieldKind kindOf(TypeChoice type);
// `text` as a value of `type`: as it is, a decimal integer, a decimal number in the locale's
// format, or a date in the locale's short format (or yyyy-MM-dd). ConvertError otherwise.
QVariant convert(TypeChoice type, const QString &text, const QLocale &locale = QLocale::system());
// A parameter's value as the window lists it.
QString valueText(const DbParameter &p, const QLocale &locale = QLocale::system());

// Adds (or replaces) a typed parameter; its size is the number of characters typed.
// ConvertError leaves `list` unchanged.
DbParameter &add(DbParameters &list,
                 const QString &name,
                 TypeChoice type,
                 const QString &text,
                 const QLocale &locale = QLocale::system());
// Files larger than this are refused as parameter values.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
// Adds the content of a file as "CLOB" or "BLOB" + a number: count + 1, or the next one no
// parameter of the list holds; text or bytes, size the file's bytes. FileError when the file cannot
// be read or is larger than kMaxFileSize.
DbParameter &addFile(DbParameters &list, bool blob, const QString &path);
// Sets the value from `text` converted by `type` (the parameter takes that type).
void edit(DbParameter &p,
          TypeChoice type,
          const QString &text,
          const QLocale &locale = QLocale::system());
// "insert into %s values (%s);" with ":name" of every parameter joined by ",".
QString insertStatement(const QString &table, const DbParameters &list);

// A placeholder of a statement: ":name" or "?" outside literals, quoted names and comments
// ("::" casts and ":=" are none). On PostgreSQL "?" is no placeholder: ?, ?| and ?& are
// operators there.
struct Placeholder
{
    QString name; // without the colon; the position from 1 ("1", "2", ...) for "?"
    bool positional = false;
    qsizetype start = 0;
    qsizetype end = 0;
};
std::vector<Placeholder> placeholders(QStringView sql, SqlDialect dialect = {});
// Whether a statement that runs with parameters holds placeholders: only statements that
// read or change rows are looked at (a routine's ":new" is no placeholder).
bool takesParameters(QStringView sql, SqlDialect dialect = {});
// The distinct names of the placeholders, in order of first use.
QStringList parameterNames(QStringView sql, SqlDialect dialect = {});

// Runs `sql` once with the values of `list` bound to its placeholders (by name, letter case
// ignored; "?" by position). Rows returned go to `rows` (answer true); otherwise `affected`
// holds the rows changed. DatabaseError with the database's message; AppError when a
// placeholder has no value.
bool runBound(DbConnection &connection,
              const QString &sql,
              const DbParameters &list,
              ResultStore &rows,
              qint64 &affected,
              SqlDialect dialect = {});

} // namespace QueryParams
