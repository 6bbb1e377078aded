// The main window's part in the options: the options window and its commands, the editor's
// colour schema "Current", the program's light or dark look and the two meanings of Ctrl+P.
#include "commands/CfgForm.h"
#include "commands/EditorLook.h"
#include "commands/FileFind.h"
#include "commands/FileTypes.h"
#include "commands/NoteForm.h"
#include "commands/ShotForm.h"
#include "frame/FocusWatch.h"
#include "frame/MainForm.h"
#include "sql/ExForm.h"
#include "sql/SqlForm.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/UserStore.h"
#include "tree/ConnectionCenter.h"
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <Qsci/qscilexersql.h>

namespace {
// This is the name under which the editor's colours are stored: the editorsChanged hook in
// createCfgForm saves under it and loadCurrentLook reads it back, so both must keep using this
// constant.
const QString kCurrent = QStringLiteral("Current");
// Whether the schema "Current" was saved under the dark look.
const QString kCurrentDark = QStringLiteral("CurrentSchemaDark");
const QString kAppearance = QStringLiteral("Appearance");
} // namespace

// The handlers test their window pointers when a command is triggered, so the menus can be built
// before createCfgForm has made those windows. The first argument of makeAction is the name by
// which action() finds a command later: updateCtrlP asks for "ShowOption" and createCfgForm for
// "TrayOptions", so a rename here has to be made there too.
void TMainForm::buildOptionCommands()
{
    QAction *options = makeAction(QStringLiteral("ShowOption"),
                                  QStringLiteral("Configure program"),
                                  QStringLiteral("Options of the program"));
    // This is just the starting state; updateCtrlP takes the key away and gives it back as the
    // focus moves.
    options->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(options, &QAction::triggered, this, &TMainForm::ShowOption);
    QAction *view = makeAction(QStringLiteral("ViewOptions"),
                               QStringLiteral("Options"),
                               QStringLiteral("Options of the program"));
    connect(view, &QAction::triggered, this, &TMainForm::ShowOption);
    QAction *tray = makeAction(QStringLiteral("TrayOptions"), QStringLiteral("Show options"));
    connect(tray, &QAction::triggered, this, &TMainForm::ShowOption);
    QAction *colors = makeAction(QStringLiteral("ChangeColor"),
                                 QStringLiteral("Change colors"),
                                 QStringLiteral("Colours and fonts of the SQL editor"));
    connect(colors, &QAction::triggered, this, [this] { OpenOpt(5); });
    QAction *grid = makeAction(QStringLiteral("ChangeGridView"),
                               QStringLiteral("Change grid view"),
                               QStringLiteral("Row colours of the data grids"));
    connect(grid, &QAction::triggered, this, [this] { OpenOpt(6); });
    // A missing menu costs these commands their menu entries and nothing else, since the actions
    // exist already.
    if (QMenu *menu = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView"))) {
        menu->addSeparator();
        menu->addAction(view);
        menu->addAction(colors);
        menu->addAction(grid);
    }
    QAction *findFile = makeAction(QStringLiteral("FindFile"),
                                   QStringLiteral("Search files ..."),
                                   QStringLiteral("Search script files in a folder"));
    findFile->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F7));
    // The visibility test keeps execDialog from being run a second time on a dialog that is
    // already open.
    connect(findFile, &QAction::triggered, this, [this] {
        if (m_fileFind && !m_fileFind->isVisible())
            interaction().execDialog(*m_fileFind);
    });
    // Without a search menu the command goes to the edit menu; with neither it gets no menu entry.
    QMenu *search = menuBar()->findChild<QMenu *>(QStringLiteral("mnuSearch"));
    if (!search)
        search = menuBar()->findChild<QMenu *>(QStringLiteral("mnuEdit"));
    if (search)
        search->addAction(findFile);
    QAction *hotKeys = makeAction(QStringLiteral("ShowHotKey"),
                                  QStringLiteral("Show menu's hotkeys"),
                                  QStringLiteral("Every menu command with its shortcut"));
    hotKeys->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z));
    connect(hotKeys, &QAction::triggered, this, [this] {
        if (m_shotForm && !m_shotForm->isVisible()) {
            // The list is filled again at each opening because shortcuts change while the program
            // runs, as Ctrl+P does in updateCtrlP.
            m_shotForm->fill();
            interaction().execDialog(*m_shotForm);
        }
    });
    if (QMenu *help = menuBar()->findChild<QMenu *>(QStringLiteral("mnuHelp")))
        help->addAction(hotKeys);
    QAction *note = makeAction(QStringLiteral("NoteShow"),
                               QStringLiteral("Note"),
                               QStringLiteral("Show or hide the note"));
    connect(note, &QAction::triggered, this, [this] {
        if (!m_noteForm)
            return;
        // An index of -1 means the note is not a tab of Pane yet. It is then docked and brought to
        // the front, and the toggling below is left for the next call.
        int at = Pane->indexOf(m_noteForm);
        if (at < 0) {
            Docking(m_noteForm, Pane);
            at = Pane->indexOf(m_noteForm);
            Pane->setCurrentIndex(at);
            return;
        }
        // Hiding keeps the tab in Pane, so the note holds its place and its index stays valid for
        // the next toggle. It is made current just when it is being shown.
        const bool show = !Pane->isTabVisible(at);
        Pane->setTabVisible(at, show);
        if (show)
            Pane->setCurrentIndex(at);
    });
    if (QMenu *menu = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView")))
        menu->addAction(note);
    // Ctrl+P is "Parameters" in an SQL editor and "Configure program" elsewhere; SQL*Plus keeps
    // its menu entries. Two live shortcuts on one key would leave Qt running neither.
    if (QAction *sqlPlus = action(QStringLiteral("LoadSQLPlus")))
        sqlPlus->setShortcut(QKeySequence());
    // The reaction ignores the widget it is given, because updateCtrlP asks QApplication for the
    // focus itself.
    watchFocus(this, [this](QWidget *) { updateCtrlP(); });
}

