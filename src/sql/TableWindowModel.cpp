/*
 * Feeds a grid with table rows read in pages through two workers, one for the rows and one for
 * their count. data() answers from the pages held; a miss goes through request(), dispatch() and
 * readPage(), and pageArrived() stores the result and starts the next read. Opening, sorting,
 * filtering and refreshing read a new first page and hand it to showFirstPage(), which resets the
 * model. Code run on a worker changes no model state: it posts its result to this object's thread,
 * where a token or generation number taken at the start decides whether it still counts.
 */
#include "sql/TableWindowModel.h"
#include "connections/Database.h"
#include "sql/ExecWorker.h"
#include "sql/ResultModel.h"
#include "support/Errors.h"
#include <QTimer>
#include <limits>

namespace {
// Connects the worker's connection to `connectionString` unless it is connected to it already.
void connectTo(ExecWorker &worker, DbConnection &connection, const QString &connectionString)
{
    if (connection.isOpen() && connection.connectionString() == connectionString)
        return;
    connection.close();
    connection.setLoginPrompt(false);
    connection.setConnectionString(connectionString);
    connection.open();
    worker.connectionOpened();
}

QString messageOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
} // namespace

TableWindowModel::TableWindowModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_reader(std::make_unique<ExecWorker>())
    , m_counter(std::make_unique<ExecWorker>())
{}

// Members are destroyed in reverse order of declaration, so without the explicit resets the pages
// and counters would be gone while a worker might still be running.
TableWindowModel::~TableWindowModel()
{
    // The workers stop their statements and end before anything they report to goes.
    m_counter.reset();
    m_reader.reset();
}

void TableWindowModel::open(const QString &connectionString, const QString &tableName)
{
    stop();
    beginResetModel();
    m_open = false;
    m_query = TablePageQuery();
    m_pages.clear();
    m_wanted.clear();
    m_filterTexts.clear();
    m_rows = 0;
    m_exactCount = -1;
    ++m_generation;
    endResetModel();

    // Marks this open among the orders asked for: a later open, sort, filter, refresh or stop()
    // raises m_reorderToken, and an answer carrying an older number is dropped.
    const quint64 token = ++m_reorderToken;
    m_reordering = true;
    m_halted = false;
    setBusy();
    ExecWorker *reader = m_reader.get();
    m_reader->runAsync([this, reader, connectionString, tableName, token](DbConnection &c) {
        try {
            connectTo(*reader, c, connectionString);
            TablePageQuery query(TableShape::describe(c, tableName));
            const qint64 estimate = TableShape::estimateRows(c, query.shape());
            ResultStore first = TablePageQuery::read(c, query.atOffset(0, PageRows));
            QMetaObject::invokeMethod(
                this,
                [this, token, query, estimate, first]() mutable {
                    if (token != m_reorderToken)
                        return;
                    m_open = true;
                    showFirstPage(std::move(query), std::move(first), estimate, true);
                    emit opened();
                },
                Qt::QueuedConnection);
        } catch (...) {
            postReorderFailure(token);
        }
    });
    // The second worker connects at the same time as the reader, ahead of the count that
    // showFirstPage() may start on it.
    ExecWorker *counter = m_counter.get();
    m_counter->runAsync([counter, connectionString](DbConnection &c) {
        try {
            connectTo(*counter, c, connectionString);
        } catch (const AppError &) {
            // The reader reports the failure to connect.
        }
    });
}

void TableWindowModel::fail(const QString &message)
{
    m_halted = true;
    m_wanted.clear();
    setBusy();
    emit failed(message);
}

bool TableWindowModel::isBusy() const
{
    return m_reading >= 0 || m_reordering || m_counting;
}

// Compares with the state last announced, so that a signal goes out only on a change. Call it
// after altering m_reading, m_reordering or m_counting.
void TableWindowModel::setBusy()
{
    const bool busy = isBusy();
    if (busy == m_busyShown)
        return;
    m_busyShown = busy;
    emit busyChanged(busy);
}

QString TableWindowModel::countText() const
{
    if (m_exactCount >= 0)
        return QString::number(m_exactCount);
    return QStringLiteral("about ") + QString::number(m_rows);
}

int TableWindowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::min<qint64>(m_rows, std::numeric_limits<int>::max()));
}

int TableWindowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_query.shape().columns.size());
}

QVariant TableWindowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_query.shape().columns.at(section);
    if (role == Qt::InitialSortOrderRole && section == m_query.sortColumn())
        return int(sortOrder());
    return {};
}

