// The export formats read back by readers that share no code with the writers: Python's csv
// module, expat (xml.etree), html5lib, openpyxl, SQLite's own engine through Python and psql.
// The rows come from a real table on SQLite and on the PostgreSQL test server, holding every
// awkward value, and every value a reader finds is compared with the value put into the table.
#include "../connections/tst_dataaccess_backends.h"
#include "PythonReader.h"
#include "connections/SqlNames.h"
#include "export/ExportFormats.h"
#include "sql/ResultLoader.h"
#include "sql/ResultStore.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QtTest>

using Backends::Kind;
using Export::Format;
using Export::Options;

namespace {

// --- The source table ---------------------------------------------------------------------------

// How a reader's value is compared with the value put into the table.
enum class Type { Integer, Text, Decimal, Real, Date, Timestamp, Bytes };

struct ColumnDef
{
    const char *name;
    const char *sqliteType;
    const char *postgresType;
    Type type;
};

enum Col { Id, Name, Amount, Rate, Day, Stamp, Data, ColumnCount };

const ColumnDef columns[ColumnCount] = {
    {"id", "bigint", "bigint", Type::Integer},
    {"name", "varchar(200)", "varchar(200)", Type::Text},
    {"amount", "decimal(20,6)", "numeric(20,6)", Type::Decimal},
    {"rate", "double precision", "double precision", Type::Real},
    {"day", "date", "date", Type::Date},
    {"stamp", "timestamp", "timestamp", Type::Timestamp},
    {"data", "blob", "bytea", Type::Bytes},
};

// The rows of the table in the order of `order by id nulls last`; an invalid QVariant is NULL.
// Decimals are written with the column's six decimals, as PostgreSQL gives them back.
const QList<QVariantList> &sourceRows()
{
    static const QList<QVariantList> rows = {
        {qint64(1),
         QString("plain"),
         QString("98765432109876.543211"),
         0.1,
         QString("2024-02-29"),
         QString("2024-02-29 13:45:30.25"),
         QByteArray("hello, \"blob\"; 'x'")},
        {qint64(2),
         QString("it's \"quoted\""),
         QString("-0.000001"),
         -1e300,
         QString("1999-12-31"),
         QString("1999-12-31 23:59:59"),
         QByteArray("\x00\x01\x7f\x80\xff'\"\\", 8)},
        {qint64(3),
         QString("a,b;c"),
         QString("0.000000"),
         12345.678,
         QString("1970-01-01"),
         QString("2000-01-01 00:00:00"),
         QByteArray("")},
        {qint64(4),
         QString("two\r\nlines\nand\ra\ttab"),
         QString("1.500000"),
         -2.5,
         QString("2000-02-29"),
         QString("2000-02-29 00:00:00.5"),
         QString("Grüße").toUtf8()},
        {qint64(5),
         QString("Grüße, 東京"),
         QString("123.456000"),
         1e-10,
         QString("2038-01-19"),
         QString("2038-01-19 03:14:07"),
         QVariant()},
        {qint64(6),
         QString("<b>&amp; x > y</b> C:\\dir\\ 'single'"),
         QString("-98765432109876.543211"),
         3.0,
         QVariant(),
         QVariant(),
         QByteArray("<&>")},
        {qint64(9007199254740993),
         QString(" padded "),
         QVariant(),
         QVariant(),
         QString("2024-12-31"),
         QString("2024-12-31 23:59:59.75"),
         QByteArray("0")},
        QVariantList(ColumnCount),
    };
    return rows;
}

bool isNull(const QVariant &v)
{
    return !v.isValid();
}

// The value as the program shows it in a cell: what the text formats write. Binary values are
// hex as the database's own client writes it (psql: \x00ff, others 0x00FF), never raw bytes.
QString cellText(const QVariant &v, Type type, bool postgres)
{
    if (isNull(v))
        return {};
    switch (type) {
    case Type::Integer:
        return QString::number(v.toLongLong());
    case Type::Real: // compared as a double; this text only names it in messages
        return QString::number(v.toDouble(), 'g', 17);
    case Type::Bytes:
        return postgres ? "\\x" + QString::fromLatin1(v.toByteArray().toHex())
                        : "0x" + QString::fromLatin1(v.toByteArray().toHex().toUpper());
    default:
        return v.toString();
    }
}

bool hasLineBreakOrTab(const QVariantList &row)
{
    for (int c = 0; c < ColumnCount; ++c) {
        const QString t = cellText(row[c], columns[c].type, false);
        if (t.contains(u'\t') || t.contains(u'\r') || t.contains(u'\n'))
            return true;
    }
    return false;
}

QString quoted(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''"))
           + QLatin1Char('\'');
}

// The table on one backend, filled with sourceRows(), and a second empty table of the same
// structure; both dropped at the end.
class SourceTable
{
public:
    SourceTable(Kind kind, const QString &connectionString)
        : postgres(kind == Kind::Postgres)
        , db(connectionString)
        , cleanup(db)
        , table(Backends::uniqueName("roundtrip"))
        , copy(Backends::uniqueName("roundtrip_copy"))
    {
        db.setCreateIfMissing(true);
        db.open();
        for (const QString &t : {table, copy}) {
            QStringList defs;
            for (const ColumnDef &c : columns)
                defs << QString("%1 %2").arg(c.name, postgres ? c.postgresType : c.sqliteType);
            db.execute(QString("create table %1 (%2)").arg(t, defs.join(", ")));
            cleanup.add("drop table " + t);
        }
        for (const QVariantList &row : sourceRows()) {
            QStringList values;
            for (int c = 0; c < ColumnCount; ++c)
                values << literal(row[c], columns[c].type);
            db.execute(QString("insert into %1 values (%2)").arg(table, values.join(", ")));
        }
    }

