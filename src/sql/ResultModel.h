#pragma once
#include "sql/ResultStore.h"
#include "sql/TableFilter.h"
#include <QAbstractTableModel>
#include <QHash>
#include <vector>

// A read-only table over one query result. The rows stay in the ResultStore, column by column;
// the model only answers what a view asks for, so a result of a million rows costs no more
// than its store and a view over it opens at once (give the view uniform row heights).
//
// sort() orders the rows the model holds, in the program, by one column's values (see
// ResultStore::sortedRows); model rows are then positions in that order and storeRow() maps
// them back. The order survives setStore() while the column exists.
//
// Roles:
//   Qt::DisplayRole        the cell's text as a grid shows it: empty for NULL,
//                          "(BLOB <n> bytes)" for a value held as bytes, other texts cut at
//                          DisplayLimit characters
//   Qt::EditRole           the cell's whole text (what "Copy text" copies)
//   Qt::TextAlignmentRole  numbers right-aligned, everything else left-aligned
//   NullRole               bool, the cell is NULL
//   MarkerRole             Marker: the icon a grid paints instead of the cell's text
//   BytesRole              QByteArray, the cell's value as bytes (what the BLOB viewer shows)
// Horizontal header: the column names; vertical header: the row's position, counted from 1.
class ResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role { NullRole = Qt::UserRole + 1, MarkerRole, BytesRole };
    enum class Marker { None = 0, Null = 1 };
    static constexpr int DisplayLimit = 4096;

    explicit ResultModel(QObject *parent = nullptr);

    // Replaces the rows shown; views are reset.
    void setStore(ResultStore store);
    // Appends rows that arrived while a result loads (a store of the same columns). The first
    // chunk of an empty model sets its columns. A sorted model is sorted again.
    void appendRows(ResultStore rows);
    const ResultStore &store() const { return m_store; }

    // The text a grid shows for a binary cell: its bytes in the store's binary style
    // (0x00FF..., \x00ff...), the first 32 of them and the size for a longer value.
    static QString binaryText(const ResultStore &store, int row, int column);

    // A BLOB field for the viewer: a large object (binary or character) or a field whose values
    // are bytes.
    bool isBlobField(int column) const;
    // The fields whose non-NULL cells show as "(BLOB <n> bytes)": binary large objects, variable
    // and fixed length binary fields, and any column the database answered with bytes.
    // Character large objects (memo, CLOB, SQLite TEXT) keep their text.
    bool showsBlobMarker(int column) const;
    static bool showsBlobMarker(const ResultStore &store, int column);
    // What data() answers for cell (`row`, `column`) of `store` in `role`.
    static QVariant cellData(const ResultStore &store, int row, int column, int role);

    // Orders the rows by `column` (NULLs first when ascending, a stable sort); a column out of
    // range gives back the order the rows were read in. Persistent indexes (a view's current
    // cell and selection) stay on their rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Shows only the rows whose value in `column` passes `text` (see FilterSpec; an empty text
    // drops the column's filter). The filters of all columns apply together, over the rows
    // held, in the program; rows appended later are filtered too. Views are reset.
    void setFilter(int column, const QString &text);
    QString filterText(int column) const { return m_filterTexts.value(column); }
    // Whether a filter hides rows now.
    bool isFiltered() const { return m_filtered; }
    // The column the rows are ordered by, -1 for the order they were read in.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The store's row shown at model row `row`.
    int storeRow(int row) const
    {
        return m_order.empty() && !m_filtered ? row : m_order[size_t(row)];
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    static bool isNumberCell(const ResultStore &store, int row, int column);
    void rebuildOrder();

    ResultStore m_store;
    std::vector<int> m_order; // store rows in display order; empty for the order read
    QHash<int, QString> m_filterTexts;
    bool m_filtered = false; // m_order holds the rows that pass the filters
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
