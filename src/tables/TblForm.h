#pragma once
#include "connections/Database.h"
#include "connections/RowSet.h"
#include "sql/ExForm.h"
#include "sql/ExecWorker.h"
#include <QWidget>
#include <functional>
#include <memory>

class AppError;
class Cfg;
class Interaction;
class PlatformServices;
class ProfileStore;
class QAction;
class QComboBox;
class QSqlDriver;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

class QToolBar;
class TBlobFrm;

// A column of the table opened last, as offered by code completion.
struct TableColumnElement
{
    QString name;     // the field name
    QString kindName; // its short kind name ("int", "string", ...)
};

// The table window: the rows of one table in an editable grid, on a connection of its own
// chosen from the stored profiles, with a record navigator and generators of SQL for the table.
//
// The table is named as the user knows it ("table" or "schema.table"); every statement the
// window runs or generates writes it quoted with SqlNames, so a name holding quotes, blanks or
// SQL stays one name.
//
// Edits in the grid are buffered in the row set and written by the navigator's "Post" (or
// "Refresh"), or when the user moves the grid to another row. A post the database refuses
// throws (or, for a row change in the grid, goes to the showError hook) and keeps the buffered
// edits, so nothing typed is lost.
//
// Sorting is done on the client, over the rows read: the grid shows a sort proxy over the row
// set's model. Grid rows are proxy rows; the row set's current row follows the grid. The grid
// right-aligns numbers and shows a binary value in hex; a double click (or F2) edits a text cell
// (memo included), a double click on a binary cell and the grid menu's "Show in BLOB viewer" on
// any cell show its value in the BLOB viewer.
//
// The generators write statements for this window's table and, for "update" and "delete", the
// grid's current row: a WHERE clause on the table's primary key (every column but the binary
// ones when the table has none).
//
// Settings read: "RecLimit" (no row count before opening when set, default on), "RecLimit5"
// (the row limit), "AutoSize" (fit the columns after opening, default on), "QGSelect" (the
// select generator writes "*", default off).
class TTblForm : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Shows generated SQL in an SQL editor for the profile.
        std::function<void(const QString &sql, const QString &profile)> SQLUpdate;
        // Stores owner and name as the current object of a rule ("Tables").
        std::function<void(const QString &rule, const QString &own, const QString &nme)> SetRule;
        // The connection center's current profile name.
        std::function<QString()> currentProfile;
        std::function<void(const QString &text)> SetStatus;
        // Whether the table's row count exceeds the row limit (the main window's MaxLimitRec);
        // given the name as the user knows it ("table" or "schema.table"), unquoted.
        std::function<bool(const QString &tableName)> MaxLimitRec;
        // Replaces the table-column elements of code completion.
        std::function<void(const QList<TableColumnElement> &columns)> setTableColumns;
        // Reloads the completion templates with an empty filter.
        std::function<void()> loadTemplate;
        // The shared sort direction flag, set by the sort commands.
        std::function<void(bool)> setSortAsc;
        std::function<TExForm::Colors()> colors;
        TBlobFrm *blobViewer = nullptr;
        // Errors of a post made by moving the grid to another row (not inside a command).
        std::function<void(const AppError &error)> showError;
        // Optional; their commands are disabled while unset.
        std::function<void(QTableView &grid)> zipFields;
        std::function<void(QTableView &grid)> fieldForm;
        std::function<void(QTableView &grid)> getInfo;
        std::function<void(const QString &tableName)> alterTable;
        QAction *exportAction = nullptr; // the main window's "Export", shown on the toolbar
    };

    TTblForm(ProfileStore &profiles,
             Cfg &cfg,
             Interaction &interaction,
             PlatformServices &platform,
             Hooks hooks,
             QWidget *parent = nullptr);
    ~TTblForm() override;

    // Opens `tablename` ("table" or "schema.table"; in `schema` when not empty). Answers false
    // when the user declined the row-limit question (nothing changed); DatabaseError when opening
    // fails (the row set is closed, TabName shows the new name, the caption the previous one).
    bool OpenTable(const QString &tablename, const QString &schema = QString());
    // Connects Selected to the profile chosen in ConnectLst, unless it already uses it.
    void UpdateConnection();
    // Selects the profile `name` in ConnectLst when listed; answers whether it was.
    bool selectProfile(const QString &name);
    QString GetDBName() const;
    // Counts the table's rows on a connection of its own, the window answering meanwhile, and
    // shows "Record count : <n>" in the status line; nothing while the row set is closed.
    // Stop ends the count.
    void CountRecExecute();
    // Stops counting and reading to the last row.
    void Stop();
    // Whether the window counts rows or reads them up to the last one.
    bool isBusy() const;

    // Opens the table named in TabName, remembering the name (Enter in TabName does so too).
    void UpdateTableExecute();
    // The generators: 0 select, 1 insert, 2 update, 3 delete; the text goes to SQLUpdate.
    void SelectFromTable(int tag);
    // The text a generator makes (what SelectFromTable hands on).
    QString generateScript(int tag) const;
    // The open table as the user knows it ("table" or "schema.table"); empty before the first.
    const QString &tableName() const { return m_table; }
    // The driver of the window's connection while it is open (names are quoted for it).
    const QSqlDriver *driver() const;
    void SortAscExecute();
    void SortTableDescExecute();
    void AlterTableExecute();
    void ZipTableExecute();

    // Navigator: each acts on the grid's current row.
    void First();
    void Prior();
    void Next();
    // Reads the rows up to the last one a batch at a time, the window answering meanwhile, and
    // moves to it; Stop leaves the grid on the rows read so far. With rows left to read it
    // returns at once (isBusy() until the last row is shown); with all read it moves at once.
    void Last();
    void Insert();
    void Delete();
    void Edit();
    void Post();
    void Cancel();
    void Refresh();

    // Whether edits (a cell being typed into included) wait for Post.
    bool hasUnpostedEdits();
    // Settles edits that wait for Post before the window closes: asks whether to post them
    // (Yes), discard them (No) or keep the window open (Cancel). A post the database refuses
    // is shown and keeps the window open. True when the window may close.
    bool canClose();
    // Posts or discards edits waiting for Post without asking (`post` false discards); false
    // when the database refused the post (shown), the edits kept.
    bool settleEdits(bool post);

    QComboBox *ConnectLst() const { return m_connectLst; }
    QComboBox *TabName() const { return m_tabName; }
    QTableView *DGrid() const { return m_grid; }
    DbRowSet &ADOTable() { return m_rowSet; }
    DbConnection &Selected() { return m_connection; }
    QSortFilterProxyModel *sortModel() const { return m_sort; }
    // genSelect, genInsert, genUpdate, getDelete, ZipTables, SortAsc, SortDesc, AlterTable,
    // FieldForm, GetInfo, UpdateTable, First, Prior, Next, Last, Insert, Delete, Edit, Post,
    // Cancel, Refresh.
    QAction *command(const QString &name) const;
    // The grid's row of the row set's current row, -1 without one.
    int gridRow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addCommand(const QString &name, const QString &caption, const QString &hint = {});
    void buildToolbar();
    void addStop();
    void readOn();
    void updateStop();
    void attachModel();
    void syncFromGrid();
    // Ends a cell editor the user is typing in, handing its text to the row set.
    void commitTyping();
    void syncToGrid();
    void gridRowChanged(int row, int previous);
    void sortBy(Qt::SortOrder order);
    void blobBySender();
    // Shows the current cell's value in the BLOB viewer: any value (`anyCell`, the grid's menu),
    // else only a binary one (a double click, which edits text).
    void showInBlobViewer(bool anyCell);
    void updateCompletion();
    QList<DbField> currentRowFields() const;
    QStringList keyColumns() const;

    ProfileStore &m_profiles;
    Cfg &m_cfg;
    Interaction &m_interaction;
    PlatformServices &m_platform;
    Hooks m_hooks;
    DbConnection m_connection;
    DbRowSet m_rowSet;
    QComboBox *m_connectLst;
    QComboBox *m_tabName;
    QTableView *m_grid;
    QSortFilterProxyModel *m_sort;
    QToolBar *m_toolbar;
    QString m_table;
    bool m_syncing = false;
    QTimer *m_reading = nullptr; // reading rows up to the last one, a batch per tick
    static constexpr int kFirstReadChunk = 256;
    static constexpr int kLastReadChunk = 1 << 17;
    int m_readChunk = kFirstReadChunk; // the rows Last reads at once
    bool m_counting = false;
    // Counts rows; declared last so it ends first, before the window it reports to.
    std::unique_ptr<ExecWorker> m_worker;
};
