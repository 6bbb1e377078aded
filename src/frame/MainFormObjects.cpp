// The main window's object commands and external tools: the create dialogs, drop, ALTER and
// SELECT statements for the objects selected in the tree, "View source", the object pop-up
// menus, SQL*Plus and the other external programs, help and the maker's pages, the update
// check, the about box, "Stay on top" and "Terminate".
#include "commands/CfgForm.h"
#include "connections/DbQuery.h"
#include "frame/Application.h"
#include "frame/Download.h"
#include "frame/HelpForm.h"
#include "frame/MainForm.h"
#include "frame/ObjectCommands.h"
#include "sql/SqlForm.h"
#include "support/AtomicFile.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "support/ShippedFiles.h"
#include "tables/CodeForms.h"
#include "tables/GrantForm.h"
#include "tables/ObjectForms.h"
#include "tables/UserForms.h"
#include "tree/ConnectionCenter.h"
#include "tree/InfoForm.h"
#include "tree/ObjectTree.h"
#include "tree/TreeConfForm.h"

#include "support/TrustedFiles.h"
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

namespace {

// The project publishes no site yet: an address that never resolves, so that an update check
// fails openly instead of reading some other page. Set "HomePage" (or the single pages).
const QString kDefaultHomePage = QStringLiteral("https://dbeditor.invalid/");

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

// Why a program could not be started, as a number: 0 for no program at all, 2 when no such
// program is found, 5 when it is there but could not be started.
int launchFailureCode(const QString &program)
{
    // The number ends up in launchTool's error text. A program given with a slash is checked as a
    // file, a bare name is searched for on the PATH: a bare name found there gives 5, since then
    // it was the start that failed, and a path to a file that does not exist gives 2.
    if (program.isEmpty())
        return 0;
    const QFileInfo direct(program);
    if (program.contains(QLatin1Char('/')) ? direct.exists()
                                           : !QStandardPaths::findExecutable(program).isEmpty())
        return 5;
    return 2;
}

// Turns a FileError into a false result, so callers can report it in their own way. The error text
// is written on failure only; on success the caller's string keeps its old value.
bool writePrivateFile(const QString &path, const QByteArray &data, QString &error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        writeFileAtomically(path, data, FileAccess::OwnerOnly);
        return true;
    } catch (const FileError &e) {
        error = e.message();
        return false;
    }
}

} // namespace

// A value configured for the setting wins; otherwise the page name is glued to the home page. The
// two are joined as they are, so a configured home page has to end in a slash: "base/" gives
// "base/news.htm", while "base" would give "basenews.htm". A setting that the table does not list
// falls back to the home page itself.
QString TMainForm::webAddress(const QString &setting) const
{
    const QString home = cfg().GetString(QStringLiteral("HomePage"), kDefaultHomePage);
    if (setting == QLatin1String("HomePage"))
        return home;
    static const QHash<QString, QString> pages = {
        {QStringLiteral("WhatsNewPage"), QStringLiteral("news.htm")},
        {QStringLiteral("PluginsPage"), QStringLiteral("download.htm")},
        {QStringLiteral("SupportPage"), QStringLiteral("support.htm")},
        {QStringLiteral("VersionFile"), QStringLiteral("version.txt")},
    };
    return cfg().GetString(setting, home + pages.value(setting));
}

// Searched for once and then remembered, an empty answer included, so a data folder that appears
// while the program runs is not noticed until the next start.
QString TMainForm::shippedDataFolder() const
{
    if (!m_shippedDir)
        m_shippedDir = ShippedFiles::locateDataFolder(GetAppDir());
    return *m_shippedDir;
}

// Gives a path without testing that the file is there; callers check that with QFileInfo::exists,
// for which the empty result also counts as missing.
QString TMainForm::helpFile() const
{
    const QString shipped = shippedDataFolder();
    if (shipped.isEmpty())
        return QString();
    return QDir(shipped).filePath(QStringLiteral("help/index.html"));
}

// Plain joining: runtimeDir has to end in a separator.
QString TMainForm::sqlPlusLoginFile() const
{
    return m_services.paths.runtimeDir + QStringLiteral("sqlplus-login.sql");
}

// Null for a kind that buildObjectMenus made no menu for.
QMenu *TMainForm::objectMenu(ElementKind kind) const
{
    return m_objectMenus.value(int(kind));
}

