/*
 * Drives the unit test window TUnitForm and the script tester TDAForm through their own fields,
 * commands and buttons. Before each test, init creates a new SQLite file with a small table t, and
 * cleanup deletes it. Runs are asynchronous: triggering one returns at once and runFinished
 * reports the end, so a QSignalSpy is set up before the run starts. TestInteraction takes the
 * place of the dialogs, giving back queued answers and recording the prompts that the tests then
 * read.
 */
#include "../connections/tst_dataaccess_backends.h"
#include "TestInteraction.h"
#include "connections/DbQuery.h"
#include "sql/DAForm.h"
#include "sql/UnitForm.h"
#include "support/Errors.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

using Backends::Kind;

namespace {
// Counts up to two billion, so it is still running when a test wants to stop it.
const char *const kLong
    = "with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000000000) "
      "select count(*) from c";

// Adds a test the way a user does, through the fields and the AddTest command. The condition must
// be one the combo box holds: for another text findText gives -1, and the window refuses a test
// without a choice.
void typeTest(TUnitForm &form,
              const QString &name,
              const QString &sql,
              const QString &condition,
              const QString &value,
              const QString &message)
{
    form.TestName->setText(name);
    form.TestSQL->setText(sql);
    form.TestAssert->setCurrentIndex(form.TestAssert->findText(condition));
    form.NiceValue->setText(value);
    form.TestMessage->setText(message);
    form.command("AddTest")->trigger();
}

// Reads one column from top to bottom. The tests use 2 for the condition, 4 for the rows returned
// and 5 for the result.
QStringList column(const QTreeWidget &tree, int c)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts << tree.topLevelItem(i)->text(c);
    return texts;
}
} // namespace

class TstUnitTestForms : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowStartsWithThePartsFields();
    void batchMarksEachTest_data();
    void batchMarksEachTest();
    void saveLoadAndDoubleClick();
    void badFileShowsWhereItStopped();
    void stopEndsTheRunAndTheWindowStaysLive();
    void unreachableDatabaseRunsNothing();
    void scriptTesterAddsItsBatchRow();
    void scriptTesterErrorAddsNoRow();
    void scriptTesterStops();

private:
    // Usable only between init and cleanup, since it reads m_dir. Mode=Create lets the first
    // connection make the file.
    QString sqlite() const
    {
        return "Provider=SQLite;Data Source=\"" + m_dir->filePath("t.db") + "\";Mode=Create;";
    }
    // Held by pointer so that init can put a new folder in place for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by all tests of the class, which is why init clears its prompts.
    TestInteraction m_interaction;
};

void TstUnitTestForms::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_interaction.clearPrompts();
    DbConnection db(sqlite());
    db.open();
    db.execute("create table t (id integer, name text)");
    // Three rows, one with a null name. The row counts expected from the script tester start from
    // these three.
    db.execute("insert into t values (1, 'a'), (2, null), (3, 'c')");
}

void TstUnitTestForms::cleanup()
{
    // Deletes the folder and the database in it. It runs after the test function has returned,
    // when the windows created there are already destroyed.
    m_dir.reset();
}

