#pragma once
#include "plan/PlanModel.h"
#include <QString>

namespace PlanText {

// The figures of one node on one line: estimated and actual rows, loops, cost, time alone and
// its share, the marks (heaviest, misestimate with its factor). Empty parts are left out.
QString figures(const PlanNode &node);
// The plan as an indented tree: one line per node (its title and figures), its conditions on
// the lines below it, then the totals. A plan without nodes gives its note and raw text.
QString tree(const QueryPlan &plan);
// The plan as the database gave it in JSON; SQLite's plan rows as an array of objects with
// their id, parent and detail.
QString json(const QueryPlan &plan);
// "cost 109.93, time 1.334 ms" for the plan as a whole.
QString totals(const QueryPlan &plan);

} // namespace PlanText
