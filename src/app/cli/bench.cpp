/*
 * Times a SQL script by running it a requested number of times over one connection and prints the
 * figures as tab-separated lines. The command function resolves the connection string, reads the
 * script and opens the connection on a worker before the first run. The runs then happen inside
 * the worker, and their result comes back here for either a failure message or the report.
 */
#include "Common.h"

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

int benchCommand(Arguments &args, const Paths &paths)
{
    const CheckRequest request = parseCheck(args, QStringLiteral("bench"));
    const auto world = openWorld(paths);
    const QString connectionString = connectionFor(request.exec, *world);
    const QString script = readText(request.exec.input, request.exec.replaceInvalid);

    ExecWorker worker;
    openOnWorker(worker, connectionString);
    UnitTests::BenchResult result;
    // The lambda fills result by reference, so reading it below relies on runSync returning only
    // after the job has finished.
    worker.runSync([&](DbConnection &connection) {
        result = UnitTests::runScript(connection, script, request.runs);
    });
    if (!result.error.isEmpty()) {
        // cycles counts the finished runs, so the failing one is the next: with 3 finished of 10,
        // the text says run 4 of 10.
        message(QStringLiteral("Run %1 of %2 failed: %3")
                    .arg(result.cycles + 1)
                    .arg(request.runs)
                    .arg(result.error));
        return ExitFailed;
    }
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    // qMax keeps the divisor at 1 or more when no run was counted, and the casts keep the
    // fraction: 10 ms over 4 runs prints 2.500.
    out << "runs\t" << result.cycles << '\n'
        << "total\t" << result.elapsedMs << " ms\t" << UnitTests::batchTime(result.elapsedMs)
        << '\n'
        << "per run\t"
        << QString::number(double(result.elapsedMs) / double(qMax(1, result.cycles)), 'f', 3)
        << " ms\n"
        << "runs per second\t"
        << QString::number(UnitTests::runsPerSecond(result.cycles, result.elapsedMs), 'f', 2)
        << '\n'
        << "result\t" << result.lastRows << '\n';
    return ExitOk;
}

const Registration registered0("bench", benchCommand);

} // namespace
