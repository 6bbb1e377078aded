/*
 * Turns column descriptions into a CREATE TABLE statement and moves them to and from TAB-separated
 * text files. columnFor makes an entry from a result column, using the type list of the driver to
 * decide whether a size belongs to it; createTableStatement then joins entries into SQL. The read
 * functions share readLines for decoding and line splitting and, for entries with several values,
 * fields for padding; the write functions share fileText. The position of a value in a line is its
 * only label, so the order used for writing and the indexes used for reading have to change
 * together.
 */
#include "tables/TableDesign.h"
#include "connections/FieldKind.h"
#include "connections/SqlNames.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include "tables/TypeMapping.h"
#include <QFile>
#include <QStringDecoder>

namespace TableDesign {

namespace {
const QLatin1Char kTab('\t');
const QLatin1String kLineEnd("\r\n");

// Whether a type text can stand in a statement as typed: letters, digits, blanks, underscores,
// dots, parentheses and commas (sizes and scales, "DOUBLE PRECISION", "character varying(9)").
bool plainType(const QString &type)
{
    // An empty type passes, and its column is then written with no type. "VARCHAR(20)" passes as
    // well; "INT;" stops at the semicolon and is quoted by the caller.
    for (const QChar ch : type) {
        if (ch.isLetterOrNumber() || ch == QLatin1Char(' ') || ch == QLatin1Char('_')
            || ch == QLatin1Char('.') || ch == QLatin1Char('(') || ch == QLatin1Char(')')
            || ch == QLatin1Char(','))
            continue;
        return false;
    }
    return true;
}

// Each line gets a line end, the last one too. No lines give an empty text, which readLines turns
// back into no lines.
QString fileText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + kLineEnd;
    return text;
}

// Pads a short line with empty values so that callers can index up to count - 1 without a check.
// Values beyond count stay in the list and the callers ignore them.
QStringList fields(const QString &line, int count)
{
    QStringList values = line.split(kTab);
    while (values.size() < count)
        values.append(QString());
    return values;
}
} // namespace

// writeStructure puts the name in front of these, and readStructure reads them back as v[1] to
// v[6]. Another order here would change the file format.
QStringList ColumnEntry::values() const
{
    return {type, size, defaultValue, notNull, primaryKey, unique};
}

// The order carries meaning: takesSize goes by position, so NUMBER, CHAR, VARCHAR2 and RAW take a
// size and DATE and later ones do not.
QStringList defaultTypes()
{
    return {QStringLiteral("NUMBER"),
            QStringLiteral("CHAR"),
            QStringLiteral("VARCHAR2"),
            QStringLiteral("RAW"),
            QStringLiteral("DATE"),
            QStringLiteral("LONG"),
            QStringLiteral("CLOB"),
            QStringLiteral("NCLOB"),
            QStringLiteral("LONG RAW"),
            QStringLiteral("BLOB"),
            QStringLiteral("BFILE")};
}

TypeList typesForDriver(const QString &driverName)
{
    // Here sized counts from the front of the names, so a new type that takes a size has to go
    // before that border and the number be raised; a type without one goes behind it.
    const auto list = [](std::initializer_list<const char *> names, int sized) {
        TypeList l;
        for (const char *n : names)
            l.types << QString::fromLatin1(n);
        l.sized = sized;
        return l;
    };
    if (driverName == QLatin1String("QSQLITE"))
        return list({"VARCHAR",
                     "CHAR",
                     "NUMERIC",
                     "INTEGER",
                     "TEXT",
                     "REAL",
                     "BLOB",
                     "DATE",
                     "DATETIME",
                     "BOOLEAN"},
                    3);
    if (driverName == QLatin1String("QPSQL"))
        return list({"VARCHAR",
                     "CHAR",
                     "NUMERIC",
                     "INTEGER",
                     "BIGINT",
                     "SMALLINT",
                     "TEXT",
                     "BOOLEAN",
                     "DATE",
                     "TIME",
                     "TIMESTAMP",
                     "TIMESTAMPTZ",
                     "DOUBLE PRECISION",
                     "REAL",
                     "BYTEA",
                     "UUID",
                     "JSONB"},
                    3);
    // The border of 5 lies after BINARY: VARCHAR, CHAR, DECIMAL, VARBINARY and BINARY take a size,
    // INT and the rest do not.
    if (driverName == QLatin1String("QMYSQL"))
        return list({"VARCHAR",
                     "CHAR",
                     "DECIMAL",
                     "VARBINARY",
                     "BINARY",
                     "INT",
                     "BIGINT",
                     "SMALLINT",
                     "TINYINT",
                     "TEXT",
                     "LONGTEXT",
                     "DATE",
                     "DATETIME",
                     "TIMESTAMP",
                     "TIME",
                     "DOUBLE",
                     "FLOAT",
                     "BLOB",
                     "LONGBLOB"},
                    5);
    return {defaultTypes(), 4};
}