// Makes the actions and ends with buildObjectMenus, which finds them by name. The handlers reach
// the dialogs through this at the moment they run, so createObjectDialogs may be called later than
// this method, but must have run before the first command is used.
void TMainForm::buildObjectCommands()
{
    auto make = [this](const char *name, const char *caption, QKeySequence shortcut = {}) {
        QAction *a = makeAction(QString::fromLatin1(name), QString::fromLatin1(caption));
        if (!shortcut.isEmpty())
            a->setShortcut(shortcut);
        return a;
    };
    // Returns the action it was given, so a caller can keep it for further settings, as is done
    // for the help command.
    auto on = [this](QAction *a, auto handler) {
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

    // Create object.
    on(make("NewUser", "Create user", keys(ctrlAlt | Qt::Key_5)),
       [this] { execObjectDialog(*m_uForm); });
    on(make("CreateTS", "Create tablespace", keys(alt | Qt::Key_5)),
       [this] { execObjectDialog(*m_spaceForm); });
    on(make("NewSQ", "Create sequence", keys(alt | Qt::Key_2)),
       [this] { execObjectDialog(*m_sqForm); });
    on(make("CreateTr", "Create trigger", keys(alt | Qt::Key_6)),
       [this] { execObjectDialog(*m_trigForm); });
    const struct
    {
        const char *name;
        const char *caption;
        QKeyCombination shortcut;
        int kind; // position in the stored-program dialog's kind list
    } programs[] = {
        {"NewProc", "Create procedure", alt | Qt::Key_1, 0},
        {"CreFunction", "Create function", alt | Qt::Key_8, 1},
        {"CreateView", "Create view", alt | Qt::Key_4, 2},
        {"CreatePack", "Create package", ctrlAlt | Qt::Key_3, 3},
        {"CreatePackBody", "Create package body", ctrlAlt | Qt::Key_4, 4},
    };
    for (const auto &p : programs) {
        // Copied out of the entry because the array is local: it is gone by the time the command
        // runs.
        const int kind = p.kind;
        on(make(p.name, p.caption, keys(p.shortcut)), [this, kind] { CreatePackExecute(kind); });
    }
    on(make("CreType", "Create type", keys(alt | Qt::Key_7)),
       [this] { execObjectDialog(*m_typeForm); });
    on(make("CreSchema", "Create schema", keys(alt | Qt::Key_9)),
       [this] { execObjectDialog(*m_schemaForm); });
    on(make("CreateIndex", "Create index", keys(ctrlAlt | Qt::Key_1)),
       [this] { execObjectDialog(*m_indexForm); });
    on(make("CreateSyn", "Create synonym", keys(ctrlAlt | Qt::Key_2)),
       [this] { execObjectDialog(*m_synForm); });
    on(make("RoleCreate", "Create role", keys(alt | Qt::Key_0)),
       [this] { execObjectDialog(*m_roleForm); });
    // Grant and revoke share one dialog object. The mode has to be set on every run, since the
    // dialog still holds the one from the last use.
    on(make("GrantRole", "Grant"), [this] {
        m_grantForm->mode = 1;
        execObjectDialog(*m_grantForm);
    });
    on(make("RevokeRole", "Revoke"), [this] {
        m_grantForm->mode = 2;
        execObjectDialog(*m_grantForm);
    });
    on(make("ChangePassword", "Change password"), [this] {
        // The user is the selected node when that lies below the Users category; on any other
        // selection treeTarget falls back to the name that GetName gives.
        const QString name = treeTarget(QStringLiteral("Users")).name;
        m_pwdForm->setWindowTitle(TPwdForm::captionFor(name));
        m_pwdForm->setUserName(name);
        execObjectDialog(*m_pwdForm);
    });

    // Statements for the object of the node the command was started from, with names quoted
    // for its database, in an editor bound to its profile.
    const auto driver = [this](const QString &profile) -> const QSqlDriver * {
        // Runs when a command is triggered, not while the menus are built. For a profile other
        // than the center's, profileConnection opens a connection of its own and reports a failure
        // itself; the result is then a null driver and the statement is still built and shown.
        DbConnection *connection = profileConnection(profile);
        return connection && connection->isOpen() ? connection->database().driver() : nullptr;
    };
    for (const ObjectCommands::DropSpec &d : ObjectCommands::drops()) {
        // The specification is captured by value, so the handler does not depend on the loop
        // variable. The target is worked out on each run from the node that is current then. The
        // statement goes to SQLUpdate together with the target's profile.
        on(make(d.action, d.caption), [this, d, driver] {
            const TreeTarget target = treeTarget(QString::fromLatin1(d.category));
            SQLUpdate(ObjectCommands::dropStatement(QString::fromLatin1(d.kindWord),
                                                    target.name,
                                                    QString::fromLatin1(d.clause),
                                                    driver(target.profile)),
                      target.profile);
        });
    }
    for (const ObjectCommands::AlterSpec &s : ObjectCommands::alters()) {
        // Works like the drop commands, except that the whole specification goes to the statement
        // builder.
        on(make(s.action, s.caption), [this, s, driver] {
            const TreeTarget target = treeTarget(QString::fromLatin1(s.category));
            SQLUpdate(ObjectCommands::alterStatement(s, target.name, driver(target.profile)),
                      target.profile);
        });
    }
    on(make("DropTable", "Drop table"), [this, driver] {
        const TreeTarget target = treeTarget(QStringLiteral("Tables"));
        SQLUpdate(ObjectCommands::dropTableStatement(target.name, driver(target.profile)),
                  target.profile);
    });
    on(make("DropType", "Drop type"), [this, driver] {
        // Read before the prompt, so the statement goes to the profile that was selected when the
        // command was started. The type's name is asked for instead of being taken from a node;
        // cancelling leaves the result without a value and nothing is opened.
        const QString profile = treeProfile();
        const auto name = interaction().inputText(
            QStringLiteral("Drop type"), QStringLiteral("Enter type name"), QString());
        if (name)
            SQLUpdate(ObjectCommands::dropTypeStatement(*name, driver(profile)), profile);
    });
    on(make("DropSchema", "Drop schema"), [this, driver] {
        const QString profile = treeProfile();
        const auto name = interaction().inputText(
            QStringLiteral("Drop schema"), QStringLiteral("Enter schema name"), QString());
        // Tests whether the prompt was answered, as for the type above.
        if (name)
            SQLUpdate(
                ObjectCommands::dropStatement(QStringLiteral("SCHEMA"), *name, {}, driver(profile)),
                profile);
    });
    on(make("Compile", "Compile"), [this] { Compile(); });
    on(make("ViewSource", "View source"), [this] { ViewSource(QStringLiteral("Views")); });
    on(make("ViewSourceProc", "View source"), [this] { ViewSource(QStringLiteral("Procedures")); });

    // External tools.
    QAction *sqlPlus = on(make("LoadSQLPlus", "Open SQL* PLUS", keys(Qt::CTRL | Qt::Key_P)),
                          [this] { LoadSQLPlus(0); });
    sqlPlus->setData(0);
    on(make("GLOBALEXECSQL", "Execute in SQL * PLUS", keys(ctrlShift | Qt::Key_F5)),
       [this] { GLOBALEXECSQL(); });
    on(make("CmdPrompt", "Command prompt", keys(ctrlShift | Qt::Key_C)), [this] {
        launchTool(
            cfg().GetString(QStringLiteral("CommandPrompt"), QStringLiteral("x-terminal-emulator")),
            {});
    });
    // Ctrl+O is the connection center's "Connect"; the configurator has a key of its own.
    on(make("LOADODBC", "ODBC configurator", keys(ctrlShift | Qt::Key_O)),
       [this] { LoadSQLPlus(4); });
    // Ctrl+Shift+S is "Save as".
    on(make("Services", "Services", keys(ctrlShift | Qt::AltModifier | Qt::Key_S)),
       [this] { LoadSQLPlus(5); });
    on(make("ToolSearchProvider", "Search provider on web"), [this] {
        platform().openUrl(QUrl(cfg().GetString(QStringLiteral("SearchProviderPage"),
                                                QStringLiteral("https://duckduckgo.com/"))));
    });

    // Help.
    QAction *help = on(make("DBHelp", "Database Editor help", QKeySequence(Qt::Key_F1)), [this] {
        // Looked up and tested again at run time, because the file may have gone since the action
        // was last enabled.
        const QString file = helpFile();
        if (file.isEmpty() || !QFileInfo::exists(file))
            return;
        // Without a browser the manual shows in the program's own help window.
        if (!platform().openUrl(QUrl::fromLocalFile(file)))
            THelpForm::showIn(*this, file);
    });
    // A first setting only; buildObjectMenus repeats the test each time the Help menu opens. A
    // disabled action also ignores its shortcut, so without the manual F1 does nothing.
    help->setEnabled(QFileInfo::exists(helpFile()));
    on(make("WebSite", "Database Editor's home page"), [this] { WebSite(); });
    on(make("WhatNew", "What's new ..."),
       [this] { platform().openUrl(QUrl(webAddress(QStringLiteral("WhatsNewPage")))); });
    on(make("GetPlugins", "Get more plugins..."),
       [this] { platform().openUrl(QUrl(webAddress(QStringLiteral("PluginsPage")))); });
    on(make("Support", "Submit a bug"),
       [this] { platform().openUrl(QUrl(webAddress(QStringLiteral("SupportPage")))); });
    on(make("TellAFrend", "Tell a friend"), [this] {
        const QUrl mail = ObjectCommands::tellAFriendUrl(
            cfg().GetString(QStringLiteral("FriendAddress"), QStringLiteral("friend@example.org")),
            webAddress(QStringLiteral("HomePage")));
        if (!platform().openUrl(mail))
            ShowErrorMsg(QStringLiteral("Send message failed ! Code : 0"),
                         QStringLiteral("Exception"));
    });
    on(make("CheckUpdate", "Check for Update"), [this] { CheckUpdate(); });
    on(make("ABOUT", "About Database Editor ..."), [this] { About(); });

    QAction *onTop = make("StayOnTop", "Stay on top");
    onTop->setCheckable(true);
    connect(onTop, &QAction::toggled, this, [this](bool on) {
        // Changing a window flag makes Qt hide the window, so it has to be shown again. The old
        // state is taken first, to keep a window that was hidden from popping up.
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (visible)
            show();
    });
    on(make("Terminate", "Terminate", keys(ctrlShift | Qt::AltModifier | Qt::Key_X)),
       [this] { Terminate(); });

    // Must stay last: the menus skip names that have no action yet.
    buildObjectMenus();
}

// Call it after buildObjectCommands, since it fetches two of the actions made there. The button
// belongs to the bar and the menu to the button, so both go with the editor, while the actions are
// shared by all editors and stay. An editor without an "EditorTools" bar is left as it is.
void TMainForm::addSqlPlusMenu(TSQLForm &editor)
{
    auto *bar = editor.findChild<QToolBar *>(QStringLiteral("EditorTools"));
    if (!bar)
        return;
    auto *button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("DDown"));
    button->setText(QStringLiteral("SQL*Plus"));
    button->setToolTip(QStringLiteral("SQL*Plus"));
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    menu->addAction(action(QStringLiteral("LoadSQLPlus")));
    menu->addAction(action(QStringLiteral("GLOBALEXECSQL")));
    button->setMenu(menu);
    bar->addWidget(button);
}

