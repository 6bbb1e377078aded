#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Small rewrites of SQL text: SELECT * and explicit field lists, INSERT with and without its
// column list, ORDER BY and WHERE, renaming, duplicating and a simple formatter; and the
// statement list of the SQL map.
//
// Keywords are words read by the scanner (SqlScanner): a keyword inside a string literal, a
// quoted name, a comment or another word ("created_at", "description") is never taken for one,
// and text inside literals and quoted names is never changed. A clause keyword is looked for
// outside parentheses first, so a subquery's FROM or WHERE does not count for the statement
// around it. Positions count characters from 0; -1 means "none".

// The refactoring numbers, named after the main window's commands.
namespace RefactorNumber {
inline constexpr int RefSelectFields = 0;
inline constexpr int RefSelectAll = 1;
inline constexpr int RefDeleteOrder = 2;
inline constexpr int RefDeleteWhere = 3;
inline constexpr int RefInsertToFields = 4;
inline constexpr int RefInsertToAll = 5;
inline constexpr int RefOrderAsc = 6;
inline constexpr int RefOrderDesc = 7;
inline constexpr int FormatStr = 8;
inline constexpr int RefRename = 15;
inline constexpr int CopyStr = 16;
} // namespace RefactorNumber

// The table named after the statement's FROM (TableAfterFrom) or INTO (TableAfterInto): the
// name's words, quoted names and dots ("emp", "hr.emp", "\"My table\""); empty when the
// keyword or the name is missing. A line break, ";" or "(" ends the name.
QString TableAfterFrom(const QString &text);
QString TableAfterInto(const QString &text);
// Replaces what stands between SELECT and its FROM by `s`; unchanged without either.
QString ReplaceSelectList(const QString &text, const QString &s);
// Replaces what stands between the table name after INTO and VALUES by `s`; unchanged without
// INTO, a table name or VALUES.
QString ReplaceInsertColumns(const QString &text, const QString &s);
// Deletes the ORDER BY clause through its first ASC (else DESC); an ORDER BY without an
// explicit direction is left as it is.
QString DeleteOrderBy(const QString &text);
// Deletes the WHERE clause: from WHERE up to the first ";", ORDER, UNION, GROUP, HAVING, LIMIT
// or closing parenthesis of its level after it, else up to the text's final line break.
QString DeleteWhere(const QString &text);
// Deletes the ORDER BY (DeleteOrderBy), then inserts `clause` before the end of the WHERE
// clause (the first ";", ORDER or UNION after WHERE, else the text's last character), or,
// without a WHERE, at the end of the statement (before the first ";", ORDER or UNION after
// FROM, else before the blanks and line breaks that end the text), so that an alias, a join
// or GROUP BY stays before it. Unchanged without a table name after FROM.
QString AddOrderBy(const QString &text, const QString &clause);
// The text on one line: line breaks outside literals become one blank (none next to a blank
// and at the ends); line breaks inside literals stay.
QString JoinLines(const QString &text);
// JoinLines; then a line break (CR LF) before every blank-separated word outside literals whose
// upper-cased text occurs inside "WHERE ORDER UNION GROUP HAVING SET ; GO" (so "or", "on",
// "a" and "t" break too), and after every ";" outside literals.
QString FormatSQL(const QString &text);

// What a rewrite needs from its editor.
struct RefactorHooks
{
    // Records the text before the change (the execution history).
    std::function<void(const QString &text)> record;
    // The field names of a table, each preceded by a blank and all but the first by ","
    // (" A, B"); empty when the table has none or is unknown. May throw.
    std::function<QString(const QString &table)> fields;
    // Asks for the new name, starting from `current`; nullopt when cancelled.
    std::function<std::optional<QString>(const QString &current)> rename;
};

struct RefactorResult
{
    QString text;
    // Why the text was left as it was given (fields of an unknown table); empty otherwise.
    QString error;
};

// Records `cmd`, removes its comments (RemoveComments: the result ends with CR LF) and applies
// the rewrite of `number`: 0..7 as the RefactorNumber names say (0..3, 6 and 7 only for a
// query, 4 and 5 only for an INSERT), 15 rename, 16 duplicate, anything else FormatSQL. Rename
// cancelled and field lists that cannot be read give `cmd` back unchanged.
RefactorResult Refactor(const QString &cmd, int number, const RefactorHooks &hooks);

// The SQL map: the statements of `text` with its comments and empty lines removed, split at
// `delimiter` (";" when it is empty; the text after the last delimiter is the last statement);
// empty for a text without statements.
QStringList BuildSQLMap(const QString &text, const QString &delimiter);
// The statements joined in order, each but the last followed by `delimiter` (";" when empty)
// and a line break.
QString JoinSQLMap(const QStringList &statements, const QString &delimiter);
// A statement turned into a comment: "/* " + text + " */", or "-- " before each line when the
// text holds "*/" itself.
QString CommentStatement(const QString &statement);
