#pragma once
#include "plan/PlanModel.h"
#include <QString>
#include <vector>

// What changed from one plan of a statement to the next. Nodes are paired by what they read
// (the table, else the operation), in the order they stand in their plans: a scan of the same
// table that became another operation is a change, not a removal and an addition.
struct PlanDiff
{
    enum class Kind { Same, Added, Removed, Changed };
    struct Change
    {
        Kind kind = Kind::Same;
        int before = -1; // node index in the earlier plan; -1 for an added node
        int after = -1;  // node index in the later plan; -1 for a removed node
        QString text;    // "Seq Scan on b -> Index Scan on b using ib", "rows 5000 -> 10 (x0.002)"
    };
    std::vector<Change> changes;   // the nodes that differ, in the later plan's order
    std::vector<Kind> beforeMarks; // per node of the earlier plan
    std::vector<Kind> afterMarks;  // per node of the later plan
    // "cost 109.93 -> 20.1, time 1.3 ms -> 0.2 ms"
    QString totals;

    bool hasChange(Kind kind) const;
};

PlanDiff comparePlans(const QueryPlan &before, const QueryPlan &after);