// Finds the main menus by object name, so the menu bar has to be built first. It fills those
// menus, then makes one pop-up per object kind, which objectMenu hands out.
void TMainForm::buildObjectMenus()
{
    auto add = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            // A null pointer in a name list stands for a separator.
            if (!name) {
                menu->addSeparator();
                continue;
            }
            // A name without an action is left out silently, so a misspelled entry shows up as a
            // missing menu item and not as an error.
            if (QAction *a = action(QString::fromLatin1(name)))
                menu->addAction(a);
        }
    };
    // Pop-up items that stand for nothing yet: shown, doing nothing.
    auto inert = [](QMenu *menu, const char *caption) {
        menu->addAction(QString::fromLatin1(caption));
    };
    // Adds an item that is always disabled.
    auto filter = [](QMenu *menu) {
        QAction *a = menu->addAction(QStringLiteral("Show SQL Filter"));
        a->setEnabled(false);
    };

    QMenu *file = menuBar()->findChild<QMenu *>(QStringLiteral("mnuFile"));
    QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView"));
    QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("mnuTools"));
    if (file)
        add(file, {nullptr, "Terminate"});
    if (view)
        add(view, {nullptr, "StayOnTop"});
    if (tools) {
        tools->addSeparator();
        QMenu *create = tools->addMenu(QStringLiteral("Create object"));
        create->setObjectName(QStringLiteral("mnuCreateObject"));
        add(create,
            {"NewUser",
             "CreateTS",
             "NewSQ",
             "CreateTr",
             "NewProc",
             "CreFunction",
             "CreateView",
             "CreatePack",
             "CreatePackBody",
             "CreType",
             "CreSchema",
             "CreateIndex",
             "CreateSyn",
             "RoleCreate"});
        QMenu *grant = tools->addMenu(QStringLiteral("Grant and revoke"));
        grant->setObjectName(QStringLiteral("mnuGrant"));
        add(grant, {"GrantRole", "RevokeRole"});
        add(tools,
            {nullptr,
             "LoadSQLPlus",
             "GLOBALEXECSQL",
             "CmdPrompt",
             "LOADODBC",
             "Services",
             "ToolSearchProvider"});
    }
    QMenu *help = menuBar()->findChild<QMenu *>(QStringLiteral("mnuHelp"));
    add(help,
        {"DBHelp",
         nullptr,
         "WebSite",
         "WhatNew",
         "GetPlugins",
         "Support",
         "TellAFrend",
         nullptr,
         "CheckUpdate",
         "ABOUT"});
    // Catches a manual that was added or removed since the start. Only the file is tested afresh;
    // the folder it is expected in stays the one remembered by shippedDataFolder.
    connect(help, &QMenu::aboutToShow, this, [this] {
        action(QStringLiteral("DBHelp"))->setEnabled(QFileInfo::exists(helpFile()));
    });

    // While a node's menu is open its commands act on that node's profile; the menu hides
    // before the chosen command runs, so the profile is forgotten only afterwards.
    auto menuFor = [this](ElementKind kind, const char *name) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        m_objectMenus.insert(int(kind), menu);
        // Remembers the profile of the node the menu was opened on. execObjectDialog picks it up,
        // so the create dialogs write their statement for that profile instead of the one a menu
        // bar command would use.
        connect(menu, &QMenu::aboutToShow, this, [this] { m_menuProfile = treeProfile(); });
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // Queued, so it runs once control is back in the event loop. Cleared directly here,
            // the profile would already be empty when the chosen command's handler asks for it.
            QMetaObject::invokeMethod(
                this, [this] { m_menuProfile.clear(); }, Qt::QueuedConnection);
        });
        return menu;
    };
    QMenu *users = menuFor(ElementKind::User, "UserMenu");
    add(users,
        {"NewUser",
         "DropUser",
         "ChangePassword",
         nullptr,
         "LockUser",
         "UnLockAccount",
         "UserExpire"});
    inert(users, "Users list");
    filter(users);
    add(menuFor(ElementKind::TableSpace, "TSMenu"), {"CreateTS", "DropTS"});
    QMenu *tables = menuFor(ElementKind::Table, "TablesMenu");
    add(tables, {"ShowTable", "DropTable"});
    inert(tables, "Calculate record's count");
    add(menuFor(ElementKind::Sequence, "SeqMenu"), {"NewSQ", "DropSQ"});
    add(menuFor(ElementKind::Trigger, "TriggerMenu"), {"CreateTr", "DropTr"});
    QMenu *procs = menuFor(ElementKind::Procedure, "ProcMenu");
    add(procs, {"NewProc", "DropProc", nullptr, "Compile", "ViewSourceProc"});
    filter(procs);
    QMenu *funcs = menuFor(ElementKind::Function, "FuncMenu");
    add(funcs, {"CreFunction", "DropFunc", nullptr, "TestFunction"});
    inert(funcs, "Compile function");
    QMenu *views = menuFor(ElementKind::View, "ViewMenu");
    add(views, {"CreateView", "DropView", nullptr, "ViewSource"});
    inert(views, "Open view");
    QMenu *packs = menuFor(ElementKind::Package, "PackMenu");
    add(packs, {"CreatePack", "DropPack"});
    inert(packs, "Compile package");
    QMenu *bodies = menuFor(ElementKind::PackageBody, "PKBODYMenu");
    add(bodies, {"CreatePackBody", "DropPackBody"});
    inert(bodies, "Compile package's body");
    add(menuFor(ElementKind::Index, "IndexMenu"), {"CreateIndex", "DropIndex"});
    add(menuFor(ElementKind::Synonym, "SynMenu"), {"CreateSyn", "DropSyn"});
    QMenu *roles = menuFor(ElementKind::Role, "RoleMenu");
    add(roles, {"RoleCreate", "RoleDrop"});
    inert(roles, "Set role");
}

