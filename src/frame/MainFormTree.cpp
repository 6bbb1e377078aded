// The main window's part in the object tree: the schema editor, the connection center with its
// "Connect to database!" window, the session and search windows, the search box, and the
// files the program ships (schema files, the sample database).
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "connections/SampleDatabase.h"
#include "connections/SqlNames.h"
#include "frame/ErrorServer.h"
#include "frame/MainForm.h"
#include "sql/CompletionElements.h"
#include "sql/SqlForm.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "support/ShippedFiles.h"
#include "tables/DdlTemplates.h"
#include "tables/ObjectSource.h"
#include "tree/ConnForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/FindStrategy.h"
#include "tree/FmTree.h"
#include "tree/InfoDataForm.h"
#include "tree/InfoForm.h"
#include "tree/SchemaChange.h"
#include "tree/SearchBox.h"
#include "tree/TreeConfForm.h"
#include "tree/TreeSearch.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTreeWidget>

// Both steps share one try block: if the schema files cannot be installed, the sample database is
// not attempted in this start. No shipped folder means nothing to do and is no error.
void TMainForm::installShippedFiles()
{
    // Schema files the data directory lacks, and on a first start the sample database with
    // its profile. A failure is reported; the program starts all the same.
    try {
        const QString shipped = shippedDataFolder();
        if (shipped.isEmpty())
            return;
        ShippedFiles::installSchemaFiles(DATADIR, shipped);
        ensureSampleDatabase(m_services.paths, *m_profiles, shipped);
    } catch (const AppError &e) {
        ShowErrorMsg(e.message(), e.className());
    }
}

// Must run before createConnectionCenter, which passes this form on by reference.
void TMainForm::createTreeConfForm()
{
    TTreeConfForm::Hooks hooks;
    hooks.generateSql = [this](const QString &sql) {
        GenerateSQL(sql);
    };
    hooks.showError = [this](const QString &msg, const QString &cls) {
        ShowErrorMsg(msg, cls);
    };
    m_treeConf = new TTreeConfForm(cfg(), interaction(), platform(), DATADIR, hooks, this);
    m_treeConf->hide();
}

// The windows receive a function instead of a connection: it asks for the center's connection at
// each use, so they may be built before the center exists and get null until then.
void TMainForm::createSessionWindows()
{
    m_fmTree = new TFmTree(
        *m_services.store, interaction(), [this] { return centerConnection(); }, this);
    m_fmTree->hide();
    // The list has the shape of a command line: the program's path first, then its arguments.
    QStringList args{QCoreApplication::applicationFilePath()};
    args += m_arguments;
    m_info = new TInfoForm(cfg(), interaction(), platform(), args, m_services.clock, this);
    // "Owner" asks for the owner of the category's selected object; any other parameter gives its
    // name.
    m_info->setSelectionReader([this](const QString &category, const QString &param) {
        return param == QLatin1String("Owner") ? GetObjOwner(category) : GetName(category);
    });
    m_info->hide();
}

// The SearchObj command opens this window without testing for it, so it must have been created by
// the time that command can run.
void TMainForm::createSearchWindow()
{
    m_infoData = new TInfoDataForm([this] { return centerConnection(); }, this);
    m_infoData->hide();
}

