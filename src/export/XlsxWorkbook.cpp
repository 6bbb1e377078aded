#include "export/XlsxWorkbook.h"
#include "export/XlsxPackage.h"
#include "support/Errors.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cctype>
#include <cstdio>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

using Xlsx::CellValue;

QString localName(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    return (colon < 0 ? qualified : qualified.mid(colon + 1)).toString();
}

QString prefixOf(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? QString() : qualified.left(colon + 1).toString();
}

// A reader that keeps qualified names and namespace attributes as written, so that a part copied
// through it keeps its prefixes (mc:Ignorable and friends name prefixes in attribute values).
void prepare(QXmlStreamReader &reader)
{
    reader.setNamespaceProcessing(false);
}

QString attribute(const QXmlStreamReader &reader, QLatin1String name)
{
    for (const QXmlStreamAttribute &a : reader.attributes()) {
        if (localName(a.qualifiedName()) == name)
            return a.value().toString();
    }
    return {};
}

// A character XML 1.0 cannot hold becomes U+FFFD.
QString xmlSafe(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
            out[i] = QChar(0xFFFD);
        else if (QChar::isHighSurrogate(c)) {
            if (i + 1 < out.size() && QChar::isLowSurrogate(out[i + 1].unicode()))
                ++i;
            else
                out[i] = QChar(0xFFFD);
        } else if (QChar::isLowSurrogate(c))
            out[i] = QChar(0xFFFD);
    }
    return out;
}

bool isHex4(QStringView text, qsizetype at)
{
    if (at + 7 > text.size() || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_')
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        if (!isxdigit(text[i].toLatin1()))
            return false;
    }
    return true;
}

// A text as a workbook string holds it: control characters XML cannot hold as "_xHHHH_", and a
// "_" that starts such a sequence as "_x005F_". Carriage returns stay; the writer puts them as
// character references, which XML does not fold into line feeds.
QString encodeString(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
            out += QStringLiteral("_x%1_")
                       .arg(uint(c), 4, 16, QLatin1Char('0'))
                       .toUpper()
                       .replace(QLatin1String("_X"), QLatin1String("_x"));
        else if (c == u'_' && isHex4(text, i))
            out += QStringLiteral("_x005F_");
        else
            out += text[i];
    }
    return xmlSafe(out);
}

QString decodeString(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isHex4(text, i)) {
            out += QChar(char16_t(text.mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 6;
        } else
            out += text[i];
    }
    return out;
}

void writeAttributes(QXmlStreamReader &r, QXmlStreamWriter &w, QLatin1String drop = {})
{
    QSet<QString> written;
    for (const QXmlStreamAttribute &a : r.attributes()) {
        const QString name = a.qualifiedName().toString();
        if (!drop.isEmpty() && name == drop)
            continue;
        written.insert(name);
        w.writeAttribute(name, a.value().toString());
    }
    for (const QXmlStreamNamespaceDeclaration &ns : r.namespaceDeclarations()) {
        const QString name = ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                   : QStringLiteral("xmlns:") + ns.prefix();
        if (!written.contains(name))
            w.writeAttribute(name, ns.namespaceUri().toString());
    }
}

// Element text with its carriage returns as character references, so that they read back as
// carriage returns rather than being folded into line feeds.
void writeText(QXmlStreamWriter &w, const QString &text)
{
    if (!text.contains(QLatin1Char('\r'))) {
        w.writeCharacters(text);
        return;
    }
    const QStringList pieces = text.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i)
            w.writeEntityReference(QStringLiteral("#13"));
        w.writeCharacters(pieces[i]);
    }
}

// Writes the reader's current token (not a start element's children).
void copyToken(QXmlStreamReader &r, QXmlStreamWriter &w)
{
    switch (r.tokenType()) {
    case QXmlStreamReader::StartDocument:
        if (r.isStandaloneDocument())
            w.writeStartDocument(r.documentVersion().isEmpty() ? QStringLiteral("1.0")
                                                               : r.documentVersion().toString(),
                                 true);
        else
            w.writeStartDocument(r.documentVersion().isEmpty() ? QStringLiteral("1.0")
                                                               : r.documentVersion().toString());
        break;
    case QXmlStreamReader::EndDocument:
        w.writeEndDocument();
        break;
    case QXmlStreamReader::StartElement:
        w.writeStartElement(r.qualifiedName().toString());
        writeAttributes(r, w);
        break;
    case QXmlStreamReader::EndElement:
        w.writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        if (r.isCDATA())
            w.writeCDATA(r.text().toString());
        else
            writeText(w, r.text().toString());
        break;
    case QXmlStreamReader::Comment:
        w.writeComment(r.text().toString());
        break;
    case QXmlStreamReader::ProcessingInstruction:
        w.writeProcessingInstruction(r.processingInstructionTarget().toString(),
                                     r.processingInstructionData().toString());
        break;
    case QXmlStreamReader::DTD:
        w.writeDTD(r.text().toString());
        break;
    case QXmlStreamReader::EntityReference:
        w.writeEntityReference(r.name().toString());
        break;
    default:
        break;
    }
}