// Walks the tree's three levels, profile, category and object, over all profiles and not just the
// selected one. The categories are rule names as ruleNameFor returns them, not the captions of the
// nodes. Names come in tree order and without repeats: SCOTT below Users in two profiles is listed
// once. Only nodes the tree holds at that moment are seen, so without a center the list is empty.
QStringList TMainForm::treeObjectNames(const QStringList &categories) const
{
    QStringList names;
    if (!m_center)
        return names;
    QTreeWidget *tree = m_center->ConnectLst;
    for (int p = 0; p < tree->topLevelItemCount(); ++p) {
        QTreeWidgetItem *profile = tree->topLevelItem(p);
        for (int c = 0; c < profile->childCount(); ++c) {
            QTreeWidgetItem *category = profile->child(c);
            if (!categories.contains(ObjectTree::ruleNameFor(category->text(0))))
                continue;
            for (int o = 0; o < category->childCount(); ++o) {
                const QString text = category->child(o)->text(0);
                // Compares the exact text, so names that differ in case are both kept.
                if (!names.contains(text))
                    names.append(text);
            }
        }
    }
    return names;
}

// Makes each dialog once, as a child of the main window, and later commands reuse them. They share
// one hook for their finished statement.
void TMainForm::createObjectDialogs()
{
    const OpenSqlHook open = [this](const QString &sql) {
        // m_dialogProfile is read when a dialog delivers its statement. It is filled only while
        // execObjectDialog runs, so a dialog shown by another route would deliver with an empty
        // profile.
        SQLUpdate(sql, m_dialogProfile);
    };
    m_uForm = new TUForm(interaction(), open, this);
    m_pwdForm = new TPwdForm(interaction(), open, this);
    m_roleForm = new TRoleForm(open, this);
    m_spaceForm = new TSpaceForm(interaction(), open, this);
    // The user names are passed as a function, so they are read from the tree when the dialog asks
    // for them and not now, when the tree may not be filled yet.
    m_sqForm = new TSQForm(
        interaction(), open, [this] { return treeObjectNames({QStringLiteral("Users")}); }, this);
    m_synForm = new TSynCForm(
        interaction(),
        open,
        [this] {
            // A synonym can point at several kinds of object, so their names are gathered into one
            // list; a name used in two categories appears once.
            return treeObjectNames({QStringLiteral("Tables"),
                                    QStringLiteral("Views"),
                                    QStringLiteral("Sequences"),
                                    QStringLiteral("Synonyms"),
                                    QStringLiteral("Procedures"),
                                    QStringLiteral("Functions"),
                                    QStringLiteral("Packages")});
        },
        this);
    m_schemaForm = new TSchemaForm(open, this);
    m_typeForm = new TFTYPE(open, this);
    m_trigForm = new TTrigForm(interaction(), open, this);
    m_procForm = new TProcForm(interaction(), open, this);
    m_indexForm = new TFIndex(open, this);
    m_grantForm = new TGrantFormA(open, this);
    for (QDialog *dialog : std::initializer_list<QDialog *>{m_uForm,
                                                            m_pwdForm,
                                                            m_roleForm,
                                                            m_spaceForm,
                                                            m_sqForm,
                                                            m_synForm,
                                                            m_schemaForm,
                                                            m_typeForm,
                                                            m_trigForm,
                                                            m_procForm,
                                                            m_indexForm,
                                                            m_grantForm})
        dialog->hide();
}

