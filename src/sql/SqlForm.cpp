/*
 * Runs an SQL editor: the text, the choice of profile, the result tabs and the commands around
 * them. Execute brings the worker's connection in line with the profile, has m_runner make a plan
 * and hands it to startRun(), which runs it on the worker's thread. From there rows and outcomes
 * come back through post(), which queues them for the editor's own thread. m_running marks the
 * time between startRun() and runEnded(), and m_stop is the atomic flag that tells a run to give
 * up. Separately, a timer keeps a recovery copy of unsaved text.
 */
#include "sql/SqlForm.h"
#include "connections/Catalog.h"
#include "connections/ProfileStore.h"
#include "sql/ConnectWait.h"
#include "sql/EditorHost.h"
#include "sql/ExForm.h"
#include "sql/Notify.h"
#include "sql/ResultBudget.h"
#include "sql/ResultLoader.h"
#include "sql/ResultTabs.h"
#include "sql/RunReport.h"
#include "sql/SqlText.h"
#include "support/AtomicFile.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PrivateFiles.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QSpinBox>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace {
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 500;
} // namespace

// m_runner is built on m_worker's connection, so the class has to declare m_worker first: members
// are initialised in the order of their declaration, not of this list. runHooks() is called here
// too, before the widgets exist; it only stores functions and calls none of them.
TSQLForm::TSQLForm(EditorHost &host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
    , m_worker(new ExecWorker(this))
    , m_runner(m_worker->connection(), runHooks())
    , m_editor(new QsciScintilla(this))
    , m_profiles(new QComboBox(this))
    , m_grids(new QTabWidget(this))
    , m_toolbar(new QToolBar(this))
    , m_zoomBox(new QSpinBox(this))
    , m_notify(new TNotify(this))
    , m_lastFiles(new QMenu(this))
{
    setObjectName(QStringLiteral("SQLForm"));
    setWindowTitle(QStringLiteral("SQL Editor"));
    setProperty("dbeOnDemand", true);

    m_editor->setObjectName(QStringLiteral("GSQL"));
    if (QsciLexer *lexer = m_host.sqlLexer()) {
        m_editor->setLexer(lexer);
        m_baseFontSize = qMax(1, lexer->defaultFont().pointSize());
    }
    m_editor->setUtf8(true);
    // Line breaks are kept as LF in the text; a file gets its own line ends when written.
    m_editor->setEolMode(QsciScintilla::EolUnix);
    m_editor->setTabWidth(4);
    m_editor->setMarginType(0, QsciScintilla::NumberMargin);
    m_editor->setMarginWidth(0, QStringLiteral("00000"));
    m_editor->setMarginLineNumbers(0, true);
    m_editor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    m_editor->setContextMenuPolicy(Qt::CustomContextMenu);
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);

    m_profiles->setObjectName(QStringLiteral("ConnectLst"));
    m_profiles->setMinimumContentsLength(18);
    m_profiles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(m_profiles, &QComboBox::currentIndexChanged, this, &TSQLForm::UpdateSQLEditorCaption);

    m_grids->setObjectName(QStringLiteral("Grids"));
    m_grids->setTabPosition(QTabWidget::South);
    m_grids->setDocumentMode(true);
    m_grids->setContextMenuPolicy(Qt::CustomContextMenu);

    m_zoomBox->setObjectName(QStringLiteral("ZoomBox"));
    m_zoomBox->setRange(kMinZoom, kMaxZoom);
    m_zoomBox->setSingleStep(10);
    m_zoomBox->setSuffix(QStringLiteral("%"));
    m_zoomBox->setValue(100);
    connect(m_zoomBox, &QSpinBox::valueChanged, this, &TSQLForm::setZoomPercent);

    buildCommands();

    auto *split = m_split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("EditorSplit"));
    split->addWidget(m_editor);
    split->addWidget(m_grids);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(split, 1);

    FillProfileList();
    UpdateSQLEditorCaption();
}

TSQLForm::~TSQLForm()
{
    if (!m_keepRecovery)
        removeRecovery();
    // A running statement is stopped; the thread ends before anything it reports to is gone.
    m_stop.store(true);
    // The worker must go here and not with the other children: those are deleted in the base
    // class's destructor, when m_runner and m_stop, which a run still uses, have already been
    // destroyed.
    delete m_worker;
    m_worker = nullptr;
}

// The object name is the key under which command() finds the action later, so two commands must
// not share one.
QAction *TSQLForm::addCommand(const QString &name,
                              const QString &caption,
                              const QString &hint,
                              const QKeySequence &key)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    if (!hint.isEmpty()) {
        a->setStatusTip(hint);
        a->setToolTip(hint);
    }
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The shortcut answers only while the focus is in this editor or its children; with a
        // window-wide one, F5 would be ambiguous as soon as two editors share a window.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(a);
    return a;
}

