#pragma once
#include "sql/SqlScanner.h"
#include <QLatin1String>
#include <QString>

// Statement classification for the editor and the execution history.
//
// Every test reads the words of the statement outside string literals, quoted identifiers,
// comments and dollar-quoted bodies (SqlScanner), and mostly its first word: "select
// created_at from t" is a query, "insert into t select * from s" an INSERT, and "delete from t
// -- nowhere" has no WHERE. A text is scanned once into an SqlShape; the tests that take a
// shape read that, the ones that take a text scan it first.

// The name of a statement's kind, kept as text because the history shows and stores it. The
// empty name means that no test matched: such a statement is run as a command.
using StatementKind = QString;

namespace StatementKinds {
inline constexpr QLatin1String Empty{"EMPTY"};
inline constexpr QLatin1String Select{"SELECT"};
inline constexpr QLatin1String DDL{"DDL"};
inline constexpr QLatin1String Exec{"EXEC"};
inline constexpr QLatin1String Delete{"DELETE"};
inline constexpr QLatin1String Update{"UPDATE"};
inline constexpr QLatin1String Insert{"INSERT"};
// Not produced here: the history's name for a failed execution.
inline constexpr QLatin1String Error{"ERROR"};
} // namespace StatementKinds

// Upper-cases the ASCII letters a to z; every other character is kept as it is.
QString FoldCase(const QString &text);

// A query: the first word is SELECT, VALUES, TABLE, EXPLAIN, SHOW, DESCRIBE or DESC, or PRAGMA
// without "=" (reading), or WITH leading to SELECT, VALUES or TABLE.
bool IsSelectStatement(const SqlShape &shape);
// First word INSERT or REPLACE (REPLACE INTO), or WITH leading to INSERT.
bool IsInsertStatement(const SqlShape &shape);
// First word UPDATE or MERGE, or WITH leading to either.
bool IsUpdateStatement(const SqlShape &shape);
// First word DELETE, or WITH leading to DELETE.
bool IsDeleteStatement(const SqlShape &shape);
// First word CREATE, ALTER, ANALIZE (sic; the Y spelling is a command of its own), DROP,
// TRUNCATE, COMMENT, RENAME, GRANT, REVOKE, EXEC or EXECUTE.
bool IsDDLStatement(const SqlShape &shape);
// First word EXEC or EXECUTE.
bool IsExecStatement(const SqlShape &shape);
// DELETE or UPDATE without a WHERE outside parentheses; DROP, ALTER and TRUNCATE; a query that
// changes data all the same (HiddenDataChange); inside any other statement (a WITH clause, a
// subquery) a DELETE or UPDATE without a WHERE of its own, a TRUNCATE, DROP or ALTER.
bool IsDangerousSQL(const SqlShape &shape);
// For a query (IsSelectStatement, or MariaDB's ANALYZE statement) that changes data all the
// same: the first DELETE, UPDATE, INSERT, MERGE, TRUNCATE, DROP or ALTER inside it that is a
// statement of its own (not FOR UPDATE, ON DUPLICATE KEY UPDATE, ...); EXPLAIN counts only with
// ANALYZE, which runs the statement. Empty for every other statement.
QString HiddenDataChange(const SqlShape &shape);

bool IsSelectStatement(const QString &text);
bool IsInsertStatement(const QString &text);
bool IsUpdateStatement(const QString &text);
bool IsDeleteStatement(const QString &text);
bool IsDDLStatement(const QString &text);
bool IsExecStatement(const QString &text);
bool IsDangerousSQL(const QString &text);

// True when the text has fewer than 5 characters (line breaks count; a null text is empty).
bool IsEmptySQL(const QString &text);
// True when the text is not empty in the sense of IsEmptySQL and one of the statement tests
// above (insert, select, delete, update, DDL, exec) is true.
bool IsKnownSQL(const QString &text);
bool IsKnownSQL(const QString &text, const SqlShape &shape);

// Overwrites `kind` with the name of the last matching test in the order EMPTY, SELECT, DDL,
// EXEC, DELETE, UPDATE, INSERT; leaves it as the caller passed it when none matches. A
// procedure call is "EXEC" (EXEC passes the DDL test too).
void GetStatementKind(const QString &text, StatementKind &kind);
void GetStatementKind(const QString &text, const SqlShape &shape, StatementKind &kind);
// The same starting from the empty name, as the history calls it.
StatementKind GetStatementKind(const QString &text);
