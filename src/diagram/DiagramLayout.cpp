/*
 * Computes where tables and relation lines go, either with Graphviz or, for boxes that already
 * have places, with simple curves. layout() builds a graph whose nodes have the sizes from
 * tableSize(), lets Graphviz place them, copies the result into scene coordinates and then moves
 * the line ends onto the table rows. routeEdges() skips Graphviz and redraws the lines between
 * given boxes. Both rely on tableSize() and anchor() sharing one row arithmetic, so a change to
 * one must be matched in the other. Graphviz's state is process-wide, so a single mutex lets one
 * layout run at a time.
 */
#include "diagram/DiagramLayout.h"
#include "support/Errors.h"
#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

// Without a measuring function the width is estimated per character: "orders" counts as 42, or
// 45.6 in bold.
double DiagramStyle::measure(const QString &text, bool bold) const
{
    if (textWidth)
        return textWidth(text, bold);
    return text.size() * (bold ? 7.6 : 7.0);
}

QRectF DiagramGeometry::bounds() const
{
    QRectF out;
    for (const QRectF &r : tables)
        out = out.isNull() ? r : out.united(r);
    for (const Edge &e : edges) {
        // QRectF::united() ignores a null rectangle, so each point is given a tiny size to make it
        // count. Control points are included; a Bézier curve never leaves their hull, so the
        // result covers the whole line.
        for (const QPointF &p : e.points)
            out = out.united(QRectF(p, QSizeF(0.01, 0.01)));
    }
    return out;
}

QStringList DiagramLayout::engines()
{
    return {QStringLiteral("dot"), QStringLiteral("neato"), QStringLiteral("fdp")};
}

QString DiagramLayout::typeText(const DiagramColumn &column)
{
    return column.notNull ? column.type + QStringLiteral(" NOT NULL") : column.type;
}

// Width is the larger of the title and the widest name plus the widest type with their spacing, at
// least 60. Height is one row for the title, one per column and 4 extra: three columns with a row
// height of 18 give 18 * 4 + 4 = 76. With hidden columns only the title row counts.
QSizeF DiagramLayout::tableSize(const DiagramTable &table, const DiagramStyle &style)
{
    double width = style.measure(table.key(), true) + 2 * style.padding;
    if (style.hideColumns)
        return {std::max(width, 60.0), style.rowHeight + 4};
    double names = 0;
    double types = 0;
    for (const DiagramColumn &c : table.columns) {
        names = std::max(names, style.measure(c.name, c.primaryKey));
        types = std::max(types, style.measure(typeText(c)));
    }
    width = std::max(width, 2 * style.padding + style.markWidth + names + style.gap + types);
    return {std::max(width, 60.0), style.rowHeight * (table.columns.size() + 1) + 4};
}

QPointF DiagramLayout::anchor(const DiagramTable &table,
                              const QRectF &box,
                              const QString &column,
                              bool right,
                              const DiagramStyle &style)
{
    // Row 0 is the title. It stays the answer when columns are hidden or the name is not found, so
    // a line always has a place to end.
    int row = 0;
    if (!style.hideColumns) {
        for (qsizetype i = 0; i < table.columns.size(); ++i) {
            if (table.columns[i].name.compare(column, Qt::CaseInsensitive) == 0) {
                row = int(i) + 1;
                break;
            }
        }
    }
    // The 2 is the upper half of the 4 that tableSize() adds, and 0.5 leads to the middle of the
    // row. A box top of 100, a row height of 18 and the second column give 100 + 2 + 18 * 2.5 =
    // 147.
    const double y = box.top() + 2 + style.rowHeight * (row + 0.5);
    return {right ? box.right() : box.left(), y};
}

