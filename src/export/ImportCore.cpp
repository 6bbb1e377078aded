/*
 * Reads the records of a delimited text file or the rows of a workbook's first sheet and turns
 * them into a script of INSERT statements or into rows of a table. openRows hides the two formats
 * behind RowReader, which hands out one text per checked link, in link order, with the line number
 * and the reason when the row is refused. Each text is classified by readValue and then written by
 * literal (script) or boundValue (direct insert). Counting rows and guessing column types pull
 * from the same readers, so they see the rows the import will see. Both import paths check after
 * the last row that the file did not change, before their result stands.
 */
#include "export/ImportCore.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/SqlNames.h"
#include "export/AutoExcel.h"
#include "export/CsvFile.h"
#include "sql/ResultLoader.h"
#include "support/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace Import {

namespace {

const QLatin1String CrLf("\r\n");

// The data rows of a file: per checked link the value, the line (or row) it came from, and
// why it is refused when it is.
class RowReader
{
public:
    virtual ~RowReader() = default;
    // Returns false at the end of the data. Otherwise `line` is set and `problem` is empty for a
    // good row; a refused row still returns true, so the caller decides whether to go on.
    virtual bool next(QStringList &values, qint64 &line, QString &problem) = 0;
    // "line" or "row", for messages.
    virtual QString where(qint64 line) const = 0;
    // The encoding the file is read in; empty for a workbook.
    virtual QString encoding() const { return {}; }

    // Remembers the file's size and time as they were before it was opened, to tell at the end
    // whether it changed meanwhile.
    void watch(const QFileInfo &before)
    {
        m_file = before.filePath();
        m_size = before.size();
        m_modified = before.lastModified();
    }
    // Throws FileError when the file watched changed while it was read.
    void checkUnchanged() const
    {
        // A reader that was given no file to watch has nothing to compare.
        if (m_file.isEmpty())
            return;
        QFileInfo info(m_file);
        info.refresh();
        if (!info.exists() || info.size() != m_size || info.lastModified() != m_modified)
            throw FileError(QStringLiteral("The file \"%1\" changed while it was read; its rows "
                                           "are not imported.")
                                .arg(m_file));
    }
    // Rows skipped for holding no value at all, with the first of their numbers.
    void noteEmpty(qint64 row)
    {
        // The count goes on after the list of numbers is full; notes() compares the two to know
        // that the list was cut.
        ++m_empty;
        if (m_emptyRows.size() < Summary::MaxErrors)
            m_emptyRows << row;
    }
    void addEmptyTo(Summary &summary) const
    {
        summary.emptyRows = m_empty;
        summary.emptyRowNumbers = m_emptyRows;
        summary.encoding = encoding();
    }

private:
    QString m_file;
    qint64 m_size = 0;
    QDateTime m_modified;
    qint64 m_empty = 0;
    QList<qint64> m_emptyRows;
};

// The order of this list is the common index of the import: the values of a row, the field names,
// the placeholders and the text flags are all matched to it by position.
QList<Link> checkedLinks(const Options &o)
{
    QList<Link> links;
    for (const Link &l : o.links) {
        if (l.checked)
            links << l;
    }
    return links;
}

class CsvRows : public RowReader
{
public:
    CsvRows(const Options &o, const QList<Link> &links)
        : m_file(o.file)
    {
        if (!QFileInfo(o.file).isFile())
            throw FileError(QStringLiteral("File not exists !"));
        if (!m_file.open(QIODevice::ReadOnly))
            throw FileError::openFailed(o.file, m_file.errorString());
        // For a text file a link's number is a zero-based position in the record: 0 is the first
        // value. Unlike the workbook's links, a number that does not read is an error here, not a
        // fallback to the first column.
        for (const Link &l : links) {
            bool ok = false;
            const int n = l.number.trimmed().toInt(&ok);
            if (!ok || n < 0)
                throw AppError(QStringLiteral("The link of the field \"%1\" names no column "
                                              "number (\"%2\").")
                                   .arg(l.target, l.number));
            m_columns.push_back(n);
        }
        m_reader = std::make_unique<DelimitedReader>(m_file, o.separator, o.quoting);
        m_reader->setSourceName(o.file);
        m_reader->setEncoding(o.encoding);
        m_reader->setEndSymbol(o.endSymbol);
        // For text this is the number of records before the data: 0 means no header, 1 means
        // record 0 is the header and record 1 the first row.
        m_firstData = o.firstData;
    }

