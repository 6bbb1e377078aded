/*
 * Times a script by running it repeatedly on a worker thread. Exec copies the inputs, clears
 * m_stop and queues a job; the job opens or reuses the worker's connection, runs the batch and
 * posts the outcome back to the window's thread, which shows a row, an error or a "stopped" text.
 * The two threads share m_stop, while m_running and the widgets belong to the window's thread.
 * Stop only asks for the end: the posted outcome is what switches the window back to idle.
 */
#include "sql/DAForm.h"
#include "connections/Database.h"
#include "sql/ExecWorker.h"
#include "sql/UnitTests.h"
#include "support/Errors.h"
#include "support/Interaction.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

TDAForm::TDAForm(Interaction &interaction, QsciLexer *lexer, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_worker(new ExecWorker(this))
{
    setObjectName(QStringLiteral("DAForm"));
    setWindowTitle(QStringLiteral("Test SQL Script"));
    resize(720, 520);

    SQLData = new QsciScintilla(this);
    SQLData->setObjectName(QStringLiteral("SQLData"));
    if (lexer)
        SQLData->setLexer(lexer);
    SQLData->setUtf8(true);
    SQLData->setText(QStringLiteral("Select * from tree"));
    // Escape closes the window from the editor too, which would otherwise keep the key.
    SQLData->installEventFilter(this);

    CycEdit = new QSpinBox(this);
    CycEdit->setObjectName(QStringLiteral("CycEdit"));
    CycEdit->setRange(1, 1000000);
    CycEdit->setValue(10);

    RView = new QTreeWidget(this);
    RView->setObjectName(QStringLiteral("RView"));
    RView->setRootIsDecorated(false);
    RView->setHeaderLabels({QStringLiteral("Time"),
                            QStringLiteral("Tick count"),
                            QStringLiteral("Cycles"),
                            QStringLiteral("Text"),
                            QStringLiteral("Result")});
    RView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    RunState = new QLabel(this);
    RunState->setObjectName(QStringLiteral("RunState"));
    ExecButton = new QPushButton(QStringLiteral("Exec"), this);
    ExecButton->setObjectName(QStringLiteral("ExecButton"));
    StopButton = new QPushButton(QStringLiteral("Stop"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    // Matches the idle state that setRunning(false) gives; the first Exec enables it.
    StopButton->setEnabled(false);
    ClearButton = new QPushButton(QStringLiteral("Clear result"), this);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    connect(ExecButton, &QPushButton::clicked, this, &TDAForm::Exec);
    connect(StopButton, &QPushButton::clicked, this, &TDAForm::Stop);
    connect(ClearButton, &QPushButton::clicked, this, &TDAForm::ClearResult);
    // Goes through reject() and so through done(), which stops a running batch and hands the
    // script over.
    connect(CloseButton, &QPushButton::clicked, this, &TDAForm::reject);

    auto *cycles = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Cycles"), this);
    label->setBuddy(CycEdit);
    cycles->addWidget(label);
    cycles->addWidget(CycEdit);
    cycles->addStretch(1);
    cycles->addWidget(ExecButton);
    cycles->addWidget(StopButton);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(RunState, 1);
    buttons->addWidget(ClearButton);
    buttons->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SQLData, 1);
    layout->addLayout(cycles);
    layout->addWidget(RView, 1);
    layout->addLayout(buttons);
}

TDAForm::~TDAForm()
{
    // The worker ends (its statement stopped) before anything it posts could reach a window
    // being destroyed.
    m_stop.store(true);
    // Deleted by hand although the window is its parent: the QObject base would delete it only
    // after m_stop and the other members used by the job are gone.
    delete m_worker;
}

void TDAForm::setConnectionString(const QString &connectionString)
{
    m_connectionString = connectionString;
}

// Keeps m_running, the buttons and the status text in step. Switching off clears RunState, so an
// outcome text has to be set after this call.
void TDAForm::setRunning(bool on)
{
    m_running = on;
    ExecButton->setEnabled(!on);
    StopButton->setEnabled(on);
    ClearButton->setEnabled(!on);
    RunState->setText(on ? QStringLiteral("Running...") : QString());
}

void TDAForm::Exec()
{
    // Exec is public, so the disabled button alone does not keep a second batch out. Two batches
    // would share the one m_stop.
    if (m_running)
        return;
    // Widgets may be read on the window's thread only, so the job gets copies. Edits made during
    // the run do not reach it.
    const QString script = SQLData->text();
    const int cycles = CycEdit->value();
    const QString connectionString = m_connectionString;
    // Cleared before the job is queued: a flag left by the last Stop would end the new batch, and
    // clearing it inside the job could wipe out a Stop pressed meanwhile.
    m_stop.store(false);
    setRunning(true);
    m_worker->runAsync([this, script, cycles, connectionString](DbConnection &connection) {
        UnitTests::BenchResult result;
        // Stands unless an AppError brings its own class name, so an error text that came back
        // inside the result would be reported under this one.
        QString className = QStringLiteral("EDatabaseError");
        try {
            // The connection is kept between batches and opened again only when it is closed or
            // the string has changed. This happens before runScript is called.
            if (!connection.isOpen() || connection.connectionString() != connectionString) {
                connection.close();
                connection.setConnectionString(connectionString);
                connection.open();
                m_worker->connectionOpened();
            }
            result = UnitTests::runScript(connection, script, cycles, &m_stop);
        } catch (const AppError &e) {
            result.error = e.message();
            className = e.className();
        }
        // The outcome is queued to the window's thread, since widgets must not be touched from the
        // worker. With the window as context object, Qt drops the call if the window is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this, result, script, className] {
                setRunning(false);
                // Tested before the error, so a result that carries both counts as stopped.
                // Neither case adds a row.
                if (result.stopped) {
                    RunState->setText(QStringLiteral("Stopped after %1 runs").arg(result.cycles));
                } else if (!result.error.isEmpty()) {
                    // An error stops the batch and adds no row.
                    const AppError error(result.error, className);
                    if (m_errorHandler)
                        m_errorHandler(error);
                    else
                        m_interaction.error(result.error);
                } else {
                    auto *item = new QTreeWidgetItem(RView);
                    item->setText(0, UnitTests::batchTime(result.elapsedMs));
                    item->setText(1, QString::number(result.elapsedMs));
                    item->setText(2, QString::number(result.cycles));
                    item->setText(3, script);
                    item->setToolTip(3, script);
                    item->setText(4, QString::number(result.lastRows));
                    RView->scrollToItem(item);
                    // qMax keeps the division valid if no run was counted. A batch of 10 runs in
                    // 25 ms shows "2.500 ms per run".
                    RunState->setText(
                        QStringLiteral("%1 runs, %2 ms per run, %3 runs per second")
                            .arg(result.cycles)
                            .arg(double(result.elapsedMs) / qMax(1, result.cycles), 0, 'f', 3)
                            .arg(UnitTests::runsPerSecond(result.cycles, result.elapsedMs),
                                 0,
                                 'f',
                                 2));
                }
                // Comes last, when the window is idle again and shows the outcome, so a slot may
                // read it or call Exec at once.
                emit runFinished();
            },
            Qt::QueuedConnection);
    });
}

void TDAForm::Stop()
{
    if (!m_running)
        return;
    // The flag goes up before the cancel, so a job whose statement is cut short already finds it
    // true.
    m_stop.store(true);
    m_worker->cancel();
    RunState->setText(QStringLiteral("Stopping..."));
}

void TDAForm::ClearResult()
{
    RView->clear();
}

bool TDAForm::eventFilter(QObject *watched, QEvent *event)
{
    // While the editor's completion list is open, Escape is left to the editor, which closes the
    // list with it.
    if (watched == SQLData && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !SQLData->isListActive()) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TDAForm::done(int result)
{
    // Closing stops the running statement first and hands the script to a new editor.
    Stop();
    // Stop() does not wait for the worker, so the outcome of the batch can still arrive after the
    // dialog is hidden.
    QDialog::done(result);
    if (m_openScript)
        m_openScript(SQLData->text());
}
