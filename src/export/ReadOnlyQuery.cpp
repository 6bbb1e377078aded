/*
 * Keeps an export's query from changing data: the constructor refuses a statement by its shape and
 * then puts an open connection into the read-only state its driver offers, and the destructor
 * takes that state back. The two flags record what was set here, so only that is undone. The
 * object must live as long as the query's rows are read, and the connection must outlive the
 * object, which holds a reference to it.
 */
#include "export/ReadOnlyQuery.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "sql/ExecWorker.h"
#include "sql/SqlRunner.h"
#include "sql/StatementKind.h"
#include "support/Errors.h"

void ReadOnlyQuery::refuseDataChange(const DbConnection &connection, const QString &sql)
{
    const SqlShape shape = shapeOf(sql, SqlRunner::dialectOf(connection));
    // Comes before the general test so that the message can name the change that was found.
    const QString change = HiddenDataChange(shape);
    if (!change.isEmpty())
        throw AppError(QStringLiteral("Export never changes the database, and this query does "
                                      "(%1 inside it): it was not run")
                           .arg(change));
    if (!IsSelectStatement(shape))
        throw AppError(QStringLiteral("Export runs only a query (SELECT, WITH ... SELECT, "
                                      "VALUES, SHOW ...): the statement was not run"));
}

ReadOnlyQuery::ReadOnlyQuery(DbConnection &connection, const QString &sql)
    : m_connection(connection)
{
    refuseDataChange(connection, sql);
    // A closed connection gets the refusal alone; opening it later does not add the read-only
    // state.
    if (!connection.isOpen())
        return;
    const QString driver = connection.driverName();
    if (driver == QLatin1String("QSQLITE")) {
        DbQuery state(connection, QStringLiteral("pragma query_only"));
        state.open();
        if (state.value(0).toInt() == 0) {
            connection.execute(QStringLiteral("pragma query_only = 1"));
            m_queryOnly = true;
        }
        return;
    }
    const bool transactional = driver == QLatin1String("QPSQL") || driver == QLatin1String("QMYSQL")
                               || driver == QLatin1String("QMARIADB");
    // Inside a transaction the user opened, the refusal above is the guard.
    if (!transactional || ExecWorker::transactionOpen(connection))
        return;
    if (driver == QLatin1String("QPSQL")) {
        connection.execute(QStringLiteral("begin"));
        m_transaction = true;
        // PostgreSQL applies this to the current transaction, so it has to follow begin.
        connection.execute(QStringLiteral("set transaction read only"));
    } else {
        // MySQL and MariaDB: the setting holds for the next transaction.
        connection.execute(QStringLiteral("set transaction read only"));
        connection.execute(QStringLiteral("start transaction"));
        m_transaction = true;
    }
}

ReadOnlyQuery::~ReadOnlyQuery()
{
    // An exception that left a destructor would end the program.
    try {
        if (m_transaction && m_connection.isOpen())
            m_connection.execute(QStringLiteral("rollback"));
        if (m_queryOnly && m_connection.isOpen())
            m_connection.execute(QStringLiteral("pragma query_only = 0"));
    } catch (const AppError &) {
        // The connection is gone or broken; it has nothing left to restore.
    }
}
