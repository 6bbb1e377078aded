#pragma once
#include "diagram/DiagramLayout.h"
#include "diagram/SchemaModel.h"
#include <QByteArray>

// Text forms of a laid-out diagram.
//
// SVG: one group per table (class "table", attribute data-table holding its key, its title and
// one text per shown column) and one path per foreign key (class "relation", data-from and
// data-to holding the tables' keys, data-name the constraint's name).
// DOT: the graph with record nodes listing the columns and each node's "pos" as placed, so that
// Graphviz's tools draw it as laid out ("neato -n").
namespace DiagramText {

QByteArray
svg(const SchemaModel &model, const DiagramGeometry &geometry, const DiagramStyle &style);
QByteArray
dot(const SchemaModel &model, const DiagramGeometry &geometry, const DiagramStyle &style);

// "PK", "FK", "PK FK" or empty: the marks shown beside a column.
QString marks(const DiagramColumn &column);

} // namespace DiagramText
