/*
 * Shows a laid-out diagram as movable table items over edge paths, and keeps its own geometry in
 * step with them. Moving an item reaches tableMoved() through itemChange(), which updates the
 * stored box and reroutes the edges at that table; a change of selection runs markSelection(),
 * which recolours edges and neighbouring tables. m_edges and m_geometry.edges run in parallel, so
 * one index serves both, while foreignKey inside an edge indexes the model. The view below only
 * zooms, pans and fits.
 */
#include "diagram/DiagramScene.h"
#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

DiagramTableItem::DiagramTableItem(DiagramScene &scene, qsizetype table, QSizeF size)
    : m_scene(scene)
    , m_table(table)
    , m_size(size)
{
    // Without ItemSendsGeometryChanges Qt would not report moves to itemChange(), and the edges
    // would stay behind.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    // Above the edge paths, which keep the default value 0.
    setZValue(1);
}

// Two pixels wider than the box on each side, since the 2.5 pixel border of a marked table reaches
// 1.25 pixels outside it. A 100 by 50 box gives 104 by 54.
QRectF DiagramTableItem::boundingRect() const
{
    return QRectF(QPointF(-2, -2), m_size + QSizeF(4, 4));
}

void DiagramTableItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Selection outranks the stored mark, so markSelection() never has to store Selected.
    DiagramPaint::paintTable(*painter,
                             m_scene.model().tables[m_table],
                             QRectF(QPointF(0, 0), m_size),
                             m_scene.style(),
                             isSelected() ? DiagramPaint::Mark::Selected : m_mark);
}

void DiagramTableItem::setMark(DiagramPaint::Mark mark)
{
    if (mark != m_mark) {
        m_mark = mark;
        update();
    }
}

QVariant DiagramTableItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // This change is sent after the move, so tableMoved() can read the new place from pos().
    if (change == ItemPositionHasChanged)
        m_scene.tableMoved(this);
    return QGraphicsItem::itemChange(change, value);
}

DiagramScene::DiagramScene(QObject *parent)
    : QGraphicsScene(parent)
{
    connect(this, &QGraphicsScene::selectionChanged, this, &DiagramScene::markSelection);
}

DiagramScene::~DiagramScene()
{
    // The items go in the base class's destructor, which announces the selection's end.
    disconnect(this, &QGraphicsScene::selectionChanged, this, &DiagramScene::markSelection);
}

void DiagramScene::show(const SchemaModel &model,
                        const DiagramGeometry &geometry,
                        const DiagramStyle &style)
{
    // Deselecting runs markSelection(), which uses the old items and model, so it comes before
    // they go. clear() then deletes the items, and the containers must drop their pointers before
    // anything looks them up.
    clearSelection();
    clear();
    m_tables.clear();
    m_edges.clear();
    m_highlighted.clear();
    m_model = model;
    m_geometry = geometry;
    m_style = style;
    for (const DiagramGeometry::Edge &e : std::as_const(m_geometry.edges)) {
        auto *path = addPath(DiagramPaint::edgePath(e.points), QPen(QColor(0x4a, 0x5a, 0x70), 1.2));
        path->setData(0, e.foreignKey);
        // Appended in the order of m_geometry.edges; the shared index depends on it.
        m_edges << path;
    }
    for (qsizetype i = 0; i < m_model.tables.size(); ++i) {
        const QString key = m_model.tables[i].key();
        // A table without a box gets no item, just as DiagramPaint::paint() leaves it out.
        if (!m_geometry.tables.contains(key))
            continue;
        const QRectF box = m_geometry.tables.value(key);
        auto *item = new DiagramTableItem(*this, i, box.size());
        m_tables.insert(key, item); // before the position is set: moving reroutes by key
        addItem(item);
        // This can already reroute edges to tables that have no item yet; that works because
        // reroute() takes boxes from m_geometry, not from items.
        item->setPos(box.topLeft());
    }
    setSceneRect(itemsBoundingRect().adjusted(-200, -200, 200, 200));
}

// Returns a copy with each box moved to where its item stands; sizes and edge points stay as
// stored.
DiagramGeometry DiagramScene::geometry() const
{
    DiagramGeometry g = m_geometry;
    for (auto it = m_tables.cbegin(); it != m_tables.cend(); ++it)
        g.tables[it.key()].moveTopLeft(it.value()->pos());
    return g;
}

// Tries the key as given, then the table the model finds for it, under that table's own key. Null
// when neither has an item.
DiagramTableItem *DiagramScene::tableItem(const QString &key) const
{
    if (DiagramTableItem *item = m_tables.value(key))
        return item;
    const DiagramTable *t = m_model.table(key);
    return t ? m_tables.value(t->key()) : nullptr;
}

bool DiagramScene::edgeHighlighted(int foreignKey) const
{
    return m_highlighted.contains(foreignKey);
}

void DiagramScene::tableMoved(DiagramTableItem *item)
{
    const QString key = m_model.tables[item->table()].key();
    if (!m_tables.contains(key))
        return;
    m_geometry.tables[key].moveTopLeft(item->pos());
    // Holds positions in the edge list, not foreign key indexes. A table that refers to itself
    // adds its edge once.
    QSet<int> touched;
    for (qsizetype i = 0; i < m_geometry.edges.size(); ++i) {
        const DiagramForeignKey &fk = m_model.foreignKeys[m_geometry.edges[i].foreignKey];
        if (fk.fromTable == key || fk.toTable == key)
            touched.insert(int(i));
    }
    reroute(touched);
}

