/*
 * Finds a tree node by upper-casing the wanted text and each visited node's first column, testing
 * for containment and stopping at the first hit.
 */
#include "tree/TreeSearch.h"
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

QTreeWidgetItem *findInTree(QTreeWidget &tree, const QString &text)
{
    const QString wanted = text.toUpper();
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        QTreeWidgetItem *item = *it;
        if (!item->text(0).toUpper().contains(wanted))
            continue;
        tree.setCurrentItem(item);
        item->setSelected(true);
        tree.scrollToItem(item);
        return item;
    }
    return nullptr;
}
