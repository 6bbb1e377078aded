/*
 * Writes rows as tab-separated text, CSV, HTML, XML or INSERT statements, and passes workbook and
 * BLOB exports to their own writers. exportRows chooses the route: for the stream formats it opens
 * a QSaveFile, writeTo runs the matching writer over it, and a commit at the end puts the finished
 * file in place. The writers share one pattern: they take the column count from rows.header(),
 * then let forEachRow pull chunks and call back per row. Most send their text through a Sink that
 * has to be flushed at the end, while XML goes straight to the device. StoreRows and CursorRows
 * supply the chunks, from a store in memory or from a cursor read piece by piece.
 */
#include "export/ExportFormats.h"
#include "connections/FieldKinds.h"
#include "connections/SqlNames.h"
#include "export/AutoExcel.h"
#include "export/BlobExport.h"
#include "export/ReadOnlyQuery.h"
#include "sql/BinaryText.h"
#include "sql/ResultLoader.h"
#include "sql/ResultStore.h"
#include "sql/SqlScanner.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <cmath>

namespace Export {

namespace {

// Text, CSV and script lines end in CR LF, HTML lines in a lone CR. The devices are opened without
// QIODevice::Text, so Qt does not translate these and the bytes are the same on every platform.
const QLatin1String CrLf("\r\n");
const QLatin1Char Cr('\r');

// Buffers text and hands it to the device in large pieces, converted to UTF-8 a piece at a time.
class Sink
{
public:
    explicit Sink(QIODevice &out)
        : m_out(out)
    {
        // The room beyond kPiece takes the append that crosses the threshold, so the buffer need
        // not grow unless a single value is longer than that.
        m_text.reserve(kPiece + 4096);
    }
    // This is the one overload that checks the size, after the whole string is appended. Pieces
    // therefore end between strings and not inside one, and a surrogate pair within a value is
    // converted whole.
    Sink &operator<<(const QString &text)
    {
        m_text += text;
        if (m_text.size() >= kPiece)
            flush();
        return *this;
    }
    // Fixed short texts are only buffered; the next QString appended brings the size check.
    Sink &operator<<(QLatin1String text)
    {
        m_text += text;
        return *this;
    }
    Sink &operator<<(QLatin1Char c)
    {
        m_text += c;
        return *this;
    }
    // There is no flush on destruction, so whoever owns the Sink must call this after the last
    // append or the tail of the output is lost.
    void flush()
    {
        if (m_text.isEmpty())
            return;
        const QByteArray bytes = m_text.toUtf8();
        // resize(0) keeps the reserved memory for the next piece, where clear() would give it up.
        m_text.resize(0);
        // A short write counts as a failure too, since the bytes left over are not tried again.
        if (m_out.write(bytes) != bytes.size())
            throw FileError(QStringLiteral("Cannot write the export: %1").arg(m_out.errorString()));
    }

private:
    // Counted in UTF-16 units, not bytes: 65536 units of Cyrillic text become about 128 KB of
    // UTF-8.
    static constexpr qsizetype kPiece = 1 << 16;
    QIODevice &m_out;
    QString m_text;
};

// Calls `write(chunk, r, n)` for row r of every chunk of `rows`, n counting the rows from 0
// across the chunks, for at most `limit` rows (all when negative). Answers the rows written.
template<typename Write>
qint64 forEachRow(RowSource &rows, qint64 limit, const ExportControl &control, Write &&write)
{
    // With a limit of 5 and chunks of 3 rows, the first chunk gives n 0 to 2, the second r 0 and 1
    // with n 3 and 4, and the loop ends without asking for a third chunk. A limit of 0 reads no
    // chunk at all.
    qint64 n = 0;
    while (limit < 0 || n < limit) {
        const ResultStore *chunk = rows.next();
        // Only a null pointer ends the rows; a chunk with no rows just leads to the next call.
        if (!chunk)
            break;
        for (int r = 0; r < chunk->rowCount() && (limit < 0 || n < limit); ++r, ++n) {
            // The step comes before the write, so when it throws, row n has not been started and
            // the exception unwinds through the writer.
            control.step(n);
            write(*chunk, r, n);
        }
    }
    return n;
}

// Base64 wins over the database's own form. Without it only PostgreSQL gets a style of its own;
// SQL Server, Oracle and the default all share plain hex.
BinaryText::Style binaryStyle(const Options &o)
{
    if (o.binaryBase64)
        return BinaryText::Style::Base64;
    return o.literals.binary == SqlLiteralStyle::Binary::PostgreSql ? BinaryText::Style::PostgresHex
                                                                    : BinaryText::Style::Hex;
}

// A cell as the text formats write it: binary values as text in the export's binary style,
// everything else as the store's text.
QString cellText(const ResultStore &store, int r, int c, BinaryText::Style binary)
{
    // A null in a binary column is left to the store's text, so it is not turned into the hex or
    // base64 form of an empty value.
    if (store.storageAt(r, c) == ResultStore::Storage::Bytes && !store.isNull(r, c))
        return BinaryText::full(store.bytes(r, c), binary);
    return store.text(r, c);
}

qint64
writeText(Sink &out, RowSource &rows, const Options &o, const ExportControl &control, qint64 limit)
{
    // The names and the column count come from the header store, which is there before any chunk
    // is read, so a result without rows still gets its line of names.
    const ResultStore &header = rows.header();
    const int columns = header.columnCount();
    if (!o.hideFieldNames) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                out << QLatin1Char('\t');
            out << header.column(c).name;
        }
        out << CrLf;
    }
    const BinaryText::Style binary = binaryStyle(o);
    return forEachRow(rows, limit, control, [&](const ResultStore &store, int r, qint64) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                out << QLatin1Char('\t');
            out << cellText(store, r, c, binary);
        }
        out << CrLf;
    });
}