// Runs a dialog on the profile of the node menu it was started from. The profile is empty when the
// command came from the menu bar or by its key.
void TMainForm::execObjectDialog(QDialog &dialog)
{
    // The copy is needed because m_menuProfile is cleared by a queued call, which can run in the
    // dialog's own event loop, long before the user finishes. The path is: the menu hides and
    // queues the clearing, the command copies the profile here, the dialog opens, and the menu's
    // value goes while this one stays.
    m_dialogProfile = m_menuProfile;
    interaction().execDialog(dialog);
    // Cleared after the dialog has closed, so the next one does not inherit the profile.
    m_dialogProfile.clear();
}

// The kind is the position in the dialog's ProcType list, 0 for a procedure up to 4 for a package
// body, matching the table in buildObjectCommands. Both lists have to keep the same order.
void TMainForm::CreatePackExecute(int kind)
{
    m_procForm->ProcType->setCurrentIndex(kind);
    execObjectDialog(*m_procForm);
}

void TMainForm::Compile()
{
    // The statement follows the kind of the object selected in the tree; a procedure when the
    // selection is no stored program.
    QString category = QStringLiteral("Procedures");
    // The kind is read from the parent node, as an object's own text is just its name. With a node
    // below Functions the category becomes "Functions" and treeTarget returns that node and its
    // profile. With a table selected it stays "Procedures", and treeTarget falls back to the
    // connected profile and the name from GetName.
    if (m_center && m_center->ConnectLst->currentItem()) {
        QTreeWidgetItem *item = m_center->ConnectLst->currentItem();
        if (item->parent()) {
            const QString rule = ObjectTree::ruleNameFor(item->parent()->text(0));
            // "Package Bodys" is spelled as the tree's rule name has it; the comparison is exact,
            // so a corrected spelling would no longer match.
            if (rule == QLatin1String("Functions") || rule == QLatin1String("Packages")
                || rule == QLatin1String("Package Bodys"))
                category = rule;
        }
    }
    const TreeTarget target = treeTarget(category);
    DbConnection *connection = profileConnection(target.profile);
    // A null driver when the profile has no open connection; the statement is built all the same.
    const QSqlDriver *driver
        = connection && connection->isOpen() ? connection->database().driver() : nullptr;
    SQLUpdate(ObjectCommands::compileStatement(category, target.name, driver), target.profile);
}

