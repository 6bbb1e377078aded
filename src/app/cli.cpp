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

namespace {

// Command functions return ExitFailed themselves when a statement, row or test fails. Exceptions
// that leave them, UsageError as well as AppError, are caught in main and end as ExitUsage, so
// letting an AppError through instead of catching it changes the status from 1 to 2.
enum Exit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// Printed to standard output by --help and to standard error after a UsageError whose usage flag
// is set. It is separate from kHelp so that a mistyped option brings up the synopsis without the
// long description.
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
      "       dbeditor-cli --version | --help | -h\n";

// Printed directly after kUsage by --help, hence the empty first line. The escapes described here
// are produced by Printer, and the status rules by the command functions and main, so a change
// there has to be carried over to this text.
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
      "Exit status: 0 all statements succeeded (the export was written, every row was imported);\n"
      "1 a statement failed or was refused (the query or the export failed, a row was refused);\n"
      "2 usage, store, profile, file or connection\n"
      "errors.\n";

// A failure that ends the program with exit status 2 after its message; `usage` adds the
// usage text.
struct UsageError
{
    QString message;
    // Defaults to true so that throwing UsageError with just a text, as the argument parsers do,
    // also prints the synopsis; setupError passes false because the synopsis does not help with a
    // missing file or a refused connection.
    bool usage = true;
};

// A store, profile, input or connection failure: exit status 2 without the usage text.
UsageError setupError(const QString &message)
{
    // The error is returned, not thrown, so that callers write the throw themselves and both
    // reader and compiler see that control ends there. openConnection wraps it in a lambda for the
    // same use.
    return UsageError{message, false};
}

QTextStream &err()
{
    // Created at the first call and then shared, so messages and progress counts pass through one
    // buffer and keep their order. main sets its encoding before any text is written.
    static QTextStream stream(stderr);
    return stream;
}

void message(const QString &text)
{
    err() << text << '\n';
    // Other code writes to stderr directly with fputs (the usage text, the password prompt).
    // Without the flush such output could overtake a message still held in the stream's buffer.
    err().flush();
}

// The arguments still to be read, front first.
class Arguments
{
public:
    explicit Arguments(QStringList list)
        : m_list(std::move(list))
    {}
    // peek and take need a non-empty list, so callers test atEnd first; value makes that test
    // itself.
    bool atEnd() const { return m_list.isEmpty(); }
    const QString &peek() const { return m_list.front(); }
    QString take() { return m_list.takeFirst(); }
    // The value after option `option`; UsageError when there is none.
    QString value(const QString &option)
    {
        // Only a missing value is refused. The next argument is taken whatever it looks like, so
        // "--delimiter --each" makes "--each" the delimiter, and an empty string passes too;
        // options that need text test for that after the call.
        if (m_list.isEmpty())
            throw UsageError{QStringLiteral("%1 needs a value").arg(option)};
        return take();
    }

private:
    QStringList m_list;
};

// The per-user world the tool works in: store, secrets, settings and profiles.
struct World
{
    explicit World(const Paths &p)
        : paths(p)
        , store(p.storeFile)
        , secrets(p.keyFile)
        , cfg(store, &secrets)
        , profiles(store, secrets, cfg)
    {}
    // Members are initialised in the order they are declared here, not in the order of the
    // constructor's list. cfg is built from store and secrets, and profiles from all three, so
    // these declarations must keep their order.
    Paths paths;
    UserStore store;
    SecretBox secrets;
    Cfg cfg;
    ProfileStore profiles;
};

// Opens the store and hands the caller sole ownership. cfg is given the address of secrets inside
// the World, so the object stays in one place on the heap and just the pointer is passed on.
std::unique_ptr<World> openWorld(const Paths &paths)
{
    auto world = std::make_unique<World>(paths);
    if (!world->store.openError().isEmpty())
        throw setupError(QStringLiteral("Cannot open the store \"%1\": %2")
                             .arg(paths.storeFile, world->store.openError()));
    // A notice, unlike an open error, does not stop the command: it is shown on standard error and
    // the store is used as it is.
    if (!world->store.notice().isEmpty())
        message(world->store.notice());
    return world;
}

// --- profiles ---------------------------------------------------------------------------------

int profilesCommand(Arguments &args, const Paths &paths)
{
    if (args.atEnd())
        throw UsageError{QStringLiteral("profiles needs \"list\" or \"add\"")};
    const QString what = args.take();
    if (what == QLatin1String("list")) {
        if (!args.atEnd())
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(args.peek())};
        // Listing reads: a store that is not there is reported, not made.
        if (!QFileInfo::exists(paths.storeFile))
            throw setupError(
                QStringLiteral("The store \"%1\" does not exist").arg(paths.storeFile));
        const auto world = openWorld(paths);
        QTextStream out(stdout);
        out.setEncoding(QStringConverter::Utf8);
        for (const ProfileEntry &entry : world->profiles.listProfiles())
            out << entry.name << '\n';
        return ExitOk;
    }
    if (what != QLatin1String("add"))
        throw UsageError{QStringLiteral("unknown profiles command \"%1\"").arg(what)};
    // Without this test "profiles add --connection X" would take "--connection" as the name and
    // then complain about X. As a result no profile whose name begins with two hyphens can be
    // added here.
    if (args.atEnd() || args.peek().startsWith(QLatin1String("--")))
        throw UsageError{QStringLiteral("profiles add needs a profile name")};
    ConnectionProfile profile;
    profile.name = args.take();
    // The optional tells an option that was not given from one given with an empty value:
    // --connection "" passes the check after the loop and is left to ConnectionString::parse. When
    // the option is repeated, the last value counts.
    std::optional<QString> connection;
    while (!args.atEnd()) {
        const QString option = args.take();
        if (option == QLatin1String("--connection"))
            connection = args.value(option);
        else if (option == QLatin1String("--schema"))
            profile.schema = args.value(option);
        else
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(option)};
    }
    if (!connection)
        throw UsageError{QStringLiteral("profiles add needs --connection STRING")};
    if (!ProfileStore::isValidName(profile.name))
        throw UsageError{QStringLiteral("\"%1\" cannot name a profile").arg(profile.name)};
    ConnectionString::parse(*connection); // refuses a malformed string before it is stored
    profile.custom = true;
    profile.connectionString = *connection;
    // The store is opened after the name, the options and the connection string have passed their
    // checks, so a bad command line ends before the store is touched.
    const auto world = openWorld(paths);
    world->profiles.saveProfile(profile);
    message(QStringLiteral("Profile \"%1\" saved: %2")
                .arg(profile.name, ConnectionString::parse(*connection).toDisplayString()));
    return ExitOk;
}

