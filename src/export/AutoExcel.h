#pragma once
#include "export/ExportControl.h"
#include "export/RowSource.h"
#include "export/XlsxWorkbook.h"
#include "sql/BinaryText.h"
#include <QList>
#include <QString>
#include <memory>

class QAbstractItemModel;
class QModelIndex;
class ResultStore;

// The spreadsheet helper of the export and import wizards, working on .xlsx files directly.
//
// open_excel() opens an existing workbook (nothing happens when the file does not exist, and a
// file that cannot be read as a workbook leaves the helper empty, as a failed start of a
// spreadsheet program did); newWorkbook() starts an empty one. The current sheet is the first.
// Cells are written into a queue that Save_as() writes; the workbook file itself is never
// changed before Save_as(). Rows and columns are 1-based.
//
// The current sheet is named by its 0-based index; -1 stands for "no sheet".
class CAutoExcel
{
public:
    CAutoExcel();
    ~CAutoExcel();

    // Opens the workbook at `path` when it names an existing file. `excelvisible` is kept for
    // Show()/Hide(): whether the caller hands the saved file to the desktop's spreadsheet program.
    void open_excel(const QString &path, bool excelvisible);
    // The same, but a file that is not a readable workbook throws FileError with the reason.
    void openWorkbook(const QString &path);
    // An empty workbook with the one sheet "Sheet1".
    void newWorkbook();

    bool ObjIsNull() const;
    int Get_WorkSheet() const { return m_sheet; }
    // The sheet of that 1-based number or that name, without making it current; -1 when there is
    // none.
    int ActivateSheet(int indx) const;
    int ActivateSheet(const QString &SheetName) const;
    // Makes a sheet current (as ActivateSheet answers it); false when there is none.
    bool setCurrentSheet(int sheet);
    QStringList sheetNames() const;

    // The column (FindText) or row (FindRowText) of the first cell of `Range` ("A1:Z200") on the
    // current sheet whose text equals `WhatFind` (case-insensitive, the whole cell), searching
    // forward from the range's first cell; `defvalue` when none matches or anything fails. The
    // range's first cell itself is looked at last, as the spreadsheet's search does. FindText
    // searches row by row, FindRowText column by column.
    int FindText(const QString &Range, const QString &WhatFind, int defvalue);
    int FindRowText(const QString &Range, const QString &WhatFind, int defvalue);

    // A cell of the current sheet as stored in the file (queued writes not seen); invalid when
    // empty.
    QVariant cell(int row, int column);
    // Its text: numbers in their shortest form, Booleans as TRUE/FALSE.
    QString cellText(int row, int column);
    // A cell's value as cellText() gives it.
    static QString textOf(const QVariant &value);
    // Queues a cell of the current sheet.
    void setCell(int row, int column, const Xlsx::CellValue &value);

    // Fills the current sheet: row 1 the column names, then one row per result row (row r + 2
    // for result row r), values by their kind: numbers (exact decimals included) as numbers,
    // dates and times as dates, other values as texts, NULL as an empty cell. Rows are read while
    // the sheet is written, at Save_as(); `store` must live until then. `control` reports
    // progress and stops the save. A result wider or longer than a worksheet throws AppError
    // rather than losing rows.
    void generate_dataset(const ResultStore &store, ExportControl control = {});
    // The same for rows read while the sheet is written, a chunk at a time; `rows` must live
    // until Save_as(). A result longer than a worksheet throws AppError at Save_as(), which then
    // leaves the target as it was.
    void generate_dataset(Export::RowSource &rows, ExportControl control = {});
    // Fills the current sheet from the model of a grid: row 1 the column titles, then one row per
    // model row (row r + 2 for model row r) with the texts the grid shows, in the order the
    // model gives them. `columns` are the model's columns to write, in that order (every column
    // when empty). Rows are read while the sheet is written, at Save_as(); `grid` must live and
    // keep its rows until then. A grid wider or longer than a worksheet, or a column the model
    // does not have, throws AppError.
    void generate_grid(const QAbstractItemModel &grid, QList<int> columns = {});

    // Writes the workbook with what was filled in to `path` (beside it first, then renamed).
    // Throws FileError; ExportStopped when stopped.
    void Save_as(const QString &path);

    // The desktop's program is not driven here; these only record the wish.
    void Show() { m_visible = true; }
    void Hide() { m_visible = false; }
    bool isVisible() const { return m_visible; }
    // Forgets the workbook and anything queued.
    void Quit();

    // How generate_dataset writes binary values: as text cells in this form (hex by default).
    void setBinaryStyle(BinaryText::Style style) { m_binary = style; }

    // The cell value a result cell is written as.
    static Xlsx::CellValue cellValue(const ResultStore &store,
                                     int row,
                                     int column,
                                     BinaryText::Style binary = BinaryText::Style::Hex);

    // The cell a grid's cell is written as: the text the grid shows (the model's whole text
    // where the grid shows it cut short), a number when the grid right-aligns a number text,
    // nothing for an empty text (NULL shows as one).
    static Xlsx::CellValue gridCellValue(const QModelIndex &cell);

private:
    int
    find(const QString &range, const QString &what, bool byRows, bool answerColumn, int defvalue);

    std::unique_ptr<XlsxWorkbook> m_book;
    // The rows of generate_dataset(store), kept until the workbook is saved.
    std::unique_ptr<Export::StoreRows> m_storeRows;
    int m_sheet = -1;
    bool m_visible = false;
    BinaryText::Style m_binary = BinaryText::Style::Hex;
};
