/*
 * Drives the command line tool as a separate process and judges it by what a user would see: exit
 * status, standard output, standard error and the data left behind. For each test row init()
 * builds a fresh folder and database, cli() runs the tool there and returns a Run, and entriesOf()
 * cuts the printed text into statements with their rows. Changes are then checked over a
 * connection of the test's own, mostly through count(), so a claim in the output is not taken as
 * proof. Across the tests, status 0 means success, 1 a statement, export or import that failed or
 * was not confirmed, and 2 a call that could not begin, such as bad options or no connection. The
 * tests that name a PostgreSQL server work on that server instead of the temporary database.
 */
#include "TestServers.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/ProfileStore.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Secrets.h"
#include "support/UserStore.h"
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

namespace {
// The outcome of one run of the tool, filled by cli(). Standard output and standard error are kept
// apart because the tests require results in the first and messages in the second.
struct Run
{
    // Stays -1 when the tool did not start, did not finish in time or crashed. The tests expect 0,
    // 1 or 2, so such a run fails their first check.
    int code = -1;
    QString out;
    QString err;
    // Drops empty lines, so the line break at the end of the output adds no extra element. A line
    // that is empty by itself is lost as well.
    QStringList lines() const { return out.split('\n', Qt::SkipEmptyParts); }
};

// One history entry as printed, with the lines printed after it (a query's header and rows).
struct Entry
{
    // The fields stay text exactly as printed, escapes included: a line break in a statement is
    // still a backslash followed by n in sql.
    QString start;
    QString end;
    QString duration;
    QString sql;
    QString type;
    QString result;
    // The first element is the header and the data rows follow, so a query with three rows gives
    // four elements. Empty for a statement that printed no rows.
    QStringList rows;
};

// The entries of the tool's output. An entry is one line: two time stamps, a duration, the SQL
// text (line breaks escaped), a type that is one of the history's kinds or empty, the result.
QList<Entry> entriesOf(const QString &out)
{
    // An entry is told from a row by its shape: six tab-separated fields, the first two starting
    // with a digit and the fifth a known kind. The empty alternative at the end of the kinds is
    // needed for statements the tool does not recognize. Fields can be matched as "no tab, no line
    // break" because the tool escapes both inside values.
    static const QRegularExpression entry(
        QStringLiteral("^(\\d[^\t\n]*)\t(\\d[^\t\n]*)\t([^\t\n]*)\t([^\t\n]*)\t"
                       "(ERROR|SELECT|INSERT|UPDATE|DELETE|DDL|EXEC|EMPTY|)\t([^\n]*)\n"),
        QRegularExpression::MultilineOption);
    // With MultilineOption the pattern may start after any line break, so entries are found
    // between rows. Text before the first entry belongs to no entry and is dropped.
    QList<Entry> entries;
    auto it = entry.globalMatch(out);
    // End of the previous entry line. It is read only once an entry exists, so the -1 is not used
    // as a position.
    qsizetype lastEnd = -1;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The rows of an entry are known only when the next entry is found: they are the text
        // between the two. Each match therefore first completes the entry before it, then adds its
        // own with an empty row list.
        if (!entries.isEmpty())
            entries.back().rows
                = out.mid(lastEnd, m.capturedStart() - lastEnd).split('\n', Qt::SkipEmptyParts);
        entries.append(Entry{m.captured(1),
                             m.captured(2),
                             m.captured(3),
                             m.captured(4),
                             m.captured(5),
                             m.captured(6),
                             {}});
        lastEnd = m.capturedEnd();
    }
    // No further match closes the last entry, so it takes the rest of the output. Without this
    // step the rows of a single query would be missing.
    if (!entries.isEmpty())
        entries.back().rows = out.mid(lastEnd).split('\n', Qt::SkipEmptyParts);
    return entries;
}
} // namespace

// Runs the real dbeditor-cli on a temporary store, data folder and SQLite database holding
// t(id, name, note) with three rows, one note NULL.
class TstCli : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init() before and cleanup() after each test function, and for a function with a
    // _data partner around each of its rows. No test can rely on what another one left. The _data
    // functions themselves run before init(), so they cannot use the paths set there.
    void init();
    void cleanup();
    void profilesAddAndList();
    void profilesAddRefused_data();
    void profilesAddRefused();
    void queryPrintsEntryAndRows_data();
    void queryPrintsEntryAndRows();
    void failedStatementIsRecorded();
    void multiLineStatementKeepsItsEntryOnOneLine();
    void valuesAreEscaped();
    void controlCharactersAreEscaped_data();
    void controlCharactersAreEscaped();
    void invalidUtf8ScriptIsRefused_data();
    void invalidUtf8ScriptIsRefused();
    void versionAndHelp();
    void eachRunsEveryStatement();
    void scriptsSplitAtTheDefaultDelimiter();
    void dangerousStatementNeedsYes();
    void unknownStatementNeedsYes();
    void emptyTextIsRefused();
    void usageErrors_data();
    void usageErrors();
    void connectionErrors_data();
    void connectionErrors();
    void createMakesAMissingDatabase_data();
    void createMakesAMissingDatabase();
    void readsStandardInput();
    void numbersPrintAsTheGridShowsThem();
    void passwordOutsideTheArguments();
    void missingFilesAreNamed();
    void wholeScriptInOneTransaction();
    void transactionOfTheScriptRefused_data();
    void transactionOfTheScriptRefused();
    void failedRollbackIsNamed();
    void hiddenDataChangesNeedYes_data();
    void hiddenDataChangesNeedYes();
    void simultaneousFirstStarts();
    void exportWritesFiles();
    void blobExportFailuresAreReported_data();
    void blobExportFailuresAreReported();
    void exportRefuses_data();
    void exportRefuses();
    void importInsertsAndReports();

private:
    Run cli(const QStringList &args,
            const QByteArray &input = QByteArray(),
            const QStringList &environment = QStringList());
    Run exec(const QStringList &options, const QString &sql);
    // Ends with a semicolon so that a test can append another field, as profilesAddAndList() does
    // with a password.
    QString connection() const { return "Provider=SQLite;Data Source=" + m_dbFile + ";"; }
    QString writeFile(const QString &name, const QString &text);
    int count(const QString &where = QString());

    // Owns the folder that holds all files of a test; the two paths below are valid only from
    // init() to cleanup(). Resetting it deletes the folder with its content.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The path of the profile store. init() creates neither the file nor its config folder; a run
    // that saves a profile has to make both.
    QString m_store;
    QString m_dbFile;
};

void TstCli::init()
{
    // A new folder replaces the old one before any path is derived from it, since the paths below
    // are built from its name.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = m_dir->filePath("config/store.db");
    m_dbFile = m_dir->filePath("t.db");
    DbConnection db("Provider=SQLite;Data Source=" + m_dbFile + ";");
    // The database file does not exist yet, so this must be set before open().
    db.setCreateIfMissing(true);
    db.open();
    db.execute("create table t(id integer, name text, note text)");
    // The three rows are the base of the counts in the tests: 3 means nothing changed. Row 2 has
    // the NULL note and row 3 a non-ASCII name, so the plain query test covers both.
    db.execute("insert into t values (1, 'one', 'first'), (2, 'two', null), (3, 'три', 'x y')");
}

void TstCli::cleanup()
{
    m_dir.reset();
}