// Routes the given edges in a small model of their own and copies the curves back. The set is
// walked twice, unchanged, so both loops see the same order: if edge 4 comes first, its key is
// keys[0] and it takes g.edges[0]. This relies on routeEdges() giving one edge per foreign key, in
// order.
void DiagramScene::reroute(const QSet<int> &edges)
{
    if (edges.isEmpty())
        return;
    // Route the moved table's relations anew as curves between their rows.
    QList<DiagramForeignKey> keys;
    QSet<QString> tables;
    for (int i : edges) {
        keys << m_model.foreignKeys[m_geometry.edges[i].foreignKey];
        tables << keys.last().fromTable << keys.last().toTable;
    }
    SchemaModel only = m_model.subset(tables);
    // Replaces whatever keys the subset holds, so that their number and order match `edges`.
    only.foreignKeys = keys;
    DiagramGeometry g;
    for (const QString &t : std::as_const(tables))
        g.tables.insert(t, m_geometry.tables.value(t));
    DiagramLayout::routeEdges(only, g, m_style);
    int n = 0;
    for (int i : edges) {
        m_geometry.edges[i].points = g.edges[n++].points;
        m_edges[i]->setPath(DiagramPaint::edgePath(m_geometry.edges[i].points));
    }
}

// Highlights the edges at selected tables and marks the tables at their other ends. With A
// selected and keys from A to B and from B to C, the first edge is highlighted and B is marked,
// while C stays plain.
void DiagramScene::markSelection()
{
    const QList<QGraphicsItem *> chosen = selectedItems();
    QSet<QString> selected;
    for (QGraphicsItem *i : chosen) {
        if (auto *t = dynamic_cast<DiagramTableItem *>(i))
            selected.insert(m_model.tables[t->table()].key());
    }
    QSet<QString> neighbours;
    m_highlighted.clear();
    for (qsizetype i = 0; i < m_geometry.edges.size(); ++i) {
        const DiagramForeignKey &fk = m_model.foreignKeys[m_geometry.edges[i].foreignKey];
        const bool touches = selected.contains(fk.fromTable) || selected.contains(fk.toTable);
        if (touches) {
            // Stores the model's foreign key index, which is what edgeHighlighted() is asked for.
            m_highlighted.insert(m_geometry.edges[i].foreignKey);
            neighbours << fk.fromTable << fk.toTable;
        }
        m_edges[i]->setPen(touches ? QPen(QColor(0x20, 0x80, 0xd0), 2.0)
                                   : QPen(QColor(0x4a, 0x5a, 0x70), 1.2));
    }
    for (auto it = m_tables.cbegin(); it != m_tables.cend(); ++it) {
        // A selected table is among the neighbours too, as one end of its own edges, and is
        // excluded here.
        it.value()->setMark(neighbours.contains(it.key()) && !selected.contains(it.key())
                                ? DiagramPaint::Mark::Neighbour
                                : DiagramPaint::Mark::None);
    }
}

void DiagramScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // Items come topmost first, so where tables overlap the visible one is activated; edges fail
    // the cast and are passed over.
    for (QGraphicsItem *i : items(event->scenePos())) {
        if (auto *t = dynamic_cast<DiagramTableItem *>(i)) {
            emit tableActivated(m_model.tables[t->table()].key());
            return;
        }
    }
    QGraphicsScene::mouseDoubleClickEvent(event);
}

DiagramView::DiagramView(QWidget *parent)
    : QGraphicsView(parent)
{
    setDragMode(ScrollHandDrag);
    setRenderHint(QPainter::Antialiasing);
    // Keeps the diagram point under the mouse in place while zooming.
    setTransformationAnchor(AnchorUnderMouse);
    setFocusPolicy(Qt::StrongFocus);
}

void DiagramView::zoomBy(double factor)
{
    const double next = zoom() * factor;
    // A step that would leave the range is dropped, not clamped: at 7.5 a factor of 1.15 would
    // give 8.625, so the zoom stays 7.5.
    if (next < 0.02 || next > 8)
        return;
    scale(factor, factor);
}

void DiagramView::fit()
{
    // Fits the items where they are now, with a margin of 20, rather than the scene rectangle with
    // its 200. An empty view is left alone.
    if (scene() && !scene()->items().isEmpty())
        fitInView(scene()->itemsBoundingRect().adjusted(-20, -20, 20, 20), Qt::KeepAspectRatio);
}

void DiagramView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // Purely horizontal scrolling has no vertical delta and keeps its usual effect.
    if (delta == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // One step per event, whatever the size of the delta; a step up and a step down cancel out.
    zoomBy(delta > 0 ? 1.15 : 1 / 1.15);
    event->accept();
}

void DiagramView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus shares this key, so zooming in works without Shift.
    case Qt::Key_Equal:
        zoomBy(1.25);
        return;
    case Qt::Key_Minus:
        zoomBy(1 / 1.25);
        return;
    case Qt::Key_0:
        fit();
        return;
    default:
        QGraphicsView::keyPressEvent(event);
    }
}
