// The provider registry: identifiers, driver settings from connection-string pairs, the list
// of installed providers and the ODBC data sources of unixODBC.
#include "connections/Providers.h"
#include "support/Errors.h"
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

// Checks how provider identifiers, connection strings and ODBC configuration files turn into
// driver names, driver settings and listings, by comparing each result with an expected value. Qt
// Test calls the private slots in declaration order, and calls a slot once for each row that the
// slot of the same name plus _data adds. Lookup comes first, because the settings test relies on
// find() and isAvailable() to decide whether a row can run on this machine. The tests share no
// fields, but the last one changes the environment of the process, so a new slot belongs above it.
class TestProviders : public QObject
{
    Q_OBJECT

private slots:
    void find_data()
    {
        // Each row pairs an identifier as a user may write it with the Qt driver expected for it.
        // An empty driver means that find() must return a null pointer.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("driver");
        QTest::newRow("sqlite") << "SQLite"
                                << "QSQLITE";
        QTest::newRow("empty is sqlite") << ""
                                         << "QSQLITE";
        QTest::newRow("case") << "postgresql"
                              << "QPSQL";
        QTest::newRow("mariadb") << "MariaDB"
                                 << "QMYSQL";
        QTest::newRow("mysql") << "MYSQL"
                               << "QMYSQL";
        QTest::newRow("firebird") << "Firebird"
                                  << "QIBASE";
        QTest::newRow("odbc") << "MSDASQL"
                              << "QODBC";
        // This differs from the registered spelling both in case and by the version suffix, so the
        // lookup has to disregard the two together.
        QTest::newRow("odbc with version") << "msdasql.1"
                                           << "QODBC";
        // A dot alone does not mark a version: here the part after it belongs to the name, while
        // in "MSDAORA.1" it is a number.
        QTest::newRow("oracle") << "OraOLEDB.Oracle"
                                << "QOCI";
        QTest::newRow("oracle ms") << "MSDAORA.1"
                                   << "QOCI";
        QTest::newRow("unknown") << "SQLOLEDB"
                                 << "";
    }
    void find()
    {
        QFETCH(QString, id);
        QFETCH(QString, driver);
        const ProviderInfo *p = ProviderRegistry::find(id);
        // A null pointer becomes a null QString, which Qt treats as equal to the empty text of the
        // "unknown" row, so one comparison covers found and not found.
        QCOMPARE(p ? p->driver : QString(), driver);
    }

    void unknownProviderNamesTheAvailableOnes()
    {
        try {
            // Where find() answers an unknown identifier with null, resolve() throws, so its
            // callers need no null check but must expect a DatabaseError.
            ProviderRegistry::resolve(QStringLiteral("SQLOLEDB.1"));
            QFAIL("resolved");
        } catch (const DatabaseError &e) {
            // The identifier is quoted as it was passed in, with ".1" still on it, so that the
            // user recognises the text from the connection string.
            QVERIFY(e.message().contains(QLatin1String("\"SQLOLEDB.1\"")));
            QVERIFY(e.message().contains(QLatin1String("SQLite")));
            QVERIFY(e.message().contains(QLatin1String("MSDASQL")));
            // The reported class name is a fixed text that differs from the C++ type name;
            // renaming the type must not change it.
            QCOMPARE(e.className(), QStringLiteral("EDatabaseError"));
        }
    }

    void unavailableProviderIsAnError()
    {
        // A provider can be registered without being usable: find() returns its entry even when
        // the Qt driver is absent, and isAvailable() answers the second question.
        const ProviderInfo *oracle = ProviderRegistry::find(QStringLiteral("OraOLEDB.Oracle"));
        QVERIFY(oracle);
        // The error can be provoked only where the driver is absent, so a machine that has it
        // skips the test instead of failing it.
        if (ProviderRegistry::isAvailable(*oracle))
            QSKIP("the QOCI driver is installed here");
        try {
            ProviderRegistry::resolve(QStringLiteral("OraOLEDB.Oracle"));
            QFAIL("resolved");
        } catch (const DatabaseError &e) {
            QVERIFY(e.message().contains(QLatin1String("OraOLEDB.Oracle")));
            QVERIFY(e.message().contains(QLatin1String("not available")));
            // The message names the provider as the one that failed, but must not offer it at the
            // head of the list of usable providers.
            QVERIFY(!e.message().contains(QLatin1String("providers: OraOLEDB")));
        }
    }

