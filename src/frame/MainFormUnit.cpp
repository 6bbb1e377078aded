// The main window's unit test window, script tester and plug-in window.
#include "connections/ConnectionString.h"
#include "connections/ProfileStore.h"
#include "frame/MainForm.h"
#include "plugins/PlugForm.h"
#include "plugins/PluginHost.h"
#include "sql/DAForm.h"
#include "sql/SqlForm.h"
#include "sql/UnitForm.h"
#include "support/Errors.h"
#include "support/Gradient.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {
// The string that reaches the database of `connection` (open) again: its connection string with
// the login typed at its prompt, if any. Kept in memory only.
QString reopenString(const DbConnection &connection)
{
    // Starts from the stored connection string, so settings other than the login pass through the
    // parser unchanged by this function. A login replaces the stored one only when the open
    // database holds a non-empty password that differs from the stored value. With no Password in
    // the string and "abc" typed at the prompt, both User ID and Password are written; with "abc"
    // already stored, neither is touched.
    ConnectionString cs = ConnectionString::parse(connection.connectionString());
    const QSqlDatabase db = connection.database();
    const QString password = QStringLiteral("Password");
    if (connection.isOpen() && !db.password().isEmpty() && db.password() != cs.value(password)) {
        cs.set(QStringLiteral("User ID"), db.userName());
        cs.set(password, db.password());
    }
    return cs.toString();
}
} // namespace

// Creates the actions under the names that createPluginWindow later looks up, so it has to run
// before that method.
void TMainForm::buildUnitCommands()
{
    // The unit test window has no menu entry; its shortcut reaches it.
    QAction *unit = makeAction(QStringLiteral("UnitTesting"),
                               QStringLiteral("SQL Unit Testing"),
                               QStringLiteral("SQL Unit testing"));
    unit->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    connect(unit, &QAction::triggered, this, &TMainForm::UnitTestingExecute);

    QAction *plugins = makeAction(QStringLiteral("PluginsForm"),
                                  QStringLiteral("Plugins"),
                                  QStringLiteral("Show or hide the plug-in window"));
    connect(plugins, &QAction::triggered, this, [this] {
        // The action exists before createPluginWindow has made the window; until then it does
        // nothing.
        if (!m_plugForm)
            return;
        // Docking comes before the lookup because the tab calls below need the window to be a page
        // of Pane.
        Docking(m_plugForm, Pane);
        const int at = Pane->indexOf(m_plugForm);
        // A hidden tab is shown, and a visible tab behind another one is brought to the front. The
        // tab is hidden only when it is both visible and current, so from the background it takes
        // two triggers to hide it.
        const bool show = !Pane->isTabVisible(at) || Pane->currentIndex() != at;
        Pane->setTabVisible(at, show);
        if (show)
            Pane->setCurrentIndex(at);
    });
    QAction *folder = makeAction(QStringLiteral("OpenPluginFolder"),
                                 QStringLiteral("Open plugin's folder"),
                                 QStringLiteral("Open the folder of the plug-ins"));
    connect(folder, &QAction::triggered, this, [this] {
        QString why;
        // On failure the reason comes back in why and no folder is opened.
        if (!Plugins::ensureFolder(GetDataDir(), &why)) {
            ShowErrorMsg(why, QStringLiteral("EInOutError"));
            return;
        }
        platform().openUrl(QUrl::fromLocalFile(Plugins::dataFolder(GetDataDir())));
    });
    if (QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView"))) {
        view->addSeparator();
        view->addAction(plugins);
        view->addAction(folder);
    }
}