// Copies the current start element with everything inside it, up to its end element.
void copySubtree(QXmlStreamReader &r, QXmlStreamWriter &w)
{
    int depth = 0;
    do {
        if (r.isStartElement())
            ++depth;
        else if (r.isEndElement())
            --depth;
        copyToken(r, w);
        if (depth == 0)
            return;
    } while (!r.atEnd() && r.readNext() != QXmlStreamReader::Invalid);
}

// Reads past the current start element; answers whether a child of that local name was seen.
bool skipSubtree(QXmlStreamReader &r, QLatin1String watch)
{
    bool seen = false;
    int depth = 1;
    while (depth > 0 && !r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            if (localName(r.qualifiedName()) == watch)
                seen = true;
        } else if (r.isEndElement())
            --depth;
    }
    return seen;
}

struct Rel
{
    QString type;
    QString target;
};

using Zip = Xlsx::Package;

FileError damaged(const QString &path, const QString &part, const QXmlStreamReader &r)
{
    // A part refused while it streamed (too large, cut short) says so rather than what the XML
    // reader saw of it.
    if (const auto *device = r.device())
        Xlsx::Package::check(*device);
    return FileError(QStringLiteral("The workbook \"%1\" is damaged: %2 (part \"%3\", line %4).")
                         .arg(path, r.errorString(), part)
                         .arg(r.lineNumber()));
}

QString partFolder(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1)
           + QStringLiteral(".rels");
}

QString resolve(const QString &folder, const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(folder + target);
}

QHash<QString, Rel> readRels(const Zip &zip, const QString &path, const QString &relsPart)
{
    QHash<QString, Rel> rels;
    if (!zip.has(relsPart))
        return rels;
    const QByteArray xml = zip.read(relsPart);
    QXmlStreamReader r(xml);
    prepare(r);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && localName(r.qualifiedName()) == QLatin1String("Relationship"))
            rels.insert(
                attribute(r, QLatin1String("Id")),
                {attribute(r, QLatin1String("Type")), attribute(r, QLatin1String("Target"))});
    }
    if (r.hasError())
        throw damaged(path, relsPart, r);
    return rels;
}

bool typeIs(const QString &type, QLatin1String tail)
{
    return type.endsWith(QLatin1Char('/') + tail);
}

} // namespace

namespace {
// What a cell's number shows as, by its number format.
enum class Shown : quint8 { Number, Date, DateTime, Time };
} // namespace

struct XlsxWorkbook::Data
{
    QString path;
    bool open = false;
    std::unique_ptr<QTemporaryFile> scratch; // the new workbook create() wrote
    QString workbookPart;
    QString workbookRels;
    QString sharedStringsPart;
    QString stylesPart;
    QString calcChainPart;
    QString calcChainRelId;
    struct Sheet
    {
        QString name;
        QString part;
        bool loaded = false;
        std::map<std::pair<int, int>, QVariant> cells;
        // What to write at the next save.
        std::map<int, std::map<int, CellValue>> queued;
        RowSource source;
    };
    std::vector<Sheet> sheets;
    QStringList sharedStrings;
    // Per cell format (the "s" of a cell): what its number shows as.
    std::vector<Shown> formats;
    bool date1904 = false;

    void load(Sheet &sheet);
};

XlsxWorkbook::XlsxWorkbook()
    : d(std::make_unique<Data>())
{}

XlsxWorkbook::~XlsxWorkbook() = default;

bool XlsxWorkbook::isOpen() const
{
    return d->open;
}

QString XlsxWorkbook::path() const
{
    return d->scratch ? QString() : d->path;
}

namespace {

// What a number format code shows: a date when it writes days, months or years, a time when it
// writes hours or seconds (text in quotes, escaped characters and [colours] do not count).
Shown shownBy(const QString &code)
{
    bool date = false, time = false;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            // Elapsed times ([h], [mm], [ss]) are times; colours and conditions are not.
            if (!inner.isEmpty() && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's'))
                time = true;
            if (end < 0)
                break;
            i = end;
        } else if (c == u';') {
            break; // the first section decides
        } else if (c == u'y' || c == u'd') {
            date = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        } else if (c == u'm') {
            // Months unless among hours and seconds; either way a date or a time.
            date = date || !time;
        }
    }
    if (date && time)
        return Shown::DateTime;
    if (date)
        return Shown::Date;
    if (time)
        return Shown::Time;
    return Shown::Number;
}