// All reactions share one watcher, made at the first call and owned by the window, so callers need
// no setup of their own.
void TMainForm::watchFocus(QObject *context, std::function<void(QWidget *now)> react)
{
    if (!m_focusWatch)
        m_focusWatch = new FocusWatch(this);
    m_focusWatch->add(context, std::move(react));
}

// Gives Ctrl+P to one command at a time: first finds the editor that holds the focus, then its
// parameters command, then strips the key from the other "Param" actions, and last sets both
// shortcuts to match.
void TMainForm::updateCtrlP()
{
    const QKeySequence ctrlP(Qt::CTRL | Qt::Key_P);
    TSQLForm *editor = nullptr;
    // The focus usually sits in a child of the editor, so the search climbs the parents until it
    // meets a TSQLForm. With no focus widget the loop does not run and editor stays null.
    for (QWidget *w = QApplication::focusWidget(); w && !editor; w = w->parentWidget())
        editor = qobject_cast<TSQLForm *>(w);
    // The parameters command of the main window, or of the editor itself.
    QAction *param = action(QStringLiteral("Param"));
    if (!param && editor)
        param = editor->findChild<QAction *>(QStringLiteral("Param"));
    // Editors may own a "Param" action each, and findChildren reaches them all. When the focus
    // goes from such an editor to the tree, param is null, so this loop is what takes Ctrl+P off
    // the editor's action before the options command gets it back. Actions with some other
    // shortcut keep it.
    const auto params = findChildren<QAction *>(QStringLiteral("Param"));
    for (QAction *other : params) {
        if (other != param && other->shortcut() == ctrlP)
            other->setShortcut(QKeySequence());
    }
    // Both are needed: in an editor without a parameters command, Ctrl+P still opens the options.
    const bool parameters = editor && param;
    if (param)
        param->setShortcut(parameters ? ctrlP : QKeySequence());
    if (QAction *options = action(QStringLiteral("ShowOption")))
        options->setShortcut(parameters ? QKeySequence() : ctrlP);
}

