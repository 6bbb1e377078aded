/*
 * Runs the "profiles" command, which either lists the stored connection profile names or adds one.
 * Both branches check their arguments before opening the store, so a usage error ends the command
 * without touching it. Adding collects the options into a ConnectionProfile, checks them, and only
 * then saves. The Registration object at the end pairs the command word with the function.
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

int profilesCommand(Arguments &args, const Paths &paths)
{
    if (args.atEnd())
        throw UsageError{QStringLiteral("profiles needs \"list\" or \"add\"")};
    const QString what = args.take();
    if (what == QLatin1String("list")) {
        // Extra words are refused before the store is looked at, so "profiles list x" reports the
        // argument even when the store is missing.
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
    // A leading "--" counts as a missing name. Otherwise "profiles add --connection S" would take
    // "--connection" as the name and then complain about S.
    if (args.atEnd() || args.peek().startsWith(QLatin1String("--")))
        throw UsageError{QStringLiteral("profiles add needs a profile name")};
    ConnectionProfile profile;
    profile.name = args.take();
    // Empty optional means the option was not given. An option given with an empty value passes
    // the check below and goes on to the parser.
    std::optional<QString> connection;
    // Options may come in either order, and a repeated one replaces the earlier value.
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
    // Unlike "list", this branch does not require the store file to exist beforehand.
    const auto world = openWorld(paths);
    world->profiles.saveProfile(profile);
    // The confirmation shows the parsed string's display form, not the text as it was typed.
    message(QStringLiteral("Profile \"%1\" saved: %2")
                .arg(profile.name, ConnectionString::parse(*connection).toDisplayString()));
    return ExitOk;
}

const Registration registered0("profiles", profilesCommand);

} // namespace
