/*
 * Feeds script text and a MacroContext to PrepareScript and PrepareSqlScript and compares the text
 * that comes back. context() builds a new context on each call, so a test can change its own copy
 * without touching the others. The rows cover plain replacement first, then the order of the
 * macros, the single clock reading and the lazy selection lookup. The last rows check how values
 * are quoted when the script is SQL that will run, and programVersion is checked on its own.
 */
#include "tree/Macros.h"
#include <QtTest>

// Script macros: each macro, their fixed order, one moment for every date and time macro.
class TestMacros : public QObject
{
    Q_OBJECT

    static MacroContext context()
    {
        MacroContext ctx;
        // The values are positional and must follow the member order of session. The second comes
        // back through %username%, the third through %passwordphase%, the fourth through
        // %database% and the fifth through %provider%.
        ctx.session = {QStringLiteral("Work"),
                       QStringLiteral("scott"),
                       QStringLiteral("tiger42"),
                       QStringLiteral("/data/shop.db"),
                       QStringLiteral("SQLite")};
        ctx.author = QStringLiteral("Ann Smith");
        ctx.version = QStringLiteral("1.2.3.4");
        ctx.locale = QLocale::c();
        ctx.clock = [] {
            return QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7));
        };
        // Echoes its arguments, so the expected text shows which category and parameter a macro
        // asked for: %tablespace% gives "Table spaces/Name".
        ctx.selection = [](const QString &category, const QString &param) -> QString {
            return category + QLatin1Char('/') + param;
        };
        return ctx;
    }

