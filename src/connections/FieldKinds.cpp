/*
 * Maps the column types reported by several Qt SQL drivers onto one set of field kinds, and
 * converts driver values to the form a kind calls for. describe() chooses the mapping by driver
 * name: a numeric type code for PostgreSQL, MySQL and ODBC, the declared type text for SQLite, and
 * the Qt type of the field for QIBASE or when a mapping answers Unknown. It then works out size
 * and precision, because drivers differ in what their length counts. normalize() takes a kind and
 * a value and needs nothing else from the column. The functions share no changing state, so the
 * one order that matters is to find the kind before normalizing.
 */
#include "connections/FieldKinds.h"
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlField>
#include <QTime>
#include <QUuid>
#include <cmath>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace {

// MySQL sends text and binary columns under the same type code, for example 253 for both VARCHAR
// and VARBINARY. The Qt type of the field is what tells them apart.
bool isByteType(const QSqlField &field)
{
    return field.metaType().id() == QMetaType::QByteArray;
}

// PostgreSQL type object identifiers (pg_type.oid; stable since the catalogue began).
FieldKind kindOfPostgres(int oid)
{
    // A type outside this list, such as an array or an enum, answers Unknown, and describe() then
    // falls back on the Qt type of the field.
    switch (oid) {
    case 16:
        return FieldKind::Boolean; // bool
    case 17:
        return FieldKind::Blob; // bytea
    case 18:
        return FieldKind::FixedChar; // "char"
    case 19:
        return FieldKind::String; // name
    case 20:
        return FieldKind::LargeInt; // int8
    case 21:
        return FieldKind::SmallInt; // int2
    case 23:
        return FieldKind::Integer; // int4
    case 25:
        return FieldKind::Memo; // text
    case 26:
        return FieldKind::Integer; // oid
    case 114:
        return FieldKind::Memo; // json
    case 142:
        return FieldKind::Memo; // xml
    case 700:
        return FieldKind::Float; // float4
    case 701:
        return FieldKind::Float; // float8
    case 790:
        return FieldKind::Currency; // money
    case 1042:
        return FieldKind::FixedChar; // bpchar
    case 1043:
        return FieldKind::String; // varchar
    case 1082:
        return FieldKind::Date; // date
    case 1083:
        return FieldKind::Time; // time
    case 1114:
        return FieldKind::DateTime; // timestamp
    case 1184:
        return FieldKind::DateTime; // timestamptz
    case 1266:
        return FieldKind::Time; // timetz
    case 1700:
        return FieldKind::BCD; // numeric
    case 2950:
        return FieldKind::Guid; // uuid
    case 3802:
        return FieldKind::Memo; // jsonb
    default:
        return FieldKind::Unknown;
    }
}

// MySQL/MariaDB column types (enum enum_field_types of the client library).
FieldKind kindOfMySql(const QSqlField &field)
{
    const bool bytes = isByteType(field);
    switch (field.typeID()) {
    case 0:   // DECIMAL
    case 246: // NEWDECIMAL
        return FieldKind::BCD;
    case 1:  // TINY: BOOLEAN is TINYINT(1), which holds -128..127 all the same; shown as numbers
    case 2:  // SHORT
    case 13: // YEAR
        return FieldKind::SmallInt;
    case 3: // LONG
    case 9: // INT24
        return FieldKind::Integer;
    case 8: // LONGLONG
        return FieldKind::LargeInt;
    case 4: // FLOAT
    case 5: // DOUBLE
        return FieldKind::Float;
    case 7:  // TIMESTAMP
    case 12: // DATETIME
        return FieldKind::DateTime;
    case 10: // DATE
    case 14: // NEWDATE
        return FieldKind::Date;
    case 11: // TIME
        return FieldKind::Time;
    // BIT(1) fits true and false and becomes Boolean; a wider column such as BIT(8) needs its
    // digits and becomes String.
    case 16: // BIT: its values are shown as their 0/1 digits
        return field.length() == 1 ? FieldKind::Boolean : FieldKind::String;
    case 15:  // VARCHAR
    case 253: // VAR_STRING
        return bytes ? FieldKind::VarBytes : FieldKind::String;
    case 254: // STRING
    case 247: // ENUM
    case 248: // SET
        return bytes ? FieldKind::Bytes : FieldKind::FixedChar;
    // The TEXT types arrive under the BLOB codes as well, so a TEXT column ends as Memo and a real
    // BLOB as Blob.
    case 249: // TINY_BLOB
    case 250: // MEDIUM_BLOB
    case 251: // LONG_BLOB
    case 252: // BLOB
        return bytes ? FieldKind::Blob : FieldKind::Memo;
    case 255: // GEOMETRY
        return FieldKind::Blob;
    default:
        return FieldKind::Unknown;
    }
}

