/*
 * Shows the rows of one statement in a grid with a toolbar. Rows come in by three ways: read on
 * the window's own worker (load, refresh), handed over whole (showRows), or streamed by a caller
 * through beginRows, appendRows and finishRows, where budgetReached offers a continuation that
 * fetchAll runs. All of them fill m_model, and the title, the colours and the column widths are
 * brought up to date around it. m_loading marks a stream and m_refreshing a background read;
 * refresh starts only when both are off.
 */
#include "sql/ExForm.h"
#include "connections/ProfileStore.h"
#include "connections/SqlNames.h"
#include "sql/BlobForm.h"
#include "sql/DataGrid.h"
#include "sql/FilterHeader.h"
#include "sql/GridWorkbook.h"
#include "sql/ResultLoader.h"
#include "sql/ResultModel.h"
#include "sql/SqlScanner.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include <QRegularExpression>
#include <vector>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace GridFit {

// The room a cell needs beside its text: the style's focus margin plus one pixel on both sides,
// and 2 more. A style margin of 2 gives 2 * (2 + 1) + 2 = 8 pixels.
int cellMargin(const QTableView &grid)
{
    return 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 2;
}

// Sets each column to its widest measured text, at most MaxWidth. Titles count always, cells only
// from a sample of the rows and only when titlesOnly is false, so the cost does not grow with the
// size of the result.
void fitColumns(QTableView &grid, const QFont &font, bool titlesOnly)
{
    QAbstractItemModel *model = grid.model();
    if (!model || model->columnCount() == 0)
        return;
    // Longer texts are wider than MaxWidth in any font: measuring them whole would only cost.
    constexpr int measuredChars = MaxWidth;
    const int margin = cellMargin(grid);
    const QFontMetrics metrics(font);
    const auto widthOf = [&](const QString &text) {
        return metrics.horizontalAdvance(text.left(measuredChars)) + margin;
    };
    const int columns = model->columnCount();
    QList<int> widths(columns);
    // Titles in the header's font, bold as the header shows the current column's title.
    QFont titleFont = grid.horizontalHeader()->font();
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    for (int c = 0; c < columns; ++c)
        widths[c] = titleMetrics.horizontalAdvance(
                        model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())
                    + margin;
    if (!titlesOnly) {
        // The first rows and rows spread evenly over the rest, so a long value far down a
        // large result is seen too.
        const int total = model->rowCount();
        // A result of up to SampleRows rows is measured whole, and `spread` below is then 0.
        const int top = total <= SampleRows ? total : SampleRows / 2;
        std::vector<int> sample;
        sample.reserve(size_t(std::min(total, SampleRows)));
        for (int r = 0; r < top; ++r)
            sample.push_back(r);
        const int spread = std::min(total, SampleRows) - top;
        // The last step always lands on the last row. If SampleRows were 200, a result of 1000
        // rows would give rows 0 to 99, then 108 for i = 1 and 999 for i = 100. The product is
        // formed in 64 bits because rows times i can pass the range of int.
        for (int i = 1; i <= spread; ++i)
            sample.push_back(top + int(qint64(total - top - 1) * i / spread));
        for (int r : sample) {
            for (int c = 0; c < columns; ++c) {
                // Such a column is cut to MaxWidth below anyway, so its other cells need not be
                // read.
                if (widths[c] >= MaxWidth)
                    continue;
                // Null cells have no text to measure.
                const QVariant text = model->index(r, c).data(Qt::DisplayRole);
                if (!text.isNull())
                    widths[c] = std::max(widths[c], widthOf(text.toString()));
            }
        }
    }
    for (int &width : widths)
        width = std::min(width, MaxWidth);
    // Repainting is held back until all the widths are set, so the grid does not redraw for each
    // column.
    grid.setUpdatesEnabled(false);
    // Narrow columns keep their fitted width: the header's minimum would widen them.
    const int narrowest = *std::min_element(widths.cbegin(), widths.cend());
    if (narrowest < grid.horizontalHeader()->minimumSectionSize())
        grid.horizontalHeader()->setMinimumSectionSize(narrowest);
    // Comes after the minimum was lowered, since the header would otherwise raise narrow widths to
    // it.
    for (int c = 0; c < columns; ++c)
        grid.setColumnWidth(c, widths.at(c));
    grid.setUpdatesEnabled(true);
}

} // namespace GridFit

