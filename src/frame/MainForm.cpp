/*
 * Builds and runs the main window: a side tab panel and the page tabs in a splitter, a search bar,
 * a status strip, and a label that takes their place while the screen is locked. The constructor
 * lays out widgets, actions and menus, then takes the one-copy lock. createWindows makes the tool
 * windows, and the first show docks them, restores the session and opens the file named on the
 * command line. Closing settles unsaved work before configuration and session are stored, and the
 * destructor writes the window geometry. Pages are found by walking the page tabs, actions by
 * their object names.
 */
#include "frame/MainForm.h"
#include "connections/DbQuery.h"
#include "connections/ProfileStore.h"
#include "frame/ActionStats.h"
#include "frame/Application.h"
#include "frame/ErrorServer.h"
#include "frame/FocusWatch.h"
#include "frame/StartForm.h"
#include "frame/WelcomeForm.h"
#include "frame/WinForm.h"
#include "sql/BlobForm.h"
#include "sql/CompletionElements.h"
#include "sql/HistoryForm.h"
#include "sql/MForm.h"
#include "sql/RecentFiles.h"
#include "sql/SqlForm.h"
#include "sql/Templates.h"
#include "support/Cfg.h"
#include "support/Gradient.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "support/UserStore.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/FindStrategy.h"
#include <Qsci/qsciscintilla.h>

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Base name of the lock file in the runtime folder. Copies with different names here would not see
// each other's lock.
const QString kMutexName = QStringLiteral("VEXA_MUTEX_303");
} // namespace

// A refused second copy returns early: its widgets and menus exist, but it has no tray icon,
// logger or application event filter. m_refused is what tells the destructor so.
TMainForm::TMainForm(const Services &services, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
    , m_services(services)
    , m_arguments(arguments)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Database Editor"));
    // The order matters: buildMenus fetches by name the actions buildActions has made, and the
    // layout gives both a finished window to work on.
    buildLayout();
    buildActions();
    buildMenus();
    buildEditorCommands();
    buildTreeCommands();
    buildTextCommands();
    buildTableCommands();
    buildWizardCommands();
    buildObjectCommands();
    buildUnitCommands();
    buildVcsCommands();
    buildWritingCommands();
    buildDesignCommands();
    buildDiagramCommands();
    buildOptionCommands();
    buildPageCommands();

    // Stays down until the first showEvent, which raises it and runs firstShow.
    ShowForm = false;
    DATADIR = m_services.paths.dataDir;
    m_recent = std::make_unique<RecentFiles>(Last10Files, DATADIR);

    if (cfg().GetBool(QStringLiteral("onecopy"), false)) {
        Mutex = std::make_unique<QLockFile>(m_services.paths.runtimeDir + kMutexName
                                            + QStringLiteral(".lock"));
        // Zero means the lock never goes stale by age, so a copy that has been open for days keeps
        // it; Qt still recognises a lock left by a process that no longer runs. The zero given to
        // tryLock means no waiting: the answer comes at once.
        Mutex->setStaleLockTime(0);
        if (!Mutex->tryLock(0)) {
            // Another instance runs: this one ends without showing anything.
            m_refused = true;
            Mutex.reset();
            return;
        }
    }
    frameInitialisation();
    // The first read fixes the value for the run: off until the options say otherwise.
    if (cfg().GetBool(QStringLiteral("WebUpdate"), false))
        CheckUpdate();
}

TMainForm::~TMainForm()
{
    // The focus watch and the event filter go before anything else, so focus and key events raised
    // by the teardown no longer run this window's code.
    delete m_focusWatch;
    m_focusWatch = nullptr;
    qApp->removeEventFilter(this);
    // The handler set in frameInitialisation captures this window, so an empty one replaces it
    // before the window is gone.
    if (auto *app = qobject_cast<DbeApplication *>(QCoreApplication::instance()))
        app->setErrorHandler({});
    // A refused copy stops here: the files in the data folder and the saved geometry belong to the
    // copy that is running.
    if (m_refused)
        return;
    Mutex.reset();
    QFile::remove(DATADIR + QStringLiteral("sqlplus.sql"));
    QFile::remove(sqlPlusLoginFile());
    m_rules.ClearRules();
    // An exception that left a destructor would end the process on the spot, so store errors are
    // caught here.
    try {
        // A maximized or full-screen window saves its normal geometry; otherwise the next
        // unmaximized start would open at the size of the whole screen. An invalid rectangle is
        // not written, and the values stored earlier stay.
        const QRect bounds = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
        if (bounds.isValid()) {
            cfg().SetInt(QStringLiteral("FormTop"), bounds.top());
            cfg().SetInt(QStringLiteral("FormLeft"), bounds.left());
            cfg().SetInt(QStringLiteral("FormWidth"), bounds.width());
            cfg().SetInt(QStringLiteral("FormHeight"), bounds.height());
        }
        // The counterpart is in firstShow, which checks the action again when the stored value is
        // true.
        if (QAction *sqlFull = action(QStringLiteral("SQLFullScreen")))
            cfg().SetBool(QStringLiteral("SQLFullscreen"), sqlFull->isChecked());
    } catch (const AppError &) {
        // The store failed while the program ends; there is nobody left to tell.
    }
}

