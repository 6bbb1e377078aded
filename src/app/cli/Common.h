// What every subcommand of the command-line tool shares: the argument list, the exit statuses,
// the user's store and profiles, the connection and password options, and reading the SQL text.
// A subcommand lives in a file of its own and registers itself by name (see Registration).
#pragma once

#include "connections/ProfileStore.h"
#include "export/ExportFormats.h"
#include "support/Cfg.h"
#include "support/Paths.h"
#include "support/Secrets.h"
#include "support/UserStore.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>

class DbConnection;
class ExecWorker;

namespace cli {

enum Exit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// A failure that ends the program with exit status 2 after its message; `usage` adds the
// usage text.
struct UsageError
{
    QString message;
    bool usage = true;
};

// A store, profile, input or connection failure: exit status 2 without the usage text.
UsageError setupError(const QString &message);

// Standard error, UTF-8; `message` writes one line to it.
QTextStream &err();
void message(const QString &text);

// The arguments still to be read, front first.
class Arguments
{
public:
    explicit Arguments(QStringList list)
        : m_list(std::move(list))
    {}
    bool atEnd() const { return m_list.isEmpty(); }
    const QString &peek() const { return m_list.front(); }
    QString take() { return m_list.takeFirst(); }
    // The value after option `option`; UsageError when there is none.
    QString value(const QString &option)
    {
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
    Paths paths;
    UserStore store;
    SecretBox secrets;
    Cfg cfg;
    ProfileStore profiles;
};

std::unique_ptr<World> openWorld(const Paths &paths);

using CommandFn = int (*)(Arguments &args, const Paths &paths);

// Registers a subcommand under its name; one static instance in the subcommand's file.
class Registration
{
public:
    Registration(const char *name, CommandFn run);
};

// The subcommand registered under `name`; nullptr when there is none.
CommandFn findCommand(const QString &name);

// --- exec -------------------------------------------------------------------------------------

struct ExecRequest
{
    QString profile;
    QString connection;
    bool hasProfile = false;
    bool hasConnection = false;
    QString delimiter;
    bool each = false;
    bool yes = false;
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
    bool hasFormat = false;
};

// Reads one of export's own options; false when `a` is none of them.
bool takeExportOption(const QString &a, Arguments &args, ExportRequest &r);

// Reads one of the options every subcommand that connects shares (--profile, --connection,
// --password-file, --ask-password) into `r`; false when `a` is none of them.
bool takeConnectionOption(const QString &a, Arguments &args, ExecRequest &r);

// The options of exec (and, given `exporting`, of export).
ExecRequest parseExec(Arguments &args, ExportRequest *exporting = nullptr);

// Reads a password from the terminal without echoing it; nullopt without a terminal.
std::optional<QString> promptPassword();

// The password given outside the argument list (--password-file, --ask-password or
// DBE_PASSWORD), if any; a password never has to stand in the argument list.
std::optional<QString> givenPassword(const ExecRequest &request);

// The offset of the first byte of `data` that is no part of valid UTF-8; -1 when all is valid.
qsizetype invalidUtf8At(const QByteArray &data);

// The SQL text of a file or of standard input: UTF-8, or UTF-16 with its byte-order mark.
// Bytes that are no UTF-8 stop it before anything runs, unless `replaceInvalid` lets them
// become replacement characters.
QString readText(const QString &input, bool replaceInvalid = false);

// The connection string of the request's profile or --connection, with the password given
// outside the argument list.
QString connectionFor(const ExecRequest &request, World &world);

// With `create` a missing SQLite database file is made empty first; without it the message says
// how to make it.
void openConnection(DbConnection &connection, bool create = false);

struct CheckRequest
{
    ExecRequest exec;
    QString junit;
    int runs = 0;
    bool hasRuns = false;
};

// The options test and bench share with exec: the connection and its password, and one file.
CheckRequest parseCheck(Arguments &args, const QString &command);

// Opens the request's connection on `worker`'s thread, where its statements will run.
void openOnWorker(ExecWorker &worker, const QString &connectionString);

} // namespace cli