namespace {
// Red sits in the lowest byte, the reverse of the usual RGB order: 0xFF8000 gives red 0, green 128
// and blue 255.
QColor fromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

// Draws a grey circle with a slash on a transparent ground, so the row's colour shows around it.
// It needs a running GUI application, as every QPixmap does.
QPixmap TExForm::nullIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 128, 128), 1.6));
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    return pixmap;
}

// The functions are asked again at each paint, so changed colours or settings show with the next
// repaint. The icon is drawn once and kept.
GridCellPainter::GridCellPainter(std::function<GridColors()> colors,
                                 std::function<bool()> plainCells,
                                 QObject *parent)
    : QStyledItemDelegate(parent)
    , m_colors(std::move(colors))
    , m_plainCells(std::move(plainCells))
    , m_null(TExForm::nullIcon())
{}

// Settles the background first, then leaves the cell to the standard painting or, for a marked
// value, draws the icon in place of the text.
void GridCellPainter::paint(QPainter *painter,
                            const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    const GridColors colors = m_colors ? m_colors() : GridColors();
    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    QColor background
        = selected ? opt.palette.color(QPalette::Highlight) : opt.palette.color(QPalette::Base);
    // Row index 0 is record 1 and takes `last`, index 1 is record 2 and takes `first`. Selection
    // goes before both.
    if (colors.needcolorize) {
        // Record numbers count from 1: even records take the first colour.
        background = fromBgr(selected                     ? colors.selected
                             : (index.row() + 1) % 2 == 0 ? colors.first
                                                          : colors.last);
        painter->fillRect(opt.rect, background);
        // The colour is already on the cell. With the selected flag or a background brush left in,
        // the standard painting would cover it.
        opt.state.setFlag(QStyle::State_Selected, false);
        opt.backgroundBrush = Qt::NoBrush;
    }
    const auto marker = ResultModel::Marker(index.data(ResultModel::MarkerRole).toInt());
    // With plain cells on, a marked value is painted like any other cell.
    if ((m_plainCells && m_plainCells()) || marker == ResultModel::Marker::None) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    // The standard painting is not called on this path, so the background is filled here even when
    // row colours are off.
    painter->fillRect(opt.rect, background);
    // Centres the 16-pixel icon: 22 pixels from the left in a cell 60 wide. In a cell narrower
    // than the icon it starts at the left edge.
    const int left = std::max(opt.rect.left(), opt.rect.left() + opt.rect.width() / 2 - 8);
    painter->drawPixmap(left, opt.rect.top(), m_null);
}