// Searches direct children by object name and returns null for a name nobody added. Code that uses
// the result unchecked, such as runEnded() with "Stop", relies on buildCommands() having run.
QAction *TSQLForm::command(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TSQLForm::buildCommands()
{
    QStyle *s = style();
    QAction *exec = addCommand(QStringLiteral("SmartExec"),
                               QStringLiteral("Execute"),
                               QStringLiteral("Execute script"),
                               QKeySequence(Qt::Key_F5));
    exec->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    connect(exec, &QAction::triggered, this, &TSQLForm::SmartExecExecute);
    QAction *each = addCommand(QStringLiteral("ExecEach"),
                               QStringLiteral("ExecEach"),
                               QStringLiteral("Exec each script"),
                               QKeySequence(Qt::CTRL | Qt::Key_F5));
    each->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
    connect(each, &QAction::triggered, this, &TSQLForm::ExecEachExecute);
    QAction *block = addCommand(QStringLiteral("CommentBlock"), QStringLiteral("Comment block"));
    connect(block, &QAction::triggered, this, &TSQLForm::commentBlock);
    QAction *line = addCommand(QStringLiteral("CommentLine"), QStringLiteral("Comment line"));
    connect(line, &QAction::triggered, this, &TSQLForm::commentLine);
    QAction *zoomIn = addCommand(QStringLiteral("IncreaseZoom"),
                                 QStringLiteral("Zoom in"),
                                 QString(),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus));
    connect(zoomIn, &QAction::triggered, this, [this] { setZoomPercent(m_zoom + 10); });
    QAction *zoomOut = addCommand(QStringLiteral("DecreaseZoom"),
                                  QStringLiteral("Zoom out"),
                                  QString(),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0));
    connect(zoomOut, &QAction::triggered, this, [this] { setZoomPercent(m_zoom - 10); });
    QAction *noZoom = addCommand(QStringLiteral("NoZoom"), QStringLiteral("Zoom 100%"));
    connect(noZoom, &QAction::triggered, this, [this] { setZoomPercent(100); });
    QAction *openSel
        = addCommand(QStringLiteral("OpenSelected"), QStringLiteral("Open selected as table"));
    connect(openSel, &QAction::triggered, this, &TSQLForm::openSelected);
    QAction *full = addCommand(QStringLiteral("DEFullScreen"), QStringLiteral("Full screen"));
    full->setIcon(s->standardIcon(QStyle::SP_TitleBarMaxButton));
    connect(full, &QAction::triggered, this, [this] { m_host.toggleFullScreen(); });
    QAction *find = addCommand(QStringLiteral("FindText"),
                               QStringLiteral("Find"),
                               QStringLiteral("Find text"),
                               QKeySequence::Find);
    find->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(find, &QAction::triggered, this, [this] {
        // The main window's find dialog serves its editors; an editor elsewhere asks here.
        if (isSignalConnected(QMetaMethod::fromSignal(&TSQLForm::findRequested))) {
            emit findRequested();
            return;
        }
        const auto text = m_host.interaction().inputText(
            QStringLiteral("Find"), QStringLiteral("Text to find"), m_editor->selectedText());
        if (text && !text->isEmpty())
            FindInSQLByText(*text);
    });
    QAction *undo = addCommand(QStringLiteral("EditUndo"), QStringLiteral("Undo"));
    undo->setIcon(s->standardIcon(QStyle::SP_ArrowBack));
    connect(undo, &QAction::triggered, m_editor, &QsciScintilla::undo);
    QAction *redo = addCommand(QStringLiteral("EditRedo"), QStringLiteral("Redo"));
    redo->setIcon(s->standardIcon(QStyle::SP_ArrowForward));
    connect(redo, &QAction::triggered, m_editor, &QsciScintilla::redo);
    QAction *stop
        = addCommand(QStringLiteral("Stop"),
                     QStringLiteral("Stop"),
                     QStringLiteral("Stop the running statement and the rest of its script"),
                     QKeySequence(Qt::Key_Escape));
    stop->setIcon(s->standardIcon(QStyle::SP_MediaStop));
    stop->setEnabled(false);
    connect(stop, &QAction::triggered, this, &TSQLForm::Stop);
    QAction *manual
        = addCommand(QStringLiteral("ManualCommit"),
                     QStringLiteral("Manual commit"),
                     QStringLiteral("Keep changes in a transaction until Commit or Rollback"));
    manual->setCheckable(true);
    connect(manual, &QAction::toggled, this, &TSQLForm::setManualCommit);
    QAction *commit = addCommand(QStringLiteral("Commit"),
                                 QStringLiteral("Commit"),
                                 QStringLiteral("Commit the open transaction"));
    commit->setIcon(s->standardIcon(QStyle::SP_DialogApplyButton));
    connect(commit, &QAction::triggered, this, &TSQLForm::Commit);
    QAction *rollback = addCommand(QStringLiteral("Rollback"),
                                   QStringLiteral("Rollback"),
                                   QStringLiteral("Roll the open transaction back"));
    rollback->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    connect(rollback, &QAction::triggered, this, &TSQLForm::Rollback);
    commit->setEnabled(false);
    rollback->setEnabled(false);
    m_transactionMark = new QLabel(QStringLiteral(" Transaction open "), this);
    m_transactionMark->setObjectName(QStringLiteral("TransactionMark"));
    m_transactionMark->setStyleSheet(
        QStringLiteral("QLabel { background: #f5c542; color: black; border-radius: 3px; }"));
    // A statement time-out ("StatementTimeout", seconds, 0 = none) stops long statements.
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        if (m_running) {
            m_host.SetStatus(QStringLiteral("Statement time-out reached: stopped"));
            Stop();
        }
    });
    // Result pages close by their button, a middle click, "close" in their menu and Ctrl+W
    // inside them; a pinned page stays when the next run replaces the others.
    m_resultTabs = new ResultTabs(m_grids);
    QAction *closeResult = addCommand(QStringLiteral("CloseResult"), QStringLiteral("close"));
    closeResult->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    closeResult->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // addCommand() put the action on the whole editor, where Ctrl+W would also answer in the text.
    // Moved to m_grids, its shortcut works only inside the result pages; its parent stays the
    // editor, so command() still finds it.
    removeAction(closeResult);
    m_grids->addAction(closeResult);
    connect(closeResult, &QAction::triggered, this, [this] {
        m_resultTabs->closePage(m_grids->currentIndex());
    });
    QAction *pin = addCommand(QStringLiteral("PinResult"),
                              QStringLiteral("Pin"),
                              QStringLiteral("Keep this page when the script runs again"));
    pin->setCheckable(true);
    removeAction(pin);
    // triggered comes from the user's choice: the setChecked() call that prepares the menu below
    // shows a page's state without pinning anything.
    connect(pin, &QAction::triggered, this, [this](bool on) {
        m_resultTabs->setPinned(m_grids->currentWidget(), on);
    });

    m_toolbar->setObjectName(QStringLiteral("EditorTools"));
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->addWidget(m_profiles);
    m_toolbar->addSeparator();
    buildFileCommands();
    for (QAction *a : {undo, redo, exec, each, stop, find, block, line, full})
        m_toolbar->addAction(a);
    buildExplainCommands();
    if (QAction *exportRows = m_host.exportAction())
        m_toolbar->addAction(exportRows);
    m_toolbar->addSeparator();
    for (QAction *a : {manual, commit, rollback})
        m_toolbar->addAction(a);
    // A widget in a tool bar shows and hides through the action the bar makes for it.
    m_transactionMarkAction = m_toolbar->addWidget(m_transactionMark);
    m_transactionMarkAction->setVisible(false);
    m_toolbar->addWidget(m_zoomBox);

    connect(m_editor, &QWidget::customContextMenuRequested, this, [=, this](const QPoint &at) {
        // The menu is made anew each time it opens, so commands the main window added after this
        // editor was built are found by command() and shown.
        QMenu menu(this);
        menu.addAction(exec);
        menu.addActions(
            {command(QStringLiteral("Explain")), command(QStringLiteral("ExplainAnalyze"))});
        menu.addSeparator();
        menu.addAction(QStringLiteral("Copy"), m_editor, &QsciScintilla::copy);
        menu.addAction(QStringLiteral("Cut"), m_editor, &QsciScintilla::cut);
        menu.addAction(QStringLiteral("Paste"), m_editor, &QsciScintilla::paste);
        menu.addAction(QStringLiteral("Delete"), m_editor, &QsciScintilla::removeSelectedText);
        menu.addAction(undo);
        menu.addAction(
            QStringLiteral("Select All"), m_editor, [this] { m_editor->selectAll(true); });
        // Code completion, when the main window gave the editor its command.
        if (QAction *completion = command(QStringLiteral("ShowTemplate")))
            menu.addAction(completion);
        menu.addSeparator();
        menu.addAction(block);
        menu.addAction(line);
        // The header blocks, when the main window gave the editor its commands.
        for (const char *name : {"AddCopyright", "Addchanges"}) {
            if (QAction *header = command(QString::fromLatin1(name)))
                menu.addAction(header);
        }
        menu.addSeparator();
        menu.addAction(openSel);
        // The editor's colours and fonts, when the main window gave the editor the command.
        if (QAction *colors = command(QStringLiteral("ChangeColor"))) {
            menu.addSeparator();
            menu.addAction(colors);
        }
        menu.exec(m_editor->mapToGlobal(at));
    });
    connect(m_grids, &QWidget::customContextMenuRequested, this, [=, this](const QPoint &at) {
        // The menu acts on the tab it was opened on.
        const int tab = m_resultTabs->tabAt(at);
        if (tab < 0)
            return;
        m_grids->setCurrentIndex(tab);
        pin->setChecked(ResultTabs::pinned(m_grids->currentWidget()));
        QMenu menu(this);
        menu.addAction(closeResult);
        menu.addAction(pin);
        menu.exec(m_grids->mapToGlobal(at));
    });
}

