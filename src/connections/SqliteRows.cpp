#include "connections/SqliteRows.h"
#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <sqlite3.h>
#ifdef __linux__
#include <sys/mman.h>
#endif

Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt *)
Q_DECLARE_METATYPE(sqlite3_stmt *)

namespace {
// A cell is a tag byte and what the tag says follows.
enum Tag : quint8 {
    Null = 0,
    Real = 1,    // the double's 8 bytes
    Text = 2,    // the length (7 bits a byte) and the UTF-8 bytes
    Blob = 3,    // the length and the bytes
    Integer = 4, // Integer + n: n bytes (0..8) of the zigzag form, lowest first
};

// Rows go into blocks of memory that double from the first block's size up to a huge page;
// a row larger than that gets a block of whole huge pages.
constexpr size_t kFirstBlockBytes = size_t(64) << 10;
constexpr size_t kHugePageBytes = size_t(2) << 20;
// Row starts are indexed in segments of this many rows.
constexpr int kIndexBits = 16;
constexpr int kIndexRows = 1 << kIndexBits;

int lengthBytes(quint32 n)
{
    int bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

char *putLength(char *p, quint32 n)
{
    while (n >= 0x80) {
        *p++ = char(quint8(n) | 0x80);
        n >>= 7;
    }
    *p++ = char(n);
    return p;
}

const char *getLength(const char *p, quint32 &n)
{
    n = 0;
    int shift = 0;
    for (;;) {
        const quint8 b = quint8(*p++);
        n |= quint32(b & 0x7f) << shift;
        if (!(b & 0x80))
            return p;
        shift += 7;
    }
}

int integerBytes(quint64 zigzag)
{
    int bytes = 0;
    while (zigzag) {
        zigzag >>= 8;
        ++bytes;
    }
    return bytes;
}

// The bytes of the cell starting at `p` (its tag included).
size_t cellSize(const char *p)
{
    const quint8 tag = quint8(*p);
    switch (tag) {
    case Null:
        return 1;
    case Real:
        return 9;
    case Text:
    case Blob: {
        quint32 n = 0;
        const char *data = getLength(p + 1, n);
        return size_t(data - p) + n;
    }
    default:
        return 1 + size_t(tag - Integer);
    }
}

// A real as an integer, as SQLite converts it: cut towards zero, held within 64 bits.
qint64 integerOf(double d)
{
    if (std::isnan(d))
        return 0;
    if (d <= double(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    if (d >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(d);
}

char *newBlock(size_t bytes)
{
    void *block = nullptr;
    if (bytes < kHugePageBytes) {
        block = std::malloc(bytes);
    } else {
        block = std::aligned_alloc(kHugePageBytes, bytes);
#ifdef MADV_HUGEPAGE
        // A block is filled at once: as huge pages it costs a page fault for every 2 MB read,
        // not one for every 4 KB.
        if (block)
            madvise(block, bytes, MADV_HUGEPAGE);
#endif
    }
    if (!block)
        throw std::bad_alloc();
    return static_cast<char *>(block);
}

sqlite3 *connectionOf(const QSqlDriver *driver)
{
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}
} // namespace

void SqliteRows::FreeBlock::operator()(char *block) const
{
    std::free(block);
}

std::unique_ptr<SqliteRows> SqliteRows::reread(const QSqlQuery &query)
{
    if (!query.isActive() || !query.isSelect() || query.isForwardOnly()
        || !query.boundValues().isEmpty())
        return nullptr;
    sqlite3 *db = connectionOf(query.driver());
    if (!db)
        return nullptr;
    const QString sql = query.lastQuery();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, &tail) != SQLITE_OK
        || !statement)
        return nullptr;
    const QSqlRecord record = query.record();
    const bool alone = !tail || QByteArray(tail).trimmed().isEmpty();
    if (!alone || sqlite3_column_count(statement) != record.count()) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    std::unique_ptr<SqliteRows> rows(new SqliteRows(query.driver(), db, statement));
    rows->m_record = record;
    rows->m_record.clearValues();
    rows->setNumericalPrecisionPolicy(query.numericalPrecisionPolicy());
    rows->setQuery(sql);
    rows->setSelect(true);
    rows->setForwardOnly(false);
    rows->setActive(true);
    rows->setAt(QSql::BeforeFirstRow);
    return rows;
}

SqliteRows::SqliteRows(const QSqlDriver *driver, sqlite3 *db, sqlite3_stmt *statement)
    : QSqlResult(driver)
    , m_db(db)
    , m_statement(statement)
    , m_columns(sqlite3_column_count(statement))
    , m_cells(size_t(m_columns))
    , m_read(size_t(m_columns))
{}

SqliteRows::~SqliteRows()
{
    sqlite3_finalize(m_statement);
}

size_t SqliteRows::memoryUsed() const
{
    size_t bytes = m_index.size() * kIndexRows * sizeof(const char *);
    for (const Block &block : m_blocks)
        bytes += block.size;
    return bytes;
}

QVariant SqliteRows::handle() const
{
    return QVariant::fromValue(m_statement);
}

QSqlRecord SqliteRows::record() const
{
    return isActive() ? m_record : QSqlRecord();
}

bool SqliteRows::reset(const QString &)
{
    // The rows are those of the statement it was made for.
    return false;
}

char *SqliteRows::reserve(size_t bytes)
{
    if (m_blocks.empty() || m_blockUsed + bytes > m_blocks.back().size) {
        size_t size = m_blocks.empty() ? kFirstBlockBytes
                                       : std::min(m_blocks.back().size * 2, kHugePageBytes);
        if (bytes > size)
            size = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        m_blocks.push_back({std::unique_ptr<char, FreeBlock>(newBlock(size)), size});
        m_blockUsed = 0;
    }
    char *p = m_blocks.back().data.get() + m_blockUsed;
    m_blockUsed += bytes;
    return p;
}

const char *SqliteRows::rowStart(int row) const
{
    return m_index[size_t(row >> kIndexBits)][row & (kIndexRows - 1)];
}

bool SqliteRows::readRow()
{
    if (m_done)
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            setLastError(
                QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                          QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(m_db))),
                          QSqlError::ConnectionError,
                          QString::number(rc)));
        finish();
        return false;
    }
    // The row's size first, so that it goes into one block. Each value is taken once, as
    // the engine holds it: the sqlite3_column_*() calls lock the connection each, and the
    // connection is used by this thread alone.
    size_t bytes = 0;
    for (int c = 0; c < m_columns; ++c) {
        Read &r = m_read[size_t(c)];
        sqlite3_value *value = sqlite3_column_value(m_statement, c);
        r.type = sqlite3_value_type(value);
        switch (r.type) {
        case SQLITE_NULL:
            bytes += 1;
            break;
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_value_int64(value);
            r.number = (quint64(v) << 1) ^ quint64(v >> 63);
            r.size = integerBytes(r.number);
            bytes += 1 + size_t(r.size);
            break;
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(value);
            std::memcpy(&r.number, &d, sizeof d);
            bytes += 9;
            break;
        }
        default:
            r.bytes = r.type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(value))
                                            : sqlite3_value_blob(value);
            r.size = r.bytes ? sqlite3_value_bytes(value) : 0;
            bytes += 1 + size_t(lengthBytes(quint32(r.size))) + size_t(r.size);
            break;
        }
    }
    char *p = reserve(bytes);
    if (m_rowCount % kIndexRows == 0)
        m_index.emplace_back(new const char *[kIndexRows]);
    m_index.back()[m_rowCount % kIndexRows] = p;
    ++m_rowCount;
    for (int c = 0; c < m_columns; ++c) {
        const Read &r = m_read[size_t(c)];
        switch (r.type) {
        case SQLITE_NULL:
            *p++ = char(Null);
            break;
        case SQLITE_INTEGER: {
            *p++ = char(Integer + r.size);
            quint64 v = r.number;
            for (int i = 0; i < r.size; ++i, v >>= 8)
                *p++ = char(quint8(v));
            break;
        }
        case SQLITE_FLOAT:
            *p++ = char(Real);
            std::memcpy(p, &r.number, 8);
            p += 8;
            break;
        default:
            *p++ = char(r.type == SQLITE_TEXT ? Text : Blob);
            p = putLength(p, quint32(r.size));
            if (r.size > 0)
                std::memcpy(p, r.bytes, size_t(r.size));
            p += r.size;
            break;
        }
    }
    return true;
}

