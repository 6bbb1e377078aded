#pragma once
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// The tables of a database and the foreign keys between them, as a diagram shows them.
//
// A table is known by its key: its name, prefixed with "schema." when it lies outside the
// connection's default schema (PostgreSQL: the current schema; MySQL/MariaDB: the connection's
// database; SQLite: "main"). Foreign keys name their tables by these keys.

struct DiagramColumn
{
    QString name;
    QString type;
    bool notNull = false;
    bool primaryKey = false;
    bool foreignKey = false; // the column is part of a foreign key of its table
};

struct DiagramTable
{
    QString schema; // empty for the default schema
    QString name;
    bool isView = false;
    QList<DiagramColumn> columns;

    QString key() const { return schema.isEmpty() ? name : schema + QLatin1Char('.') + name; }
    // The column named `name` (case-insensitive), or nullptr.
    const DiagramColumn *column(const QString &name) const;
};

struct DiagramForeignKey
{
    QString name;      // the constraint's name; may be empty (SQLite)
    QString fromTable; // key of the referencing table
    QString toTable;   // key of the referenced table
    // (referencing column, referenced column), in key order.
    QList<QPair<QString, QString>> columns;

    bool selfReferencing() const { return fromTable == toTable; }
};

class SchemaModel
{
public:
    QList<DiagramTable> tables;
    QList<DiagramForeignKey> foreignKeys;
    // The name of the default schema (its tables' keys carry no schema), where known.
    QString defaultSchema;
    // What the reader could not tell (e.g. a driver that does not list foreign keys).
    QStringList notes;

    // Index of the table with `key` (exact first, then without regard to case), or -1.
    qsizetype indexOf(const QString &key) const;
    const DiagramTable *table(const QString &key) const;
    QStringList tableKeys() const;
    // The schemas the tables lie in ("" for the default one), sorted.
    QStringList schemas() const;

    // The tables reached from `key` through at most `depth` foreign keys, in either direction,
    // `key` included; empty when there is no such table.
    QSet<QString> neighbours(const QString &key, int depth) const;
    // The keys of `keys` that name tables of this model, and those that do not.
    QStringList known(const QStringList &keys, QStringList *unknown = nullptr) const;
    // A model of the tables whose keys are in `keys` and the foreign keys between them.
    SchemaModel subset(const QSet<QString> &keys) const;
    // The tables of `schema` ("" or the default schema's name for the default one) and, so that
    // relations to other schemas show, the tables the foreign keys of those tables reference.
    SchemaModel schemaSubset(const QString &schema) const;

    // Sets every column's foreign-key mark from the foreign keys.
    void markForeignKeyColumns();
    // Sorts the tables by key (case-insensitive) and the foreign keys by table and name.
    void sort();
};
