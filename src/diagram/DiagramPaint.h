#pragma once
#include "diagram/DiagramLayout.h"
#include "diagram/SchemaModel.h"
#include <QFont>
#include <QPainterPath>
#include <QSet>

class QPainter;

// Draws diagrams with QPainter (the window, PNG and PDF files share it). Needs a
// QGuiApplication; no widgets.
namespace DiagramPaint {

// The font tables are drawn in, and a style that measures text in it.
QFont font();
DiagramStyle style(bool hideColumns = false);

QPainterPath edgePath(const QList<QPointF> &points);

enum class Mark { None, Selected, Neighbour };
void paintTable(QPainter &painter,
                const DiagramTable &table,
                const QRectF &box,
                const DiagramStyle &style,
                Mark mark = Mark::None);
void paintEdge(QPainter &painter, const QList<QPointF> &points, bool highlighted = false);
// Every edge, then every table; `origin` is drawn at (0, 0).
void paint(QPainter &painter,
           const SchemaModel &model,
           const DiagramGeometry &geometry,
           const DiagramStyle &style,
           QPointF origin);

// Writes the diagram to `path`, in the format its suffix names: .svg, .png, .pdf or .dot.
// FileError for another suffix (naming the ones known) or when the file cannot be written;
// nothing half-written is left.
void exportFile(const QString &path,
                const SchemaModel &model,
                const DiagramGeometry &geometry,
                const DiagramStyle &style);
QStringList exportSuffixes();

} // namespace DiagramPaint