// --- exec -------------------------------------------------------------------------------------

struct ExecRequest
{
    QString profile;
    QString connection;
    // These flags, not the strings, say which source was given, so an empty value still counts as
    // given. After parsing exactly one of the two is true.
    bool hasProfile = false;
    bool hasConnection = false;
    // Stays empty unless --delimiter is given, and is handed on to SqlRunner that way.
    QString delimiter;
    bool each = false;
    bool yes = false;
    // A file path, "-" for standard input, or the marker "--query" when an export's text came from
    // the command line. The marker cannot collide with a file argument, because other arguments
    // beginning with two hyphens are refused as unknown options.
    QString input;
    QString passwordFile;
    bool askPassword = false;
    bool transaction = false;
    bool create = false;
    bool replaceInvalid = false; // --replace-invalid: run a script whose invalid UTF-8 is replaced
};

// --- export options ---------------------------------------------------------------------------

struct ExportRequest
{
    ExportRequest() { options.endSymbol = false; } // standard CSV unless --end-symbol
    Export::Options options;
    QString output; // empty: standard output
    QString query;  // given with --query
    // options.format holds some value even when nobody chose one, so this flag is what lets
    // parseExec insist on --format.
    bool hasFormat = false;
};

// Reads one of export's own options; false when `a` is none of them.
bool takeExportOption(const QString &a, Arguments &args, ExportRequest &r)
{
    if (a == QLatin1String("--format")) {
        // The name is lowercased before the search, so the entries here must be in lower case to
        // be found; "CSV" then matches "csv". Two names, sql and insert, lead to the same format.
        static const QList<std::pair<const char *, Export::Format>> formats{
            {"text", Export::Format::Text},
            {"csv", Export::Format::Csv},
            {"html", Export::Format::Html},
            {"xlsx", Export::Format::Workbook},
            {"xml", Export::Format::Xml},
            {"blob", Export::Format::Blob},
            {"sql", Export::Format::InsertScript},
            {"insert", Export::Format::InsertScript}};
        const QString name = args.value(a).toLower();
        for (const auto &[known, format] : formats) {
            if (name == QLatin1String(known)) {
                r.options.format = format;
                r.hasFormat = true;
                return true;
            }
        }
        throw UsageError{QStringLiteral("unknown format \"%1\" (text, csv, html, xlsx, xml, "
                                        "blob or sql)")
                             .arg(name)};
    }
    if (a == QLatin1String("--output")) {
        r.output = args.value(a);
        // An empty output name stands for standard output further on, so accepting one here would
        // silently send the export to the terminal instead of a file.
        if (r.output.isEmpty())
            throw UsageError{QStringLiteral("--output needs a file name")};
    } else if (a == QLatin1String("--separator")) {
        r.options.separator = args.value(a);
        if (r.options.separator.isEmpty())
            throw UsageError{QStringLiteral("--separator needs a character")};
    } else if (a == QLatin1String("--end-symbol")) {
        r.options.lastSymbol = args.value(a);
        r.options.endSymbol = true;
    } else if (a == QLatin1String("--no-end-symbol")) {
        // Clears the flag but leaves lastSymbol alone. The later of --end-symbol and
        // --no-end-symbol decides: "--end-symbol X --no-end-symbol" writes no symbol, while the
        // opposite order writes X.
        r.options.endSymbol = false;
    } else if (a == QLatin1String("--no-header")) {
        r.options.hideFieldNames = true;
    } else if (a == QLatin1String("--table")) {
        r.options.table = args.value(a);
    } else if (a == QLatin1String("--template")) {
        r.options.workbookTemplate = args.value(a);
    } else {
        return false;
    }
    return true;
}

// Parses the arguments of exec, or those of export when `exporting` is given. The loop collects
// values in any order; rules that involve several options are checked after it, once everything is
// known.
ExecRequest parseExec(Arguments &args, ExportRequest *exporting = nullptr)
{
    ExecRequest r;
    bool hasInput = false;
    const QString command = exporting ? QStringLiteral("export") : QStringLiteral("exec");
    while (!args.atEnd()) {
        const QString a = args.take();
        // Export's own options are tried first. When takeExportOption returns false it has taken
        // nothing from args, so the same argument can still be tested against the shared options
        // below.
        if (exporting && takeExportOption(a, args, *exporting))
            continue;
        if (exporting && a == QLatin1String("--query")) {
            // Catches a file followed by --query, and a second --query. The reverse order, --query
            // followed by a file, reaches the hasInput branch further down, which recognises it by
            // the marker in r.input.
            if (hasInput)
                throw UsageError{QStringLiteral("give the query once: as FILE, \"-\" or --query")};
            exporting->query = args.value(a);
            r.input = QStringLiteral("--query");
            hasInput = true;
            continue;
        }
        // The shared chain below would accept these for export too, so they have to be refused
        // before it. --create needs no entry here: its own branch tests `exporting`, and for an
        // export it falls through to the unknown-option error.
        if (exporting
            && (a == QLatin1String("--delimiter") || a == QLatin1String("--each")
                || a == QLatin1String("--yes") || a == QLatin1String("--transaction"))) {
            throw UsageError{QStringLiteral("unknown option \"%1\"").arg(a)};
        }
        if (a == QLatin1String("--profile")) {
            r.profile = args.value(a);
            r.hasProfile = true;
        } else if (a == QLatin1String("--connection")) {
            r.connection = args.value(a);
            r.hasConnection = true;
        } else if (a == QLatin1String("--delimiter")) {
            r.delimiter = args.value(a);
        } else if (a == QLatin1String("--each")) {
            r.each = true;
        } else if (a == QLatin1String("--yes")) {
            r.yes = true;
        } else if (a == QLatin1String("--password-file")) {
            r.passwordFile = args.value(a);
        } else if (a == QLatin1String("--ask-password")) {
            r.askPassword = true;
        } else if (a == QLatin1String("--transaction")) {
            r.transaction = true;
        } else if (!exporting && a == QLatin1String("--create")) {
            r.create = true;
        } else if (a == QLatin1String("--replace-invalid")) {
            r.replaceInvalid = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("unknown option \"%1\"").arg(a)};
        } else if (hasInput) {
            throw UsageError{exporting && r.input == QLatin1String("--query")
                                 ? QStringLiteral("give the query once: as FILE, \"-\" or --query")
                                 : QStringLiteral("unexpected argument \"%1\"").arg(a)};
        } else {
            r.input = a;
            hasInput = true;
        }
    }
    // Equal flags mean that both sources were given or neither was, so one comparison covers both
    // mistakes.
    if (r.hasProfile == r.hasConnection)
        throw UsageError{command
                         + QStringLiteral(" needs either --profile NAME or --connection STRING")};
    if (!hasInput)
        throw UsageError{command
                         + QStringLiteral(" needs a file name or \"-\" for standard input")};
    if (exporting && exporting->output.isEmpty()
        && (exporting->options.format == Export::Format::Workbook
            || exporting->options.format == Export::Format::Blob))
        throw UsageError{QStringLiteral("export needs --output FILE for xlsx and blob")};
    if (exporting && !exporting->hasFormat)
        throw UsageError{QStringLiteral("export needs --format FORMAT")};
    if (r.askPassword && !r.passwordFile.isEmpty())
        throw UsageError{QStringLiteral("--password-file and --ask-password exclude each other")};
    // The prompt and the script would both read standard input, and one would swallow text meant
    // for the other.
    if (r.askPassword && r.input == QLatin1String("-"))
        throw UsageError{
            QStringLiteral("--ask-password reads the terminal; give the SQL as a file")};
    return r;
}

