#pragma once
#include "sql/SqlScanner.h"
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// Where code completion stands in a text: the word being typed at the caret and, after
// "name.", the name before the dot. Table references and their aliases are read from the
// FROM, JOIN, UPDATE and INTO clauses of the statement at the caret through the scanner, so
// that literals, quoted names and comments never count as keywords.
namespace AliasResolver {

struct CaretWord
{
    QString prefix;            // the word part before the caret (may be empty)
    qsizetype prefixStart = 0; // where it starts
    QString qualifier;         // the name before "." (unquoted); empty when there is none
    bool member = false;       // a "." stands right before the prefix
};

// A table named in a statement, with the alias it goes by (the table's last name part when
// it has no alias), and the part of the text where that name is visible (its parentheses).
struct TableRef
{
    QString table; // empty for a derived table, "(select ...) alias"
    QString alias;
    qsizetype scopeStart = 0;
    qsizetype scopeEnd = 0;
    // A derived table's column names: the names its select list gives (an item's alias, or
    // the column it names); items without a name ("count(*)", "*") give none.
    QStringList columns;
    bool derived = false;
};

CaretWord wordAt(QStringView text, qsizetype caret);

// The table references of `text` between `from` and `to` (offsets in `text`).
std::vector<TableRef>
tableReferences(QStringView text, qsizetype from, qsizetype to, SqlDialect dialect = {});

// The names a SELECT gives its columns, read from `text` between `from` and `to`.
QStringList
selectListNames(QStringView text, qsizetype from, qsizetype to, SqlDialect dialect = {});

// What `qualifier` stands for at `caret`: a table (see resolve) or a derived table with its
// columns.
struct Target
{
    QString table;
    QStringList columns;
    bool derived = false;
};
Target resolveTarget(QStringView text,
                     qsizetype caret,
                     const QString &qualifier,
                     QStringView delimiter,
                     SqlDialect dialect = {});

// The table that `qualifier` names at `caret`: an alias or table name of the statement at the
// caret, looked up from the innermost parentheses outwards, letter case ignored; the qualifier
// itself when no reference of the statement matches.
QString resolve(QStringView text,
                qsizetype caret,
                const QString &qualifier,
                QStringView delimiter,
                SqlDialect dialect = {});

// What the statement at the caret expects where the word being typed starts: a table or view
// (after FROM, JOIN, INTO, UPDATE, TABLE), a column (after SELECT, WHERE, ON, SET, HAVING,
// ORDER BY, GROUP BY, PARTITION BY, and inside the column list of INSERT INTO t (...)), or
// nothing known (the start of a statement, VALUES, ...). Connecting words (AND, OR, NOT, AS,
// ...) keep the clause they stand in.
enum class Expect { Anything, Relation, Column };
Expect
expectedAt(QStringView text, qsizetype caret, QStringView delimiter, SqlDialect dialect = {});

} // namespace AliasResolver
