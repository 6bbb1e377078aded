/*
 * Splits SQL text into statements, asks about doubtful or dangerous ones, and runs them in order
 * on one connection. Execute and ExecEach first make a plan, which is where all questions are
 * asked; run then carries it out, and RunSQL picks the way to execute each statement from its
 * shape. Questions, results and messages go through hooks. The loss of a transaction is remembered
 * in m_transactionLost from one run to the next, so that a later COMMIT is not mistaken for
 * success.
 */
#include "sql/SqlRunner.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "sql/DangerQuestion.h"
#include "sql/Params.h"
#include "sql/PgCopy.h"
#include "sql/ResultLoader.h"
#include "sql/TransactionControl.h"
#include "support/Errors.h"

#include <QElapsedTimer>

namespace {

// The question of a script holding dangerous statements lists at most this many of them.
constexpr int kListedDangers = 10;
// In characters, with the three dots of a shortened line included.
constexpr int kListedLength = 80;

// Gives the first line of a statement for the list of dangers: a line of 100 characters becomes
// its first 77 and "...", 80 in all.
QString firstLineOf(const QString &sql)
{
    QString line = sql.section(u'\n', 0, 0).trimmed();
    if (line.size() > kListedLength)
        line = line.left(kListedLength - 3) + QStringLiteral("...");
    return line;
}

} // namespace

// Hooks may be left empty, as they are tested before each call; the clock is called without a test
// and must be set.
SqlRunner::SqlRunner(DbConnection &connection, Hooks hooks, std::function<QDateTime()> clock)
    : m_connection(connection)
    , m_hooks(std::move(hooks))
    , m_clock(std::move(clock))
{}

// An empty setting means ";", so that the splitter gets a delimiter in any case.
QString SqlRunner::effectiveDelimiter(const Options &options)
{
    return options.delimiter.isEmpty() ? QStringLiteral(";") : options.delimiter;
}

bool SqlRunner::connected()
{
    if (m_connection.isOpen())
        return true;
    // The hook's word is not enough: after it reports success the connection itself is asked once
    // more.
    if (m_hooks.connect && m_hooks.connect())
        return m_connection.isOpen();
    return false;
}

// Without a hook to ask, the answer is No, so nothing doubtful runs unasked. Each No is counted in
// m_refused.
bool SqlRunner::ask(const QString &text, bool defaultNo)
{
    if (m_hooks.askYesNo && m_hooks.askYesNo(text, defaultNo))
        return true;
    ++m_refused;
    return false;
}

// Counts like a declined question, even when there is no box to show the text in.
void SqlRunner::refuse(const QString &errorText)
{
    ++m_refused;
    if (m_hooks.errorBox)
        m_hooks.errorBox(errorText);
}

std::optional<SqlRunner::Plan> SqlRunner::planExecute(const QString &text,
                                                      const Options &options,
                                                      const SqlDialect &dialect,
                                                      qsizetype offset,
                                                      int firstLine)
{
    Plan plan{
        splitStatements(text, effectiveDelimiter(options), dialect), options, offset, firstLine};
    // Text that holds no statement, or just one empty one, is refused with a message.
    if (plan.statements.empty()
        || (plan.statements.size() == 1 && IsEmptySQL(plan.statements.front().text))) {
        refuse(QStringLiteral("Empty SQL command!"));
        return std::nullopt;
    }
    // A single statement can bring two questions, first whether it is recognized and then whether
    // it is dangerous. A script of several is asked about once, for its dangers only.
    if (plan.statements.size() == 1) {
        const SqlStatement &only = plan.statements.front();
        const SqlShape shape = shapeOf(only.text, dialect);
        if (!IsKnownSQL(only.text, shape)
            && !ask(QStringLiteral("SQL command is not recognized ! Execute?"), false))
            return std::nullopt;
        if (!confirmDangerous(shape, only.text, dialect, options))
            return std::nullopt;
    } else if (!confirmScript(plan, dialect)) {
        return std::nullopt;
    }
    return plan;
}

bool SqlRunner::confirmDangerous(const SqlShape &shape,
                                 const QString &text,
                                 const SqlDialect &dialect,
                                 const Options &options)
{
    // The order matters: the question is reached only for a dangerous statement with the option
    // on, so other statements neither ask nor count as refused.
    return !IsDangerousSQL(shape) || !options.confirmDanger
           || ask(DangerQuestion(text, dialect), true);
}

std::optional<SqlRunner::Plan>
SqlRunner::planExecEach(const QString &wholeText, const Options &options, const SqlDialect &dialect)
{
    Plan plan{splitStatements(wholeText, effectiveDelimiter(options), dialect), options, 0, 1};
    if (plan.statements.empty())
        return std::nullopt;
    if (plan.statements.size() == 1) {
        const QString &only = plan.statements.front().text;
        if (!confirmDangerous(shapeOf(only, dialect), only, dialect, options))
            return std::nullopt;
    } else if (!confirmScript(plan, dialect)) {
        return std::nullopt;
    }
    return plan;
}

