/*
 * Opens a table into the grid, counts and reads its rows, generates SQL for it, sorts it and
 * carries the navigator's commands. The row set holds the data and its own current row, while the
 * grid shows a sort proxy over it, so commands that act on a row first copy the grid's position
 * down with syncFromGrid and most finish by showing the result with syncToGrid. m_syncing marks
 * moves made by the code, which gridRowChanged must not take for the user leaving an edited row.
 * Counting runs on a worker and reports back through a queued call; reading to the last row runs
 * on this thread in timer ticks. Both are ended by Stop.
 */
#include "connections/DbQuery.h"
#include "connections/FieldKinds.h"
#include "sql/BlobForm.h"
#include "sql/ExecWorker.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tables/Generators.h"
#include "tables/TblForm.h"
#include "tables/TypeMapping.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QSortFilterProxyModel>
#include <QSqlIndex>
#include <QSqlTableModel>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

// Everything that can decline comes before the old table is touched, so a "no" to the question
// leaves the grid as it was. After that the old table is given up, and a failing open does not
// bring it back.
bool TTblForm::OpenTable(const QString &tablename, const QString &schema)
{
    if (!m_connection.isOpen())
        m_connection.open();
    const QString table = schema.isEmpty() ? tablename : schema + QLatin1Char('.') + tablename;
    // Two spellings are kept: `table` is the plain name for the user, the hooks and the caption
    // ("sales.orders" for schema "sales" and table "orders"), while `reference` is the driver's
    // form that goes into statements.
    const QString reference
        = TableScripts::tableReference(tablename, schema, m_connection.database().driver());
    // With "RecLimit" on, the hook is not called at all, which spares the count; the question
    // appears only when the setting is off and the hook reports too many rows.
    if (!m_cfg.GetBool(QStringLiteral("RecLimit"), true) && m_hooks.MaxLimitRec
        && m_hooks.MaxLimitRec(table)) {
        const QString question
            = QStringLiteral("Table have a lot of records! Record limit is %1. Open table?")
                  .arg(TableScripts::rowLimit(m_cfg));
        if (!m_interaction.confirm(QStringLiteral("Confirm"), question))
            return false;
    }
    // The proxy lets go of the model before the row set closes, so the grid never shows rows of a
    // table being torn down; attachModel joins them again after the open.
    m_sort->setSourceModel(nullptr);
    m_rowSet.close();
    // m_table stays empty until open() has succeeded, so after a failure tableName() does not name
    // a table that is not open.
    m_table.clear();
    m_rowSet.setTableName(reference);
    m_tabName->setEditText(table);
    m_rowSet.open();
    m_table = table;
    attachModel();
    setWindowTitle(QStringLiteral("Table :: ") + table);
    updateCompletion();
    syncToGrid();
    if (m_cfg.GetBool(QStringLiteral("AutoSize"), true) && m_hooks.zipFields)
        m_hooks.zipFields(*m_grid);
    return true;
}

void TTblForm::updateCompletion()
{
    if (!m_hooks.setTableColumns)
        return;
    QList<TableColumnElement> columns;
    for (const DbColumn &column : m_rowSet.columns())
        columns.append({column.name, TypeMapping::shortKindName(int(column.kind))});
    m_hooks.setTableColumns(columns);
}