// Builds the window hidden and leaves docking and loading to the firstShown handler. The actions
// it fetches by name must exist already, while the tray icon and the status line are optional.
void TMainForm::createPluginWindow()
{
    QString why;
    // A failure is reported but does not stop the method: the window is still built with the same
    // folder list.
    if (!Plugins::ensureFolder(GetDataDir(), &why))
        ShowErrorMsg(why, QStringLiteral("EInOutError"));
    m_plugForm = new TPlugForm(interaction(), Plugins::folders(GetDataDir(), GetAppDir()), this);
    m_plugForm->addToolCommand(action(QStringLiteral("GetPlugins")));
    m_plugForm->addToolCommand(action(QStringLiteral("OpenPluginFolder")));
    m_plugForm->setMarkerFolder(Plugins::markerFolder(GetDataDir()));
    m_plugForm->hide();
    // value(0) gives a null action for an empty menu, and Qt then appends the entry instead of
    // inserting it first.
    if (m_tray && m_tray->contextMenu())
        m_tray->contextMenu()->insertAction(m_tray->contextMenu()->actions().value(0),
                                            action(QStringLiteral("OpenPluginFolder")));
    // The plug-in picture at the end of the status line shows and hides the window too.
    if (Status && !Status->layout()) {
        // A status line that already has a layout is left alone, because a widget can hold only
        // one.
        auto *img1 = new QToolButton(Status);
        img1->setObjectName(QStringLiteral("img1"));
        img1->setIcon(m_plugForm->windowIcon());
        img1->setIconSize(QSize(14, 14));
        img1->setAutoRaise(true);
        img1->setToolTip(QStringLiteral("Plugins"));
        // The click goes through the action, so the show-or-hide decision stays in one place.
        connect(
            img1, &QToolButton::clicked, action(QStringLiteral("PluginsForm")), &QAction::trigger);
        auto *row = new QHBoxLayout(Status);
        row->setContentsMargins(0, 0, 2, 0);
        // The stretch takes the free width and pushes the button to the far end.
        row->addStretch(1);
        row->addWidget(img1);
    }
    // Tool windows join the side panel when the main window first shows. The plug-ins load
    // once it is on the screen: one that fails or hangs while loading does not keep the
    // window from coming up.
    connect(this, &TMainForm::firstShown, this, [this] {
        Docking(m_plugForm, Pane);
        // The window is docked even in this case, so the note has a place to be read; rebuild is
        // not called.
        if (m_arguments.contains(QStringLiteral("--no-plugins"))) {
            m_plugForm->showNote(
                QStringLiteral("Plug-ins are not loaded in this session (--no-plugins)."));
            return;
        }
        // A zero timer fires once control is back in the event loop, after this handler has
        // returned. Naming the form as context drops the call if the form is destroyed first.
        QTimer::singleShot(0, m_plugForm, [form = m_plugForm] { form->rebuild(); });
    });
}

// Creates the window on first use and hands out the same one afterwards. The main window is its
// parent and deletes it.
TUnitForm *TMainForm::unitForm()
{
    if (!m_unitForm) {
        m_unitForm = new TUnitForm(interaction(), sqlLexer(), this);
        m_unitForm->setOpenScript([this](const QString &sql) { GenerateSQL(sql); });
        addParametersCommand(*m_unitForm, QStringLiteral("UnitBar"));
    }
    return m_unitForm;
}

// Works like unitForm, with one window kept for reuse. The error handler splits an AppError into
// the message and class name that ShowErrorMsg takes.
TDAForm *TMainForm::scriptTester()
{
    if (!m_daForm) {
        m_daForm = new TDAForm(interaction(), sqlLexer(), this);
        m_daForm->setErrorHandler(
            [this](const AppError &e) { ShowErrorMsg(e.message(), e.className()); });
        m_daForm->setOpenScript([this](const QString &sql) { GenerateSQL(sql); });
    }
    return m_daForm;
}

void TMainForm::UnitTestingExecute()
{
    // Without an open selected connection nothing starts. The connection center reports that
    // itself; if there is no center yet, the command ends silently.
    if (!m_center || !m_center->Selected.isOpen()) {
        if (m_center)
            m_center->ShowErrorMessage();
        return;
    }
    TUnitForm *form = unitForm();
    // A window already on screen keeps its connection string and is not executed a second time.
    if (form->isVisible())
        return;
    // The tests run on a connection of their own to the connection center's database.
    form->setConnectionString(reopenString(m_center->Selected));
    interaction().execDialog(*form);
}

// Picks the database from the current page: an SQL editor or a table window names its profile, and
// other pages end the command. An open selected connection is required even when the page names a
// profile.
void TMainForm::SQLTesterExecute()
{
    QString profile;
    QWidget *page = PageBin->currentWidget();
    if (auto *editor = qobject_cast<TSQLForm *>(page))
        profile = editor->GetDBName();
    else if (auto *table = qobject_cast<TTblForm *>(page))
        profile = table->GetDBName();
    else
        return;
    if (!m_center || !m_center->Selected.isOpen())
        return;
    TDAForm *tester = scriptTester();
    if (tester->isVisible())
        return;
    // An empty profile name means the selected connection, including a login typed at its prompt.
    // A named profile uses the string stored for it instead.
    tester->setConnectionString(profile.isEmpty() ? reopenString(m_center->Selected)
                                                  : profiles().storedConnectionString(profile));
    interaction().execDialog(*tester);
}