// Reads a password from the terminal without echoing it; nullopt without a terminal.
std::optional<QString> promptPassword()
{
    // With standard input redirected, the prompt would read data from a pipe or file as if it had
    // been typed. The caller turns the nullopt into an error.
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    // The prompt goes to standard error so that standard output holds results alone, even when it
    // is redirected to a file.
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    termios before{};
    // `before` is the copy that is put back after reading. If the settings could not be read there
    // is nothing valid to restore, so both the change and the restoring depend on this flag.
    const bool quiet = tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios silent = before;
        silent.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards input that was typed but not yet read, so keys pressed before
        // the prompt appeared do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    // c is an int so that EOF stays distinct from each byte value. End of input finishes the
    // password just as Enter does, which yields the text so far, possibly an empty one.
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
        line += char(c);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    // With echo off, the Enter key does not move the cursor, so the line break is written here to
    // keep the next message off the prompt's line.
    std::fputs("\n", stderr);
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

// The password given outside the argument list, if any (see the file's comment).
std::optional<QString> givenPassword(const ExecRequest &request)
{
    // The sources are tried in a fixed order: file, prompt, environment. An explicit option
    // therefore wins over DBE_PASSWORD; the parsers have already refused the file and the prompt
    // together. nullopt means that the connection string keeps the password it has.
    if (!request.passwordFile.isEmpty()) {
        if (!QFileInfo::exists(request.passwordFile))
            throw setupError(QStringLiteral("The password file \"%1\" does not exist")
                                 .arg(request.passwordFile));
        QFile file(request.passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            throw setupError(QStringLiteral("Cannot open the password file \"%1\". %2")
                                 .arg(request.passwordFile, file.errorString()));
        QByteArray line = file.readLine(64 * 1024);
        // Only line ends are removed, so "abc\r\n" and "abc\n" both give "abc". Blanks at either
        // end stay, since they may belong to the password.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    }
    if (request.askPassword) {
        const auto typed = promptPassword();
        if (!typed)
            throw setupError(QStringLiteral("--ask-password needs a terminal"));
        return typed;
    }
    // A variable that is set but empty counts as given: connectionFor then replaces the stored
    // password with an empty one. To keep the stored password the variable has to be unset.
    if (qEnvironmentVariableIsSet("DBE_PASSWORD"))
        return qEnvironmentVariable("DBE_PASSWORD");
    return std::nullopt;
}

// The offset of the first byte of `data` that is no part of valid UTF-8; -1 when all is valid.
qsizetype invalidUtf8At(const QByteArray &data)
{
    // Walks from character to character: i stands on a first byte at the top of each round. That
    // byte fixes how many bytes follow and which range the second may have. For E2 82 AC, two
    // follow, 82 and AC lie within 80 to BF, and i moves on by 3.
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int follow = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        // First bytes from 0x80 to 0xC1 (stray continuation bytes and overlong two-byte forms) and
        // those above 0xF4 match none of these cases and reach the final return.
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = c == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        } else
            return i;
        for (int k = 1; k <= follow; ++k) {
            // A character cut off by the end of the data is reported at its first byte: for 41 E2
            // 82 the result is 1, not 3.
            if (i + k >= n)
                return i;
            const unsigned char b = p[i + k];
            // Only the second byte has a narrowed range. ED A0 80, an encoded surrogate, fails
            // here because A0 is above the 9F set for ED. The offset returned is again that of the
            // first byte, not of the one that broke the rule.
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
                return i;
        }
        i += follow + 1;
    }
    return -1;
}

// The SQL text of a file or of standard input: UTF-8, or UTF-16 with its byte-order mark.
// Bytes that are no UTF-8 stop it before anything runs, unless `replaceInvalid` lets them
// become replacement characters.
QString readText(const QString &input, bool replaceInvalid = false)
{
    QFile file;
    bool opened;
    if (input == QLatin1String("-")) {
        // Qt does not close a stream opened through a FILE pointer when the QFile goes away, so
        // standard input stays open for the rest of the program.
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(input);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw setupError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(input, file.errorString()));
    const QByteArray data = file.readAll();
    // Detection goes by the byte-order mark; data without a recognised one gives nullopt and is
    // treated as UTF-8. The validity test is limited to UTF-8, because the bytes of a UTF-16 file
    // would fail it.
    const auto encoding = QStringConverter::encodingForData(data);
    if (encoding.value_or(QStringConverter::Utf8) == QStringConverter::Utf8 && !replaceInvalid) {
        // For "SELECT " followed by the byte FF the offset is 7 and the message names 0xff.
        // Throwing here matters: decoding would otherwise put replacement characters into SQL that
        // is about to run.
        if (const qsizetype at = invalidUtf8At(data); at >= 0)
            throw setupError(
                QStringLiteral("\"%1\" is not valid UTF-8: the byte 0x%2 at offset "
                               "%3 is no part of a character (--replace-invalid "
                               "runs it with such bytes replaced)")
                    .arg(
                        input,
                        QString::number(uchar(data.at(at)), 16).rightJustified(2, QLatin1Char('0')),
                        QString::number(at)));
    }
    // Decoding starts at the beginning of the data, including any byte-order mark, which the
    // decoder recognises and leaves out of the text.
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(data);
}

// Writes history entries and query rows to standard output as UTF-8, through one buffer
// handed to the stream a megabyte at a time.
class Printer
{
public:
    // The buffer is examined after whole lines, so it may run past kChunk by the rest of one line.
    // The extra 4096 bytes absorb short lines without a reallocation; a longer line simply makes
    // the string grow.
    Printer() { m_buffer.reserve(kChunk + 4096); }
    // Lines still in the buffer also reach standard output when an exception leaves the function
    // that owns the printer.
    ~Printer() { flush(); }

    void entry(const HistoryEntry &e)
    {
        append(e.start);
        // Counting starts at 1 because the start time has already been written as the first field;
        // each further column brings its own leading TAB.
        for (int c = 1; c < HistoryModel::kColumns; ++c) {
            m_buffer += '\t';
            append(e.column(c));
        }
        m_buffer += '\n';
        // Tested only after a line break, so a chunk handed to the stream ends with a complete
        // line.
        flushIfFull();
    }

    // A header line of the field names, then one line per row, values as the grid shows them,
    // escaped (see kHelp).
    void rows(const ResultStore &store)
    {
        const int columns = store.columnCount();
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                m_buffer += '\t';
            append(store.column(c).name);
        }
        m_buffer += '\n';
        const int count = store.rowCount();
        // A signed 64-bit integer takes at most 20 characters, sign included, so to_chars cannot
        // run out of room and its error code needs no test. It writes no terminating zero, which
        // is why the append below goes by the end pointer.
        char number[24];
        for (int r = 0; r < count; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    m_buffer += '\t';
                // NULL has to be handled before the storage kind is looked at. Its mark cannot be
                // mistaken for text: a text value consisting of a backslash and N has its
                // backslash doubled by appendEscaped.
                if (store.isNull(r, c)) {
                    m_buffer += "\\N";
                    continue;
                }
                switch (store.storageAt(r, c)) {
                case ResultStore::Storage::Integer: {
                    const auto done = std::to_chars(
                        number, number + sizeof number, store.value(r, c).toLongLong());
                    m_buffer.append(number, done.ptr);
                    break;
                }
                case ResultStore::Storage::Real:
                    ResultStore::formatReal(m_buffer, store.value(r, c).toDouble());
                    break;
                case ResultStore::Storage::Text:
                // Decimals are written from their stored bytes, like text. Taking them through a
                // double, as Real values are, could change digits of a long number.
                case ResultStore::Storage::Decimal: {
                    const QByteArray bytes = store.bytes(r, c);
                    appendEscaped(bytes.constData(), size_t(bytes.size()));
                    break;
                }
                case ResultStore::Storage::Bytes: {
                    const QByteArray bytes = store.bytes(r, c);
                    m_buffer += "\\x";
                    m_buffer += bytes.toHex().toStdString();
                    break;
                }
                }
            }
            m_buffer += '\n';
            flushIfFull();
        }
    }

    void flush()
    {
        // Output goes through the C stream and is pushed out at once, so nothing waits in a second
        // buffer while the next chunk is being collected.
        if (!m_buffer.empty())
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
        std::fflush(stdout);
    }

