#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

class DbConnection;

// How an editor runs its text: the decisions of Execute (F5) and Execute each (Ctrl+F5) and the
// three branches of running one statement, apart from any window. The editor, the command-line
// tool and the tests drive it through the hooks.
class SqlRunner
{
public:
    struct Hooks
    {
        // Execute and Execute each with no open connection: offer to connect; answer whether
        // the connection is open afterwards. Without the hook nothing runs.
        std::function<bool()> connect;
        // An error box (OK only), e.g. "Empty SQL command!".
        std::function<void(const QString &text)> errorBox;
        // A warning question with Yes and No; true for Yes.
        std::function<bool(const QString &text)> askYesNo;
        // An information box with the title "Information".
        std::function<void(const QString &text)> information;
        // Opens a query in a new result and answers its row count; throws on failure (the
        // half-made result is gone then).
        std::function<int(const QString &sql)> openResult;
        // Records one execution: statement, start, affected rows, error text (empty on success).
        std::function<void(
            const QString &sql, const QDateTime &start, qint64 rows, const QString &error)>
            record;
        // Clears the main window's status line.
        std::function<void()> clearStatus;
    };

    struct Options
    {
        QString delimiter;         // the schema's statement delimiter; may be empty
        bool confirmDanger = true; // "WarningCode": ask before a lone DELETE, DROP or ALTER
        bool quietSuccess = true;  // "AfterSuccess": no "Success!" box after a data change
    };

    SqlRunner(
        DbConnection &connection, Hooks hooks, std::function<QDateTime()> clock = [] {
            return QDateTime::currentDateTime();
        });

    // Execute, from its second step on (the caller has synchronised the connection): `text` is
    // the selection when there is one, else the whole text; `wholeText` is the editor's text.
    void Execute(const QString &text, const QString &wholeText, const Options &options);
    // Execute each statement of the whole text.
    void ExecEach(const QString &wholeText, const Options &options);
    // Runs one statement by the first branch that applies and records it.
    void RunSQL(const QString &cmd, const Options &options);
    // Executes a data-changing statement and answers the affected rows.
    qint64 ExecQuery(const QString &sql);

    // How many statements were recorded as errors since this runner was made.
    int errorCount() const { return m_errors; }
    int runCount() const { return m_runs; }

private:
    bool connected();
    DbConnection &m_connection;
    Hooks m_hooks;
    std::function<QDateTime()> m_clock;
    int m_errors = 0;
    int m_runs = 0;
};