qint64
writeCsv(Sink &out, RowSource &rows, const Options &o, const ExportControl &control, qint64 limit)
{
    const ResultStore &header = rows.header();
    const int columns = header.columnCount();
    // Header and data lines share this code, and valueOf supplies the text of column c. With the
    // default symbols the values a and b,c give a,"b,c"; and then CR LF.
    const auto line = [&](auto &&valueOf) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                out << o.separator;
            // The end symbol counts as special only when lines really end with it. With endSymbol
            // off, a value holding ; stays unquoted unless it needs quotes for another reason.
            out << csvField(valueOf(c), o.separator, o.endSymbol ? o.lastSymbol : QString());
        }
        if (o.endSymbol)
            out << o.lastSymbol;
        out << CrLf;
    };
    if (!o.hideFieldNames)
        line([&](int c) { return header.column(c).name; });
    // Worked out once, as the options stay the same for all rows.
    const BinaryText::Style binary = binaryStyle(o);
    return forEachRow(rows, limit, control, [&](const ResultStore &store, int r, qint64) {
        line([&](int c) { return cellText(store, r, c, binary); });
    });
}

// The fixed head of the HTML page, each line ended by a lone CR.
QString htmlHead()
{
    QString h;
    const auto line = [&h](const QString &text) {
        h += text + Cr;
    };
    // Writes one CSS rule with a property per line. lastPlain leaves the semicolon off the last
    // property, as the BODY rule asks.
    const auto rule =
        [&](const char *selector, std::initializer_list<const char *> properties, bool lastPlain) {
            line(QLatin1String(selector) + QStringLiteral(" {"));
            size_t i = 0;
            for (const char *p : properties) {
                ++i;
                const bool last = i == properties.size();
                line(QLatin1Char(' ') + QLatin1String(p)
                     + (last && lastPlain ? QString() : QStringLiteral(";")));
            }
            line(QStringLiteral("}"));
        };
    line(QStringLiteral("<!DOCTYPE HTML PUBLIC \" -//W3C//DTD HTML 4.0 Transitional//EN\"> "));
    line(QStringLiteral("<HTML> "));
    // The page is written in UTF-8, and says so.
    line(QStringLiteral(
        "<HEAD> <META http-equiv=Content-Type content=\"text/html;charset=utf-8\"> "));
    line(QStringLiteral("<STYLE> "));
    rule("BODY",
         {"BACKGROUND: white",
          "COLOR: black",
          "FONT-FAMILY: arial",
          "FONT-SIZE: 8pt",
          "VERTICAL-ALIGN: top"},
         true);
    rule("TABLE",
         {"BACKGROUND: white",
          "BORDER-BOTTOM: silver 0px solid",
          "BORDER-LEFT: silver 1px solid",
          "BORDER-RIGHT: silver 0px solid",
          "BORDER-TOP: silver 1px solid",
          "FONT-FAMILY: arial",
          "FONT-SIZE: 8pt",
          "FONT-WEIGHT: normal"},
         false);
    rule("TD",
         {"BORDER-BOTTOM: silver 1px solid",
          "BORDER-LEFT: silver 0px solid",
          "BORDER-RIGHT: silver 1px solid",
          "BORDER-TOP: silver 0px solid",
          "VERTICAL-ALIGN: top",
          "TEXT-ALIGN: left"},
         false);
    // The class names grid, gridr and gridc, here for TD and below for TH, are the ones dataClass
    // and the header cells put into the tags. Renaming one here without the other drops its
    // alignment.
    rule("TD.grid", {"TEXT-ALIGN: left"}, false);
    rule("TD.gridr", {"TEXT-ALIGN: right"}, false);
    rule("TD.gridc", {"TEXT-ALIGN: center"}, false);
    rule("TH",
         {"BACKGROUND: silver",
          "BORDER-BOTTOM: gray 1px solid",
          "BORDER-LEFT: gray 0px solid",
          "BORDER-RIGHT: gray 1px solid",
          "BORDER-TOP: gray 0px solid",
          "FONT-WEIGHT: bold"},
         false);
    rule("TH.grid", {"TEXT-ALIGN: left"}, false);
    rule("TH.gridr", {"TEXT-ALIGN: right"}, false);
    rule("TH.gridc", {"TEXT-ALIGN: center"}, false);
    line(QStringLiteral("</STYLE> "));
    line(QStringLiteral("<TITLE> Печать таблицы</TITLE> "));
    line(QStringLiteral("</HEAD> "));
    line(QStringLiteral("<BODY> "));
    return h;
}

