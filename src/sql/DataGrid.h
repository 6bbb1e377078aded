#pragma once
#include <QTableView>
#include <functional>

class PlatformServices;

// The grid of result windows and table windows: range and row selection (Ctrl+A selects all),
// rows as high as one line of text, and the copy commands of GridCopy (Ctrl+C, with titles, as
// INSERT statements) in its pop-up menu. The window tells it where its rows come from.
class TDataGrid : public QTableView
{
    Q_OBJECT
public:
    TDataGrid(PlatformServices &platform, QWidget *parent = nullptr);

    // The table the rows come from and how names are quoted, for "Copy as INSERT".
    void setCopySource(std::function<QString()> table,
                       std::function<QString(const QString &name)> quoteName);

private:
    std::function<QString()> m_table;
    std::function<QString(const QString &name)> m_quoteName;
};
