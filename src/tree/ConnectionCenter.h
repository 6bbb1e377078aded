#pragma once
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/SessionRecord.h"
#include "tree/ObjectTree.h"
#include <QHash>
#include <QWidget>
#include <functional>

class CompletionElements;
class Cfg;
class Interaction;
class PlatformServices;
class ProfileStore;
class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TConnForm;
class TConnectData;
class TTreeConfForm;
class TWzdCon;

// The connection center ("My connections"): the side-panel window that lists the stored
// profiles in ConnectLst, opens one of them on the program's main connection `Selected`, loads
// the profile's schema file into the schema editor and builds the object tree below the
// profile's node (see ObjectTree.h for the categories and their codes).
//
// Commands (command(name)): ConnectToDB, DisconnectFormDB, ChangeLogin, CreateConnection,
// DeleteConnection, ConnectionWizard, RenameConnection, DublicateConnection,
// ConnectionProperties, ExportTOUDL, ImportConnection, RefreshConnectionList, ConnectionFilter,
// ConnectAfterStartup, ShowConnectionForm, CopyText, ExpandTree, CollapseTree, RefreshNode. Their
// shortcuts work while the focus is inside the center. A command's AppError goes to
// Host::ShowErrorMsg
// ("Connect" reports with an empty class name).
//
// Everything runs on the user-interface thread; a profile's connection is first tried on a worker
// thread, so the window stays live while a host is slow to answer, but it does not respond while
// the tree is built. The collaborators given to the constructor outlive the center.
class TFormCCenter : public QWidget
{
    Q_OBJECT
public:
    // What the center asks of the main window; every member may be left empty.
    struct Host
    {
        std::function<void(const QString &rule, const QString &owner, const QString &name)> SetRule;
        std::function<void(const QString &text)> SetStatus;
        std::function<void(const QString &msg, const QString &className)> ShowErrorMsg;
        // Appends a failure to the error log without showing it.
        std::function<void(const QString &msg, const QString &className)> logError;
        // A new SQL editor holding `sql` with `profile` selected.
        std::function<void(const QString &sql, const QString &profile)> SQLUpdate;
        // Replaces the script macros of a category query (identity when empty).
        std::function<QString(const QString &text)> PrepareScript;
        // The main window's pop-up menu for an object kind; nullptr when it has none.
        std::function<QMenu *(ElementKind kind)> objectMenu;
        // The statement template of an element code filled with a node's text; empty when the
        // kind has no template.
        std::function<QString(int elementCode, const QString &nodeText)> statementFor;
        // Receives the session record whenever a profile is opened or deleted.
        std::function<void(const SecStruct &record)> sessionSink;
        // Lets code completion load its templates after a tree build.
        std::function<void()> loadCompletionTemplates;
        // A profile's connection opened and its tree was built.
        std::function<void()> connected;
    };

    // `wizard`, `profileDialog` and `connForm` may be null (their commands then do nothing).
    TFormCCenter(ProfileStore &store,
                 Cfg &cfg,
                 Interaction &interaction,
                 PlatformServices &platform,
                 TTreeConfForm &treeConf,
                 CompletionElements &completion,
                 Host host,
                 TWzdCon *wizard = nullptr,
                 TConnectData *profileDialog = nullptr,
                 TConnForm *connForm = nullptr,
                 QWidget *parent = nullptr);
    ~TFormCCenter() override;

    // Opening profiles.
    void OpenConnection(const QString &connectionName);
    void OpenConnectionByString(const QString &str);
    void LoadLastConnection();
    // Runs LoadLastConnection when the setting "ConnectAfterStart" is TRUE, reporting a failure
    // through ShowErrorMsg; the main window calls it when it is first shown.
    void connectOnStartup();
    void ShowErrorMessage();
    void GetCurrentProviderName(QString &result) const;
    // The profile `Selected` is open on; empty when it is closed or was opened by a connection
    // string of no profile.
    QString openProfile() const { return Selected.isOpen() ? m_openProfile : QString(); }

