// The main window's part in writing SQL: the template window with its snapshots, code
// completion in every editor, and query parameters.
#include "connections/DbParameters.h"
#include "frame/MainForm.h"
#include "sql/CompletionElements.h"
#include "sql/FParam.h"
#include "sql/FormCode.h"
#include "sql/HistoryForm.h"
#include "sql/MForm.h"
#include "sql/Params.h"
#include "sql/SqlForm.h"
#include "sql/Templates.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "support/ShippedFiles.h"
#include "tables/TypeMapping.h"
#include "tree/FindStrategy.h"
#include "tree/InfoForm.h"
#include "tree/ObjectTree.h"
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>

// Connects the SQL editors with the template window, code completion, snapshots and query
// parameters. The actions are made first and test for their windows when triggered, because
// createWritingWindows builds the template store and the windows that share it separately. Each
// editor is then joined to completion by attachWriting. The parameter window is made on first use
// together with m_lastParams, the values remembered between runs; showParameters edits these
// directly, while askParameters works on a copy and stores it back only when accepted.
void TMainForm::buildWritingCommands()
{
    QAction *complete = makeAction(QStringLiteral("ShowTemplate"),
                                   QStringLiteral("Code completion"),
                                   QStringLiteral("Open code completion in the SQL editor"));
    complete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    connect(complete, &QAction::triggered, this, [this] {
        // Needs both a current editor and the completion window; if either is missing, the
        // shortcut does nothing.
        if (TSQLForm *editor = currentEditor(); editor && m_formCode)
            m_formCode->ShowTemplate(*editor);
    });
    QAction *templates = makeAction(QStringLiteral("Template"),
                                    QStringLiteral("Template"),
                                    QStringLiteral("Show or hide templates"));
    connect(templates, &QAction::triggered, this, [this] {
        if (!m_mForm)
            return;
        const int at = Pane->indexOf(m_mForm);
        // A window that is not in the side panel yet has index -1. It is docked and shown, and the
        // toggle below is skipped because it needs a valid index.
        if (at < 0) {
            Docking(m_mForm, Pane);
            Pane->setCurrentWidget(m_mForm);
            return;
        }
        // Hides the tab only when it is visible and current; otherwise the tab is shown and
        // brought to the front.
        const bool show = !Pane->isTabVisible(at) || Pane->currentIndex() != at;
        Pane->setTabVisible(at, show);
        if (show)
            Pane->setCurrentIndex(at);
    });
    QAction *snapshot = makeAction(QStringLiteral("Snapshot"),
                                   QStringLiteral("Create snapshot"),
                                   QStringLiteral("Save the current script as a snapshot"));
    snapshot->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    connect(snapshot, &QAction::triggered, this, &TMainForm::SnapshotExecute);
    QAction *snapshotDir
        = makeAction(QStringLiteral("SnapshotDir"), QStringLiteral("Open snapshot's directory"));
    connect(snapshotDir, &QAction::triggered, this, [this] {
        if (!m_templateStore)
            return;
        const QString dir = m_templateStore->snapshotDir();
        // mkpath also succeeds for a folder that already exists, so the message appears only when
        // the folder cannot be made.
        if (!QDir().mkpath(dir)) {
            ShowErrorMsg(QStringLiteral("Cannot create the folder \"%1\"").arg(dir),
                         QStringLiteral("EInOutError"));
            return;
        }
        platform().openFolder(dir);
    });
    // No key of its own: Ctrl+P belongs to the options.
    QAction *param = makeAction(
        QStringLiteral("Param"), QStringLiteral("Parameters"), QStringLiteral("Show parameters"));
    connect(param, &QAction::triggered, this, [this] { showParameters(); });
    if (QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView")))
        view->addAction(templates);
    if (QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("mnuTools"))) {
        tools->addSeparator();
        tools->addAction(complete);
        tools->addAction(snapshot);
        tools->addAction(snapshotDir);
        tools->addAction(param);
    }
}

