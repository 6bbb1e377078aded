// The main window's version-control menu, its output panel and "Open from version control".
#include "frame/MainForm.h"
#include "sql/Notify.h"
#include "sql/SqlForm.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "vcs/SVNForm.h"
#include "vcs/VcsPanel.h"
#include "vcs/VersionControl.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <Qsci/qsciscintilla.h>

namespace {
// Class name passed to ShowErrorMsg for failures found here. An AppError brings its own class name
// instead.
const QString kVcsErrorClass = QStringLiteral("EVersionControlError");

// The commands that share SVNCommandExecute: action name, caption, tag, shortcut, icon.
struct VcsEntry
{
    // Key of the action. kVcsMenu and the status tips in buildVcsCommands find the action by this
    // exact text, so a rename has to be made in all of them.
    const char *name;
    const char *caption;
    // Passed to SVNCommandExecute, which selects the command by it and also tests it by range.
    int tag;
    // An empty initializer means that the command gets no shortcut.
    QKeyCombination key;
    QStyle::StandardPixmap icon;
};
// Tags follow their meaning in SVNCommandExecute, not the row order. Tags 7 to 11 run without a
// script; those below 7 and from 12 up save the current script and need its file. A new row
// therefore needs a tag on the right side of these limits and a case in the switch, or it ends up
// as a custom command like -1.
const VcsEntry kVcsEntries[] = {
    {"SVNLog", "Log", 0, {}, QStyle::SP_FileDialogDetailedView},
    {"SVNCheckModification", "Check modification", 1, {}, QStyle::SP_FileDialogContentsView},
    {"SVNAdd", "Add", 2, Qt::CTRL | Qt::SHIFT | Qt::Key_A, QStyle::SP_FileDialogNewFolder},
    {"SVNUpdateRevision", "Update revision", 3, {}, QStyle::SP_BrowserReload},
    {"SVNCommit", "Commit", 4, Qt::Key_F9, QStyle::SP_DialogApplyButton},
    {"SVNDiff", "Diff", 5, {}, QStyle::SP_FileDialogListView},
    {"SVNRevert", "Revert", 6, {}, QStyle::SP_DialogResetButton},
    {"SVNRepositoryBrowser", "Repository browser", 7, {}, QStyle::SP_DriveNetIcon},
    {"SVNSetting", "Setting", 8, {}, QStyle::SP_FileDialogInfoView},
    {"SVNAbout", "About", 9, {}, QStyle::SP_MessageBoxInformation},
    {"SVNCheckout", "Checkout", 10, {}, QStyle::SP_ArrowDown},
    {"SVNInit", "Init", 11, Qt::CTRL | Qt::SHIFT | Qt::Key_I, QStyle::SP_FileDialogNewFolder},
    {"SVNCustomCommand", "Custom command", -1, {}, QStyle::SP_CommandLink},
    {"SVNAddFolder", "Add all files of the folder", 12, {}, QStyle::SP_FileDialogNewFolder},
    {"SVNCommitFolder", "Commit the whole folder", 13, {}, QStyle::SP_DialogApplyButton},
};

// The menu below "Choose version control", by action name; empty for a separator.
const char *const kVcsMenu[] = {
    "SVNInit",
    "SVNCheckout",
    "",
    "SVNLog",
    "SVNCheckModification",
    "SVNAdd",
    "SVNUpdateRevision",
    "SVNCommit",
    "SVNAddFolder",
    "SVNCommitFolder",
    "SVNDiff",
    "SVNRevert",
    "",
    "SVNCustomCommand",
    "",
    "SVNRepositoryBrowser",
    "SVNSetting",
    "SVNAbout",
    "",
    "OpenSaveDirectory",
};

// Values other than 0 and 1 are all described as GIT, so 2 and an out-of-range setting read the
// same.
QString systemDescription(int system)
{
    return system == 0   ? QStringLiteral("SVN")
           : system == 1 ? QStringLiteral("Mercurial")
                         : QStringLiteral("GIT");
}

// What a file holds, to tell whether a command changed it; empty for a file that is gone.
QByteArray fingerprint(const QString &path)
{
    QFile f(path);
    // A file that exists but cannot be opened gives the same empty result as a missing one;
    // vcsCommandEnded then leaves the editor's text alone.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    // The 32 raw digest bytes are followed by the size in decimal. An empty file thus gives 33
    // bytes, ending in "0", and cannot be mistaken for a missing file, which gives none.
    return hash.result() + QByteArray::number(f.size());
}
} // namespace

