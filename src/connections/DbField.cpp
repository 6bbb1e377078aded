/*
 * Turns the variant held by a field into text, a boolean or raw bytes. Conversions mostly go by
 * the type the variant really holds, while the column's kind decides only whether a grid shows a
 * placeholder. text() is the base: displayText(), the fallback of bytes() and the conversion error
 * use it, and dataSize() and saveToFile() build on bytes().
 */
#include "connections/DbField.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

QString timeText(const QTime &t)
{
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

} // namespace

QString DbField::text() const
{
    if (m_value.isNull())
        return QString();
    switch (m_value.metaType().id()) {
    case QMetaType::Bool:
        return m_value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return m_value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return timeText(m_value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = m_value.toDateTime();
        return dt.date().toString(QStringLiteral("yyyy-MM-dd")) + ' ' + timeText(dt.time());
    }
    case QMetaType::Float:
    case QMetaType::Double:
        // Fifteen digits hide binary rounding noise: 0.1 + 0.2 reads "0.3", not
        // "0.30000000000000004".
        return QString::number(m_value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromLatin1(m_value.toByteArray());
    default:
        return m_value.toString();
    }
}

QString DbField::displayText() const
{
    if (!m_value.isNull() && isLargeObject() && isBinary())
        return QStringLiteral("(BLOB)");
    return text();
}

bool DbField::asBoolean() const
{
    if (m_value.isNull())
        return false;
    // Anything but a Bool coming back means the value was not understood as one; a double is then
    // compared with zero, so 0.5 is true, and the rest throws.
    const QVariant v = FieldKinds::normalize(FieldKind::Boolean, m_value);
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (m_value.metaType().id() == QMetaType::Double)
        return m_value.toDouble() != 0;
    throw ConvertError(
        QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(text(), name()));
}

QByteArray DbField::bytes() const
{
    if (m_value.isNull())
        return QByteArray();
    if (m_value.metaType().id() == QMetaType::QByteArray)
        return m_value.toByteArray();
    // Non-binary values are measured and saved as their text: the double 1.5 gives the three bytes
    // "1.5".
    return text().toUtf8();
}

qint64 DbField::dataSize() const
{
    return bytes().size();
}

void DbField::saveToFile(const QString &path) const
{
    writeFileAtomically(path, bytes());
}