// Starts the tool with the test's store and data folder, hands it the input and waits for its end.
// The two global options come before args because the command must follow them. A run that fails
// to start or takes more than two minutes returns the default Run with code -1; leaving the
// function then destroys the QProcess, which kills a process still running.
Run TstCli::cli(const QStringList &args, const QByteArray &input, const QStringList &environment)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keep the user's own folders out of reach even where an option is left out.
    env.insert("HOME", m_dir->filePath("home"));
    // A run that ignored --store or --data-dir would fall back to these paths inside the temporary
    // folder.
    env.insert("DBE_STORE", m_dir->filePath("default/store.db"));
    env.insert("DBE_DATA_DIR", m_dir->filePath("default-data"));
    // A password set in the shell that runs the tests would otherwise reach the tool and let a
    // connection succeed that is expected to fail.
    env.remove("DBE_PASSWORD");
    // Applied last, so a test can put back what was removed above. The pair is split at its first
    // equals sign: "A=b=c" sets A to "b=c", so a password may contain that character.
    for (const QString &pair : environment)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DBE_CLI),
            QStringList{"--store", m_store, "--data-dir", m_dir->filePath("data")} + args);
    Run r;
    if (!p.waitForStarted())
        return r;
    // The channel is closed after the input, even when the input is empty. A tool reading from "-"
    // would otherwise wait for more until the time limit.
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return r;
    // The exit code has no meaning after a crash, so a crash is mapped to -1 and cannot pass for
    // an ordinary failure with status 1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Writes the text as UTF-8 into the test's folder and returns the full path, replacing a file of
// that name. The file is closed when the function returns, so a process started afterwards reads
// all of it. A failed open is not reported here; it shows up as an unexpected result of the run.
QString TstCli::writeFile(const QString &name, const QString &text)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    return path;
}

// Runs a script on the test database by way of a file. Every call writes the same in.sql, so a
// test that needs two scripts side by side must name them with writeFile(). The options go before
// the file name.
Run TstCli::exec(const QStringList &options, const QString &sql)
{
    return cli(QStringList{"exec", "--connection", connection()} + options
               + QStringList{writeFile("in.sql", sql)});
}

// Counts the rows of t that match the condition, which must bring its own "where". It opens a new
// connection after the tool has ended and therefore sees what was really committed, not what the
// tool reported.
int TstCli::count(const QString &where)
{
    DbConnection db("Provider=SQLite;Data Source=" + m_dbFile + ";");
    db.open();
    DbQuery q(db, "select count(*) from t " + where);
    try {
        q.open();
    } catch (const AppError &) {
        // A dropped table gives -1, which differs from 0 for an empty one.
        // dangerousStatementNeedsYes() uses this to see that the drop took place.
        return -1; // no table t
    }
    return q.value(0).toInt();
}

// Adds two profiles, lists them, then reads the store directly to compare what was saved with what
// was given. Finally one of the profiles is used by another run.
void TstCli::profilesAddAndList()
{
    const QString secretConnection = connection() + "Password=hunter2;";
    Run r = cli(
        {"profiles", "add", "Local", "--connection", secretConnection, "--schema", "SQLITE.scm"});
    QCOMPARE(r.code, 0);
    // The password is part of the connection string given as an argument, so an echo of that
    // string on either channel would disclose it.
    QVERIFY(!r.out.contains("hunter2") && !r.err.contains("hunter2"));
    QCOMPARE(cli({"profiles", "add", "another", "--connection", connection()}).code, 0);

    r = cli({"profiles", "list"});
    QCOMPARE(r.code, 0);
    // The list is sorted without regard to case. Order of adding would put "Local" first, and so
    // would a comparison by character code, where "L" (76) comes before "a" (97).
    QCOMPARE(r.lines(), QStringList({"another", "Local"}));

    UserStore store(m_store);
    // The key file lies next to the store. Naming another one would leave this process unable to
    // read the connection string the tool saved.
    SecretBox secrets(QFileInfo(m_store).absolutePath() + "/secret.key");
    Cfg cfg(store, &secrets);
    ProfileStore profiles(store, secrets, cfg);
    const ConnectionProfile p = profiles.readProfile("Local");
    QVERIFY(p.custom);
    QCOMPARE(p.connectionString, secretConnection);
    QCOMPARE(p.schema, QStringLiteral("SQLITE.scm"));
    // Asked for as "local" although it was saved as "Local": profile names are found regardless of
    // case.
    QCOMPARE(profiles.storedConnectionString("local"), secretConnection);

    // The stored profile runs statements.
    r = cli({"exec", "--profile", "another", writeFile("q.sql", "select count(*) as n from t")});
    QCOMPARE(r.code, 0);
    // value(0) gives a default Entry when nothing was printed, so the comparison fails with a
    // message where entries[0] would stop the whole test program.
    QCOMPARE(entriesOf(r.out).value(0).rows, QStringList({"n", "3"}));
}

// Each row is a call that must end before anything is stored: a missing part, a name with a
// backslash, a connection string that does not parse, or an argument too many.
void TstCli::profilesAddRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no connection") << QStringList{"profiles", "add", "P"};
    QTest::newRow("no name") << QStringList{"profiles", "add", "--connection", "Provider=SQLite;"};
    QTest::newRow("backslash in the name")
        << QStringList{"profiles", "add", "a\\b", "--connection", "Provider=SQLite;"};
    QTest::newRow("unclosed quote")
        << QStringList{"profiles", "add", "P", "--connection", "Provider=SQLite;Data Source=\"x;"};
    QTest::newRow("extra argument")
        << QStringList{"profiles", "add", "P", "--connection", "Provider=SQLite;", "more"};
}

void TstCli::profilesAddRefused()
{
    QFETCH(QStringList, args);
    const Run r = cli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(!r.err.isEmpty());
    // Only the output of the list is compared, not its status. With no profile ever saved the
    // store may not exist, and listing a missing store ends with status 2, as
    // missingFilesAreNamed() shows.
    QCOMPARE(cli({"profiles", "list"}).out, QString());
}

// The same query is run with and without --each; both ways must print the same entry and rows.
void TstCli::queryPrintsEntryAndRows_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("execute") << QStringList{};
    QTest::newRow("execute each") << QStringList{"--each"};
}

void TstCli::queryPrintsEntryAndRows()
{
    QFETCH(QStringList, options);
    const Run r = exec(options, "select * from t order by id;");
    QCOMPARE(r.code, 0);
    const QList<Entry> entries = entriesOf(r.out);
    QCOMPARE(entries.size(), 1);
    const Entry &e = entries[0];
    QVERIFY(!e.start.isEmpty() && !e.end.isEmpty());
    // The recorded text is the statement without the delimiter that ended it.
    QCOMPARE(e.sql, QStringLiteral("select * from t order by id"));
    QCOMPARE(e.type, QStringLiteral("SELECT"));
    QCOMPARE(e.result, QStringLiteral("3 rows"));
    // The header line holds the column names, and the NULL note of row 2 prints as \N. The rows
    // are separated by tabs, so the space in "x y" needs no treatment.
    QCOMPARE(e.rows,
             QStringList({"id\tname\tnote", "1\tone\tfirst", "2\ttwo\t\\N", "3\tтри\tx y"}));
}

// A failed statement still gets an entry on standard output, with ERROR as its type and the
// database's message as its result, while the exit status turns to 1. Both a command and a query
// are tried, as only the query could have printed a header.
void TstCli::failedStatementIsRecorded()
{
    const Run r = exec({"--each"}, "insert into missing values (1);");
    QCOMPARE(r.code, 1);
    QList<Entry> entries = entriesOf(r.out);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].sql, QStringLiteral("insert into missing values (1)"));
    QCOMPARE(entries[0].type, QStringLiteral("ERROR"));
    QVERIFY2(entries[0].result.contains("no such table"), qPrintable(entries[0].result));
    QVERIFY(entries[0].rows.isEmpty());

    const Run query = exec({}, "select nothing from t");
    QCOMPARE(query.code, 1);
    entries = entriesOf(query.out);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].type, QStringLiteral("ERROR"));
    QVERIFY(entries[0].result.contains("nothing"));
    QVERIFY(entries[0].rows.isEmpty()); // no header or rows after a failed query
}