void TMainForm::buildLayout()
{
    CoolBar1 = addToolBar(QStringLiteral("Search"));
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setMovable(false);
    // An empty widget that expands pushes the search box to the right end of the bar.
    auto *spacer = new QWidget(CoolBar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    CoolBar1->addWidget(spacer);
    AllSearch = new QLineEdit(CoolBar1);
    AllSearch->setObjectName(QStringLiteral("AllSearch"));
    AllSearch->setMinimumWidth(220);
    AllSearch->setMaximumWidth(320);
    AllSearch->setPlaceholderText(QStringLiteral("Search ..."));
    CoolBar1->addWidget(AllSearch);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Client"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    spl1 = new QSplitter(Qt::Horizontal, central);
    spl1->setObjectName(QStringLiteral("spl1"));
    Pane = new QTabWidget(spl1);
    Pane->setObjectName(QStringLiteral("Pane"));
    Pane->setTabPosition(QTabWidget::South);
    Pane->setDocumentMode(true);
    FullView = new QWidget(spl1);
    FullView->setObjectName(QStringLiteral("FullView"));
    auto *fullLayout = new QVBoxLayout(FullView);
    fullLayout->setContentsMargins(0, 0, 0, 0);
    PageBin = new QTabWidget(FullView);
    PageBin->setObjectName(QStringLiteral("PageBin"));
    PageBin->setDocumentMode(true);
    PageBin->setMovable(true);
    fullLayout->addWidget(PageBin);
    spl1->addWidget(Pane);
    spl1->addWidget(FullView);
    // Index 1 is the page side. It takes the extra room when the window grows, while the side
    // panel keeps its width.
    spl1->setStretchFactor(1, 1);
    spl1->setSizes({260, 740});
    // Handle 1 lies between the two panes; handle 0 of a splitter is never shown. eventFilter
    // watches it for the double click that folds the side panel.
    spl1->handle(1)->installEventFilter(this);

    Status = new TGradient(central);
    Status->setObjectName(QStringLiteral("Status"));
    LockScreen = new QLabel(central);
    LockScreen->setObjectName(QStringLiteral("LockScreen"));
    LockScreen->setAlignment(Qt::AlignCenter);
    LockScreen->setText(
        QStringLiteral("<h1>Database Editor</h1><p>Locked. Type the pass phrase to unlock.</p>"));
    LockScreen->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    LockScreen->hide();

    // The splitter and the lock label share the column with equal stretch. setLockedParts shows
    // one and hides the other, so whichever is visible fills the space above the status strip.
    column->addWidget(spl1, 1);
    column->addWidget(LockScreen, 1);
    column->addWidget(Status);
    setCentralWidget(central);

    connect(PageBin, &QTabWidget::currentChanged, this, &TMainForm::UpdateMainCaption);
}

// The action becomes a direct child of the window under the given name, which is how action()
// finds it later. Adding it to the window as well lets its shortcut work even when no menu or bar
// holds it.
QAction *TMainForm::makeAction(const QString &name, const QString &caption, const QString &hint)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    if (!hint.isEmpty())
        a->setStatusTip(hint);
    addAction(a);
    return a;
}

