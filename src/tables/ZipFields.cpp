#include "tables/ZipFields.h"
#include "support/Cfg.h"
#include "tables/Generators.h"
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace {
// A cell whose text can be measured: not null, not binary, not empty.
bool measurable(const QVariant &edit, const QString &text)
{
    if (edit.isNull() || text.isEmpty())
        return false;
    return edit.typeId() != QMetaType::QByteArray;
}
} // namespace

void ZipDataFields(QTableView &grid, Cfg &cfg, const QFont &font)
{
    QAbstractItemModel *model = grid.model();
    if (!model || model->columnCount() == 0)
        return;
    const QFontMetrics metrics(font);
    const int columns = model->columnCount();
    QList<int> widths(columns);
    for (int c = 0; c < columns; ++c)
        widths[c] = metrics.horizontalAdvance(
                        model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())
                    + 6;

    const int rows = model->rowCount();
    if (!cfg.GetBool(QStringLiteral("SizeOnlyFields"), false)
        && rows < TableScripts::rowLimit(cfg)) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const QModelIndex cell = model->index(r, c);
                const QString text = cell.data(Qt::DisplayRole).toString();
                if (measurable(cell.data(Qt::EditRole), text))
                    widths[c] = qMax(widths[c], metrics.horizontalAdvance(text) + 6);
            }
        }
    }
    grid.setUpdatesEnabled(false);
    // Narrow columns keep their fitted width: the header's minimum would widen them.
    const int narrowest = *std::min_element(widths.cbegin(), widths.cend());
    if (narrowest < grid.horizontalHeader()->minimumSectionSize())
        grid.horizontalHeader()->setMinimumSectionSize(narrowest);
    for (int c = 0; c < columns; ++c)
        grid.setColumnWidth(c, widths.at(c));
    grid.setUpdatesEnabled(true);
}
