/*
 * Reads cells from a workbook and fills its sheets. The workbook and the current sheet index are
 * the shared state, and a workbook has to be opened or created before anything is filled in. The
 * generate methods check sizes and then attach a callback to the current sheet; the workbook pulls
 * rows from it during Save_as(), so the data is converted then, not at the call. Result cells are
 * typed by cellValue() and grid cells by gridCellValue().
 */
#include "export/AutoExcel.h"
#include "connections/FieldKinds.h"
#include "sql/ResultStore.h"
#include "support/Errors.h"
#include <QAbstractItemModel>
#include <QFileInfo>
#include <cmath>

using Xlsx::CellValue;

CAutoExcel::CAutoExcel() = default;
CAutoExcel::~CAutoExcel() = default;

void CAutoExcel::open_excel(const QString &path, bool excelvisible)
{
    // With no such file, a workbook opened earlier stays open and current.
    if (!QFileInfo(path).isFile())
        return;
    try {
        openWorkbook(path);
        m_visible = excelvisible;
    } catch (const AppError &) {
        // openWorkbook() alone would keep the previous workbook on failure; Quit() drops that one
        // too, so the caller finds the helper empty.
        Quit();
    }
}

void CAutoExcel::openWorkbook(const QString &path)
{
    // Opened in a local first: if open() throws, the current workbook and sheet stay as they were.
    auto book = std::make_unique<XlsxWorkbook>();
    book->open(path);
    m_book = std::move(book);
    m_sheet = 0;
}

void CAutoExcel::newWorkbook()
{
    auto book = std::make_unique<XlsxWorkbook>();
    book->create();
    m_book = std::move(book);
    m_sheet = 0;
}

bool CAutoExcel::ObjIsNull() const
{
    return !m_book || m_sheet < 0;
}

// Turns a 1-based number into a 0-based index: in a workbook of three sheets, 1 gives 0, 3 gives 2
// and 4 gives -1.
int CAutoExcel::ActivateSheet(int indx) const
{
    if (!m_book || indx < 1 || indx > m_book->sheetNames().size())
        return -1;
    return indx - 1;
}

int CAutoExcel::ActivateSheet(const QString &SheetName) const
{
    return m_book ? m_book->sheetIndex(SheetName) : -1;
}

bool CAutoExcel::setCurrentSheet(int sheet)
{
    // Also rejects the -1 that ActivateSheet() answers for an unknown sheet, so its result can be
    // passed straight in; the current sheet then stays.
    if (!m_book || sheet < 0 || sheet >= m_book->sheetNames().size())
        return false;
    m_sheet = sheet;
    return true;
}

QStringList CAutoExcel::sheetNames() const
{
    return m_book ? m_book->sheetNames() : QStringList();
}

QVariant CAutoExcel::cell(int row, int column)
{
    if (ObjIsNull())
        return {};
    return m_book->cell(m_sheet, row, column);
}

QString CAutoExcel::cellText(int row, int column)
{
    return textOf(cell(row, column));
}

// An empty cell arrives as an invalid variant and leaves through the default branch as an empty
// string.
QString CAutoExcel::textOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return ResultStore::realText(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return v.toString();
    }
}

void CAutoExcel::setCell(int row, int column, const CellValue &value)
{
    // Reading without a workbook answers an empty value, but a write has to fail loudly or its
    // data would vanish.
    if (ObjIsNull())
        throw AppError(QStringLiteral("No workbook is open."));
    m_book->setCell(m_sheet, row, column, value);
}

int CAutoExcel::find(
    const QString &range, const QString &what, bool byRows, bool answerColumn, int defvalue)
{
    int top, left, bottom, right;
    if (ObjIsNull() || !Xlsx::parseRange(range, &top, &left, &bottom, &right))
        return defvalue;
    // An AppError while reading a cell ends the search, and the caller gets defvalue.
    try {
        // 64-bit, because a whole worksheet has more cells than an int can count.
        const qint64 width = right - left + 1;
        const qint64 height = bottom - top + 1;
        const qint64 count = width * height;
        // Cell k of the search order, k = 1 .. count; the first cell comes last.
        for (qint64 k = 1; k <= count; ++k) {
            // For A1:C2, width 3 and count 6, a search by rows starts with k = 1 at B1, reaches A2
            // at k = 3, and k = 6 wraps to 0, which is A1. By columns, k = 1 gives A2.
            const qint64 at = k % count;
            const int row = int(byRows ? top + at / width : top + at % height);
            const int column = int(byRows ? left + at % width : left + at / height);
            // Searching for an empty text therefore finds the first empty cell.
            if (cellText(row, column).compare(what, Qt::CaseInsensitive) == 0)
                return answerColumn ? column : row;
        }
    } catch (const AppError &) {
    }
    return defvalue;
}