// The formats of the styles part's cell formats (cellXfs), in order.
std::vector<Shown> readNumberFormats(const QByteArray &styles)
{
    QHash<int, Shown> custom;
    std::vector<Shown> formats;
    QXmlStreamReader r(styles);
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        const QString name = localName(r.qualifiedName());
        if (r.isStartElement()) {
            if (name == QLatin1String("numFmt"))
                custom.insert(attribute(r, QLatin1String("numFmtId")).toInt(),
                              shownBy(attribute(r, QLatin1String("formatCode"))));
            else if (name == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (name == QLatin1String("xf") && inCellXfs) {
                const int id = attribute(r, QLatin1String("numFmtId")).toInt();
                Shown shown = Shown::Number;
                if (custom.contains(id))
                    shown = custom.value(id);
                else if ((id >= 14 && id <= 17) || id == 22)
                    shown = id == 22 ? Shown::DateTime : Shown::Date;
                else if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
                    shown = Shown::Time;
                formats.push_back(shown);
            }
        } else if (r.isEndElement() && name == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    // A damaged styles part only costs the dates: they read as numbers.
    return formats;
}

// A serial day number as a date, date and time or time.
QVariant serialValue(double serial, Shown shown, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return serial;
    double day = std::floor(serial);
    qint64 ms = qint64(std::llround((serial - day) * 86400000.0));
    if (ms >= 86400000) {
        day += 1;
        ms -= 86400000;
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
    if (shown == Shown::Time)
        return time;
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(qint64(day));
    else if (day >= 61)
        date = QDate(1899, 12, 30)
                   .addDays(qint64(day)); // after the 29th of February 1900 that never was
    else if (day >= 1)
        date = QDate(1899, 12, 31).addDays(qint64(day));
    else
        return time;
    if (shown == Shown::Date && ms == 0)
        return date;
    return QDateTime(date, time);
}

} // namespace

void XlsxWorkbook::open(const QString &path)
{
    auto fresh = std::make_unique<Data>();
    Data &n = *fresh;
    n.path = path;
    if (!QFileInfo(path).isFile())
        throw FileError::openFailed(path, QStringLiteral("The file does not exist."));
    Zip zip(path, ZIP_RDONLY);

    n.workbookPart = QStringLiteral("xl/workbook.xml");
    const auto rootRels = readRels(zip, path, QStringLiteral("_rels/.rels"));
    for (const Rel &rel : rootRels) {
        if (typeIs(rel.type, QLatin1String("officeDocument")))
            n.workbookPart = resolve(QString(), rel.target);
    }
    if (!zip.has(n.workbookPart))
        throw FileError(QStringLiteral("The file \"%1\" is not an Excel workbook (.xlsx): it has "
                                       "no workbook part.")
                            .arg(path));
    n.workbookRels = relsOf(n.workbookPart);
    const QString folder = partFolder(n.workbookPart);
    const auto rels = readRels(zip, path, n.workbookRels);
    for (auto it = rels.cbegin(); it != rels.cend(); ++it) {
        if (typeIs(it->type, QLatin1String("sharedStrings")))
            n.sharedStringsPart = resolve(folder, it->target);
        else if (typeIs(it->type, QLatin1String("styles")))
            n.stylesPart = resolve(folder, it->target);
        else if (typeIs(it->type, QLatin1String("calcChain"))) {
            n.calcChainPart = resolve(folder, it->target);
            n.calcChainRelId = it.key();
        }
    }

    const QByteArray workbook = zip.read(n.workbookPart);
    QXmlStreamReader r(workbook);
    prepare(r);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && localName(r.qualifiedName()) == QLatin1String("sheet")) {
            Data::Sheet sheet;
            sheet.name = attribute(r, QLatin1String("name"));
            const Rel rel = rels.value(attribute(r, QLatin1String("id")));
            sheet.part = resolve(folder, rel.target);
            // Chart sheets and dialog sheets hold no cells.
            if (!typeIs(rel.type, QLatin1String("worksheet")) || !zip.has(sheet.part))
                sheet.part.clear();
            n.sheets.push_back(std::move(sheet));
        }
    }
    if (r.hasError())
        throw damaged(path, n.workbookPart, r);
    if (n.sheets.empty())
        throw FileError(QStringLiteral("The workbook \"%1\" has no sheets.").arg(path));

    if (!n.sharedStringsPart.isEmpty() && zip.has(n.sharedStringsPart)) {
        const std::unique_ptr<QIODevice> part = zip.open(n.sharedStringsPart);
        QXmlStreamReader s(part.get());
        prepare(s);
        QString current;
        int depth = 0; // inside <si>
        bool phonetic = false;
        while (!s.atEnd()) {
            s.readNext();
            if (s.isStartElement()) {
                const QString name = localName(s.qualifiedName());
                if (name == QLatin1String("si")) {
                    depth = 1;
                    current.clear();
                } else if (name == QLatin1String("rPh"))
                    phonetic = true;
                else if (name == QLatin1String("t") && depth && !phonetic)
                    current += s.readElementText();
            } else if (s.isEndElement()) {
                const QString name = localName(s.qualifiedName());
                if (name == QLatin1String("si")) {
                    n.sharedStrings << decodeString(current);
                    depth = 0;
                } else if (name == QLatin1String("rPh"))
                    phonetic = false;
            }
        }
        if (s.hasError())
            throw damaged(path, n.sharedStringsPart, s);
    }
    if (!n.stylesPart.isEmpty() && zip.has(n.stylesPart))
        n.formats = readNumberFormats(zip.read(n.stylesPart));
    n.date1904 = workbook.contains("date1904=\"1\"") || workbook.contains("date1904=\"true\"");
    n.scratch = std::move(d->scratch);
    n.open = true;
    d = std::move(fresh);
}