// Shows the source of the tree's current node in an editor. The category selects both the
// configured query and the row of column names; the node supplies the value to search for. It
// gives up quietly at each step that yields nothing.
void TMainForm::ViewSource(const QString &category)
{
    if (!m_center)
        return;
    QTreeWidgetItem *node = m_center->ConnectLst->currentItem();
    if (!node)
        return;
    const QString name = node->text(0);
    const QString profile = treeProfile();
    try {
        // Tells which column holds the object's name and which its source. It is filled only when
        // the tree's configuration knows the category.
        SchemaRow columns;
        if (m_treeConf) {
            const int at = m_treeConf->FindIndex(category);
            if (at >= 0)
                columns = m_treeConf->row(at);
        }
        // Setting names have no spaces: "Views" reads the setting "SQLViews", and "Package Bodys"
        // would read "SQLPackageBodys". The name condition is appended with AND, so the configured
        // query must already have a WHERE clause and must not end in an ORDER BY.
        QString categoryKey = category;
        categoryKey.remove(QLatin1Char(' '));
        // The name is bound, never pasted into the statement.
        const QString sql = cfg().GetString(QStringLiteral("SQL") + categoryKey, QString())
                            + QStringLiteral(" AND ") + columns.name
                            + QStringLiteral("=:dbe_object_name");
        // May open a connection for a profile that the center is not on. A failure there has
        // already been reported by profileConnection, so this method just returns.
        DbConnection *connection = profileConnection(profile);
        if (!connection || !connection->isOpen())
            return;
        DbQuery query(*connection, sql);
        query.parameters().add(QStringLiteral("dbe_object_name"), name);
        query.open();
        // No row means that the object was not found, and no editor is opened. Otherwise the first
        // row alone is used.
        if (query.eof())
            return;
        const QString source = query.fieldByName(columns.source).text();
        if (!source.isEmpty())
            SQLUpdate(source, profile);
    } catch (const AppError &) {
        // Nothing to show: the source is not there, or the query does not fit this database.
    }
}

// Starts an external program without waiting for it. The configured command may carry arguments of
// its own; the caller's are put after them.
void TMainForm::launchTool(const QString &command, const QStringList &extraArguments)
{
    const ObjectCommands::LaunchLine line = ObjectCommands::splitCommand(command);
    // The empty test comes first, so nothing is started for a blank command. The message then ends
    // in code 0; for a program that is not installed it ends in 2.
    const bool started
        = !line.program.isEmpty()
          && platform().startDetached(line.program, line.arguments + extraArguments, QString());
    if (!started)
        interaction().error(QStringLiteral("Error load program. Code : ")
                            + QString::number(launchFailureCode(line.program)));
}