    QString orderedQuery(const QString &from, const QString &where = {}) const
    {
        return QString("select * from %1%2 order by id nulls last")
            .arg(from, where.isEmpty() ? QString() : " where " + where);
    }
    ResultStore rows(const QString &where = {})
    {
        return LoadResult(db, orderedQuery(table, where));
    }

    Options options(Format format, const QString &target) const
    {
        Options o;
        o.format = format;
        o.target = target;
        o.query = orderedQuery(table);
        o.driver = db.database().driver();
        o.literals = Export::SqlLiteralStyle::forDriver(db.database().driverName());
        return o;
    }

    const bool postgres;
    DbConnection db;
    Backends::Cleanup cleanup;
    const QString table;
    const QString copy;

private:
    QString literal(const QVariant &v, Type type) const
    {
        if (isNull(v))
            return "NULL";
        switch (type) {
        case Type::Integer:
        case Type::Decimal:
            return v.toString();
        case Type::Real:
            return QString::number(v.toDouble(), 'g', 17);
        case Type::Bytes: {
            const QString hex = QString::fromLatin1(v.toByteArray().toHex());
            return postgres ? QString("'\\x%1'").arg(hex) : QString("X'%1'").arg(hex);
        }
        default:
            return quoted(v.toString());
        }
    }
};

// --- Comparing what a reader found --------------------------------------------------------------

// Whether `got`, a text a reader found, is the value `v` of a column of `type`. Reals (and
// SQLite's decimals, which SQLite holds as reals) are compared as the same double; everything
// else as the exact text of the cell.
bool sameText(
    const QVariant &v, Type type, bool postgres, const QString &got, const QString &expected)
{
    if (!isNull(v) && (type == Type::Real || (type == Type::Decimal && !postgres))) {
        bool ok = false;
        const double d = got.toDouble(&ok);
        return ok && d == v.toString().toDouble();
    }
    return got == expected;
}

QString describe(int row, int column, const QString &got, const QString &expected)
{
    return QString("row %1, %2: read %3, expected %4")
        .arg(row + 1)
        .arg(QLatin1String(columns[column].name))
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{got}).toJson(QJsonDocument::Compact)),
             QString::fromUtf8(QJsonDocument(QJsonArray{expected}).toJson(QJsonDocument::Compact)));
}

QStringList columnNames()
{
    QStringList names;
    for (const ColumnDef &c : columns)
        names << QLatin1String(c.name);
    return names;
}

QStringList strings(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out << v.toString();
    return out;
}