// Refills the box while keeping the choice by name, since the indexes may have shifted. The
// signals are blocked because clearing and refilling would otherwise change the caption and start
// the recovery timer for a choice the user did not make.
void TSQLForm::FillProfileList()
{
    const QString current = m_profiles->currentText();
    m_profiles->blockSignals(true);
    m_profiles->clear();
    for (const ProfileEntry &entry : m_host.profiles().listProfiles())
        m_profiles->addItem(entry.name);
    // Adding the first item to an empty box selects it, so an editor without a profile has to be
    // put back to -1. A profile that is no longer listed ends at -1 too, through findText().
    m_profiles->setCurrentIndex(current.isEmpty() ? -1 : m_profiles->findText(current));
    m_profiles->blockSignals(false);
}

bool TSQLForm::selectProfile(const QString &name)
{
    const int at = m_profiles->findText(name);
    if (at < 0)
        return false;
    m_profiles->setCurrentIndex(at);
    return true;
}

QString TSQLForm::GetDBName() const
{
    return m_profiles->currentIndex() >= 0 ? m_profiles->currentText() : QString();
}

// Makes the worker's connection match the chosen profile and waits while the worker opens it. True
// does not mean that the connection is open: it is also returned during a run, and without a
// profile, when the connection is closed. Callers that need an open one ask connectionOpen()
// afterwards. An exception from the wait is passed on.
bool TSQLForm::SyncConnection()
{
    const QString name = GetDBName();
    const QString wanted
        = name.isEmpty() ? QString() : m_host.profiles().storedConnectionString(name);
    if (m_running)
        return true; // the connection is in use; it follows the profile at the next run
    // Events are still handled during the wait, so a second command can arrive here before the
    // first has ended; it is turned away instead of starting another wait.
    if (m_connecting) {
        m_host.SetStatus(QStringLiteral("Connecting to \"%1\"...").arg(name));
        return false;
    }
    const int timeout = ConnectWait::timeoutSeconds(m_host.cfg());
    // The values are captured by copy because a cancelled wait can return while the worker is
    // still inside this function, when the locals of SyncConnection() are gone.
    const auto open = [wanted, timeout](DbConnection &connection,
                                        const std::atomic<bool> &abandoned) {
        if (wanted == connection.connectionString() && (wanted.isEmpty() || connection.isOpen()))
            return;
        connection.close();
        connection.setConnectionString(wanted);
        if (wanted.isEmpty())
            return;
        connection.setConnectionTimeout(timeout);
        connection.open();
        // Nobody waits for a connection the user gave up on.
        if (abandoned.load())
            connection.close();
    };
    m_connecting = true;
    bool ended = false;
    try {
        ended = ConnectWait::run(*m_worker, open, this, QStringLiteral("\"%1\"").arg(name));
    } catch (...) {
        // The flag has to fall on this path too, or later calls would report a connection in
        // progress and canClose() would refuse for good.
        m_connecting = false;
        throw;
    }
    m_connecting = false;
    if (!ended)
        m_host.SetStatus(QStringLiteral("Connecting to \"%1\" was cancelled").arg(name));
    return ended;
}

// Opens the profile's connection ahead of the first statement without making the user wait. The
// queued function takes the worker and copies of the values, not the editor, and swallows a
// failure.
void TSQLForm::connectInBackground()
{
    const QString name = GetDBName();
    if (name.isEmpty() || m_running)
        return;
    const QString wanted = m_host.profiles().storedConnectionString(name);
    const int timeout = ConnectWait::timeoutSeconds(m_host.cfg());
    ExecWorker *worker = m_worker;
    worker->runAsync([wanted, worker, timeout](DbConnection &connection) {
        if (wanted.isEmpty() || (connection.isOpen() && connection.connectionString() == wanted))
            return;
        try {
            connection.close();
            connection.setConnectionString(wanted);
            // A host that does not answer holds the editor's thread no longer than a connect
            // the user waits for.
            connection.setConnectionTimeout(timeout);
            connection.open();
            worker->connectionOpened();
        } catch (...) {
            // Closed it stays; running a statement offers to connect and reports the failure.
        }
    });
}

// Lets the host offer a connection and then brings the editor's own one up. SyncConnection() is
// also true without a profile, so the last line asks for an open connection as well.
bool TSQLForm::offerConnection()
{
    if (!m_host.offerConnection())
        return false;
    // An editor without a profile takes the one just opened in the connection center.
    if (GetDBName().isEmpty()) {
        FillProfileList();
        selectProfile(m_host.connectedProfile());
    }
    return SyncConnection() && connectionOpen();
}

// The question is asked on the worker's thread, because Qt allows an SQL connection to be used
// only in the thread that made it. runSync() returns after the function has run, which lets it
// write to a local by reference.
bool TSQLForm::connectionOpen()
{
    bool open = false;
    m_worker->runSync([&open](DbConnection &connection) { open = connection.isOpen(); });
    return open;
}

SqlDialect TSQLForm::connectionDialect()
{
    SqlDialect dialect;
    m_worker->runSync(
        [&dialect](DbConnection &connection) { dialect = SqlRunner::dialectOf(connection); });
    return dialect;
}

