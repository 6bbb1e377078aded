/*
 * Checks the free functions around connection strings: building one from login fields, taking the
 * provider id out of a display name, and choosing a default schema file and a data source hint for
 * a provider. Building is tested twice, once against exact text and once by reading the result
 * back through ConnectionString::parse, which shows that a field's content stays one value
 * whatever separators it holds. The other functions map one string to another, and their rows list
 * the normal cases beside those where nothing fits. No state passes between the slots.
 */
#include "connections/ConnectionString.h"
#include "connections/ConnectionStrings.h"
#include <QtTest>

class TestConnectionStrings : public QObject
{
    Q_OBJECT
private slots:
    void build_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("auth");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("expected");
        // Mode 0 logs in with the given user. An empty password leaves out the Password pair
        // altogether instead of writing "Password=;".
        QTest::newRow("login, empty password")
            << "scott"
            << ""
            << "XE" << 0 << "OraOLEDB.Oracle"
            << "Provider=OraOLEDB.Oracle;Data Source=XE;Persist Security Info=true;User ID=scott;";
        QTest::newRow("login with password")
            << "sa"
            << "pw"
            << "/tmp/a.db" << 0 << "SQLite"
            << "Provider=SQLite;Data Source=/tmp/a.db;Persist Security Info=true;User ID=sa;"
               "Password=pw;";
        // In mode 1 the user and password are ignored even when filled in, and Persist Security
        // Info turns false. The blank before "Integrated Security" is part of the expected text.
        QTest::newRow("system authentication")
            << "sa"
            << "pw"
            << "srv" << 1 << "SQLNCLI"
            << "Provider=SQLNCLI;Data Source=srv;Persist Security Info=false; Integrated "
               "Security=SSPI;";
        // Mode 2 writes neither a login nor Integrated Security, again whatever user and password
        // were passed.
        QTest::newRow("no authentication")
            << "sa"
            << "pw"
            << "srv" << 2 << "SQLNCLI"
            << "Provider=SQLNCLI;Data Source=srv;Persist Security Info=false;";
        // The semicolon forces quotes around the password, so the rest of it cannot be read as a
        // second Provider pair.
        QTest::newRow("password with semicolon is quoted")
            << "u"
            << "a;Provider=evil"
            << "db" << 0 << "QPSQL"
            << "Provider=QPSQL;Data Source=db;Persist Security Info=true;User ID=u;"
               "Password=\"a;Provider=evil\";";
    }
    void build()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(int, auth);
        QFETCH(QString, provider);
        QFETCH(QString, expected);
        // Compares the whole text, so the order of pairs, the blanks and the final semicolon all
        // count.
        QCOMPARE(BuildConnectionString(user, password, database, auth, provider), expected);
    }

    void valuesCannotInjectPairs_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::newRow("password semicolon") << "u"
                                            << "x;Data Source=other;"
                                            << "db";
        QTest::newRow("password quotes") << "u"
                                         << "\"';Provider=evil"
                                         << "db";
        // The password is empty here, so if the user name were split at its semicolon, Password
        // would read "stolen" instead of an empty string.
        QTest::newRow("user semicolon") << "u;Password=stolen"
                                        << ""
                                        << "db";
        QTest::newRow("database semicolon") << "u"
                                            << "p"
                                            << "a.db;Provider=evil";
        // Needs quotes for its blanks alone, since parse() would otherwise trim it to "p".
        QTest::newRow("padded password") << "u"
                                         << " p "
                                         << "db";
    }
    void valuesCannotInjectPairs()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        const QString built = BuildConnectionString(user, password, database, 0, "QPSQL");
        const ConnectionString back = ConnectionString::parse(built);
        // Provider, Data Source, Persist Security Info and User ID make four pairs; a password
        // adds the fifth. The count catches an extra pair whose key none of the lookups below asks
        // for.
        QCOMPARE(back.pairs().size(), password.isEmpty() ? 4 : 5);
        QCOMPARE(back.value("Provider"), QString("QPSQL"));
        QCOMPARE(back.value("Data Source"), database);
        QCOMPARE(back.value("User ID"), user);
        QCOMPARE(back.value("Password"), password);
        QCOMPARE(back.value("Persist Security Info"), QString("true"));
    }

    void extractProviderId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        QTest::newRow("description and id") << "Oracle Provider for OLE DB (OraOLEDB.Oracle)"
                                            << "OraOLEDB.Oracle";
        // Text without parentheses is taken to be the id itself and comes back whole.
        QTest::newRow("bare id") << "SQLOLEDB"
                                 << "SQLOLEDB";
        QTest::newRow("empty") << ""
                               << "";
        // A closing parenthesis before the opening one gives an empty id, not the whole text as
        // for a bare id.
        QTest::newRow("close before open") << "a) b (c"
                                           << "";
        QTest::newRow("no close") << "Name (id"
                                  << "";
        // With two groups the first one is the id, so a display name must not put other
        // parentheses ahead of it.
        QTest::newRow("first parentheses") << "A (x) (y)"
                                           << "x";
    }
    void extractProviderId()
    {
        QFETCH(QString, text);
        QFETCH(QString, id);
        QCOMPARE(ExtractProviderId(text), id);
    }

    void defaultSchema_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("schema");
        QTest::newRow("oracle") << "Oracle Provider for OLE DB (OraOLEDB.Oracle)"
                                << "ORACUSTOM.scm";
        QTest::newRow("office") << "Microsoft Office 12.0 Access Database Engine (ACE)"
                                << "MSACCESS2003.scm";
        QTest::newRow("sql native") << "SQL Native Client (SQLNCLI)"
                                    << "MSSQL.scm";
        // Both names match, without regard to case, and the SQL Native rule overrides the Oracle
        // one. The order of the rules is therefore part of the behaviour.
        QTest::newRow("oracle and sql native, later wins") << "ORACLE via SQL NATIVE client"
                                                           << "MSSQL.scm";
        QTest::newRow("sqlite") << "SQLite (SQLite)"
                                << "SQLite.scm";
        QTest::newRow("postgres") << "PostgreSQL (QPSQL)"
                                  << "PostgreSQL.scm";
        QTest::newRow("mariadb") << "MariaDB (QMYSQL)"
                                 << "MySQL.scm";
        // The same kind of overlap: the MySQL match must win over the word Oracle in the
        // parentheses.
        QTest::newRow("mysql by oracle") << "MySQL (Oracle)"
                                         << "MySQL.scm";
        // InterBase shares the Firebird schema, as MariaDB above shares the one for MySQL.
        QTest::newRow("interbase") << "InterBase (QIBASE)"
                                   << "Firebird.scm";
        // An unknown provider gives an empty name, which callers have to handle as "no default".
        QTest::newRow("nothing fits") << "ODBC (MSDASQL)"
                                      << "";
    }
    void defaultSchema()
    {
        QFETCH(QString, provider);
        QFETCH(QString, schema);
        QCOMPARE(DefaultSchemaForProvider(provider), schema);
    }

    void dataSourceHint_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("expected");
        QTest::newRow("SQLite") << "SQLite"
                                << "SQLite expects a database file: type its path or choose it "
                                   "with \"Select file\".";
        QTest::newRow("PostgreSQL") << "PostgreSQL"
                                    << "PostgreSQL expects host:port/database, for example "
                                       "localhost:5432/postgres.";
        // The hint uses its own spelling of the product, not the caller's, so "mariadb" still
        // yields "MariaDB expects".
        QTest::newRow("MariaDB, other case")
            << "mariadb"
            << "MariaDB expects host:port/database, for example localhost:3306/test.";
        // A suffix such as ".1" after the provider name does not stop it from being recognised.
        QTest::newRow("MySQL with version")
            << "MySQL.1"
            << "MySQL expects host:port/database, for example localhost:3306/test.";
        QTest::newRow("Firebird") << "Firebird"
                                  << "Firebird expects host:path of the database file, for "
                                     "example localhost:/var/lib/firebird/data/employee.fdb, or "
                                     "the path alone for a file on this computer.";
        // The id MSDASQL never appears in the hint; the reader sees "ODBC" instead.
        QTest::newRow("ODBC") << "MSDASQL"
                              << "ODBC expects the name of a data source (DSN) known to the ODBC "
                                 "driver manager.";
        QTest::newRow("Oracle") << "OraOLEDB.Oracle"
                                << "Oracle expects a net service name or host:port/service, for "
                                   "example localhost:1521/XEPDB1.";
        // Shared by the last two rows: an unknown provider and an empty one both get this general
        // hint, never an empty text.
        const QString general("A database server expects host:port/database; SQLite expects a "
                              "database file.");
        QTest::newRow("unknown") << "Nothing.Here" << general;
        QTest::newRow("none") << "" << general;
    }
    void dataSourceHint()
    {
        QFETCH(QString, provider);
        QFETCH(QString, expected);
        QCOMPARE(DataSourceHint(provider), expected);
    }
};

QTEST_GUILESS_MAIN(TestConnectionStrings)
#include "tst_connectionstrings.moc"
