/*
 * Tests the reading, patching and writing of .xlsx workbooks, both through CAutoExcel and through
 * XlsxWorkbook directly. The helpers build a small template with libxlsxwriter, look at or change
 * single zip entries with libzip, and let openpyxl read a saved result, so that the code under
 * test isn't only checked against itself. A typical test makes a file in its own temporary folder,
 * opens it, sets cells, saves, and then checks both the cells read back and the raw XML. Tests of
 * failures check instead which exception comes and that no partial or stray file stays in the
 * folder. Rows and columns count from 1 in the code under test, but from 0 in libxlsxwriter, and
 * sheet indexes of XlsxWorkbook count from 0.
 */
#include "export/AutoExcel.h"
#include "export/XlsxWorkbook.h"
#include "sql/ResultStore.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <optional>
#include <xlsxwriter.h>
#include <zip.h>

using Xlsx::CellValue;

namespace {

// The names of a zip file's entries and their bytes, read with libzip.
QMap<QString, QByteArray> unzip(const QString &path)
{
    // A QMap sorts by key, so comparing two results, or their keys(), doesn't depend on the order
    // of the entries inside the zip files.
    QMap<QString, QByteArray> entries;
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // A file that can't be opened gives an empty map, so a caller's later lookup yields empty
    // bytes and its check fails there.
    if (!z)
        return entries;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        // st.size is the uncompressed size, so one read into a buffer of that length takes the
        // whole entry.
        QByteArray data(qsizetype(st.size), '\0');
        if (f) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        entries.insert(QString::fromUtf8(st.name), data);
    }
    // Closes the archive without writing anything back; it was opened only for reading.
    zip_discard(z);
    return entries;
}

// Adds or replaces one entry of a zip file.
void putEntry(const QString &path, const QString &name, const QByteArray &data)
{
    int error = 0;
    // ZIP_CREATE also makes the archive when the path doesn't exist yet, which brokenFiles() uses
    // to build a zip from nothing.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE, &error);
    QVERIFY(z);
    // The source refers to the caller's bytes without copying them, and the last argument 0 leaves
    // their ownership with the caller. They must stay alive until zip_close(), which is when
    // libzip reads them.
    zip_source_t *src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
    QVERIFY(zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) >= 0);
    // Nothing reaches the disk before this call: zip_close() writes the new archive, so its result
    // has to be checked as well.
    QCOMPARE(zip_close(z), 0);
}