// The page is the quotient and the place in it the remainder: with 256 rows a page, row 700 is
// place 188 of page 2. Places past the end of a short page give an empty cell.
TableWindowModel::Cell TableWindowModel::cellAt(int row) const
{
    const auto found = m_pages.find(row / PageRows);
    if (found == m_pages.end())
        return {};
    Page &page = found->second;
    const int within = row % PageRows;
    const int held = page.rows.rowCount();
    if (within >= held)
        return {};
    page.used = ++m_use;
    // A page read backwards stores its last table row first: with 232 rows held, place 0 is stored
    // row 231.
    return {&page, page.reversed ? held - 1 - within : within};
}

bool TableWindowModel::isRowRead(int row) const
{
    return cellAt(row).page != nullptr;
}

QVariant TableWindowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Cell cell = cellAt(index.row());
    if (!cell.page) {
        // Without this check a page that was stopped or failed would be asked for again at the
        // next repaint.
        if (!m_halted)
            request(index.row() / PageRows);
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    return ResultModel::cellData(cell.page->rows, cell.row, index.column(), role);
}

void TableWindowModel::request(int page) const
{
    m_wanted.removeAll(page);
    m_wanted.append(page);
    // A grid scrolled far asks for many pages; the latest ones are what it shows.
    constexpr int kWantedKept = 8;
    while (m_wanted.size() > kWantedKept)
        m_wanted.removeFirst();
    if (m_dispatchQueued)
        return;
    m_dispatchQueued = true;
    auto *self = const_cast<TableWindowModel *>(this);
    // The timer fires once control is back in the event loop, so the many data() calls of one
    // repaint share one dispatch(), and no busy signal is sent from inside data().
    QTimer::singleShot(0, self, [self] {
        self->m_dispatchQueued = false;
        self->dispatch();
    });
}

void TableWindowModel::ensureRow(int row)
{
    if (!m_open || row < 0 || row >= rowCount() || isRowRead(row))
        return;
    m_halted = false;
    request(row / PageRows);
}

void TableWindowModel::dispatch()
{
    // One page is read at a time, and none while a new order is on its way, since its arrival
    // replaces the pages held.
    if (!m_open || m_halted || m_reordering || m_reading >= 0)
        return;
    while (!m_wanted.isEmpty()) {
        const int page = m_wanted.takeLast();
        if (m_pages.count(page) == 0 && qint64(page) * PageRows < m_rows) {
            readPage(page);
            return;
        }
    }
}

void TableWindowModel::readPage(int page)
{
    const qint64 offset = qint64(page) * PageRows;
    BoundStatement statement;
    bool reversed = false;
    const auto before = m_pages.find(page - 1);
    // A full page before this one supplies the key to go on from. The key comes from its last row
    // in table order, which is stored row 0 when that page was itself read backwards and row 255
    // otherwise.
    if (m_query.canSeek() && before != m_pages.end()
        && before->second.rows.rowCount() == PageRows) {
        // The page after one held: the rows after its last key.
        const Page &previous = before->second;
        const int last = previous.reversed ? 0 : PageRows - 1;
        QList<QVariant> seek;
        for (int c : m_query.seekColumns())
            seek << previous.rows.value(last, c);
        statement = m_query.after(seek, PageRows);
    } else if (m_exactCount >= 0 && m_query.canReverse() && offset > m_exactCount / 2) {
        // With 1000 rows counted, page 3 starts at 768 and has only 232 rows, so nothing is
        // skipped from the end; page 2 starts at 512, has 256 rows and skips 1000 - 512 - 256 =
        // 232.
        const int rows = int(std::min<qint64>(PageRows, m_exactCount - offset));
        if (rows <= 0)
            return;
        statement = m_query.fromEnd(m_exactCount - offset - rows, rows);
        reversed = true;
    } else {
        statement = m_query.atOffset(offset, PageRows);
    }
    m_reading = page;
    setBusy();
    const quint64 generation = m_generation;
    m_reader->runAsync([this, statement, generation, page, reversed](DbConnection &c) {
        try {
            ResultStore rows = TablePageQuery::read(c, statement);
            QMetaObject::invokeMethod(
                this,
                [this, generation, page, rows, reversed]() mutable {
                    pageArrived(generation, page, std::move(rows), reversed);
                },
                Qt::QueuedConnection);
        } catch (...) {
            const QString message = messageOf(std::current_exception());
            QMetaObject::invokeMethod(
                this,
                [this, generation, message] {
                    if (generation != m_generation || m_reading < 0)
                        return;
                    m_reading = -1;
                    fail(message);
                },
                Qt::QueuedConnection);
        }
    });
}