// Builds the center and what hangs on it. The order matters: the tree filter form must exist, the
// shipped files come before the center so that a sample profile is in the store when the center is
// built on it, and the search strategies come after.
void TMainForm::createConnectionCenter()
{
    m_connForm = new TConnForm(this);
    m_connForm->hide();
    installShippedFiles();
    // The center reaches the main window only through these functions. They read the window's
    // members when called, so a window created later is still found and one that is absent is
    // tested for there.
    TFormCCenter::Host host;
    host.SetRule = [this](const QString &rule, const QString &owner, const QString &name) {
        SetRule(rule, owner, name);
    };
    host.SetStatus = [this](const QString &text) {
        SetStatus(text);
    };
    host.ShowErrorMsg = [this](const QString &msg, const QString &cls) {
        ShowErrorMsg(msg, cls);
    };
    host.logError = [this](const QString &msg, const QString &cls) {
        // The failure is on the tree and in the status line already; a log that cannot be
        // written costs only its line.
        try {
            if (Logger())
                Logger()->Log(msg, cls);
        } catch (const AppError &) {
        }
    };
    host.SQLUpdate = [this](const QString &sql, const QString &profile) {
        SQLUpdate(sql, profile);
    };
    // The tree's queries run: their macros give escaped values and quoted names.
    host.PrepareScript = [this](const QString &text) {
        // Without the information window the query is passed on with its macros untouched.
        if (!m_info)
            return text;
        // The driver is looked up at every call because the connection can change between two
        // queries. It is null while none is open, and names are then quoted without a driver's
        // rules.
        const QSqlDriver *driver = m_center && m_center->Selected.isOpen()
                                       ? m_center->Selected.database().driver()
                                       : nullptr;
        return m_info->PrepareSqlScript(
            text, [driver](const QString &name) { return SqlNames::quotePart(name, driver); });
    };
    // A table's double click shows its real definition unless "TableDDLOnDoubleClick" is off;
    // other objects show the source the database keeps, or a template where it keeps none.
    host.statementFor = [this](int code, const QString &text) {
        const ElementKind kind = ObjectTree::kindOfElement(code);
        if (kind == ElementKind::Table)
            return cfg().GetBool(QStringLiteral("TableDDLOnDoubleClick"), true)
                       ? tableDefinition(text, treeProfile())
                       : Ddl::statementFor(code, text);
        DbConnection *connection = centerConnection();
        if (connection && connection->isOpen()) {
            try {
                const QString source = ObjectSource::ddl(*connection, kind, text);
                if (!source.isEmpty())
                    return source;
            } catch (const AppError &e) {
                ShowErrorMsg(e.message(), e.className());
            }
        }
        return Ddl::statementFor(code, text);
    };
    host.objectMenu = [this](ElementKind kind) {
        return objectMenu(kind);
    };
    // The session record is copied into the information window; without that window it is dropped.
    host.sessionSink = [this](const SecStruct &record) {
        if (m_info)
            m_info->MainSec = record;
    };
    host.connected = [this] {
        updateCreateCommands();
    };
    host.loadCompletionTemplates = [this] {
        loadCompletionTemplates();
    };
    // Created before the center, whose constructor takes it by reference.
    m_completion = std::make_unique<CompletionElements>();
    m_center = new TFormCCenter(*m_profiles,
                                cfg(),
                                interaction(),
                                platform(),
                                *m_treeConf,
                                *m_completion,
                                host,
                                m_wizard,
                                m_connectData,
                                m_connForm,
                                this);
    m_center->hide();
    // The SchemaDiagram action must already have been made when this runs.
    m_center->ownMenu()->addAction(action(QStringLiteral("SchemaDiagram")));
    // A profile made or renamed there shows in every editor's list at once.
    connect(m_center, &TFormCCenter::profilesChanged, this, [this] {
        for (TSQLForm *editor : PageBin->findChildren<TSQLForm *>())
            editor->FillProfileList();
    });

    // One strategy searches the tree, the other the current editor. Their hooks are set before the
    // search box is built on them, so the box never meets a strategy without a target.
    m_strategies = std::make_unique<SearchStrategies>(cfg(), platform());
    m_strategies->tree.setHook(
        [this](const QString &text) { findInTree(*m_center->ConnectLst, text); });
    // The editor is looked up at each search; with none in front the search does nothing.
    m_strategies->editor.setHook([this](const QString &text) {
        if (TSQLForm *editor = currentEditor())
            editor->FindInSQLByText(text);
    });
    m_searchBox = new SearchBox(*AllSearch, *m_strategies);
    connect(m_searchBox, &SearchBox::failed, this, [this](const QString &message) {
        // The status line has room for one line, so it gets the part before the first line break,
        // while the dialog shows the full message.
        SetStatus(message.section(QLatin1Char('\n'), 0, 0));
        interaction().error(message);
    });
}

// Empty when there is no center or its connection is closed; a profile that is merely selected
// does not count.
QString TMainForm::connectedProfile() const
{
    QString name;
    if (m_center && m_center->Selected.isOpen())
        m_center->GetCurrentProviderName(name);
    return name;
}

// Refreshes the tree after a script. The kinds are gathered over all statements first, so three
// that each change tables reload that kind once, in a single refresh.
void TMainForm::statementsRan(const QString &profile,
                              const std::vector<SqlRunner::Outcome> &outcomes)
{
    if (!m_center)
        return;
    QList<ElementKind> kinds;
    for (const SqlRunner::Outcome &o : outcomes) {
        // A failed statement is left out: it gives no reason to reload anything.
        if (!o.error.isEmpty())
            continue;
        for (const ElementKind k : SchemaChange::kindsChangedBy(o.sql))
            if (!kinds.contains(k))
                kinds << k;
    }
    m_center->refreshKinds(profile, kinds);
}

// Null only while there is no center. The pointer leads to the center's own connection object,
// which may be closed, so callers must also check isOpen; the center keeps ownership.
DbConnection *TMainForm::centerConnection() const
{
    return m_center ? &m_center->Selected : nullptr;
}

// True tells the caller that the center was there to ask, not that a connection is open now.
bool TMainForm::offerConnection()
{
    if (!m_center)
        return false;
    m_center->ShowErrorMessage();
    // The editor connects on its own profile; the center's window only helps choose one.
    return true;
}