namespace {

QMutex &graphvizLock()
{
    static QMutex lock;
    return lock;
}

// Graphviz's messages of the running call (collected under graphvizLock()).
QString &graphvizMessages()
{
    static QString text;
    return text;
}

// Called by Graphviz for each piece of message text; the pieces are joined so that a failed layout
// can report them all.
int collectMessage(char *text)
{
    graphvizMessages() += QString::fromUtf8(text);
    return 0;
}

// One context for the whole process, made on first use and kept. layout() asks for it only while
// it holds graphvizLock().
GVC_t *context()
{
    static GVC_t *gvc = gvContext();
    return gvc;
}

// agsafeset() declares the attribute with an empty default if the graph does not have it yet, then
// sets it on the object. The casts serve an interface that takes plain char pointers; cgraph keeps
// its own copy of the value, so temporaries may be passed.
void set(void *object, const char *name, const QByteArray &value)
{
    agsafeset(object,
              const_cast<char *>(name),
              const_cast<char *>(value.constData()),
              const_cast<char *>(""));
}

// Graphviz takes node sizes in inches of 72 points, and one scene unit is treated as one point:
// 144 becomes "2.0000". QByteArray::number() writes a decimal point whatever the locale.
QByteArray inches(double px)
{
    return QByteArray::number(px / 72.0, 'f', 4);
}

// Cubic Bézier from `a` to `b` leaving and entering horizontally.
QList<QPointF> curve(QPointF a, bool aRight, QPointF b, bool bRight)
{
    // Control points stand half the horizontal distance away, but at least 40: ends at x = 0 and x
    // = 200 give 100. The minimum makes a line between two ends with the same x bulge out visibly,
    // as a table's relation to itself needs.
    const double reach = std::max(40.0, std::abs(b.x() - a.x()) / 2);
    const QPointF c1(a.x() + (aRight ? reach : -reach), a.y());
    const QPointF c2(b.x() + (bRight ? reach : -reach), b.y());
    return {a, c1, c2, b};
}

struct Ends
{
    QPointF from;
    QPointF to;
    bool fromRight = true;
    bool toRight = false;
};

// Finds both ends of a relation's line from the box positions. Both tables must be in `model`,
// because the pointers are used unchecked. A key over several columns is drawn from its first
// column pair, and one without columns joins the title rows.
Ends endsOf(const SchemaModel &model,
            const DiagramForeignKey &fk,
            const QRectF &fromBox,
            const QRectF &toBox,
            const DiagramStyle &style)
{
    const DiagramTable *from = model.table(fk.fromTable);
    const DiagramTable *to = model.table(fk.toTable);
    const QString fromColumn = fk.columns.isEmpty() ? QString() : fk.columns.first().first;
    const QString toColumn = fk.columns.isEmpty() ? QString() : fk.columns.first().second;
    Ends e;
    if (fk.selfReferencing()) {
        // Both ends on the right side, so the curve loops outside the box instead of crossing it.
        e.fromRight = e.toRight = true;
    } else {
        // Leave on the side that faces the other table.
        e.fromRight = toBox.center().x() >= fromBox.center().x();
        e.toRight = !e.fromRight;
    }
    e.from = DiagramLayout::anchor(*from, fromBox, fromColumn, e.fromRight, style);
    e.to = DiagramLayout::anchor(*to, toBox, toColumn, e.toRight, style);
    return e;
}

} // namespace