// The store is created first because both windows are given access to it. The tray entries are
// looked up by name, so the actions must have been made before.
void TMainForm::createWritingWindows()
{
    m_templateStore = std::make_unique<TemplateStore>(DATADIR);
    TMForm::Hooks hooks;
    hooks.openSql = [this](const QString &sql) {
        SQLUpdate(sql, QString());
    };
    hooks.prepareScript = [this](const QString &text) {
        // Without the info window the script is passed on unchanged.
        return m_info ? m_info->PrepareScript(text) : text;
    };
    hooks.showError = [this](const QString &msg, const QString &classname) {
        ShowErrorMsg(msg, classname);
    };
    m_mForm = new TMForm(*m_templateStore, interaction(), std::move(hooks), this);
    m_mForm->hide();

    TFormCode::Sources sources;
    sources.cfg = &cfg();
    // These are plain pointers, and the main window's members keep the ownership. Replacing such a
    // member later would not change what is handed over here.
    sources.elements = m_completion.get();
    sources.templates = m_templateStore.get();
    sources.profiles = m_profiles.get();
    sources.platform = &platform();
    sources.keywordFile = keywordListFile();
    sources.kindName = [](int code) {
        return ObjectTree::kindName(ObjectTree::kindOfElement(code));
    };
    // Passed as a function and not as a value, so each call gets the delimiter in force at that
    // time.
    sources.delimiter = [this] {
        return GetSQLDelimiter();
    };
    // Tables, views and synonyms count as relations. The code is first mapped to a tree kind, as
    // in kindName, so both rest on the same mapping.
    sources.isRelation = [](int code) {
        const ElementKind kind = ObjectTree::kindOfElement(code);
        return kind == ElementKind::Table || kind == ElementKind::View
               || kind == ElementKind::Synonym;
    };
    m_formCode = new TFormCode(std::move(sources), this);
    m_formCode->hide();

    if (m_tray && m_tray->contextMenu()) {
        QMenu *tray = m_tray->contextMenu();
        // The entry goes in front of ViewWorkDir; if that action is not in the tray menu, Qt
        // appends the entry.
        tray->insertAction(action(QStringLiteral("ViewWorkDir")),
                           action(QStringLiteral("SnapshotDir")));
    }
    // The search box's "Find in templates" searches the template window, brought to the front.
    if (m_strategies)
        m_strategies->templates.setHook([this](const QString &text) {
            // The order matters: only a page of Pane can become its current widget, and the window
            // should be in front when the search shows its result.
            Docking(m_mForm, Pane);
            Pane->setCurrentWidget(m_mForm);
            m_mForm->Find(text);
        });
    // The template window joins the side panel when the main window first shows.
    connect(this, &TMainForm::firstShown, this, [this] { Docking(m_mForm, Pane); });
}

// The result is not proof that the file exists. When neither place has it, the path beside the
// program is returned, so a caller still gets a definite name.
QString TMainForm::keywordListFile() const
{
    // "Template.lst" beside the program; else the one among the shipped files.
    const QString besideProgram = QDir(GetAppDir()).filePath(QStringLiteral("Template.lst"));
    if (QFileInfo(besideProgram).isFile())
        return besideProgram;
    const QString shipped = shippedDataFolder();
    // An empty folder name is ruled out first, since QDir would take it for the current directory.
    if (!shipped.isEmpty()
        && QFileInfo(QDir(shipped).filePath(QStringLiteral("Template.lst"))).isFile())
        return QDir(shipped).filePath(QStringLiteral("Template.lst"));
    return besideProgram;
}

// Called for each editor. The new action has the editor as its parent and is deleted with it,
// while its handler leads to the one parameter window that all editors share.
void TMainForm::attachWriting(TSQLForm &editor)
{
    if (m_formCode)
        m_formCode->attach(editor);
    // The toolbar's parameters button, after find and before the comment commands.
    auto *params = new QAction(QStringLiteral("Parameters"), &editor);
    params->setObjectName(QStringLiteral("Params"));
    params->setToolTip(QStringLiteral("Show parameters"));
    params->setStatusTip(QStringLiteral("Show parameters"));
    params->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    editor.addAction(params);
    connect(params, &QAction::triggered, this, [this] { showParameters(); });
    // Inserting before CommentBlock fixes the button's position. An editor without this toolbar
    // still has the action.
    if (auto *bar = editor.findChild<QToolBar *>(QStringLiteral("EditorTools")))
        bar->insertAction(editor.command(QStringLiteral("CommentBlock")), params);
}

