/*
 * Edits a list of unit tests and runs them one after another on a worker's connection while the
 * window stays usable. The tree rows hold the tests; setRow() and rowTest() convert between a row
 * and a UnitTestCase. RunTest() copies the rows into m_batch and connects; from then on runNext()
 * starts a test on the worker, and testDone() takes its result back in the window's thread and
 * calls runNext() again, until endRun() closes the batch. Results find their row by index, so the
 * commands that change the list do nothing while m_running is set.
 */
#include "sql/UnitForm.h"
#include "connections/Database.h"
#include "sql/ExecWorker.h"
#include "support/Errors.h"
#include "support/Interaction.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

namespace {
// The order is shared by the header labels, the text array in setRow() and the initializer in
// rowTest(); a new column has to go into all of them at the same position. ColumnCount stays last
// because it sizes that array.
enum Column { NameCol, SqlCol, ConditionCol, MessageCol, RowsCol, ResultCol, ColumnCount };
const char *const kFilter = "Xml files (*.xml)";
} // namespace

TUnitForm::TUnitForm(Interaction &interaction, QsciLexer *lexer, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_worker(new ExecWorker(this))
{
    setObjectName(QStringLiteral("UnitForm"));
    setWindowTitle(QStringLiteral("Unit test"));
    resize(820, 600);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("UnitBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The name becomes the action's object name, and updateCommands() looks actions up by the same
    // text, so a renamed action must be renamed there too.
    const auto add = [&](const char *name, const char *caption, void (TUnitForm::*slot)()) {
        QAction *a = addCommand(QString::fromLatin1(name), QString::fromLatin1(caption));
        connect(a, &QAction::triggered, this, slot);
        bar->addAction(a);
        return a;
    };
    add("NewTest", "New unit test", &TUnitForm::NewTest);
    add("LoadTest", "Load unit test", &TUnitForm::LoadTest);
    add("SaveTest", "Save unit test", &TUnitForm::SaveTest);
    bar->addSeparator();
    add("AddTest", "Add test", &TUnitForm::AddTest);
    add("ReplaceTest", "Replace test", &TUnitForm::ReplaceTest);
    add("DeleteTest", "Delete test", &TUnitForm::DeleteTest);
    // Shares its slot with "NewTest": both empty the list and leave the editing fields alone.
    add("ClearTests", "Clear tests", &TUnitForm::NewTest);
    bar->addSeparator();
    add("RunTest", "Run tests", &TUnitForm::RunTest)->setShortcut(QKeySequence(Qt::Key_F9));
    add("StopTest", "Stop", &TUnitForm::StopTest)->setEnabled(false);
    bar->addSeparator();
    QAction *copy = add("CopyToEditor", "To SQL editor", &TUnitForm::CopyToEditor);
    copy->setToolTip(QStringLiteral("Copy script from unit test to sql editor"));
    copy->setStatusTip(copy->toolTip());

    TestName = new QLineEdit(QStringLiteral("Test1"), this);
    TestName->setObjectName(QStringLiteral("TestName"));
    TestSQL = new QsciScintilla(this);
    TestSQL->setObjectName(QStringLiteral("TestSQL"));
    if (lexer)
        TestSQL->setLexer(lexer);
    TestSQL->setUtf8(true);
    TestSQL->setMinimumHeight(80);
    // Escape closes the window from the editor too, which would otherwise keep the key.
    TestSQL->installEventFilter(this);
    // The entries are the condition names that CheckAssert() understands. With the first one
    // chosen and the value "0", an untouched form yields the condition "isEqual 0".
    TestAssert = new QComboBox(this);
    TestAssert->setObjectName(QStringLiteral("TestAssert"));
    TestAssert->addItems(UnitTests::conditionNames());
    TestAssert->setCurrentIndex(0);
    NiceValue = new QLineEdit(QStringLiteral("0"), this);
    NiceValue->setObjectName(QStringLiteral("NiceValue"));
    TestMessage = new QLineEdit(QStringLiteral("Error in test case"), this);
    TestMessage->setObjectName(QStringLiteral("TestMessage"));

    auto *fields = new QWidget(this);
    auto *form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Name"), TestName);
    form->addRow(QStringLiteral("SQL"), TestSQL);
    auto *condition = new QHBoxLayout;
    condition->addWidget(TestAssert);
    condition->addWidget(NiceValue, 1);
    form->addRow(QStringLiteral("Condition"), condition);
    form->addRow(QStringLiteral("Message"), TestMessage);

    TestCase = new QTreeWidget(this);
    TestCase->setObjectName(QStringLiteral("TestCase"));
    TestCase->setRootIsDecorated(false);
    TestCase->setAllColumnsShowFocus(true);
    TestCase->setHeaderLabels({QStringLiteral("Name"),
                               QStringLiteral("SQL"),
                               QStringLiteral("Condition"),
                               QStringLiteral("Message"),
                               QStringLiteral("Rows returned"),
                               QStringLiteral("Result")});
    // Without this the Result column would stretch as well and share the spare width with SQL.
    TestCase->header()->setStretchLastSection(false);
    TestCase->header()->setSectionResizeMode(SqlCol, QHeaderView::Stretch);
    TestCase->setColumnWidth(NameCol, 180);
    TestCase->setColumnWidth(ConditionCol, 110);
    TestCase->setColumnWidth(MessageCol, 180);
    TestCase->setColumnWidth(RowsCol, 100);
    connect(TestCase, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        TestCaseDblClick(item);
    });
    // Replace and Delete depend on a current row, so their state follows each change of it.
    connect(TestCase, &QTreeWidget::currentItemChanged, this, &TUnitForm::updateCommands);

    RunState = new QLabel(this);
    RunState->setObjectName(QStringLiteral("RunState"));

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(fields);
    split->addWidget(TestCase);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    layout->addWidget(RunState);
    // Has to come last: it looks up the actions made above and reads the tree.
    updateCommands();
}

TUnitForm::~TUnitForm()
{
    // The worker ends (its statement stopped) before anything it posts could reach a window
    // being destroyed.
    m_stop.store(true);
    delete m_worker;
}

void TUnitForm::setConnectionString(const QString &connectionString)
{
    m_connectionString = connectionString;
}

QAction *TUnitForm::addCommand(const QString &name, const QString &caption, const QString &hint)
{
    // The window is the parent because command() searches only its direct children. addAction() on
    // the window lets a shortcut work independently of the toolbar.
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    if (!hint.isEmpty())
        a->setStatusTip(hint);
    addAction(a);
    return a;
}

QAction *TUnitForm::command(const QString &name) const
{
    // Null for an unknown name. updateCommands() uses the answer unchecked, so the names there
    // must be ones the constructor has added.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TUnitForm::setRow(QTreeWidgetItem *item, const UnitTestCase &test)
{
    const QString texts[ColumnCount]
        = {test.name, test.sql, test.condition, test.message, test.rows, test.result};
    for (int c = 0; c < ColumnCount; ++c)
        item->setText(c, texts[c]);
    // The column shows the statement cut to its width; the tooltip holds all of it.
    item->setToolTip(SqlCol, test.sql);
    // A test that has not run carries a single blank as its result; trimmed, it matches neither
    // outcome and gets an empty icon, which also clears one left from an earlier run.
    const QString result = test.result.trimmed();
    if (result == QLatin1String(UnitTests::kSuccess))
        item->setIcon(NameCol, style()->standardIcon(QStyle::SP_DialogApplyButton));
    else if (result == QLatin1String(UnitTests::kFail))
        item->setIcon(NameCol, style()->standardIcon(QStyle::SP_MessageBoxCritical));
    else
        item->setIcon(NameCol, QIcon());
}

UnitTestCase TUnitForm::rowTest(const QTreeWidgetItem *item) const
{
    return UnitTestCase{item->text(NameCol),
                        item->text(SqlCol),
                        item->text(ConditionCol),
                        item->text(MessageCol),
                        item->text(RowsCol),
                        item->text(ResultCol)};
}

QList<UnitTestCase> TUnitForm::tests() const
{
    QList<UnitTestCase> list;
    for (int i = 0; i < TestCase->topLevelItemCount(); ++i)
        list.append(rowTest(TestCase->topLevelItem(i)));
    return list;
}

void TUnitForm::setTests(const QList<UnitTestCase> &tests)
{
    // A running batch writes its results by row index, so the list must not be exchanged during
    // one; LoadTest() checks that before it calls here.
    TestCase->clear();
    for (const UnitTestCase &test : tests)
        setRow(new QTreeWidgetItem(TestCase), test);
    updateCommands();
}

std::optional<UnitTestCase> TUnitForm::fieldTest()
{
    // No condition is selected after TestCaseDblClick() has loaded a test whose condition name is
    // not in the box. Asking here keeps a condition without a name out of the list.
    if (TestAssert->currentIndex() < 0) {
        m_interaction.warning(QStringLiteral("Choose the test's condition."));
        return std::nullopt;
    }
    return UnitTests::makeTest(TestName->text(),
                               TestSQL->text(),
                               TestAssert->currentText(),
                               NiceValue->text(),
                               TestMessage->text());
}

void TUnitForm::NewTest()
{
    if (m_running)
        return;
    TestCase->clear();
    RunState->clear();
    updateCommands();
}

void TUnitForm::LoadTest()
{
    if (m_running)
        return;
    const auto file = m_interaction.openFileName(
        QStringLiteral("Load unit test"), QString(), QString::fromLatin1(kFilter));
    if (!file || !QFileInfo::exists(*file))
        return;
    const UnitTests::LoadResult loaded = UnitTests::loadTestFile(*file);
    // On an error the result still holds the tests read before the faulty place; they are shown
    // first, then the error is reported. The previous list is replaced either way.
    setTests(loaded.tests);
    RunState->clear();
    if (!loaded.error.isEmpty())
        m_interaction.error(loaded.error);
}

void TUnitForm::SaveTest()
{
    // Allowed during a run, since it only reads the rows: tests already done are saved with their
    // new results, the others with what their rows still show.
    const auto file = m_interaction.saveFileName(
        QStringLiteral("Save unit test"), QString(), QString::fromLatin1(kFilter));
    if (!file || file->isEmpty())
        return;
    try {
        UnitTests::saveTestFile(*file, tests());
    } catch (const AppError &e) {
        m_interaction.error(e.message());
    }
}

void TUnitForm::AddTest()
{
    if (m_running)
        return;
    if (const auto test = fieldTest()) {
        auto *item = new QTreeWidgetItem(TestCase);
        setRow(item, *test);
        // Making the new row current also brings updateCommands() in through currentItemChanged,
        // which enables Run for the first test of a list.
        TestCase->setCurrentItem(item);
    }
}

void TUnitForm::ReplaceTest()
{
    QTreeWidgetItem *item = TestCase->currentItem();
    if (m_running || !item)
        return;
    // The fields carry no rows or result, so replacing a test resets both to blank and drops its
    // icon.
    if (const auto test = fieldTest())
        setRow(item, *test);
}

void TUnitForm::DeleteTest()
{
    if (m_running)
        return;
    // Deleting the item takes it out of the tree, and deleting null does nothing. The update
    // afterwards is needed for Run, which depends on the number of rows.
    delete TestCase->currentItem();
    updateCommands();
}

void TUnitForm::TestCaseDblClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const UnitTestCase test = rowTest(item);
    TestName->setText(test.name);
    TestSQL->setText(test.sql);
    const auto [name, value] = UnitTests::splitCondition(test.condition);
    // findText() gives -1 for a name that is not in the box, which clears the selection;
    // fieldTest() then refuses until a condition is chosen.
    TestAssert->setCurrentIndex(TestAssert->findText(name));
    NiceValue->setText(value);
    TestMessage->setText(test.message);
}

void TUnitForm::CopyToEditor()
{
    if (m_openScript)
        m_openScript(TestSQL->text());
    // Closing a visible dialog goes through reject(), so a running batch is stopped here too.
    close();
}

// --- running ----------------------------------------------------------------------------------

void TUnitForm::RunTest()
{
    if (m_running || TestCase->topLevelItemCount() == 0)
        return;
    // The batch works on a copy, so the tests to run are fixed from here on.
    m_batch = tests();
    m_failed = 0;
    m_running = true;
    m_stop.store(false);
    updateCommands();
    // Copied in the window's thread, so the worker does not read the member while
    // setConnectionString() may be changing it.
    const QString connectionString = m_connectionString;
    // Shared by the worker's step, which fills it, and the queued step, which reads it afterwards;
    // an empty text means connected.
    auto failure = std::make_shared<QString>();
    RunState->setText(QStringLiteral("Connecting..."));
    m_worker->runAsync([this, connectionString, failure](DbConnection &connection) {
        try {
            // An open connection to the same database is kept from one run to the next; a changed
            // connection string forces a new one.
            if (!connection.isOpen() || connection.connectionString() != connectionString) {
                connection.close();
                connection.setConnectionString(connectionString);
                connection.open();
                m_worker->connectionOpened();
            }
        } catch (const AppError &e) {
            *failure = e.message();
        }
        // Queued to the window's thread, because what follows touches widgets and m_running.
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                if (!failure->isEmpty()) {
                    // The batch ends before the box appears, so the window is already idle when
                    // the error is reported.
                    endRun(QStringLiteral("Not connected"));
                    m_interaction.error(*failure);
                    return;
                }
                runNext(0);
            },
            Qt::QueuedConnection);
    });
}

