#pragma once
#include "export/XlsxCells.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// An .xlsx workbook file read and patched in place, with no spreadsheet program.
//
// open() reads the package's workbook part: the sheets with their names and parts, the shared
// strings and the styles. Cells are read on demand, one sheet at a time. saveAs() writes a copy
// of the package in which only the parts of the patched sheets (and, when dates were written,
// the styles; when a formula cell was overwritten, the calculation chain) differ: every other
// sheet, style, formula, drawing and part is copied byte for byte.
//
// Every failure throws FileError with a message that names the file: a file that is no zip
// archive (a password-protected workbook is one), a package without a workbook part, a part that
// is no well-formed XML. saveAs() writes beside the target and renames over it, so the target
// is either the old file or the complete new one.
class XlsxWorkbook
{
public:
    // One row of cells to write, columns ascending.
    struct PatchCell
    {
        int column = 0;
        Xlsx::CellValue value;
    };
    // Hands out the rows to write, rows ascending: fills `row` and `cells` and answers true, or
    // answers false when there are no more. Called while the sheet part streams, so the rows of a
    // large result need not be held at once.
    using RowSource = std::function<bool(int &row, std::vector<PatchCell> &cells)>;

    XlsxWorkbook();
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    // Reads the workbook at `path`. Throws FileError.
    void open(const QString &path);
    // A workbook with one empty sheet "Sheet1", written by libxlsxwriter to a scratch file.
    void create();
    bool isOpen() const;
    QString path() const;

    QStringList sheetNames() const;
    // The 0-based index of the sheet of that name (compared without case), -1 when none.
    int sheetIndex(const QString &name) const;

    // The rows of one sheet read in order while its part streams, so a sheet of any length takes
    // no more memory than one row. The workbook must outlive it.
    class SheetRows
    {
    public:
        ~SheetRows();
        SheetRows(SheetRows &&) noexcept;
        SheetRows &operator=(SheetRows &&) noexcept;
        // The next row the sheet stores (its 1-based number and its cells, columns ascending,
        // empty cells left out); false after the last. Throws FileError naming the file, the
        // part and the line for a damaged or oversized part, or a cell beyond a worksheet's
        // last row or column.
        bool next(int &row, std::vector<std::pair<int, Xlsx::CellRead>> &cells);
        // The last row of the used range the sheet declares (its dimension); 0 when it declares
        // none. Known once the first row has been read.
        int declaredLastRow() const;

        // The reading state, known only to the workbook.
        struct Cursor;
        explicit SheetRows(std::unique_ptr<Cursor> cursor);

    private:
        std::unique_ptr<Cursor> c;
    };
    // The rows of sheet `sheet` (0-based); an empty reader for a sheet that holds no cells.
    // Throws AppError for a sheet that does not exist.
    SheetRows rows(int sheet) const;

    // The value of a cell of sheet `sheet` (0-based) as stored; pending writes are not seen.
    // Invalid for an empty cell or a sheet that does not exist.
    Xlsx::CellRead cell(int sheet, int row, int column);

    // Queues a cell to write to sheet `sheet` at the next saveAs(); an Empty value removes it.
    void setCell(int sheet, int row, int column, const Xlsx::CellValue &value);
    // Streams the rows of `source` into sheet `sheet` at the next saveAs(), merged with the
    // sheet's present rows (a written cell replaces the present one, keeping its style). Only one
    // source per sheet; it replaces the queued cells of that sheet.
    void setRowSource(int sheet, RowSource source);

    // Writes the workbook with its queued cells to `target` (which may be the file opened) and
    // clears the queue. Throws FileError; the target is left as it was on failure.
    void saveAs(const QString &target);

private:
    struct Data;
    std::unique_ptr<Data> d;
};
