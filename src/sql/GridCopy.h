#pragma once
#include <QString>
#include <functional>

class PlatformServices;
class QTableView;

// Copying from the result and table grids: the selected range as tab-separated text (with or
// without the column titles) or as INSERT statements, to the clipboard.
namespace GridCopy {

// The selected cells as lines of tab-separated values in the order the grid shows them: the
// rectangle over the selected rows and columns, cells outside the selection left empty. A value
// holding a TAB, a line break or a double quote stands in double quotes, the quote doubled
// (as spreadsheets read it). With `titles` the first line holds the column titles.
QString asText(const QTableView &grid, bool titles);
// One INSERT statement per selected row, of the selected columns: NULL for NULL, numbers (the
// cells a grid right-aligns) as they are, other values as string literals with quotes doubled.
// `table` and the column titles are written through `quoteName`.
QString asInserts(const QTableView &grid,
                  const QString &table,
                  const std::function<QString(const QString &name)> &quoteName);

// Gives `grid` range and row selection (a title click stays a sort) and the commands "Copy" (Ctrl+C
// in the grid), "Copy with titles" and "Copy as INSERT" in its pop-up menu, writing to `platform`'s
// clipboard. `table` answers the table the rows come from (for the INSERT statements).
void install(QTableView &grid,
             PlatformServices &platform,
             std::function<QString()> table,
             std::function<QString(const QString &name)> quoteName);

} // namespace GridCopy
