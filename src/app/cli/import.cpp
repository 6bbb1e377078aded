/*
 * Loads a delimited text file or a workbook into a table, or writes the matching INSERT script
 * instead. The arguments are checked first, then the connection is opened, because the options
 * need its driver and literal style even when only a script is written. Next the column names are
 * settled and turned into links from file columns to table columns. The import core does the
 * reading and inserting, and its summary decides the messages and the exit status.
 */
#include "Common.h"

#include "connections/Database.h"
#include "export/CsvFile.h"
#include "export/ExportFormats.h"
#include "export/ImportCore.h"
#include "export/ReadOnlyQuery.h"
#include "sql/ResultLoader.h"
#include "sql/SqlRunner.h"
#include "sql/UnitTests.h"
#include "support/Errors.h"
#include "support/Paths.h"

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

int importCommand(Arguments &args, const Paths &paths)
{
    ExecRequest request;
    QString table, format, separator = QStringLiteral(","), columns, script, file, encoding,
                           endSymbol;
    // hasColumns records that --columns was given, which puts it ahead of the header line and of
    // the table's own columns when the targets are chosen.
    bool header = false, stopOnError = false, hasColumns = false;
    while (!args.atEnd()) {
        const QString a = args.take();
        if (takeConnectionOption(a, args, request))
            continue;
        if (a == QLatin1String("--table")) {
            table = args.value(a);
        } else if (a == QLatin1String("--format")) {
            // Lower case here means "CSV" and "XLSX" are accepted too, and later tests need to
            // know one spelling only.
            format = args.value(a).toLower();
            if (format != QLatin1String("csv") && format != QLatin1String("xlsx"))
                throw UsageError{
                    QStringLiteral("unknown import format \"%1\" (csv or xlsx)").arg(format)};
        } else if (a == QLatin1String("--separator")) {
            separator = args.value(a);
            if (separator.isEmpty())
                throw UsageError{QStringLiteral("--separator needs a character")};
        } else if (a == QLatin1String("--encoding")) {
            encoding = args.value(a);
            // The name is tried out by building a decoder from it, so an unknown encoding fails
            // before the file or the database is touched.
            if (!QStringDecoder(encoding.toLatin1().constData()).isValid())
                throw UsageError{QStringLiteral("unknown encoding \"%1\"").arg(encoding)};
        } else if (a == QLatin1String("--end-symbol")) {
            endSymbol = args.value(a);
        } else if (a == QLatin1String("--header")) {
            header = true;
        } else if (a == QLatin1String("--columns")) {
            columns = args.value(a);
            hasColumns = true;
        } else if (a == QLatin1String("--script")) {
            script = args.value(a);
        } else if (a == QLatin1String("--stop-on-error")) {
            stopOnError = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("unknown option \"%1\"").arg(a)};
        } else if (!file.isEmpty()) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(a)};
        } else {
            // Only one file is taken. A lone "-" is treated as a file name here, not as standard
            // input.
            file = a;
        }
    }
    if (request.hasProfile == request.hasConnection)
        throw UsageError{
            QStringLiteral("import needs either --profile NAME or --connection STRING")};
    if (table.isEmpty())
        throw UsageError{QStringLiteral("import needs --table NAME")};
    if (file.isEmpty())
        throw UsageError{QStringLiteral("import needs the file to read")};
    if (request.askPassword && !request.passwordFile.isEmpty())
        throw UsageError{QStringLiteral("--password-file and --ask-password exclude each other")};
    // isFile() is also false for a directory, so that ends here as well, before a connection is
    // opened.
    if (!QFileInfo(file).isFile())
        throw setupError(QStringLiteral("File \"%1\" not found").arg(file));
    // Without --format the suffix decides, in any letter case: "Stock.XLSX" is read as a workbook,
    // and every other suffix, or none, as CSV.
    if (format.isEmpty())
        format = QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0
                     ? QStringLiteral("xlsx")
                     : QStringLiteral("csv");
    const bool workbook = format == QLatin1String("xlsx");

    const auto world = openWorld(paths);
    DbConnection connection(connectionFor(request, *world));
    openConnection(connection);

    Import::Options options;
    options.source = workbook ? Import::Options::Source::Workbook : Import::Options::Source::Csv;
    options.file = QFileInfo(file).absoluteFilePath();
    options.separator = separator;
    options.encoding = encoding;
    options.endSymbol = endSymbol;
    options.table = table;
    options.driver = connection.database().driver();
    options.literals = Export::SqlLiteralStyle::forDriver(connection.driverName());
    // The option and the setting are opposites: bad rows are skipped unless --stop-on-error was
    // given.
    options.skipBadRows = !stopOnError;
    // CSV lines and workbook rows count from 0 and 1.
    options.firstData = workbook ? (header ? 2 : 1) : (header ? 1 : 0);

    // The names in the file's first line or row, when it holds names.
    QStringList names;
    try {
        if (header && workbook) {
            // Workbook rows count from 1, so this is the top row, the one that firstData steps
            // over when there is a header.
            names = Import::workbookRow(options.file, 1);
        } else if (header) {
            QFile in(options.file);
            if (!in.open(QIODevice::ReadOnly))
                throw FileError::openFailed(options.file, in.errorString());
            // The header is read with the same separator, encoding and end symbol that the import
            // gets, so its names line up with the values below it. The settings have to be in
            // place before next() reads the line.
            DelimitedReader reader(in, separator);
            reader.setSourceName(options.file);
            reader.setEncoding(encoding);
            reader.setEndSymbol(endSymbol);
            reader.next(names);
        }
    } catch (const AppError &e) {
        message(e.message());
        return ExitFailed;
    }
    // Table columns in the order of the file's columns. --columns wins over the header, and the
    // header over the order of columns in the table.
    QStringList targets;
    if (hasColumns) {
        // Empty parts are kept on purpose for their position: "id,,name" leaves the file's second
        // column without a target and still ties "name" to the third.
        for (const QString &c : columns.split(QLatin1Char(',')))
            targets << c.trimmed();
    } else if (header) {
        targets = names;
    } else {
        // The table's columns in order.
        const QSqlRecord record = connection.database().record(table);
        for (int i = 0; i < record.count(); ++i)
            targets << record.fieldName(i);
        // Qt returns an empty record for a table it cannot find, so having no fields is taken as
        // not found.
        if (targets.isEmpty()) {
            message(QStringLiteral("Table \"%1\" not found; give its columns with --columns")
                        .arg(table));
            return ExitFailed;
        }
    }
    for (int i = 0; i < targets.size(); ++i) {
        // An empty target leaves that file column out, while i still advances so the later columns
        // keep their places.
        if (targets.at(i).isEmpty())
            continue;
        Import::Link link;
        link.target = targets.at(i);
        // The header names the source where it reaches this far; otherwise the target's name
        // stands in for it.
        link.source = i < names.size() ? names.at(i) : targets.at(i);
        // CSV fields count from 0 and workbook columns from 1, so the third column is "2" in a CSV
        // file and "3" in a workbook.
        link.number = QString::number(workbook ? i + 1 : i);
        link.checked = true;
        options.links << link;
    }

    ExportControl control;
    control.progress = [](qint64 done) {
        err() << QStringLiteral("Read %1 rows").arg(done) << '\r';
        err().flush();
    };
    try {
        // The script path is what chooses between the two: with one given, the statements go to
        // that file and the connection is not passed on.
        const Import::Summary summary = script.isEmpty()
                                            ? Import::insertDirectly(connection, options, control)
                                            : Import::writeScriptFile(script, options, control);
        err() << '\n';
        if (!summary.encoding.isEmpty())
            message(QStringLiteral("Read as %1").arg(summary.encoding));
        for (const QString &e : summary.errors)
            message(e);
        // The summary may list fewer errors than there were refusals: 25 refused with 20 listed
        // adds "... and 5 more".
        if (summary.refused > summary.errors.size())
            message(QStringLiteral("... and %1 more").arg(summary.refused - summary.errors.size()));
        if (!script.isEmpty())
            message(QStringLiteral("%1 INSERT statements written to %2, %3 lines left out")
                        .arg(summary.inserted)
                        .arg(script)
                        .arg(summary.refused));
        else if (summary.rolledBack)
            message(QStringLiteral("A row was refused: nothing was imported (rolled back)"));
        else
            message(QStringLiteral("%1 rows imported into %2, %3 refused")
                        .arg(summary.inserted)
                        .arg(table)
                        .arg(summary.refused));
        // constLast() needs a non-empty list, so this relies on notes() returning at least one
        // entry whenever empty rows were counted.
        if (summary.emptyRows > 0)
            message(Import::notes(summary).constLast());
        // One refused row is enough for ExitFailed, even when the other rows were imported.
        // Skipped empty rows do not affect the status.
        return summary.refused > 0 || summary.rolledBack ? ExitFailed : ExitOk;
    } catch (const AppError &e) {
        err() << '\n';
        message(e.message());
        return ExitFailed;
    }
}

// Ties the word "import" to the function above; main finds the function by that word through
// findCommand.
const Registration registered0("import", importCommand);

} // namespace
