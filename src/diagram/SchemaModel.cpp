/*
 * Answers questions about a schema held as plain lists of tables and foreign keys, and cuts
 * smaller models out of it. Lookups accept any letter case, but foreign keys and key sets are
 * matched exactly, so callers should first turn typed names into the model's own spelling. The
 * subset functions return new models and leave this one unchanged, while marking and sorting alter
 * it in place.
 */
#include "diagram/SchemaModel.h"
#include <QHash>
#include <algorithm>

const DiagramColumn *DiagramTable::column(const QString &columnName) const
{
    for (const DiagramColumn &c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// The exact pass comes first so that, where "Orders" and "orders" both exist, each is found under
// its own name.
qsizetype SchemaModel::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (tables[i].key() == key)
            return i;
    }
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (tables[i].key().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The pointer leads into the tables list and must not be used after that list changes.
const DiagramTable *SchemaModel::table(const QString &key) const
{
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &tables[i];
}

QStringList SchemaModel::tableKeys() const
{
    QStringList keys;
    keys.reserve(tables.size());
    for (const DiagramTable &t : tables)
        keys << t.key();
    return keys;
}

QStringList SchemaModel::schemas() const
{
    QStringList out;
    for (const DiagramTable &t : tables) {
        if (!out.contains(t.schema))
            out << t.schema;
    }
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// Walks the relations breadth first, one level per step. With A -> B -> C, depth 1 from A gives A
// and B, depth 2 adds C, and depth 0 gives A alone.
QSet<QString> SchemaModel::neighbours(const QString &key, int depth) const
{
    QSet<QString> reached;
    const DiagramTable *start = table(key);
    if (!start)
        return reached;
    QHash<QString, QStringList> adjacent;
    for (const DiagramForeignKey &fk : foreignKeys) {
        adjacent[fk.fromTable] << fk.toTable;
        adjacent[fk.toTable] << fk.fromTable;
    }
    // Starts from the table's own key, not the argument, because the adjacency lookup is
    // case-sensitive.
    QStringList frontier{start->key()};
    reached.insert(start->key());
    for (int level = 0; level < depth && !frontier.isEmpty(); ++level) {
        QStringList next;
        for (const QString &k : std::as_const(frontier)) {
            for (const QString &n : adjacent.value(k)) {
                // Skipping tables already reached ends cycles and self references.
                if (!reached.contains(n)) {
                    reached.insert(n);
                    next << n;
                }
            }
        }
        frontier = next;
    }
    return reached;
}

// Keeps the input's order and duplicates but returns the model's spelling; misses are appended to
// whatever the caller's list already holds.
QStringList SchemaModel::known(const QStringList &keys, QStringList *unknown) const
{
    QStringList out;
    for (const QString &k : keys) {
        if (const DiagramTable *t = table(k.trimmed()))
            out << t->key();
        else if (unknown)
            *unknown << k.trimmed();
    }
    return out;
}

SchemaModel SchemaModel::subset(const QSet<QString> &keys) const
{
    SchemaModel out;
    out.notes = notes;
    out.defaultSchema = defaultSchema;
    for (const DiagramTable &t : tables) {
        if (keys.contains(t.key()))
            out.tables << t;
    }
    for (const DiagramForeignKey &fk : foreignKeys) {
        if (keys.contains(fk.fromTable) && keys.contains(fk.toTable))
            out.foreignKeys << fk;
    }
    return out;
}

SchemaModel SchemaModel::schemaSubset(const QString &schema) const
{
    // Tables of the default schema store an empty schema, so its name is translated: with default
    // "public", asking for "Public" looks for "".
    const QString wanted
        = !defaultSchema.isEmpty() && schema.compare(defaultSchema, Qt::CaseInsensitive) == 0
              ? QString()
              : schema;
    QSet<QString> keys;
    for (const DiagramTable &t : tables) {
        if (t.schema.compare(wanted, Qt::CaseInsensitive) == 0)
            keys.insert(t.key());
    }
    // A fixed copy limits the search to one step outwards; testing the growing set would make the
    // result depend on the order of the foreign keys.
    const QSet<QString> inSchema = keys;
    for (const DiagramForeignKey &fk : foreignKeys) {
        if (inSchema.contains(fk.fromTable))
            keys.insert(fk.toTable);
    }
    return subset(keys);
}

// Only sets marks and never clears one, so marks left from removed foreign keys would stay.
void SchemaModel::markForeignKeyColumns()
{
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < tables.size(); ++i)
        index.insert(tables[i].key(), i);
    for (const DiagramForeignKey &fk : std::as_const(foreignKeys)) {
        const qsizetype i = index.value(fk.fromTable, -1);
        if (i < 0)
            continue;
        for (DiagramColumn &c : tables[i].columns) {
            for (const auto &pair : fk.columns) {
                if (c.name.compare(pair.first, Qt::CaseInsensitive) == 0)
                    c.foreignKey = true;
            }
        }
    }
}

void SchemaModel::sort()
{
    // The case-sensitive tie-break gives names differing only in case a fixed order.
    const auto lessKey = [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    };
    std::sort(tables.begin(), tables.end(), [&](const DiagramTable &a, const DiagramTable &b) {
        return lessKey(a.key(), b.key());
    });
    // Stable, so that unnamed keys of one table, which compare equal, keep the order they were
    // read in.
    std::stable_sort(foreignKeys.begin(),
                     foreignKeys.end(),
                     [&](const DiagramForeignKey &a, const DiagramForeignKey &b) {
                         if (a.fromTable != b.fromTable)
                             return lessKey(a.fromTable, b.fromTable);
                         return lessKey(a.name, b.name);
                     });
}
