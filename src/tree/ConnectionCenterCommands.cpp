// The commands of the connection center.
#include "connections/ConnectData.h"
#include "connections/ProfileStore.h"
#include "connections/WzdCon.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "tree/ConnForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTreeView.h"
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>

// Builds one command and registers it in m_commands, where command() finds it by name. The action
// is a child of the center, so the returned pointer is only for further set-up, such as making the
// command checkable. With an empty hint the caption doubles as status tip and tool tip.
QAction *TFormCCenter::makeCommand(const QString &name,
                                   const QString &caption,
                                   const QKeySequence &shortcut,
                                   void (TFormCCenter::*run)(),
                                   const QString &hint)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    // With this context the shortcut fires only while the focus is on a widget that holds the
    // action or on one of its children, which is why addAction(a) below is needed as well as the
    // toolbar and menu entries.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setStatusTip(hint.isEmpty() ? caption : hint);
    a->setToolTip(hint.isEmpty() ? caption : hint);
    addAction(a);
    // The member function runs inside the slot's own try block, so an AppError is reported here
    // and does not travel on into Qt's event loop. An exception of another type is not caught.
    connect(a, &QAction::triggered, this, [this, run] {
        try {
            (this->*run)();
        } catch (const AppError &e) {
            reportError(e.message(), e.className());
        }
    });
    m_commands.insert(name, a);
    return a;
}

// Creates the commands first and fills the toolbar and the menu afterwards, because the filling
// looks each action up by name. ConnectLst, m_toolBar and m_menu must exist before this is called.
void TFormCCenter::buildCommands()
{
    using K = QKeySequence;
    // As plain ints the modifiers can be combined with | and a key into the single int that
    // QKeySequence takes for one key combination.
    const int ctrl = Qt::CTRL, alt = Qt::ALT, shift = Qt::SHIFT;
    makeCommand(QStringLiteral("ConnectToDB"),
                QStringLiteral("Connect"),
                K(ctrl | Qt::Key_O),
                &TFormCCenter::ConnectToDB);
    makeCommand(QStringLiteral("DisconnectFormDB"),
                QStringLiteral("Disconnect"),
                K(ctrl | Qt::Key_D),
                &TFormCCenter::DisconnectFormDB);
    makeCommand(QStringLiteral("ChangeLogin"),
                QStringLiteral("Connect with another login"),
                K(ctrl | alt | Qt::Key_O),
                &TFormCCenter::ChangeLogin);
    makeCommand(QStringLiteral("CreateConnection"),
                QStringLiteral("Create connection"),
                K(ctrl | alt | Qt::Key_N),
                &TFormCCenter::CreateConnection);
    makeCommand(QStringLiteral("DeleteConnection"),
                QStringLiteral("Delete connection"),
                K(ctrl | alt | Qt::Key_D),
                &TFormCCenter::DeleteConnection);
    makeCommand(QStringLiteral("ConnectionWizard"),
                QStringLiteral("Create a new connection"),
                K(ctrl | alt | Qt::Key_W),
                &TFormCCenter::ConnectionWizard);
    makeCommand(QStringLiteral("RenameConnection"),
                QStringLiteral("Rename connection"),
                K(ctrl | shift | Qt::Key_F2),
                &TFormCCenter::RenameConnection);
    makeCommand(QStringLiteral("DublicateConnection"),
                QStringLiteral("Dublicate connection"),
                K(ctrl | shift | Qt::Key_D),
                &TFormCCenter::DublicateConnection);
    makeCommand(QStringLiteral("ConnectionProperties"),
                QStringLiteral("Connection properties"),
                K(alt | Qt::Key_Return),
                &TFormCCenter::ConnectionProperties);
    makeCommand(QStringLiteral("ExportTOUDL"),
                QStringLiteral("Export to UDL"),
                K(ctrl | alt | Qt::Key_E),
                &TFormCCenter::ExportTOUDL);
    makeCommand(QStringLiteral("ImportConnection"),
                QStringLiteral("Import from UDL"),
                K(ctrl | alt | Qt::Key_I),
                &TFormCCenter::ImportConnection);
    makeCommand(QStringLiteral("RefreshConnectionList"),
                QStringLiteral("Refresh connection list"),
                K(shift | Qt::Key_F5),
                &TFormCCenter::RefreshConnectionList);
    // The menu below asks for RefreshNode, which no makeCommand call in this function registers,
    // so this has to run before the menu is filled.
    makeRefreshCommands();
    makeCommand(QStringLiteral("ConnectionFilter"),
                QStringLiteral("Connection filter"),
                K(),
                &TFormCCenter::ConnectionFilter);
    // A checkable action flips its own mark when triggered; the handler then sets the mark again
    // from the stored setting.
    makeCommand(QStringLiteral("ConnectAfterStartup"),
                QStringLiteral("Connect on startup"),
                K(),
                &TFormCCenter::ConnectAfterStartup)
        ->setCheckable(true);
    makeCommand(QStringLiteral("ShowConnectionForm"),
                QStringLiteral("Connect to database"),
                K(),
                &TFormCCenter::ShowErrorMessage);
    makeCommand(QStringLiteral("CopyText"),
                QStringLiteral("CopyText"),
                K(),
                &TFormCCenter::CopyText,
                QStringLiteral("Copy text"));
    // Expand and collapse go straight to the tree widget's slots instead of through makeCommand,
    // so they have no shortcut and no error handler and must be entered in m_commands by hand.
    auto *expand = new QAction(QStringLiteral("Expand tree"), this);
    expand->setObjectName(QStringLiteral("ExpandTree"));
    connect(expand, &QAction::triggered, ConnectLst, &QTreeWidget::expandAll);
    m_commands.insert(expand->objectName(), expand);
    auto *collapse = new QAction(QStringLiteral("Colapse tree"), this);
    collapse->setObjectName(QStringLiteral("CollapseTree"));
    connect(collapse, &QAction::triggered, ConnectLst, &QTreeWidget::collapseAll);
    m_commands.insert(collapse->objectName(), collapse);

    // Takes a QWidget so that it serves toolbar and menu alike. Both show the same QAction, so
    // enabling, disabling or checking a command changes it in both places. A name must already be
    // in m_commands, as command() gives a null pointer for an unknown one.
    const auto add = [this](QWidget *to, std::initializer_list<const char *> names) {
        for (const char *n : names)
            to->addAction(command(QString::fromLatin1(n)));
    };
    add(m_toolBar,
        {"ConnectToDB",
         "DisconnectFormDB",
         "ChangeLogin",
         "CreateConnection",
         "DeleteConnection",
         "ConnectionWizard",
         "RenameConnection",
         "ConnectionProperties",
         "CopyText"});
    add(m_menu, {"ConnectToDB", "ChangeLogin", "DisconnectFormDB"});
    m_menu->addSeparator();
    add(m_menu, {"CreateConnection", "DeleteConnection", "ConnectionWizard"});
    m_menu->addSeparator();
    add(m_menu, {"ImportConnection", "ExportTOUDL"});
    m_menu->addSeparator();
    add(m_menu, {"RenameConnection", "DublicateConnection"});
    m_menu->addSeparator();
    add(m_menu, {"RefreshNode", "RefreshConnectionList"});
    m_menu->addSeparator();
    add(m_menu, {"ConnectAfterStartup"});
    m_menu->addSeparator();
    add(m_menu, {"ConnectionProperties"});
    m_menu->addSeparator();
    add(m_menu, {"ExpandTree", "CollapseTree"});
}