// cls is written unquoted and unescaped, so callers can add further attributes after the class
// name: "gridr NOWRAP" gives <TD class=gridr NOWRAP>. It must therefore hold fixed text only;
// anything from the data belongs in content, which is escaped.
QString htmlCell(QLatin1String tag, const QString &cls, const QString &content)
{
    QString text = htmlEscaped(content);
    // Content that is empty or only white space, such as a null boolean, is replaced by a filler
    // so that the cell still has something between its tags.
    if (text.trimmed().isEmpty())
        text = QStringLiteral(" ");
    return QLatin1Char('<') + tag + QStringLiteral(" class=") + cls + QStringLiteral("> ") + text
           + QStringLiteral("</") + tag + QStringLiteral("> ") + Cr;
}

// Gives the class name and, for decimals and integers, a NOWRAP attribute that htmlCell writes
// along with it. Integer kinds keep the left-aligned grid class; only BCD and Currency are aligned
// right.
QString dataClass(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Boolean:
        return QStringLiteral("gridc");
    case FieldKind::BCD:
        return QStringLiteral("gridr NOWRAP");
    case FieldKind::Currency:
        return QStringLiteral("gridr");
    case FieldKind::Integer:
    case FieldKind::SmallInt:
    case FieldKind::Word:
    case FieldKind::AutoInc:
        return QStringLiteral("grid NOWRAP");
    default:
        return QStringLiteral("grid");
    }
}

// Drivers may deliver a boolean as a number or as a text, so both are read: any integer but 0 is
// yes, and " T " is trimmed and lowered to t, which is yes too. A text that matches neither list
// is shown as the store has it, and a null gives an empty text.
QString booleanText(const ResultStore &store, int r, int c)
{
    if (store.isNull(r, c))
        return {};
    if (store.storageAt(r, c) == ResultStore::Storage::Integer)
        return store.value(r, c).toLongLong() ? QStringLiteral("yes") : QStringLiteral("no");
    const QString t = store.text(r, c).trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1"))
        return QStringLiteral("yes");
    if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0"))
        return QStringLiteral("no");
    return store.text(r, c);
}

qint64
writeHtml(Sink &out, RowSource &rows, const Options &o, const ExportControl &control, qint64 limit)
{
    const BinaryText::Style binary = binaryStyle(o);
    const ResultStore &header = rows.header();
    const int columns = header.columnCount();
    // The sum of the name lengths is the base for the column widths below.
    qint64 total = 0;
    for (int c = 0; c < columns; ++c)
        total += header.column(c).name.size();
    out << htmlHead();
    out << QStringLiteral("<TABLE WIDTH=\" 100%\"  CELLSPACING=0 CELLPADDING=1> ") << Cr;
    out << QStringLiteral("<TR> ") << Cr;
    for (int c = 0; c < columns; ++c) {
        // Each column gets a share of the width by the length of its name: for id and description
        // the total is 13, so they get 200 / 13 = 15 and 1100 / 13 = 84 percent. The division
        // rounds down, so the sum can stay under 100. The test of total avoids dividing by zero
        // when all names are empty.
        const qint64 percent = total ? header.column(c).name.size() * 100 / total : 0;
        QString cls = QStringLiteral("grid");
        // A share that rounds down to 0 is left out, so such a column gets no width of its own.
        // The attribute travels in cls, which htmlCell writes as it stands.
        if (percent > 0)
            cls += QStringLiteral(" WIDTH=\" %1%\" ").arg(percent);
        out << htmlCell(QLatin1String("TH"), cls, header.column(c).name);
    }
    out << QStringLiteral("</TR> ") << Cr;
    // The class depends on the column alone, so it is looked up once here and not for each cell.
    std::vector<QString> classes;
    for (int c = 0; c < columns; ++c)
        classes.push_back(dataClass(header.column(c).kind));
    const qint64 written
        = forEachRow(rows, limit, control, [&](const ResultStore &store, int r, qint64) {
              out << QStringLiteral("<TR> ") << Cr;
              for (int c = 0; c < columns; ++c) {
                  const QString content = store.column(c).kind == FieldKind::Boolean
                                              ? booleanText(store, r, c)
                                              : cellText(store, r, c, binary);
                  out << htmlCell(QLatin1String("TD"), classes[size_t(c)], content);
              }
              out << QStringLiteral("</TR> ") << Cr;
          });
    out << QStringLiteral("</TABLE> ") << Cr << QStringLiteral("</BODY> </HTML> ");
    return written;
}

