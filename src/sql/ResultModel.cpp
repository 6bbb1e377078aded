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
    m_order.clear();
    if (m_sortColumn >= 0 && m_sortColumn < m_store.columnCount())
        m_order = m_store.sortedRows(m_sortColumn, m_sortOrder == Qt::AscendingOrder);
    else
        m_sortColumn = -1;
    endResetModel();
}

QString ResultModel::binaryText(const ResultStore &store, int row, int column)
{
    constexpr int kShownBytes = 32;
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
    if (column < 0 || column >= m_store.columnCount())
        return false;
    const ResultStore::Column &info = m_store.column(column);
    return FieldKinds::isBinary(info.kind) || info.storage == ResultStore::Storage::Bytes;
}

void ResultModel::appendRows(ResultStore rows)
{
    if (m_store.columnCount() == 0 || m_sortColumn >= 0) {
        ResultStore all = std::move(m_store);
        all.append(std::move(rows));
        setStore(std::move(all));
        return;
    }
    if (rows.rowCount() == 0)
        return;
    const int first = m_store.rowCount();
    beginInsertRows(QModelIndex(), first, first + rows.rowCount() - 1);
    m_store.append(std::move(rows));
    endInsertRows();
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        rowsBefore.push_back(storeRow(index.row()));

    if (column >= 0 && column < m_store.columnCount()) {
        m_order = m_store.sortedRows(column, order == Qt::AscendingOrder);
        m_sortColumn = column;
        m_sortOrder = order;
    } else {
        m_order.clear();
        m_sortColumn = -1;
        m_sortOrder = Qt::AscendingOrder;
    }

    if (!before.isEmpty()) {
        std::vector<int> position(m_order.size());
        for (size_t i = 0; i < m_order.size(); ++i)
            position[size_t(m_order[i])] = int(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int stored = rowsBefore[size_t(i)];
            after.append(
                index(m_order.empty() ? stored : position[size_t(stored)], before.at(i).column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_store.rowCount();
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_store.columnCount();
}

bool ResultModel::isNumberCell(int row, int column) const
{
    const ResultStore::Column &info = m_store.column(column);
    const ResultStore::Storage storage = m_store.storageAt(row, column);
    if (storage == ResultStore::Storage::Integer || storage == ResultStore::Storage::Real)
        return true;
    // Exact numbers (NUMERIC, DECIMAL), and the numbers of a numeric column that also holds
    // texts.
    if (m_store.isNull(row, column)
        || !(storage == ResultStore::Storage::Decimal
             || (storage == ResultStore::Storage::Text && FieldKinds::isNumeric(info.kind))))
        return false;
    bool number = false;
    m_store.text(row, column).toDouble(&number);
    return number;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_store.rowCount()
        || index.column() >= m_store.columnCount())
        return {};
    const int row = storeRow(index.row());
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        if (m_store.isNull(row, c))
            return QString();
        if (showsBlobMarker(c))
            return binaryText(m_store, row, c);
        const QString text = m_store.text(row, c);
        return text.size() > DisplayLimit ? text.left(DisplayLimit) : text;
    }
    case Qt::EditRole:
        return m_store.text(row, c);
    case NullRole:
        return m_store.isNull(row, c);
    case MarkerRole:
        return int(m_store.isNull(row, c) ? Marker::Null : Marker::None);
    case BytesRole:
        return m_store.bytes(row, c);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (isNumberCell(row, c) ? Qt::AlignRight : Qt::AlignLeft));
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
    return section + 1;
}

Qt::ItemFlags ResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
