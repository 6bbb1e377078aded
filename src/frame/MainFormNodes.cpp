// The main window's part in commands started from a node of the object tree: which object and
// which profile they act on, and the connections of profiles other than the one the
// connection center is open on.
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "frame/MainForm.h"
#include "support/Errors.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTree.h"
#include "tree/ObjectTreeView.h"
#include <QTreeWidget>

QString TMainForm::treeProfile() const
{
    if (!m_center)
        return QString();
    QTreeWidgetItem *profile = ObjectTreeView::profileNodeOf(m_center->ConnectLst->currentItem());
    return profile ? profile->text(0) : QString();
}

TMainForm::TreeTarget TMainForm::treeTarget(const QString &category) const
{
    QTreeWidgetItem *item = m_center ? m_center->ConnectLst->currentItem() : nullptr;
    // An object node lies below a category node, which lies below its profile's node.
    if (item && item->parent() && item->parent()->parent()
        && ObjectTree::ruleNameFor(item->parent()->text(0)) == category)
        return {treeProfile(), item->text(0)};
    return {connectedProfile(), GetName(category)};
}

DbConnection *TMainForm::profileConnection(const QString &profile)
{
    if (m_center && m_center->Selected.isOpen()
        && (profile.isEmpty() || m_center->openProfile() == profile))
        return &m_center->Selected;
    if (profile.isEmpty())
        return nullptr;
    try {
        const QString wanted = profiles().storedConnectionString(profile);
        if (wanted.isEmpty())
            throw DatabaseError(
                QStringLiteral("Profile \"%1\" has no stored connection string").arg(profile));
        std::shared_ptr<DbConnection> &connection = m_profileConnections[profile];
        if (!connection)
            connection = std::make_shared<DbConnection>();
        if (connection->connectionString() != wanted) {
            connection->close();
            connection->setConnectionString(wanted);
        }
        connection->open();
        return connection.get();
    } catch (const AppError &e) {
        m_profileConnections.remove(profile);
        ShowErrorMsg(e.message(), e.className());
        return nullptr;
    }
}
