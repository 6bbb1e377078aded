/*
 * Builds the plan tree and derives its figures: row flow, times, shares and marks, with the texts
 * for titles and numbers. Nodes sit in one vector and refer to each other by index, and add() puts
 * a child after its parent. finish() needs that order: it completes the times from the last node
 * to the first, sums the exclusive times, and ranks the nodes by them.
 */
#include "plan/PlanModel.h"
#include <algorithm>
#include <cmath>

namespace {
constexpr double kHeavyShare = 0.25;
}

QString PlanNode::title() const
{
    QString t = operation;
    if (!object.isEmpty())
        t += QStringLiteral(" on ") + object;
    if (!index.isEmpty())
        t += QStringLiteral(" using ") + index;
    return t;
}

double PlanNode::rowsOut() const
{
    // 10 rows in each of 3 loops give 30; a loop count below 1 counts as 1. The estimate is
    // returned without any loop factor.
    if (actualRows)
        return *actualRows * (loops ? std::max(1.0, *loops) : 1.0);
    return estimatedRows.value_or(0);
}

int QueryPlan::add(PlanNode node, int parent)
{
    const int at = int(nodes.size());
    node.parent = parent;
    // The parent must already be in the plan, as its depth is read here. References to nodes held
    // by a caller may dangle after the push_back below.
    node.depth = parent >= 0 ? nodes[size_t(parent)].depth + 1 : 0;
    nodes.push_back(std::move(node));
    if (parent >= 0)
        nodes[size_t(parent)].children.push_back(at);
    return at;
}

void QueryPlan::finish(int heaviestCount)
{
    // Children come after their parents: walking backwards sees every child first.
    for (size_t i = nodes.size(); i-- > 0;) {
        PlanNode &n = nodes[i];
        double below = 0;
        bool childTimes = false;
        for (int c : n.children) {
            if (nodes[size_t(c)].inclusiveMs) {
                below += *nodes[size_t(c)].inclusiveMs;
                childTimes = true;
            }
        }
        // Whichever time is missing follows from the other. With children of 3 and 5 ms, an
        // exclusive time of 2 gives 10 inclusive, and 10 inclusive gives 2 exclusive. A node with
        // no time of its own takes the children's sum and so gets 0 exclusive. Children that add
        // up to more than their parent also give 0, not a negative time.
        if (n.exclusiveMs && !n.inclusiveMs)
            n.inclusiveMs = *n.exclusiveMs + below;
        else if (!n.inclusiveMs && childTimes)
            n.inclusiveMs = below;
        if (n.inclusiveMs && !n.exclusiveMs)
            n.exclusiveMs = std::max(0.0, *n.inclusiveMs - below);
    }
    // Shares are taken of the summed exclusive times, not of executionMs, so they add up to 1 when
    // any time is known.
    double total = 0;
    for (const PlanNode &n : nodes)
        total += n.exclusiveMs.value_or(0);
    std::vector<int> order;
    for (size_t i = 0; i < nodes.size(); ++i) {
        PlanNode &n = nodes[i];
        n.timeShare = total > 0 ? n.exclusiveMs.value_or(0) / total : 0;
        n.heaviest = false;
        n.misestimate.reset();
        if (n.exclusiveMs && *n.exclusiveMs > 0)
            order.push_back(int(i));
        if (n.actualRows && n.estimatedRows) {
            // A node that returned nothing against an estimate of one row is no misestimate;
            // compare with at least one row on both sides.
            const double factor = std::max(1.0, *n.actualRows) / std::max(1.0, *n.estimatedRows);
            if (factor >= 10 || factor <= 0.1)
                n.misestimate = factor;
        }
    }
    // Stable, so nodes with equal times keep their plan order. Every index in order has an
    // exclusive time, so the values are read without a test.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return *nodes[size_t(a)].exclusiveMs > *nodes[size_t(b)].exclusiveMs;
    });
    // The node that took the most time alone, and the next ones that took a good part too.
    for (int i = 0; i < int(order.size()) && i < heaviestCount; ++i) {
        PlanNode &n = nodes[size_t(order[size_t(i)])];
        // Times of 60, 30 and 10 ms give shares of 0.6, 0.3 and 0.1: the first two are marked. The
        // first is marked whatever its share.
        if (i == 0 || n.timeShare >= kHeavyShare)
            n.heaviest = true;
    }
}

std::optional<double> QueryPlan::totalMs() const
{
    if (executionMs)
        return executionMs;
    if (!nodes.empty())
        return nodes.front().inclusiveMs;
    return std::nullopt;
}

std::optional<double> QueryPlan::totalCost() const
{
    if (!nodes.empty())
        return nodes.front().totalCost;
    return std::nullopt;
}

QString QueryPlan::sourceName(Source s)
{
    switch (s) {
    case Source::PostgreSQL:
        return QStringLiteral("PostgreSQL");
    case Source::MariaDB:
        return QStringLiteral("MariaDB");
    case Source::MySQL:
        return QStringLiteral("MySQL");
    case Source::SQLite:
        return QStringLiteral("SQLite");
    case Source::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString planNumber(double value)
{
    // The limit of 1e15 keeps the value well within qint64. Others are cut back from three
    // decimals: "1.500" becomes "1.5". The zeros stop at the point, so those of the whole part
    // stay.
    if (std::isfinite(value) && std::abs(value - std::round(value)) < 1e-9
        && std::abs(value) < 1e15)
        return QString::number(qint64(std::llround(value)));
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
