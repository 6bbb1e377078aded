// Reading parts of the object tree again: the "Refresh" command of every node and the refresh
// of the categories a statement changed.
#include "sql/CompletionElements.h"
#include "support/Cfg.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTreeView.h"
#include "tree/TreeConfForm.h"
#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

namespace {
// A node's name within its parent: the category code for category nodes (their text carries
// the count, which changes), the text for the others.
QString nodeKey(const QTreeWidgetItem *item)
{
    // An item with a parent but no grandparent is a category. With code 3 its key is "#3" whatever
    // count its text shows, so it is found again after objects were added or dropped.
    if (item->parent() && !item->parent()->parent())
        return QLatin1Char('#') + QString::number(ObjectTreeView::imageIndex(item));
    return item->text(0);
}

// Joins the keys from the top-level node down with the character 0x1F. nearest() splits on the
// same character and refreshCategory() uses it in a prefix test, so all three must agree.
QString pathOf(const QTreeWidgetItem *item)
{
    QStringList parts;
    for (; item; item = item->parent())
        parts.prepend(nodeKey(item));
    return parts.join(QChar(0x1f));
}

// The nodes open below `item` (itself included), by path.
void collectOpen(const QTreeWidgetItem *item, QSet<QString> &open)
{
    if (item->isExpanded())
        open.insert(pathOf(item));
    // Nodes without children are passed over, as there is nothing to open in them.
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->childCount() > 0)
            collectOpen(item->child(i), open);
}

// Works on paths, so it also fits newly made nodes; paths that no longer exist are simply not met.
void reopen(QTreeWidgetItem *item, const QSet<QString> &open)
{
    if (open.contains(pathOf(item)))
        item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->childCount() > 0)
            reopen(item->child(i), open);
}

// The node at `path` below `root`, or the nearest of its ancestors that still exists.
QTreeWidgetItem *nearest(QTreeWidgetItem *root, const QString &path)
{
    const QStringList parts = path.split(QChar(0x1f));
    QTreeWidgetItem *at = root;
    // Part 0 is the key of `root` itself, so the search starts at part 1. For profile, "#3", "T1"
    // it returns the node T1, or the category "#3" if T1 has gone, or the profile if the category
    // is missing too.
    for (qsizetype p = 1; p < parts.size(); ++p) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < at->childCount() && !next; ++i)
            if (nodeKey(at->child(i)) == parts.at(p))
                next = at->child(i);
        if (!next)
            break;
        at = next;
    }
    return at;
}

QTreeWidgetItem *categoryNode(QTreeWidgetItem *profile, int categoryCode)
{
    // Both the image and the state index must equal the code. A null profile gives null.
    for (int i = 0; profile && i < profile->childCount(); ++i)
        if (ObjectTreeView::imageIndex(profile->child(i)) == categoryCode
            && ObjectTreeView::stateIndex(profile->child(i)) == categoryCode)
            return profile->child(i);
    return nullptr;
}
} // namespace

QAction *TFormCCenter::makeRefreshCommands()
{
    QAction *refresh
        = makeCommand(QStringLiteral("RefreshNode"),
                      QStringLiteral("Refresh"),
                      QKeySequence(Qt::Key_F5),
                      &TFormCCenter::RefreshNode,
                      QStringLiteral("Read the selected node from the database again"));
    return refresh;
}

void TFormCCenter::RefreshNode()
{
    refreshNode(ConnectLst->currentItem());
}

void TFormCCenter::refreshNode(QTreeWidgetItem *item)
{
    QTreeWidgetItem *profile = ObjectTreeView::profileNodeOf(item);
    if (!profile)
        return;
    // Only the open profile can be read again; for another one the user gets a status text and the
    // tree stays as it is.
    if (openProfile().isEmpty()
        || profile->text(0).compare(openProfile(), Qt::CaseInsensitive) != 0) {
        if (m_host.SetStatus)
            m_host.SetStatus(QStringLiteral("%1 is not connected").arg(profile->text(0)));
        return;
    }
    // An object node or one below it reads its category again.
    QTreeWidgetItem *category = item;
    // Climbs until the parent is the profile: from a column through its table to the category.
    // Starting at the profile itself, the loop does not move.
    while (category && category->parent() && category->parent() != profile)
        category = category->parent();
    if (category == profile) {
        refreshProfile(profile);
        return;
    }
    for (const TreeCategorySpec &spec : ObjectTree::buildOrder()) {
        if (spec.categoryCode == ObjectTreeView::imageIndex(category)) {
            refreshCategory(profile, spec);
            return;
        }
    }
}

// Unlike the command, this gives up silently when the profile is not the open one or has no nodes
// yet.
void TFormCCenter::refreshKinds(const QString &profileName, const QList<ElementKind> &kinds)
{
    if (kinds.isEmpty() || openProfile().isEmpty()
        || profileName.compare(openProfile(), Qt::CaseInsensitive) != 0)
        return;
    QTreeWidgetItem *profile = ObjectTreeView::findProfileNode(ConnectLst, profileName);
    if (!profile || profile->childCount() == 0)
        return;
    // Going through the build order rather than `kinds` means that a kind listed twice is not read
    // twice. A category without a node in the tree is not added here.
    for (const TreeCategorySpec &spec : ObjectTree::buildOrder()) {
        if (kinds.contains(spec.kind) && categoryNode(profile, spec.categoryCode))
            refreshCategory(profile, spec);
    }
}

