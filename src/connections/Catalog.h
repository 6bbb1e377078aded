#pragma once
#include <QString>
#include <QStringList>

class DbConnection;

// What the database's catalogue lists. Every function needs an open connection
// (DatabaseError otherwise) and answers names as the database spells them, sorted without
// regard to case. Tables outside the default schema carry it ("schema.table", PostgreSQL).
namespace DbCatalog {

// User tables and views; with `systemTables` also the database's own tables (sqlite_master,
// pg_catalog tables, information_schema, ...).
QStringList tableNames(DbConnection &connection, bool systemTables = false);
// Stored procedures and functions of the user's schemas (none for SQLite).
QStringList procedureNames(DbConnection &connection);
// The column names of `table` in column order; empty when the table does not exist.
QStringList fieldNames(DbConnection &connection, const QString &table);

} // namespace DbCatalog
