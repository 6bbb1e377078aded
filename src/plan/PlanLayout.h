#pragma once
#include "plan/PlanModel.h"
#include <QLineF>
#include <QRectF>
#include <vector>

// Where the boxes of a plan go: the root on top, each node's children side by side below it,
// a parent centred over its children. Linear in the number of nodes.
struct PlanLayout
{
    static constexpr double kBoxWidth = 220;
    static constexpr double kBoxHeight = 74;
    static constexpr double kGapX = 24;
    static constexpr double kGapY = 46;

    std::vector<QRectF> boxes; // per node
    struct Edge
    {
        int parent = -1;
        int child = -1;
        QLineF line;      // from the child's top to the parent's bottom (rows flow upwards)
        double width = 1; // 1..9 pixels, by the rows the child passes up
    };
    std::vector<Edge> edges;
    QRectF bounds;

    static PlanLayout of(const QueryPlan &plan);
};