// XML 1.0 cannot hold control characters other than tab, line feed and carriage return; the
// XML writer puts U+FFFD in their place.
QString asXmlText(QString text)
{
    for (QChar &ch : text) {
        if (ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n' && ch != u'\r')
            ch = QChar(0xFFFD);
    }
    return text;
}

// HTML parsing turns CR LF and a lone CR into LF; an empty cell holds one space. A page must not
// hold control characters, not even as character references: the HTML writer puts U+FFFD in
// their place.
QString asHtmlText(QString text)
{
    text.replace("\r\n", "\n").replace(u'\r', u'\n');
    for (QChar &ch : text) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\f') || (c >= 0x7f && c <= 0x9f))
            ch = QChar(0xFFFD);
    }
    return text.trimmed().isEmpty() ? QString(" ") : text;
}

// "2024-02-29" and "2024-02-29 13:45:30.25" as "2024-02-29 00:00:00.000000" and
// "2024-02-29 13:45:30.250000", the form the workbook reader prints date cells in.
QString microsecondStamp(const QString &text)
{
    QString s = text.size() == 10 ? text + " 00:00:00" : text;
    const qsizetype dot = s.indexOf(u'.');
    if (dot < 0)
        return s + ".000000";
    return s.left(dot + 1) + s.mid(dot + 1).leftJustified(6, u'0');
}

// --- Independent readers ------------------------------------------------------------------------

// argv: file, separator, strict (1/0). Prints the records as lists of fields.
const char *csvReader = R"py(
import csv, json, sys
path, separator, strict = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
with open(path, newline="", encoding="utf-8") as f:
    print(json.dumps(list(csv.reader(f, delimiter=separator, strict=strict))))
)py";

// argv: file. Prints the root's tag and per child element its tag, attributes in document
// order, child count and text.
const char *xmlReader = R"py(
import json, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(json.dumps({"root": root.tag, "text": root.text or "", "rows": [
    {"tag": e.tag, "names": list(e.attrib.keys()), "values": list(e.attrib.values()),
     "children": len(e), "text": e.text or ""} for e in root]}))
)py";

// argv: file. html5lib parses as a browser does and lists every parse error; the encoding
// comes from the page's own META. Prints the errors, the encoding and per table row its
// cells as [tag, text, child element count].
const char *htmlReader = R"py(
import html5lib, json, sys
parser = html5lib.HTMLParser(namespaceHTMLElements=False)
with open(sys.argv[1], "rb") as f:
    doc = parser.parse(f)
rows = [[[c.tag, "".join(c.itertext()), len(c)] for c in tr if c.tag in ("td", "th")]
        for tr in doc.iter("tr")]
print(json.dumps({"errors": [e[1] for e in parser.errors], "encoding": parser.documentEncoding,
                  "tables": len(list(doc.iter("table"))), "rows": rows}))
)py";

// argv: file. Tab-separated lines, each ended by CR LF.
const char *textReader = R"py(
import json, sys
text = open(sys.argv[1], "rb").read().decode("utf-8")
if not text.endswith("\r\n"):
    sys.exit("the last line has no CR LF")
print(json.dumps([line.split("\t") for line in text[:-2].split("\r\n")]))
)py";

// argv: file, rows, columns. Prints the first sheet's cells A1 down to the given size, each as
// [kind, text]: n(one), i(nteger), f(loat, repr), s(tring), d(ate, "%Y-%m-%d %H:%M:%S.%f"),
// b(oolean). openpyxl leaves the _xHHHH_ escapes of the file's strings as they are; they are
// undone here as Excel does.
const char *workbookReader = R"py(
import datetime, json, re, sys, openpyxl
def unescape(s):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), s)
def cell(v):
    if v is None: return ["n", ""]
    if isinstance(v, bool): return ["b", str(v)]
    if isinstance(v, int): return ["i", str(v)]
    if isinstance(v, float): return ["f", repr(v)]
    if isinstance(v, datetime.datetime): return ["d", v.strftime("%Y-%m-%d %H:%M:%S.%f")]
    if isinstance(v, str): return ["s", unescape(v)]
    return ["?", repr(v)]
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[cell(v) for v in row] for row in sheet.iter_rows(
    min_row=1, max_row=int(sys.argv[2]), max_col=int(sys.argv[3]), values_only=True)]))
)py";

