#pragma once
#include <QString>

class Interaction;
class PlatformServices;
class QTableView;

// Opening a grid's rows in the desktop's spreadsheet program.
namespace GridWorkbook {

// Writes the rows `grid` holds to a new workbook in the temporary folder (row 1 the titles of
// the columns it shows, in the order it shows them, then the texts it shows) and hands that file
// to the desktop's program for it. Answers the file written; empty when writing failed, which
// `interaction` reports, as it does a file the desktop could not open.
QString open(const QTableView &grid, Interaction &interaction, PlatformServices &platform);

// Adds the command "Open in spreadsheet" (object name "GridWorkbook") to the pop-up menu of a
// grid whose menu lists its actions.
void install(QTableView &grid, Interaction &interaction, PlatformServices &platform);

} // namespace GridWorkbook
