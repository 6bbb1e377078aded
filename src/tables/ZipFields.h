#pragma once
#include <QFont>

class Cfg;
class QTableView;

// Fits each column of `grid` to its content: the width of the column's title in `font` plus 6
// pixels, widened to the widest cell text (plus 6) unless "SizeOnlyFields" is set or the grid
// holds at least the row limit ("RecLimit5", see TableScripts::rowLimit) of rows read so far.
// Null and empty cells and large binary values are not measured. A grid without a model or
// without columns is left as it is. Works on any model: table windows and result windows alike.
void ZipDataFields(QTableView &grid, Cfg &cfg, const QFont &font);
