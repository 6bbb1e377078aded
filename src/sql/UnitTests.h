#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

class DbConnection;

// SQL unit tests: a list of named statements, each with a condition on what the statement
// gives back, run one after the other; and the script tester's repeated runs of one text.

// One test, in the columns of the unit test window's list.
struct UnitTestCase
{
    QString name;
    QString sql;
    QString condition; // condition name, one blank, expected value as typed: "isEqual 0"
    QString message;   // shown when the test fails
    QString rows;      // after a run: the row count, or " " when the statement failed
    QString result;    // after a run: "Succes" or "Fail"; " " before the first run

    bool operator==(const UnitTestCase &) const = default;
};

// What one statement gave back.
struct UnitTestRun
{
    bool ok = false;
    QString error;    // the database's message when !ok
    qint64 rows = -1; // rows returned by a query, else the affected rows (-1 unknown)
    bool returnedRows = false;
    bool firstValueNull = true; // no row, or the first value of the first row is NULL
    qint64 elapsedMs = 0;
};

namespace UnitTests {

inline constexpr const char *kSuccess = "Succes";
inline constexpr const char *kFail = "Fail";
// The condition names the window offers, "isEqual" first.
QStringList conditionNames();

// A test built from the editing fields; its run results are one blank each.
UnitTestCase makeTest(const QString &name,
                      const QString &sql,
                      const QString &conditionName,
                      const QString &expected,
                      const QString &message);

// The condition text split at its first blank into name and value text (both empty when there
// is no blank).
std::pair<QString, QString> splitCondition(const QString &condition);
// Whether `condition` names a condition this program knows (the value may be anything).
bool knownCondition(const QString &condition);

// Whether `run` passes `condition`:
//   "isEqual N"    the row count equals N (N not an integer: -100)
//   "isNotEqual N" the row count differs from N
//   "isNull"       the statement returned no row, or the first value of its first row is NULL
//   "isNotNull"    it returned a row whose first value is not NULL
// A failed statement and any other condition never pass.
bool CheckAssert(const QString &condition, const UnitTestRun &run);

// Runs `sql` on `connection` (open; on its own thread): a statement that returns rows is read
// to its end and its rows counted; any other reports its affected rows. Never throws.
UnitTestRun runStatement(DbConnection &connection, const QString &sql);

// Runs `test` and fills its "Rows returned" and "Result"; answers the run.
UnitTestRun runTest(DbConnection &connection, UnitTestCase &test);

// The test file: a "ListView" document of the window's columns and one "Items" element per
// test. Saving replaces the file whole or not at all (FileError).
QByteArray toXml(const QList<UnitTestCase> &tests);
void saveTestFile(const QString &path, const QList<UnitTestCase> &tests);

// What loading a test file gave: the tests read, and when the file is not a test document,
// a message naming the element and line where reading stopped (the tests before it are kept).
struct LoadResult
{
    QList<UnitTestCase> tests;
    QString error;
};
LoadResult fromXml(const QByteArray &bytes, const QString &fileName);
LoadResult loadTestFile(const QString &path);

// One line for a finished test: name, mark, rows, time in ms, message (the test's message on
// failure, then the database's message when the statement failed), TAB-separated.
QString reportLine(const UnitTestCase &test, const UnitTestRun &run);

// A JUnit XML report of one run: one testsuite named `suite`, one testcase per test with its
// time in seconds; a failed test carries a <failure> with its message, a failed statement an
// <error> with the database's message.
QByteArray
junitReport(const QString &suite, const QList<UnitTestCase> &tests, const QList<UnitTestRun> &runs);

// --- the script tester ---------------------------------------------------------------------

// The statements of a script (split at ";" outside literals, comments and bodies).
QStringList scriptStatements(const QString &script, const DbConnection &connection);

struct BenchResult
{
    int cycles = 0;       // runs completed
    qint64 elapsedMs = 0; // the whole batch
    qint64 lastRows = -1; // rows returned or affected by the last statement of the last run
    QString error;        // non-empty: the batch stopped at this failure
    bool stopped = false; // `stop` ended the batch early
};

// Runs the statements of `script` `cycles` times in order on `connection`; stops at the first
// failure or once `stop` reads true. Queries are read to their end.
BenchResult runScript(DbConnection &connection,
                      const QString &script,
                      int cycles,
                      const std::atomic<bool> *stop = nullptr);

// " %dd %dh %dm %ds %dms " of `ms`: whole days modulo 365, hours modulo 24, minutes and
// seconds modulo 60, milliseconds modulo 1000.
QString batchTime(qint64 ms);
// Runs per second of a batch (0 when it took no measurable time).
double runsPerSecond(int cycles, qint64 ms);

} // namespace UnitTests
