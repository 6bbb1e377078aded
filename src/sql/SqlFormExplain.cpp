/*
 * Adds two plan commands to the SQL editor and takes one statement from the selection or the caret
 * to a plan tab. ExplainStatement settles connection, checks and questions first, then hands the
 * reading to the worker and returns. The worker posts the plan or the error text back to the form,
 * where showPlan fills the tab. m_running is set before the worker starts and turns away a second
 * request until the run has ended.
 */
#include "plan/PlanView.h"
#include "sql/EditorHost.h"
#include "sql/Explain.h"
#include "sql/SqlForm.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"

#include <QAction>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <Qsci/qsciscintilla.h>
#include <memory>

// m_toolbar must exist before this is called, since both actions are added to it at the end.
void TSQLForm::buildExplainCommands()
{
    // Keys of their own: F8 with Ctrl, and with Ctrl+Shift for analyze.
    QAction *explain = addCommand(QStringLiteral("Explain"),
                                  QStringLiteral("Explain"),
                                  QStringLiteral("Show the plan of the statement at the caret "
                                                 "without running it"),
                                  QKeySequence(Qt::CTRL | Qt::Key_F8));
    explain->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(explain, &QAction::triggered, this, [this] { ExplainStatement(false); });
    QAction *analyze = addCommand(QStringLiteral("ExplainAnalyze"),
                                  QStringLiteral("Explain analyze"),
                                  QStringLiteral("Run the statement at the caret and show its "
                                                 "plan with the actual rows and times; changes "
                                                 "are rolled back"),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F8));
    analyze->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    connect(analyze, &QAction::triggered, this, [this] { ExplainStatement(true); });
    m_toolbar->addAction(explain);
    m_toolbar->addAction(analyze);
}

TPlanView *TSQLForm::planView() const
{
    // Can be null: showPlan creates the view when the first plan arrives.
    return m_planView.data();
}

void TSQLForm::ExplainStatement(bool analyze)
{
    if (m_running) {
        m_host.SetStatus(QStringLiteral("Statements are running: Stop (Esc) ends them"));
        return;
    }
    SyncConnection();
    // A closed connection is offered for opening first, because the dialect and the worker's calls
    // below depend on it.
    if (!connectionOpen() && !offerConnection())
        return;
    const SqlDialect dialect = connectionDialect();
    QString statement;
    // A selection is taken whole, as it stands; the statement is looked up from the caret only
    // without one.
    if (hasSelection()) {
        statement = m_editor->selectedText();
    } else {
        // Scintilla counts positions in bytes, while the text is a QString: after a single "é" in
        // UTF-8 the caret is at byte 2 but character 1, so the position is converted first.
        const long caret = m_editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        statement = Explain::statementAt(
                        m_editor->text(), characterOffset(caret), runOptions().delimiter, dialect)
                        .text;
    }
    QueryPlan::Source source = QueryPlan::Source::Unknown;
    // Synchronous because the lambda writes to a local variable and the check below needs its
    // value.
    m_worker->runSync(
        [&source](DbConnection &connection) { source = Explain::sourceOf(connection); });
    const Explain::Check check = Explain::check(statement, source, analyze, dialect);
    // The refusal comes before m_running is set, so returning here leaves no run state to undo.
    if (!check.refusal.isEmpty()) {
        m_host.SetStatus(check.refusal);
        m_host.interaction().error(check.refusal);
        return;
    }
    // Plain explain never asks. The question shows at most the first 500 characters of the
    // statement.
    if (analyze && check.changesData
        && !m_host.interaction().confirm(
            QStringLiteral("Warning"),
            QStringLiteral("Explain analyze runs the statement to measure it:\n\n%1\n\nWhat it "
                           "changes is rolled back afterwards. Run it?")
                .arg(statement.left(500)),
            true))
        return;
    m_running = true;
    // A stop asked of an earlier run must not end this one.
    m_stop.store(false);
    command(QStringLiteral("Stop"))->setEnabled(true);
    m_host.SetStatus(analyze ? QStringLiteral("Running the statement for its plan...")
                             : QStringLiteral("Reading the plan..."));
    // The statement is captured by value, since this method returns while the worker may still be
    // using it.
    m_worker->runAsync([this, statement, analyze](DbConnection &connection) {
        auto plan = std::make_shared<QueryPlan>();
        QString error;
        try {
            *plan = Explain::run(connection, statement, analyze);
        } catch (const AppError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Read here, while the worker has the connection; a closed one is not asked about its
        // transaction.
        const bool open = connection.isOpen() && ExecWorker::transactionOpen(connection);
        post([this, plan, error, open] {
            setTransactionOpen(open);
            if (error.isEmpty()) {
                showPlan(std::move(*plan));
                m_host.SetStatus(QStringLiteral("Plan read"));
            } else {
                m_host.SetStatus(error);
                m_host.interaction().error(error);
            }
            // Reached after a plan and after an error alike, so that a failed explain also ends
            // the run.
            runEnded();
        });
    });
}

void TSQLForm::showPlan(QueryPlan plan)
{
    if (!m_planView) {
        m_planView = new TPlanView(m_grids);
        m_planView->setCopyHandler(
            [this](const QString &text) { m_host.platform().setClipboardText(text); });
    }
    // The view can outlive its tab: when it is no longer among the tabs, the same view is added
    // again instead of building a new one.
    if (m_grids->indexOf(m_planView) < 0)
        m_grids->addTab(m_planView,
                        style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                        m_planView->windowTitle());
    m_planView->showPlan(std::move(plan));
    m_grids->setCurrentWidget(m_planView);
    openResultPane();
}
