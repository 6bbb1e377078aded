/*
 * Draws a plan as boxes and edges in a graphics scene and turns left clicks into a selected node.
 * setPlan() stores the plan pointer and the marks, then rebuilds the scene: the layout gives the
 * geometry, edges become a few path items, and each node gets one item that paints itself. Items,
 * layout boxes and plan nodes share one index, on which selection, hit testing and the click
 * signal rely. The items refer into the plan's nodes, so the plan must stay alive and unchanged
 * while it is shown.
 */
#include "plan/PlanGraph.h"
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <cmath>

// One box. It paints itself from the node when it is shown, so that a large plan costs only
// what is on the screen.
class PlanNodeItem : public QGraphicsItem
{
public:
    PlanNodeItem(const PlanNode &node, int index, const QRectF &box, PlanDiff::Kind mark)
        : m_node(node)
        , m_index(index)
        , m_box(box)
        , m_mark(mark)
    {
        setData(0, index);
    }
    // The widest frame is 3 units and centred on the box's edge, so it reaches 1.5 beyond it.
    // Painting outside this rectangle would leave traces when the item is redrawn.
    QRectF boundingRect() const override { return m_box.adjusted(-3, -3, 3, 3); }
    int index() const { return m_index; }
    void setSelectedNode(bool on)
    {
        m_selectedNode = on;
        update();
    }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        const QPalette pal = widget ? widget->palette() : QPalette();
        // Lightness runs from 0 to 255. The fills below are chosen to contrast with the palette's
        // text colour, which is light on a dark base.
        const bool dark = pal.color(QPalette::Base).lightness() < 128;
        QColor fill = pal.color(QPalette::Base);
        switch (m_mark) {
        case PlanDiff::Kind::Added:
            fill = dark ? QColor(0x1f, 0x4d, 0x2a) : QColor(0xd8, 0xf5, 0xdc);
            break;
        case PlanDiff::Kind::Changed:
            fill = dark ? QColor(0x5a, 0x46, 0x10) : QColor(0xfc, 0xec, 0xc0);
            break;
        case PlanDiff::Kind::Removed:
            fill = dark ? QColor(0x40, 0x40, 0x40) : QColor(0xe4, 0xe4, 0xe4);
            break;
        case PlanDiff::Kind::Same:
            break;
        }
        // The heat of the node: its share of the time tints the box's left strip.
        QPen frame(pal.color(QPalette::Mid), 1);
        if (m_node.heaviest)
            frame = QPen(dark ? QColor(0xff, 0x6b, 0x6b) : QColor(0xc6, 0x28, 0x28), 3);
        // Tested after the heaviest mark, so a selected node shows the highlight frame in place of
        // the red one.
        if (m_selectedNode)
            frame = QPen(pal.color(QPalette::Highlight), 3);
        p->setPen(frame);
        p->setBrush(fill);
        p->drawRoundedRect(m_box, 5, 5);
        // The strip grows from the left along the bottom edge: a share of 0.5 in a box 220 wide
        // gives (220 - 4) * 0.5 = 108 units.
        if (m_node.timeShare > 0) {
            QColor heat = dark ? QColor(0xff, 0x8a, 0x65) : QColor(0xe6, 0x51, 0x00);
            p->fillRect(QRectF(m_box.left() + 2,
                               m_box.bottom() - 5,
                               (m_box.width() - 4) * std::min(1.0, m_node.timeShare),
                               3),
                        heat);
        }
        // At this scale a box 74 high covers about 22 pixels, too few for its lines of text, so
        // the font work is skipped.
        if (option->levelOfDetailFromTransform(p->worldTransform()) < 0.3)
            return; // too small to read
        const QColor text = pal.color(QPalette::Text);
        p->setPen(text);
        QFont f = p->font();
        f.setPointSizeF(8.5);
        f.setBold(true);
        f.setStrikeOut(m_mark == PlanDiff::Kind::Removed);
        p->setFont(f);
        const QRectF inner = m_box.adjusted(6, 3, -6, -6);
        const QFontMetricsF fm(f);
        const double line = fm.height();
        p->drawText(QRectF(inner.left(), inner.top(), inner.width(), line),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(m_node.operation, Qt::ElideRight, inner.width()));
        f.setBold(false);
        p->setFont(f);
        const QFontMetricsF fm2(f);
        QString second = m_node.object;
        if (!m_node.index.isEmpty())
            second += (second.isEmpty() ? QString() : QStringLiteral(" \u00b7 ")) + m_node.index;
        p->drawText(QRectF(inner.left(), inner.top() + line, inner.width(), line),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    fm2.elidedText(second, Qt::ElideRight, inner.width()));
        // Each figure appears when the plan has it, as in "est 100  act 5  37%". The share depends
        // on exclusiveMs, because a timeShare of 0 can also mean that no time was reported.
        // Trimming drops the leading blanks when there is no estimate.
        QString rows;
        if (m_node.estimatedRows)
            rows = QStringLiteral("est %1").arg(planNumber(*m_node.estimatedRows));
        if (m_node.actualRows)
            rows += QStringLiteral("  act %1").arg(planNumber(*m_node.actualRows));
        if (m_node.exclusiveMs)
            rows += QStringLiteral("  %1%").arg(qRound(m_node.timeShare * 100));
        p->drawText(QRectF(inner.left(), inner.top() + 2 * line, inner.width(), line),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    fm2.elidedText(rows.trimmed(), Qt::ElideRight, inner.width()));
        if (m_node.misestimate) {
            p->setPen(dark ? QColor(0xff, 0xb3, 0x47) : QColor(0xb2, 0x5e, 0x00));
            p->drawText(QRectF(inner.left(), inner.top() + 3 * line, inner.width(), line),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        QStringLiteral("misestimate x%1").arg(planNumber(*m_node.misestimate)));
        }
    }

