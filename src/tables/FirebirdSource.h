#pragma once
#include "tree/ObjectTree.h"
#include <QString>

class DbConnection;

// The source of a Firebird object from the RDB$ system tables, as one CREATE OR ALTER (CREATE
// for sequences and indexes) statement ending with ";" and a line break: views with their
// column list, triggers with their table, phase, events and position (database triggers with
// their event), procedures and functions with their parameters, types, defaults and result,
// sequences with their start and increment, indexes with their columns or expression.
// `name` is the node text ("TABLE.INDEX" for an index). Empty for kinds it does not write
// (DDL triggers, indexes that carry a constraint); DatabaseError "<Kind> not found: <name>" when
// no such object exists. See ObjectSource::ddl.
namespace FirebirdSource {

QString ddl(DbConnection &connection, ElementKind kind, const QString &name);

} // namespace FirebirdSource