    // The object tree.
    void AutoOpen();
    void BuildTree(const QString &menuName, int imageIndex, int iconIndex, bool DirectAccess);
    void GenerateTreeEx(QTreeWidgetItem *treeNode,
                        const QString &schema,
                        const QString &itemName,
                        int imageIndex,
                        int iconIndex,
                        bool DirectAccess);
    void GetNames(QString &objname,
                  QString &objowner,
                  QString &sourcename,
                  const QString &nodeName) const;
    void AddElements(const QString &itemName,
                     QTreeWidgetItem *treeItem,
                     const QString &iName,
                     int elementImageIndex);
    QTreeWidgetItem *FindTreeItemByName(const QString &treeName) const;
    void DeleteTreeElement(const QString &elName);
    QTreeWidgetItem *GetSelectedConnection() const;
    // Selects the top-level node of that profile; false when it is not listed.
    bool selectProfile(const QString &name);
    // The pop-up menu of a node: the object kind's menu for object nodes, the center's own
    // menu for profile and category nodes (and when the main window has no menu for a kind).
    QMenu *popupMenuFor(QTreeWidgetItem *item) const;
    QMenu *ownMenu() const { return m_menu; }
    QToolBar *toolBar() const { return m_toolBar; }

    // Commands.
    void ConnectToDB();
    void DisconnectFormDB();
    void ChangeLogin();
    void CreateConnection();
    void DeleteConnection();
    void ConnectionWizard();
    void RenameConnection();
    void DublicateConnection();
    void ConnectionProperties();
    void ExportTOUDL();
    void ImportConnection();
    void RefreshConnectionList();
    void ConnectionFilter();
    // Lists a profile that was just stored: a new node in the store's order (nothing else in
    // the list changes, object trees included), or the node's icon brought up to date. Run
    // whenever the wizard or the profile dialog saves a profile.
    void showProfile(const QString &name);
    void ConnectAfterStartup();
    void CopyText();
    // "Refresh" (F5 in the tree): reads the current node again, keeping the nodes that are
    // open and the selection. A profile node reads its whole tree, a category node that
    // category, an object node (or one below it) its category. Nothing for a profile that is
    // not connected.
    void RefreshNode();
    void refreshNode(QTreeWidgetItem *item);
    // A statement changed objects of these kinds on the connection of `profile`: the tree
    // reads their categories again when it shows that profile.
    void refreshKinds(const QString &profile, const QList<ElementKind> &kinds);

    QAction *command(const QString &name) const { return m_commands.value(name); }
    TConnForm *connForm() const { return m_connForm; }
    CompletionElements &completion() const { return m_completion; }
    TTreeConfForm &treeConf() const { return m_treeConf; }

    DbConnection Selected;
    DbQuery qry{Selected};
    int Error = 0;
    QTreeWidget *ConnectLst;

signals:
    // The list of profile nodes was rebuilt or a profile node changed.
    void profilesChanged();
    // A node was selected (nullptr when the selection was cleared).
    void nodeSelected(QTreeWidgetItem *item);

private:
    // "<category>: <database's message>" of the first category that failed in the last fill.
    QString m_firstError;
    bool m_restoringTree = false;
    QString m_openProfile;
    void buildCommands();
    QAction *makeRefreshCommands();
    void refreshProfile(QTreeWidgetItem *profile);
    void refreshCategory(QTreeWidgetItem *profile, const TreeCategorySpec &spec);
    QAction *makeCommand(const QString &name,
                         const QString &caption,
                         const QKeySequence &shortcut,
                         void (TFormCCenter::*run)(),
                         const QString &hint = QString());
    void reportError(const QString &msg, const QString &className);
    void onCurrentChanged(QTreeWidgetItem *item);
    void onDoubleClicked(QTreeWidgetItem *item);
    void showPopup(const QPoint &pos);
    void updateEnabled();
    void fillList(const QString &filter);
    // What follows opening: select the profile's node and build its tree.
    void afterOpen(const QString &name);
    // Opens `connectionString` once on a worker of its own while the window stays live (busy
    // box with Cancel; a host that does not answer ends at the connection time-out), so that
    // `Selected` then opens at once. False when the user cancelled; a failure is thrown.
    bool tryConnection(const QString &connectionString, const QString &profile);
    bool m_connecting = false;
    void openProfileDialog(const QString &name);

    ProfileStore &m_store;
    Cfg &m_cfg;
    Interaction &m_interaction;
    PlatformServices &m_platform;
    TTreeConfForm &m_treeConf;
    CompletionElements &m_completion;
    Host m_host;
    TWzdCon *m_wizard;
    TConnectData *m_profileDialog;
    TConnForm *m_connForm;
    QToolBar *m_toolBar;
    QMenu *m_menu;
    QHash<QString, QAction *> m_commands;
};
