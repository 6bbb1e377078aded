/*
 * Builds, checks and runs unit tests, stores them as XML and writes reports on them. A test's
 * condition is one text, a name, a blank and an expected value; makeTest() joins it, and
 * splitCondition() takes it apart for knownCondition() and CheckAssert(). runStatement() executes
 * SQL and turns failures into a UnitTestRun, on which runTest() bases the verdict and runScript()
 * its repeated timing. The report functions take the tests together with the runs that belong to
 * them. No state is kept between calls, so what happens depends on the arguments and the
 * connection passed in.
 */
#include "sql/UnitTests.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "sql/SqlRunner.h"
#include "sql/SqlScanner.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace UnitTests {

namespace {
const char *const kColumns[] = {"Name", "SQL", "Condition", "Message", "Rows returned", "Result"};
// One less than the columns above: the name is stored as the item's caption, the other five as its
// subitems.
constexpr int kSubitems = 5;

// Rows and result use a single blank for "not run", as makeTest() sets them; this brings empty or
// absent values from a file to the same form.
QString blankIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

// A field of a report line: TAB, CR, LF and backslash written as \t \r \n \\.
QString field(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        // The backslash is doubled so the escapes stay unambiguous: a TAB becomes \t, while a
        // typed backslash followed by t becomes \\t.
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            out += c;
        }
    }
    return out;
}
} // namespace

QStringList conditionNames()
{
    // The order is the one shown in the window's condition box. CheckAssert() compares with the
    // same spellings, so a new name needs a branch there, or its tests will fail.
    return {QStringLiteral("isEqual"),
            QStringLiteral("isNull"),
            QStringLiteral("isNotEqual"),
            QStringLiteral("isNotNull")};
}

UnitTestCase makeTest(const QString &name,
                      const QString &sql,
                      const QString &conditionName,
                      const QString &expected,
                      const QString &message)
{
    // The blank is written even when nothing is expected: "isEqual" and "3" give "isEqual 3",
    // "isNull" and an empty value give "isNull" with a blank behind it.
    return UnitTestCase{name,
                        sql,
                        conditionName + QLatin1Char(' ') + expected,
                        message,
                        QStringLiteral(" "),
                        QStringLiteral(" ")};
}

std::pair<QString, QString> splitCondition(const QString &condition)
{
    // Only the first blank separates: "isEqual 3" has it at 7 and gives "isEqual" and "3", and
    // further blanks stay in the value. Without a blank both parts come back empty, not just the
    // value.
    const qsizetype blank = condition.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {};
    return {condition.left(blank), condition.mid(blank + 1)};
}

bool knownCondition(const QString &condition)
{
    QString name = splitCondition(condition).first;
    // The check for a blank tells a bare name from a text that starts with a blank; the latter has
    // an empty name and stays unknown.
    if (name.isEmpty() && !condition.contains(QLatin1Char(' ')))
        name = condition; // "isNull" typed without its blank
    return conditionNames().contains(name);
}

bool CheckAssert(const QString &condition, const UnitTestRun &run)
{
    // A statement that failed meets no condition, not even isNull or isNotEqual.
    if (!run.ok)
        return false;
    auto [name, valueText] = splitCondition(condition);
    if (name.isEmpty() && !condition.contains(QLatin1Char(' ')))
        name = condition;
    bool isNumber = false;
    qint64 expected = valueText.toLongLong(&isNumber);
    // With a value that is no whole number, such as "abc", isEqual compares the row count with
    // -100 and isNotEqual holds for any other count.
    if (!isNumber)
        expected = -100;
    if (name == QLatin1String("isEqual"))
        return run.rows == expected;
    if (name == QLatin1String("isNotEqual"))
        return run.rows != expected;
    // True for a statement without a result set, for an empty result, and for a NULL in the first
    // column of the first row. isNotNull needs the reverse of all three.
    if (name == QLatin1String("isNull"))
        return !run.returnedRows || run.rows == 0 || run.firstValueNull;
    if (name == QLatin1String("isNotNull"))
        return run.returnedRows && run.rows > 0 && !run.firstValueNull;
    return false;
}

