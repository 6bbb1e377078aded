/*
 * Turns the plan output of PostgreSQL, MariaDB, MySQL and SQLite into one QueryPlan tree. read()
 * picks the reader by source; the reader keeps the raw text, adds each node after its parent, and
 * calls finish() once the last node is in. The two JSON formats are walked by recursion, while
 * SQLite's rows are linked through their ids. Text that cannot be read gives a plan without nodes
 * whose note says why, so a caller has to check empty() before it uses the root.
 */
#include "plan/PlanReaders.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <map>

namespace PlanReaders {
namespace {

// Lists are joined, so ["a.id", "b.id"] becomes "a.id, b.id". Null and objects give an empty text.
QString scalarText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return planNumber(v.toDouble());
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array: {
        QStringList parts;
        for (const QJsonValue &e : v.toArray())
            parts << scalarText(e);
        return parts.join(QStringLiteral(", "));
    }
    default:
        return QString();
    }
}

// An empty array counts as scalar, so it becomes a field with an empty text and not a child
// operation.
bool isScalarArray(const QJsonValue &v)
{
    if (!v.isArray())
        return false;
    for (const QJsonValue &e : v.toArray()) {
        if (e.isObject() || e.isArray())
            return false;
    }
    return true;
}

// A string counts when the whole of it is a number: "1.00" gives 1, while "10KiB" gives nothing. A
// missing key gives nothing too, which keeps "not reported" apart from 0.
std::optional<double> number(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        // MySQL writes some figures as strings ("1.00", "10KiB").
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// Source and raw text stay in the returned plan, so it can still be shown as text.
QueryPlan unreadable(QueryPlan plan, const QString &why)
{
    plan.nodes.clear();
    plan.note = why;
    return plan;
}

// --- PostgreSQL ---------------------------------------------------------------------------

void addPostgresNode(QueryPlan &plan, const QJsonObject &o, int parent)
{
    PlanNode n;
    n.operation = o.value(QStringLiteral("Node Type")).toString();
    // ModifyTable covers several statements; the "Operation" field tells which, such as Insert or
    // Delete.
    if (n.operation == QLatin1String("ModifyTable") && o.contains(QStringLiteral("Operation")))
        n.operation = o.value(QStringLiteral("Operation")).toString();
    // The strategy gives the names PostgreSQL uses in its text plans. Other strategies keep the
    // plain "Aggregate".
    if (n.operation == QLatin1String("Aggregate")) {
        const QString strategy = o.value(QStringLiteral("Strategy")).toString();
        if (strategy == QLatin1String("Hashed"))
            n.operation = QStringLiteral("HashAggregate");
        else if (strategy == QLatin1String("Sorted"))
            n.operation = QStringLiteral("GroupAggregate");
    }
    // The first of these keys with a value names the object, with the schema in front when the
    // plan gives one: "public" and "orders" become "public.orders".
    for (const char *key : {"Relation Name", "Function Name", "CTE Name", "Tuplestore Name"}) {
        const QString name = o.value(QLatin1String(key)).toString();
        if (!name.isEmpty()) {
            const QString schema = o.value(QStringLiteral("Schema")).toString();
            n.object = schema.isEmpty() ? name : schema + QLatin1Char('.') + name;
            break;
        }
    }
    // A subquery scan reads no named relation, so its alias is the best name for the box.
    if (n.object.isEmpty() && n.operation == QLatin1String("Subquery Scan"))
        n.object = o.value(QStringLiteral("Alias")).toString();
    n.index = o.value(QStringLiteral("Index Name")).toString();
    n.joinType = o.value(QStringLiteral("Join Type")).toString();
    n.estimatedRows = number(o, QStringLiteral("Plan Rows"));
    n.startupCost = number(o, QStringLiteral("Startup Cost"));
    n.totalCost = number(o, QStringLiteral("Total Cost"));
    n.actualRows = number(o, QStringLiteral("Actual Rows"));
    n.loops = number(o, QStringLiteral("Actual Loops"));
    // PostgreSQL reports this time as an average per loop, while inclusiveMs covers all loops: 0.5
    // ms over 200 loops is 100 ms.
    if (const auto t = number(o, QStringLiteral("Actual Total Time")))
        n.inclusiveMs = *t * n.loops.value_or(1);
    n.sharedHit = number(o, QStringLiteral("Shared Hit Blocks"));
    n.sharedRead = number(o, QStringLiteral("Shared Read Blocks"));
    const auto sw = number(o, QStringLiteral("Shared Written Blocks"));
    const auto tw = number(o, QStringLiteral("Temp Written Blocks"));
    // Shared and temporary blocks are added into one figure. It stays empty when the plan has
    // neither, so that unknown does not look like zero.
    if (sw || tw)
        n.written = sw.value_or(0) + tw.value_or(0);
    QJsonArray children;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("Plans")) {
            children = it.value().toArray();
            continue;
        }
        // Nested objects and lists of objects have no plain text form and are left out of the
        // fields. "Plans" has been picked out before this test.
        if (it.value().isObject() || (it.value().isArray() && !isScalarArray(it.value())))
            continue;
        const QString text = scalarText(it.value());
        n.fields.append({key, text});
        // Takes in "Hash Cond", "Filter" and "Join Filter". The test for "Rows" keeps out "Rows
        // Removed by Filter", which is a count and not a condition.
        if (key.endsWith(QLatin1String(" Cond"))
            || (key.endsWith(QLatin1String("Filter")) && !key.startsWith(QLatin1String("Rows")))
            || key == QLatin1String("Sort Key") || key == QLatin1String("Group Key"))
            n.conditions.append({key, text});
    }
    // The node is moved into the plan before its children are read, because they need its index as
    // their parent. The index stays valid while the vector grows; a reference would not.
    const int at = plan.add(std::move(n), parent);
    for (const QJsonValue &child : children)
        addPostgresNode(plan, child.toObject(), at);
}