// Queued even when called on the editor's own thread. Functions posted one after another run in
// that order, which streamResult() and startRun() build on: a tab exists before its rows arrive,
// and runEnded() comes after the results. Calls still waiting when the editor is destroyed are
// dropped by Qt.
void TSQLForm::post(std::function<void()> f)
{
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

SqlRunner::Options TSQLForm::runOptions()
{
    SqlRunner::Options o;
    o.delimiter = m_host.GetSQLDelimiter();
    o.confirmDanger = m_host.cfg().GetBool(QStringLiteral("WarningCode"), true);
    o.quietSuccess = m_host.cfg().GetBool(QStringLiteral("AfterSuccess"), true);
    return o;
}

// Connects m_runner to the editor. Several hooks that only report, such as record and finished,
// are posted and return at once; those that answer, such as askYesNo, hold the run until the
// answer is there.
SqlRunner::Hooks TSQLForm::runHooks()
{
    SqlRunner::Hooks h;
    h.connect = [this] {
        return offerConnection();
    };
    h.errorBox = [this](const QString &text) {
        m_host.interaction().error(text);
    };
    h.askYesNo = [this](const QString &text, bool defaultNo) {
        return m_host.interaction().confirm(QStringLiteral("Warning"), text, defaultNo);
    };
    h.information = [this](const QString &text) {
        post([this, text] { m_host.interaction().information(text); });
    };
    h.openResult = [this](const QString &sql) {
        return streamResult(sql);
    };
    h.record =
        [this](const QString &sql, const QDateTime &start, qint64 rows, const QString &error) {
            post([this, sql, start, rows, error] { m_host.AddToHistory(sql, start, rows, error); });
        };
    h.showRows = [this](const QString &sql, ResultStore rows) {
        // std::function copies what it captures; the shared pointer makes such a copy share the
        // rows, which are moved out once, when the posted function runs.
        auto held = std::make_shared<ResultStore>(std::move(rows));
        post([this, sql, held] { showResultRows(sql, std::move(*held)); });
    };
    h.clearStatus = [this] {
        m_host.SetStatus(QString());
    };
    h.finished = [this](const std::vector<SqlRunner::Outcome> &outcomes) {
        post([this, outcomes] {
            showOutcomes(outcomes);
            m_host.statementsRan(GetDBName(), outcomes);
        });
    };
    // Both run on the worker's thread, inside a run.
    h.sessionLost = [this] {
        return ExecWorker::connectionLost(m_worker->connection());
    };
    h.transactionOpen = [this] {
        return ExecWorker::knownTransactionState(m_worker->connection());
    };
    return h;
}

TRunReport *TSQLForm::runReport() const
{
    return m_report.data();
}

bool TSQLForm::hasSelection() const
{
    // The component's own flag lags behind typing that replaced a selection.
    return m_editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONEMPTY) == 0;
}

// The component counts in UTF-8 bytes, Qt strings in UTF-16 units. In "é;" the byte position after
// é is 2 and the result is 1; an emoji of 4 bytes counts as 2.
qsizetype TSQLForm::characterOffset(long bytePosition) const
{
    return qsizetype(m_editor->SendScintilla(QsciScintilla::SCI_COUNTCODEUNITS, 0L, bytePosition));
}

// The inverse of characterOffset(): in "é SELECT" the S at offset 2 is selected from byte 3.
void TSQLForm::selectCharacters(qsizetype start, qsizetype end)
{
    const long from
        = m_editor->SendScintilla(QsciScintilla::SCI_POSITIONRELATIVECODEUNITS, 0L, long(start));
    const long to
        = m_editor->SendScintilla(QsciScintilla::SCI_POSITIONRELATIVECODEUNITS, 0L, long(end));
    m_editor->SendScintilla(QsciScintilla::SCI_SETSEL, from, to);
    m_editor->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
}

// Plans the selection, or the whole text when nothing is selected, and starts the run. The
// connection is settled before planning because the dialect is read from it. The run state changes
// only in startRun(), so the early returns have nothing to undo.
void TSQLForm::SmartExecExecute()
{
    if (m_running) {
        m_host.SetStatus(QStringLiteral("Statements are running: Stop (Esc) ends them"));
        return;
    }
    if (!SyncConnection())
        return;
    if (!connectionOpen() && !offerConnection())
        return;
    m_host.SetStatus(QString());
    const SqlDialect dialect = connectionDialect();
    std::optional<SqlRunner::Plan> plan;
    if (!hasSelection()) {
        plan = m_runner.planExecute(m_editor->text(), runOptions(), dialect);
    } else {
        // The plan gets the place of the selection, so that reported statements can be found again
        // in the full text. Component lines start at 0: a selection on the third line gives 2 + 1
        // = 3.
        const long from = m_editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
        const int line
            = int(m_editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, from)) + 1;
        plan = m_runner.planExecute(
            m_editor->selectedText(), runOptions(), dialect, characterOffset(from), line);
    }
    if (plan && m_host.askParameters(*this, *plan, dialect))
        startRun(*plan);
}

// Sets the editor to running, then queues the plan on the worker and returns; the end comes back
// as a posted function that calls runEnded(). Expects that no run is under way, which both Execute
// commands check first.
void TSQLForm::startRun(const SqlRunner::Plan &plan)
{
    // The results of the previous run give way to this run's, except the pinned ones.
    m_resultTabs->clearUnpinned(m_report.data());
    m_running = true;
    // After a stopped run the flag is still true; left so, it would break the new run off as well.
    m_stop.store(false);
    command(QStringLiteral("Stop"))->setEnabled(true);
    m_host.SetStatus(QStringLiteral("Running..."));
    m_worker->setLockWait(qMax(0, m_host.cfg().GetInt(QStringLiteral("LockWait"), 5000)));
    // Seconds in the settings, milliseconds for the timer: 30 becomes 30000. Zero or less leaves
    // the timer off.
    const int timeout = m_host.cfg().GetInt(QStringLiteral("StatementTimeout"), 0);
    if (timeout > 0)
        m_timeout->start(timeout * 1000);
    // The worker gets its own copy, so toggling the command during the run takes effect at the
    // next one.
    const bool manual = m_manualCommit;
    m_worker->runAsync([this, plan, manual](DbConnection &connection) {
        // An open transaction is carried on: a second run in manual mode adds to the first one's
        // until Commit or Rollback.
        if (manual && connection.isOpen() && !ExecWorker::transactionOpen(connection))
            connection.database().transaction();
        if (m_runner.transactionLost())
            post([this] {
                m_host.SetStatus(QStringLiteral("A new session was opened; the transaction of "
                                                "the lost one was rolled back by the server"));
            });
        // The count need not start at zero, so the difference tells whether this run failed: 2
        // before and 3 after means one new error. Only then is the connection tested for being
        // lost.
        const int errorsBefore = m_runner.errorCount();
        m_runner.run(plan, &m_stop);
        // A session the server ended is not replaced within the run: the next Execute opens
        // a new one.
        const bool lost
            = m_runner.errorCount() > errorsBefore && ExecWorker::connectionLost(connection);
        if (lost)
            connection.close();
        const bool open = ExecWorker::transactionOpen(connection);
        const bool transactionLost = lost && m_runner.transactionLost();
        // Posted last, behind the rows and outcomes of the run. The transaction state is set
        // before runEnded(), so receivers of runFinished already see it.
        post([this, open, lost, transactionLost] {
            setTransactionOpen(open);
            if (lost)
                m_host.SetStatus(SqlRunner::lostMessage(transactionLost));
            runEnded();
        });
    });
}