UnitTestRun runStatement(DbConnection &connection, const QString &sql)
{
    UnitTestRun run;
    QElapsedTimer timer;
    timer.start();
    try {
        if (!connection.isOpen())
            throw DatabaseError(QStringLiteral("The connection is not open"));
        QSqlQuery query(connection.database());
        // Set before the statement runs. The rows are read once from front to back, so the driver
        // need not keep them for going back.
        query.setForwardOnly(true);
        DbStatement::run(query, sql, DbParameters());
        if (query.isSelect()) {
            run.returnedRows = true;
            qint64 rows = 0;
            while (query.next()) {
                // Only the first column of the first row decides for isNull and isNotNull; later
                // rows are merely counted.
                if (rows == 0)
                    run.firstValueNull = query.isNull(0);
                ++rows;
            }
            // A failure while the rows come (a cancel among them) fails the statement.
            if (query.lastError().type() != QSqlError::NoError)
                throw DatabaseError(sqlErrorText(query.lastError()));
            // Taken over only after the error check, so a result broken off halfway leaves no
            // partial count in the run.
            run.rows = rows;
        } else {
            run.rows = DbStatement::affectedRows(query, sql);
        }
        // Set last, behind everything that can throw, so an exception skips it and the catch
        // blocks supply the error instead.
        run.ok = true;
    } catch (const AppError &e) {
        run.error = e.message();
    } catch (const std::exception &e) {
        run.error = QString::fromLocal8Bit(e.what());
    }
    // Measured for failed runs too, and for a select it includes fetching all rows.
    run.elapsedMs = timer.elapsed();
    return run;
}

// Writes the outcome into the test and returns the run, which carries the error text and the time
// that the test itself has no place for. A failed statement leaves a blank as its row count, so it
// cannot be mistaken for zero rows.
UnitTestRun runTest(DbConnection &connection, UnitTestCase &test)
{
    const UnitTestRun run = runStatement(connection, test.sql);
    test.rows = run.ok ? QString::number(run.rows) : QStringLiteral(" ");
    test.result = QString::fromLatin1(CheckAssert(test.condition, run) ? kSuccess : kFail);
    return run;
}

// --- the test file ----------------------------------------------------------------------------

