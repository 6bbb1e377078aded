/*
 * Checks the ObjectCommands functions that turn plain input into a value: version comparison, DROP
 * and ALTER statements, the splitting of a command line, a SQL*Plus login script and a mail link.
 * Most checks are table-driven: a slot ending in _data fills rows, and Qt Test runs the slot of
 * the same name once for each row. Nothing is executed or sent; the tests compare the returned
 * texts and numbers. Only the quoting test needs Qt's SQL drivers, whose rules decide the quote
 * characters.
 */
#include "frame/ObjectCommands.h"
#include "support/Errors.h"
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QUrlQuery>
#include <QtTest>

using namespace ObjectCommands;

class TestObjectCommands : public QObject
{
    Q_OBJECT
private slots:
    void versionComparison_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("newer");
        QTest::newRow("build") << "1.2.3.4"
                               << "1.2.3.5" << true;
        // Parts are compared as numbers from left to right: 10 is above 9 in the third part, so
        // the larger build 9 in the fourth no longer counts. As text, "10" would sort before "9".
        QTest::newRow("release decides before build") << "1.2.10.0"
                                                      << "1.2.9.9" << false;
        QTest::newRow("three parts read as x.y.0.z") << "1.2.0.2"
                                                     << "1.2.3" << true;
        QTest::newRow("three parts equal") << "1.2.0.3"
                                           << "1.2.3" << false;
        QTest::newRow("five parts read as x.y.z.1") << "1.2.3.0"
                                                    << "1.2.3.4.5" << true;
        QTest::newRow("five parts not above .1") << "1.2.3.1"
                                                 << "1.2.3.4.5" << false;
        QTest::newRow("identical") << "1.2.3.4"
                                   << "1.2.3.4" << false;
        QTest::newRow("empty offered") << "1.2.3.4"
                                       << "" << false;
        QTest::newRow("empty own") << ""
                                   << "1.2.3.4" << false;
        QTest::newRow("third part x reads 0") << "1.2.0.4"
                                              << "1.2.x.5" << true;
        QTest::newRow("major") << "1.9.9.9"
                               << "2.0.0.0" << true;
        QTest::newRow("older major") << "2.0.0.0"
                                     << "1.9.9.9" << false;
        QTest::newRow("garbage is no newer version") << "1.0.0.0"
                                                     << "<html>" << false;
        // Each part is kept in 16 bits.
        QTest::newRow("65536 wraps to 0") << "1.0.0.0"
                                          << "65536.0.0.0" << false;
    }
    void versionComparison()
    {
        QFETCH(QString, own);
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(own, offered), newer);
    }

    // Shows the four numbers behind the comparison. A single part lands in the last place, and an
    // unreadable last part reads as 1 rather than 0.
    void versionParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("parts");
        QTest::newRow("four") << "1.2.3.4" << QList<int>{1, 2, 3, 4};
        QTest::newRow("three") << "1.2.3" << QList<int>{1, 2, 0, 3};
        QTest::newRow("five") << "1.2.3.4.5" << QList<int>{1, 2, 3, 1};
        QTest::newRow("one") << "7" << QList<int>{0, 0, 0, 7};
        QTest::newRow("word") << "x" << QList<int>{0, 0, 0, 1};
        // -1 cut to its low 16 bits is 65535.
        QTest::newRow("negative keeps low bits") << "-1.0.0.0" << QList<int>{65535, 0, 0, 0};
    }
    void versionParts()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, parts);
        // The qualified name is needed because this slot has the same name and would otherwise
        // hide the function.
        const auto got = ObjectCommands::versionParts(text);
        // The outer parentheses keep the commas inside the braces from being taken as separators
        // between macro arguments.
        QCOMPARE((QList<int>{got[0], got[1], got[2], got[3]}), parts);
    }

    void statements()
    {
        // The third argument is put in unchanged before the semicolon, so it must bring its own
        // leading blank. The object kind also keeps the case it is given, as "View" shows below.
        QCOMPARE(dropStatement("USER", "SCOTT", " CASCADE"),
                 QString("DROP USER \"SCOTT\" CASCADE;"));
        QCOMPARE(dropStatement("SEQUENCE", ""), QString("DROP SEQUENCE \"\";"));
        // A double quote inside a name cannot end the quoted identifier.
        QCOMPARE(dropStatement("View", "a\"; DROP TABLE x; --"),
                 QString("DROP View \"a\"\"; DROP TABLE x; --\";"));
        QCOMPARE(dropTableStatement("ORDERS"), QString("DROP TABLE \"ORDERS\";"));
        QCOMPARE(dropTableStatement("\"x\"; drop table y; --\""),
                 QString("DROP TABLE \"\"\"x\"\"; drop table y; --\"\"\";"));
        // The dot separates owner and name, and each is quoted by itself; quoting the whole would
        // name one object called "S.T".
        QCOMPARE(dropTableStatement("S.T"), QString("DROP TABLE \"S\".\"T\";"));
        // Unlike the other statements, this one has no closing semicolon.
        QCOMPARE(dropTypeStatement("T"), QString("Drop type \"T\""));
        // The first argument is the plural category name, which is mapped to the SQL keyword;
        // "Package Bodys" becomes PACKAGE BODY.
        QCOMPARE(compileStatement("Procedures", "P"), QString("ALTER PROCEDURE \"P\" COMPILE;"));
        QCOMPARE(compileStatement("Functions", "F"), QString("ALTER FUNCTION \"F\" COMPILE;"));
        QCOMPARE(compileStatement("Packages", "K"), QString("ALTER PACKAGE \"K\" COMPILE;"));
        QCOMPARE(compileStatement("Package Bodys", "B"),
                 QString("ALTER PACKAGE BODY \"B\" COMPILE;"));
    }

    // Names are quoted for the database they go to: each part of an owner-qualified name, quote
    // characters inside doubled, whatever the name looks like.
    void quotedNames_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("statement");
        QTest::newRow("owner and name") << "QSQLITE"
                                        << "SCOTT.EMP"
                                        << "DROP View \"SCOTT\".\"EMP\";";
        // Quotes already around a name are treated as part of it: each is doubled, and then the
        // whole is quoted again, giving three on each side.
        QTest::newRow("already looks quoted") << "QPSQL"
                                              << "\"V\""
                                              << "DROP View \"\"\"V\"\"\";";
        // MySQL quotes with backticks, so here it is the backtick inside the name that is doubled:
        // v`1 becomes `v``1`.
        QTest::newRow("mysql") << "QMYSQL"
                               << "shop.v`1"
                               << "DROP View `shop`.`v``1`;";
    }
    void quotedNames()
    {
        QFETCH(QString, driver);
        QFETCH(QString, name);
        // Driver plugins are optional in a Qt installation, so a row without its driver is skipped
        // instead of failing.
        if (!QSqlDatabase::isDriverAvailable(driver))
            QSKIP("Qt SQL driver not installed");
        {
            // The connection is never opened; only its driver object is needed for quoting. The
            // inner block destroys db before removeDatabase is called, which Qt requires, and
            // removal frees the name "names" for the next row.
            const QSqlDatabase db = QSqlDatabase::addDatabase(driver, "names");
            QTEST(dropStatement("View", name, {}, db.driver()), "statement");
        }
        QSqlDatabase::removeDatabase("names");
    }

    // Rows cover where the program ends and the arguments begin. Quotes group text with blanks and
    // are removed, and a blank at the very start stays in the program name instead of leaving it
    // empty.
    void commandSplitting_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << "/opt/ora/sqlplus"
                               << "/opt/ora/sqlplus" << QStringList();
        QTest::newRow("split at first blank")
            << "x-terminal-emulator -e sqlplus"
            << "x-terminal-emulator" << QStringList{"-e", "sqlplus"};
        QTest::newRow("quoted argument") << "tool -f \"my file.txt\" -a"
                                         << "tool" << QStringList{"-f", "my file.txt", "-a"};
        QTest::newRow("quoted program never split") << "\"/opt/my ora/sqlplus\""
                                                    << "/opt/my ora/sqlplus" << QStringList();
        QTest::newRow("leading blank is no split point") << " tool"
                                                         << " tool" << QStringList();
        QTest::newRow("empty") << ""
                               << "" << QStringList();
    }
    void commandSplitting()
    {
        QFETCH(QString, command);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const LaunchLine line = splitCommand(command);
        QCOMPARE(line.program, program);
        QCOMPARE(line.arguments, arguments);
    }

    void loginScript()
    {
        // A double quote in the password would end the quoted password in the CONNECT line, so
        // such a password is refused with an exception rather than written.
        QVERIFY_THROWS_EXCEPTION(AppError, sqlPlusLoginScript("scott", "ti\"ger", "orcl", false));
        QCOMPARE(sqlPlusLoginScript("scott", "tiger", "orcl", false),
                 QString("CONNECT scott/\"tiger\"@orcl\n"));
        // With true as the fourth argument the "@orcl" part is left out, although a database name
        // is still passed.
        QCOMPARE(sqlPlusLoginScript("scott", "tiger", "orcl", true),
                 QString("CONNECT scott/\"tiger\"\n"));
        // A script path adds a second line that starts the file, quoted so that blanks in the path
        // do not split it.
        QCOMPARE(sqlPlusLoginScript("scott", "tiger", "orcl", false, "/d/sqlplus.sql"),
                 QString("CONNECT scott/\"tiger\"@orcl\n@\"/d/sqlplus.sql\"\n"));
        // A line break in a stored value cannot add commands to the script.
        QCOMPARE(sqlPlusLoginScript("scott\nHOST rm -rf ~", "t", "d", true),
                 QString("CONNECT scottHOST rm -rf ~/\"t\"\n"));
    }

    void mailToFriend()
    {
        // The address in the body contains "&", which also separates the items of a query. Left
        // unescaped, it would cut the body off after "/a"; reading the items back fully decoded
        // shows that it arrives whole.
        const QUrl url = tellAFriendUrl("friend@example.org", "https://www.example.org/a&b/");
        QCOMPARE(url.scheme(), QString("mailto"));
        QCOMPARE(url.path(), QString("friend@example.org"));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), QString("!!!"));
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded),
                 QString("Hello! \r\nDownload program for your database from \r\n"
                         "https://www.example.org/a&b/"));
    }
};

// No application object is created, so a test added here cannot rely on widgets or an event loop.
QTEST_APPLESS_MAIN(TestObjectCommands)
#include "tst_objectcommands.moc"
