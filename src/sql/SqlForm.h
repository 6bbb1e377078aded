#pragma once
#include "connections/Database.h"
#include "sql/ExecWorker.h"
#include "sql/ScriptFile.h"
#include "sql/SqlRunner.h"
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>

class EditorHost;
class QComboBox;
class QMenu;
class QueryPlan;
class TPlanView;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QsciScintilla;
class RecentFiles;
class ResultTabs;
class TExForm;
class TNotify;
class TRunReport;

// An SQL editor page: the text, the choice of connection profile with the editor's own
// connection, and the result tabs of the queries it ran. Execute (F5) and Execute each
// (Ctrl+F5) run the text; every statement is recorded in the history.
class TSQLForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSQLForm(EditorHost &host, QWidget *parent = nullptr);
    ~TSQLForm() override;

    QsciScintilla *GSQL() const { return m_editor; }
    QComboBox *ConnectLst() const { return m_profiles; }
    QTabWidget *Grids() const { return m_grids; }
    // Closing, pinning and replacing of the result pages.
    ResultTabs *resultTabs() const { return m_resultTabs; }
    // The editor's connection. It lives on the editor's execution thread: use it there only
    // (worker()->runSync).
    DbConnection &Selected() { return m_worker->connection(); }
    ExecWorker *worker() const { return m_worker; }
    // Whether statements of the last Execute are still running.
    bool running() const { return m_running; }
    // Stops the running statement and the rest of its script.
    void Stop();
    // Transactions: in manual mode a run begins a transaction when none is open, and it stays
    // open until Commit or Rollback; in auto-commit mode (the default) every statement commits
    // unless the script opens a transaction itself. Both throw DatabaseError on failure.
    void setManualCommit(bool on);
    bool manualCommit() const { return m_manualCommit; }
    void Commit();
    void Rollback();
    // Whether the editor's connection was inside a transaction after the last run or command.
    bool transactionOpen() const { return m_transactionOpen; }
    // Asks what to do with running statements and an open transaction before the editor
    // closes; false when the user keeps it open.
    bool canClose(bool askToSave = true);

    // Recovery copies: while the text holds unsaved changes, it is written with its profile and
    // file name to a file of its own in `folder` a few seconds after the last change (atomically,
    // owner-only). Saving, discarding or closing the editor removes the copy; a crash leaves it
    // for the next start. `existing` continues a copy read back after a crash.
    void setRecoveryFolder(const QString &folder, const QString &existing = QString());
    QString recoveryFile() const { return m_recoveryFile; }
    // Writes the copy now when the text holds unsaved changes (before the program ends without
    // closing its windows).
    void flushRecovery();
    // Keeps the copy when the editor is destroyed (the program is terminated).
    void keepRecovery() { m_keepRecovery = true; }
    // Marks an editor made from a recovery copy; its caption says "recovered". The copy is
    // removed then: a new one is written only when the text or its profile changes again.
    void setRecovered(bool on);
    bool recovered() const { return m_recovered; }
    // Forgets the unsaved changes (the user chose to discard them) and their copy. An editor
    // without a file then has nothing to bring back at the next start.
    void discardChanges();
    bool discarded() const { return m_discarded; }
    // How lists of editors name this one: its file, else the first line of its text.
    QString listName() const;
    // Lets the window's events run until the statements of the last Execute have ended and
    // what they reported is shown; false when `timeoutMs` passed first.
    bool waitForRun(int timeoutMs = 60000);
    QAction *command(const QString &name) const;

    void FillProfileList();
    // Selects the profile named `name` when the list holds it; answers whether it did.
    bool selectProfile(const QString &name);
    // Brings the editor's connection to its chosen profile, opening it on the execution thread
    // while the window stays live (see ConnectWait). False when the user cancelled the wait or
    // another connect of this editor is still waiting; a failure to connect is thrown.
    bool SyncConnection();
    // Opens the connection of the selected profile on the editor's own thread, without
    // waiting; a connection that cannot be opened stays closed and the next run says why.
    void connectInBackground();
    // Whether the editor's connection is open now.
    bool connectionOpen();

    void RunSQL(const QString &cmd);
    // The "Messages" page of the last run; null before the first.
    TRunReport *runReport() const;
    qint64 ExecQuery(const QString &sql);
    QString GetText() const;
    void SetText(const QString &newText);
    QString GetFields(const QString &tableName);
    QString GetDBName() const;
    void CloseCurrentResult();
    void SelectLast(QTabWidget *pc, int iconIndex);
    bool
    FindInSQLByText(const QString &searchText, bool caseSensitive = false, bool wholeWords = false);
    void UpdateSQLEditorCaption();
    // " Ln %d, Col %d, Len %d %s"
    QString caretStatus() const;

    // The script's file; empty for a new script.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    // How the script's file is stored; a new script is UTF-8 with CR LF.
    const ScriptFormat &scriptFormat() const { return m_format; }

    // What the file commands need of the main window. Setting it runs LoadLastFiles.
    struct FileHost
    {
        RecentFiles *recent = nullptr;    // the recent list every editor shares
        std::function<void()> reloadMenu; // shows the main window's recent-file commands
        std::function<void(const QString &msg, const QString &classname)> showError;
    };
    void setFileHost(FileHost host);

    // Script files and the recent list. Errors reading or writing a file throw FileError.
    void LoadLastFiles();
    void AddtoLastFiles(const QString &lastfile);
    void ReloadMenu();
    // Loads `filename` into this editor; a file that does not exist is ignored.
    void LoadFileTOSQLEditor(const QString &filename);
    void NotifyUpdate(const QString &filename);
    void NewFileInit();
    void Load();
    // Reads the file again over the text as one undoable step: Undo brings the text back.
    void ReloadFile();
    // Writes the script to its file, or asks for one; the editor's own write is never reported
    // as an outside change.
    void Save();
    void SaveAs();
    void SendMail();
    void PrintSQL();
    // Watches the folder of the script's file.
    TNotify *PNotify() const { return m_notify; }
    // The recent-files drop-down of the open button.
    QMenu *LastFiles() const { return m_lastFiles; }

    int zoomPercent() const { return m_zoom; }
    void setZoomPercent(int percent);

    void SmartExecExecute();
    void ExecEachExecute();
    // "Explain" and "Explain analyze" of the selection, else of the statement at the caret;
    // the plan shows in the "Plan" tab beside the results.
    void ExplainStatement(bool analyze);
    // The "Plan" tab; null before the first plan.
    TPlanView *planView() const;

