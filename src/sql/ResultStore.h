#pragma once
#include "connections/FieldKind.h"
#include "sql/BinaryText.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <string>
#include <vector>

// The rows of one query result, kept column by column: integers and reals as 8-byte values,
// texts, exact decimals and bytes as one byte arena per column (each value after its length),
// and one null bit per cell. A result of a million rows fills it with one forward read and holds it
// in about the size of the data itself.
//
// Rows are held in segments of at most SegmentRows rows. Appending the rows of another store
// moves its segments over without copying them, so a window that receives a large result in
// chunks never copies what it already holds, and no vector grows past the size of a segment.
//
// Rows are appended cell by cell, left to right: beginRow(), then one put*() per column.
class ResultStore
{
public:
    // Decimal: exact decimal numbers (NUMERIC, DECIMAL) held as the database wrote them.
    enum class Storage : quint8 { Integer, Real, Text, Bytes, Decimal };
    static constexpr int SegmentRows = 1 << 16;

    struct Column
    {
        QString name;
        FieldKind kind = FieldKind::Unknown;
        int size = 0;
        // How the column's values are held: the widest form any of them needed (an integer
        // column that received a real is Real; one that received a text is Text).
        Storage storage = Storage::Text;
    };

    ResultStore() = default;
    // A column's storage follows its kind: integers, reals, decimals for exact numeric kinds,
    // bytes for binary kinds, text otherwise. A value of another kind arriving later turns an
    // integer or real column into a real, decimal or text column.
    void addColumn(const QString &name, FieldKind kind, int size = 0);
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    const Column &column(int c) const { return m_columns[size_t(c)]; }
    int columnIndex(const QString &name) const; // -1 when absent; names compare without case

    void beginRow();
    void putNull(int c);
    void putInteger(int c, qint64 v);
    void putReal(int c, double v);
    void putText(int c, const char *utf8, int length);
    void putText(int c, const QString &text);
    // An exact decimal number in its text form ("-12.500"); in a column that is no decimal
    // column the value is held as text.
    void putDecimal(int c, const QString &text);
    void putBytes(int c, const char *data, int length);
    // Puts a value of any type the database layer answers. A text in a column of an exact
    // numeric kind is held as a decimal.
    void putVariant(int c, const QVariant &v);

    // The rows held, moved into a store of the same columns; this store keeps its columns and
    // holds no rows afterwards. A loading thread hands its rows on this way, chunk by chunk.
    ResultStore takeRows();
    // Forgets the rows held but keeps the memory of the first segment for the rows put next:
    // a reader that reads chunk after chunk into one store allocates once.
    void clearRows();
    // Appends the rows of `more`, a store of the same columns (as takeRows() makes it), without
    // copying them. A column whose values arrived as another kind widens as putVariant would
    // have made it.
    void append(ResultStore &&more);

    bool isNull(int row, int c) const;
    // How this cell's value is held (within one column it may differ from segment to segment).
    Storage storageAt(int row, int c) const;
    // Integers as qint64, reals as double, decimals and texts as QString, bytes as QByteArray.
    QVariant value(int row, int c) const;
    // The text shown for a cell: empty for NULL, decimals as held, reals in the shortest form
    // that reads back to the same double (see formatReal).
    QString text(int row, int c) const;
    QByteArray bytes(int row, int c) const;
    // The size of bytes(row, c), without copying the value.
    qint64 byteSize(int row, int c) const;

    // Row numbers in the order of column `c` (NULLs first when ascending); a stable sort.
    // Numbers compare as numbers (decimals exactly), texts and bytes by their bytes (texts in
    // code point order); in a numeric column that also holds texts the numbers come before the
    // texts.
    std::vector<int> sortedRows(int c, bool ascending) const;

    // At most the first `limit` bytes of bytes(row, c).
    QByteArray bytesStart(int row, int c, qsizetype limit) const;

    // How the database's own clients write this result's binary values; kept by takeRows().
    BinaryText::Style binaryStyle() const { return m_binary; }
    void setBinaryStyle(BinaryText::Style style) { m_binary = style; }

    // Bytes held, for measurement.
    size_t memoryUsed() const;

    // A double as text: the shortest digits that read back to the same double, without an
    // exponent from 1e-7 up to 1e21 and with one beyond; "NaN", "Infinity", "-Infinity".
    static void formatReal(std::string &out, double d);
    static QString realText(double d);

private:
    struct Cells
    {
        Storage storage = Storage::Text;
        std::vector<qint64> numbers; // Integer, Real (bit pattern)
        // A full segment's integers when every one fits in 32 bits, or its reals as float bits
        // when a float holds every one exactly; `numbers` is then empty.
        std::vector<qint32> narrow;
        // Text, Bytes, Decimal: each value as its length (seven bits a byte) and its bytes, and
        // the offset of every 16th value.
        QByteArray arena;
        std::vector<quint32> marks;
        int count = 0;              // values in the arena
        std::vector<quint64> nulls; // one bit per row
    };
    struct Segment
    {
        int first = 0; // the store row of the segment's first row
        int rows = 0;
        std::vector<Cells> columns;
    };
    struct Cell
    {
        const Cells *cells;
        int row; // within the segment
    };

    Cell locate(int row, int c) const;
    Cells &current(int c);
    void startSegment();
    static void squeeze(Segment &segment);
    static bool nullAt(const Cells &cells, int row);
    // An integer, or a real's bit pattern, whichever form the cells hold it in.
    static qint64 numberAt(const Cells &cells, int row);
    static void markNull(Cells &cells, int row, bool isNull);
    static bool numeric(Storage s) { return s == Storage::Integer || s == Storage::Real; }
    void widen(int c, Storage to);
    void toText(Cells &cells, Storage to, int column);
    void appendArena(Cells &cells, const char *data, int length, int column);
    static QByteArray cellBytes(const Cells &cells, int row);
    static QByteArray numberText(const Cells &cells, int row);
    void copyRowsInto(Segment &to, const Segment &from);

    std::vector<Column> m_columns;
    std::vector<Segment> m_segments;
    int m_rows = 0;
    BinaryText::Style m_binary = BinaryText::Style::Hex;
};
