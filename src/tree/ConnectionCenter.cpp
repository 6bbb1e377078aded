/*
 * Runs the profile tree and the connection Selected behind it. OpenConnection reads a stored
 * profile, lets tryConnection test its string on a separate worker, opens Selected and loads the
 * profile's schema settings into m_treeConf; the profile dialog's hook opens a given string
 * directly. Both end in afterOpen, which makes the profile node current and has AutoOpen build the
 * categories under it through BuildTree and GenerateTreeEx, collecting names for completion as it
 * goes. Error and m_firstError gather that build's failures for the status line, and selection
 * changes go out as nodeSelected for TConnForm to follow.
 */
#include "tree/ConnectionCenter.h"
#include "connections/ConnectData.h"
#include "connections/ConnectionStrings.h"
#include "connections/ProfileStore.h"
#include "connections/WzdCon.h"
#include "sql/CompletionElements.h"
#include "sql/ConnectWait.h"
#include "sql/ExecWorker.h"
#include "sql/History.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tree/ConnForm.h"
#include "tree/LoginDialog.h"
#include "tree/ObjectTreeView.h"
#include "tree/TreeConfForm.h"
#include <QAction>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormCCenter::TFormCCenter(ProfileStore &store,
                           Cfg &cfg,
                           Interaction &interaction,
                           PlatformServices &platform,
                           TTreeConfForm &treeConf,
                           CompletionElements &completion,
                           Host host,
                           TWzdCon *wizard,
                           TConnectData *profileDialog,
                           TConnForm *connForm,
                           QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_cfg(cfg)
    , m_interaction(interaction)
    , m_platform(platform)
    , m_treeConf(treeConf)
    , m_completion(completion)
    , m_host(std::move(host))
    , m_wizard(wizard)
    , m_profileDialog(profileDialog)
    , m_connForm(connForm)
{
    setObjectName(QStringLiteral("FormCCenter"));
    setWindowTitle(QStringLiteral("My connections"));
    Selected.setLoginPrompt(false);
    Selected.setLoginHandler(TLoginDialog::handler(m_interaction, this));

    ConnectLst = new QTreeWidget(this);
    ConnectLst->setObjectName(QStringLiteral("ConnectLst"));
    ConnectLst->setHeaderHidden(true);
    ConnectLst->setUniformRowHeights(true);
    ConnectLst->setContextMenuPolicy(Qt::CustomContextMenu);
    // The categories the user opened stay open when the tree is built again, also in the next
    // run (setting "TreeExpanded": the category codes opened, by profile).
    const auto remember = [this](QTreeWidgetItem *item, bool open) {
        // Records only direct children of a profile node: a profile has no parent, and anything
        // deeper has a grandparent. m_restoringTree keeps AutoOpen's own expanding from being
        // written back as the user's choice.
        if (m_restoringTree || !item || !item->parent() || item->parent()->parent())
            return;
        QJsonObject all = QJsonDocument::fromJson(
                              m_cfg.GetString(QStringLiteral("TreeExpanded"), QString()).toUtf8())
                              .object();
        const QString profile = item->parent()->text(0);
        QJsonArray codes = all.value(profile).toArray();
        const int code = ObjectTreeView::imageIndex(item);
        // Old entries for the code go first, so it is stored at most once. The loop runs backwards
        // because removeAt shifts later entries down. With codes [3, 5], opening 5 gives [3, 5]
        // again and closing it gives [3].
        for (qsizetype i = codes.size() - 1; i >= 0; --i) {
            if (codes.at(i).toInt() == code)
                codes.removeAt(i);
        }
        if (open)
            codes.append(code);
        all.insert(profile, codes);
        m_cfg.SetString(QStringLiteral("TreeExpanded"),
                        QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    };
    connect(ConnectLst, &QTreeWidget::itemExpanded, this, [remember](QTreeWidgetItem *item) {
        remember(item, true);
    });
    connect(ConnectLst, &QTreeWidget::itemCollapsed, this, [remember](QTreeWidgetItem *item) {
        remember(item, false);
    });
    connect(ConnectLst, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        onCurrentChanged(item);
    });
    // Clicking the item that is already current emits no currentItemChanged, so the click is
    // connected as well; clicking another item therefore runs onCurrentChanged twice, and that
    // method has to bear repeating.
    connect(ConnectLst, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        onCurrentChanged(item);
    });
    connect(ConnectLst, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        onDoubleClicked(item);
    });
    connect(ConnectLst, &QWidget::customContextMenuRequested, this, &TFormCCenter::showPopup);

    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(16, 16));
    m_menu = new QMenu(this);
    buildCommands();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(ConnectLst);

    if (m_profileDialog) {
        TConnectData::CenterHooks hooks;
        hooks.isCenterConnected = [this] {
            return Selected.isOpen();
        };
        hooks.connectWith = [this](const QString &cs, const QString &profileName) {
            // If opening throws, everything below is skipped: no profile is marked open or
            // remembered as the last one. The remembering and schema steps apply to a stored
            // profile only; a name not in the store still opens.
            OpenConnectionByString(cs);
            m_openProfile = profileName;
            if (m_store.profileExists(profileName)) {
                const SecStruct record = m_store.rememberLast(profileName);
                if (m_host.sessionSink)
                    m_host.sessionSink(record);
                const QString schema = m_store.readProfile(profileName).schema;
                m_treeConf.selectSchemaFile(schema);
                m_treeConf.LoadSchema(schema);
            }
            // afterOpen finds the profile by its node and builds nothing without one, so a missing
            // node calls for a refreshed list first.
            if (!ObjectTreeView::findProfileNode(ConnectLst, profileName))
                RefreshConnectionList();
            afterOpen(profileName);
        };
        m_profileDialog->setCenterHooks(hooks);
        connect(m_profileDialog, &TConnectData::profileSaved, this, &TFormCCenter::showProfile);
        if (m_host.sessionSink)
            m_profileDialog->setSessionSink(m_host.sessionSink);
    }

    if (m_wizard)
        connect(m_wizard, &TWzdCon::profileSaved, this, &TFormCCenter::showProfile);

    RefreshConnectionList();
    command(QStringLiteral("ConnectAfterStartup"))
        ->setChecked(m_cfg.GetBool(QStringLiteral("ConnectAfterStart"), false));
    // Attached after the list is filled, since attaching copies the tree's profiles and takes over
    // the toolbar's actions at once.
    if (m_connForm)
        m_connForm->attach(this);
    updateEnabled();
}

