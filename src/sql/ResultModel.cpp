/*
 * Presents one ResultStore to Qt views, turning each model row into a store row through m_order.
 * rebuildOrder derives that list from the store, the sort column and the filter texts; setStore
 * and setFilter run it inside a model reset, sort inside a layout change. appendRows goes around
 * it only while the rows are neither sorted nor filtered, since new rows then simply follow the
 * old ones. The cell answers come from static functions that take a store, so they also work for a
 * store no model holds.
 */
#include "sql/ResultModel.h"
#include "connections/FieldKinds.h"
#include "sql/BinaryText.h"

ResultModel::ResultModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void ResultModel::setStore(ResultStore store)
{
    beginResetModel();
    m_store = std::move(store);
    // The sort column is remembered by number, not by name. Filter texts for columns the new store
    // lacks stay in m_filterTexts, and rebuildOrder passes over them.
    if (m_sortColumn >= m_store.columnCount())
        m_sortColumn = -1;
    rebuildOrder();
    endResetModel();
}

void ResultModel::rebuildOrder()
{
    m_order.clear();
    if (m_sortColumn >= 0)
        m_order = m_store.sortedRows(m_sortColumn, m_sortOrder == Qt::AscendingOrder);
    m_filtered = false;
    // The filters are parsed once here rather than for each row. A text that gives no spec filters
    // nothing.
    std::vector<std::pair<int, FilterSpec>> filters;
    for (auto it = m_filterTexts.cbegin(); it != m_filterTexts.cend(); ++it)
        if (it.key() < m_store.columnCount())
            if (const std::optional<FilterSpec> spec = FilterSpec::parse(it.value()))
                filters.emplace_back(it.key(), *spec);
    if (filters.empty())
        return;
    // Set even when no row passes: an empty m_order then means no rows, where without this flag it
    // would mean all rows in the order read.
    m_filtered = true;
    const int rows = m_store.rowCount();
    std::vector<int> kept;
    for (int i = 0; i < rows; ++i) {
        // Rows are tested in sorted order, so the kept ones need no second sort: with m_order {2,
        // 0, 1} and row 0 failing, {2, 1} is left.
        const int row = m_order.empty() ? i : m_order[size_t(i)];
        bool passes = true;
        for (const auto &[column, spec] : filters) {
            const bool isNull = m_store.isNull(row, column);
            if (!spec.matches(isNull, isNull ? QString() : m_store.text(row, column))) {
                passes = false;
                break;
            }
        }
        if (passes)
            kept.push_back(row);
    }
    m_order = std::move(kept);
}

void ResultModel::setFilter(int column, const QString &text)
{
    if (column < 0)
        return;
    beginResetModel();
    if (text.trimmed().isEmpty())
        m_filterTexts.remove(column);
    else
        m_filterTexts.insert(column, text);
    rebuildOrder();
    endResetModel();
}

QString ResultModel::binaryText(const ResultStore &store, int row, int column)
{
    constexpr int kShownBytes = 32;
    // One byte more than the 32 shown is read, so a longer value can be told from one that just
    // fits, without taking the whole of a large value. The full size is passed separately.
    return BinaryText::shortened(store.bytesStart(row, column, kShownBytes + 1),
                                 store.binaryStyle(),
                                 store.byteSize(row, column),
                                 kShownBytes);
}

bool ResultModel::isBlobField(int column) const
{
    if (column < 0 || column >= m_store.columnCount())
        return false;
    const ResultStore::Column &info = m_store.column(column);
    return FieldKinds::isLargeObject(info.kind) || FieldKinds::isBinary(info.kind)
           || info.storage == ResultStore::Storage::Bytes;
}

bool ResultModel::showsBlobMarker(int column) const
{
    return showsBlobMarker(m_store, column);
}

bool ResultModel::showsBlobMarker(const ResultStore &store, int column)
{
    if (column < 0 || column >= store.columnCount())
        return false;
    const ResultStore::Column &info = store.column(column);
    return FieldKinds::isBinary(info.kind) || info.storage == ResultStore::Storage::Bytes;
}

