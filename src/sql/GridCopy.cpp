/*
 * Turns the selected cells of a table view into text and puts it on the clipboard when a menu
 * command runs. selectedRange reduces the selection to ordered lists of rows and columns, then
 * asText and asInserts walk that rectangle and read the cells through the small helpers. install
 * ties both to three actions owned by the grid and sets the selection and menu modes they rely on.
 * It also puts a filter on the horizontal header, which restores the current cell when a title is
 * clicked to sort.
 */
#include "sql/GridCopy.h"
#include "sql/ResultModel.h"
#include "support/PlatformServices.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <set>

namespace {

struct Range
{
    std::vector<int> rows;    // in the order shown
    std::vector<int> columns; // in the order shown, hidden columns left out
};

// The sets drop the repeats that arise when several selected cells share a row or column. Without
// a selection model, or with nothing but hidden columns selected, both lists stay empty.
Range selectedRange(const QTableView &grid)
{
    Range range;
    const QModelIndexList cells
        = grid.selectionModel() ? grid.selectionModel()->selectedIndexes() : QModelIndexList();
    std::set<int> rows;
    std::set<int> columns;
    for (const QModelIndex &cell : cells) {
        if (grid.isColumnHidden(cell.column()))
            continue;
        rows.insert(cell.row());
        columns.insert(cell.column());
    }
    range.rows.assign(rows.begin(), rows.end());
    range.columns.assign(columns.begin(), columns.end());
    const QHeaderView *header = grid.horizontalHeader();
    // The set gave the model's column order, which differs from the screen once titles were moved.
    // Columns 0, 1 and 2 shown as 2, 0, 1 are sorted to 2, 0, 1.
    std::sort(range.columns.begin(), range.columns.end(), [header](int a, int b) {
        return header->visualIndex(a) < header->visualIndex(b);
    });
    return range;
}

// The model's own mark decides when it answers NullRole; otherwise an invalid or null edit value
// counts as NULL.
bool isNull(const QModelIndex &cell)
{
    const QVariant marked = cell.data(ResultModel::NullRole);
    if (marked.isValid())
        return marked.toBool();
    const QVariant value = cell.data(Qt::EditRole);
    return !value.isValid() || value.isNull();
}

QString cellText(const QModelIndex &cell)
{
    return isNull(cell) ? QString() : cell.data(Qt::EditRole).toString();
}

// The text 5" pipe becomes "5"" pipe", while text with none of the four characters is returned
// unchanged.
QString forSpreadsheet(const QString &text)
{
    if (!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r')
        && !text.contains(u'"'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A model that gives no alignment yields 0 here, so its values count as text and are quoted in an
// INSERT.
bool isNumberCell(const QModelIndex &cell)
{
    const int alignment = cell.data(Qt::TextAlignmentRole).toInt();
    return (alignment & Qt::AlignRight) != 0;
}

// Puts the current cell back on its record after a title click (which selects the column and
// sorts); the persistent index follows the record through the sort.
class KeepCurrentCell : public QObject
{
public:
    explicit KeepCurrentCell(QTableView &grid)
        : QObject(&grid)
        , m_grid(grid)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the press before the header does, so this is still the cell from before
        // the column got selected. With no current cell, the release restores nothing.
        if (event->type() == QEvent::MouseButtonPress) {
            m_current = m_grid.currentIndex();
        } else if (event->type() == QEvent::MouseButtonRelease && m_current.isValid()) {
            // Before the sort the release starts: the selection model's current index then
            // follows the record through it.
            m_grid.selectionModel()->setCurrentIndex(m_current,
                                                     QItemSelectionModel::ClearAndSelect);
            m_current = QPersistentModelIndex();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView &m_grid;
    QPersistentModelIndex m_current;
};

} // namespace

QString GridCopy::asText(const QTableView &grid, bool titles)
{
    const Range range = selectedRange(grid);
    const QAbstractItemModel *model = grid.model();
    if (!model || range.rows.empty())
        return QString();
    const QItemSelectionModel *selection = grid.selectionModel();
    QStringList lines;
    if (titles) {
        QStringList names;
        for (int c : range.columns)
            names << forSpreadsheet(model->headerData(c, Qt::Horizontal).toString());
        lines << names.join(u'\t');
    }
    for (int r : range.rows) {
        QStringList values;
        for (int c : range.columns) {
            const QModelIndex cell = model->index(r, c);
            // Unselected cells keep their place so that the columns stay aligned: with only the
            // top left "a" and the bottom right "d" of a 2 by 2 block selected, the lines are "a",
            // TAB and then TAB, "d".
            values << (selection->isSelected(cell) ? forSpreadsheet(cellText(cell)) : QString());
        }
        lines << values.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

QString GridCopy::asInserts(const QTableView &grid,
                            const QString &table,
                            const std::function<QString(const QString &name)> &quoteName)
{
    const Range range = selectedRange(grid);
    const QAbstractItemModel *model = grid.model();
    if (!model || range.rows.empty())
        return QString();
    QStringList names;
    for (int c : range.columns)
        names << quoteName(model->headerData(c, Qt::Horizontal).toString());
    // Both values go into one arg call, so a "%2" inside the quoted table name is not taken for a
    // placeholder.
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES (")
                             .arg(quoteName(table), names.join(QStringLiteral(", ")));
    QString out;
    for (int r : range.rows) {
        QStringList values;
        // Unlike asText, this does not look at the selection again: each row gets a value for all
        // columns of the range.
        for (int c : range.columns) {
            const QModelIndex cell = model->index(r, c);
            // NULL is tested before the number case, because a null cell in a right-aligned column
            // would otherwise leave nothing between the commas. Text such as O'Brien is written as
            // 'O''Brien'.
            if (isNull(cell))
                values << QStringLiteral("NULL");
            else if (isNumberCell(cell))
                values << cellText(cell);
            else
                values << u'\'' + cellText(cell).replace(u'\'', QStringLiteral("''")) + u'\'';
        }
        out += head + values.join(QStringLiteral(", ")) + QStringLiteral(");\n");
    }
    return out;
}

void GridCopy::install(QTableView &grid,
                       PlatformServices &platform,
                       std::function<QString()> table,
                       std::function<QString(const QString &name)> quoteName)
{
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid.setSelectionBehavior(QAbstractItemView::SelectItems);
    grid.setContextMenuPolicy(Qt::ActionsContextMenu);
    // A title click sorts these grids; the column it also selects must not take the current
    // cell away from its record.
    grid.horizontalHeader()->viewport()->installEventFilter(new KeepCurrentCell(grid));
    QTableView *view = &grid;
    // The actions keep this pointer, so the platform object has to live as long as they can be
    // triggered.
    PlatformServices *clipboard = &platform;
    auto *copy = new QAction(QStringLiteral("Copy"), view);
    copy->setObjectName(QStringLiteral("GridCopy"));
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C acts only while the grid itself has the focus, which leaves the key to other widgets
    // of the window.
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, view, [view, clipboard] {
        clipboard->setClipboardText(asText(*view, false));
    });
    auto *withTitles = new QAction(QStringLiteral("Copy with titles"), view);
    withTitles->setObjectName(QStringLiteral("GridCopyTitles"));
    QObject::connect(withTitles, &QAction::triggered, view, [view, clipboard] {
        clipboard->setClipboardText(asText(*view, true));
    });
    auto *inserts = new QAction(QStringLiteral("Copy as INSERT"), view);
    inserts->setObjectName(QStringLiteral("GridCopyInsert"));
    QObject::connect(inserts,
                     &QAction::triggered,
                     view,
                     [view, clipboard, table = std::move(table), quoteName = std::move(quoteName)] {
                         // The table name is asked for at the moment of copying; without a `table`
                         // function the statements name "t". `quoteName` is called unchecked, so
                         // it has to hold a function.
                         clipboard->setClipboardText(
                             asInserts(*view, table ? table() : QStringLiteral("t"), quoteName));
                     });
    view->addActions({copy, withTitles, inserts});
}