void TUnitForm::runNext(int index)
{
    // Checked before the end of the list, so a stop during the last of 5 tests reads "Stopped
    // after 5 of 5 tests". The index equals the number of tests done, counting the one that was
    // interrupted.
    if (m_stop.load()) {
        endRun(QStringLiteral("Stopped after %1 of %2 tests").arg(index).arg(m_batch.size()));
        return;
    }
    if (index >= m_batch.size()) {
        endRun(QStringLiteral("%1 tests: %2 passed, %3 failed")
                   .arg(m_batch.size())
                   .arg(m_batch.size() - m_failed)
                   .arg(m_failed));
        return;
    }
    // The name goes in last, so a "%1" inside it is not taken for a place to fill.
    RunState->setText(QStringLiteral("Running test %1 of %2: %3")
                          .arg(index + 1)
                          .arg(m_batch.size())
                          .arg(m_batch[index].name));
    // Mutable because runTest() writes rows and result into the lambda's own copy of the test;
    // m_batch itself is touched only in the window's thread.
    m_worker->runAsync([this, index, test = m_batch[index]](DbConnection &connection) mutable {
        const UnitTestRun run = UnitTests::runTest(connection, test);
        QMetaObject::invokeMethod(
            this, [this, index, test, run] { testDone(index, test, run); }, Qt::QueuedConnection);
    });
}

