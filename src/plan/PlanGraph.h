#pragma once
#include "plan/PlanCompare.h"
#include "plan/PlanLayout.h"
#include "plan/PlanModel.h"
#include <QGraphicsView>
#include <vector>

class QGraphicsScene;
class PlanNodeItem;

// A plan drawn as boxes (one per node: operation, object, estimated and actual rows, the share
// of time it took alone) joined by edges whose width grows with the rows passed up. The
// heaviest nodes have a red frame, misestimates an orange line with the factor; with marks of
// a comparison, added nodes are tinted green, changed ones amber, removed ones grey and struck.
// Colours follow the palette, so light and dark looks both read.
class PlanGraph : public QGraphicsView
{
    Q_OBJECT
public:
    explicit PlanGraph(QWidget *parent = nullptr);

    // Shows `plan` (kept by the caller for as long as it is shown); `marks` per node or empty.
    void setPlan(const QueryPlan *plan, std::vector<PlanDiff::Kind> marks = {});
    const QueryPlan *plan() const { return m_plan; }
    // Selects node `index` (-1: none) and scrolls to it; emits nothing.
    void selectNode(int index);
    int selectedNode() const { return m_selected; }
    // The box of node `index` in scene coordinates (tests and the compare view).
    QRectF nodeRect(int index) const;
    int nodeItemCount() const { return int(m_items.size()); }
    const std::vector<PlanDiff::Kind> &marks() const { return m_marks; }

signals:
    void nodeClicked(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QGraphicsScene *m_scene;
    const QueryPlan *m_plan = nullptr;
    PlanLayout m_layout;
    std::vector<PlanDiff::Kind> m_marks;
    std::vector<PlanNodeItem *> m_items;
    int m_selected = -1;
};
