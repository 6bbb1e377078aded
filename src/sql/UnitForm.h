#pragma once
#include "sql/UnitTests.h"
#include <QDialog>
#include <atomic>
#include <functional>

class ExecWorker;
class Interaction;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QsciLexer;
class QsciScintilla;

// The unit test window: a list of tests edited from the fields above it, run in a batch on a
// connection of its own (an execution worker, so the window stays live and Stop ends the
// running statement), saved to and loaded from an XML test file.
//
// Each failed test shows its message in an error box before the next one runs.
class TUnitForm : public QDialog
{
    Q_OBJECT
public:
    TUnitForm(Interaction &interaction, QsciLexer *lexer, QWidget *parent = nullptr);
    ~TUnitForm() override;

    // The database the tests run on; takes effect at the next run.
    void setConnectionString(const QString &connectionString);
    // Where the copy button sends the editing field's SQL (a new SQL editor).
    void setOpenScript(std::function<void(const QString &sql)> open)
    {
        m_openScript = std::move(open);
    }

    QList<UnitTestCase> tests() const;
    void setTests(const QList<UnitTestCase> &tests);
    QAction *command(const QString &name) const;
    bool running() const { return m_running; }

    // The commands of the window.
    void NewTest();
    void LoadTest();
    void SaveTest();
    void AddTest();
    void ReplaceTest();
    void DeleteTest();
    void RunTest();
    void StopTest();
    void CopyToEditor();
    // Copies the test at `item` into the editing fields.
    void TestCaseDblClick(QTreeWidgetItem *item);

    QLineEdit *TestName = nullptr;
    QsciScintilla *TestSQL = nullptr;
    QComboBox *TestAssert = nullptr;
    QLineEdit *NiceValue = nullptr;
    QLineEdit *TestMessage = nullptr;
    QTreeWidget *TestCase = nullptr;
    QLabel *RunState = nullptr;

signals:
    // Emitted when a batch ends (finished, stopped or failed to connect).
    void runFinished();

protected:
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addCommand(const QString &name, const QString &caption, const QString &hint = {});
    void setRow(QTreeWidgetItem *item, const UnitTestCase &test);
    UnitTestCase rowTest(const QTreeWidgetItem *item) const;
    std::optional<UnitTestCase> fieldTest();
    void runNext(int index);
    void testDone(int index, const UnitTestCase &test, const UnitTestRun &run);
    void endRun(const QString &state);
    void updateCommands();

    Interaction &m_interaction;
    ExecWorker *m_worker;
    QString m_connectionString;
    std::function<void(const QString &)> m_openScript;
    QList<UnitTestCase> m_batch; // the tests of the running batch
    int m_failed = 0;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
};
