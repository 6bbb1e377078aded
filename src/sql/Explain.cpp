/*
 * Turns one SQL statement into a QueryPlan on SQLite, PostgreSQL, MariaDB or MySQL, either as the
 * database's estimate or with actual figures. run() is the entry: it finds the database kind, lets
 * check() refuse what cannot be explained, and hands the statement to readPlan(), which sends that
 * database's own form of EXPLAIN and passes the answer to PlanReaders. With analyze the statement
 * really runs, so run() first opens a transaction, or a savepoint in the one already open, and
 * undoes it on success and on failure alike. The connection must be used on its worker's thread
 * from start to end.
 */
#include "sql/Explain.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "plan/PlanReaders.h"
#include "sql/ExecWorker.h"
#include "sql/SqlRunner.h"
#include "sql/StatementKind.h"
#include "sql/TransactionControl.h"
#include "support/Errors.h"
#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace Explain {
namespace {

// One fixed name is enough: run() releases the savepoint after rolling back to it, so the next
// analyze in the same transaction can set it anew.
const QString kSavepoint = QStringLiteral("dbe_explain");

// The first statement of the text as the splitter gives it, or an empty string when there is none.
// run() calls it after check() has refused texts with several statements, so nothing is dropped
// there.
QString single(const QString &statement, const SqlDialect &dialect)
{
    const auto statements = splitStatements(statement, u";", dialect);
    if (statements.empty())
        return QString();
    return statements.front().text;
}

// Every table a MariaDB or MySQL plan reads or writes.
void planTables(const QueryPlan &plan, QSet<QString> &tables)
{
    for (const PlanNode &n : plan.nodes) {
        // MySQL and MariaDB give work tables names such as <derived2> or <union1,2>; these are no
        // tables of a schema and are left out. Names go in as lower case because the caller
        // compares them that way.
        if (!n.object.isEmpty() && !n.object.startsWith(QLatin1Char('<')))
            tables.insert(n.object.toLower());
    }
}

// The names a statement may mean tables by: its words and quoted names, in lower case.
QSet<QString> statementNames(const QString &statement, const SqlDialect &dialect)
{
    // Collects too much on purpose: keywords, columns and aliases get in as well, and do no harm
    // unless a non-transactional table bears the same name.
    QSet<QString> names;
    SqlScanner scanner(statement, {}, dialect);
    for (auto t = scanner.next(); t != SqlScanner::Token::End; t = scanner.next()) {
        // The quote marks are cut off at both ends: `Orders` has 8 characters, so 6 are taken from
        // offset 1 and "orders" is stored. An empty quoted name is just its two marks and is
        // skipped by the size test.
        if (t == SqlScanner::Token::Word)
            names.insert(scanner.text().toString().toLower());
        else if (t == SqlScanner::Token::QuotedName && scanner.text().size() > 2)
            names.insert(scanner.text().sliced(1, scanner.text().size() - 2).toString().toLower());
    }
    return names;
}

// Refuses analyze of a data change on MySQL/MariaDB tables whose engine cannot roll back:
// the tables of its plan and every name in its text that is such a table.
void refuseNonTransactional(DbConnection &connection,
                            const QString &statement,
                            const SqlDialect &dialect)
{
    // Plain EXPLAIN does not run the statement, so asking for the plan here changes nothing yet.
    DbQuery explain(connection, QStringLiteral("EXPLAIN FORMAT=JSON ") + statement);
    explain.open();
    const QueryPlan plan
        = PlanReaders::readMySql(explain.value(0).toString(), QueryPlan::Source::MariaDB);
    explain.close();
    // The plan alone would not do, since it shows a table under its alias: for "UPDATE orders o
    // ..." it says "o", while the words of the text also give "orders".
    QSet<QString> tables = statementNames(statement, dialect);
    planTables(plan, tables);
    // Lists the tables whose engine reports no transactions, MyISAM for example. Views have a null
    // ENGINE and drop out at the join. The schema is not compared later, so a table of the same
    // name in another database also leads to a refusal: the check errs towards not running the
    // statement.
    DbQuery engines(connection,
                    QStringLiteral("SELECT t.TABLE_NAME, t.ENGINE FROM information_schema.TABLES t "
                                   "JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
                                   "WHERE e.TRANSACTIONS <> 'YES' AND t.TABLE_SCHEMA NOT IN "
                                   "('mysql', 'information_schema', 'performance_schema', 'sys')"));
    engines.setForwardOnly(true);
    engines.open();
    for (; !engines.eof(); engines.next()) {
        const QString table = engines.value(0).toString();
        if (tables.contains(table.toLower()))
            throw DatabaseError(
                QStringLiteral("The table %1 uses the %2 engine, which cannot roll changes back: "
                               "Explain analyze would keep what the statement changes.")
                    .arg(table, engines.value(1).toString()));
    }
}

// Runs `sql` and joins the first column of its rows, without separators, into one text for the
// plan readers. No rows give an empty string.
QString planText(DbConnection &connection, const QString &sql)
{
    DbQuery query(connection, sql);
    query.setForwardOnly(true);
    query.open();
    QString text;
    // One row of one column as a rule; a driver that splits a long text gives more rows.
    for (; !query.eof(); query.next())
        text += query.value(0).toString();
    return text;
}

// Sends the statement in the form its database wants and reads the answer into a plan. With
// `analyze` the statement is executed with all its effects, and nothing here undoes them: the
// caller must have opened a transaction or savepoint before and must roll it back after, also when
// this throws.
QueryPlan
readPlan(DbConnection &connection, QueryPlan::Source source, const QString &statement, bool analyze)
{
    switch (source) {
    case QueryPlan::Source::PostgreSQL:
        // The options are spliced into the brackets: analyze gives "EXPLAIN (FORMAT JSON, ANALYZE,
        // BUFFERS) SELECT ...", otherwise "EXPLAIN (FORMAT JSON) SELECT ...".
        return PlanReaders::readPostgres(
            planText(connection,
                     QStringLiteral("EXPLAIN (FORMAT JSON%1) ")
                             .arg(analyze ? QStringLiteral(", ANALYZE, BUFFERS") : QString())
                         + statement));
    case QueryPlan::Source::MariaDB:
        // MariaDB has a statement of its own for actual figures, ANALYZE FORMAT=JSON, which
        // answers in JSON as EXPLAIN does, so one reader serves both cases.
        return PlanReaders::readMySql(planText(connection,
                                               (analyze ? QStringLiteral("ANALYZE FORMAT=JSON ")
                                                        : QStringLiteral("EXPLAIN FORMAT=JSON "))
                                                   + statement),
                                      source);
    case QueryPlan::Source::MySQL: {
        if (!analyze)
            return PlanReaders::readMySql(
                planText(connection, QStringLiteral("EXPLAIN FORMAT=JSON ") + statement), source);
        // MySQL reads the actual figures in its tree text only.
        QueryPlan plan = PlanReaders::read(
            QueryPlan::Source::Unknown,
            planText(connection, QStringLiteral("EXPLAIN ANALYZE ") + statement));
        // The reader was called with Unknown, so the real source and the analyzed mark are set by
        // hand, and the note tells the user why no steps are drawn.
        plan.source = source;
        plan.analyzed = true;
        plan.note = QStringLiteral("MySQL gives the actual figures as text only: the plan is "
                                   "shown as it came.");
        return plan;
    }
    case QueryPlan::Source::SQLite: {
        DbQuery query(connection, QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
        query.setForwardOnly(true);
        query.open();
        std::vector<PlanReaders::SqliteRow> rows;
        // SQLite answers with id, parent, an unused column and the detail text, hence the jump
        // from column 1 to column 3.
        for (; !query.eof(); query.next())
            rows.push_back(
                {query.value(0).toInt(), query.value(1).toInt(), query.value(3).toString()});
        QueryPlan plan = PlanReaders::readSqlite(rows);
        if (!analyze)
            return plan;
        // SQLite reports no figures per step: the statement runs once for its rows and time,
        // which belong to the plan as a whole.
        QElapsedTimer timer;
        // Started after the plan has been read, so the time covers only preparing, running and
        // fetching the statement itself.
        timer.start();
        QSqlQuery run(connection.database());
        run.setForwardOnly(true);
        if (!run.exec(statement))
            throw DatabaseError(sqlErrorText(run.lastError()));
        qint64 count = 0;
        // SQLite computes rows while they are stepped through, so a query has to be read to its
        // end to get both the full count and the full time. A data change returns no rows; its
        // affected rows are counted instead.
        if (run.isSelect()) {
            while (run.next())
                ++count;
        } else {
            count = run.numRowsAffected();
        }
        // Ends the statement now, so that no cursor is still open when run() rolls back.
        run.finish();
        // The first node stands for the whole plan and carries the totals, with one loop.
        // Nanoseconds become milliseconds: 2,500,000 ns / 1e6 = 2.5 ms.
        plan.nodes.front().actualRows = double(count);
        plan.nodes.front().loops = 1;
        plan.executionMs = double(timer.nsecsElapsed()) / 1e6;
        plan.nodes.front().inclusiveMs = plan.executionMs;
        plan.analyzed = true;
        plan.finish();
        return plan;
    }
    case QueryPlan::Source::Unknown:
        break;
    }
    // Reached for Unknown alone, as the other cases return; run() does not get this far with it
    // because check() refuses that source.
    throw DatabaseError(QStringLiteral("Explain is not available for this database."));
}

} // namespace

// SQLite and PostgreSQL are told by the Qt driver name. Both MySQL drivers can talk to either
// MySQL or MariaDB, so there the server's version text decides.
QueryPlan::Source sourceOf(DbConnection &connection)
{
    const QString driver = connection.driverName();
    if (driver == QLatin1String("QSQLITE"))
        return QueryPlan::Source::SQLite;
    if (driver == QLatin1String("QPSQL"))
        return QueryPlan::Source::PostgreSQL;
    if (driver == QLatin1String("QMYSQL") || driver == QLatin1String("QMARIADB")) {
        QString version = connection.serverVersion();
        if (version.isEmpty()) {
            // A failure of this query is swallowed: the version stays empty and the server is then
            // taken for MySQL.
            try {
                DbQuery v(connection, QStringLiteral("SELECT VERSION()"));
                v.open();
                version = v.value(0).toString();
            } catch (const AppError &) {
            }
        }
        return version.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive)
                   ? QueryPlan::Source::MariaDB
                   : QueryPlan::Source::MySQL;
    }
    return QueryPlan::Source::Unknown;
}