private slots:
    void replacesEachMacro_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The expected texts come from the same helpers, so these rows check where date and time
        // are inserted, not how they are formatted.
        const QString date = macroDate(QDate(2024, 3, 9), QLocale::c());
        const QString time = macroTime(QTime(14, 5, 7), QLocale::c());
        QTest::newRow("version") << "v%version%"
                                 << "v1.2.3.4";
        QTest::newRow("author") << "-- by %author%"
                                << "-- by Ann Smith";
        QTest::newRow("datetime") << "[%datetime%]"
                                  << "[" + date + " " + time + "]";
        QTest::newRow("date") << "%date%" << date;
        QTest::newRow("time") << "%time%" << time;
        QTest::newRow("table") << "select * from %table%"
                               << "select * from Tables/Name";
        QTest::newRow("tablename") << "%tablename%"
                                   << "Tables/Name";
        QTest::newRow("tableowner") << "%tableowner%"
                                    << "Tables/Owner";
        QTest::newRow("tablespace") << "%tablespace%"
                                    << "Table spaces/Name";
        QTest::newRow("username") << "user=%username%"
                                  << "user=scott";
        // "tiger42" has seven characters; the macro gives that count in place of the password.
        QTest::newRow("password only length") << "%password%"
                                              << "Len : 7";
        QTest::newRow("passwordphase") << "%passwordphase%"
                                       << "tiger42";
        QTest::newRow("database") << "%database%"
                                  << "/data/shop.db";
        QTest::newRow("provider") << "%provider%"
                                  << "SQLite";
        QTest::newRow("every occurrence") << "%username%,%username%"
                                          << "scott,scott";
        QTest::newRow("no percent unchanged") << "select 1 from dual"
                                              << "select 1 from dual";
        QTest::newRow("letter case counts") << "%Version% %USERNAME%"
                                            << "%Version% %USERNAME%";
        // Lone percent signs and unknown names between percent signs pass through unchanged, so a
        // script may use % for its own purposes.
        QTest::newRow("unknown macro kept") << "100% %nothing% %"
                                            << "100% %nothing% %";
        // The two percent signs in the middle belong to different macros: the first closes
        // %table%, the second opens %tablename%.
        QTest::newRow("neighbours") << "%table%%tablename%.%tableowner%"
                                    << "Tables/NameTables/Name.Tables/Owner";
    }
    void replacesEachMacro()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(PrepareScript(text, context()), expected);
    }

    // A replacement is searched by the macros after it, never by itself or those before it.
    void replacesInTheFixedOrder_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("author holding itself is inserted once") << "%author%"
                                                                << "scott"
                                                                << "by %author%"
                                                                << "by %author%";
        // %author% first becomes "%username% (%provider%)". Both inner macros come later in the
        // order, so they are then replaced by scott and SQLite.
        QTest::newRow("author holding a later macro") << "%username% (%provider%)"
                                                      << "scott"
                                                      << "%author%"
                                                      << "scott (SQLite)";
        // The pass for %author% is over by the time %username% brings that text in, so it stays as
        // it is.
        QTest::newRow("user holding an earlier macro stays") << "Ann"
                                                             << "%author%"
                                                             << "%username%"
                                                             << "%author%";
        // Two steps: %username% gives "%password%", whose own later pass turns it into the length
        // of tiger42.
        QTest::newRow("user holding the password length macro") << "Ann"
                                                                << "%password%"
                                                                << "%username%"
                                                                << "Len : 7";
        QTest::newRow("version is replaced before author") << "%version%"
                                                           << "scott"
                                                           << "%author%"
                                                           << "%version%";
    }
    void replacesInTheFixedOrder()
    {
        QFETCH(QString, author);
        QFETCH(QString, user);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        MacroContext ctx = context();
        ctx.author = author;
        ctx.session.UserName = user;
        QCOMPARE(PrepareScript(text, ctx), expected);
    }

    void dateAndTimeUseOneMoment()
    {
        MacroContext ctx = context();
        int calls = 0;
        // Each reading is one second later than the last. The first gives 23:59:59 on 31 December,
        // a second one would give midnight of the next year, so an extra reading would change both
        // date and time.
        ctx.clock = [&calls] {
            ++calls;
            return QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)).addSecs(calls);
        };
        const QString result = PrepareScript(QStringLiteral("%date%|%time%|%datetime%"), ctx);
        QCOMPARE(calls, 1);
        const QString date = macroDate(QDate(2024, 12, 31), QLocale::c());
        const QString time = macroTime(QTime(23, 59, 59), QLocale::c());
        QCOMPARE(result, date + "|" + time + "|" + date + " " + time);
    }

    void passwordIsRevealedOnlyByPhase()
    {
        const MacroContext ctx = context();
        // Looks for the first part of the password only, so a partly shown password fails too.
        QVERIFY(
            !PrepareScript(QStringLiteral("%password%"), ctx).contains(QStringLiteral("tiger")));
        QVERIFY(PrepareScript(QStringLiteral("%passwordphase%"), ctx)
                    .contains(QStringLiteral("tiger42")));
        MacroContext empty = ctx;
        // A cleared password still gives the length text, with zero.
        empty.session.Password.clear();
        QCOMPARE(PrepareScript(QStringLiteral("%password%"), empty), QStringLiteral("Len : 0"));
    }

    void selectionIsAskedOnlyForUsedMacros()
    {
        MacroContext ctx = context();
        QStringList asked;
        // Records each request in order. %username% comes from the session, so the list must hold
        // the owner request alone, and a repeated request would fail as well.
        ctx.selection = [&asked](const QString &category, const QString &param) {
            asked << category + QLatin1Char('/') + param;
            return QStringLiteral("x");
        };
        PrepareScript(QStringLiteral("%tableowner% %username%"), ctx);
        QCOMPARE(asked, QStringList{QStringLiteral("Tables/Owner")});

        // With no selection function set, the macros that need it become empty text and nothing is
        // called.
        ctx.selection = nullptr;
        QCOMPARE(PrepareScript(QStringLiteral("[%table%][%tablespace%]"), ctx),
                 QStringLiteral("[][]"));
    }

    void timeHasNoZone()
    {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // The whole string is compared, so a zone name after PM would fail. The C locale gives the
        // same moment on a 24-hour clock.
        QCOMPARE(macroTime(QTime(14, 5, 7), us), QStringLiteral("2:05:07 PM"));
        QCOMPARE(macroTime(QTime(14, 5, 7), QLocale::c()), QStringLiteral("14:05:07"));
    }

    void programVersionHasFourNumbers_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("four") << "1.0.0.0"
                              << "1.0.0.0";
        // Missing numbers are filled with zeros, up to four.
        QTest::newRow("two") << "2.5"
                             << "2.5.0.0";
        QTest::newRow("empty") << ""
                               << "0.0.0.0";
        // Reading stops at the suffix: 3, 1 and 4 are kept, "-beta" is dropped and the fourth
        // number becomes 0.
        QTest::newRow("suffix") << "3.1.4-beta"
                                << "3.1.4.0";
        QTest::newRow("five") << "1.2.3.4.5"
                              << "1.2.3.4";
    }
    void programVersionHasFourNumbers()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(programVersion(raw), expected);
    }

    // In SQL that runs, a value cannot change the statement: names outside literals become one
    // identifier, values inside literals have their quotes doubled.
    void sqlMacrosKeepValuesData_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Holds a single quote that would end a literal, a semicolon, a comment start and a double
        // quote.
        const QString hostile = QStringLiteral("x'; drop table y; --\"");
        // The brackets enclose the whole value, so its single quote needs no doubling here.
        QTest::newRow("name outside a literal")
            << hostile << "select * from %tablename% where 1 = 1"
            << "select * from [x'; drop table y; --\"] where 1 = 1";
        // Inside a literal the value gets no brackets; its single quote is doubled and the literal
        // ends where the script ends it.
        QTest::newRow("name inside a literal")
            << hostile << "select * from cols where t = '%tablename%'"
            << "select * from cols where t = 'x''; drop table y; --\"'";
        // Owner and name are quoted one by one, which keeps the dot between them a separator.
        QTest::newRow("owner and name") << "T"
                                        << "select 1 from %tableowner%.%tablename%"
                                        << "select 1 from [Tables/Owner].[T]";
        // An empty name becomes an empty literal, not an empty pair of brackets.
        QTest::newRow("empty name") << ""
                                    << "select %table%"
                                    << "select ''";
        // The author is not an object name, so outside a literal it gets quotes of its own; inside
        // one it uses those already there.
        QTest::newRow("other macro outside a literal") << "T"
                                                       << "select %author%, '%author%'"
                                                       << "select 'Ann Smith', 'Ann Smith'";
        // Comments and double-quoted names are left alone, macros included.
        QTest::newRow("in a comment") << "T"
                                      << "select 1 -- %tablename%\n"
                                      << "select 1 -- %tablename%\n";
        QTest::newRow("in a quoted name") << "T"
                                          << "select \"%tablename%\" from t"
                                          << "select \"%tablename%\" from t";
        QTest::newRow("unknown macro") << "T"
                                       << "select '%nothing%'"
                                       << "select '%nothing%'";
        QTest::newRow("password only by phase") << "T"
                                                << "select '%password%'"
                                                << "select 'Len : 7'";
    }
    void sqlMacrosKeepValuesData()
    {
        QFETCH(QString, table);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        MacroContext ctx = context();
        // Only the "Name" parameter gives the row's value; the owner keeps the echoed form, as in
        // "Tables/Owner".
        ctx.selection = [table](const QString &category, const QString &param) -> QString {
            return param == QLatin1String("Name") ? table : category + QLatin1Char('/') + param;
        };
        // Stands in for a database's identifier quoting. A closing bracket in the name is doubled
        // so that it cannot end the identifier early; the copy is needed because replace changes
        // the string in place.
        const auto brackets = [](const QString &name) -> QString {
            return QLatin1Char('[') + QString(name).replace("]", "]]") + QLatin1Char(']');
        };
        QCOMPARE(PrepareSqlScript(text, ctx, brackets), expected);
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMacros)
#include "tst_macros.moc"
