/*
 * Holds the groundwork for the subcommands of the command-line tool. Subcommands enter themselves
 * in a name table before being looked up; a parser then turns the argument list into a request and
 * checks how its options combine. From that request come the SQL text, the password and the final
 * connection string, which is used to open the database. Failures travel as thrown UsageError
 * values: parsing mistakes keep the usage flag on, while setup failures go through setupError,
 * which turns it off.
 */
#include "Common.h"

#include "connections/ConnectionString.h"
#include "connections/Database.h"
#include "connections/NewDatabase.h"
#include "export/CsvFile.h"
#include "export/ExportFormats.h"
#include "export/ImportCore.h"
#include "export/ReadOnlyQuery.h"
#include "sql/ExecWorker.h"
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

namespace cli {

namespace {
std::vector<std::pair<QString, CommandFn>> &registry()
{
    // The table is built on the first call, so a Registration that is a static object in another
    // source file finds it ready whatever the order of static initialization.
    static std::vector<std::pair<QString, CommandFn>> commands;
    return commands;
}
} // namespace

Registration::Registration(const char *name, CommandFn run)
{
    registry().emplace_back(QString::fromLatin1(name), run);
}

CommandFn findCommand(const QString &name)
{
    // A linear search in order of registration, so if two entries share a name the earlier one is
    // found. The comparison is case-sensitive.
    for (const auto &[n, run] : registry())
        if (n == name)
            return run;
    return nullptr;
}

// A store, profile, input or connection failure: exit status 2 without the usage text.
UsageError setupError(const QString &message)
{
    return UsageError{message, false};
}

QTextStream &err()
{
    // One shared stream that buffers its text, which is why message() flushes after its line; code
    // that writes to err() directly must flush for the text to appear at once.
    static QTextStream stream(stderr);
    return stream;
}

void message(const QString &text)
{
    err() << text << '\n';
    err().flush();
}

std::unique_ptr<World> openWorld(const Paths &paths)
{
    // The World constructor opens the store and builds the secrets, settings and profiles on top
    // of it. An open error is therefore only known afterwards and is checked before the World is
    // handed out.
    auto world = std::make_unique<World>(paths);
    if (!world->store.openError().isEmpty())
        throw setupError(QStringLiteral("Cannot open the store \"%1\": %2")
                             .arg(paths.storeFile, world->store.openError()));
    // A notice does not stop the command: it goes to standard error, apart from results on
    // standard output, and the World is still returned.
    if (!world->store.notice().isEmpty())
        message(world->store.notice());
    return world;
}

// Reads one of export's own options; false when `a` is none of them.
bool takeExportOption(const QString &a, Arguments &args, ExportRequest &r)
{
    if (a == QLatin1String("--format")) {
        // Two names may lead to one format, as "sql" and "insert" do. The names are in lower case
        // because the argument is lowered before the comparison, so "CSV" matches "csv".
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
                // Records that a format was named, since options.format alone cannot tell a chosen
                // format from its initial value; parseExec checks this flag.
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
        if (r.output.isEmpty())
            throw UsageError{QStringLiteral("--output needs a file name")};
    } else if (a == QLatin1String("--separator")) {
        r.options.separator = args.value(a);
        if (r.options.separator.isEmpty())
            throw UsageError{QStringLiteral("--separator needs a character")};
    } else if (a == QLatin1String("--end-symbol")) {
        // Giving the symbol also switches it on. Options apply from left to right, so a later
        // --no-end-symbol switches it off again, though the text stays stored.
        r.options.lastSymbol = args.value(a);
        r.options.endSymbol = true;
    } else if (a == QLatin1String("--no-end-symbol")) {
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

bool takeConnectionOption(const QString &a, Arguments &args, ExecRequest &r)
{
    // The flags record that the option was given, even with an empty value. The parsers compare
    // them later to insist on exactly one source for the connection.
    if (a == QLatin1String("--profile")) {
        r.profile = args.value(a);
        r.hasProfile = true;
    } else if (a == QLatin1String("--connection")) {
        r.connection = args.value(a);
        r.hasConnection = true;
    } else if (a == QLatin1String("--password-file")) {
        r.passwordFile = args.value(a);
    } else if (a == QLatin1String("--ask-password")) {
        r.askPassword = true;
    } else {
        return false;
    }
    return true;
}

// Takes the arguments front to back and offers each to the narrower option readers first, then
// checks the combinations once the list is empty, so the order of options does not matter for
// those checks. A non-null `exporting` selects the rules of export and receives its own options;
// the connection and input settings go into the returned request.
ExecRequest parseExec(Arguments &args, ExportRequest *exporting)
{
    ExecRequest r;
    bool hasInput = false;
    const QString command = exporting ? QStringLiteral("export") : QStringLiteral("exec");
    while (!args.atEnd()) {
        const QString a = args.take();
        if (exporting && takeExportOption(a, args, *exporting))
            continue;
        if (exporting && a == QLatin1String("--query")) {
            if (hasInput)
                throw UsageError{QStringLiteral("give the query once: as FILE, \"-\" or --query")};
            exporting->query = args.value(a);
            // A marker rather than a file name: it satisfies the input check and selects the
            // message for a second query. It cannot clash with a file argument, because arguments
            // starting with "--" are refused as unknown options.
            r.input = QStringLiteral("--query");
            hasInput = true;
            continue;
        }
        // These options belong to exec alone and are turned away before the shared chain below
        // would accept them. --create needs no entry here, since its own branch tests `exporting`.
        if (exporting
            && (a == QLatin1String("--delimiter") || a == QLatin1String("--each")
                || a == QLatin1String("--yes") || a == QLatin1String("--transaction"))) {
            throw UsageError{QStringLiteral("unknown option \"%1\"").arg(a)};
        }
        if (takeConnectionOption(a, args, r))
            continue;
        if (a == QLatin1String("--delimiter")) {
            r.delimiter = args.value(a);
        } else if (a == QLatin1String("--each")) {
            r.each = true;
        } else if (a == QLatin1String("--yes")) {
            r.yes = true;
        } else if (a == QLatin1String("--transaction")) {
            r.transaction = true;
        } else if (!exporting && a == QLatin1String("--create")) {
            r.create = true;
        } else if (a == QLatin1String("--replace-invalid")) {
            // This must come before the general "--" test, which rejects whatever is left with
            // that prefix. A lone "-" has just one dash, so it passes that test and becomes the
            // input.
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
    // Equal flags mean neither or both were given: false/false and true/true fail, while
    // true/false and false/true pass.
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
    // The password prompt and the SQL would both be read from standard input, so the two cannot be
    // combined.
    if (r.askPassword && r.input == QLatin1String("-"))
        throw UsageError{
            QStringLiteral("--ask-password reads the terminal; give the SQL as a file")};
    return r;
}

// Reads a password from the terminal without echoing it; nullopt without a terminal.
std::optional<QString> promptPassword()
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    // The prompt goes to standard error, which keeps it out of redirected output, and is flushed
    // because it has no newline.
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    termios before{};
    const bool quiet = tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios silent = before;
        // Only the echo is cleared. The terminal stays in its line mode, so the user can still
        // correct the entry before pressing Enter.
        silent.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH drops input that was typed but not yet read, so keys pressed before the prompt
        // do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    // Stops at the newline, which is not stored, or at end of input. An immediate Enter gives an
    // empty password, which differs from the nullopt returned without a terminal.
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
        line += char(c);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    // The user's Enter was not echoed, so the cursor is moved to the next line here.
    std::fputs("\n", stderr);
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

// The password given outside the argument list, if any (see the file's comment).
std::optional<QString> givenPassword(const ExecRequest &request)
{
    // The sources are tried in a fixed order: password file, prompt, environment variable. A
    // failing file or prompt throws instead of falling through to the next source.
    if (!request.passwordFile.isEmpty()) {
        if (!QFileInfo::exists(request.passwordFile))
            throw setupError(QStringLiteral("The password file \"%1\" does not exist")
                                 .arg(request.passwordFile));
        QFile file(request.passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            throw setupError(QStringLiteral("Cannot open the password file \"%1\". %2")
                                 .arg(request.passwordFile, file.errorString()));
        // Only the first line counts, read up to 65536 bytes. The loop below strips line endings
        // of either style, so "abc\r\n" gives "abc", while trailing spaces remain part of the
        // password.
        QByteArray line = file.readLine(64 * 1024);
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
    // Tests whether the variable is set, not whether it has text: a variable set to nothing counts
    // as an empty password.
    if (qEnvironmentVariableIsSet("DBE_PASSWORD"))
        return qEnvironmentVariable("DBE_PASSWORD");
    return std::nullopt;
}

// The offset of the first byte of `data` that is no part of valid UTF-8; -1 when all is valid.
qsizetype invalidUtf8At(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int follow = 0;
        // This is the usual range of a continuation byte. Some lead bytes narrow it for the second
        // byte alone; later bytes are held to the full range.
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            // For example, E0 80 80 fails because the second byte must be at least A0 after E0,
            // and ED A0 80 fails because it may be at most 9F after ED.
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
            // The sequence is cut off by the end of the data. For the bytes 61 C3, i is 1 and i +
            // 1 equals n, so the result is 1, the offset of the lead byte.
            if (i + k >= n)
                return i;
            const unsigned char b = p[i + k];
            // A bad continuation byte also reports the start of its sequence: 41 E2 82 41 gives 1,
            // not 3.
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
QString readText(const QString &input, bool replaceInvalid)
{
    QFile file;
    bool opened;
    if (input == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(input);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw setupError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(input, file.errorString()));
    // The whole input is read before any of it is checked, so a bad byte near the end is found
    // before the caller gets any text.
    const QByteArray data = file.readAll();
    // Detection rests on the byte-order mark. Without one there is no result, and value_or makes
    // the text UTF-8; text detected as another encoding skips the UTF-8 check.
    const auto encoding = QStringConverter::encodingForData(data);
    if (encoding.value_or(QStringConverter::Utf8) == QStringConverter::Utf8 && !replaceInvalid) {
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
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    // Invalid sequences that reach this point turn into U+FFFD, and a leading byte-order mark is
    // dropped from the text.
    return decoder.decode(data);
}

// The connection string of the request's profile or --connection, with the password given
// outside the argument list.
QString connectionFor(const ExecRequest &request, World &world)
{
    QString connectionString = request.connection;
    if (request.hasProfile) {
        if (!world.profiles.profileExists(request.profile))
            throw setupError(QStringLiteral("Profile \"%1\" not found").arg(request.profile));
        connectionString = world.profiles.storedConnectionString(request.profile);
        if (connectionString.isEmpty())
            throw setupError(QStringLiteral("Profile \"%1\" has no stored connection string")
                                 .arg(request.profile));
    }
    // The test is for presence, so an empty password given on purpose is applied too. Without a
    // given password the string passes on untouched, neither parsed nor rebuilt.
    if (const auto password = givenPassword(request)) {
        ConnectionString parsed = ConnectionString::parse(connectionString);
        parsed.set(QStringLiteral("Password"), *password);
        connectionString = parsed.toString();
    }
    return connectionString;
}

// With `create` a missing SQLite database file is made empty first; without it the message says
// how to make it.
void openConnection(DbConnection &connection, bool create)
{
    // Builds the error without throwing it, so the `throw` stays visible at each place of use. It
    // names the connection by its display string, not by the raw connection string.
    const auto failed = [&](const QString &why) {
        return setupError(
            QStringLiteral("Cannot connect to %1: %2")
                .arg(ConnectionString::parse(connection.connectionString()).toDisplayString(),
                     why));
    };
    // Checked before open(), so that a missing file gets its own message or is created first. An
    // empty result means there is nothing to create.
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
        // Turns a database error into a setup failure, which carries exit status 2 and leaves out
        // the usage text.
        throw failed(e.message());
    }
}

// Parses for both bench and the unit test command in the manner of parseExec, sharing its
// connection reader and filling the nested ExecRequest. The command name decides which extra
// options are accepted and appears in the messages, so an option of one command is unknown to the
// other.
CheckRequest parseCheck(Arguments &args, const QString &command)
{
    CheckRequest r;
    bool hasInput = false;
    const bool bench = command == QLatin1String("bench");
    while (!args.atEnd()) {
        const QString a = args.take();
        if (takeConnectionOption(a, args, r.exec))
            continue;
        if (bench && a == QLatin1String("--replace-invalid")) {
            r.exec.replaceInvalid = true;
        } else if (!bench && a == QLatin1String("--junit")) {
            r.junit = args.value(a);
        } else if (bench && a == QLatin1String("--runs")) {
            const QString value = args.value(a);
            bool ok = false;
            r.runs = value.toInt(&ok);
            // Text that is no integer, or one too large for int, clears `ok`; the bounds catch the
            // rest. So "1" and "1000000" pass, while "0", "-5" and "10x" are refused.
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
    // The run count has no default: the field starts at 0, outside the accepted range, so bench
    // must be given one.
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
    // The lambda holds `connectionString` by reference, so it has to finish before this function
    // returns, hence the synchronous call. `create` keeps its default of false, so a missing
    // SQLite file is an error here.
    worker.runSync([&](DbConnection &connection) {
        connection.setConnectionString(connectionString);
        openConnection(connection);
    });
}

} // namespace cli
