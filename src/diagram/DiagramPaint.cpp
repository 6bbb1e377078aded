/*
 * Turns a schema model and its geometry into pictures, with the same table and edge routines for
 * any QPainter, whether it paints a window, an image or a PDF page. style() measures text in the
 * font that paintTable() draws with, so a box sized by that style has room for its contents.
 * exportFile() picks a format by suffix, builds the complete file in memory and then hands the
 * bytes to writeFileAtomically(), so an error while drawing or encoding leaves the target path
 * untouched.
 */
#include "diagram/DiagramPaint.h"
#include "diagram/DiagramText.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtMath>

namespace {
constexpr double kMargin = 20;
constexpr double kMaxImageSide = 16000; // pixels; larger diagrams are scaled down to fit
} // namespace

// The size is set in pixels, not points, so text takes the same number of diagram units whatever
// the resolution of the device. Changing the font here changes measuring and drawing together.
QFont DiagramPaint::font()
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(12);
    return f;
}

DiagramStyle DiagramPaint::style(bool hideColumns)
{
    DiagramStyle s;
    s.hideColumns = hideColumns;
    const QFont normal = font();
    QFont bold = normal;
    bold.setBold(true);
    const QFontMetricsF plain(normal);
    const QFontMetricsF heavy(bold);
    // The metrics are captured by value because the lambda outlives this call. The 2 extra pixels
    // leave some slack beyond the measured advance.
    s.textWidth = [plain, heavy](const QString &text, bool isBold) {
        return (isBold ? heavy : plain).horizontalAdvance(text) + 2;
    };
    // Rows never get lower than 18 pixels and are rounded up to whole ones: a font height of 15.2
    // gives 19.2, so 20.
    s.rowHeight = std::max(18.0, std::ceil(plain.height() + 4));
    QFont small = normal;
    small.setPixelSize(9);
    // Measured at 9 pixels because paintTable() draws the marks at that size; the two must change
    // together.
    s.markWidth = QFontMetricsF(small).horizontalAdvance(QStringLiteral("PK FK")) + 6;
    return s;
}

QPainterPath DiagramPaint::edgePath(const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    // Each step takes two control points and an end point, and the previous end is the next start.
    // With 7 points the loop runs for i = 1 and 4, giving two segments; points left over from an
    // incomplete group are ignored.
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    return path;
}

