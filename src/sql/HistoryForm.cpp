/*
 * Shows the execution history in a window with a list, a tool bar, a search box and a line for the
 * latest result. The rows live in a HistoryModel; a HistoryPaint proxy in front of it adds colours
 * and icons without changing the row numbers. Commands are named actions created in the
 * constructor, and updateCommands enables the four navigation ones by the selected row and the
 * count. Statements go back to an editor through the openSql hook. The saved list is read on the
 * first show or the first save, whichever comes first.
 */
#include "sql/HistoryForm.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "support/UserStore.h"

#include <QAction>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The lowest byte is red: 0xF0CAA6 gives red 0xA6, green 0xCA and blue 0xF0.
QColor fromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Adds the row colours and the icon by type to the history model. The icons come from the
// style `owner` has when they are asked for: a change of the program's look replaces styles.
class HistoryPaint : public QIdentityProxyModel
{
public:
    HistoryPaint(std::function<THistoryForm::Colors()> colors, QWidget *owner)
        : QIdentityProxyModel(owner)
        , m_colors(std::move(colors))
        , m_owner(owner)
    {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The colours are asked for on each call, so a changed setting shows at the next repaint.
        // A search match takes precedence over the alternating colours; the top row is row 0 and
        // so gets `second`, the next one `first`.
        if (role == Qt::BackgroundRole) {
            const THistoryForm::Colors c = m_colors ? m_colors() : THistoryForm::Colors();
            if (index.data(HistoryModel::HighlightRole).toBool())
                return fromBgr(c.selected);
            return fromBgr(index.row() % 2 == 1 ? c.first : c.second);
        }
        if (role == Qt::DecorationRole && index.column() == 0)
            return iconFor(index.data(HistoryModel::TypeRole).toString());
        return QIdentityProxyModel::data(index, role);
    }

private:
    QIcon iconFor(const QString &type) const
    {
        static const QHash<QString, QStyle::StandardPixmap> icons = {
            {QStringLiteral("ERROR"), QStyle::SP_MessageBoxCritical},
            {QStringLiteral("SELECT"), QStyle::SP_FileDialogContentsView},
            {QStringLiteral("UPDATE"), QStyle::SP_BrowserReload},
            {QStringLiteral("DELETE"), QStyle::SP_TrashIcon},
            {QStringLiteral("INSERT"), QStyle::SP_FileDialogNewFolder},
            {QStringLiteral("DDL"), QStyle::SP_FileDialogDetailedView},
            {QStringLiteral("EXEC"), QStyle::SP_MediaPlay},
        };
        // Types not in the table get the plain file icon.
        return m_owner->style()->standardIcon(icons.value(type, QStyle::SP_FileIcon));
    }

    std::function<THistoryForm::Colors()> m_colors;
    QWidget *m_owner; // the proxy's parent: outlives it
};
} // namespace

