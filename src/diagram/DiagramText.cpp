/*
 * Turns a laid-out schema diagram into text, either an SVG drawing or a Graphviz graph. The model
 * supplies names and columns and the geometry supplies positions; its edges point back into the
 * model's foreign keys by index, so both must belong together. The SVG writer draws the routed
 * curves itself, while the DOT writer names the two columns each relation joins and leaves the
 * lines to Graphviz. Nothing is kept between calls.
 */
#include "diagram/DiagramText.h"
#include <QXmlStreamWriter>

namespace {

// Blank border left on each side of the drawing, which is why svg() adds it twice to the width and
// the height.
constexpr double kMargin = 20;

// QString::number uses the C locale, so the decimal separator is a point whatever the user's
// settings, as SVG needs. One decimal is kept: 12.34 becomes "12.3".
QString num(double v)
{
    return QString::number(v, 'f', 1);
}

// The first point is the start; each following group of three is a cubic curve's two control
// points and its end. A full path therefore has 1 + 3n points, and an empty list gives an empty
// string.
QString pathData(const QList<QPointF> &points, QPointF offset)
{
    QString d;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF p = points[i] + offset;
        // With four points, index 1 gets " C" because (1 - 1) % 3 is 0, and indexes 2 and 3 get a
        // space: "M0.0,0.0 C10.0,0.0 20.0,5.0 30.0,5.0". A second curve would start at index 4.
        if (i == 0)
            d += QStringLiteral("M%1,%2").arg(num(p.x()), num(p.y()));
        else
            d += QStringLiteral("%1%2,%3").arg((i - 1) % 3 == 0 ? QStringLiteral(" C")
                                                                : QStringLiteral(" "),
                                               num(p.x()),
                                               num(p.y()));
    }
    return d;
}

// Puts a backslash before the characters that structure a record label, so "a|b" becomes "a\|b"
// and stays in one field. The double quote is included because dot() sets the label between quotes
// without calling its own quoting function.
QByteArray recordEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (QStringLiteral("{}|<>\\\"").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out.toUtf8();
}

} // namespace

// Joining a list puts the space only between two marks, so a column without marks gives an empty
// string, which dot() tests for.
QString DiagramText::marks(const DiagramColumn &column)
{
    QStringList m;
    if (column.primaryKey)
        m << QStringLiteral("PK");
    if (column.foreignKey)
        m << QStringLiteral("FK");
    return m.join(QLatin1Char(' '));
}