void TFormCCenter::ConnectToDB()
{
    QTreeWidgetItem *node = GetSelectedConnection();
    if (!node)
        return;
    // The AppError is handled here and not left to the handler in makeCommand, so a caller such as
    // ChangeLogin carries on normally after a failed attempt.
    try {
        OpenConnection(node->text(0));
    } catch (const AppError &e) {
        reportError(e.message(), QString());
    }
}

void TFormCCenter::DisconnectFormDB()
{
    QTreeWidgetItem *node = GetSelectedConnection();
    if (!node)
        return;
    // The current item may be one of the nodes about to be cleared, so the profile node is made
    // current first.
    ConnectLst->setCurrentItem(node);
    ObjectTreeView::clearChildren(node);
}

// Turns the login prompt on for a single connection attempt. ConnectToDB reports an AppError
// itself, so the catch block serves the other exceptions: it turns the prompt off again before
// passing them on, and later connections do not inherit it.
void TFormCCenter::ChangeLogin()
{
    DisconnectFormDB();
    Selected.setLoginPrompt(true);
    try {
        ConnectToDB();
    } catch (...) {
        Selected.setLoginPrompt(false);
        throw;
    }
    Selected.setLoginPrompt(false);
}

void TFormCCenter::CreateConnection()
{
    const auto name = m_interaction.inputText(
        QStringLiteral("Enter template name"), QStringLiteral("Example : SAMPLE"), QString());
    if (!name)
        return;
    // The name is checked before the dialog opens; the call's result is not used, so a name can be
    // refused only by an exception, which ends the command here.
    ProfileStore::checkName(*name);
    if (m_profileDialog) {
        m_profileDialog->SetConnectionName(*name);
        m_interaction.execDialog(*m_profileDialog);
    }
    // The list is read again whatever the dialog returned, since its result is not looked at.
    RefreshConnectionList();
}

void TFormCCenter::DeleteConnection()
{
    QTreeWidgetItem *node = GetSelectedConnection();
    if (!node)
        return;
    if (!m_interaction.confirm(QStringLiteral("Confirm"),
                               QStringLiteral("Delete selected connection?")))
        return;
    // An empty record replaces the one the host received earlier.
    if (m_host.sessionSink)
        m_host.sessionSink(SecStruct{});
    // The store goes first: if it throws, the node stays in the list. Deleting the item afterwards
    // also takes it out of the tree widget, together with the object nodes below it.
    m_store.deleteProfile(node->text(0));
    delete node;
    updateEnabled();
    emit profilesChanged();
}