// argv: database file, script. SQLite's engine runs the script as it is, line breaks included.
const char *sqliteScriptRunner = R"py(
import json, sqlite3, sys
con = sqlite3.connect(sys.argv[1])
with open(sys.argv[2], encoding="utf-8", newline="") as f:
    con.executescript(f.read())
con.commit()
con.close()
print(json.dumps(["done"]))
)py";

// The cells a reader found, row by row below the header, compared with the source rows: what
// does not match. `text` turns a cell's text into what the format can hold (by default the
// text itself).
QStringList compareGrid(const QList<QStringList> &grid,
                        const QList<QVariantList> &rows,
                        bool postgres,
                        const std::function<QString(const QString &)> &text = {})
{
    QStringList problems;
    if (grid.size() != rows.size())
        problems << QString("%1 rows read, %2 expected").arg(grid.size()).arg(rows.size());
    for (int r = 0; r < std::min(grid.size(), rows.size()); ++r) {
        if (grid[r].size() != ColumnCount) {
            problems << QString("row %1: %2 fields").arg(r + 1).arg(grid[r].size());
            continue;
        }
        for (int c = 0; c < ColumnCount; ++c) {
            const QVariant &v = rows[r][c];
            const QString cell = cellText(v, columns[c].type, postgres);
            const QString expected = text ? text(cell) : cell;
            const QString got = grid[r][c];
            if (!sameText(v, columns[c].type, postgres, got, expected))
                problems << describe(r, c, got, expected);
        }
    }
    return problems;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void addBackendRows()
{
    QTest::addColumn<Kind>("backend");
    for (Kind k : {Kind::Sqlite, Kind::Postgres})
        QTest::newRow(Backends::rowName(k)) << k;
}

} // namespace

class TestExportRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void csv_data()
    {
        QTest::addColumn<Kind>("backend");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("endSymbol");
        for (Kind k : {Kind::Sqlite, Kind::Postgres}) {
            for (const char *separator : {",", ";"}) {
                for (bool end : {false, true}) {
                    const QString tag = QString("%1, separator %2, %3")
                                            .arg(Backends::rowName(k), separator)
                                            .arg(end ? "end symbol" : "no end symbol");
                    QTest::newRow(qPrintable(tag)) << k << QString(separator) << end;
                }
            }
        }
    }
    void csv()
    {
        QFETCH(Kind, backend);
        QFETCH(QString, separator);
        QFETCH(bool, endSymbol);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        SourceTable source(backend, cs);
        Options o = source.options(Format::Csv, dir.filePath("out.csv"));
        o.separator = separator;
        o.endSymbol = endSymbol;
        QCOMPARE(o.lastSymbol, QString(";"));
        const Export::Result result = Export::exportRows(source.rows(), o);
        QCOMPARE(result.rows, qint64(sourceRows().size()));

        // The end symbol follows the last field of every line. When it is the separator, a
        // reader finds one more, empty field; otherwise it ends the last field's text, after
        // the closing quote of a quoted field, which only a lenient reader accepts.
        const bool trailingField = endSymbol && o.lastSymbol == separator;
        const bool glued = endSymbol && !trailingField;
        READ_WITH_PYTHON(json, csvReader, {o.target, separator, glued ? "0" : "1"});
        QList<QStringList> records;
        for (const QJsonValue &record : json.array())
            records << strings(record);
        QCOMPARE(records.size(), sourceRows().size() + 1);
        for (QStringList &record : records) {
            if (trailingField) {
                QCOMPARE(record.size(), qsizetype(ColumnCount + 1));
                QCOMPARE(record.takeLast(), QString());
            } else if (glued) {
                QVERIFY2(record.last().endsWith(o.lastSymbol), qPrintable(record.last()));
                record.last().chop(o.lastSymbol.size());
            }
        }
        QCOMPARE(records.takeFirst(), columnNames());
        QCOMPARE(compareGrid(records, sourceRows(), source.postgres), QStringList());
    }

    void xml_data() { addBackendRows(); }
    void xml()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        SourceTable source(backend, cs);
        const Options o = source.options(Format::Xml, dir.filePath("out.xml"));
        Export::exportRows(source.rows(), o);

        // expat refuses anything that is not well-formed.
        READ_WITH_PYTHON(json, xmlReader, {o.target});
        const QJsonObject doc = json.object();
        QCOMPARE(doc["root"].toString(), QString("xml"));
        QCOMPARE(doc["text"].toString(), QString());
        const QJsonArray elements = doc["rows"].toArray();
        QCOMPARE(elements.size(), sourceRows().size());
        QList<QStringList> grid;
        for (int r = 0; r < elements.size(); ++r) {
            const QJsonObject e = elements[r].toObject();
            QCOMPARE(e["tag"].toString(), QString("R%1").arg(r + 1));
            QCOMPARE(strings(e["names"]), columnNames());
            QCOMPARE(e["children"].toInt(), 0);
            QCOMPARE(e["text"].toString(), QString());
            grid << strings(e["values"]);
        }
        QCOMPARE(compareGrid(grid, sourceRows(), source.postgres, asXmlText), QStringList());
    }

    void html_data() { addBackendRows(); }
    void html()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        SourceTable source(backend, cs);
        const Options o = source.options(Format::Html, dir.filePath("out.htm"));
        Export::exportRows(source.rows(), o);

        READ_WITH_PYTHON(json, htmlReader, {o.target});
        const QJsonObject page = json.object();
        QCOMPARE(page["encoding"].toString(), QString("utf-8"));
        QCOMPARE(page["tables"].toInt(), 1);
        // The page keeps its HTML 4.0 doctype on purpose, which an HTML parser reports
        // ("unknown-doctype"); any other parse error is a fault of the page.
        QStringList errors;
        for (const QString &e : strings(page["errors"])) {
            if (e != "unknown-doctype")
                errors << e;
        }
        QCOMPARE(errors, QStringList());

        const QJsonArray rows = page["rows"].toArray();
        QCOMPARE(rows.size(), sourceRows().size() + 1);
        // Every cell: its tag, no child elements, and its content after the one space that
        // follows the tag.
        QList<QStringList> grid;
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            QCOMPARE(cells.size(), qsizetype(ColumnCount));
            QStringList texts;
            for (const QJsonValue &cell : cells) {
                const QJsonArray c = cell.toArray();
                QCOMPARE(c[0].toString(), QString(r == 0 ? "th" : "td"));
                QCOMPARE(c[2].toInt(), 0);
                const QString text = c[1].toString();
                QVERIFY2(text.startsWith(u' '), qPrintable(text));
                texts << text.mid(1);
            }
            grid << texts;
        }
        QCOMPARE(grid.takeFirst(), columnNames());

        QCOMPARE(compareGrid(grid, sourceRows(), source.postgres, asHtmlText), QStringList());
    }

    void workbook_data() { addBackendRows(); }
    void workbook()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        SourceTable source(backend, cs);
        const Options o = source.options(Format::Workbook, dir.filePath("out.xlsx"));
        Export::exportRows(source.rows(), o);

        const qsizetype rows = sourceRows().size() + 1;
        READ_WITH_PYTHON(
            json, workbookReader, {o.target, QString::number(rows), QString::number(ColumnCount)});
        const QJsonArray sheet = json.array();
        QCOMPARE(sheet.size(), rows);
        QStringList header;
        for (const QJsonValue &cell : sheet[0].toArray()) {
            QCOMPARE(cell.toArray()[0].toString(), QString("s"));
            header << cell.toArray()[1].toString();
        }
        QCOMPARE(header, columnNames());

        // Per column the cells that are not as expected.
        QList<QStringList> problems(ColumnCount);
        for (int r = 0; r < sourceRows().size(); ++r) {
            const QJsonArray cells = sheet[r + 1].toArray();
            QCOMPARE(cells.size(), qsizetype(ColumnCount));
            for (int c = 0; c < ColumnCount; ++c) {
                const QVariant &v = sourceRows()[r][c];
                const QString kind = cells[c].toArray()[0].toString();
                const QString got = cells[c].toArray()[1].toString();
                QString wantKind;
                QString want = cellText(v, columns[c].type, source.postgres);
                // A spreadsheet keeps 15 significant digits: exact numbers with more are text.
                QString digits = want;
                digits.remove(QRegularExpression("[^0-9]"));
                digits.remove(QRegularExpression("^0+|0+$"));
                const bool longExact
                    = digits.size() > 15
                      && (columns[c].type == Type::Integer || columns[c].type == Type::Decimal);
                bool same = false;
                if (isNull(v)) {
                    wantKind = "n";
                    same = kind == wantKind;
                } else {
                    if (longExact) {
                        // SQLite holds its decimals as reals: their digits, not the source's.
                        wantKind = "s";
                        same = kind == wantKind
                               && (source.postgres || columns[c].type == Type::Integer
                                       ? got == want
                                       : got.toDouble() == want.toDouble());
                    } else
                        switch (columns[c].type) {
                        case Type::Integer:
                            wantKind = "i";
                            same = kind == wantKind && got == want;
                            break;
                        case Type::Text:
                        case Type::Bytes:
                            wantKind = "s";
                            same = kind == wantKind && got == want;
                            break;
                        case Type::Decimal:
                        case Type::Real:
                            // Workbook numbers are doubles: the digits of a decimal are written
                            // as they are, and the reader makes the nearest double of them.
                            wantKind = "i or f";
                            same = (kind == "i" || kind == "f")
                                   && got.toDouble() == v.toString().toDouble();
                            break;
                        case Type::Date:
                        case Type::Timestamp:
                            wantKind = "d";
                            want = microsecondStamp(want);
                            same = kind == wantKind && got == want;
                            break;
                        }
                }
                if (!same)
                    problems[c] << describe(r, c, kind + " " + got, wantKind + " " + want);
            }
        }
        for (int c = 0; c < ColumnCount; ++c) {
            QVERIFY2(problems[c].isEmpty(), qPrintable(problems[c].join("\n")));
        }
    }

    void textLines_data() { addBackendRows(); }
    void textLines()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        SourceTable source(backend, cs);
        // Tab-separated text has no quoting: only rows without tabs and line breaks read back.
        QList<QVariantList> rows;
        QStringList skipped;
        for (const QVariantList &row : sourceRows()) {
            if (hasLineBreakOrTab(row))
                skipped << row[Id].toString();
            else
                rows << row;
        }
        QVERIFY(!skipped.isEmpty());
        const Options o = source.options(Format::Text, dir.filePath("out.txt"));
        Export::exportRows(source.rows("id is null or id not in (" + skipped.join(",") + ")"), o);

        READ_WITH_PYTHON(json, textReader, {o.target});
        QList<QStringList> lines;
        for (const QJsonValue &line : json.array())
            lines << strings(line);
        QCOMPARE(lines.size(), rows.size() + 1);
        QCOMPARE(lines.takeFirst(), columnNames());
        QCOMPARE(compareGrid(lines, rows, source.postgres), QStringList());
    }

    void insertScript_data() { addBackendRows(); }
    void insertScript()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        SourceTable source(backend, cs);
        const ResultStore rows = source.rows();
        Options o = source.options(Format::InsertScript, dir.filePath("script.sql"));
        o.table = source.copy;
        Export::exportRows(rows, o);

        // The database runs the script through its own client, not through this program.
        if (source.postgres) {
            const auto pg = TestServers::postgres();
            QVERIFY(pg);
            QProcess psql;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("PGPASSWORD", pg->password);
            psql.setProcessEnvironment(env);
            psql.start("psql",
                       {"-X",
                        "-q",
                        "-v",
                        "ON_ERROR_STOP=1",
                        "-h",
                        pg->host,
                        "-p",
                        QString::number(pg->port),
                        "-U",
                        pg->user,
                        "-d",
                        pg->database,
                        "-f",
                        o.target});
            QVERIFY2(psql.waitForStarted(), "psql is not installed (scripts/setup installs it)");
            psql.waitForFinished(-1);
            QVERIFY2(psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0,
                     psql.readAllStandardError().constData());
            QCOMPARE(psql.readAllStandardError(), QByteArray());
        } else {
            READ_WITH_PYTHON(
                json, sqliteScriptRunner, {source.db.database().databaseName(), o.target});
            QCOMPARE(json.array(), QJsonArray{"done"});
        }

        // Both tables hold the same rows: no row of one is missing from the other (on SQLite
        // the storage class of every value counts too) ...
        QStringList values;
        for (const ColumnDef &c : columns) {
            values << QLatin1String(c.name);
            if (!source.postgres)
                values << QString("typeof(%1)").arg(QLatin1String(c.name));
        }
        const QString select = "select " + values.join(", ") + " from ";
        for (const auto &[a, b] :
             {std::pair(source.table, source.copy), std::pair(source.copy, source.table)}) {
            const ResultStore missing = LoadResult(
                source.db, QString("select count(*) from (%1%2 except %1%3) x").arg(select, a, b));
            QCOMPARE(missing.text(0, 0), QString("0"));
        }
        // ... and value for value, bytes included.
        const ResultStore back = LoadResult(source.db, source.orderedQuery(source.copy));
        QCOMPARE(qsizetype(back.rowCount()), sourceRows().size());
        for (int r = 0; r < back.rowCount(); ++r) {
            for (int c = 0; c < ColumnCount; ++c) {
                QCOMPARE(back.isNull(r, c), isNull(sourceRows()[r][c]));
                QCOMPARE(back.bytes(r, c), rows.bytes(r, c));
            }
        }
        QCOMPARE(back.bytes(1, Data), sourceRows()[1][Data].toByteArray());
        if (source.postgres)
            QCOMPARE(back.text(0, Amount), QString("98765432109876.543211"));
    }

    // The INSERT script names its table so that the database finds it: a mixed-case name the
    // query typed plainly is folded by the database as the query's was, a quoted one stays
    // quoted. The script runs on the database it came from, adding each row a second time.
    void insertScriptFindsItsTable_data()
    {
        QTest::addColumn<Kind>("backend");
        QTest::addColumn<bool>("quotedTable"); // the table was made with a quoted mixed-case name
        QTest::addColumn<bool>("tableOption"); // the script's table given as typed in the query
        for (Kind k : {Kind::Sqlite, Kind::Postgres, Kind::MariaDb}) {
            const QString b = Backends::rowName(k);
            QTest::newRow(qPrintable(b + ", typed mixed case")) << k << false << false;
            QTest::newRow(qPrintable(b + ", quoted mixed case")) << k << true << false;
            QTest::newRow(qPrintable(b + ", typed mixed case as the table option"))
                << k << false << true;
        }
    }
    void insertScriptFindsItsTable()
    {
        QFETCH(Kind, backend);
        QFETCH(bool, quotedTable);
        QFETCH(bool, tableOption);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection db(cs);
        db.open();
        Backends::Cleanup cleanup(db);
        const QSqlDriver *driver = db.database().driver();
        // "Emp_<n>": a name whose case matters once it is quoted.
        const QString name = "Emp" + Backends::uniqueName("ins").mid(3);
        const QString written = quotedTable ? SqlNames::quotePart(name, driver) : name;
        db.execute("create table " + written + " (id integer, label varchar(20))");
        cleanup.add("drop table " + written);
        db.execute("insert into " + written + " values (1, 'one'), (2, 'it''s')");

        const QString query = "select id, label from " + written + " order by id";
        Options o;
        o.format = Format::InsertScript;
        o.target = dir.filePath("script.sql");
        o.query = query;
        o.table = tableOption ? name : QString();
        o.driver = driver;
        o.literals = Export::SqlLiteralStyle::forDriver(db.driverName());
        Export::exportRows(LoadResult(db, query), o);

        const QStringList lines = QString::fromUtf8(readFile(o.target)).split("\r\n");
        int ran = 0;
        for (const QString &line : lines) {
            if (!line.startsWith("INSERT INTO "))
                continue;
            try {
                db.execute(line);
            } catch (const AppError &e) {
                QFAIL(qPrintable(line + ": " + e.message()));
            }
            ++ran;
        }
        QCOMPARE(ran, 2);
        const ResultStore counted = LoadResult(db, "select count(*) from " + written);
        QCOMPARE(counted.text(0, 0), QString("4"));
    }

    void blobFiles_data() { addBackendRows(); }
    void blobFiles()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        SourceTable source(backend, cs);
        const QString out = dir.filePath("files");
        QVERIFY(QDir().mkpath(out));
        Options o = source.options(Format::Blob, out + "/data.bin");
        const ResultStore rows = LoadResult(source.db,
                                            QString("select data, id from %1 order by id nulls "
                                                    "last")
                                                .arg(source.table));
        const Export::Result result = Export::exportRows(rows, o);

        // One file per row; a NULL writes an empty file.
        QCOMPARE(result.lastCode, 0);
        QCOMPARE(result.files.size(), sourceRows().size());
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), sourceRows().size());
        qint64 total = 0;
        for (int r = 0; r < sourceRows().size(); ++r) {
            const QByteArray expected = sourceRows()[r][Data].toByteArray();
            QCOMPARE(readFile(out + QString("/data.%1.bin").arg(r)), expected);
            total += expected.size();
        }
        QCOMPARE(result.blobBytes, total);
    }

    // A workbook made by another program (openpyxl) as the template: the fill writes the rows
    // into its first sheet and leaves its other sheet, formulas and styles as they were.
    void workbookTemplateKeepsTheRest()
    {
        QTemporaryDir dir;
        DBE_BACKEND(cs, Kind::Sqlite, dir);
        SourceTable source(Kind::Sqlite, cs);
        const QString templ = dir.filePath("template.xlsx");
        static const char *makeTemplate = R"py(
import json, sys, openpyxl
from openpyxl.styles import Font, PatternFill
book = openpyxl.Workbook()
data = book.active
data.title = "Data"
data["A1"] = "placeholder"
data["A1"].font = Font(bold=True, color="FF0000")
data["J3"] = 0.5
data["J3"].number_format = "0.00%"
data["J3"].fill = PatternFill("solid", fgColor="FFFF00")
data["A20"] = "=SUM(A2:A4)"
notes = book.create_sheet("Notes")
notes["A1"] = "kept"
notes["A1"].font = Font(italic=True)
notes["B2"] = "=Data!A2*2"
book.save(sys.argv[1])
print(json.dumps(["made"]))
)py";
        READ_WITH_PYTHON(made, makeTemplate, {templ});
        QCOMPARE(made.array(), QJsonArray{"made"});
        const QByteArray templateBytes = readFile(templ);

        Options o = source.options(Format::Workbook, dir.filePath("filled.xlsx"));
        o.workbookTemplate = templ;
        Export::exportRows(source.rows(), o);
        QCOMPARE(readFile(templ), templateBytes);

        static const char *readBack = R"py(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
