#pragma once
#include "sql/TablePages.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <map>
#include <memory>

class ExecWorker;

// The rows of one table for a grid, read through workers a page at a time: only the pages
// around what the grid shows are held (at most MaxPages of PageRows rows), so memory does not
// grow with the table. A row not held reads empty and its page is read on the worker; the grid
// is told when it arrives. Pages follow one another by the key or row identity, pages near the
// end are read from the end backwards, others by position (see TablePageQuery).
//
// The rows are counted on a second worker while the first page is read; until the count is
// known rowCount() is the database's estimate (or the rows read) and countText() says
// "about N".
//
// A sort (sort(), a column title) and a filter (setFilter()) run in the database: the grid
// keeps showing the rows it has until the first page in the new order arrives. stop() ends
// whatever is read or counted: a new order or filter is then dropped; a page read stays unread
// until the grid asks again through ensureRow() or refresh().
//
// Roles as ResultModel answers them (DisplayRole, EditRole, TextAlignmentRole, NullRole,
// MarkerRole, BytesRole).
class TableWindowModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int PageRows = 256;
    static constexpr int MaxPages = 48;

    explicit TableWindowModel(QObject *parent = nullptr);
    ~TableWindowModel() override;

    // Connects both workers with `connectionString` and opens `tableName` ("table" or
    // "schema.table"): its shape, first page and count. opened() or failed() follows.
    void open(const QString &connectionString, const QString &tableName);
    bool isOpen() const { return m_open; }
    const TableShape &shape() const { return m_query.shape(); }
    const TablePageQuery &query() const { return m_query; }

    // Orders the rows by `column` in the database (-1: the table's own order).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_query.sortColumn(); }
    Qt::SortOrder sortOrder() const
    {
        return m_query.descending() ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    // Sets the filter text of `column` (see FilterCondition) and reads the rows again.
    void setFilter(int column, const QString &text);
    QString filterText(int column) const { return m_filterTexts.value(column); }

    // Reads the table again in the current order and filter, dropping the pages held.
    void refresh();
    // Ends the read, sort, filter or count running now.
    void stop();
    // Whether a page, a new order or a count is being read.
    bool isBusy() const;
    // Reads the page holding `row` unless it is held (also after stop()).
    void ensureRow(int row);
    // Whether row `row` is held.
    bool isRowRead(int row) const;

    // The exact count of the rows the filter lets through, -1 while unknown.
    qint64 exactCount() const { return m_exactCount; }
    // "N" once counted, "about N" before.
    QString countText() const;
    // Pages held now.
    int pagesHeld() const { return int(m_pages.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void opened();
    // A read or count failed with the database's message (Stop included).
    void failed(const QString &message);
    // stop() ended a read, a sort or a filter.
    void stopped();
    void countChanged();
    // A new order or filter is shown.
    void reordered();
    void busyChanged(bool busy);

private:
    struct Page
    {
        ResultStore rows;
        bool reversed = false; // read from the end backwards
        quint64 used = 0;      // for dropping the page used longest ago
    };
    struct Cell
    {
        const Page *page = nullptr;
        int row = -1;
    };

    Cell cellAt(int row) const;
    void request(int page) const;
    void dispatch();
    void readPage(int page);
    void pageArrived(quint64 generation, int page, ResultStore rows, bool reversed);
    void reorder(TablePageQuery query, bool recount);
    // Shows `rows` as the first page of `query`; with `recount` the rows are counted again
    // (`rowsGuess` standing for the count meanwhile).
    void showFirstPage(TablePageQuery query, ResultStore rows, qint64 rowsGuess, bool recount);
    // On a worker, inside a catch: reports the failure of the open or reorder `token`.
    void postReorderFailure(quint64 token);
    void startCount();
    void setRows(qint64 rows);
    void setBusy();
    void fail(const QString &message);
    QList<FilterCondition> filterConditions() const;

    std::unique_ptr<ExecWorker> m_reader;
    std::unique_ptr<ExecWorker> m_counter;
    TablePageQuery m_query;
    bool m_open = false;
    QHash<int, QString> m_filterTexts;
    QHash<int, QString> m_pendingFilterTexts; // of the filter being read
    mutable std::map<int, Page> m_pages;
    mutable quint64 m_use = 0;
    mutable QList<int> m_wanted; // pages asked for, the latest last
    mutable bool m_dispatchQueued = false;
    int m_reading = -1;        // the page being read
    bool m_reordering = false; // a new order or filter being read
    bool m_counting = false;
    bool m_halted = false; // after stop() or a failure: nothing read until asked
    bool m_busyShown = false;
    quint64 m_generation = 0; // of the order the pages belong to
    quint64 m_reorderToken = 0;
    quint64 m_countToken = 0;
    qint64 m_rows = 0;
    qint64 m_exactCount = -1;
};
