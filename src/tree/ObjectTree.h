#pragma once
#include "tree/TreeSchema.h"
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class DbConnection;
class DbQuery;

// What an object node of the object tree stands for. The element and category codes below are
// the identifiers by which statement templates and object commands recognise a node's kind.
enum class ElementKind {
    Unknown,
    Table,
    Synonym,
    Index,
    User,
    Sequence,
    Trigger,
    TableSpace,
    Procedure,
    Function,
    View,
    Package,
    PackageBody,
    UserDefined,
    Role
};

// One category of the object tree, in build order.
struct TreeCategorySpec
{
    QString caption;  // "Tables"; also the caption looked up in the schema editor
    int categoryCode; // icon and state mark of the category node
    int elementCode;  // icon of its object nodes
    ElementKind kind;
};

namespace ObjectTree {
inline constexpr int CategoryCount = 14;
// "Tables" (173/65) ... "Roles" (170/137), in the order the tree is built.
const std::array<TreeCategorySpec, CategoryCount> &buildOrder();
// The category with that caption (without regard to case), or nullptr.
const TreeCategorySpec *categoryByCaption(const QString &caption);
// The kind of an element code; Unknown for any other number.
ElementKind kindOfElement(int elementCode);
// A readable name of the kind ("table", "package body", ...), empty for Unknown.
QString kindName(ElementKind kind);

// The register name under which a selected object is recorded: the category node's text up to
// its last " (" when it ends with ")", otherwise the whole text.
QString ruleNameFor(const QString &categoryText);

// The text of a category node after its fill: caption + " (" + count + ")", or caption +
// " (Error)" when the fill failed.
QString categoryText(const QString &caption, int count, bool failed);
} // namespace ObjectTree

// The objects of one category as they become nodes: `nodes` holds the node texts in order and
// `names` the object names (without owner) handed to code completion, one per node. When a
// step failed, `failed` is set with the message, and the objects read before stay.
struct CategoryFill
{
    QStringList nodes;
    QStringList names;
    // Per node, the texts of its columns when the category lists them (SchemaRow::columns);
    // empty otherwise.
    QList<QStringList> columns;
    bool failed = false;
    QString error;
};

// Fills one category. `direct` takes the catalogue's names instead of the query: the table
// names when the upper-cased caption holds "TABLES" (with system tables when `systemTables`),
// otherwise the procedure names. Otherwise `prepare` turns the query into the statement run on
// `query` (forward only, read once), and `columns` names the result columns: a row gives the
// node owner + "." + name (name alone when the owner column is empty); a row whose node text
// equals the previous row's adds nothing. An empty query, a failing statement and a missing
// column are failures. Never throws for the database's or the query's failures.
CategoryFill fillCategory(DbConnection &connection,
                          DbQuery &query,
                          const QString &caption,
                          bool direct,
                          bool systemTables,
                          const QString &sql,
                          const SchemaRow &columns,
                          const std::function<QString(const QString &)> &prepare = {});
