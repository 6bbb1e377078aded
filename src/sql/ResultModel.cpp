#include "sql/ResultModel.h"
#include "connections/FieldKinds.h"

ResultModel::ResultModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void ResultModel::setStore(ResultStore store)
{
    beginResetModel();
    m_store = std::move(store);
    endResetModel();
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

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_store.rowCount();
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_store.columnCount();
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_store.rowCount()
        || index.column() >= m_store.columnCount())
        return {};
    const int row = index.row();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        if (m_store.isNull(row, c))
            return QString();
        if (showsBlobMarker(c))
            return QStringLiteral("(BLOB)");
        const QString text = m_store.text(row, c);
        return text.size() > DisplayLimit ? text.left(DisplayLimit) : text;
    }
    case Qt::EditRole:
        return m_store.text(row, c);
    case NullRole:
        return m_store.isNull(row, c);
    case MarkerRole:
        if (m_store.isNull(row, c))
            return int(Marker::Null);
        return int(showsBlobMarker(c) ? Marker::Blob : Marker::None);
    case BytesRole:
        return m_store.bytes(row, c);
    case Qt::TextAlignmentRole: {
        const ResultStore::Storage storage = m_store.column(c).storage;
        if (storage == ResultStore::Storage::Integer || storage == ResultStore::Storage::Real)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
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