void TstUnitTestForms::windowStartsWithThePartsFields()
{
    TUnitForm form(m_interaction, nullptr);
    QCOMPARE(form.windowTitle(), QStringLiteral("Unit test"));
    QCOMPARE(form.TestName->text(), QStringLiteral("Test1"));
    QCOMPARE(form.TestAssert->currentText(), QStringLiteral("isEqual"));
    QCOMPARE(form.NiceValue->text(), QStringLiteral("0"));
    QCOMPARE(form.TestMessage->text(), QStringLiteral("Error in test case"));
    QCOMPARE(form.TestCase->headerItem()->text(4), QStringLiteral("Rows returned"));
    // Nothing can be run yet: the window has neither a test nor a connection string.
    QVERIFY(!form.command("RunTest")->isEnabled());
    const QStringList captions{"New unit test",
                               "Load unit test",
                               "Save unit test",
                               "Add test",
                               "Replace test",
                               "Delete test",
                               "Clear tests",
                               "Run tests"};
    for (const char *name : {"NewTest",
                             "LoadTest",
                             "SaveTest",
                             "AddTest",
                             "ReplaceTest",
                             "DeleteTest",
                             "ClearTests",
                             "RunTest"})
        QVERIFY(captions.contains(form.command(name)->text()));

    TDAForm tester(m_interaction, nullptr);
    QCOMPARE(tester.windowTitle(), QStringLiteral("Test SQL Script"));
    QCOMPARE(tester.SQLData->text(), QStringLiteral("Select * from tree"));
    QCOMPARE(tester.CycEdit->value(), 10);
    QCOMPARE(tester.CycEdit->maximum(), 1000000);
}

void TstUnitTestForms::batchMarksEachTest_data()
{
    QTest::addColumn<Kind>("backend");
    QTest::newRow("sqlite") << Kind::Sqlite;
    QTest::newRow("postgres") << Kind::Postgres;
}

void TstUnitTestForms::batchMarksEachTest()
{
    QFETCH(Kind, backend);
    DBE_BACKEND(cs, backend, *m_dir);
    // A connection of the test's own. The form gets only the connection string and connects by
    // itself, so the table has to be visible to a second connection.
    DbConnection db(cs);
    db.open();
    const QString t = Backends::uniqueName("form");
    Backends::Cleanup cleanup(db);
    db.execute("create table " + t + " (id integer, name varchar(5))");
    cleanup.add("drop table " + t);
    db.execute("insert into " + t + " values (1, 'a'), (2, null), (3, 'c'), (4, 'd'), (5, 'e')");

    TUnitForm form(m_interaction, nullptr);
    form.setConnectionString(cs);
    form.show();
    // Four different outcomes: a condition that holds, one that does not, a null value that passes
    // isNull, and a statement that fails in the database.
    typeTest(form, "five", "select * from " + t, "isEqual", "5", "five rows");
    typeTest(form, "not five", "select * from " + t, "isNotEqual", "5", "not five failed");
    typeTest(form, "null", "select name from " + t + " where id = 2", "isNull", "0", "null");
    typeTest(form, "gone", "select * from nowhere_at_all", "isEqual", "0", "table gone");
    QCOMPARE(column(*form.TestCase, 2),
             QStringList({"isEqual 5", "isNotEqual 5", "isNull 0", "isEqual 0"}));
    QCOMPARE(column(*form.TestCase, 5), QStringList({" ", " ", " ", " "}));

    // Set up before the trigger so that the signal cannot be missed.
    QSignalSpy finished(&form, &TUnitForm::runFinished);
    form.command("RunTest")->trigger();
    // The trigger has returned but the run has not ended, because its end is only handled in the
    // event loop, which wait below enters. Until then the list of tests may not change.
    QVERIFY(form.running());
    QVERIFY(!form.command("AddTest")->isEnabled());
    QVERIFY(finished.wait(30000));
    QCOMPARE(column(*form.TestCase, 5), QStringList({"Succes", "Fail", "Succes", "Fail"}));
    // A failed condition still shows its 5 rows, while a failed statement leaves a blank.
    QCOMPARE(column(*form.TestCase, 4), QStringList({"5", "5", "1", " "}));
    QVERIFY(!form.TestCase->topLevelItem(0)->icon(0).isNull());
    // One error box per failed test, in order; a failed statement adds the database's message.
    const auto &prompts = m_interaction.prompts();
    QCOMPARE(int(prompts.size()), 2);
    QCOMPARE(prompts[0].title, QStringLiteral("Error"));
    QCOMPARE(prompts[0].text, QStringLiteral("not five failed"));
    // The test's own message comes first, then an empty line and the text from the database.
    QVERIFY(prompts[1].text.startsWith("table gone\n\n"));
    QVERIFY2(prompts[1].text.contains("nowhere_at_all"), qPrintable(prompts[1].text));
    QCOMPARE(form.RunState->text(), QStringLiteral("4 tests: 2 passed, 2 failed"));
}