void TstCli::multiLineStatementKeepsItsEntryOnOneLine()
{
    const Run r = exec({}, "select id\nfrom t\r\nwhere id = 2 -- the second\n");
    QCOMPARE(r.code, 0);
    // Matches the raw output instead of using entriesOf(), because the layout itself is under
    // test. Four backslashes in the source are two in the pattern and so one in the output: the
    // line break after "select id" must appear as backslash and n, the one after "from t" as \r\n
    // spelled out. The line break at the end of the script is not part of the recorded text.
    static const QRegularExpression whole(
        QStringLiteral("^[^\t\n]+\t[^\t\n]+\t[^\t\n]*\tselect id\\\\nfrom t\\\\r\\\\nwhere id = "
                       "2 -- the second\tSELECT\t1 rows\nid\n2\n$"));
    QVERIFY2(whole.match(r.out).hasMatch(), qPrintable(r.out));
}

void TstCli::valuesAreEscaped()
{
    DbConnection db("Provider=SQLite;Data Source=" + m_dbFile + ";");
    db.open();
    // The first column name contains a real tab, since a header could break the layout just as a
    // value can.
    db.execute("create table e(\"a\tb\" text, v text, b blob)");
    db.execute("insert into e values ('tab\there', 'cr\rlf\nback\\slash', x'00ff10')");
    db.execute("insert into e values ('', null, null)");
    const Run r = exec({}, "select * from e");
    QCOMPARE(r.code, 0);
    const QList<Entry> entries = entriesOf(r.out);
    QCOMPARE(entries.size(), 1);
    // Tab, carriage return and line break turn into two visible characters, a blob into \x and its
    // hex digits, NULL into \N. A backslash in text is doubled, so text that reads \N prints as
    // \\N and cannot be taken for NULL.
    QCOMPARE(entries[0].rows,
             QStringList(
                 {"a\\tb\tv\tb", "tab\\there\tcr\\rlf\\nback\\\\slash\t\\x00ff10", "\t\\N\t\\N"}));
    // Every line has as many fields as the header.
    for (const QString &line : entries[0].rows)
        QCOMPARE(line.count('\t'), 2);
}

void TstCli::versionAndHelp()
{
    const Run version = cli({"--version"});
    QCOMPARE(version.code, 0);
    // Anchored at both ends: the name, four numbers joined by dots and one line break must be the
    // complete output, so that a script can parse it.
    QVERIFY2(QRegularExpression("^dbeditor-cli \\d+\\.\\d+\\.\\d+\\.\\d+\n$")
                 .match(version.out)
                 .hasMatch(),
             qPrintable(version.out));
    for (const char *option : {"-h", "--help"}) {
        const Run help = cli({QString::fromLatin1(option)});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains("usage: dbeditor-cli"));
        // The help has to explain the escapes a reader meets in the output: \N for NULL, \x for
        // bytes and \t for a tab.
        QVERIFY2(help.out.contains("\\N") && help.out.contains("\\x") && help.out.contains("\\t"),
                 qPrintable(help.out));
        QVERIFY(help.out.contains("Exit status"));
    }
}

// With --each a failure does not stop the script. The statements after the failed one run and are
// recorded, but the exit status is 1 all the same.
void TstCli::eachRunsEveryStatement()
{
    const Run r = exec({"--each"},
                       "insert into t values (4, 'four', null);\n"
                       "insert into nowhere values (5);\n"
                       "update t set note = 'n' where note is null;\n"
                       "delete from t where id = 1;\n"
                       "select count(*) from t;\n"
                       "insert into t values (9, 'after the last delimiter', null)");
    // The failure was in the second of six statements, so a later success does not reset the
    // status.
    QCOMPARE(r.code, 1);
    const QList<Entry> entries = entriesOf(r.out);
    QStringList types;
    QStringList results;
    for (const Entry &e : entries) {
        types << e.type;
        results << e.result;
    }
    QCOMPARE(types, QStringList({"INSERT", "ERROR", "UPDATE", "DELETE", "SELECT", "INSERT"}));
    QCOMPARE(results[0], QStringLiteral("1 rows"));
    // Two notes are NULL at this point: row 2 from the start and row 4 from the first statement,
    // which shows that the update saw the earlier insert.
    QCOMPARE(results[2], QStringLiteral("2 rows"));
    QCOMPARE(results[3], QStringLiteral("1 rows"));
    QCOMPARE(results[4], QStringLiteral("1 rows"));
    QCOMPARE(results[5], QStringLiteral("1 rows"));
    QCOMPARE(entries[1].sql, QStringLiteral("insert into nowhere values (5)"));
    // Three rows at the start, plus row 4, less row 1 gives 3. The insert after this query brings
    // the final count to 4.
    QCOMPARE(entries[4].rows, QStringList({"count(*)", "3"}));
    QCOMPARE(count(), 4);
    QCOMPARE(count("where id = 9"), 1);
    // The update filled the NULL notes of rows 2 and 4, which leaves only row 9, inserted
    // afterwards.
    QCOMPARE(count("where note is null"), 1);
}

void TstCli::scriptsSplitAtTheDefaultDelimiter()
{
    // Without --delimiter the statements end at ";", the last one without it too.
    const Run r = exec({},
                       "insert into t values (4, 'four;', null);\n"
                       "insert into t values (5, 'five', null);\n"
                       "select max(id) from t");
    QCOMPARE(r.code, 0);
    // The semicolon inside 'four;' belongs to the literal and must not end the statement.
    // Splitting there would give more than three entries.
    QCOMPARE(entriesOf(r.out).size(), 3);
    QCOMPARE(entriesOf(r.out).value(2).rows, QStringList({"max(id)", "5"}));
    QCOMPARE(count(), 5);
    // Another delimiter: ";" is then part of the statement text.
    const Run go = exec({"--delimiter", "GO"},
                        "insert into t values (6, 'six', null)\nGO\n"
                        "insert into t values (7, 'seven', null)\nGO");
    QCOMPARE(go.code, 0);
    QCOMPARE(entriesOf(go.out).size(), 2);
    // Five rows from the first script and two from this one. The last GO has no line break after
    // it and still ends its statement.
    QCOMPARE(count(), 7);
}

// A DELETE without a condition is held back until --yes is given. Without it the question goes to
// standard error, the status is 1, nothing is recorded and the rows stay.
void TstCli::dangerousStatementNeedsYes()
{
    Run r = exec({}, "delete from t");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains("This DELETE has no WHERE and removes every row of t. Execute?"),
             qPrintable(r.err));
    QCOMPARE(count(), 3);

    r = exec({"--yes"}, "delete from t");
    QCOMPARE(r.code, 0);
    QList<Entry> entries = entriesOf(r.out);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].type, QStringLiteral("DELETE"));
    QCOMPARE(entries[0].result, QStringLiteral("3 rows"));
    QCOMPARE(count(), 0);

    // Execute each asks too, once for the whole script, before anything runs.
    exec({"--each"}, "insert into t values (8, 'eight', null);");
    r = exec({"--each"},
             "insert into t values (9, 'nine', null);\nupdate t set name = 'x';\ndrop table t;");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Line 2: update t set name = 'x'")
                 && r.err.contains("Line 3: drop table t"),
             qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QCOMPARE(count(), 1);
    r = exec({"--each", "--yes"}, "drop table t;");
    QCOMPARE(r.code, 0);
    QCOMPARE(entriesOf(r.out).value(0).type, QStringLiteral("DDL"));
    QCOMPARE(count(), -1);
}