void ResultModel::appendRows(ResultStore rows)
{
    // A first chunk brings its columns with it, and in a sorted or filtered model the new rows may
    // land anywhere or nowhere. Neither can be announced as rows inserted at the end, so the
    // joined store goes through setStore and its reset.
    if (m_store.columnCount() == 0 || m_sortColumn >= 0 || m_filtered) {
        ResultStore all = std::move(m_store);
        all.append(std::move(rows));
        setStore(std::move(all));
        return;
    }
    if (rows.rowCount() == 0)
        return;
    const int first = m_store.rowCount();
    // The last row is inclusive: 50 rows added to 100 are announced as 100 to 149. An empty chunk
    // has no such range, which is why it returns above.
    beginInsertRows(QModelIndex(), first, first + rows.rowCount() - 1);
    m_store.append(std::move(rows));
    endInsertRows();
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are noted as store rows while m_order still holds the old order, because
    // storeRow reads it; after rebuildOrder the old positions could no longer be resolved.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        rowsBefore.push_back(storeRow(index.row()));

    if (column >= 0 && column < m_store.columnCount()) {
        m_sortColumn = column;
        m_sortOrder = order;
    } else {
        m_sortColumn = -1;
        m_sortOrder = Qt::AscendingOrder;
    }
    rebuildOrder();

    if (!before.isEmpty()) {
        const bool ordered = !m_order.empty() || m_filtered;
        // The inverse of m_order, from store row to shown row: {2, 0, 1} gives {1, 2, 0}. Rows
        // hidden by a filter keep -1, and their persistent indexes become invalid below.
        std::vector<int> position(ordered ? size_t(m_store.rowCount()) : 0, -1);
        for (size_t i = 0; i < m_order.size(); ++i)
            position[size_t(m_order[i])] = int(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int stored = rowsBefore[size_t(i)];
            const int shown = ordered ? position[size_t(stored)] : stored;
            after.append(shown < 0 ? QModelIndex() : index(shown, before.at(i).column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_filtered ? int(m_order.size()) : m_store.rowCount();
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_store.columnCount();
}

bool ResultModel::isNumberCell(const ResultStore &store, int row, int column)
{
    const ResultStore::Column &info = store.column(column);
    const ResultStore::Storage storage = store.storageAt(row, column);
    if (storage == ResultStore::Storage::Integer || storage == ResultStore::Storage::Real)
        return true;
    // Exact numbers (NUMERIC, DECIMAL), and the numbers of a numeric column that also holds
    // texts.
    if (store.isNull(row, column)
        || !(storage == ResultStore::Storage::Decimal
             || (storage == ResultStore::Storage::Text && FieldKinds::isNumeric(info.kind))))
        return false;
    // Only a text that reads as a number counts, so in a numeric column "12.50" goes right and
    // "n/a" goes left.
    bool number = false;
    store.text(row, column).toDouble(&number);
    return number;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the filtered count first, because storeRow indexes m_order
    // without a check.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_store.columnCount())
        return {};
    return cellData(m_store, storeRow(index.row()), index.column(), role);
}

QVariant ResultModel::cellData(const ResultStore &store, int row, int c, int role)
{
    switch (role) {
    case Qt::DisplayRole: {
        // NULL is tested before the binary form, so a NULL in a binary column shows as empty text.
        if (store.isNull(row, c))
            return QString();
        if (showsBlobMarker(store, c))
            return binaryText(store, row, c);
        const QString text = store.text(row, c);
        return text.size() > DisplayLimit ? text.left(DisplayLimit) : text;
    }
    case Qt::EditRole:
        return store.text(row, c);
    case NullRole:
        return store.isNull(row, c);
    case MarkerRole:
        return int(store.isNull(row, c) ? Marker::Null : Marker::None);
    case BytesRole:
        return store.bytes(row, c);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter | (isNumberCell(store, row, c) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_store.columnCount() ? m_store.column(section).name
                                                               : QVariant();
    // Counts the rows as shown, so the numbers stay 1, 2, 3 after a sort or a filter.
    return section + 1;
}

Qt::ItemFlags ResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