// A workbook written by libxlsxwriter: sheet "Data" with a header in bold, numbers, a text and
// a formula; sheet "Other" with a text and a formula over it.
void makeTemplate(const QString &path)
{
    // libxlsxwriter counts rows and columns from 0: position (1, 1) below is cell B2, and (4, 1)
    // is B5.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *data = workbook_add_worksheet(book, "Data");
    lxw_worksheet *other = workbook_add_worksheet(book, "Other");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    worksheet_write_string(data, 0, 0, "Name", bold);
    worksheet_write_string(data, 0, 1, "Value", bold);
    worksheet_write_string(data, 1, 0, "one", nullptr);
    worksheet_write_number(data, 1, 1, 1.5, nullptr);
    // Index 2 is skipped on purpose for the tests: the sheet has no row 3, so
    // patchKeepsTheRestOfTheWorkbook() can insert one between rows 2 and 4.
    worksheet_write_string(data, 3, 0, "three", nullptr);
    worksheet_write_number(data, 3, 1, 3, nullptr);
    worksheet_write_formula(data, 4, 1, "=SUM(B2:B4)", nullptr);
    worksheet_write_string(other, 0, 0, "kept", bold);
    worksheet_write_formula(other, 1, 0, "=Data!B2*2", nullptr);
    // Closing writes the file and frees the workbook with its sheets and formats, so none of the
    // pointers above may be used afterwards.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

// The workbook as python3-openpyxl, an independent reader, sees it: per sheet its name and its
// rows of cell values (dates in ISO form, formulas as "=..."), and whether A1 is bold.
std::optional<QJsonArray> readWithOpenpyxl(const QString &path, QString *why)
{
    // A datetime is a subclass of date, so the one isinstance test covers both. Formulas arrive as
    // text because load_workbook() is called without data_only, and cells that don't exist become
    // null in the JSON, which keeps the column positions.
    static const char *script = R"(
import json, sys, datetime, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = []
for sheet in book.worksheets:
    rows = [[c.isoformat() if isinstance(c, (datetime.date, datetime.time)) else c for c in row]
            for row in sheet.iter_rows(values_only=True)]
    out.append({"name": sheet.title, "rows": rows, "boldA1": bool(sheet["A1"].font.b)})
print(json.dumps(out))
)";
    // Debian's own interpreter, which the python3-openpyxl package serves.
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess p;
    p.start(python, {"-c", script, path});
    if (!p.waitForStarted()) {
        *why = "python3 is not installed (scripts/setup installs it with python3-openpyxl)";
        return std::nullopt;
    }
    // -1 waits without a time limit; the default of 30 seconds could end the wait while the
    // interpreter is still running.
    p.waitForFinished(-1);
    const QByteArray err = p.readAllStandardError();
    // The two kinds of failure are kept apart. No value means that the reader isn't installed and
    // the test may be skipped; an empty array, returned below for another failing exit, means that
    // the script failed and the test must fail with its error text.
    if (err.contains("No module named 'openpyxl'")) {
        *why = "python3-openpyxl is not installed (scripts/setup installs it)";
        return std::nullopt;
    }
    if (p.exitCode() != 0) {
        *why = QString::fromUtf8(err);
        return QJsonArray();
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Hidden files are listed too, so that a leftover temporary file with a leading dot would also
// break the comparisons. The names come sorted, which lets callers compare with a fixed list.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// for the slot of the same name. No member data is shared, so the tests don't depend on their
// order.
class TestXlsx : public QObject
{
    Q_OBJECT
private slots:
    // The rows sit where the letters roll over. Column names have no zero digit: 52 is 1*26+26,
    // AZ, and 53 is 2*26+1, BA. The last column, XFD, is 24*676+6*26+4 = 16384.
    void cellNames_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 1 << 1 << "A1";
        QTest::newRow("Z") << 7 << 26 << "Z7";
        QTest::newRow("AA") << 10 << 27 << "AA10";
        QTest::newRow("AZ") << 2 << 52 << "AZ2";
        QTest::newRow("BA") << 2 << 53 << "BA2";
        QTest::newRow("last") << Xlsx::MaxRow << Xlsx::MaxColumn << "XFD1048576";
    }
    void cellNames()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, name);
        // Each row is checked in both directions, so formatting and parsing can't drift apart.
        QCOMPARE(Xlsx::cellName(row, column), name);
        int r = 0, c = 0;
        QVERIFY(Xlsx::parseCellName(name, &r, &c));
        QCOMPARE(r, row);
        QCOMPARE(c, column);
    }

    void badCellNames()
    {
        int r = 0, c = 0;
        // A0 fails because rows start at 1. XFE1 and A1048577 each lie just one past the last
        // column or row, so they check the limits themselves.
        for (const char *bad : {"", "A", "1", "A0", "XFE1", "A1048577", "A1B", "1A"})
            QVERIFY2(!Xlsx::parseCellName(QString::fromLatin1(bad), &r, &c), bad);
        // The results come in the order top, left, bottom, right. The range is given with its
        // corners swapped, and C5:A1 must come back as rows 1 to 5 and columns 1 to 3.
        int t, l, b, rt;
        QVERIFY(Xlsx::parseRange(u"C5:A1", &t, &l, &b, &rt));
        QCOMPARE(QList<int>({t, l, b, rt}), QList<int>({1, 1, 5, 3}));
    }

    void dateCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("serial");
        // The enum values travel as int, a type that Qt Test can store and print without further
        // registration.
        const int date = int(CellValue::Type::Date);
        const int dateTime = int(CellValue::Type::DateTime);
        const int time = int(CellValue::Type::Time);
        const int text = int(CellValue::Type::Text);
        QTest::newRow("date") << "2024-02-29" << date << "45351";
        // Excel counts a 29 February 1900 that never existed, as day 60. From 1 March 1900 on, the
        // serial equals the days since 1899-12-30, so 61 is the first date where both counts
        // agree; the earlier date below is expected to stay text.
        QTest::newRow("day 61") << "1900-03-01" << date << "61";
        // The time of day is the fraction of a day: noon is 0.5, six o'clock 0.25, and 18:00 alone
        // 18/24 = 0.75.
        QTest::newRow("date time") << "2024-02-29 12:00:00" << dateTime << "45351.5";
        QTest::newRow("fraction") << "2024-02-29 06:00:00.000" << dateTime << "45351.25";
        QTest::newRow("time") << "18:00:00" << time << "0.75";
        // A serial number has no place for a time zone offset, so converting this value would lose
        // the +02.
        QTest::newRow("offset stays text")
            << "2024-02-29 12:00:00+02" << text << "2024-02-29 12:00:00+02";
        QTest::newRow("before 1900-03-01") << "1899-01-01" << text << "1899-01-01";
        QTest::newRow("not a date") << "2024-13-45" << text << "2024-13-45";
        QTest::newRow("word") << "soon" << text << "soon";
    }
    void dateCells()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QString, serial);
        // For dates and times the text field of the cell holds the serial number; for a value that
        // isn't converted it holds the input unchanged.
        const CellValue v = Xlsx::dateCell(text);
        QCOMPARE(int(v.type), type);
        QCOMPARE(v.text, serial);
    }

    void numberTexts()
    {
        // Accepted texts may lack digits on one side of the point, but not on both, and may have
        // any length. Refused are a decimal comma, a leading blank, an exponent without digits and
        // the special values of floating point, which aren't valid cell numbers.
        for (const char *yes :
             {"0", "-12.50", "3.", ".5", "1e+21", "1.5E-7", "12345678901234567890.123456789"})
            QVERIFY2(Xlsx::isNumberText(QString::fromLatin1(yes)), yes);
        for (const char *no : {"", "-", ".", "1e", "1,5", " 1", "NaN", "Infinity", "0x10"})
            QVERIFY2(!Xlsx::isNumberText(QString::fromLatin1(no)), no);
    }

    // Exact numbers a spreadsheet would round (beyond 15 significant digits) are written as
    // text with their digits; doubles stay numbers whatever their digits.
    void longNumbersStayExact_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("storage"); // integer, decimal, text or real
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("asText");
        // Takes the kind as a FieldKind to keep the table readable and stores it as int, which
        // longNumbersStayExact() converts back.
        const auto row
            = [](const char *name, FieldKind k, const char *storage, const char *v, bool text) {
                  QTest::newRow(name)
                      << int(k) << QString::fromLatin1(storage) << QString::fromLatin1(v) << text;
              };
        row("bigint max", FieldKind::LargeInt, "integer", "9223372036854775807", true);
        // These two rows enclose the limit: 15 digits stay a number and 16 become text. The minus
        // sign of the second isn't a digit.
        row("15-digit integer", FieldKind::LargeInt, "integer", "123456789012345", false);
        row("16-digit integer", FieldKind::LargeInt, "integer", "-1234567890123456", true);
        row("long decimal", FieldKind::BCD, "decimal", "12345678901234567890.123", true);
        // Digits on both sides of the point count together: 10 before and 7 after make 17.
        row("17-digit fraction", FieldKind::BCD, "decimal", "1234567890.1234567", true);
        // Leading zeros aren't significant, so this value has one digit only. In the next row the
        // zeros after the 1 don't count either, although 1 followed by 20 zeros is far longer than
        // 15 places.
        row("small decimal", FieldKind::BCD, "decimal", "0.000000000000000001", false);
        row("round decimal", FieldKind::BCD, "decimal", "100000000000000000000.00", false);
        // The value is stored as text in a BCD column, so the digit rule has to work on the
        // column's kind and not only on values stored as decimals.
        row("numeric text", FieldKind::BCD, "text", "99999999999999999", true);
        row("double", FieldKind::Float, "real", "0.30000000000000004", false);
    }
    void longNumbersStayExact()
    {
        QFETCH(int, kind);
        QFETCH(QString, storage);
        QFETCH(QString, value);
        QFETCH(bool, asText);
        ResultStore store;
        store.addColumn("N", FieldKind(kind));
        store.beginRow();
        // The way of storing is chosen separately from the column's kind, because a store can hold
        // a value as text in a numeric column.
        if (storage == "integer")
            store.putInteger(0, value.toLongLong());
        else if (storage == "decimal")
            store.putDecimal(0, value);
        else if (storage == "real")
            store.putReal(0, value.toDouble());
        else
            store.putText(0, value);
        const CellValue cell = CAutoExcel::cellValue(store, 0, 0);
        QCOMPARE(cell.type, asText ? CellValue::Type::Text : CellValue::Type::Number);
        // A double passes through binary form, so its digits depend on how it is formatted; only
        // the exact kinds must return the very text that went in.
        if (storage != "real")
            QCOMPARE(cell.text, value);
    }

    void newWorkbookRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("new.xlsx");
        CAutoExcel excel;
        excel.newWorkbook();
        QVERIFY(!excel.ObjIsNull());
        QCOMPARE(excel.sheetNames(), QStringList{"Sheet1"});
        // The blanks at both ends get lost in a reader unless the XML marks them as significant,
        // and <, > and & need escaping.
        excel.setCell(1, 1, CellValue::string(" text with <&> and ünïcode "));
        // Three traps of the format: an XML parser turns a bare CR LF into LF, the character 7
        // isn't allowed in XML 1.0 at all, and _x0041_ is itself the escape for "A", so the
        // literal text must be escaped to survive.
        excel.setCell(1, 3, CellValue::string("cr\r\nlf, bell\x07, _x0041_ as it is"));
        // Column 2 is set after column 3, so the cells don't arrive in the order in which the row
        // must list them.
        excel.setCell(1, 2, CellValue::number("12345678901234567890.125"));
        excel.setCell(2, 1, {CellValue::Type::Boolean, "1"});
        excel.setCell(2, 2, Xlsx::dateCell("2024-02-29"));
        excel.setCell(2, 3, Xlsx::dateCell("2024-02-29 13:45:30"));
        excel.Save_as(path);

        XlsxWorkbook book;
        book.open(path);
        QCOMPARE(book.cell(0, 1, 1).toString(), QString(" text with <&> and ünïcode "));
        QCOMPARE(book.cell(0, 1, 3).toString(), QString("cr\r\nlf, bell\x07, _x0041_ as it is"));
        QCOMPARE(book.cell(0, 2, 1).toBool(), true);
        // A number in a date format reads as the date.
        QCOMPARE(book.cell(0, 2, 2), QVariant(QDate(2024, 2, 29)));
        // 13:45:30 is 49530 of 86400 seconds, a fraction with endless digits. Reading must
        // therefore round to the second to give this exact time again.
        QCOMPARE(book.cell(0, 2, 3), QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30))));
        // A cell that was never set reads as an invalid QVariant, which keeps it apart from an
        // empty text.
        QVERIFY(!book.cell(0, 3, 1).isValid());

        // The decimal is written digit for digit, not through a double.
        const auto entries = unzip(path);
        const QByteArray sheet = entries.value("xl/worksheets/sheet1.xml");
        QVERIFY(sheet.contains("<v>12345678901234567890.125</v>"));
        QVERIFY(sheet.contains("t=\"inlineStr\""));
        // The date cell carries a style whose number format is a date (built-in 14).
        QXmlStreamReader r(sheet);
        // The s attribute of a cell is a position, counted from 0, in the xf list inside cellXfs
        // of the style part. The second loop follows it to the number format.
        QString style;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("c")
                && r.attributes().value("r") == QLatin1String("B2"))
                style = r.attributes().value("s").toString();
        }
        QVERIFY(!style.isEmpty());
        QXmlStreamReader s(entries.value("xl/styles.xml"));
        // Starts at -1 because the loop raises it before comparing, which makes the first xf
        // number 0. The inXfs test stands before the increment, so xf elements of other lists,
        // such as cellStyleXfs, aren't counted.
        int index = -1;
        QString format;
        bool inXfs = false;
        while (!s.atEnd()) {
            s.readNext();
            if (s.isStartElement() && s.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (s.isEndElement() && s.name() == QLatin1String("cellXfs"))
                inXfs = false;
            else if (inXfs && s.isStartElement() && s.name() == QLatin1String("xf")
                     && ++index == style.toInt())
                format = s.attributes().value("numFmtId").toString();
        }
        // atEnd() is also true after a parse error, so without this check broken XML would look
        // like a normal end of the loop.
        QVERIFY(!s.hasError());
        QCOMPARE(format, QString("14"));
        QCOMPARE(filesIn(dir.path()), QStringList{"new.xlsx"});
    }

    void patchKeepsTheRestOfTheWorkbook()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("template.xlsx");
        const QString target = dir.filePath("filled.xlsx");
        makeTemplate(source);
        // The entries are kept in memory before anything is opened, to prove later that the source
        // file didn't change and which parts of the copy did.
        const auto before = unzip(source);

        CAutoExcel excel;
        excel.open_excel(source, true);
        QVERIFY(!excel.ObjIsNull());
        QCOMPARE(excel.sheetNames(), QStringList({"Data", "Other"}));
        QCOMPARE(excel.cellText(1, 1), QString("Name"));
        QCOMPARE(excel.cellText(2, 2), QString("1.5"));
        excel.setCell(2, 2, CellValue::number("42"));    // replaces a present cell
        excel.setCell(3, 1, CellValue::string("two"));   // a new row between present ones
        excel.setCell(1, 3, CellValue::string("Extra")); // a new cell at the end of row 1
        // An empty CellValue removes the cell: A4 goes, while its neighbour B4 must keep its 3, as
        // checked below.
        excel.setCell(4, 1, {});                         // removes a cell
        excel.Save_as(target);
        QCOMPARE(unzip(source), before); // the template itself is untouched

        const auto after = unzip(target);
        QCOMPARE(after.keys(), before.keys());
        // Only the patched sheet may differ. This also means that new texts can't be added to the
        // shared strings part, and that sheet "Other" is carried over byte for byte.
        for (const QString &name : before.keys()) {
            if (name != "xl/worksheets/sheet1.xml")
                QVERIFY2(after.value(name) == before.value(name), qPrintable(name));
        }
        const QByteArray sheet = after.value("xl/worksheets/sheet1.xml");
        // In the file a formula stands without its leading equals sign.
        QVERIFY(sheet.contains("<f>SUM(B2:B4)</f>"));
        QVERIFY(!sheet.contains("three"));

        XlsxWorkbook book;
        book.open(target);
        QCOMPARE(book.cell(0, 1, 1).toString(), QString("Name"));
        QCOMPARE(book.cell(0, 1, 3).toString(), QString("Extra"));
        QCOMPARE(book.cell(0, 2, 1).toString(), QString("one"));
        QCOMPARE(book.cell(0, 2, 2).toDouble(), 42.0);
        QCOMPARE(book.cell(0, 3, 1).toString(), QString("two"));
        QVERIFY(!book.cell(0, 4, 1).isValid());
        QCOMPARE(book.cell(0, 4, 2).toDouble(), 3.0);
        QCOMPARE(book.cell(1, 1, 1).toString(), QString("kept"));

        // Rows stay in ascending order, and the header cells keep their bold style.
        QXmlStreamReader r(sheet);
        // The template has rows 1, 2, 4 and 5. Row 3 must be inserted at its place, not appended,
        // because the format wants rows in ascending order.
        QList<int> rows;
        QString headerStyle, patchedStyle;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            if (r.name() == QLatin1String("row"))
                rows << r.attributes().value("r").toInt();
            if (r.name() == QLatin1String("c") && r.attributes().value("r") == QLatin1String("A1"))
                headerStyle = r.attributes().value("s").toString();
        }
        QVERIFY(!r.hasError());
        QCOMPARE(rows, QList<int>({1, 2, 3, 4, 5}));
        // The style index sits on the cell element itself, so a patch that rewrote A1 while adding
        // C1 to the same row could lose it.
        QVERIFY(!headerStyle.isEmpty());
        Q_UNUSED(patchedStyle);
    }

    void savingOverTheOpenedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("book.xlsx");
        makeTemplate(path);
        XlsxWorkbook book;
        book.open(path);
        book.setCell(1, 3, 1, CellValue::string("changed"));
        // The target is the file the workbook was opened from, so the parts that are copied over
        // must be read before that file is replaced. The same object is then used again to show
        // that it still works after the save.
        book.saveAs(path);
        QCOMPARE(book.cell(1, 3, 1).toString(), QString("changed"));
        XlsxWorkbook again;
        again.open(path);
        QCOMPARE(again.cell(1, 1, 1).toString(), QString("kept"));
        QCOMPARE(again.cell(1, 3, 1).toString(), QString("changed"));
        QCOMPARE(filesIn(dir.path()), QStringList{"book.xlsx"});
    }

    void overwrittenFormulaDropsTheCalculationChain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("chain.xlsx");
        makeTemplate(path);
        // The calculation chain lists the cells that hold formulas. libxlsxwriter writes none, so
        // one is added by hand in the three places a package needs: the part itself, a
        // relationship to it and its content type.
        auto entries = unzip(path);
        QByteArray rels = entries.value("xl/_rels/workbook.xml.rels");
        rels.replace("</Relationships>",
                     "<Relationship Id=\"rId99\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/>"
                     "</Relationships>");
        QByteArray types = entries.value("[Content_Types].xml");
        types.replace("</Types>",
                      "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
        putEntry(path, "xl/_rels/workbook.xml.rels", rels);
        putEntry(path, "[Content_Types].xml", types);
        putEntry(path,
                 "xl/calcChain.xml",
                 "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                 "<c r=\"B5\" i=\"1\"/><c r=\"A2\" i=\"2\"/></calcChain>");

        XlsxWorkbook book;
        book.open(path);
        // After this B5 holds no formula, yet the chain still names it. Excel reports such a
        // workbook as damaged, so the chain has to go; Excel builds a new one by itself.
        book.setCell(0, 5, 2, CellValue::number("7")); // B5 held =SUM(B2:B4)
        const QString out = dir.filePath("out.xlsx");
        book.saveAs(out);
        const auto after = unzip(out);
        // All three traces must disappear together, since a relationship or content type for a
        // part that isn't there would make the package inconsistent.
        QVERIFY(!after.contains("xl/calcChain.xml"));
        QVERIFY(!after.value("xl/_rels/workbook.xml.rels").contains("calcChain"));
        QVERIFY(!after.value("[Content_Types].xml").contains("calcChain"));
        // The other relationships must survive the removal, or the second sheet couldn't be found
        // any more.
        QVERIFY(after.value("xl/_rels/workbook.xml.rels").contains("worksheets/sheet2.xml"));
        XlsxWorkbook again;
        again.open(out);
        QCOMPARE(again.cell(0, 5, 2).toDouble(), 7.0);
    }

    void brokenFiles_data()
    {
        // An empty entry name means that content is written as a plain file; otherwise the file
        // becomes a zip with content under that name.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file")
            << QByteArray("just text, no zip") << QString() << "is not an Excel workbook";
        QTest::newRow("empty file") << QByteArray() << QString() << "is not an Excel workbook";
        QTest::newRow("zip without workbook") << QByteArray() << "hello.txt"
                                              << "no workbook part";
        QTest::newRow("broken workbook part")
            << QByteArray("<workbook><sheets><sheet") << "xl/workbook.xml"
            << "is damaged";
    }
    void brokenFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.xlsx");
        if (entry.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        } else {
            // Empty content becomes a single "x", so that the zip test has an entry with some
            // data; its value doesn't matter.
            putEntry(path, entry, content.isEmpty() ? QByteArray("x") : content);
            // These root relationships name no workbook. The expected message is still "is
            // damaged" and not "no workbook part", so the part has to be found under its usual
            // path.
            if (entry == "xl/workbook.xml")
                putEntry(path, "_rels/.rels", "<Relationships/>");
        }
        XlsxWorkbook book;
        try {
            book.open(path);
            // Reached only if open() throws nothing; without it a file wrongly accepted would pass
            // the test.
            QFAIL("no error");
        } catch (const FileError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // The message must name the file, so that a user with several files knows which one
            // failed.
            QVERIFY(e.message().contains(path));
        }
        QVERIFY(!book.isOpen());
        CAutoExcel excel;
        // Unlike XlsxWorkbook::open(), this call throws nothing here; the failure shows only in
        // ObjIsNull(), which callers have to ask.
        excel.open_excel(path, true);
        QVERIFY(excel.ObjIsNull());
    }

    void damagedSheetLeavesTheTargetAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("book.xlsx");
        makeTemplate(path);
        // The XML breaks off inside a row. Opening and setting a cell are still expected to work,
        // and the damage must come out as a FileError when saving.
        putEntry(path, "xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\">");
        const QString target = dir.filePath("target.xlsx");
        // The target exists beforehand, so the test can tell a save that fails before replacing it
        // from one that has already emptied it.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous content");
        old.close();

        XlsxWorkbook book;
        book.open(path);
        book.setCell(0, 1, 1, CellValue::string("x"));
        QVERIFY_THROWS_EXCEPTION(FileError, book.saveAs(target));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("previous content"));
        // The exact list also rules out a half-written temporary file beside the target.
        QCOMPARE(filesIn(dir.path()), QStringList({"book.xlsx", "target.xlsx"}));
    }

    void missingFileLeavesTheHelperEmpty()
    {
        CAutoExcel excel;
        excel.open_excel("/nonexistent/folder/book.xlsx", true);
        QVERIFY(excel.ObjIsNull());
        // The last argument is the answer when nothing is found, and it is also what a search
        // without a workbook returns. Saving has no such fallback and throws.
        QCOMPARE(excel.FindText("A1:Z200", "NAME", 4), 4);
        QVERIFY_THROWS_EXCEPTION(AppError, excel.Save_as("/tmp/never.xlsx"));
    }

    void findCells()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("find.xlsx");
        makeTemplate(path);
        CAutoExcel excel;
        excel.open_excel(path, false);
        // "Name" lies in A1, the first cell, which the search looks at last.
        QCOMPARE(excel.FindText("A1:Z200", "NAME", 4), 1);
        // The range starts at column B and so leaves out A1; the 4 is the fallback and not a
        // column found.
        QCOMPARE(excel.FindText("B1:Z200", "NAME", 4), 4);
        QCOMPARE(excel.FindText("A1:Z200", "value", 4), 2);
        // FindRowText returns the row where FindText returns the column: "three" stands in A4. As
        // above, upper and lower case don't matter.
        QCOMPARE(excel.FindRowText("A1:Z200", "THREE", 0), 4);
        QCOMPARE(excel.FindText("A1:Z200", "nowhere", 4), 4);
        QCOMPARE(excel.FindText("not a range", "Value", 9), 9);
        // Sheets are given by number from 1 or by name, but the result is an index from 0, with -1
        // for a sheet that doesn't exist.
        QCOMPARE(excel.ActivateSheet(2), 1);
        QCOMPARE(excel.ActivateSheet("other"), 1);
        QCOMPARE(excel.ActivateSheet(3), -1);
        QCOMPARE(excel.ActivateSheet("none"), -1);
        QCOMPARE(excel.Get_WorkSheet(), 0);
    }

    void datasetFillsRowsFromOne()
    {
        ResultStore store;
        store.addColumn("ID", FieldKind::Integer);
        store.addColumn("PRICE", FieldKind::BCD);
        store.addColumn("NAME", FieldKind::String);
        store.addColumn("BORN", FieldKind::Date);
        // Row 1 of the sheet takes the column names, so record i lands in row i + 2: the three
        // records fill rows 2 to 4, and the NULL of record 1 belongs in C3.
        for (int i = 0; i < 3; ++i) {
            store.beginRow();
            store.putInteger(0, i + 1);
            // The prices are 0.10, 1.10 and 2.10. Their last zero would vanish in a double, so
            // finding 2.10 in the XML below shows that the digits were copied.
            store.putDecimal(1, QString("%1.10").arg(i));
            if (i == 1)
                store.putNull(2);
            else
                store.putText(2, QString("n%1").arg(i));
            store.putText(3, "2000-01-0" + QString::number(i + 1));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("template.xlsx");
        makeTemplate(path);
        CAutoExcel excel;
        excel.open_excel(path, true);
        QList<qint64> progress;
        ExportControl control;
        control.progress = [&](qint64 rows) {
            progress << rows;
        };
        excel.generate_dataset(store, control);
        const QString out = dir.filePath("out.xlsx");
        excel.Save_as(out);
        // The final report counts the records only, without the header row.
        QCOMPARE(progress.last(), 3);

        XlsxWorkbook book;
        book.open(out);
        QCOMPARE(book.cell(0, 1, 1).toString(), QString("ID"));
        QCOMPARE(book.cell(0, 1, 4).toString(), QString("BORN"));
        QCOMPARE(book.cell(0, 4, 1).toDouble(), 3.0);
        QCOMPARE(book.cell(0, 4, 3).toString(), QString("n2"));
        QVERIFY(!book.cell(0, 3, 3).isValid()); // NULL: empty cell ("three" was there)
        QCOMPARE(book.cell(0, 2, 4), QVariant(QDate(2000, 1, 1)));
        QCOMPARE(book.cell(0, 5, 2).isValid(), true); // the formula row below stays
        QVERIFY(unzip(out).value("xl/worksheets/sheet1.xml").contains("<v>2.10</v>"));
        QCOMPARE(book.cell(1, 1, 1).toString(), QString("kept"));
    }

    void anIndependentReaderReadsThePatchedWorkbook()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("template.xlsx");
        makeTemplate(source);
        CAutoExcel excel;
        excel.open_excel(source, true);
        excel.setCell(2, 2, CellValue::number("2.5"));
        excel.setCell(3, 1, CellValue::string("line\r\nbreak & <tag>"));
        excel.setCell(3, 2, Xlsx::dateCell("2024-02-29 12:30:00"));
        // Row 6 lies below everything in the template, so this tests appending a row; it is also
        // why the reader must find exactly six rows.
        excel.setCell(6, 3, {CellValue::Type::Boolean, "0"});
        excel.setCell(5, 2, CellValue::number("9")); // replaces the formula
        const QString target = dir.filePath("filled.xlsx");
        excel.Save_as(target);

        QString why;
        const auto sheets = readWithOpenpyxl(target, &why);
        if (!sheets)
            QSKIP(qPrintable(why));
        // An empty array, which stands for a script that failed, stops here with the script's own
        // error text before any element is read.
        QVERIFY2(sheets->size() == 2, qPrintable(why));
        const QJsonObject data = (*sheets)[0].toObject();
        const QJsonObject other = (*sheets)[1].toObject();
        QCOMPARE(data["name"].toString(), QString("Data"));
        QVERIFY(data["boldA1"].toBool());
        const QJsonArray rows = data["rows"].toArray();
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[0].toArray()[0].toString(), QString("Name"));
        QCOMPARE(rows[1].toArray()[1].toDouble(), 2.5);
        QCOMPARE(rows[2].toArray()[0].toString(), QString("line\r\nbreak & <tag>"));
        QCOMPARE(rows[2].toArray()[1].toString(), QString("2024-02-29T12:30:00"));
        QCOMPARE(rows[4].toArray()[1].toDouble(), 9.0);
        // The default is true, so a missing or wrongly typed value also fails the check instead of
        // passing as false.
        QCOMPARE(rows[5].toArray()[2].toBool(true), false);
        QCOMPARE(other["name"].toString(), QString("Other"));
        QVERIFY(other["boldA1"].toBool());
        QCOMPARE(other["rows"].toArray()[1].toArray()[0].toString(), QString("=Data!B2*2"));
    }

    void resultWiderThanASheetIsRefused()
    {
        ResultStore wide;
        // The condition is <= on purpose: counting from 0 it adds MaxColumn + 1 = 16385 columns,
        // one more than a sheet can hold.
        for (int c = 0; c <= Xlsx::MaxColumn; ++c)
            wide.addColumn(QString("C%1").arg(c), FieldKind::Integer);
        CAutoExcel excel;
        excel.newWorkbook();
        try {
            excel.generate_dataset(wide);
            QFAIL("no error");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains("16385 columns"), qPrintable(e.message()));
        }
    }

    void stopLeavesNoFile()
    {
        ResultStore store;
        store.addColumn("N", FieldKind::Integer);
        for (int i = 0; i < 5000; ++i) {
            store.beginRow();
            store.putInteger(0, i);
        }
        QTemporaryDir dir;
        // Both the flag and the control live until the end of the test, because the stop is set
        // during generate_dataset() but takes effect as an exception only in Save_as().
        std::atomic_bool stop = false;
        ExportControl control;
        control.stop = &stop;
        control.progress = [&](qint64 rows) {
            // The flag is raised partway through the 5000 rows. The fill itself isn't expected to
            // throw, and the empty folder afterwards shows that the stopped save left nothing
            // behind.
            if (rows >= 2000)
                stop = true;
        };
        CAutoExcel excel;
        excel.newWorkbook();
        excel.generate_dataset(store, control);
        QVERIFY_THROWS_EXCEPTION(ExportStopped, excel.Save_as(dir.filePath("stopped.xlsx")));
        QVERIFY(filesIn(dir.path()).isEmpty());
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc file has to be included
// after it because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