// Builds the grid, its header, the timer and the commands, and ties them together. Hooks are
// optional functions of the host: some commands are disabled here when theirs is empty, so a hook
// has to be in place before the window is built.
TExForm::TExForm(ProfileStore &profiles,
                 Cfg &cfg,
                 Interaction &interaction,
                 PlatformServices &platform,
                 Hooks hooks,
                 QWidget *parent)
    : QWidget(parent)
    , m_profiles(profiles)
    , m_cfg(cfg)
    , m_interaction(interaction)
    , m_platform(platform)
    , m_hooks(std::move(hooks))
    , m_worker(new ExecWorker(this))
    , m_model(new ResultModel(this))
    , m_grid(new TDataGrid(platform, this))
    , m_timer(new QTimer(this))
    , m_toolbar(new QToolBar(this))
{
    setObjectName(QStringLiteral("ExForm"));
    setWindowTitle(QStringLiteral("Result"));
    // Closing deletes the window, so it must be created with new, and a plain pointer to it is not
    // valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    m_grid->setObjectName(QStringLiteral("SelfGrid"));
    m_grid->setModel(m_model);
    // The view does not take ownership of a delegate, so the window is given as its parent.
    m_grid->setItemDelegate(
        new GridCellPainter([this] { return m_colors; }, [this] { return m_plainCells; }, this));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // "Copy as INSERT" names the table of the statement's FROM.
    static_cast<TDataGrid *>(m_grid)->setCopySource(
        [this] {
            // Takes the first FROM that is followed by an unquoted name, dots included: "select *
            // from dbo.t1 where x = 1" gives dbo.t1. Comments are stripped first, so a FROM inside
            // one is not taken.
            static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][\\w$.]*)"),
                                                 QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = from.match(stripComments(m_sql));
            return m.hasMatch() ? m.captured(1) : QStringLiteral("result");
        },
        [this](const QString &name) {
            // m_worker is null once the destructor has deleted it; names are then quoted without a
            // driver.
            const QSqlDriver *driver
                = m_worker ? m_worker->connection().database().driver() : nullptr;
            return SqlNames::quoteName(name, driver);
        });
    m_grid->setShowGrid(true);
    m_grid->setWordWrap(false);
    m_grid->setSortingEnabled(false);
    QHeaderView *rows = m_grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    auto *titles = new FilterHeader(m_grid);
    // Must come before the two disconnects, because setting the header is what makes the view
    // connect these signals to its column selection.
    m_grid->setHorizontalHeader(titles);
    // A title click sorts; it does not select the column or move the current cell.
    disconnect(titles, &QHeaderView::sectionPressed, m_grid, nullptr);
    disconnect(titles, &QHeaderView::sectionEntered, m_grid, nullptr);
    titles->setSectionsClickable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    connect(titles, &QHeaderView::sectionClicked, this, &TExForm::TitleClick);
    // The filter row filters the rows held, in the program.
    connect(titles, &FilterHeader::filterChanged, this, [this](int column, const QString &text) {
        m_model->setFilter(column, text);
    });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { BlobBySender(); });

    m_timer->setObjectName(QStringLiteral("UpdTimer"));
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    applyRefreshRate();

    auto *first = addCommand(QStringLiteral("First"), QStringLiteral("First"));
    connect(first, &QAction::triggered, this, [this] { moveTo(0); });
    auto *prior = addCommand(QStringLiteral("Prior"), QStringLiteral("Prior"));
    connect(prior, &QAction::triggered, this, [this] {
        // Without a current cell row() is -1, which ends at row 0 here.
        moveTo(std::max(0, m_grid->currentIndex().row() - 1));
    });
    auto *next = addCommand(QStringLiteral("Next"), QStringLiteral("Next"));
    // From -1, no current cell, this leads to row 0. Past the last row, moveTo stays on it.
    connect(next, &QAction::triggered, this, [this] { moveTo(m_grid->currentIndex().row() + 1); });
    auto *last = addCommand(QStringLiteral("Last"), QStringLiteral("Last"));
    connect(last, &QAction::triggered, this, [this] { moveTo(m_model->rowCount() - 1); });

    m_timerEnable = addCommand(QStringLiteral("UpdateTimerEnable"),
                               QStringLiteral("Auto refresh"),
                               QStringLiteral("Refresh automatically"));
    m_timerEnable->setCheckable(true);
    connect(m_timerEnable, &QAction::toggled, this, [this](bool on) {
        if (on) {
            // The rate is read again at each switch-on, so a changed "RRate" setting takes effect
            // then.
            applyRefreshRate();
            m_timer->start();
        } else {
            m_timer->stop();
        }
    });
    auto *refreshNow = addCommand(
        QStringLiteral("UpdateTimer"), QStringLiteral("Refresh"), QStringLiteral("Refresh now"));
    connect(refreshNow, &QAction::triggered, this, [this] { refresh(); });
    auto *stop = addCommand(
        QStringLiteral("Stop"), QStringLiteral("Stop"), QStringLiteral("Stop reading the rows"));
    stop->setShortcut(QKeySequence(Qt::Key_Escape));
    // Escape works wherever the focus is inside this window and leaves other windows of the
    // program alone.
    stop->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    stop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    connect(stop, &QAction::triggered, this, &TExForm::Stop);
    auto *zip = addCommand(QStringLiteral("ZipFiles"),
                           QStringLiteral("Fit columns"),
                           QStringLiteral("Fit the column widths to their contents"));
    connect(zip, &QAction::triggered, this, &TExForm::zipFiles);
    auto *copy = addCommand(QStringLiteral("CopyText"), QStringLiteral("Copy text"));
    connect(copy, &QAction::triggered, this, &TExForm::copyText);
    auto *fields = addCommand(QStringLiteral("FieldForm"),
                              QStringLiteral("Fields"),
                              QStringLiteral("Show or hide fields"));
    fields->setEnabled(bool(m_hooks.fieldForm));
    connect(fields, &QAction::triggered, this, [this] {
        if (m_hooks.fieldForm)
            m_hooks.fieldForm(*m_grid);
    });
    auto *source = addCommand(QStringLiteral("GetSource"), QStringLiteral("Get source"));
    connect(source, &QAction::triggered, this, [this] {
        // Until a statement has been loaded or shown there is no source to hand out.
        if (m_open && m_hooks.openSql)
            m_hooks.openSql(m_sql);
    });
    auto *fullScreen = addCommand(QStringLiteral("FullScreen"), QStringLiteral("Full screen"));
    fullScreen->setEnabled(bool(m_hooks.fullScreen));
    connect(fullScreen, &QAction::triggered, this, [this] {
        if (m_hooks.fullScreen)
            m_hooks.fullScreen();
    });
    auto *info = addCommand(QStringLiteral("GetInfo"),
                            QStringLiteral("Information"),
                            QStringLiteral("Get information"));
    info->setEnabled(bool(m_hooks.getInfo));
    connect(info, &QAction::triggered, this, [this] {
        if (m_hooks.getInfo)
            m_hooks.getInfo(*m_grid);
    });

    auto *exportRows = addCommand(QStringLiteral("Export"),
                                  QStringLiteral("Export"),
                                  QStringLiteral("Export the rows of this result"));
    exportRows->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    exportRows->setEnabled(bool(m_hooks.exportRows));
    connect(exportRows, &QAction::triggered, this, [this] {
        if (m_open && m_hooks.exportRows)
            m_hooks.exportRows(m_sql);
    });
    auto *gridSeparator = new QAction(m_grid);
    gridSeparator->setSeparator(true);
    m_grid->addAction(gridSeparator);
    // The same action as on the toolbar, so its enabled state and its effect are alike in both
    // places.
    m_grid->addAction(exportRows);
    GridWorkbook::install(*m_grid, m_interaction, m_platform);

    m_toolbar->setObjectName(QStringLiteral("ResultTools"));
    m_toolbar->setIconSize(QSize(16, 16));
    m_budget = new QLabel(this);
    m_budget->setObjectName(QStringLiteral("Budget"));
    // The link in the label and the "Fetch all" command both end in fetchAll, which accepts the
    // first of them and ignores the other.
    connect(m_budget, &QLabel::linkActivated, this, [this] { fetchAll(); });
    m_budgetAction = addCommand(QStringLiteral("FetchAll"),
                                QStringLiteral("Fetch all"),
                                QStringLiteral("Read the rest of the result"));
    m_budgetAction->setEnabled(false);
    connect(m_budgetAction, &QAction::triggered, this, [this] { fetchAll(); });
    auto *filterRow = addCommand(QStringLiteral("FilterRow"),
                                 QStringLiteral("Filter row"),
                                 QStringLiteral("Show or hide the filter row under the titles"));
    filterRow->setCheckable(true);
    connect(filterRow, &QAction::toggled, titles, &FilterHeader::setFiltersVisible);
    // The order of this list is the order on the toolbar.
    for (QAction *a : {first,
                       prior,
                       next,
                       last,
                       m_timerEnable,
                       refreshNow,
                       stop,
                       zip,
                       copy,
                       fields,
                       source,
                       fullScreen,
                       info,
                       exportRows,
                       filterRow,
                       m_budgetAction})
        m_toolbar->addAction(a);
    // A widget on a toolbar is shown and hidden through the action that addWidget returns, not
    // through the widget itself; setBudgetShown looks that action up again.
    m_toolbar->addWidget(m_budget)->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_grid, 1);
    UpdateColors();
}