    bool next(QStringList &values, qint64 &line, QString &problem) override
    {
        QStringList &record = m_record;
        for (;;) {
            if (!m_reader->next(record))
                return false;
            // Blank lines take an index too, so one standing before the data counts towards
            // m_firstData.
            const qint64 index = m_index++;
            // The line before the data (the header), or the first line when there is none,
            // says how many values a line has.
            if (index == std::max<qint64>(m_firstData - 1, 0))
                m_expected = record.size();
            // Comes after the width is taken, because the header is itself skipped here. With
            // m_firstData 3, record 2 sets the width and records 0 to 2 are passed over; with 0,
            // record 0 sets the width and is also the first row.
            if (index < m_firstData)
                continue;
            // A blank line holds no row.
            if (record.size() == 1 && record.front().isEmpty() && !m_reader->unclosedQuote())
                continue;
            // The line is asked of the reader, not counted from the index, since a quoted value
            // may run over several lines.
            line = m_reader->recordLine();
            values.clear();
            problem.clear();
            // One reason is kept per row, and the unclosed quote comes first: it usually swallows
            // the rest of the file, so a wrong number of values would only be its consequence.
            if (m_reader->unclosedQuote())
                problem = QStringLiteral("a quoted value is not closed before the end of the file");
            else if (record.size() != m_expected)
                problem
                    = QStringLiteral("%1 values where the %2 line has %3")
                          .arg(record.size())
                          .arg(m_firstData > 0 ? QStringLiteral("header") : QStringLiteral("first"))
                          .arg(m_expected);
            // A text is added for each link even when the row is refused, so `values` keeps the
            // length of the links. A record of the right width can still fail here: with 3 values,
            // a link to column 3 finds nothing, as the last position is 2.
            for (const int c : m_columns) {
                if (c >= record.size() && problem.isEmpty())
                    problem = QStringLiteral("no value in column %1").arg(c);
                values << (c < record.size() ? record.at(c) : QString());
            }
            return true;
        }
    }
    QString where(qint64 line) const override { return QStringLiteral("line %1").arg(line); }
    QString encoding() const override { return m_reader->encodingName(); }

private:
    // Declared before the reader that reads from it, so that it is destroyed after it.
    QFile m_file;
    std::unique_ptr<DelimitedReader> m_reader;
    std::vector<int> m_columns;
    qint64 m_firstData = 0;
    qint64 m_index = 0;
    qsizetype m_expected = 0;
    QStringList m_record;
};

// The columns of the links: with a header row, the cell of that row whose text equals the link's
// source name (exactly, else without regard to case); without one, or when no cell does, the
// link's number (1 when it is none).
std::vector<int> linkColumns(const QList<Link> &links, const QStringList &header)
{
    std::vector<int> columns;
    for (const Link &l : links) {
        // An exact match wins over one that differs in case: the loop below runs only while `at`
        // is still negative. A link without a source name goes straight to its number.
        qsizetype at = l.source.isEmpty() ? -1 : header.indexOf(l.source);
        for (qsizetype i = 0; at < 0 && !l.source.isEmpty() && i < header.size(); ++i) {
            if (header[i].compare(l.source, Qt::CaseInsensitive) == 0)
                at = i;
        }
        if (at >= 0) {
            // Header positions start at 0 and sheet columns at 1, so a name found at position 2
            // means column 3.
            columns.push_back(int(at) + 1);
            continue;
        }
        bool ok = false;
        const int n = l.number.trimmed().toInt(&ok);
        // A number past the sheet's last possible column also falls back to 1, so the result is a
        // column a sheet can have.
        columns.push_back(ok && n >= 1 && n <= Xlsx::MaxColumn ? n : 1);
    }
    return columns;
}

// The texts of a row's cells by column (1-based, so index 0 is column 1), up to its last cell.
QStringList rowTexts(const std::vector<std::pair<int, Xlsx::CellRead>> &cells)
{
    QStringList texts;
    // Gaps are filled with empty texts, which relies on the cells coming in ascending column
    // order: cells in columns 1 and 4 give four texts, the second and third empty.
    for (const auto &[column, value] : cells) {
        while (texts.size() < column - 1)
            texts << QString();
        texts << CAutoExcel::textOf(value);
    }
    return texts;
}

// The rows of the first sheet from the first data row to the sheet's last row, read as the sheet
// streams. A row with no value in any cell is skipped and counted.
class WorkbookRows : public RowReader
{
public:
    WorkbookRows(const Options &o, const QList<Link> &links)
        : m_rows(open(o))
    {
        // For a workbook firstData is the sheet's row number from 1, not a count of rows to skip.
        // m_previous starts one row earlier so that empty rows at the very start of the data are
        // counted as well.
        m_first = int(std::clamp<qint64>(o.firstData, 1, Xlsx::MaxRow));
        m_previous = m_first - 1;
        QStringList header;
        // The sheet can only be read forward, so the header is picked up here on the way to the
        // data. With data from row 2, a sheet whose first row read is 2 has no header: that row is
        // kept for next(), which would otherwise lose it, and the links go by their numbers.
        if (m_first > 1) {
            while (m_rows.next(m_row, m_cells)) {
                if (m_row < m_first - 1)
                    continue;
                if (m_row == m_first - 1)
                    header = rowTexts(m_cells);
                else
                    m_held = true; // a data row: the header row is empty
                break;
            }
        }
        m_columns = linkColumns(links, header);
    }

    bool next(QStringList &values, qint64 &line, QString &problem) override
    {
        for (;;) {
            // A held row is already in m_row and m_cells; it is used once instead of reading on.
            if (m_held)
                m_held = false;
            else if (!m_rows.next(m_row, m_cells))
                return false;
            if (m_row < m_first)
                continue;
            bool any = false;
            for (const auto &cell : m_cells) {
                if (!CAutoExcel::textOf(cell.second).isEmpty()) {
                    any = true;
                    break;
                }
            }
            // Such a row is not counted yet, as m_previous stays behind. It is counted together
            // with rows missing from the sheet when a later row has a value: after row 2, a filled
            // row 6 notes 3, 4 and 5. Empty rows after the last filled one are therefore not
            // reported.
            if (!any)
                continue;
            // Every row between the last data row and this one is empty.
            for (qint64 r = m_previous + 1; r < m_row; ++r)
                noteEmpty(r);
            m_previous = m_row;
            line = m_row;
            problem.clear();
            values.clear();
            for (const int c : m_columns) {
                // The binary search needs the cells sorted by column. A column without a cell
                // gives an empty text, which later becomes null.
                const auto at = std::lower_bound(
                    m_cells.cbegin(), m_cells.cend(), c, [](const auto &cell, int col) {
                        return cell.first < col;
                    });
                values << (at != m_cells.cend() && at->first == c ? CAutoExcel::textOf(at->second)
                                                                  : QString());
            }
            return true;
        }
    }
    QString where(qint64 line) const override { return QStringLiteral("row %1").arg(line); }

private:
    XlsxWorkbook::SheetRows open(const Options &o)
    {
        // Called while m_rows is being initialised, so a missing file throws before the reader
        // exists.
        if (!QFileInfo(o.file).isFile())
            throw FileError(QStringLiteral("Fields is empty or file not exist !"));
        m_book.open(o.file);
        return m_book.rows(0);
    }