ColumnEntry columnFor(const QString &driverName,
                      const QString &name,
                      const QString &declaredType,
                      int kind,
                      int size,
                      int precision,
                      int dbType)
{
    ColumnEntry e;
    e.name = name;
    const TypeList list = typesForDriver(driverName);
    // A declared type wins over the kind, and nothing is checked against the type list: the text
    // is only split and put in upper case.
    if (!declaredType.isEmpty()) {
        // "VARCHAR(20)" keeps its size apart.
        const qsizetype open = declaredType.indexOf(QLatin1Char('('));
        e.type = (open < 0 ? declaredType : declaredType.left(open)).trimmed().toUpper();
        // For "varchar(20)" the parenthesis is at 7 and the length is 11, so mid(8, 2) gives "20".
        // "numeric(10, 2)" loses its blank and gives "10,2", the form the entry's size uses.
        if (open >= 0 && declaredType.endsWith(QLatin1Char(')')))
            e.size = declaredType.mid(open + 1, declaredType.size() - open - 2).remove(' ');
        return e;
    }
    const bool pg = driverName == QLatin1String("QPSQL");
    const bool my = driverName == QLatin1String("QMYSQL");
    // For a driver without a branch of its own, TypeMapping names the type from the kind and the
    // database kind. The size is written only when it is above 0, so an unknown length leaves the
    // type bare.
    if (!pg && !my && driverName != QLatin1String("QSQLITE")) {
        e.type = TypeMapping::columnTypeName(kind, dbType);
        if (takesSize(e.type, list.types, list.sized) && size > 0)
            e.size = QString::number(size);
        return e;
    }
    // The cast accepts a number that matches no enumerator; it ends in the default branch as TEXT.
    switch (FieldKind(kind)) {
    case FieldKind::String:
    case FieldKind::WideString:
        e.type = QStringLiteral("VARCHAR");
        break;
    case FieldKind::FixedChar:
        e.type = QStringLiteral("CHAR");
        break;
    case FieldKind::SmallInt:
    case FieldKind::Word:
        e.type = QStringLiteral("SMALLINT");
        break;
    // An auto-increment column becomes a plain integer type, as an entry has no value for the
    // increment.
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        e.type = my ? QStringLiteral("INT") : QStringLiteral("INTEGER");
        break;
    case FieldKind::LargeInt:
        e.type = QStringLiteral("BIGINT");
        break;
    case FieldKind::Boolean:
        e.type = my ? QStringLiteral("TINYINT") : QStringLiteral("BOOLEAN");
        break;
    case FieldKind::Float:
    case FieldKind::Currency:
        e.type = pg ? QStringLiteral("DOUBLE PRECISION")
                    : (my ? QStringLiteral("DOUBLE") : QStringLiteral("REAL"));
        break;
    case FieldKind::BCD:
        e.type = my ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC");
        break;
    case FieldKind::Date:
        e.type = QStringLiteral("DATE");
        break;
    case FieldKind::Time:
        e.type = QStringLiteral("TIME");
        break;
    case FieldKind::DateTime:
    case FieldKind::TimeStamp:
        e.type = my ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");
        break;
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
        e.type = pg ? QStringLiteral("BYTEA")
                    : (my ? QStringLiteral("VARBINARY") : QStringLiteral("BLOB"));
        break;
    case FieldKind::Blob:
    case FieldKind::Graphic:
        e.type = pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
        break;
    default:
        e.type = QStringLiteral("TEXT");
        break;
    }
    // For exact numbers, size is the scale: precision 10 and size 2 give "10,2", and precision 0
    // gives no size text at all. For the other kinds size is the length, written when above 0.
    if (takesSize(e.type, list.types, list.sized)) {
        if (FieldKind(kind) == FieldKind::BCD)
            e.size = precision > 0
                         ? QString::number(precision) + QLatin1Char(',') + QString::number(size)
                         : QString();
        else if (size > 0)
            e.size = QString::number(size);
    }
    return e;
}

bool takesSize(const QString &type, const QStringList &types, int sized)
{
    // A type the list does not hold gives -1, which counts as taking a size, so a type typed by
    // hand keeps the size typed with it. The match is exact, letter case included.
    const qsizetype at = types.indexOf(type);
    return at < 0 || at < sized;
}

QString
sizeText(const QString &type, const QStringList &types, int sized, int size1, int size2, bool ext)
{
    // For NUMBER with sizes 10 and 2 the text is "10,2" even without ext; sizes 10 and 0 give
    // "10", or "10,0" when ext is set.
    if (!takesSize(type, types, sized))
        return QString();
    QString size = QString::number(size1);
    // A scale given is a scale wanted: NUMERIC(10,2) whether or not "ext" is set.
    if (ext || size2 > 0)
        size += QLatin1Char(',') + QString::number(size2);
    return size;
}