// Creates the tree commands and puts them in the menus. Most handlers test for the window they
// need when triggered, so the commands can exist before those windows do.
void TMainForm::buildTreeCommands()
{
    // Adding the action to the window keeps it usable without a menu entry. The object name is
    // what the menu code at the end looks it up by.
    auto make = [this](const QString &name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        addAction(a);
        return a;
    };
    connect(make(QStringLiteral("ControlPanel"), QStringLiteral("Navigation panel")),
            &QAction::triggered,
            this,
            [this] {
                // The index is -1 when there is no center or it is not a tab of Pane, and nothing
                // happens then. Hiding the tab leaves the center and its connection alive.
                const int at = m_center ? Pane->indexOf(m_center) : -1;
                if (at >= 0)
                    Pane->setTabVisible(at, !Pane->isTabVisible(at));
            });
    connect(make(QStringLiteral("TreeExpand"), QStringLiteral("Expand tree")),
            &QAction::triggered,
            this,
            [this] {
                if (m_center)
                    m_center->ConnectLst->expandAll();
            });
    connect(make(QStringLiteral("TreeColapse"), QStringLiteral("Colapse tree")),
            &QAction::triggered,
            this,
            [this] {
                if (m_center)
                    m_center->ConnectLst->collapseAll();
            });
    connect(make(QStringLiteral("TreeFilter"), QStringLiteral("Object's tree filter")),
            &QAction::triggered,
            this,
            [this] {
                if (m_treeConf)
                    interaction().execDialog(*m_treeConf);
            });
    connect(make(QStringLiteral("CopyFromTree"), QStringLiteral("Copy selected text to clipboard")),
            &QAction::triggered,
            this,
            [this] {
                // Copies the caption in the first column of the current item.
                if (m_center && m_center->ConnectLst->currentItem())
                    platform().setClipboardText(m_center->ConnectLst->currentItem()->text(0));
            });
    connect(make(QStringLiteral("FindInTree"), QStringLiteral("Find in object's tree")),
            &QAction::triggered,
            this,
            [this] {
                // The last search text is offered again. Cancelling leaves it unchanged, since it
                // is stored only after a given answer.
                const auto text = interaction().inputText(
                    QStringLiteral("Find in tree"), QStringLiteral("example: city"), SearchObjName);
                if (!text || !m_center)
                    return;
                SearchObjName = *text;
                findInTree(*m_center->ConnectLst, SearchObjName);
            });
    connect(make(QStringLiteral("SearchObj"), QStringLiteral("Search object in database")),
            &QAction::triggered,
            this,
            [this] {
                if (!m_center)
                    return;
                // The search needs an open connection. Otherwise the connect window is shown and
                // the command ends; the user starts it again once connected.
                if (!m_center->Selected.isOpen()) {
                    m_center->ShowErrorMessage();
                    return;
                }
                interaction().execDialog(*m_infoData);
            });
    connect(make(QStringLiteral("InfoXXX"), QStringLiteral("Information")),
            &QAction::triggered,
            this,
            [this] {
                if (!m_info)
                    return;
                // The window is kept between uses, so its contents are refreshed before each
                // showing. The connection passed may be null or closed.
                m_info->UpdateInfo(centerConnection());
                interaction().execDialog(*m_info);
            });
    connect(make(QStringLiteral("TestTree"), QStringLiteral("Test DB tree")),
            &QAction::triggered,
            this,
            [this] {
                if (m_fmTree)
                    interaction().execDialog(*m_fmTree);
            });
    QAction *popup = make(QStringLiteral("PopupData"), QStringLiteral("Show menu"));
    connect(popup, &QAction::triggered, this, [this] {
        if (!m_center)
            return;
        // With no menu for the current item nothing opens. The menu appears at the mouse pointer,
        // also when the command came from the keyboard.
        if (QMenu *menu = m_center->popupMenuFor(m_center->ConnectLst->currentItem()))
            menu->popup(QCursor::pos());
    });

    // A missing menu is skipped; its commands still exist as actions of the main window.
    if (QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView"))) {
        view->addAction(action(QStringLiteral("ControlPanel")));
        view->addAction(action(QStringLiteral("TreeExpand")));
        view->addAction(action(QStringLiteral("TreeColapse")));
    }
    if (QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("mnuTools"))) {
        tools->addSeparator();
        // The order here is the menu order, and each name must match one made above.
        for (const char *name :
             {"TreeFilter", "FindInTree", "SearchObj", "InfoXXX", "TestTree", "CopyFromTree"})
            tools->addAction(action(QString::fromLatin1(name)));
    }
}
