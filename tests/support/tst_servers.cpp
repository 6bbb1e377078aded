// The throwaway servers that ./test starts: each announced one answers through its Qt SQL
// driver, and the password-protected ones refuse a wrong password.
#include "TestServers.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest/QtTest>

using TestServers::Server;
// Lets a Server value travel in a QVariant, which addColumn<Server> and QFETCH(Server, ...) below
// depend on. The macro specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(TestServers::Server)

namespace {

// One named QSqlDatabase connection, removed when the scope ends. Queries on it must be
// declared after it.
class Connection
{
public:
    // The counter gives each connection its own name, tst_servers_1, then tst_servers_2 and so on.
    // addDatabase with a name already in use would replace the earlier connection.
    explicit Connection(const QString &driver)
        : m_name(QStringLiteral("tst_servers_%1").arg(++s_count))
    {
        m_db = QSqlDatabase::addDatabase(driver, m_name);
    }
    ~Connection()
    {
        m_db.close();
        // The member is itself a handle on the connection. It is emptied first because
        // removeDatabase warns that the connection is still in use while a handle to it lives.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would share m_name, and the first of the two to end would remove the connection under
    // the other.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QSqlDatabase &db() { return m_db; }

private:
    static inline int s_count = 0;
    QString m_name;
    QSqlDatabase m_db;
};

// Only fills in the details; the caller opens. The password is a separate argument so that a wrong
// one can be sent with an otherwise valid login.
void setPostgresTcp(QSqlDatabase &db, const TestServers::ServerLogin &l, const QString &password)
{
    db.setHostName(l.host);
    db.setPort(l.port);
    db.setDatabaseName(l.database);
    db.setUserName(l.user);
    db.setPassword(password);
}

void setMariaDb(QSqlDatabase &db,
                const TestServers::ServerLogin &l,
                bool viaSocket,
                const QString &password)
{
    if (viaSocket) {
        // The socket path goes in as a driver option, and host and port stay unset on this branch.
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + l.socket);
    } else {
        db.setHostName(l.host);
        db.setPort(l.port);
    }
    db.setDatabaseName(l.database);
    db.setUserName(l.user);
    db.setPassword(password);
}

// Sets variables for the life of the scope and puts back what was there before.
class EnvOverride
{
public:
    void set(const char *name, const QByteArray &value)
    {
        // Must run before the change, or the new value would be saved as the old one.
        remember(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }
    // Runs also when a failed QCOMPARE returns early from the test, so later tests see the real
    // environment again. Each name is saved once, so the order of restoring does not matter.
    ~EnvOverride()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

private:
    void remember(const char *name)
    {
        for (const auto &saved : m_saved)
            if (saved.first == name)
                return;
        m_saved.emplace_back(QByteArray(name),
                             qEnvironmentVariableIsSet(name)
                                 ? std::optional<QByteArray>(qgetenv(name))
                                 : std::nullopt);
    }
    // An empty optional means the variable was not set, which is different from set but empty: the
    // first is restored with qunsetenv, the second with qputenv.
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace

class tst_servers : public QObject
{
    Q_OBJECT

private slots:
    void detailsFollowEnvironment();
    void postgres_data();
    void postgres();
    void mariaDb_data();
    void mariaDb();
    void wrongPasswordRefused_data();
    void wrongPasswordRefused();
    void odbc_data();
    void odbc();
};

// Contacts no server: it only compares what TestServers returns with the variables set here. The
// lookups must read the environment at each call, since postgres() has to give a login first and
// nothing once the host is gone.
void tst_servers::detailsFollowEnvironment()
{
    EnvOverride env;
    env.set("DBE_PG_HOST", "127.0.0.9");
    env.set("DBE_PG_PORT", "6543");
    env.set("DBE_PG_SOCKETDIR", "/run/pg-sock");
    env.set("DBE_PG_DB", "db1");
    env.set("DBE_PG_USER", "u1");
    env.set("DBE_PG_PASSWORD", "p w");
    env.set("DBE_MYSQL_HOST", "127.0.0.8");
    env.set("DBE_MYSQL_PORT", "3307");
    env.set("DBE_MYSQL_SOCKET", "/run/my.sock");
    // A missing password does not make the server missing: mariaDb() still returns a login, with
    // an empty password.
    env.unset("DBE_MYSQL_PASSWORD");
    env.set("DBE_ODBC_PG_DSN", "some_pg");
    env.set("ODBCSYSINI", "/etc/x");
    env.set("ODBCINI", "/etc/x/odbc.ini");
    // With no DSN name there is no source, though both ini variables are set.
    env.unset("DBE_ODBC_SQLITE_DSN");

    const auto pg = TestServers::postgres();
    QVERIFY(pg);
    QCOMPARE(pg->host, QStringLiteral("127.0.0.9"));
    QCOMPARE(pg->port, 6543);
    QCOMPARE(pg->socket, QStringLiteral("/run/pg-sock"));
    QCOMPARE(pg->database, QStringLiteral("db1"));
    QCOMPARE(pg->user, QStringLiteral("u1"));
    QCOMPARE(pg->password, QStringLiteral("p w"));

    const auto my = TestServers::mariaDb();
    QVERIFY(my);
    QCOMPARE(my->port, 3307);
    QCOMPARE(my->socket, QStringLiteral("/run/my.sock"));
    QCOMPARE(my->password, QString());

    const auto odbcPg = TestServers::odbcPostgres();
    QVERIFY(odbcPg);
    QCOMPARE(odbcPg->dsn, QStringLiteral("some_pg"));
    QCOMPARE(odbcPg->sysIniDir, QStringLiteral("/etc/x"));
    QCOMPARE(odbcPg->iniFile, QStringLiteral("/etc/x/odbc.ini"));
    QVERIFY(!TestServers::odbcSqlite());

    // Taking away the host alone is enough to make the login vanish; port, database and user are
    // still set.
    env.unset("DBE_PG_HOST");
    QVERIFY(!TestServers::postgres());
    QVERIFY(QByteArray(TestServers::missingMessage(Server::Postgres)).contains("DBE_PG_HOST"));
    QVERIFY(QByteArray(TestServers::missingMessage(Server::MariaDb)).contains("MariaDB"));
}

void tst_servers::postgres_data()
{
    QTest::addColumn<bool>("viaSocket");
    QTest::newRow("tcp with password") << false;
    QTest::newRow("local socket") << true;
}

void tst_servers::postgres()
{
    QFETCH(bool, viaSocket);
    DBE_REQUIRE_SERVER(pg, Postgres);
    QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")));

    Connection c(QStringLiteral("QPSQL"));
    setPostgresTcp(c.db(), *pg, pg->password);
    if (viaSocket) {
        // Only host and password are replaced. The port set by setPostgresTcp stays, because libpq
        // builds the socket's file name from it, for example .s.PGSQL.5432.
        c.db().setHostName(pg->socket); // a folder: libpq takes the socket in it
        c.db().setPassword(QString());
    }
    QVERIFY2(c.db().open(), qPrintable(c.db().lastError().text()));

    QSqlQuery q(c.db());
    QVERIFY2(q.exec(QStringLiteral("SELECT current_user, current_database(), "
                                   "inet_server_addr() IS NULL")),
             qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    // Checks that the session belongs to the announced user and database, not merely that
    // something answered.
    QCOMPARE(q.value(0).toString(), pg->user);
    QCOMPARE(q.value(1).toString(), pg->database);
    QCOMPARE(q.value(2).toBool(), viaSocket); // no server address on a local socket
}

void tst_servers::mariaDb_data()
{
    QTest::addColumn<bool>("viaSocket");
    QTest::newRow("tcp") << false;
    QTest::newRow("local socket") << true;
}

void tst_servers::mariaDb()
{
    QFETCH(bool, viaSocket);
    DBE_REQUIRE_SERVER(my, MariaDb);
    QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL")));

    Connection c(QStringLiteral("QMYSQL"));
    setMariaDb(c.db(), *my, viaSocket, my->password);
    QVERIFY2(c.db().open(), qPrintable(c.db().lastError().text()));

    QSqlQuery q(c.db());
    QVERIFY2(q.exec(QStringLiteral("SELECT CURRENT_USER(), DATABASE()")),
             qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    // The account matched tells how the client came in: 'localhost' is the socket.
    const QString expectedHost = viaSocket ? QStringLiteral("localhost") : my->host;
    QCOMPARE(q.value(0).toString(), my->user + QLatin1Char('@') + expectedHost);
    QCOMPARE(q.value(1).toString(), my->database);
}

void tst_servers::wrongPasswordRefused_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<bool>("viaSocket");
    // Postgres has no socket row because configure ignores viaSocket for it.
    QTest::newRow("postgres tcp") << Server::Postgres << false;
    QTest::newRow("mariadb tcp") << Server::MariaDb << false;
    QTest::newRow("mariadb socket") << Server::MariaDb << true;
}

void tst_servers::wrongPasswordRefused()
{
    QFETCH(Server, server);
    QFETCH(bool, viaSocket);

    // The right password opens, so the refusal below is about the password alone.
    const auto configure = [&](QSqlDatabase &db, const TestServers::ServerLogin &l, bool right) {
        // Appending a suffix gives a different password even when the right one is empty.
        const QString password = right ? l.password : l.password + QStringLiteral("-wrong");
        if (server == Server::Postgres)
            setPostgresTcp(db, l, password);
        else
            setMariaDb(db, l, viaSocket, password);
    };
    // The macro's variable ends with its branch, so the login is copied out for the code that
    // follows both.
    std::optional<TestServers::ServerLogin> login;
    if (server == Server::Postgres) {
        DBE_REQUIRE_SERVER(pg, Postgres);
        login = pg;
    } else {
        DBE_REQUIRE_SERVER(my, MariaDb);
        login = my;
    }
    const QString driver
        = server == Server::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL");
    {
        // The inner scope closes and removes this connection before the wrong password is tried.
        Connection right(driver);
        configure(right.db(), *login, true);
        QVERIFY2(right.db().open(), qPrintable(right.db().lastError().text()));
    }
    Connection wrong(driver);
    configure(wrong.db(), *login, false);
    QVERIFY(!wrong.db().open());
    // An unreachable server would also give a ConnectionError, so the text is checked too. The
    // first phrase is the one Postgres uses, the second MariaDB's. Both are English, so the
    // servers have to report in English.
    QCOMPARE(wrong.db().lastError().type(), QSqlError::ConnectionError);
    const QString text = wrong.db().lastError().text();
    QVERIFY2(text.contains(QLatin1String("password authentication failed"))
                 || text.contains(QLatin1String("Access denied")),
             qPrintable(text));
}

void tst_servers::odbc_data()
{
    QTest::addColumn<Server>("server");
    QTest::newRow("sqlite dsn") << Server::OdbcSqlite;
    QTest::newRow("postgres dsn") << Server::OdbcPostgres;
}

void tst_servers::odbc()
{
    QFETCH(Server, server);
    std::optional<TestServers::OdbcSource> source;
    if (server == Server::OdbcSqlite) {
        DBE_REQUIRE_SERVER(s, OdbcSqlite);
        source = s;
    } else {
        DBE_REQUIRE_SERVER(s, OdbcPostgres);
        source = s;
    }
    QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")));
    // unixODBC looks up its drivers in this file. Checking it before opening makes a bad setup
    // fail with the folder's name instead of a driver error.
    QVERIFY2(QFile::exists(source->sysIniDir + QStringLiteral("/odbcinst.ini")),
             qPrintable(source->sysIniDir));

    Connection c(QStringLiteral("QODBC"));
    c.db().setDatabaseName(source->dsn); // the DSN carries the rest
    QVERIFY2(c.db().open(), qPrintable(c.db().lastError().text()));

    QSqlQuery q(c.db());
    // A temporary table goes away with the connection, so repeated runs can use the same name. The
    // statements here have to be valid in both SQLite and Postgres.
    QVERIFY2(
        q.exec(QStringLiteral("CREATE TEMPORARY TABLE dbe_probe (id INTEGER, name VARCHAR(20))")),
        qPrintable(q.lastError().text()));
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO dbe_probe VALUES (1, 'one'), (2, 'two')")),
             qPrintable(q.lastError().text()));
    // Asking for the second row shows that both value lists of the INSERT arrived; the last next()
    // shows that just one row matches.
    QVERIFY2(q.exec(QStringLiteral("SELECT name FROM dbe_probe WHERE id = 2")),
             qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("two"));
    QVERIFY(!q.next());
}

// A core application is enough for the SQL drivers, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_servers)
#include "tst_servers.moc"