TFormCCenter::~TFormCCenter()
{
    // Members are destroyed after this body, so the query is closed while Selected still exists.
    qry.close();
}

void TFormCCenter::reportError(const QString &msg, const QString &className)
{
    if (m_host.ShowErrorMsg)
        m_host.ShowErrorMsg(msg, className);
    else
        m_interaction.error(msg);
}

// ---- opening -------------------------------------------------------------------------------

void TFormCCenter::OpenConnection(const QString &connectionName)
{
    // An unknown or invalid name is ignored without an error, so LoadLastConnection may pass the
    // name of a profile deleted since.
    if (!ProfileStore::isValidName(connectionName) || !m_store.profileExists(connectionName))
        return;
    const SecStruct record = m_store.rememberLast(connectionName);
    if (m_host.sessionSink)
        m_host.sessionSink(record);
    QString failure;
    try {
        const ConnectionProfile p = m_store.readProfile(connectionName);
        m_openProfile.clear();
        // The previous connection is dropped before the new one is tested. After a failed or
        // cancelled test Selected stays closed and m_openProfile stays empty; nothing returns to
        // the former connection.
        Selected.close();
        Selected.setConnectionString(p.custom
                                         ? p.connectionString
                                         : BuildConnectionString(p.userName,
                                                                 p.password,
                                                                 p.database,
                                                                 p.authentication,
                                                                 ExtractProviderId(p.provider)));
        Selected.setConnectionTimeout(ConnectWait::timeoutSeconds(m_cfg));
        if (!tryConnection(Selected.connectionString(), connectionName))
            return;
        Selected.open();
        m_openProfile = connectionName;
        m_treeConf.selectSchemaFile(p.schema);
        m_treeConf.LoadSchema(p.schema);
    } catch (const AppError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // The error is held back until here because Selected may be open even so: when loading the
    // schema settings throws, the tree is still built and the host told before the error goes to
    // the caller.
    if (Selected.isOpen())
        afterOpen(connectionName);
    if (!failure.isNull())
        throw AppError(QStringLiteral("Error connecting with database.\r\n") + failure);
}

// Returns true when the caller may go on to open Selected, and false when the attempt was
// cancelled or another one is running. An exception from ConnectWait::run is passed on after the
// worker is deleted and m_connecting reset.
bool TFormCCenter::tryConnection(const QString &connectionString, const QString &profile)
{
    // The login prompt asks first and then opens where the program's connection lives.
    if (Selected.loginPrompt())
        return true;
    if (m_connecting) {
        if (m_host.SetStatus)
            m_host.SetStatus(QStringLiteral("Connecting to \"%1\"...").arg(profile));
        return false;
    }
    const int timeout = Selected.connectionTimeout();
    auto *trial = new ExecWorker;
    // Both values are captured by copy, since after a cancelled wait this job can still be running
    // when tryConnection has returned. The trial connection is closed again at once: it only shows
    // that the string opens.
    const auto open
        = [connectionString, timeout](DbConnection &connection, const std::atomic<bool> &) {
              connection.setConnectionString(connectionString);
              connection.setConnectionTimeout(timeout);
              connection.open();
              connection.close();
          };
    m_connecting = true;
    bool ended = false;
    try {
        ended = ConnectWait::run(*trial, open, this, QStringLiteral("\"%1\"").arg(profile));
    } catch (...) {
        m_connecting = false;
        delete trial;
        throw;
    }
    m_connecting = false;
    if (ended) {
        delete trial;
        return true;
    }
    // The attempt goes on until the driver gives up; its worker goes with it.
    trial->runAsync([trial](DbConnection &) {
        // The worker cannot be deleted from within its own job, so the deletion is posted to the
        // application object's event loop. This job comes after the unfinished attempt, so trial
        // lives until that attempt ends.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [trial] { delete trial; }, Qt::QueuedConnection);
    });
    if (m_host.SetStatus)
        m_host.SetStatus(QStringLiteral("Connecting to \"%1\" was cancelled").arg(profile));
    return false;
}

void TFormCCenter::afterOpen(const QString &name)
{
    if (!Selected.isOpen())
        return;
    // The node becomes current before AutoOpen, which builds under the selected profile. Without a
    // node no tree is built, but the host is still told of the connection.
    if (QTreeWidgetItem *node = ObjectTreeView::findProfileNode(ConnectLst, name)) {
        ConnectLst->setCurrentItem(node);
        AutoOpen();
    }
    if (m_host.connected)
        m_host.connected();
}

void TFormCCenter::OpenConnectionByString(const QString &str)
{
    // No trial here: the string is opened on Selected directly, and an exception goes to the
    // caller. The name is cleared first because the string alone tells no profile; the hook in the
    // constructor sets it afterwards.
    m_openProfile.clear();
    Selected.close();
    Selected.setConnectionString(str);
    Selected.open();
}

void TFormCCenter::LoadLastConnection()
{
    const QString name = m_store.lastOpened();
    if (!name.trimmed().isEmpty())
        OpenConnection(name);
}

void TFormCCenter::connectOnStartup()
{
    if (!m_cfg.GetBool(QStringLiteral("ConnectAfterStart"), false))
        return;
    try {
        LoadLastConnection();
    } catch (const AppError &e) {
        reportError(e.message(), QString());
    }
}

void TFormCCenter::ShowErrorMessage()
{
    if (!m_connForm)
        return;
    m_connForm->prepareShow();
    m_interaction.execDialog(*m_connForm);
}

void TFormCCenter::GetCurrentProviderName(QString &result) const
{
    if (!result.isEmpty())
        return;
    if (QTreeWidgetItem *node = GetSelectedConnection())
        result = node->text(0);
}

// ---- the object tree -----------------------------------------------------------------------

void TFormCCenter::AutoOpen()
{
    const QDateTime start = QDateTime::currentDateTime();
    Error = 0;
    m_firstError.clear();
    // Runs on both the normal and the exception path, so that the tree's painting, switched off
    // below, is turned on again. With Error at 2 and a first message of "Views: denied", the
    // status ends in " Errors : 2 - Views: denied".
    const auto finish = [this, &start] {
        ConnectLst->setUpdatesEnabled(true);
        // The count of failed categories, and what the first of them failed on.
        const QString errors = Error > 0 ? QStringLiteral(" Errors : ") + QString::number(Error)
                                               + QStringLiteral(" - ") + m_firstError
                                         : QString();
        if (m_host.SetStatus)
            m_host.SetStatus(QStringLiteral("Load time %1 %2")
                                 .arg(FormatDuration(start, QDateTime::currentDateTime()), errors));
    };
    ConnectLst->setUpdatesEnabled(false);
    try {
        QTreeWidgetItem *profile = GetSelectedConnection();
        // The selection moves up first, so that it never falls on another profile.
        if (profile)
            ConnectLst->setCurrentItem(profile);
        ObjectTreeView::clearChildren(profile);
        const bool tableDirect = m_cfg.GetBool(QStringLiteral("TableDirect"), false);
        const bool procDirect = m_cfg.GetBool(QStringLiteral("ProcDirect"), false);
        // Cleared before the build because each category adds its object names again through
        // AddElements; the host's templates are loaded after the loop, so this call does not
        // remove them.
        m_completion.clear();
        for (const TreeCategorySpec &c : ObjectTree::buildOrder()) {
            const bool direct = c.kind == ElementKind::Table       ? tableDirect
                                : c.kind == ElementKind::Procedure ? procDirect
                                                                   : false;
            BuildTree(c.caption, c.categoryCode, c.elementCode, direct);
        }
        if (m_host.loadCompletionTemplates)
            m_host.loadCompletionTemplates();
        if (profile) {
            profile->setExpanded(true);
            const QJsonArray codes
                = QJsonDocument::fromJson(
                      m_cfg.GetString(QStringLiteral("TreeExpanded"), QString()).toUtf8())
                      .object()
                      .value(profile->text(0))
                      .toArray();
            // Expanding emits itemExpanded, and the flag makes the handler ignore it; the setting
            // is being read here, not changed. A category opens when its image index is among the
            // codes stored under the profile's name.
            m_restoringTree = true;
            for (int i = 0; i < profile->childCount(); ++i) {
                QTreeWidgetItem *category = profile->child(i);
                if (codes.contains(ObjectTreeView::imageIndex(category)))
                    category->setExpanded(true);
            }
            m_restoringTree = false;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TFormCCenter::BuildTree(const QString &menuName,
                             int imageIndex,
                             int iconIndex,
                             bool DirectAccess)
{
    const int row = m_treeConf.FindIndex(menuName);
    if (row < 0 || !m_treeConf.row(row).open)
        return;
    try {
        GenerateTreeEx(GetSelectedConnection(),
                       m_treeConf.selectedSchemaFile(),
                       menuName,
                       imageIndex,
                       iconIndex,
                       DirectAccess);
    } catch (const std::exception &) {
        // An exception ends only this category: AutoOpen goes on with the next one. The row is
        // switched off, so later builds skip it until it is opened again. A failure that
        // fillCategory reports in its result is handled in GenerateTreeEx instead and leaves the
        // row on.
        m_treeConf.setRowOpen(row, false);
    }
}

void TFormCCenter::GenerateTreeEx(QTreeWidgetItem *treeNode,
                                  const QString &,
                                  const QString &itemName,
                                  int imageIndex,
                                  int iconIndex,
                                  bool DirectAccess)
{
    if (!Selected.isOpen() || !treeNode)
        return;
    // The category node is made before its content is read, so that a failure has a node to be
    // shown on.
    QTreeWidgetItem *category = ObjectTreeView::addCategoryNode(treeNode, itemName, imageIndex);
    SchemaRow columns;
    GetNames(columns.name, columns.owner, columns.source, itemName);
    if (const int row = m_treeConf.FindIndex(itemName); row >= 0)
        columns.columns = m_treeConf.row(row).columns;
    const int at = SchemaCategories::indexOf(itemName);
    const QString sql
        = at >= 0 ? m_cfg.GetString(m_treeConf.settingsKey(at), QString()) : QString();
    const CategoryFill fill = fillCategory(Selected,
                                           qry,
                                           itemName,
                                           DirectAccess,
                                           m_cfg.GetBool(QStringLiteral("SysTables"), false),
                                           sql,
                                           columns,
                                           m_host.PrepareScript);
    for (const QString &name : fill.names)
        AddElements(itemName, category, name, iconIndex);
    ObjectTreeView::addObjectNodes(category, fill.nodes, iconIndex, imageIndex);
    // Columns are matched to objects by position, so this has to follow addObjectNodes and relies
    // on the children keeping the order of fill.nodes. The second bound covers more column lists
    // than nodes: with 3 lists and 2 nodes the third is ignored.
    for (qsizetype i = 0; i < fill.columns.size() && i < category->childCount(); ++i)
        ObjectTreeView::addColumnNodes(category->child(int(i)), fill.columns.at(i));
    category->setText(0, ObjectTree::categoryText(itemName, int(fill.nodes.size()), fill.failed));
    if (fill.failed) {
        ++Error;
        // What failed, where the user looks: on the category, in the status line, in the log.
        category->setToolTip(0, fill.error);
        const QString message = itemName + QStringLiteral(": ") + fill.error;
        if (m_firstError.isEmpty())
            m_firstError = message;
        if (m_host.SetStatus)
            m_host.SetStatus(message);
        if (m_host.logError)
            m_host.logError(message, QStringLiteral("EDatabaseError"));
    }
}

void TFormCCenter::GetNames(QString &objname,
                            QString &objowner,
                            QString &sourcename,
                            const QString &nodeName) const
{
    const int row = m_treeConf.FindIndex(nodeName);
    if (row < 0)
        return;
    const SchemaRow r = m_treeConf.row(row);
    objname = r.name;
    objowner = r.owner;
    sourcename = r.source;
}

void TFormCCenter::AddElements(const QString &,
                               QTreeWidgetItem *,
                               const QString &iName,
                               int elementImageIndex)
{
    m_completion.add(iName, elementImageIndex);
}

QTreeWidgetItem *TFormCCenter::FindTreeItemByName(const QString &treeName) const
{
    return ObjectTreeView::findByText(ConnectLst, treeName);
}

void TFormCCenter::DeleteTreeElement(const QString &elName)
{
    // Deleting an item also takes it and its children out of the tree; when nothing matches, the
    // pointer is null and delete does nothing.
    delete FindTreeItemByName(elName);
}

QTreeWidgetItem *TFormCCenter::GetSelectedConnection() const
{
    return ObjectTreeView::profileNodeOf(ConnectLst->currentItem());
}

bool TFormCCenter::selectProfile(const QString &name)
{
    QTreeWidgetItem *node = ObjectTreeView::findProfileNode(ConnectLst, name);
    if (!node)
        return false;
    ConnectLst->setCurrentItem(node);
    return true;
}

QMenu *TFormCCenter::popupMenuFor(QTreeWidgetItem *item) const
{
    if (!item || !item->parent())
        return m_menu;
    const ElementKind kind = ObjectTree::kindOfElement(ObjectTreeView::imageIndex(item));
    // A category node carries its category code, which is no element code.
    if (ObjectTreeView::imageIndex(item) == ObjectTreeView::stateIndex(item)
        || kind == ElementKind::Unknown)
        return m_menu;
    QMenu *menu = m_host.objectMenu ? m_host.objectMenu(kind) : nullptr;
    // Every node offers to read it again.
    if (QAction *refresh = command(QStringLiteral("RefreshNode"));
        menu && !menu->actions().contains(refresh)) {
        // The host may hand back the same menu for each call, so the action is added only while
        // the menu does not hold it yet.
        menu->addSeparator();
        menu->addAction(refresh);
    }
    return menu ? menu : m_menu;
}

void TFormCCenter::onCurrentChanged(QTreeWidgetItem *item)
{
    updateEnabled();
    // Sent before the null check, so listeners also hear that nothing is selected any more.
    emit nodeSelected(item);
    if (!item)
        return;
    if (m_connForm)
        m_connForm->setConnectEnabled(true);
    if (QTreeWidgetItem *parent = item->parent(); parent && m_host.SetRule)
        m_host.SetRule(ObjectTree::ruleNameFor(parent->text(0)), QString(), item->text(0));
}

void TFormCCenter::onDoubleClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Selecting first runs updateEnabled through onCurrentChanged, so the command is enabled and
    // meets the double-clicked node as the current one.
    ConnectLst->setCurrentItem(item);
    command(QStringLiteral("ConnectionProperties"))->trigger();
}

void TFormCCenter::showPopup(const QPoint &pos)
{
    QTreeWidgetItem *item = ConnectLst->itemAt(pos);
    if (item)
        ConnectLst->setCurrentItem(item);
    if (QMenu *menu = popupMenuFor(item))
        menu->popup(ConnectLst->viewport()->mapToGlobal(pos));
}

void TFormCCenter::updateEnabled()
{
    const bool selected = ConnectLst->currentItem() != nullptr;
    command(QStringLiteral("ConnectionProperties"))->setEnabled(selected);
    command(QStringLiteral("ExportTOUDL"))->setEnabled(selected);
}

void TFormCCenter::showProfile(const QString &name)
{
    if (!m_store.profileExists(name))
        return;
    ProfileEntry entry{name, ProfileKind::Generic};
    try {
        const ConnectionProfile p = m_store.readProfile(name);
        entry.kind = ProfileStore::kindOf(p.provider, p.custom);
    } catch (const AppError &) {
        // A damaged profile still shows; opening it reports the damage.
    }
    // A known node is updated in place, which keeps its children and its selection; only a new
    // profile gets a new node.
    if (QTreeWidgetItem *node = ObjectTreeView::findProfileNode(ConnectLst, name)) {
        node->setIcon(0, ObjectTreeView::profileIcon(entry.kind));
        node->setData(0, ObjectTreeView::ImageIndexRole, int(entry.kind));
    } else {
        // Finds the first node that does not sort before the name, ignoring case, which keeps a
        // sorted list sorted. With Alpha, delta and Mike, the name Echo stops at index 2 and goes
        // in before Mike.
        int at = 0;
        while (at < ConnectLst->topLevelItemCount()
               && ConnectLst->topLevelItem(at)->text(0).compare(name, Qt::CaseInsensitive) < 0)
            ++at;
        ConnectLst->insertTopLevelItem(at, ObjectTreeView::makeProfileNode(entry));
    }
    updateEnabled();
    emit profilesChanged();
}

void TFormCCenter::fillList(const QString &filter)
{
    // TConnForm copies its rows from this tree on profilesChanged, so a filter set here narrows
    // that window's list too.
    ObjectTreeView::fillProfiles(ConnectLst, m_store.listProfiles(filter));
    updateEnabled();
    emit profilesChanged();
}