FieldKind kindOfOdbc(int sqlType)
{
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_WCHAR:
        return FieldKind::FixedChar;
    case SQL_VARCHAR:
    case SQL_WVARCHAR:
        return FieldKind::String;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return FieldKind::Memo;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return FieldKind::BCD;
    case SQL_INTEGER:
        return FieldKind::Integer;
    case SQL_SMALLINT:
    case SQL_TINYINT:
        return FieldKind::SmallInt;
    case SQL_BIGINT:
        return FieldKind::LargeInt;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return FieldKind::Float;
    case SQL_BIT:
        return FieldKind::Boolean;
    // ODBC has an older and a newer code for dates, times and timestamps. Both are listed because
    // a driver may report either.
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return FieldKind::Date;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        return FieldKind::Time;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return FieldKind::DateTime;
    case SQL_BINARY:
        return FieldKind::Bytes;
    case SQL_VARBINARY:
        return FieldKind::VarBytes;
    case SQL_LONGVARBINARY:
        return FieldKind::Blob;
    case SQL_GUID:
        return FieldKind::Guid;
    default:
        return FieldKind::Unknown;
    }
}

// Memo is not among these kinds: describe() gives the kinds named here a length, which a memo does
// not have. normalize() therefore names Memo separately where it wants text.
bool isCharacter(FieldKind kind)
{
    return kind == FieldKind::String || kind == FieldKind::FixedChar
           || kind == FieldKind::WideString;
}

// For these kinds DbColumn::size holds the digits after the point and precision the total digits,
// so describe() must treat them apart from the character kinds.
bool isBcd(FieldKind kind)
{
    return kind == FieldKind::BCD || kind == FieldKind::FMTBcd;
}

} // namespace

// From the metadata type alone, for columns whose driver type says nothing more.
FieldKind FieldKinds::kindOfMetaType(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Bool:
        return FieldKind::Boolean;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return FieldKind::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt:
        return FieldKind::Integer;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldKind::LargeInt;
    case QMetaType::Float:
    case QMetaType::Double:
        return FieldKind::Float;
    case QMetaType::QString:
        return FieldKind::String;
    // The Qt type does not tell fixed, varying and large binary columns apart, so bytes become
    // Blob, for which describe() sets no length.
    case QMetaType::QByteArray:
        return FieldKind::Blob;
    case QMetaType::QDate:
        return FieldKind::Date;
    case QMetaType::QTime:
        return FieldKind::Time;
    case QMetaType::QDateTime:
        return FieldKind::DateTime;
    case QMetaType::QUuid:
        return FieldKind::Guid;
    default:
        return FieldKind::Unknown;
    }
}

