#pragma once
#include "tree/ObjectTree.h"
#include <QList>
#include <QString>

// Which categories of the object tree a statement that ran without error changes: CREATE, DROP,
// ALTER and RENAME of tables, views, indexes, sequences, triggers, routines, packages, types,
// users, roles, synonyms and table spaces (CREATE TABLE ... AS SELECT
// included). Creating or dropping a table changes its indexes and triggers too. Queries, data
// changes and statements of unknown kind change none. The words are read outside literals and
// comments.
namespace SchemaChange {
QList<ElementKind> kindsChangedBy(const QString &statement);
} // namespace SchemaChange
