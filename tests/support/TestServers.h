#pragma once
#include <QByteArray>
#include <QString>
#include <QtTest/QTest>
#include <optional>

// The throwaway database servers that scripts/test-servers starts for the tests. ./test sources
// the env.sh it writes, so the details arrive as environment variables; a server that did not
// start is absent and the tests that need it skip.
//
//     DBE_REQUIRE_SERVER(pg, Postgres);   // skips the test function (or data row) without it
//     db.setHostName(pg->host);
namespace TestServers {

enum class Server { Postgres, MariaDb, OdbcSqlite, OdbcPostgres };

// A server reached by host and port (password checked) or by its local socket.
struct ServerLogin
{
    QString host;     // 127.0.0.1
    int port = 0;     // TCP port on host
    QString socket;   // PostgreSQL: the socket folder; MariaDB: the socket file
    QString database; // an empty database the user owns
    QString user;
    QString password;
};

// An ODBC data source registered in the test's own unixODBC files (ODBCSYSINI / ODBCINI are
// already in the environment; the driver manager reads them).
struct OdbcSource
{
    QString dsn;
    QString sysIniDir; // the folder holding odbcinst.ini
    QString iniFile;   // odbc.ini with the user data sources
};

namespace detail {
inline QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

inline std::optional<ServerLogin> login(const char *prefix)
{
    const auto var = [prefix](const char *suffix) {
        return env(QByteArray(prefix).append(suffix).constData());
    };
    if (var("HOST").isEmpty())
        return std::nullopt;
    ServerLogin l;
    l.host = var("HOST");
    l.port = var("PORT").toInt();
    l.socket = var(qstrcmp(prefix, "DBE_PG_") == 0 ? "SOCKETDIR" : "SOCKET");
    l.database = var("DB");
    l.user = var("USER");
    l.password = var("PASSWORD");
    return l;
}

inline std::optional<OdbcSource> odbc(const char *dsnVariable)
{
    const QString dsn = env(dsnVariable);
    if (dsn.isEmpty())
        return std::nullopt;
    return OdbcSource{dsn, env("ODBCSYSINI"), env("ODBCINI")};
}
} // namespace detail

// PostgreSQL: DBE_PG_HOST, DBE_PG_PORT, DBE_PG_SOCKETDIR, DBE_PG_DB, DBE_PG_USER, DBE_PG_PASSWORD.
inline std::optional<ServerLogin> postgres()
{
    return detail::login("DBE_PG_");
}

// MariaDB: DBE_MYSQL_HOST, DBE_MYSQL_PORT, DBE_MYSQL_SOCKET, DBE_MYSQL_DB, DBE_MYSQL_USER,
// DBE_MYSQL_PASSWORD.
inline std::optional<ServerLogin> mariaDb()
{
    return detail::login("DBE_MYSQL_");
}

// The SQLite file behind DBE_ODBC_SQLITE_DSN, through the SQLite3 ODBC driver.
inline std::optional<OdbcSource> odbcSqlite()
{
    return detail::odbc("DBE_ODBC_SQLITE_DSN");
}

// The PostgreSQL server above behind DBE_ODBC_PG_DSN, through psqlODBC; the DSN carries the
// user and password.
inline std::optional<OdbcSource> odbcPostgres()
{
    return detail::odbc("DBE_ODBC_PG_DSN");
}

// The data-access layer's connection string for `login` through `provider` ("PostgreSQL",
// "MySQL", "MariaDB"): host and port, database, user and password.
inline QString connectionString(const QString &provider, const ServerLogin &login)
{
    return QStringLiteral("Provider=%1;Data Source=%2;Port=%3;Initial Catalog=%4;User ID=%5;"
                          "Password=%6;")
        .arg(provider, login.host)
        .arg(login.port)
        .arg(login.database, login.user, login.password);
}

template<Server S> auto find()
{
    if constexpr (S == Server::Postgres)
        return postgres();
    else if constexpr (S == Server::MariaDb)
        return mariaDb();
    else if constexpr (S == Server::OdbcSqlite)
        return odbcSqlite();
    else
        return odbcPostgres();
}

// Why a test skips: names the server, the variable that is missing and how to get it.
constexpr const char *missingMessage(Server s)
{
    switch (s) {
    case Server::Postgres:
        return "PostgreSQL test server not available (DBE_PG_HOST is not set): "
               "run the tests through ./test, which starts it";
    case Server::MariaDb:
        return "MariaDB test server not available (DBE_MYSQL_HOST is not set): "
               "run the tests through ./test, which starts it";
    case Server::OdbcSqlite:
        return "ODBC data source for SQLite not available (DBE_ODBC_SQLITE_DSN is not set): "
               "run the tests through ./test, which registers it";
    case Server::OdbcPostgres:
        return "ODBC data source for PostgreSQL not available (DBE_ODBC_PG_DSN is not set): "
               "run the tests through ./test, which registers it";
    }
    return "test server not available";
}

} // namespace TestServers

// Declares `const auto var` (a std::optional of the server's details) or skips the current test
// function, or the current data row, with a message naming the missing server.
// kind: Postgres, MariaDb, OdbcSqlite or OdbcPostgres.
#define DBE_REQUIRE_SERVER(var, kind)                                                              \
    const auto var = TestServers::find<TestServers::Server::kind>();                               \
    if (!(var))                                                                                    \
    QSKIP(TestServers::missingMessage(TestServers::Server::kind))