void TMainForm::buildActions()
{
    connect(makeAction(QStringLiteral("Xlose"), QStringLiteral("E&xit")),
            &QAction::triggered,
            this,
            &QWidget::close);
    connect(makeAction(QStringLiteral("CloseAction"), QStringLiteral("Close")),
            &QAction::triggered,
            this,
            &QWidget::close);
    connect(makeAction(QStringLiteral("RestoreMenu"), QStringLiteral("Restore")),
            &QAction::triggered,
            this,
            [this] {
                show();
                raise();
                activateWindow();
            });
    connect(makeAction(QStringLiteral("SaveCfg"), QStringLiteral("SaveCfg")),
            &QAction::triggered,
            this,
            &TMainForm::SaveCfg);
    connect(makeAction(QStringLiteral("SaveAs"), QStringLiteral("Save all")),
            &QAction::triggered,
            this,
            &TMainForm::SaveAll);
    connect(makeAction(QStringLiteral("Closeall"), QStringLiteral("Close all")),
            &QAction::triggered,
            this,
            &TMainForm::Closeall);
    QAction *windowsList
        = makeAction(QStringLiteral("WindowsList"), QStringLiteral("Windows list"));
    // The list's tab is hidden and shown, not removed, so it keeps its place in the side panel.
    // Before firstShow has docked the list, indexOf gives -1 and the command does nothing.
    connect(windowsList, &QAction::triggered, this, [this] {
        if (!m_winForm)
            return;
        const int at = Pane->indexOf(m_winForm);
        if (at >= 0)
            Pane->setTabVisible(at, !Pane->isTabVisible(at));
    });
    connect(makeAction(QStringLiteral("ShowWelcomeScreen"), QStringLiteral("Welcome screen")),
            &QAction::triggered,
            this,
            &TMainForm::ShowWelcomeScreen);
    connect(makeAction(QStringLiteral("DataDirectory"), QStringLiteral("Open data's directory")),
            &QAction::triggered,
            this,
            [this] { m_services.platform->openFolder(DATADIR); });
    connect(makeAction(QStringLiteral("ViewWorkDir"), QStringLiteral("Open work's directory")),
            &QAction::triggered,
            this,
            [this] { m_services.platform->openFolder(GetAppDir()); });
    connect(makeAction(QStringLiteral("LockScreenNow"), QStringLiteral("Lock screen")),
            &QAction::triggered,
            this,
            &TMainForm::lockScreen);
    makeAction(QStringLiteral("FullScreen"), QStringLiteral("Full screen"))->setCheckable(true);
    // Shares its caption with the action above but not its name. The check of this one is kept
    // between runs.
    makeAction(QStringLiteral("SQLFullScreen"), QStringLiteral("Full screen"))->setCheckable(true);
    action(QStringLiteral("Xlose"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
}

void TMainForm::buildMenus()
{
    // The object name lets other code find a menu without depending on its title, which holds an
    // accelerator mark.
    auto menu = [this](const QString &name, const QString &title) {
        QMenu *m = menuBar()->addMenu(title);
        m->setObjectName(name);
        return m;
    };
    QMenu *file = menu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    // Save and Save as act on the current editor; Ctrl+S is free among the program's keys.
    auto *saveCurrent = makeAction(QStringLiteral("SaveCurrent"), QStringLiteral("&Save"));
    saveCurrent->setShortcut(QKeySequence::Save);
    saveCurrent->setStatusTip(QStringLiteral("Save the script of the current editor"));
    connect(saveCurrent, &QAction::triggered, this, [this] {
        if (TSQLForm *editor = currentEditor())
            editor->Save();
    });
    auto *saveCurrentAs
        = makeAction(QStringLiteral("SaveCurrentAs"), QStringLiteral("Save &as..."));
    saveCurrentAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveCurrentAs->setStatusTip(
        QStringLiteral("Save the script of the current editor in another file"));
    connect(saveCurrentAs, &QAction::triggered, this, [this] {
        if (TSQLForm *editor = currentEditor())
            editor->SaveAs();
    });
    file->addAction(saveCurrent);
    file->addAction(saveCurrentAs);
    file->addAction(action(QStringLiteral("SaveAs")));
    file->addAction(action(QStringLiteral("Closeall")));
    file->addSeparator();
    file->addAction(action(QStringLiteral("Xlose")));
    buildEditMenu(menu(QStringLiteral("mnuEdit"), QStringLiteral("&Edit")));
    QMenu *view = menu(QStringLiteral("mnuView"), QStringLiteral("&View"));
    view->addAction(action(QStringLiteral("WindowsList")));
    view->addAction(action(QStringLiteral("ShowWelcomeScreen")));
    view->addAction(action(QStringLiteral("FullScreen")));
    QMenu *tools = menu(QStringLiteral("mnuTools"), QStringLiteral("&Tools"));
    tools->addAction(action(QStringLiteral("DataDirectory")));
    tools->addAction(action(QStringLiteral("ViewWorkDir")));
    tools->addSeparator();
    tools->addAction(action(QStringLiteral("LockScreenNow")));
    menu(QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
}

// The icon and its menu are made in every case; the -notray switch and the lack of a system tray
// only keep the icon from being shown. m_trayWanted records the switch alone, not whether a tray
// was there. The menu reuses the window's own actions, so buildActions must have run.
void TMainForm::buildTray()
{
    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("TrayIco"));
    m_tray->setToolTip(QStringLiteral("Database Editor ") + QStringLiteral(DBE_VERSION));
    m_tray->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    auto *trayMenu = new QMenu(this);
    trayMenu->setObjectName(QStringLiteral("TrayMenu"));
    trayMenu->addAction(action(QStringLiteral("ViewWorkDir")));
    trayMenu->addAction(action(QStringLiteral("DataDirectory")));
    trayMenu->addSeparator();
    trayMenu->addAction(action(QStringLiteral("RestoreMenu")));
    trayMenu->addAction(action(QStringLiteral("CloseAction")));
    m_tray->setContextMenu(trayMenu);
    m_trayWanted = !m_arguments.contains(QStringLiteral("-notray"));
    if (m_trayWanted && QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

// Runs once the one-copy lock is held or not asked for. The logger is made before the error
// handler is set, so errors passed on by the application already find it in ShowErrorMsg.
void TMainForm::frameInitialisation()
{
    m_stats = std::make_unique<ActionStats>(DATADIR);
    // The -nologo switch counts in first place only, unlike -notray, which is looked for anywhere:
    // with "-notray -nologo" the splash still shows.
    if (cfg().GetBool(QStringLiteral("ShowScreen"), false)
        && (m_arguments.isEmpty() || m_arguments.first() != QLatin1String("-nologo"))) {
        m_startForm = new TStartForm(QStringLiteral(DBE_VERSION));
        m_startForm->show();
    }
    recordProgramSize();
    try {
        m_logger = std::make_unique<ErrorServer>(*m_services.store, *m_services.interaction);
        m_logger->SetLogName(DATADIR + QStringLiteral("errors.log"));
        // The option is stored the other way round: with ErrorLog absent, GetBool gives false and
        // VirtualLog becomes true.
        m_logger->VirtualLog = !cfg().GetBool(QStringLiteral("ErrorLog"), false);
    } catch (const std::exception &) {
        interaction().error(QStringLiteral("Error initialize form"));
    }
    if (auto *app = qobject_cast<DbeApplication *>(QCoreApplication::instance())) {
        app->setErrorHandler(
            [this](const QString &msg, const QString &cls) { ShowErrorMsg(msg, cls); });
    }
    setAcceptDrops(true);
    buildTray();
    qApp->installEventFilter(this);
    // The option is read at each change of state, so setting it works without a restart. The cheap
    // tests come first: while the program closes down or is already locked, the configuration is
    // not read.
    connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive && !QCoreApplication::closingDown() && !m_locked
                && cfg().GetBool(QStringLiteral("DEACTPR"), false))
                lockScreen();
        });
}

// Stores the size of the program file under a name made from the version. A file that is not found
// gives -1, and a size too large for an int is capped: 3000000000 bytes are stored as 2147483647.
// A failing store is passed over, since the start does not depend on this value.
void TMainForm::recordProgramSize()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const qint64 size = program.exists() ? program.size() : -1;
    try {
        RegWriteInteger(*m_services.store,
                        QStringLiteral(DBE_VERSION) + QStringLiteral("_size"),
                        int(qMin<qint64>(size, INT_MAX)),
                        VavoKey());
    } catch (const AppError &) {
    }
}