// A statement the tool cannot classify is asked about as a dangerous one is. VACUUM INTO suits the
// test because it creates a file: the presence of copy.db tells whether the statement ran,
// whatever the output says.
void TstCli::unknownStatementNeedsYes()
{
    const QString copy = m_dir->filePath("copy.db");
    const QString vacuum = "vacuum into '" + copy + "'";
    Run r = exec({}, vacuum);
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("SQL command is not recognized ! Execute?"));
    QCOMPARE(r.out, QString());
    QVERIFY(!QFile::exists(copy));

    // Answered Yes, it runs as a command and is recorded.
    r = exec({"--yes"}, vacuum);
    QCOMPARE(r.code, 0);
    const QList<Entry> entries = entriesOf(r.out);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].sql, vacuum);
    // An unrecognized statement has no kind and reports -1 where the number of rows would stand.
    // entriesOf() finds this entry through the empty alternative in its pattern.
    QCOMPARE(entries[0].type, QString());
    QCOMPARE(entries[0].result, QStringLiteral("-1 rows"));
    QVERIFY(QFile::exists(copy));
}

// A script of comments alone holds no statement. It counts as an error with status 1, so a script
// that does nothing is not reported as a success.
void TstCli::emptyTextIsRefused()
{
    const Run r = exec({}, "-- only a comment\n");
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("Empty SQL command!"));
    QCOMPARE(r.out, QString());
}

// No value reaches the terminal as a control sequence: each control byte is written as \xNN.
void TstCli::controlCharactersAreEscaped_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("printed");
    QTest::newRow("escape sequence") << "char(27) || '[2J'"
                                     << "\\x1b[2J";
    QTest::newRow("bell") << "'a' || char(7)"
                          << "a\\x07";
    QTest::newRow("backspace and form feed") << "char(8, 12)"
                                             << "\\x08\\x0c";
    QTest::newRow("delete") << "char(127)"
                            << "\\x7f";
    // U+009B is two bytes in UTF-8, c2 9b, and both are written out. Printing it unchanged could
    // start a control sequence on some terminals, much like ESC followed by a bracket.
    QTest::newRow("C1 control sequence introducer") << "char(155) || '31m'"
                                                    << "\\xc2\\x9b31m";
    QTest::newRow("tab stays \\t") << "'a' || char(9) || 'b'"
                                   << "a\\tb";
    // U+00A0 lies just past the control range 80 to 9f and stays as it is, so the escaping must
    // not catch everything outside ASCII.
    QTest::newRow("printable non-ASCII kept") << "'é' || char(160)" << QString("é") + QChar(160);
}

void TstCli::controlCharactersAreEscaped()
{
    QFETCH(QString, expression);
    QFETCH(QString, printed);
    const Run r = exec({}, "select " + expression + " as v");
    QCOMPARE(r.code, 0);
    const QList<Entry> entries = entriesOf(r.out);
    QCOMPARE(entries.size(), 1);
    // The expression is named v in the query, which keeps the header the same for all rows of the
    // test data.
    QCOMPARE(entries[0].rows, QStringList({"v", printed}));
    // Looks at the complete output, entry line included, and lets through only line breaks, tabs
    // and characters outside 00-1f and 7f-9f.
    for (const QChar c : r.out)
        QVERIFY2(c == '\n' || c == '\t'
                     || (c.unicode() >= 0x20 && c.unicode() != 0x7f
                         && (c.unicode() < 0x80 || c.unicode() > 0x9f)),
                 qPrintable(QString::number(c.unicode(), 16)));
}

// A script with bytes that are no UTF-8 runs nothing and names the first bad byte's offset,
// unless --replace-invalid lets it run with those bytes replaced.
void TstCli::invalidUtf8ScriptIsRefused_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<int>("offset");
    // The bad bytes go inside a string literal, so once they are replaced the statement is valid
    // SQL and can run. The text is 31 bytes long, which makes 31 the offset of a bad byte that
    // follows directly.
    const QByteArray head = "insert into t values (9, 'x', '";
    QTest::newRow("stray continuation byte") << QByteArray(head + "\x80')") << int(head.size());
    // Three valid letters come first, so the offset is 31 + 3 = 34 within this statement.
    QTest::newRow("Latin-1 letter") << QByteArray(head + "caf\xe9')") << int(head.size()) + 3;
    QTest::newRow("overlong slash") << QByteArray(head + "\xc0\xaf')") << int(head.size());
    QTest::newRow("surrogate") << QByteArray(head + "\xed\xa0\x80')") << int(head.size());
    // The offset is that of the byte that starts the incomplete sequence, not of the quote where
    // it breaks off.
    QTest::newRow("sequence cut short") << QByteArray(head + "\xe2\x82')") << int(head.size());
}

void TstCli::invalidUtf8ScriptIsRefused()
{
    QFETCH(QByteArray, bad);
    QFETCH(int, offset);
    const QString script = m_dir->filePath("bad.sql");
    // Written as raw bytes instead of through writeFile(), which takes a QString and would turn
    // the text into valid UTF-8.
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("insert into t values (8, 'before', null);\n" + bad);
    f.close();
    // A valid statement of 42 bytes stands in front, so the offset counts from the start of the
    // file: 31 becomes 73 and the Latin-1 case 34 becomes 76.
    offset += int(QByteArray("insert into t values (8, 'before', null);\n").size());
    const Run refused = cli({"exec", "--connection", connection(), script});
    QCOMPARE(refused.code, 2);
    // The space after the number keeps "offset 73" from matching the beginning of a longer number.
    QVERIFY2(refused.err.contains(QStringLiteral("offset %1 ").arg(offset)),
             qPrintable(refused.err));
    QCOMPARE(refused.out, QString());
    QCOMPARE(count(), 3); // not even the valid first statement ran
    const Run replaced = cli({"exec", "--connection", connection(), "--replace-invalid", script});
    QCOMPARE(replaced.code, 0);
    // Both statements run now: 3 + 2 = 5.
    QCOMPARE(count(), 5);
    // 65533 is U+FFFD, the replacement character. Just one row has it, so the valid statement was
    // left unchanged.
    QCOMPARE(count("where note like '%' || char(65533) || '%'"), 1);
}

// Calls that are wrong in their form. cli() still puts --store and --data-dir in front, so the row
// "nothing" means that no command follows them.
void TstCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"run"};
    QTest::newRow("unknown global option") << QStringList{"--verbose", "profiles", "list"};
    QTest::newRow("profiles alone") << QStringList{"profiles"};
    QTest::newRow("profiles unknown") << QStringList{"profiles", "remove", "x"};
    QTest::newRow("exec without input") << QStringList{"exec", "--connection", "Provider=SQLite;"};
    // "-" stands for standard input, so this call does have its input and lacks only the
    // connection.
    QTest::newRow("exec without connection") << QStringList{"exec", "-"};
    QTest::newRow("exec with both")
        << QStringList{"exec", "--profile", "p", "--connection", "Provider=SQLite;", "-"};
    QTest::newRow("exec two inputs")
        << QStringList{"exec", "--connection", "Provider=SQLite;", "a.sql", "b.sql"};
    QTest::newRow("exec unknown option")
        << QStringList{"exec", "--connection", "Provider=SQLite;", "--fast", "-"};
    QTest::newRow("option without value") << QStringList{"exec", "-", "--delimiter"};
}

void TstCli::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = cli(args);
    // A wrong call ends with 2 and shows the usage on standard error. Standard output stays empty,
    // so a program reading from it does not take the help text for data.
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains("usage: dbeditor-cli"));
    QCOMPARE(r.out, QString());
}

