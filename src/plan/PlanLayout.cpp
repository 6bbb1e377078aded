/*
 * Computes where the boxes and edges of a plan go. An iterative depth-first walk from node 0 gives
 * each node a column, depth gives the row, and edges are drawn once all boxes are placed. A node
 * not reachable from node 0 would stay in column 0.
 */
#include "plan/PlanLayout.h"
#include <algorithm>
#include <cmath>

PlanLayout PlanLayout::of(const QueryPlan &plan)
{
    PlanLayout layout;
    const size_t n = plan.nodes.size();
    layout.boxes.resize(n);
    if (n == 0)
        return layout;
    // Leaves take the next free column; a parent sits over the middle of its children.
    // Children come after their parents, so a backwards pass sees them first; the leaves are
    // numbered in depth-first order by a forward walk.
    std::vector<double> x(n, 0);
    double nextLeaf = 0;
    std::vector<int> stack{0};
    std::vector<int> post;
    post.reserve(n);
    std::vector<size_t> visited(n, 0);
    while (!stack.empty()) {
        const int at = stack.back();
        const auto &children = plan.nodes[size_t(at)].children;
        // A node stays on the stack until its children are done; visited counts those already
        // entered. So a parent's column is computed after theirs.
        if (visited[size_t(at)] < children.size()) {
            stack.push_back(children[visited[size_t(at)]++]);
            continue;
        }
        stack.pop_back();
        if (children.empty()) {
            x[size_t(at)] = nextLeaf;
            nextLeaf += 1;
        } else {
            // Leaves in columns 0 and 1 put their parent at 0.5, which is 0.5 * (220 + 24) = 122
            // units from the left.
            x[size_t(at)] = (x[size_t(children.front())] + x[size_t(children.back())]) / 2;
        }
    }
    double maxRows = 0;
    for (const PlanNode &node : plan.nodes)
        maxRows = std::max(maxRows, node.rowsOut());
    for (size_t i = 0; i < n; ++i) {
        const QRectF box(x[i] * (kBoxWidth + kGapX),
                         plan.nodes[i].depth * (kBoxHeight + kGapY),
                         kBoxWidth,
                         kBoxHeight);
        layout.boxes[i] = box;
        layout.bounds = layout.bounds.united(box);
    }
    layout.edges.reserve(n);
    for (size_t i = 1; i < n; ++i) {
        const int parent = plan.nodes[i].parent;
        if (parent < 0)
            continue;
        Edge e;
        e.parent = parent;
        e.child = int(i);
        const QRectF &c = layout.boxes[i];
        const QRectF &p = layout.boxes[size_t(parent)];
        e.line = QLineF(QPointF(c.center().x(), c.top()), QPointF(p.center().x(), p.bottom()));
        const double rows = plan.nodes[i].rowsOut();
        // The logarithm keeps small flows visible beside huge ones: with a maximum of 9999 rows,
        // 99 rows give 1 + 8 * 0.5 = 5. A maximum of 0 would divide by zero, so it gets width 1.
        e.width = maxRows > 0 ? 1 + 8 * std::log1p(rows) / std::log1p(maxRows) : 1;
        layout.edges.push_back(e);
    }
    return layout;
}