// Typically finds the column under a known heading: it walks along rows and answers the column.
// FindRowText() is the mirror image.
int CAutoExcel::FindText(const QString &Range, const QString &WhatFind, int defvalue)
{
    return find(Range, WhatFind, true, true, defvalue);
}

int CAutoExcel::FindRowText(const QString &Range, const QString &WhatFind, int defvalue)
{
    return find(Range, WhatFind, false, false, defvalue);
}

CellValue
CAutoExcel::cellValue(const ResultStore &store, int row, int column, BinaryText::Style binary)
{
    if (store.isNull(row, column))
        return {};
    const FieldKind kind = store.column(column).kind;
    // How the value is stored decides first; the column's kind refines the choice for integers and
    // texts.
    switch (store.storageAt(row, column)) {
    case ResultStore::Storage::Integer:
        // Any non-zero integer becomes 1.
        if (kind == FieldKind::Boolean)
            return {CellValue::Type::Boolean,
                    store.value(row, column).toLongLong() ? QStringLiteral("1")
                                                          : QStringLiteral("0")};
        // Passed on as digits, not through a double, which would turn 9007199254740993 into
        // 9007199254740992.
        return Xlsx::exactNumber(store.text(row, column));
    case ResultStore::Storage::Real: {
        const double d = store.value(row, column).toDouble();
        // Infinity and NaN have no numeric form in a worksheet cell, so they go in as text.
        if (std::isfinite(d))
            return CellValue::number(ResultStore::realText(d));
        return CellValue::string(store.text(row, column));
    }
    case ResultStore::Storage::Decimal: {
        const QString text = store.text(row, column);
        return Xlsx::isNumberText(text) ? Xlsx::exactNumber(text) : CellValue::string(text);
    }
    case ResultStore::Storage::Bytes:
        return CellValue::string(BinaryText::full(store.bytes(row, column), binary));
    case ResultStore::Storage::Text:
        break;
    }
    // Just Text storage gets here; the other cases have returned. A number text becomes a number
    // only if the column's kind is numeric too, so "007" in a text column keeps its zeros.
    const QString text = store.text(row, column);
    // Numbers the database answered as text (PostgreSQL's own digits of a double).
    if (FieldKinds::isNumeric(kind) && Xlsx::isNumberText(text))
        return kind == FieldKind::Float ? CellValue::number(text) : Xlsx::exactNumber(text);
    switch (kind) {
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
    case FieldKind::TimeStamp:
        return Xlsx::dateCell(text);
    default:
        return CellValue::string(text);
    }
}

void CAutoExcel::generate_dataset(const ResultStore &store, ExportControl control)
{
    if (ObjIsNull())
        throw AppError(QStringLiteral("No workbook is open."));
    // The row count is known up front here, so a result that is too long fails now and not during
    // the save. One row is kept for the header.
    if (store.rowCount() > Xlsx::MaxRow - 1)
        throw AppError(QStringLiteral("The result has %1 rows; a worksheet holds %2 rows below "
                                      "its header.")
                           .arg(store.rowCount())
                           .arg(Xlsx::MaxRow - 1));
    // Kept in a member because the callback set up by the other overload holds a reference to it
    // after this method returns.
    m_storeRows = std::make_unique<Export::StoreRows>(store);
    generate_dataset(*m_storeRows, std::move(control));
}

void CAutoExcel::generate_dataset(Export::RowSource &rows, ExportControl control)
{
    if (ObjIsNull())
        throw AppError(QStringLiteral("No workbook is open."));
    const ResultStore &header = rows.header();
    const int columns = header.columnCount();
    if (columns > Xlsx::MaxColumn)
        throw AppError(QStringLiteral("The result has %1 columns; a worksheet holds %2.")
                           .arg(columns)
                           .arg(Xlsx::MaxColumn));
    // The state of the walk: the chunk read last, the next row in it, the rows written.
    struct Walk
    {
        const ResultStore *chunk = nullptr;
        int next = 0;
        qint64 written = 0;
        bool headerDone = false;
        bool finished = false;
    };
    // Shared, so that copies of the callback continue from one position.
    auto walk = std::make_shared<Walk>();
    const BinaryText::Style binary = m_binary;
    // Each call delivers one sheet row: it sets row, adds the cells and answers true; false ends
    // the sheet. The source stays with the sheet that is current now, even if another is chosen
    // later.
    m_book->setRowSource(
        m_sheet,
        [&rows, &header, control, columns, walk, binary](
            int &row, std::vector<XlsxWorkbook::PatchCell> &cells) {
            Walk &w = *walk;
            // Once the end was seen, neither rows.next() nor control.finish() may run again.
            if (w.finished)
                return false;
            // Comes before any chunk is fetched, so an empty result still gets its header.
            if (!w.headerDone) {
                w.headerDone = true;
                row = 1;
                for (int c = 0; c < columns; ++c)
                    cells.push_back({c + 1, CellValue::string(header.column(c).name)});
                return true;
            }
            // A loop rather than a single test, because a chunk may have no rows.
            while (!w.chunk || w.next >= w.chunk->rowCount()) {
                w.chunk = rows.next();
                w.next = 0;
                if (!w.chunk) {
                    w.finished = true;
                    control.finish(w.written);
                    return false;
                }
            }
            // Checked after a further row has been found, so a result of exactly MaxRow - 1 rows
            // still passes.
            if (w.written >= Xlsx::MaxRow - 1)
                throw AppError(QStringLiteral("The result has more than %1 rows; a worksheet "
                                              "holds %1 rows below its header.")
                                   .arg(Xlsx::MaxRow - 1));
            control.step(w.written);
            // The first result row, with written at 0, goes to sheet row 2, below the header. next
            // restarts with each chunk, while written runs on across them.
            row = int(w.written + 2);
            for (int c = 0; c < columns; ++c)
                cells.push_back({c + 1, cellValue(*w.chunk, w.next, c, binary)});
            ++w.next;
            ++w.written;
            return true;
        });
}

