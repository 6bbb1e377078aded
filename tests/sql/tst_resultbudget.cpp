/*
 * Checks that a long query result stops streaming at a set number of rows, tells the user so, and
 * then continues, stops or closes as asked. Host plays the main window for a single TSQLForm
 * editor, and runRows connects that editor to an SQLite file and starts a query of 200,000 rows.
 * The result appears as a TExForm tab in the editor's Grids and fills while the event loop runs,
 * so the tests wait with timeouts instead of reading at once. The budget is read from the
 * configuration, which has to be set before the run starts.
 */
#include "TestEnv.h"
#include "connections/ProfileStore.h"
#include "sql/BlobForm.h"
#include "sql/EditorHost.h"
#include "sql/ExForm.h"
#include "sql/ResultModel.h"
#include "sql/SqlForm.h"
#include "support/Cfg.h"
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QtTest>

namespace {
// What an editor asks of the main window, for an editor on its own.
class Host : public EditorHost
{
public:
    // Keeps a reference to env and builds the profile store on its members, so env must be
    // declared first and outlive the host.
    explicit Host(TestEnv &env)
        : m_env(env)
        , m_profiles(*env.store, *env.secrets, *env.cfg)
        , m_viewer(env.interaction, env.platform)
    {}
    Cfg &cfg() const override { return *m_env.cfg; }
    Interaction &interaction() const override { return m_env.interaction; }
    PlatformServices &platform() const override { return m_env.platform; }
    ProfileStore &profiles() const override { return m_profiles; }
    QsciLexer *sqlLexer() const override { return nullptr; }
    TBlobFrm *blobViewer() const override { return &m_viewer; }
    void SetStatus(const QString &text) override { status = text; }
    QString GetSQLDelimiter() override { return QStringLiteral(";"); }
    Colors colors() override { return {}; }
    // Handed out by reference, so the caller can change the sort direction kept here.
    bool &sortAsc() override { return m_sortAsc; }
    void AddToHistory(const QString &, const QDateTime &, qint64, const QString &) override {}
    void SQLUpdate(const QString &, const QString &) override {}
    bool offerConnection() override { return false; }
    bool openTable(const QString &, const QString &) override { return false; }
    void toggleFullScreen() override {}

    QString status;

private:
    TestEnv &m_env;
    // Mutable because the const getters above return it and the viewer as non-const.
    mutable ProfileStore m_profiles;
    mutable TBlobFrm m_viewer;
    bool m_sortAsc = true;
};

// Counts from 1 and adds x + 1 while x is below 200000: the row 199999 adds the last one, which
// makes exactly 200,000 rows.
const QString kRows = QStringLiteral(
    "with recursive c(x) as (select 1 union all select x + 1 from c where x < 200000) "
    "select x, 'row ' || x from c");
// An editor on an SQLite database of its own, running kRows.
std::unique_ptr<TSQLForm> runRows(TestEnv &env, Host &host)
{
    ConnectionProfile p;
    p.name = QStringLiteral("local");
    p.custom = true;
    p.connectionString = QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create;")
                             .arg(env.path(QStringLiteral("b.db")));
    // The profile has to be stored before the list is filled, or selectProfile would not find it
    // by name.
    host.profiles().saveProfile(p);
    auto editor = std::make_unique<TSQLForm>(host);
    editor->FillProfileList();
    // QVERIFY returns without a value and cannot be used in this function, so a failure is passed
    // on as null for the caller to check.
    if (!editor->selectProfile(QStringLiteral("local")))
        return nullptr;
    editor->SetText(kRows);
    // Returns while rows are still arriving; callers wait for the budget or for the end of the
    // run.
    editor->SmartExecExecute();
    return editor;
}
} // namespace