// Splits the text into a name and up to two numbers, then tests the name by substrings from the
// top; the first match wins. The order is therefore part of the logic: a name that contains
// another, such as VARBINARY and BINARY, has to be tested first. A new type name belongs above the
// tests that would also match it.
FieldKind FieldKinds::kindOfTypeName(const QString &typeName, int *size, int *precision)
{
    // The name may contain spaces, as in "DOUBLE PRECISION", and the numbers are optional. The
    // pattern has no end anchor, so text after the closing parenthesis is ignored.
    static const QRegularExpression shape(QStringLiteral(
        "^\\s*([A-Za-z_][A-Za-z0-9_ ]*)(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"));
    const QRegularExpressionMatch m = shape.match(typeName);
    const QString name = m.captured(1).trimmed().toUpper();
    // A number that is absent or too large for an int comes out as 0, which the branches below
    // read as not given.
    const int first = m.captured(2).toInt();
    const int second = m.captured(3).toInt();
    int outSize = 0;
    int outPrecision = 0;
    FieldKind kind = FieldKind::Unknown;
    const auto has = [&name](const char *part) {
        return name.contains(QLatin1String(part));
    };
    // Text that does not start with a letter or underscore does not match and lands here too.
    // Unknown tells describe() to use the Qt type instead.
    if (name.isEmpty()) {
        kind = FieldKind::Unknown;
    } else if (has("BOOL") || name == QLatin1String("BIT")) {
        // BIT has to be the whole name. "BIT VARYING(8)" goes on to the VARYING test and becomes a
        // String of size 8.
        kind = FieldKind::Boolean;
    } else if (has("BIGINT") || name == QLatin1String("INT8")) {
        kind = FieldKind::LargeInt;
    } else if (has("SMALLINT") || has("TINYINT") || name == QLatin1String("INT2")) {
        kind = FieldKind::SmallInt;
    } else if (has("INT")) {
        // Takes the integer names that are left, such as INTEGER and MEDIUMINT. BIGINT, SMALLINT
        // and TINYINT contain INT as well and would end here if they were not tested above.
        kind = FieldKind::Integer;
    } else if (has("DEC") || has("NUMERIC") || has("NUMBER")) {
        kind = FieldKind::BCD;
        // The first number counts all digits and the second those after the point: "NUMERIC(10,2)"
        // gives precision 10 and size 2, a bare "NUMERIC" gives 0 for both.
        outPrecision = first;
        outSize = second;
    } else if (has("MONEY") || has("CURRENCY")) {
        kind = FieldKind::Currency;
    } else if (has("REAL") || has("FLOA") || has("DOUB")) {
        kind = FieldKind::Float;
    } else if (has("DATETIME") || has("TIMESTAMP")) {
        // Must come before the DATE and TIME tests, which look at the start of the name and would
        // claim DATETIME and TIMESTAMP.
        kind = FieldKind::DateTime;
    } else if (name.startsWith(QLatin1String("DATE"))) {
        kind = FieldKind::Date;
    } else if (name.startsWith(QLatin1String("TIME"))) {
        kind = FieldKind::Time;
    } else if (has("VARBINARY") || has("VARBYTE")) {
        kind = FieldKind::VarBytes;
        outSize = first;
    } else if (has("BINARY") && first > 0) {
        // Only a BINARY with a length is a fixed byte column: "BINARY(16)" gives Bytes of size 16,
        // while a bare "BINARY" falls through to Blob.
        kind = FieldKind::Bytes;
        outSize = first;
    } else if (has("BLOB") || has("BINARY") || has("BYTEA") || has("IMAGE")) {
        kind = FieldKind::Blob;
    } else if (has("CLOB") || has("TEXT") || name.startsWith(QLatin1String("LONG"))) {
        // Tested before VARCHAR so that "LONG VARCHAR" becomes a memo and not a sized string.
        kind = FieldKind::Memo;
    } else if (has("VARCHAR") || has("VARYING")) {
        // Tested before CHAR, which is also part of VARCHAR and of "CHARACTER VARYING(30)"; the
        // latter gives a String of size 30.
        kind = FieldKind::String;
        outSize = first;
    } else if (has("CHAR")) {
        kind = FieldKind::FixedChar;
        // In SQL a CHAR without a length holds one character.
        outSize = first > 0 ? first : 1;
    } else if (has("GUID") || has("UUID")) {
        kind = FieldKind::Guid;
    } else {
        // An unrecognised name such as "JSON" counts as String, not Unknown. So String can mean
        // that the name said nothing, and the ODBC branch of describe() disregards it for that
        // reason.
        kind = FieldKind::String;
    }
    if (size)
        *size = outSize;
    if (precision)
        *precision = outPrecision;
    return kind;
}