void TFormCCenter::ConnectionWizard()
{
    if (!m_wizard)
        return;
    m_interaction.execDialog(*m_wizard);
    RefreshConnectionList();
}

void TFormCCenter::RenameConnection()
{
    QTreeWidgetItem *node = GetSelectedConnection();
    if (!node)
        return;
    const QString name = node->text(0);
    const auto newName
        = m_interaction.inputText(QStringLiteral("Rename"), QStringLiteral("Enter new name"), name);
    if (!newName)
        return;
    // The label follows only when the store has accepted the new name. Changing the text in place,
    // instead of filling the list again, keeps the object tree below the node.
    m_store.renameProfile(name, *newName);
    node->setText(0, *newName);
    emit profilesChanged();
}

void TFormCCenter::DublicateConnection()
{
    QTreeWidgetItem *node = GetSelectedConnection();
    if (!node)
        return;
    const QString name = node->text(0);
    // The suggestion is the old name with a suffix: SAMPLE is offered as "SAMPLE (2)".
    const auto newName = m_interaction.inputText(QStringLiteral("Dublicate"),
                                                 QStringLiteral("Enter name to dublicate"),
                                                 name + QStringLiteral(" (2)"));
    if (!newName)
        return;
    m_store.duplicateProfile(name, *newName);
    RefreshConnectionList();
}

// Opens the dialog on a stored profile. Unlike CreateConnection, which only sets the name, it also
// fills the fields from that profile.
void TFormCCenter::openProfileDialog(const QString &name)
{
    if (!m_profileDialog)
        return;
    m_profileDialog->SetConnectionName(name);
    m_profileDialog->fillFromProfile(name);
    m_interaction.execDialog(*m_profileDialog);
}

// Does one of two things depending on the node. A top-level node is a profile and opens the
// profile dialog; for a node below it, the image index serves as the element code from which the
// host makes a statement, and that statement goes to a new SQL editor.
void TFormCCenter::ConnectionProperties()
{
    QTreeWidgetItem *item = ConnectLst->currentItem();
    if (!item)
        return;
    if (!item->parent()) {
        openProfileDialog(item->text(0));
        return;
    }
    if (!m_host.statementFor)
        return;
    const QString sql = m_host.statementFor(ObjectTreeView::imageIndex(item), item->text(0));
    // An empty statement means that the kind has no template, as for a node that is not a database
    // object, and no editor is opened.
    if (sql.isEmpty())
        return;
    if (m_host.SQLUpdate)
        m_host.SQLUpdate(sql, ObjectTreeView::profileNodeOf(item)->text(0));
}

void TFormCCenter::ExportTOUDL()
{
    QTreeWidgetItem *node = GetSelectedConnection();
    if (!node)
        return;
    auto file = m_interaction.saveFileName(
        QStringLiteral("Export to UDL"), QString(), QStringLiteral("*.udl (*.udl)"));
    if (!file || file->isEmpty())
        return;
    // The save dialog's default extension.
    if (QFileInfo(*file).suffix().isEmpty())
        *file += QStringLiteral(".SQL");
    // Reading the profile comes before closing the connection, so if the read throws, the
    // connection stays open and nothing is exported.
    m_store.readProfile(node->text(0));
    Selected.close();
    m_store.exportToFile(node->text(0), *file);
}

void TFormCCenter::ImportConnection()
{
    const auto file = m_interaction.openFileName(
        QStringLiteral("Import from UDL"), QString(), QStringLiteral("*.udl (*.udl)"));
    if (!file || file->isEmpty())
        return;
    // If the import throws, the refresh is skipped and the list stays as it was.
    m_store.importFromFile(*file);
    RefreshConnectionList();
}

// Fills the list without filter text, so the commands that end with this call also drop a filter
// entered through ConnectionFilter.
void TFormCCenter::RefreshConnectionList()
{
    fillList(QString());
}

// Cancelling the input leaves the list alone, while accepting an empty text has the same effect as
// RefreshConnectionList.
void TFormCCenter::ConnectionFilter()
{
    const auto filter = m_interaction.inputText(
        QStringLiteral("Enter filter"), QStringLiteral("Filter text"), QString());
    if (filter)
        fillList(*filter);
}

void TFormCCenter::ConnectAfterStartup()
{
    // InvertBool flips the stored setting and its result is taken as the new state. Setting the
    // mark from it keeps menu and setting in step, and setChecked does not emit triggered, so the
    // command does not run a second time.
    const bool on = m_cfg.InvertBool(QStringLiteral("ConnectAfterStart"));
    command(QStringLiteral("ConnectAfterStartup"))->setChecked(on);
}

// Copies the label of whichever node is current, be it a profile, a category or an object; without
// a current node the clipboard is left unchanged.
void TFormCCenter::CopyText()
{
    if (QTreeWidgetItem *item = ConnectLst->currentItem())
        m_platform.setClipboardText(item->text(0));
}
