#pragma once
#include "tree/ObjectTree.h"
#include <QString>

class DbConnection;

// The source of a stored object as its database keeps it, written so that running it (after
// the object was dropped, or as it stands where the text replaces the object) makes the same
// object again:
//   PostgreSQL  functions and procedures (pg_get_functiondef, every overload of the name),
//               views and materialized views (pg_get_viewdef), triggers (pg_get_triggerdef),
//               sequences (from pg_sequences), indexes (pg_get_indexdef);
//   MySQL and   SHOW CREATE PROCEDURE / FUNCTION / VIEW / TRIGGER / SEQUENCE;
//   MariaDB
//   SQLite      the CREATE statement it stores for views, triggers and indexes;
//   Firebird    views, triggers, procedures, functions, sequences and indexes written from
//               the RDB$ tables (see FirebirdSource.h).
// `name` is the object's node text in the object tree: "schema.name" or "name" on PostgreSQL
// (an index "schema.index"), "table.index" for a MySQL index node, the name elsewhere. Each
// statement ends with ";" and a line break. Empty when the database or the kind has no source
// here (the caller writes a template instead); DatabaseError with the database's message when
// the catalogue cannot be read, "<Kind> not found: <name>" when no such object exists.
namespace ObjectSource {

QString ddl(DbConnection &connection, ElementKind kind, const QString &name);

// For the writers of each database: a statement as it is handed out (outer blanks and a final
// ";" of the database's text dropped, then ";" and a line break), and the error for an object
// that does not exist.
QString statement(const QString &text);
[[noreturn]] void notFound(ElementKind kind, const QString &name);

} // namespace ObjectSource