// Settles the kind first, then the sizes, and the auto-increment kind last. SQLite columns, scaled
// QIBASE numbers and ODBC columns renamed to a large object return early; on those paths the later
// steps do not run, and an auto-increment column is marked by autoValue alone.
DbColumn
FieldKinds::describe(const QString &driver, const QSqlField &field, const QString &declaredType)
{
    DbColumn c;
    c.name = field.name();
    c.displayName = c.name;
    c.typeName = declaredType;
    c.autoValue = field.isAutoValue();
    // Qt reports an unknown length or precision as a negative number. Both become 0 here, so the
    // tests below need only ask for a value above 0.
    const int length = field.length() > 0 ? int(field.length()) : 0;
    const int qtPrecision = field.precision() > 0 ? int(field.precision()) : 0;

    if (driver == QLatin1String("QSQLITE")) {
        // The declared text gives kind, size and precision together, so the length rules further
        // down are not needed. The Qt type helps out when the text is empty or unreadable.
        c.kind = kindOfTypeName(declaredType, &c.size, &c.precision);
        if (c.kind == FieldKind::Unknown)
            c.kind = FieldKinds::kindOfMetaType(field.metaType());
        return c;
    }
    if (driver == QLatin1String("QPSQL")) {
        c.kind = kindOfPostgres(field.typeID());
    } else if (driver == QLatin1String("QMYSQL")) {
        c.kind = kindOfMySql(field);
    } else if (driver == QLatin1String("QIBASE")) {
        // NUMERIC and DECIMAL are scaled integers there; the driver hands them over as doubles
        // with the scale as the field's precision.
        c.kind = FieldKinds::kindOfMetaType(field.metaType());
        // A column declared NUMERIC(9,2) arrives as a double with precision 2 and becomes BCD of
        // size 2. The total digits stay 0, for not known; returning here keeps the field's length
        // from being taken for them.
        if (c.kind == FieldKind::Float && qtPrecision > 0) {
            c.kind = FieldKind::BCD;
            c.size = qtPrecision;
            return c;
        }
    } else if (driver == QLatin1String("QODBC")) {
        c.kind = kindOfOdbc(field.typeID());
        // Some drivers (SQLite's) report every declared type as a character or binary code;
        // their type name then tells more.
        if (c.kind == FieldKind::Unknown || c.kind == FieldKind::String
            || c.kind == FieldKind::FixedChar || c.kind == FieldKind::Bytes
            || c.kind == FieldKind::VarBytes) {
            // The answer goes into locals first, so that a name that proves nothing leaves the
            // column untouched.
            int size = 0;
            int precision = 0;
            const FieldKind named = kindOfTypeName(declaredType, &size, &precision);
            // A column reported as SQL_VARCHAR but declared "TIMESTAMP" becomes DateTime here.
            // String is no reason to change the kind, since it is also the answer for names that
            // were not recognised.
            if (named != FieldKind::Unknown && named != FieldKind::String && named != c.kind) {
                c.kind = named;
                c.size = size;
                c.precision = precision;
                if (named == FieldKind::Memo || named == FieldKind::Blob)
                    return c;
            }
        }
    }
    if (c.kind == FieldKind::Unknown)
        c.kind = FieldKinds::kindOfMetaType(field.metaType());

    // Qt's precision is the scale and its length the total digits, hence the crossed assignments.
    // When the driver gives neither, the numbers read from the type name stay in place.
    if (isBcd(c.kind)) {
        if (qtPrecision > 0)
            c.size = qtPrecision;
        if (length > 0)
            c.precision = length;
        // DECIMAL(10,2) is reported with length 12; taking off the sign and the point gives 10.
        // DECIMAL(10,0) has no point, so its 11 loses just the sign.
        if (driver == QLatin1String("QMYSQL") && length > 0) // length counts sign and point
            c.precision = length - 1 - (qtPrecision > 0 ? 1 : 0);
    } else if (isCharacter(c.kind)) {
        // Holds as it stands for the other drivers. With four bytes to a character, a MySQL
        // VARCHAR(20) arrives as 80 and is brought back to 20 below.
        c.size = length;
        // The MySQL client reports bytes of the connection's character set (utf8mb4).
        if (driver == QLatin1String("QMYSQL") && !isByteType(field))
            c.size = length / 4;
    } else if (c.kind == FieldKind::Bytes || c.kind == FieldKind::VarBytes) {
        c.size = length;
    }
    // Done last because the steps above work with the underlying kind. An auto-increment SmallInt
    // keeps its kind and is recognised by autoValue.
    if (c.autoValue && (c.kind == FieldKind::Integer || c.kind == FieldKind::LargeInt))
        c.kind = FieldKind::AutoInc;
    return c;
}

// Moves the decimal point out of the double, rounds to the nearest whole number and puts the point
// back in the text, so the double's small error is rounded away before the digits are written.
QVariant FieldKinds::scaledExact(const QVariant &value, int scale)
{
    // Without decimals there is no point to place, and 10^18 is the largest power of ten that fits
    // a qint64.
    if (value.isNull() || scale <= 0 || scale > 18)
        return value;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return value;
    const double units = number * std::pow(10.0, scale);
    // Beyond 2^53 a double holds no longer every integer: the value stays as the driver gave it.
    if (std::fabs(units) >= 9007199254740992.0)
        return value;
    // The bound above also makes sure that the rounded number fits a qint64 and can be negated
    // without overflow.
    const qint64 whole = std::llround(units);
    // Padding to scale + 1 digits leaves a digit before the point. For -0.05 with scale 2, whole
    // is -5, the digits "5" become "005", then "0.05", and the sign goes in front last. A value
    // that rounds to 0 gets no sign.
    QString digits = QString::number(whole < 0 ? -whole : whole).rightJustified(scale + 1, u'0');
    digits.insert(digits.size() - scale, u'.');
    return whole < 0 ? QLatin1Char('-') + digits : digits;
}