THistoryForm::THistoryForm(UserStore &store,
                           Interaction &interaction,
                           PlatformServices &platform,
                           Hooks hooks,
                           std::function<QDateTime()> clock,
                           QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_interaction(interaction)
    , m_platform(platform)
    , m_hooks(std::move(hooks))
    , m_model(new HistoryModel(std::move(clock), this))
    , m_list(new QTableView(this))
    , m_extra(new QLabel(this))
    , m_search(new QLineEdit(this))
    , m_toolbar(new QToolBar(this))
{
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral("History"));
    m_list->setObjectName(QStringLiteral("HistoryList"));
    m_list->setModel(new HistoryPaint(m_hooks.colors, this));
    // The source model and the proxy number their rows alike, which lets the rest of the form use
    // a row of the view directly with m_model->entry().
    static_cast<QIdentityProxyModel *>(m_list->model())->setSourceModel(m_model);
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    // A fixed height derived from the font keeps rows to one line, together with the word wrap
    // switched off above.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->setToolTip(QStringLiteral("Press Ctrl+\"+\" to autosize history list"));
    const QList<int> widths = HistoryModel::columnWidths();
    for (int c = 0; c < widths.size(); ++c)
        m_list->setColumnWidth(c, widths[c]);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_extra->setObjectName(QStringLiteral("HistoryExtra"));
    m_extra->setAutoFillBackground(true);
    m_search->setObjectName(QStringLiteral("HistorySearchText"));
    m_search->setPlaceholderText(QStringLiteral("Search text ..."));

    auto *clearCmd = addCommand(
        QStringLiteral("HistoryClear"), QStringLiteral("Clear"), QStringLiteral("Clear history"));
    connect(clearCmd, &QAction::triggered, this, [this] {
        if (m_interaction.confirm(QStringLiteral("Confirm"), QStringLiteral("Clear history?")))
            m_model->clear();
        // Clearing resets the model, and the selection model then drops its current row without
        // announcing a change, so the commands have to be updated by hand.
        updateCommands();
    });
    auto *deleteCmd = addCommand(QStringLiteral("HistoryDelete"), QStringLiteral("Delete"));
    connect(deleteCmd, &QAction::triggered, this, [this] {
        const int row = selectedRow();
        if (row >= 0
            && m_interaction.confirm(QStringLiteral("Confirm"), QStringLiteral("Delete selected?")))
            m_model->removeEntry(row);
        updateCommands();
    });
    auto *deleteAll = addCommand(QStringLiteral("HistoryDeleteAll"),
                                 QStringLiteral("Delete all exclude current"));
    connect(deleteAll, &QAction::triggered, this, [this] {
        const int row = selectedRow();
        if (row >= 0) {
            m_model->keepOnly(row);
            // The reset in keepOnly loses the selection; the kept entry is now row 0 and is
            // selected again.
            selectRow(0);
        }
        updateCommands();
    });
    auto *saveCmd = addCommand(QStringLiteral("HistorySave"),
                               QStringLiteral("Save"),
                               QStringLiteral("Save history to file"));
    connect(saveCmd, &QAction::triggered, this, &THistoryForm::saveToFile);
    auto *copySql = addCommand(QStringLiteral("HistoryCopySQL"),
                               QStringLiteral("Copy SQL script"),
                               QStringLiteral("Copy SQL script to clipboard"));
    connect(copySql, &QAction::triggered, this, [this] {
        if (selectedRow() >= 0)
            m_platform.setClipboardText(m_model->entry(selectedRow()).sql);
    });
    auto *copyResult = addCommand(QStringLiteral("HistoryCopyResult"),
                                  QStringLiteral("Copy result"),
                                  QStringLiteral("Copy result to clipboard"));
    connect(copyResult, &QAction::triggered, this, [this] {
        if (selectedRow() >= 0)
            m_platform.setClipboardText(m_model->entry(selectedRow()).result);
    });
    auto *countCmd = addCommand(QStringLiteral("HistoryCount"), QStringLiteral("Calculate count"));
    connect(countCmd, &QAction::triggered, this, [this] {
        m_interaction.information(QStringLiteral("Record count : %1").arg(m_model->count()));
    });
    auto *searchCmd = addCommand(
        QStringLiteral("HistorySearch"), QStringLiteral("Search"), QStringLiteral("Search ..."));
    // The text is applied when the command runs, not while typing. Enter in the search box
    // triggers the same action.
    connect(
        searchCmd, &QAction::triggered, this, [this] { m_model->setSearchText(m_search->text()); });
    connect(m_search, &QLineEdit::returnPressed, searchCmd, &QAction::trigger);
    auto *first = addCommand(QStringLiteral("HistoryFirst"), QStringLiteral("First"));
    connect(first, &QAction::triggered, this, [this] { navigate(0); });
    auto *prev = addCommand(
        QStringLiteral("HistoryPrev"), QStringLiteral("Prev"), QStringLiteral("Previos"));
    // selectedRow() answers -1 without a selection, so this does nothing then, just as on the
    // first row.
    connect(prev, &QAction::triggered, this, [this] {
        if (selectedRow() > 0)
            navigate(selectedRow() - 1);
    });
    auto *next = addCommand(QStringLiteral("HistoryNext"), QStringLiteral("Next"));
    connect(next, &QAction::triggered, this, [this] {
        const int row = selectedRow();
        if (row >= 0 && row < m_model->count() - 1)
            navigate(row + 1);
    });
    auto *last = addCommand(QStringLiteral("HistoryLast"), QStringLiteral("Last"));
    // With an empty list this passes -1, which navigate turns away.
    connect(last, &QAction::triggered, this, [this] { navigate(m_model->count() - 1); });
    auto *printCmd = addCommand(QStringLiteral("HistoryPrint"), QStringLiteral("Print"));
    connect(printCmd, &QAction::triggered, this, &THistoryForm::print);
    auto *extract
        = addCommand(QStringLiteral("HsExtractSQL"), QStringLiteral("Extract to SQL editor"));
    connect(extract, &QAction::triggered, this, [this] {
        if (selectedRow() >= 0 && m_hooks.openSql)
            m_hooks.openSql(m_model->entry(selectedRow()).sql);
    });

    m_toolbar->setObjectName(QStringLiteral("HistoryTools"));
    m_toolbar->setIconSize(QSize(16, 16));
    for (QAction *a : {clearCmd, deleteCmd, saveCmd, copySql})
        m_toolbar->addAction(a);
    m_toolbar->addWidget(m_search);
    m_toolbar->addAction(searchCmd);
    for (QAction *a : {first, prev, next, last, printCmd})
        m_toolbar->addAction(a);

    // The action pointers are captured by value because this function runs long after the
    // constructor's local variables are gone. The position arrives in viewport coordinates and is
    // mapped from there.
    connect(m_list, &QTableView::customContextMenuRequested, this, [=, this](const QPoint &at) {
        QMenu menu(this);
        for (QAction *a : {clearCmd, deleteCmd, saveCmd, countCmd, copySql, copyResult, deleteAll})
            menu.addAction(a);
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    // A click shows the result line; moving with the arrow keys does not, since the row change
    // below only updates the commands.
    connect(m_list, &QTableView::clicked, this, [this](const QModelIndex &index) {
        showResult(index.row());
    });
    connect(m_list, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && m_hooks.openSql)
            m_hooks.openSql(m_model->entry(index.row()).sql);
    });
    // The selection model was created by setModel, so this has to come after it. Giving the list
    // another model later would replace the selection model and lose this connection.
    connect(m_list->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &THistoryForm::updateCommands);
    // The first entry makes "First" and "Last" usable, and a new one after the selected last row
    // makes "Next" usable, although the selection itself has not changed.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &THistoryForm::updateCommands);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_extra);
    // This looks up the navigation actions by name and uses them unchecked, so it may run only
    // after they have been created.
    updateCommands();
}

