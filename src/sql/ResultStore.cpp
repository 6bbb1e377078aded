#include "sql/ResultStore.h"
#include "connections/FieldKinds.h"
#include "support/Errors.h"

#include <QDateTime>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {
ResultStore::Storage storageFor(FieldKind kind)
{
    switch (kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::AutoInc:
    case FieldKind::LargeInt:
    case FieldKind::Boolean:
        return ResultStore::Storage::Integer;
    case FieldKind::Float:
    case FieldKind::Currency:
        return ResultStore::Storage::Real;
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
    case FieldKind::Blob:
    case FieldKind::Graphic:
    case FieldKind::TypedBinary:
    case FieldKind::OraBlob:
    case FieldKind::ParadoxOle:
    case FieldKind::DBaseOle:
        return ResultStore::Storage::Bytes;
    default:
        return ResultStore::Storage::Text;
    }
}

double realOf(qint64 bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

qint64 bitsOf(double d)
{
    qint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

QString realText(double d)
{
    return QString::number(d, 'g', 15);
}
} // namespace

void ResultStore::addColumn(const QString &name, FieldKind kind, int size)
{
    ColumnData col;
    col.info = Column{name, kind, size, storageFor(kind)};
    m_columns.push_back(std::move(col));
}

int ResultStore::columnIndex(const QString &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (QString::compare(m_columns[i].info.name, name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void ResultStore::reserve(int rows)
{
    for (ColumnData &col : m_columns) {
        if (col.info.storage == Storage::Integer || col.info.storage == Storage::Real)
            col.numbers.reserve(size_t(rows));
        else
            col.ends.reserve(size_t(rows));
        col.nulls.reserve(size_t(rows) / 64 + 1);
    }
}

ResultStore ResultStore::takeRows()
{
    ResultStore rows;
    rows.m_columns.reserve(m_columns.size());
    for (ColumnData &col : m_columns) {
        ColumnData taken;
        taken.info = col.info;
        taken.numbers.swap(col.numbers);
        taken.ends.swap(col.ends);
        taken.arena.swap(col.arena);
        taken.nulls.swap(col.nulls);
        rows.m_columns.push_back(std::move(taken));
    }
    rows.m_rows = m_rows;
    m_rows = 0;
    return rows;
}

void ResultStore::append(ResultStore &&more)
{
    if (m_columns.empty() && m_rows == 0) {
        *this = std::move(more);
        return;
    }
    const size_t base = size_t(m_rows);
    for (size_t c = 0; c < m_columns.size() && c < more.m_columns.size(); ++c) {
        ColumnData &a = m_columns[c];
        ColumnData &b = more.m_columns[c];
        const auto numeric = [](const ColumnData &col) {
            return col.info.storage == Storage::Integer || col.info.storage == Storage::Real;
        };
        if (numeric(a) && numeric(b) && a.info.storage != b.info.storage) {
            ColumnData &whole = a.info.storage == Storage::Integer ? a : b;
            for (qint64 &n : whole.numbers)
                n = bitsOf(double(n));
            whole.info.storage = Storage::Real;
        } else if (numeric(a) != numeric(b)) {
            convertToText(numeric(a) ? a : b);
        }
        if (!numeric(a) && a.info.storage != b.info.storage)
            a.info.storage = b.info.storage = Storage::Bytes;
        if (numeric(a)) {
            a.numbers.insert(a.numbers.end(), b.numbers.begin(), b.numbers.end());
        } else {
            const quint64 offset = quint64(a.arena.size());
            if (offset + quint64(b.arena.size()) > std::numeric_limits<quint32>::max())
                throw AppError(
                    QStringLiteral("The result is too large to be shown: the column \"%1\" holds "
                                   "more than 4 GB of text")
                        .arg(a.info.name));
            a.arena.append(b.arena);
            a.ends.reserve(a.ends.size() + b.ends.size());
            for (quint32 end : b.ends)
                a.ends.push_back(quint32(offset + end));
        }
        const size_t total = base + size_t(more.m_rows);
        if (a.nulls.size() < total / 64 + 1)
            a.nulls.resize(total / 64 + 1, 0);
        for (size_t w = 0; w < b.nulls.size(); ++w) {
            quint64 bits = b.nulls[w];
            while (bits) {
                const int bit = std::countr_zero(bits);
                bits &= bits - 1;
                const size_t row = base + w * 64 + size_t(bit);
                a.nulls[row / 64] |= quint64(1) << (row % 64);
            }
        }
    }
    m_rows += more.m_rows;
    more = ResultStore();
}

void ResultStore::beginRow()
{
    ++m_rows;
}

void ResultStore::markNull(ColumnData &col, bool isNull)
{
    const size_t row = size_t(m_rows - 1);
    if (col.nulls.size() <= row / 64)
        col.nulls.resize(row / 64 + 1, 0);
    if (isNull)
        col.nulls[row / 64] |= quint64(1) << (row % 64);
}

void ResultStore::appendArena(ColumnData &col, const char *data, int length)
{
    if (quint64(col.arena.size()) + quint64(length) > std::numeric_limits<quint32>::max())
        throw AppError(
            QStringLiteral("The result is too large to be shown: the column \"%1\" holds "
                           "more than 4 GB of text")
                .arg(col.info.name));
    col.arena.append(data, length);
    col.ends.push_back(quint32(col.arena.size()));
}

void ResultStore::convertToText(ColumnData &col)
{
    const bool real = col.info.storage == Storage::Real;
    std::vector<qint64> numbers;
    numbers.swap(col.numbers);
    col.info.storage = Storage::Text;
    col.ends.reserve(numbers.capacity());
    for (size_t row = 0; row < numbers.size(); ++row) {
        const bool null = row / 64 < col.nulls.size() && (col.nulls[row / 64] >> (row % 64)) & 1;
        const QByteArray text
            = null ? QByteArray()
                   : (real ? realText(realOf(numbers[row])) : QString::number(numbers[row]))
                         .toUtf8();
        appendArena(col, text.constData(), int(text.size()));
    }
}

void ResultStore::putNull(int c)
{
    ColumnData &col = m_columns[size_t(c)];
    markNull(col, true);
    if (col.info.storage == Storage::Integer || col.info.storage == Storage::Real)
        col.numbers.push_back(0);
    else
        col.ends.push_back(quint32(col.arena.size()));
}

void ResultStore::putInteger(int c, qint64 v)
{
    ColumnData &col = m_columns[size_t(c)];
    markNull(col, false);
    switch (col.info.storage) {
    case Storage::Integer:
        col.numbers.push_back(v);
        break;
    case Storage::Real:
        col.numbers.push_back(bitsOf(double(v)));
        break;
    case Storage::Text:
    case Storage::Bytes: {
        const QByteArray t = QByteArray::number(v);
        appendArena(col, t.constData(), int(t.size()));
        break;
    }
    }
}

void ResultStore::putReal(int c, double v)
{
    ColumnData &col = m_columns[size_t(c)];
    markNull(col, false);
    switch (col.info.storage) {
    case Storage::Real:
        col.numbers.push_back(bitsOf(v));
        break;
    case Storage::Integer: {
        // A whole number in an integer column stays there; anything else makes it a real column.
        const qint64 whole = qint64(v);
        if (double(whole) == v) {
            col.numbers.push_back(whole);
            break;
        }
        for (qint64 &n : col.numbers)
            n = bitsOf(double(n));
        col.info.storage = Storage::Real;
        col.numbers.push_back(bitsOf(v));
        break;
    }
    case Storage::Text:
    case Storage::Bytes: {
        const QByteArray t = realText(v).toUtf8();
        appendArena(col, t.constData(), int(t.size()));
        break;
    }
    }
}

void ResultStore::putText(int c, const char *utf8, int length)
{
    ColumnData &col = m_columns[size_t(c)];
    if (col.info.storage == Storage::Integer || col.info.storage == Storage::Real)
        convertToText(col);
    markNull(col, false);
    appendArena(col, utf8, length);
}

void ResultStore::putText(int c, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    putText(c, utf8.constData(), int(utf8.size()));
}

void ResultStore::putBytes(int c, const char *data, int length)
{
    ColumnData &col = m_columns[size_t(c)];
    if (col.info.storage == Storage::Integer || col.info.storage == Storage::Real) {
        convertToText(col);
        col.info.storage = Storage::Bytes;
    }
    markNull(col, false);
    appendArena(col, data, length);
}

void ResultStore::putVariant(int c, const QVariant &v)
{
    if (v.isNull() || !v.isValid()) {
        putNull(c);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
        putInteger(c, v.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            putInteger(c, qint64(v.toULongLong()));
        else
            putText(c, v.toString());
        return;
    case QMetaType::Bool:
        putInteger(c, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        putReal(c, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        if (m_columns[size_t(c)].info.storage == Storage::Bytes)
            putBytes(c, b.constData(), int(b.size()));
        else
            putText(c, b.constData(), int(b.size()));
        return;
    }
    case QMetaType::QDateTime:
        putText(c, v.toDateTime().toString(Qt::ISODateWithMs).replace('T', ' '));
        return;
    case QMetaType::QDate:
        putText(c, v.toDate().toString(Qt::ISODate));
        return;
    case QMetaType::QTime:
        putText(c, v.toTime().toString(Qt::ISODateWithMs));
        return;
    default:
        putText(c, v.toString());
        return;
    }
}

bool ResultStore::isNull(int row, int c) const
{
    const ColumnData &col = m_columns[size_t(c)];
    const size_t r = size_t(row);
    return r / 64 < col.nulls.size() && ((col.nulls[r / 64] >> (r % 64)) & 1);
}

QByteArray ResultStore::cellBytes(const ColumnData &col, int row) const
{
    const quint32 end = col.ends[size_t(row)];
    const quint32 begin = row == 0 ? 0 : col.ends[size_t(row) - 1];
    return QByteArray::fromRawData(col.arena.constData() + begin, qsizetype(end - begin));
}

QVariant ResultStore::value(int row, int c) const
{
    if (isNull(row, c))
        return QVariant();
    const ColumnData &col = m_columns[size_t(c)];
    switch (col.info.storage) {
    case Storage::Integer:
        return QVariant(col.numbers[size_t(row)]);
    case Storage::Real:
        return QVariant(realOf(col.numbers[size_t(row)]));
    case Storage::Text:
        return QString::fromUtf8(cellBytes(col, row));
    case Storage::Bytes:
        return QByteArray(cellBytes(col, row));
    }
    return {};
}

QString ResultStore::text(int row, int c) const
{
    if (isNull(row, c))
        return {};
    const ColumnData &col = m_columns[size_t(c)];
    switch (col.info.storage) {
    case Storage::Integer:
        return QString::number(col.numbers[size_t(row)]);
    case Storage::Real:
        return realText(realOf(col.numbers[size_t(row)]));
    case Storage::Text:
    case Storage::Bytes:
        return QString::fromUtf8(cellBytes(col, row));
    }
    return {};
}

QByteArray ResultStore::bytes(int row, int c) const
{
    if (isNull(row, c))
        return {};
    const ColumnData &col = m_columns[size_t(c)];
    if (col.info.storage == Storage::Text || col.info.storage == Storage::Bytes)
        return QByteArray(cellBytes(col, row));
    return text(row, c).toUtf8();
}

qint64 ResultStore::byteSize(int row, int c) const
{
    if (isNull(row, c))
        return 0;
    const ColumnData &col = m_columns[size_t(c)];
    if (col.info.storage == Storage::Text || col.info.storage == Storage::Bytes) {
        const quint32 end = col.ends[size_t(row)];
        const quint32 begin = row == 0 ? 0 : col.ends[size_t(row) - 1];
        return qint64(end - begin);
    }
    return text(row, c).toUtf8().size();
}

std::vector<int> ResultStore::sortedRows(int c, bool ascending) const
{
    std::vector<int> order(static_cast<size_t>(m_rows));
    for (int i = 0; i < m_rows; ++i)
        order[size_t(i)] = i;
    const ColumnData &col = m_columns[size_t(c)];

    // A numeric column turned into text by a value that is no number keeps ordering its numbers
    // as numbers, before the texts. Numbers are read once, not at each comparison.
    std::vector<double> numbers;
    std::vector<bool> isNumber;
    const bool numericText
        = col.info.storage == Storage::Text && FieldKinds::isNumeric(col.info.kind);
    if (numericText) {
        numbers.resize(size_t(m_rows));
        isNumber.resize(size_t(m_rows));
        for (int r = 0; r < m_rows; ++r) {
            if (isNull(r, c))
                continue;
            bool ok = false;
            numbers[size_t(r)] = cellBytes(col, r).toDouble(&ok);
            isNumber[size_t(r)] = ok;
        }
    }
    // UTF-8 bytes compare in code point order.
    const auto bytesLess = [&](int a, int b) {
        const QByteArray x = cellBytes(col, a), y = cellBytes(col, b);
        const int n = int(std::min(x.size(), y.size()));
        const int cmp = n == 0 ? 0 : std::memcmp(x.constData(), y.constData(), size_t(n));
        return cmp < 0 || (cmp == 0 && x.size() < y.size());
    };
    auto less = [&](int a, int b) {
        const bool na = isNull(a, c), nb = isNull(b, c);
        if (na || nb)
            return na && !nb;
        switch (col.info.storage) {
        case Storage::Integer:
            return col.numbers[size_t(a)] < col.numbers[size_t(b)];
        case Storage::Real:
            return realOf(col.numbers[size_t(a)]) < realOf(col.numbers[size_t(b)]);
        case Storage::Text:
            if (numericText) {
                const bool xa = isNumber[size_t(a)], xb = isNumber[size_t(b)];
                if (xa && xb)
                    return numbers[size_t(a)] < numbers[size_t(b)];
                if (xa || xb)
                    return xa;
            }
            return bytesLess(a, b);
        case Storage::Bytes:
            return bytesLess(a, b);
        }
        return false;
    };
    if (ascending)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    return order;
}

size_t ResultStore::memoryUsed() const
{
    size_t total = 0;
    for (const ColumnData &col : m_columns)
        total += col.numbers.capacity() * 8 + col.ends.capacity() * 4 + size_t(col.arena.capacity())
                 + col.nulls.capacity() * 8;
    return total;
}
