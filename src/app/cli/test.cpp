/*
 * Runs the unit tests of one file against a database and reports them line by line, as a summary
 * and optionally as a JUnit file. The test file is loaded first, so a load error ends the command
 * before the store or a connection is opened. The connection is then opened through an ExecWorker,
 * and the tests use it inside runSync. The exit code comes from the results left in the tests.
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

int testCommand(Arguments &args, const Paths &paths)
{
    const CheckRequest request = parseCheck(args, QStringLiteral("test"));
    const UnitTests::LoadResult loaded = UnitTests::loadTestFile(request.exec.input);
    if (!loaded.error.isEmpty())
        throw setupError(loaded.error);
    const auto world = openWorld(paths);
    const QString connectionString = connectionFor(request.exec, *world);

    ExecWorker worker;
    openOnWorker(worker, connectionString);
    // A working copy, because runTest takes each test as mutable and the count below reads its
    // result field. One run is appended per test, so tests and runs match by index when the report
    // is built.
    QList<UnitTestCase> tests = loaded.tests;
    QList<UnitTestRun> runs;
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    worker.runSync([&](DbConnection &connection) {
        for (UnitTestCase &test : tests) {
            runs.append(UnitTests::runTest(connection, test));
            out << UnitTests::reportLine(test, runs.back()) << '\n';
            // Flushing shows each line as soon as its test ends, even when the output goes to a
            // pipe.
            out.flush();
        }
    });
    // Whatever differs from kSuccess counts as failed: with 5 tests and 2 such results the summary
    // says 3 passed, 2 failed.
    const auto failed = std::count_if(tests.cbegin(), tests.cend(), [](const UnitTestCase &t) {
        return t.result != QLatin1String(UnitTests::kSuccess);
    });
    message(QStringLiteral("%1 tests, %2 passed, %3 failed")
                .arg(tests.size())
                .arg(tests.size() - failed)
                .arg(failed));
    if (!request.junit.isEmpty()) {
        // A report that cannot be written becomes a setup error, which then replaces the pass or
        // fail exit code.
        try {
            writeFileAtomically(request.junit,
                                UnitTests::junitReport(
                                    QFileInfo(request.exec.input).completeBaseName(), tests, runs));
        } catch (const AppError &e) {
            throw setupError(e.message());
        }
    }
    return failed > 0 ? ExitFailed : ExitOk;
}

const Registration registered0("test", testCommand);

} // namespace
