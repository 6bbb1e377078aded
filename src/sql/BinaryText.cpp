/*
 * Turns binary values into hex or base64 text, with a short form for grids that delegates to the
 * full one.
 */
#include "sql/BinaryText.h"

namespace BinaryText {

Style styleForDriver(const QString &driverName)
{
    return driverName == QLatin1String("QPSQL") ? Style::PostgresHex : Style::Hex;
}

QString full(const QByteArray &bytes, Style style)
{
    switch (style) {
    case Style::PostgresHex:
        return QStringLiteral("\\x") + QString::fromLatin1(bytes.toHex());
    case Style::Base64:
        return QString::fromLatin1(bytes.toBase64());
    case Style::Hex:
        break;
    }
    return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
}

QString shortened(const QByteArray &bytes, Style style, qint64 size, int shownBytes)
{
    // Both tests matter: if 4 bytes of a 10-byte value were read, the text still ends in "... (10
    // bytes)".
    if (size <= shownBytes && bytes.size() == size)
        return full(bytes, style);
    return full(bytes.left(shownBytes), style) + QStringLiteral("... (%1 bytes)").arg(size);
}

} // namespace BinaryText