// Writes in painting order, since SVG draws later elements over earlier ones: background,
// relations, then tables, whose filled boxes cover lines passing beneath. An attribute goes to the
// element opened last, so it must be written before that element's text or children.
QByteArray DiagramText::svg(const SchemaModel &model,
                            const DiagramGeometry &geometry,
                            const DiagramStyle &style)
{
    const QRectF bounds = geometry.bounds();
    // Moves the top left corner of the bounds to (20,20), also when the user dragged boxes to
    // negative positions: a corner at (-30,10) gives the offset (50,10).
    const QPointF offset = QPointF(kMargin, kMargin) - bounds.topLeft();
    const double width = bounds.width() + 2 * kMargin;
    const double height = bounds.height() + 2 * kMargin;

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(false);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("svg"));
    w.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    w.writeAttribute(QStringLiteral("width"), num(width));
    w.writeAttribute(QStringLiteral("height"), num(height));
    w.writeAttribute(QStringLiteral("viewBox"),
                     QStringLiteral("0 0 %1 %2").arg(num(width), num(height)));
    w.writeAttribute(QStringLiteral("font-family"), QStringLiteral("sans-serif"));
    w.writeAttribute(QStringLiteral("font-size"), QStringLiteral("12"));
    w.writeStartElement(QStringLiteral("defs"));
    w.writeStartElement(QStringLiteral("marker"));
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("arrow"));
    w.writeAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 10 10"));
    // The reference point is the arrow's tip, so the tip and not the base lands on the relation's
    // end; orient "auto" turns it along the curve.
    w.writeAttribute(QStringLiteral("refX"), QStringLiteral("10"));
    w.writeAttribute(QStringLiteral("refY"), QStringLiteral("5"));
    w.writeAttribute(QStringLiteral("markerWidth"), QStringLiteral("8"));
    w.writeAttribute(QStringLiteral("markerHeight"), QStringLiteral("8"));
    w.writeAttribute(QStringLiteral("orient"), QStringLiteral("auto"));
    w.writeEmptyElement(QStringLiteral("path"));
    w.writeAttribute(QStringLiteral("d"), QStringLiteral("M0,0 L10,5 L0,10 z"));
    w.writeEndElement(); // marker
    w.writeEndElement(); // defs
    w.writeEmptyElement(QStringLiteral("rect"));
    w.writeAttribute(QStringLiteral("width"), QStringLiteral("100%"));
    w.writeAttribute(QStringLiteral("height"), QStringLiteral("100%"));
    w.writeAttribute(QStringLiteral("fill"), QStringLiteral("white"));

    for (const DiagramGeometry::Edge &e : geometry.edges) {
        // An index into the model's list: sorting or reducing the model after the layout was made
        // would pair the curve with another key's names.
        const DiagramForeignKey &fk = model.foreignKeys[e.foreignKey];
        w.writeEmptyElement(QStringLiteral("path"));
        w.writeAttribute(QStringLiteral("class"), QStringLiteral("relation"));
        w.writeAttribute(QStringLiteral("data-from"), fk.fromTable);
        w.writeAttribute(QStringLiteral("data-to"), fk.toTable);
        w.writeAttribute(QStringLiteral("data-name"), fk.name);
        w.writeAttribute(QStringLiteral("d"), pathData(e.points, offset));
        w.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        w.writeAttribute(QStringLiteral("stroke"), QStringLiteral("#4a5a70"));
        w.writeAttribute(QStringLiteral("marker-end"), QStringLiteral("url(#arrow)"));
    }

    for (const DiagramTable &t : model.tables) {
        // A table without a box is left out here, whereas dot() still writes its node, only
        // without a position.
        if (!geometry.tables.contains(t.key()))
            continue;
        const QRectF box = geometry.tables.value(t.key()).translated(offset);
        w.writeStartElement(QStringLiteral("g"));
        w.writeAttribute(QStringLiteral("class"),
                         t.isView ? QStringLiteral("table view") : QStringLiteral("table"));
        w.writeAttribute(QStringLiteral("data-table"), t.key());
        w.writeEmptyElement(QStringLiteral("rect"));
        w.writeAttribute(QStringLiteral("x"), num(box.x()));
        w.writeAttribute(QStringLiteral("y"), num(box.y()));
        w.writeAttribute(QStringLiteral("width"), num(box.width()));
        w.writeAttribute(QStringLiteral("height"), num(box.height()));
        w.writeAttribute(QStringLiteral("fill"), QStringLiteral("#fdfdf8"));
        w.writeAttribute(QStringLiteral("stroke"), QStringLiteral("#33414f"));
        w.writeEmptyElement(QStringLiteral("rect"));
        w.writeAttribute(QStringLiteral("x"), num(box.x()));
        w.writeAttribute(QStringLiteral("y"), num(box.y()));
        w.writeAttribute(QStringLiteral("width"), num(box.width()));
        // The header band is one row plus 2 high, so it ends exactly where the first column's row
        // begins.
        w.writeAttribute(QStringLiteral("height"), num(style.rowHeight + 2));
        w.writeAttribute(QStringLiteral("fill"),
                         t.isView ? QStringLiteral("#d8e8d0") : QStringLiteral("#cfdcec"));
        w.writeAttribute(QStringLiteral("stroke"), QStringLiteral("#33414f"));
        // SVG places text by its baseline, not its top. With a row height of 20 this is 16.4 below
        // the box's top.
        const double baseline = style.rowHeight * 0.72 + 2;
        w.writeStartElement(QStringLiteral("text"));
        w.writeAttribute(QStringLiteral("class"), QStringLiteral("title"));
        w.writeAttribute(QStringLiteral("x"), num(box.x() + style.padding));
        w.writeAttribute(QStringLiteral("y"), num(box.y() + baseline));
        w.writeAttribute(QStringLiteral("font-weight"), QStringLiteral("bold"));
        w.writeCharacters(t.key());
        w.writeEndElement();
        if (!style.hideColumns) {
            for (qsizetype i = 0; i < t.columns.size(); ++i) {
                const DiagramColumn &c = t.columns[i];
                // Row i starts at 2 + rowHeight * (i + 1); the last 2 is taken off because
                // baseline already holds it. With a row height of 20, the first column's text sits
                // at 36.4, one row below the title.
                const double y = box.y() + 2 + style.rowHeight * (i + 1) + baseline - 2;
                w.writeStartElement(QStringLiteral("text"));
                w.writeAttribute(QStringLiteral("class"), QStringLiteral("column"));
                w.writeAttribute(QStringLiteral("data-marks"), marks(c));
                w.writeAttribute(QStringLiteral("data-not-null"),
                                 c.notNull ? QStringLiteral("1") : QStringLiteral("0"));
                w.writeAttribute(QStringLiteral("x"), num(box.x() + style.padding));
                w.writeAttribute(QStringLiteral("y"), num(y));
                w.writeStartElement(QStringLiteral("tspan"));
                w.writeAttribute(QStringLiteral("font-size"), QStringLiteral("9"));
                w.writeAttribute(QStringLiteral("fill"), QStringLiteral("#8a5a00"));
                w.writeCharacters(marks(c));
                w.writeEndElement();
                w.writeStartElement(QStringLiteral("tspan"));
                // An absolute x starts the name at the same place in each row, however wide the
                // marks before it are.
                w.writeAttribute(QStringLiteral("x"),
                                 num(box.x() + style.padding + style.markWidth));
                if (c.primaryKey)
                    w.writeAttribute(QStringLiteral("font-weight"), QStringLiteral("bold"));
                w.writeCharacters(c.name);
                w.writeEndElement();
                w.writeStartElement(QStringLiteral("tspan"));
                w.writeAttribute(QStringLiteral("x"), num(box.right() - style.padding));
                // Anchoring at the end makes x the right edge of the type, so types of different
                // length line up inside the box.
                w.writeAttribute(QStringLiteral("text-anchor"), QStringLiteral("end"));
                w.writeAttribute(QStringLiteral("fill"), QStringLiteral("#555555"));
                w.writeCharacters(DiagramLayout::typeText(c));
                w.writeEndElement();
                w.writeEndElement(); // text
            }
        }
        w.writeEndElement(); // g
    }
    w.writeEndElement(); // svg
    w.writeEndDocument();
    return out;
}