// Creates the actions first, since the tips, the menu and updateVcsCommands look them up by name.
// The View, File and Help menus are searched for by object name, so they must already exist for
// the entries to land in them.
void TMainForm::buildVcsCommands()
{
    QStyle *s = style();
    for (const VcsEntry &entry : kVcsEntries) {
        QAction *a
            = makeAction(QString::fromLatin1(entry.name), QString::fromLatin1(entry.caption));
        a->setProperty("tag", entry.tag);
        a->setIcon(s->standardIcon(entry.icon));
        if (entry.key != QKeyCombination())
            a->setShortcut(QKeySequence(entry.key));
        // The tag is copied into the handler, so each action keeps its own number.
        connect(a, &QAction::triggered, this, [this, tag = entry.tag] { SVNCommandExecute(tag); });
    }
    // Add and Commit act on the current script's file; the folder-wide forms say so.
    const std::pair<const char *, const char *> tips[] = {
        {"SVNAdd", "Add the current script's file"},
        {"SVNCommit", "Commit the current script's file"},
        {"SVNAddFolder", "Add every file of the current script's folder"},
        {"SVNCommitFolder", "Commit every change in the current script's folder"},
    };
    // The looked-up action is used without a null test, so each name in tips must also stand in
    // kVcsEntries.
    for (const auto &[name, tip] : tips)
        action(QString::fromLatin1(name))->setStatusTip(QString::fromLatin1(tip));
    QAction *configure = makeAction(QStringLiteral("SVNConfigure"),
                                    QStringLiteral("Choose version control"),
                                    QStringLiteral("Choose the version-control system"));
    configure->setIcon(s->standardIcon(QStyle::SP_ComputerIcon));
    connect(configure, &QAction::triggered, this, &TMainForm::SVNConfigureExecute);
    QAction *saveDir = makeAction(QStringLiteral("OpenSaveDirectory"),
                                  QStringLiteral("Open save directory"),
                                  QStringLiteral("Open the folder of the current script"));
    saveDir->setIcon(s->standardIcon(QStyle::SP_DirOpenIcon));
    connect(saveDir, &QAction::triggered, this, &TMainForm::OpenSaveDirectory);
    QAction *openFrom
        = makeAction(QStringLiteral("OpenfromSVN"),
                     QStringLiteral("Open from version control"),
                     QStringLiteral("Check out a repository and open a script of it"));
    openFrom->setIcon(s->standardIcon(QStyle::SP_DriveNetIcon));
    connect(openFrom, &QAction::triggered, this, &TMainForm::OpenfromSVN);

    auto *menu = new QMenu(QStringLiteral("Vers&ion Control"), menuBar());
    menu->setObjectName(QStringLiteral("mnuVersionControl"));
    menu->addAction(configure);
    menu->addSeparator();
    for (const char *name : kVcsMenu) {
        // Tests the first character: an empty name has only its terminator and becomes a
        // separator.
        if (*name)
            menu->addAction(action(QString::fromLatin1(name)));
        else
            menu->addSeparator();
    }
    QMenu *help = menuBar()->findChild<QMenu *>(QStringLiteral("mnuHelp"));
    // The menu goes in front of Help. With no Help menu the null action makes Qt append it at the
    // end.
    menuBar()->insertMenu(help ? help->menuAction() : nullptr, menu);
    // The setting is read again at each opening, so the menu shows the system chosen at that
    // moment.
    connect(menu, &QMenu::aboutToShow, this, &TMainForm::updateVcsCommands);

    if (QMenu *file = menuBar()->findChild<QMenu *>(QStringLiteral("mnuFile"))) {
        // After the recent files.
        QAction *after = nullptr;
        const auto actions = file->actions();
        // Stops one short of the end so that i + 1 stays a valid index. With five entries and the
        // recent files at index 2, the new entry goes in before index 3. If the recent files come
        // last or are missing, after stays null and the entry is appended.
        for (qsizetype i = 0; i + 1 < actions.size(); ++i) {
            if (actions.at(i)->menu()
                && actions.at(i)->menu()->objectName() == QLatin1String("mnuRecentFiles"))
                after = actions.at(i + 1);
        }
        file->insertAction(after, openFrom);
    }

    // The client's output, below the document area.
    m_vcsPanel = new TVcsPanel(this);
    m_vcsDock = new QDockWidget(QStringLiteral("Version control"), this);
    // QMainWindow identifies a dock by its object name when it saves and restores its layout.
    m_vcsDock->setObjectName(QStringLiteral("VcsDock"));
    m_vcsDock->setWidget(m_vcsPanel);
    addDockWidget(Qt::BottomDockWidgetArea, m_vcsDock);
    m_vcsDock->hide();
    if (QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView")))
        view->addAction(m_vcsDock->toggleViewAction());
    // A repository server is shown in the browser once it says it listens.
    connect(m_vcsPanel->process(), &VcsProcess::output, this, [this](const QString &text, bool) {
        // The address belongs to the command being run. m_vcsBrowsed lets it open once per run,
        // however often the text turns up in the output; runVcsCommand clears the flag before each
        // start.
        const QUrl address = m_vcsPanel->process()->command().browseWhenStarted;
        if (address.isValid() && !m_vcsBrowsed && text.contains(QLatin1String("listening at"))) {
            m_vcsBrowsed = true;
            platform().openUrl(address);
        }
    });
    connect(m_vcsPanel, &TVcsPanel::finished, this, &TMainForm::vcsCommandEnded);
    // Sets the caption and the state of Init now, because the shortcut of Init works without the
    // menu ever being opened.
    updateVcsCommands();
}

// Brings the two actions that depend on the chosen system in line with the setting, which counts
// as 0 when absent. For 0 the caption reads "Choose version control : SVN".
void TMainForm::updateVcsCommands()
{
    const int system = cfg().GetInt(VcsSettings::kSystem, 0);
    if (QAction *a = action(QStringLiteral("SVNConfigure")))
        a->setText(QStringLiteral("Choose version control : ") + systemDescription(system));
    // Init is disabled for system 0, and a disabled action does not answer its shortcut either.
    if (QAction *a = action(QStringLiteral("SVNInit")))
        a->setEnabled(system != 0);
}

void TMainForm::SVNConfigureExecute()
{
    // The options' version-control page; showing the options refreshes the commands.
    OpenOpt(10);
}

// Creates the checkout window on first use and keeps it as a child of the main window.
TSVNForm *TMainForm::svnForm()
{
    if (!m_svnForm) {
        m_svnForm = new TSVNForm(cfg(), *m_services.store, interaction(), this);
        m_svnForm->setOpenFile([this](const QString &file) {
            // The error is shown here, so an AppError from opening a script does not travel back
            // into the window that made the call.
            try {
                CreateSQLEditorFromFile(file);
            } catch (const AppError &e) {
                ShowErrorMsg(e.message(), e.className());
            }
        });
        m_svnForm->setLoadedFolder([this](const QString &folder) { m_openScriptFolder = folder; });
    }
    return m_svnForm;
}

// Serves the File menu entry and also commands of kind AskRepository, which runVcsCommand sends
// here.
void TMainForm::OpenfromSVN()
{
    TSVNForm *form = svnForm();
    if (form->isVisible())
        return;
    interaction().execDialog(*form);
}

void TMainForm::OpenSaveDirectory()
{
    // A script that has no file yet has no folder to open, so the command ends silently.
    TSQLForm *editor = currentEditor();
    if (!editor || editor->fileName().isEmpty())
        return;
    platform().openFolder(QFileInfo(editor->fileName()).absolutePath());
}

// Turns a tag into a command in fixed steps: save the script, check that there is a file, check
// that the client is idle, then build the command and pass it to runVcsCommand. A failed step or a
// cancelled question returns before anything is started.
void TMainForm::SVNCommandExecute(int tag)
{
    QString file;
    if (TSQLForm *editor = currentEditor()) {
        // The file on disk matches the editor before the client reads it.
        if (tag < 7 || tag >= 12) {
            try {
                editor->Save();
            } catch (const AppError &e) {
                ShowErrorMsg(e.message(), e.className());
                return;
            }
            if (editor->GSQL()->isModified())
                return; // the user kept the text unsaved
        }
        file = editor->fileName();
    }
    // The same ranges as for saving: these commands need a file, and without an editor file is
    // still empty. Tags 7 to 11 go on with an empty path.
    if (file.isEmpty() && (tag <= 6 || tag >= 12))
        return;
    // The panel has one client process, so a second command is refused. Testing this before the
    // switch spares the user a comment or a confirmation that would lead nowhere.
    if (m_vcsPanel->running()) {
        interaction().warning(
            QStringLiteral("A version-control command is still running. Stop it first."));
        return;
    }
    const int system = cfg().GetInt(VcsSettings::kSystem, 0);
    try {
        // The object is made anew for each command, so a changed setting applies from the next
        // command on.
        const auto vc = makeVersionControl(system, vcsFolderOf(file), cfg());
        VcsCommand command;
        switch (tag) {
        case 0:
            command = vc->Log();
            break;
        case 1:
            command = vc->Status();
            break;
        case 2:
            command = vc->Add(file);
            break;
        // Without a file argument the command covers the whole folder; tag 13 does the same for
        // Commit.
        case 12:
            command = vc->Add();
            break;
        case 3:
            command = vc->Update();
            break;
        case 4:
        case 13: {
            // The command-line clients of every system need the comment given to them.
            const auto comment = interaction().inputText(QStringLiteral("Enter a comment string"),
                                                         QStringLiteral("Example : SQL query"),
                                                         QString());
            // Only a missing answer cancels. A comment that was entered but left empty is passed
            // on.
            if (!comment)
                return;
            command = tag == 4 ? vc->Commit(*comment, file) : vc->Commit(*comment);
            break;
        }
        case 5:
            command = vc->Diff(file);
            break;
        case 6:
            // The editor was saved above, so edits that were unsaved a moment ago are in the file
            // by now and are given up as well.
            if (!interaction().confirm(QStringLiteral("Confirm"),
                                       QStringLiteral("Revert \"%1\"? Its changes since the last "
                                                      "commit are given up.")
                                           .arg(QFileInfo(file).fileName()),
                                       true))
                return;
            command = vc->Revert(file);
            break;
        case 7:
            command = vc->RepoBrowser();
            break;
        case 8:
            command = vc->Setting();
            break;
        case 9:
            command = vc->About();
            break;
        case 10:
            command = vc->Checkout();
            break;
        case 11:
            command = vc->Init();
            break;
        // Reached by tag -1, and by a tag that has no case of its own.
        default: {
            const auto typed = interaction().inputText(
                QStringLiteral("Custom command"), QStringLiteral("Enter a command:"), QString());
            if (!typed)
                return;
            command = vc->CustomCommand(*typed);
            break;
        }
        }
        // Stays inside the try block, so an AppError raised while starting is shown like one
        // raised while building the command.
        runVcsCommand(command);
    } catch (const AppError &e) {
        ShowErrorMsg(e.message(), e.className());
    }
}

// Only commands of kind Run reach the client. AskRepository opens the checkout window and OpenFile
// opens a settings file; both return before the watch list or the panel is touched.
void TMainForm::runVcsCommand(const VcsCommand &command)
{
    switch (command.kind) {
    case VcsCommand::Kind::AskRepository:
        OpenfromSVN();
        return;
    case VcsCommand::Kind::OpenFile:
        // Tested first so that a missing file and a file without a program to open it get
        // different messages.
        if (!QFileInfo(command.file).isFile()) {
            ShowErrorMsg(
                QStringLiteral("The settings file \"%1\" does not exist.").arg(command.file),
                kVcsErrorClass);
            return;
        }
        if (!platform().openUrl(QUrl::fromLocalFile(command.file)))
            ShowErrorMsg(QStringLiteral("No program opens \"%1\".").arg(command.file),
                         kVcsErrorClass);
        return;
    case VcsCommand::Kind::Run:
        break;
    }
    // Editors' files the client may rewrite: their notifiers rest while it runs, and what
    // changed is reloaded when it has ended.
    m_vcsWatched.clear();
    // A command that changes no files leaves the list empty, so the notifiers stay on and
    // vcsCommandEnded has nothing to compare.
    if (command.changesFiles) {
        for (int i = 0; i < PageBin->count(); ++i) {
            auto *editor = qobject_cast<TSQLForm *>(PageBin->widget(i));
            if (!editor || editor->fileName().isEmpty())
                continue;
            editor->PNotify()->setActive(false);
            // The fingerprint is taken before the client starts, as the state to compare with
            // afterwards. The file name is kept beside it to notice an editor that has moved to
            // another file in the meantime.
            m_vcsWatched.push_back({editor, editor->fileName(), fingerprint(editor->fileName())});
        }
    }
    m_vcsBrowsed = false;
    m_vcsDock->show();
    m_vcsDock->raise();
    SetStatus(QStringLiteral(" ") + command.displayText());
    // Comes last because output and the end of the run are handled by signals that rely on the
    // watch list and m_vcsBrowsed being ready.
    m_vcsPanel->run(command);
}

// Completes what runVcsCommand began: it goes through the watched editors, reloads those whose
// file changed, and then reports the outcome in the status line.
void TMainForm::vcsCommandEnded(const VcsCommand &command, const VcsProcess::Outcome &outcome)
{
    // The list is moved out of the member before the loop. The reload question waits for the user,
    // and a command started meanwhile refills the member without disturbing this walk.
    const auto watched = std::exchange(m_vcsWatched, {});
    for (const VcsWatchedFile &w : watched) {
        TSQLForm *editor = w.editor;
        // A null editor, or one that now shows another file, is skipped, since the fingerprint
        // says nothing about it.
        if (!editor || editor->fileName() != w.file)
            continue;
        try {
            const QByteArray now = fingerprint(w.file);
            // Contents are compared, not times: a client that writes the same bytes again causes
            // no reload. A file that is gone or unreadable gives an empty fingerprint and leaves
            // the editor's text in place.
            if (!now.isEmpty() && now != w.fingerprint) {
                // Unsaved edits are replaced only when the user says so.
                if (!editor->GSQL()->isModified()
                    || interaction().confirm(QStringLiteral("Confirm"),
                                             QStringLiteral("File is changed! Reload?")))
                    editor->ReloadFile();
            }
            // Called for unchanged files and after a refused reload too, because the notifier was
            // switched off for each editor in the list.
            editor->NotifyUpdate(w.file);
        } catch (const AppError &e) {
            // Caught inside the loop, so trouble with one file does not keep the remaining editors
            // from being handled.
            ShowErrorMsg(e.message(), e.className());
        }
        editor->UpdateSQLEditorCaption();
    }
    if (outcome.ok()) {
        SetStatus(QStringLiteral(" ") + command.displayText() + QStringLiteral(" : done"));
        return;
    }
    SetStatus(QStringLiteral(" ") + command.displayText() + QStringLiteral(" : failed"));
    // A stopped run reads "failed" in the status line but raises no error message.
    if (!outcome.stopped)
        ShowErrorMsg(VcsProcess::failureText(command, outcome), kVcsErrorClass);
}