// --- MariaDB and MySQL --------------------------------------------------------------------

// Names of the objects that hold operations, as the plan shows them.
QString mysqlOperation(const QString &key)
{
    static const std::map<QString, QString> names = {
        {QStringLiteral("query_block"), QStringLiteral("Query block")},
        {QStringLiteral("nested_loop"), QStringLiteral("Nested loop")},
        {QStringLiteral("block-nl-join"), QStringLiteral("Block nested loop join")},
        {QStringLiteral("filesort"), QStringLiteral("Sort")},
        {QStringLiteral("ordering_operation"), QStringLiteral("Sort")},
        {QStringLiteral("grouping_operation"), QStringLiteral("Group")},
        {QStringLiteral("duplicates_removal"), QStringLiteral("Remove duplicates")},
        {QStringLiteral("temporary_table"), QStringLiteral("Temporary table")},
        {QStringLiteral("union_result"), QStringLiteral("Union")},
        {QStringLiteral("materialized"), QStringLiteral("Materialize")},
        {QStringLiteral("materialized_from_subquery"), QStringLiteral("Materialize")},
        {QStringLiteral("subqueries"), QStringLiteral("Subqueries")},
        {QStringLiteral("expression_cache"), QStringLiteral("Expression cache")},
        {QStringLiteral("read_sorted_file"), QStringLiteral("Read sorted file")},
        {QStringLiteral("window_functions_computation"), QStringLiteral("Window functions")},
        {QStringLiteral("having_condition"), QStringLiteral("Having")},
    };
    const auto it = names.find(key);
    if (it != names.end())
        return it->second;
    // A key not in the table is made readable: "attached_subqueries" becomes "Attached
    // subqueries".
    QString shown = key;
    shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!shown.isEmpty())
        shown[0] = shown[0].toUpper();
    return shown;
}

QString accessOperation(const QString &accessType)
{
    static const std::map<QString, QString> names = {
        {QStringLiteral("ALL"), QStringLiteral("Table scan")},
        {QStringLiteral("index"), QStringLiteral("Full index scan")},
        {QStringLiteral("range"), QStringLiteral("Index range scan")},
        {QStringLiteral("ref"), QStringLiteral("Index lookup")},
        {QStringLiteral("eq_ref"), QStringLiteral("Unique index lookup")},
        {QStringLiteral("ref_or_null"), QStringLiteral("Index lookup or null")},
        {QStringLiteral("const"), QStringLiteral("Constant row")},
        {QStringLiteral("system"), QStringLiteral("Constant row")},
        {QStringLiteral("index_merge"), QStringLiteral("Index merge")},
        {QStringLiteral("fulltext"), QStringLiteral("Full-text search")},
        {QStringLiteral("unique_subquery"), QStringLiteral("Unique subquery lookup")},
        {QStringLiteral("index_subquery"), QStringLiteral("Subquery index lookup")},
        {QStringLiteral("hash_ALL"), QStringLiteral("Hash join scan")},
        {QStringLiteral("hash_index"), QStringLiteral("Hash join index scan")},
    };
    const auto it = names.find(accessType);
    if (it != names.end())
        return it->second;
    // An access type not in the table is shown as the database wrote it, and a missing one as
    // "Table".
    return accessType.isEmpty() ? QStringLiteral("Table") : accessType;
}

