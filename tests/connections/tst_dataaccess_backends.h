#pragma once
// The databases the data-access tests run on: one data row per backend, each test skipping the
// rows whose server this machine lacks.
#include "TestServers.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <optional>

namespace Backends {

enum class Kind { Sqlite, Postgres, MariaDb, OdbcSqlite, OdbcPostgres };

inline const char *rowName(Kind k)
{
    switch (k) {
    case Kind::Sqlite:
        return "sqlite";
    case Kind::Postgres:
        return "postgres";
    case Kind::MariaDb:
        return "mariadb";
    case Kind::OdbcSqlite:
        return "odbc-sqlite";
    case Kind::OdbcPostgres:
        return "odbc-postgres";
    }
    return "";
}

inline const QList<Kind> &all()
{
    static const QList<Kind> kinds
        = {Kind::Sqlite, Kind::Postgres, Kind::MariaDb, Kind::OdbcSqlite, Kind::OdbcPostgres};
    return kinds;
}

// Adds the column "backend" and one row per backend; `more` adds further columns' values.
inline void addRows()
{
    QTest::addColumn<Kind>("backend");
    for (Kind k : all())
        QTest::newRow(rowName(k)) << k;
}

// The SQL dialect a backend's tables are written in.
enum class Dialect { Sqlite, Postgres, MySql };

inline Dialect dialectOf(Kind k)
{
    switch (k) {
    case Kind::Sqlite:
    case Kind::OdbcSqlite:
        return Dialect::Sqlite;
    case Kind::Postgres:
    case Kind::OdbcPostgres:
        return Dialect::Postgres;
    case Kind::MariaDb:
        return Dialect::MySql;
    }
    return Dialect::Sqlite;
}

inline const char *missingMessage(Kind k)
{
    using TestServers::Server;
    switch (k) {
    case Kind::Sqlite:
        return "";
    case Kind::Postgres:
        return TestServers::missingMessage(Server::Postgres);
    case Kind::MariaDb:
        return TestServers::missingMessage(Server::MariaDb);
    case Kind::OdbcSqlite:
        return TestServers::missingMessage(Server::OdbcSqlite);
    case Kind::OdbcPostgres:
        return TestServers::missingMessage(Server::OdbcPostgres);
    }
    return "";
}

// The connection string of a backend (SQLite: a new file in `dir`), or nullopt without its
// server.
inline std::optional<QString> connectionString(Kind k, const QTemporaryDir &dir)
{
    switch (k) {
    case Kind::Sqlite:
        return QStringLiteral("Provider=SQLite;Data Source=\"%1\";Mode=Create;")
            .arg(dir.filePath(QStringLiteral("test db.sqlite")));
    case Kind::Postgres:
        if (const auto pg = TestServers::postgres())
            return QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;"
                                  "User ID=%4;Password=%5;")
                .arg(pg->host)
                .arg(pg->port)
                .arg(pg->database, pg->user, pg->password);
        return std::nullopt;
    case Kind::MariaDb:
        if (const auto my = TestServers::mariaDb())
            return QStringLiteral("Provider=MariaDB;Data Source=%1;Port=%2;Initial Catalog=%3;"
                                  "User ID=%4;Password=%5;")
                .arg(my->host)
                .arg(my->port)
                .arg(my->database, my->user, my->password);
        return std::nullopt;
    case Kind::OdbcSqlite:
        if (const auto odbc = TestServers::odbcSqlite())
            return QStringLiteral("Provider=MSDASQL;Data Source=%1;").arg(odbc->dsn);
        return std::nullopt;
    case Kind::OdbcPostgres:
        if (const auto odbc = TestServers::odbcPostgres())
            return QStringLiteral(
                       "Provider=MSDASQL.1;Extended Properties=\"DSN=%1;BoolsAsChar=0;\";")
                .arg(odbc->dsn);
        return std::nullopt;
    }
    return std::nullopt;
}

// One data row per native backend ("kind"): SQLite, PostgreSQL and MariaDB.
inline void addNativeRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("sqlite") << Kind::Sqlite;
    QTest::newRow("postgres") << Kind::Postgres;
    QTest::newRow("mariadb") << Kind::MariaDb;
}

// The column names of `table` in their order, in lower case, as a select lists them.
inline QStringList columnNames(DbConnection &connection, const QString &table)
{
    DbQuery query(connection, QStringLiteral("select * from ") + table);
    query.open();
    QStringList names;
    for (const DbColumn &c : query.columns())
        names << c.name.toLower();
    return names;
}

// A table name no other test (or other run) uses.
inline QString uniqueName(const char *stem)
{
    static int count = 0;
    return QStringLiteral("dbe_%1_%2_%3")
        .arg(QLatin1String(stem))
        .arg(QCoreApplication::applicationPid())
        .arg(++count);
}

// Drops the named tables and views (and other objects) when the scope ends; errors ignored.
class Cleanup
{
public:
    explicit Cleanup(DbConnection &c)
        : m_connection(c)
    {}
    ~Cleanup()
    {
        for (auto it = m_statements.crbegin(); it != m_statements.crend(); ++it) {
            try {
                if (m_connection.isOpen())
                    m_connection.execute(*it);
            } catch (...) {
            }
        }
    }
    void add(const QString &dropStatement) { m_statements << dropStatement; }

private:
    DbConnection &m_connection;
    QStringList m_statements;
};

} // namespace Backends

Q_DECLARE_METATYPE(Backends::Kind)

// Declares `QString cs` for the current row's backend, or skips the row naming the missing
// server (the same messages as DBE_REQUIRE_SERVER).
#define DBE_BACKEND(cs, kind, dir)                                                                 \
    const std::optional<QString> cs##Opt = Backends::connectionString(kind, dir);                  \
    if (!cs##Opt)                                                                                  \
        QSKIP(Backends::missingMessage(kind));                                                     \
    const QString cs = *cs##Opt