// Makes the tool windows but docks none of them; that waits for firstShow, which skips the ones
// that are null.
void TMainForm::createWindows()
{
    createTreeConfForm();
    createCfgForm();
    createSessionWindows();
    createConnectionWindows();
    createSearchWindow();
    m_welcomeForm = new TWelcomeForm(
        cfg(), [this](const QString &name) { return action(name); }, this);
    // Plain widget flags, so the form can live as a page of the tabs and not as a window of its
    // own.
    m_welcomeForm->setWindowFlags(Qt::Widget);
    m_welcomeForm->setNewsAddress(cfg().GetString(QStringLiteral("NewsPage"), QString()));
    m_welcomeForm->setOpenFile([this](const QString &file) { CreateSQLEditorFromFile(file); });
    // eventFilter looks for the form's Close event and takes its tab away.
    m_welcomeForm->installEventFilter(this);
    // A visible child without a tab would be drawn over the main window; ShowWelcomeScreen docks
    // it when it is wanted.
    m_welcomeForm->hide();
    createConnectionCenter();
    createObjectDialogs();
    createEditorWindows();
    createPluginWindow();
    createWritingWindows();
    // The recent list is there from the start, for the welcome screen and the File menu.
    m_recent->load();
    ReloadMenu();
    m_winForm = new TWinForm(PageBin, this);
    m_winForm->hide();
    // Comes last, so that the actions of the windows made above and owned by this one are counted
    // too.
    trackActions(this);
}

// Searches the whole tree below root and connects each action to the usage counter. The dbeCounted
// property marks those already connected, so the method can be run again after new windows appear
// without counting a trigger twice.
void TMainForm::trackActions(QObject *root)
{
    const auto actions = root->findChildren<QAction *>();
    for (QAction *a : actions) {
        if (a->property("dbeCounted").toBool())
            continue;
        a->setProperty("dbeCounted", true);
        connect(a, &QAction::triggered, this, [this, a] {
            // The text is read when the action fires, so a caption changed since then counts under
            // its new wording. An action without text is counted under its status tip.
            if (m_stats && m_stats->enabled())
                m_stats->count(a->text().isEmpty() ? a->statusTip() : a->text());
        });
    }
}