// Kinds with a conversion of their own return from the switch; the others leave it for the
// exchange of bytes and text at the end. A caller must still look at the type of the result, since
// a value that could not be converted comes back as it was.
QVariant FieldKinds::normalize(FieldKind kind, const QVariant &value)
{
    if (value.isNull())
        return value;
    const int type = value.metaType().id();
    switch (kind) {
    case FieldKind::Boolean:
        if (type == QMetaType::Bool)
            return value;
        // Text is settled before the numeric test below, because a QString counts as convertible
        // to a number and an unknown word would turn into 0 and so into false.
        if (type == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1")
                || t == QLatin1String("yes") || t == QLatin1String("y"))
                return true;
            if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0")
                || t == QLatin1String("no") || t == QLatin1String("n"))
                return false;
            return value;
        }
        if (value.canConvert<qlonglong>())
            return value.toLongLong() != 0;
        return value;
    case FieldKind::Date:
        if (type == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (type == QMetaType::QString) {
            // The first ten characters are the yyyy-MM-dd part, so a time that follows the date is
            // cut off and does not make the parse fail.
            const QDate d = QDate::fromString(value.toString().left(10), Qt::ISODate);
            return d.isValid() ? QVariant(d) : value;
        }
        return value;
    case FieldKind::Time:
        if (type == QMetaType::QString) {
            const QTime t = QTime::fromString(value.toString(), Qt::ISODateWithMs);
            return t.isValid() ? QVariant(t) : value;
        }
        return value;
    case FieldKind::DateTime:
    case FieldKind::TimeStamp:
        if (type == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (type == QMetaType::QString) {
            QString text = value.toString();
            // Index 10 is the place right after yyyy-MM-dd, where ISO 8601 puts a T and databases
            // often a space. The size test keeps the index in range.
            if (text.size() > 10 && text.at(10) == ' ')
                text[10] = 'T';
            QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
            // Text that does not parse as a date with a time is tried as a date alone and then
            // stands for midnight, as a QDate value does above.
            if (!dt.isValid()) {
                const QDate d = QDate::fromString(text, Qt::ISODate);
                if (d.isValid())
                    dt = QDateTime(d, QTime(0, 0));
            }
            return dt.isValid() ? QVariant(dt) : value;
        }
        return value;
    case FieldKind::BCD:
    case FieldKind::FMTBcd:
        // Kept as the database's text: a double would round it.
        return value;
    case FieldKind::Currency:
        // Currency text becomes a double, unlike BCD. Text with a currency sign or group
        // separators does not parse as a plain number and stays text.
        if (type == QMetaType::QString) {
            bool ok = false;
            const double d = value.toString().toDouble(&ok);
            return ok ? QVariant(d) : value;
        }
        return value;
    case FieldKind::Guid:
        if (type == QMetaType::QUuid)
            return value.toUuid().toString(QUuid::WithoutBraces);
        return value;
    default:
        break;
    }
    // Text and bytes are exchanged as UTF-8 in both directions, so text that went to bytes reads
    // back the same.
    if (isBinary(kind) && type == QMetaType::QString)
        return value.toString().toUtf8();
    if ((isCharacter(kind) || kind == FieldKind::Memo) && type == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value;
}

// Boolean is not in the list, so a column mapped from BOOL or BIT(1) does not count as a number.
bool FieldKinds::isNumeric(FieldKind kind)
{
    switch (kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD:
    case FieldKind::AutoInc:
    case FieldKind::LargeInt:
        return true;
    default:
        return false;
    }
}

// Large and binary are separate questions: Memo, FmtMemo and OraClob are large but hold text,
// while Bytes and VarBytes are binary but not large.
bool FieldKinds::isLargeObject(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Blob:
    case FieldKind::Memo:
    case FieldKind::Graphic:
    case FieldKind::FmtMemo:
    case FieldKind::ParadoxOle:
    case FieldKind::DBaseOle:
    case FieldKind::TypedBinary:
    case FieldKind::OraBlob:
    case FieldKind::OraClob:
        return true;
    default:
        return false;
    }
}

// normalize() relies on this list: a kind added here that has no case of its own there gets its
// text values turned into UTF-8 bytes.
bool FieldKinds::isBinary(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
    case FieldKind::Blob:
    case FieldKind::Graphic:
    case FieldKind::ParadoxOle:
    case FieldKind::DBaseOle:
    case FieldKind::TypedBinary:
    case FieldKind::OraBlob:
        return true;
    default:
        return false;
    }
}