void TTblForm::UpdateTableExecute()
{
    const QString text = m_tabName->currentText();
    if (m_hooks.SetRule)
        m_hooks.SetRule(QStringLiteral("Tables"), QString(), text);
    // The match is exact and case-sensitive: "Orders" and "orders" become two entries, while
    // opening "orders" twice adds one.
    if (m_tabName->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        m_tabName->addItem(text);
    m_tabName->setEditText(text);
    if (text.isEmpty())
        return;
    // A "schema.table" text is passed whole with an empty schema; tableReference receives it
    // undivided. A declined question still goes on to loadTemplate, but an exception skips it.
    OpenTable(text, QString());
    if (m_hooks.loadTemplate)
        m_hooks.loadTemplate();
}

void TTblForm::addStop()
{
    QAction *stop = addCommand(QStringLiteral("Stop"),
                               QStringLiteral("Stop"),
                               QStringLiteral("Stop counting or reading rows (Esc)"));
    // The shortcut works while the focus is in this window or its children, which needs the action
    // added to the window itself as well as to the toolbar. While the action is disabled its
    // shortcut does not fire, leaving Escape to other uses such as leaving a cell editor.
    stop->setShortcut(QKeySequence(Qt::Key_Escape));
    stop->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    stop->setEnabled(false);
    connect(stop, &QAction::triggered, this, &TTblForm::Stop);
    addAction(stop);
    m_toolbar->addAction(stop);
}

bool TTblForm::isBusy() const
{
    return m_counting || (m_reading && m_reading->isActive());
}

void TTblForm::updateStop()
{
    if (QAction *stop = command(QStringLiteral("Stop")))
        stop->setEnabled(isBusy());
}

// Works in two steps on the worker's connection: a synchronous connect, whose errors end the
// command here, then an asynchronous count. A second call during a count does nothing.
void TTblForm::CountRecExecute()
{
    if (!m_rowSet.isOpen() || m_counting)
        return;
    if (!m_worker)
        m_worker = std::make_unique<ExecWorker>();
    const QString connectionString = m_connection.connectionString();
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + m_rowSet.tableName();
    try {
        // Connecting is quick; the count is what may take long.
        m_worker->runSync([&connectionString](DbConnection &connection) {
            // The worker keeps its connection between counts; it is closed and set up anew only
            // when the window's connection string has changed since the last count.
            if (connection.connectionString() != connectionString) {
                connection.close();
                connection.setConnectionString(connectionString);
            }
            connection.setLoginPrompt(false);
            connection.open();
        });
    } catch (const AppError &e) {
        if (m_hooks.SetStatus)
            m_hooks.SetStatus(e.message());
        return;
    }
    // Set only once the connection stands, so a failed connect leaves nothing to reset, and before
    // runAsync, so the result's reset cannot come first.
    m_counting = true;
    updateStop();
    if (m_hooks.SetStatus)
        m_hooks.SetStatus(QStringLiteral("Counting rows..."));
    ExecWorker *worker = m_worker.get();
    // The lambda outlives this call, so it holds the statement by value. On the worker it uses
    // `this` only as the target of the queued call.
    worker->runAsync([this, worker, sql](DbConnection &connection) {
        qint64 count = -1;
        QString error;
        try {
            DbQuery query(connection, sql);
            query.setForwardOnly(true);
            query.open();
            count = query.field(0).value().toLongLong();
        } catch (const AppError &e) {
            error = e.message();
        }
        const bool stopped = worker->cancelled();
        // Queued to the window's thread, where m_counting and the status line are handled; Qt
        // drops the call if the window is gone by then. `stopped` is tested before `error`, so a
        // cancelled query shows "Counting stopped" and not the error it may have ended with.
        QMetaObject::invokeMethod(
            this,
            [this, count, error, stopped] {
                m_counting = false;
                updateStop();
                if (!m_hooks.SetStatus)
                    return;
                if (stopped)
                    m_hooks.SetStatus(QStringLiteral("Counting stopped"));
                else if (!error.isEmpty())
                    m_hooks.SetStatus(error);
                else
                    m_hooks.SetStatus(QStringLiteral("Record count : ") + QString::number(count));
            },
            Qt::QueuedConnection);
    });
}

// Reading ends at once, as its timer lives on this thread. A count is only asked to cancel:
// m_counting stays true, and Stop enabled, until the worker's result arrives.
void TTblForm::Stop()
{
    if (m_counting && m_worker)
        m_worker->cancel();
    if (m_reading && m_reading->isActive()) {
        m_reading->stop();
        if (m_hooks.SetStatus)
            m_hooks.SetStatus(QStringLiteral("Reading stopped at row %1").arg(m_sort->rowCount()));
    }
    updateStop();
}

const QSqlDriver *TTblForm::driver() const
{
    return m_connection.isOpen() ? m_connection.database().driver() : nullptr;
}

// Gives all fields or none: if the third of five fails, the two already read are dropped.
// Positions match the row set's field indexes, which generateScript relies on.
QList<DbField> TTblForm::currentRowFields() const
{
    QList<DbField> row;
    if (!m_rowSet.isOpen() || m_rowSet.currentRow() < 0)
        return row;
    try {
        for (int i = 0; i < m_rowSet.fieldCount(); ++i)
            row.append(m_rowSet.field(i));
    } catch (const AppError &) {
        // An unreadable row gives no values: the generators leave its condition empty.
        row.clear();
    }
    return row;
}

QStringList TTblForm::keyColumns() const
{
    QStringList keys;
    if (!m_rowSet.isOpen())
        return keys;
    const QSqlIndex primary = m_rowSet.model()->primaryKey();
    for (int i = 0; i < primary.count(); ++i)
        keys << primary.fieldName(i);
    return keys;
}

// Reads the row set's current row without moving it, so SelectFromTable syncs from the grid first.
// Any tag other than select, insert and update yields the delete statement.
QString TTblForm::generateScript(int tag) const
{
    const QString &table = m_table;
    const QStringList columns = m_rowSet.fieldNames();
    switch (tag) {
    case TableScripts::Select:
        return TableScripts::selectScript(
            table, columns, m_cfg.GetBool(QStringLiteral("QGSelect"), false), driver());
    case TableScripts::Insert:
        return TableScripts::insertScript(table, columns, currentRowFields(), driver());
    case TableScripts::Update: {
        const QList<DbField> row = currentRowFields();
        const int column = m_grid->currentIndex().column();
        // The grid's column doubles as the field index: column 2 of five fields takes row.at(2).
        // No current cell (-1) or an empty row fails the test and passes a null field.
        if (column >= 0 && column < row.size())
            return TableScripts::updateScript(table, &row.at(column), row, keyColumns(), driver());
        // Without a readable field the name and value are empty.
        return TableScripts::updateScript(table, nullptr, row, keyColumns(), driver());
    }
    default:
        return TableScripts::deleteScript(table, currentRowFields(), keyColumns(), driver());
    }
}

void TTblForm::SelectFromTable(int tag)
{
    syncFromGrid();
    const QString text = generateScript(tag);
    // The statement runs where the window's table is.
    const QString profile = GetDBName();
    if (m_hooks.SQLUpdate)
        m_hooks.SQLUpdate(
            text, profile.isEmpty() && m_hooks.currentProfile ? m_hooks.currentProfile() : profile);
}

// The row set's current row is fixed before sorting and shown again after it, so the selection
// follows the record: one at source row 7 may move from grid row 2 to 40, yet the row set stays on
// 7. m_syncing keeps the reordering from posting edits.
void TTblForm::sortBy(Qt::SortOrder order)
{
    const int column = m_grid->currentIndex().column();
    if (column < 0 || !m_rowSet.isOpen())
        return;
    syncFromGrid();
    m_syncing = true;
    m_sort->sort(column, order);
    m_syncing = false;
    if (m_hooks.setSortAsc)
        m_hooks.setSortAsc(order == Qt::AscendingOrder);
    syncToGrid();
}

void TTblForm::SortAscExecute()
{
    sortBy(Qt::AscendingOrder);
}

void TTblForm::SortTableDescExecute()
{
    sortBy(Qt::DescendingOrder);
}

void TTblForm::AlterTableExecute()
{
    if (m_hooks.alterTable)
        m_hooks.alterTable(m_tabName->currentText());
}

void TTblForm::ZipTableExecute()
{
    if (m_hooks.zipFields)
        m_hooks.zipFields(*m_grid);
}

// Maps the source row to its place in the sort order; a row the proxy does not show gives an
// invalid index, whose row is -1 too.
int TTblForm::gridRow() const
{
    if (!m_rowSet.isOpen() || m_rowSet.currentRow() < 0)
        return -1;
    return m_sort->mapFromSource(m_rowSet.model()->index(m_rowSet.currentRow(), 0)).row();
}

// Without a current cell the row set keeps its own current row.
void TTblForm::syncFromGrid()
{
    if (!m_rowSet.isOpen())
        return;
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid())
        m_rowSet.setCurrentRow(m_sort->mapToSource(current).row());
}

