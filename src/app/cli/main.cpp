// The command-line tool: manages connection profiles, runs SQL text the way an SQL editor's
// Execute and Execute each do, printing each statement's history entry and each query's rows,
// and exports the rows of a query to a file in the export wizard's formats.
//
//   dbeditor-cli [--store FILE] [--data-dir DIR] profiles list
//   dbeditor-cli [--store FILE] [--data-dir DIR] profiles add NAME --connection STRING
//                [--schema FILE]
//   dbeditor-cli [--store FILE] [--data-dir DIR] exec (--profile NAME | --connection STRING)
//                [--password-file FILE | --ask-password] [--delimiter TEXT] [--each] [--yes]
//                [--transaction] [--create] (FILE | -)
//   dbeditor-cli [--store FILE] [--data-dir DIR] export (--profile NAME | --connection STRING)
//                [--password-file FILE | --ask-password] --format FORMAT [--output FILE]
//                [--separator TEXT] [--end-symbol TEXT | --no-end-symbol] [--no-header]
//                [--table NAME] [--template FILE] (FILE | - | --query SQL)
//   dbeditor-cli [--store FILE] [--data-dir DIR] test (--profile NAME | --connection STRING)
//                [--password-file FILE | --ask-password] [--junit FILE] TESTS.xml
//   dbeditor-cli [--store FILE] [--data-dir DIR] bench (--profile NAME | --connection STRING)
//                [--password-file FILE | --ask-password] --runs N (FILE | -)
//   dbeditor-cli [--store FILE] [--data-dir DIR] diagram (--profile NAME | --connection STRING)
//                [--schema S] [--tables A,B] [--engine dot|neato|fdp] [--hide-columns]
//                --output FILE.svg|.png|.pdf|.dot
//   dbeditor-cli --version | --help | -h
//
// A password never has to stand in the argument list, where other users can read it: it comes
// from --password-file, from the environment (DBE_PASSWORD) or from a prompt on the terminal,
// and replaces the password of the profile or connection string.
//
// Standard output carries the entries and rows as tab-separated lines (UTF-8); messages go to
// standard error. Exit status: 0 every statement succeeded, 1 a statement failed or was
// refused (empty text, a dangerous or unrecognised statement without --yes), 2 usage, store,
// profile or connection errors.

#include "Common.h"

#include "support/Errors.h"
#include "support/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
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
#include <memory>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace cli;