private:
    static constexpr size_t kChunk = size_t(1) << 20;
    void append(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        appendEscaped(utf8.constData(), size_t(utf8.size()));
    }
    // TAB, CR, LF and backslash as \t \r \n \\, so that every value stays one field of one line;
    // every other control character (C0, DEL, and the C1 characters U+0080..U+009F, which are
    // two bytes in UTF-8) as \xNN per byte, so that no value can drive the terminal.
    void appendEscaped(const char *p, size_t n)
    {
        static const char hex[] = "0123456789abcdef";
        // Tells how many bytes at `at` form one control character, or 0 for ordinary text. The
        // backslash is included because it introduces the escapes and must itself be escaped.
        const auto control = [](const char *at, const char *end) -> int {
            const auto c = static_cast<unsigned char>(*at);
            if (c < 0x20 || c == 0x7F || c == '\\')
                return 1;
            if (c == 0xC2 && at + 1 < end && static_cast<unsigned char>(at[1]) >= 0x80
                && static_cast<unsigned char>(at[1]) <= 0x9F)
                return 2;
            return 0;
        };
        const char *const end = p + n;
        while (p < end) {
            const char *q = p;
            int length = 0;
            // Finds the longest stretch that needs no escape so that it can be copied in one
            // append. When the loop stops before the end, `length` holds the size of the control
            // character at q and is not 0, so the outer loop moves forward each round.
            while (q < end && (length = control(q, end)) == 0)
                ++q;
            m_buffer.append(p, size_t(q - p));
            if (q == end)
                break;
            // The four characters with a short escape get it; the rest are written in hex byte by
            // byte. ESC becomes \x1b, and U+0085, stored as C2 85, becomes \xc2\x85.
            if (length == 1 && (*q == '\t' || *q == '\r' || *q == '\n' || *q == '\\')) {
                m_buffer += '\\';
                m_buffer += *q == '\t' ? 't' : *q == '\r' ? 'r' : *q == '\n' ? 'n' : '\\';
            } else {
                for (int k = 0; k < length; ++k) {
                    // The cast is needed for the table lookup: where char is signed, a byte such
                    // as C2 would be negative and c >> 4 would give an index outside `hex`.
                    const auto c = static_cast<unsigned char>(q[k]);
                    m_buffer += "\\x";
                    m_buffer += hex[c >> 4];
                    m_buffer += hex[c & 15];
                }
            }
            p = q + length;
        }
    }
    void flushIfFull()
    {
        if (m_buffer.size() >= kChunk)
            flush();
    }

    std::string m_buffer;
};

