/*
 * Mirrors the pages of a tab widget in a flat tree and lets the user switch to or close them. Each
 * node stores the page number it had when WindowListUpdate last ran, and activate and
 * closeSelected find the page by that number. The list does not follow changes made to the tabs
 * elsewhere, so WindowListUpdate must be called after them.
 */
#include "frame/WinForm.h"

#include <QAction>
#include <QHeaderView>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TWinForm::TWinForm(QTabWidget *pages, QWidget *parent)
    : QWidget(parent)
    , m_pages(pages)
    , m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("WinForm"));
    setWindowTitle(QStringLiteral("Windows list"));
    m_tree->setObjectName(QStringLiteral("WinTree"));
    m_tree->setRootIsDecorated(false);
    m_tree->header()->hide();
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *closeAction = new QAction(QStringLiteral("Close"), this);
    closeAction->setObjectName(QStringLiteral("CloseWindow"));
    m_tree->addAction(closeAction);
    connect(closeAction, &QAction::triggered, this, &TWinForm::closeSelected);
    connect(
        m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { activate(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TWinForm::WindowListUpdate);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
}

void TWinForm::WindowListUpdate()
{
    m_tree->clear();
    for (int i = 0; i < m_pages->count(); ++i) {
        auto *item = new QTreeWidgetItem(m_tree, {m_pages->tabText(i)});
        item->setIcon(0, m_pages->tabIcon(i));
        item->setData(0, Qt::UserRole, i);
    }
}

void TWinForm::activate(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int page = item->data(0, Qt::UserRole).toInt();
    // The stored number may be older than the last change to the tabs, so it is checked against
    // the present count.
    if (page >= 0 && page < m_pages->count())
        m_pages->setCurrentIndex(page);
}

bool TWinForm::closeSelected()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return false;
    const int page = item->data(0, Qt::UserRole).toInt();
    if (page < 0 || page >= m_pages->count())
        return false;
    // Closing can run code that destroys the window; the QPointer then turns null and the steps
    // below are skipped.
    QPointer<QWidget> window = m_pages->widget(page);
    if (window && !window->close())
        return false; // the window refused to close (for example unsaved work kept)
    if (window) {
        // The page is looked up again because closing may have moved it. removeTab does not delete
        // the window, so that is decided separately below.
        m_pages->removeTab(m_pages->indexOf(window));
        // Single-instance windows (the welcome screen) are hidden, not destroyed.
        if (window->testAttribute(Qt::WA_DeleteOnClose) || window->property("dbeOnDemand").toBool())
            window->deleteLater();
    }
    // Removing a page moves the later ones down, for example page 2 becomes page 1, so the stored
    // numbers must be rebuilt.
    WindowListUpdate();
    return true;
}
