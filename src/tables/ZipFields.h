#pragma once
#include <QFont>

class Cfg;
class QTableView;

// Fits each column of `grid` to its content as GridFit::fitColumns does: the widest of the
// column's title and the texts of the first rows, measured in `font`, within the maximum width;
// the title alone when "SizeOnlyFields" is set. Works on any model: table windows and result
// windows alike.
void ZipDataFields(QTableView &grid, Cfg &cfg, const QFont &font);