void TstUnitTestForms::saveLoadAndDoubleClick()
{
    TUnitForm form(m_interaction, nullptr);
    typeTest(form, "first", "select * from t", "isEqual", "3", "three");
    typeTest(form, "second", "select name from t", "isNotNull", "x", "a name");
    const QString path = m_dir->filePath("tests.xml");
    // Answers the file dialog that the next command opens, so it has to be queued before the
    // trigger.
    m_interaction.queue(path);
    form.command("SaveTest")->trigger();
    // Taken before the list is cleared, to compare with what the file brings back.
    const QList<UnitTestCase> saved = form.tests();

    form.command("ClearTests")->trigger();
    QCOMPARE(form.TestCase->topLevelItemCount(), 0);
    m_interaction.queue(path);
    form.command("LoadTest")->trigger();
    QCOMPARE(form.tests(), saved);
    QCOMPARE(form.TestCase->columnCount(), 6);

    // A double click fills the fields; Replace writes them back without the run's results.
    form.TestCaseDblClick(form.TestCase->topLevelItem(1));
    QCOMPARE(form.TestName->text(), QStringLiteral("second"));
    QCOMPARE(form.TestSQL->text(), QStringLiteral("select name from t"));
    QCOMPARE(form.TestAssert->currentText(), QStringLiteral("isNotNull"));
    QCOMPARE(form.NiceValue->text(), QStringLiteral("x"));
    QCOMPARE(form.TestMessage->text(), QStringLiteral("a name"));
    // The fields still hold the second test while the first row is made current. Replace writes to
    // the current row, so both rows are now called "second".
    form.TestCase->setCurrentItem(form.TestCase->topLevelItem(0));
    form.command("ReplaceTest")->trigger();
    QCOMPARE(form.tests()[0].name, QStringLiteral("second"));
    // Removes the current row, the one just replaced, and leaves the original second test.
    form.command("DeleteTest")->trigger();
    QCOMPARE(form.TestCase->topLevelItemCount(), 1);

    // A condition the list does not hold leaves no choice; adding then asks for one.
    form.TestCase->topLevelItem(0)->setText(2, "isBig 1");
    form.TestCaseDblClick(form.TestCase->topLevelItem(0));
    QCOMPARE(form.TestAssert->currentIndex(), -1);
    // Without a chosen condition nothing is added: the count stays at 1 and a message asks for the
    // condition.
    form.command("AddTest")->trigger();
    QCOMPARE(form.TestCase->topLevelItemCount(), 1);
    QVERIFY(m_interaction.texts("message").join("|").contains("condition"));

    // Escape closes the window, also from the SQL editor.
    form.show();
    // The window must be on screen before it can give the editor the focus.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.TestSQL->setFocus();
    // The key goes to the editor, not to the window, so the window has to catch it there.
    QTest::keyClick(form.TestSQL, Qt::Key_Escape);
    QVERIFY(!form.isVisible());

    // The copy button hands the SQL on and closes the window.
    QString copied;
    form.setOpenScript([&](const QString &sql) { copied = sql; });
    form.show();
    form.command("CopyToEditor")->trigger();
    // The field still holds the SQL from the double click above; changing the row's condition did
    // not touch it.
    QCOMPARE(copied, QStringLiteral("select name from t"));
    QVERIFY(!form.isVisible());
}