    void settings_data()
    {
        // A port of -1 means that none was given, and empty texts mean that the setting stays
        // unset. The options column is compared as a whole, so the order of the options and the
        // default timeouts are part of what is checked.
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("options");
        // Inside double quotes a semicolon does not end the value and a doubled quote stands for
        // one, so "p;w""d" is read as p;w"d. The data source is split at its colon into db.example
        // and 5433.
        QTest::newRow("postgres host:port")
            << "Provider=PostgreSQL;Data Source=db.example:5433;Initial Catalog=sales;User ID=bob;"
               "Password=\"p;w\"\"d\";"
            << "db.example" << 5433 << "sales"
            << "bob"
            << "p;w\"d"
            << "connect_timeout=15";
        // A directory as data source stays in the host setting for PostgreSQL, and the port comes
        // from the separate Port pair.
        QTest::newRow("postgres port pair and socket")
            << "Provider=PostgreSQL;Data Source=/run/postgresql;Port=6000;Initial Catalog=x;"
            << "/run/postgresql" << 6000 << "x"
            << ""
            << ""
            << "connect_timeout=15";
        // Without an Initial Catalog the part after the slash supplies the database: h:1234/shop
        // gives host h, port 1234 and database shop.
        QTest::newRow("postgres host/database")
            << "Provider=PostgreSQL;Data Source=h:1234/shop;User ID=u;"
            << "h" << 1234 << "shop"
            << "u"
            << ""
            << "connect_timeout=15";
        // Integrated Security wins over a user and password in the same string: both are dropped.
        // The space before the key must not hide it from the parser.
        QTest::newRow("integrated security sends no login")
            << "Provider=PostgreSQL;Data Source=h;User ID=u;Password=p; Integrated Security=SSPI;"
            << "h" << -1 << ""
            << ""
            << ""
            << "connect_timeout=15";
        // An explicit Connect Timeout replaces the default of 15, and the extended properties
        // follow it in the option string, whatever the order of the pairs in the input.
        QTest::newRow("extended properties are options")
            << "Provider=PostgreSQL;Data Source=h;Extended Properties='sslmode=disable';"
               "Connect Timeout=3;"
            << "h" << -1 << ""
            << ""
            << ""
            << "connect_timeout=3;sslmode=disable";
        // Unlike PostgreSQL, MySQL gets a socket path as an option, and the host stays empty.
        QTest::newRow("mysql socket")
            << "Provider=MySQL;Data Source=/tmp/my.sock;Initial Catalog=d;User ID=root;"
            << "" << -1 << "d"
            << "root"
            << ""
            << "UNIX_SOCKET=/tmp/my.sock;MYSQL_OPT_CONNECT_TIMEOUT=15;MYSQL_OPT_READ_TIMEOUT=30;"
               "MYSQL_OPT_WRITE_TIMEOUT=30";
        // QODBC expects the data source name in the database name, which is why the host stays
        // empty.
        QTest::newRow("odbc dsn")
            << "Provider=MSDASQL.1;Data Source=sales_dsn;User ID=u;Password=p;"
            << "" << -1 << "sales_dsn"
            << "u"
            << "p"
            << "SQL_ATTR_LOGIN_TIMEOUT=15";
        // With no data source and no DSN inside, the extended properties become the database name
        // unchanged, including the final semicolon.
        QTest::newRow("odbc full string")
            << "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};DATABASE=/tmp/a.db;\";"
            << "" << -1 << "DRIVER={SQLite3};DATABASE=/tmp/a.db;"
            << ""
            << ""
            << "SQL_ATTR_LOGIN_TIMEOUT=15";
        // The DSN is moved to the front and loses its key, the other options follow, and the final
        // semicolon goes: "Opt=1;DSN=pg;" becomes "pg;Opt=1".
        QTest::newRow("odbc dsn inside extended properties")
            << "Provider=MSDASQL;Extended Properties=\"Opt=1;DSN=pg;\";"
            << "" << -1 << "pg;Opt=1"
            << ""
            << ""
            << "SQL_ATTR_LOGIN_TIMEOUT=15";
        QTest::newRow("odbc options with data source")
            << "Provider=MSDASQL;Data Source=pg;Extended Properties=\"BoolsAsChar=0\";"
            << "" << -1 << "pg;BoolsAsChar=0"
            << ""
            << ""
            << "SQL_ATTR_LOGIN_TIMEOUT=15";
        QTest::newRow("firebird host and path")
            << "Provider=Firebird;Data Source=fb:3051;Initial Catalog=/data/emp.fdb;User ID=SYSDBA;"
            << "fb" << 3051 << "/data/emp.fdb"
            << "SYSDBA"
            << ""
            << "";
        // Without an Initial Catalog the data source is handed over whole as the database name, so
        // its host and port are not split off.
        QTest::newRow("firebird whole text")
            << "Provider=Interbase;Data Source=fb/3051:/data/emp.fdb;"
            << "" << -1 << "fb/3051:/data/emp.fdb"
            << ""
            << ""
            << "";
        QTest::newRow("oracle service")
            << "Provider=OraOLEDB.Oracle;Data Source=XE;User ID=scott;Password=tiger;"
            << "" << -1 << "XE"
            << "scott"
            << "tiger"
            << "";
    }
    void settings()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, options);
        const ConnectionString cs = ConnectionString::parse(connectionString);
        // The provider is looked up from the parsed string, so versioned and alternative
        // identifiers in the rows pass through find() as well.
        const ProviderInfo *p = ProviderRegistry::find(cs.value(QStringLiteral("Provider")));
        QVERIFY(p);
        if (!ProviderRegistry::isAvailable(*p))
            QSKIP("the driver of this provider is not installed here");
        const DriverSettings s = ProviderRegistry::settingsFor(cs);
        QCOMPARE(s.driver, p->driver);
        QCOMPARE(s.hostName, host);
        QCOMPARE(s.port, port);
        QCOMPARE(s.databaseName, database);
        QCOMPARE(s.userName, user);
        QCOMPARE(s.password, password);
        QCOMPARE(s.connectOptions, options);
    }

    void sqliteSettings()
    {
        QTemporaryDir dir;
        // The space and the # need escaping in a URI; a bare # would end the path and start a
        // fragment.
        const QString file = dir.filePath(QStringLiteral("my db#1.sqlite"));
        // With no Provider pair the value is empty, and find() takes an empty identifier as
        // SQLite.
        DriverSettings s = ProviderRegistry::settingsFor(
            ConnectionString::parse(QStringLiteral("Data Source='%1'").arg(file)));
        QCOMPARE(s.driver, QStringLiteral("QSQLITE"));
        // The plain path is kept in file, while databaseName holds the escaped URI; code that
        // touches the file itself needs the former.
        QCOMPARE(s.file, file);
        QVERIFY(!s.createFile);
        // With mode=rw SQLite refuses to open a missing file, so a mistyped path does not leave an
        // empty database behind.
        QVERIFY(s.databaseName.endsWith(QLatin1String("?mode=rw")));
        QVERIFY(s.databaseName.contains(QLatin1String("my%20db%231.sqlite")));
        // Without this option the driver would not ask SQLite to read the name as a URI, and the
        // escapes and the mode would not be understood.
        QVERIFY(s.connectOptions.contains(QLatin1String("QSQLITE_OPEN_URI")));

        s = ProviderRegistry::settingsFor(ConnectionString::parse(
            QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create").arg(file)));
        QVERIFY(s.createFile);
        QVERIFY(s.databaseName.endsWith(QLatin1String("?mode=rwc")));
        // Creation can also be requested by the caller through ConnectOptions, with no Mode pair
        // in the string.
        ConnectOptions create;
        create.createIfMissing = true;
        s = ProviderRegistry::settingsFor(
            ConnectionString::parse(QStringLiteral("Data Source=x.db")), create);
        QVERIFY(s.createFile);

        s = ProviderRegistry::settingsFor(
            ConnectionString::parse(QStringLiteral("Data Source=:memory:")));
        // The in-memory name is passed on as it is, without being turned into a file URI.
        QCOMPARE(s.databaseName, QStringLiteral(":memory:"));
        // A missing data source is already refused while the settings are worked out, before a
        // connection is tried.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 ProviderRegistry::settingsFor(
                                     ConnectionString::parse(QStringLiteral("Provider=SQLite;"))));
    }

    void installedProviders()
    {
        const QList<OleDbProviderEntry> all = ListOleDbProviders();
        QStringList ids;
        for (const OleDbProviderEntry &e : all) {
            ids << e.id;
            const ProviderInfo *p = ProviderRegistry::find(e.id);
            QVERIFY(p);
            // Qt is asked directly here, so the list is checked against the drivers that can
            // really be loaded.
            QVERIFY2(QSqlDatabase::isDriverAvailable(p->driver), qPrintable(e.id));
            QCOMPARE(e.description, p->description);
        }
        QVERIFY(ids.contains(QStringLiteral("SQLite")));
        QVERIFY(ids.contains(QStringLiteral("MSDASQL")));
        // Comparing the two booleans checks both directions: Oracle is listed when QOCI is present
        // and left out when it is not.
        QCOMPARE(ids.contains(QStringLiteral("OraOLEDB.Oracle")),
                 QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI")));
        // The order is checked by sorting a copy without regard to case and comparing it with the
        // list as returned.
        QStringList sorted = ids;
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(ids, sorted);
    }

    void providerFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("inside the identifier") << "DASQL" << false << QStringList{"MSDASQL"};
        // "MSDA" does occur in MSDASQL, but at its first character, and such a match is not
        // counted; "DASQL" above begins at the third.
        QTest::newRow("only at the start does not count") << "MSDA" << false << QStringList{};
        QTest::newRow("description") << "embedded" << false << QStringList{"SQLite"};
        // The text has to be found in the description, since it contains a space and the
        // identifier MSDASQL does not.
        QTest::newRow("ignoring case") << "odbc DATA" << false << QStringList{"MSDASQL"};
        QTest::newRow("with case") << "odbc DATA" << true << QStringList{};
    }
    void providerFilter()
    {
        QFETCH(QString, filter);
        QFETCH(bool, caseSensitive);
        QFETCH(QStringList, expected);
        QStringList ids;
        for (const OleDbProviderEntry &e :
             ListOleDbProviders(filter, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive))
            ids << e.id;
        QCOMPARE(ids, expected);
    }

    // Runs last: it points unixODBC at its own files for the rest of the process.
    void odbcSources()
    {
        QTemporaryDir dir;
        // The lambda returns nothing because QVERIFY leaves a function with a bare return. The
        // file is closed when f goes out of scope, so its text is on disk before the listing reads
        // it.
        const auto write = [](const QString &path, const QByteArray &text) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // The driver library need not exist: listing the sources does not connect to them.
        write(dir.filePath("odbcinst.ini"), "[SQLite3]\nDriver=/nonexistent/libsqlite3odbc.so\n");
        write(dir.filePath("odbc.ini"), "[machine_wide]\nDriver=SQLite3\nDatabase=/tmp/x.db\n");
        write(dir.filePath("user.ini"),
              "[zeta]\nDriver=SQLite3\nDatabase=/tmp/z.db\n\n"
              "[alpha]\nDriver=PostgreSQL Unicode\nServername=localhost\n");
        // ODBCSYSINI names the directory that holds odbcinst.ini and the system odbc.ini, while
        // ODBCINI names the user's file itself. Both must be set before the first listing.
        qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
        qputenv("ODBCINI", dir.filePath("user.ini").toLocal8Bit());

        const auto names = [](const QList<OdbcSourceEntry> &list) {
            QStringList out;
            for (const OdbcSourceEntry &e : list)
                out << e.name + '=' + e.driver;
            return out;
        };
        // The file has zeta before alpha, so the expected order also shows that the result is
        // sorted by name.
        QCOMPARE(names(ListOdbcSources(OdbcScope::User)),
                 QStringList({"alpha=PostgreSQL Unicode", "zeta=SQLite3"}));
        QCOMPARE(names(ListOdbcSources(OdbcScope::System)), QStringList({"machine_wide=SQLite3"}));
        // The filter looks at the driver as well as the name, and here, unlike in the provider
        // list, a match at the first character counts.
        QCOMPARE(names(ListOdbcSources(OdbcScope::User, QStringLiteral("Postgre"))),
                 QStringList({"alpha=PostgreSQL Unicode"}));
        QCOMPARE(names(ListOdbcSources(OdbcScope::User, QStringLiteral("zet"))),
                 QStringList({"zeta=SQLite3"}));
        // Without a case argument the filter respects case, so the lower-case p finds nothing.
        QVERIFY(ListOdbcSources(OdbcScope::User, QStringLiteral("postgre")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProviders)
#include "tst_dataaccess_providers.moc"