SqlStatement statementAt(const QString &text,
                         qsizetype caret,
                         const QString &delimiter,
                         const SqlDialect &dialect)
{
    const auto statements
        = splitStatements(text, delimiter.isEmpty() ? QStringLiteral(";") : delimiter, dialect);
    if (statements.empty())
        return {};
    // Starts with the first statement, so a caret in blank space or comments before it still finds
    // one.
    SqlStatement chosen = statements.front();
    for (const SqlStatement &s : statements) {
        // The last statement that starts at or before the caret wins. With statements starting at
        // 0 and 10, caret 7 gives the first and caret 10 the second; a caret past the end gives
        // the last.
        if (s.start > caret)
            break;
        chosen = s;
    }
    return chosen;
}

// Decides from the text alone, without touching the database. The first reason found is returned;
// the early refusals leave changesData false, so look at `refusal` first.
Check check(const QString &statement,
            QueryPlan::Source source,
            bool analyze,
            const SqlDialect &dialect)
{
    Check c;
    const auto statements = splitStatements(statement, u";", dialect);
    if (statements.empty()) {
        c.refusal = QStringLiteral("There is no statement to explain.");
        return c;
    }
    if (statements.size() > 1) {
        c.refusal = QStringLiteral("Explain takes one statement; the text holds %1. Place the "
                                   "caret in one statement or select it.")
                        .arg(statements.size());
        return c;
    }
    const SqlShape shape = shapeOf(statement, dialect);
    const QString first = shape.first;
    if (source == QueryPlan::Source::Unknown) {
        c.refusal = QStringLiteral("Explain is available for PostgreSQL, MariaDB, MySQL and "
                                   "SQLite connections.");
        return c;
    }
    // readPlan() puts its own EXPLAIN in front, which cannot be stacked on another one.
    if (first == QLatin1String("EXPLAIN")
        || (first == QLatin1String("ANALYZE") && source != QueryPlan::Source::PostgreSQL)) {
        c.refusal = QStringLiteral("The statement asks for a plan itself: run it with Execute.");
        return c;
    }
    // Beyond having no plan, a COMMIT run by analyze would end the very transaction that run()
    // counts on to undo the changes.
    if (TransactionControl::controls(shape)) {
        c.refusal = QStringLiteral("%1 steers the transaction; it has no plan.").arg(first);
        return c;
    }
    // Whatever is not plainly a select counts as a change, and so does a select in which
    // HiddenDataChange() finds something.
    c.changesData = !IsSelectStatement(shape) || !HiddenDataChange(shape).isEmpty();
    const bool createAs
        = first == QLatin1String("CREATE") && shape.hasWordAtTop(QLatin1String("AS"));
    switch (source) {
    case QueryPlan::Source::PostgreSQL:
        // CREATE TABLE t AS SELECT ... passes, since it contains a query to plan. CREATE TABLE t
        // (id int) lacks AS, and CREATE VIEW v AS ... has the word VIEW, so both are refused like
        // other DDL.
        if (IsDDLStatement(shape) && !(createAs && !shape.hasWordAtTop(QLatin1String("VIEW"))))
            c.refusal = QStringLiteral("PostgreSQL explains queries and data changes (SELECT, "
                                       "INSERT, UPDATE, DELETE, MERGE, VALUES, EXECUTE, CREATE "
                                       "TABLE ... AS), not %1 statements.")
                            .arg(first);
        break;
    case QueryPlan::Source::MariaDB:
    case QueryPlan::Source::MySQL:
        // DDL commits implicitly on these servers, which would also make the user's earlier
        // uncommitted work permanent. Plain explain refuses it too, with a different reason.
        if (IsDDLStatement(shape))
            c.refusal = analyze ? QStringLiteral("%1 commits at once on this database: Explain "
                                                 "analyze could not roll it back.")
                                      .arg(first)
                                : QStringLiteral("This database explains SELECT, INSERT, "
                                                 "REPLACE, UPDATE and DELETE statements, not %1.")
                                      .arg(first);
        break;
    case QueryPlan::Source::SQLite:
        // Other DDL is let through because SQLite can roll back a CREATE or DROP. Plain explain
        // accepts these three as well, as it does not run them.
        if (analyze
            && (first == QLatin1String("VACUUM") || first == QLatin1String("ATTACH")
                || first == QLatin1String("DETACH")))
            c.refusal = QStringLiteral("%1 cannot run inside a transaction: Explain analyze "
                                       "could not roll it back.")
                            .arg(first);
        break;
    case QueryPlan::Source::Unknown:
        break;
    }
    return c;
}

