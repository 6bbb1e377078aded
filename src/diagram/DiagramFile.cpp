/*
 * Turns a diagram into JSON and back, and lays a saved diagram over a freshly read catalogue. On
 * saving, document() takes keys and top-left corners from the shown diagram, and save() writes
 * what toJson() makes of them. On opening, load() hands the bytes to fromJson(), which refuses
 * what it cannot read by throwing a FileError, and refresh() then combines the result with the
 * current catalogue. Box sizes and edges are not stored, so refresh() computes them anew from the
 * style. The functions share no state beyond the format name and version constants.
 */
#include "diagram/DiagramFile.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kFormat = QStringLiteral("dbeditor-schema-diagram");
// The version toJson() writes and the highest one fromJson() accepts; 1 is the lowest.
constexpr int kVersion = 1;

// Returns the error instead of throwing it, so the throw stands at the place that found the
// problem. Both texts go in through one arg() call, which keeps a "%2" inside a file name from
// being taken for the second placeholder.
FileError notADiagram(const QString &fileName, const QString &why)
{
    return FileError(QStringLiteral("\"%1\" is not a schema diagram file: %2").arg(fileName, why),
                     QStringLiteral("EReadError"));
}
} // namespace

QByteArray DiagramFile::toJson(const DiagramDocument &document)
{
    QJsonArray tables;
    for (const QString &key : document.tables) {
        QJsonObject t{{QStringLiteral("table"), key}};
        // A table without a known place is written without "x" and "y", not with zeros, so that
        // refresh() can tell it from a table standing at 0,0.
        if (document.positions.contains(key)) {
            const QPointF p = document.positions.value(key);
            t.insert(QStringLiteral("x"), p.x());
            t.insert(QStringLiteral("y"), p.y());
        }
        tables.append(t);
    }
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("version"), kVersion},
                           {QStringLiteral("profile"), document.profile},
                           {QStringLiteral("engine"), document.engine},
                           {QStringLiteral("hideColumns"), document.hideColumns},
                           {QStringLiteral("tables"), tables}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

DiagramDocument DiagramFile::fromJson(const QByteArray &bytes, const QString &fileName)
{
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw notADiagram(fileName,
                          QStringLiteral("it is not JSON (%1 at offset %2).")
                              .arg(error.errorString())
                              .arg(error.offset));
    const QJsonObject root = json.object();
    // object() gives an empty object when the root is an array, so the format test would fail for
    // that as well.
    if (!json.isObject() || root.value(QStringLiteral("format")).toString() != kFormat)
        throw notADiagram(fileName, QStringLiteral("it does not say it is one."));
    // A missing version, or one that is not a whole number, becomes 0 and is refused with the
    // versions above kVersion. The message quotes the value as it stood in the file.
    const int version = root.value(QStringLiteral("version")).toInt(0);
    if (version < 1 || version > kVersion)
        throw notADiagram(fileName,
                          QStringLiteral("its version %1 is not one this program reads.")
                              .arg(root.value(QStringLiteral("version")).toVariant().toString()));
    // From here on missing fields are not errors: the engine falls back to "dot", hideColumns to
    // false and the table list to empty.
    DiagramDocument d;
    d.profile = root.value(QStringLiteral("profile")).toString();
    d.engine = root.value(QStringLiteral("engine")).toString(QStringLiteral("dot"));
    d.hideColumns = root.value(QStringLiteral("hideColumns")).toBool();
    const QJsonArray tables = root.value(QStringLiteral("tables")).toArray();
    for (const QJsonValue &v : tables) {
        const QJsonObject t = v.toObject();
        const QString key = t.value(QStringLiteral("table")).toString();
        if (key.isEmpty())
            throw notADiagram(fileName, QStringLiteral("a table entry has no name."));
        d.tables << key;
        // A place counts only when both coordinates are numbers; an entry with "x" alone keeps its
        // table but gets no position.
        if (t.value(QStringLiteral("x")).isDouble() && t.value(QStringLiteral("y")).isDouble())
            d.positions.insert(key,
                               QPointF(t.value(QStringLiteral("x")).toDouble(),
                                       t.value(QStringLiteral("y")).toDouble()));
    }
    return d;
}

void DiagramFile::save(const QString &path, const DiagramDocument &document)
{
    writeFileAtomically(path, toJson(document));
}

DiagramDocument DiagramFile::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(path, file.errorString());
    // The path doubles as the name that fromJson() puts into its error messages.
    return fromJson(file.readAll(), path);
}

DiagramDocument DiagramFile::document(const QString &profile,
                                      const QString &engine,
                                      bool hideColumns,
                                      const SchemaModel &model,
                                      const DiagramGeometry &geometry)
{
    DiagramDocument d;
    d.profile = profile;
    d.engine = engine;
    d.hideColumns = hideColumns;
    for (const DiagramTable &t : model.tables) {
        d.tables << t.key();
        // A table without a box in the geometry is still listed, just without a position.
        if (geometry.tables.contains(t.key()))
            d.positions.insert(t.key(), geometry.tables.value(t.key()).topLeft());
    }
    return d;
}

DiagramFile::Refreshed DiagramFile::refresh(const DiagramDocument &document,
                                            const SchemaModel &catalogue,
                                            const DiagramStyle &style)
{
    Refreshed r;
    QSet<QString> keep;
    // known() splits the saved keys: those the catalogue has come back as the result, the others
    // land in r.vanished.
    const QStringList found = catalogue.known(document.tables, &r.vanished);
    for (const QString &k : found)
        keep.insert(k);
    r.model = catalogue.subset(keep);
    // Tables without a saved place go below the others, side by side.
    double nextX = 0;
    // Finds the largest saved top edge, starting from 0, and adds 400. Tops at 50 and 310 give a
    // row at 710; with no saved positions the row is at 400.
    double belowAll = 0;
    for (const QPointF &p : document.positions)
        belowAll = std::max(belowAll, p.y());
    belowAll += 400;
    for (const DiagramTable &t : std::as_const(r.model.tables)) {
        QPointF at;
        bool placed = false;
        // A walk with a case-insensitive compare instead of a hash lookup, because the catalogue
        // may spell a key in another case than the file does. The box is then stored under the
        // catalogue's spelling.
        for (auto it = document.positions.cbegin(); it != document.positions.cend(); ++it) {
            if (it.key().compare(t.key(), Qt::CaseInsensitive) == 0) {
                at = it.value();
                placed = true;
                break;
            }
        }
        const QSizeF size = DiagramLayout::tableSize(t, style);
        if (!placed) {
            at = QPointF(nextX, belowAll);
            // The next unplaced table starts 40 after this one's right edge: a first box 180 wide
            // puts the second at x = 220.
            nextX += size.width() + 40;
        }
        r.geometry.tables.insert(t.key(), QRectF(at, size));
    }
    // Must come after the loop, since routeEdges() leaves out relations whose tables have no box
    // yet.
    DiagramLayout::routeEdges(r.model, r.geometry, style);
    return r;
}