void TstUnitTestForms::badFileShowsWhereItStopped()
{
    const QString path = m_dir->filePath("bad.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<ListView>\n<Items Caption=\"a\" Subitem0=\"select 1\" Subitem1=\"isEqual 1\"/>\n"
            "<Item Caption=\"b\"/>\n</ListView>\n");
    // Writes the buffered text to disk before the form reads the file.
    f.close();
    TUnitForm form(m_interaction, nullptr);
    m_interaction.queue(path);
    form.command("LoadTest")->trigger();
    // The test before the error is kept and shown in the window.
    QCOMPARE(form.TestCase->topLevelItemCount(), 1);
    const QStringList errors = m_interaction.texts("message");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("line 3") && errors[0].contains("\"Item\""), qPrintable(errors[0]));
}

void TstUnitTestForms::stopEndsTheRunAndTheWindowStaysLive()
{
    TUnitForm form(m_interaction, nullptr);
    form.setConnectionString(sqlite());
    typeTest(form, "long", kLong, "isEqual", "1", "stopped");
    // Waits behind the long test, to show that stopping ends the whole run and not just the
    // current statement.
    typeTest(form, "after", "select 1", "isEqual", "1", "never run");
    QSignalSpy finished(&form, &TUnitForm::runFinished);
    form.command("RunTest")->trigger();
    // The text changes when the first test is taken up, which can be slightly before its statement
    // runs.
    QTRY_VERIFY(form.RunState->text().startsWith("Running test 1"));
    // The window's thread is free while the statement runs: events are handled.
    QTimer tick;
    int ticks = 0;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    // The macro keeps the event loop going while it waits. Were the statement run on this thread,
    // the timer could not fire.
    QTRY_VERIFY(ticks >= 3);
    // Still running, so the ticks fell within the run and not after it.
    QVERIFY(form.running());
    // Stop until the run is seen to end (a cancel before the statement starts reaches nothing).
    QTRY_VERIFY_WITH_TIMEOUT((form.command("StopTest")->trigger(), finished.count() == 1), 20000);
    // The interrupted test is marked as failed; the one behind it was never started and keeps its
    // blank.
    QCOMPARE(column(*form.TestCase, 5), QStringList({"Fail", " "}));
    // The interrupted test counts as one of the two.
    QCOMPARE(form.RunState->text(), QStringLiteral("Stopped after 1 of 2 tests"));
    QVERIFY(form.command("RunTest")->isEnabled());
}

void TstUnitTestForms::unreachableDatabaseRunsNothing()
{
    TUnitForm form(m_interaction, nullptr);
    // The folder "no" does not exist, so SQLite cannot open a file in it.
    form.setConnectionString("Provider=SQLite;Data Source=" + m_dir->filePath("no/such.db") + ";");
    typeTest(form, "one", "select 1", "isEqual", "1", "one row");
    QSignalSpy finished(&form, &TUnitForm::runFinished);
    form.command("RunTest")->trigger();
    QVERIFY(finished.wait(20000));
    // Connecting fails before any test is taken up, so the result stays blank and is not a Fail.
    QCOMPARE(column(*form.TestCase, 5), QStringList{" "});
    QCOMPARE(form.RunState->text(), QStringLiteral("Not connected"));
    const QStringList errors = m_interaction.texts("message");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("such.db"), qPrintable(errors[0]));
    // The command is free again, so the user can start another run once the connection is
    // corrected.
    QVERIFY(form.command("RunTest")->isEnabled());
}