void TableWindowModel::pageArrived(quint64 generation, int page, ResultStore rows, bool reversed)
{
    // The answer belongs to an order or a read given up since. Its rows are dropped, but pages may
    // still be waiting to be read.
    if (generation != m_generation || m_reading != page) {
        dispatch();
        return;
    }
    m_reading = -1;
    const int read = rows.rowCount();
    m_pages[page] = Page{std::move(rows), reversed, ++m_use};
    while (int(m_pages.size()) > MaxPages) {
        auto oldest = m_pages.end();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
            if (it->first != page
                && (oldest == m_pages.end() || it->second.used < oldest->second.used))
                oldest = it;
        m_pages.erase(oldest);
    }
    const qint64 first = qint64(page) * PageRows;
    if (m_exactCount < 0 && !reversed) {
        // Past what was thought to be the end, or the end itself.
        if (read < PageRows) {
            // A short page fixes the end: 100 rows on page 3 make 768 + 100 = 868. An empty page
            // other than the first tells only that the end lies somewhere before it.
            if (read > 0 || page == 0) {
                m_exactCount = first + read;
                setRows(m_exactCount);
                emit countChanged();
            }
        } else if (first + read > m_rows) {
            // The rows go on past the number assumed, so one more page is offered to scroll into:
            // a full page 3 with 900 rows assumed gives 1024 + 256 = 1280.
            setRows(first + read + PageRows);
            emit countChanged();
        }
    }
    if (read > 0 && first < m_rows)
        emit dataChanged(index(int(first), 0),
                         index(int(std::min<qint64>(first + read, m_rows) - 1), columnCount() - 1));
    setBusy();
    dispatch();
}

// Tells the grid of rows added or removed at the end, which unlike a reset leaves its selection
// and scroll position alone. The numbers compared are those shown, cut to the range of int, so a
// change above that limit alters m_rows without a signal.
void TableWindowModel::setRows(qint64 rows)
{
    const qint64 shownBefore = rowCount();
    const qint64 shown = std::min<qint64>(rows, std::numeric_limits<int>::max());
    if (shown > shownBefore) {
        beginInsertRows(QModelIndex(), int(shownBefore), int(shown - 1));
        m_rows = rows;
        endInsertRows();
    } else if (shown < shownBefore) {
        beginRemoveRows(QModelIndex(), int(shown), int(shownBefore - 1));
        m_rows = rows;
        // Pages starting at or past the new end go: with 600 rows left, page 2 (from 512) stays
        // and page 3 (from 768) is dropped.
        for (auto it = m_pages.begin(); it != m_pages.end();)
            it = qint64(it->first) * PageRows >= rows ? m_pages.erase(it) : std::next(it);
        endRemoveRows();
    } else {
        m_rows = rows;
    }
}

// Counts the rows of the current query on the second worker, so that pages can be read meanwhile.
// Raising the token voids the result of an earlier count.
void TableWindowModel::startCount()
{
    const quint64 token = ++m_countToken;
    m_counting = true;
    setBusy();
    const BoundStatement statement = m_query.count();
    m_counter->runAsync([this, token, statement](DbConnection &c) {
        try {
            const qint64 rows = TablePageQuery::readCount(c, statement);
            QMetaObject::invokeMethod(
                this,
                [this, token, rows] {
                    if (token != m_countToken)
                        return;
                    m_counting = false;
                    m_exactCount = rows;
                    setRows(rows);
                    setBusy();
                    emit countChanged();
                    dispatch();
                },
                Qt::QueuedConnection);
        } catch (...) {
            const QString message = messageOf(std::current_exception());
            QMetaObject::invokeMethod(
                this,
                [this, token, message] {
                    if (token != m_countToken)
                        return;
                    // A failed count does not halt the reading of pages; the assumed number of
                    // rows stays in use.
                    m_counting = false;
                    setBusy();
                    emit failed(message);
                },
                Qt::QueuedConnection);
        }
    });
}

QList<FilterCondition> TableWindowModel::filterConditions() const
{
    QList<FilterCondition> conditions;
    const TableShape &shape = m_query.shape();
    for (int c = 0; c < shape.columns.size(); ++c) {
        const QString column = shape.quotedColumns.at(c);
        if (auto condition
            = FilterCondition::parse(column,
                                     m_filterTexts.value(c),
                                     FilterCondition::likeOperandFor(column, shape.driver)))
            conditions << *condition;
    }
    return conditions;
}

