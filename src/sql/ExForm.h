#pragma once
#include "connections/Database.h"
#include "sql/ExecWorker.h"
#include "sql/GridColors.h"
#include "sql/ResultStore.h"
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class Cfg;
class Interaction;
class PlatformServices;
class ProfileStore;
class QAction;
class QFont;
class QTableView;
class QTimer;
class QLabel;
class QToolBar;
class ResultModel;
class ResultStore;
class TBlobFrm;

// Fitting grid columns to their values, for result and table windows alike.
// Paints a grid's cells with the main window's row colours and the NULL mark of NULL cells
// (ResultModel::MarkerRole), unless `plainCells` answers true. The result and table windows
// paint their grids with it.
class GridCellPainter : public QStyledItemDelegate
{
public:
    GridCellPainter(std::function<GridColors()> colors,
                    std::function<bool()> plainCells,
                    QObject *parent);
    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    std::function<GridColors()> m_colors;
    std::function<bool()> m_plainCells;
    QPixmap m_null;
};

namespace GridFit {
// Rows measured from the top of a grid, and the widest a fitted column gets, in pixels.
constexpr int SampleRows = 200;
constexpr int MaxWidth = 400;
// Sets each column of `grid` to the width of the widest of its title (in the header's font,
// bold, as the header shows the current column's title) and the display texts of SampleRows
// rows: the first half of them from the top, the rest spread evenly over the rows below (the
// title alone when `titlesOnly`), measured in `font`, plus cellMargin(); never
// wider than MaxWidth. NULL cells are not measured. A grid without a model or without columns is
// left as it is.
void fitColumns(QTableView &grid, const QFont &font, bool titlesOnly = false);
// The pixels a cell of `grid` needs beside its text for the text to show whole: the style's
// text margins on both sides and the grid line.
int cellMargin(const QTableView &grid);
} // namespace GridFit

// The result window: the rows of one query, read-only, on a connection of its own. The SQL
// editor makes one per query, docks it as a result tab and destroys it with the tab; the
// window deletes itself when closed (a double click on its background), which removes the tab.
//
// The rows are read in one pass into a ResultStore behind a ResultModel, so a large result
// opens quickly; the grid has uniform row heights and numbers its rows in the vertical header.
// Numbers are right-aligned; a binary value shows as "(BLOB <n> bytes)" and a double click on
// a BLOB or memo cell shows it in the BLOB viewer.
//
// Title click: the rows the window holds are sorted in the program by the clicked column's
// values (numbers as numbers, NULLs first when ascending); the first click on a column sorts
// ascending, the second descending, the third gives back the order read; the header shows the
// sort arrow while the rows are sorted.
// Nothing is sent to the database. The direction is also reported through setSortAsc.
//
// Refresh (now, or every "RRate" seconds while UpdateTimerEnable is on) reads the statement
// again and swaps the new rows in, keeping the sort; when that fails the automatic refresh is
// switched off and nothing is shown to the user.
//
// Settings read: "RRate" (refresh seconds, 1..60000, default 5), "AutoSize" (fit the columns
// after opening and refreshing, default on), "DisableColorHi" (paint cells plainly: no NULL
// icons, default off). Row colours come from the colors() hook.
class TExForm : public QWidget
{
    Q_OBJECT
public:
    using Colors = GridColors;
    struct Hooks
    {
        // Stops the statement of the editor that delivers rows to this window.
        std::function<void()> stop;
        // Not read: sorting no longer runs the editor's text. Kept for the editor's hook set.
        std::function<QString()> editorText;
        std::function<bool()> sortAsc;
        // Told the direction of each title-click sort (the shared sort direction flag).
        std::function<void(bool)> setSortAsc;
        std::function<Colors()> colors;
        std::function<void(const QString &sql)> openSql; // a new SQL editor with the text
        TBlobFrm *blobViewer = nullptr;                  // the run's one BLOB viewer
        // Optional; their commands are disabled while unset.
        std::function<void(QTableView &grid)> fieldForm; // show-or-hide-fields dialog
        std::function<void(QTableView &grid)> getInfo;   // description window
        std::function<void()> fullScreen;
        // Replaces the built-in column fitting of ZipFiles when set.
        std::function<void(QTableView &grid)> zipFields;
        // Opens the export wizard on the window's statement; "Export" is disabled while unset.
        std::function<void(const QString &sql)> exportRows;
    };

