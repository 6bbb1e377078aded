#pragma once
#include "diagram/SchemaModel.h"
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <functional>

// How tables are measured and drawn. Units are pixels (one pixel is one Graphviz point); y runs
// downwards.
struct DiagramStyle
{
    // Width of `text` in the diagram's font; the default estimates it from its length.
    std::function<double(const QString &text, bool bold)> textWidth;
    double rowHeight = 18;
    double padding = 6;
    double markWidth = 32; // the column that shows "PK", "FK" or both
    double gap = 12;       // between a column's name and its type
    bool hideColumns = false;

    double measure(const QString &text, bool bold = false) const;
};

// Where the tables and foreign keys of a model are drawn.
struct DiagramGeometry
{
    struct Edge
    {
        int foreignKey = -1;   // index into the model's foreignKeys
        QList<QPointF> points; // a cubic Bézier path: start, then three points per segment
    };
    QHash<QString, QRectF> tables; // by table key
    QList<Edge> edges;
    QRectF bounds() const;
};

// Lays diagrams out with Graphviz's layout library, in this process. Calls are serialized (the
// library keeps global state), so any thread may call; one call runs at a time.
namespace DiagramLayout {

// The layout engines offered: "dot" (hierarchical, the default), "neato", "fdp".
QStringList engines();

// The type shown beside a column: its type, "NOT NULL" added where it applies.
QString typeText(const DiagramColumn &column);
// The size of a table's box; its header row, then one row per column unless columns are hidden.
QSizeF tableSize(const DiagramTable &table, const DiagramStyle &style);
// Where an edge meets a table's box: the left or right side at the row of `column` (the header
// when columns are hidden or the column is unknown).
QPointF anchor(const DiagramTable &table,
               const QRectF &box,
               const QString &column,
               bool right,
               const DiagramStyle &style);

struct Progress
{
    std::function<void(int percent, const QString &stage)> report;
    std::function<bool()> stopped; // asked between stages
};

// Lays out every table and foreign key of `model` with `engine`. AppError when the engine is
// unknown or Graphviz fails (with its message), SchemaReader::ReadStopped-like AppError
// ("Layout was stopped.") when stopped between stages.
DiagramGeometry layout(const SchemaModel &model,
                       const QString &engine,
                       const DiagramStyle &style,
                       const Progress &progress = {});

// Draws each foreign key as a curve between its columns' rows in the boxes as they are now
// (after tables were moved by hand, or placed from a saved diagram). Boxes are resized to the
// style first, keeping their top-left corner.
void routeEdges(const SchemaModel &model, DiagramGeometry &geometry, const DiagramStyle &style);

} // namespace DiagramLayout