// The lexer and the store must be in place before this runs, as both are dereferenced here.
// buildOptionCommands must have run as well, because the tray menu takes its "TrayOptions" action.
void TMainForm::createCfgForm()
{
    // Made before the options window, whose hooks carry this pointer.
    m_look = new EditorLook(*m_lexer, this);
    TCfgForm::Hooks hooks;
    hooks.look = m_look;
    // The new look reaches the open pages before it is saved, so a failed save is reported but the
    // colours stay on screen. If saving the schema throws, the dark flag is left as it was and
    // still describes the schema stored earlier. The hook reads m_cfgForm, so it must not run
    // before the constructor below has returned.
    hooks.editorsChanged = [this] {
        m_look->applyTo(PageBin);
        try {
            Schemas::saveEditorSchema(*m_services.store, kCurrent, m_look->schema());
            cfg().SetBool(kCurrentDark, Appearance::isDark(m_cfgForm->appearance()));
        } catch (const AppError &e) {
            ShowErrorMsg(e.message(), e.className());
        }
    };
    const QString shipped = shippedDataFolder();
    // An unknown data folder is passed on as an empty string; joining it would give the relative
    // path "schemas", which depends on the working directory.
    hooks.schemaFolder
        = shipped.isEmpty() ? QString() : QDir(shipped).filePath(QStringLiteral("schemas"));
    // The folder is captured by value because the hook outlives this function.
    hooks.fileType = [shipped](const QString &extension, bool associate) {
        const FileTypes::Result result
            = associate ? FileTypes::associate(
                  extension,
                  QCoreApplication::applicationFilePath(),
                  QDir(shipped).filePath(QStringLiteral("desktop/vexa-dbeditor.xml")))
                        : FileTypes::removeAssociation(extension);
        return result.message;
    };
    m_cfgForm
        = new TCfgForm(cfg(), *m_services.store, interaction(), platform(), std::move(hooks), this);
    m_cfgForm->hide();
    connect(m_cfgForm, &TCfgForm::appearanceChanged, this, [this](int choice) {
        const bool dark = Appearance::isDark(choice);
        // The order matters: the program's look changes first, then the editor's schema, and
        // LoadProperties then lets the options window show the new schema. The grid colours are
        // set before refreshGrids so that the results pick up the new values.
        applyAppearance(choice);
        // The editor and grids follow the look at once; "Save" keeps the editor's colours.
        m_look->setSchema(dark ? Schemas::darkEditorSchema() : Schemas::lightEditorSchema());
        m_look->applyTo(PageBin);
        m_cfgForm->LoadProperties();
        const GridSchema grid = dark ? Schemas::darkGrid() : Schemas::lightGrid();
        cfg().SetLive(QStringLiteral("Firstrowcolor"), QString::number(grid.first));
        cfg().SetLive(QStringLiteral("Secondrowcolor"), QString::number(grid.second));
        cfg().SetLive(QStringLiteral("Selectedrowcolor"), QString::number(grid.selected));
        refreshGrids();
    });
    // Gives the look to a page when it comes to the front, which covers pages opened since the
    // look was last applied to the whole of PageBin.
    connect(PageBin, &QTabWidget::currentChanged, this, [this] {
        if (m_look)
            m_look->applyTo(PageBin->currentWidget());
    });
    // Connected before the note's handler below; Qt runs slots in the order of connection, so the
    // look is loaded before the note is docked.
    connect(this, &TMainForm::firstShown, this, &TMainForm::loadCurrentLook);
    m_shotForm = new TShotForm(menuBar(), this);
    m_shotForm->hide();
    m_fileFind = new TFileFindForm(*m_services.store, interaction(), this);
    m_fileFind->hide();
    // A found file opens in an editor of its own; only an editor holding nothing at all (no
    // file, no text, no changes) is used for it.
    m_fileFind->setOpenFile([this](const QString &file) {
        TSQLForm *editor = CanGetSQLForm() ? currentEditor() : nullptr;
        // The modified test is not redundant: text typed and then deleted leaves the editor empty
        // but modified, and such an editor is not reused.
        const bool unused = editor && editor->fileName().isEmpty() && !editor->GSQL()->isModified()
                            && editor->GSQL()->text().isEmpty();
        CreateSQLEditorFromFile(file, unused ? editor : nullptr);
    });
    m_noteForm = new TNoteForm(cfg(), this);
    m_noteForm->hide();
    // The note docks beside the connection center when the window first shows.
    connect(this, &TMainForm::firstShown, this, [this] {
        // With the center at tab 2 the note goes in at 3; with no center the -1 turns into 0 and
        // the note becomes the first tab.
        const int center = m_center ? Pane->indexOf(m_center) : -1;
        Pane->insertTab(center + 1, m_noteForm, m_noteForm->windowTitle());
    });
    if (m_tray && m_tray->contextMenu()) {
        QMenu *menu = m_tray->contextMenu();
        // For an empty menu value(0) yields null, and inserting before null appends. Otherwise the
        // options entry and a separator land above the former first entry.
        QAction *before = menu->actions().value(0);
        menu->insertAction(before, action(QStringLiteral("TrayOptions")));
        menu->insertSeparator(before);
    }
}