QByteArray toXml(const QList<UnitTestCase> &tests)
{
    // Writes the columns first and then one Items element per test, with the name as Caption and
    // the other fields as Subitem0 to Subitem4. fromXml() reads the fields by these numbers, so
    // their order must stay the same on both sides.
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("ListView"));
    xml.writeStartElement(QStringLiteral("Columns"));
    xml.writeAttribute(QStringLiteral("Count"), QString::number(std::size(kColumns)));
    for (const char *column : kColumns) {
        xml.writeEmptyElement(QStringLiteral("Column"));
        xml.writeAttribute(QStringLiteral("name"), QString::fromLatin1(column));
    }
    xml.writeEndElement();
    for (const UnitTestCase &test : tests) {
        // An empty element still takes attributes until the next element is written, so the calls
        // below belong to this item.
        xml.writeEmptyElement(QStringLiteral("Items"));
        xml.writeAttribute(QStringLiteral("Caption"), test.name);
        xml.writeAttribute(QStringLiteral("Count"), QString::number(kSubitems));
        const QString subitems[kSubitems]
            = {test.sql, test.condition, test.message, test.rows, test.result};
        for (int i = 0; i < kSubitems; ++i)
            xml.writeAttribute(QStringLiteral("Subitem%1").arg(i), subitems[i]);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

void saveTestFile(const QString &path, const QList<UnitTestCase> &tests)
{
    // The document is complete in memory before any writing begins.
    writeFileAtomically(path, toXml(tests));
}

// Reads strictly: an unknown element, an unreadable condition or malformed XML ends the reading
// with an error that names file, line and element. Tests completed before that point stay in the
// result, so a caller has to look at the error as well as the list.
LoadResult fromXml(const QByteArray &bytes, const QString &fileName)
{
    LoadResult result;
    QXmlStreamReader xml(bytes);
    QString element; // the element being read, for messages
    const auto fail = [&](const QString &why) {
        // Element and reason are filled in by one arg() call, so a percent sign in the element's
        // part is not taken for the place of the reason.
        result.error = QStringLiteral("Test file \"%1\", line %2%3: %4")
                           .arg(fileName)
                           .arg(xml.lineNumber())
                           .arg(element.isEmpty() ? QString()
                                                  : QStringLiteral(", element \"%1\"").arg(element),
                                why);
        return result;
    };
    if (!xml.readNextStartElement()) {
        return fail(xml.hasError() ? xml.errorString()
                                   : QStringLiteral("the file holds no XML document"));
    }
    element = xml.name().toString();
    if (element != QLatin1String("ListView"))
        return fail(QStringLiteral("the document's root must be \"ListView\""));
    // Ends at the root's closing tag but also on malformed XML, which is why the error is checked
    // again after the loop.
    while (xml.readNextStartElement()) {
        element = xml.name().toString();
        if (element == QLatin1String("Columns")) {
            while (xml.readNextStartElement()) {
                element = xml.name().toString();
                if (element != QLatin1String("Column"))
                    return fail(QStringLiteral("unknown element inside \"Columns\""));
                // Moves past the end of this Column. Otherwise the next call would meet its
                // closing tag, answer false and end the inner loop after one column.
                xml.skipCurrentElement();
            }
            // Leaves with the element name still set, so the message after the loop can tell where
            // reading stopped.
            if (xml.hasError())
                break;
            element.clear();
            continue;
        }
        if (element != QLatin1String("Items"))
            return fail(QStringLiteral("unknown element; a test file holds \"Columns\" and "
                                       "\"Items\""));
        const QXmlStreamAttributes attributes = xml.attributes();
        // An attribute that is missing reads as empty; for the condition that leads to the error
        // below, the other fields accept it.
        const auto value = [&](const QString &name, const QString &absent) {
            return attributes.hasAttribute(name) ? attributes.value(name).toString() : absent;
        };
        UnitTestCase test{value(QStringLiteral("Caption"), QString()),
                          value(QStringLiteral("Subitem0"), QString()),
                          value(QStringLiteral("Subitem1"), QString()),
                          value(QStringLiteral("Subitem2"), QString()),
                          blankIfEmpty(value(QStringLiteral("Subitem3"), QString())),
                          blankIfEmpty(value(QStringLiteral("Subitem4"), QString()))};
        if (!knownCondition(test.condition))
            return fail(QStringLiteral("cannot read the condition \"%1\" (one of %2, a blank "
                                       "and the expected value)")
                            .arg(test.condition, conditionNames().join(QStringLiteral(", "))));
        // Anything inside an Items element is not part of the format.
        if (xml.readNextStartElement()) {
            element = xml.name().toString();
            return fail(QStringLiteral("unknown element inside \"Items\""));
        }
        // No child was found, so the reader is either at the end of this Items element, where the
        // outer loop can go on, or at an XML error.
        if (xml.hasError())
            break;
        // Added only once its element has been read to the end, so a damaged item never enters the
        // list.
        result.tests.append(test);
        element.clear();
    }
    if (xml.hasError())
        return fail(xml.errorString());
    return result;
}

// A file that cannot be opened is reported in the result's error like a faulty one, so callers
// handle both the same way. Messages about the content name the file without its folder.
LoadResult loadTestFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LoadResult result;
        result.error = FileError::openFailed(path, file.errorString()).message();
        return result;
    }
    return fromXml(file.readAll(), QFileInfo(path).fileName());
}

// --- reports ----------------------------------------------------------------------------------

QString reportLine(const UnitTestCase &test, const UnitTestRun &run)
{
    // Stays empty for a passed test. For others it is the test's own message, followed by the
    // database error when the statement did not run; if the message is empty, the error stands
    // alone without the colon.
    QString message;
    if (test.result.trimmed() != QLatin1String(kSuccess)) {
        message = test.message;
        if (!run.ok)
            message += (message.isEmpty() ? QString() : QStringLiteral(": ")) + run.error;
    }
    // Five fields parted by TABs: name, result, rows, time and message. The free texts pass
    // through field(), so a TAB or line break in them cannot split the line. The row count is
    // empty when the statement failed.
    return QStringList{field(test.name),
                       test.result.trimmed(),
                       run.ok ? QString::number(run.rows) : QString(),
                       QStringLiteral("%1 ms").arg(run.elapsedMs),
                       field(message)}
        .join(QLatin1Char('\t'));
}