    // Has to stay declared before m_rows: members are initialised in this order, and open() uses
    // the book to make the rows.
    XlsxWorkbook m_book;
    XlsxWorkbook::SheetRows m_rows;
    std::vector<int> m_columns;
    std::vector<std::pair<int, Xlsx::CellRead>> m_cells;
    int m_first = 1;
    int m_row = 0;
    qint64 m_previous = 0;
    bool m_held = false;
};

// Expects links already reduced to the checked ones. An empty list is allowed and gives rows
// without values, which is enough for counting.
std::unique_ptr<RowReader> openRows(const Options &o, const QList<Link> &links)
{
    const QFileInfo before(o.file);
    std::unique_ptr<RowReader> rows;
    if (o.source == Options::Source::Workbook)
        rows = std::make_unique<WorkbookRows>(o, links);
    else
        rows = std::make_unique<CsvRows>(o, links);
    rows->watch(before);
    return rows;
}

// Every refusal is counted, but only the first MaxErrors messages are kept, so a file with nothing
// but bad rows does not fill the memory with texts.
void noteRefused(Summary &summary, const QString &where, const QString &why)
{
    ++summary.refused;
    if (summary.errors.size() < Summary::MaxErrors)
        summary.errors << where + QStringLiteral(": ") + why;
}

QString namesOf(const QList<Link> &links, const QSqlDriver *driver)
{
    QStringList names;
    for (const Link &l : links)
        names << sqlName(l.target, driver);
    return names.join(QLatin1Char(','));
}

// The result is already written as SQL for the driver and goes into statements as it stands; it
// must not be passed through sqlName again.
QString tableOf(const Options &o)
{
    if (o.table.trimmed().isEmpty())
        throw AppError(QStringLiteral("No table to import to is given."));
    return sqlName(o.table.trimmed(), o.driver);
}

// Whether `text` is the shortest text of `d`, so that the number survives being bound as one.
bool isShortestText(double d, std::string_view text)
{
    // to_chars without a precision gives the shortest text that reads back as the same double.
    // "0.1" comes back as "0.1" and passes; "1.50" comes back as "1.5" and does not, so its last
    // zero is kept by binding the text.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return r.ec == std::errc() && std::string_view(buffer, size_t(r.ptr - buffer)) == text;
}

const QString kNoFieldTicked = QStringLiteral(
    "No field is ticked: tick the fields of the list to import (none would be written).");

// Per link, whether its target column holds text.
std::vector<bool> textLinks(const QList<Link> &links, const QStringList &textColumns)
{
    // One flag per link, in link order. Names are compared without regard to case, and only the
    // link's side is trimmed.
    std::vector<bool> out;
    for (const Link &l : links)
        out.push_back(textColumns.contains(l.target.trimmed(), Qt::CaseInsensitive));
    return out;
}

} // namespace

QStringList notes(const Summary &summary)
{
    QStringList notes;
    // UTF-8 is the expected case and gets no note; a workbook reports no encoding and gets none
    // either.
    if (!summary.encoding.isEmpty() && !summary.encoding.startsWith(QLatin1String("UTF-8")))
        notes << QStringLiteral("The file was read as %1.").arg(summary.encoding);
    if (summary.emptyRows > 0) {
        QStringList rows;
        for (const qint64 r : summary.emptyRowNumbers)
            rows << QString::number(r);
        // The count can exceed the numbers kept, and the dots show that the list goes on.
        if (summary.emptyRows > summary.emptyRowNumbers.size())
            rows << QStringLiteral("...");
        notes << QStringLiteral("%1 empty rows skipped (rows %2).")
                     .arg(summary.emptyRows)
                     .arg(rows.join(QStringLiteral(", ")));
    }
    return notes;
}

QStringList workbookRow(const QString &file, int row)
{
    XlsxWorkbook book;
    book.open(file);
    XlsxWorkbook::SheetRows rows = book.rows(0);
    int at = 0;
    std::vector<std::pair<int, Xlsx::CellRead>> cells;
    // Rows come in ascending order, so once a higher number turns up the wanted row is not in the
    // sheet. That case, and a sheet that ends earlier, give an empty list, not an error.
    while (rows.next(at, cells)) {
        if (at == row)
            return rowTexts(cells);
        if (at > row)
            break;
    }
    return {};
}

// --- links --------------------------------------------------------------------------------------

QList<Link> readLinks(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(path, file.errorString());
    // The list files' rule: split at every TAB, nothing quoted.
    DelimitedReader reader(file, QStringLiteral("\t"), false);
    QList<Link> links;
    QStringList values;
    while (reader.next(values)) {
        if (values.size() == 1 && values.front().isEmpty())
            continue;
        Link l;
        // value() answers an empty text past the end, so a line holding just the target still
        // makes a link, with no source and no number.
        l.target = values.value(0);
        l.source = values.value(1);
        l.number = values.value(2);
        links << l;
    }
    return links;
}

void writeLinks(const QString &path, const QList<Link> &links)
{
    QString text;
    // Three fields per line, in the order readLinks takes them. The checked state is not written.
    for (const Link &l : links)
        text += l.target + QLatin1Char('\t') + l.source + QLatin1Char('\t') + l.number + CrLf;
    QStringEncoder encoder(QStringEncoder::System);
    // The conversion takes place with this assignment, so the encoder can be asked for errors only
    // after it.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        bytes = text.toUtf8(); // the locale cannot hold these names
    // QSaveFile replaces the old link file at commit, so a failed write leaves the previous links
    // in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError::createFailed(path, file.errorString());
}

