#pragma once
#include "plan/PlanModel.h"
#include "sql/SqlScanner.h"
#include <QString>
#include <atomic>

class DbConnection;

// "Explain" and "Explain analyze" of one statement, apart from any window: the editor, the
// command-line tool and the tests drive it.
//
// Explain asks the database for the plan it would use and never runs the statement. Explain
// analyze runs it to read the actual rows and times, always inside a transaction (a savepoint
// when one is open already) that is rolled back afterwards, so that nothing it changes stays.
// Where a rollback cannot undo the statement it is refused before anything is sent.
namespace Explain {

// Which reader a connection's plans need; Unknown for databases without one.
QueryPlan::Source sourceOf(DbConnection &connection);

// What to do with `statement` before anything is sent: `refusal` says why it cannot be
// explained (empty when it can); `changesData` asks for the user's consent before analyze.
struct Check
{
    QString refusal;
    bool changesData = false;
};
Check check(const QString &statement,
            QueryPlan::Source source,
            bool analyze,
            const SqlDialect &dialect);

// The statement of `text` that holds the character offset `caret` (the one before it when the
// caret stands between two); empty when the text has none.
SqlStatement statementAt(const QString &text,
                         qsizetype caret,
                         const QString &delimiter,
                         const SqlDialect &dialect);

// Reads the plan of `statement` on the open `connection` (call on its thread). Throws
// DatabaseError with the database's message, with a clear reason for refused statements, and
// with "the connection was lost; the open transaction was rolled back" when the server goes
// away during analyze (the connection is closed then). A plan in a form the reader does not
// know comes back without nodes, with its raw text and a note.
QueryPlan run(DbConnection &connection, const QString &statement, bool analyze);

} // namespace Explain
