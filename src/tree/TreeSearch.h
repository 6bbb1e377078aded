#pragma once
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// The tree search of the search box and of "Find in object's tree": walks every node of
// `tree` in tree order (each node before its children, children in order, collapsed ones
// included) from the first, and makes current and selects the first node whose text (column
// 0) contains `text` without regard to letter case, scrolling it into view. An empty text
// matches the first node. Answers the node, or nullptr when none matches (the selection then
// stays as it was). Every search starts again at the first node.
QTreeWidgetItem *findInTree(QTreeWidget &tree, const QString &text);
