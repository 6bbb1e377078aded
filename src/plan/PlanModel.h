#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <vector>

// A query plan as the database reported it, in one form for every database: a tree of
// operations with the figures the database gave for each. Figures a database does not report
// stay empty; nothing is made up.
//
// Units: rows are per loop of the node (as PostgreSQL and MariaDB both report them), costs in
// the database's own units, times in milliseconds summed over all loops of the node.
struct PlanNode
{
    QString operation; // "Seq Scan", "Hash Join", "Table scan", "SEARCH" ...
    QString object;    // the table (or view, function, CTE) read; empty when none
    QString index;     // the index used; empty when none
    QString joinType;  // "Inner", "Left", "BNL" ...
    QList<QPair<QString, QString>> conditions; // ("Hash Cond", "(b.a_id = a.id)") ...
    std::optional<double> estimatedRows;
    std::optional<double> startupCost;
    std::optional<double> totalCost;
    std::optional<double> actualRows;
    std::optional<double> loops;
    std::optional<double> inclusiveMs; // this node and the nodes below it, all loops
    std::optional<double> exclusiveMs; // this node alone (inclusive less its children's)
    std::optional<double> sharedHit;   // buffers: blocks (PostgreSQL) or pages (MariaDB)
    std::optional<double> sharedRead;
    std::optional<double> written;
    // Every field the database gave for the node, in its own names and order.
    QList<QPair<QString, QString>> fields;

    int parent = -1;
    std::vector<int> children;
    int depth = 0;

    // Marks set by QueryPlan::finish().
    bool heaviest = false;             // among the nodes that took the most time alone
    std::optional<double> misestimate; // actual / estimated rows when >= 10 or <= 0.1
    double timeShare = 0;              // exclusive time / the plan's total time, 0..1

    // "Seq Scan on b", "SEARCH a USING INDEX ib": the operation and what it reads.
    QString title() const;
    // Rows flowing out of the node: actual rows times loops when it ran, else the estimate.
    double rowsOut() const;
};

class QueryPlan
{
public:
    enum class Source { Unknown, PostgreSQL, MariaDB, MySQL, SQLite };

    Source source = Source::Unknown;
    bool analyzed = false; // the statement ran: actual figures are there
    QString statement;     // the statement explained
    QString raw;           // the plan text as the database returned it
    // Set when the text could not be read into nodes (an unknown format): why. The raw text
    // is then all there is.
    QString note;
    std::optional<double> planningMs;
    std::optional<double> executionMs;
    std::vector<PlanNode> nodes; // nodes[0] is the root; parents come before their children

    bool empty() const { return nodes.empty(); }
    // Adds a node below `parent` (-1: the root) and answers its index.
    int add(PlanNode node, int parent);
    // Exclusive times, time shares, heaviest nodes and misestimates; call once the nodes are
    // all in. The heaviest are the node that took the most time alone and, of the next
    // `heaviestCount` - 1, those that took a quarter of the time or more.
    void finish(int heaviestCount = 3);
    // The total time of the plan: the execution time, else the root's inclusive time.
    std::optional<double> totalMs() const;
    std::optional<double> totalCost() const;
    static QString sourceName(Source s);
};

// A number as the plan shows it: integers without decimals, others with up to 3.
QString planNumber(double value);
