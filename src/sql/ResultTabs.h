#pragma once
#include <QObject>
#include <functional>

class QAction;
class QIcon;
class QPoint;
class QTabWidget;
class QWidget;

// The pages of a tab area that the user closes: each tab has a close button, a middle click on
// a tab closes it, and a closed page is destroyed with what it holds. For the result pages of
// an editor it also keeps the pages the user pinned when a new run replaces the others.
class ResultTabs : public QObject
{
    Q_OBJECT
public:
    // `close` is asked to close the page at an index; without it the page is removed and
    // destroyed.
    explicit ResultTabs(QTabWidget *tabs, std::function<void(int index)> close = {});

    QTabWidget *tabs() const { return m_tabs; }
    // Removes the page at `index` and destroys it (its rows are freed).
    void closePage(int index);
    // A pinned page stays when the next run replaces the results.
    void setPinned(QWidget *page, bool on);
    static bool pinned(const QWidget *page);
    // Closes every page that is not pinned, except `keep`.
    void clearUnpinned(const QWidget *keep = nullptr);
    // The tab under `at` (in the tab widget's coordinates), else the current one; -1 for none.
    int tabAt(const QPoint &at) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QIcon pinIcon() const;

    QTabWidget *m_tabs;
    class QTabBar *m_bar = nullptr;
    std::function<void(int)> m_close;
};
