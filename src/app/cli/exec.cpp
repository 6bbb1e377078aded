/*
 * Runs a SQL script and prints each statement's history entry, followed by its rows. SqlRunner
 * plans and runs the statements and reports through hooks that share local state here: the rows
 * waiting to be printed, a refused flag and a stop flag. The plan comes first, because the check
 * for transaction control needs its statements and has to pass before anything runs. With
 * --transaction one transaction is opened around the run and ended after it. The exit status joins
 * the runner's counts with the refused flag.
 */
#include "Common.h"
#include "Printer.h"

#include "connections/ConnectionString.h"
#include "connections/Database.h"
#include "connections/NewDatabase.h"
#include "connections/ProfileStore.h"
#include "export/AutoExcel.h"
#include "export/CsvFile.h"
#include "export/ExportFormats.h"
#include "export/ImportCore.h"
#include "export/ReadOnlyQuery.h"
#include "sql/ExecWorker.h"
#include "sql/History.h"
#include "sql/ResultLoader.h"
#include "sql/SqlRunner.h"
#include "sql/SqlScanner.h"
#include "sql/StatementKind.h"
#include "sql/TransactionControl.h"
#include "sql/UnitTests.h"
#include "support/AtomicFile.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Paths.h"
#include "support/Secrets.h"
#include "support/UserStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace cli;

namespace {

int execCommand(Arguments &args, const Paths &paths)
{
    const ExecRequest request = parseExec(args);
    const auto world = openWorld(paths);

    const QString connectionString = connectionFor(request, *world);
    const QString text = readText(request.input, request.replaceInvalid);
    DbConnection connection(connectionString);
    openConnection(connection, request.create);

    Printer printer;
    // Rows of the statement in progress. openResult or showRows fills it, and record prints and
    // empties it.
    std::optional<ResultStore> pending;
    HistoryModel history;
    // Covers failures that the runner's own counts may not show: an error box, or a commit that
    // failed.
    bool refused = false;

    SqlRunner::Hooks hooks;
    hooks.connect = [] {
        return false;
    };
    hooks.errorBox = [&](const QString &t) {
        message(t);
        refused = true;
    };
    // Nobody is asked: the answer is whether --yes was given, and the question is printed with
    // that answer so the output shows why a statement ran or not.
    hooks.askYesNo = [&](const QString &t, bool) {
        message(
            t + (request.yes ? QStringLiteral(" Yes") : QStringLiteral(" No (--yes answers Yes)")));
        return request.yes;
    };
    hooks.information = [](const QString &t) {
        message(t);
    };
    hooks.openResult = [&](const QString &sql) {
        // The old rows go before the new query loads, so a load that throws leaves nothing stale
        // for record to print.
        pending.reset();
        pending = LoadResult(connection, sql);
        return pending->rowCount();
    };
    hooks.showRows = [&](const QString &, ResultStore rows) {
        pending = std::move(rows);
    };
    // A session the server ended is not replaced: the statements left fail.
    hooks.sessionLost = [&] {
        return ExecWorker::connectionLost(connection);
    };
    hooks.transactionOpen = [&] {
        return ExecWorker::knownTransactionState(connection);
    };
    // Handed to the runner for the whole run. Only record sets it, and only under --transaction;
    // without that option a failed statement does not raise it.
    std::atomic<bool> stop{false};
    hooks.record
        = [&](const QString &sql, const QDateTime &start, qint64 rows, const QString &error) {
              if (!error.isEmpty() && request.transaction)
                  stop.store(true);
              // The history model serves only to build the entry. The entry has to be printed
              // before clear() empties the model, which keeps it from growing over a long script.
              const int row = history.AddToHistory(sql, start, rows, error);
              printer.entry(history.entry(row));
              history.clear();
              // Rows follow their entry, and only when the statement succeeded.
              if (pending && error.isEmpty())
                  printer.rows(*pending);
              // Emptied even after an error, or the next statement that returns no rows would
              // print these.
              pending.reset();
          };

    SqlRunner::Options options;
    options.delimiter = request.delimiter;
    options.confirmDanger = world->cfg.GetBool(QStringLiteral("WarningCode"), true);
    options.quietSuccess = world->cfg.GetBool(QStringLiteral("AfterSuccess"), true);

    SqlRunner runner(connection, hooks);
    // Planning and the transaction check below use the same dialect, so both read the statement
    // text by the same rules.
    const SqlDialect dialect = SqlRunner::dialectOf(connection);
    const auto plan = request.each ? runner.planExecEach(text, options, dialect)
                                   : runner.planExecute(text, options, dialect);
    if (plan && request.transaction) {
        // The script and --transaction cannot both decide where the transaction ends.
        for (const SqlStatement &s : plan->statements) {
            // This runs before the transaction is begun, so a script refused here has changed
            // nothing. The message quotes only the first line of the statement.
            if (TransactionControl::controls(shapeOf(s.text, dialect)))
                throw setupError(
                    QStringLiteral("--transaction cannot run a script that holds its own "
                                   "BEGIN, COMMIT, ROLLBACK, SAVEPOINT or END (line %1: %2); "
                                   "nothing was run")
                        .arg(s.line)
                        .arg(s.text.section(QLatin1Char('\n'), 0, 0)));
        }
    }
    if (plan) {
        if (request.transaction && !connection.database().transaction())
            throw setupError(QStringLiteral("Cannot begin a transaction: %1")
                                 .arg(sqlErrorText(connection.database().lastError())));
        runner.run(*plan, &stop);
        if (request.transaction) {
            // A QSqlDatabase copy is a handle to the same connection, so ending the transaction
            // through db ends the one begun above.
            QSqlDatabase db = connection.database();
            if (runner.errorCount() > 0) {
                if (db.rollback())
                    message(QStringLiteral("A statement failed: the transaction was rolled back"));
                else
                    message(QStringLiteral("A statement failed and the transaction could not be "
                                           "rolled back: %1")
                                .arg(sqlErrorText(db.lastError())));
            } else if (!db.commit()) {
                message(QStringLiteral("The transaction could not be committed: %1")
                            .arg(sqlErrorText(db.lastError())));
                // A failed commit is not a statement error and leaves errorCount() at 0, so this
                // flag is what makes the exit status show it.
                refused = true;
            }
        }
    }
    printer.flush();
    if (runner.errorCount() > 0 || runner.refusedCount() > 0 || refused)
        return ExitFailed;
    return ExitOk;
}

const Registration registered0("exec", execCommand);

} // namespace
