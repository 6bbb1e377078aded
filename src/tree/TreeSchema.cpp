/*
 * Converts a tree schema between its INI file, the TreeSchema struct and the program's settings.
 * SchemaCategories::all() fixes the category order, and the arrays rows and queries are indexed by
 * that same order, so position i means the same category everywhere. load() goes through
 * fromIni(), and save() goes through toIni(). The file side builds its keys from a category's
 * keyPrefix, while storeSettings() and storedQueries() use its settingsKey and carry just the
 * queries and the general values.
 */
#include "tree/TreeSchema.h"
#include "support/Cfg.h"
#include "tree/IniFile.h"

namespace SchemaCategories {

// The table is built on the first call and shared from then on, so the returned reference stays
// valid. The order of the entries is part of the contract: moving one shifts the meaning of every
// index held in TreeSchema::rows, in TreeSchema::queries or from indexOf().
const std::array<SchemaCategory, Count> &all()
{
    static const std::array<SchemaCategory, Count> list = [] {
        const char *rows[Count][2] = {{"Functions", "SQLfunctions"},
                                      {"Tables", "SQLtables"},
                                      {"Table spaces", "SQLtablespaces"},
                                      {"Triggers", "SQLtriggers"},
                                      {"Packages", "SQLpackages"},
                                      {"Package bodys", "SQLpackagebodys"},
                                      {"Procedures", "SQLprocedures"},
                                      {"Users", "SQLusers"},
                                      {"Views", "SQLviews"},
                                      {"Indexes", "SQLindexes"},
                                      {"Synonyms", "SQLsynonyms"},
                                      {"Roles", "SQLroles"},
                                      {"Sequences", "SQLsequences"},
                                      {"User defined", "SQLsource"}};
        std::array<SchemaCategory, Count> out;
        for (int i = 0; i < Count; ++i) {
            const QString caption = QString::fromLatin1(rows[i][0]);
            // The prefix is computed from the caption, so rewording a caption also changes the
            // keys looked up in schema files. keyPrefixFor() must not call all(), because it runs
            // while the static list is still being initialised.
            out[size_t(i)]
                = SchemaCategory{caption, keyPrefixFor(caption), QString::fromLatin1(rows[i][1])};
        }
        return out;
    }();
    return list;
}

// The answer indexes all() and the arrays of TreeSchema. Check for -1 before converting it to
// size_t.
int indexOf(const QString &caption)
{
    const auto &list = all();
    for (int i = 0; i < Count; ++i)
        if (list[size_t(i)].caption.compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The plural "s" goes first, and the special names are compared in that shortened form: "Package
// bodys" becomes "Package body" and then "packagebd", and "Indexes" becomes "Indexe" and then
// "index". The comparisons respect case, unlike indexOf().
QString keyPrefixFor(const QString &caption)
{
    QString p = caption;
    if (p.endsWith('s'))
        p.chop(1);
    if (p == QLatin1String("Package body"))
        return QStringLiteral("packagebd");
    if (p == QLatin1String("User defined"))
        return QStringLiteral("Source");
    if (p == QLatin1String("Indexe"))
        return QStringLiteral("index");
    // Blanks are removed last because two of the special names above contain one. "Table spaces"
    // arrives here as "Table space" and leaves as "Tablespace".
    p.remove(' ');
    return p;
}

} // namespace SchemaCategories

std::optional<TreeSchema> TreeSchema::load(const QString &path)
{
    IniFile ini;
    if (!ini.load(path))
        return std::nullopt;
    return fromIni(ini);
}

TreeSchema TreeSchema::fromIni(const IniFile &ini)
{
    TreeSchema s;
    s.tableDirect = ini.readBool(Section, QStringLiteral("TableDirect"), false);
    s.procDirect = ini.readBool(Section, QStringLiteral("ProcDirect"), false);
    s.sysTables = ini.readBool(Section, QStringLiteral("SysTables"), false);
    s.delimiter = ini.readString(Section, QStringLiteral("Delimiter"), QStringLiteral(";"));
    s.description = ini.readString(Section, QStringLiteral("Description"), QString());
    const auto &cats = SchemaCategories::all();
    for (size_t i = 0; i < cats.size(); ++i) {
        s.rows[i] = readRow(ini, cats[i].keyPrefix);
        // readRow() leaves the query out because SchemaRow has no field for it; writeRow(), by
        // contrast, writes row and query together.
        s.queries[i] = ini.readString(Section, cats[i].keyPrefix + QStringLiteral("_sql"), {});
    }
    return s;
}

void TreeSchema::save(const QString &path) const
{
    IniFile ini;
    // The existing content is read first so that keys this class does not write survive the save.
    // The result is not needed: without a file, the keys are simply written into an empty IniFile.
    ini.load(path);
    toIni(ini);
    ini.save(path);
}

void TreeSchema::toIni(IniFile &ini) const
{
    const auto &cats = SchemaCategories::all();
    for (size_t i = 0; i < cats.size(); ++i)
        writeRow(ini, cats[i].keyPrefix, rows[i], queries[i]);
    ini.writeBool(Section, QStringLiteral("TableDirect"), tableDirect);
    ini.writeBool(Section, QStringLiteral("SysTables"), sysTables);
    ini.writeBool(Section, QStringLiteral("ProcDirect"), procDirect);
    ini.writeString(Section, QStringLiteral("Delimiter"), delimiter);
    ini.writeString(Section, QStringLiteral("Description"), description);
}

SchemaRow TreeSchema::readRow(const IniFile &ini, const QString &prefix)
{
    SchemaRow r;
    r.owner = ini.readString(Section, prefix + QStringLiteral("_owner"), {});
    r.name = ini.readString(Section, prefix + QStringLiteral("_name"), {});
    r.source = ini.readString(Section, prefix + QStringLiteral("_source"), {});
    r.open = ini.readBool(Section, prefix + QStringLiteral("_open"), false);
    r.columns = ini.readString(Section, prefix + QStringLiteral("_columns"), {});
    return r;
}

void TreeSchema::writeRow(IniFile &ini,
                          const QString &prefix,
                          const SchemaRow &row,
                          const QString &query)
{
    ini.writeString(Section, prefix + QStringLiteral("_owner"), row.owner);
    ini.writeString(Section, prefix + QStringLiteral("_name"), row.name);
    ini.writeString(Section, prefix + QStringLiteral("_source"), row.source);
    // The query must fit on one line of the file, so a query with line breaks comes back from
    // load() without them and may then compare unequal to the one saved.
    ini.writeString(Section, prefix + QStringLiteral("_sql"), IniFile::oneLine(query));
    ini.writeBool(Section, prefix + QStringLiteral("_open"), row.open);
    if (!row.columns.isEmpty())
        ini.writeString(Section, prefix + QStringLiteral("_columns"), row.columns);
}

// Queries go into the settings as they stand in memory, without the oneLine() step of the file.
// The owner, name, source, open and columns values of the rows are not stored here.
void TreeSchema::storeSettings(Cfg &cfg) const
{
    const auto &cats = SchemaCategories::all();
    for (size_t i = 0; i < cats.size(); ++i)
        cfg.SetString(cats[i].settingsKey, queries[i]);
    cfg.SetBool(QStringLiteral("TableDirect"), tableDirect);
    cfg.SetBool(QStringLiteral("ProcDirect"), procDirect);
    cfg.SetBool(QStringLiteral("SysTables"), sysTables);
    cfg.SetString(QStringLiteral("Delimiter"), delimiter);
    cfg.SetString(QStringLiteral("Description"), description);
}

// The result has the order of all(), so it can be compared element by element with
// TreeSchema::queries.
std::array<QString, SchemaCategories::Count> TreeSchema::storedQueries(Cfg &cfg)
{
    std::array<QString, SchemaCategories::Count> out;
    const auto &cats = SchemaCategories::all();
    for (size_t i = 0; i < cats.size(); ++i)
        out[i] = cfg.GetString(cats[i].settingsKey, QString());
    return out;
}