void TTblForm::syncToGrid()
{
    const int row = gridRow();
    if (row < 0)
        return;
    // Keeps the user's column; without a current cell the column is -1 and is raised to 0.
    const int column = qMax(0, m_grid->currentIndex().column());
    m_syncing = true;
    m_grid->setCurrentIndex(m_sort->index(row, column));
    m_syncing = false;
}

// Posts only for a real change of row by the user with edits waiting; moves within a row and those
// made under m_syncing are passed over.
void TTblForm::gridRowChanged(int row, int previous)
{
    if (m_syncing || !m_rowSet.isOpen() || previous < 0 || row == previous
        || !m_rowSet.isModified())
        return;
    // The grid posts the row it leaves, once the view has finished moving.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Tested again because the call runs later: the edits may have been posted or
            // cancelled, or the row set closed, in between.
            if (!m_rowSet.isOpen() || !m_rowSet.isModified())
                return;
            try {
                m_rowSet.post();
                syncToGrid();
            } catch (const AppError &error) {
                if (!m_hooks.showError)
                    throw;
                m_hooks.showError(error);
            }
        },
        Qt::QueuedConnection);
}

void TTblForm::blobBySender()
{
    showInBlobViewer(false);
}

void TTblForm::showInBlobViewer(bool anyCell)
{
    const QModelIndex cell = m_grid->currentIndex();
    if (!cell.isValid() || !m_hooks.blobViewer || !m_rowSet.isOpen())
        return;
    const QVariant value = cell.data(Qt::EditRole);
    // columns() follows the row set's order, so the proxy's cell is mapped back before its kind is
    // looked up.
    const int column = m_sort->mapToSource(cell).column();
    const FieldKind kind = column >= 0 && column < m_rowSet.fieldCount()
                               ? m_rowSet.columns().at(column).kind
                               : FieldKind::Unknown;
    const bool bytes = value.typeId() == QMetaType::QByteArray;
    // A double click edits text (memo included); binary values open the viewer.
    if (!anyCell && !bytes && !FieldKinds::isBinary(kind))
        return;
    // Byte arrays pass unchanged; anything else becomes its UTF-8 text, so the number 42 arrives
    // as the two bytes "42".
    m_hooks.blobViewer->setBuffer(bytes ? value.toByteArray() : value.toString().toUtf8());
    m_interaction.execDialog(*m_hooks.blobViewer);
}