// Whether an object of a plan holds figures only (r_engine_stats, cost_info) rather than
// operations.
bool figuresOnly(const QJsonObject &o)
{
    // One nested object or list of objects is enough to make it an operation. Lists of plain
    // values still count as figures, and so does an empty object.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.value().isObject() || (it.value().isArray() && !isScalarArray(it.value())))
            return false;
    }
    return true;
}

// Declared ahead because this function and addMySqlChildren() call each other.
void addMySqlNode(QueryPlan &plan, const QString &key, const QJsonValue &value, int parent);

// The operations inside `value` (an array of objects, or an object) below `parent`.
void addMySqlChildren(QueryPlan &plan, const QJsonValue &value, int parent)
{
    if (value.isArray()) {
        // Each key of each element is one operation: [{"table": ...}, {"table": ...}] gives two
        // nodes side by side below parent.
        for (const QJsonValue &e : value.toArray()) {
            const QJsonObject o = e.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                addMySqlNode(plan, it.key(), it.value(), parent);
        }
    }
}

void addMySqlNode(QueryPlan &plan, const QString &key, const QJsonValue &value, int parent)
{
    PlanNode n;
    n.operation = mysqlOperation(key);
    if (value.isArray()) {
        // nested_loop, query_specifications, subqueries: a list of operations.
        if (key == QLatin1String("query_specifications")) {
            // This list gets no box of its own; its query blocks hang directly below the node that
            // holds it.
            addMySqlChildren(plan, value, parent);
            return;
        }
        const int at = plan.add(std::move(n), parent);
        addMySqlChildren(plan, value, at);
        return;
    }
    // A plain value, such as a string or a number, is no operation and adds no node.
    if (!value.isObject())
        return;
    const QJsonObject o = value.toObject();
    const bool table = key == QLatin1String("table");
    if (table) {
        n.object = o.value(QStringLiteral("table_name")).toString();
        const QString access = o.value(QStringLiteral("access_type")).toString();
        n.operation = accessOperation(access);
        if (o.value(QStringLiteral("delete")).toInt() == 1)
            n.operation = QStringLiteral("Delete (") + n.operation + QLatin1Char(')');
        if (o.value(QStringLiteral("update")).toInt() == 1)
            n.operation = QStringLiteral("Update (") + n.operation + QLatin1Char(')');
        n.index = o.value(QStringLiteral("key")).toString();
        // MariaDB: rows; MySQL: rows_examined_per_scan.
        n.estimatedRows = number(o, QStringLiteral("rows"));
        // The two databases use different keys for the estimate, so the second is tried when the
        // first gave no number.
        if (!n.estimatedRows)
            n.estimatedRows = number(o, QStringLiteral("rows_examined_per_scan"));
        n.actualRows = number(o, QStringLiteral("r_rows"));
    }
    if (key == QLatin1String("block-nl-join") || key == QLatin1String("hash-join"))
        n.joinType = o.value(QStringLiteral("join_type")).toString();
    if (key == QLatin1String("query_block")) {
        const auto id = number(o, QStringLiteral("select_id"));
        // Gives "Query block #1". The number also matters to comparePlans(), which pairs nodes
        // without an object by this text, so blocks with different ids are not taken for each
        // other.
        if (id)
            n.operation += QStringLiteral(" #") + planNumber(*id);
        const QString op = o.value(QStringLiteral("operation")).toString();
        if (!op.isEmpty())
            n.operation += QLatin1Char(' ') + op;
    }
    if (key == QLatin1String("union_result"))
        n.object = o.value(QStringLiteral("table_name")).toString();
    n.loops = number(o, QStringLiteral("r_loops"));
    // MariaDB: r_total_time_ms covers the node and what is below it; a table's own time is
    // r_table_time_ms and r_other_time_ms.
    if (const auto total = number(o, QStringLiteral("r_total_time_ms")))
        n.inclusiveMs = total;
    const auto tableTime = number(o, QStringLiteral("r_table_time_ms"));
    const auto otherTime = number(o, QStringLiteral("r_other_time_ms"));
    const auto unpackTime = number(o, QStringLiteral("r_unpack_time_ms"));
    // The parts are used when there is no total: 3 ms for the table and 1 ms for other work give 4
    // ms exclusive. One of the two times is enough here, as finish() works out the other from the
    // children.
    if (!n.inclusiveMs && (tableTime || otherTime || unpackTime))
        n.exclusiveMs = tableTime.value_or(0) + otherTime.value_or(0) + unpackTime.value_or(0);

    // Child operations are collected first and added after the loop. Their parent has no index
    // until it is in the plan, and the loop still fills in its fields.
    std::vector<std::pair<QString, QJsonValue>> children;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonValue v = it.value();
        // This test must come before the one for child operations, which would otherwise turn
        // every object of figures into a box. The field names keep the group as a prefix, as in
        // "cost_info.query_cost".
        if (v.isObject() && figuresOnly(v.toObject())) {
            // cost_info, r_engine_stats ...: figures of this node.
            const QJsonObject inner = v.toObject();
            for (auto f = inner.begin(); f != inner.end(); ++f)
                n.fields.append({it.key() + QLatin1Char('.') + f.key(), scalarText(f.value())});
            if (it.key() == QLatin1String("cost_info")) {
                // prefix_cost is the running cost of a join up to this table; query_cost is the
                // cost of a whole block and is used when the first is missing.
                n.totalCost = number(inner, QStringLiteral("prefix_cost"));
                if (!n.totalCost)
                    n.totalCost = number(inner, QStringLiteral("query_cost"));
            }
            if (it.key() == QLatin1String("r_engine_stats"))
                n.sharedRead = number(inner, QStringLiteral("pages_accessed"));
            continue;
        }
        if (v.isObject() || (v.isArray() && !isScalarArray(v))) {
            children.emplace_back(it.key(), v);
            continue;
        }
        const QString text = scalarText(v);
        n.fields.append({it.key(), text});
        // Matches "attached_condition" and "index_condition" among others; the sort key and the
        // compared columns are listed with them.
        if (it.key().endsWith(QLatin1String("condition")) || it.key() == QLatin1String("sort_key")
            || it.key() == QLatin1String("ref"))
            n.conditions.append({it.key(), text});
    }
    // A cost written directly on the object counts when cost_info gave none.
    if (!n.totalCost)
        n.totalCost = number(o, QStringLiteral("cost"));
    const int at = plan.add(std::move(n), parent);
    for (const auto &[childKey, childValue] : children)
        addMySqlNode(plan, childKey, childValue, at);
}

