/*
 * Lists the outcome of each statement of a run as one row of a flat tree, and reports the
 * statement's text range when a row is activated. show() rebuilds the rows and the list of ranges
 * together, in the same order, so a row's index is also the index of its range. Sorting or moving
 * rows would break that link.
 */
#include "sql/RunReport.h"
#include <QHeaderView>

namespace {
constexpr int kStatementWidth = 120;
}

TRunReport::TRunReport(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("RunReport"));
    setWindowTitle(QStringLiteral("Messages"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHeaderLabels({QStringLiteral("#"),
                     QStringLiteral("Line"),
                     QStringLiteral("Statement"),
                     QStringLiteral("Result"),
                     QStringLiteral("Time")});
    // By default the last column takes the spare width; with that off, only the result column
    // stretches.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(Outcome, QHeaderView::Stretch);
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        const int at = indexOfTopLevelItem(item);
        if (at >= 0 && size_t(at) < m_ranges.size())
            emit statementChosen(m_ranges[size_t(at)].first, m_ranges[size_t(at)].second);
    });
}

// The order of the checks matters: an error hides any row count, and returned rows come before
// affected ones. A negative count without returned rows means there is no count to show and gives
// "done", while 0 gives "0 rows affected".
QString TRunReport::outcomeText(const SqlRunner::Outcome &o)
{
    if (!o.error.isEmpty())
        return o.error;
    if (o.rowsReturned)
        return o.rows == 1 ? QStringLiteral("1 row returned")
                           : QStringLiteral("%1 rows returned").arg(o.rows);
    if (o.rows >= 0)
        return o.rows == 1 ? QStringLiteral("1 row affected")
                           : QStringLiteral("%1 rows affected").arg(o.rows);
    return QStringLiteral("done");
}

// Counts a statement as failed when its error text is not empty, the same test the rows use; three
// outcomes with one error give "3 statements, 1 failed".
QString TRunReport::summary(const std::vector<SqlRunner::Outcome> &outcomes)
{
    qsizetype failed = 0;
    for (const SqlRunner::Outcome &o : outcomes) {
        if (!o.error.isEmpty())
            ++failed;
    }
    const qsizetype n = qsizetype(outcomes.size());
    return (n == 1 ? QStringLiteral("1 statement") : QStringLiteral("%1 statements").arg(n))
           + QStringLiteral(", %1 failed").arg(failed);
}

void TRunReport::show(const std::vector<SqlRunner::Outcome> &outcomes)
{
    clear();
    m_ranges.clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(outcomes.size()));
    int number = 0;
    for (const SqlRunner::Outcome &o : outcomes) {
        auto *item = new QTreeWidgetItem;
        // Line breaks and runs of spaces collapse so the statement fits on one line. Beyond 120
        // characters it keeps the first 117 plus three dots; the tooltip holds the full text.
        QString statement = o.sql.simplified();
        if (statement.size() > kStatementWidth)
            statement = statement.left(kStatementWidth - 3) + QStringLiteral("...");
        item->setText(Number, QString::number(++number));
        item->setText(Line, QString::number(o.line));
        item->setText(Statement, statement);
        item->setToolTip(Statement, o.sql);
        item->setText(Outcome, outcomeText(o));
        item->setText(Time, QStringLiteral("%1 ms").arg(o.elapsedMs));
        item->setTextAlignment(Number, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(Line, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(Time, Qt::AlignRight | Qt::AlignVCenter);
        if (!o.error.isEmpty()) {
            item->setForeground(Outcome, QBrush(Qt::red));
            item->setToolTip(Outcome, o.error);
        }
        items.append(item);
        // Added once per item, in step with the rows, for the activation handler to look up.
        m_ranges.emplace_back(o.start, o.end);
    }
    // The items have no parent until here, where the tree takes ownership of them in one
    // insertion. Column widths are measured afterwards, as they depend on the new rows.
    addTopLevelItems(items);
    for (int c : {Number, Line, Statement, Time})
        resizeColumnToContents(c);
}