namespace {

CellValue titleCell(const QAbstractItemModel &grid, int column)
{
    const QString title = grid.headerData(column, Qt::Horizontal).toString();
    return title.isEmpty() ? CellValue() : CellValue::string(title);
}

} // namespace

CellValue CAutoExcel::gridCellValue(const QModelIndex &cell)
{
    QString text = cell.data(Qt::DisplayRole).toString();
    // An empty display text settles it: the edit value is not consulted, so a hidden value does
    // not reach the sheet.
    if (text.isEmpty())
        return {};
    // A grid may show a long text cut short; its edit value is then the whole text.
    const QVariant whole = cell.data(Qt::EditRole);
    if (whole.typeId() == QMetaType::QString) {
        // Accepted only as a longer text that begins with the shown one: "Lorem ip" grows to
        // "Lorem ipsum", but a shown "1,234" is not replaced by an edit text "1234".
        const QString full = whole.toString();
        if (full.size() > text.size() && full.startsWith(text))
            text = full;
    }
    // Tested as a bit, since the alignment usually carries a vertical flag as well. A left-aligned
    // "007" stays text.
    const bool rightAligned = (cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight) != 0;
    if (rightAligned && Xlsx::isNumberText(text))
        return Xlsx::exactNumber(text);
    return CellValue::string(text);
}

void CAutoExcel::generate_grid(const QAbstractItemModel &grid, QList<int> columns)
{
    if (ObjIsNull())
        throw AppError(QStringLiteral("No workbook is open."));
    if (columns.isEmpty()) {
        for (int c = 0; c < grid.columnCount(); ++c)
            columns.append(c);
    }
    // The checks run before the row source is set, so a refused call leaves the sheet's earlier
    // content in place.
    for (int c : std::as_const(columns)) {
        if (c < 0 || c >= grid.columnCount())
            throw AppError(QStringLiteral("The grid has no column %1.").arg(c + 1));
    }
    if (columns.size() > Xlsx::MaxColumn)
        throw AppError(QStringLiteral("The grid has %1 columns; a worksheet holds %2.")
                           .arg(columns.size())
                           .arg(Xlsx::MaxColumn));
    if (grid.rowCount() > Xlsx::MaxRow - 1)
        throw AppError(QStringLiteral("The grid has %1 rows; a worksheet holds %2 rows below "
                                      "its header.")
                           .arg(grid.rowCount())
                           .arg(Xlsx::MaxRow - 1));
    // The next sheet row to write: 1 the titles, then the model's rows.
    auto next = std::make_shared<int>(1);
    m_book->setRowSource(
        m_sheet, [&grid, columns, next](int &row, std::vector<XlsxWorkbook::PatchCell> &cells) {
            const int r = *next;
            // A grid of three rows uses r = 1 for the titles and 2 to 4 for its rows; r = 5 ends
            // the sheet.
            if (r > grid.rowCount() + 1)
                return false;
            row = r;
            ++*next;
            for (int i = 0; i < columns.size(); ++i) {
                // Sheet row 2 reads model row 0. The sheet column is the position in the list:
                // with columns {4, 0}, model column 4 lands in A and column 0 in B.
                const CellValue value = r == 1 ? titleCell(grid, columns[i])
                                               : gridCellValue(grid.index(r - 2, columns[i]));
                // Empty cells are left out, but the row is still delivered, so the rows after it
                // keep their numbers.
                if (value.type != CellValue::Type::Empty)
                    cells.push_back({i + 1, value});
            }
            return true;
        });
}

void CAutoExcel::Save_as(const QString &path)
{
    if (!m_book)
        throw AppError(QStringLiteral("No workbook is open."));
    m_book->saveAs(path);
}

void CAutoExcel::Quit()
{
    // The workbook goes first, because its row source may still refer to the rows m_storeRows
    // owns.
    m_book.reset();
    m_storeRows.reset();
    m_sheet = -1;
}