// The navigator acts on the row set's row that the grid shows as current.
void TTblForm::First()
{
    // m_syncing is not set here or in Prior, Next and readOn, so leaving an edited row this way
    // counts as the user's move and posts it.
    if (m_rowSet.isOpen() && m_sort->rowCount() > 0) {
        m_grid->setCurrentIndex(m_sort->index(0, qMax(0, m_grid->currentIndex().column())));
        syncFromGrid();
    }
}

void TTblForm::Prior()
{
    const int row = m_grid->currentIndex().row();
    if (m_rowSet.isOpen() && row > 0) {
        m_grid->setCurrentIndex(m_sort->index(row - 1, qMax(0, m_grid->currentIndex().column())));
        syncFromGrid();
    }
}

void TTblForm::Next()
{
    const int row = m_grid->currentIndex().row();
    // Without a current cell, row is -1 and Next goes to row 0. The upper bound is the rows read
    // so far, not the table's full length.
    if (m_rowSet.isOpen() && row + 1 < m_sort->rowCount()) {
        m_grid->setCurrentIndex(m_sort->index(row + 1, qMax(0, m_grid->currentIndex().column())));
        syncFromGrid();
    }
}

void TTblForm::Last()
{
    if (!m_rowSet.isOpen() || (m_reading && m_reading->isActive()))
        return;
    if (!m_reading) {
        m_reading = new QTimer(this);
        m_reading->setInterval(0);
        connect(m_reading, &QTimer::timeout, this, &TTblForm::readOn);
    }
    // Started even when nothing is left to read, since readOn is what stops it again; the direct
    // call below then moves to the last row before Last returns.
    m_reading->start();
    m_readChunk = kFirstReadChunk;
    updateStop();
    // Rows left to read are read from the next turn of the event loop on: Last returns at once.
    if (!m_rowSet.canReadMore())
        readOn();
}