void SqlRunner::Execute(const QString &text,
                        const Options &options,
                        qsizetype offset,
                        int firstLine)
{
    // The connection comes first, because the dialect used to split and judge the text is read
    // from it.
    if (!connected())
        return;
    if (m_hooks.clearStatus)
        m_hooks.clearStatus();
    if (const auto plan = planExecute(text, options, dialectOf(m_connection), offset, firstLine))
        run(*plan);
}

void SqlRunner::ExecEach(const QString &wholeText, const Options &options)
{
    // Tested before connecting, so that an empty script does not open a connection.
    if (wholeText.isEmpty())
        return;
    if (!connected())
        return;
    if (const auto plan = planExecEach(wholeText, options, dialectOf(m_connection)))
        run(*plan);
}

// Asks one question for the whole script instead of one for each statement; without dangers, or
// with the option off, it agrees without asking.
bool SqlRunner::confirmScript(const Plan &plan, const SqlDialect &dialect)
{
    if (!plan.options.confirmDanger)
        return true;
    QStringList dangers;
    int count = 0;
    for (const SqlStatement &s : plan.statements) {
        if (!IsDangerousSQL(shapeOf(s.text, dialect)))
            continue;
        // All dangers are counted but only the first ones listed: with 13, ten lines are followed
        // by "... and 3 more".
        if (++count <= kListedDangers)
            dangers << QStringLiteral("Line %1: %2")
                           .arg(plan.firstLine + s.line - 1)
                           .arg(firstLineOf(s.text));
    }
    if (count > kListedDangers)
        dangers << QStringLiteral("... and %1 more").arg(count - kListedDangers);
    return count == 0
           || ask(QStringLiteral("This script holds %1 \"DELETE\", \"DROP\" or \"ALTER\" "
                                 "command(s)! Execute the script?\n\n%2")
                      .arg(count)
                      .arg(dangers.join(u'\n')),
                  true);
}

QString SqlRunner::lostMessage(bool transaction)
{
    return transaction ? QStringLiteral("The connection was lost; the open transaction was "
                                        "rolled back by the server")
                       : QStringLiteral("The connection was lost");
}

// Makes the outcome of a statement that is held back. It counts as a run and an error and is
// recorded with -1 rows, just like one that failed on the server.
SqlRunner::Outcome SqlRunner::unsent(const QString &cmd, const QString &error)
{
    Outcome outcome;
    outcome.sql = cmd;
    GetStatementKind(cmd, shapeOf(cmd, dialectOf(m_connection)), outcome.kind);
    outcome.error = error;
    ++m_runs;
    ++m_errors;
    if (m_hooks.record)
        m_hooks.record(cmd, m_clock(), -1, error);
    return outcome;
}

// Expects a plan whose questions are already answered. A failed statement does not end the run;
// the next one is still sent unless the session was lost. The stop flag is read between
// statements, and the finished hook then gets the outcomes collected so far.
void SqlRunner::run(const Plan &plan, const std::atomic<bool> *stop)
{
    std::vector<Outcome> outcomes;
    outcomes.reserve(plan.statements.size());
    // A session lost in this run: nothing more is sent on it, and none is opened instead.
    std::optional<QString> lost;
    // A transaction lost by the run before: its COMMIT would succeed on the new session.
    bool earlierLost = m_transactionLost;
    for (const SqlStatement &s : plan.statements) {
        if (stop && stop->load())
            break;
        Outcome o;
        const SqlShape shape = shapeOf(s.text, dialectOf(m_connection));
        // The remaining statements are not sent but still get an outcome, so each shows why it did
        // not run.
        if (lost) {
            o = unsent(s.text, *lost);
        } else if (earlierLost && TransactionControl::commits(shape)) {
            o = unsent(s.text, lostMessage(true));
        } else {
            // A new transaction makes its own COMMIT meaningful again: after a loss, a lone COMMIT
            // is held back, while BEGIN, INSERT, COMMIT are all sent.
            if (TransactionControl::begins(shape))
                earlierLost = false;
            // Asked before the statement is sent, because after a loss the session can no longer
            // tell.
            const std::optional<bool> inTransaction
                = m_hooks.transactionOpen ? m_hooks.transactionOpen() : std::nullopt;
            o = RunSQL(
                s.text, plan.options, plan.parameters.get(), s.hasCopyData ? &s.copyData : nullptr);
            if (!o.error.isEmpty() && m_hooks.sessionLost && m_hooks.sessionLost()) {
                // When it is unknown whether a transaction was open, one is assumed, so that a
                // following COMMIT is held back rather than reported as done.
                const bool transaction = inTransaction.value_or(true);
                lost = lostMessage(transaction);
                o.error += QLatin1Char('\n') + *lost;
                m_transactionLost = transaction;
            }
        }
        o.start = plan.offset + s.start;
        o.end = plan.offset + s.end;
        o.line = plan.firstLine + s.line - 1;
        outcomes.push_back(std::move(o));
    }
    // The memory of a lost transaction reaches only into the next run; a run that loses no session
    // clears it.
    if (!lost)
        m_transactionLost = false;
    if (m_hooks.finished)
        m_hooks.finished(outcomes);
}