// m_running falls before the signal goes out, so a receiver of runFinished can start the next run
// straight away.
void TSQLForm::runEnded()
{
    m_running = false;
    m_timeout->stop();
    command(QStringLiteral("Stop"))->setEnabled(false);
    emit runFinished();
}

void TSQLForm::setTransactionOpen(bool open)
{
    m_transactionOpen = open;
    m_transactionMarkAction->setVisible(open);
    command(QStringLiteral("Commit"))->setEnabled(open);
    command(QStringLiteral("Rollback"))->setEnabled(open);
}

// Works from both directions. A call from code checks the action, whose toggled signal calls this
// method again; the action then already has the value, and the circle ends.
void TSQLForm::setManualCommit(bool on)
{
    m_manualCommit = on;
    if (QAction *a = command(QStringLiteral("ManualCommit")); a && a->isChecked() != on)
        a->setChecked(on);
}

void TSQLForm::Commit()
{
    endTransaction(true);
}

void TSQLForm::Rollback()
{
    endTransaction(false);
}

// Ends the transaction on the worker and waits for it. During a run it does nothing, because the
// connection is in use; canClose() therefore stops a run before it comes here.
void TSQLForm::endTransaction(bool commit)
{
    if (m_running)
        return;
    bool open = false;
    try {
        m_worker->runSync([this, commit, &open](DbConnection &connection) {
            if (!connection.isOpen()) {
                // The server ended the session: its transaction is gone, nothing to commit.
                if (commit && m_runner.transactionLost())
                    throw DatabaseError(SqlRunner::lostMessage(true));
                return;
            }
            QSqlDatabase db = connection.database();
            const bool done = commit ? db.commit() : db.rollback();
            open = ExecWorker::transactionOpen(connection);
            if (!done && open)
                throw DatabaseError(sqlErrorText(db.lastError()));
        });
    } catch (...) {
        // open holds what the worker found before it threw: true while the transaction still
        // stands, so the commands stay enabled for another try, and false for a lost session.
        setTransactionOpen(open);
        throw;
    }
    setTransactionOpen(open);
    m_host.SetStatus(commit ? QStringLiteral("Committed") : QStringLiteral("Rolled back"));
}

// May be called again: the timer and its connections are made once, and later calls only change
// the file. An existing copy's path is taken over as it is; otherwise a random name keeps editors
// that share the folder apart.
void TSQLForm::setRecoveryFolder(const QString &folder, const QString &existing)
{
    if (!m_recoveryTimer) {
        m_recoveryTimer = new QTimer(this);
        m_recoveryTimer->setSingleShot(true);
        // A further change starts the two seconds afresh, so the copy is written after a pause in
        // typing, not at every key.
        m_recoveryTimer->setInterval(2000);
        connect(m_recoveryTimer, &QTimer::timeout, this, &TSQLForm::writeRecovery);
        connect(m_editor, &QsciScintilla::textChanged, this, [this] {
            m_recoveredUnchanged = false;
            m_recoveryTimer->start();
        });
        connect(m_profiles, &QComboBox::currentIndexChanged, this, [this] {
            if (m_editor->isModified()) {
                m_recoveredUnchanged = false;
                m_recoveryTimer->start();
            }
        });
    }
    m_recoveryFile = !existing.isEmpty()
                         ? existing
                         : QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                 + QStringLiteral(".recovery"));
}

void TSQLForm::writeRecovery()
{
    if (m_recoveryFile.isEmpty())
        return;
    // A text undone to its saved state needs no copy, and an older one would bring back changes
    // the user has taken back.
    if (!m_editor->isModified()) {
        removeRecovery();
        return;
    }
    QJsonObject copy;
    copy.insert(QStringLiteral("format"), 1);
    copy.insert(QStringLiteral("text"), m_editor->text());
    copy.insert(QStringLiteral("profile"), GetDBName());
    copy.insert(QStringLiteral("file"), m_fileName);
    try {
        QString why;
        if (!makePrivateFolder(QFileInfo(m_recoveryFile).absolutePath(), &why))
            throw FileError::createFailed(m_recoveryFile, why);
        writeFileAtomically(m_recoveryFile,
                            QJsonDocument(copy).toJson(QJsonDocument::Compact),
                            FileAccess::OwnerOnly);
    } catch (const AppError &e) {
        // Editing goes on; the user hears of it once.
        if (!m_recoveryFailed)
            m_host.SetStatus(QStringLiteral("Recovery copies cannot be written: ") + e.message());
        m_recoveryFailed = true;
    }
}

// The timer is stopped first, as a pending one would write the file again. Removing a file that
// was never written only returns false.
void TSQLForm::removeRecovery()
{
    if (m_recoveryTimer)
        m_recoveryTimer->stop();
    if (!m_recoveryFile.isEmpty())
        QFile::remove(m_recoveryFile);
}

// Writes at once what the timer would write later. A recovered text the user has not touched is
// left out, for the reason given in setRecovered().
void TSQLForm::flushRecovery()
{
    if (m_recoveryTimer && m_editor->isModified() && !m_recoveredUnchanged)
        writeRecovery();
}

void TSQLForm::setRecovered(bool on)
{
    // The copy has been brought back once: it is gone, and only a new change writes one, so
    // text recovered and left alone does not come back after every later crash.
    if (on && !m_recovered) {
        removeRecovery();
        m_recoveredUnchanged = true;
    }
    m_recovered = on;
    UpdateSQLEditorCaption();
}

// With the modified mark off, canClose() does not ask about saving and flushRecovery() writes
// nothing.
void TSQLForm::discardChanges()
{
    m_editor->setModified(false);
    m_discarded = true;
    removeRecovery();
}

