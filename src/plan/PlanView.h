#pragma once
#include "plan/PlanCompare.h"
#include "plan/PlanModel.h"
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class PlanGraph;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;
class QToolBar;
class QAction;

// One plan on the screen: the graph, a tree table of the same nodes, the raw text, and the
// fields of the chosen node. Choosing a node in the graph or the table chooses it in both.
class PlanPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PlanPanel(QWidget *parent = nullptr);
    void setPlan(const QueryPlan *plan, std::vector<PlanDiff::Kind> marks = {});
    void selectNode(int index);
    int selectedNode() const;

    PlanGraph *graph() const { return m_graph; }
    QTreeWidget *table() const { return m_table; }
    QPlainTextEdit *rawText() const { return m_raw; }
    QTreeWidget *details() const { return m_details; }
    QTabWidget *pages() const { return m_pages; }
    QLabel *caption() const { return m_caption; }

signals:
    void nodeChosen(int index);

private:
    void fillTable();
    void showDetails(int index);
    const QueryPlan *m_plan = nullptr;
    std::vector<PlanDiff::Kind> m_marks;
    QLabel *m_caption;
    QTabWidget *m_pages;
    PlanGraph *m_graph;
    QTreeWidget *m_table;
    QPlainTextEdit *m_raw;
    QTreeWidget *m_details;
    bool m_syncing = false;
};

// The "Plan" tab beside an editor's results. It shows the last plan; "Pin plan" keeps it, and
// the next plan of the same statement is shown beside the pinned one with what changed: the
// totals before and after, nodes added, removed and changed.
class TPlanView : public QWidget
{
    Q_OBJECT
public:
    explicit TPlanView(QWidget *parent = nullptr);
    ~TPlanView() override;

    void showPlan(QueryPlan plan);
    const QueryPlan *current() const { return m_current.get(); }
    const QueryPlan *pinned() const { return m_pinned.get(); }
    // Keeps the plan shown now for comparison; "Unpin" lets it go.
    void pin();
    void unpin();
    // The comparison shown now, when a pinned plan and the current one are of one statement.
    const std::optional<PlanDiff> &diff() const { return m_diff; }

    PlanPanel *currentPanel() const { return m_currentPanel; }
    PlanPanel *pinnedPanel() const { return m_pinnedPanel; }
    QListWidget *changes() const { return m_changes; }
    QLabel *totals() const { return m_totals; }
    QAction *pinAction() const { return m_pin; }
    QAction *copyAction() const { return m_copy; }
    // Where "Copy plan" puts the text (the platform's clipboard); set by the owner.
    void setCopyHandler(std::function<void(const QString &)> copy)
    {
        m_copyHandler = std::move(copy);
    }

    // Whether two statements are the same but for blanks and letter case of keywords.
    static bool sameStatement(const QString &a, const QString &b);

private:
    void refresh();
    std::unique_ptr<QueryPlan> m_current;
    std::unique_ptr<QueryPlan> m_pinned;
    std::optional<PlanDiff> m_diff;
    bool m_shownAfterPin = false; // the current plan came after the pinned one
    QToolBar *m_tools;
    QAction *m_pin;
    QAction *m_copy;
    QLabel *m_totals;
    PlanPanel *m_pinnedPanel;
    PlanPanel *m_currentPanel;
    QListWidget *m_changes;
    std::function<void(const QString &)> m_copyHandler;
};