void TableWindowModel::sort(int column, Qt::SortOrder order)
{
    if (!m_open)
        return;
    // The filters are kept, and a different order does not change how many rows there are, so no
    // recount is asked for.
    reorder(
        TablePageQuery(m_query.shape(), column, order == Qt::DescendingOrder, m_query.filters()),
        false);
}

void TableWindowModel::setFilter(int column, const QString &text)
{
    if (!m_open || column < 0 || column >= columnCount())
        return;
    // filterConditions() reads m_filterTexts, so the new text is put in there just while the
    // conditions are built.
    const QHash<int, QString> before = m_filterTexts;
    if (text.trimmed().isEmpty())
        m_filterTexts.remove(column);
    else
        m_filterTexts[column] = text;
    const QList<FilterCondition> conditions = filterConditions();
    // The texts shown are those of the rows shown: a stopped filter leaves the previous ones.
    m_pendingFilterTexts = m_filterTexts;
    m_filterTexts = before;
    reorder(TablePageQuery(m_query.shape(), m_query.sortColumn(), m_query.descending(), conditions),
            true);
}

void TableWindowModel::refresh()
{
    if (!m_open)
        return;
    m_pendingFilterTexts = m_filterTexts;
    reorder(m_query, true);
}

void TableWindowModel::reorder(TablePageQuery query, bool recount)
{
    const quint64 token = ++m_reorderToken;
    m_reordering = true;
    m_halted = false;
    setBusy();
    const BoundStatement first = query.atOffset(0, PageRows);
    // Copied now, because a later setFilter() may overwrite m_pendingFilterTexts before this
    // answer arrives.
    const QHash<int, QString> texts = recount ? m_pendingFilterTexts : m_filterTexts;
    m_reader->runAsync([this, token, query, first, recount, texts](DbConnection &c) {
        try {
            ResultStore rows = TablePageQuery::read(c, first);
            QMetaObject::invokeMethod(
                this,
                [this, token, query, rows, recount, texts]() mutable {
                    if (token != m_reorderToken)
                        return;
                    m_filterTexts = texts;
                    showFirstPage(std::move(query), std::move(rows), m_rows, recount);
                    emit reordered();
                },
                Qt::QueuedConnection);
        } catch (...) {
            postReorderFailure(token);
        }
    });
}

void TableWindowModel::showFirstPage(TablePageQuery query,
                                     ResultStore rows,
                                     qint64 rowsGuess,
                                     bool recount)
{
    m_reordering = false;
    beginResetModel();
    m_query = std::move(query);
    // From here on a page read for the previous order no longer matches, and pageArrived() drops
    // it.
    ++m_generation;
    m_pages.clear();
    m_wanted.clear();
    m_reading = -1;
    const int read = rows.rowCount();
    m_pages[0] = Page{std::move(rows), false, ++m_use};
    // Without a recount the row numbers, and a count still running, stay valid, as only the order
    // differs.
    if (recount) {
        ++m_countToken;
        m_counting = false;
        // A first page that is not full is the whole result: 40 rows read mean exactly 40, and no
        // count is started. After a full page the guess is raised to at least the rows read.
        m_exactCount = read < PageRows ? read : -1;
        m_rows = read < PageRows ? read : std::max<qint64>(rowsGuess, read);
    }
    endResetModel();
    if (recount && m_exactCount < 0)
        startCount();
    setBusy();
    emit countChanged();
}

void TableWindowModel::postReorderFailure(quint64 token)
{
    // The message is taken here, while the exception is being handled; inside the posted call
    // current_exception() would no longer refer to it.
    const QString message = messageOf(std::current_exception());
    QMetaObject::invokeMethod(
        this,
        [this, token, message] {
            if (token != m_reorderToken)
                return;
            m_reordering = false;
            fail(message);
        },
        Qt::QueuedConnection);
}

void TableWindowModel::stop()
{
    if (!isBusy())
        return;
    // A result may already be posted when cancel() is called, and a cancelled statement may report
    // a failure. Raising the numbers below makes the posted calls ignore both.
    if (m_reader->busy())
        m_reader->cancel();
    if (m_counter->busy())
        m_counter->cancel();
    // What was asked for is dropped: a new order or filter, the count, the page being read.
    ++m_reorderToken;
    ++m_countToken;
    ++m_generation;
    m_reordering = false;
    m_counting = false;
    m_reading = -1;
    m_halted = true;
    m_wanted.clear();
    setBusy();
    emit stopped();
}