void TFormCCenter::refreshProfile(QTreeWidgetItem *profile)
{
    QSet<QString> open;
    collectOpen(profile, open);
    // The position is kept as a path because a pointer could refer to a node that the rebuild has
    // removed.
    const QString current
        = ConnectLst->currentItem() ? pathOf(ConnectLst->currentItem()) : QString();
    const int scroll = ConnectLst->verticalScrollBar()->value();
    // The columns of the table window opened last are no object of the tree: they stay.
    QList<CompletionElements::Element> fields;
    // Copied before AutoOpen() and added again after it, so that they outlast the rebuild of the
    // completion list.
    for (int i = 0; i < m_completion.count(); ++i)
        if (m_completion.at(i).elementCode == CompletionElements::FieldElementCode)
            fields << m_completion.at(i);
    {
        // Keeps the tree's own signals from reaching listeners during the rebuild. The block ends
        // before the final setCurrentItem(), which is therefore announced.
        const QSignalBlocker quiet(ConnectLst);
        ConnectLst->setCurrentItem(profile);
        AutoOpen();
        reopen(profile, open);
    }
    for (const CompletionElements::Element &f : fields)
        m_completion.add(f.name, f.elementCode, f.detail);
    ConnectLst->setCurrentItem(current.isEmpty() ? profile : nearest(profile, current));
    // Comes last, since changing the current item can scroll the tree.
    ConnectLst->verticalScrollBar()->setValue(scroll);
}

void TFormCCenter::refreshCategory(QTreeWidgetItem *profile, const TreeCategorySpec &spec)
{
    // A category that the filter does not list or has unchecked is not read, and a node it already
    // has stays unchanged.
    const int row = m_treeConf.FindIndex(spec.caption);
    if (row < 0 || !m_treeConf.row(row).open)
        return;
    QTreeWidgetItem *old = categoryNode(profile, spec.categoryCode);
    QSet<QString> open;
    int at = profile->childCount();
    if (old) {
        collectOpen(old, open);
        at = profile->indexOfChild(old);
    }
    QTreeWidgetItem *currentItem = ConnectLst->currentItem();
    const QString current = currentItem ? pathOf(currentItem) : QString();
    // Worked out while the old node still exists. The separator after the path matters: without it
    // a node under "#12" would count as being inside "#1".
    const bool currentInside
        = currentItem && old
          && (currentItem == old || pathOf(currentItem).startsWith(pathOf(old) + QChar(0x1f)));
    const int scroll = ConnectLst->verticalScrollBar()->value();
    // The flags come from the settings, not from the filter's check boxes, and exist only for
    // tables and procedures.
    const bool direct
        = spec.kind == ElementKind::Table ? m_cfg.GetBool(QStringLiteral("TableDirect"), false)
          : spec.kind == ElementKind::Procedure ? m_cfg.GetBool(QStringLiteral("ProcDirect"), false)
                                                : false;
    // Reset so that the test before the status text is about this read alone.
    Error = 0;
    m_firstError.clear();
    {
        const QSignalBlocker quiet(ConnectLst);
        ConnectLst->setUpdatesEnabled(false);
        // Moves the current item off the node about to be deleted; the right place is restored by
        // path at the end.
        if (currentInside)
            ConnectLst->setCurrentItem(profile);
        // Deleting an item also detaches it from its parent and deletes its children; null is
        // allowed. It must go before the new node is made, or categoryNode() could find the old
        // one below.
        delete old;
        // The old names leave the completion list too, so that reading the category again does not
        // double them.
        m_completion.removeCode(spec.elementCode);
        try {
            GenerateTreeEx(profile,
                           m_treeConf.selectedSchemaFile(),
                           spec.caption,
                           spec.categoryCode,
                           spec.elementCode,
                           direct);
        } catch (const std::exception &) {
            // Unchecks the category after a failed read, so later calls return at the test at the
            // top until it is checked again.
            m_treeConf.setRowOpen(row, false);
        }
        // The new node was appended: back to where the old one stood.
        if (QTreeWidgetItem *made = categoryNode(profile, spec.categoryCode);
            made && profile->indexOfChild(made) != at) {
            // If the old node was at 1 of 4, the new one is appended at 3 and moved back to 1.
            // Nodes are reopened only after the move, because taking an item out of the tree loses
            // its expanded state.
            profile->takeChild(profile->indexOfChild(made));
            profile->insertChild(std::min(at, profile->childCount()), made);
            reopen(made, open);
        } else if (made) {
            reopen(made, open);
        }
        ConnectLst->setUpdatesEnabled(true);
    }
    // Done after the signal block has ended, so listeners hear of it. If the object was dropped,
    // its nearest remaining ancestor becomes current.
    if (currentInside)
        ConnectLst->setCurrentItem(nearest(profile, current));
    ConnectLst->verticalScrollBar()->setValue(scroll);
    if (m_host.SetStatus && Error == 0)
        m_host.SetStatus(QStringLiteral("%1 read again").arg(spec.caption));
}