// A result streams until its budget, says so, and goes on when asked to.
class TestResultBudget : public QObject
{
    Q_OBJECT
private slots:
    void resultStopsAtItsBudget_data()
    {
        QTest::addColumn<QString>("then"); // what the user does at the budget
        QTest::newRow("fetch all") << QStringLiteral("fetch all");
        QTest::newRow("link") << QStringLiteral("link");
        QTest::newRow("stop") << QStringLiteral("stop");
        QTest::newRow("close the result") << QStringLiteral("close");
    }
    void resultStopsAtItsBudget()
    {
        QFETCH(QString, then);
        TestEnv env;
        env.cfg->SetInt(QStringLiteral("ResultBudgetRows"), 1000);
        Host host(env);
        auto editor = runRows(env, host);
        QVERIFY(editor);
        TExForm *result = nullptr;
        // The whole expression is evaluated again on each try, with events handled in between.
        // result is therefore looked up afresh, and the null check protects the second half until
        // the tab exists.
        QTRY_VERIFY_WITH_TIMEOUT(
            (result = qobject_cast<TExForm *>(editor->Grids()->currentWidget()))
                && !result->budgetText().isEmpty(),
            30000);
        // The stream waits at its budget: the rows held stay put, the editor still runs.
        const int held = result->model()->rowCount();
        // The stream may stop somewhat past the budget, so the count is only bounded here and the
        // text below is built from the count found.
        QVERIFY(held >= 1000);
        QVERIFY(held < 200000);
        // English grouping is fixed, so 1000 rows read "first 1,000 rows; Fetch all" on a machine
        // with any locale.
        QCOMPARE(result->budgetText(),
                 QStringLiteral("first %1 rows; Fetch all")
                     .arg(QLocale(QLocale::English).toString(held)));
        QVERIFY(result->windowTitle().endsWith(result->budgetText()));
        QVERIFY(result->command(QStringLiteral("FetchAll"))->isEnabled());
        // Events keep running during this wait, so a stream that had not stopped would add rows
        // and change the count.
        QTest::qWait(200);
        QCOMPARE(result->model()->rowCount(), held);
        QVERIFY(editor->running());

        if (then == QLatin1String("fetch all")) {
            result->command(QStringLiteral("FetchAll"))->trigger();
        } else if (then == QLatin1String("link")) {
            auto *label = result->findChild<QLabel *>(QStringLiteral("Budget"));
            QVERIFY(label);
            QVERIFY(label->text().contains(QStringLiteral("href")));
            // Sends the signal a click on the link would send.
            emit label->linkActivated(QStringLiteral("more"));
        } else if (then == QLatin1String("stop")) {
            editor->Stop();
        } else {
            // Turns null once the form is destroyed, which can happen later in the event loop than
            // the call that closes it; the raw pointer would not show this.
            const QPointer<TExForm> closed = result;
            editor->CloseCurrentResult();
            QTRY_VERIFY(closed.isNull());
        }
        // Whichever way the user chose, the run has to end, even when its result was closed at the
        // budget.
        QVERIFY(editor->waitForRun(30000));
        if (then == QLatin1String("fetch all") || then == QLatin1String("link")) {
            // The rest is added to the rows already held: no row is lost or read twice around the
            // pause.
            QCOMPARE(result->model()->rowCount(), 200000);
            QCOMPARE(result->windowTitle(), QStringLiteral("Result :: 200000 rows"));
            QVERIFY(result->budgetText().isEmpty());
            QVERIFY(!result->command(QStringLiteral("FetchAll"))->isEnabled());
        } else if (then == QLatin1String("stop")) {
            // The rows held stay, marked as incomplete.
            QCOMPARE(result->model()->rowCount(), held);
            QVERIFY2(result->windowTitle().endsWith(QStringLiteral("rows (incomplete)")),
                     qPrintable(result->windowTitle()));
            QVERIFY(result->budgetText().isEmpty());
        } else {
            QCOMPARE(editor->Grids()->indexOf(result), -1);
        }
    }

    // Under its budget a result reads to its end without a word.
    void smallResultIsWhole()
    {
        // The budget setting is left alone here, so 200,000 rows have to fit within the default.
        TestEnv env;
        Host host(env);
        auto editor = runRows(env, host);
        QVERIFY(editor);
        QVERIFY(editor->waitForRun(60000));
        auto *result = qobject_cast<TExForm *>(editor->Grids()->currentWidget());
        QVERIFY(result);
        QCOMPARE(result->model()->rowCount(), 200000);
        QVERIFY(result->budgetText().isEmpty());
    }
};

// The editor and its results are widgets, so this needs the main function that creates a full
// application object.
QTEST_MAIN(TestResultBudget)
#include "tst_resultbudget.moc"
