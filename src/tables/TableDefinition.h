#pragma once
#include <QString>

class DbConnection;

// A table's definition as its database reports it: SQLite's stored CREATE statements of the
// table and its indexes and triggers, MySQL's and MariaDB's SHOW CREATE TABLE, and on
// PostgreSQL a CREATE TABLE written from the catalogue (columns with their types, defaults and
// NOT NULL, the table's constraints) followed by its other indexes. `table` is the name as the
// object tree shows it ("name" or "schema.name"). Statements end with ";" and a line break.
// DatabaseError with the database's message, or "Table not found: <name>"; an empty text on
// other databases (the caller writes a template instead).
namespace TableDefinition {

QString ddl(DbConnection &connection, const QString &table);

} // namespace TableDefinition
