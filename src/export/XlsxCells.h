#pragma once
#include <QString>
#include <QVariant>

// Cells of an .xlsx worksheet as the workbook writer and reader see them. Rows and columns are
// 1-based, as a spreadsheet counts them.
namespace Xlsx {

// The highest column and row a worksheet may hold.
constexpr int MaxColumn = 16384;
constexpr int MaxRow = 1048576;

// "A", "B", ..., "Z", "AA", ... for columns 1, 2, ...; empty outside 1..MaxColumn.
QString columnName(int column);
// "B12" for row 12, column 2.
QString cellName(int row, int column);
// Reads "B12" (also "$B$12") into row and column; false for anything else.
bool parseCellName(QStringView name, int *row, int *column);
// Reads "A1:Z200" or a single cell into the corners of a range; false for anything else.
bool parseRange(QStringView range, int *top, int *left, int *bottom, int *right);

// One value to write into a cell.
struct CellValue
{
    enum class Type : quint8 {
        Empty,    // the cell is removed
        Number,   // `text` is the number as it is written: "-12.50", "3", "1.5E+20"
        Text,     // an inline string
        Boolean,  // `text` is "1" or "0"
        Date,     // `text` is the serial day number; shown with a date format
        DateTime, // as Date, with a date and time format
        Time,     // as Date, with a time format
    };
    Type type = Type::Empty;
    QString text;

    static CellValue number(const QString &digits) { return {Type::Number, digits}; }
    static CellValue string(const QString &s) { return {Type::Text, s}; }
};

// Whether `text` is a number a workbook may hold as one: an optional minus, digits with at
// most one decimal point, an optional exponent. Exact decimal texts pass unchanged.
bool isNumberText(QStringView text);

// The digits from the first to the last non-zero digit of a number text (mantissa only): what
// a spreadsheet must keep to hold the value exactly.
int significantDigits(QStringView text);
// An exact number (an integer or a decimal of the database) as a cell: a Number cell while a
// spreadsheet keeps all its digits (15 significant ones), otherwise a Text cell with the number's
// exact digits, which a spreadsheet would round.
CellValue exactNumber(const QString &text);

// The cell value of a date, date-time or time text as the database layer writes them
// ("2024-02-29", "2024-02-29 13:45:10.25", "13:45:10"): the serial day number counted from
// 1899-12-30 with the time as its fraction. A text with a time zone offset or any other form
// gives a Text cell holding the text unchanged.
CellValue dateCell(const QString &text);

// The value of a worksheet cell read back: numbers as double, texts as QString, Booleans as
// bool, an error cell as its text ("#N/A"); invalid for an empty or missing cell.
using CellRead = QVariant;

} // namespace Xlsx
