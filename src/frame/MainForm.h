#pragma once
#include "frame/ScreenLock.h"
#include "sql/EditorHost.h"
#include "support/RuleList.h"
#include "support/Services.h"
#include "vcs/VcsProcess.h"
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class ActionStats;
class ErrorServer;
class QLabel;
class QLineEdit;
class QLockFile;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QToolBar;
class TGradient;
#include "frame/StartForm.h"
class TWelcomeForm;
class TWinForm;
class THistoryForm;
class TSQLForm;
class TBlobFrm;
class TWzdCon;
class TConnectData;
class TFormCCenter;
class TTreeConfForm;
class TConnForm;
class TInfoForm;
class TInfoDataForm;
class TFmTree;
class SearchBox;
struct SearchStrategies;
class CompletionElements;
class DbConnection;
class DbQuery;
class TTblForm;
class QTableView;
class ProfileStore;
class QsciLexerSQL;
class RecentFiles;
class QMenu;
class TUForm;
class TPwdForm;
class TRoleForm;
class TSpaceForm;
class TSQForm;
class TSynCForm;
class TSchemaForm;
class TFTYPE;
class TTrigForm;
class TProcForm;
class TFIndex;
class TGrantFormA;
class TTabForm;
class TWzdKey;
class TDescFormX;
class TGenDataForm;
class TWzdExt;
class TImpWzd;
class TWzdSt;
class TUnitForm;
class TDAForm;
class TPlugForm;
class TVcsPanel;
class TSVNForm;
class QDockWidget;
class QDialog;
enum class ElementKind;
class TCfgForm;
class FocusWatch;
class EditorLook;
class TShotForm;
class TFileFindForm;
class TNoteForm;
class TemplateStore;
class TMForm;
class TFormCode;
class TFParam;
class DbParameters;

