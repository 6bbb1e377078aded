#pragma once
#include <QWidget>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The windows list: one node per page of the main tab area, in page order, with the page's
// caption and icon. Clicking a node activates its page; double-clicking rebuilds the list;
// "Close" closes the window on the selected page and removes the page.
class TWinForm : public QWidget
{
    Q_OBJECT
public:
    explicit TWinForm(QTabWidget *pages, QWidget *parent = nullptr);
    void WindowListUpdate();
    QTreeWidget *tree() const { return m_tree; }
    // Closes the window on the selected node's page; false when nothing is selected.
    bool closeSelected();

private:
    void activate(QTreeWidgetItem *item);
    QTabWidget *m_pages;
    QTreeWidget *m_tree;
};