// Calls of correct form whose profile, provider, database or script file cannot be found. They
// share status 2 with the usage errors but must not print the usage.
void TstCli::connectionErrors_data()
{
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing profile")
        << QStringList{"--profile", "Nobody"} << "Profile \"Nobody\" not found";
    // The message repeats the connection string with the password masked, hence the asterisks; the
    // test also checks that the real password is absent.
    QTest::newRow("unknown provider")
        << QStringList{"--connection", "Provider=NoSuchProvider;Data Source=x;Password=hunter2;"}
        << "*****";
    QTest::newRow("missing database file")
        << QStringList{"--connection",
                       "Provider=SQLite;Data Source=/nonexistent/dir/x.db;Password=hunter2;"}
        << "Cannot connect";
    // %db is a marker. The path of the database is not known while the test data is built and is
    // filled in by connectionErrors().
    QTest::newRow("missing input file")
        << QStringList{"--connection", "Provider=SQLite;Data Source=%db;"} << "missing.sql";
}

void TstCli::connectionErrors()
{
    QFETCH(QStringList, source);
    QFETCH(QString, message);
    source.replaceInStrings("%db", m_dbFile);
    // The script would empty the table, and --yes below removes the question. Three rows at the
    // end therefore prove that the tool stopped before running anything. For the missing input the
    // file is simply not written.
    const QString input = message == "missing.sql" ? m_dir->filePath("missing.sql")
                                                   : writeFile("in.sql", "delete from t");
    const Run r = cli(QStringList{"exec"} + source + QStringList{"--yes", input});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!r.err.contains("hunter2"));
    QVERIFY(!r.err.contains("usage:"));
    QCOMPARE(r.out, QString());
    QCOMPARE(count(), 3);
}

void TstCli::createMakesAMissingDatabase_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("viaProfile");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // %file stands for the full path, which is known only once the test has its folder.
    QTest::newRow("missing file") << "new.db" << false << false << 2
                                  << "the SQLite database file \"%file\" does not exist; exec "
                                     "--create makes it as a new, empty database.";
    QTest::newRow("--create") << "new.db" << true << false << 0 << QString();
    QTest::newRow("--create through a profile") << "new.db" << true << true << 0 << QString();
    // --create makes the file, not the folders above it.
    QTest::newRow("--create in a missing folder")
        << "no/such/folder/new.db" << true << false << 2 << "does not exist";
}

void TstCli::createMakesAMissingDatabase()
{
    QFETCH(QString, file);
    QFETCH(bool, create);
    QFETCH(bool, viaProfile);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString path = m_dir->filePath(file);
    const QString connection = "Provider=SQLite;Data Source=" + path + ";";
    QStringList source{"--connection", connection};
    if (viaProfile) {
        // Saving a profile succeeds although its database does not exist yet; the file matters
        // only when statements are run.
        QCOMPARE(cli({"profiles", "add", "Fresh", "--connection", connection}).code, 0);
        source = QStringList{"--profile", "Fresh"};
    }
    const QString script = writeFile("make.sql",
                                     "create table fruit(id integer primary key, name text);\n"
                                     "insert into fruit(name) values ('apple');\n"
                                     "select name from fruit;");
    QStringList args = QStringList{"exec"} + source;
    if (create)
        args << "--create";
    const Run r = cli(args + QStringList{script});
    QCOMPARE(r.code, code);
    if (code != 0) {
        // After a refusal neither the database nor a ".part" file beside it may be left, or a
        // later run would find a half-made database.
        QVERIFY2(r.err.contains(QString(message).replace("%file", path)), qPrintable(r.err));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + ".part"));
        return;
    }
    // contains() on a list compares complete lines, so the value must stand on a line of its own.
    QVERIFY2(r.lines().contains("apple"), qPrintable(r.out));
    QVERIFY(!QFile::exists(path + ".part"));
    // The file is an SQLite database that opens at once without --create, and a second
    // --create keeps what it holds.
    const Run again
        = cli(QStringList{"exec"} + source
              + QStringList{"--create", writeFile("read.sql", "select count(*) from fruit")});
    QCOMPARE(again.code, 0);
    QVERIFY2(again.lines().contains("1"), qPrintable(again.out));
    const Run plain = cli(QStringList{"exec"} + source
                          + QStringList{writeFile("plain.sql", "select name from fruit")});
    QCOMPARE(plain.code, 0);
    QVERIFY2(plain.lines().contains("apple"), qPrintable(plain.out));
}

// The script comes through the pipe that cli() fills and closes. Its statement has no delimiter,
// so the end of the input ends it.
void TstCli::readsStandardInput()
{
    const Run r = cli({"exec", "--connection", connection(), "-"},
                      QByteArray("select name, note from t where id = 2"));
    QCOMPARE(r.code, 0);
    const QList<Entry> entries = entriesOf(r.out);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].result, QStringLiteral("1 rows"));
    QCOMPARE(entries[0].rows, QStringList({"name\tnote", "two\t\\N"}));
}

// Reals print in the shortest form that reads back to the same double, without an exponent
// from 1e-7 up to 1e21.
void TstCli::numbersPrintAsTheGridShowsThem()
{
    // Each number stands with the text expected for it. The cases sit at the edges of the rule:
    // 1e-7 is written out and 1e-8 is not, 1e20 is written out, and 9.999999999999999e22 is the
    // same double as 1e23, whose shortest form is 1e+23.
    const QList<std::pair<double, QString>> reals{
        {1.25, "1.25"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {2.0 / 3.0, "0.6666666666666666"},
        {100.0, "100"},
        {1e15, "1000000000000000"},
        {1234567890123456.0, "1234567890123456"},
        {1e20, "100000000000000000000"},
        {-1e-5, "-0.00001"},
        {1e-4 / 3, "0.000033333333333333335"},
        {1e-7, "0.0000001"},
        {1e-8, "1e-08"},
        {0.0, "0"},
        {-0.0, "0"}, // SQLite keeps no negative zero
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.30000000000000004, "0.30000000000000004"},
        {1.0000000000000002, "1.0000000000000002"},
        {12345678901234.123456, "12345678901234.123"},
        {9.999999999999999e22, "1e+23"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"}};
    DbConnection db("Provider=SQLite;Data Source=" + m_dbFile + ";");
    db.open();
    db.execute("create table r(i integer, d real)");
    QStringList expected{"i\td"};
    for (int i = 0; i < reals.size(); ++i) {
        DbCommand insert(db, "insert into r values (:i, :d)");
        // The numbers are bound as parameters, so no conversion to SQL text can change them before
        // they are stored. The keys run from -5000000000 in steps of 1000000007, which also tests
        // integers beyond 32 bits; they rise with i, so "order by i" returns the rows in the order
        // of the list.
        insert.parameters().add("i", qint64(i) * 1000000007LL - 5000000000LL);
        insert.parameters().add("d", reals[i].first);
        insert.execute();
        expected << QString::number(qint64(i) * 1000000007LL - 5000000000LL) + '\t'
                        + reals[i].second;
    }
    const Run r = exec({"--each"}, "select * from r order by i;");
    QCOMPARE(r.code, 0);
    QCOMPARE(entriesOf(r.out).value(0).rows, expected);
}

// The password can come from a file, the environment or a prompt; never only from the
// argument list. Checked against a server that asks for it.
void TstCli::passwordOutsideTheArguments()
{
    DBE_REQUIRE_SERVER(pg, Postgres);
    // The string holds no password, so the first run shows that the server really asks for one;
    // otherwise the later successes would prove nothing. Database and user are replaced in a
    // single arg() call, so a %4 in the database name is not taken for a marker.
    const QString cs = QString("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;"
                               "User ID=%4;")
                           .arg(pg->host)
                           .arg(pg->port)
                           .arg(pg->database, pg->user);
    const QString sql = writeFile("q.sql", "select 41 + 1 as answer");
    Run r = cli({"exec", "--connection", cs, sql});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("Cannot connect"), qPrintable(r.err));

    // The line break at the end is not part of the password: the run below succeeds with it in the
    // file.
    const QString file = writeFile("pw.txt", pg->password + "\n");
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    r = cli({"exec", "--connection", cs, "--password-file", file, sql});
    QCOMPARE(r.code, 0);
    QCOMPARE(entriesOf(r.out).value(0).rows, QStringList({"answer", "42"}));

    // The environment wins over the connection string, as the run succeeds although the string
    // holds a wrong password.
    r = cli({"exec", "--connection", cs + "Password=wrong;", sql},
            {},
            {"DBE_PASSWORD=" + pg->password});
    QCOMPARE(r.code, 0);
    QCOMPARE(entriesOf(r.out).value(0).rows, QStringList({"answer", "42"}));

    // A wrong password from the file is refused; no password is printed.
    writeFile("pw.txt", "not-the-password\n");
    r = cli({"exec", "--connection", cs, "--password-file", file, sql});
    QCOMPARE(r.code, 2);
    QVERIFY(!r.err.contains("not-the-password"));
    r = cli({"exec", "--connection", cs, "--password-file", m_dir->filePath("none.txt"), sql});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("password file"), qPrintable(r.err));
    // Without a terminal there is nothing to ask.
    r = cli({"exec", "--connection", cs, "--ask-password", sql});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("needs a terminal"), qPrintable(r.err));
}