// A field name as an XML attribute name: characters a name cannot hold become "_", and a name
// that cannot start as it does gets a "_" in front.
QString xmlName(const QString &name)
{
    // "1st name" becomes "1st_name" and then "_1st_name", as a name cannot start with a digit. An
    // empty name becomes "_", and "xmlData" becomes "_xmlData", because XML reserves names that
    // begin with xml in any case.
    QString out;
    for (const QChar ch : name) {
        const bool ok = ch.isLetterOrNumber() || ch == u'_' || ch == u'-' || ch == u'.';
        out += ok ? ch : QChar(u'_');
    }
    if (out.isEmpty() || !(out[0].isLetter() || out[0] == u'_')
        || out.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        out.prepend(u'_');
    return out;
}

// XML 1.0 has no way to write these characters, not even as references, so one of them would make
// the whole document ill-formed. Each is replaced in place, and the text keeps its length. Markup
// characters are left for QXmlStreamWriter to escape.
QString xmlText(const QString &text)
{
    QString out = text;
    for (QChar &ch : out) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
            ch = QChar(0xFFFD);
    }
    return out;
}

// Takes the device and not a Sink, because QXmlStreamWriter does its own encoding and writing.
qint64 writeXml(QIODevice &device,
                RowSource &rows,
                const Options &o,
                const ExportControl &control,
                qint64 limit)
{
    const BinaryText::Style binary = binaryStyle(o);
    const ResultStore &header = rows.header();
    const int columns = header.columnCount();
    // Element attributes for all rows, made once. The columns "a b", "a_b" and "a b" share the
    // base a_b and become a_b, a_b_2 and a_b_3. The search covers every name given so far, so a
    // made-up name cannot clash with an earlier one.
    QStringList names;
    for (int c = 0; c < columns; ++c) {
        const QString base = xmlName(header.column(c).name);
        QString name = base;
        // Two columns of one name would make the element ill-formed.
        for (int n = 2; names.contains(name); ++n)
            name = base + QLatin1Char('_') + QString::number(n);
        names << name;
    }
    QXmlStreamWriter w(&device);
    // No XML declaration is written; a reader then assumes UTF-8, which is what the writer
    // produces.
    w.writeStartElement(QStringLiteral("xml"));
    const qint64 written
        = forEachRow(rows, limit, control, [&](const ResultStore &store, int r, qint64 n) {
              // Rows are the elements R1, R2 and so on, counted from 1 across chunks. The letter
              // is needed because an element name cannot start with a digit.
              w.writeStartElement(QLatin1Char('R') + QString::number(n + 1));
              for (int c = 0; c < columns; ++c)
                  w.writeAttribute(names[c], xmlText(cellText(store, r, c, binary)));
              w.writeEndElement();
              // Checked after each row, so a full disk ends the export at once instead of after
              // the rest of the rows has been read.
              if (w.hasError())
                  throw FileError(
                      QStringLiteral("Cannot write the export: %1").arg(device.errorString()));
          });
    w.writeEndElement();
    // Catches a failure while the closing tag was written, which the check inside the row loop
    // comes too early to see.
    if (w.hasError())
        throw FileError(QStringLiteral("Cannot write the export: %1").arg(device.errorString()));
    return written;
}

// One part of the name after the first FROM of a query: its text without quotes, and whether
// the query quoted it.
struct NamePart
{
    QString text;
    bool quoted = false;
};

