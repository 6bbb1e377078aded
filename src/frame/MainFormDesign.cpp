// The main window's table designer, constraint wizard, description window and fill dialog.
#include "connections/Database.h"
#include "connections/RowSet.h"
#include "frame/MainForm.h"
#include "frame/ObjectCommands.h"
#include "sql/ExForm.h"
#include "sql/ResultModel.h"
#include "sql/SqlForm.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tables/DataForms.h"
#include "tables/DdlTemplates.h"
#include "tables/TabForm.h"
#include "tables/TableDefinition.h"
#include "tables/TableRebuild.h"
#include "tables/TblForm.h"
#include "tables/TypeMapping.h"
#include "tables/WzdKey.h"
#include "tree/ConnectionCenter.h"
#include "tree/InfoForm.h"
#include "tree/ObjectTree.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSqlDriver>
#include <QTabWidget>
#include <QTableView>
#include <Qsci/qsciscintilla.h>

// Connects the table design commands to their windows and gives those windows a database to read
// and a place for their SQL. The windows are made on first use and kept, so the database and table
// they work on are set again at each opening, not when they are built. Statements come back
// through callbacks and go to SQLUpdate or GenerateSQL. Commands started from a tree node follow
// that node's profile, while the constraint wizard, the rename and the list of creatable kinds use
// the connection center's connection. `m_dialogProfile` carries the designer's profile to its
// callback and is filled only while that dialog runs.
void TMainForm::buildDesignCommands()
{
    QAction *newTable = makeAction(QStringLiteral("NewTable"), QStringLiteral("Create table"));
    newTable->setShortcut(QKeySequence(Qt::ALT | Qt::Key_3));
    // The empty name means a new table; connection and profile then come from the tree node or the
    // connection center.
    connect(newTable, &QAction::triggered, this, [this] { showTableDesigner(QString()); });
    QAction *constraint = makeAction(QStringLiteral("CreateConstraint"),
                                     QStringLiteral("Constraint wizard"),
                                     QStringLiteral("Create or delete constraint"));
    connect(constraint, &QAction::triggered, this, [this] {
        TWzdKey *wizard = constraintWizard();
        // The wizard outlives each run, so the database is set every time. With no open connection
        // the empty name and null driver replace what an earlier run left behind.
        DbConnection *connection = centerConnection();
        if (connection && connection->isOpen())
            wizard->setDatabase(connection->driverName(), connection->database().driver());
        else
            wizard->setDatabase(QString(), nullptr);
        // The table of the table window in front, else the one selected in the tree.
        if (auto *table = qobject_cast<TTblForm *>(PageBin->currentWidget()))
            wizard->setTable(table->TabName()->currentText());
        else
            wizard->setTable(GetName(QStringLiteral("Tables")));
        interaction().execDialog(*wizard);
    });
    QAction *description
        = makeAction(QStringLiteral("ActDescription"), QStringLiteral("Description"));
    connect(description, &QAction::triggered, this, [this] {
        TDescFormX *form = descriptionForm();
        // Works as a toggle. Hiding only makes the tab invisible and leaves the page in `Pane`, so
        // a page can have an index and still not be showing; both cases lead to docking. A visible
        // tab is hidden even when another page is in front of it.
        const int at = Pane->indexOf(form);
        if (at < 0 || !Pane->isTabVisible(at)) {
            Docking(form, Pane);
            Pane->setCurrentWidget(form);
        } else {
            Pane->setTabVisible(at, false);
        }
    });
    // The menu is looked up by object name, so it must exist before this runs; otherwise the
    // commands are made but get no entry here.
    if (QMenu *create = menuBar()->findChild<QMenu *>(QStringLiteral("mnuCreateObject"))) {
        create->insertAction(create->actions().value(0), newTable);
        create->addSeparator();
        create->addAction(constraint);
    }
    if (QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView")))
        view->addAction(description);

    QAction *ddl = makeAction(QStringLiteral("TableDDL"),
                              QStringLiteral("DDL"),
                              QStringLiteral("The table's definition as the database reports it"));
    connect(ddl, &QAction::triggered, this, [this] {
        // The target's profile is used twice: to read the definition and to bind the editor that
        // receives it, so the text opens on the database it came from.
        const TreeTarget target = treeTarget(QStringLiteral("Tables"));
        if (!target.name.isEmpty())
            SQLUpdate(tableDefinition(target.name, target.profile), target.profile);
    });
    QAction *alter = makeAction(QStringLiteral("AlterTreeTable"), QStringLiteral("Alter table"));
    connect(alter, &QAction::triggered, this, [this] {
        const QString table = GetName(QStringLiteral("Tables"));
        if (!table.isEmpty())
            showTableDesigner(table);
    });
    QAction *rename = makeAction(QStringLiteral("RenameTreeTable"), QStringLiteral("Rename"));
    connect(rename, &QAction::triggered, this, [this] { renameTreeTable(); });
    if (QMenu *tables = objectMenu(ElementKind::Table)) {
        // The positions build on each other. With entries A, B, C the first insertion gives A,
        // DDL, B, C; B is then at index 2, so the next line gives A, DDL, Alter, Rename, B, C. In
        // a shorter menu value() yields null and the entries are appended.
        tables->insertAction(tables->actions().value(1), ddl);
        tables->insertActions(tables->actions().value(2), {alter, rename});
    }
    // Refreshed at each opening of the menu, because the connection may have changed since the
    // last one.
    if (QMenu *create = menuBar()->findChild<QMenu *>(QStringLiteral("mnuCreateObject")))
        connect(create, &QMenu::aboutToShow, this, &TMainForm::updateCreateCommands);
}

// Falls through to the statement template in four cases: no connection, a closed one, an empty
// definition, or an AppError, which is shown first. The template is picked by the first entry of
// the tree's build order, so this relies on tables standing first there.
QString TMainForm::tableDefinition(const QString &table, const QString &profile)
{
    DbConnection *connection = profileConnection(profile);
    if (connection && connection->isOpen()) {
        try {
            const QString text = TableDefinition::ddl(*connection, table);
            if (!text.isEmpty())
                return text;
        } catch (const AppError &e) {
            ShowErrorMsg(e.message(), e.className());
        }
    }
    return Ddl::statementFor(ObjectTree::buildOrder().front().elementCode, table);
}

void TMainForm::renameTreeTable()
{
    const QString table = GetName(QStringLiteral("Tables"));
    if (table.isEmpty())
        return;
    // Only the part after the last dot is proposed: "HR.EMP" offers "EMP", and a name without a
    // dot is offered whole. The full name still goes into the statement.
    const QString current = table.section(QLatin1Char('.'), -1);
    const auto name = interaction().inputText(
        QStringLiteral("Rename"), QStringLiteral("New name of ") + table, current);
    if (!name || name->trimmed().isEmpty() || *name == current)
        return;
    // The driver is optional here: without an open connection the statement is still written, with
    // a null driver.
    DbConnection *connection = centerConnection();
    const QSqlDriver *driver
        = connection && connection->isOpen() ? connection->database().driver() : nullptr;
    GenerateSQL(ObjectCommands::renameTableStatement(table, name->trimmed(), driver));
}

void TMainForm::updateCreateCommands()
{
    // The object kinds each database has; every kind on the others.
    DbConnection *connection = centerConnection();
    const QString driver
        = connection && connection->isOpen() ? connection->driverName() : QString();
    // An empty list stands for "no restriction", so a closed connection or a driver not named
    // below offers every kind. The entries are the object names of the menu's actions; renaming an
    // action means changing it here too, or it disappears for these databases.
    QStringList offered;
    if (driver == QLatin1String("QSQLITE"))
        offered = {"NewTable", "CreateTr", "CreateView", "CreateIndex", "CreateConstraint"};
    else if (driver == QLatin1String("QPSQL"))
        offered = {"NewTable",
                   "NewUser",
                   "CreateTS",
                   "NewSQ",
                   "CreateTr",
                   "NewProc",
                   "CreFunction",
                   "CreateView",
                   "CreType",
                   "CreSchema",
                   "CreateIndex",
                   "RoleCreate",
                   "CreateConstraint"};
    else if (driver == QLatin1String("QMYSQL"))
        offered = {"NewTable",
                   "NewUser",
                   "NewSQ",
                   "CreateTr",
                   "NewProc",
                   "CreFunction",
                   "CreateView",
                   "CreSchema",
                   "CreateIndex",
                   "RoleCreate",
                   "CreateConstraint"};
    QMenu *create = menuBar()->findChild<QMenu *>(QStringLiteral("mnuCreateObject"));
    if (!create)
        return;
    for (QAction *a : create->actions()) {
        // Separators and unnamed actions cannot be matched against the list and keep their state.
        if (a->isSeparator() || a->objectName().isEmpty())
            continue;
        const bool on = offered.isEmpty() || offered.contains(a->objectName());
        // Set in both directions, so a kind hidden for one database comes back when the next one
        // has it.
        a->setVisible(on);
        a->setEnabled(on);
    }
}

TTabForm *TMainForm::tableDesigner()
{
    if (!m_tabForm) {
        // The callback reads `m_dialogProfile` when a statement arrives, not when the designer is
        // made, so one designer can serve a different profile at each showing.
        m_tabForm = new TTabForm(
            cfg(),
            interaction(),
            [this](const QString &sql) { SQLUpdate(sql, m_dialogProfile); },
            GetDataDir(),
            this);
        m_tabForm->setPrepareScript([this](const QString &sql) {
            return infoForm() ? infoForm()->PrepareScript(sql) : sql;
        });
        m_tabForm->hide();
    }
    return m_tabForm;
}

void TMainForm::showTableDesigner(const QString &alterTable,
                                  DbConnection *connection,
                                  const QString &profile)
{
    TTabForm *designer = tableDesigner();
    // The connection is chosen in order: the caller's, the one for the given or tree profile, then
    // the connection center's. The last also steps in when the profile's own connection could not
    // be had.
    const QString own = profile.isEmpty() ? treeProfile() : profile;
    if (!connection && !own.isEmpty())
        connection = profileConnection(own);
    if (!connection)
        connection = centerConnection();
    const bool open = connection && connection->isOpen();
    designer->setDatabase(open ? connection->driverName() : QString(),
                          open ? connection->database().driver() : nullptr,
                          TypeMapping::currentDbType(cfg()));
    // Altering needs the existing columns, so a closed connection or a failed read ends here
    // without showing the dialog. A new table can be designed without a connection.
    if (!alterTable.isEmpty()) {
        if (!open) {
            if (m_center)
                m_center->ShowErrorMessage();
            return;
        }
        try {
            designer->CreateTableFromTableName(alterTable, *connection);
        } catch (const AppError &e) {
            ShowErrorMsg(e.message(), e.className());
            return;
        }
    }
    // Set after the early returns and cleared once the modal dialog ends, so no profile lingers
    // for a later statement; empty lets the editor in front decide.
    m_dialogProfile = own;
    interaction().execDialog(*designer);
    m_dialogProfile.clear();
}

TWzdKey *TMainForm::constraintWizard()
{
    if (!m_wzdKey) {
        m_wzdKey = new TWzdKey(
            interaction(), [this](const QString &sql) { GenerateSQL(sql); }, this);
        // The connection is looked up at each call, since the wizard stays while connections
        // change. Without an open one the AppError goes to the wizard's calling code instead of an
        // empty script being returned.
        m_wzdKey->setRebuildScript([this](const QString &table) {
            DbConnection *connection = centerConnection();
            if (!connection || !connection->isOpen())
                throw AppError(QStringLiteral("Connect to the database of the table first."));
            return TableRebuild::script(TableRebuild::read(*connection, table));
        });
        m_wzdKey->hide();
    }
    return m_wzdKey;
}

TDescFormX *TMainForm::descriptionForm()
{
    if (!m_descForm) {
        m_descForm = new TDescFormX(interaction(), this);
        m_descForm->hide();
    }
    return m_descForm;
}

void TMainForm::describeTable(TTblForm &table)
{
    // The description window gets a function that reads the table when called, not a copy of its
    // data. The table window may be closed by then, hence the guarded pointer: nullopt says the
    // window is gone, an empty source that its row set is closed.
    QPointer<TTblForm> window(&table);
    descriptionForm()->CreateInfo([this, window]() -> std::optional<TDescFormX::Source> {
        if (!window)
            return std::nullopt;
        TDescFormX::Source source;
        DbRowSet &rows = window->ADOTable();
        if (!rows.isOpen())
            return source;
        for (const DbColumn &c : rows.columns())
            source.fields.append(
                {c.displayName, TypeMapping::columnTypeName(int(c.kind), cfg()), c.size});
        source.recordCount = rows.recordCount();
        return source;
    });
    // `m_descForm` can be used directly because descriptionForm() above has created it.
    Docking(m_descForm, Pane);
    Pane->setCurrentWidget(m_descForm);
}

void TMainForm::describeGrid(QTableView &grid)
{
    TExForm *result = nullptr;
    // Climbs from the grid through its parents to the nearest result window. A grid outside such a
    // window has no result to describe, and the command does nothing.
    for (QWidget *w = &grid; w && !result; w = w->parentWidget())
        result = qobject_cast<TExForm *>(w);
    if (!result)
        return;
    QPointer<TExForm> window(result);
    descriptionForm()->CreateInfo([this, window]() -> std::optional<TDescFormX::Source> {
        if (!window)
            return std::nullopt;
        TDescFormX::Source source;
        // As for tables, a closed query gives an empty source, while a destroyed window gives
        // nullopt.
        if (!window->isQueryOpen())
            return source;
        const ResultStore &rows = window->model()->store();
        for (int c = 0; c < rows.columnCount(); ++c) {
            const ResultStore::Column &column = rows.column(c);
            source.fields.append(
                {column.name, TypeMapping::columnTypeName(int(column.kind), cfg()), column.size});
        }
        // The columns come from the result store, but the count is the number of rows the model
        // holds at the time of the call.
        source.recordCount = window->model()->rowCount();
        return source;
    });
    Docking(m_descForm, Pane);
    Pane->setCurrentWidget(m_descForm);
}

TGenDataForm *TMainForm::fillDialog()
{
    if (!m_genDataForm) {
        // The empty profile leaves the choice of connection to SQLUpdate, unlike the designer,
        // which passes its own.
        m_genDataForm = new TGenDataForm(
            interaction(), [this](const QString &sql) { SQLUpdate(sql, QString()); }, this);
        // The rest of a generated script goes to the editor its beginning opened.
        m_genDataForm->setAppendSql([this](const QString &text) {
            if (TSQLForm *editor = currentEditor())
                editor->GSQL()->append(text);
        });
        m_genDataForm->hide();
    }
    return m_genDataForm;
}