void XlsxWorkbook::create()
{
    auto scratch = std::make_unique<QTemporaryFile>(QDir::tempPath()
                                                    + QStringLiteral("/dbe-new-XXXXXX.xlsx"));
    if (!scratch->open())
        throw FileError::createFailed(scratch->fileTemplate(), scratch->errorString());
    scratch->close();
    const QByteArray name = QFile::encodeName(scratch->fileName());
    lxw_workbook *book = workbook_new(name.constData());
    if (!book)
        throw FileError::createFailed(scratch->fileName(), QStringLiteral("libxlsxwriter failed."));
    workbook_add_worksheet(book, "Sheet1");
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        throw FileError::createFailed(scratch->fileName(), QString::fromUtf8(lxw_strerror(error)));
    d->scratch = std::move(scratch);
    open(d->scratch->fileName());
}

QStringList XlsxWorkbook::sheetNames() const
{
    QStringList names;
    for (const auto &s : d->sheets)
        names << s.name;
    return names;
}

int XlsxWorkbook::sheetIndex(const QString &name) const
{
    for (size_t i = 0; i < d->sheets.size(); ++i) {
        if (d->sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

struct XlsxWorkbook::SheetRows::Cursor
{
    const Data *book = nullptr;
    QString part;
    std::unique_ptr<Zip> zip;
    std::unique_ptr<QIODevice> device;
    std::unique_ptr<QXmlStreamReader> r;
    int row = 0;
    int lastRow = 0;
    bool done = false;

    // A cursor before the first row of `part`; one that has read everything when `part` is
    // empty (a sheet that holds no cells).
    static std::unique_ptr<Cursor> open(const Data *book, const QString &part)
    {
        auto c = std::make_unique<Cursor>();
        c->book = book;
        c->part = part;
        if (part.isEmpty()) {
            c->done = true;
            return c;
        }
        c->zip = std::make_unique<Zip>(book->path, ZIP_RDONLY);
        c->device = c->zip->open(part);
        c->r = std::make_unique<QXmlStreamReader>(c->device.get());
        prepare(*c->r);
        return c;
    }

    [[noreturn]] void beyond(const QString &what) const
    {
        Xlsx::Package::check(*device);
        throw FileError(QStringLiteral("The workbook \"%1\" cannot be read: %2 lies beyond the "
                                       "last row or column a worksheet holds (part \"%3\", line "
                                       "%4).")
                            .arg(book->path, what, part)
                            .arg(r->lineNumber()));
    }

    QVariant valueOf(const QString &type, int style, const QString &v, const QString &inlineText)
    {
        if (type == QLatin1String("s")) {
            const int index = v.toInt();
            if (index >= 0 && index < book->sharedStrings.size())
                return book->sharedStrings[index];
            return {};
        }
        if (type == QLatin1String("inlineStr"))
            return decodeString(inlineText);
        if (type == QLatin1String("b"))
            return v.trimmed() == QLatin1String("1");
        if (type == QLatin1String("str") || type == QLatin1String("e")
            || type == QLatin1String("d"))
            return v;
        bool ok = false;
        const double number = v.toDouble(&ok);
        const auto &formats = book->formats;
        if (ok && style > 0 && size_t(style) < formats.size()
            && formats[size_t(style)] != Shown::Number)
            return serialValue(number, formats[size_t(style)], book->date1904);
        return ok ? QVariant(number) : QVariant(v);
    }

    // Reads the cells of the row element the reader stands on.
    void readRow(std::vector<std::pair<int, Xlsx::CellRead>> &cells)
    {
        int column = 0;
        while (!r->atEnd()) {
            r->readNext();
            if (r->isEndElement())
                return; // </row>
            if (!r->isStartElement())
                continue;
            if (localName(r->qualifiedName()) != QLatin1String("c")) {
                skipSubtree(*r, QLatin1String(""));
                continue;
            }
            const QString ref = attribute(*r, QLatin1String("r"));
            int cr = 0, cc = 0;
            if (ref.isEmpty())
                ++column;
            else if (Xlsx::parseCellName(ref, &cr, &cc))
                column = cc;
            else
                beyond(QStringLiteral("the cell \"%1\"").arg(ref));
            if (column > Xlsx::MaxColumn)
                beyond(QStringLiteral("column %1 of row %2").arg(column).arg(row));
            const QString type = attribute(*r, QLatin1String("t"));
            const int style = attribute(*r, QLatin1String("s")).toInt();
            QString v;
            QString inlineText;
            bool hasValue = false;
            int depth = 1;
            while (depth > 0 && !r->atEnd()) {
                r->readNext();
                if (r->isStartElement()) {
                    const QString child = localName(r->qualifiedName());
                    if (child == QLatin1String("v")) {
                        v = r->readElementText();
                        hasValue = true;
                    } else if (child == QLatin1String("t")) {
                        inlineText += r->readElementText();
                        hasValue = true;
                    } else if (child == QLatin1String("rPh"))
                        skipSubtree(*r, QLatin1String(""));
                    else
                        ++depth;
                } else if (r->isEndElement())
                    --depth;
            }
            if (!hasValue)
                continue;
            QVariant value = valueOf(type, style, v, inlineText);
            if (!value.isValid())
                continue;
            if (!cells.empty() && cells.back().first >= column) {
                // Cells out of order: keep the columns ascending, the later one winning.
                auto at = std::lower_bound(cells.begin(),
                                           cells.end(),
                                           column,
                                           [](const auto &c, int col) { return c.first < col; });
                if (at != cells.end() && at->first == column)
                    at->second = std::move(value);
                else
                    cells.insert(at, {column, std::move(value)});
            } else
                cells.emplace_back(column, std::move(value));
        }
    }
};

XlsxWorkbook::SheetRows::SheetRows(std::unique_ptr<Cursor> cursor)
    : c(std::move(cursor))
{}
XlsxWorkbook::SheetRows::~SheetRows() = default;
XlsxWorkbook::SheetRows::SheetRows(SheetRows &&) noexcept = default;
XlsxWorkbook::SheetRows &XlsxWorkbook::SheetRows::operator=(SheetRows &&) noexcept = default;

int XlsxWorkbook::SheetRows::declaredLastRow() const
{
    return c->lastRow;
}

bool XlsxWorkbook::SheetRows::next(int &row, std::vector<std::pair<int, Xlsx::CellRead>> &cells)
{
    cells.clear();
    if (c->done)
        return false;
    QXmlStreamReader &r = *c->r;
    while (!r.atEnd() && !r.hasError()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QString name = localName(r.qualifiedName());
        if (name == QLatin1String("dimension")) {
            int top = 0, left = 0, bottom = 0, right = 0;
            if (Xlsx::parseRange(attribute(r, QLatin1String("ref")), &top, &left, &bottom, &right))
                c->lastRow = bottom;
        } else if (name == QLatin1String("row")) {
            const QString at = attribute(r, QLatin1String("r"));
            const qint64 number = at.isEmpty() ? c->row + 1 : at.toLongLong();
            if (number > Xlsx::MaxRow || number < 1)
                c->beyond(QStringLiteral("row %1").arg(at));
            c->row = int(number);
            c->readRow(cells);
            if (r.hasError())
                break;
            row = c->row;
            return true;
        }
    }
    c->done = true;
    if (r.hasError())
        throw damaged(c->book->path, c->part, r);
    return false;
}

XlsxWorkbook::SheetRows XlsxWorkbook::rows(int sheet) const
{
    if (sheet < 0 || size_t(sheet) >= d->sheets.size())
        throw AppError(QStringLiteral("The workbook has no sheet %1.").arg(sheet + 1));
    return SheetRows(SheetRows::Cursor::open(d.get(), d->sheets[size_t(sheet)].part));
}

void XlsxWorkbook::Data::load(Sheet &sheet)
{
    if (sheet.loaded)
        return;
    sheet.loaded = true;
    if (sheet.part.isEmpty())
        return;
    SheetRows rows(SheetRows::Cursor::open(this, sheet.part));
    int row = 0;
    std::vector<std::pair<int, Xlsx::CellRead>> cells;
    while (rows.next(row, cells)) {
        for (auto &[column, value] : cells)
            sheet.cells[{row, column}] = std::move(value);
    }
}

Xlsx::CellRead XlsxWorkbook::cell(int sheet, int row, int column)
{
    if (sheet < 0 || size_t(sheet) >= d->sheets.size())
        return {};
    Data::Sheet &s = d->sheets[size_t(sheet)];
    d->load(s);
    const auto it = s.cells.find({row, column});
    return it == s.cells.end() ? QVariant() : it->second;
}

void XlsxWorkbook::setCell(int sheet, int row, int column, const CellValue &value)
{
    if (sheet < 0 || size_t(sheet) >= d->sheets.size())
        throw AppError(QStringLiteral("The workbook has no sheet %1.").arg(sheet + 1));
    if (row < 1 || row > Xlsx::MaxRow || column < 1 || column > Xlsx::MaxColumn)
        throw AppError(QStringLiteral("The cell at row %1, column %2 lies outside the sheet.")
                           .arg(row)
                           .arg(column));
    d->sheets[size_t(sheet)].queued[row][column] = value;
}

void XlsxWorkbook::setRowSource(int sheet, RowSource source)
{
    if (sheet < 0 || size_t(sheet) >= d->sheets.size())
        throw AppError(QStringLiteral("The workbook has no sheet %1.").arg(sheet + 1));
    auto &s = d->sheets[size_t(sheet)];
    s.queued.clear();
    s.source = std::move(source);
}

namespace {

enum DateStyle { DateOnly = 0, DateAndTime = 1, TimeOnly = 2 };

struct PatchOutcome
{
    bool overwroteFormula = false;
    bool usedDates = false;
};

// Streams a worksheet part with the rows of `source` merged in.
class SheetPatcher
{
public:
    SheetPatcher(QXmlStreamReader &r,
                 QXmlStreamWriter &w,
                 XlsxWorkbook::RowSource &source,
                 int dateStyleBase,
                 PatchOutcome &outcome)
        : r(r)
        , w(w)
        , source(source)
        , dateStyleBase(dateStyleBase)
        , outcome(outcome)
    {
        fetch();
    }

    void run()
    {
        bool inData = false;
        int rowNumber = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.hasError())
                return;
            if (r.isStartElement()) {
                const QString name = localName(r.qualifiedName());
                if (!inData && name == QLatin1String("dimension")) {
                    // The used range changes with the patch; a reader works it out without it.
                    skipSubtree(r, QLatin1String(""));
                    continue;
                }
                if (!inData && name == QLatin1String("sheetData")) {
                    inData = true;
                    prefix = prefixOf(r.qualifiedName());
                    copyToken(r, w);
                    continue;
                }
                if (inData && name == QLatin1String("row")) {
                    const int at = attribute(r, QLatin1String("r")).toInt();
                    rowNumber = at > 0 ? at : rowNumber + 1;
                    while (pending && pendingRow < rowNumber)
                        writeNewRow();
                    if (pending && pendingRow == rowNumber)
                        mergeRow(rowNumber);
                    else
                        copySubtree(r, w);
                    continue;
                }
            } else if (r.isEndElement() && inData
                       && localName(r.qualifiedName()) == QLatin1String("sheetData")) {
                while (pending)
                    writeNewRow();
                inData = false;
            }
            copyToken(r, w);
        }
    }

private:
    void fetch()
    {
        cells.clear();
        pending = source && source(pendingRow, cells);
        next = 0;
    }

    QString tag(QLatin1String name) const { return prefix + name; }

    void writeCell(int row, const XlsxWorkbook::PatchCell &cell, const QString &style)
    {
        const CellValue &v = cell.value;
        if (v.type == CellValue::Type::Empty)
            return;
        w.writeStartElement(tag(QLatin1String("c")));
        w.writeAttribute(QStringLiteral("r"), Xlsx::cellName(row, cell.column));
        QString s = style;
        if (v.type == CellValue::Type::Date || v.type == CellValue::Type::DateTime
            || v.type == CellValue::Type::Time) {
            if (dateStyleBase >= 0) {
                const int k = v.type == CellValue::Type::Date       ? DateOnly
                              : v.type == CellValue::Type::DateTime ? DateAndTime
                                                                    : TimeOnly;
                s = QString::number(dateStyleBase + k);
                outcome.usedDates = true;
            }
        }
        if (!s.isEmpty())
            w.writeAttribute(QStringLiteral("s"), s);
        switch (v.type) {
        case CellValue::Type::Text: {
            w.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
            w.writeStartElement(tag(QLatin1String("is")));
            w.writeStartElement(tag(QLatin1String("t")));
            const QString text = encodeString(v.text);
            if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
                w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            writeText(w, text);
            w.writeEndElement();
            w.writeEndElement();
            break;
        }
        case CellValue::Type::Boolean:
            w.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
            w.writeTextElement(tag(QLatin1String("v")), v.text);
            break;
        default:
            w.writeTextElement(tag(QLatin1String("v")), v.text);
            break;
        }
        w.writeEndElement();
    }

    void writeNewRow()
    {
        w.writeStartElement(tag(QLatin1String("row")));
        w.writeAttribute(QStringLiteral("r"), QString::number(pendingRow));
        for (const auto &cell : cells)
            writeCell(pendingRow, cell, QString());
        w.writeEndElement();
        fetch();
    }

    void mergeRow(int rowNumber)
    {
        w.writeStartElement(r.qualifiedName().toString());
        writeAttributes(r, w, QLatin1String("spans"));
        int column = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isEndElement())
                break;
            if (!r.isStartElement()) {
                copyToken(r, w);
                continue;
            }
            if (localName(r.qualifiedName()) != QLatin1String("c")) {
                flushCells(rowNumber, INT_MAX);
                copySubtree(r, w);
                continue;
            }
            int cr = 0, cc = 0;
            column
                = Xlsx::parseCellName(attribute(r, QLatin1String("r")), &cr, &cc) ? cc : column + 1;
            flushCells(rowNumber, column);
            if (next < cells.size() && cells[next].column == column) {
                const QString style = attribute(r, QLatin1String("s"));
                if (skipSubtree(r, QLatin1String("f")))
                    outcome.overwroteFormula = true;
                writeCell(rowNumber, cells[next++], style);
            } else {
                // A cell the patch leaves alone keeps its every byte of meaning.
                w.writeStartElement(r.qualifiedName().toString());
                writeAttributes(r, w);
                if (attribute(r, QLatin1String("r")).isEmpty())
                    w.writeAttribute(QStringLiteral("r"), Xlsx::cellName(rowNumber, column));
                int depth = 1;
                while (depth > 0 && !r.atEnd()) {
                    r.readNext();
                    if (r.isStartElement())
                        ++depth;
                    else if (r.isEndElement())
                        --depth;
                    copyToken(r, w);
                }
            }
        }
        flushCells(rowNumber, INT_MAX);
        w.writeEndElement();
        fetch();
    }

    void flushCells(int row, int before)
    {
        while (next < cells.size() && cells[next].column < before)
            writeCell(row, cells[next++], QString());
    }

    QXmlStreamReader &r;
    QXmlStreamWriter &w;
    XlsxWorkbook::RowSource &source;
    int dateStyleBase;
    PatchOutcome &outcome;
    QString prefix;
    bool pending = false;
    int pendingRow = 0;
    std::vector<XlsxWorkbook::PatchCell> cells;
    size_t next = 0;
};