// Reads the query token by token, so a FROM inside a literal or comment is passed over. After
// FROM, wantPart alternates between expecting a name and expecting a dot. FROM public."My ""T""" t
// gives public, unquoted, and My "T", quoted. FROM (SELECT ... gives an empty list, as the bracket
// is no name.
QList<NamePart> queryTableParts(const QString &query)
{
    SqlScanner scanner(query);
    using T = SqlScanner::Token;
    bool afterFrom = false;
    QList<NamePart> parts;
    bool wantPart = true;
    for (T t = scanner.next(); t != T::End; t = scanner.next()) {
        if (!afterFrom) {
            afterFrom = t == T::Word && scanner.word() == QLatin1String("FROM");
            continue;
        }
        // Gaps before the name are skipped. Once there is a part, a gap ends the name, which keeps
        // the alias o in FROM orders o out of it.
        if (t == T::Space || t == T::LineComment || t == T::BlockComment) {
            if (parts.isEmpty())
                continue;
            break;
        }
        if (wantPart && t == T::Word) {
            parts.append({scanner.text().toString(), false});
            wantPart = false;
        } else if (wantPart && t == T::QuotedName) {
            const QStringView q = scanner.text();
            // The closing quote is taken from the token itself, so the doubled form is undone for
            // whichever quote character the query used.
            const QChar close = q.size() > 1 ? q.back() : QChar();
            QString inner = q.mid(1, q.size() - 2).toString();
            if (!close.isNull())
                inner.replace(QString(2, close), QString(close));
            parts.append({inner, true});
            wantPart = false;
        } else if (!wantPart && t == T::Other && scanner.text() == QLatin1String(".")) {
            wantPart = true;
        } else
            break;
    }
    return parts;
}

// The INSERT script's table as the database reads the name the user gave: a table named for
// the script as typed when it is a plain identifier (the database folds its case as for any
// typed name), quoted otherwise; the query's own table as the query wrote it, each part quoted
// where the query quoted it.
QString tableName(const Options &o)
{
    // A name given by the user wins, and the query is then not scanned at all.
    if (!o.table.isEmpty())
        return SqlNames::scriptName(o.table, o.driver);
    const QList<NamePart> parts = queryTableParts(o.query);
    // Thrown while writeInsertScript builds its statement head, before any output has reached the
    // Sink.
    if (parts.isEmpty())
        throw AppError(QStringLiteral("The query names no table after FROM; give the table the "
                                      "INSERT statements are for."));
    QStringList written;
    // The quoted flag decides here: a part quoted in the query is quoted again for the target
    // driver, since without quotes its case or special characters could be read differently.
    for (const NamePart &p : parts)
        written << (p.quoted ? SqlNames::quotePart(p.text, o.driver)
                             : SqlNames::scriptPart(p.text, o.driver));
    return written.join(QLatin1Char('.'));
}

qint64 writeInsertScript(
    Sink &out, RowSource &rows, const Options &o, const ExportControl &control, qint64 limit)
{
    // The head is the same for every row and is built once. It lists no columns, so the values go
    // by position and the target table must have its columns in the order of the query.
    const QString head
        = QStringLiteral("INSERT INTO ") + tableName(o) + QStringLiteral(" VALUES (");
    // The query as a comment that the query's own text can neither end early nor leave open
    // (PostgreSQL nests block comments).
    QString query = o.query;
    query.replace(QStringLiteral("*/"), QStringLiteral("* /"))
        .replace(QStringLiteral("/*"), QStringLiteral("/ *"));
    out << QStringLiteral("/*") + query + QStringLiteral("*/") << CrLf;
    const int columns = rows.header().columnCount();
    // Each row is a full statement on its own, such as INSERT INTO t VALUES (1,'a',NULL); so the
    // script can be cut between statements.
    return forEachRow(rows, limit, control, [&](const ResultStore &store, int r, qint64) {
        QString line = head;
        for (int c = 0; c < columns; ++c) {
            if (c)
                line += QLatin1Char(',');
            line += sqlLiteral(store, r, c, o.literals);
        }
        line += QStringLiteral(");");
        out << line << CrLf;
    });
}

// Until this succeeds the output exists only in QSaveFile's temporary file. When an exception
// skips this call, the destructor discards that file and the old target stays.
void commit(QSaveFile &file, const QString &target)
{
    if (!file.commit())
        throw FileError::createFailed(target, file.errorString());
}

Result writeWorkbook(RowSource &rows, const Options &o, const ExportControl &control)
{
    CAutoExcel excel;
    if (o.workbookTemplate.isEmpty())
        excel.newWorkbook();
    else {
        // Checked before opening, so a missing path or a folder is reported as a missing template.
        if (!QFileInfo(o.workbookTemplate).isFile())
            throw FileError(QStringLiteral("Template file not found!"),
                            QStringLiteral("EFOpenError"));
        excel.openWorkbook(o.workbookTemplate);
    }
    qint64 written = 0;
    // A copy of the caller's control whose progress also records the row number, as this is how
    // the count for the result is learned. The caller's own callback, which may be empty, is still
    // called. The lambda holds references to locals, so the copy must not outlive this function.
    ExportControl counting = control;
    counting.progress = [&written, &control](qint64 n) {
        written = n;
        if (control.progress)
            control.progress(n);
    };
    // Set before the rows are generated, since the cells are filled in the next call.
    excel.setBinaryStyle(binaryStyle(o));
    excel.generate_dataset(rows, counting);
    excel.Save_as(o.target);
    Result result;
    result.rows = written;
    result.files << o.target;
    return result;
}

} // namespace