qint64 SqlRunner::ExecQuery(const QString &sql)
{
    DbQuery query(m_connection, sql);
    return query.execute();
}

// The callback returns true when it has filled the rows, false when there is only a count. The
// count starts at -1, which stays when the callback sets none.
void SqlRunner::runShowing(Outcome &outcome,
                           const std::function<bool(ResultStore &, qint64 &)> &statement)
{
    ResultStore rows;
    qint64 affected = -1;
    if (statement(rows, affected)) {
        // Read before the rows are moved into the hook.
        outcome.rows = rows.rowCount();
        outcome.rowsReturned = true;
        if (m_hooks.showRows)
            m_hooks.showRows(outcome.sql, std::move(rows));
    } else {
        outcome.rows = affected;
    }
}

// Runs one statement and turns exceptions into the outcome's error text, so that run can go on.
// The order of the branches matters: COPY comes first, and bound parameters come before SELECT, so
// a SELECT with parameters is run bound and not passed to openResult.
SqlRunner::Outcome SqlRunner::RunSQL(const QString &cmd,
                                     const Options &options,
                                     const DbParameters *parameters,
                                     const QString *copyData)
{
    Outcome outcome;
    outcome.sql = cmd;
    const SqlDialect dialect = dialectOf(m_connection);
    const SqlShape shape = shapeOf(cmd, dialect);
    GetStatementKind(cmd, shape, outcome.kind);
    // The clock gives the time of day for the record; the duration comes from a separate timer,
    // which a change of the system clock does not disturb.
    const QDateTime start = m_clock();
    QElapsedTimer timer;
    timer.start();
    try {
        // With the QPSQL driver every COPY goes this way, with other drivers only one that reaches
        // the client.
        if (shape.first == QLatin1String("COPY")
            && (m_connection.driverName() == QLatin1String("QPSQL")
                || PgCopy::reachesClient(shape))) {
            // COPY never goes through the data-access layer, which cannot serve its protocol.
            runShowing(outcome, [&](ResultStore &rows, qint64 &affected) {
                return PgCopy::run(m_connection, cmd, copyData, rows, affected);
            });
        } else if (parameters && QueryParams::takesParameters(cmd, dialect)) {
            // Values are bound, never written into the statement.
            runShowing(outcome, [&](ResultStore &rows, qint64 &affected) {
                return QueryParams::runBound(
                    m_connection, cmd, *parameters, rows, affected, dialect);
            });
        } else if (IsSelectStatement(shape)) {
            // Unlike the other hooks this one is required, as there is nowhere else to put the
            // rows; the exception is caught below and becomes the statement's error.
            if (!m_hooks.openResult)
                throw AppError(QStringLiteral("No result window can be opened here"));
            outcome.rows = m_hooks.openResult(cmd);
            outcome.rowsReturned = true;
        } else if (IsInsertStatement(shape) || IsDeleteStatement(shape)
                   || IsUpdateStatement(shape)) {
            outcome.rows = ExecQuery(cmd);
            if (!options.quietSuccess && m_hooks.information)
                m_hooks.information(QStringLiteral("Success!"));
        } else if (IsDDLStatement(shape) || IsExecStatement(shape)) {
            DbCommand command(m_connection);
            command.execute(cmd);
        } else {
            // Any other statement (BEGIN, SET, PRAGMA with a value, CALL, ...) runs as a
            // command; rows it returns are shown.
            runShowing(outcome, [&](ResultStore &rows, qint64 &) {
                qint64 notCounted = -1; // a command's count is not reported
                return RunStatement(m_connection, cmd, rows, notCounted);
            });
        }
    } catch (const AppError &e) {
        outcome.error = e.message();
    } catch (const std::exception &e) {
        outcome.error = QString::fromLocal8Bit(e.what());
    }
    // Taken after the catch blocks, so a failed statement has its duration too.
    outcome.elapsedMs = timer.elapsed();
    ++m_runs;
    if (!outcome.error.isEmpty()) {
        ++m_errors;
        // An exception can come after the count was set, for example from the showRows hook, so
        // both row fields are reset for any error.
        outcome.rows = -1;
        outcome.rowsReturned = false;
    }
    if (m_hooks.record)
        m_hooks.record(cmd, start, outcome.error.isEmpty() ? outcome.rows : -1, outcome.error);
    return outcome;
}