struct StyleCounts
{
    int cellXfs = -1; // -1: no cellXfs element
    bool cellStyleXfs = false;
};

StyleCounts countStyles(const QByteArray &xml)
{
    StyleCounts counts;
    QXmlStreamReader r(xml);
    prepare(r);
    bool inXfs = false;
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString name = localName(r.qualifiedName());
            if (name == QLatin1String("cellXfs")) {
                inXfs = true;
                counts.cellXfs = 0;
                depth = 0;
                continue;
            }
            if (name == QLatin1String("cellStyleXfs"))
                counts.cellStyleXfs = true;
            if (inXfs && depth == 0 && name == QLatin1String("xf"))
                ++counts.cellXfs;
            if (inXfs)
                ++depth;
        } else if (r.isEndElement() && inXfs) {
            if (depth == 0)
                inXfs = false;
            else
                --depth;
        }
    }
    return counts;
}

// The styles part with three cell formats appended: date (built-in format 14), date and time
// (22) and time (21), in the order of DateStyle.
QByteArray addDateStyles(const QByteArray &xml, const StyleCounts &counts)
{
    QByteArray out;
    QXmlStreamReader r(xml);
    prepare(r);
    QXmlStreamWriter w(&out);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && localName(r.qualifiedName()) == QLatin1String("cellXfs")) {
            w.writeStartElement(r.qualifiedName().toString());
            writeAttributes(r, w, QLatin1String("count"));
            w.writeAttribute(QStringLiteral("count"), QString::number(counts.cellXfs + 3));
            continue;
        }
        if (r.isEndElement() && localName(r.qualifiedName()) == QLatin1String("cellXfs")) {
            const QString xf = prefixOf(r.qualifiedName()) + QStringLiteral("xf");
            for (const char *format : {"14", "22", "21"}) {
                w.writeEmptyElement(xf);
                w.writeAttribute(QStringLiteral("numFmtId"), QLatin1String(format));
                w.writeAttribute(QStringLiteral("fontId"), QStringLiteral("0"));
                w.writeAttribute(QStringLiteral("fillId"), QStringLiteral("0"));
                w.writeAttribute(QStringLiteral("borderId"), QStringLiteral("0"));
                if (counts.cellStyleXfs)
                    w.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
                w.writeAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
            }
        }
        copyToken(r, w);
    }
    return out;
}

