/*
 * Fits grid columns through GridFit; an unset "SizeOnlyFields" counts as false.
 */
#include "tables/ZipFields.h"
#include "sql/ExForm.h"
#include "support/Cfg.h"

void ZipDataFields(QTableView &grid, Cfg &cfg, const QFont &font)
{
    GridFit::fitColumns(grid, font, cfg.GetBool(QStringLiteral("SizeOnlyFields"), false));
}
