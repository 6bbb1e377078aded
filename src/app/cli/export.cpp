/*
 * Writes the rows of a single query to standard output or to a file. The input is split into
 * statements and goes further only if it holds exactly one and that one is a query. The command
 * line's export options are then completed with the query, the driver and the literal style of the
 * open connection, which is why the connection comes first. Standard output is fed straight from a
 * cursor, while a file goes through exportQuery with progress reports.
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

int exportCommand(Arguments &args, const Paths &paths)
{
    ExportRequest exporting;
    // One parser fills both structures: the connection and input settings are returned, and the
    // export settings go through the pointer.
    const ExecRequest request = parseExec(args, &exporting);
    const auto world = openWorld(paths);
    const QString connectionString = connectionFor(request, *world);
    // Here "--query" stands in the input field as a marker that the text came from the option, so
    // no file of that name is read.
    const QString text = request.input == QLatin1String("--query")
                             ? exporting.query
                             : readText(request.input, request.replaceInvalid);

    // One query, and only a query: exporting never changes the database.
    DbConnection connection(connectionString);
    openConnection(connection);
    const SqlDialect dialect = SqlRunner::dialectOf(connection);
    const std::vector<SqlStatement> statements = splitStatements(text, u";", dialect);
    // The size is tested first because front() on an empty vector is undefined. "SELECT 1; SELECT
    // 2" is refused with a count of 2, and empty text with 0.
    if (statements.size() != 1 || !IsSelectStatement(shapeOf(statements.front().text, dialect))) {
        message(QStringLiteral("export needs exactly one query (SELECT, WITH ... SELECT, VALUES, "
                               "SHOW ...); the input holds %1 statement(s)")
                    .arg(statements.size()));
        return ExitFailed;
    }
    const QString query = statements.front().text;

    // The rows are written as they are read, so memory stays flat whatever the row count.
    Export::Options options = exporting.options;
    options.query = query;
    options.driver = connection.database().driver();
    options.literals = Export::SqlLiteralStyle::forDriver(connection.driverName());
    if (exporting.output.isEmpty()) {
        // The same bytes to standard output.
        QFile out;
        // A QFile opened on a FILE pointer does not close that stream when it goes away, so stdout
        // stays usable.
        if (!out.open(stdout, QIODevice::WriteOnly)) {
            message(QStringLiteral("Cannot write to standard output"));
            return ExitFailed;
        }
        try {
            // Declared before the cursor and so destroyed after it: the guard covers the whole
            // life of the cursor.
            const ReadOnlyQuery readOnly(connection, query);
            ResultCursor cursor(connection, query);
            Export::CursorRows rows(cursor);
            Export::writeTo(out, rows, options);
        } catch (const AppError &e) {
            // Rows already written are pushed out before the message. The file object stands
            // outside the try block so that it can still be flushed here.
            out.flush();
            message(e.message());
            return ExitFailed;
        }
        return ExitOk;
    }
    options.target = QFileInfo(exporting.output).absoluteFilePath();
    ExportControl control;
    // The carriage return lets each report overwrite the last on one terminal line. This is why
    // both outcomes below print a line break before their message.
    control.progress = [](qint64 done) {
        err() << QStringLiteral("Exported %1 rows").arg(done) << '\r';
        err().flush();
    };
    try {
        const Export::Result result = Export::exportQuery(connection, query, options, control);
        err() << '\n';
        if (!result.message.isEmpty())
            message(result.message);
        // Blob output makes one file per row, so it is reported by its files; the other formats
        // are reported by their row count.
        if (options.format == Export::Format::Blob)
            message(result.files.isEmpty() ? QStringLiteral("No file was written")
                                           : QStringLiteral("%1 files written: %2")
                                                 .arg(result.files.size())
                                                 .arg(result.files.join(QStringLiteral(", "))));
        else
            message(QStringLiteral("%1 rows written to %2")
                        .arg(result.rows)
                        .arg(result.files.isEmpty() ? options.target
                                                    : result.files.join(QStringLiteral(", "))));
        // An export can end without an exception and still carry a non-zero code, which counts as
        // a failure.
        return result.lastCode == 0 ? ExitOk : ExitFailed;
    } catch (const AppError &e) {
        err() << '\n';
        message(e.message());
        return ExitFailed;
    }
}

const Registration registered0("export", exportCommand);

} // namespace