TExForm::~TExForm()
{
    // The thread ends before the window it reports to.
    delete m_worker;
    // The grid is a child and lives on for a while, and its quoting callback tests this pointer.
    m_worker = nullptr;
}

// Two sources can be busy: the window's own worker, used by load and refresh, and a caller that is
// streaming rows. The caller is told through its hook, and only while a stream is open.
void TExForm::Stop()
{
    m_worker->cancel();
    if (m_loading && m_hooks.stop)
        m_hooks.stop();
}

// The object name is the key by which command() finds the action. Adding the action to the window
// itself makes its shortcut count for the whole window and not just the toolbar.
QAction *TExForm::addCommand(const QString &name, const QString &caption, const QString &hint)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    const QString tip = hint.isEmpty() ? caption : hint;
    a->setStatusTip(tip);
    a->setToolTip(tip);
    addAction(a);
    return a;
}

// Looks at direct children only, so actions owned by the grid or the header are not found. An
// unknown name gives null.
QAction *TExForm::command(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

const ResultStore &TExForm::store() const
{
    return m_model->store();
}

// Prepares the worker's connection for another profile without opening it. If the string is the
// same, a connection that is already open stays open.
void TExForm::setprovider(const QString &newprovider)
{
    const QString wanted = m_profiles.storedConnectionString(newprovider);
    m_worker->runSync([&wanted](DbConnection &connection) {
        if (connection.connectionString() == wanted)
            return;
        connection.close();
        connection.setConnectionString(wanted);
    });
}

void TExForm::setQueryText(const QString &sql)
{
    m_sql = sql;
    m_grid->setToolTip(sql);
}

// Reads on the worker while the caller waits, which is why the job may refer to local variables.
// The model and the title change only after the read has come back.
void TExForm::load(const QString &sql)
{
    ResultStore rows;
    m_worker->runSync(
        [&rows, &sql](DbConnection &connection) { rows = LoadResult(connection, sql); });
    m_model->setStore(std::move(rows));
    setQueryText(sql);
    m_open = true;
    setWindowTitle(QStringLiteral("Result :: %1 rows").arg(m_model->rowCount()));
    UpdateColors();
}

// Runs the text last given to setQueryText or left by an earlier load, so one of them has to come
// first.
int TExForm::openQuery()
{
    load(m_sql);
    autoSize();
    return m_model->rowCount();
}

// Opens a stream of rows. m_loading keeps refresh out and lets Stop reach the caller until
// finishRows clears it, so each beginRows needs a finishRows, after a failure too.
void TExForm::beginRows(const QString &sql)
{
    m_model->setStore(ResultStore());
    setQueryText(sql);
    m_open = true;
    m_loading = true;
    setWindowTitle(QStringLiteral("Result :: loading..."));
    UpdateColors();
}

void TExForm::appendRows(ResultStore rows)
{
    // The columns are fitted once, when the first rows are there to measure. A batch without rows
    // leaves this to the next one.
    const bool first = m_model->rowCount() == 0;
    m_model->appendRows(std::move(rows));
    setWindowTitle(QStringLiteral("Result :: %1 rows, loading...").arg(m_model->rowCount()));
    if (first && m_model->rowCount() > 0)
        autoSize();
}

// Called when the reader pauses at its limit: keeps `more`, which reads on, and offers it to the
// user. The stream still counts as loading meanwhile.
void TExForm::budgetReached(const QString &caption, std::function<void()> more)
{
    m_fetchMore = std::move(more);
    QString linked = caption;
    // Only the words "Fetch all" become a link. A caption without them shows as plain text, and
    // the toolbar command is then the way to go on.
    linked.replace(QStringLiteral("Fetch all"), QStringLiteral("<a href=\"more\">Fetch all</a>"));
    m_budget->setText(linked);
    setBudgetShown(true);
    setWindowTitle(QStringLiteral("Result :: ") + caption);
}

// Takes the link tags out again, which gives back the caption passed to budgetReached. Empty when
// nothing is on offer.
QString TExForm::budgetText() const
{
    return m_fetchMore ? m_budget->text().remove(QRegularExpression(QStringLiteral("<[^>]*>")))
                       : QString();
}

void TExForm::fetchAll()
{
    if (!m_fetchMore)
        return;
    // Taken out and cleared before the call, because more() may reach the next limit and store a
    // new function in m_fetchMore; clearing it afterwards would lose that one.
    const std::function<void()> more = std::move(m_fetchMore);
    m_fetchMore = nullptr;
    setBudgetShown(false);
    setWindowTitle(QStringLiteral("Result :: %1 rows, loading...").arg(m_model->rowCount()));
    more();
}

void TExForm::setBudgetShown(bool on)
{
    m_budgetAction->setEnabled(on);
    // Finds the action that stands for the label, as the label's own visibility is governed by the
    // toolbar.
    for (QAction *a : m_toolbar->actions())
        if (m_toolbar->widgetForAction(a) == m_budget)
            a->setVisible(on);
}

// Ends a stream. An offer to read on lapses with it, and `complete` false marks the title of a
// result that was cut short.
int TExForm::finishRows(bool complete)
{
    m_fetchMore = nullptr;
    setBudgetShown(false);
    m_loading = false;
    setWindowTitle(complete
                       ? QStringLiteral("Result :: %1 rows").arg(m_model->rowCount())
                       : QStringLiteral("Result :: %1 rows (incomplete)").arg(m_model->rowCount()));
    // A small result is fitted again, now over all its batches; this is also where an empty one
    // gets widths from its titles. A larger one keeps the widths from its first batch.
    if (m_model->rowCount() <= 200)
        autoSize();
    return m_model->rowCount();
}

// For rows that were read elsewhere and are complete, so no loading state is entered.
int TExForm::showRows(const QString &sql, ResultStore rows)
{
    m_model->setStore(std::move(rows));
    setQueryText(sql);
    m_open = true;
    setWindowTitle(QStringLiteral("Result :: %1 rows").arg(m_model->rowCount()));
    UpdateColors();
    autoSize();
    return m_model->rowCount();
}

// True means that a read was started, not that it succeeded: the outcome comes with the refreshed
// signal. False means a read or a stream is already under way, so timer ticks do not pile up.
bool TExForm::refresh()
{
    // The statement is read again on the window's thread of execution; the rows shown stay
    // until the new ones are complete.
    if (m_refreshing || m_loading)
        return false;
    m_refreshing = true;
    const QString sql = m_sql;
    m_worker->runAsync([this, sql](DbConnection &connection) {
        // Shared between the two lambdas, so the rows reach the window's thread without being
        // copied.
        auto rows = std::make_shared<ResultStore>();
        bool ok = true;
        try {
            *rows = LoadResult(connection, sql);
        } catch (...) {
            // No exception may leave the job: m_refreshing is cleared only by the call posted
            // below, and without it later refreshes would be refused.
            ok = false;
        }
        QMetaObject::invokeMethod(
            this,
            [this, rows, ok, sql] {
                m_refreshing = false;
                if (!ok) {
                    // Unchecking stops the timer through the toggled signal, so a failing
                    // statement is not sent again at every tick. The rows shown stay.
                    m_timerEnable->setChecked(false);
                    emit refreshed(false);
                    return;
                }
                // Taken before the store is replaced, since the current cell does not outlast new
                // contents.
                const QModelIndex current = m_grid->currentIndex();
                m_model->setStore(std::move(*rows));
                setWindowTitle(QStringLiteral("Result :: %1 rows").arg(m_model->rowCount()));
                UpdateColors();
                // Goes back to the same row and column, or to the last row when fewer came: row 50
                // becomes row 19 if 20 rows are left.
                if (current.isValid())
                    m_grid->setCurrentIndex(m_model->index(
                        std::min(current.row(), m_model->rowCount() - 1), current.column()));
                autoSize();
                emit refreshed(true);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Clicks on one title go round in three steps: ascending, descending, then the order of reading.
void TExForm::TitleClick(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    QHeaderView *titles = m_grid->horizontalHeader();
    if (m_model->sortColumn() == column && m_model->sortOrder() == Qt::DescendingOrder) {
        // A third click gives back the order the rows were read in.
        m_model->sort(-1);
        titles->setSortIndicatorShown(false);
        titles->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    // A title other than the sorted one starts ascending; a second click on the same title turns
    // it round.
    const Qt::SortOrder order
        = m_model->sortColumn() == column ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_model->sort(column, order);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(column, order);
    // Tells the host the direction just chosen. Going back to the reading order above leaves the
    // host's value as it was.
    if (m_hooks.setSortAsc)
        m_hooks.setSortAsc(order == Qt::AscendingOrder);
}

void TExForm::BlobBySender()
{
    const QModelIndex cell = m_grid->currentIndex();
    // The current cell may stand outside the selection, so both are tested, and only blob columns
    // open the viewer.
    if (!cell.isValid() || !m_grid->selectionModel()->isSelected(cell) || !m_hooks.blobViewer
        || !m_model->isBlobField(cell.column()))
        return;
    // BytesRole hands over the bytes of the value rather than the text the grid displays.
    m_hooks.blobViewer->setBuffer(cell.data(ResultModel::BytesRole).toByteArray());
    m_interaction.execDialog(*m_hooks.blobViewer);
}

// Copies the host's colours and the setting into members, so that painting a cell does not ask the
// host or the configuration. The cells are drawn on the viewport, hence the update there.
void TExForm::UpdateColors()
{
    m_colors = m_hooks.colors ? m_hooks.colors() : Colors();
    m_plainCells = m_cfg.GetBool(QStringLiteral("DisableColorHi"), false);
    m_grid->viewport()->update();
}

void TExForm::applyRefreshRate()
{
    // The lower bound matters: an interval of 0 would fire without pause. The upper one gives
    // 60,000,000 ms, which still fits an int.
    const int seconds = std::clamp(m_cfg.GetInt(QStringLiteral("RRate"), 5), 1, 60000);
    m_timer->setInterval(seconds * 1000);
}

// The "AutoSize" setting governs these automatic fits only; the "Fit columns" command calls
// zipFiles directly and works either way.
void TExForm::autoSize()
{
    if (m_cfg.GetBool(QStringLiteral("AutoSize"), true))
        zipFiles();
}

// The host's own column tool goes first, and the built-in fit serves when there is none.
void TExForm::zipFiles()
{
    if (m_hooks.zipFields)
        m_hooks.zipFields(*m_grid);
    else
        GridFit::fitColumns(*m_grid, m_grid->font());
}

void TExForm::copyText()
{
    const QModelIndex cell = m_grid->currentIndex();
    // Without a selected current cell nothing is copied and the clipboard keeps its contents.
    if (cell.isValid() && m_grid->selectionModel()->isSelected(cell))
        m_platform.setClipboardText(cell.data(Qt::EditRole).toString());
}

void TExForm::moveTo(int row)
{
    // Besides having nowhere to go, an empty model would give clamp an upper bound of -1 below its
    // lower bound, which is undefined.
    if (m_model->rowCount() == 0)
        return;
    row = std::clamp(row, 0, m_model->rowCount() - 1);
    // column() is -1 without a current cell; the first column is used then.
    const int column = std::max(0, m_grid->currentIndex().column());
    m_grid->setCurrentIndex(m_model->index(row, column));
}

// Closes the window on a double click that reaches it rather than a cell. The base call comes
// first, because closing also deletes the window.
void TExForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    close();
}
