// Schema files: IniFile (text, file reading, writeString/readString) and TreeSchema.
//
// The input holds, as FuzzedDataProvider strings (each ended by a backslash and one more
// character), the text of an existing file, a value, a section and a key name and the fields
// of a schema. Checked:
//  - any file text, given as text or read from a file's bytes, is read without a crash, and
//    TreeSchema::fromIni reads it;
//  - a value written with writeString into that file reads back as oneLine(value), in the
//    same object and after text()/setText();
//  - a schema written with toIni into it reads back with fromIni as it was (its texts on one
//    line each).
#include "FuzzSupport.h"
#include "tree/IniFile.h"
#include "tree/TreeSchema.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString nextString(FuzzedDataProvider &input, size_t maxLength = 48)
{
    return QString::fromStdString(input.ConsumeRandomLengthString(maxLength));
}

// A section name the file can hold: one line.
QString sectionName(QString name)
{
    name.remove(u'\r');
    name.remove(u'\n');
    return name;
}

// A key name the file can hold: one line without "=", not empty, and not starting like a
// comment (";", "#") or a section header ("[").
QString keyName(QString name)
{
    name.remove(u'\r');
    name.remove(u'\n');
    name.remove(u'=');
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#')
        || trimmed.startsWith(u'['))
        name.prepend(u'k');
    return name;
}

void readAll(const IniFile &ini)
{
    const TreeSchema schema = TreeSchema::fromIni(ini);
    (void)schema;
    ini.readBool(TreeSchema::Section, QStringLiteral("TableDirect"), true);
    ini.hasKey(QStringLiteral("Schema"), QStringLiteral("Delimiter"));
}

void checkValue(const IniFile &ini,
                const QString &section,
                const QString &key,
                const QString &expected,
                const char *where)
{
    static const QString absent = QStringLiteral("\x01absent");
    const QString read = ini.readString(section, key, absent);
    FUZZ_CHECK(read == expected && ini.hasKey(section, key),
               QLatin1String(where) + ": [" + Fuzz::shown(section) + "] " + Fuzz::shown(key)
                   + " reads " + Fuzz::shown(read) + ", written " + Fuzz::shown(expected)
                   + "; file " + Fuzz::shown(ini.text()));
}

TreeSchema oneLine(TreeSchema schema)
{
    schema.delimiter = IniFile::oneLine(schema.delimiter);
    schema.description = IniFile::oneLine(schema.description);
    for (SchemaRow &row : schema.rows) {
        row.owner = IniFile::oneLine(row.owner);
        row.name = IniFile::oneLine(row.name);
        row.source = IniFile::oneLine(row.source);
    }
    for (QString &query : schema.queries)
        query = IniFile::oneLine(query);
    return schema;
}

void checkSchema(const IniFile &ini, const TreeSchema &expected, const char *where)
{
    const TreeSchema read = TreeSchema::fromIni(ini);
    if (read == expected)
        return;
    QString diff;
    if (read.delimiter != expected.delimiter)
        diff += " delimiter " + Fuzz::shown(read.delimiter);
    if (read.description != expected.description)
        diff += " description " + Fuzz::shown(read.description);
    const auto &categories = SchemaCategories::all();
    for (size_t i = 0; i < read.rows.size(); ++i) {
        const SchemaRow &r = read.rows[i];
        const SchemaRow &e = expected.rows[i];
        if (r == e && read.queries[i] == expected.queries[i])
            continue;
        diff += " " + categories[i].caption + ": " + Fuzz::shown(r.owner) + " "
                + Fuzz::shown(r.name) + " " + Fuzz::shown(r.source) + " "
                + Fuzz::shown(read.queries[i]) + QStringLiteral(" open %1, expected ").arg(r.open)
                + Fuzz::shown(e.owner) + " " + Fuzz::shown(e.name) + " " + Fuzz::shown(e.source)
                + " " + Fuzz::shown(expected.queries[i]) + QStringLiteral(" open %1;").arg(e.open);
    }
    if (read.tableDirect != expected.tableDirect || read.procDirect != expected.procDirect
        || read.sysTables != expected.sysTables)
        diff += " the flags differ";
    Fuzz::fail(QLatin1String(where) + ": the schema reads back otherwise:" + diff + "; file "
               + Fuzz::shown(ini.text()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string file = input.ConsumeRandomLengthString(4096);
    const QByteArray fileBytes(file.data(), qsizetype(file.size()));
    const QString value = nextString(input, 80);
    const QString section = sectionName(nextString(input, 16));
    const QString key = keyName(nextString(input, 16));
    TreeSchema schema;
    schema.delimiter = nextString(input, 8);
    schema.description = nextString(input);
    for (size_t i = 0; i < schema.rows.size(); ++i) {
        schema.rows[i].owner = nextString(input, 16);
        schema.rows[i].name = nextString(input, 16);
        schema.rows[i].source = nextString(input, 16);
        schema.queries[i] = nextString(input);
        schema.rows[i].open = input.ConsumeBool();
    }
    schema.tableDirect = input.ConsumeBool();
    schema.procDirect = input.ConsumeBool();
    schema.sysTables = input.ConsumeBool();

    // The file's bytes as the program reads a schema file.
    const QString path = Fuzz::scratchPath(QStringLiteral("schema.scm"));
    Fuzz::writeFile(path, fileBytes);
    IniFile fromDisk;
    FUZZ_CHECK(fromDisk.load(path), "the scratch file " + path + " did not load");
    readAll(fromDisk);
    FUZZ_CHECK(TreeSchema::load(path).has_value(), "TreeSchema::load " + path);

    // The same bytes as UTF-8 text, then the value and the schema written into it.
    IniFile ini;
    ini.setText(QString::fromUtf8(fileBytes));
    readAll(ini);

    ini.writeString(section, key, value);
    const QString expected = IniFile::oneLine(value);
    checkValue(ini, section, key, expected, "after writeString");
    IniFile reread;
    reread.setText(ini.text());
    checkValue(reread, section, key, expected, "after text()/setText()");

    schema.toIni(ini);
    const TreeSchema expectedSchema = oneLine(schema);
    checkSchema(ini, expectedSchema, "after toIni");
    IniFile rereadSchema;
    rereadSchema.setText(ini.text());
    checkSchema(rereadSchema, expectedSchema, "after text()/setText()");
    return 0;
}