// Driver names are matched by their start and in any case, so qpsql and QPSQL7 both count as
// PostgreSQL. An unknown driver, or ODBC without a known dbms, keeps the defaults: X'..' for
// bytes, no backslash escapes, no typed dates.
SqlLiteralStyle SqlLiteralStyle::forDriver(const QString &driverName, const QString &dbms)
{
    SqlLiteralStyle style;
    const QString d = driverName.toUpper();
    if (d.startsWith(QLatin1String("QPSQL")))
        style.binary = Binary::PostgreSql;
    else if (d.startsWith(QLatin1String("QMYSQL")) || d.startsWith(QLatin1String("QMARIADB")))
        style.backslashEscapes = true;
    else if (d.startsWith(QLatin1String("QOCI")))
        style.binary = Binary::Oracle;
    else if (d.startsWith(QLatin1String("QODBC")) || d.startsWith(QLatin1String("QTDS"))) {
        const QString m = dbms.toLower();
        // QTDS is taken for SQL Server whatever dbms says; for ODBC the name in dbms decides.
        if (m.contains(QLatin1String("sql server")) || d.startsWith(QLatin1String("QTDS")))
            style.binary = Binary::SqlServer;
        else if (m.contains(QLatin1String("postgres")))
            style.binary = Binary::PostgreSql;
        else if (m.contains(QLatin1String("oracle")))
            style.binary = Binary::Oracle;
        else if (m.contains(QLatin1String("mysql")) || m.contains(QLatin1String("mariadb")))
            style.backslashEscapes = true;
        // Firebird is the one ODBC case that changes nothing but the dates, so no branch above
        // covers it.
        style.typedDates = m.contains(QLatin1String("firebird"));
    }
    // The other databases with typed dates follow from what was set above, with backslashEscapes
    // standing for MySQL and MariaDB. QODBC with "PostgreSQL" gets Binary::PostgreSql and so typed
    // dates; SQL Server meets none of these tests and keeps them off.
    style.typedDates = style.typedDates || style.binary == Binary::PostgreSql
                       || style.binary == Binary::Oracle || style.backslashEscapes
                       || d.startsWith(QLatin1String("QIBASE"));
    return style;
}

// The text is taken by value and changed in place. With backslash escapes, it's C:\x becomes
// 'it''s C:\\x'; without them the backslash stays single.
QString stringLiteral(QString text, const SqlLiteralStyle &style)
{
    if (style.backslashEscapes)
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString csvField(const QString &value, const QString &separator, const QString &endSymbol)
{
    // One pass over the value: most values need no quotes.
    const QChar first = separator.isEmpty() ? QChar() : separator.at(0);
    // A null character stands for no symbol, and the loop tests for it before comparing.
    const QChar end = endSymbol.isEmpty() ? QChar() : endSymbol.at(0);
    bool quote = false;
    for (const QChar ch : value) {
        if (ch == u'"' || ch == u'\r' || ch == u'\n') {
            quote = true;
            break;
        }
        // The first character is a cheap filter, and the whole symbol is searched for only when it
        // turns up. With the separator ||, the value a|b passes the filter but does not hold the
        // separator and stays unquoted.
        if ((!first.isNull() && ch == first && value.contains(separator))
            || (!end.isNull() && ch == end && value.contains(endSymbol))) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return value;
    // Inner quotes are doubled before the outer ones are added, so a"b becomes "a""b".
    QString inner = value;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Builds a new string from single source characters, so the & of an entity just added is not
// escaped a second time.
QString htmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        default: {
            // A page cannot hold control characters, not even as character references.
            const char16_t c = ch.unicode();
            const bool control = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
                                 || (c >= 0x7f && c <= 0x9f);
            out += control ? QChar(0xFFFD) : ch;
        }
        }
    }
    return out;
}

// The parts are joined by the control character U+001F and not by a dot, because a quoted name may
// itself hold a dot. Callers that need the parts have to split at that character. The quoted flag
// is dropped.
QString tableOfQuery(const QString &query)
{
    QStringList parts;
    for (const NamePart &p : queryTableParts(query))
        parts << p.text;
    return parts.join(QChar(0x1F));
}

