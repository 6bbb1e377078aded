#pragma once
#include "plan/PlanModel.h"
#include <QString>
#include <vector>

// Readers of the plans databases return. None of them throws: a text a reader cannot read
// gives a plan without nodes that keeps the raw text and says why in its note.
namespace PlanReaders {

// PostgreSQL's EXPLAIN (FORMAT JSON [, ANALYZE, BUFFERS]).
QueryPlan readPostgres(const QString &json);
// MariaDB's EXPLAIN FORMAT=JSON and ANALYZE FORMAT=JSON; MySQL's EXPLAIN FORMAT=JSON.
QueryPlan readMySql(const QString &json, QueryPlan::Source source);

// One row of SQLite's EXPLAIN QUERY PLAN.
struct SqliteRow
{
    int id = 0;
    int parent = 0;
    QString detail;
};
QueryPlan readSqlite(const std::vector<SqliteRow> &rows);

// The plan `text` of `source`, read by the reader for it; a plan with a note (and the raw
// text) when it has none or the text is not in the form it knows.
QueryPlan read(QueryPlan::Source source, const QString &text);

} // namespace PlanReaders
