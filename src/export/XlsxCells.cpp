#include "export/XlsxCells.h"
#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace Xlsx {

QString columnName(int column)
{
    if (column < 1 || column > MaxColumn)
        return {};
    QString name;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        name.prepend(QChar(u'A' + rest));
        column = (column - 1) / 26;
    }
    return name;
}

QString cellName(int row, int column)
{
    return columnName(column) + QString::number(row);
}

bool parseCellName(QStringView name, int *row, int *column)
{
    qsizetype i = 0;
    if (i < name.size() && name[i] == u'$')
        ++i;
    qint64 col = 0;
    const qsizetype letters = i;
    while (i < name.size() && name[i].toUpper() >= u'A' && name[i].toUpper() <= u'Z') {
        col = col * 26 + (name[i].toUpper().unicode() - u'A' + 1);
        if (col > MaxColumn)
            return false;
        ++i;
    }
    if (i == letters)
        return false;
    if (i < name.size() && name[i] == u'$')
        ++i;
    qint64 r = 0;
    const qsizetype digits = i;
    while (i < name.size() && name[i].isDigit()) {
        r = r * 10 + name[i].digitValue();
        if (r > MaxRow)
            return false;
        ++i;
    }
    if (i == digits || i != name.size() || r < 1)
        return false;
    *row = int(r);
    *column = int(col);
    return true;
}

bool parseRange(QStringView range, int *top, int *left, int *bottom, int *right)
{
    const qsizetype colon = range.indexOf(u':');
    if (colon < 0) {
        if (!parseCellName(range, top, left))
            return false;
        *bottom = *top;
        *right = *left;
        return true;
    }
    int r1, c1, r2, c2;
    if (!parseCellName(range.left(colon), &r1, &c1)
        || !parseCellName(range.mid(colon + 1), &r2, &c2))
        return false;
    *top = std::min(r1, r2);
    *bottom = std::max(r1, r2);
    *left = std::min(c1, c2);
    *right = std::max(c1, c2);
    return true;
}

int significantDigits(QStringView text)
{
    int first = -1;
    int last = -1;
    int at = 0;
    for (const QChar c : text) {
        if (c == u'e' || c == u'E')
            break;
        if (c < u'0' || c > u'9')
            continue;
        if (c != u'0') {
            if (first < 0)
                first = at;
            last = at;
        }
        ++at;
    }
    return first < 0 ? 0 : last - first + 1;
}

CellValue exactNumber(const QString &text)
{
    constexpr int kSpreadsheetDigits = 15;
    return significantDigits(text) > kSpreadsheetDigits ? CellValue::string(text)
                                                        : CellValue::number(text);
}

bool isNumberText(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == u'-')
        ++i;
    qsizetype digits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        qsizetype exponent = 0;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i, ++exponent;
        if (exponent == 0)
            return false;
    }
    return i == n;
}

namespace {

// Days from 1899-12-30, the spreadsheet's day 0 (which makes 1900-03-01 day 61).
qint64 serialDay(const QDate &date)
{
    return QDate(1899, 12, 30).daysTo(date);
}

QString fraction(const QTime &time)
{
    const double f = time.msecsSinceStartOfDay() / 86400000.0;
    return QString::number(f, 'g', 15);
}

} // namespace

CellValue dateCell(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d{4})-(\\d{2})-(\\d{2}))?(?:[ "
                       "T]?(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?$"));
    const auto m = form.match(text);
    if (text.isEmpty() || !m.hasMatch())
        return CellValue::string(text);
    const bool hasDate = m.capturedLength(1) > 0;
    const bool hasTime = m.capturedLength(4) > 0;
    if (!hasDate && !hasTime)
        return CellValue::string(text);
    QDate date;
    if (hasDate) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Day 1 is 1900-01-01; earlier dates have no serial number.
        if (!date.isValid() || date < QDate(1900, 3, 1))
            return CellValue::string(text);
    }
    QTime time;
    if (hasTime) {
        QString ms = m.captured(7).left(3);
        while (!ms.isEmpty() && ms.size() < 3)
            ms += u'0';
        time = QTime(
            m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
        if (!time.isValid())
            return CellValue::string(text);
    }
    if (hasDate && !hasTime)
        return {CellValue::Type::Date, QString::number(serialDay(date))};
    if (!hasDate)
        return {CellValue::Type::Time, fraction(time)};
    const double serial = double(serialDay(date)) + time.msecsSinceStartOfDay() / 86400000.0;
    return {CellValue::Type::DateTime, QString::number(serial, 'g', 15)};
}

} // namespace Xlsx