// With --transaction a script commits when all succeeded and rolls back at the first failure.
// A file that is not there is named as missing, and a command that only reads creates nothing.
void TstCli::missingFilesAreNamed()
{
    // SQLite is used, so no server is needed: a password file that was named must exist whether or
    // not the database asks for a password.
    const QString missingPassword = m_dir->filePath("nowhere/password.txt");
    const Run password = cli({"exec",
                              "--connection",
                              connection(),
                              "--password-file",
                              missingPassword,
                              writeFile("in.sql", "select 1")});
    QCOMPARE(password.code, 2);
    QVERIFY2(password.err.contains(
                 QStringLiteral("The password file \"%1\" does not exist").arg(missingPassword)),
             qPrintable(password.err));

    const QString folder = m_dir->filePath("no-store-yet");
    const QString store = folder + "/config/store.db";
    QProcess p;
    p.start(QStringLiteral(DBE_CLI), {"--store", store, "profiles", "list"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(QString::fromUtf8(p.readAllStandardError())
                 .contains(QStringLiteral("The store \"%1\" does not exist").arg(store)),
             "profiles list names the missing store");
    // Checks the topmost missing folder, so even an empty folder created on the way to the store
    // would be noticed.
    QVERIFY(!QFileInfo::exists(folder));
}

void TstCli::wholeScriptInOneTransaction()
{
    Run r = exec({"--transaction"},
                 "insert into t values (4, 'four', null);\n"
                 "insert into nowhere values (1);\n"
                 "insert into t values (5, 'five', null);");
    QCOMPARE(r.code, 1);
    // One entry for the insert that succeeded and one for the failure. The third statement is not
    // tried, unlike with --each alone.
    QCOMPARE(entriesOf(r.out).size(), 2); // nothing after the failure runs
    QVERIFY2(r.err.contains("rolled back"), qPrintable(r.err));
    // Row 4 had been inserted and its entry printed, yet it is gone: the rollback took back the
    // whole script.
    QCOMPARE(count(), 3);
    r = exec({"--transaction"},
             "insert into t values (4, 'four', null);\n"
             "insert into t values (5, 'five', null);");
    QCOMPARE(r.code, 0);
    QCOMPARE(count(), 5);
}

// --transaction and a script that steers its own transaction cannot both decide: such a script
// is refused before anything runs. A BEGIN that opens a block of statements is no transaction.
void TstCli::transactionOfTheScriptRefused_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("refused");
    // A harmless insert that goes with most of the scripts. Whether it ran shows in the count: 3
    // when the script was refused, 4 when it was accepted.
    const QString insert = "insert into t values (4, 'four', null);\n";
    QTest::newRow("commit") << insert + "commit;" << true;
    QTest::newRow("begin") << "begin;\n" + insert << true;
    QTest::newRow("begin transaction") << "BEGIN TRANSACTION;\n" + insert << true;
    QTest::newRow("begin immediate") << "begin immediate;\n" + insert << true;
    QTest::newRow("rollback") << insert + "rollback;" << true;
    QTest::newRow("savepoint") << "savepoint a;\n" + insert + "release a;" << true;
    // In SQLite END is another word for COMMIT, so it has to be recognized when it stands as a
    // statement of its own.
    QTest::newRow("end") << insert + "end;" << true;
    QTest::newRow("end transaction") << insert + "end transaction;" << true;
    QTest::newRow("commented commit") << "/* set up */ commit;\n" + insert << true;
    // The begin and end here enclose the body of a trigger, and the semicolon inside must not
    // split the statement. Taking either word for transaction control would refuse a valid script.
    QTest::newRow("trigger body") << "create trigger tr after insert on t begin "
                                     "update t set note = 'x' where id = new.id; end;\n"
                                         + insert
                                  << false;
    QTest::newRow("words in a literal") << "insert into t values (4, 'commit', 'begin');" << false;
}

void TstCli::transactionOfTheScriptRefused()
{
    QFETCH(QString, script);
    QFETCH(bool, refused);
    // --yes rules out a refusal by the question about dangerous statements, so only the
    // transaction check can stop the script.
    const Run r = exec({"--transaction", "--yes"}, script);
    if (refused) {
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("--transaction cannot run a script that holds its own"),
                 qPrintable(r.err));
        QVERIFY(entriesOf(r.out).isEmpty());
        QCOMPARE(count(), 3);
    } else {
        QCOMPARE(r.code, 0);
        QCOMPARE(count(), 4);
    }
}

// "rolled back" is said only when the rollback succeeded; a rollback that failed (the server
// ended the session) is named as such.
void TstCli::hiddenDataChangesNeedYes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("leftAfterYes"); // rows of dbe_hidden once the statement ran
    QTest::newRow("delete inside with")
        << "with d as (delete from dbe_hidden returning *) select * from d" << 0;
    // EXPLAIN ANALYZE runs the statement it explains. Of the values 1, 2 and 3 only 1 is left.
    QTest::newRow("explain analyze delete")
        << "explain analyze delete from dbe_hidden where i > 1" << 1;
    // All three rows remain but now hold 11, 12 and 13. The test counts rows with i below 10,
    // which is why 0 is expected here.
    QTest::newRow("update inside with, without where")
        << "with u as (update dbe_hidden set i = i + 10 returning i) select count(*) from u" << 0;
}

// A query that changes data all the same asks as a plain DELETE does, and runs only with --yes.
void TstCli::hiddenDataChangesNeedYes()
{
    QFETCH(QString, sql);
    QFETCH(int, leftAfterYes);
    DBE_REQUIRE_SERVER(pg, Postgres);
    const QString cs = QString("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;"
                               "User ID=%4;Password=%5;")
                           .arg(pg->host)
                           .arg(pg->port)
                           .arg(pg->database, pg->user, pg->password);
    DbConnection db(cs);
    db.open();
    // The server outlives the temporary folder, so a table left by a run that broke off is removed
    // first.
    db.execute("drop table if exists dbe_hidden");
    db.execute("create table dbe_hidden (i int)");
    db.execute("insert into dbe_hidden values (1), (2), (3)");
    // Reads through the test's own connection, so it sees only what the tool has committed. The
    // condition is appended directly and must begin with a space.
    const auto rows = [&db](const QString &where) {
        DbQuery q(db, "select count(*) from dbe_hidden" + where);
        q.open();
        return q.value(0).toInt();
    };
    const QString file = writeFile("hidden.sql", sql);
    Run r = cli({"exec", "--connection", cs, file});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Execute?"), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    // The values are still 1, 2 and 3, so neither the deletes nor the update ran before the
    // question was answered.
    QCOMPARE(rows(" where i < 10"), 3);

    r = cli({"exec", "--connection", cs, "--yes", file});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(rows(" where i < 10"), leftAfterYes);
    db.execute("drop table dbe_hidden");
}