void TMainForm::loadCurrentLook()
{
    const int choice = m_cfgForm ? m_cfgForm->appearance() : 0;
    const bool dark = Appearance::isDark(choice);
    // The one case left alone is a choice that follows the desktop and comes out light; a dark
    // desktop still needs the dark look applied.
    if (dark || choice != Appearance::FollowDesktop)
        applyAppearance(choice);
    // The built-in schema is the fallback. If "Current" was saved under the dark look and the
    // program now starts light, the flags differ and the built-in light colours stay. A flag that
    // was never saved reads as false, that is, light.
    EditorSchema schema = dark ? Schemas::darkEditorSchema() : Schemas::lightEditorSchema();
    // "Current" is the editor's look as last saved; it was made for one look of the program.
    if (cfg().GetBool(kCurrentDark, false) == dark)
        Schemas::loadEditorSchema(*m_services.store, kCurrent, schema);
    m_look->setSchema(schema);
    m_look->applyTo(PageBin);
    // Dark row colours fill in just for keys missing from the store, so colours the user has saved
    // win. Under the light look the configured values are left untouched.
    if (dark) {
        const GridSchema grid = Schemas::darkGrid();
        const QString names[3] = {QStringLiteral("Firstrowcolor"),
                                  QStringLiteral("Secondrowcolor"),
                                  QStringLiteral("Selectedrowcolor")};
        const int values[3] = {grid.first, grid.second, grid.selected};
        for (int i = 0; i < 3; ++i) {
            if (!m_services.store->keyExists(Cfg::keyOf(names[i])))
                cfg().SetLive(names[i], QString::number(values[i]));
        }
    }
    // Comes last so that the options window shows the schema just loaded.
    if (m_cfgForm)
        m_cfgForm->LoadProperties();
}

void TMainForm::initializationFailed()
{
    if (!m_cfgForm)
        return;
    // The box is found by its object name; if that name changes, this quietly does nothing.
    if (auto *connect = m_cfgForm->findChild<QCheckBox *>(QStringLiteral("ConnectAfterStart")))
        connect->setChecked(true);
}

void TMainForm::applyAppearance(int choice)
{
    Appearance::apply(Appearance::isDark(choice));
}

// Searches the whole tree of children, so results nested inside editors are reached too.
void TMainForm::refreshGrids()
{
    const auto results = findChildren<TExForm *>();
    for (TExForm *result : results)
        result->UpdateColors();
}

void TMainForm::ShowOption()
{
    if (!m_cfgForm || m_cfgForm->isVisible())
        return;
    // A negative page means none has been chosen yet. OpenOpt sets its page beforehand, so this
    // default does not override it.
    if (m_cfgForm->currentPage() < 0)
        m_cfgForm->SetIndex(1);
    QWidget *page = PageBin->currentWidget();
    // The result of the dialog is not looked at, so the steps below run however it was closed.
    interaction().execDialog(*m_cfgForm);
    const auto results = findChildren<TExForm *>();
    for (TExForm *result : results)
        result->applyRefreshRate();
    refreshGrids();
    updateVcsCommands();
    // Returns to the tab that was current before the dialog, provided it is still in PageBin.
    if (page && PageBin->indexOf(page) >= 0)
        PageBin->setCurrentWidget(page);
}

void TMainForm::OpenOpt(int index)
{
    // Tested here as well as in ShowOption, so that a command cannot switch the page of an options
    // window that is already open.
    if (!m_cfgForm || m_cfgForm->isVisible())
        return;
    m_cfgForm->SetIndex(index);
    ShowOption();
}