// Gives the file's path, or else the first line that is not blank, with runs of spaces reduced to
// one: "\n  SELECT   1" gives "SELECT 1". A line of 70 characters becomes its first 60 and three
// dots.
QString TSQLForm::listName() const
{
    if (!m_fileName.isEmpty())
        return m_fileName;
    constexpr int kLongest = 60;
    const QStringList lines = m_editor->text().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString shown = line.simplified();
        if (shown.isEmpty())
            continue;
        return shown.size() > kLongest ? shown.left(kLongest) + QStringLiteral("...") : shown;
    }
    return QStringLiteral("(empty script)");
}

// Asks its questions in a fixed order: changes, run, transaction. The run comes before the last
// one, since its end tells whether a transaction is open, and Commit() and Rollback() do nothing
// during a run. With askToSave false only the first question is left out.
bool TSQLForm::canClose(bool askToSave)
{
    const QString name = windowTitle();
    if (m_connecting) {
        // The wait for the connection runs inside this editor's command.
        m_host.SetStatus(QStringLiteral("\"%1\" is connecting: Cancel the wait first").arg(name));
        return false;
    }
    if (askToSave && m_editor->isModified()) {
        switch (m_host.interaction().askYesNoCancel(
            QStringLiteral("Confirm"),
            QStringLiteral("Save changes to \"%1\"?\n\nYes saves, No discards them, Cancel keeps "
                           "the editor open.")
                .arg(name))) {
        case Interaction::Answer::Yes:
            Save();
            if (m_editor->isModified())
                return false; // no file was chosen
            break;
        case Interaction::Answer::No:
            break;
        default:
            return false;
        }
    }
    if (m_running) {
        if (!m_host.interaction().confirm(
                QStringLiteral("Confirm"),
                QStringLiteral("Statements are running in \"%1\". Stop them and close?").arg(name),
                true))
            return false;
        Stop();
        // Stop() only asks; the wait lets runEnded() and the new transaction state arrive, which
        // the check below reads.
        waitForRun(10000);
    }
    if (!m_transactionOpen)
        return true;
    switch (m_host.interaction().askYesNoCancel(
        QStringLiteral("Confirm"),
        QStringLiteral("\"%1\" has an open transaction. Commit it before closing?\n\n"
                       "Yes commits, No rolls it back, Cancel keeps the editor open.")
            .arg(name))) {
    case Interaction::Answer::Yes:
        // A commit that throws leaves this method by the exception, so the editor is not reported
        // as ready to close.
        Commit();
        return true;
    case Interaction::Answer::No:
        Rollback();
        return true;
    default:
        return false;
    }
}