// Fills in the arguments for SQL*Plus; a true result means that the caller may launch. False means
// that the login script could not be written and the user has been told. For a script S without a
// login the list is "@S", or nothing when S is empty. With a login it is "/nolog" and "@" plus the
// login file, and S is passed into that file's text instead.
bool TMainForm::writeSqlPlusLogin(const QString &script, QStringList &arguments)
{
    const bool withLogin = cfg().GetBool(QStringLiteral("SQLPlusParam"), true);
    // Without connection information an empty session is used, whose missing user name leads to
    // the branch without a login.
    const SecStruct session = m_info ? m_info->MainSec : SecStruct();
    if (!withLogin || session.UserName.isEmpty()) {
        if (!script.isEmpty())
            arguments << QLatin1Char('@') + script;
        return true;
    }
    // The login goes through a script only this user can read, never through the command
    // line, which every user of the machine can see.
    const QString text
        = ObjectCommands::sqlPlusLoginScript(session.UserName,
                                             session.Password,
                                             session.Database,
                                             cfg().GetBool(QStringLiteral("SimpleSQL"), false),
                                             script);
    QString error;
    if (!writePrivateFile(sqlPlusLoginFile(), text.toUtf8(), error)) {
        ShowErrorMsg(QStringLiteral("Cannot write the SQL*Plus login script: ") + error,
                     QStringLiteral("EFileError"));
        return false;
    }
    // With /nolog SQL*Plus starts without connecting or asking for a user; the connection is left
    // to the script named after it.
    arguments << QStringLiteral("/nolog") << QLatin1Char('@') + sqlPlusLoginFile();
    return true;
}

// One entry point for three tools: 4 is the ODBC configurator, 5 the services list, and any other
// value, such as the 0 used by the menu command, starts SQL*Plus.
void TMainForm::LoadSQLPlus(int tag)
{
    if (tag == 4) {
        const QString admin = cfg().GetString(QStringLiteral("OdbcAdministrator"), QString());
        // A configured administrator program replaces the whole file handling below.
        if (!admin.isEmpty()) {
            launchTool(admin, {});
            return;
        }
        // Without an administrator program the user's data source file is the place where
        // ODBC sources are kept: it opens in the text editor.
        QString sources = qEnvironmentVariable("ODBCINI");
        // The ODBCINI variable takes precedence over .odbc.ini in the home folder, as in unixODBC.
        if (sources.isEmpty())
            sources = QDir::home().filePath(QStringLiteral(".odbc.ini"));
        // A missing file is created empty first, so that the editor has something to open. An
        // existing one is never written here.
        if (!QFileInfo::exists(sources)) {
            QString error;
            if (!writePrivateFile(sources, QByteArray(), error)) {
                ShowErrorMsg(error, QStringLiteral("EFileError"));
                return;
            }
        }
        const QString editor = cfg().GetString(QStringLiteral("TextEditor"), QString());
        // Without a configured editor the desktop chooses the program for the file. Otherwise the
        // file's path goes to launchTool as an extra argument, after the editor's own ones.
        if (editor.isEmpty()) {
            if (!platform().openUrl(QUrl::fromLocalFile(sources)))
                interaction().error(QStringLiteral("Error load program. Code : 2"));
        } else {
            launchTool(editor, {sources});
        }
        return;
    }
    if (tag == 5) {
        launchTool(cfg().GetString(
                       QStringLiteral("ServicesConsole"),
                       QStringLiteral("x-terminal-emulator -e systemctl list-units --type=service "
                                      "--all")),
                   {});
        return;
    }
    QStringList arguments;
    // The empty script means an interactive session: just the login, if there is one. On false the
    // error has already been shown, so nothing is launched.
    if (!writeSqlPlusLogin(QString(), arguments))
        return;
    launchTool(cfg().GetString(QStringLiteral("SQLPath"), TCfgForm::defaultSqlPath()), arguments);
}

// Runs the whole text of the current editor in SQL*Plus. The text goes into a file, since SQL*Plus
// takes a script by name, and writeSqlPlusLogin decides whether that file is named on the command
// line or called from the login script.
void TMainForm::GLOBALEXECSQL()
{
    TSQLForm *editor = currentEditor();
    if (!editor)
        return;
    const QString text = editor->GSQL()->text();
    // Only a text of length zero is refused; one of blanks or line breaks goes on.
    if (text.isEmpty()) {
        interaction().error(QStringLiteral("SQL Script empty!"));
        return;
    }
    // Entered in the history before anything is written or launched, so the text is kept there
    // even when a later step fails.
    AddToHistory(text, QDateTime::currentDateTime(), 0, QString());
    // The same file is rewritten on each run. The name is joined directly, so DATADIR has to end
    // in a separator.
    const QString script = DATADIR + QStringLiteral("sqlplus.sql");
    QString error;
    if (!writePrivateFile(script, text.toUtf8(), error)) {
        ShowErrorMsg(error, QStringLiteral("EFileError"));
        return;
    }
    const QString command = cfg().GetString(QStringLiteral("SQLPath"), TCfgForm::defaultSqlPath());
    if (command.isEmpty())
        return;
    QStringList arguments;
    // The script's path is passed along here, unlike in LoadSQLPlus, so SQL*Plus runs it after the
    // login.
    if (!writeSqlPlusLogin(script, arguments))
        return;
    const ObjectCommands::LaunchLine line = ObjectCommands::splitCommand(command);
    platform().startDetached(line.program, line.arguments + arguments, QString());
}