// --- SQLite -------------------------------------------------------------------------------

void describeSqlite(PlanNode &n, const QString &detail)
{
    // The captures are the verb, the table, the alias, the kind of index, its name, and the text
    // in the closing brackets. "SEARCH b USING INDEX ib (a_id=?)" gives SEARCH, b, no alias,
    // INDEX, ib and a_id=?. The word TABLE is optional because SQLite versions differ in writing
    // it. The pattern is static, so it is compiled once.
    static const QRegularExpression scan(
        QStringLiteral("^(SCAN|SEARCH)\\s+(?:TABLE\\s+)?(\\S+)(?:\\s+AS\\s+(\\S+))?"
                       "(?:\\s+USING\\s+(.*?INDEX|INTEGER PRIMARY KEY|PRIMARY KEY)\\s*(\\S*))?"
                       "(?:\\s*\\((.*)\\))?\\s*$"));
    n.fields.append({QStringLiteral("detail"), detail});
    const auto m = scan.match(detail);
    // Steps such as "USE TEMP B-TREE FOR ORDER BY" read no table; the whole line becomes the
    // operation.
    if (!m.hasMatch()) {
        n.operation = detail;
        return;
    }
    n.operation = m.captured(1);
    n.object = m.captured(2);
    const QString how = m.captured(4);
    if (how.endsWith(QLatin1String("INDEX"))) {
        const QString name = m.captured(5);
        // An index without a name leaves this capture empty or holding the bracketed condition, so
        // the kind is shown instead. The same goes for an automatic index, which SQLite builds for
        // the one query.
        n.index = name.startsWith(QLatin1Char('(')) || name.isEmpty() ? how : name;
        if (how.contains(QLatin1String("AUTOMATIC")))
            n.index = how;
    } else if (!how.isEmpty()) {
        n.index = how;
    }
    if (!m.captured(3).isEmpty())
        n.fields.append({QStringLiteral("alias"), m.captured(3)});
    QString cond = m.captured(6);
    // With a primary key there is no name, so a condition without blanks lands in the name's
    // capture: "(rowid=?)" is cut to "rowid=?" here. One with blanks does not fit there and
    // arrives in the sixth capture.
    if (cond.isEmpty() && m.captured(5).startsWith(QLatin1Char('(')))
        cond = m.captured(5).mid(1).chopped(1);
    if (!cond.isEmpty())
        n.conditions.append({QStringLiteral("condition"), cond});
}

} // namespace

