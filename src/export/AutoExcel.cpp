#include "export/AutoExcel.h"
#include "sql/ResultStore.h"
#include "support/Errors.h"
#include <QFileInfo>
#include <cmath>

using Xlsx::CellValue;

CAutoExcel::CAutoExcel() = default;
CAutoExcel::~CAutoExcel() = default;

void CAutoExcel::open_excel(const QString &path, bool excelvisible)
{
    if (!QFileInfo(path).isFile())
        return;
    try {
        openWorkbook(path);
        m_visible = excelvisible;
    } catch (const AppError &) {
        Quit();
    }
}

void CAutoExcel::openWorkbook(const QString &path)
{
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
    const QVariant v = cell(row, column);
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
    try {
        const qint64 width = right - left + 1;
        const qint64 height = bottom - top + 1;
        const qint64 count = width * height;
        // Cell k of the search order, k = 1 .. count; the first cell comes last.
        for (qint64 k = 1; k <= count; ++k) {
            const qint64 at = k % count;
            const int row = int(byRows ? top + at / width : top + at % height);
            const int column = int(byRows ? left + at % width : left + at / height);
            if (cellText(row, column).compare(what, Qt::CaseInsensitive) == 0)
                return answerColumn ? column : row;
        }
    } catch (const AppError &) {
    }
    return defvalue;
}

int CAutoExcel::FindText(const QString &Range, const QString &WhatFind, int defvalue)
{
    return find(Range, WhatFind, true, true, defvalue);
}

int CAutoExcel::FindRowText(const QString &Range, const QString &WhatFind, int defvalue)
{
    return find(Range, WhatFind, false, false, defvalue);
}

CellValue CAutoExcel::cellValue(const ResultStore &store, int row, int column)
{
    if (store.isNull(row, column))
        return {};
    const FieldKind kind = store.column(column).kind;
    switch (store.storageAt(row, column)) {
    case ResultStore::Storage::Integer:
        if (kind == FieldKind::Boolean)
            return {CellValue::Type::Boolean,
                    store.value(row, column).toLongLong() ? QStringLiteral("1")
                                                          : QStringLiteral("0")};
        return CellValue::number(store.text(row, column));
    case ResultStore::Storage::Real: {
        const double d = store.value(row, column).toDouble();
        if (std::isfinite(d))
            return CellValue::number(ResultStore::realText(d));
        return CellValue::string(store.text(row, column));
    }
    case ResultStore::Storage::Decimal: {
        const QString text = store.text(row, column);
        return Xlsx::isNumberText(text) ? CellValue::number(text) : CellValue::string(text);
    }
    case ResultStore::Storage::Bytes:
        return CellValue::string(store.text(row, column));
    case ResultStore::Storage::Text:
        break;
    }
    const QString text = store.text(row, column);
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
    const int columns = store.columnCount();
    const int rows = store.rowCount();
    if (columns > Xlsx::MaxColumn || rows > Xlsx::MaxRow - 1)
        throw AppError(QStringLiteral("The result has %1 rows of %2 columns; a worksheet holds "
                                      "%3 rows below its header and %4 columns.")
                           .arg(rows)
                           .arg(columns)
                           .arg(Xlsx::MaxRow - 1)
                           .arg(Xlsx::MaxColumn));
    int next = 0; // 0: the header row, then result row next - 1
    m_book->setRowSource(
        m_sheet,
        [&store, control, columns, rows, next](
            int &row, std::vector<XlsxWorkbook::PatchCell> &cells) mutable {
            if (next > rows) {
                control.finish(rows);
                return false;
            }
            row = next + 1;
            if (next == 0) {
                for (int c = 0; c < columns; ++c)
                    cells.push_back({c + 1, CellValue::string(store.column(c).name)});
            } else {
                control.step(next - 1);
                for (int c = 0; c < columns; ++c)
                    cells.push_back({c + 1, cellValue(store, next - 1, c)});
            }
            ++next;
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
    m_book.reset();
    m_sheet = -1;
}