QByteArray
junitReport(const QString &suite, const QList<UnitTestCase> &tests, const QList<UnitTestRun> &runs)
{
    // Test and run belong together by position, and surplus entries of the longer list are
    // ignored. A statement that did not run counts as an error, one that ran but missed its
    // condition as a failure; no test counts as both.
    int failures = 0;
    int errors = 0;
    qint64 totalMs = 0;
    for (qsizetype i = 0; i < tests.size() && i < runs.size(); ++i) {
        totalMs += runs[i].elapsedMs;
        if (!runs[i].ok)
            ++errors;
        else if (tests[i].result.trimmed() != QLatin1String(kSuccess))
            ++failures;
    }
    const auto seconds = [](qint64 ms) {
        // Three decimals keep the milliseconds: 1234 becomes "1.234". QString::number() writes a
        // point in every locale.
        return QString::number(double(ms) / 1000.0, 'f', 3);
    };
    const int count = int(qMin(tests.size(), runs.size()));

    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), suite);
    xml.writeAttribute(QStringLiteral("tests"), QString::number(count));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("time"), seconds(totalMs));
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), suite);
    xml.writeAttribute(QStringLiteral("tests"), QString::number(count));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("time"), seconds(totalMs));
    for (int i = 0; i < count; ++i) {
        const UnitTestCase &test = tests[i];
        const UnitTestRun &run = runs[i];
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("name"), test.name);
        xml.writeAttribute(QStringLiteral("classname"), suite);
        xml.writeAttribute(QStringLiteral("time"), seconds(run.elapsedMs));
        // The same distinction as in the counts above; the two must agree, or the totals would not
        // match the entries.
        if (!run.ok) {
            xml.writeStartElement(QStringLiteral("error"));
            xml.writeAttribute(QStringLiteral("message"), test.message);
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("EDatabaseError"));
            xml.writeCharacters(run.error);
            xml.writeEndElement();
        } else if (test.result.trimmed() != QLatin1String(kSuccess)) {
            xml.writeStartElement(QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("message"), test.message);
            xml.writeAttribute(QStringLiteral("type"), test.condition);
            xml.writeCharacters(QStringLiteral("Rows returned: %1; condition: %2")
                                    .arg(run.rows)
                                    .arg(test.condition));
            xml.writeEndElement();
        }
        // Written for passed tests too, so the report shows the SQL of each one.
        xml.writeTextElement(QStringLiteral("system-out"), test.sql);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// --- the script tester ------------------------------------------------------------------------

QStringList scriptStatements(const QString &script, const DbConnection &connection)
{
    QStringList statements;
    // Splitting follows the dialect of the connection, so the same script may fall into different
    // statements on another database.
    for (const SqlStatement &s : splitStatements(script, u";", SqlRunner::dialectOf(connection)))
        statements.append(s.text);
    return statements;
}

BenchResult runScript(DbConnection &connection,
                      const QString &script,
                      int cycles,
                      const std::atomic<bool> *stop)
{
    // Runs the whole script up to the given number of times and stops at the first statement that
    // fails. The result's cycles count only complete passes: if the second statement fails in the
    // third pass, the count is 2.
    BenchResult result;
    QElapsedTimer timer;
    timer.start();
    const QStringList statements = scriptStatements(script, connection);
    if (statements.isEmpty()) {
        result.error = QStringLiteral("Empty SQL command!");
        return result;
    }
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // The caller may pass no flag. It is looked at between passes, so a pass under way goes on
        // to its end unless one of its statements fails, for instance because it was cancelled.
        if (stop && stop->load()) {
            result.stopped = true;
            break;
        }
        for (const QString &sql : statements) {
            const UnitTestRun run = runStatement(connection, sql);
            if (!run.ok) {
                result.error = run.error;
                // Lets the caller tell a statement that failed while a stop was requested from one
                // that failed by itself; the error text is set in both cases.
                result.stopped = stop && stop->load();
                result.elapsedMs = timer.elapsed();
                return result;
            }
            // Overwritten by each statement, so in the end it holds the count of the last one that
            // ran.
            result.lastRows = run.rows;
        }
        ++result.cycles;
    }
    result.elapsedMs = timer.elapsed();
    return result;
}

QString batchTime(qint64 ms)
{
    // Each unit is what the next larger one leaves over: 90061001 ms gives 1d 1h 1m 1s 1ms.
    return QStringLiteral(" %1d %2h %3m %4s %5ms ")
        .arg((ms / 86400000) % 365)
        .arg((ms / 3600000) % 24)
        .arg((ms / 60000) % 60)
        .arg((ms / 1000) % 60)
        .arg(ms % 1000);
}

double runsPerSecond(int cycles, qint64 ms)
{
    // 50 cycles in 2000 ms give 25.0. A run too short to measure has 0 ms and answers 0 instead of
    // dividing by it.
    return ms > 0 ? double(cycles) * 1000.0 / double(ms) : 0.0;
}

} // namespace UnitTests