// The part without the elements `drop` answers true for.
QByteArray withoutElements(const QByteArray &xml,
                           const std::function<bool(QXmlStreamReader &)> &drop)
{
    QByteArray out;
    QXmlStreamReader r(xml);
    prepare(r);
    QXmlStreamWriter w(&out);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && drop(r)) {
            skipSubtree(r, QLatin1String(""));
            continue;
        }
        copyToken(r, w);
    }
    return out;
}

// Adds (or replaces) the part `name` from `src`, which the archive then owns. `fast`
// compresses with the quickest level: the rows of a large sheet spend most of their time there.
void addSource(Zip &zip, const QString &name, zip_source_t *src, bool fast = false)
{
    // libzip keeps its strongest compression for a replaced entry whatever is asked: the old
    // part goes first, and the new one is added.
    if (fast) {
        const zip_int64_t old = zip_name_locate(zip.get(), name.toUtf8().constData(), 0);
        if (old >= 0)
            zip_delete(zip.get(), zip_uint64_t(old));
    }
    const zip_int64_t index
        = src ? zip_file_add(
              zip.get(), name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
              : -1;
    if (index < 0) {
        if (src)
            zip_source_free(src);
        throw FileError(QStringLiteral("Cannot write the part \"%1\" of the workbook: %2")
                            .arg(name, QString::fromLocal8Bit(zip_strerror(zip.get()))));
    }
    if (fast)
        zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
}

void addBuffer(Zip &zip, const QString &name, const QByteArray &data)
{
    addSource(
        zip, name, zip_source_buffer(zip.get(), data.constData(), zip_uint64_t(data.size()), 0));
}

} // namespace

