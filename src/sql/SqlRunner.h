#pragma once
#include "connections/DbParameters.h"
#include "sql/ResultStore.h"
#include "sql/SqlScanner.h"
#include "sql/StatementKind.h"
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DbConnection;

// How an editor runs its text: the decisions of Execute (F5) and Execute each (Ctrl+F5) and the
// branches of running one statement, apart from any window. The editor, the command-line tool
// and the tests drive it through the hooks.
//
// A text is split into statements by the scanner (splitStatements): a delimiter inside a
// literal, a comment or a routine body does not split, and the text after the last delimiter
// runs too. Execute runs exactly the text it is given (the editor gives it the selection when
// there is one). Every statement is recorded; a failing one does not stop the ones after it.
// Dangerous statements (IsDangerousSQL) are confirmed before anything runs: a lone one with
// its own question, a script once, naming them.
class SqlRunner
{
public:
    // What happened to one statement of a run.
    struct Outcome
    {
        QString sql;         // as sent
        qsizetype start = 0; // its place in the text handed to Execute or ExecEach,
        qsizetype end = 0;   // in characters (after the offset given there)
        int line = 1;        // its first line there, from 1
        StatementKind kind;  // GetStatementKind
        qint64 rows = -1;    // rows returned (rowsReturned) or affected; -1 when unknown
        bool rowsReturned = false;
        QString error; // empty on success
        qint64 elapsedMs = 0;
    };

    struct Hooks
    {
        // Execute and Execute each with no open connection: offer to connect; answer whether
        // the connection is open afterwards. Without the hook nothing runs.
        std::function<bool()> connect;
        // An error box (OK only), e.g. "Empty SQL command!".
        std::function<void(const QString &text)> errorBox;
        // A warning question with Yes and No; true for Yes. With `defaultNo` the question's
        // default answer is No, so that Enter or Space never answers Yes.
        std::function<bool(const QString &text, bool defaultNo)> askYesNo;
        // An information box with the title "Information".
        std::function<void(const QString &text)> information;
        // Opens a query in a new result and answers its row count; throws on failure (the
        // half-made result is gone then).
        std::function<int(const QString &sql)> openResult;
        // Shows rows that a statement of no known kind returned (it has run already).
        std::function<void(const QString &sql, ResultStore rows)> showRows;
        // Records one execution: statement, start, affected rows, error text (empty on success).
        std::function<void(
            const QString &sql, const QDateTime &start, qint64 rows, const QString &error)>
            record;
        // Clears the main window's status line.
        std::function<void()> clearStatus;
        // After a run of Execute or Execute each that sent at least one statement: what
        // happened to each, in order.
        std::function<void(const std::vector<Outcome> &outcomes)> finished;
        // Asked after a statement failed: whether the server ended the session. The run then
        // sends nothing more; the statements left fail with lostMessage().
        std::function<bool()> sessionLost;
        // Asked before each statement: whether a transaction is open, where that is known
        // without sending a statement (nullopt when it is not).
        std::function<std::optional<bool>()> transactionOpen;
    };

    struct Options
    {
        QString delimiter;         // the schema's statement delimiter; ";" when empty
        bool confirmDanger = true; // "WarningCode": ask before DELETE/UPDATE without WHERE,
                                   // DROP, ALTER and TRUNCATE
        bool quietSuccess = true;  // "AfterSuccess": no "Success!" box after a data change
    };

    // The statements one run sends, as Execute or Execute each chose them.
    struct Plan
    {
        std::vector<SqlStatement> statements;
        Options options;
        qsizetype offset = 0;
        int firstLine = 1;
        // Values for the placeholders of the statements (the parameters window); a statement
        // holding placeholders runs with them bound.
        std::shared_ptr<const DbParameters> parameters;
    };

    SqlRunner(
        DbConnection &connection, Hooks hooks, std::function<QDateTime()> clock = [] {
            return QDateTime::currentDateTime();
        });

    // Execute and Execute each in two steps, for callers that send the statements from
    // another thread: the decisions and questions (no connection needed; `dialect` is the
    // connection's), then the run. An empty plan means nothing is to run.
    std::optional<Plan> planExecute(const QString &text,
                                    const Options &options,
                                    const SqlDialect &dialect,
                                    qsizetype offset = 0,
                                    int firstLine = 1);
    std::optional<Plan>
    planExecEach(const QString &wholeText, const Options &options, const SqlDialect &dialect);
    // Sends the statements of `plan` in order, recording each; stops before the next statement
    // once `stop` (when given) reads true.
    void run(const Plan &plan, const std::atomic<bool> *stop = nullptr);

    // Execute, from its second step on (the caller has synchronised the connection): runs the
    // statements of `text`. `offset` and `firstLine` place `text` in the editor's text, for
    // the outcomes.
    void
    Execute(const QString &text, const Options &options, qsizetype offset = 0, int firstLine = 1);
    // Execute each statement of the whole text.
    void ExecEach(const QString &wholeText, const Options &options);
    // Runs one statement by the first branch that applies and records it.
    // With `parameters`, a statement holding placeholders runs with their values bound.
    // COPY on PostgreSQL runs through the copy protocol (PgCopy), with `copyData` as the lines
    // of COPY ... FROM STDIN.
    Outcome RunSQL(const QString &cmd,
                   const Options &options,
                   const DbParameters *parameters = nullptr,
                   const QString *copyData = nullptr);
    // Executes a data-changing statement and answers the affected rows.
    qint64 ExecQuery(const QString &sql);

    // How many statements were recorded as errors, were run, and how many runs were refused
    // (a question answered No, an empty text) since this runner was made.
    int errorCount() const { return m_errors; }
    int runCount() const { return m_runs; }
    int refusedCount() const { return m_refused; }

    // A run lost its session while a transaction was open (or may have been). The next run
    // sends no COMMIT or END before it begins a transaction of its own: they fail with
    // lostMessage(true), since the work they would commit is gone.
    bool transactionLost() const { return m_transactionLost; }
    // "The connection was lost", and that the open transaction was rolled back by the server.
    static QString lostMessage(bool transaction);

    // The dialect of the connection's database, for the scanner.
    static SqlDialect dialectOf(const DbConnection &connection);
    static QString effectiveDelimiter(const Options &options);

private:
    bool connected();
    bool confirmScript(const Plan &plan, const SqlDialect &dialect);
    // The question before a lone dangerous statement (when the options ask for it).
    bool confirmDangerous(const SqlShape &shape,
                          const QString &text,
                          const SqlDialect &dialect,
                          const Options &options);
    bool ask(const QString &text, bool defaultNo);
    // Runs a statement that answers whether it returned rows (into `rows`) or else the rows it
    // changed (into `affected`), and shows the rows.
    void runShowing(Outcome &outcome,
                    const std::function<bool(ResultStore &rows, qint64 &affected)> &statement);
    void refuse(const QString &errorText);
    // A statement that is not sent, recorded as failed with `error`.
    Outcome unsent(const QString &cmd, const QString &error);
    DbConnection &m_connection;
    Hooks m_hooks;
    std::function<QDateTime()> m_clock;
    int m_errors = 0;
    int m_runs = 0;
    int m_refused = 0;
    bool m_transactionLost = false;
};
