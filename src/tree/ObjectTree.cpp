/*
 * Holds the fixed list of object categories and reads the objects of one category from the
 * database. The lookups by caption and by element code search the same static list that sets the
 * build order. fillCategory takes names straight from DbCatalog or runs the category's query
 * through fillFromQuery, and turns failures into fields of the returned CategoryFill. The caller
 * can then make the node's caption with categoryText, and ruleNameFor takes the added suffix off
 * again.
 */
#include "tree/ObjectTree.h"
#include "connections/Catalog.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "support/Errors.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace ObjectTree {

const std::array<TreeCategorySpec, CategoryCount> &buildOrder()
{
    // Built on the first call and kept until the program ends, so pointers to its entries stay
    // valid. Element codes must stay distinct, because kindOfElement returns the first hit; 0 is a
    // real code here (Procedures), so it can't serve as "none".
    static const std::array<TreeCategorySpec, CategoryCount> list = {{
        {QStringLiteral("Tables"), 173, 65, ElementKind::Table},
        {QStringLiteral("Synonyms"), 172, 66, ElementKind::Synonym},
        {QStringLiteral("Indexes"), 166, 146, ElementKind::Index},
        {QStringLiteral("Users"), 85, 150, ElementKind::User},
        {QStringLiteral("Sequences"), 171, 28, ElementKind::Sequence},
        {QStringLiteral("Triggers"), 174, 163, ElementKind::Trigger},
        {QStringLiteral("Table spaces"), 175, 30, ElementKind::TableSpace},
        {QStringLiteral("Procedures"), 169, 0, ElementKind::Procedure},
        {QStringLiteral("Functions"), 165, 69, ElementKind::Function},
        {QStringLiteral("Views"), 21, 122, ElementKind::View},
        {QStringLiteral("Packages"), 167, 78, ElementKind::Package},
        {QStringLiteral("Package Bodys"), 168, 79, ElementKind::PackageBody},
        {QStringLiteral("User defined"), 118, 24, ElementKind::UserDefined},
        {QStringLiteral("Roles"), 170, 137, ElementKind::Role},
    }};
    return list;
}

const TreeCategorySpec *categoryByCaption(const QString &caption)
{
    for (const TreeCategorySpec &c : buildOrder())
        if (c.caption.compare(caption, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

ElementKind kindOfElement(int elementCode)
{
    for (const TreeCategorySpec &c : buildOrder())
        if (c.elementCode == elementCode)
            return c.kind;
    return ElementKind::Unknown;
}

QString kindName(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Table:
        return QStringLiteral("table");
    case ElementKind::Synonym:
        return QStringLiteral("synonym");
    case ElementKind::Index:
        return QStringLiteral("index");
    case ElementKind::User:
        return QStringLiteral("user");
    case ElementKind::Sequence:
        return QStringLiteral("sequence");
    case ElementKind::Trigger:
        return QStringLiteral("trigger");
    case ElementKind::TableSpace:
        return QStringLiteral("table space");
    case ElementKind::Procedure:
        return QStringLiteral("procedure");
    case ElementKind::Function:
        return QStringLiteral("function");
    case ElementKind::View:
        return QStringLiteral("view");
    case ElementKind::Package:
        return QStringLiteral("package");
    case ElementKind::PackageBody:
        return QStringLiteral("package body");
    case ElementKind::UserDefined:
        return QStringLiteral("user-defined type");
    case ElementKind::Role:
        return QStringLiteral("role");
    case ElementKind::Unknown:
        break;
    }
    return {};
}

// Undoes categoryText: "Tables (12)" and "Tables (Error)" both give "Tables". Searching from the
// end keeps brackets that belong to the caption itself.
QString ruleNameFor(const QString &categoryText)
{
    if (categoryText.endsWith(')')) {
        const qsizetype at = categoryText.lastIndexOf(QStringLiteral(" ("));
        if (at >= 0)
            return categoryText.left(at);
    }
    return categoryText;
}

QString categoryText(const QString &caption, int count, bool failed)
{
    if (failed)
        return caption + QStringLiteral(" (Error)");
    return caption + QStringLiteral(" (") + QString::number(count) + ')';
}

} // namespace ObjectTree

namespace {

// An empty name is treated like a missing column, so optional columns have to be tested for
// emptiness before this is called.
int columnIndex(const QSqlRecord &record, const QString &name)
{
    const int at = name.isEmpty() ? -1 : record.indexOf(name);
    if (at < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return at;
}

void fillFromQuery(DbQuery &query, const QString &sql, const SchemaRow &columns, CategoryFill &out)
{
    if (sql.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("The query of the category is empty"));
    query.close();
    query.setSql(sql);
    // Has to be chosen before the statement runs; the loop below only moves forward.
    query.setForwardOnly(true);
    query.open();
    QSqlQuery *q = query.sqlQuery();
    const QSqlRecord record = q->record();
    // The columns are resolved before the loop, so a wrong column name fails even on an empty
    // result and before any node is added.
    const int nameAt = columnIndex(record, columns.name);
    const int ownerAt = columns.owner.isEmpty() ? -1 : columnIndex(record, columns.owner);
    const int columnsAt = columns.columns.isEmpty() ? -1 : columnIndex(record, columns.columns);
    QString previous;
    bool first = true;
    // After open() the query already stands on its first row, so the loop reads that row before it
    // calls next().
    for (bool onRow = !query.eof(); onRow; onRow = q->next()) {
        const QString name = q->value(nameAt).toString();
        const QString text = ownerAt >= 0 ? q->value(ownerAt).toString() + '.' + name : name;
        // Only neighbouring rows are compared, so a query that lists columns must keep the rows of
        // one object together: HR.EMP with ID, then HR.EMP with NAME, gives one node with two
        // columns. `first` is needed because an empty text in the first row would equal the empty
        // `previous`, and columns.last() below would then have no list to work on.
        if (first || text != previous) {
            out.nodes << text;
            out.names << name;
            if (columnsAt >= 0)
                out.columns.append(QStringList());
        }
        if (columnsAt >= 0) {
            const QString column = q->value(columnsAt).toString();
            // An object whose row has no column text keeps its empty list, so `columns` stays in
            // step with `nodes`.
            if (!column.isEmpty())
                out.columns.last() << column;
        }
        previous = text;
        first = false;
    }
    query.close();
}

} // namespace

CategoryFill fillCategory(DbConnection &connection,
                          DbQuery &query,
                          const QString &caption,
                          bool direct,
                          bool systemTables,
                          const QString &sql,
                          const SchemaRow &columns,
                          const std::function<QString(const QString &)> &prepare)
{
    // Declared outside the try block, so the nodes read before a failure are still returned.
    CategoryFill out;
    try {
        if (direct) {
            // "Table spaces" doesn't count as a table caption: upper-cased it is "TABLE SPACES",
            // with a blank in the middle.
            out.nodes = caption.toUpper().contains(QStringLiteral("TABLES"))
                            ? DbCatalog::tableNames(connection, systemTables)
                            : DbCatalog::procedureNames(connection);
            out.names = out.nodes;
        } else {
            // `prepare` runs inside the try block too, so an exception from replacing macros is
            // reported like a failed statement.
            fillFromQuery(query, prepare ? prepare(sql) : sql, columns, out);
        }
    } catch (const AppError &e) {
        out.failed = true;
        out.error = e.message();
    } catch (const std::exception &e) {
        out.failed = true;
        out.error = QString::fromLocal8Bit(e.what());
    }
    // A failure can leave fillFromQuery before its own close(), so the query is closed here.
    if (out.failed)
        query.close();
    return out;
}