// Gives other windows, such as the unit test window with its "UnitBar", the same command. If no
// toolbar of that name is found, the action belongs to the window alone.
void TMainForm::addParametersCommand(QWidget &window, const QString &toolBar)
{
    auto *params = new QAction(QStringLiteral("Parameters"), &window);
    params->setObjectName(QStringLiteral("Parameters"));
    params->setStatusTip(QStringLiteral("Show parameters"));
    window.addAction(params);
    connect(params, &QAction::triggered, this, [this] { showParameters(); });
    if (auto *bar = window.findChild<QToolBar *>(toolBar))
        bar->addAction(params);
}

// Creates m_lastParams together with the window, so code that uses m_lastParams has to call this
// method first, as showParameters and askParameters do.
TFParam *TMainForm::paramForm()
{
    if (!m_paramForm) {
        TFParam::Hooks hooks;
        hooks.typeName = [this](FieldKind kind) {
            return TypeMapping::columnTypeName(int(kind), cfg());
        };
        hooks.openSql = [this](const QString &sql) {
            SQLUpdate(sql, QString());
        };
        hooks.showError = [this](const QString &msg, const QString &classname) {
            ShowErrorMsg(msg, classname);
        };
        m_paramForm = new TFParam(interaction(), std::move(hooks), this);
        m_lastParams = std::make_unique<DbParameters>();
    }
    return m_paramForm;
}

// The window works directly on the remembered values, with run mode off because no statement is
// waiting for them.
void TMainForm::showParameters()
{
    TFParam *form = paramForm();
    form->setRunMode(false);
    form->SetQuery(m_lastParams.get());
    interaction().execDialog(*form);
}

// Returns false only when the user cancels, and the plan must then not be run. On acceptance the
// values are attached to the plan; without placeholders the plan passes through untouched.
bool TMainForm::askParameters(TSQLForm &editor, SqlRunner::Plan &plan, const SqlDialect &dialect)
{
    Q_UNUSED(editor);
    QStringList names;
    for (const SqlStatement &s : plan.statements) {
        if (!QueryParams::takesParameters(s.text, dialect))
            continue;
        for (const QString &name : QueryParams::parameterNames(s.text, dialect)) {
            // Names that differ only in case are asked for once, in the spelling met first: "Id"
            // in one statement and "ID" in the next give the single entry "Id".
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
        }
    }
    if (names.isEmpty())
        return true;
    TFParam *form = paramForm();
    // The placeholders' names with the values used for them last.
    auto asked = std::make_shared<DbParameters>();
    for (const QString &name : names) {
        // A name used before starts with its last value, kind and size; a new one starts as an
        // empty string of size 0. Filling a separate set keeps m_lastParams unchanged if the user
        // cancels.
        if (const DbParameter *last = m_lastParams->find(name))
            asked->add(name, last->value, last->kind, last->size);
        else
            asked->add(name, QString(), FieldKind::String, 0);
    }
    form->setRunMode(true);
    form->SetQuery(asked.get());
    const int answer = interaction().execDialog(*form);
    // The form is put back before the answer is examined, so this happens on both ways out. It was
    // given a plain pointer to asked, which is destroyed on return after a cancel.
    form->setRunMode(false);
    form->SetQuery(m_lastParams.get());
    if (answer != QDialog::Accepted) {
        SetStatus(QStringLiteral("Not run: the parameters were cancelled"));
        return false;
    }
    // Accepted values are remembered for the next run. Names that this plan did not use stay in
    // m_lastParams.
    for (const DbParameter &p : asked->items())
        m_lastParams->add(p.name, p.value, p.kind, p.size);
    // The plan shares ownership of the set, so the values outlive this call for as long as the
    // plan needs them.
    plan.parameters = asked;
    return true;
}

void TMainForm::loadCompletionTemplates()
{
    // Before createWritingWindows has made the completion window there is nothing to load into.
    if (m_formCode)
        m_formCode->LoadTemplate(QString());
}

void TMainForm::SnapshotExecute()
{
    TSQLForm *editor = currentEditor();
    if (!editor || !m_templateStore)
        return;
    try {
        // The text comes from the editor and not from its file, so the script need not be saved
        // first. The time comes from the clock service, and the returned name goes into the
        // message.
        const QString name = m_templateStore->createSnapshot(editor->GetText(), m_services.clock());
        interaction().information(QStringLiteral("Snapshot ") + name
                                  + QStringLiteral(" created! "));
    } catch (const AppError &e) {
        ShowErrorMsg(e.message(), e.className());
    }
}
