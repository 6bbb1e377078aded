#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

// The object search of the "Search for object" window: names from the database's catalogue
// matched against a name pattern. The pattern is matched here, never sent to the database.
//
// Pattern rules (letter case never counts):
// - empty (or blanks only): every name;
// - holding "*" or "?": a wildcard for the whole name, "*" any run of characters, "?" one
//   character; every other character stands for itself;
// - otherwise: a part of the name.
// A table name "schema.table" and a field "table.field" are matched by their last part only
// when the pattern holds no "."; a pattern with a "." is matched against the whole text.
namespace ObjectSearch {

enum class Kind { Table, Procedure, Field };

struct Match
{
    Kind kind;
    QString name; // table or procedure name; "table.field" for a field
    bool operator==(const Match &) const = default;
};

// "Table", "Procedure", "Field".
QString kindName(Kind kind);
// The line of the result text: kind name, " : ", name.
QString describe(const Match &match);

bool matches(const QString &pattern, const QString &name);

// The matching tables (and views), procedures, or fields of every table, in the catalogue's
// order (fields by table, then column order). Needs an open connection (DatabaseError
// otherwise, and for the catalogue's own failures).
QList<Match> find(DbConnection &connection, Kind kind, const QString &pattern);

} // namespace ObjectSearch
