#pragma once
#include <QByteArray>
#include <QString>

// Binary values (bytea, BLOB, VARBINARY) as text, in the form the database's own clients write
// them: psql's "\x00ff10", the mariadb client's and most others' "0x00FF10"; or as base64.
namespace BinaryText {

enum class Style {
    Hex,         // 0x00FF10 (MySQL, MariaDB, SQLite, ODBC, and the default)
    PostgresHex, // \x00ff10 (bytea)
    Base64,      // AP8Q
};

// The form of a Qt SQL driver ("QPSQL" writes PostgresHex, every other Hex).
Style styleForDriver(const QString &driverName);

// Every byte of `bytes` in `style`; an empty value is "0x", "\x" or "".
QString full(const QByteArray &bytes, Style style);

// The value as a grid shows it: whole while it has at most `shownBytes` bytes, otherwise the
// first `shownBytes` of them followed by "... (<size> bytes)". The size is the value's size,
// which may be larger than `bytes` when only its start was read.
QString shortened(const QByteArray &bytes, Style style, qint64 size, int shownBytes = 32);

} // namespace BinaryText
