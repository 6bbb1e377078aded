/*
 * Writes text as pairs of hexadecimal digits and reads it back, combining each byte with a mask by
 * exclusive-or. That operation undoes itself, so unscramble() must get the same mask as scramble()
 * did; mask() takes it from the settings.
 */
#include "connections/Scramble.h"
#include "support/Cfg.h"
#include "support/Errors.h"

namespace {
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
} // namespace

namespace Scramble {

quint8 mask(Cfg &cfg)
{
    return quint8(cfg.GetInt(QStringLiteral("ScrambleMask"), kDefaultMask) & 0xFF);
}

QString scramble(const QString &text, quint8 mask)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        // With the mask 0xA7, "A" (0x41) gives 0xE6 and is written as "E6".
        const quint8 byte = quint8(c.unicode() & 0xFF) ^ mask;
        out += QLatin1Char(digits[byte >> 4]);
        out += QLatin1Char(digits[byte & 0x0F]);
    }
    return out;
}

QString unscramble(const QString &stored, quint8 mask)
{
    if (stored.size() <= 1)
        return stored;
    QString out;
    out.reserve(stored.size() / 2);
    // The bound keeps both digits of a pair in range: with 5 characters, i takes 0 and 2.
    for (qsizetype i = 0; i + 1 < stored.size(); i += 2) {
        const int high = hexDigit(stored[i]);
        const int low = hexDigit(stored[i + 1]);
        if (high < 0 || low < 0)
            throw ConvertError(QStringLiteral("'%1' is not a valid hexadecimal value")
                                   .arg(QStringView(stored).mid(i, 2)));
        out += QChar(ushort(quint8((high << 4) | low) ^ mask));
    }
    return out;
}

} // namespace Scramble