namespace {

const char *const kUsage
    = "usage: dbeditor-cli [--store FILE] [--data-dir DIR] profiles list\n"
      "       dbeditor-cli [--store FILE] [--data-dir DIR] profiles add NAME --connection STRING "
      "[--schema FILE]\n"
      "       dbeditor-cli [--store FILE] [--data-dir DIR] exec (--profile NAME | --connection "
      "STRING)\n"
      "                    [--password-file FILE | --ask-password] [--delimiter TEXT] [--each]\n"
      "                    [--yes] [--transaction] [--create] (FILE | -)\n"
      "       dbeditor-cli [--store FILE] [--data-dir DIR] export (--profile NAME | --connection "
      "STRING)\n"
      "                    [--password-file FILE | --ask-password] --format FORMAT [--output "
      "FILE]\n"
      "                    [--separator TEXT] [--end-symbol TEXT | --no-end-symbol] "
      "[--no-header]\n"
      "                    [--table NAME] [--template FILE] (FILE | - | --query SQL)\n"
      "       dbeditor-cli [--store FILE] [--data-dir DIR] import (--profile NAME | --connection "
      "STRING)\n"
      "                    [--password-file FILE | --ask-password] --table NAME [--format "
      "csv|xlsx]\n"
      "                    [--separator C] [--end-symbol TEXT] [--encoding NAME] [--header]\n"
      "                    [--columns A,B,C] [--script FILE] [--stop-on-error] FILE\n"
      "       dbeditor-cli [--store FILE] [--data-dir DIR] test (--profile NAME | --connection "
      "STRING)\n"
      "                    [--password-file FILE | --ask-password] [--junit FILE] TESTS.xml\n"
      "       dbeditor-cli [--store FILE] [--data-dir DIR] bench (--profile NAME | --connection "
      "STRING)\n"
      "                    [--password-file FILE | --ask-password] --runs N (FILE | -)\n"
      "       dbeditor-cli [--store FILE] [--data-dir DIR] explain (--profile NAME | --connection "
      "STRING)\n"
      "                    [--password-file FILE | --ask-password] [--analyze [--yes]]\n"
      "                    [--format tree|json] (FILE | - | --query SQL)\n"
      "       dbeditor-cli [--store FILE] [--data-dir DIR] diagram (--profile NAME | --connection "
      "STRING)\n"
      "                    [--password-file FILE | --ask-password] [--schema S] [--tables A,B]\n"
      "                    [--engine dot|neato|fdp] [--hide-columns] --output "
      "FILE.svg|.png|.pdf|.dot\n"
      "       dbeditor-cli --version | --help | -h\n";

const char *const kHelp
    = "\n"
      "exec runs the statements of FILE (or standard input) the way the editor's Execute does;\n"
      "with --each, the way Execute each does. Statements end at the delimiter (default \";\"),\n"
      "which counts only outside literals, comments and routine bodies; the text after the last\n"
      "delimiter runs too. Dangerous statements (DELETE or UPDATE without WHERE, DROP, ALTER,\n"
      "TRUNCATE) and unrecognised single statements run only with --yes. With --transaction\n"
      "the whole text runs in one transaction: committed when every statement succeeded, rolled\n"
      "back at the first failure (the statements after it do not run). With --create a\n"
      "missing SQLite database file (the Data Source) is first made as an empty database.\n"
      "\n"
      "The password of the connection comes from --password-file FILE (its first line), from\n"
      "the environment variable DBE_PASSWORD, or, with --ask-password, from a prompt on the\n"
      "terminal; any of these replaces the password of the profile or connection string.\n"
      "\n"
      "Output, one line each, fields separated by TAB: per statement its history entry (start,\n"
      "end, duration, statement, kind, result), and after a statement that returned rows a line\n"
      "of column names and one line per row. In every field TAB, CR, LF and backslash are written\n"
      "as \\t \\r \\n \\\\, every other control character as \\xNN (its bytes in hex);\n"
      "NULL is \\N; a binary value is \\x followed by its bytes in hex. A script that is not\n"
      "valid UTF-8 (nor UTF-16 with its byte-order mark) is refused with the offset of the first\n"
      "invalid byte; --replace-invalid runs it with such bytes replaced.\n"
      "\n"
      "export runs the one query of FILE, standard input or --query and writes its rows to\n"
      "--output (standard output without it, except for xlsx and blob) in the --format text\n"
      "(TAB-separated), csv, html, xlsx (a workbook; --template fills the first sheet of a copy\n"
      "of an existing one), xml, blob (the query's first column, one file per row named after\n"
      "--output: out.dat gives out.0.dat, out.1.dat, ...) or sql (a script of INSERT\n"
      "statements into --table, by default the table the query reads). CSV is RFC 4180:\n"
      "values separated by --separator (\",\"), quoted when they hold it, a quote or a line\n"
      "break; --end-symbol TEXT ends every line with TEXT (and quotes values holding it);\n"
      "--no-header leaves out the line of field names in text and CSV. A file\n"
      "is replaced only when it is complete. Progress goes to standard error.\n"
      "\n"
      "import reads FILE, delimited text (csv, the default) or a workbook (xlsx, the first\n"
      "sheet; the default for .xlsx files), and inserts one row into --table per line, in one\n"
      "transaction with the values bound, not spliced into SQL. CSV values are separated by\n"
      "--separator (\",\"); a value in double quotes may hold separators, line breaks and \"\"\n"
      "for a quote; --end-symbol TEXT is taken off the end of every line. The file is read as\n"
      "UTF-8 when all of it is, else as Latin-1 (the locale's encoding where that is not\n"
      "UTF-8); --encoding NAME reads it in that encoding. With --header the first line names the "
      "columns; --columns names the\n"
      "table's columns for the file's columns in order; with neither, the file's columns go to\n"
      "the table's columns in order. Empty values are NULL. A line that cannot be inserted is\n"
      "reported with its number and left out; with --stop-on-error it rolls everything back.\n"
      "A workbook's rows go to the sheet's last row; rows with no value are skipped and counted.\n"
      "--script writes a script of INSERT statements to FILE instead of inserting.\n"
      "\n"
      "test runs the unit tests of TESTS.xml (a file saved by the Unit test window) in order and\n"
      "prints one line per test: name, Succes or Fail, rows returned (rows a query returned,\n"
      "else the affected rows; empty when the statement failed), time, and for a failed test\n"
      "its message and the database's message. --junit FILE also writes a JUnit XML report.\n"
      "Exit status 1 when a test failed.\n"
      "\n"
      "bench runs the statements of FILE (or standard input) --runs N times and prints the\n"
      "runs, the total time, the time per run, runs per second and the rows of the last\n"
      "statement; a failing statement stops it with exit status 1.\n"
      "\n"
      "explain prints the plan of one statement as an indented tree, one line per operation\n"
      "with its estimated and actual rows, loops, cost and time, and its conditions below it;\n"
      "--format json prints the database's own plan instead. --analyze runs the statement to\n"
      "read the actual figures, in a transaction that is rolled back; one that changes data\n"
      "runs only with --yes. Exit status 1 when the statement cannot be explained.\n"
      "diagram reads the tables, views and foreign keys from the database's catalogue, lays\n"
      "them out with Graphviz (--engine, dot by default) and writes the diagram to --output as\n"
      "SVG, PNG, PDF or Graphviz DOT text. --schema keeps the tables of one schema (and the\n"
      "tables their foreign keys reference), --tables the named ones; --hide-columns draws the\n"
      "tables without their columns. Exit status 1 when the catalogue cannot be read.\n"
      "\n"
      "Exit status: 0 all statements succeeded (the export was written, every row was imported);\n"
      "1 a statement failed or was refused (the query or the export failed, a row was refused);\n"
      "2 usage, store, profile, file or connection\n"
      "errors.\n";

Paths pathsFor(Arguments &args)
{
    Paths paths = Paths::standard();
    while (!args.atEnd()
           && (args.peek().startsWith(QLatin1String("--")) || args.peek() == QLatin1String("-h"))) {
        QString option = args.take();
        if (option == QLatin1String("-h"))
            option = QStringLiteral("--help");
        if (option == QLatin1String("--store")) {
            const QFileInfo store(args.value(option));
            paths.storeFile = store.absoluteFilePath();
            paths.keyFile = store.absolutePath() + QStringLiteral("/secret.key");
        } else if (option == QLatin1String("--data-dir")) {
            QString dir = QFileInfo(args.value(option)).absoluteFilePath();
            if (!QDir().mkpath(dir))
                throw setupError(
                    QStringLiteral("Cannot create the data directory \"%1\"").arg(dir));
            if (!dir.endsWith('/'))
                dir += '/';
            paths.dataDir = dir;
        } else if (option == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            std::exit(ExitOk);
        } else if (option == QLatin1String("--version")) {
            std::printf("dbeditor-cli %s\n", DBE_VERSION);
            std::exit(ExitOk);
        } else {
            throw UsageError{QStringLiteral("unknown option \"%1\"").arg(option)};
        }
    }
    return paths;
}

} // namespace

// Drawing a diagram as an image needs fonts, so that command runs a GUI application object,
// on the offscreen platform unless another is asked for; the others need none.
static std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "diagram") == 0) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            return std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

int main(int argc, char **argv)
{
    const auto application = makeApplication(argc, argv);
    QCoreApplication &app = *application;
    err().setEncoding(QStringConverter::Utf8);
    Arguments args(app.arguments().mid(1));
    try {
        const Paths paths = pathsFor(args);
        if (args.atEnd())
            throw UsageError{QStringLiteral("a command is needed")};
        const QString command = args.take();
        if (const CommandFn run = findCommand(command))
            return run(args, paths);
        throw UsageError{QStringLiteral("unknown command \"%1\"").arg(command)};
    } catch (const UsageError &e) {
        message(QStringLiteral("dbeditor-cli: ") + e.message);
        if (e.usage)
            std::fputs(kUsage, stderr);
        return ExitUsage;
    } catch (const AppError &e) {
        message(QStringLiteral("dbeditor-cli: ") + e.message());
        return ExitUsage;
    }
}