void TMainForm::WebSite()
{
    platform().openUrl(QUrl(webAddress(QStringLiteral("HomePage"))));
}

// Fetches the version file and compares its first line with the program's own version. A newer one
// leads, after the user agrees, to the home page; nothing is downloaded or installed from here.
void TMainForm::CheckUpdate()
{
    const DownloadResult download
        = downloadNow(QUrl(webAddress(QStringLiteral("VersionFile"))),
                      cfg().GetInt(QStringLiteral("UpdateTimeout"), 5000));
    if (!download.ok) {
        ShowErrorMsg(QStringLiteral("Program can't check to update!"), QStringLiteral("Exception"));
        return;
    }
    // Takes the first line and drops the carriage return of a Windows line ending: "2.5\r\nnotes"
    // becomes "2.5". Further lines in the file have no effect.
    const QString offered = QString::fromUtf8(download.data)
                                .section(QLatin1Char('\n'), 0, 0)
                                .remove(QLatin1Char('\r'));
    // The version set on the application object goes first; the one built in stands in when none
    // was set.
    const QString own = QCoreApplication::applicationVersion().isEmpty()
                            ? QStringLiteral(DBE_VERSION)
                            : QCoreApplication::applicationVersion();
    if (ObjectCommands::isNewerVersion(own, offered)) {
        if (interaction().confirm(QStringLiteral("Information"),
                                  QStringLiteral("Your version : ") + own
                                      + QStringLiteral("\nNew version  : ") + offered
                                      + QStringLiteral("\nDownload?")))
            WebSite();
    } else if (ShowForm) {
        // ShowForm governs this message alone: a failed download and a newer version are reported
        // whatever its value.
        interaction().information(QStringLiteral("You have last version!"));
    }
}

// Tries a shared library's own about box first and falls back to the plain message when there is
// no library, it does not load, or it lacks the function.
void TMainForm::About()
{
    const QString own = QStringLiteral(DBE_VERSION);
#if defined(Q_OS_WIN)
    const QStringList names{QStringLiteral("about.dll")};
#elif defined(Q_OS_MACOS)
    const QStringList names{QStringLiteral("libabout.dylib"), QStringLiteral("about.dylib")};
#else
    const QStringList names{QStringLiteral("libabout.so"), QStringLiteral("about.so")};
#endif
    // Only from the program's folder, and only a file no other user can change.
    const QString path = trustedLibrary(GetAppDir(), names);
    QLibrary library(path);
    // The path is tested before load(), so an empty result of the search never reaches the loader.
    if (!path.isEmpty() && library.load()) {
        using ShowAboutFunction = void (*)(const char *, const char *);
        // The lookup is by bare name, so the library has to export ShowAbout unmangled, with
        // exactly this signature; the cast cannot check it.
        const auto show = reinterpret_cast<ShowAboutFunction>(library.resolve("ShowAbout"));
        if (show) {
            // Named variables keep the UTF-8 bytes alive until show() has returned, as the
            // function receives bare pointers into them.
            const QByteArray path = QCoreApplication::applicationFilePath().toUtf8();
            const QByteArray title = DbeApplication::applicationTitle().toUtf8();
            show(path.constData(), title.constData());
            // The library's code is unmapped right after the call, so ShowAbout has to be finished
            // with its window when it returns.
            library.unload();
            return;
        }
        // Reached when the library loaded but has no ShowAbout; control goes on to the plain
        // message.
        library.unload();
    }
    interaction().message(DbeApplication::applicationTitle(),
                          QStringLiteral("Version : ") + own,
                          Interaction::Icon::Information);
}

void TMainForm::Terminate()
{
    // Ends at once: no question, no saving of what closing saves; the windows still clean up
    // as they are destroyed.
    m_terminating = true;
    // Unsaved text survives as recovery copies, reopened at the next start.
    for (int i = 0; i < PageBin->count(); ++i) {
        if (auto *editor = qobject_cast<TSQLForm *>(PageBin->widget(i))) {
            // The recovery copy is first brought up to date with the text, then marked to be kept.
            // Both happen before close(), while the pages are still in place; pages that are not
            // editors are passed over.
            editor->flushRecovery();
            editor->keepRecovery();
        }
    }
    close();
    // Asks the event loop to end with code 0, so the program stops even when closing this window
    // alone would not end it.
    QCoreApplication::exit(0);
}
