/*
 * Holds a query result column by column, cut into segments of at most SegmentRows rows, where each
 * column of a segment has a storage form of its own. A row goes in by beginRow and then exactly
 * one put call for each column; a missing or doubled put would shift the later cells of that
 * column. When a value does not fit the segment's form, the put functions convert the cells
 * already there and widen the column's storage, while earlier segments stay as they are. Numbers
 * lie in plain arrays, and texts, decimals and bytes lie one after another in an arena. Readers
 * first locate the segment of a row, then read the cell in that segment's form.
 */
#include "sql/ResultStore.h"
#include "connections/FieldKinds.h"
#include "sql/ValueText.h"
#include "support/Errors.h"

#include <QDateTime>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Segments smaller than this are copied onto the end of the segment before them when rows are
// appended, so a result that trickles in does not end up as thousands of tiny segments.
constexpr int kSmallSegmentRows = 1024;
// Texts are found from a mark every this many values, over the lengths between.
constexpr int kMarkEvery = 16;

// The form a column starts in, from its declared kind; values put later may widen it. Kinds not
// listed are held as text.
ResultStore::Storage storageFor(FieldKind kind)
{
    switch (kind) {
    // A column of no known type (an expression of SQLite) holds its values as they come: as
    // numbers while they are numbers, widening to text when a text arrives.
    case FieldKind::Unknown:
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::AutoInc:
    case FieldKind::LargeInt:
        return ResultStore::Storage::Integer;
    case FieldKind::Float:
    case FieldKind::Currency:
        return ResultStore::Storage::Real;
    case FieldKind::BCD:
    case FieldKind::FMTBcd:
        return ResultStore::Storage::Decimal;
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

// The storage that holds the values of both.
ResultStore::Storage wider(ResultStore::Storage a, ResultStore::Storage b)
{
    using S = ResultStore::Storage;
    // Bytes win over text, text over decimal, and decimal over both number forms. Only Integer
    // with Real reaches the last line, so Integer with Decimal gives Decimal.
    if (a == b)
        return a;
    if (a == S::Bytes || b == S::Bytes)
        return S::Bytes;
    if (a == S::Text || b == S::Text)
        return S::Text;
    if (a == S::Decimal || b == S::Decimal)
        return S::Decimal;
    return S::Real;
}

// Reals share the qint64 array with integers as their bit pattern. Copying the bits keeps every
// double as it was, NaN included, where a numeric cast would change the value.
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

// A number written in decimal ("-12.50", "1e-7", ".5") as sign, digits and exponent: the value
// is 0.<digits> * 10^exponent with no leading or trailing zero digit. Texts that are no such
// number (blanks, "NaN", "Infinity") are not numbers and order after them.
struct DecimalKey
{
    // Stays false for a text that is no number, and for NULL rows, whose keys are never parsed.
    bool number = false;
    bool negative = false;
    int exponent = 0;
    quint32 offset = 0; // digits in the shared digit buffer
    quint32 length = 0; // 0 for zero
};

// Appends the significant digits to the shared buffer `digits` and answers a key that refers to
// them by offset, so the buffer may grow while keys are made. "-12.50" stores "125" with exponent
// 2, that is -0.125 * 10^2; "1e-7" stores "1" with exponent -6.
DecimalKey parseDecimal(const char *p, qsizetype n, std::string &digits)
{
    DecimalKey key;
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    const size_t start = digits.size();
    long long point = 0;
    bool seenPoint = false, anyDigit = false, leading = true;
    for (; i < n; ++i) {
        const char ch = p[i];
        if (ch >= '0' && ch <= '9') {
            anyDigit = true;
            // Leading zeros are not stored, but each one after the point lowers the exponent:
            // "0.005" gives the digit 5 and exponent -2, that is 0.5 * 10^-2.
            if (leading && ch == '0') {
                if (seenPoint)
                    --point;
                continue;
            }
            leading = false;
            digits += ch;
            if (!seenPoint)
                ++point;
        } else if (ch == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    long long exponent = 0;
    if (anyDigit && i < n && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        bool minus = false;
        if (i < n && (p[i] == '-' || p[i] == '+'))
            minus = p[i++] == '-';
        bool expDigit = false;
        for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
            expDigit = true;
            // The exponent stops growing at nine digits, so a very long one cannot overflow; its
            // remaining digits are still consumed, and the text still counts as a number.
            if (exponent < 100000000)
                exponent = exponent * 10 + (p[i] - '0');
        }
        // An "e" with no digits after it, as in "1e", makes the whole text no number.
        if (!expDigit)
            anyDigit = false;
        if (minus)
            exponent = -exponent;
    }
    // The whole text has to be used up, so "12 kg" is refused. The digits it had added are taken
    // back out of the shared buffer.
    if (!anyDigit || i != n) {
        digits.resize(start);
        return key;
    }
    // Without trailing zeros "1.5" and "1.50" get the same key and compare as equal. For 100 the
    // digit 1 is left, and the exponent 3 keeps the size.
    while (digits.size() > start && digits.back() == '0')
        digits.pop_back();
    key.number = true;
    key.offset = quint32(start);
    key.length = quint32(digits.size() - start);
    // Zero has no digits left and carries no sign, so "-0" equals "0".
    key.negative = negative && key.length > 0;
    key.exponent
        = key.length == 0 ? 0 : int(std::clamp(point + exponent, -2000000000LL, 2000000000LL));
    return key;
}

// -1, 0 or 1 as a is less than, equal to or greater than b; both are numbers.
int compareDecimal(const DecimalKey &a, const DecimalKey &b, const std::string &digits)
{
    const int signA = a.length == 0 ? 0 : (a.negative ? -1 : 1);
    const int signB = b.length == 0 ? 0 : (b.negative ? -1 : 1);
    if (signA != signB)
        return signA < signB ? -1 : 1;
    if (signA == 0)
        return 0;
    int magnitude = 0;
    // The first stored digit is never zero, so the larger exponent is the larger magnitude
    // whatever the digits are.
    if (a.exponent != b.exponent) {
        magnitude = a.exponent < b.exponent ? -1 : 1;
    } else {
        // With equal exponents the digits compare as fractions, from the left: "125" is below
        // "13", as 0.125 is below 0.13, and a shorter run that begins the longer one is the
        // smaller.
        const int cmp = digits.compare(a.offset, a.length, digits, b.offset, b.length);
        magnitude = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
    }
    // Among negative numbers the larger magnitude is the smaller value.
    return signA < 0 ? -magnitude : magnitude;
}
} // namespace

// Appends the shortest digits that read back as the same double, which is what to_chars gives
// without a precision.
void ResultStore::formatReal(std::string &out, double d)
{
    if (std::isnan(d)) {
        out += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out += d < 0 ? "-Infinity" : "Infinity";
        return;
    }
    char buffer[64];
    const double magnitude = std::fabs(d);
    // Plain notation covers ordinary sizes, with 0.5 as "0.5", and 1e21 becomes "1e+21". Zero is
    // named on its own because it lies below 1e-7 and would otherwise be written with an exponent.
    // These limits also keep the plain form well inside the buffer.
    const auto format = magnitude == 0 || (magnitude >= 1e-7 && magnitude < 1e21)
                            ? std::chars_format::fixed
                            : std::chars_format::scientific;
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, d, format);
    out.append(buffer, done.ptr);
}

QString ResultStore::realText(double d)
{
    std::string text;
    formatReal(text, d);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Rows already held get NULL in the new column, so that every column of a segment keeps one cell
// for each row.
void ResultStore::addColumn(const QString &name, FieldKind kind, int size)
{
    m_columns.push_back(Column{name, kind, size, storageFor(kind)});
    for (Segment &segment : m_segments) {
        Cells cells;
        cells.storage = m_columns.back().storage;
        for (int r = 0; r < segment.rows; ++r) {
            markNull(cells, r, true);
            // Even a NULL takes a place, a zero or an empty value, because cells are found by
            // their position.
            if (numeric(cells.storage))
                cells.numbers.push_back(0);
            else
                appendArena(cells, nullptr, 0, int(m_columns.size()) - 1);
        }
        segment.columns.push_back(std::move(cells));
    }
}

// Answers the first column of that name, ignoring case, or -1. With duplicate names the later ones
// can be reached by number only.
int ResultStore::columnIndex(const QString &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (QString::compare(m_columns[i].name, name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Packs a segment that is not expected to take more rows. It is not final: current() unpacks a
// column again when a row is put into it.
void ResultStore::squeeze(Segment &segment)
{
    for (Cells &cells : segment.columns) {
        // Integers that all fit in 32 bits are held in 4 bytes each.
        if (cells.storage == Storage::Integer && !cells.numbers.empty()
            && std::all_of(cells.numbers.begin(), cells.numbers.end(), [](qint64 n) {
                   return n >= std::numeric_limits<qint32>::min()
                          && n <= std::numeric_limits<qint32>::max();
               })) {
            cells.narrow.assign(cells.numbers.begin(), cells.numbers.end());
            // Swapping with an empty vector gives the memory back, which clear() would not do.
            std::vector<qint64>().swap(cells.numbers);
        }
        // Reals that a float holds exactly are held in 4 bytes each too (as float bits).
        if (cells.storage == Storage::Real && !cells.numbers.empty()
            && std::all_of(cells.numbers.begin(), cells.numbers.end(), [](qint64 bits) {
                   const double d = realOf(bits);
                   // One value that fails keeps the column's whole segment at 8 bytes a cell: 0.5
                   // survives the trip through float, 0.1 does not. The bound comes before the
                   // cast, so no value beyond the range of float is converted.
                   return std::isfinite(d) && std::fabs(d) <= 3.0e38 && double(float(d)) == d;
               })) {
            cells.narrow.reserve(cells.numbers.size());
            for (const qint64 bits : cells.numbers)
                cells.narrow.push_back(std::bit_cast<qint32>(float(realOf(bits))));
            std::vector<qint64>().swap(cells.numbers);
        }
        cells.narrow.shrink_to_fit();
        cells.numbers.shrink_to_fit();
        cells.marks.shrink_to_fit();
        cells.arena.squeeze();
        cells.nulls.shrink_to_fit();
    }
}

void ResultStore::startSegment()
{
    if (!m_segments.empty())
        squeeze(m_segments.back());
    Segment segment;
    // Must be read before beginRow counts the new row, since it is the store row of the segment's
    // first cell.
    segment.first = m_rows;
    segment.columns.resize(m_columns.size());
    // Cells start in the column's present form, so once a text has widened a column, new segments
    // hold text from their first row and need no conversion.
    for (size_t c = 0; c < m_columns.size(); ++c)
        segment.columns[c].storage = m_columns[c].storage;
    m_segments.push_back(std::move(segment));
}

// Drops the rows but keeps the columns and the first segment's buffers, so a store filled again
// and again does not allocate anew each time. The cells restart in the column's widened form, not
// in the one its kind would give.
void ResultStore::clearRows()
{
    if (m_segments.size() > 1)
        m_segments.resize(1);
    if (!m_segments.empty()) {
        Segment &segment = m_segments.front();
        segment.first = 0;
        segment.rows = 0;
        for (size_t c = 0; c < segment.columns.size(); ++c) {
            Cells &cells = segment.columns[c];
            cells.storage = m_columns[c].storage;
            cells.numbers.clear();
            cells.narrow.clear();
            cells.arena.resize(0); // keeps its capacity
            cells.marks.clear();
            cells.count = 0;
            cells.nulls.clear();
        }
    }
    m_rows = 0;
}

// Hands over all rows in a store with the same columns and leaves this one empty but ready for
// more; the next beginRow opens a fresh segment.
ResultStore ResultStore::takeRows()
{
    ResultStore rows;
    rows.m_columns = m_columns;
    rows.m_binary = m_binary;
    if (!m_segments.empty())
        squeeze(m_segments.back());
    rows.m_segments = std::move(m_segments);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    m_segments.clear();
    rows.m_rows = m_rows;
    m_rows = 0;
    return rows;
}

void ResultStore::append(ResultStore &&more)
{
    // A store without columns takes over the other one whole, columns and binary style included.
    if (m_columns.empty() && m_rows == 0) {
        *this = std::move(more);
        return;
    }
    if (more.m_rows == 0) {
        more = ResultStore();
        return;
    }
    // Checked before anything is changed, so on a mismatch both stores keep their rows.
    if (more.m_columns.size() != m_columns.size())
        throw AppError(QStringLiteral("The rows received do not have the result's columns"));
    // Only the column's form is widened here. Segments moved in below keep their own, which is why
    // readers ask the segment and not the column.
    for (size_t c = 0; c < m_columns.size(); ++c)
        widen(int(c), more.m_columns[c].storage);
    for (Segment &segment : more.m_segments) {
        if (segment.rows == 0)
            continue;
        // A small segment is merged only when the last one has room for all of it, so it is never
        // split. Chunks of 256 rows thus collect in one segment until the next would exceed
        // SegmentRows.
        if (!m_segments.empty() && segment.rows < kSmallSegmentRows
            && m_segments.back().rows + segment.rows <= SegmentRows) {
            copyRowsInto(m_segments.back(), segment);
            m_rows += segment.rows;
            continue;
        }
        // Renumbered to follow the rows held, since locate() searches by `first` and needs the
        // segments in rising order without gaps.
        segment.first = m_rows;
        m_rows += segment.rows;
        m_segments.push_back(std::move(segment));
    }
    more = ResultStore();
}

void ResultStore::copyRowsInto(Segment &to, const Segment &from)
{
    // Through the putting rules, so that the cells' forms combine as they do when rows are put.
    std::vector<Segment> saved;
    // The put functions write to the last segment of m_segments, so the target stands there alone
    // for the time of the copy, and the real list is swapped back afterwards.
    saved.swap(m_segments);
    const int savedRows = m_rows;
    m_segments.push_back(std::move(to));
    for (int r = 0; r < from.rows; ++r) {
        // Counted by hand, because beginRow could open another segment and would raise m_rows,
        // which append() does itself.
        ++m_segments.back().rows;
        for (size_t c = 0; c < from.columns.size(); ++c) {
            const Cells &cells = from.columns[c];
            const int col = int(c);
            if (nullAt(cells, r)) {
                putNull(col);
                continue;
            }
            switch (cells.storage) {
            case Storage::Integer:
                putInteger(col, numberAt(cells, r));
                break;
            case Storage::Real:
                putReal(col, realOf(numberAt(cells, r)));
                break;
            case Storage::Text: {
                // These bytes are a view into `from`, not into the arena being extended, so they
                // stay valid while the put appends.
                const QByteArray b = cellBytes(cells, r);
                putText(col, b.constData(), int(b.size()));
                break;
            }
            case Storage::Decimal: {
                const QByteArray b = cellBytes(cells, r);
                putDecimal(col, QString::fromUtf8(b));
                break;
            }
            case Storage::Bytes: {
                const QByteArray b = cellBytes(cells, r);
                putBytes(col, b.constData(), int(b.size()));
                break;
            }
            }
        }
    }
    to = std::move(m_segments.back());
    m_segments.swap(saved);
    m_rows = savedRows;
}

// The row is counted before its cells arrive, so the put functions find the current row at rows -
// 1.
void ResultStore::beginRow()
{
    if (m_segments.empty() || m_segments.back().rows >= SegmentRows)
        startSegment();
    ++m_segments.back().rows;
    ++m_rows;
}

// Reads either width: a narrow array that is not empty holds the cells. A real kept as float bits
// comes back as the bits of a double, so callers can use realOf in both cases.
qint64 ResultStore::numberAt(const Cells &cells, int row)
{
    if (cells.narrow.empty())
        return cells.numbers[size_t(row)];
    const qint32 small = cells.narrow[size_t(row)];
    if (cells.storage == Storage::Real)
        return bitsOf(double(std::bit_cast<float>(small)));
    return small;
}

ResultStore::Cells &ResultStore::current(int c)
{
    Cells &cells = m_segments.back().columns[size_t(c)];
    if (!cells.narrow.empty()) { // rows put into a segment held narrow
        // Happens when append() copies rows into a segment already squeezed. The wide array is
        // filled completely before the narrow one is freed, because numberAt reads the narrow one
        // as long as it has cells.
        cells.numbers.resize(cells.narrow.size());
        for (size_t r = 0; r < cells.narrow.size(); ++r)
            cells.numbers[r] = numberAt(cells, int(r));
        std::vector<qint32>().swap(cells.narrow);
    }
    return cells;
}

// One bit a row in words of 64: row 70 is bit 6 of word 1. Rows past the end of the bitmap are not
// NULL.
bool ResultStore::nullAt(const Cells &cells, int row)
{
    const size_t r = size_t(row);
    return r / 64 < cells.nulls.size() && ((cells.nulls[r / 64] >> (r % 64)) & 1);
}

// Only ever sets a bit. Clearing is not needed, since each row is marked once and new words start
// at zero.
void ResultStore::markNull(Cells &cells, int row, bool isNull)
{
    const size_t r = size_t(row);
    if (cells.nulls.size() <= r / 64)
        cells.nulls.resize(r / 64 + 1, 0);
    if (isNull)
        cells.nulls[r / 64] |= quint64(1) << (r % 64);
}

// Changes the column's form alone; converting the cells of the current segment is left to the
// caller.
void ResultStore::widen(int c, Storage to)
{
    Column &column = m_columns[size_t(c)];
    column.storage = wider(column.storage, to);
}

void ResultStore::appendArena(Cells &cells, const char *data, int length, int column)
{
    // Marks are 32-bit offsets into the arena, so it may not grow past what they can address. The
    // 5 is the longest length prefix.
    if (quint64(cells.arena.size()) + quint64(length) + 5 > std::numeric_limits<quint32>::max())
        throw AppError(
            QStringLiteral("The result is too large to be shown: the column \"%1\" holds "
                           "more than 4 GB of values in 65,536 rows")
                .arg(m_columns[size_t(column)].name));
    // Taken before the value is written, so that it points at the length prefix of value 0, 16, 32
    // and so on.
    if (cells.count % kMarkEvery == 0)
        cells.marks.push_back(quint32(cells.arena.size()));
    ++cells.count;
    // The length first, seven bits a byte, then the bytes.
    char prefix[5];
    int used = 0;
    quint32 rest = quint32(length);
    do {
        // The high bit says that another byte follows. A length of 300 becomes 0xAC 0x02, and a
        // length of 0 still writes one zero byte, so NULL and empty values can be stepped over
        // like the rest.
        prefix[used++] = char((rest & 0x7F) | (rest > 0x7F ? 0x80 : 0));
        rest >>= 7;
    } while (rest);
    cells.arena.append(prefix, used);
    if (length > 0)
        cells.arena.append(data, length);
}

QByteArray ResultStore::numberText(const Cells &cells, int row)
{
    const qint64 n = numberAt(cells, row);
    if (cells.storage == Storage::Integer)
        return QByteArray::number(n);
    std::string text;
    formatReal(text, realOf(n));
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Rewrites the segment's numbers as arena values. It walks the wide array, so the cells must come
// from current(). The value being put is not among them yet; the caller appends it afterwards.
void ResultStore::toText(Cells &cells, Storage to, int column)
{
    Cells texts;
    texts.storage = to;
    texts.nulls = cells.nulls;
    for (size_t row = 0; row < cells.numbers.size(); ++row) {
        if (nullAt(cells, int(row))) {
            appendArena(texts, nullptr, 0, column);
        } else {
            const QByteArray text = numberText(cells, int(row));
            appendArena(texts, text.constData(), int(text.size()), column);
        }
    }
    // Assigned in place, so the reference the caller holds stays good and now sees the new form.
    cells = std::move(texts);
    widen(column, to);
}

// The placeholder goes wherever the segment's form keeps its values; the NULL bit is what tells it
// from a real zero or an empty text.
void ResultStore::putNull(int c)
{
    Cells &cells = current(c);
    markNull(cells, m_segments.back().rows - 1, true);
    if (numeric(cells.storage))
        cells.numbers.push_back(0);
    else
        appendArena(cells, nullptr, 0, c);
}

void ResultStore::putInteger(int c, qint64 v)
{
    Cells &cells = current(c);
    markNull(cells, m_segments.back().rows - 1, false);
    switch (cells.storage) {
    case Storage::Integer:
        cells.numbers.push_back(v);
        break;
    case Storage::Real:
        cells.numbers.push_back(bitsOf(double(v)));
        break;
    case Storage::Text:
    case Storage::Bytes:
    case Storage::Decimal: {
        // The longest 64-bit integer takes 20 characters with its sign.
        char digits[24];
        const auto done = std::to_chars(digits, digits + sizeof digits, v);
        appendArena(cells, digits, int(done.ptr - digits), c);
        break;
    }
    }
}

void ResultStore::putReal(int c, double v)
{
    Cells &cells = current(c);
    markNull(cells, m_segments.back().rows - 1, false);
    switch (cells.storage) {
    case Storage::Real:
        cells.numbers.push_back(bitsOf(v));
        break;
    // The range is tested before the cast, which is only defined for values a qint64 can hold. 3.0
    // is stored as 3, while 2.5 turns this segment into reals; NaN fails the range test and does
    // the same.
    case Storage::Integer: {
        // A whole number in an integer column stays there; anything else makes it a real column.
        if (v >= -9.2e18 && v <= 9.2e18 && double(qint64(v)) == v) {
            cells.numbers.push_back(qint64(v));
            break;
        }
        // Earlier integers of this segment are rewritten as double bits in place. Earlier segments
        // keep their integers, which sortedRows allows for.
        for (qint64 &n : cells.numbers)
            n = bitsOf(double(n));
        cells.storage = Storage::Real;
        widen(c, Storage::Real);
        cells.numbers.push_back(bitsOf(v));
        break;
    }
    case Storage::Text:
    case Storage::Bytes:
    case Storage::Decimal: {
        std::string text;
        formatReal(text, v);
        appendArena(cells, text.data(), int(text.size()), c);
        break;
    }
    }
}

void ResultStore::putText(int c, const char *utf8, int length)
{
    Cells &cells = current(c);
    // Only number arrays need converting. A decimal or bytes segment already uses the arena, so
    // the text is appended there and the form stays.
    if (numeric(cells.storage))
        toText(cells, Storage::Text, c);
    markNull(cells, m_segments.back().rows - 1, false);
    appendArena(cells, utf8, length, c);
}

void ResultStore::putText(int c, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    putText(c, utf8.constData(), int(utf8.size()));
}

// A segment that has become text or bytes keeps that form and takes the decimal's digits as they
// are written.
void ResultStore::putDecimal(int c, const QString &text)
{
    Cells &cells = current(c);
    if (numeric(cells.storage))
        toText(cells, Storage::Decimal, c);
    markNull(cells, m_segments.back().rows - 1, false);
    const QByteArray utf8 = text.toUtf8();
    appendArena(cells, utf8.constData(), int(utf8.size()), c);
}

void ResultStore::putBytes(int c, const char *data, int length)
{
    Cells &cells = current(c);
    if (numeric(cells.storage))
        toText(cells, Storage::Bytes, c);
    // Text and decimal cells lie in the arena in the same layout as bytes, so changing the form
    // converts nothing. The column has to be widened too, or new segments would start in the old
    // form.
    cells.storage = Storage::Bytes;
    widen(c, Storage::Bytes);
    markNull(cells, m_segments.back().rows - 1, false);
    appendArena(cells, data, length, c);
}

void ResultStore::putVariant(int c, const QVariant &v)
{
    if (v.isNull() || !v.isValid()) {
        putNull(c);
        return;
    }
    // Goes by the declared kind, so a decimal column still takes its values as decimals after a
    // stray text has widened its storage.
    const bool decimalColumn = storageFor(m_columns[size_t(c)].kind) == Storage::Decimal;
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
        // Values above the qint64 range, such as 18446744073709551615, are kept exactly as decimal
        // text, which widens an integer column to Decimal.
        if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            putInteger(c, qint64(v.toULongLong()));
        else
            putDecimal(c, v.toString());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        putReal(c, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // The form of the current segment decides whether a byte array stays bytes; elsewhere it
        // is taken as UTF-8 text or as the digits of a decimal.
        if (current(c).storage == Storage::Bytes)
            putBytes(c, b.constData(), int(b.size()));
        else if (decimalColumn)
            putDecimal(c, QString::fromUtf8(b));
        else
            putText(c, b.constData(), int(b.size()));
        return;
    }
    case QMetaType::QString:
        if (decimalColumn)
            putDecimal(c, v.toString());
        else
            putText(c, v.toString());
        return;
    default:
        // Booleans, dates, times, bit arrays, UUIDs...: as every grid writes them.
        putText(c, ValueText::of(v));
        return;
    }
}

// The row must exist, as nothing is checked here. The search finds the first segment that starts
// after the row, and the one before it holds the cell: with starts 0, 1000 and 3000, row 1500 is
// cell 500 of the second.
ResultStore::Cell ResultStore::locate(int row, int c) const
{
    const auto after
        = std::upper_bound(m_segments.begin(), m_segments.end(), row, [](int r, const Segment &s) {
              return r < s.first;
          });
    const Segment &segment = *(after - 1);
    return Cell{&segment.columns[size_t(c)], row - segment.first};
}

bool ResultStore::isNull(int row, int c) const
{
    const Cell cell = locate(row, c);
    return nullAt(*cell.cells, cell.row);
}

// The form of this cell's segment, which may be narrower than the column's when later rows widened
// it.
ResultStore::Storage ResultStore::storageAt(int row, int c) const
{
    return locate(row, c).cells->storage;
}

// Answers a view of the arena's bytes without copying them, valid only until the arena changes or
// is freed. The cells must be in an arena form.
QByteArray ResultStore::cellBytes(const Cells &cells, int row)
{
    // From the mark before the row, over the values between.
    const auto *p = reinterpret_cast<const uchar *>(cells.arena.constData())
                    + cells.marks[size_t(row / kMarkEvery)];
    quint32 length = 0;
    // Row 37 starts at mark 2, which is value 32, and steps over five values. At most 15 lengths
    // are read, however many rows the segment has.
    for (int skip = row % kMarkEvery;; --skip) {
        length = 0;
        // The reverse of the prefix written by appendArena, lowest seven bits first.
        for (int shift = 0;; shift += 7) {
            const uchar b = *p++;
            length |= quint32(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        if (skip == 0)
            break;
        p += length;
    }
    return QByteArray::fromRawData(reinterpret_cast<const char *>(p), qsizetype(length));
}

// The type follows the segment: qint64, double, QString or QByteArray, and an invalid QVariant for
// NULL. Cells of one column can therefore differ in type.
QVariant ResultStore::value(int row, int c) const
{
    const Cell cell = locate(row, c);
    if (nullAt(*cell.cells, cell.row))
        return QVariant();
    switch (cell.cells->storage) {
    case Storage::Integer:
        return QVariant(numberAt(*cell.cells, cell.row));
    case Storage::Real:
        return QVariant(realOf(numberAt(*cell.cells, cell.row)));
    case Storage::Text:
    case Storage::Decimal:
        return QString::fromUtf8(cellBytes(*cell.cells, cell.row));
    case Storage::Bytes:
        return QByteArray(cellBytes(*cell.cells, cell.row));
    }
    return {};
}

// NULL and an empty text both come back empty, so callers that care must ask isNull.
QString ResultStore::text(int row, int c) const
{
    const Cell cell = locate(row, c);
    if (nullAt(*cell.cells, cell.row))
        return {};
    switch (cell.cells->storage) {
    case Storage::Integer:
        return QString::number(numberAt(*cell.cells, cell.row));
    case Storage::Real:
        return realText(realOf(numberAt(*cell.cells, cell.row)));
    case Storage::Text:
    case Storage::Bytes:
    case Storage::Decimal:
        return QString::fromUtf8(cellBytes(*cell.cells, cell.row));
    }
    return {};
}

// Numbers have no bytes of their own here and answer those of their text, so 12 gives the two
// characters "12".
QByteArray ResultStore::bytes(int row, int c) const
{
    const Cell cell = locate(row, c);
    if (nullAt(*cell.cells, cell.row))
        return {};
    if (numeric(cell.cells->storage))
        return numberText(*cell.cells, cell.row);
    return QByteArray(cellBytes(*cell.cells, cell.row));
}

QByteArray ResultStore::bytesStart(int row, int c, qsizetype limit) const
{
    const Cell cell = locate(row, c);
    if (nullAt(*cell.cells, cell.row))
        return {};
    if (numeric(cell.cells->storage))
        return numberText(*cell.cells, cell.row).left(limit);
    return QByteArray(cellBytes(*cell.cells, cell.row).left(limit));
}

// Measures what bytes() would answer, so the number 12.5 counts 4 and NULL counts 0.
qint64 ResultStore::byteSize(int row, int c) const
{
    const Cell cell = locate(row, c);
    if (nullAt(*cell.cells, cell.row))
        return 0;
    if (numeric(cell.cells->storage))
        return numberText(*cell.cells, cell.row).size();
    return cellBytes(*cell.cells, cell.row).size();
}

// Answers store rows in sorted order and moves no cells. The column's widened form picks the
// comparison, so cells from segments of different forms are first brought to one kind of key.
std::vector<int> ResultStore::sortedRows(int c, bool ascending) const
{
    std::vector<int> order(static_cast<size_t>(m_rows));
    for (int i = 0; i < m_rows; ++i)
        order[size_t(i)] = i;
    const Column &column = m_columns[size_t(c)];
    std::vector<bool> nulls(static_cast<size_t>(m_rows));
    for (const Segment &segment : m_segments) {
        for (int r = 0; r < segment.rows; ++r)
            nulls[size_t(segment.first + r)] = nullAt(segment.columns[size_t(c)], r);
    }
    // Keys are read once, not at each comparison. NULLs come first, NaN after every number.
    const auto sortBy = [&](auto less) {
        // Two NULLs are equal and keep the order read, so `less` is never asked about a NULL.
        const auto full = [&](int a, int b) {
            const bool na = nulls[size_t(a)], nb = nulls[size_t(b)];
            if (na || nb)
                return na && !nb;
            return less(a, b);
        };
        // Descending swaps the arguments instead of reversing the result, so equal rows stay in
        // the order read; NULLs then come last.
        if (ascending)
            std::stable_sort(order.begin(), order.end(), full);
        else
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return full(b, a); });
    };

    // Whatever widens a segment widens its column too, so an Integer column has integer cells in
    // every segment.
    if (column.storage == Storage::Integer) {
        std::vector<qint64> keys(static_cast<size_t>(m_rows));
        for (const Segment &segment : m_segments)
            for (int r = 0; r < segment.rows; ++r)
                keys[size_t(segment.first + r)] = numberAt(segment.columns[size_t(c)], r);
        sortBy([&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        return order;
    }
    if (column.storage == Storage::Real) {
        std::vector<double> keys(static_cast<size_t>(m_rows));
        for (const Segment &segment : m_segments) {
            const Cells &cells = segment.columns[size_t(c)];
            for (int r = 0; r < segment.rows; ++r) {
                const qint64 n = numberAt(cells, r);
                // In a Real column, older segments may still hold plain integers, which must be
                // converted as numbers and not read as double bits.
                keys[size_t(segment.first + r)]
                    = cells.storage == Storage::Integer ? double(n) : realOf(n);
            }
        }
        sortBy([&](int a, int b) {
            const double x = keys[size_t(a)], y = keys[size_t(b)];
            // A bare x < y is false both ways for NaN, making it equal to every number, which is
            // no valid order for the sort.
            return !std::isnan(x) && (std::isnan(y) || x < y);
        });
        return order;
    }

    // Texts and bytes by their bytes; numbers held among them by their text.
    std::vector<QByteArray> texts(static_cast<size_t>(m_rows));
    for (const Segment &segment : m_segments) {
        const Cells &cells = segment.columns[size_t(c)];
        for (int r = 0; r < segment.rows; ++r) {
            if (!nullAt(cells, r))
                texts[size_t(segment.first + r)]
                    = numeric(cells.storage) ? numberText(cells, r) : cellBytes(cells, r);
        }
    }
    // On a common beginning the shorter value comes first, so "ab" stands before "abc".
    const auto bytesLess = [&](int a, int b) {
        const QByteArray &x = texts[size_t(a)], &y = texts[size_t(b)];
        const int n = int(std::min(x.size(), y.size()));
        const int cmp = n == 0 ? 0 : std::memcmp(x.constData(), y.constData(), size_t(n));
        return cmp < 0 || (cmp == 0 && x.size() < y.size());
    };
    // A numeric column that met a text is held as Text but still sorts by value, so 9 comes before
    // 10, which byte order would reverse.
    const bool decimals
        = column.storage == Storage::Decimal
          || (column.storage == Storage::Text && FieldKinds::isNumeric(column.kind));
    if (!decimals) {
        sortBy(bytesLess);
        return order;
    }
    // Exact numbers compare exactly, before the texts that are no numbers.
    std::string digits;
    // NULL rows keep an empty key, which is never looked at because the NULL test comes first.
    std::vector<DecimalKey> keys(static_cast<size_t>(m_rows));
    for (int r = 0; r < m_rows; ++r) {
        if (!nulls[size_t(r)])
            keys[size_t(r)]
                = parseDecimal(texts[size_t(r)].constData(), texts[size_t(r)].size(), digits);
    }
    sortBy([&](int a, int b) {
        const DecimalKey &x = keys[size_t(a)], &y = keys[size_t(b)];
        if (x.number && y.number)
            return compareDecimal(x, y, digits) < 0;
        // Numbers stand before texts that are none, and two such texts fall back to byte order.
        if (x.number || y.number)
            return x.number;
        return bytesLess(a, b);
    });
    return order;
}

// Counts the capacity reserved, not just the part in use, so squeezing a segment lowers the
// figure. Column names and kinds are left out.
size_t ResultStore::memoryUsed() const
{
    size_t total = m_segments.capacity() * sizeof(Segment);
    for (const Segment &segment : m_segments) {
        for (const Cells &cells : segment.columns)
            total += sizeof(Cells) + cells.numbers.capacity() * 8 + cells.narrow.capacity() * 4
                     + cells.marks.capacity() * 4 + size_t(cells.arena.capacity())
                     + cells.nulls.capacity() * 8;
    }
    return total;
}
