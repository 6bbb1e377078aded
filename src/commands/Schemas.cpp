/*
 * Keeps colour schemas for the SQL editor and the data grids in the user store and in text files,
 * and supplies the built-in light and dark ones. The element names from editorElements tie it
 * together: they are the map keys of an EditorSchema, the stem of the stored value names and the
 * left side of the lines in a schema file. Reading from the store is lenient and falls back value
 * by value, whereas reading a file is strict and takes over either the whole file or nothing. A
 * loaded schema is laid over the one the caller passes in, so that one should already hold
 * sensible styles.
 */
#include "commands/Schemas.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include "support/UserStore.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Put before an element's name to form the value that holds its background, as in "BCString"
// beside "String", so both colours fit under one key.
const QString kBC = QStringLiteral("BC");

// Answers the default both when the value is absent and when the store throws AppError, so one
// unreadable value does not stop the rest of a schema from loading. readText and readFlag follow
// the same rule.
int readInt(const UserStore &store, const QString &key, const QString &name, int def)
{
    try {
        return store.readInteger(key, name).value_or(def);
    } catch (const AppError &) {
        return def;
    }
}

QString
readText(const UserStore &store, const QString &key, const QString &name, const QString &def)
{
    try {
        return store.readString(key, name).value_or(def);
    } catch (const AppError &) {
        return def;
    }
}

bool readFlag(const UserStore &store, const QString &key, const QString &name, bool def)
{
    try {
        return store.readBool(key, name).value_or(def);
    } catch (const AppError &) {
        return def;
    }
}

// Pairs the lists with editorElements by position, so entry i of colors and bold belongs to
// element i. Each colour pair is text colour, then background; a negative background takes the
// schema's common one. In the light schema "Identifier" has -1 and gets 0xFFFFFF, while "Marked
// block" keeps its own 0xF0CAA6.
EditorSchema build(const QString &font,
                   int background,
                   const QList<std::pair<int, int>> &colors,
                   const QList<bool> &bold)
{
    EditorSchema schema;
    const QStringList &elements = Schemas::editorElements();
    for (int i = 0; i < elements.size(); ++i) {
        ElementStyle s;
        s.fontName = font;
        s.fontSize = 10;
        // value(i) answers a default-constructed entry past the end of the list, so a list that is
        // too short gives black on black and not bold instead of failing.
        s.color = colors.value(i).first;
        s.background = colors.value(i).second < 0 ? background : colors.value(i).second;
        s.bold = bold.value(i);
        schema.insert(elements.at(i), s);
    }
    return schema;
}

// Gives six upper-case digits behind a lower-case "0x", so 0x7F00 becomes "0x007F00". Bits above
// the low 24 are dropped, which keeps the result within the range readSchemaFile accepts.
QString hex(int color)
{
    return QStringLiteral("0x%1")
        .arg(uint(color) & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}
} // namespace

