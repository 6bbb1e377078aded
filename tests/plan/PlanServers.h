#pragma once
#include "TestServers.h"
#include "connections/Database.h"
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The databases the plan tests read plans from: a fresh SQLite file, and the PostgreSQL and
// MariaDB test servers. Each test row names one; without its server the row skips.
namespace PlanServers {

// The connection string for `kind` ("SQLite", "PostgreSQL", "MariaDB"), empty when its
// server is missing (`why` then says which).
inline QString connectionString(const QString &kind, const QTemporaryDir &dir, QString *why)
{
    if (kind == QLatin1String("SQLite"))
        return QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create;")
            .arg(dir.filePath(QStringLiteral("plan.db")));
    if (kind == QLatin1String("PostgreSQL")) {
        const auto pg = TestServers::postgres();
        if (!pg) {
            *why = QString::fromLatin1(TestServers::missingMessage(TestServers::Server::Postgres));
            return {};
        }
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                              "User ID=%4;Password=%5;")
            .arg(pg->host)
            .arg(pg->port)
            .arg(pg->database, pg->user, pg->password);
    }
    const auto my = TestServers::mariaDb();
    if (!my) {
        *why = QString::fromLatin1(TestServers::missingMessage(TestServers::Server::MariaDb));
        return {};
    }
    return QStringLiteral("Provider=MariaDB;Data Source=%1;Port=%2;Initial Catalog=%3;"
                          "User ID=%4;Password=%5;")
        .arg(my->host)
        .arg(my->port)
        .arg(my->database, my->user, my->password);
}

// Makes tables `prefix`a (id primary key, v: id mod 10) with 1,000 rows and `prefix`b (id,
// a_id: 1..1,000 five times over, w) with 5,000 rows and no index but a's key.
inline void makeJoinTables(DbConnection &c, const QString &kind, const QString &prefix)
{
    const QString a = prefix + QLatin1Char('a'), b = prefix + QLatin1Char('b');
    c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + b);
    c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + a);
    c.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v INTEGER)").arg(a));
    c.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER, a_id INTEGER, w VARCHAR(20))").arg(b));
    if (kind == QLatin1String("PostgreSQL")) {
        c.execute(QStringLiteral("INSERT INTO %1 SELECT g, g %% 10 FROM generate_series(1, 1000) g")
                      .arg(a)
                      .replace(QLatin1String("%%"), QLatin1String("%")));
        c.execute(QStringLiteral("INSERT INTO %1 SELECT g, g %% 1000 + 1, 'x' FROM "
                                 "generate_series(1, 5000) g")
                      .arg(b)
                      .replace(QLatin1String("%%"), QLatin1String("%")));
        c.execute(QStringLiteral("ANALYZE ") + a);
        c.execute(QStringLiteral("ANALYZE ") + b);
    } else if (kind == QLatin1String("MariaDB")) {
        c.execute(
            QStringLiteral("INSERT INTO %1 SELECT seq, seq MOD 10 FROM seq_1_to_1000").arg(a));
        c.execute(QStringLiteral("INSERT INTO %1 SELECT seq, seq MOD 1000 + 1, 'x' FROM "
                                 "seq_1_to_5000")
                      .arg(b));
        c.execute(QStringLiteral("ANALYZE TABLE %1, %2").arg(a, b));
    } else {
        c.execute(QStringLiteral("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g "
                                 "WHERE n < 5000) INSERT INTO %1 SELECT n, n %% 10 FROM g WHERE "
                                 "n <= 1000")
                      .arg(a)
                      .replace(QLatin1String("%%"), QLatin1String("%")));
        c.execute(QStringLiteral("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g "
                                 "WHERE n < 5000) INSERT INTO %1 SELECT n, n %% 1000 + 1, 'x' "
                                 "FROM g")
                      .arg(b)
                      .replace(QLatin1String("%%"), QLatin1String("%")));
    }
}

inline qint64 count(DbConnection &c, const QString &table)
{
    QSqlQuery q(c.database());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace PlanServers
