#pragma once
#include "export/ExportControl.h"
#include "export/RowSource.h"
#include <QString>
#include <QStringList>

class DbConnection;
class QIODevice;
class QSqlDriver;

// The export formats: the rows of a result store written to a file as tab-separated text, CSV,
// an HTML page, a workbook, an XML document, one file per row of a binary column, or a script
// of INSERT statements.
//
// Rows are written as they are read, so a large result never exists twice in memory. Every file
// is written beside its target and renamed over it once complete: a failed or stopped export
// leaves the previous file of that name as it was. Failures throw FileError (or AppError);
// a stop throws ExportStopped.
namespace Export {

// In the order of the wizard's format list.
enum class Format {
    Text = 0,
    Csv = 1,
    Html = 2,
    Workbook = 3,
    Xml = 4,
    Blob = 5,
    InsertScript = 6
};

// How the INSERT script writes binary values and texts for the target database.
struct SqlLiteralStyle
{
    enum class Binary {
        HexString,  // X'0A1B' (SQLite, MySQL, MariaDB, DB2, and the default)
        PostgreSql, // '\x0a1b' (bytea)
        SqlServer,  // 0x0A1B
        Oracle,     // HEXTORAW('0A1B')
    };
    Binary binary = Binary::HexString;
    // MySQL and MariaDB read a backslash in a string literal as an escape.
    bool backslashEscapes = false;
    // Dates and times are written as DATE '2024-01-31' and TIMESTAMP '2024-01-31 10:20:00'
    // (PostgreSQL, MySQL, MariaDB, Oracle, Firebird), otherwise as ISO texts '2024-01-31', which
    // SQLite and SQL Server read.
    bool typedDates = false;

    // The style of a Qt SQL driver name ("QSQLITE", "QPSQL", "QMYSQL", "QMARIADB", "QOCI",
    // "QODBC"); `dbms` narrows ODBC down ("Microsoft SQL Server", "Oracle", ...) when known.
    static SqlLiteralStyle forDriver(const QString &driverName, const QString &dbms = {});
};

struct Options
{
    Format format = Format::Text;
    // The file written; for the BLOB format the name the row files are named after.
    QString target;
    // No header line (text and CSV).
    bool hideFieldNames = false;
    // CSV: the separator and the symbol that ends every line when `endSymbol` is set.
    QString separator = QStringLiteral(",");
    bool endSymbol = true;
    QString lastSymbol = QStringLiteral(";");
    // The query the rows came from: the INSERT script's first line, and its table unless
    // `table` names one.
    QString query;
    // The INSERT script's table as the user knows it ("table" or "schema.table"), written as
    // SqlNames::scriptName writes it (plain parts as typed, others quoted); empty: the first name
    // after FROM in `query`, each part quoted where the query quotes it.
    QString table;
    // Names in the INSERT script are quoted for this driver (double quotes without one).
    const QSqlDriver *driver = nullptr;
    SqlLiteralStyle literals;
    // Binary values in text, CSV, HTML, XML and workbooks: hex in the database's form ("\x00ff"
    // on PostgreSQL, "0x00FF" elsewhere, after `literals`), or base64 when set.
    bool binaryBase64 = false;
    // Workbook: an existing workbook to fill (its first sheet); empty: a new workbook.
    QString workbookTemplate;
};

// What an export did.
struct Result
{
    qint64 rows = 0;
    QStringList files; // the files written
    // BLOB format: the result code (0 every row written, 6 not a large-object field and
    // nothing written, 255 some rows failed: the message counts and names them), the sum of
    // the sizes written and the message to show.
    int lastCode = 0;
    qint64 blobBytes = 0;
    QString message;
};

// Writes the rows of `rows` as `options` say, a chunk at a time. Throws as described above;
// what reading the rows throws ends the export the same way.
Result exportRows(RowSource &rows, const Options &options, const ExportControl &control = {});
// The same for the rows of a store already read.
Result
exportRows(const ResultStore &store, const Options &options, const ExportControl &control = {});
// Runs `sql` on `connection` and writes its rows as they are read, so memory stays flat whatever
// the row count. DatabaseError when the query fails.
Result exportQuery(DbConnection &connection,
                   const QString &sql,
                   const Options &options,
                   const ExportControl &control = {});

// The text, CSV, HTML, XML or INSERT script output of the first `maxRows` rows (all when
// negative), for a preview. Workbook and BLOB formats have no text and give an empty text.
QString preview(const ResultStore &store, const Options &options, int maxRows);

// Writes the text, CSV, HTML, XML or INSERT script output to `out` (UTF-8), at most `maxRows`
// rows (all when negative). Answers the rows written.
qint64 writeTo(QIODevice &out,
               RowSource &rows,
               const Options &options,
               const ExportControl &control = {},
               qint64 maxRows = -1);
qint64 writeTo(QIODevice &out,
               const ResultStore &store,
               const Options &options,
               const ExportControl &control = {},
               int maxRows = -1);

// What the wizard offers per format: the default file (in the home folder), the save dialog's
// filter in Qt's form and the default suffix.
struct FormatDefaults
{
    QString fileName;
    QString filter;
    QString suffix;
};
FormatDefaults formatDefaults(Format format);

// One CSV value: as it is, or between double quotes with inner quotes doubled when it holds the
// separator, the end symbol (when lines get one), a double quote, a carriage return or a line
// feed.
QString csvField(const QString &value, const QString &separator, const QString &endSymbol = {});
// Text for HTML content and attribute values: &, <, > and " as entities, control characters
// (other than tab, line feed, form feed and carriage return) as U+FFFD.
QString htmlEscaped(const QString &text);
// The INSERT script's table: the name after the first FROM of `query` (read as SQL, so a FROM in
// a literal or comment does not count), each part as written, quotes removed; empty when there
// is none.
QString tableOfQuery(const QString &query);
// A text as an SQL string literal: quotes doubled, and backslashes doubled where the database
// reads them as escapes.
QString stringLiteral(QString text, const SqlLiteralStyle &style);
// The SQL literal of one cell: NULL, a bare number for integers, finite reals and exact
// decimals, a hex literal for bytes, otherwise a string literal with quotes doubled.
QString sqlLiteral(const ResultStore &store, int row, int column, const SqlLiteralStyle &style);
// A name that is one file in its folder: separators, NUL and control characters become "_";
// "." and ".." become "_" and "__". Empty stays empty.
QString safeFileName(const QString &name);
// The file of row `row` of a BLOB export to `target`: "export.dat" gives "export.0.dat",
// "export.1.dat", ... in the target's folder.
QString blobFileName(const QString &target, qint64 row);

} // namespace Export