void TstCli::failedRollbackIsNamed()
{
    DBE_REQUIRE_SERVER(pg, Postgres);
    const QString cs = QString("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;"
                               "User ID=%4;Password=%5;")
                           .arg(pg->host)
                           .arg(pg->port)
                           .arg(pg->database, pg->user, pg->password);
    // The second statement ends the session it runs in, so there is no connection left over which
    // a rollback could be sent. The temporary tables belong to the session and need no removal.
    const QString sql = writeFile("ended.sql",
                                  "create temp table dbe_gone (i int);\n"
                                  "select pg_terminate_backend(pg_backend_pid());\n"
                                  "insert into dbe_gone values (1);\n");
    Run r = cli({"exec", "--connection", cs, "--transaction", sql});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("A statement failed and the transaction could not be rolled back: "),
             qPrintable(r.err));
    QVERIFY2(!r.err.contains("the transaction was rolled back"), qPrintable(r.err));

    // The counterpart: the query fails while the session lives on, so the rollback works and the
    // message must say that it did.
    writeFile("failing.sql", "create temp table dbe_kept (i int);\nselect * from dbe_nowhere;\n");
    r = cli({"exec", "--connection", cs, "--transaction", m_dir->filePath("failing.sql")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("A statement failed: the transaction was rolled back"),
             qPrintable(r.err));
}

// Several first starts at the same moment on a new store all keep what they save.
void TstCli::simultaneousFirstStarts()
{
    const QString store = m_dir->filePath("fresh/store.db");
    const int count = 6;
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        // Started without waiting. All processes are under way before the first one is waited for,
        // so they compete to create the same store.
        p->start(QStringLiteral(DBE_CLI),
                 {"--store",
                  store,
                  "--data-dir",
                  m_dir->filePath("data"),
                  "profiles",
                  "add",
                  QString("P%1").arg(i),
                  "--connection",
                  connection()});
        runs.push_back(std::move(p));
    }
    for (auto &p : runs) {
        QVERIFY(p->waitForFinished(60000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
    }
    // cli() has already passed its own --store, and the later one counts. Six names are expected;
    // fewer would mean that one run overwrote what another had saved.
    const Run list = cli({"--store", store, "profiles", "list"});
    QCOMPARE(list.code, 0);
    QCOMPARE(list.lines().size(), count);
}

// export writes the rows of one query in the chosen format; an INSERT script made from a table
// fills an empty copy of it with the same rows.
void TstCli::exportWritesFiles()
{
    DbConnection db("Provider=SQLite;Data Source=" + m_dbFile + ";");
    db.open();
    db.execute("create table p(id integer, label text, amount numeric)");
    // The values are chosen for the formats: a comma and quotes for CSV, a NULL, and a small
    // number that must not be written with an exponent.
    db.execute(
        "insert into p values (1, 'a, b', 12.5), (2, null, 0.000001), (3, 'say \"hi\"', -3)");

    const QString csv = m_dir->filePath("out.csv");
    Run r = cli({"export",
                 "--connection",
                 connection(),
                 "--format",
                 "csv",
                 "--output",
                 csv,
                 writeFile("q.sql", "select * from p order by id")});
    QCOMPARE(r.code, 0);
    // The summary goes to standard error, which keeps standard output free for the data when no
    // --output is given.
    QVERIFY2(r.err.contains("3 rows written to " + csv), qPrintable(r.err));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(
        QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts),
        QStringList(
            {"id,label,amount", "1,\"a, b\",12.5", "2,,0.000001", "3,\"say \"\"hi\"\"\",-3"}));

    // Options of the CSV format, and the query from standard input.
    r = cli({"export",
             "--connection",
             connection(),
             "--format",
             "csv",
             "--output",
             csv,
             "--separator",
             "|",
             "--no-end-symbol",
             "--no-header",
             "-"},
            "select id, label from p where id = 1");
    QCOMPARE(r.code, 0);
    // The tool has written the file anew, so it is closed and opened again to read the new content
    // from the start.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // With "|" as the separator the comma in "a, b" is ordinary text and needs no quotes.
    QCOMPARE(QString::fromUtf8(file.readAll()).trimmed(), QStringLiteral("1|a, b"));

    // The same bytes to standard output, the query given as an argument.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    r = cli({"export",
             "--connection",
             connection(),
             "--format",
             "csv",
             "--separator",
             "|",
             "--no-end-symbol",
             "--no-header",
             "--query",
             "select id, label from p where id = 1"});
    QCOMPARE(r.code, 0);
    // Compared as bytes, line ending included: leaving out --output changes where the data goes,
    // not the data.
    QCOMPARE(r.out.toUtf8(), written);

    // An INSERT script into another table, run into an empty copy.
    const QString script = m_dir->filePath("out.sql");
    // p2 does not exist yet. The export only writes the name into the INSERT statements; the table
    // is created afterwards, just before the script is run.
    r = cli({"export",
             "--connection",
             connection(),
             "--format",
             "sql",
             "--table",
             "p2",
             "--output",
             script,
             writeFile("q.sql", "select * from p order by id")});
    QCOMPARE(r.code, 0);
    db.execute("create table p2(id integer, label text, amount numeric)");
    r = cli({"exec", "--connection", connection(), "--each", script});
    QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
    // Labels are compared with IS because NULL = NULL is not true in SQL: with = row 2 would drop
    // out of the join and the count would be 2.
    DbQuery same(db,
                 "select count(*) from p2 join p on p.id = p2.id and p.label is p2.label "
                 "and p.amount = p2.amount");
    same.open();
    QCOMPARE(same.value(0).toInt(), 3);

    // A workbook is a zip archive.
    const QString book = m_dir->filePath("out.xlsx");
    r = cli({"export",
             "--connection",
             connection(),
             "--format",
             "xlsx",
             "--output",
             book,
             writeFile("q.sql", "select * from p")});
    QCOMPARE(r.code, 0);
    QFile xlsx(book);
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    // Zip archives begin with the letters PK, which is enough to show that no text format was
    // written.
    QCOMPARE(xlsx.read(2), QByteArray("PK"));
}

// What export refuses: anything but one query (nothing runs), bad options, a target that cannot
// be written (an earlier file stays as it was).
// A BLOB export that could not write every file says which rows failed, never "Success", names
// only the files it wrote and ends with exit status 1.
void TstCli::blobExportFailuresAreReported_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("inTheWay"); // a folder where a row's file goes
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("written");
    // Files are numbered by row from 0, so "row 1" is the second row. A folder with the name of
    // its file keeps that file from being written; the rows before and after it must still be
    // exported.
    QTest::newRow("one file cannot be written")
        << "select data from bl order by id"
        << "out.1.dat"
        << "1 of 3 files could not be written: row 1 (\"out.1.dat\""
        << QStringList{"out.0.dat", "out.2.dat"};
    QTest::newRow("character column")
        << "select label from bl order by id" << QString()
        << "No file was written: the column \"label\" holds no binary data" << QStringList{};
    QTest::newRow("number column")
        << "select id from bl order by id" << QString()
        << "No file was written: the column \"id\" holds no binary data" << QStringList{};
    QTest::newRow("every file written")
        << "select data from bl order by id" << QString() << "Success. Error code"
        << QStringList{"out.0.dat", "out.1.dat", "out.2.dat"};
}