// The connection string of the request's profile or --connection, with the password given
// outside the argument list.
QString connectionFor(const ExecRequest &request, World &world)
{
    QString connectionString = request.connection;
    // A profile is tested for existence first, so that a misspelt name and a profile without a
    // stored string give different messages.
    if (request.hasProfile) {
        if (!world.profiles.profileExists(request.profile))
            throw setupError(QStringLiteral("Profile \"%1\" not found").arg(request.profile));
        connectionString = world.profiles.storedConnectionString(request.profile);
        if (connectionString.isEmpty())
            throw setupError(QStringLiteral("Profile \"%1\" has no stored connection string")
                                 .arg(request.profile));
    }
    // The string is taken apart and rebuilt only when a password was given; otherwise the caller
    // gets exactly the text of the option or the profile. Setting the key in the parsed form
    // replaces an existing password instead of adding a second one to the text.
    if (const auto password = givenPassword(request)) {
        ConnectionString parsed = ConnectionString::parse(connectionString);
        parsed.set(QStringLiteral("Password"), *password);
        connectionString = parsed.toString();
    }
    return connectionString;
}

// With `create` a missing SQLite database file is made empty first; without it the message says
// how to make it.
void openConnection(DbConnection &connection, bool create = false)
{
    // Builds the error for the caller to throw. It shows the connection through toDisplayString
    // and not as the raw string, which can contain the password that connectionFor put there.
    const auto failed = [&](const QString &why) {
        return setupError(
            QStringLiteral("Cannot connect to %1: %2")
                .arg(ConnectionString::parse(connection.connectionString()).toDisplayString(),
                     why));
    };
    // The test has to come before open: SQLite by default makes a missing database file when
    // opening it, so a mistyped path would turn into a new, empty database. An empty name from
    // missingSqliteFile means there is nothing to make.
    if (const QString missing = NewDatabase::missingSqliteFile(connection.connectionString());
        !missing.isEmpty()) {
        if (!create)
            throw failed(QStringLiteral("the SQLite database file \"%1\" does not exist; "
                                        "exec --create makes it as a new, empty database.")
                             .arg(missing));
        if (const QString error = NewDatabase::createSqlite(missing); !error.isEmpty())
            throw failed(QStringLiteral("the SQLite database cannot be created. ") + error);
    }
    try {
        connection.open();
    } catch (const AppError &e) {
        // Rethrown as a setup error so that the message names the connection. It is then no longer
        // an AppError, so it passes the AppError handlers in the commands and reaches main, which
        // ends with status 2.
        throw failed(e.message());
    }
}