// The main window and the frame services it offers every other window: the data directory,
// the single-instance guard, the start and close sequences, the tab area `PageBin` for editors,
// table windows and the welcome screen, the side panel `Pane` for tool windows, caption and
// status line, screen lock, tray icon, action statistics and the register of the objects last
// selected per category.
//
// Built by the composition root with the Services; it owns the single instance of every window.
class TMainForm : public QMainWindow, public EditorHost
{
    Q_OBJECT
public:
    TMainForm(const Services &services, const QStringList &arguments, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The single-instance guard stopped this start: the caller ends the program without
    // creating windows or showing this one.
    bool refusedByGuard() const { return m_refused; }
    // Creates every other window once, in the program's fixed order.
    void createWindows();

    const Services &services() const { return m_services; }
    Cfg &cfg() const override { return *m_services.cfg; }
    Interaction &interaction() const override { return *m_services.interaction; }
    PlatformServices &platform() const override { return *m_services.platform; }
    ProfileStore &profiles() const override { return *m_profiles; }
    QsciLexer *sqlLexer() const override;
    TBlobFrm *blobViewer() const override { return m_blobViewer; }
    Colors colors() override;
    bool &sortAsc() override { return SortAsc; }
    void
    AddToHistory(const QString &cmd, const QDateTime &dt, qint64 len, const QString &err) override;
    void SQLUpdate(const QString &sql, const QString &profile) override;
    void GenerateSQL(const QString &sql) { SQLUpdate(sql, QString()); }
    bool offerConnection() override;
    QString connectedProfile() const override;
    void statementsRan(const QString &profile,
                       const std::vector<SqlRunner::Outcome> &outcomes) override;
    void connectLikeTheTree(TSQLForm &editor);
    QString scriptsFolder() const override;
    TFormCCenter *connectionCenter() const { return m_center; }
    TTreeConfForm *treeConf() const { return m_treeConf; }
    TInfoForm *infoForm() const { return m_info; }
    TConnForm *connForm() const { return m_connForm; }
    DbConnection *centerConnection() const;
    // The object a tree command was started from: the current node of the object tree when it
    // is an object of `category` ("Tables", "Views"...), with its profile; else the object last
    // selected of that category, on the connection center's profile.
    struct TreeTarget
    {
        QString profile;
        QString name;
    };
    TreeTarget treeTarget(const QString &category) const;
    // Shows a create-object dialog; its statement opens on the profile of the node whose menu
    // it was chosen from.
    void execObjectDialog(QDialog &dialog);
    // The profile of the object tree's current node; empty without one.
    QString treeProfile() const;
    // An open connection on `profile`: the connection center's when it is open on that
    // profile, else one of the main window's own, opened at its first use. nullptr when it
    // cannot be opened (the failure is shown) or for an empty name without an open center.
    DbConnection *profileConnection(const QString &profile);
    bool openTable(const QString &table, const QString &profile) override;
    void ZipDataFields(QTableView &grid) override;
    void GenerateFields(QTableView &grid) override;
    void describeGrid(QTableView &grid) override;
    // The launcher of the wizards: 1 export, 2 import, 4 DDL script, 5 test tree, 6 script
    // tester, anything else the random fill. Takes the query and profile from the active editor
    // or table window; nothing runs while the connection center is not connected.
    void ExpImpExecute(int tag);
    QAction *exportAction() const override;
    bool exportQuery(const QString &sql, const QString &profile) override;
    // The export wizard, made at its first use and kept for the whole run.
    TWzdExt *exportWizard();
    // The DDL structure wizard, made at its first use and kept for the whole run.
    TWzdSt *ddlWizard();
    // The import wizard, made at its first use and kept for the whole run.
    TImpWzd *importWizard();
    // The unit test window and the script tester, made at their first use and kept for the
    // whole run; the plug-in window, made with the other windows.
    TUnitForm *unitForm();
    TDAForm *scriptTester();
    TPlugForm *plugForm() const { return m_plugForm; }
    // "SQL Unit Testing": the unit test window on the connection center's database, or the
    // "Connect to database!" window while the center is not connected.
    void UnitTestingExecute();
    // "SQL script tester": the script tester on the profile of the active editor or table
    // window, while the connection center is connected.
    void SQLTesterExecute();
    // Opens `tablename` in a new table window on the profile `provider`; the window is docked
    // also when opening fails (the failure propagates).
    TTblForm *CreateNewTableForm(const QString &tablename, const QString &provider);
    // Counts the rows of `tablename` on `connection` (the main connection when null), shows
    // "Record count N" and answers whether the count passes the row limit.
    bool MaxLimitRec(const QString &tablename, DbConnection *connection = nullptr);
    // A query on the main connection, open; errors propagate.
    std::unique_ptr<DbQuery> OpenQuery(const QString &sql);
    void toggleFullScreen() override;
    // A new, empty SQL editor page, active.
    TSQLForm *NewSQL();
    // The SQL editor on the active page, or none.
    // The profile a new editor starts with: the current editor's, else the connection center's.
    // Where editors keep copies of unsaved text; reopened by restoreRecoveredEditors().
    // Session restore (setting "RestoreSession", on by default): the editors open at a clean
    // exit (their files, or none) with their profiles and the active one come back at start.
    void saveSession();
    void restoreSession();
    // Undo, redo, cut, copy, paste, select all and find for the widget that has the focus: an
    // editor's text, a grid (copy as tab-separated text) or a line of text. The menu carries no
    // keys of its own: the widgets keep theirs.
    void buildEditMenu(QMenu *edit);
    QString recoveryFolder() const;
    // Reopens the copies of unsaved text left by a run that did not end cleanly, oldest first;
    // answers the editors made.
    QList<TSQLForm *> restoreRecoveredEditors();
    QString defaultProfile() const;
    TSQLForm *currentEditor() const;
    // A new editor page holding `filename`, active, captioned "SQL Editor :: " + its name; with
    // `into`, that docked editor takes the file instead.
    TSQLForm *CreateSQLEditorFromFile(const QString &filename, TSQLForm *into = nullptr);
    // Asks for a script and opens it in a new editor.
    void LoadSQL();
    // Shows File1..File10 for the places of Last10Files that hold a path.
    void ReloadMenu();
    // Last10Files with its file "lastfiles.lst".
    RecentFiles &recentFiles() { return *m_recent; }
    THistoryForm *historyForm() const { return m_historyForm; }
    TWzdCon *wizard() const { return m_wizard; }
    TConnectData *connectData() const { return m_connectData; }
    ErrorServer *Logger() const { return m_logger.get(); }
    RuleList &rules() { return m_rules; }

    QString GetDataDir() const { return DATADIR; }
    QString GetAppDir() const { return m_services.paths.appDir; }
    void UpdateMainCaption();
    void SetStatus(const QString &str) override;
    QString status() const;
    // Docks `dockForm` as a new page of `dockTo`, makes it visible, filling the page.
    void Docking(QWidget *dockForm, QTabWidget *dockTo);
    bool CanGetSQLForm() const;

    QString ReadCfgString(const QString &cfgName);
    void WriteCfgString(const QString &cfgName, const QString &value);
    int ReadCfgInteger(const QString &cfgName, int def);
    void WriteCfgInteger(const QString &cfgName, int value);
    void ShowErrorMsg(const QString &msg, const QString &classname);

    // The selection register.
    void SetRule(const QString &rulename, const QString &own, const QString &nme);
    QString GetName(const QString &objType) const;
    QString GetObjOwner(const QString &objType) const;
    QString GetTableName() const;
    QString GetSQLDelimiter() override;
    void GetColors(bool &needcolorize, int &first, int &last, int &selected);

    // Screen lock.
    void lockScreen();
    bool FormLocked() const { return m_locked; }
    // The unlock pass phrase, kept protected; its first value is the setting "InitialLockPhrase".
    QString lockPhrase();
    void setLockPhrase(const QString &phrase);

    // Commands by object name ("Xlose", "Closeall", ...); null while a command does not exist.
    QAction *action(const QString &name) const;
    bool firstShowDone() const { return ShowForm; }
    bool trayIconWanted() const { return m_trayWanted; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    TStartForm *StartForm() const { return m_startForm; }
    TWinForm *winForm() const { return m_winForm; }
    TWelcomeForm *welcomeForm() const { return m_welcomeForm; }
    ActionStats *actionStats() const { return m_stats.get(); }
    // Counts the commands found below `root` in the action statistics.
    void trackActions(QObject *root);

    void ShowWelcomeScreen();
    void WindowListUpdate();

    // Object commands and external tools.
    // The pop-up menu of the tree's object nodes of that kind, or none.
    QMenu *objectMenu(ElementKind kind) const;
    // Opens the stored-program dialog with the kind at `kind` of its list chosen.
    void CreatePackExecute(int kind);
    void Compile();
    // Opens the source of the object selected in the tree, read through the object-list query
    // of `category`; every failure is silent.
    void ViewSource(const QString &category);
    // 4 the ODBC administrator, 5 the services console, anything else SQL*Plus.
    void LoadSQLPlus(int tag);
    void GLOBALEXECSQL();
    void WebSite();
    void CheckUpdate();
    void About();
    void Terminate();
    // The addresses of the maker's pages: "HomePage", "WhatsNewPage", "PluginsPage",
    // "SupportPage", "VersionFile".
    QString webAddress(const QString &setting) const;
    // The folder of the files shipped with the program (schema files, manual), looked up once;
    // empty when none is found.
    QString shippedDataFolder() const;
    // The shipped HTML manual; empty when no data folder is found.
    QString helpFile() const;
    // Where the SQL*Plus login script is written (the private runtime folder).
    QString sqlPlusLoginFile() const;
    TUForm *userForm() const { return m_uForm; }
    TPwdForm *passwordForm() const { return m_pwdForm; }
    TRoleForm *roleForm() const { return m_roleForm; }
    TSpaceForm *spaceForm() const { return m_spaceForm; }
    TSQForm *sequenceForm() const { return m_sqForm; }
    TSynCForm *synonymForm() const { return m_synForm; }
    TSchemaForm *schemaForm() const { return m_schemaForm; }
    TFTYPE *typeForm() const { return m_typeForm; }
    TTrigForm *triggerForm() const { return m_trigForm; }
    TProcForm *procForm() const { return m_procForm; }
    TFIndex *indexForm() const { return m_indexForm; }
    TGrantFormA *grantForm() const { return m_grantForm; }
    // The table designer, the constraint wizard, the description window and the fill dialog,
    // made at their first use.
    TTabForm *tableDesigner();
    TWzdKey *constraintWizard();
    TDescFormX *descriptionForm();
    TGenDataForm *fillDialog();
    // Shows the designer, first with the columns of `alterTable` when it is not empty, read on
    // `connection` (the tree node's profile when null); its statements open in an editor
    // bound to `profile` (the tree node's when empty).
    void showTableDesigner(const QString &alterTable,
                           DbConnection *connection = nullptr,
                           const QString &profile = QString());
    // Asks the new name of the table selected in the tree and writes its rename statement.
    void renameTreeTable();
    // Describes the grid of `table` in the description window.
    void describeTable(TTblForm &table);
    // The definition of `table` as the database of `profile` reports it; the statement
    // template when it reports none (errors shown).
    QString tableDefinition(const QString &table, const QString &profile);
    // Offers in the Create object menu only the kinds the tree's database has.
    void updateCreateCommands();

    // Refactorings and editor text commands on the current editor: the rewrite `number`
    // (RefactorNumber) of its working text, and the SQL map of its statements.
    void AllRefactor(int number);
    void ShowSQLMap();
    // The find and replace dialogs of the Search menu, made at their first use.
    QDialog *findDialog();
    QDialog *replaceDialog();

    // Version control: the commands of the "Vers&ion Control" menu by tag (0 log, 1 check
    // modification, 2 add, 3 update, 4 commit, 5 diff, 6 revert, 7 repository browser,
    // 8 setting, 9 about, 10 checkout, 11 init, -1 custom command) on the current editor's
    // script; the client's output shows in the panel while it runs.
    void SVNCommandExecute(int tag);
    void SVNConfigureExecute();
    void OpenSaveDirectory();
    void OpenfromSVN();
    // "Open from version control", made at its first use and kept for the whole run.
    TSVNForm *svnForm();
    TVcsPanel *vcsPanel() const { return m_vcsPanel; }

    // Writing SQL: the template window, code completion and the templates' files.
    TMForm *templateForm() const { return m_mForm; }
    TFormCode *formCode() const { return m_formCode; }
    TemplateStore *templateStore() const { return m_templateStore.get(); }
    // "Create snapshot": the current editor's text (its selection, or all) as a snapshot.
    void SnapshotExecute();
    // The keyword list of code completion.
    QString keywordListFile() const;
    // The parameters window, made at its first use, and its "Parameters" command on the
    // parameters kept for the run (the values last used for each name).
    TFParam *paramForm();
    void showParameters();
    // Gives `window` a "Parameters" command showing the parameters window, on its tool bar
    // `toolBar` when it has one.
    void addParametersCommand(QWidget &window, const QString &toolBar);
    DbParameters *lastParameters() const { return m_lastParams.get(); }
    bool askParameters(TSQLForm &editor, SqlRunner::Plan &plan, const SqlDialect &dialect) override;

    // Options: the options window, made with the other windows, and the editors' look.
    TCfgForm *cfgForm() const { return m_cfgForm; }
    EditorLook *editorLook() const { return m_look; }
    // "Configure program": the options window, modal, unless it shows already.
    void ShowOption();
    // The options opened at tree node `index` (5 the editor's colours, 6 the grid's).
    void OpenOpt(int index);
    // The menu hotkeys, file search and note windows.
    TShotForm *shotForm() const { return m_shotForm; }
    TFileFindForm *fileFindForm() const { return m_fileFind; }
    TNoteForm *noteForm() const { return m_noteForm; }

    QTabWidget *PageBin = nullptr;
    QTabWidget *Pane = nullptr;
    QSplitter *spl1 = nullptr;
    QWidget *FullView = nullptr;
    TGradient *Status = nullptr;
    QToolBar *CoolBar1 = nullptr;
    QLineEdit *AllSearch = nullptr;
    QLabel *LockScreen = nullptr;

    bool SortAsc = true;
    QString TableFilter;
    QStringList Last10Files = QStringList(10);
    QString SearchObjName;

signals:
    // Emitted once, when the first-show sequence has run.
    void firstShown();

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildLayout();
    void buildActions();
    void buildMenus();
    void buildTray();
    void frameInitialisation();
    void firstShow();
    void unlockScreen();
    void setLockedParts(bool hidden);
    void closeSplash();
    void SaveCfg();
    void Closeall();
    void SaveAll();
    void recordProgramSize();
    void buildEditorCommands();
    void createConnectionWindows();
    void installShippedFiles();
    void createTreeConfForm();
    void createSessionWindows();
    void createSearchWindow();
    void createConnectionCenter();
    void buildTreeCommands();
    void buildTableCommands();
    void buildWizardCommands();
    void updateWizardCommands();
    void buildUnitCommands();
    void createPluginWindow();
    void createEditorWindows();
    TSQLForm *dockEditor(TSQLForm *editor);
    // A new editor that shares the recent list; not docked yet.
    TSQLForm *makeEditor();
    void buildFileCommands();
    void buildNewDatabaseCommand();
    // Asks for a new file, makes it an empty SQLite database and stores a profile for it.
    void NewSQLiteDatabase();
    void openRecent(int place);
    void closeActivePage();
    // Next page, previous page, the list of open pages, closable tabs, keyed windows in Tools.
    void buildPageCommands();
    void stepPage(int delta);
    // Takes from the text components under `root` the built-in keys the program's commands use.
    void giveKeysToCommands(QWidget *root);
    void buildObjectCommands();
    // The editor toolbar's drop-down "DDown" with the SQL*Plus commands.
    void addSqlPlusMenu(TSQLForm &editor);
    void buildObjectMenus();
    void createObjectDialogs();
    void buildDesignCommands();
    // Names of the object nodes of the given categories in every profile's tree.
    QStringList treeObjectNames(const QStringList &categories) const;
    // Starts a command setting (program and arguments, see ObjectCommands::splitCommand) with
    // more arguments; tells the user when it could not start.
    void launchTool(const QString &command, const QStringList &extraArguments);
    // Adds the SQL*Plus arguments that log in and run `script` (none: only log in).
    bool writeSqlPlusLogin(const QString &script, QStringList &arguments);
    QAction *
    makeAction(const QString &name, const QString &caption, const QString &hint = QString());
    void buildVcsCommands();
    void updateVcsCommands();
    void runVcsCommand(const VcsCommand &command);
    void vcsCommandEnded(const VcsCommand &command, const VcsProcess::Outcome &outcome);
    void buildTextCommands();
    class TextCommandsHost *m_textCommands = nullptr;
    void buildWritingCommands();
    void createWritingWindows();
    // Lets a new editor use code completion and the parameters window.
    void attachWriting(TSQLForm &editor);
    // Refills the completion list with an empty filter (after a tree build or a table opened).
    void loadCompletionTemplates();

    void buildDiagramCommands();
    // Opens the schema diagram window on `profile`, showing `tables` (all when empty).
    void showDiagram(const QString &profile, const QStringList &tables);
    QPointer<class DiagramForm> m_diagram;

    void buildOptionCommands();
    void createCfgForm();
    void updateCtrlP();
    // Calls `react` with the widget holding the focus whenever the focus has moved, once the
    // event that moved it is over: a focus change can come from a widget being destroyed (a
    // dialog closing), whose parents must not be walked then. Ends with `context`.
    void watchFocus(QObject *context, std::function<void(QWidget *now)> react);
    void loadCurrentLook();
    void applyAppearance(int choice);
    void refreshGrids();
    // After a failed start: the options offer "Connect to database" checked (not saved).
    void initializationFailed();

    Services m_services;
    QStringList m_arguments;
    QString DATADIR;
    bool ShowForm = false;
    bool m_refused = false;
    bool m_locked = false;
    bool m_trayWanted = true;
    std::unique_ptr<QLockFile> Mutex;
    std::unique_ptr<ErrorServer> m_logger;
    std::unique_ptr<ActionStats> m_stats;
    RuleList m_rules;
    ScreenLockMatcher m_lock;
    QPointer<TStartForm> m_startForm;
    TWinForm *m_winForm = nullptr;
    TWelcomeForm *m_welcomeForm = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    std::unique_ptr<ProfileStore> m_profiles;
    QsciLexerSQL *m_lexer = nullptr;
    THistoryForm *m_historyForm = nullptr;
    TBlobFrm *m_blobViewer = nullptr;
    TWzdCon *m_wizard = nullptr;
    TConnectData *m_connectData = nullptr;
    TTreeConfForm *m_treeConf = nullptr;
    TFmTree *m_fmTree = nullptr;
    TInfoForm *m_info = nullptr;
    TInfoDataForm *m_infoData = nullptr;
    TConnForm *m_connForm = nullptr;
    TFormCCenter *m_center = nullptr;
    // The profile the import wizard was opened on.
    QString m_importProfile;
    std::unique_ptr<CompletionElements> m_completion;
    std::unique_ptr<SearchStrategies> m_strategies;
    SearchBox *m_searchBox = nullptr;
    std::unique_ptr<RecentFiles> m_recent;
    QHash<int, QMenu *> m_objectMenus;
    // Connections of the profiles whose tree nodes commands act on (see profileConnection).
    QHash<QString, std::shared_ptr<DbConnection>> m_profileConnections;
    // The profile the create dialogs and the designer open their statements on: the node's
    // when they were opened from a node's menu, else empty (the editor in front decides).
    QString m_dialogProfile;
    // The profile of the node whose pop-up menu is open; empty while none is.
    QString m_menuProfile;
    bool m_terminating = false;
    // Ends before the window's own destruction: focus moves while the widgets go.
    FocusWatch *m_focusWatch = nullptr;
    mutable std::optional<QString> m_shippedDir;
    TUForm *m_uForm = nullptr;
    TPwdForm *m_pwdForm = nullptr;
    TRoleForm *m_roleForm = nullptr;
    TSpaceForm *m_spaceForm = nullptr;
    TSQForm *m_sqForm = nullptr;
    TSynCForm *m_synForm = nullptr;
    TSchemaForm *m_schemaForm = nullptr;
    TFTYPE *m_typeForm = nullptr;
    TTrigForm *m_trigForm = nullptr;
    TProcForm *m_procForm = nullptr;
    TFIndex *m_indexForm = nullptr;
    TGrantFormA *m_grantForm = nullptr;
    TTabForm *m_tabForm = nullptr;
    TWzdKey *m_wzdKey = nullptr;
    TDescFormX *m_descForm = nullptr;
    TGenDataForm *m_genDataForm = nullptr;
    TWzdExt *m_wzdExt = nullptr;
    TWzdSt *m_wzdSt = nullptr;
    TImpWzd *m_impWzd = nullptr;
    TUnitForm *m_unitForm = nullptr;
    TDAForm *m_daForm = nullptr;
    TPlugForm *m_plugForm = nullptr;
    struct VcsWatchedFile
    {
        QPointer<TSQLForm> editor;
        QString file;
        QByteArray fingerprint;
    };
    std::vector<VcsWatchedFile> m_vcsWatched;
    TVcsPanel *m_vcsPanel = nullptr;
    QDockWidget *m_vcsDock = nullptr;
    TSVNForm *m_svnForm = nullptr;
    bool m_vcsBrowsed = false;
    // The first folder of "Open sql script"; set by "Open from version control".
    QString m_openScriptFolder;
    TCfgForm *m_cfgForm = nullptr;
    EditorLook *m_look = nullptr;
    TShotForm *m_shotForm = nullptr;
    TFileFindForm *m_fileFind = nullptr;
    TNoteForm *m_noteForm = nullptr;
    std::unique_ptr<TemplateStore> m_templateStore;
    TMForm *m_mForm = nullptr;
    TFormCode *m_formCode = nullptr;
    TFParam *m_paramForm = nullptr;
    std::unique_ptr<DbParameters> m_lastParams;
};
