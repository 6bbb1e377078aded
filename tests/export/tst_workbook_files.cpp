// Workbooks read as streams: hostile and broken archives refused with a message naming the file
// and the part (and nothing inserted), columns found in the header row only, rows read to the
// sheet's end with empty rows skipped and counted. The archives are written here byte by byte,
// so each one holds exactly the fault it shows.
#include "connections/Database.h"
#include "export/ImportCore.h"
#include "export/XlsxWorkbook.h"
#include "sql/ResultLoader.h"
#include "sql/ResultStore.h"
#include "support/Errors.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <zlib.h>

using Import::Link;
using Import::Options;

namespace {

// One entry of a zip archive, its data as stored.
struct Part
{
    QByteArray name;
    QByteArray data;
    quint16 method = 8; // deflate
    quint32 crc = 0;
    qint64 size = 0; // the size the directory declares
};

QByteArray deflateRaw(z_stream &z, const QByteArray &in, int flush)
{
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    char buffer[65536];
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = deflate(&z, flush);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    return out;
}

Part deflated(const QByteArray &name, const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    Part p{name, deflateRaw(z, data, Z_FINISH)};
    deflateEnd(&z);
    p.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    p.size = data.size();
    return p;
}

// `head`, then `megabytes` MB of blanks, then `tail`, deflated without holding the blanks: a
// fully flushed deflate block of the same input is the same bytes every time.
Part blanks(const QByteArray &name, const QByteArray &head, int megabytes, const QByteArray &tail)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const QByteArray block(1 << 20, ' ');
    Part p{name, deflateRaw(z, head, Z_FULL_FLUSH)};
    p.data += deflateRaw(z, block, Z_FULL_FLUSH);
    const QByteArray again = deflateRaw(z, block, Z_FULL_FLUSH);
    for (int i = 1; i < megabytes; ++i)
        p.data += again;
    p.data += deflateRaw(z, tail, Z_FINISH);
    deflateEnd(&z);
    const auto crcOf = [](const QByteArray &b) {
        return crc32(0, reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size()));
    };
    uLong crc = crcOf(head);
    const uLong blockCrc = crcOf(block);
    for (int i = 0; i < megabytes; ++i)
        crc = crc32_combine(crc, blockCrc, block.size());
    p.crc = quint32(crc32_combine(crc, crcOf(tail), tail.size()));
    p.size = head.size() + qint64(megabytes) * block.size() + tail.size();
    return p;
}

void put16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