// m_running is cleared by a posted function, so events must be processed here; merely sleeping
// would wait out the whole time. False when the run is still going after timeoutMs.
bool TSQLForm::waitForRun(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (m_running && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return !m_running;
}

// The flag ends the reading of rows, while cancel() is aimed at the statement being worked on. The
// method does not wait for the end: m_running stays true until the worker's last posted function
// has been handled.
void TSQLForm::Stop()
{
    if (!m_running)
        return;
    m_stop.store(true);
    m_worker->cancel();
}

// Runs one query, fills a result tab while the rows arrive and returns their number. The worker
// does not hold the tab: it knows an id, and functions posted to the editor's thread look the page
// up in m_streams, so the widgets and the map are touched on that thread.
int TSQLForm::streamResult(const QString &sql)
{
    // On the execution thread: the rows go to a result tab as they are read.
    const quint64 id = ++m_resultSerial;
    post([this, id, sql] {
        TExForm *result = newResultWindow();
        result->setprovider(GetDBName());
        result->beginRows(sql);
        m_grids->addTab(
            result, style()->standardIcon(QStyle::SP_FileDialogListView), result->windowTitle());
        SelectLast(m_grids, -1);
        m_streams.insert(id, result);
    });
    const auto deliver = [this, id](ResultStore &&chunk) {
        auto held = std::make_shared<ResultStore>(std::move(chunk));
        post([this, id, held] {
            if (TExForm *result = m_streams.value(id)) {
                result->appendRows(std::move(*held));
                m_grids->setTabText(m_grids->indexOf(result), result->windowTitle());
            }
        });
        return !m_stop.load();
    };
    int total = 0;
    // Past its budget the stream waits until the result's "Fetch all" or Stop.
    const ResultBudget budget = ResultBudget::fromSettings(m_host.cfg());
    qint64 held = 0;
    bool unlimited = false;
    // Called after a chunk has been delivered, still on the worker's thread. Below the budget it
    // answers true; once that is reached it blocks on the gate, which also keeps further rows from
    // being read into memory.
    const auto withinBudget = [&, id] {
        if (unlimited || !budget.reached(total, held))
            return true;
        auto gate = std::make_shared<ResultBudgetGate>();
        post([this, id, gate, caption = ResultBudget::caption(total)] {
            // The gate has to be released on each path, or the worker would wait until Stop: by
            // "Fetch all", by the page being destroyed, or at once when the page is already gone.
            if (TExForm *result = m_streams.value(id)) {
                result->budgetReached(caption, [gate] { gate->fetchAll(); });
                connect(result, &QObject::destroyed, this, [gate] { gate->abandon(); });
                m_grids->setTabText(m_grids->indexOf(result), result->windowTitle());
            } else {
                gate->abandon();
            }
        });
        // After "Fetch all" the budget is out of force for the rest of this query, so the user is
        // asked once. False ends the reading.
        unlimited = gate->waitForMore(m_stop);
        return unlimited;
    };
    const auto finish = [this, id](bool complete, bool keep) {
        post([this, id, complete, keep] {
            TExForm *result = m_streams.take(id);
            if (!result)
                return;
            if (!keep) {
                m_grids->removeTab(m_grids->indexOf(result));
                result->deleteLater();
                return;
            }
            result->finishRows(complete);
            m_grids->setTabText(m_grids->indexOf(result), result->windowTitle());
        });
    };
    try {
        // The loader passes chunks to the function and returns what is left over, so the rest is
        // counted and delivered separately: two chunks of 500 and a rest of 120 make 1120 rows.
        ResultStore rest
            = LoadResultInChunks(m_worker->connection(), sql, [&](ResultStore &&chunk) {
                  total += chunk.rowCount();
                  held += qint64(chunk.memoryUsed());
                  return deliver(std::move(chunk)) && withinBudget();
              });
        total += rest.rowCount();
        deliver(std::move(rest));
        if (m_stop.load())
            throw DatabaseError(QStringLiteral("Stopped by the user after %1 rows").arg(total));
    } catch (...) {
        // Rows read before a Stop stay, marked as incomplete; a failed query leaves no tab.
        finish(false, m_stop.load() && total > 0);
        throw;
    }
    finish(true, true);
    return total;
}

void TSQLForm::showOutcomes(const std::vector<SqlRunner::Outcome> &outcomes)
{
    if (!m_report) {
        m_report = new TRunReport(m_grids);
        connect(m_report, &TRunReport::statementChosen, this, [this](qsizetype from, qsizetype to) {
            selectCharacters(from, to);
            m_editor->setFocus();
        });
    }
    if (m_grids->indexOf(m_report) < 0)
        m_grids->insertTab(0, m_report, m_report->windowTitle());
    openResultPane();
    m_report->show(outcomes);
    // The first failure is selected in the text and the report brought to the front; without one
    // the current tab stays in view.
    const auto failed = std::find_if(
        outcomes.begin(), outcomes.end(), [](const auto &o) { return !o.error.isEmpty(); });
    if (failed != outcomes.end()) {
        selectCharacters(failed->start, failed->end);
        m_grids->setCurrentWidget(m_report);
    }
    m_host.SetStatus(TRunReport::summary(outcomes));
}

int TSQLForm::showResultRows(const QString &sql, ResultStore rows)
{
    TExForm *result = newResultWindow();
    result->setprovider(GetDBName());
    m_grids->addTab(
        result, style()->standardIcon(QStyle::SP_FileDialogListView), result->windowTitle());
    SelectLast(m_grids, -1);
    const int count = result->showRows(sql, std::move(rows));
    m_grids->setTabText(m_grids->indexOf(result), result->windowTitle());
    return count;
}

// Unlike SmartExecExecute() it plans the whole text whatever is selected. An empty text ends the
// command before a connection is offered.
void TSQLForm::ExecEachExecute()
{
    if (m_running) {
        m_host.SetStatus(QStringLiteral("Statements are running: Stop (Esc) ends them"));
        return;
    }
    if (m_editor->text().isEmpty())
        return;
    if (!connectionOpen() && !offerConnection())
        return;
    const SqlDialect dialect = connectionDialect();
    if (auto plan = m_runner.planExecEach(m_editor->text(), runOptions(), dialect);
        plan && m_host.askParameters(*this, *plan, dialect))
        startRun(*plan);
}

void TSQLForm::RunSQL(const QString &cmd)
{
    if (m_running)
        return;
    m_worker->runSync([this, &cmd](DbConnection &) { m_runner.RunSQL(cmd, runOptions()); });
}

qint64 TSQLForm::ExecQuery(const QString &sql)
{
    qint64 rows = -1;
    m_worker->runSync([this, &sql, &rows](DbConnection &) { rows = m_runner.ExecQuery(sql); });
    return rows;
}

// Gives the page functions for what it needs from the editor and the host. They hold this editor's
// pointer, so the page must not outlive it; its parent m_grids, a child of the editor, sees to
// that.
TExForm *TSQLForm::newResultWindow()
{
    TExForm::Hooks hooks;
    hooks.editorText = [this] {
        return m_editor->text();
    };
    hooks.sortAsc = [this] {
        return m_host.sortAsc();
    };
    hooks.setSortAsc = [this](bool asc) {
        m_host.sortAsc() = asc;
    };
    hooks.colors = [this] {
        return m_host.colors();
    };
    hooks.openSql = [this](const QString &sql) {
        m_host.SQLUpdate(sql, QString());
    };
    hooks.stop = [this] {
        Stop();
    };
    hooks.blobViewer = m_host.blobViewer();
    hooks.fullScreen = [this] {
        m_host.toggleFullScreen();
    };
    hooks.zipFields = [this](QTableView &grid) {
        m_host.ZipDataFields(grid);
    };
    hooks.fieldForm = [this](QTableView &grid) {
        m_host.GenerateFields(grid);
    };
    hooks.getInfo = [this](QTableView &grid) {
        m_host.describeGrid(grid);
    };
    if (m_host.exportAction())
        hooks.exportRows = [this](const QString &sql) {
            m_host.exportQuery(sql, GetDBName());
        };
    return new TExForm(m_host.profiles(),
                       m_host.cfg(),
                       m_host.interaction(),
                       m_host.platform(),
                       std::move(hooks),
                       m_grids);
}

// Opens the query in a page of its own and returns its row count, apart from the runner and its
// report. On failure the page is taken out and deleted before the error goes on, so no empty tab
// stays behind.
int TSQLForm::OpenResultTab(const QString &sql)
{
    TExForm *result = newResultWindow();
    try {
        result->setprovider(GetDBName());
        result->setQueryText(sql);
        m_grids->addTab(
            result, style()->standardIcon(QStyle::SP_FileDialogListView), result->windowTitle());
        SelectLast(m_grids, -1);
        const int rows = result->openQuery();
        m_grids->setTabText(m_grids->indexOf(result), result->windowTitle());
        return rows;
    } catch (...) {
        const int at = m_grids->indexOf(result);
        if (at >= 0)
            m_grids->removeTab(at);
        delete result;
        throw;
    }
}

// Goes by the same rule as SetText(): the selection if there is one, else the whole text, so a
// caller can read, change and put back the same piece.
QString TSQLForm::GetText() const
{
    return hasSelection() ? m_editor->selectedText() : m_editor->text();
}

void TSQLForm::SetText(const QString &newText)
{
    if (hasSelection())
        m_editor->replaceSelectedText(newText);
    else
        m_editor->setText(newText);
}

// Gives the columns as one text with a leading space: ID and NAME become " ID, NAME". Empty
// without an open connection, during a run or when no fields are found.
QString TSQLForm::GetFields(const QString &tableName)
{
    QStringList fields;
    // SyncConnection() is true during a run as well, so m_running is tested on its own; runSync()
    // would otherwise make the editor wait behind the run.
    if (SyncConnection() && !m_running) {
        m_worker->runSync([&fields, &tableName](DbConnection &connection) {
            if (!connection.isOpen())
                return;
            fields = DbCatalog::fieldNames(connection, tableName);
            // If the full name finds nothing, the part behind the first dot is tried: "dbo.Orders"
            // becomes "Orders".
            const int dot = tableName.indexOf('.');
            if (fields.isEmpty() && dot >= 0)
                fields = DbCatalog::fieldNames(connection, tableName.mid(dot + 1));
        });
    }
    QString out;
    for (int i = 0; i < fields.size(); ++i)
        out += (i == 0 ? QStringLiteral(" ") : QStringLiteral(", ")) + fields[i];
    return out;
}

void TSQLForm::CloseCurrentResult()
{
    if (m_grids->count() == 0)
        return;
    if (auto *result = qobject_cast<TExForm *>(m_grids->currentWidget())) {
        m_grids->removeTab(m_grids->currentIndex());
        result->deleteLater();
    }
}

// Done once per editor, so a split the user sets later is kept. The halves add up for odd heights
// too: 601 gives 301 for the text and 300 for the results.
void TSQLForm::openResultPane()
{
    if (m_paneOpened || !m_split)
        return;
    m_paneOpened = true;
    const int total = m_split->height();
    if (total > 0)
        m_split->setSizes({total - total / 2, total / 2});
}

// Brings the last tab to the front, which is how a page just added becomes the current one.
// iconIndex is a QStyle standard icon, and -1 leaves the tab's icon alone.
void TSQLForm::SelectLast(QTabWidget *pc, int iconIndex)
{
    if (pc == m_grids)
        openResultPane();
    if (!pc || pc->count() == 0)
        return;
    pc->setCurrentIndex(pc->count() - 1);
    if (iconIndex != -1)
        pc->setTabIcon(pc->count() - 1, style()->standardIcon(QStyle::StandardPixmap(iconIndex)));
}

// Searches forward from the end of the selection, or from the caret without one; as a match is
// selected when found, calling again moves on to the next.
bool TSQLForm::FindInSQLByText(const QString &searchText, bool caseSensitive, bool wholeWords)
{
    int line = 0, index = 0;
    int lineFrom = -1, indexFrom = -1, lineTo = -1, indexTo = -1;
    m_editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineTo >= 0) {
        line = lineTo;
        index = indexTo;
        // A one-character match selected searches on from the next character.
        if (searchText.size() == 1 && m_editor->selectedText().size() == 1)
            ++index;
    } else {
        m_editor->getCursorPosition(&line, &index);
    }
    // Plain text, not a regular expression, and no wrapping round: matches before the starting
    // point are not found.
    const bool found = m_editor->findFirst(
        searchText, false, caseSensitive, wholeWords, false, true, line, index, true);
    if (!found)
        m_host.interaction().message(
            QStringLiteral("Error"), QStringLiteral("Text not found!"), Interaction::Icon::Error);
    return found;
}