data, notes = book["Data"], book["Notes"]
print(json.dumps({
    "sheets": book.sheetnames,
    "A1": [data["A1"].value, bool(data["A1"].font.b), data["A1"].font.color.rgb],
    "J3": [data["J3"].value, data["J3"].number_format, data["J3"].fill.fgColor.rgb],
    "A20": data["A20"].value,
    "A2": data["A2"].value,
    "notes": [notes["A1"].value, bool(notes["A1"].font.i), notes["B2"].value]}))
)py";
        READ_WITH_PYTHON(json, readBack, {o.target});
        const QJsonObject book = json.object();
        QCOMPARE(strings(book["sheets"]), QStringList({"Data", "Notes"}));
        // A1 now holds the first column's name and keeps its style.
        QCOMPARE(book["A1"].toArray().toVariantList(), QVariantList({"id", true, "00FF0000"}));
        QCOMPARE(book["A2"].toInteger(), 1);
        QCOMPARE(book["J3"].toArray().toVariantList(), QVariantList({0.5, "0.00%", "00FFFF00"}));
        QCOMPARE(book["A20"].toString(), QString("=SUM(A2:A4)"));
        QCOMPARE(book["notes"].toArray().toVariantList(),
                 QVariantList({"kept", true, "=Data!A2*2"}));
    }
};

QTEST_GUILESS_MAIN(TestExportRoundTrip)
#include "tst_export_roundtrip.moc"