// Throws AppError for an unknown engine, a stop or a Graphviz failure. An empty model gives an
// empty geometry without touching Graphviz or reporting progress.
DiagramGeometry DiagramLayout::layout(const SchemaModel &model,
                                      const QString &engine,
                                      const DiagramStyle &style,
                                      const Progress &progress)
{
    if (!engines().contains(engine))
        throw AppError(QStringLiteral("Unknown layout engine \"%1\"; use one of: %2")
                           .arg(engine, engines().join(QStringLiteral(", "))));
    const auto report = [&](int percent, const QString &stage) {
        if (progress.report)
            progress.report(percent, stage);
    };
    const auto checkStop = [&] {
        if (progress.stopped && progress.stopped())
            throw AppError(QStringLiteral("Layout was stopped."), QStringLiteral("EAbort"));
    };
    DiagramGeometry geometry;
    if (model.tables.isEmpty())
        return geometry;

    report(0, QStringLiteral("Building the graph"));
    QMutexLocker locker(&graphvizLock());
    // Asked once the lock is held, so a run stopped while it waited for another layout ends here.
    // At this point no graph is open and no handler is replaced, so nothing has to be undone.
    checkStop();
    graphvizMessages().clear();
    agseterr(AGERR);
    // The handler is process-wide too; the previous one is put back on the failure path as well as
    // at the normal end.
    agusererrf previous = agseterrf(collectMessage);
    const bool hierarchical = engine == QLatin1String("dot");
    Agraph_t *g = agopen(const_cast<char *>("diagram"), Agdirected, nullptr);
    set(g, "splines", "true");
    set(g, "nodesep", "0.4");
    // With ranks running left to right, lines pass between the vertical sides of the boxes, where
    // the row anchors are. The other engines have no ranks and are told to keep the boxes apart
    // instead.
    if (hierarchical) {
        set(g, "rankdir", "LR");
        set(g, "ranksep", "1.0");
        // Bounded crossing minimization keeps large schemas within seconds.
        set(g, "mclimit", "0.5");
        set(g, "nslimit", "2");
        set(g, "nslimit1", "2");
    } else {
        set(g, "overlap", "false");
        set(g, "sep", "+12");
    }

    QHash<QString, Agnode_t *> nodes;
    for (qsizetype i = 0; i < model.tables.size(); ++i) {
        const DiagramTable &t = model.tables[i];
        // Nodes are named by index, "t0", "t1" and so on, so table keys never have to serve as
        // Graphviz names.
        Agnode_t *n = agnode(g, QByteArray("t").append(QByteArray::number(i)).data(), 1);
        const QSizeF size = tableSize(t, style);
        set(n, "shape", "record");
        set(n, "fixedsize", "true");
        set(n, "width", inches(size.width()));
        set(n, "height", inches(size.height()));
        // Empty fields of equal height, one per row, named so edges can end at them.
        QByteArray label = "<h> ";
        // Two columns give "<h> |<c0> |<c1> ". Record fields follow the rank direction: under the
        // left-to-right ranks of dot they are stacked already, while the other engines would set
        // them side by side, so there the braces turn them.
        if (!style.hideColumns) {
            for (qsizetype c = 0; c < t.columns.size(); ++c)
                label += "|<c" + QByteArray::number(c) + "> ";
        }
        set(n, "label", hierarchical ? label : "{" + label + "}");
        nodes.insert(t.key(), n);
    }
    QList<QPair<int, Agedge_t *>> edges;
    for (qsizetype i = 0; i < model.foreignKeys.size(); ++i) {
        const DiagramForeignKey &fk = model.foreignKeys[i];
        Agnode_t *from = nodes.value(fk.fromTable);
        Agnode_t *to = nodes.value(fk.toTable);
        // A relation to a table outside the chosen set has no node to end at and is left out.
        if (!from || !to)
            continue;
        // A name of its own for each edge keeps two relations between the same tables as separate
        // edges.
        Agedge_t *e = agedge(g, from, to, QByteArray("e").append(QByteArray::number(i)).data(), 1);
        if (!style.hideColumns && !fk.columns.isEmpty()) {
            // Gives the field name of a column as written in the label, or "h", the title field,
            // when the table has no such column.
            const auto port = [](const DiagramTable *t, const QString &column) -> QByteArray {
                for (qsizetype c = 0; t && c < t->columns.size(); ++c) {
                    if (t->columns[c].name.compare(column, Qt::CaseInsensitive) == 0)
                        return "c" + QByteArray::number(c);
                }
                return "h";
            };
            set(e, "tailport", port(model.table(fk.fromTable), fk.columns.first().first));
            set(e, "headport", port(model.table(fk.toTable), fk.columns.first().second));
        }
        // The index goes along because skipped relations leave gaps: if the second of three is
        // left out, the edges carry 0 and 2.
        edges << qMakePair(int(i), e);
    }

    report(10, QStringLiteral("Laying out"));
    // On failure the message is copied before the lock is released, the graph is closed and the
    // old handler restored; the locker's destructor frees the mutex when the exception leaves.
    if (gvLayout(context(), g, engine.toLatin1().constData()) != 0) {
        const QString why = graphvizMessages().trimmed();
        agclose(g);
        agseterrf(previous);
        throw AppError(QStringLiteral("Graphviz could not lay out the diagram with \"%1\": %2")
                           .arg(engine, why.isEmpty() ? QStringLiteral("no message") : why));
    }

    report(90, QStringLiteral("Reading the positions"));
    const boxf bb = GD_bb(g);
    // Graphviz counts y upwards and the scene downwards, so y is mirrored at the top of the
    // bounding box: with the top at 500, a point at 450 lands at 50. Subtracting the left edge
    // makes x start at 0.
    const auto toScene = [&](pointf p) {
        return QPointF(p.x - bb.LL.x, bb.UR.y - p.y);
    };
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
        const QPointF centre = toScene(ND_coord(it.value()));
        // Node sizes come back in inches while coordinates are in points, and the coordinate is
        // the node's centre, hence the half sizes taken off below.
        const double w = ND_width(it.value()) * 72.0;
        const double h = ND_height(it.value()) * 72.0;
        geometry.tables.insert(it.key(), QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h));
    }
    for (const auto &[index, e] : std::as_const(edges)) {
        DiagramGeometry::Edge edge;
        edge.foreignKey = index;
        const splines *spl = ED_spl(e);
        // The shortest cubic piece has four points. An edge without a usable route keeps an empty
        // list and gets a curve further down.
        if (spl && spl->size > 0 && spl->list[0].size >= 4) {
            const bezier &bz = spl->list[0];
            for (int p = 0; p < bz.size; ++p)
                edge.points << toScene(bz.list[p]);
        }
        geometry.edges << edge;
    }
    // The layout data hangs on the graph, so it is freed before the graph is closed, and
    // everything needed from it has been copied by now. What follows works on local data and needs
    // no lock.
    gvFreeLayout(context(), g);
    agclose(g);
    agseterrf(previous);
    locker.unlock();

    // Our own rows decide where an edge meets its tables; Graphviz's route runs between.
    for (DiagramGeometry::Edge &edge : geometry.edges) {
        const DiagramForeignKey &fk = model.foreignKeys[edge.foreignKey];
        const QRectF fromBox = geometry.tables.value(fk.fromTable);
        const QRectF toBox = geometry.tables.value(fk.toTable);
        // These ends serve the plain curves; for a routed line the sides are replaced below.
        // Joined cubic pieces share their end points, so a valid route has 4, 7, 10 and so on
        // points, which is what the remainder test checks.
        Ends ends = endsOf(model, fk, fromBox, toBox, style);
        // Only the hierarchical layout routes between the sides of the rows; the others aim at
        // the boxes' middles, so their relations are drawn as curves between the rows.
        if (hierarchical && edge.points.size() >= 4 && (edge.points.size() - 1) % 3 == 0
            && !fk.selfReferencing()) {
            // Graphviz routes from the port's side; take the sides it chose.
            ends.fromRight = edge.points.first().x() >= fromBox.center().x();
            ends.toRight = edge.points.last().x() >= toBox.center().x();
            // Only the two outer points move onto the rows; the control points between them stay
            // as routed. value(0) yields an empty pair for a key without columns, which anchor()
            // takes to the title row.
            const DiagramTable *from = model.table(fk.fromTable);
            const DiagramTable *to = model.table(fk.toTable);
            edge.points.first()
                = anchor(*from, fromBox, fk.columns.value(0).first, ends.fromRight, style);
            edge.points.last()
                = anchor(*to, toBox, fk.columns.value(0).second, ends.toRight, style);
        } else {
            edge.points = curve(ends.from, ends.fromRight, ends.to, ends.toRight);
        }
    }
    report(100, QStringLiteral("Done"));
    return geometry;
}

// Redraws all lines for boxes whose places are already known. Sizes are set again from the style
// with the top-left corner kept, then the old edges are dropped and built anew, so repeated calls
// do not pile up lines.
void DiagramLayout::routeEdges(const SchemaModel &model,
                               DiagramGeometry &geometry,
                               const DiagramStyle &style)
{
    for (const DiagramTable &t : model.tables) {
        auto it = geometry.tables.find(t.key());
        if (it != geometry.tables.end())
            it.value().setSize(tableSize(t, style));
    }
    geometry.edges.clear();
    for (qsizetype i = 0; i < model.foreignKeys.size(); ++i) {
        const DiagramForeignKey &fk = model.foreignKeys[i];
        // A relation is drawn only when both its tables have a box; the stored index still points
        // into model.foreignKeys.
        if (!geometry.tables.contains(fk.fromTable) || !geometry.tables.contains(fk.toTable))
            continue;
        const Ends e = endsOf(model,
                              fk,
                              geometry.tables.value(fk.fromTable),
                              geometry.tables.value(fk.toTable),
                              style);
        geometry.edges << DiagramGeometry::Edge{int(i),
                                                curve(e.from, e.fromRight, e.to, e.toRight)};
    }
}