private:
    // A reference into the plan's node vector, not a copy: adding nodes to the plan could move
    // them and leave this dangling.
    const PlanNode &m_node;
    int m_index;
    QRectF m_box;
    PlanDiff::Kind m_mark;
    bool m_selectedNode = false;
};

PlanGraph::PlanGraph(QWidget *parent)
    : QGraphicsView(parent)
    , m_scene(new QGraphicsScene(this))
{
    setObjectName(QStringLiteral("PlanGraph"));
    setScene(m_scene);
    setRenderHint(QPainter::Antialiasing);
    // The drag starts in the base class's press handler, so a press that mousePressEvent() keeps
    // for itself does not scroll.
    setDragMode(QGraphicsView::ScrollHandDrag);
    setBackgroundBrush(palette().brush(QPalette::Window));
}

void PlanGraph::setPlan(const QueryPlan *plan, std::vector<PlanDiff::Kind> marks)
{
    m_plan = plan;
    m_marks = std::move(marks);
    // The old index belongs to the previous plan, so it is dropped before the new items exist.
    m_selected = -1;
    rebuild();
}

void PlanGraph::rebuild()
{
    // clear() deletes the items, so the pointers in m_items must go with them. For an empty plan
    // the layout is reset too, or nodeRect() and clicks would still find the old boxes.
    m_scene->clear();
    m_items.clear();
    if (!m_plan || m_plan->empty()) {
        m_layout = PlanLayout();
        return;
    }
    m_layout = PlanLayout::of(*m_plan);
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    // Edges grouped by width: a few path items, however large the plan.
    constexpr int kWidths = 9;
    QPainterPath paths[kWidths];
    for (const PlanLayout::Edge &e : m_layout.edges) {
        // Rounds the width to a whole pixel from 1 to 9 and turns it into an array index: 5.4
        // becomes 5 and goes to paths[4], which is drawn with a pen of w + 1 = 5.
        const int w = std::clamp(int(std::lround(e.width)), 1, kWidths) - 1;
        paths[w].moveTo(e.line.p1());
        paths[w].lineTo(e.line.p2());
    }
    const QColor edge = palette().color(QPalette::Mid);
    for (int w = 0; w < kWidths; ++w) {
        if (paths[w].isEmpty())
            continue;
        auto *item = m_scene->addPath(paths[w], QPen(edge, w + 1, Qt::SolidLine, Qt::FlatCap));
        // Boxes keep the default z value of 0, so the edges lie behind them.
        item->setZValue(-1);
    }
    m_items.reserve(m_plan->nodes.size());
    for (size_t i = 0; i < m_plan->nodes.size(); ++i) {
        // Without marks, or with fewer marks than nodes, the rest count as Same and get the plain
        // fill.
        const PlanDiff::Kind mark = i < m_marks.size() ? m_marks[i] : PlanDiff::Kind::Same;
        auto *item = new PlanNodeItem(m_plan->nodes[i], int(i), m_layout.boxes[i], mark);
        m_scene->addItem(item);
        m_items.push_back(item);
    }
    m_scene->setSceneRect(m_layout.bounds.adjusted(-20, -20, 20, 20));
    // The root is node 0. front() needs at least one box, which the test for an empty plan above
    // ensures.
    centerOn(m_layout.boxes.front().center());
}

// Takes the frame off the old node before setting the new one, so at most one box is highlighted.
// An index out of range clears the selection.
void PlanGraph::selectNode(int index)
{
    if (m_selected >= 0 && m_selected < int(m_items.size()))
        m_items[size_t(m_selected)]->setSelectedNode(false);
    m_selected = index >= 0 && index < int(m_items.size()) ? index : -1;
    if (m_selected >= 0) {
        m_items[size_t(m_selected)]->setSelectedNode(true);
        ensureVisible(m_layout.boxes[size_t(m_selected)], 40, 40);
    }
}

QRectF PlanGraph::nodeRect(int index) const
{
    return index >= 0 && index < int(m_layout.boxes.size()) ? m_layout.boxes[size_t(index)]
                                                            : QRectF();
}

void PlanGraph::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Boxes are tested in scene coordinates, so scrolling and zoom are accounted for. The
        // selection is set before the signal, so a receiver already sees the new selectedNode().
        const QPointF at = mapToScene(event->position().toPoint());
        for (size_t i = 0; i < m_layout.boxes.size(); ++i) {
            if (m_layout.boxes[i].contains(at)) {
                selectNode(int(i));
                emit nodeClicked(int(i));
                return;
            }
        }
    }
    QGraphicsView::mousePressEvent(event);
}

void PlanGraph::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        setBackgroundBrush(palette().brush(QPalette::Window));
        // Edge pens and the background hold fixed colours and must be made again. The new items
        // start unselected and rebuild() centres on the root, so selecting the node again restores
        // its frame and scrolls back to it.
        const int selected = m_selected;
        rebuild();
        selectNode(selected);
    }
    QGraphicsView::changeEvent(event);
}