// Looks among the window's direct children only: an editor's action named Save is not found from
// here, even when the editor is a page of this window. An unknown name gives null, so callers that
// cannot be sure of the name must test the result.
QAction *TMainForm::action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// The flag goes up before firstShow is called, because firstShow may itself call showNormal. A
// show event arriving in the middle would otherwise start the whole sequence again.
void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (ShowForm)
        return;
    ShowForm = true;
    firstShow();
}

// Runs the start sequence in a fixed order: dock the tool windows, restore the session, recover
// scripts, open the argument, place the window, choose the page. An exception breaks it off, is
// reported and leads to initializationFailed; the splash is closed and firstShown is emitted on
// that path too.
void TMainForm::firstShow()
{
    // A store that could not be used is reported once; the session runs on defaults.
    if (!m_services.store->openError().isEmpty())
        ShowErrorMsg(m_services.store->openError(), QStringLiteral("ERegistryException"));
    if (!m_services.store->notice().isEmpty())
        SetStatus(m_services.store->notice());
    try {
        // Read at the start but applied further down, after the panels are docked and the editors
        // opened. Without saved values the window gets 800 by 600 at the top left corner.
        const QRect bounds(cfg().GetInt(QStringLiteral("FormLeft"), 0),
                           cfg().GetInt(QStringLiteral("FormTop"), 0),
                           cfg().GetInt(QStringLiteral("FormWidth"), 800),
                           cfg().GetInt(QStringLiteral("FormHeight"), 600));
        if (cfg().GetBool(QStringLiteral("SQLFullscreen"), false))
            action(QStringLiteral("SQLFullScreen"))->setChecked(true);
        if (m_center)
            Docking(m_center, Pane);
        if (m_historyForm)
            Docking(m_historyForm, Pane);
        if (m_winForm)
            Docking(m_winForm, Pane);
        // The total is kept at least 200 above the panel width, so the pages get some room even
        // when the splitter is still narrow. A saved width of 300 in a splitter 400 wide gives a
        // total of 500 and the sizes 300 and 200, which the splitter scales to fit. Zero means no
        // saved width.
        if (const int pane = cfg().GetInt(QStringLiteral("PaneWidth"), 0); pane > 0 && spl1) {
            const int total = qMax(spl1->width(), pane + 200);
            spl1->setSizes({pane, total - pane});
        }
        restoreSession();
        const QList<TSQLForm *> recovered = restoreRecoveredEditors();
        TSQLForm *fromArgument = nullptr;
        QString missingArgument;
        // A first argument with a leading dash is a switch, not a file. A file that does not exist
        // is only noted here; the warning waits until the window is in place and its pages are set
        // up.
        if (!m_arguments.isEmpty() && !m_arguments.first().startsWith(QLatin1Char('-'))) {
            if (QFileInfo(m_arguments.first()).isFile())
                fromArgument = CreateSQLEditorFromFile(m_arguments.first());
            else
                missingArgument = m_arguments.first();
        }
        if (m_historyForm)
            m_historyForm->resize(m_historyForm->width(),
                                  cfg().GetInt(QStringLiteral("HistoryHeight"), 400));
        if (cfg().GetBool(QStringLiteral("StartupLock"), false))
            lockScreen();
        // "Maximize window" keeps the maximized start; cleared (or shown normal), the window
        // takes its saved place and size.
        if (!cfg().GetBool(QStringLiteral("cbMax"), true) || !isMaximized()) {
            showNormal();
            // A stored width or height of zero or less is ignored, and the window keeps the size
            // showNormal gave it.
            if (bounds.width() > 0 && bounds.height() > 0)
                setGeometry(bounds);
        }
        if (m_center && cfg().GetBool(QStringLiteral("ConnectAfterStart"), false)) {
            m_center->connectOnStartup();
            closeSplash();
        }
        // 0 shows the welcome screen, 1 calls NewSQL unless a file came with the command line, and
        // other values add no page. The welcome screen makes itself the current page, so the file
        // or recovered script is brought to the front after this switch, not before.
        switch (cfg().GetInt(QStringLiteral("StartupPage"), 0)) {
        case 0:
            ShowWelcomeScreen();
            break;
        case 1:
            if (!fromArgument)
                NewSQL();
            break;
        default:
            break;
        }
        // The file the program was started with is what the user wants to see first, else the
        // work that a crash would have lost.
        if (fromArgument)
            PageBin->setCurrentWidget(fromArgument);
        else if (!recovered.isEmpty())
            PageBin->setCurrentWidget(recovered.first());
        if (!recovered.isEmpty())
            SetStatus(recovered.size() == 1
                          ? QStringLiteral("1 unsaved script recovered")
                          : QStringLiteral("%1 unsaved scripts recovered").arg(recovered.size()));
        if (!missingArgument.isEmpty())
            interaction().warning(QStringLiteral("File not found: ") + missingArgument);
    } catch (const AppError &e) {
        ShowErrorMsg(QStringLiteral("Initialization error") + '\n' + e.message(), e.className());
        initializationFailed();
    } catch (const std::exception &e) {
        ShowErrorMsg(QStringLiteral("Initialization error") + '\n'
                         + QString::fromLocal8Bit(e.what()),
                     QStringLiteral("Exception"));
        initializationFailed();
    }
    closeSplash();
    emit firstShown();
}

