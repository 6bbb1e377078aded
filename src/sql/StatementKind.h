#pragma once
#include <QLatin1String>
#include <QString>

// Statement classification for the editor and the execution history.
//
// Every test is a substring test on the text after FoldCase: no notion of words, string
// literals, quoted identifiers or comments. "select created from t" is therefore not a query
// (it contains "CREATE"), and "delete from t -- nowhere" is not dangerous (it contains
// "WHERE"). Callers rely on exactly this behaviour: the history labels and the choice between
// query, command and confirmation follow from it.

// The name of a statement's kind, kept as text because the history shows and stores it. The
// empty name means that no test matched.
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

// True when the folded text contains "SELECT" and "FROM" and neither "CREATE" nor "REPLACE".
bool IsSelectStatement(const QString &text);
// True when the folded text contains "INSERT" and "INTO".
bool IsInsertStatement(const QString &text);
// True when the folded text contains "UPDATE" and "SET".
bool IsUpdateStatement(const QString &text);
// True when the folded text contains "DELETE".
bool IsDeleteStatement(const QString &text);
// True when the folded text contains any definition or command keyword: CREATE, ALTER,
// ANALIZE (sic, the Y spelling is no keyword), DROP, EXEC, EXECUTE, TRUNCATE, COMMENT, RENAME,
// GRANT, REVOKE, DESC.
bool IsDDLStatement(const QString &text);
// True when the folded text contains "EXEC" (and so also for "EXECUTE").
bool IsExecStatement(const QString &text);
// True for DELETE without WHERE anywhere, and for any text containing ALTER, DROP or TRUNCATE.
bool IsDangerousSQL(const QString &text);

// True when the text has fewer than 5 characters (line breaks count; a null text is empty).
bool IsEmptySQL(const QString &text);
// True when the text is not empty in the sense of IsEmptySQL and at least one of the statement
// tests above (insert, select, delete, update, DDL, exec) is true.
bool IsKnownSQL(const QString &text);

// Overwrites `kind` with the name of the last matching test in the order EMPTY, SELECT, DDL,
// EXEC, DELETE, UPDATE, INSERT; leaves it as the caller passed it when none matches. The
// effective precedence is INSERT > UPDATE > DELETE > EXEC > DDL > SELECT > EMPTY, so a
// procedure call is "EXEC" and "insert into t select * from s" is "INSERT".
void GetStatementKind(const QString &text, StatementKind &kind);
// The same starting from the empty name, as the history calls it.
StatementKind GetStatementKind(const QString &text);