QString sqlLiteral(const ResultStore &store, int row, int column, const SqlLiteralStyle &style)
{
    // Tested before the storage, so a null of any type becomes NULL and not a quoted text or an
    // empty hex literal.
    if (store.isNull(row, column))
        return QStringLiteral("NULL");
    switch (store.storageAt(row, column)) {
    case ResultStore::Storage::Integer:
        return store.text(row, column);
    case ResultStore::Storage::Real: {
        const double d = store.value(row, column).toDouble();
        // Infinity and NaN have no bare number form in SQL, so they go out as string literals.
        if (std::isfinite(d))
            return ResultStore::realText(d);
        return stringLiteral(store.text(row, column), style);
    }
    case ResultStore::Storage::Decimal: {
        const QString text = store.text(row, column);
        // Only a text that reads as a number goes out bare; anything else a decimal column holds
        // is quoted, so it cannot break the statement.
        return Xlsx::isNumberText(text) ? text : stringLiteral(text, style);
    }
    case ResultStore::Storage::Bytes: {
        // The literals are put together from hex digits alone, so they need no escaping and do not
        // pass through stringLiteral. The bytes 0A 1B give '\x0a1b' for PostgreSQL, which keeps
        // the lower case of toHex, and X'0A1B' in the default form.
        const QByteArray hex = store.bytes(row, column).toHex();
        switch (style.binary) {
        case SqlLiteralStyle::Binary::PostgreSql:
            return QStringLiteral("'\\x") + QString::fromLatin1(hex) + QLatin1Char('\'');
        case SqlLiteralStyle::Binary::SqlServer:
            return QStringLiteral("0x") + QString::fromLatin1(hex.toUpper());
        case SqlLiteralStyle::Binary::Oracle:
            return QStringLiteral("HEXTORAW('") + QString::fromLatin1(hex.toUpper())
                   + QStringLiteral("')");
        case SqlLiteralStyle::Binary::HexString:
            break;
        }
        return QStringLiteral("X'") + QString::fromLatin1(hex.toUpper()) + QLatin1Char('\'');
    }
    case ResultStore::Storage::Text:
        break;
    }
    return stringLiteral(store.text(row, column), style);
}

QString safeFileName(const QString &name)
{
    // These two names mean folders and hold none of the characters replaced below, so they need
    // their own cases.
    if (name == QLatin1String("."))
        return QStringLiteral("_");
    if (name == QLatin1String(".."))
        return QStringLiteral("__");
    QString out = name;
    // Replaced one for one: a/b\c becomes a_b_c. Different names can therefore end up the same.
    for (QChar &ch : out) {
        if (ch == u'/' || ch == u'\\' || ch.unicode() < 0x20)
            ch = u'_';
    }
    return out;
}

// The row number goes after the first dot and the extension starts at the last one, so anything
// between is dropped: data.tar.gz with row 3 gives data.3.gz. A name without a dot just gets the
// number at its end, so export gives export3.
QString blobFileName(const QString &target, qint64 row)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    const qsizetype firstDot = name.indexOf(u'.');
    const QString head = firstDot < 0 ? name : name.left(firstDot + 1);
    const qsizetype lastDot = name.lastIndexOf(u'.');
    const QString extension = lastDot < 0 ? QString() : name.mid(lastDot);
    return QDir(info.absolutePath())
        .filePath(safeFileName(head + QString::number(row) + extension));
}

qint64 writeTo(QIODevice &out,
               RowSource &rows,
               const Options &options,
               const ExportControl &control,
               qint64 maxRows)
{
    // Handled ahead of the Sink, as the XML writer needs the device itself.
    if (options.format == Format::Xml)
        return writeXml(out, rows, options, control, maxRows);
    Sink sink(out);
    qint64 written = 0;
    switch (options.format) {
    case Format::Text:
        written = writeText(sink, rows, options, control, maxRows);
        break;
    case Format::Csv:
        written = writeCsv(sink, rows, options, control, maxRows);
        break;
    case Format::Html:
        written = writeHtml(sink, rows, options, control, maxRows);
        break;
    case Format::InsertScript:
        written = writeInsertScript(sink, rows, options, control, maxRows);
        break;
    // Workbook and BLOB exports have no stream form; nothing is written, which is why preview
    // gives an empty text for them.
    default:
        return 0;
    }
    // Sends out what is left under the piece size; for a small export that is the whole output. If
    // a writer throws, this is skipped and the tail is dropped.
    sink.flush();
    return written;
}

qint64 writeTo(QIODevice &out,
               const ResultStore &store,
               const Options &options,
               const ExportControl &control,
               int maxRows)
{
    StoreRows rows(store);
    return writeTo(out, rows, options, control, maxRows);
}