void TSQLForm::setFileName(const QString &name)
{
    m_fileName = name;
    updateFileCommands();
    UpdateSQLEditorCaption();
}

// For the profile Sales and the file /sql/report.sql the caption is "SQL Editor :: Sales ::
// report.sql". It has to be rebuilt after a change of profile, file name or recovered state.
void TSQLForm::UpdateSQLEditorCaption()
{
    const QString file
        = m_fileName.isEmpty() ? QStringLiteral("Noname") : QFileInfo(m_fileName).fileName();
    QString caption = QStringLiteral("SQL Editor :: %1 :: %2").arg(GetDBName(), file);
    if (m_recovered)
        caption += QStringLiteral(" (recovered)");
    setWindowTitle(caption);
    emit captionChanged(caption);
}

QString TSQLForm::caretStatus() const
{
    int line = 0, index = 0;
    m_editor->getCursorPosition(&line, &index);
    const int lines = m_editor->text().isEmpty() ? 0 : line + 1;
    return QStringLiteral(" Ln %1, Col %2, Len %3 %4")
        .arg(lines)
        .arg(index)
        .arg(m_editor->text().size())
        .arg(m_editor->isModified() ? QStringLiteral("*") : QString());
}

// The component's zoom is a number of points added to the font, so the percentage is converted: a
// base of 10 points at 150 gives 10 * 50 / 100 = 5, and 100 gives 0. Values outside 10 to 500 are
// brought to the nearer bound.
void TSQLForm::setZoomPercent(int percent)
{
    m_zoom = qBound(kMinZoom, percent, kMaxZoom);
    m_editor->zoomTo(qRound(m_baseFontSize * (m_zoom - 100) / 100.0));
    if (m_zoomBox->value() != m_zoom) {
        // The box's signal leads back to this method; it is blocked, as the value is already
        // applied.
        const QSignalBlocker block(m_zoomBox);
        m_zoomBox->setValue(m_zoom);
    }
}

void TSQLForm::commentBlock()
{
    if (m_editor->hasSelectedText()) {
        m_editor->replaceSelectedText(QStringLiteral("/*") + m_editor->selectedText()
                                      + QStringLiteral("*/"));
    } else {
        m_editor->insert(QStringLiteral("/**/"));
    }
}

void TSQLForm::commentLine()
{
    int line = 0, index = 0;
    m_editor->getCursorPosition(&line, &index);
    m_editor->insertAt(QStringLiteral("-- "), line, 0);
}

// Without a selection the word at the caret is selected first, so both cases go on with
// selectedText().
void TSQLForm::openSelected()
{
    if (!m_editor->hasSelectedText()) {
        int line = 0, index = 0;
        m_editor->getCursorPosition(&line, &index);
        if (m_editor->wordAtLineIndex(line, index).isEmpty())
            return;
        const long pos = m_editor->positionFromLineIndex(line, index);
        const long from = m_editor->SendScintilla(QsciScintilla::SCI_WORDSTARTPOSITION, pos, true);
        const long to = m_editor->SendScintilla(QsciScintilla::SCI_WORDENDPOSITION, pos, true);
        m_editor->SendScintilla(QsciScintilla::SCI_SETSEL, from, to);
    }
    const QString table = m_editor->selectedText().trimmed();
    if (!table.isEmpty())
        m_host.openTable(table, GetDBName());
}

// Returning true swallows an event. The caret status and the Enter key let theirs go on, so the
// component still handles them.
bool TSQLForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            // A purely sideways turn has a delta of 0: it changes nothing but is swallowed too, so
            // the component does not zoom by itself and leave m_zoom behind.
            if (delta != 0)
                setZoomPercent(m_zoom + (delta > 0 ? 10 : -10));
            return true;
        }
    }
    // The caret status follows every key and click; the component reports caret moves only
    // when it repaints.
    if ((watched == m_editor && event->type() == QEvent::KeyPress)
        || (watched == m_editor->viewport() && event->type() == QEvent::MouseButtonRelease))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // This runs after the key or click has been handled, so the caret is already at
                // its new place.
                if (isVisible())
                    m_host.SetStatus(caretStatus());
            },
            Qt::QueuedConnection);
    // The text component claims Esc for itself; while statements run it means Stop.
    if (watched == m_editor && m_running
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Esc arrives twice: accepting the ShortcutOverride makes Qt deliver it as a KeyPress
        // instead of trying shortcuts, and only that second event stops the run.
        if (event->type() == QEvent::KeyPress)
            Stop();
        event->accept();
        return event->type() == QEvent::KeyPress;
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            // Off by default. The key is not swallowed, so it still reaches the component after
            // SmartExecExecute() has returned.
            if (m_host.cfg().GetBool(QStringLiteral("EnterExec"), false))
                SmartExecExecute();
        }
    }
    return QWidget::eventFilter(watched, event);
}