void TMainForm::closeSplash()
{
    if (m_startForm) {
        m_startForm->close();
        delete m_startForm;
    }
}

// Each stage can refuse the close by ignoring the event and returning. Configuration and session
// are stored at the very end, once no stage has refused; scripts saved on the way stay saved even
// if a later stage refuses. When m_terminating is set, the close is accepted with no questions and
// without storing either.
void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_terminating) {
        event->accept();
        return;
    }
    if (cfg().GetBool(QStringLiteral("ConExit"), true)
        && !interaction().confirm(QStringLiteral("Confirm"),
                                  QStringLiteral("Close ") + DbeApplication::applicationTitle()
                                      + QStringLiteral(" ?"))) {
        event->ignore();
        return;
    }
    // Unsaved scripts and table edits not posted: one question for all of them.
    QList<TSQLForm *> modified;
    QList<TTblForm *> unposted;
    for (int i = 0; i < PageBin->count(); ++i) {
        // The cast gives null for a page of another kind, such as the welcome screen, so each page
        // lands in one list at most.
        if (auto *editor = qobject_cast<TSQLForm *>(PageBin->widget(i));
            editor && editor->GSQL()->isModified())
            modified << editor;
        if (auto *table = qobject_cast<TTblForm *>(PageBin->widget(i));
            table && table->hasUnpostedEdits())
            unposted << table;
    }
    if (!modified.isEmpty() || !unposted.isEmpty()) {
        QStringList names;
        for (TSQLForm *editor : modified)
            names << QStringLiteral("  ") + editor->listName();
        for (TTblForm *table : unposted)
            names << QStringLiteral("  table ") + table->tableName();
        const QString question
            = unposted.isEmpty()
                  ? QStringLiteral("These scripts have unsaved changes:\n%1\n\nSave them? Yes "
                                   "saves each, No discards the changes, Cancel keeps the "
                                   "program open.")
                  : QStringLiteral("These windows have changes that are not saved or posted:\n"
                                   "%1\n\nSave them? Yes saves each script and posts each "
                                   "table's edits, No discards the changes, Cancel keeps the "
                                   "program open.");
        switch (interaction().askYesNoCancel(QStringLiteral("Confirm"),
                                             question.arg(names.join(QLatin1Char('\n'))))) {
        case Interaction::Answer::Yes:
            for (TSQLForm *editor : modified) {
                // Brought to the front first, so the user sees which script is being saved.
                PageBin->setCurrentWidget(editor);
                editor->Save();
                // Save hands back no result here, so the modified flag is read again. A script
                // that is still modified was not saved, and going on would lose it.
                if (editor->GSQL()->isModified()) {
                    event->ignore();
                    return;
                }
            }
            for (TTblForm *table : unposted) {
                PageBin->setCurrentWidget(table);
                // With true the edits are to be posted, and a false result keeps the program open
                // with that table in front. The No branch passes false to drop them.
                if (!table->settleEdits(true)) {
                    event->ignore();
                    return;
                }
            }
            break;
        case Interaction::Answer::No:
            for (TSQLForm *editor : modified)
                editor->discardChanges();
            for (TTblForm *table : unposted)
                table->settleEdits(false);
            break;
        default:
            event->ignore();
            return;
        }
    }
    // Running statements and open transactions are settled before anything closes.
    for (int i = 0; i < PageBin->count(); ++i) {
        // The first editor that refuses ends the walk; the editors after it are not asked.
        if (auto *editor = qobject_cast<TSQLForm *>(PageBin->widget(i));
            editor && !editor->canClose(false)) {
            event->ignore();
            return;
        }
    }
    if (m_mForm)
        m_mForm->saveShown();
    SaveCfg();
    saveSession();
    event->accept();
}

// Runs from its own action and on closing. A hidden panel, or one squeezed to zero width, does not
// overwrite the stored width, so the last useful one comes back at the next start. Without a
// history window the method ends after the width.
void TMainForm::SaveCfg()
{
    // The side panel keeps its width between runs.
    if (spl1 && Pane && Pane->isVisible() && !spl1->sizes().isEmpty() && spl1->sizes().front() > 0)
        cfg().SetInt(QStringLiteral("PaneWidth"), spl1->sizes().front());
    if (!m_historyForm)
        return;
    cfg().SetInt(QStringLiteral("HistoryHeight"), m_historyForm->height());
    if (cfg().GetBool(QStringLiteral("SaveHistory"), true))
        m_historyForm->SaveHistory();
}