QByteArray zipOf(const QList<Part> &parts)
{
    QByteArray out, directory;
    for (const Part &p : parts) {
        const quint32 offset = quint32(out.size());
        for (QByteArray *b : {&out, &directory}) {
            const bool central = b == &directory;
            put32(*b, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(*b, 20);
            put16(*b, 20);
            put16(*b, 0);
            put16(*b, p.method);
            put16(*b, 0);
            put16(*b, 0x21);
            put32(*b, p.crc);
            put32(*b, quint32(p.data.size()));
            put32(*b, quint32(p.size));
            put16(*b, quint16(p.name.size()));
            put16(*b, 0);
            if (central) {
                put16(*b, 0);
                put16(*b, 0);
                put16(*b, 0);
                put32(*b, 0);
                put32(*b, offset);
            }
            b->append(p.name);
        }
        out.append(p.data);
    }
    const quint32 at = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(parts.size()));
    put16(out, quint16(parts.size()));
    put32(out, quint32(directory.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

const QByteArray kSheetHead
    = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// The parts of a workbook with one sheet "xl/worksheets/sheet1.xml"; `sheet` replaces its part.
QList<Part> bookParts(const Part &sheet)
{
    return {deflated("xl/workbook.xml",
                     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                     "main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                     "</sheets></workbook>"),
            deflated("xl/_rels/workbook.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\"><Relationship Id=\"rId1\" Type=\"http://"
                     "schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                     "Target=\"worksheets/sheet1.xml\"/></Relationships>"),
            sheet};
}

Part sheetPart(const QByteArray &rows, const QByteArray &dimension = {})
{
    QByteArray xml = kSheetHead;
    if (!dimension.isEmpty())
        xml += "<dimension ref=\"" + dimension + "\"/>";
    xml += "<sheetData>" + rows + "</sheetData></worksheet>";
    return deflated("xl/worksheets/sheet1.xml", xml);
}

QByteArray cell(const QByteArray &ref, const QByteArray &text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
QByteArray number(const QByteArray &ref, const QByteArray &value)
{
    return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
}
QByteArray row(int r, const QByteArray &cells)
{
    return "<row r=\"" + QByteArray::number(r) + "\">" + cells + "</row>";
}

QList<QStringList> rowsOf(DbConnection &connection, const QString &sql)
{
    const ResultStore store = LoadResult(connection, sql);
    QList<QStringList> rows;
    for (int r = 0; r < store.rowCount(); ++r) {
        QStringList values;
        for (int c = 0; c < store.columnCount(); ++c)
            values << (store.isNull(r, c) ? QString("<null>") : store.text(r, c));
        rows << values;
    }
    return rows;
}

} // namespace

class TestWorkbookFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // A database with t(id integer, name text) holding one row, to see that nothing changes.
    std::unique_ptr<DbConnection> database(const QString &name)
    {
        auto db = std::make_unique<DbConnection>(
            "Provider=SQLite;Data Source=" + m_dir.filePath(name) + ";");
        db->setCreateIfMissing(true);
        db->open();
        db->execute("create table t (id integer, name text)");
        db->execute("insert into t values (0, 'before')");
        return db;
    }

    static Options options(const QString &file, qint64 firstData = 1)
    {
        Options o;
        o.source = Options::Source::Workbook;
        o.file = file;
        o.table = "t";
        o.firstData = firstData;
        o.links = {Link{"id", "id", "1", true}, Link{"name", "name", "2", true}};
        return o;
    }

private slots:
    // Each hostile or broken archive is refused with one message that names the file and what
    // is wrong; the import rolls back, so the table keeps only the row it had.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QStringList>("message");
        const QByteArray goodRows = row(1, number("A1", "1") + cell("B1", "a"))
                                    + row(2, number("A2", "2") + cell("B2", "b"));
        const QByteArray sheet = "xl/worksheets/sheet1.xml";

        // 1 GB of blanks in about a megabyte: refused by its declared size and ratio.
        const Part bomb
            = blanks(sheet, kSheetHead + "<sheetData>", 1024, "</sheetData></worksheet>");
        QTest::newRow("bomb") << zipOf(bookParts(bomb))
                              << QStringList{sheet, "inflates to more than 1024.0 MB"};
        // The same bomb whose entry declares a small size: refused once it inflates past it.
        Part liar = blanks(
            sheet, kSheetHead + "<sheetData>" + goodRows, 1024, "</sheetData></worksheet>");
        liar.size = 4096;
        QTest::newRow("bomb declaring a small size")
            << zipOf(bookParts(liar)) << QStringList{sheet, "4096 bytes its entry declares"};
        // A shared-strings part is held to the same limits (it is read before any sheet).
        QList<Part> parts = bookParts(sheetPart(goodRows));
        parts << blanks("xl/sharedStrings.xml", "<sst>", 300, "</sst>");
        QTest::newRow("bomb among the other parts")
            << zipOf(parts) << QStringList{"xl/sharedStrings.xml", "inflates to"};

        parts = bookParts(sheetPart(goodRows));
        parts << deflated("../../evil.sh", "echo owned");
        QTest::newRow("parent path")
            << zipOf(parts) << QStringList{"../../evil.sh", "outside the workbook"};
        parts = bookParts(sheetPart(goodRows));
        parts << deflated("/etc/evil", "x");
        QTest::newRow("absolute path")
            << zipOf(parts) << QStringList{"/etc/evil", "outside the workbook"};

        const QByteArray whole = zipOf(bookParts(sheetPart(goodRows)));
        QTest::newRow("cut short")
            << whole.left(whole.size() / 2) << QStringList{"cut short or damaged"};

        // Good rows first, then a row with a 16,385th column: nothing of it goes in.
        QTest::newRow("column XFE")
            << zipOf(bookParts(sheetPart(goodRows + row(3, number("A3", "3") + cell("XFE3", "x")))))
            << QStringList{sheet, "XFE3", "last row or column", "line 1"};
        QByteArray wide;
        for (int c = 0; c < 16385; ++c)
            wide += "<c><v>1</v></c>";
        QTest::newRow("16,385 cells without references")
            << zipOf(bookParts(sheetPart(goodRows + row(3, wide))))
            << QStringList{sheet, "column 16385 of row 3"};
        QTest::newRow("row past the last")
            << zipOf(bookParts(sheetPart(goodRows + row(1048577, number("A1048577", "1")))))
            << QStringList{sheet, "row 1048577"};
    }
    void refused()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QStringList, message);
        const QString file = write(QString("%1.xlsx").arg(QTest::currentDataTag()), archive);
        QVERIFY(!file.isEmpty());
        auto db = database(QString("%1.db").arg(QTest::currentDataTag()));
        QString thrown;
        try {
            Import::insertDirectly(*db, options(file));
        } catch (const FileError &e) {
            thrown = e.message();
        }
        QVERIFY2(thrown.contains(file), qPrintable(thrown));
        for (const QString &part : message)
            QVERIFY2(thrown.contains(part), qPrintable(thrown));
        QCOMPARE(rowsOf(*db, "select id, name from t"), (QList<QStringList>{{"0", "before"}}));
        // The script writer and the header reader refuse the same way.
        QByteArray script;
        QBuffer buffer(&script);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY_THROWS_EXCEPTION(FileError, Import::writeScript(buffer, options(file)));
        QVERIFY_THROWS_EXCEPTION(FileError, Import::workbookRow(file, 5));
    }

    // Columns come from the header row alone: a data cell that holds a column's name is data;
    // a name is matched exactly first, then without regard to case.
    void headerRowOnly_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QList<QStringList>>("want");
        QTest::newRow("name in a data cell") << row(1, cell("A1", "name") + cell("B1", "id"))
                                                    + row(2, cell("A2", "ID") + number("B2", "1"))
                                                    + row(3, cell("A3", "pen") + number("B3", "2"))
                                             << QList<QStringList>{{"1", "ID"}, {"2", "pen"}};
        QTest::newRow("case differs") << row(1, cell("A1", "NAME") + cell("C1", "Id"))
                                             + row(2, cell("A2", "x") + number("C2", "7"))
                                      << QList<QStringList>{{"7", "x"}};
        QTest::newRow("exact before case")
            << row(1, cell("A1", "ID") + cell("B1", "id") + cell("C1", "name"))
                   + row(2, number("A2", "1") + number("B2", "2") + cell("C2", "two"))
            << QList<QStringList>{{"2", "two"}};
    }
    void headerRowOnly()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QList<QStringList>, want);
        const QString file = write("header.xlsx", zipOf(bookParts(sheetPart(rows))));
        auto db = database(QString("header-%1.db").arg(QTest::currentDataTag()));
        db->execute("delete from t");
        Options o = options(file, 2);
        o.links = {Link{"id", "id", "9", true}, Link{"name", "name", "9", true}};
        const Import::Summary s = Import::insertDirectly(*db, o);
        QCOMPARE(s.inserted, want.size());
        QCOMPARE(rowsOf(*db, "select id, name from t order by id"), want);
    }

    // Rows go on to the sheet's last row: an empty first cell is NULL, not the end; rows that
    // hold nothing (missing, or only empty cells) are skipped and counted, and so are not the
    // empty rows after the last one with a value.
    void rowsToTheEnd()
    {
        const QByteArray rows = row(1, cell("A1", "id") + cell("B1", "name"))
                                + row(2, number("A2", "1") + cell("B2", "one"))
                                + row(3, cell("B3", "no id"))
                                + row(5, cell("A5", "") + cell("B5", ""))
                                + row(6, number("A6", "6")) + row(7, "<c r=\"A7\" s=\"1\"/>");
        const QString file = write("rows.xlsx", zipOf(bookParts(sheetPart(rows, "A1:B9"))));
        auto db = database("rows.db");
        db->execute("delete from t");
        const Import::Summary s = Import::insertDirectly(*db, options(file, 2));
        QCOMPARE(s.inserted, 3);
        QCOMPARE(s.refused, 0);
        QCOMPARE(s.emptyRows, 2);
        QCOMPARE(s.emptyRowNumbers, (QList<qint64>{4, 5}));
        QVERIFY2(Import::notes(s).join(' ').contains("2 empty rows skipped (rows 4, 5)"),
                 qPrintable(Import::notes(s).join(' ')));
        QCOMPARE(rowsOf(*db, "select id, name from t order by rowid"),
                 (QList<QStringList>{{"1", "one"}, {"<null>", "no id"}, {"6", "<null>"}}));
        // The header row's names, gaps kept, for the wizard's links.
        QCOMPARE(Import::workbookRow(file, 1), (QStringList{"id", "name"}));
        QCOMPARE(Import::workbookRow(file, 3), (QStringList{"", "no id"}));
        QCOMPARE(Import::workbookRow(file, 4), QStringList());
    }

    // A sheet is read row by row as it streams; the rows come in order with their numbers.
    void sheetRowsStream()
    {
        QByteArray rows;
        for (int r = 1; r <= 20000; ++r)
            rows += row(r,
                        number("A" + QByteArray::number(r), QByteArray::number(r))
                            + cell("C" + QByteArray::number(r), "t"));
        const QString file = write("long.xlsx", zipOf(bookParts(sheetPart(rows, "A1:C20000"))));
        XlsxWorkbook book;
        book.open(file);
        XlsxWorkbook::SheetRows sheet = book.rows(0);
        int at = 0, seen = 0;
        std::vector<std::pair<int, Xlsx::CellRead>> cells;
        while (sheet.next(at, cells)) {
            ++seen;
            QCOMPARE(at, seen);
            QCOMPARE(cells.size(), size_t(2));
            QCOMPARE(cells[0].first, 1);
            QCOMPARE(cells[0].second.toInt(), seen);
            QCOMPARE(cells[1].first, 3);
        }
        QCOMPARE(seen, 20000);
        QCOMPARE(sheet.declaredLastRow(), 20000);
        QCOMPARE(book.cell(0, 19999, 1).toInt(), 19999);
    }
};

QTEST_GUILESS_MAIN(TestWorkbookFiles)
#include "tst_workbook_files.moc"