void SqliteRows::finish()
{
    // Like the driver, the statement is reset once read, so it holds no lock on the database.
    sqlite3_reset(m_statement);
    m_done = true;
}

bool SqliteRows::fetch(int row)
{
    if (row < 0)
        return false;
    while (row >= m_rowCount && readRow()) {
    }
    if (row >= m_rowCount)
        return false;
    setAt(row);
    return true;
}

bool SqliteRows::fetchFirst()
{
    return fetch(0);
}

bool SqliteRows::fetchLast()
{
    while (readRow()) {
    }
    if (m_rowCount == 0)
        return false;
    setAt(m_rowCount - 1);
    return true;
}

void SqliteRows::locate(int row)
{
    if (row == m_located)
        return;
    const char *p = rowStart(row);
    for (int c = 0; c < m_columns; ++c) {
        m_cells[size_t(c)] = p;
        p += cellSize(p);
    }
    m_located = row;
}

bool SqliteRows::isNull(int column)
{
    const int row = at();
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columns)
        return true;
    locate(row);
    return quint8(*m_cells[size_t(column)]) == Null;
}

QVariant SqliteRows::data(int column)
{
    const int row = at();
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columns)
        return QVariant();
    locate(row);
    const char *p = m_cells[size_t(column)];
    const quint8 tag = quint8(*p++);
    switch (tag) {
    case Null:
        return QVariant(QMetaType::fromType<QString>());
    case Real: {
        double d;
        std::memcpy(&d, p, sizeof d);
        switch (numericalPrecisionPolicy()) {
        case QSql::LowPrecisionInt32:
            return int(integerOf(d));
        case QSql::LowPrecisionInt64:
            return integerOf(d);
        default:
            return d;
        }
    }
    case Text:
    case Blob: {
        quint32 n = 0;
        p = getLength(p, n);
        if (tag == Text)
            return QString::fromUtf8(p, qsizetype(n));
        // The driver answers an empty blob as a null byte array.
        return n > 0 ? QByteArray(p, qsizetype(n)) : QByteArray();
    }
    default: {
        quint64 v = 0;
        const int bytes = tag - Integer;
        for (int i = 0; i < bytes; ++i)
            v |= quint64(quint8(p[i])) << (8 * i);
        return qint64((v >> 1) ^ (~(v & 1) + 1));
    }
    }
}
