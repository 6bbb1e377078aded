/*
 * Pairs the nodes of two plans and reports the differences as one mark per node, a list of texts
 * and a line of totals. Both trees are walked depth first: earlier nodes wait in a queue under
 * their key, and a later node takes the next one from the queue of its own key. A later node that
 * finds none left is added, an earlier node not taken is removed, and a pair is same or changed by
 * operation, index and row flow.
 */
#include "plan/PlanCompare.h"
#include <QStringList>
#include <algorithm>
#include <map>

namespace {

// The prefixes keep a table from sharing a queue with an operation of the same name.
QString pairingKey(const PlanNode &n)
{
    return n.object.isEmpty() ? QStringLiteral("op:") + n.operation
                              : QStringLiteral("obj:") + n.object;
}

// Nodes in depth-first order, the order a reader of the plan meets them.
std::vector<int> preorder(const QueryPlan &plan)
{
    std::vector<int> order;
    if (plan.empty())
        return order;
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        order.push_back(at);
        const auto &children = plan.nodes[size_t(at)].children;
        // Pushed last to first, so that the first child lies on top of the stack and is visited
        // next.
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            stack.push_back(*c);
    }
    return order;
}

QString arrow(const QString &a, const QString &b)
{
    return a + QStringLiteral(" -> ") + b;
}

void addTotal(QStringList &parts,
              const QString &what,
              std::optional<double> a,
              std::optional<double> b,
              const QString &unit)
{
    // A total missing from both plans is left out; missing from one, it shows as "?" on that side.
    if (!a && !b)
        return;
    const auto shown = [&unit](std::optional<double> v) {
        return v ? planNumber(*v) + unit : QStringLiteral("?");
    };
    parts << what + QLatin1Char(' ') + arrow(shown(a), shown(b));
}

} // namespace

bool PlanDiff::hasChange(Kind kind) const
{
    return std::any_of(
        changes.begin(), changes.end(), [kind](const Change &c) { return c.kind == kind; });
}

PlanDiff comparePlans(const QueryPlan &before, const QueryPlan &after)
{
    PlanDiff diff;
    // Marks start as Removed and Added, and pairing overwrites them. The last loop finds the
    // removed nodes by what is still unchanged.
    diff.beforeMarks.assign(before.nodes.size(), PlanDiff::Kind::Removed);
    diff.afterMarks.assign(after.nodes.size(), PlanDiff::Kind::Added);
    std::map<QString, std::vector<int>> waiting; // key -> earlier nodes not yet paired, in order
    for (int b : preorder(before))
        waiting[pairingKey(before.nodes[size_t(b)])].push_back(b);
    std::map<QString, size_t> taken;
    for (int a : preorder(after)) {
        const PlanNode &na = after.nodes[size_t(a)];
        const QString key = pairingKey(na);
        auto &list = waiting[key];
        // Counts the earlier nodes of this key already used. With two earlier scans of a table and
        // three later ones, the third sees 2 >= 2 and counts as added.
        size_t &next = taken[key];
        if (next >= list.size()) {
            diff.changes.push_back(
                {PlanDiff::Kind::Added, -1, a, QStringLiteral("added: ") + na.title()});
            continue;
        }
        const int b = list[next++];
        const PlanNode &nb = before.nodes[size_t(b)];
        QStringList what;
        if (nb.operation != na.operation || nb.index != na.index)
            what << arrow(nb.title(), na.title());
        const double rb = nb.rowsOut(), ra = na.rowsOut();
        // Rows differ when one side has none or the factor is above 2: 5000 -> 10 is reported, 100
        // -> 200 is not. The test for zero stands before the divisions, which need both sides
        // positive.
        if (std::max(rb, ra) > 0 && (std::min(rb, ra) <= 0 || ra / rb > 2 || rb / ra > 2)) {
            QString rows = QStringLiteral("rows ") + arrow(planNumber(rb), planNumber(ra));
            if (rb > 0)
                rows += QStringLiteral(" (x%1)").arg(planNumber(ra / rb));
            what << rows;
        }
        const PlanDiff::Kind kind = what.isEmpty() ? PlanDiff::Kind::Same : PlanDiff::Kind::Changed;
        diff.beforeMarks[size_t(b)] = kind;
        diff.afterMarks[size_t(a)] = kind;
        if (kind == PlanDiff::Kind::Changed)
            diff.changes.push_back(
                {kind, b, a, na.title() + QStringLiteral(": ") + what.join(QStringLiteral("; "))});
    }
    // Removed nodes have no place in the later plan, so they follow at the end, in the earlier
    // plan's order.
    for (int b : preorder(before)) {
        if (diff.beforeMarks[size_t(b)] == PlanDiff::Kind::Removed)
            diff.changes.push_back({PlanDiff::Kind::Removed,
                                    b,
                                    -1,
                                    QStringLiteral("removed: ") + before.nodes[size_t(b)].title()});
    }
    QStringList totals;
    addTotal(totals, QStringLiteral("cost"), before.totalCost(), after.totalCost(), QString());
    addTotal(
        totals, QStringLiteral("time"), before.totalMs(), after.totalMs(), QStringLiteral(" ms"));
    diff.totals = totals.join(QStringLiteral(", "));
    return diff;
}