signals:
    void captionChanged(const QString &caption);
    // The statements of an Execute or Execute each have ended; their outcomes are shown.
    void runFinished();
    // Find was asked for; while connected, the receiver shows its find dialog instead of the
    // editor's input box.
    void findRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addCommand(const QString &name,
                        const QString &caption,
                        const QString &hint = QString(),
                        const QKeySequence &key = QKeySequence());
    void buildCommands();
    void buildExplainCommands();
    void showPlan(QueryPlan plan);
    SqlRunner::Options runOptions();
    SqlRunner::Hooks runHooks();
    int OpenResultTab(const QString &sql);
    TExForm *newResultWindow();
    int showResultRows(const QString &sql, ResultStore rows);
    void showOutcomes(const std::vector<SqlRunner::Outcome> &outcomes);
    // Sends the statements on the execution thread; the window stays live meanwhile.
    void startRun(const SqlRunner::Plan &plan);
    void runEnded();
    void setTransactionOpen(bool open);
    void endTransaction(bool commit);
    // The "Connect to database!" step; answers whether the connection is open afterwards.
    bool offerConnection();
    SqlDialect connectionDialect();
    // Runs `f` on the window's thread, after what was posted before it.
    void post(std::function<void()> f);
    // A result loaded on the execution thread and shown while it arrives.
    int streamResult(const QString &sql);
    bool hasSelection() const;
    // Characters of the text (UTF-16 units) before the component's byte position.
    qsizetype characterOffset(long bytePosition) const;
    void selectCharacters(qsizetype start, qsizetype end);
    void commentBlock();
    void commentLine();
    void openSelected();
    void buildFileCommands();
    void rebuildLastFiles();
    void LoadFile(const QString &path);
    // Writes the text to `path`; false when the user declined (a lossy file) and nothing was
    // written.
    bool writeScript(const QString &path);
    // Switches the notifier back on for the script's file, if it has one.
    void notifyOn();
    void fileChanged();
    void updateFileCommands();

    EditorHost &m_host;
    ExecWorker *m_worker;
    SqlRunner m_runner;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
    bool m_connecting = false;
    bool m_manualCommit = false;
    bool m_transactionOpen = false;
    class QLabel *m_transactionMark = nullptr;
    QAction *m_transactionMarkAction = nullptr;
    class QTimer *m_timeout = nullptr;
    std::atomic<quint64> m_resultSerial{0};
    QHash<quint64, QPointer<TExForm>> m_streams; // results loading now, by serial
    QsciScintilla *m_editor;
    QComboBox *m_profiles;
    QTabWidget *m_grids;
    ResultTabs *m_resultTabs = nullptr;
    QToolBar *m_toolbar;
    QSpinBox *m_zoomBox;
    QString m_fileName;
    ScriptFormat m_format;
    FileStamp m_diskStamp; // the file as this editor last read or wrote it
    FileHost m_fileHost;
    TNotify *m_notify;
    QMenu *m_lastFiles;
    QPointer<TRunReport> m_report;
    QPointer<TPlanView> m_planView;
    class QSplitter *m_split = nullptr;
    bool m_paneOpened = false;
    QString m_recoveryFile;
    class QTimer *m_recoveryTimer = nullptr;
    bool m_keepRecovery = false;
    bool m_recovered = false;
    bool m_recoveredUnchanged = false; // recovered, and not changed since
    bool m_discarded = false;
    bool m_recoveryFailed = false;
    void writeRecovery();
    void removeRecovery();
    // The first result or message opens the result pane at half the editor's height.
    void openResultPane();
    int m_zoom = 100;
    int m_baseFontSize = 10;
};