void TstUnitTestForms::scriptTesterAddsItsBatchRow()
{
    TDAForm tester(m_interaction, nullptr);
    tester.setConnectionString(sqlite());
    // Two statements per run: each run adds a row and then reads the whole table.
    tester.SQLData->setText("insert into t values (9, 'z');\nselect * from t");
    tester.CycEdit->setValue(3);
    QSignalSpy finished(&tester, &TDAForm::runFinished);
    tester.ExecButton->click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(tester.RView->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = tester.RView->topLevelItem(0);
    // The time differs from run to run, so the expected text is built from the milliseconds in
    // column 1: 1234 would give "1s 234ms". This holds for batches shorter than a minute.
    const qint64 ms = row->text(1).toLongLong();
    QCOMPARE(row->text(0), QStringLiteral(" 0d 0h 0m %1s %2ms ").arg(ms / 1000).arg(ms % 1000));
    QCOMPARE(row->text(2), QStringLiteral("3"));
    QCOMPARE(row->text(3), tester.SQLData->text());
    // Three rows from init and one from each of the three runs make 6 for the last select.
    QCOMPARE(row->text(4), QStringLiteral("6"));
    QVERIFY(tester.RunState->text().startsWith("3 runs"));
    tester.ClearButton->click();
    QCOMPARE(tester.RView->topLevelItemCount(), 0);

    QString opened;
    tester.setOpenScript([&](const QString &sql) { opened = sql; });
    tester.show();
    // Closing also hands the SQL to the handler given to setOpenScript.
    tester.CloseButton->click();
    QCOMPARE(opened, tester.SQLData->text());
    QVERIFY(!tester.isVisible());
    // Emptied so that the last comparison proves that Escape hands the SQL on as well.
    opened.clear();
    tester.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tester));
    QTest::keyClick(tester.SQLData, Qt::Key_Escape);
    QVERIFY(!tester.isVisible());
    QCOMPARE(opened, tester.SQLData->text());
}

void TstUnitTestForms::scriptTesterErrorAddsNoRow()
{
    TDAForm tester(m_interaction, nullptr);
    tester.setConnectionString(sqlite());
    QString reported;
    // Errors of a run arrive here and not as a prompt; the class name is kept to tell a database
    // error from others.
    tester.setErrorHandler(
        [&](const AppError &e) { reported = e.className() + ": " + e.message(); });
    tester.SQLData->setText("select * from nowhere_at_all");
    QSignalSpy finished(&tester, &TDAForm::runFinished);
    tester.ExecButton->click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(tester.RView->topLevelItemCount(), 0);
    QVERIFY2(reported.startsWith("EDatabaseError: ") && reported.contains("nowhere_at_all"),
             qPrintable(reported));

    tester.setConnectionString("Provider=SQLite;Data Source=" + m_dir->filePath("no/such.db")
                               + ";");
    tester.SQLData->setText("select 1");
    tester.ExecButton->click();
    // wait returns true only for a signal sent after it is called, so the one already counted from
    // the first run does no harm.
    QVERIFY(finished.wait(20000));
    QCOMPARE(tester.RView->topLevelItemCount(), 0);
    // The handler overwrites the text each time, so this is the message of the failed connection.
    QVERIFY2(reported.contains("such.db"), qPrintable(reported));
}

void TstUnitTestForms::scriptTesterStops()
{
    TDAForm tester(m_interaction, nullptr);
    tester.setConnectionString(sqlite());
    tester.SQLData->setText(kLong);
    // One run alone outlasts the test, so the stop has to end the batch as well as the running
    // statement.
    tester.CycEdit->setValue(1000);
    QSignalSpy finished(&tester, &TDAForm::runFinished);
    tester.ExecButton->click();
    QVERIFY(tester.StopButton->isEnabled());
    // Stop is called again on each round until the signal comes, because one that arrives before
    // the statement starts may not reach it. The value of the whole expression is the count check
    // after the comma.
    QTRY_VERIFY_WITH_TIMEOUT((tester.Stop(), finished.count() == 1), 20000);
    // A stopped batch adds no row, just like a failed one.
    QCOMPARE(tester.RView->topLevelItemCount(), 0);
    // A run that was interrupted is not counted, hence 0.
    QVERIFY2(tester.RunState->text().startsWith("Stopped after 0 runs"),
             qPrintable(tester.RunState->text()));
    QVERIFY(tester.ExecButton->isEnabled());
}

// Widgets need a QApplication, which this macro creates and the GUILESS one does not.
QTEST_MAIN(TstUnitTestForms)
#include "tst_unittests_forms.moc"