void TTblForm::readOn()
{
    // A batch of rows per turn of the event loop, so the window answers while a large table
    // is read. Each turn also lays out and paints the grid, which costs about as much as
    // reading a few ten thousand rows: a turn every 100 ms keeps the window answering and
    // most of the time for reading. The rows come in chunks, each announced to the grid once;
    // a chunk grows while it reads quickly and shrinks when it takes long, so a slow database
    // still leaves the window answering.
    QElapsedTimer batch;
    batch.start();
    // Time is checked between chunks, so a turn can exceed 100 ms by the length of one chunk.
    while (m_rowSet.canReadMore() && batch.elapsed() < 100) {
        QElapsedTimer chunk;
        chunk.start();
        m_rowSet.readMore(m_readChunk);
        const qint64 ms = chunk.elapsed();
        // Under 5 ms doubles the chunk, over 15 ms halves it, and between them it stays. From 256
        // rows, nine fast chunks in a row reach the ceiling of 131072.
        if (ms < 5)
            m_readChunk = std::min(m_readChunk * 2, kLastReadChunk);
        else if (ms > 15)
            m_readChunk = std::max(m_readChunk / 2, kFirstReadChunk);
    }
    if (m_rowSet.canReadMore()) {
        if (m_hooks.SetStatus)
            m_hooks.SetStatus(QStringLiteral("Reading rows: %1").arg(m_sort->rowCount()));
        // The timer is left running, so the next turn of the event loop carries on from here.
        return;
    }
    m_reading->stop();
    updateStop();
    if (m_rowSet.isOpen() && m_sort->rowCount() > 0) {
        m_grid->setCurrentIndex(
            m_sort->index(m_sort->rowCount() - 1, qMax(0, m_grid->currentIndex().column())));
        syncFromGrid();
    }
}

void TTblForm::Insert()
{
    syncFromGrid();
    m_rowSet.insert();
    syncToGrid();
}

void TTblForm::Delete()
{
    syncFromGrid();
    m_rowSet.deleteRecord();
    syncToGrid();
}

// Puts the row set into editing before the cell editor opens on the current cell; without a
// current cell no editor opens.
void TTblForm::Edit()
{
    syncFromGrid();
    m_rowSet.edit();
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid())
        m_grid->edit(current);
}

void TTblForm::commitTyping()
{
    // A cell editor still open holds the user's typing: moving the focus commits it.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != m_grid && m_grid->isAncestorOf(focus))
        m_grid->setFocus();
}

// The open editor's text must reach the row set before post(), or it would be missing from what is
// written. A refused post throws out of here with the grid left where it is; settleEdits catches
// it.
void TTblForm::Post()
{
    syncFromGrid();
    commitTyping();
    m_rowSet.post();
    syncToGrid();
}

// Not a pure query: it ends an open cell editor first, so text still being typed counts as an
// edit.
bool TTblForm::hasUnpostedEdits()
{
    if (!m_rowSet.isOpen())
        return false;
    commitTyping();
    return m_rowSet.isModified();
}

bool TTblForm::settleEdits(bool post)
{
    if (!hasUnpostedEdits())
        return true;
    // Post and Cancel do the work, so the row set and the grid are synced as for the navigator's
    // buttons. Only a refused post answers false.
    if (!post) {
        Cancel();
        return true;
    }
    try {
        Post();
    } catch (const AppError &error) {
        if (m_hooks.showError)
            m_hooks.showError(error);
        else
            m_interaction.error(error.message());
        return false;
    }
    return true;
}

bool TTblForm::canClose()
{
    if (!hasUnpostedEdits())
        return true;
    switch (m_interaction.askYesNoCancel(
        QStringLiteral("Confirm"),
        QStringLiteral("The table \"%1\" has changes that are not posted.\n\nPost them? Yes "
                       "posts, No discards them, Cancel keeps the window open.")
            .arg(m_table))) {
    case Interaction::Answer::Yes:
        return settleEdits(true);
    case Interaction::Answer::No:
        return settleEdits(false);
    // Cancel lands here, and so would any other answer: the window stays open and the edits are
    // untouched.
    default:
        return false;
    }
}

void TTblForm::closeEvent(QCloseEvent *event)
{
    if (canClose())
        event->accept();
    else
        event->ignore();
}

void TTblForm::Cancel()
{
    syncFromGrid();
    m_rowSet.cancel();
    syncToGrid();
}

void TTblForm::Refresh()
{
    syncFromGrid();
    m_rowSet.refresh();
    syncToGrid();
}