// Goes through the Save action of each editor, found by name inside the page, so the result is the
// same as using that action by hand. Editors are visited whether modified or not, and a page
// without such an action is skipped.
void TMainForm::SaveAll()
{
    for (int i = 0; i < PageBin->count(); ++i) {
        QWidget *page = PageBin->widget(i);
        if (!page->inherits("TSQLForm"))
            continue;
        if (auto *save = page->findChild<QAction *>(QStringLiteral("Save")))
            save->trigger();
    }
}

// Walks from the last tab to the first, because removing a tab shifts the indexes of those after
// it: with tabs 0 to 3, taking out 3 leaves 0 to 2 where they were. Pages that are not editors
// stay. An editor that refuses stops the walk, with the editors to its right already closed.
void TMainForm::Closeall()
{
    for (int i = PageBin->count() - 1; i >= 0; --i) {
        QWidget *page = PageBin->widget(i);
        auto *editor = qobject_cast<TSQLForm *>(page);
        if (!editor)
            continue;
        if (!editor->canClose())
            break;
        PageBin->removeTab(i);
        // removeTab takes the page out of the tabs but does not delete it. The deletion waits for
        // the event loop, so code of the page that is still running can finish.
        page->deleteLater();
    }
    WindowListUpdate();
}

// The recent list is refreshed on each call. Docking adds a tab the first time and again after the
// form was closed; otherwise it finds the one that is there. The icon is therefore set each time,
// since a new tab would come without it.
void TMainForm::ShowWelcomeScreen()
{
    if (!m_welcomeForm)
        return;
    m_welcomeForm->showRecent(Last10Files);
    Docking(m_welcomeForm, PageBin);
    const int at = PageBin->indexOf(m_welcomeForm);
    PageBin->setTabIcon(at, style()->standardIcon(QStyle::SP_DialogHelpButton));
    PageBin->setCurrentIndex(at);
    WindowListUpdate();
}

void TMainForm::WindowListUpdate()
{
    if (m_winForm)
        m_winForm->WindowListUpdate();
}

// Leaves the title alone while the screen is locked, so a change of page cannot replace the LOCKED
// title or show a page name. With no page open the title is the bare program name.
void TMainForm::UpdateMainCaption()
{
    QString caption = QStringLiteral("Database Editor");
    if (PageBin && PageBin->currentIndex() >= 0)
        caption += QStringLiteral(" - ") + PageBin->tabText(PageBin->currentIndex());
    if (!m_locked)
        setWindowTitle(caption);
}

void TMainForm::SetStatus(const QString &str)
{
    Status->setCaption(str);
}

QString TMainForm::status() const
{
    return Status->caption();
}

// Can be called again for the same window: a tab that exists is found and made visible, which also
// brings back one that was hidden. Title and icon are taken from the window when the tab is added
// and are not refreshed by later calls.
void TMainForm::Docking(QWidget *dockForm, QTabWidget *dockTo)
{
    if (!dockForm || !dockTo)
        return;
    int at = dockTo->indexOf(dockForm);
    if (at < 0)
        at = dockTo->addTab(dockForm, dockForm->windowIcon(), dockForm->windowTitle());
    // The page shows when its tab is chosen; forcing the widget visible would draw it over the
    // current page.
    dockTo->setTabVisible(at, true);
}

// Tells whether the current page is an editor. The count is tested first, so an empty tab set
// gives false.
bool TMainForm::CanGetSQLForm() const
{
    return PageBin->count() > 0 && PageBin->currentWidget()
           && PageBin->currentWidget()->inherits("TSQLForm");
}

QString TMainForm::ReadCfgString(const QString &cfgName)
{
    return cfg().GetString(cfgName, QString());
}

void TMainForm::WriteCfgString(const QString &cfgName, const QString &value)
{
    cfg().SetString(cfgName, value);
}

int TMainForm::ReadCfgInteger(const QString &cfgName, int def)
{
    return cfg().GetInt(cfgName, def);
}

void TMainForm::WriteCfgInteger(const QString &cfgName, int value)
{
    cfg().SetInt(cfgName, value);
}

// Until the logger exists, or if making it failed, the message goes to a plain error box with the
// class name in brackets.
void TMainForm::ShowErrorMsg(const QString &msg, const QString &classname)
{
    if (m_logger)
        m_logger->ShowError(msg, classname);
    else
        interaction().error(QStringLiteral("Error : ") + msg + QStringLiteral(" (") + classname
                            + ')');
}

// Keeps one owner and name for each kind of object; a second call for the same kind is meant to be
// read back by GetName, GetObjOwner and GetTableName.
void TMainForm::SetRule(const QString &rulename, const QString &own, const QString &nme)
{
    m_rules.SetValue(rulename, QStringLiteral("Owner"), own);
    m_rules.SetValue(rulename, QStringLiteral("Name"), nme);
}

