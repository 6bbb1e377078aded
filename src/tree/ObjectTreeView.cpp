/*
 * Builds and searches the nodes of the object tree widget. The functions that make nodes store an
 * image index and a state mark in two item data roles, which imageIndex and stateIndex read back,
 * so other code can tell what a node is without looking at its text or icon. Nodes are made in
 * lists and inserted together, and from then on the tree or the parent item owns them. The find
 * functions compare whole node texts without regard to case.
 */
#include "tree/ObjectTreeView.h"
#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace ObjectTreeView {

int imageIndex(const QTreeWidgetItem *item)
{
    // An item without this role would read as 0, which is also the element code of procedures. For
    // that reason the functions below that make nodes set both roles, with -1 where there is no
    // code.
    return item ? item->data(0, ImageIndexRole).toInt() : -1;
}

int stateIndex(const QTreeWidgetItem *item)
{
    return item ? item->data(0, StateIndexRole).toInt() : -1;
}

namespace {
QIcon standard(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}
} // namespace

QIcon profileIcon(ProfileKind kind)
{
    switch (kind) {
    case ProfileKind::Oracle:
        return standard(QStyle::SP_DriveNetIcon);
    case ProfileKind::SqlServer:
        return standard(QStyle::SP_ComputerIcon);
    case ProfileKind::Custom:
        return standard(QStyle::SP_FileDialogDetailedView);
    case ProfileKind::Generic:
        break;
    }
    return standard(QStyle::SP_DriveHDIcon);
}

QIcon codeIcon(int, bool category)
{
    // One picture per level: the codes are identifiers, not pictures.
    static QIcon folder;
    // Filled on the first call rather than at program start, because the style is available only
    // once the QApplication exists. Later calls share these two icons, even after a change of
    // style.
    static QIcon file;
    if (folder.isNull()) {
        folder = standard(QStyle::SP_DirIcon);
        file = standard(QStyle::SP_FileIcon);
    }
    return category ? folder : file;
}

QTreeWidgetItem *makeProfileNode(const ProfileEntry &entry)
{
    auto *item = new QTreeWidgetItem(QStringList{entry.name});
    item->setIcon(0, profileIcon(entry.kind));
    item->setData(0, ImageIndexRole, int(entry.kind));
    item->setData(0, StateIndexRole, -1);
    return item;
}

void fillProfiles(QTreeWidget *tree, const QList<ProfileEntry> &profiles)
{
    tree->setUpdatesEnabled(false);
    // Deletes the existing items, so pointers to nodes taken before this call are no longer valid.
    tree->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(profiles.size());
    for (const ProfileEntry &p : profiles)
        items << makeProfileNode(p);
    tree->addTopLevelItems(items);
    tree->setUpdatesEnabled(true);
}

QTreeWidgetItem *addCategoryNode(QTreeWidgetItem *parent, const QString &text, int categoryCode)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setIcon(0, codeIcon(categoryCode, true));
    item->setData(0, ImageIndexRole, categoryCode);
    item->setData(0, StateIndexRole, categoryCode);
    parent->addChild(item);
    return item;
}

// Keeps the order of `texts`: below a category that was empty before, child i belongs to texts[i],
// which lets a caller match the nodes with CategoryFill::columns.
void addObjectNodes(QTreeWidgetItem *category,
                    const QStringList &texts,
                    int elementCode,
                    int categoryCode)
{
    if (texts.isEmpty())
        return;
    const QIcon icon = codeIcon(elementCode, false);
    QList<QTreeWidgetItem *> items;
    items.reserve(texts.size());
    for (const QString &t : texts) {
        auto *item = new QTreeWidgetItem(QStringList{t});
        item->setIcon(0, icon);
        item->setData(0, ImageIndexRole, elementCode);
        item->setData(0, StateIndexRole, categoryCode);
        items << item;
    }
    category->addChildren(items);
}

void addColumnNodes(QTreeWidgetItem *object, const QStringList &columns)
{
    if (columns.isEmpty())
        return;
    // Neither the folder nor a column is an object: no element or category code, so no
    // statement template and no object menu.
    const auto node = [](const QString &text) {
        auto *item = new QTreeWidgetItem(QStringList{text});
        item->setToolTip(0, text);
        item->setData(0, ImageIndexRole, -1);
        item->setData(0, StateIndexRole, -1);
        return item;
    };
    QTreeWidgetItem *folder = node(QStringLiteral("Columns"));
    QList<QTreeWidgetItem *> items;
    items.reserve(columns.size());
    for (const QString &c : columns)
        items << node(c);
    // The folder is filled before it is attached, so the tree takes in the whole branch with one
    // insertion.
    folder->addChildren(items);
    object->addChild(folder);
}

void clearChildren(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Detaches the children first and then deletes them, each with its own subtree. Pointers to
    // nodes below `item` must not be used afterwards.
    const QList<QTreeWidgetItem *> children = item->takeChildren();
    qDeleteAll(children);
}

namespace {
// Depth first, testing a node before its children, so a profile node wins over an object of the
// same name below it.
QTreeWidgetItem *findBelow(QTreeWidgetItem *item, const QString &text)
{
    if (item->text(0).compare(text, Qt::CaseInsensitive) == 0)
        return item;
    for (int i = 0, n = item->childCount(); i < n; ++i)
        if (QTreeWidgetItem *hit = findBelow(item->child(i), text))
            return hit;
    return nullptr;
}
} // namespace

// The search covers all levels and compares the full text, so a category shown as "Tables (12)"
// isn't found by "Tables".
QTreeWidgetItem *findByText(const QTreeWidget *tree, const QString &text)
{
    for (int i = 0, n = tree->topLevelItemCount(); i < n; ++i)
        if (QTreeWidgetItem *hit = findBelow(tree->topLevelItem(i), text))
            return hit;
    return nullptr;
}

QTreeWidgetItem *findProfileNode(const QTreeWidget *tree, const QString &name)
{
    // Only the top level is looked at, so an object that shares the profile's name can't be
    // returned.
    for (int i = 0, n = tree->topLevelItemCount(); i < n; ++i)
        if (tree->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0)
            return tree->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem *profileNodeOf(QTreeWidgetItem *item)
{
    while (item && item->parent())
        item = item->parent();
    return item;
}

} // namespace ObjectTreeView
