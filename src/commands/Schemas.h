#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

class UserStore;

// The look of one element of the SQL editor: its font and its colours (0x00BBGGRR).
struct ElementStyle
{
    QString fontName;
    int fontSize = 10;
    int color = 0x000000;
    int background = 0xFFFFFF;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool operator==(const ElementStyle &) const = default;
};

// An editor colour schema: one style per element name of editorElements().
using EditorSchema = QMap<QString, ElementStyle>;

// The row colours of the data grids (0x00BBGGRR).
struct GridSchema
{
    int first = 0xFFFFFF;
    int second = 0xF0FBFF;
    int selected = 0xF0CAA6;
    bool operator==(const GridSchema &) const = default;
};

namespace Schemas {
// The elements of the SQL editor in the options' order: "Background", "Identifier", ...
const QStringList &editorElements();
// The grid colour items of the options and their settings ("Firstrowcolor", ...).
const QStringList &gridColorItems();
QString gridColorSetting(const QString &item);

QString colorsKey(const QString &schema); // "template\colors\" + schema
QString fontKey(const QString &schema);   // "template\Font\" + schema
QString gridKey(const QString &schema);   // "template\gridcolors\" + schema
QString colorsRoot();
QString gridRoot();

// The names of the schemas below `root` (colorsRoot() or gridRoot()); empty when none.
QStringList names(const UserStore &store, const QString &root);

// Writes every element of `schema` as the schema `name`: fonts under fontKey, colours under
// colorsKey.
void saveEditorSchema(UserStore &store, const QString &name, const EditorSchema &schema);
// Reads the schema `name` over `schema`: every part that is not stored keeps its value.
// False when the schema's colour key does not exist (nothing changes then).
bool loadEditorSchema(const UserStore &store, const QString &name, EditorSchema &schema);
// Deletes the colours of the schema; its fonts stay.
void deleteEditorSchema(UserStore &store, const QString &name);

void saveGridSchema(UserStore &store, const QString &name, const GridSchema &grid);
// Missing values read as 0xF0FBFF (first), 0xFFFFFF (second) and 0xFF0000 (selected).
GridSchema loadGridSchema(const UserStore &store, const QString &name);
void deleteGridSchema(UserStore &store, const QString &name);

// The program's own schemas: "Light", the editor's first look, and "Dark".
EditorSchema lightEditorSchema();
EditorSchema darkEditorSchema();
GridSchema lightGrid();
GridSchema darkGrid();

// A schema file: a text of "element = font, size, colour, background, styles" lines and one
// "Grid = first, second, selected" line, colours as 0x00BBGGRR numbers. Written atomically.
void writeSchemaFile(const QString &path, const EditorSchema &schema, const GridSchema &grid);
// Reads a schema file over `schema` and `grid`; elements the file does not name keep their
// style. A file that cannot be read or holds a line it does not understand throws AppError
// naming the file and the line, and changes nothing.
void readSchemaFile(const QString &path, EditorSchema &schema, GridSchema &grid);
} // namespace Schemas