// The object name is the key by which command() finds the action again, and the form must be its
// parent for that search to succeed. Without a hint the action keeps Qt's default tool tip, made
// from the caption.
QAction *THistoryForm::addCommand(const QString &name, const QString &caption, const QString &hint)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    if (!hint.isEmpty()) {
        a->setStatusTip(hint);
        a->setToolTip(hint);
    }
    addAction(a);
    return a;
}

// Answers null for a name that no action of the form has.
QAction *THistoryForm::command(const QString &name) const
{
    return findChild<QAction *>(name);
}

int THistoryForm::selectedRow() const
{
    // One entry at a time is selected: the current one.
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Rows outside the list are ignored. The current index is set as well as the selection, because
// selectedRow() reads the current index.
void THistoryForm::selectRow(int row)
{
    if (row < 0 || row >= m_model->count())
        return;
    m_list->selectRow(row);
    m_list->selectionModel()->setCurrentIndex(m_list->model()->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect
                                                  | QItemSelectionModel::Rows);
    updateCommands();
}

// The new entry is shown in the result line and scrolled into view, but the selected row stays
// where the user left it.
void THistoryForm::AddToHistory(const QString &cmd,
                                const QDateTime &dt,
                                qint64 len,
                                const QString &err)
{
    const int row = m_model->AddToHistory(cmd, dt, len, err);
    showResult(row);
    m_list->scrollToBottom();
}

void THistoryForm::showResult(int row)
{
    if (row < 0 || row >= m_model->count())
        return;
    const QString result = m_model->entry(row).result;
    // The number in brackets is the size of the list, not the row: with 12 entries any of them
    // shows as "(12) Result : 3 rows". The result is filled in last, so a "%1" inside an error
    // message stays as it is.
    m_extra->setText(QStringLiteral("(%1) Result : %2").arg(m_model->count()).arg(result));
    QPalette p = m_extra->palette();
    // The text colour follows the wording of the result, so it depends on the "rows" that
    // HistoryModel::AddToHistory appends; changing that word there changes the colour here.
    p.setColor(QPalette::WindowText,
               result.contains(QLatin1String("rows")) ? Qt::white : Qt::black);
    p.setColor(QPalette::Window, QColor(0x40, 0x60, 0x90));
    m_extra->setPalette(p);
}

// Besides selecting the entry, this sends its SQL text to the editor, so First, Prev, Next and
// Last each open a statement. A row outside the list does nothing at all.
void THistoryForm::navigate(int row)
{
    if (row < 0 || row >= m_model->count())
        return;
    if (m_hooks.openSql)
        m_hooks.openSql(m_model->entry(row).sql);
    selectRow(row);
    showResult(row);
}

// With 3 entries and row 2 selected, "Next" is off and "Prev" is on. Without a selection the row
// is -1 and both are off, while "First" and "Last" need only an entry.
void THistoryForm::updateCommands()
{
    const int row = selectedRow();
    const int n = m_model->count();
    command(QStringLiteral("HistoryFirst"))->setEnabled(n > 0);
    command(QStringLiteral("HistoryLast"))->setEnabled(n > 0);
    command(QStringLiteral("HistoryNext"))->setEnabled(row >= 0 && row < n - 1);
    command(QStringLiteral("HistoryPrev"))->setEnabled(row > 0);
}

void THistoryForm::saveToFile()
{
    const auto file
        = m_interaction.saveFileName(QStringLiteral("Save history"),
                                     QString(),
                                     QStringLiteral("SQL files (*.sql);;All files (*)"));
    // No name means the dialog was cancelled.
    if (!file)
        return;
    QString name = *file;
    // A name typed without a suffix gets one: "history" becomes "history.SQL", while "history.txt"
    // stays.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".SQL");
    m_model->saveToFile(name);
}

void THistoryForm::print()
{
    QPrinter printer;
    printer.setDocName(QStringLiteral("History"));
    // The dialog sets up the printer, so the document is built only after the user has agreed.
    if (!m_interaction.print(printer, this))
        return;
    QTextDocument document;
    document.setPlainText(m_model->printText());
    document.print(&printer);
}

void THistoryForm::SaveHistory()
{
    // A list never read back must not replace the saved one with this run's entries alone.
    loadSaved();
    // HistoryModel::save erases the stored section before writing, which is why the stored entries
    // must be in the model by now. isVisible() is also false when the form or a window around it
    // is hidden.
    m_model->save(m_store, m_list->isVisible());
}

void THistoryForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadSaved();
}

void THistoryForm::loadSaved()
{
    // The flag makes the merge happen once; reading the store again would double the saved
    // entries.
    if (m_loaded)
        return;
    m_loaded = true;
    m_model->load(m_store);
    // Loading resets the model, which drops the selection without a signal, so the commands are
    // brought up to date here.
    updateCommands();
}
