#pragma once
#include "sql/ResultStore.h"
#include <QAbstractTableModel>

// A read-only table over one query result. The rows stay in the ResultStore, column by column;
// the model only answers what a view asks for, so a result of a million rows costs no more
// than its store and a view over it opens at once (give the view uniform row heights).
//
// Roles:
//   Qt::DisplayRole   the cell's text as a grid shows it: empty for NULL, "(BLOB)" for a value
//                     held as bytes, other texts cut at DisplayLimit characters
//   Qt::EditRole      the cell's whole text (what "Copy text" copies)
//   NullRole          bool, the cell is NULL
//   MarkerRole        Marker: the icon a grid paints over the cell instead of its text
//   BytesRole         QByteArray, the cell's value as bytes (what the BLOB viewer shows)
// Horizontal header: the column names; vertical header: the record number, counted from 1.
class ResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role { NullRole = Qt::UserRole + 1, MarkerRole, BytesRole };
    enum class Marker { None = 0, Null = 1, Blob = 2 };
    static constexpr int DisplayLimit = 4096;

    explicit ResultModel(QObject *parent = nullptr);

    // Replaces the rows shown; views are reset.
    void setStore(ResultStore store);
    const ResultStore &store() const { return m_store; }

    // A BLOB field for the viewer: a large object (binary or character) or a field whose values
    // are bytes.
    bool isBlobField(int column) const;
    // The fields whose non-NULL cells show the BLOB marker: binary large objects, variable and
    // fixed length binary fields, and any column the database answered with bytes. Character
    // large objects (memo, CLOB, SQLite TEXT) keep their text.
    bool showsBlobMarker(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    ResultStore m_store;
};
