#pragma once
#include "export/ExportControl.h"
#include "export/ExportFormats.h"
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;
class QIODevice;
class QSqlDriver;

// Importing delimited text and workbooks into a table: as a script of INSERT statements, or
// straight into the table on a connection in one transaction, the values bound to a prepared
// statement. The file is read as the rows are written, so memory stays flat whatever its size.
namespace Import {

// A column link: the table's column, the file's column by name and by number, and whether it
// takes part.
struct Link
{
    QString target;
    QString source;
    QString number;
    bool checked = false;

    bool operator==(const Link &) const = default;
};

// The link files: one line per link, target, TAB, source, TAB, number, CR LF, in the locale's
// encoding; the checked state is not kept. Links read are unchecked. Throw FileError; a file is
// written beside its target and renamed over it.
QList<Link> readLinks(const QString &path);
void writeLinks(const QString &path, const QList<Link> &links);

// A value of the file as the import writes it: empty is NULL; a date or date and time (ISO, or
// as the locale writes dates) becomes an ISO date; a number (with "," read as ".") a number;
// anything else a text.
struct Value
{
    enum class Kind { Null, Integer, Number, Date, DateTime, Text };
    Kind kind = Kind::Null;
    QString text; // the number with "." or the ISO date; the text as it is
};
Value readValue(const QString &v, const QLocale &locale = QLocale::system());
// The value as an SQL literal of the script.
QString literal(const Value &value, const Export::SqlLiteralStyle &style);
// The value as bound to the prepared statement.
QVariant boundValue(const Value &value);

// A table or column name for a statement: plain names as typed, so the database folds their case
// as usual; any other name (a blank, a quote, a reserved word) quoted for the driver. Parts
// between dots are taken one by one.
QString sqlName(const QString &name, const QSqlDriver *driver);

struct Options
{
    enum class Source { Csv, Workbook };
    Source source = Source::Csv;
    QString file;
    // CSV: the separator; `quoting` reads values that start with a double quote as quoted.
    QString separator = QStringLiteral(",");
    bool quoting = true;
    // CSV: the file's encoding (empty: found from the file, as DelimitedReader does) and the
    // symbol that ends every line (empty: none).
    QString encoding;
    QString endSymbol;
    // The first data line: CSV, the 0-based line (a quoted value may span lines of the file);
    // workbook, the 1-based row. The line or row before it, when there is one, is the header.
    // A workbook's rows go on to the sheet's last row.
    qint64 firstData = 1;
    QString table;
    bool clearBefore = false;
    // Only checked links take part, in this order. CSV: the number is the 0-based column;
    // workbook: the column whose header cell holds the source name (exactly, else without
    // regard to case), else the number.
    QList<Link> links;
    const QSqlDriver *driver = nullptr;
    // The target columns (compared without regard to case) whose type holds text: their values
    // go in as written ("1e3" stays "1e3", a date keeps its form). The direct import reads them
    // from the table itself.
    QStringList textColumns;
    Export::SqlLiteralStyle literals;
    // Direct import: a refused row is reported and the others go in; otherwise the first refused
    // row rolls everything back.
    bool skipBadRows = false;
};

struct Summary
{
    qint64 inserted = 0; // rows inserted, or INSERT statements written
    qint64 refused = 0;
    qint64 scriptLines = 0;
    bool rolledBack = false;
    // Workbook rows with no value in any cell, skipped; the first of their numbers.
    qint64 emptyRows = 0;
    QList<qint64> emptyRowNumbers;
    // The encoding a delimited file was read in.
    QString encoding;
    // The first refused lines: "line N: why".
    QStringList errors;
    static constexpr int MaxErrors = 20;
};

// What a summary tells beyond its counts, one sentence each: the rows skipped for being empty
// (with the first of their numbers) and, when the file was not read as UTF-8, its encoding.
QStringList notes(const Summary &summary);

// Up to `limit` records of a delimited file from its record `from` (0-based) on. Throws
// FileError.
QList<QStringList> firstRecords(
    const QString &file, const QString &separator, qint64 from, int limit, bool quoting = true);
// Whether the first of `records` names the columns: its values are all distinct texts (none
// empty, none a number or a date) and a later record holds a number.
bool firstRecordNamesColumns(const QList<QStringList> &records,
                             const QLocale &locale = QLocale::system());

// A column of a table made for the file, its type guessed from the data.
struct ColumnGuess
{
    QString name;
    QString type; // "integer", "real", "date", "timestamp" or "text" (as the database names it)
};
// The checked links' target names with the type their values fit: integer when every value is
// a whole number, real when every value is a number, date or timestamp when every value is
// one, else text (also for a column without values). Reads at most `sample` data rows.
// Throws as writeScript does.
QList<ColumnGuess> guessColumns(const Options &options, qint64 sample = 10000);
// "create table T (a integer, b text, ...)" for the database of `driver` (nullptr: SQLite).
QString
createTableSql(const QString &table, const QList<ColumnGuess> &columns, const QSqlDriver *driver);
// The columns of `table` (as sqlName writes it) on `connection` whose type holds text.
QStringList textColumnsOf(DbConnection &connection, const QString &table);

// Writes the INSERT script: CSV, "delete from T;" when clearing and "Insert into T(a,b) values
// (...);" per line; workbook, "DELETE FROM T ;" or an empty line, then "INSERT INTO T (a,b)
// VALUES (...);" per row; CR LF line ends. Text lines whose number of values differs from the
// header line's (the line before the data; the first line when the data start at it) are left
// out and reported. Throws FileError, AppError, ExportStopped.
Summary writeScript(QIODevice &out, const Options &options, const ExportControl &control = {});
// The same into a file, written beside it and renamed over it once complete.
Summary
writeScriptFile(const QString &path, const Options &options, const ExportControl &control = {});

// Data rows of the import (blank text lines not counted), what writeScript and insertDirectly
// read; counted as records, so a quoted value spanning lines is one.
qint64 countRows(const Options &options, const ExportControl &control = {});

// Inserts the rows into the table on `connection` in one transaction (cleared first when
// `clearBefore`). A refused row rolls everything back unless `skipBadRows`; a stop rolls back and
// throws ExportStopped. Throws DatabaseError when the statement cannot be prepared or the
// transaction cannot begin or end.
Summary
insertDirectly(DbConnection &connection, const Options &options, const ExportControl &control = {});

// The texts of row `row` (1-based) of a workbook's first sheet, column 1 first, up to its last
// cell that holds a value; the sheet is read only up to that row. Throws FileError.
QStringList workbookRow(const QString &file, int row);

} // namespace Import