QString createTableStatement(const QString &table,
                             const QList<ColumnEntry> &entries,
                             const QSqlDriver *driver)
{
    if (entries.isEmpty() || table.isEmpty())
        return QString();
    QString sql = QStringLiteral("CREATE TABLE ") + SqlNames::scriptName(table, driver)
                  + QStringLiteral(" (");
    for (const ColumnEntry &e : entries) {
        // The size is kept apart from the type and is not part of this check; it is added in
        // parentheses below.
        const QString type = plainType(e.type) ? e.type : SqlNames::quotePart(e.type, driver);
        // All values go into one arg call, so a "%1" inside a default value stays as typed instead
        // of being replaced by a later value. Each column begins on a new line and ends with ", ":
        // a column id of type INTEGER marked not null gives "id INTEGER NOT NULL , ".
        sql += QStringLiteral(" %1 %2%3%4%5%6 ")
                   .arg(kLineEnd + SqlNames::scriptPart(e.name, driver),
                        type,
                        e.size.isEmpty() ? QString() : QLatin1Char('(') + e.size + QLatin1Char(')'),
                        e.notNull.isEmpty() ? QString() : QStringLiteral(" NOT NULL "),
                        e.defaultValue.isEmpty() ? QString()
                                                 : QStringLiteral(" DEFAULT ") + e.defaultValue,
                        QStringLiteral(","));
    }
    // The comma after the last column; its blank stays.
    sql.remove(sql.size() - 2, 1);
    // One primary key, naming every marked column, where the first marked column's clause
    // goes: a table has one primary key, and a second clause makes the statement fail.
    QStringList keyColumns;
    for (const ColumnEntry &e : entries) {
        // The name comes from the mark itself and not from e.name, so code that renames a column
        // has to rename its marks too.
        if (!e.primaryKey.isEmpty())
            keyColumns << SqlNames::scriptPart(e.primaryKey, driver);
    }
    bool keyWritten = false;
    // The clauses follow the columns, each starting with its own comma, which is why the last
    // column's comma had to go. With a and b as key and b also unique, the text is ",PRIMARY KEY
    // (a, b),UNIQUE (b)".
    for (const ColumnEntry &e : entries) {
        if (!e.unique.isEmpty())
            sql += QStringLiteral(",UNIQUE (") + SqlNames::scriptPart(e.unique, driver)
                   + QLatin1Char(')');
        if (!e.primaryKey.isEmpty() && !keyWritten) {
            sql += QStringLiteral(",PRIMARY KEY (") + keyColumns.join(QStringLiteral(", "))
                   + QLatin1Char(')');
            keyWritten = true;
        }
    }
    sql += QStringLiteral(");");
    return sql;
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading breaks off, so the error state is checked
    // before a partial text could pass as the whole file.
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    // The encoding is recognised from a byte-order mark; without one there is no value and UTF-8
    // is taken.
    auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
    QString text = decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CR LF is replaced before a lone CR; the other way round, each CR LF would become two line
    // breaks and add an empty line.
    text.replace(kLineEnd, QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only the piece after the final line end is dropped: "a\r\nb\r\n" gives a and b, while an
    // empty line before the end stays. An empty file gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QList<ColumnEntry> readStructure(const QString &path)
{
    QList<ColumnEntry> entries;
    for (const QString &line : readLines(path)) {
        if (line.isEmpty())
            continue;
        // The name and six values. A line from an older or hand-written file may be shorter; the
        // missing marks are then empty and count as not set.
        const QStringList v = fields(line, 7);
        entries.append({v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
    }
    return entries;
}

void writeStructure(const QString &path, const QList<ColumnEntry> &entries)
{
    QStringList lines;
    for (const ColumnEntry &e : entries)
        lines << (QStringList{e.name} + e.values()).join(kTab);
    // The whole text is built before the file is touched, and the file is replaced in one step.
    writeFileAtomically(path, fileText(lines).toUtf8());
}

QList<FieldTemplate> readTemplates(const QString &path)
{
    QList<FieldTemplate> templates;
    // Only a missing file counts as no templates; one that exists but cannot be read still throws
    // from readLines.
    if (!QFile::exists(path))
        return templates;
    for (const QString &line : readLines(path)) {
        if (line.isEmpty())
            continue;
        const QStringList v = fields(line, 6);
        templates.append({v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    return templates;
}

void writeTemplates(const QString &path, const QList<FieldTemplate> &templates)
{
    QStringList lines;
    // The order matches v[0] to v[5] in readTemplates.
    for (const FieldTemplate &t : templates)
        lines << QStringList{t.name, t.type, t.size1, t.size2, t.defaultValue, t.notNull}.join(
            kTab);
    writeFileAtomically(path, fileText(lines).toUtf8());
}

QStringList readTypeList(const QString &path)
{
    QStringList types;
    for (const QString &line : readLines(path)) {
        // Blanks around a name are cut off because takesSize compares whole texts, and "CHAR "
        // would not match "CHAR".
        if (!line.trimmed().isEmpty())
            types << line.trimmed();
    }
    return types;
}

} // namespace TableDesign