void XlsxWorkbook::saveAs(const QString &target)
{
    if (!d->open)
        throw AppError(QStringLiteral("No workbook is open."));
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    QTemporaryFile package(folder + QStringLiteral("/.") + targetInfo.fileName()
                           + QStringLiteral(".XXXXXX"));
    if (!package.open())
        throw FileError::createFailed(target, package.errorString());
    {
        QFile source(d->path);
        if (!source.open(QIODevice::ReadOnly))
            throw FileError::openFailed(d->path, source.errorString());
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() && source.error() != QFile::NoError)
                throw FileError::openFailed(d->path, source.errorString());
            if (package.write(chunk) != chunk.size())
                throw FileError::createFailed(target, package.errorString());
        }
    }
    if (!package.flush())
        throw FileError::createFailed(target, package.errorString());
    package.close();

    Zip original(d->path, ZIP_RDONLY);
    QByteArray styles;
    StyleCounts counts;
    if (!d->stylesPart.isEmpty() && original.has(d->stylesPart)) {
        styles = original.read(d->stylesPart);
        counts = countStyles(styles);
    }
    const int dateStyleBase = counts.cellXfs;

    // The patched sheets go to scratch files that libzip reads when it writes the package.
    std::vector<std::unique_ptr<QTemporaryFile>> parts;
    std::vector<std::pair<QString, QString>> replaced; // part name, scratch file
    PatchOutcome outcome;
    for (auto &sheet : d->sheets) {
        if (!sheet.source && sheet.queued.empty())
            continue;
        if (sheet.part.isEmpty())
            throw FileError(
                QStringLiteral("The sheet \"%1\" of the workbook \"%2\" holds no cells.")
                    .arg(sheet.name, d->path));
        RowSource source = sheet.source;
        if (!source) {
            auto it = sheet.queued.cbegin();
            const auto end = sheet.queued.cend();
            source = [it, end](int &row, std::vector<PatchCell> &cells) mutable {
                if (it == end)
                    return false;
                row = it->first;
                for (const auto &[column, value] : it->second)
                    cells.push_back({column, value});
                ++it;
                return true;
            };
        }
        const std::unique_ptr<QIODevice> xml = original.open(sheet.part);
        auto scratch = std::make_unique<QTemporaryFile>(QDir::tempPath()
                                                        + QStringLiteral("/dbe-sheet-XXXXXX.xml"));
        if (!scratch->open())
            throw FileError::createFailed(scratch->fileTemplate(), scratch->errorString());
        QXmlStreamReader r(xml.get());
        prepare(r);
        QXmlStreamWriter w(scratch.get());
        SheetPatcher(r, w, source, dateStyleBase, outcome).run();
        if (r.hasError())
            throw damaged(d->path, sheet.part, r);
        if (w.hasError() || !scratch->flush())
            throw FileError::createFailed(scratch->fileName(), scratch->errorString());
        scratch->close();
        replaced.emplace_back(sheet.part, scratch->fileName());
        parts.push_back(std::move(scratch));
    }

    QByteArray newStyles, newRels, newTypes;
    Zip zip(package.fileName(), 0);
    for (const auto &[name, file] : replaced)
        addSource(zip,
                  name,
                  zip_source_file(zip.get(), QFile::encodeName(file).constData(), 0, -1),
                  true);
    if (outcome.usedDates && dateStyleBase >= 0) {
        newStyles = addDateStyles(styles, counts);
        addBuffer(zip, d->stylesPart, newStyles);
    }
    if (outcome.overwroteFormula && !d->calcChainPart.isEmpty() && original.has(d->calcChainPart)) {
        // The calculation chain lists formula cells; one that lost its formula makes the chain
        // wrong, and a spreadsheet program rebuilds a missing chain.
        zip_delete(zip.get(), zip_name_locate(zip.get(), d->calcChainPart.toUtf8().constData(), 0));
        const QString relId = d->calcChainRelId;
        newRels = withoutElements(original.read(d->workbookRels), [&](QXmlStreamReader &r) {
            return localName(r.qualifiedName()) == QLatin1String("Relationship")
                   && attribute(r, QLatin1String("Id")) == relId;
        });
        addBuffer(zip, d->workbookRels, newRels);
        const QString partName = QLatin1Char('/') + d->calcChainPart;
        const QString typesPart = QStringLiteral("[Content_Types].xml");
        if (original.has(typesPart)) {
            newTypes = withoutElements(original.read(typesPart), [&](QXmlStreamReader &r) {
                return localName(r.qualifiedName()) == QLatin1String("Override")
                       && attribute(r, QLatin1String("PartName")) == partName;
            });
            addBuffer(zip, typesPart, newTypes);
        }
    }
    zip.commit();

    if (std::rename(QFile::encodeName(package.fileName()).constData(),
                    QFile::encodeName(target).constData())
        != 0)
        throw FileError::createFailed(target, QString::fromLocal8Bit(std::strerror(errno)));
    package.setAutoRemove(false);

    // The workbook is now the file written.
    auto scratch = std::move(d->scratch);
    open(target);
}
