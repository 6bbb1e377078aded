#pragma once
#include <QString>
#include <array>
#include <optional>

class Cfg;
class IniFile;

// The fourteen object categories a schema file describes, in the schema editor's list order.
struct SchemaCategory
{
    QString caption;     // "Tables"
    QString keyPrefix;   // "Table": the file keys are prefix + "_owner", "_name", ...
    QString settingsKey; // "SQLtables": where the category's query lives in the settings
};

namespace SchemaCategories {
inline constexpr int Count = 14;
const std::array<SchemaCategory, Count> &all();
// The position of the category whose caption equals `caption` without regard to case; -1.
int indexOf(const QString &caption);
// The file key prefix that follows from a caption: a final "s" dropped, then "Package body"
// gives "packagebd", "User defined" "Source", "Indexe" "index", and "Table space" loses its
// blank.
QString keyPrefixFor(const QString &caption);
} // namespace SchemaCategories

// One category row of a schema: the result columns holding owner, name and source text, and
// whether the category is shown in the object tree.
struct SchemaRow
{
    QString owner;
    QString name;
    QString source;
    bool open = false;
    // The result column whose values list each object's columns under it ("Columns"); rows of
    // one object follow each other. Key prefix + "_columns", written only when set.
    QString columns;

    bool operator==(const SchemaRow &) const = default;
};

// A schema file: how the object tree lists the objects of one kind of database. The file is an
// INI file with one section "Schema" (see IniFile for the syntax):
//   TableDirect, ProcDirect, SysTables   "1"/"0", default 0
//   Delimiter                            default ";"
//   Description                          default empty
//   <prefix>_owner, _name, _source       default empty
//   <prefix>_sql                         the category query, on one line
//   <prefix>_open                        "1"/"0", default 0
// Queries may hold script macros; they are replaced when the tree is built, not here.
struct TreeSchema
{
    static inline const QString Section = QStringLiteral("Schema");

    bool tableDirect = false;
    bool procDirect = false;
    bool sysTables = false;
    QString delimiter = QStringLiteral(";");
    QString description;
    std::array<SchemaRow, SchemaCategories::Count> rows;
    std::array<QString, SchemaCategories::Count> queries;

    bool operator==(const TreeSchema &) const = default;

    // The schema in `path`; nullopt when the file does not exist, FileError when unreadable.
    static std::optional<TreeSchema> load(const QString &path);
    static TreeSchema fromIni(const IniFile &ini);
    // Writes every category and the five general keys into `path` (created when missing);
    // keys of the file this does not write stay as they were. FileError on failure.
    void save(const QString &path) const;
    void toIni(IniFile &ini) const;

    // Reads a category row from the keys with prefix `prefix`.
    static SchemaRow readRow(const IniFile &ini, const QString &prefix);
    // Writes the five keys of a category row; the query loses its line breaks.
    static void
    writeRow(IniFile &ini, const QString &prefix, const SchemaRow &row, const QString &query);

    // Stores the queries under their settings keys and the general values as the settings
    // "TableDirect", "ProcDirect", "SysTables", "Delimiter" and "Description".
    void storeSettings(Cfg &cfg) const;
    // The queries as the settings hold them now (empty when never stored).
    static std::array<QString, SchemaCategories::Count> storedQueries(Cfg &cfg);
};