// Each table becomes a record node whose fields have ports: "h" for the title and "c0", "c1" and
// so on for the columns. The relations attach to these ports, so both loops must number the
// columns alike and obey hideColumns.
QByteArray DiagramText::dot(const SchemaModel &model,
                            const DiagramGeometry &geometry,
                            const DiagramStyle &style)
{
    // Backslashes are doubled first; in the other order, the backslash added before a quote would
    // itself be doubled and the quote would end the string.
    const auto quoted = [](const QString &s) -> QByteArray {
        QString q = s;
        q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QByteArray("\"") + q.toUtf8() + "\"";
    };
    const QRectF bounds = geometry.bounds();
    QByteArray out
        = "digraph schema {\n  graph [rankdir=LR];\n  node [shape=record, fontsize=10];\n";
    for (const DiagramTable &t : model.tables) {
        QByteArray label = "<h> " + recordEscaped(t.key());
        if (!style.hideColumns) {
            for (qsizetype i = 0; i < t.columns.size(); ++i) {
                const DiagramColumn &c = t.columns[i];
                const QString mark = marks(c);
                label += "|<c" + QByteArray::number(i) + "> "
                         + recordEscaped((mark.isEmpty() ? QString() : mark + QLatin1Char(' '))
                                         + c.name + QStringLiteral(" : ") + c.type
                                         + (c.notNull ? QStringLiteral(" NOT NULL") : QString()));
            }
        }
        // The label is already escaped by recordEscaped(); passing it through quoted() would
        // double those backslashes and bring the special characters back to life.
        out += "  " + quoted(t.key()) + " [label=\"" + label + "\"";
        if (geometry.tables.contains(t.key())) {
            const QPointF c = geometry.tables.value(t.key()).center();
            // Graphviz's y axis points up, so y is measured from the bottom: with the bounds'
            // bottom at 300, a centre at y 100 becomes 200.
            out += ", pos=\"" + QByteArray::number(c.x() - bounds.left(), 'f', 1) + ","
                   + QByteArray::number(bounds.bottom() - c.y(), 'f', 1) + "\"";
        }
        out += "];\n";
    }
    for (const DiagramForeignKey &fk : model.foreignKeys) {
        // Finds the field a relation attaches to. It falls back to the title when columns are
        // hidden, the table is not in the model or no column has that name.
        const auto port = [&](const QString &table, const QString &column) -> QByteArray {
            const DiagramTable *t = model.table(table);
            for (qsizetype i = 0; t && !style.hideColumns && i < t->columns.size(); ++i) {
                if (t->columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
                    return ":c" + QByteArray::number(i);
            }
            return ":h";
        };
        QStringList pairs;
        for (const auto &p : fk.columns)
            pairs << p.first + QStringLiteral(" -> ") + p.second;
        // value(0) yields a pair of empty names for a key without columns, which then attaches to
        // the titles. Only the first pair sets the ends of the line; the tooltip lists them all.
        out += "  " + quoted(fk.fromTable) + port(fk.fromTable, fk.columns.value(0).first) + " -> "
               + quoted(fk.toTable) + port(fk.toTable, fk.columns.value(0).second) + " [tooltip="
               + quoted(fk.name + QStringLiteral(": ") + pairs.join(QStringLiteral(", "))) + "];\n";
    }
    out += "}\n";
    return out;
}