// With owner HR and name EMP the result is HR.EMP; with an empty owner it is EMP, without a
// leading dot.
QString TMainForm::GetName(const QString &objType) const
{
    const QString owner = m_rules.GetValue(objType, QStringLiteral("Owner"));
    const QString name = m_rules.GetValue(objType, QStringLiteral("Name"));
    return owner.isEmpty() ? name : owner + '.' + name;
}

QString TMainForm::GetObjOwner(const QString &objType) const
{
    return m_rules.GetValue(objType, QStringLiteral("Owner"));
}

QString TMainForm::GetTableName() const
{
    return m_rules.GetValue(QStringLiteral("Tables"), QStringLiteral("Name"));
}

QString TMainForm::GetSQLDelimiter()
{
    return cfg().GetString(QStringLiteral("Delimiter"), QString());
}

// The stored option says "disable", so it is turned round for the caller: with nothing stored,
// GetBool gives true and needcolorize becomes false. The three colours are filled in either way.
void TMainForm::GetColors(bool &needcolorize, int &first, int &last, int &selected)
{
    needcolorize = !cfg().GetBool(QStringLiteral("disablecolorhi"), true);
    first = cfg().GetInt(QStringLiteral("Firstrowcolor"), 16777215);
    last = cfg().GetInt(QStringLiteral("Secondrowcolor"), 15793151);
    selected = cfg().GetInt(QStringLiteral("Selectedrowcolor"), 15780518);
}

// When no phrase is stored yet, the initial one is taken from the configuration and written back
// as the secret. From then on the secret is what counts, and a later change of the initial value
// has no effect.
QString TMainForm::lockPhrase()
{
    QString phrase = cfg().GetSecret(QStringLiteral("LockPhrase"), QString());
    if (phrase.isEmpty()) {
        phrase = cfg().GetString(QStringLiteral("InitialLockPhrase"), QStringLiteral("unlock"));
        setLockPhrase(phrase);
    }
    return phrase;
}

void TMainForm::setLockPhrase(const QString &phrase)
{
    cfg().SetSecret(QStringLiteral("LockPhrase"), phrase);
}

// The splitter is hidden as a whole and the side panel's own visibility is not touched, so a panel
// that was folded before locking is still folded afterwards.
void TMainForm::setLockedParts(bool hidden)
{
    menuBar()->setVisible(!hidden);
    CoolBar1->setVisible(!hidden);
    spl1->setVisible(!hidden);
    Status->setVisible(!hidden);
    LockScreen->setVisible(hidden);
}

// The phrase is fetched before anything is hidden: if the store throws, the window stays as it
// was, not half locked. A second call while locked returns at once and does not disturb what has
// been typed so far. The title is set directly, since UpdateMainCaption does not write it under
// lock.
void TMainForm::lockScreen()
{
    if (m_locked)
        return;
    m_lock.setPhrase(lockPhrase());
    m_lock.reset();
    setWindowTitle(DbeApplication::applicationTitle() + QStringLiteral(" - LOCKED"));
    setLockedParts(true);
    m_locked = true;
}

// The flag is cleared first, because UpdateMainCaption sets the title only when the screen is not
// locked.
void TMainForm::unlockScreen()
{
    m_locked = false;
    m_lock.reset();
    setLockedParts(false);
    UpdateMainCaption();
}

// Installed on the application, so it meets events before the objects they are meant for, and also
// on the welcome form and the splitter handle. Returning true ends an event here; what is not
// handled goes on to the base class.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (m_locked) {
        // The window sees every key before its controls while locked; nothing reaches them.
        if (event->type() == QEvent::ShortcutOverride)
            return true;
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // Printable text is passed on to m_lock, and unlocking follows when it answers true.
            // Keys without printable text, such as arrows or Enter, are swallowed without being
            // passed on.
            if (!text.isEmpty() && text.at(0).isPrint() && m_lock.type(text))
                unlockScreen();
            return true;
        }
    }
    // The form's Close event comes through here twice, once by the application's filter and once
    // by the form's own. The second time indexOf gives -1 and no tab is removed.
    if (watched == m_welcomeForm && event->type() == QEvent::Close) {
        const int at = PageBin->indexOf(m_welcomeForm);
        if (at >= 0)
            PageBin->removeTab(at);
        WindowListUpdate();
    }
    // Returning true matters here: the event would otherwise reach the filter on the handle
    // itself, and the panel would be folded and unfolded by the same double click.
    if (spl1 && watched == spl1->handle(1) && event->type() == QEvent::MouseButtonDblClick) {
        Pane->setVisible(!Pane->isVisible());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Status tips of menus and actions go to the program's own strip, not to the status bar
// QMainWindow would use. An empty tip, sent when the pointer leaves an item, is swallowed too, so
// the last message stays readable.
bool TMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        if (!tip.isEmpty())
            SetStatus(tip);
        return true;
    }
    return QMainWindow::event(event);
}