void TstCli::blobExportFailuresAreReported()
{
    QFETCH(QString, query);
    QFETCH(QString, inTheWay);
    QFETCH(QString, said);
    QFETCH(QStringList, written);
    DbConnection db("Provider=SQLite;Data Source=" + m_dbFile + ";");
    db.open();
    db.execute("create table bl(id integer, label varchar(20), data blob)");
    // Row n holds n + 1 bytes, so the size of a file tells which row it came from.
    db.execute("insert into bl values (0, 'a', x'00'), (1, 'b', x'0101'), (2, 'c', x'020202')");
    const QString folder = m_dir->filePath("blobs");
    QVERIFY(QDir().mkpath(folder));
    if (!inTheWay.isEmpty())
        QVERIFY(QDir(folder).mkdir(inTheWay));
    const Run r = cli({"export",
                       "--connection",
                       connection(),
                       "--format",
                       "blob",
                       "--output",
                       folder + "/out.dat",
                       "--query",
                       query});
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // Three rows are exported, so three written files mean full success; with fewer the status is
    // 1 even if some were written.
    QCOMPARE(r.code, written.size() == 3 ? 0 : 1);
    QCOMPARE(r.err.contains("Success"), written.size() == 3);
    QStringList paths;
    for (const QString &name : written) {
        paths << folder + "/" + name;
        // Position 4 of "out.2.dat" is the digit 2, and its row holds 3 bytes.
        QCOMPARE(QFileInfo(paths.back()).size(), name.mid(4, 1).toInt() + 1);
    }
    QVERIFY2(
        r.err.contains(
            paths.isEmpty()
                ? QStringLiteral("No file was written")
                : QStringLiteral("%1 files written: %2").arg(paths.size()).arg(paths.join(", "))),
        qPrintable(r.err));
    // Hidden files are listed too, so a leftover temporary file would show up as a difference.
    // entryList() sorts by name, the order used in the test data.
    QStringList present = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(present, written);
    QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             inTheWay.isEmpty() ? QStringList() : QStringList{inTheWay});
}

void TstCli::exportRefuses_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // A marker for the path of kept.csv, which exportRefuses() puts in once the folder exists.
    const QString out = QStringLiteral("OUT");
    QTest::newRow("a delete") << QStringList{"--format", "csv", "--output", out} << "delete from t"
                              << 1 << "exactly one query";
    // The query comes first and the delete second. The check of the row count shows that the
    // script was judged as a whole before any part of it ran.
    QTest::newRow("two queries") << QStringList{"--format", "csv", "--output", out}
                                 << "select 1; delete from t" << 1 << "exactly one query";
    // Bad options end with 2. A query that fails or a target that cannot be written ends with 1.
    QTest::newRow("failing query") << QStringList{"--format", "csv", "--output", out}
                                   << "select * from missing" << 1 << "no such table";
    QTest::newRow("workbook without output")
        << QStringList{"--format", "xlsx"} << "select 1" << 2 << "--output";
    QTest::newRow("no format") << QStringList{"--output", out} << "select 1" << 2 << "--format";
    QTest::newRow("unknown format")
        << QStringList{"--format", "pdf", "--output", out} << "select 1" << 2 << "unknown format";
    QTest::newRow("exec option") << QStringList{"--format", "csv", "--output", out, "--each"}
                                 << "select 1" << 2 << "unknown option";
    QTest::newRow("query twice")
        << QStringList{"--format", "csv", "--output", out, "--query", "select 2"} << "select 1" << 2
        << "give the query once";
    QTest::newRow("empty separator")
        << QStringList{"--format", "csv", "--output", out, "--separator", ""} << "select 1" << 2
        << "--separator needs a character";
    QTest::newRow("empty output") << QStringList{"--format", "csv", "--output", ""} << "select 1"
                                  << 2 << "--output needs a file name";
    QTest::newRow("missing folder")
        << QStringList{"--format", "csv", "--output", "missing/folder/out.csv"} << "select 1" << 1
        << "";
}

void TstCli::exportRefuses()
{
    QFETCH(QStringList, options);
    QFETCH(QString, sql);
    QFETCH(int, code);
    QFETCH(QString, message);
    // This file exists in every case and is the target in most of them. Its text at the end shows
    // that a refused export did not empty it beforehand.
    const QString out = writeFile("kept.csv", "earlier");
    for (QString &o : options) {
        if (o == "OUT")
            o = out;
        else if (o.startsWith("missing/"))
            o = m_dir->filePath(o);
    }
    const Run r = cli(QStringList{"export", "--connection", connection()} + options
                      + QStringList{writeFile("q.sql", sql)});
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Whatever text a row of the test data asks for, a refusal must not be silent.
    QVERIFY(!r.err.trimmed().isEmpty());
    QCOMPARE(count(), 3); // nothing was deleted
    QFile kept(out);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("earlier"));
}

// import: with a header, by the table's own columns, as a script; a refused line is reported by
// number and changes the exit status; --stop-on-error leaves the table as it was.
void TstCli::importInsertsAndReports()
{
    // Lists the rows added by the imports; ids up to 3 come from init(). NULL is spelled out so
    // that a missing value can be told from text.
    const auto rows = [this] {
        DbConnection db("Provider=SQLite;Data Source=" + m_dbFile + ";");
        db.open();
        DbQuery q(db, "select id, name, note from t where id > 3 order by id");
        q.open();
        QStringList out;
        // After open() the query stands on its first row, if there is one, so that row is read
        // before next() is called.
        for (bool on = !q.eof(); on; on = q.next())
            out << q.value(0).toString() + "|" + q.value(1).toString() + "|"
                       + (q.value(2).isNull() ? QString("NULL") : q.value(2).toString());
        return out;
    };
    const QString withHeader = writeFile("h.csv",
                                         "name,id,note\r\n"
                                         "\"four, 4\",4,\"say \"\"hi\"\"\"\r\n"
                                         "five,5,\r\n");
    Run r = cli({"import", "--connection", connection(), "--table", "t", "--header", withHeader});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains("2 rows imported into t, 0 refused"), qPrintable(r.err));
    // The header gives the columns in another order than the table, and the values are assigned by
    // name. The empty last field of the second line is stored as NULL.
    QCOMPARE(rows(), (QStringList{"4|four, 4|say \"hi\"", "5|five|NULL"}));

    // No header: the table's columns in order; the short line 2 is refused by its number.
    const QString plain = writeFile("p.csv", "6;six;x\n7;seven\n8;eight;y\n");
    r = cli({"import", "--connection", connection(), "--table", "t", "--separator", ";", plain});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("line 2: 2 values where the first line has 3"), qPrintable(r.err));
    QCOMPARE(count(), 7);

    r = cli({"import",
             "--connection",
             connection(),
             "--table",
             "t",
             "--separator",
             ";",
             "--stop-on-error",
             plain});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("nothing was imported"), qPrintable(r.err));
    QCOMPARE(count(), 7);

    const QString script = m_dir->filePath("out.sql");
    r = cli({"import",
             "--connection",
             connection(),
             "--table",
             "t",
             "--columns",
             "id,name",
             "--script",
             script,
             writeFile("c.csv", "9,nine\n")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QFile f(script);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The id is written bare and the name in quotes, and the line ends with a carriage return and
    // a line feed. The comparison is byte for byte.
    QCOMPARE(f.readAll(), QByteArray("Insert into t(id,name) values (9,'nine');\r\n"));
    QCOMPARE(count(), 7); // a script changes nothing

    r = cli({"import", "--connection", connection(), "--table", "t", m_dir->filePath("none.csv")});
    QCOMPARE(r.code, 2);
    r = cli({"import", "--connection", connection(), withHeader});
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains("--table"));
}

// The tests need no window system, so the main function uses a QCoreApplication. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