int execCommand(Arguments &args, const Paths &paths)
{
    const ExecRequest request = parseExec(args);
    const auto world = openWorld(paths);

    const QString connectionString = connectionFor(request, *world);
    // The script is read and checked before the connection is opened, so an unreadable or invalid
    // file ends the command without contacting the database.
    const QString text = readText(request.input, request.replaceInvalid);
    DbConnection connection(connectionString);
    openConnection(connection, request.create);

    Printer printer;
    // Rows of the statement being run. openResult or showRows fills it, and record prints and
    // empties it. Holding the rows back this way puts a statement's history entry ahead of its
    // rows in the output, although the rows were loaded earlier.
    std::optional<ResultStore> pending;
    HistoryModel history;
    bool refused = false;

    // The hooks connect SqlRunner to the terminal. Most capture locals of this function by
    // reference, so whatever they use must be declared before the runner and live until run has
    // returned.
    SqlRunner::Hooks hooks;
    // The connection was opened above, before the runner exists; there is no dialog here from
    // which another could be chosen.
    hooks.connect = [] {
        return false;
    };
    // Sets `refused` as well as printing, so that a problem the runner reports in this way leads
    // to exit status 1 even if it is counted neither as an error nor as a refusal.
    hooks.errorBox = [&](const QString &t) {
        message(t);
        refused = true;
    };
    // Nobody is asked: --yes answers for the whole run. The question is printed together with the
    // answer, so the messages show which statements were let through or turned down.
    hooks.askYesNo = [&](const QString &t, bool) {
        message(
            t + (request.yes ? QStringLiteral(" Yes") : QStringLiteral(" No (--yes answers Yes)")));
        return request.yes;
    };
    hooks.information = [](const QString &t) {
        message(t);
    };
    hooks.openResult = [&](const QString &sql) {
        // Releases the previous rows before the next result is loaded, so that two large results
        // need not be in memory together. If LoadResult throws, pending stays empty and old rows
        // cannot be printed under the wrong statement.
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
    std::atomic<bool> stop{false};
    hooks.record
        = [&](const QString &sql, const QDateTime &start, qint64 rows, const QString &error) {
              // In a --transaction run the first failed statement raises the stop flag whose
              // address run was given. Without the option the flag stays false, and a failure does
              // not stop the script through it.
              if (!error.isEmpty() && request.transaction)
                  stop.store(true);
              // The model is used just to lay out one entry. It is cleared right after printing,
              // so a script with many thousands of statements does not pile up history in memory.
              const int row = history.AddToHistory(sql, start, rows, error);
              printer.entry(history.entry(row));
              history.clear();
              if (pending && error.isEmpty())
                  printer.rows(*pending);
              pending.reset();
          };

    SqlRunner::Options options;
    options.delimiter = request.delimiter;
    options.confirmDanger = world->cfg.GetBool(QStringLiteral("WarningCode"), true);
    options.quietSuccess = world->cfg.GetBool(QStringLiteral("AfterSuccess"), true);

    SqlRunner runner(connection, hooks);
    const SqlDialect dialect = SqlRunner::dialectOf(connection);
    // Planning is separate from running so that the whole script can be inspected before its first
    // statement is executed. Without a plan nothing runs, and the exit status follows from what
    // the runner and the hooks noted during planning.
    const auto plan = request.each ? runner.planExecEach(text, options, dialect)
                                   : runner.planExecute(text, options, dialect);
    if (plan && request.transaction) {
        // The script and --transaction cannot both decide where the transaction ends.
        for (const SqlStatement &s : plan->statements) {
            // This throw happens before the transaction is begun, so there is nothing to undo. The
            // message quotes just the first line of the statement to stay short when the statement
            // spans many.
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
        // Begun after the plan has been accepted and right before the run, so none of the earlier
        // exits can leave a transaction open.
        if (request.transaction && !connection.database().transaction())
            throw setupError(QStringLiteral("Cannot begin a transaction: %1")
                                 .arg(sqlErrorText(connection.database().lastError())));
        runner.run(*plan, &stop);
        if (request.transaction) {
            QSqlDatabase db = connection.database();
            // One error is enough to roll everything back. The status needs no flag here, since
            // the same error count makes it 1 below whether or not the rollback worked.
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
                // A failed commit happens outside the runner and does not appear in its error
                // count; without this line the command would report success although nothing was
                // stored.
                refused = true;
            }
        }
    }
    printer.flush();
    // Three sources lead to status 1: statements that failed, statements the runner refused, and
    // the `refused` flag set by errorBox or a failed commit.
    if (runner.errorCount() > 0 || runner.refusedCount() > 0 || refused)
        return ExitFailed;
    return ExitOk;
}

// --- export -------------------------------------------------------------------------------------

int exportCommand(Arguments &args, const Paths &paths)
{
    ExportRequest exporting;
    const ExecRequest request = parseExec(args, &exporting);
    const auto world = openWorld(paths);
    const QString connectionString = connectionFor(request, *world);
    const QString text = request.input == QLatin1String("--query")
                             ? exporting.query
                             : readText(request.input, request.replaceInvalid);

    // One query, and only a query: exporting never changes the database.
    DbConnection connection(connectionString);
    // Opened before the text is examined, because splitting and recognising the statement depend
    // on the dialect of the connected database. `create` keeps its default, so a missing SQLite
    // file is an error here.
    openConnection(connection);
    const SqlDialect dialect = SqlRunner::dialectOf(connection);
    const std::vector<SqlStatement> statements = splitStatements(text, u";", dialect);
    // The size is tested first because front() needs at least one element; empty input therefore
    // ends in the message with a count of 0. A single statement that is no query gives the same
    // message with a count of 1.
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
    // The driver object belongs to the database connection, so `connection` has to outlive the use
    // of these options.
    options.driver = connection.database().driver();
    options.literals = Export::SqlLiteralStyle::forDriver(connection.driverName());
    if (exporting.output.isEmpty()) {
        // The same bytes to standard output.
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly)) {
            message(QStringLiteral("Cannot write to standard output"));
            return ExitFailed;
        }
        try {
            // The order of these three matters: they are destroyed in reverse, so the row adapter
            // goes first, then the cursor it reads from, and readOnly stays in force until reading
            // has ended.
            const ReadOnlyQuery readOnly(connection, query);
            ResultCursor cursor(connection, query);
            Export::CursorRows rows(cursor);
            Export::writeTo(out, rows, options);
        } catch (const AppError &e) {
            // Rows written before the failure are pushed out ahead of the message. Standard output
            // can therefore hold the beginning of an export when the status is 1.
            out.flush();
            message(e.message());
            return ExitFailed;
        }
        return ExitOk;
    }
    options.target = QFileInfo(exporting.output).absoluteFilePath();
    ExportControl control;
    // Each count ends with a carriage return and no line break, so on a terminal it overwrites the
    // one before. For that reason both the normal path and the handler below write a line break
    // before their messages.
    control.progress = [](qint64 done) {
        err() << QStringLiteral("Exported %1 rows").arg(done) << '\r';
        err().flush();
    };
    try {
        const Export::Result result = Export::exportQuery(connection, query, options, control);
        err() << '\n';
        if (!result.message.isEmpty())
            message(result.message);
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
        // A result can come back without an exception and still carry an error code; the row count
        // and file names are printed in that case too, but the status becomes 1.
        return result.lastCode == 0 ? ExitOk : ExitFailed;
    } catch (const AppError &e) {
        err() << '\n';
        message(e.message());
        return ExitFailed;
    }
}

// --- import -------------------------------------------------------------------------------------