// Runs the same writers as a real export into a memory buffer, so the preview shows exactly what
// the file would begin with. With maxRows 0 the fixed parts, such as the line of names, are still
// written.
QString preview(const ResultStore &store, const Options &options, int maxRows)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeTo(buffer, store, options, {}, maxRows);
    return QString::fromUtf8(bytes);
}

Result exportRows(const ResultStore &store, const Options &options, const ExportControl &control)
{
    StoreRows rows(store);
    return exportRows(rows, options, control);
}

Result exportRows(RowSource &rows, const Options &options, const ExportControl &control)
{
    // Comes before the check for an empty target, which leaves the handling of the target to
    // writeBlobs.
    if (options.format == Format::Blob)
        return writeBlobs(rows, options, control);
    if (options.target.isEmpty())
        throw FileError::createFailed(options.target, QStringLiteral("No file name is given."));
    // Branches off before the QSaveFile is made, because the workbook is saved to the target by
    // CAutoExcel.
    if (options.format == Format::Workbook)
        return writeWorkbook(rows, options, control);
    // Any exception from here to the commit destroys the QSaveFile uncommitted, and the file
    // already at the target is left alone.
    QSaveFile file(options.target);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError::createFailed(options.target, file.errorString());
    Result result;
    result.rows = writeTo(file, rows, options, control);
    commit(file, options.target);
    // Reported only after the commit, so an export whose last step fails is not announced as
    // finished.
    control.finish(result.rows);
    result.files << options.target;
    return result;
}

Result exportQuery(DbConnection &connection,
                   const QString &sql,
                   const Options &options,
                   const ExportControl &control)
{
    // The order of these locals matters: the guard is set up before the cursor is made and, as
    // locals are destroyed in reverse order, it is released only after the cursor is gone.
    const ReadOnlyQuery readOnly(connection, sql);
    ResultCursor cursor(connection, sql);
    CursorRows rows(cursor);
    return exportRows(rows, options, control);
}

// The whole store is handed out as one chunk, even when it has no rows, and every later call gives
// null. The source works for one pass only, so a second export needs a new StoreRows.
const ResultStore *StoreRows::next()
{
    if (m_done)
        return nullptr;
    m_done = true;
    return &m_store;
}

CursorRows::CursorRows(ResultCursor &cursor)
    : m_cursor(cursor)
{}

const ResultStore &CursorRows::header() const
{
    return m_cursor.header();
}

// Each call hands out the same m_chunk, so a caller must be done with its rows before calling
// again, as forEachRow is. A column count of 0 marks the first call, which takes the columns over
// from the cursor's header.
const ResultStore *CursorRows::next()
{
    // The rows of the chunk before are dropped first, so one chunk is held at a time, in the
    // memory of the one before.
    if (m_chunk.columnCount() == 0)
        m_chunk = m_cursor.header();
    else
        m_chunk.clearRows();
    // A fetch that brings no rows ends the source; a last chunk with fewer than ChunkRows rows is
    // still handed out.
    return m_cursor.fetch(m_chunk, ChunkRows) > 0 ? &m_chunk : nullptr;
}

// The file name is a full path under the home folder, and the suffix goes without its dot. The
// switch has no default, so a compiler that checks enum switches can point out a new format
// without an entry here.
FormatDefaults formatDefaults(Format format)
{
    const QString home = QDir::homePath() + QLatin1Char('/');
    switch (format) {
    case Format::Text:
        return {home + QStringLiteral("export.txt"),
                QStringLiteral("Text files (*.txt);;All files (*.*)"),
                QStringLiteral("txt")};
    case Format::Csv:
        return {home + QStringLiteral("export.csv"),
                QStringLiteral("CVS files (*.cvs);;All files (*.*)"),
                QStringLiteral("csv")};
    case Format::Html:
        return {home + QStringLiteral("export.htm"),
                QStringLiteral("HTML files (*.htm *.htm);;All files (*.*)"),
                QStringLiteral("htm")};
    case Format::Workbook:
        return {home + QStringLiteral("export.xlsx"),
                QStringLiteral("Excel files (*.xls *.xlsx);;All files (*.*)"),
                QStringLiteral("xlsx")};
    case Format::Xml:
        return {home + QStringLiteral("export.xml"),
                QStringLiteral("XML files (*.xml);;All files (*.*)"),
                QStringLiteral("xml")};
    case Format::Blob:
        return {home + QStringLiteral("export.dat"),
                QStringLiteral("Data files (*.dat);;All files (*.*)"),
                QStringLiteral("dat")};
    case Format::InsertScript:
        return {home + QStringLiteral("export.sql"),
                QStringLiteral("SQL files (*.sql);;Text files (*.txt);;All files (*.*)"),
                QStringLiteral("sql")};
    }
    // Reached only for a value outside the enum, and gives three empty texts.
    return {};
}

} // namespace Export