void DiagramPaint::paintTable(
    QPainter &p, const DiagramTable &table, const QRectF &box, const DiagramStyle &style, Mark mark)
{
    p.save();
    const QColor border = mark == Mark::Selected    ? QColor(0xd0, 0x60, 0x00)
                          : mark == Mark::Neighbour ? QColor(0x20, 0x80, 0xd0)
                                                    : QColor(0x33, 0x41, 0x4f);
    p.setPen(QPen(border, mark == Mark::None ? 1 : 2.5));
    p.setBrush(QColor(0xfd, 0xfd, 0xf8));
    p.drawRect(box);
    // The header is 2 pixels higher than a row, and the column rows below start after the same 2
    // pixels. With a row height of 18 the header covers 0 to 20, column 0 starts at 20 and column
    // 1 at 38.
    const QRectF header(box.left(), box.top(), box.width(), style.rowHeight + 2);
    p.setBrush(table.isView ? QColor(0xd8, 0xe8, 0xd0) : QColor(0xcf, 0xdc, 0xec));
    p.drawRect(header);
    QFont f = font();
    f.setBold(true);
    f.setItalic(table.isView);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(header.adjusted(style.padding, 0, -style.padding, 0),
               Qt::AlignVCenter | Qt::AlignLeft,
               table.key());
    if (!style.hideColumns) {
        for (qsizetype i = 0; i < table.columns.size(); ++i) {
            const DiagramColumn &c = table.columns[i];
            // Marks, name and type share this rectangle and are not clipped, so they stay apart
            // only when the box is as wide as the style's measurements ask for.
            const QRectF row(box.left() + style.padding,
                             box.top() + 2 + style.rowHeight * (i + 1),
                             box.width() - 2 * style.padding,
                             style.rowHeight);
            QFont small = font();
            small.setPixelSize(9);
            p.setFont(small);
            p.setPen(QColor(0x8a, 0x5a, 0x00));
            p.drawText(row, Qt::AlignVCenter | Qt::AlignLeft, DiagramText::marks(c));
            QFont name = font();
            name.setBold(c.primaryKey);
            p.setFont(name);
            p.setPen(Qt::black);
            p.drawText(
                row.adjusted(style.markWidth, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, c.name);
            p.setFont(font());
            p.setPen(QColor(0x55, 0x55, 0x55));
            p.drawText(row, Qt::AlignVCenter | Qt::AlignRight, DiagramLayout::typeText(c));
        }
    }
    p.restore();
}

void DiagramPaint::paintEdge(QPainter &p, const QList<QPointF> &points, bool highlighted)
{
    // The arrow needs the point before the last one, so a shorter list draws nothing.
    if (points.size() < 2)
        return;
    p.save();
    const QColor colour = highlighted ? QColor(0x20, 0x80, 0xd0) : QColor(0x4a, 0x5a, 0x70);
    p.setPen(QPen(colour, highlighted ? 2.0 : 1.2));
    // Without this a brush left set on the painter would fill the area between the curve and its
    // chord.
    p.setBrush(Qt::NoBrush);
    p.drawPath(edgePath(points));
    // The arrow at the referenced table.
    const QPointF tip = points.last();
    const QPointF from = points[points.size() - 2];
    // The line from the last control point to the tip is the curve's direction where it ends, so
    // the arrow follows the curve and not the straight line between the tables. From (80, 50) to
    // (100, 50) the angle is 0, and the two back corners lie near (92.6, 53.1) and (92.6, 46.9).
    const double angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    const double size = 8;
    QPolygonF arrow;
    arrow << tip << tip - QPointF(std::cos(angle - 0.4) * size, std::sin(angle - 0.4) * size)
          << tip - QPointF(std::cos(angle + 0.4) * size, std::sin(angle + 0.4) * size);
    p.setBrush(colour);
    p.drawPolygon(arrow);
    p.restore();
}

void DiagramPaint::paint(QPainter &p,
                         const SchemaModel &model,
                         const DiagramGeometry &geometry,
                         const DiagramStyle &style,
                         QPointF origin)
{
    p.save();
    // An origin of (-20, -20) moves everything by +20, so a box at (0, 0) appears at (20, 20).
    p.translate(-origin);
    p.setRenderHint(QPainter::Antialiasing);
    for (const DiagramGeometry::Edge &e : geometry.edges)
        paintEdge(p, e.points);
    for (const DiagramTable &t : model.tables) {
        if (geometry.tables.contains(t.key()))
            paintTable(p, t, geometry.tables.value(t.key()), style);
    }
    p.restore();
}

// These names also appear in exportFile()'s error message, so a new one needs a branch there as
// well.
QStringList DiagramPaint::exportSuffixes()
{
    return {
        QStringLiteral("svg"), QStringLiteral("png"), QStringLiteral("pdf"), QStringLiteral("dot")};
}

void DiagramPaint::exportFile(const QString &path,
                              const SchemaModel &model,
                              const DiagramGeometry &geometry,
                              const DiagramStyle &style)
{
    // Lower case makes "plan.PNG" a PNG file. A path without a suffix gives an empty string and
    // ends in the error below.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("svg")) {
        bytes = DiagramText::svg(model, geometry, style);
    } else if (suffix == QLatin1String("dot")) {
        bytes = DiagramText::dot(model, geometry, style);
    } else if (suffix == QLatin1String("png") || suffix == QLatin1String("pdf")) {
        const QRectF bounds = geometry.bounds().adjusted(-kMargin, -kMargin, kMargin, kMargin);
        // An invalid rectangle becomes a 40 by 40 area, so the scale and the page size below never
        // start from a negative size.
        const QSizeF size = bounds.isValid() ? bounds.size() : QSizeF(2 * kMargin, 2 * kMargin);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (suffix == QLatin1String("png")) {
            // Only shrinks, never enlarges: 20000 by 8000 gives 0.8 and an image of 16000 by 6400,
            // while 800 by 600 keeps scale 1.
            const double scale
                = std::min(1.0, kMaxImageSide / std::max(size.width(), size.height()));
            QImage image(QSize(qCeil(size.width() * scale), qCeil(size.height() * scale)),
                         QImage::Format_ARGB32_Premultiplied);
            // QImage reports a failed allocation by being null, and painting on it would produce
            // nothing.
            if (image.isNull())
                throw FileError::createFailed(path, QStringLiteral("The image is too large."));
            image.fill(Qt::white);
            QPainter p(&image);
            p.scale(scale, scale);
            paint(p, model, geometry, style, bounds.topLeft());
            // The painter must let go of the image before it is saved.
            p.end();
            if (!image.save(&buffer, "PNG"))
                throw FileError::createFailed(path, QStringLiteral("The image cannot be encoded."));
        } else {
            QPdfWriter pdf(&buffer);
            // At 72 dots per inch one painter unit is one point, which matches the page size given
            // in points below.
            pdf.setResolution(72);
            pdf.setPageSize(QPageSize(size, QPageSize::Point));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setTitle(QStringLiteral("Schema diagram"));
            QPainter p(&pdf);
            paint(p, model, geometry, style, bounds.topLeft());
            // Ending the painter completes the PDF in the buffer, which has to happen before the
            // bytes are written out.
            p.end();
        }
    } else {
        throw FileError::createFailed(
            path,
            QStringLiteral("Diagrams are written as %1 files.")
                .arg(exportSuffixes().join(QStringLiteral(", ")).toUpper()));
    }
    writeFileAtomically(path, bytes);
}
