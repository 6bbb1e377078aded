// The main window's part in table data: table windows, the row-limit check, the shared query
// helper and the column tools that result and table windows use.
#include "connections/DbQuery.h"
#include "connections/ProfileStore.h"
#include "frame/ErrorServer.h"
#include "frame/MainForm.h"
#include "frame/WinForm.h"
#include "sql/CompletionElements.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tables/Generators.h"
#include "tables/HideForm.h"
#include "tables/TblForm.h"
#include "tables/ZipFields.h"
#include "tree/ConnectionCenter.h"
#include <QTableView>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>

void TMainForm::ZipDataFields(QTableView &grid)
{
    ::ZipDataFields(grid, cfg(), font());
}

void TMainForm::GenerateFields(QTableView &grid)
{
    ::GenerateFields(grid, interaction(), this);
}

// Tells whether a table holds more rows than the configured limit, and shows the count in the
// status line as a side effect. A null connection stands for the connection center's; if there is
// none either, DatabaseError is thrown.
bool TMainForm::MaxLimitRec(const QString &tablename, DbConnection *connection)
{
    if (!connection)
        connection = centerConnection();
    if (!connection)
        throw DatabaseError(QStringLiteral("No connection is open"));
    const qint64 count = TableScripts::tableRowCount(*connection, tablename);
    SetStatus(QStringLiteral("Record count ") + QString::number(count));
    // A count equal to the limit still passes: with a limit of 1000, 1000 rows give false and 1001
    // give true.
    return count > TableScripts::rowLimit(cfg());
}

// The query comes back already open and belongs to the caller. If open throws, the unique_ptr
// frees it on the way out.
std::unique_ptr<DbQuery> TMainForm::OpenQuery(const QString &sql)
{
    DbConnection *connection = centerConnection();
    if (!connection)
        throw DatabaseError(QStringLiteral("No connection is open"));
    auto query = std::make_unique<DbQuery>(*connection, sql);
    query->open();
    return query;
}

// The hooks are built before the window exists, so they share one cell that is filled after
// construction. The QPointer in it turns null when the window is destroyed, and hooks that test it
// then do nothing. The provider argument carries a profile, as both callers here show.
TTblForm *TMainForm::CreateNewTableForm(const QString &tablename, const QString &provider)
{
    // The hooks that act on the window's own table reach it through this, set once it is made.
    auto self = std::make_shared<QPointer<TTblForm>>();
    TTblForm::Hooks hooks;
    hooks.SQLUpdate = [this](const QString &sql, const QString &profile) {
        SQLUpdate(sql, profile);
    };
    hooks.SetRule = [this](const QString &rule, const QString &own, const QString &nme) {
        SetRule(rule, own, nme);
    };
    hooks.currentProfile = [this] {
        return connectedProfile();
    };
    hooks.SetStatus = [this](const QString &text) {
        SetStatus(text);
    };
    // Counts over the window's own connection, not the center's, since the two may differ. Before
    // the cell is filled the answer is false.
    hooks.MaxLimitRec = [this, self](const QString &table) {
        return *self && MaxLimitRec(table, &(*self)->Selected());
    };
    // The flag belongs to the main window, so table windows share it and the latest sort sets it.
    hooks.setSortAsc = [this](bool asc) {
        SortAsc = asc;
    };
    hooks.colors = [this] {
        return colors();
    };
    // Unlike the lambdas, these two are fetched once, while the window is being made.
    hooks.blobViewer = blobViewer();
    hooks.exportAction = exportAction();
    hooks.showError = [this](const AppError &e) {
        ShowErrorMsg(e.message(), e.className());
    };
    hooks.zipFields = [this](QTableView &grid) {
        ZipDataFields(grid);
    };
    hooks.fieldForm = [this](QTableView &grid) {
        GenerateFields(grid);
    };
    hooks.alterTable = [this, self](const QString &table) {
        if (*self)
            showTableDesigner(table, &(*self)->Selected(), (*self)->GetDBName());
    };
    // Climbs from the grid to the nearest table window; a grid outside one is ignored.
    hooks.getInfo = [this](QTableView &grid) {
        // The grid's own window.
        for (QWidget *w = &grid; w; w = w->parentWidget()) {
            if (auto *table = qobject_cast<TTblForm *>(w)) {
                describeTable(*table);
                return;
            }
        }
    };
    // Completion offers the columns of the table opened last, in whichever table window.
    hooks.setTableColumns = [this](const QList<TableColumnElement> &columns) {
        if (!m_completion)
            return;
        // The old columns go first, so an empty list simply clears them.
        m_completion->removeCode(CompletionElements::FieldElementCode);
        for (const TableColumnElement &column : columns)
            m_completion->add(column.name, CompletionElements::FieldElementCode, column.kindName);
    };
    hooks.loadTemplate = [this] {
        loadCompletionTemplates();
    };
    auto *form
        = new TTblForm(profiles(), cfg(), interaction(), platform(), std::move(hooks), PageBin);
    *self = form;
    form->setProperty("dbeOnDemand", true);
    // The profile has to be selected before the connection is updated, and both come before
    // OpenTable needs them.
    form->selectProfile(provider);
    form->UpdateConnection();
    // The page is there also when opening fails; the failure goes on to the caller.
    Docking(form, PageBin);
    const int at = PageBin->indexOf(form);
    PageBin->setTabIcon(at, style()->standardIcon(QStyle::SP_FileDialogListView));
    PageBin->setCurrentIndex(at);
    trackActions(form);
    WindowListUpdate();
    UpdateMainCaption();
    // If this throws, the lines below are skipped and the page keeps the title it was docked with.
    form->OpenTable(tablename);
    // The tab text, caption and window list are brought up to date again because opening the table
    // can change the window's title.
    PageBin->setTabText(PageBin->indexOf(form), form->windowTitle());
    UpdateMainCaption();
    WindowListUpdate();
    return form;
}

// The result is true whenever it returns; a failure reaches the caller as an exception.
bool TMainForm::openTable(const QString &table, const QString &profile)
{
    CreateNewTableForm(table, profile);
    return true;
}

void TMainForm::buildTableCommands()
{
    auto *show = new QAction(QStringLiteral("Show table"), this);
    show->setObjectName(QStringLiteral("ShowTable"));
    addAction(show);
    connect(show, &QAction::triggered, this, [this] {
        // The tree is asked at the moment of the click, and an empty name means there is no table
        // to open.
        const TreeTarget target = treeTarget(QStringLiteral("Tables"));
        if (!target.name.isEmpty())
            CreateNewTableForm(target.name, target.profile);
    });
    if (QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("mnuTools")))
        tools->addAction(show);
}
