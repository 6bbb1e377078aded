/*
 * Turns database values into text along two paths. ValueText::of formats the QVariant that the Qt
 * driver has converted, while ServerText takes the raw characters out of the driver's libpq or
 * MySQL result. Its attach chooses a form for each column from the column's type, and read,
 * isText, fromServer and kind all go by those forms. So attach has to run after the query is
 * executed and before the others can answer anything but the driver's view. Where read gives
 * Cell::Unknown, it has left the text untouched.
 */
#include "sql/ValueText.h"
#include "sql/ResultStore.h"

#include <QBitArray>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlResult>
#include <QUuid>

#include <libpq-fe.h>
#include <mysql.h>

namespace {
// The fraction appears only when the milliseconds are not zero: 12:30:05.250 keeps its three
// digits, 12:30:05.000 becomes 12:30:05.
QString timeText(const QTime &t)
{
    return t.toString(t.msec() != 0 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

// The sign is written apart from the digits, so hours and minutes are split from the absolute
// value: -12600 seconds are 210 minutes and give "-03:30". Seconds beyond a whole minute are
// dropped.
QString offsetText(int seconds)
{
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// PostgreSQL type identifiers whose text the driver's conversion changes.
enum : Oid {
    kBool = 16,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
};

// The handle is a QVariant wrapping a pointer, and its type name is the only sign of which driver
// made it. The name must match before the cast, since constData points at the stored pointer, not
// at the result itself. Null means another driver's handle.
PGresult *postgresResult(const QVariant &handle)
{
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_result*") != 0)
        return nullptr;
    return *static_cast<PGresult *const *>(handle.constData());
}

// Works like postgresResult. A prepared statement's handle has another type name and gives null,
// so its columns stay with the driver's values.
MYSQL_RES *mySqlResult(const QVariant &handle)
{
    if (!handle.isValid() || qstrcmp(handle.typeName(), "st_mysql_res*") != 0)
        return nullptr;
    return *static_cast<MYSQL_RES *const *>(handle.constData());
}
} // namespace

QString ValueText::of(const QVariant &value)
{
    // NULL has to be sorted out by the caller beforehand: a null variant of type bool would come
    // out here as "false".
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return ResultStore::realText(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // An invalid date and time gives an empty text rather than a half-formatted one.
        if (!dt.isValid())
            return QString();
        QString text = dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + timeText(dt.time());
        // Values that carry their own offset keep it.
        if (dt.timeSpec() == Qt::OffsetFromUTC || dt.timeSpec() == Qt::TimeZone)
            text += offsetText(dt.offsetFromUtc());
        return text;
    }
    case QMetaType::QBitArray: {
        const QBitArray bits = value.toBitArray();
        // Bit 0 of the array becomes the leftmost digit, so an array with only its first of three
        // bits set reads "100".
        QString text(bits.size(), QLatin1Char('0'));
        for (qsizetype i = 0; i < bits.size(); ++i) {
            if (bits.testBit(i))
                text[i] = QLatin1Char('1');
        }
        return text;
    }
    case QMetaType::QUuid:
        return value.toUuid().toString(QUuid::WithoutBraces);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

// The old state is cleared first, so each early return leaves no forms and every column falls back
// to the driver's value.
void ValueText::ServerText::attach(const QSqlQuery &query)
{
    m_source = Source::None;
    m_result = nullptr;
    m_forms.clear();
    m_bits.clear();
    const QSqlResult *result = query.result();
    if (!result)
        return;
    const QVariant handle = result->handle();
    if (PGresult *pg = postgresResult(handle)) {
        m_source = Source::Postgres;
        m_result = pg;
        const int columns = PQnfields(pg);
        // There is one form per column, and the size of this vector is the bound that later column
        // checks rely on.
        m_forms.assign(size_t(columns), Form::Driver);
        for (int c = 0; c < columns; ++c) {
            switch (PQftype(pg, c)) {
            // PostgreSQL sends booleans as "t" and "f", so they need a form of their own that read
            // spells out.
            case kBool:
                m_forms[size_t(c)] = Form::Bool;
                break;
            case kFloat4: // as written, not widened to a double's digits
            case kFloat8:
            case kDate:
            case kTime:
            case kTimestamp:
            case kTimestampTz:
            case kTimeTz:
                m_forms[size_t(c)] = Form::Server;
                break;
            default:
                break;
            }
        }
        return;
    }
    if (MYSQL_RES *my = mySqlResult(handle)) {
        m_source = Source::MySql;
        m_result = my;
        const int columns = int(mysql_num_fields(my));
        m_forms.assign(size_t(columns), Form::Driver);
        m_bits.assign(size_t(columns), 0);
        for (int c = 0; c < columns; ++c) {
            const MYSQL_FIELD *field = mysql_fetch_field_direct(my, unsigned(c));
            switch (field->type) {
            case MYSQL_TYPE_DATE:
            case MYSQL_TYPE_NEWDATE:
            case MYSQL_TYPE_DATETIME:
            case MYSQL_TYPE_DATETIME2:
            case MYSQL_TYPE_TIMESTAMP:
            case MYSQL_TYPE_TIMESTAMP2:
            case MYSQL_TYPE_TIME:
            case MYSQL_TYPE_TIME2:
            case MYSQL_TYPE_YEAR:
                m_forms[size_t(c)] = Form::Server;
                break;
            case MYSQL_TYPE_BIT:
                m_forms[size_t(c)] = Form::Bits;
                // For a BIT column the length counts bits, not bytes: BIT(10) gives 10.
                m_bits[size_t(c)] = int(field->length);
                break;
            case MYSQL_TYPE_TINY_BLOB:
            case MYSQL_TYPE_MEDIUM_BLOB:
            case MYSQL_TYPE_LONG_BLOB:
            case MYSQL_TYPE_BLOB:
            case MYSQL_TYPE_STRING:
            case MYSQL_TYPE_VAR_STRING:
            case MYSQL_TYPE_VARCHAR:
                // 63 is the binary character set: real bytes. A text column the server flags
                // binary (JSON is one) still names its character set.
                if ((field->flags & BINARY_FLAG) && field->charsetnr != 63)
                    m_forms[size_t(c)] = Form::Text;
                break;
            default:
                break;
            }
        }
    }
}

// The bounds check also covers a negative column and an object with nothing attached, so read can
// index m_forms once this has answered true.
bool ValueText::ServerText::fromServer(int c) const
{
    return c >= 0 && size_t(c) < m_forms.size() && m_forms[size_t(c)] != Form::Driver;
}

bool ValueText::ServerText::isText(int c) const
{
    return c >= 0 && size_t(c) < m_forms.size() && m_forms[size_t(c)] == Form::Text;
}

// Each byte kind is swapped for its text counterpart, for instance Blob for Memo. Bit columns
// become String because read delivers them as digits.
FieldKind ValueText::ServerText::kind(int c, FieldKind described) const
{
    if (isText(c)) {
        switch (described) {
        case FieldKind::Blob:
            return FieldKind::Memo;
        case FieldKind::Bytes:
            return FieldKind::FixedChar;
        case FieldKind::VarBytes:
            return FieldKind::String;
        default:
            return described;
        }
    }
    if (c >= 0 && size_t(c) < m_forms.size() && m_forms[size_t(c)] == Form::Bits)
        return FieldKind::String;
    return described;
}

ValueText::ServerText::Cell
ValueText::ServerText::read(const QSqlQuery &query, int c, QString &text) const
{
    // A negative position means the query stands before the first or after the last row, where
    // there is no value to read.
    if (!fromServer(c) || !query.isActive() || query.at() < 0 || !query.result())
        return Cell::Unknown;
    const QVariant handle = query.result()->handle();
    const Form form = m_forms[size_t(c)];
    if (m_source == Source::Postgres) {
        PGresult *pg = postgresResult(handle);
        // The column count is compared instead of the pointer, because a forward-only query gets a
        // new PGresult for each row. Two results of equal width look alike here, which is why
        // attach must follow every new run.
        if (!pg || PQnfields(pg) != int(m_forms.size()))
            return Cell::Unknown;
        // A forward-only result holds one row at a time.
        const int row = query.isForwardOnly() ? 0 : query.at();
        if (row >= PQntuples(pg))
            return Cell::Unknown;
        // NULL has to be asked for first, as PQgetvalue returns an empty string for it.
        if (PQgetisnull(pg, row, c))
            return Cell::Null;
        const char *value = PQgetvalue(pg, row, c);
        if (form == Form::Bool)
            text = value[0] == 't' ? QStringLiteral("true") : QStringLiteral("false");
        else
            text = QString::fromUtf8(value, PQgetlength(pg, row, c));
        return Cell::Value;
    }
    MYSQL_RES *my = mySqlResult(handle);
    // Here the handle must be the very one attached, and current_row is null while no row has been
    // fetched.
    if (!my || my != m_result || !my->current_row)
        return Cell::Unknown;
    const char *value = my->current_row[c];
    if (!value)
        return Cell::Null;
    // The reported length counts zero bytes inside a value, at which qstrlen would stop; it also
    // bounds the bit loop below.
    const unsigned long *lengths = mysql_fetch_lengths(my);
    const qsizetype length = lengths ? qsizetype(lengths[c]) : qsizetype(qstrlen(value));
    if (form == Form::Bits) {
        // The bits arrive as big-endian bytes; the column's length is the number of bits.
        const int bits = m_bits[size_t(c)] > 0 ? m_bits[size_t(c)] : int(length * 8);
        text.resize(bits);
        // Digits are written from the highest bit down. For BIT(10) holding 5 the bytes are 00 05;
        // at i = 7, fromEnd is 2, byte is 1, and bit 2 of 05 is set. The text becomes
        // "0000000101".
        for (int i = 0; i < bits; ++i) {
            const int fromEnd = bits - 1 - i; // bit number, 0 the lowest
            const qsizetype byte = length - 1 - fromEnd / 8;
            // A negative byte index means fewer bytes came than the bit length asks for; those
            // leading digits are 0.
            const bool set = byte >= 0 && ((uchar(value[byte]) >> (fromEnd % 8)) & 1);
            text[i] = set ? QLatin1Char('1') : QLatin1Char('0');
        }
        return Cell::Value;
    }
    text = QString::fromUtf8(value, length);
    return Cell::Value;
}