int importCommand(Arguments &args, const Paths &paths)
{
    // Only the profile, connection and password fields are filled here; they are what
    // connectionFor and givenPassword read. Import's other settings live in the locals below.
    ExecRequest request;
    QString table, format, separator = QStringLiteral(","), columns, script, file, encoding,
                           endSymbol;
    bool header = false, stopOnError = false, hasColumns = false;
    while (!args.atEnd()) {
        const QString a = args.take();
        if (a == QLatin1String("--profile")) {
            request.profile = args.value(a);
            request.hasProfile = true;
        } else if (a == QLatin1String("--connection")) {
            request.connection = args.value(a);
            request.hasConnection = true;
        } else if (a == QLatin1String("--password-file")) {
            request.passwordFile = args.value(a);
        } else if (a == QLatin1String("--ask-password")) {
            request.askPassword = true;
        } else if (a == QLatin1String("--table")) {
            table = args.value(a);
        } else if (a == QLatin1String("--format")) {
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
            // The name is tried out by building a decoder for it, so an unknown encoding is
            // refused before the file or the database is opened.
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
    // isFile refuses a directory as well as a path that does not exist, and it does so before a
    // password is asked for or a connection is made.
    if (!QFileInfo(file).isFile())
        throw setupError(QStringLiteral("File \"%1\" not found").arg(file));
    // An explicit --format wins. Otherwise the suffix decides without regard to case: DATA.XLSX is
    // read as a workbook, while data.txt and a name without a suffix are read as CSV.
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
    // The pointer stays the property of the connection, so `connection` must live until the import
    // is done, even when --script writes a file and inserts nothing.
    options.driver = connection.database().driver();
    options.literals = Export::SqlLiteralStyle::forDriver(connection.driverName());
    options.skipBadRows = !stopOnError;
    // CSV lines and workbook rows count from 0 and 1.
    options.firstData = workbook ? (header ? 2 : 1) : (header ? 1 : 0);

    // The names in the file's first line or row, when it holds names.
    QStringList names;
    try {
        if (header && workbook) {
            names = Import::workbookRow(options.file, 1);
        } else if (header) {
            QFile in(options.file);
            if (!in.open(QIODevice::ReadOnly))
                throw FileError::openFailed(options.file, in.errorString());
            // The reader gets the same separator, encoding and end symbol as the import itself.
            // With different settings the first line would be split differently from the data, and
            // the names would no longer match their columns.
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
    QStringList targets;
    // Target columns come from the first source that applies: --columns, then the file's own
    // names, then the table. With both --columns and --header the list decides where values go,
    // while the header still supplies the source names below.
    if (hasColumns) {
        for (const QString &c : columns.split(QLatin1Char(',')))
            targets << c.trimmed();
    } else if (header) {
        targets = names;
    } else {
        // The table's columns in order.
        const QSqlRecord record = connection.database().record(table);
        for (int i = 0; i < record.count(); ++i)
            targets << record.fieldName(i);
        // Qt returns an empty record for a table it cannot find, so an empty list here is the sign
        // of an unknown table.
        if (targets.isEmpty()) {
            message(QStringLiteral("Table \"%1\" not found; give its columns with --columns")
                        .arg(table));
            return ExitFailed;
        }
    }
    for (int i = 0; i < targets.size(); ++i) {
        // An empty name skips that column of the file without moving the others. With --columns
        // "a,,c" the second column is left out, and c still takes its values from the third
        // because i counts the gap.
        if (targets.at(i).isEmpty())
            continue;
        Import::Link link;
        link.target = targets.at(i);
        // Where the file has no name for this position, because there is no header or it is
        // shorter than the list, the target's name stands in.
        link.source = i < names.size() ? names.at(i) : targets.at(i);
        // Position of the column in the file, counted from 1 in a workbook and from 0 in CSV. The
        // third column is thus "3" or "2".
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
        const Import::Summary summary = script.isEmpty()
                                            ? Import::insertDirectly(connection, options, control)
                                            : Import::writeScriptFile(script, options, control);
        err() << '\n';
        if (!summary.encoding.isEmpty())
            message(QStringLiteral("Read as %1").arg(summary.encoding));
        for (const QString &e : summary.errors)
            message(e);
        // The list of messages can be shorter than the number of refused rows. With 250 refused
        // and 100 messages this prints "... and 150 more".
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
        if (summary.emptyRows > 0)
            message(Import::notes(summary).constLast());
        // Rows skipped because they were empty do not affect the status; one refused row does,
        // even though the other rows were imported.
        return summary.refused > 0 || summary.rolledBack ? ExitFailed : ExitOk;
    } catch (const AppError &e) {
        err() << '\n';
        message(e.message());
        return ExitFailed;
    }
}

// --- test and bench ---------------------------------------------------------------------------

// The options test and bench share with exec: the connection and its password, and one file.
struct CheckRequest
{
    // Reusing ExecRequest lets connectionFor and givenPassword serve these commands unchanged.
    // Fields that belong to exec alone, such as delimiter and yes, keep their defaults.
    ExecRequest exec;
    QString junit;
    int runs = 0;
    bool hasRuns = false;
};

CheckRequest parseCheck(Arguments &args, const QString &command)
{
    CheckRequest r;
    bool hasInput = false;
    // Any command other than bench is parsed as test. The flag also sorts the options: --runs and
    // --replace-invalid exist for bench, --junit for test, and each falls through to the
    // unknown-option error under the other command.
    const bool bench = command == QLatin1String("bench");
    while (!args.atEnd()) {
        const QString a = args.take();
        if (a == QLatin1String("--profile")) {
            r.exec.profile = args.value(a);
            r.exec.hasProfile = true;
        } else if (a == QLatin1String("--connection")) {
            r.exec.connection = args.value(a);
            r.exec.hasConnection = true;
        } else if (a == QLatin1String("--password-file")) {
            r.exec.passwordFile = args.value(a);
        } else if (a == QLatin1String("--ask-password")) {
            r.exec.askPassword = true;
        } else if (bench && a == QLatin1String("--replace-invalid")) {
            r.exec.replaceInvalid = true;
        } else if (!bench && a == QLatin1String("--junit")) {
            r.junit = args.value(a);
        } else if (bench && a == QLatin1String("--runs")) {
            const QString value = args.value(a);
            bool ok = false;
            r.runs = value.toInt(&ok);
            // `ok` is false for text such as "ten" and for numbers too large for an int; the range
            // test then turns away 0, negative numbers and anything above a million.
            if (!ok || r.runs < 1 || r.runs > 1000000)
                throw UsageError{
                    QStringLiteral("--runs needs a number from 1 to 1000000, not \"%1\"")
                        .arg(value)};
            r.hasRuns = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("unknown option \"%1\"").arg(a)};
        } else if (hasInput) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(a)};
        } else {
            r.exec.input = a;
            hasInput = true;
        }
    }
    if (r.exec.hasProfile == r.exec.hasConnection)
        throw UsageError{command
                         + QStringLiteral(" needs either --profile NAME or --connection STRING")};
    if (!hasInput)
        throw UsageError{command
                         + (bench ? QStringLiteral(" needs a script file or \"-\"")
                                  : QStringLiteral(" needs a unit test file (TESTS.xml)"))};
    if (bench && !r.hasRuns)
        throw UsageError{QStringLiteral("bench needs --runs N")};
    if (r.exec.askPassword && !r.exec.passwordFile.isEmpty())
        throw UsageError{QStringLiteral("--password-file and --ask-password exclude each other")};
    if (r.exec.askPassword && r.exec.input == QLatin1String("-"))
        throw UsageError{
            QStringLiteral("--ask-password reads the terminal; give the script as a file")};
    return r;
}

// Opens the request's connection on `worker`'s thread, where its statements will run.
void openOnWorker(ExecWorker &worker, const QString &connectionString)
{
    // Qt ties a database connection to the thread that created it, so opening and running both go
    // through runSync on the same worker. A missing SQLite file is an error here, as `create` is
    // left at false.
    worker.runSync([&](DbConnection &connection) {
        connection.setConnectionString(connectionString);
        openConnection(connection);
    });
}

int testCommand(Arguments &args, const Paths &paths)
{
    const CheckRequest request = parseCheck(args, QStringLiteral("test"));
    // The test file is loaded first, so a damaged or missing one is reported before a password is
    // asked for or a connection is opened.
    const UnitTests::LoadResult loaded = UnitTests::loadTestFile(request.exec.input);
    if (!loaded.error.isEmpty())
        throw setupError(loaded.error);
    const auto world = openWorld(paths);
    const QString connectionString = connectionFor(request.exec, *world);

    ExecWorker worker;
    openOnWorker(worker, connectionString);
    // A copy that can be changed, because runTest records each outcome in the test it is given;
    // the count of failures and the report below read it from there.
    QList<UnitTestCase> tests = loaded.tests;
    QList<UnitTestRun> runs;
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    // The lambda works on locals of this function by reference, and the code after it reads them
    // at once. It therefore depends on runSync returning when the work is finished and not before.
    worker.runSync([&](DbConnection &connection) {
        for (UnitTestCase &test : tests) {
            // One run is appended per test, in order, so runs and tests have matching positions
            // when they go to junitReport together.
            runs.append(UnitTests::runTest(connection, test));
            out << UnitTests::reportLine(test, runs.back()) << '\n';
            // Flushed per test so that each line shows up as soon as its test is done, even when
            // later ones take long.
            out.flush();
        }
    });
    // Everything other than the success text counts as failed, including a result that was left
    // blank. Of 10 tests with 2 failures the message says 8 passed.
    const auto failed = std::count_if(tests.cbegin(), tests.cend(), [](const UnitTestCase &t) {
        return t.result != QLatin1String(UnitTests::kSuccess);
    });
    message(QStringLiteral("%1 tests, %2 passed, %3 failed")
                .arg(tests.size())
                .arg(tests.size() - failed)
                .arg(failed));
    // The report is written after all test lines are out. If it cannot be written the status is 2,
    // whatever the tests gave.
    if (!request.junit.isEmpty()) {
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

int benchCommand(Arguments &args, const Paths &paths)
{
    const CheckRequest request = parseCheck(args, QStringLiteral("bench"));
    const auto world = openWorld(paths);
    const QString connectionString = connectionFor(request.exec, *world);
    // Read before the worker is started, so a script that cannot be used ends the command without
    // a connection.
    const QString script = readText(request.exec.input, request.exec.replaceInvalid);

    ExecWorker worker;
    openOnWorker(worker, connectionString);
    UnitTests::BenchResult result;
    worker.runSync([&](DbConnection &connection) {
        result = UnitTests::runScript(connection, script, request.runs);
    });
    if (!result.error.isEmpty()) {
        // cycles is the number of complete runs, so the one that failed is the next: after 4
        // complete runs out of 10 the message says "Run 5 of 10 failed".
        message(QStringLiteral("Run %1 of %2 failed: %3")
                    .arg(result.cycles + 1)
                    .arg(request.runs)
                    .arg(result.error));
        return ExitFailed;
    }
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    // 1500 ms over 4 runs gives "375.000 ms" per run. qMax keeps the divisor at 1 or more, so a
    // result without a complete run cannot cause a division by zero.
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

Paths pathsFor(Arguments &args)
{
    Paths paths = Paths::standard();
    // Reads options up to the first argument that is none, which is the command and is left in
    // args. --store and --data-dir must therefore stand before the command; after it they reach
    // that command's parser and are refused as unknown.
    while (!args.atEnd()
           && (args.peek().startsWith(QLatin1String("--")) || args.peek() == QLatin1String("-h"))) {
        QString option = args.take();
        if (option == QLatin1String("-h"))
            option = QStringLiteral("--help");
        if (option == QLatin1String("--store")) {
            const QFileInfo store(args.value(option));
            paths.storeFile = store.absoluteFilePath();
            // The key file follows the store: with --store /tmp/a/s.db the key is
            // /tmp/a/secret.key. Stores in the same directory share one key file, and a store
            // moved elsewhere needs its key file moved along.
            paths.keyFile = store.absolutePath() + QStringLiteral("/secret.key");
        } else if (option == QLatin1String("--data-dir")) {
            QString dir = QFileInfo(args.value(option)).absoluteFilePath();
            // mkpath also succeeds when the directory is already there, so only a path that cannot
            // be made is an error.
            if (!QDir().mkpath(dir))
                throw setupError(
                    QStringLiteral("Cannot create the data directory \"%1\"").arg(dir));
            // dataDir ends with a slash from here on, so that file names can be appended to it
            // directly. The test avoids a second slash for the root directory.
            if (!dir.endsWith('/'))
                dir += '/';
            paths.dataDir = dir;
        } else if (option == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            // Ends the program at once, so arguments after --help are not looked at and no store
            // is opened.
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

int main(int argc, char **argv)
{
    // Created before anything else from Qt is used: the argument list is taken from it, and Qt's
    // database drivers need an application object to load as plugins. mid(1) below drops the
    // program's own name.
    QCoreApplication app(argc, argv);
    err().setEncoding(QStringConverter::Utf8);
    Arguments args(app.arguments().mid(1));
    try {
        const Paths paths = pathsFor(args);
        // Reached when the line was empty or held nothing but global options, so take below has
        // something to return.
        if (args.atEnd())
            throw UsageError{QStringLiteral("a command is needed")};
        const QString command = args.take();
        if (command == QLatin1String("profiles"))
            return profilesCommand(args, paths);
        if (command == QLatin1String("exec"))
            return execCommand(args, paths);
        if (command == QLatin1String("export"))
            return exportCommand(args, paths);
        if (command == QLatin1String("import"))
            return importCommand(args, paths);
        if (command == QLatin1String("test"))
            return testCommand(args, paths);
        if (command == QLatin1String("bench"))
            return benchCommand(args, paths);
        throw UsageError{QStringLiteral("unknown command \"%1\"").arg(command)};
    } catch (const UsageError &e) {
        message(QStringLiteral("dbeditor-cli: ") + e.message);
        if (e.usage)
            std::fputs(kUsage, stderr);
        return ExitUsage;
    } catch (const AppError &e) {
        // Receives what the commands do not catch themselves, such as the error for a malformed
        // connection string in "profiles add". The synopsis is left out because the form of the
        // command was right.
        message(QStringLiteral("dbeditor-cli: ") + e.message());
        return ExitUsage;
    }
}
