/*
 * Turns a query plan into text: a line of figures for a node, a line of totals for the plan, an
 * indented tree that puts both together, and a JSON form. The functions keep no state and just
 * read the plan they are given. Figures are mostly optional values, and a part whose value is
 * absent is left out of its line. In the tree, a plan without nodes falls back to its note and raw
 * text.
 */
#include "plan/PlanText.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace PlanText {

QString figures(const PlanNode &n)
{
    QStringList parts;
    if (n.estimatedRows)
        parts << QStringLiteral("rows %1 est.").arg(planNumber(*n.estimatedRows));
    if (n.actualRows)
        parts << QStringLiteral("%1 actual").arg(planNumber(*n.actualRows));
    // One loop tells the reader nothing, so the count is left out when it is exactly 1.
    if (n.loops && *n.loops != 1)
        parts << QStringLiteral("loops %1").arg(planNumber(*n.loops));
    // A startup cost without a total cost is dropped.
    if (n.totalCost) {
        parts << (n.startupCost ? QStringLiteral("cost %1..%2")
                                      .arg(planNumber(*n.startupCost), planNumber(*n.totalCost))
                                : QStringLiteral("cost %1").arg(planNumber(*n.totalCost)));
    }
    // timeShare is a fraction of one, so 0.256 is shown as 26%.
    if (n.exclusiveMs)
        parts << QStringLiteral("time %1 ms alone (%2%)")
                     .arg(planNumber(*n.exclusiveMs))
                     .arg(qRound(n.timeShare * 100));
    // One known counter is enough to show the pair; the other then reads as 0.
    if (n.sharedHit || n.sharedRead)
        parts << QStringLiteral("buffers hit %1 read %2")
                     .arg(planNumber(n.sharedHit.value_or(0)),
                          planNumber(n.sharedRead.value_or(0)));
    if (n.heaviest)
        parts << QStringLiteral("HEAVIEST");
    if (n.misestimate)
        parts << QStringLiteral("MISESTIMATE x%1").arg(planNumber(*n.misestimate));
    return parts.join(QStringLiteral(", "));
}

QString totals(const QueryPlan &plan)
{
    QStringList parts;
    if (const auto cost = plan.totalCost())
        parts << QStringLiteral("cost %1").arg(planNumber(*cost));
    if (plan.planningMs)
        parts << QStringLiteral("planning %1 ms").arg(planNumber(*plan.planningMs));
    if (const auto ms = plan.totalMs())
        parts << QStringLiteral("time %1 ms").arg(planNumber(*ms));
    return parts.join(QStringLiteral(", "));
}

QString json(const QueryPlan &plan)
{
    // Just SQLite rows without a note are rebuilt as JSON below; other text goes out as stored,
    // with a newline added if it lacks one.
    if (plan.source != QueryPlan::Source::SQLite || !plan.note.isEmpty())
        return plan.raw.endsWith(QLatin1Char('\n')) ? plan.raw : plan.raw + QLatin1Char('\n');
    QJsonArray rows;
    for (const QString &line : plan.raw.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        QJsonObject row;
        row.insert(QStringLiteral("id"), parts.value(0).toInt());
        row.insert(QStringLiteral("parent"), parts.value(1).toInt());
        // The detail may itself contain the separator, so the pieces after the second one are
        // joined again: "3|0|SCAN a|b" gives id 3, parent 0 and detail "SCAN a|b". A missing or
        // non-numeric id or parent becomes 0.
        row.insert(QStringLiteral("detail"), parts.mid(2).join(QLatin1Char('|')));
        rows.append(row);
    }
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Indented));
}

QString tree(const QueryPlan &plan)
{
    if (plan.empty())
        return plan.note + QLatin1Char('\n') + plan.raw
               + (plan.raw.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n"));
    QString out;
    // Depth first, in the order the database gave the children.
    std::vector<int> stack{0};
    // The walk starts at node 0 and follows children, so a node not linked from there is not
    // printed.
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const PlanNode &n = plan.nodes[size_t(at)];
        const QString indent(n.depth * 4, QLatin1Char(' '));
        out += indent + (n.depth > 0 ? QStringLiteral("-> ") : QString()) + n.title();
        if (!n.joinType.isEmpty())
            out += QStringLiteral(" [") + n.joinType + QLatin1Char(']');
        const QString f = figures(n);
        if (!f.isEmpty())
            out += QStringLiteral("  (") + f + QLatin1Char(')');
        out += QLatin1Char('\n');
        for (const auto &[label, text] : n.conditions)
            out += indent + QStringLiteral("      ") + label + QStringLiteral(": ") + text
                   + QLatin1Char('\n');
        // Pushed in reverse because the stack returns the last one first: for children 1 and 2,
        // pushing 2 and then 1 prints 1 with its whole subtree before 2.
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c)
            stack.push_back(*c);
    }
    const QString t = totals(plan);
    if (!t.isEmpty())
        out += QStringLiteral("Total: ") + t + QLatin1Char('\n');
    return out;
}

} // namespace PlanText