// --- values -------------------------------------------------------------------------------------

namespace {

bool isAsciiDigit(QChar c)
{
    // Narrower than QChar::isDigit, which also accepts the digits of other scripts; the callers
    // subtract u'0' or expect plain ASCII.
    return c >= u'0' && c <= u'9';
}

// The date "yyyy-MM-dd" at `at` of `v`; invalid when there is none.
QDate isoDateAt(const QString &v, qsizetype at)
{
    // The length is tested first, as the separators and digits are then read by position without
    // further checks.
    if (v.size() < at + 10 || v[at + 4] != u'-' || v[at + 7] != u'-')
        return {};
    int parts[3] = {0, 0, 0};
    const qsizetype starts[3] = {at, at + 5, at + 8};
    const qsizetype lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (qsizetype i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (!isAsciiDigit(v[i]))
                return {};
            parts[p] = parts[p] * 10 + (v[i].unicode() - u'0');
        }
    }
    // QDate itself refuses impossible days: "2024-02-30" passes the digit checks and still comes
    // out invalid.
    return QDate(parts[0], parts[1], parts[2]);
}

// Digits with an optional sign, one decimal point ("." or ","), and an exponent: what reads as a
// number. `integer` tells whether it is a whole number.
bool numberText(const QString &v, bool &integer)
{
    // `integer` means something only when the result is true. "-1,5" is a number but not whole,
    // and so are "12." and "1e5"; "1.2.3" stops at the second point and "1e" lacks the exponent's
    // digits, so neither is a number.
    qsizetype i = 0;
    const qsizetype n = v.size();
    if (i < n && (v[i] == u'+' || v[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = v[i];
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if ((c == u'.' || c == u',') && !point)
            point = true;
        else
            break;
    }
    // A sign or a point alone has no digit and is not a number.
    if (digits == 0)
        return false;
    integer = !point && i == n;
    if (i == n)
        return true;
    if (v[i] != u'e' && v[i] != u'E')
        return false;
    integer = false;
    ++i;
    if (i < n && (v[i] == u'+' || v[i] == u'-'))
        ++i;
    const qsizetype start = i;
    while (i < n && v[i] >= u'0' && v[i] <= u'9')
        ++i;
    // The exponent has to have a digit and nothing may follow it.
    return i == n && i > start;
}

} // namespace

// Tries the readings from strict to loose: empty is null, then number, ISO date or time, the
// locale's short forms, and finally plain text. Dates come out in ISO form and numbers with a
// point, so literal and boundValue need no locale.
Value readValue(const QString &v, const QLocale &locale)
{
    if (v.isEmpty())
        return {Value::Kind::Null, {}};
    bool integer = false;
    const bool number = numberText(v, integer);
    // A date has at least two separators, so a number is never one; and every date form read
    // here starts with a digit, so most texts are never parsed as dates.
    if (!number && v.size() > 3 && v.size() <= 40 && v.at(0).isDigit()) {
        // ISO dates and times, read by hand: this runs for every value of a large file.
        if (const QDate d = isoDateAt(v, 0); d.isValid()) {
            // Already in the form wanted, so it is returned unchanged. A longer text that begins
            // with a date goes on to the time check.
            if (v.size() == 10)
                return {Value::Kind::Date, v};
            // "yyyy-MM-dd HH:mm[:ss[.f...]]", with a blank or a "T".
            const qsizetype n = v.size();
            // Answers -1 for a character that is no digit or lies past the end. The longest run
            // asked for is six digits, which fits an int.
            const auto digits = [&v](qsizetype from, qsizetype count) {
                for (qsizetype i = from; i < from + count; ++i) {
                    if (i >= v.size() || !isAsciiDigit(v[i]))
                        return -1;
                }
                return int(QStringView(v).mid(from, count).toInt());
            };
            // The length tells the form: 16 characters end at the minutes, 19 at the seconds, and
            // 20 to 26 add a point and up to six digits. Lengths 17 and 18 fit none of these and
            // go on to the locale's forms.
            if ((n == 16 || n >= 19) && (v[10] == u' ' || v[10] == u'T') && v[13] == u':') {
                const int h = digits(11, 2), m = digits(14, 2);
                int sec = 0;
                bool ok = h >= 0 && m >= 0;
                if (ok && n >= 19) {
                    sec = digits(17, 2);
                    ok = v[16] == u':' && sec >= 0;
                    if (ok && n > 19)
                        ok = n <= 26 && v[19] == u'.' && digits(20, n - 20) >= 0;
                }
                // A time such as 25:00 has good digits but is refused here, and the text is then
                // tried in the locale's forms.
                if (ok && QTime::isValid(h, m, sec)) {
                    QString t = v;
                    // Brings both spellings to one: "2024-03-05T14:30" becomes "2024-03-05
                    // 14:30:00". A fraction of a second stays as written.
                    t[10] = u' ';
                    if (n == 16)
                        t += QStringLiteral(":00");
                    return {Value::Kind::DateTime, t};
                }
            }
        }
        // What a short date means depends on the locale, so the same file can read differently on
        // another system. The plain date is tried before the date with a time.
        const QDate d = locale.toDate(v, QLocale::ShortFormat);
        if (d.isValid())
            return {Value::Kind::Date, d.toString(Qt::ISODate)};
        const QDateTime dt = locale.toDateTime(v, QLocale::ShortFormat);
        if (dt.isValid())
            return {Value::Kind::DateTime, dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    }
    if (number) {
        // A comma is a decimal point here, not a thousands separator: "1,234" becomes 1.234. The
        // digits are otherwise kept, leading zeros included.
        QString n = v;
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        return {integer ? Value::Kind::Integer : Value::Kind::Number, n};
    }
    return {Value::Kind::Text, v};
}

namespace {
// A value of the file for its column: as written for a text column, else as readValue says.
Value valueFor(const QString &v, bool text, const QLocale &locale)
{
    // In a text column "00123" keeps its zeros and "1,5" its comma, as the value skips readValue.
    // An empty text is null even there.
    if (text && !v.isEmpty())
        return {Value::Kind::Text, v};
    return readValue(v, locale);
}
} // namespace

QString literal(const Value &value, const Export::SqlLiteralStyle &style)
{
    switch (value.kind) {
    case Value::Kind::Null:
        return QStringLiteral("null");
    // Written without quotes, which is sound because readValue gives these kinds just to texts
    // made of digits, sign, point and exponent.
    case Value::Kind::Integer:
    case Value::Kind::Number:
        return value.text;
    // With typedDates the quoted text gets a DATE or TIMESTAMP keyword before it; otherwise a date
    // leaves the switch and is written as an ordinary string.
    case Value::Kind::Date:
        if (style.typedDates)
            return QStringLiteral("DATE ") + Export::stringLiteral(value.text, style);
        break;
    case Value::Kind::DateTime:
        if (style.typedDates)
            return QStringLiteral("TIMESTAMP ") + Export::stringLiteral(value.text, style);
        break;
    case Value::Kind::Text:
        break;
    }
    return Export::stringLiteral(value.text, style);
}

QVariant boundValue(const Value &value)
{
    switch (value.kind) {
    case Value::Kind::Null:
        // A null that still has the type string; insert() of the SQLite path therefore tests
        // isNull() before it looks at the type.
        return QVariant(QMetaType::fromType<QString>());
    case Value::Kind::Integer:
    case Value::Kind::Number: {
        // The number's text is ASCII: read it without the locale machinery of QString.
        char buffer[64];
        const QString &t = value.text;
        // from_chars does not take a leading plus, so it is left out. When the number ends up
        // bound as text, value.text still carries the sign.
        const qsizetype skip = t.startsWith(QLatin1Char('+')) ? 1 : 0;
        const qsizetype n = t.size() - skip;
        // A text of 64 characters or more does not fit the buffer and is bound as its digits.
        if (n <= 0 || n >= qsizetype(sizeof buffer))
            return value.text;
        for (qsizetype i = 0; i < n; ++i)
            buffer[i] = char(t[skip + i].unicode());
        if (value.kind == Value::Kind::Integer) {
            qint64 i = 0;
            // Has to use up the whole text without overflow. "9223372036854775807" becomes a
            // 64-bit integer; one more is out of range and goes as text.
            const auto r = std::from_chars(buffer, buffer + n, i);
            if (r.ec == std::errc() && r.ptr == buffer + n)
                return i;
            return value.text; // beyond 64 bits: its digits
        }
        double d = 0;
        // Reads with a decimal point whatever the locale, which is why readValue has replaced the
        // comma before.
        const auto r = std::from_chars(buffer, buffer + n, d);
        // A double only when it gives the number back; longer numbers go as their digits.
        if (r.ec == std::errc() && r.ptr == buffer + n && std::isfinite(d)
            && isShortestText(d, std::string_view(buffer, size_t(n))))
            return d;
        return value.text;
    }
    default:
        return value.text;
    }
}

QString sqlName(const QString &name, const QSqlDriver *driver)
{
    return SqlNames::scriptName(name, driver);
}

// --- the script ---------------------------------------------------------------------------------

Summary writeScript(QIODevice &out, const Options &o, const ExportControl &control)
{
    const QList<Link> links = checkedLinks(o);
    // An empty list and a list with nothing ticked are told apart, so that the user knows whether
    // to add links or to tick them.
    if (o.links.isEmpty())
        throw AppError(o.source == Options::Source::Workbook
                           ? QStringLiteral("Fields is empty or file not exist !")
                           : QStringLiteral("Fields information empty !"));
    if (links.isEmpty())
        throw AppError(kNoFieldTicked);
    const std::vector<bool> asText = textLinks(links, o.textColumns);
    const QString table = tableOf(o);
    const QString names = namesOf(links, o.driver);
    // The reader is made before anything is written, so a missing file or a bad link number leaves
    // `out` untouched.
    std::unique_ptr<RowReader> rows = openRows(o, links);
    const bool workbook = o.source == Options::Source::Workbook;
    const QLocale locale = QLocale::system();

    Summary summary;
    QByteArray buffer;
    // Collects lines and writes them out once 64 KiB have gathered; what is left is written after
    // the loop. A short write is an error, as the script would lack statements.
    const auto put = [&](const QString &line) {
        buffer += line.toUtf8();
        buffer += "\r\n";
        ++summary.scriptLines;
        if (buffer.size() >= (1 << 16)) {
            if (out.write(buffer) != buffer.size())
                throw FileError(
                    QStringLiteral("Cannot write the script: %1").arg(out.errorString()));
            buffer.clear();
        }
    };
    // The workbook's script always has a first line, blank when the table is not cleared, and
    // scriptLines counts it. A text file's script gets the line only when the table is cleared.
    if (workbook)
        put(o.clearBefore ? QStringLiteral("DELETE FROM %1 ;").arg(table) : QString());
    else if (o.clearBefore)
        put(QStringLiteral("delete from ") + table + QLatin1Char(';'));
    const QString head = workbook ? QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table, names)
                                  : QStringLiteral("Insert into ") + table + QLatin1Char('(')
                                        + names + QStringLiteral(") values (");
    const QString tail = QStringLiteral(");");
    QStringList values;
    qint64 line = 0;
    QString problem;
    qint64 n = 0;
    while (rows->next(values, line, problem)) {
        // Counts the rows read, refused ones included, while finish() reports just those written.
        control.step(n++);
        if (!problem.isEmpty()) {
            // A refused row is left out of the script and the rest goes on, whatever skipBadRows
            // says; the caller learns of it from the summary.
            noteRefused(summary, rows->where(line), problem);
            continue;
        }
        QString statement = head;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i)
                statement += QLatin1Char(',');
            // With table t, fields a and b and the values "5" and "", a text file gives: Insert
            // into t(a,b) values (5,null);
            statement += literal(valueFor(values.at(i), asText[size_t(i)], locale), o.literals);
        }
        statement += tail;
        put(statement);
        ++summary.inserted;
    }
    if (!buffer.isEmpty() && out.write(buffer) != buffer.size())
        throw FileError(QStringLiteral("Cannot write the script: %1").arg(out.errorString()));
    // Thrown after the statements have gone to `out`, so a caller that must not keep a partial
    // script has to drop it on an exception, as writeScriptFile does by not committing.
    rows->checkUnchanged();
    rows->addEmptyTo(summary);
    control.finish(summary.inserted);
    return summary;
}

