/*
 * Sets up a result grid with rows one text line high and the copy commands of GridCopy, whose
 * callbacks read this object's members at the moment of copying.
 */
#include "sql/DataGrid.h"
#include "connections/SqlNames.h"
#include "sql/GridCopy.h"

#include <QHeaderView>

TDataGrid::TDataGrid(PlatformServices &platform, QWidget *parent)
    : QTableView(parent)
{
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // setCopySource may therefore come later or be called again; until then the table is "result"
    // and names are quoted without a driver.
    GridCopy::install(
        *this,
        platform,
        [this] { return m_table ? m_table() : QStringLiteral("result"); },
        [this](const QString &name) {
            return m_quoteName ? m_quoteName(name) : SqlNames::quoteName(name, nullptr);
        });
}

void TDataGrid::setCopySource(std::function<QString()> table,
                              std::function<QString(const QString &name)> quoteName)
{
    m_table = std::move(table);
    m_quoteName = std::move(quoteName);
}