QueryPlan readPostgres(const QString &json)
{
    QueryPlan plan;
    plan.source = QueryPlan::Source::PostgreSQL;
    plan.raw = json;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return unreadable(plan, QStringLiteral("The plan is no JSON text: ") + error.errorString());
    const QJsonArray outer = doc.array();
    // PostgreSQL wraps the plan in an array with one object per statement; the first is read. A
    // bare object is accepted as well, since array() is then empty.
    const QJsonObject top = outer.isEmpty() ? doc.object() : outer.first().toObject();
    if (!top.value(QStringLiteral("Plan")).isObject())
        return unreadable(plan, QStringLiteral("The plan holds no \"Plan\" object."));
    addPostgresNode(plan, top.value(QStringLiteral("Plan")).toObject(), -1);
    plan.planningMs = number(top, QStringLiteral("Planning Time"));
    plan.executionMs = number(top, QStringLiteral("Execution Time"));
    // The root is there, because the "Plan" object has just added it. It has actual rows when the
    // statement was run.
    plan.analyzed = plan.nodes.front().actualRows.has_value();
    plan.finish();
    return plan;
}

QueryPlan readMySql(const QString &json, QueryPlan::Source source)
{
    QueryPlan plan;
    plan.source = source;
    plan.raw = json;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return unreadable(plan,
                          QStringLiteral("The plan is no JSON object: ") + error.errorString());
    const QJsonObject top = doc.object();
    if (!top.value(QStringLiteral("query_block")).isObject())
        return unreadable(plan, QStringLiteral("The plan holds no \"query_block\" object."));
    addMySqlNode(plan, QStringLiteral("query_block"), top.value(QStringLiteral("query_block")), -1);
    // When the block is missing this is an empty object, and the planning time stays empty.
    const QJsonObject optimization = top.value(QStringLiteral("query_optimization")).toObject();
    plan.planningMs = number(optimization, QStringLiteral("r_total_time_ms"));
    // Actual rows are read for tables alone, so the root's rows cannot tell whether the statement
    // ran, as they do in readPostgres(). Any measured node settles it.
    for (const PlanNode &n : plan.nodes) {
        if (n.actualRows || n.loops)
            plan.analyzed = true;
    }
    plan.finish();
    return plan;
}

QueryPlan readSqlite(const std::vector<SqliteRow> &rows)
{
    QueryPlan plan;
    plan.source = QueryPlan::Source::SQLite;
    // Writes the rows in the same "id|parent|detail" form that read() takes apart, so the raw text
    // can be read again.
    for (const SqliteRow &r : rows)
        plan.raw += QStringLiteral("%1|%2|%3\n").arg(r.id).arg(r.parent).arg(r.detail);
    // The rows form a forest; one root holds it, as the sqlite3 shell's "QUERY PLAN" line.
    PlanNode root;
    root.operation = QStringLiteral("QUERY PLAN");
    // Added before the rows so that it becomes node 0, the index used below for rows without a
    // known parent.
    plan.add(std::move(root), -1);
    std::map<int, int> byId; // SQLite's id -> node index
    for (const SqliteRow &r : rows) {
        PlanNode n;
        describeSqlite(n, r.detail);
        // The parent's row must come before its children's. For rows (2, 0) and (5, 2), the first
        // finds no id 0 and goes below the root as node 1; the second finds id 2 and goes below
        // node 1. A repeated id stands for its latest row from then on.
        const auto parent = byId.find(r.parent);
        byId[r.id] = plan.add(std::move(n), parent == byId.end() ? 0 : parent->second);
    }
    plan.finish();
    return plan;
}

QueryPlan read(QueryPlan::Source source, const QString &text)
{
    switch (source) {
    case QueryPlan::Source::PostgreSQL:
        return readPostgres(text);
    case QueryPlan::Source::MariaDB:
    case QueryPlan::Source::MySQL:
        return readMySql(text, source);
    case QueryPlan::Source::SQLite: {
        std::vector<SqliteRow> rows;
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char('|'));
            // One short line makes the whole text unreadable, so that no partial tree is shown.
            if (parts.size() < 3) {
                QueryPlan plan;
                plan.source = source;
                plan.raw = text;
                return unreadable(plan,
                                  QStringLiteral("The plan rows are not \"id|parent|detail\"."));
            }
            // The detail may contain "|" itself, so everything after the second one is joined
            // again: "3|0|SCAN a|b" keeps "SCAN a|b". An id that is no number reads as 0.
            rows.push_back({parts[0].toInt(), parts[1].toInt(), parts.mid(2).join('|')});
        }
        return readSqlite(rows);
    }
    case QueryPlan::Source::Unknown:
        break;
    }
    // An unknown source gives no nodes; the raw text and the note are what can be shown.
    QueryPlan plan;
    plan.raw = text;
    plan.note = QStringLiteral("The plan of this database is shown as it came.");
    return plan;
}

} // namespace PlanReaders