Summary writeScriptFile(const QString &path, const Options &options, const ExportControl &control)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError::createFailed(path, file.errorString());
    // An exception leaves this function before commit(), and QSaveFile then discards what was
    // written and keeps the file that was there.
    Summary summary = writeScript(file, options, control);
    if (!file.commit())
        throw FileError::createFailed(path, file.errorString());
    return summary;
}

// --- straight into the table --------------------------------------------------------------------

namespace {

// One prepared INSERT: bind a row's values and run it; answers the database's message when the
// row is refused.
class Inserter
{
public:
    virtual ~Inserter() = default;
    // An empty answer means the row went in. A message refuses this one row; an exception ends the
    // whole import.
    virtual QString insert(const std::vector<QVariant> &values) = 0;
};

class SqliteInserter : public Inserter
{
public:
    SqliteInserter(sqlite3 *db, const QString &sql)
        : m_db(db)
    {
        // The length is passed in bytes, so it is taken from the UTF-8 text and not from the
        // QString.
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr)
            != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~SqliteInserter() override { sqlite3_finalize(m_stmt); }

    QString insert(const std::vector<QVariant> &values) override
    {
        // Sized before anything is bound: the texts bound stay where they are until the step.
        if (m_ascii.size() < values.size())
            m_ascii.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            // SQLite numbers its parameters from 1, the values start at 0.
            const int at = int(i) + 1;
            if (v.isNull())
                sqlite3_bind_null(m_stmt, at);
            else if (v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(m_stmt, at, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(m_stmt, at, v.toDouble());
            else if (v.typeId() == QMetaType::QString) {
                const QString &text = *static_cast<const QString *>(v.constData());
                if (!bindAscii(at, i, text)) {
                    // The text stays where it is until the row is inserted: no copy.
                    sqlite3_bind_text16(m_stmt,
                                        at,
                                        text.utf16(),
                                        int(text.size() * sizeof(char16_t)),
                                        SQLITE_STATIC);
                }
            } else {
                // These bytes are gone at the end of the block, before the step, so SQLite is told
                // to take its own copy, unlike the two static bindings.
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(m_stmt, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        // The reset makes the statement ready for the next row's bindings. It repeats the error of
        // the step, so the message read below is still the one of the refused row.
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc == SQLITE_DONE)
            return {};
        // An interrupt comes from stopping the work, not from the row. Returned as a message it
        // would count as one refused row, and with skipBadRows the import would carry on.
        if (rc == SQLITE_INTERRUPT)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    }

private:
    // Binds an ASCII text as the UTF-8 it already is, from a buffer kept per parameter, so the
    // database has nothing to convert; false (nothing bound) for any other text.
    bool bindAscii(int at, size_t index, const QString &text)
    {
        std::string &out = m_ascii[index];
        const qsizetype n = text.size();
        // The string keeps its capacity from row to row, so a column of similar texts soon stops
        // allocating.
        out.resize(size_t(n));
        const ushort *from = text.utf16();
        ushort all = 0;
        for (qsizetype k = 0; k < n; ++k) {
            // Gathers the bits of all characters, so one test after the loop replaces a test per
            // character. "abc" stays below 0x80; a single "é" (0xE9) reaches it, and the copy made
            // so far is simply not used.
            all |= from[k];
            out[size_t(k)] = char(from[k]);
        }
        if (all >= 0x80)
            return false;
        sqlite3_bind_text(m_stmt, at, out.data(), int(n), SQLITE_STATIC);
        return true;
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<std::string> m_ascii;
};

class QueryInserter : public Inserter
{
public:
    QueryInserter(const QSqlDatabase &db, const QString &sql, bool savepoints)
        : m_database(db)
        , m_query(db)
        , m_savepoints(savepoints)
    {
        if (!m_query.prepare(sql))
            throw DatabaseError(m_query.lastError().text());
    }

    QString insert(const std::vector<QVariant> &values) override
    {
        // PostgreSQL ends a transaction at its first error: a row that may be refused runs
        // after a savepoint it can go back to.
        if (m_savepoints)
            run(QStringLiteral("SAVEPOINT dbe_import_row"));
        for (size_t i = 0; i < values.size(); ++i)
            m_query.bindValue(int(i), values[i]);
        if (m_query.exec()) {
            if (m_savepoints)
                run(QStringLiteral("RELEASE SAVEPOINT dbe_import_row"));
            return {};
        }
        const QString error = m_query.lastError().text();
        if (m_savepoints)
            run(QStringLiteral("ROLLBACK TO SAVEPOINT dbe_import_row"));
        // An empty message would read as success, so a driver that gives no text gets this one.
        return error.isEmpty() ? QStringLiteral("The row was refused.") : error;
    }

private:
    // Uses a query of its own, so the prepared INSERT stays prepared. A savepoint that fails
    // throws and ends the import, since the row could no longer be undone alone.
    void run(const QString &sql)
    {
        QSqlQuery statement(m_database);
        if (!statement.exec(sql))
            throw DatabaseError(statement.lastError().text());
    }

    QSqlDatabase m_database;
    QSqlQuery m_query;
    bool m_savepoints;
};

} // namespace

Summary insertDirectly(DbConnection &connection, const Options &o, const ExportControl &control)
{
    const QList<Link> links = checkedLinks(o);
    if (links.isEmpty())
        throw AppError(kNoFieldTicked);
    if (!connection.isOpen())
        connection.open();
    // Works on a copy because the names have to be quoted by the driver of this connection,
    // whatever driver the caller's options hold.
    Options options = o;
    options.driver = connection.database().driver();
    const QString table = tableOf(options);
    // Asked of the real table and before the transaction begins: a failed query is swallowed
    // there, and on PostgreSQL it would make an open transaction unusable.
    const std::vector<bool> asText = textLinks(links, textColumnsOf(connection, table));
    QStringList marks;
    for (qsizetype i = 0; i < links.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql
        = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(table, namesOf(links, options.driver), marks.join(QLatin1Char(',')));
    // Opened before the transaction as well, so a file that cannot be read leaves nothing to roll
    // back.
    std::unique_ptr<RowReader> rows = openRows(options, links);

    const QLocale locale = QLocale::system();
    QSqlDatabase db = connection.database();
    if (!db.transaction())
        throw DatabaseError(
            QStringLiteral("Cannot begin a transaction: %1").arg(db.lastError().text()));
    Summary summary;
    const auto rollback = [&] {
        db.rollback();
        summary.rolledBack = true;
    };
    try {
        // Part of the same transaction as the rows, so a rollback undoes the clearing too.
        if (options.clearBefore) {
            QSqlQuery clear(db);
            if (!clear.exec(QStringLiteral("delete from ") + table))
                throw DatabaseError(clear.lastError().text());
        }
        std::unique_ptr<Inserter> inserter;
        // SQLite is driven through its own interface, with typed bindings and no conversion of
        // ASCII texts; other databases go through a prepared Qt query.
        if (sqlite3 *handle = sqliteHandle(connection))
            inserter = std::make_unique<SqliteInserter>(handle, sql);
        else {
            // Savepoints cost two more statements per row and are needed only where a refused row
            // is skipped; without skipping, the first refusal rolls everything back anyway.
            const bool postgres = connection.driverName().startsWith(QLatin1String("QPSQL"));
            inserter = std::make_unique<QueryInserter>(db, sql, postgres && options.skipBadRows);
        }
        QStringList values;
        std::vector<QVariant> bound;
        qint64 line = 0;
        QString problem;
        qint64 n = 0;
        while (rows->next(values, line, problem)) {
            control.step(n++);
            // A row the reader found faulty is not sent to the database; it joins the rows refused
            // by the database below, with the same treatment.
            if (problem.isEmpty()) {
                bound.clear();
                for (qsizetype i = 0; i < values.size(); ++i)
                    bound.push_back(boundValue(valueFor(values.at(i), asText[size_t(i)], locale)));
                problem = inserter->insert(bound);
                if (problem.isEmpty()) {
                    ++summary.inserted;
                    continue;
                }
            }
            noteRefused(summary, rows->where(line), problem);
            // The first bad row ends the import. This is a normal return, not an exception: the
            // summary carries the reason, rolledBack is set, and the count is put back to 0
            // because the rows inserted before are gone. The statement is released before the
            // transaction ends.
            if (!options.skipBadRows) {
                inserter.reset();
                rollback();
                summary.inserted = 0;
                return summary;
            }
        }
        inserter.reset();
        // Has to come before the commit, as a changed file must still be able to undo the rows.
        rows->checkUnchanged();
        rows->addEmptyTo(summary);
        if (!db.commit())
            throw DatabaseError(
                QStringLiteral("The rows could not be committed: %1").arg(db.lastError().text()));
    } catch (...) {
        // Also reached when the commit itself fails. The inserter is local to the try block, so
        // its statement has been released by now.
        rollback();
        throw;
    }
    control.finish(summary.inserted);
    return summary;
}

// --- the table for a file ------------------------------------------------------------------

QList<QStringList>
firstRecords(const QString &file, const QString &separator, qint64 from, int limit, bool quoting)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError::openFailed(file, in.errorString());
    DelimitedReader reader(in, separator, quoting);
    QList<QStringList> out;
    QStringList values;
    // Records before `from` are read and dropped: `from` 2 and `limit` 50 give records 2 to 51 at
    // most. The limit is tested first, so no record is read beyond it.
    for (qint64 index = 0; out.size() < limit && reader.next(values); ++index) {
        if (index >= from)
            out << values;
    }
    return out;
}

bool firstRecordNamesColumns(const QList<QStringList> &records, const QLocale &locale)
{
    // A single record has nothing to be compared with, so it is taken as data.
    if (records.size() < 2 || records.front().isEmpty())
        return false;
    QSet<QString> names;
    for (const QString &v : records.front()) {
        const QString name = v.trimmed();
        // A heading has to be filled, read as text and differ from the others; a number, a date or
        // a repeated word speaks for data.
        if (name.isEmpty() || readValue(name, locale).kind != Value::Kind::Text
            || names.contains(name))
            return false;
        names.insert(name);
    }
    for (qsizetype r = 1; r < records.size(); ++r) {
        for (const QString &v : records.at(r)) {
            const Value::Kind kind = readValue(v.trimmed(), locale).kind;
            // One number below the headings settles it: "id,colour" over "1,red" is a header. A
            // file of texts alone answers false, as its first line cannot be told from the rest.
            if (kind == Value::Kind::Integer || kind == Value::Kind::Number)
                return true;
        }
    }
    return false;
}

QList<ColumnGuess> guessColumns(const Options &o, qint64 sample)
{
    const QList<Link> links = checkedLinks(o);
    if (links.isEmpty())
        throw AppError(kNoFieldTicked);
    enum Fit { Integer = 1, Real = 2, Date = 4, Timestamp = 8 };
    // Each column starts with all four types possible (15), and each value strikes out those it
    // does not fit. Values 1 and 2.5 leave 15 & 3 & 2 = 2, real; a date and a date with time leave
    // 12 & 8 = 8, timestamp; 1 and a date leave 3 & 12 = 0, text.
    std::vector<int> fits(size_t(links.size()), Integer | Real | Date | Timestamp);
    std::vector<bool> seen(size_t(links.size()), false);
    std::unique_ptr<RowReader> rows = openRows(o, links);
    const QLocale locale = QLocale::system();
    QStringList values;
    qint64 line = 0;
    QString problem;
    // `problem` is not looked at: a row the import would refuse still counts towards the sample
    // and its types.
    for (qint64 n = 0; n < sample && rows->next(values, line, problem); ++n) {
        for (qsizetype i = 0; i < values.size() && i < links.size(); ++i) {
            const Value v = readValue(values.at(i), locale);
            int fit = 0;
            switch (v.kind) {
            case Value::Kind::Null:
                // Goes on to the next column, past the lines after the switch, so an empty value
                // neither narrows the type nor marks the column as seen.
                continue;
            case Value::Kind::Integer:
                fit = Integer | Real;
                break;
            case Value::Kind::Number:
                fit = Real;
                break;
            case Value::Kind::Date:
                fit = Date | Timestamp;
                break;
            case Value::Kind::DateTime:
                fit = Timestamp;
                break;
            case Value::Kind::Text:
                // `fit` stays 0, and from then on the column is text whatever follows.
                break;
            }
            fits[size_t(i)] &= fit;
            seen[size_t(i)] = true;
        }
    }
    QList<ColumnGuess> out;
    for (qsizetype i = 0; i < links.size(); ++i) {
        // A column without a value in the sample still has every bit set and would come out as
        // integer; it is made text instead.
        const int fit = seen[size_t(i)] ? fits[size_t(i)] : 0;
        // The narrowest type comes first: whole numbers leave both the integer and the real bit,
        // and integer is meant.
        const QString type = (fit & Integer)     ? QStringLiteral("integer")
                             : (fit & Real)      ? QStringLiteral("real")
                             : (fit & Date)      ? QStringLiteral("date")
                             : (fit & Timestamp) ? QStringLiteral("timestamp")
                                                 : QStringLiteral("text");
        out << ColumnGuess{links.at(i).target.trimmed(), type};
    }
    return out;
}

QString
createTableSql(const QString &table, const QList<ColumnGuess> &columns, const QSqlDriver *driver)
{
    // Without a driver the statement is written as for SQLite.
    const QSqlDriver::DbmsType dbms = driver ? driver->dbmsType() : QSqlDriver::SQLite;
    // Turns the names given by guessColumns into the database's own where they differ; others pass
    // unchanged.
    const auto typeName = [dbms](const QString &type) {
        if (type == QLatin1String("real") && dbms == QSqlDriver::PostgreSQL)
            return QStringLiteral("double precision");
        if (type == QLatin1String("real") && dbms == QSqlDriver::MySqlServer)
            return QStringLiteral("double");
        if (type == QLatin1String("timestamp") && dbms == QSqlDriver::MySqlServer)
            return QStringLiteral("datetime");
        if (type == QLatin1String("text") && dbms == QSqlDriver::Interbase)
            return QStringLiteral("varchar(8000)");
        return type;
    };
    QStringList parts;
    for (const ColumnGuess &c : columns)
        parts << QStringLiteral("  ") + sqlName(c.name, driver) + QLatin1Char(' ')
                     + typeName(c.type);
    return QStringLiteral("create table ") + sqlName(table.trimmed(), driver)
           + QStringLiteral(" (\n") + parts.join(QStringLiteral(",\n")) + QStringLiteral("\n)");
}

QStringList textColumnsOf(DbConnection &connection, const QString &table)
{
    QStringList out;
    try {
        // The condition is never true, so the query brings the column descriptions and no rows.
        // `table` goes in as it stands and must already be written as SQL.
        DbQuery query(connection,
                      QStringLiteral("select * from ") + table + QStringLiteral(" where 1 = 0"));
        query.open();
        for (const DbColumn &c : query.columns()) {
            switch (c.kind) {
            case FieldKind::String:
            case FieldKind::FixedChar:
            case FieldKind::WideString:
            case FieldKind::Memo:
            case FieldKind::FmtMemo:
            case FieldKind::OraClob:
                // A column without a declared type (SQLite) takes numbers as numbers.
                if (!connection.driverName().startsWith(QLatin1String("QSQLITE"))
                    || !c.typeName.isEmpty())
                    out << c.name;
                break;
            default:
                break;
            }
        }
    } catch (const AppError &) {
        // A table not there yet, or not readable: the values go in as they read.
    }
    return out;
}

qint64 countRows(const Options &o, const ExportControl &control)
{
    // No links are needed to count. Without them a text row is not tested for missing columns, and
    // the workbook needs no column search.
    std::unique_ptr<RowReader> rows = openRows(o, {});
    QStringList values;
    qint64 line = 0;
    QString problem;
    qint64 n = 0;
    // Rows with a problem are counted too, while blank lines and empty sheet rows are not, as the
    // readers pass over them.
    while (rows->next(values, line, problem))
        control.step(n++);
    return n;
}

} // namespace Import
