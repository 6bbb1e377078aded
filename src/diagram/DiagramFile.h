#pragma once
#include "diagram/DiagramLayout.h"
#include "diagram/SchemaModel.h"
#include <QHash>
#include <QPointF>
#include <QStringList>

// A saved diagram: which profile's database, which tables, where they stand. The tables' columns
// and relations are not saved; opening the file reads them from the catalogue again.
struct DiagramDocument
{
    QString profile;
    QString engine = QStringLiteral("dot");
    bool hideColumns = false;
    QStringList tables;                // keys, in the diagram's order
    QHash<QString, QPointF> positions; // top-left corner of each table's box
};

// The diagram file: JSON, {"format": "dbeditor-schema-diagram", "version": 1, "profile": ...,
// "engine": ..., "hideColumns": ..., "tables": [{"table": key, "x": ..., "y": ...}, ...]}.
namespace DiagramFile {

QByteArray toJson(const DiagramDocument &document);
// FileError naming `fileName` when `bytes` is not a diagram file (not JSON, another format, a
// newer version, a table entry without a name).
DiagramDocument fromJson(const QByteArray &bytes, const QString &fileName);

// Written whole or not at all.
void save(const QString &path, const DiagramDocument &document);
DiagramDocument load(const QString &path);

// The document of a diagram as shown.
DiagramDocument document(const QString &profile,
                         const QString &engine,
                         bool hideColumns,
                         const SchemaModel &model,
                         const DiagramGeometry &geometry);

// A saved diagram laid on the catalogue as it is now: its tables that still exist at their
// saved places, the relations between them, and the tables that disappeared.
struct Refreshed
{
    SchemaModel model;
    DiagramGeometry geometry;
    QStringList vanished;
};
Refreshed
refresh(const DiagramDocument &document, const SchemaModel &catalogue, const DiagramStyle &style);

} // namespace DiagramFile
