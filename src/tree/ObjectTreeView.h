#pragma once
#include "connections/ProfileStore.h"
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// The nodes of the object tree (ConnectLst): profile nodes at the top level, category nodes
// below the opened profile, object nodes below the categories. Each node keeps the code of its
// icon (ImageIndexRole) and its state mark (StateIndexRole): a category node holds its category
// code in both, an object node its element code and its category's code. Profile nodes hold
// -1 as state mark and their ProfileKind as image index.
namespace ObjectTreeView {
enum Role { ImageIndexRole = Qt::UserRole + 1, StateIndexRole };

int imageIndex(const QTreeWidgetItem *item);
int stateIndex(const QTreeWidgetItem *item);

QIcon profileIcon(ProfileKind kind);
// The icon shown for a category or element code.
QIcon codeIcon(int code, bool category);

// A top-level node for a stored profile (not yet in a tree).
QTreeWidgetItem *makeProfileNode(const ProfileEntry &entry);
// Fills the tree with one node per profile, replacing everything in it.
void fillProfiles(QTreeWidget *tree, const QList<ProfileEntry> &profiles);

// Appends a category node below `parent`.
QTreeWidgetItem *addCategoryNode(QTreeWidgetItem *parent, const QString &text, int categoryCode);
// Appends one object node per text below `category`, in one insertion.
void addObjectNodes(QTreeWidgetItem *category,
                    const QStringList &texts,
                    int elementCode,
                    int categoryCode);
// Appends a "Columns" node holding one node per column text below an object node (nothing
// when there are none).
void addColumnNodes(QTreeWidgetItem *object, const QStringList &columns);

// Deletes every node below `item`.
void clearChildren(QTreeWidgetItem *item);
// The first node, in tree order, whose text equals `text` without regard to case; nullptr.
QTreeWidgetItem *findByText(const QTreeWidget *tree, const QString &text);
// The top-level node with that text (without regard to case); nullptr.
QTreeWidgetItem *findProfileNode(const QTreeWidget *tree, const QString &name);
// The top-level node above `item` (`item` itself at the top level); nullptr for nullptr.
QTreeWidgetItem *profileNodeOf(QTreeWidgetItem *item);
} // namespace ObjectTreeView