    TExForm(ProfileStore &profiles,
            Cfg &cfg,
            Interaction &interaction,
            PlatformServices &platform,
            Hooks hooks,
            QWidget *parent = nullptr);
    ~TExForm() override;

    // The connection string of the profile becomes this window's; used at the next open.
    void setprovider(const QString &newprovider);
    // The statement; also the grid's hint. Takes effect at the next open.
    void setQueryText(const QString &sql);
    const QString &queryText() const { return m_sql; }
    // Opens the connection when needed, reads the rows and sets the caption
    // "Result :: %d rows". Answers the row count; DatabaseError on failure (nothing changes).
    int openQuery();
    // Shows rows a statement returned when it ran elsewhere (the editor's own connection), as
    // openQuery() would have; `sql` becomes the statement.
    int showRows(const QString &sql, ResultStore rows);
    // Rows that arrive while the statement still runs elsewhere (the editor's connection):
    // beginRows() shows an empty window with a loading caption, appendRows() adds rows as they
    // come, finishRows() sets the caption "Result :: %d rows", or marks the rows as incomplete
    // when the statement was stopped or failed after they arrived.
    void beginRows(const QString &sql);
    void appendRows(ResultStore rows);
    int finishRows(bool complete);
    bool loading() const { return m_loading; }
    // The rows stopped coming at the result budget: the window says so ("first N rows; Fetch
    // all", also its caption's end) until its "Fetch all" command (or the text's link) calls
    // `more`, when the rows come on. finishRows() ends it too.
    void budgetReached(const QString &caption, std::function<void()> more);
    // The text shown while the rows wait at the budget; empty otherwise.
    QString budgetText() const;
    bool isQueryOpen() const { return m_open; }
    // Reads the statement again on the window's execution thread and swaps the new rows in
    // when they are complete (refreshed(true)); on failure the rows stay and the automatic
    // refresh is switched off (refreshed(false)). False when a refresh or load is under way.
    bool refresh();
    // Sorts by the column at `column` (from 0) as a title click does; see above.
    void TitleClick(int column);
    // Shows the selected cell of a BLOB field in the BLOB viewer, modally.
    void BlobBySender();
    // Reads the colours and the plain-drawing setting again and repaints.
    void UpdateColors();
    // Sets the refresh interval from "RRate".
    void applyRefreshRate();

    const ResultStore &store() const;
    ResultModel *model() const { return m_model; }
    QTableView *SelfGrid() const { return m_grid; }
    QTimer *UpdTimer() const { return m_timer; }
    // The window's connection; it lives on the window's execution thread (worker()).
    DbConnection &Selected() { return m_worker->connection(); }
    ExecWorker *worker() const { return m_worker; }
    // Whether a refresh is reading the statement again now.
    bool refreshing() const { return m_refreshing; }
    // Stops a refresh, and the editor's statement while it still delivers this window's rows.
    void Stop();
    QAction *UpdateTimerEnable() const { return m_timerEnable; }
    // UpdateTimer, ZipFiles, CopyText, FieldForm, GetSource, GetInfo, First, Prior, Next,
    // Last, FullScreen, Export.
    QAction *command(const QString &name) const;

    // For the cell painter.
    const Colors &colorsNow() const { return m_colors; }
    bool plainCells() const { return m_plainCells; }
    // The icon painted instead of the text of a NULL cell (the table window paints it too).
    static QPixmap nullIcon();

signals:
    void refreshed(bool ok);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void fetchAll();
    void setBudgetShown(bool on);
    QAction *addCommand(const QString &name, const QString &caption, const QString &hint = {});
    void load(const QString &sql);
    void autoSize();
    void zipFiles();
    void copyText();
    void moveTo(int row);

    ProfileStore &m_profiles;
    Cfg &m_cfg;
    Interaction &m_interaction;
    PlatformServices &m_platform;
    Hooks m_hooks;
    ExecWorker *m_worker;
    bool m_refreshing = false;
    QString m_sql;
    bool m_open = false;
    bool m_loading = false;
    QLabel *m_budget = nullptr;        // "first N rows; Fetch all" while waiting at the budget
    QAction *m_budgetAction = nullptr; // its command on the toolbar
    std::function<void()> m_fetchMore;
    Colors m_colors;
    bool m_plainCells = false;
    ResultModel *m_model;
    QTableView *m_grid;
    QTimer *m_timer;
    QToolBar *m_toolbar;
    QAction *m_timerEnable = nullptr;
};
