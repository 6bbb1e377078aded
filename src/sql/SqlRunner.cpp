#include "sql/SqlRunner.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "sql/SqlText.h"
#include "support/Errors.h"

SqlRunner::SqlRunner(DbConnection &connection, Hooks hooks, std::function<QDateTime()> clock)
    : m_connection(connection)
    , m_hooks(std::move(hooks))
    , m_clock(std::move(clock))
{}

bool SqlRunner::connected()
{
    if (m_connection.isOpen())
        return true;
    if (m_hooks.connect && m_hooks.connect())
        return m_connection.isOpen();
    return false;
}

void SqlRunner::Execute(const QString &text, const QString &wholeText, const Options &options)
{
    if (!connected())
        return;
    if (m_hooks.clearStatus)
        m_hooks.clearStatus();
    const QString sql = RemoveComments(text);
    if (IsEmptySQL(sql)) {
        if (m_hooks.errorBox)
            m_hooks.errorBox(QStringLiteral("Empty SQL command!"));
        return;
    }
    if (!IsKnownSQL(sql)
        && !(m_hooks.askYesNo
             && m_hooks.askYesNo(QStringLiteral("SQL command is not recognized ! Execute?"))))
        return;
    if (IsScript(sql, options.delimiter)) {
        ExecEach(wholeText, options);
        return;
    }
    if (IsDangerousSQL(sql) && options.confirmDanger
        && !(m_hooks.askYesNo
             && m_hooks.askYesNo(
                 QStringLiteral("This is \"DELETE\", \"DROP\" or \"ALTER\" command! Execute?"))))
        return;
    RunSQL(sql, options);
}

void SqlRunner::ExecEach(const QString &wholeText, const Options &options)
{
    if (wholeText.isEmpty())
        return;
    if (!connected())
        return;
    const QString delimiter = options.delimiter.isEmpty() ? QStringLiteral(";") : options.delimiter;
    const QStringList statements = SplitScript(wholeText, delimiter);
    for (const QString &statement : statements)
        RunSQL(RemoveBlockComments(statement), options);
}

qint64 SqlRunner::ExecQuery(const QString &sql)
{
    DbQuery query(m_connection, sql);
    return query.execute();
}

void SqlRunner::RunSQL(const QString &cmd, const Options &options)
{
    qint64 rows = -1;
    const QDateTime start = m_clock();
    QString error;
    try {
        if (IsSelectStatement(cmd)) {
            if (!m_hooks.openResult)
                throw AppError(QStringLiteral("No result window can be opened here"));
            rows = m_hooks.openResult(cmd);
        } else if (IsInsertStatement(cmd) || IsDeleteStatement(cmd) || IsUpdateStatement(cmd)) {
            rows = ExecQuery(cmd);
            if (!options.quietSuccess && m_hooks.information)
                m_hooks.information(QStringLiteral("Success!"));
        } else if (IsDDLStatement(cmd) || IsExecStatement(cmd)) {
            DbCommand command(m_connection);
            command.execute(cmd);
        }
    } catch (const AppError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    ++m_runs;
    if (!error.isEmpty())
        ++m_errors;
    if (m_hooks.record)
        m_hooks.record(cmd, start, rows, error);
}
