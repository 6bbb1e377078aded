#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class QSqlDriver;

// The table designer's column list, field templates and the CREATE TABLE statement they make.
// Files hold one entry per line, its values separated by TAB, lines ending with CR LF.
namespace TableDesign {

// One column of the designed table.
struct ColumnEntry
{
    QString name;
    QString type;
    QString size;         // "a" or "a,b"; empty for a type without size
    QString defaultValue; // empty: none
    QString notNull;      // "X" or empty
    QString primaryKey;   // the column's own name or empty
    QString unique;       // the column's own name or empty

    // The six values after the name, in file and list order.
    QStringList values() const;
    bool operator==(const ColumnEntry &) const = default;
};

// A reusable column: the values the designer's editor takes.
struct FieldTemplate
{
    QString name;
    QString type;
    QString size1;
    QString size2;
    QString defaultValue;
    QString notNull; // "X" or empty
    bool operator==(const FieldTemplate &) const = default;
};

// The types a designer offers: the first `sized` of them take a size.
struct TypeList
{
    QStringList types;
    int sized = 4;
};

// The designer's type list when none was loaded (the first four take a size).
QStringList defaultTypes();
// The types of the database behind the Qt SQL driver `driverName` ("QSQLITE", "QPSQL",
// "QMYSQL"); the default list for any other.
TypeList typesForDriver(const QString &driverName);
// A result column as the designer lists it for `driverName`: the database's own declared type
// where the column has one (SQLite), else that database's type for the column's kind, with the
// size text of a type that takes one ("precision,scale" for exact numbers). On other databases
// the type name of the kind for the database kind `dbType` (the setting "DBType").
ColumnEntry columnFor(const QString &driverName,
                      const QString &name,
                      const QString &declaredType,
                      int kind,
                      int size,
                      int precision,
                      int dbType);

// Whether `type` takes a size: the first `sized` types of `types` do; a later one does not; a
// type the list does not hold does.
bool takesSize(const QString &type, const QStringList &types, int sized = 4);

// The size text of an entry: empty for a type without size, else the first size, followed by
// "," and the second when `ext` is set or the second is above 0 ("10,2").
QString
sizeText(const QString &type, const QStringList &types, int sized, int size1, int size2, bool ext);

// The CREATE TABLE statement of `entries` (empty when there are none or `table` is empty). Names
// are written as a script shows them (SqlNames::scriptName: plain names as typed, others quoted
// for `driver`), key and unique clauses name their columns the same way the column definitions
// do; the columns marked as primary key make one PRIMARY KEY clause. A type text is written as
// typed unless it holds a character no type name has (a quote, a semicolon, a comment mark, a line
// break): then it is quoted as a name.
QString createTableStatement(const QString &table,
                             const QList<ColumnEntry> &entries,
                             const QSqlDriver *driver);

// Column entries of a structure file (name, then the six values). AppError with the file's name
// and the reason when it cannot be read. Missing values are empty.
QList<ColumnEntry> readStructure(const QString &path);
// AppError when the file cannot be written; the previous file is kept then.
void writeStructure(const QString &path, const QList<ColumnEntry> &entries);

// The template file ("field.yul"); a missing file gives none.
QList<FieldTemplate> readTemplates(const QString &path);
void writeTemplates(const QString &path, const QList<FieldTemplate> &templates);

// A type list file: one type per line, blank lines skipped.
QStringList readTypeList(const QString &path);

// The lines of a text file written by the designer or by hand (UTF-8 with or without a
// byte-order mark, UTF-16 with one), without line ends. AppError when it cannot be read.
QStringList readLines(const QString &path);

} // namespace TableDesign