void TUnitForm::testDone(int index, const UnitTestCase &test, const UnitTestRun &run)
{
    m_batch[index] = test;
    if (QTreeWidgetItem *item = TestCase->topLevelItem(index)) {
        setRow(item, test);
        // A passing or merely unmet test clears the error text that an earlier run may have left
        // here.
        item->setToolTip(ResultCol, run.ok ? QString() : run.error);
    }
    if (test.result != QLatin1String(UnitTests::kSuccess)) {
        ++m_failed;
        // The test interrupted by Stop, or finishing after the window was closed, still counts as
        // failed but raises no box.
        if (!m_stop.load() && isVisible()) {
            QString text = test.message;
            if (!run.ok)
                text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + run.error;
            m_interaction.error(text);
        }
    }
    // Runs after the box has been answered, and runNext() looks at the stop flag again, so a stop
    // made meanwhile still takes effect.
    runNext(index + 1);
}

void TUnitForm::StopTest()
{
    if (!m_running)
        return;
    // The flag ends the batch between tests, cancel() goes for the statement now running.
    // m_running stays set until the worker's answer arrives and runNext() reaches endRun(), so no
    // second batch can start in between.
    m_stop.store(true);
    m_worker->cancel();
    RunState->setText(QStringLiteral("Stopping..."));
}

void TUnitForm::endRun(const QString &state)
{
    m_running = false;
    // State and commands are settled before the signal, so a receiver already sees an idle window
    // and may start another run.
    RunState->setText(state);
    updateCommands();
    emit runFinished();
}

void TUnitForm::updateCommands()
{
    const bool idle = !m_running;
    const bool selected = TestCase && TestCase->currentItem();
    for (const char *name : {"NewTest", "LoadTest", "AddTest", "ClearTests"})
        command(QString::fromLatin1(name))->setEnabled(idle);
    command(QStringLiteral("ReplaceTest"))->setEnabled(idle && selected);
    command(QStringLiteral("DeleteTest"))->setEnabled(idle && selected);
    command(QStringLiteral("RunTest"))->setEnabled(idle && TestCase->topLevelItemCount() > 0);
    command(QStringLiteral("StopTest"))->setEnabled(m_running);
}

bool TUnitForm::eventFilter(QObject *watched, QEvent *event)
{
    // While the completion list is open, Escape is left to the editor, which closes the list with
    // it.
    if (watched == TestSQL && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !TestSQL->isListActive()) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TUnitForm::reject()
{
    // Closing stops the running statement first.
    StopTest();
    QDialog::reject();
}
