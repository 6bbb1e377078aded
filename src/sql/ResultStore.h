#pragma once
#include "connections/FieldKind.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

// The rows of one query result, kept column by column: integers and reals as 8-byte values,
// texts and bytes as one byte arena per column with 4-byte end offsets, and one null bit per
// cell. A result of a million rows fills it with one forward read and holds it in about the
// size of the data itself.
//
// Rows are appended cell by cell, left to right: beginRow(), then one put*() per column.
class ResultStore
{
public:
    enum class Storage : quint8 { Integer, Real, Text, Bytes };

    struct Column
    {
        QString name;
        FieldKind kind = FieldKind::Unknown;
        int size = 0;
        Storage storage = Storage::Text;
    };

    ResultStore() = default;
    // A column's storage follows its kind: integers, reals, bytes for binary kinds, text
    // otherwise. A value of another kind arriving later turns an integer or real column into
    // a text column.
    void addColumn(const QString &name, FieldKind kind, int size = 0);
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    const Column &column(int c) const { return m_columns[size_t(c)].info; }
    int columnIndex(const QString &name) const; // -1 when absent; names compare without case

    void reserve(int rows);
    void beginRow();
    void putNull(int c);
    void putInteger(int c, qint64 v);
    void putReal(int c, double v);
    void putText(int c, const char *utf8, int length);
    void putText(int c, const QString &text);
    void putBytes(int c, const char *data, int length);
    // Puts a value of any type the database layer answers.
    void putVariant(int c, const QVariant &v);

    // The rows held, moved into a store of the same columns; this store keeps its columns and
    // holds no rows afterwards. A loading thread hands its rows on this way, chunk by chunk.
    ResultStore takeRows();
    // Appends the rows of `more`, a store of the same columns (as takeRows() makes it). A
    // column whose values arrived as another kind becomes real or text as putVariant would
    // have made it.
    void append(ResultStore &&more);

    bool isNull(int row, int c) const;
    QVariant value(int row, int c) const;
    // The text shown in a grid cell: empty for NULL, numbers in the C locale's shortest form.
    QString text(int row, int c) const;
    QByteArray bytes(int row, int c) const;
    // The size of bytes(row, c), without copying the value.
    qint64 byteSize(int row, int c) const;

    // Row numbers in the order of column `c` (NULLs first when ascending); a stable sort.
    // Numbers compare as numbers, texts and bytes by their bytes (texts in code point order);
    // in a numeric column that also holds texts the numbers come before the texts.
    std::vector<int> sortedRows(int c, bool ascending) const;

    // Bytes held, for measurement.
    size_t memoryUsed() const;

private:
    struct ColumnData
    {
        Column info;
        std::vector<qint64> numbers; // Integer, Real (bit pattern)
        std::vector<quint32> ends;   // Text, Bytes: end offset into arena
        QByteArray arena;
        std::vector<quint64> nulls; // one bit per row
    };
    void markNull(ColumnData &col, bool isNull);
    void convertToText(ColumnData &col);
    void appendArena(ColumnData &col, const char *data, int length);
    QByteArray cellBytes(const ColumnData &col, int row) const;

    std::vector<ColumnData> m_columns;
    int m_rows = 0;
};
