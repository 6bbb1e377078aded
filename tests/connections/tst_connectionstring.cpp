#include "connections/ConnectionString.h"
#include "support/Errors.h"
#include <QtTest>

class TestConnectionString : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "Provider=SQLite;Data Source=/tmp/a.db;"
                               << "data source"
                               << "/tmp/a.db";
        QTest::newRow("no final semicolon") << "Provider=QPSQL;User ID=bob"
                                            << "User ID"
                                            << "bob";
        QTest::newRow("blanks around") << " Provider = MSDASQL ; Data Source = dsn1 ;"
                                       << "DATA SOURCE"
                                       << "dsn1";
        QTest::newRow("double quoted") << "Password=\"a;b\"\"c\";User ID=x"
                                       << "Password"
                                       << "a;b\"c";
        QTest::newRow("single quoted") << "Password='say \"hi\"';"
                                       << "password"
                                       << "say \"hi\"";
        QTest::newRow("quoted keeps blanks") << "Password=\" x \";"
                                             << "Password"
                                             << " x ";
        QTest::newRow("equals in value") << "Extended Properties=DSN=pg;UID=u;"
                                         << "Extended Properties"
                                         << "DSN=pg";
        QTest::newRow("last wins") << "User ID=a;User ID=b;"
                                   << "user id"
                                   << "b";
        QTest::newRow("missing") << "Provider=x;"
                                 << "Password"
                                 << "";
        QTest::newRow("leading blank key") << "Provider=x; Integrated Security=SSPI;"
                                           << "Integrated Security"
                                           << "SSPI";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(ConnectionString::parse(text).value(key), value);
    }

    void unclosedQuoteIsAnError()
    {
        try {
            ConnectionString::parse("Password=\"abc;User ID=x;");
            QFAIL("accepted");
        } catch (const AppError &e) {
            QCOMPARE(e.className(), QString("EOleException"));
            QVERIFY(e.message().contains("Password"));
        }
    }

    void quotingRoundTrips_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "secret"
                               << "secret";
        QTest::newRow("semicolon") << "a;Provider=evil"
                                   << "\"a;Provider=evil\"";
        QTest::newRow("double quote first") << "\"x"
                                            << "'\"x'";
        QTest::newRow("both quotes") << "'a\";"
                                     << "\"'a\"\";\"";
        QTest::newRow("blanks") << " pad "
                                << "\" pad \"";
        QTest::newRow("empty") << ""
                               << "";
    }
    void quotingRoundTrips()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QCOMPARE(ConnectionString::quoteValue(value), written);
        ConnectionString cs;
        cs.set("Provider", "SQLite");
        cs.set("Password", value);
        cs.set("User ID", "u");
        const ConnectionString back = ConnectionString::parse(cs.toString());
        QCOMPARE(back.value("Password"), value);
        QCOMPARE(back.value("Provider"), QString("SQLite"));
        QCOMPARE(back.value("User ID"), QString("u"));
        QCOMPARE(back.pairs().size(), 3);
    }

    void displayHidesPasswords()
    {
        const auto cs
            = ConnectionString::parse("Provider=QPSQL;User ID=bob;Password=hunter2;PWD=x;");
        const QString shown = cs.toDisplayString();
        QVERIFY(!shown.contains("hunter2"));
        QVERIFY(shown.contains("User ID=bob;"));
        QCOMPARE(shown.count("*****"), 2);
    }
};

QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_connectionstring.moc"