QueryPlan run(DbConnection &connection, const QString &statementText, bool analyze)
{
    if (!connection.isOpen())
        throw DatabaseError(QStringLiteral("Connect to database!"));
    const QueryPlan::Source source = sourceOf(connection);
    const SqlDialect dialect = SqlRunner::dialectOf(connection);
    // Must come before anything is sent for the statement: the rest relies on there being exactly
    // one, and on its not steering the transaction.
    const Check c = check(statementText, source, analyze, dialect);
    if (!c.refusal.isEmpty())
        throw DatabaseError(c.refusal);
    const QString statement = single(statementText, dialect);
    if (!analyze) {
        QueryPlan plan = readPlan(connection, source, statement, false);
        plan.statement = statement;
        return plan;
    }
    // Done before the transaction or savepoint is opened, so a refusal leaves nothing to undo.
    // Statements that change no data skip it, because they need no rollback.
    if (c.changesData
        && (source == QueryPlan::Source::MariaDB || source == QueryPlan::Source::MySQL))
        refuseNonTransactional(connection, statement, dialect);
    // The statement runs inside a transaction of its own, or a savepoint of the open one, and
    // whatever it did is rolled back.
    const bool open = ExecWorker::transactionOpen(connection);
    // With a transaction already open, a full rollback would throw away the user's earlier
    // uncommitted work; the savepoint limits the undo to this statement.
    if (open)
        connection.execute(QStringLiteral("SAVEPOINT ") + kSavepoint);
    else if (!connection.database().transaction())
        throw DatabaseError(QStringLiteral("No transaction could be begun, so Explain analyze "
                                           "did not run: ")
                            + sqlErrorText(connection.database().lastError()));
    QueryPlan plan;
    try {
        plan = readPlan(connection, source, statement, true);
    } catch (const AppError &e) {
        // Asked first, because on a dead connection no rollback can be sent; the server discards
        // the open transaction by itself. Closing keeps later work from using the dead connection.
        if (ExecWorker::connectionLost(connection)) {
            connection.close();
            throw DatabaseError(SqlRunner::lostMessage(true));
        }
        // An error while cleaning up is dropped, so that the rethrow below reports why the
        // statement failed and not a later consequence.
        try {
            if (open) {
                // On PostgreSQL a failed statement blocks the whole transaction until this
                // rollback; after it the user's transaction can go on.
                connection.execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
                // Rolling back to a savepoint keeps the savepoint itself, so it is released
                // separately.
                connection.execute(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
            } else
                connection.database().rollback();
        } catch (const AppError &) {
        }
        throw;
    }
    // Unlike in the handler above, a failed rollback is reported here and the plan is not
    // returned: the user must learn that changes may remain.
    if (open) {
        connection.execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
        connection.execute(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
    } else if (!connection.database().rollback()) {
        // Taken before connectionLost() uses the connection, so that the text is still the one of
        // the failed rollback.
        const QString why = sqlErrorText(connection.database().lastError());
        if (ExecWorker::connectionLost(connection)) {
            connection.close();
            throw DatabaseError(SqlRunner::lostMessage(true));
        }
        throw DatabaseError(QStringLiteral("The changes of Explain analyze could not be rolled "
                                           "back: ")
                            + why);
    }
    plan.statement = statement;
    return plan;
}

} // namespace Explain
