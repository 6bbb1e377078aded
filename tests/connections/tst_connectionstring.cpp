/*
 * Exercises ConnectionString, which turns "key=value;" text into pairs and back, and which hides
 * passwords in text meant to be shown. The checks go from reading a value, through quoting and
 * writing it again, to masking secrets and putting them back after the shown text was edited.
 * QtTest runs a slot once for each row of the matching _data slot, and QFETCH picks the row's
 * cells by column name, so names and types must agree in both. The slots share no state and can
 * run alone or in any order.
 */
#include "connections/ConnectionString.h"
#include "support/Errors.h"
#include <QtTest>

class TestConnectionString : public QObject
{
    Q_OBJECT
private slots:
    // A row holds a text, the key to look up and the value expected. Several rows spell the key in
    // another case than the text does, because lookup ignores case.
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
        // Blanks around an unquoted key or value do not belong to it, so " Data Source = dsn1 "
        // gives "dsn1".
        QTest::newRow("blanks around") << " Provider = MSDASQL ; Data Source = dsn1 ;"
                                       << "DATA SOURCE"
                                       << "dsn1";
        // Without the C++ escapes the text is Password="a;b""c". The semicolon inside the quotes
        // does not end the pair, and the doubled quote stands for one, which gives a;b"c.
        QTest::newRow("double quoted") << "Password=\"a;b\"\"c\";User ID=x"
                                       << "Password"
                                       << "a;b\"c";
        QTest::newRow("single quoted") << "Password='say \"hi\"';"
                                       << "password"
                                       << "say \"hi\"";
        QTest::newRow("quoted keeps blanks") << "Password=\" x \";"
                                             << "Password"
                                             << " x ";
        // Only the first equals sign splits a pair, so the value is "DSN=pg". Nothing quotes the
        // semicolon after it, so UID=u is a pair of its own.
        QTest::newRow("equals in value") << "Extended Properties=DSN=pg;UID=u;"
                                         << "Extended Properties"
                                         << "DSN=pg";
        QTest::newRow("last wins") << "User ID=a;User ID=b;"
                                   << "user id"
                                   << "b";
        // An absent key reads as an empty string, so value() alone cannot tell it from a key with
        // an empty value.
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
            // The error must carry this class name, and its message must name the key whose quote
            // was left open.
            QCOMPARE(e.className(), QString("EOleException"));
            QVERIFY(e.message().contains("Password"));
        }
    }

    // "written" is the exact text quoteValue must give; quotes appear only where the plain value
    // would be read back differently.
    void quotingRoundTrips_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "secret"
                               << "secret";
        QTest::newRow("semicolon") << "a;Provider=evil"
                                   << "\"a;Provider=evil\"";
        // A value with a double quote but no single quote is wrapped in single quotes, so nothing
        // inside needs doubling.
        QTest::newRow("double quote first") << "\"x"
                                            << "'\"x'";
        // With both kinds present the wrapper is the double quote and each inner one is doubled:
        // 'a"; becomes "'a"";".
        QTest::newRow("both quotes") << "'a\";"
                                     << "\"'a\"\";\"";
        // parse() trims unquoted values, so outer blanks survive only inside quotes.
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
        // The password stands between two other pairs, so a value that spilled over would alter a
        // neighbour or raise this count. The empty row also has to keep its pair, hence 3 there
        // too.
        QCOMPARE(back.pairs().size(), 3);
    }

    void displayHidesPasswords()
    {
        const auto cs
            = ConnectionString::parse("Provider=QPSQL;User ID=bob;Password=hunter2;PWD=x;");
        const QString shown = cs.toDisplayString();
        QVERIFY(!shown.contains("hunter2"));
        QVERIFY(shown.contains("User ID=bob;"));
        // QString::count counts overlapping matches, so 2 fits one mask of exactly five asterisks
        // for Password and one for PWD. The eight used by maskSecrets would count as four each.
        QCOMPARE(shown.count("*****"), 2);
    }

    void maskSecrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("built string")
            << "Provider=SQLite;Data Source=a.db;Persist Security Info=true;User ID=me;"
               "Password=hunter2;"
            << "Provider=SQLite;Data Source=a.db;Persist Security Info=true;User ID=me;"
               "Password=********;";
        // The mask has eight asterisks even for a password of one character.
        QTest::newRow("length not shown") << "Password=x;"
                                          << "Password=********;";
        QTest::newRow("quoted password with semicolon")
            << "User ID=me;Password=\"pa;ss\";Data Source=h"
            << "User ID=me;Password=********;Data Source=h";
        // Only the value changes: blanks and the lower-case key stay as typed, so the text can be
        // edited and stored again.
        QTest::newRow("layout kept")
            << "Provider=PostgreSQL ; Data Source = h:5432/db ;  pwd = s3cret ; Integrated "
               "Security=SSPI;"
            << "Provider=PostgreSQL ; Data Source = h:5432/db ;  pwd = ******** ; Integrated "
               "Security=SSPI;";
        QTest::newRow("every password pair")
            << "Password=a;Jet OLEDB:Database Password=b;PWD=c"
            << "Password=********;Jet OLEDB:Database Password=********;PWD=********";
        // The quoted value is itself a list of pairs and is masked from within. The braces hold
        // the semicolon, so {p;w} is replaced as a whole.
        QTest::newRow("odbc text inside extended properties")
            << "Provider=MSDASQL;Extended Properties=\"DRIVER=PostgreSQL;UID=u;PWD={p;w};\";"
            << "Provider=MSDASQL;Extended Properties=\"DRIVER=PostgreSQL;UID=u;PWD=********;\";";
        // Nothing is masked here, so an empty password still looks empty.
        QTest::newRow("empty password stays empty") << "User ID=me;Password=;"
                                                    << "User ID=me;Password=;";
        QTest::newRow("no password") << "Provider=SQLite;Data Source=a.db;"
                                     << "Provider=SQLite;Data Source=a.db;";
        // parse() raises an error for such text, but masking must still work and hides everything
        // from the quote to the end.
        QTest::newRow("unclosed quote") << "User ID=me;Password=\"abc;def"
                                        << "User ID=me;Password=********";
    }
    void maskSecrets()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(ConnectionString::maskSecrets(text), masked);
        // Unchanged, the masked text gives the original back.
        QCOMPARE(ConnectionString::unmaskSecrets(masked, text), text);
    }

    void unmaskKeepsEdits_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("other pair edited")
            << "Provider=SQLite;Data Source=a.db;User ID=me;Password=\"pa;ss\";"
            << "Provider=SQLite;Data Source=b.db;User ID=you;Password=********;"
            << "Provider=SQLite;Data Source=b.db;User ID=you;Password=\"pa;ss\";";
        QTest::newRow("password typed anew") << "User ID=me;Password=old;"
                                             << "User ID=me;Password=new;"
                                             << "User ID=me;Password=new;";
        QTest::newRow("password removed") << "User ID=me;Password=old;"
                                          << "User ID=me;"
                                          << "User ID=me;";
        // The nth shown pair of a key takes the value of the nth original pair of that key. The
        // first PWD gets "first"; the second was typed, yet uses up "third"; the last has no
        // partner and keeps its mask.
        QTest::newRow("pairs matched by key and order")
            << "PWD=first;Password=second;PWD=third;"
            << "Password=********;PWD=********;PWD=typed;PWD=********;"
            << "Password=second;PWD=first;PWD=typed;PWD=********;";
        QTest::newRow("nested text edited") << "Extended Properties=\"DSN=a;PWD=p;\";"
                                            << "Extended Properties=\"DSN=b;PWD=********;\";"
                                            << "Extended Properties=\"DSN=b;PWD=p;\";";
        QTest::newRow("mask without an original stays") << "User ID=me;"
                                                        << "User ID=me;Password=********;"
                                                        << "User ID=me;Password=********;";
    }
    void unmaskKeepsEdits()
    {
        QFETCH(QString, original);
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(ConnectionString::unmaskSecrets(shown, original), expected);
    }
};

// The class is declared in a .cpp file, so the .moc file included below must supply its
// meta-object code.
QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_connectionstring.moc"
