#pragma once
#include "diagram/DiagramLayout.h"
#include "diagram/DiagramPaint.h"
#include "diagram/SchemaModel.h"
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>

class DiagramScene;

// A table's box; the user may move it, its relations follow.
class DiagramTableItem : public QGraphicsItem
{
public:
    DiagramTableItem(DiagramScene &scene, qsizetype table, QSizeF size);
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    qsizetype table() const { return m_table; }
    void setMark(DiagramPaint::Mark mark);
    DiagramPaint::Mark mark() const { return m_mark; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    DiagramScene &m_scene;
    qsizetype m_table;
    QSizeF m_size;
    DiagramPaint::Mark m_mark = DiagramPaint::Mark::None;
};

// The tables and relations of a laid-out model. Selecting a table marks its neighbours.
class DiagramScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit DiagramScene(QObject *parent = nullptr);
    ~DiagramScene() override;

    void show(const SchemaModel &model, const DiagramGeometry &geometry, const DiagramStyle &style);
    const SchemaModel &model() const { return m_model; }
    const DiagramStyle &style() const { return m_style; }
    // The boxes where they stand now, and the relations routed between them.
    DiagramGeometry geometry() const;
    DiagramTableItem *tableItem(const QString &key) const;
    QList<QGraphicsPathItem *> edgeItems() const { return m_edges; }
    // Whether a relation is drawn highlighted (it touches the selected table).
    bool edgeHighlighted(int foreignKey) const;

    void tableMoved(DiagramTableItem *item);

signals:
    void tableActivated(const QString &key);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void markSelection();
    void reroute(const QSet<int> &foreignKeys);

    SchemaModel m_model;
    DiagramGeometry m_geometry;
    DiagramStyle m_style;
    QHash<QString, DiagramTableItem *> m_tables;
    QList<QGraphicsPathItem *> m_edges; // by index into m_geometry.edges
    QSet<int> m_highlighted;
};

// Pans by dragging the background, zooms with the wheel (Ctrl not needed) and with +, - and 0
// (fit).
class DiagramView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit DiagramView(QWidget *parent = nullptr);
    void zoomBy(double factor);
    void fit();
    double zoom() const { return transform().m11(); }

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