namespace Schemas {

// The order matters to build, which matches its lists by index. The names matter to stored schemas
// and schema files: a renamed element would no longer find its saved values, and files using the
// old name would be refused.
const QStringList &editorElements()
{
    static const QStringList elements = {QStringLiteral("Background"),
                                         QStringLiteral("Identifier"),
                                         QStringLiteral("Reserved word"),
                                         QStringLiteral("Operators"),
                                         QStringLiteral("Datatypes"),
                                         QStringLiteral("String"),
                                         QStringLiteral("Comment"),
                                         QStringLiteral("Symbol"),
                                         QStringLiteral("Number"),
                                         QStringLiteral("Marked block"),
                                         QStringLiteral("Current Line"),
                                         QStringLiteral("Collapsed")};
    return elements;
}

const QStringList &gridColorItems()
{
    static const QStringList items = {QStringLiteral("First row color"),
                                      QStringLiteral("Second row color"),
                                      QStringLiteral("Selected row color"),
                                      QStringLiteral("Found items")};
    return items;
}

// Only the spaces go and the letter case stays, so "Found items" becomes "Founditems".
QString gridColorSetting(const QString &item)
{
    QString setting = item;
    setting.remove(QLatin1Char(' '));
    return setting;
}

QString colorsRoot()
{
    return QStringLiteral("template\\colors");
}

QString gridRoot()
{
    return QStringLiteral("template\\gridcolors");
}

QString colorsKey(const QString &schema)
{
    return colorsRoot() + '\\' + schema;
}

QString fontKey(const QString &schema)
{
    return QStringLiteral("template\\Font\\") + schema;
}

QString gridKey(const QString &schema)
{
    return gridRoot() + '\\' + schema;
}

// A missing root and a store error both give an empty list, so a caller cannot tell the two apart.
QStringList names(const UserStore &store, const QString &root)
{
    try {
        return store.keyExists(root) ? store.subKeys(root) : QStringList();
    } catch (const AppError &) {
        return {};
    }
}

// Goes through the elements present in the map, not through editorElements, so an element missing
// from the map leaves its stored values untouched.
void saveEditorSchema(UserStore &store, const QString &name, const EditorSchema &schema)
{
    const QString fonts = fontKey(name);
    const QString colors = colorsKey(name);
    // The store receives all the writes of one schema as a single batch: nine values for each
    // element, spread over two keys.
    store.batch([&] {
        for (auto it = schema.cbegin(); it != schema.cend(); ++it) {
            const QString &e = it.key();
            const ElementStyle &s = it.value();
            store.writeString(fonts, e + QStringLiteral("_FONT_NAME"), s.fontName);
            store.writeInteger(fonts, e + QStringLiteral("_FONT_SIZE"), s.fontSize);
            store.writeInteger(fonts, e + QStringLiteral("_FONT_COLOR"), s.color);
            store.writeBool(fonts, e + QStringLiteral("_FONT_AT_BOLD"), s.bold);
            store.writeBool(fonts, e + QStringLiteral("_FONT_AT_ITALIC"), s.italic);
            store.writeBool(fonts, e + QStringLiteral("_FONT_AT_UNDERLINE"), s.underline);
            store.writeBool(fonts, e + QStringLiteral("_FONT_AT_STRIKEOUT"), s.strikeout);
            // The text colour goes under both keys. loadEditorSchema takes it from the colour key,
            // not from "_FONT_COLOR", so this copy is the one that decides what is loaded.
            store.writeInteger(colors, e, s.color);
            store.writeInteger(colors, kBC + e, s.background);
        }
    });
}

// The colour key alone decides whether the schema exists. Once it is found the result is true,
// even if the font key is absent and every font value falls back. An AppError during the check
// counts as not found.
bool loadEditorSchema(const UserStore &store, const QString &name, EditorSchema &schema)
{
    const QString colors = colorsKey(name);
    try {
        if (!store.keyExists(colors))
            return false;
    } catch (const AppError &) {
        return false;
    }
    const QString fonts = fontKey(name);
    for (const QString &e : editorElements()) {
        // An element the caller's schema lacks starts from the ElementStyle defaults, so after a
        // successful load the map holds every name of editorElements.
        ElementStyle s = schema.value(e);
        const ElementStyle before = s;
        s.fontName = readText(store, fonts, e + QStringLiteral("_FONT_NAME"), s.fontName);
        s.fontSize = readInt(store, fonts, e + QStringLiteral("_FONT_SIZE"), s.fontSize);
        // What the font record does not say keeps the element's current value.
        s.bold = readFlag(store, fonts, e + QStringLiteral("_FONT_AT_BOLD"), s.bold);
        s.italic = readFlag(store, fonts, e + QStringLiteral("_FONT_AT_ITALIC"), s.italic);
        s.underline = readFlag(store, fonts, e + QStringLiteral("_FONT_AT_Underline"), s.underline);
        s.strikeout = readFlag(store, fonts, e + QStringLiteral("_FONT_AT_StrikeOut"), s.strikeout);
        // The fallback is the colour the element had before loading, so a schema with only some
        // colours stored changes just those.
        s.color = readInt(store, colors, e, before.color);
        s.background = readInt(store, colors, kBC + e, before.background);
        schema.insert(e, s);
    }
    return true;
}

// Removing the colour key is enough to make loadEditorSchema answer false for this name. An
// AppError from the store is dropped, so the caller gets no sign that the deletion failed.
void deleteEditorSchema(UserStore &store, const QString &name)
{
    try {
        store.deleteKey(colorsKey(name));
    } catch (const AppError &) {
    }
}

// The value names do not follow the field names: "SC" holds first, "FC" holds second and
// "Background" holds selected. loadGridSchema uses the same pairing, so the two must change
// together or the rows swap colours.
void saveGridSchema(UserStore &store, const QString &name, const GridSchema &grid)
{
    const QString key = gridKey(name);
    store.batch([&] {
        store.writeInteger(key, QStringLiteral("SC"), grid.first);
        store.writeInteger(key, QStringLiteral("FC"), grid.second);
        store.writeInteger(key, QStringLiteral("Background"), grid.selected);
    });
}

// There is no check that the key exists: an unknown name gives a grid made of the fallback
// colours. These differ from the defaults in GridSchema, where first is 0xFFFFFF and selected is
// 0xF0CAA6.
GridSchema loadGridSchema(const UserStore &store, const QString &name)
{
    const QString key = gridKey(name);
    GridSchema grid;
    grid.first = readInt(store, key, QStringLiteral("SC"), 0xF0FBFF);
    grid.second = readInt(store, key, QStringLiteral("FC"), 0xFFFFFF);
    grid.selected = readInt(store, key, QStringLiteral("Background"), 0xFF0000);
    return grid;
}

// As with the editor schema, an AppError from the store is dropped.
void deleteGridSchema(UserStore &store, const QString &name)
{
    try {
        store.deleteKey(gridKey(name));
    } catch (const AppError &) {
    }
}

// Colours have blue in the high byte, so 0x800000 for "Reserved word" is a dark blue and 0x007F00
// for "Comment" a green. The two true flags fall on "Reserved word" and "Operators".
EditorSchema lightEditorSchema()
{
    // Background, Identifier, Reserved word, Operators, Datatypes, String, Comment, Symbol,
    // Number, Marked block, Current Line, Collapsed.
    return build(
        QStringLiteral("Monospace"),
        0xFFFFFF,
        {{0x000000, -1},
         {0x000000, -1},
         {0x800000, -1},
         {0x000000, -1},
         {0x808000, -1},
         {0x7F007F, -1},
         {0x007F00, -1},
         {0x7F7F7F, -1},
         {0x7F7F00, -1},
         {0x000000, 0xF0CAA6},
         {0x000000, 0xF0FBFF},
         {0x808080, 0xF0F0F0}},
        {false, false, true, true, false, false, false, false, false, false, false, false});
}

// Uses the same positions as the light schema. The last three elements bring their own
// backgrounds; the other nine share 0x1E1E1E.
EditorSchema darkEditorSchema()
{
    return build(
        QStringLiteral("Monospace"),
        0x1E1E1E,
        {{0xD4D4D4, -1},
         {0xD4D4D4, -1},
         {0xD69C56, -1},
         {0xD4D4D4, -1},
         {0xB0C94E, -1},
         {0x7891CE, -1},
         {0x55996A, -1},
         {0xFEDC9C, -1},
         {0xA8CEB5, -1},
         {0xFFFFFF, 0x784F26},
         {0xD4D4D4, 0x303030},
         {0x808080, 0x252526}},
        {false, false, true, true, false, false, false, false, false, false, false, false});
}

// The values stand in the field order first, second, selected. The selected colour equals the
// "Marked block" background of the light editor schema, and darkGrid matches the dark one in the
// same way.
GridSchema lightGrid()
{
    return GridSchema{0xFFFFFF, 0xF0FBFF, 0xF0CAA6};
}

GridSchema darkGrid()
{
    return GridSchema{0x262525, 0x302D2D, 0x784F26};
}

// Lines follow the order of editorElements rather than the map's alphabetical order. The light
// schema gives, for example, "Reserved word = Monospace, 10, 0x800000, 0xFFFFFF, bold".
void writeSchemaFile(const QString &path, const EditorSchema &schema, const GridSchema &grid)
{
    QString text = QStringLiteral("# Database Editor colour schema\n"
                                  "# element = font, size, colour, background[, bold italic "
                                  "underline strikeout]; colours are 0x00BBGGRR\n");
    for (const QString &e : editorElements()) {
        // An element missing from the schema gets no line, so reading the file back leaves that
        // element as the reader had it.
        if (!schema.contains(e))
            continue;
        const ElementStyle &s = schema.value(e);
        QStringList styles;
        if (s.bold)
            styles << QStringLiteral("bold");
        if (s.italic)
            styles << QStringLiteral("italic");
        if (s.underline)
            styles << QStringLiteral("underline");
        if (s.strikeout)
            styles << QStringLiteral("strikeout");
        text += e + QStringLiteral(" = ") + s.fontName + QStringLiteral(", ")
                + QString::number(s.fontSize) + QStringLiteral(", ") + hex(s.color)
                + QStringLiteral(", ") + hex(s.background);
        // The fifth field appears only when a style is set; readSchemaFile accepts lines with four
        // or five fields.
        if (!styles.isEmpty())
            text += QStringLiteral(", ") + styles.join(QLatin1Char(' '));
        text += '\n';
    }
    text += QStringLiteral("Grid = ") + hex(grid.first) + QStringLiteral(", ") + hex(grid.second)
            + QStringLiteral(", ") + hex(grid.selected) + '\n';
    // The whole text is built in memory first, so the file is touched once, after all formatting
    // is done.
    writeFileAtomically(path, text.toUtf8());
}

void readSchemaFile(const QString &path, EditorSchema &schema, GridSchema &grid)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("Cannot read the schema file \"%1\": %2").arg(path, file.errorString()),
            QStringLiteral("EFOpenError"));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Parsing works on copies. A throw at any line therefore leaves the caller's schema and grid
    // as they were, even when earlier lines were good.
    EditorSchema readSchema = schema;
    GridSchema readGrid = grid;
    // Always throws. The checks below rely on this: after a failed check nothing further runs, so
    // later lines may index parts without testing again.
    auto fail = [&](int line, const QString &why) {
        throw AppError(QStringLiteral("The schema file \"%1\" cannot be used: line %2: %3")
                           .arg(path)
                           .arg(line)
                           .arg(why),
                       QStringLiteral("EConvertError"));
    };
    auto color = [&](const QString &text, int line) {
        bool ok = false;
        // Base 0 lets the prefix choose the number system: "0xFF" and "255" both give 255, and a
        // leading 0 means octal. A negative number fails to convert, and 0x1000000 is refused as
        // out of range.
        const uint value = text.trimmed().toUInt(&ok, 0);
        if (!ok || value > 0xFFFFFFu)
            fail(line, QStringLiteral("\"%1\" is not a colour").arg(text.trimmed()));
        return int(value);
    };
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return that stays behind when a file with CRLF line
        // ends is split at the line feed.
        const QString line = lines.at(i).trimmed();
        const int number = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            fail(number, QStringLiteral("no \"=\""));
        const QString name = line.left(eq).trimmed();
        const QStringList parts = line.mid(eq + 1).split(QLatin1Char(','));
        // "Grid" is handled before the element check, since it is not in editorElements and would
        // be refused there.
        if (name == QLatin1String("Grid")) {
            if (parts.size() != 3)
                fail(number, QStringLiteral("Grid takes three colours"));
            readGrid = GridSchema{
                color(parts.at(0), number), color(parts.at(1), number), color(parts.at(2), number)};
            continue;
        }
        if (!editorElements().contains(name))
            fail(number, QStringLiteral("\"%1\" is not an element of the editor").arg(name));
        if (parts.size() < 4 || parts.size() > 5)
            fail(number, QStringLiteral("font, size, colour and background expected"));
        // Starts from a fresh style, not from the element's current one, so a line without a fifth
        // field switches bold, italic, underline and strikeout off.
        ElementStyle s;
        s.fontName = parts.at(0).trimmed();
        bool ok = false;
        s.fontSize = parts.at(1).trimmed().toInt(&ok);
        // Sizes 1 to 200 pass; 0, negative numbers and text that is not a number stop the reading.
        if (!ok || s.fontSize <= 0 || s.fontSize > 200)
            fail(number, QStringLiteral("\"%1\" is not a font size").arg(parts.at(1).trimmed()));
        s.color = color(parts.at(2), number);
        s.background = color(parts.at(3), number);
        if (parts.size() == 5) {
            // Empty parts are skipped, so extra spaces between styles are harmless and an empty
            // fifth field means no style.
            const QStringList styles = parts.at(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &style : styles) {
                if (style == QLatin1String("bold"))
                    s.bold = true;
                else if (style == QLatin1String("italic"))
                    s.italic = true;
                else if (style == QLatin1String("underline"))
                    s.underline = true;
                else if (style == QLatin1String("strikeout"))
                    s.strikeout = true;
                else
                    fail(number, QStringLiteral("\"%1\" is not a font style").arg(style));
            }
        }
        // When an element is named twice, the later line wins.
        readSchema.insert(name, s);
    }
    // Reached only when every line was accepted. A file with nothing but comments ends here too
    // and changes nothing.
    schema = readSchema;
    grid = readGrid;
}

} // namespace Schemas
