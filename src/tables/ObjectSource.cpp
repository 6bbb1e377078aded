/*
 * Fetches the SQL text that recreates a database object. ddl() opens the connection if needed and
 * picks a reader by the Qt driver name; the readers here query the server's catalog or its SHOW
 * CREATE command and pass the result through statement(), so each text ends alike. Two outcomes
 * must be kept apart: an empty string means that the kind or driver is not supported, while a
 * DatabaseError means that a supported object was not found or not readable.
 */
#include "tables/ObjectSource.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/SqlNames.h"
#include "support/Errors.h"
#include "tables/FirebirdSource.h"
#include <QSqlDriver>

namespace ObjectSource {

// Always throws, so the readers can go on after calling it as if the object exists. A view gives
// "View not found: sales.totals"; a kind without a word of its own is called "Object".
void notFound(ElementKind kind, const QString &name)
{
    const char *word = kind == ElementKind::Procedure  ? "Procedure"
                       : kind == ElementKind::Function ? "Function"
                       : kind == ElementKind::View     ? "View"
                       : kind == ElementKind::Trigger  ? "Trigger"
                       : kind == ElementKind::Index    ? "Index"
                       : kind == ElementKind::Sequence ? "Sequence"
                                                       : "Object";
    throw DatabaseError(QString::fromLatin1(word) + QStringLiteral(" not found: ") + name);
}

QString statement(const QString &text)
{
    QString body = text.trimmed();
    // Trims again after each semicolon removed, because blanks may stand between them: "SELECT 1 ;
    // ;" becomes "SELECT 1 ;", then "SELECT 1", and is returned as "SELECT 1;" with a line break.
    // Exactly one semicolon is left however many the server sent.
    while (body.endsWith(QLatin1Char(';')))
        body = body.chopped(1).trimmed();
    return body + QStringLiteral(";\n");
}

namespace {
// Every row's first column as a statement; nothing when there are no rows.
QString collect(DbQuery &query)
{
    QString text;
    query.open();
    // After open() the query already stands on its first row, so eof() decides about that row and
    // next() about the later ones. Rows with a null text are skipped, as they would otherwise add
    // a lone semicolon.
    for (bool row = !query.eof(); row; row = query.next())
        if (!query.value(0).isNull())
            text += statement(query.value(0).toString());
    return text;
}

QString sqliteSource(DbConnection &connection, ElementKind kind, const QString &name)
{
    const char *type = kind == ElementKind::View      ? "view"
                       : kind == ElementKind::Trigger ? "trigger"
                       : kind == ElementKind::Index   ? "index"
                                                      : nullptr;
    // Procedures, functions and sequences are not objects of their own in SQLite, so they give an
    // empty text and not an error.
    if (!type)
        return QString();
    // sqlite_master keeps the original CREATE text. It is NULL for the indexes SQLite makes itself
    // for UNIQUE and PRIMARY KEY constraints, so asking for one of those ends in notFound().
    DbQuery query(connection,
                  QStringLiteral("SELECT sql FROM sqlite_master WHERE type = :dbe_type AND name "
                                 "= :dbe_name AND sql IS NOT NULL"));
    query.parameters().add(QStringLiteral("dbe_type"), QString::fromLatin1(type));
    query.parameters().add(QStringLiteral("dbe_name"), name);
    const QString text = collect(query);
    if (text.isEmpty())
        notFound(kind, name);
    return text;
}

// SHOW CREATE returns the definition in a column whose name depends on the kind, so each case sets
// both the keyword and the column to look for.
QString mySqlSource(DbConnection &connection, ElementKind kind, const QString &name)
{
    QString what;
    QString column;
    QString object = name;
    switch (kind) {
    case ElementKind::Procedure:
        what = QStringLiteral("PROCEDURE");
        column = QStringLiteral("Create Procedure");
        break;
    case ElementKind::Function:
        what = QStringLiteral("FUNCTION");
        column = QStringLiteral("Create Function");
        break;
    case ElementKind::View:
        what = QStringLiteral("VIEW");
        column = QStringLiteral("Create View");
        break;
    case ElementKind::Trigger:
        what = QStringLiteral("TRIGGER");
        column = QStringLiteral("SQL Original Statement");
        break;
    case ElementKind::Sequence:
        what = QStringLiteral("SEQUENCE");
        // The definition of a sequence is looked up under the same heading as that of a table.
        column = QStringLiteral("Create Table");
        break;
    default:
        return QString();
    }
    // An object name cannot be bound as a parameter in SHOW CREATE, so it is quoted into the text.
    DbQuery query(connection,
                  QStringLiteral("SHOW CREATE ") + what + QLatin1Char(' ')
                      + SqlNames::quotePart(object, connection.database().driver()));
    query.open();
    // Looked up by name after open(), when the result's columns are known. The test below guards
    // both the row and the column before the value is read.
    const int at = query.indexOf(column);
    if (query.eof() || at < 0)
        notFound(kind, name);
    // Without the privilege to see the definition the server answers NULL.
    if (query.value(at).isNull())
        throw DatabaseError(QStringLiteral("The definition of %1 is not readable with this "
                                           "user's privileges")
                                .arg(name));
    return statement(query.value(at).toString());
}

// "schema.name" split at its first dot; without a dot the schema is empty (the search path).
std::pair<QString, QString> schemaAndName(const QString &name)
{
    // Only the first dot separates: "sales.v.1" gives "sales" and "v.1".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(), name};
    return {name.left(dot), name.mid(dot + 1)};
}

QString postgresSource(DbConnection &connection, ElementKind kind, const QString &name)
{
    // Without a schema the condition covers the schemas on the search path, leaving out implicit
    // ones such as pg_catalog. Objects of the same name in two of those schemas are then both
    // returned, one statement after the other.
    const auto [schema, object] = schemaAndName(name);
    // The schema condition on a namespace alias "n".
    const QString inSchema = schema.isEmpty()
                                 ? QStringLiteral("n.nspname = ANY (current_schemas(false))")
                                 : QStringLiteral("n.nspname = :dbe_schema");
    QString sql;
    switch (kind) {
    case ElementKind::Procedure:
    case ElementKind::Function:
        // Overloads share a name, so each one yields a statement, ordered by oid to keep the
        // output stable. The prokind test also keeps out aggregates, for which
        // pg_get_functiondef() raises an error.
        sql = QStringLiteral("SELECT pg_catalog.pg_get_functiondef(p.oid) FROM "
                             "pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = "
                             "p.pronamespace WHERE p.proname = :dbe_name AND p.prokind = '%1' AND ")
                  .arg(kind == ElementKind::Procedure ? QLatin1Char('p') : QLatin1Char('f'))
              + inSchema + QStringLiteral(" ORDER BY p.oid");
        break;
    case ElementKind::View:
        // pg_get_viewdef() returns only the query, so the CREATE line is put in front here.
        // Materialized views get a plain CREATE because PostgreSQL has no OR REPLACE for them.
        sql = QStringLiteral(
                  "SELECT 'CREATE ' || CASE c.relkind WHEN 'm' THEN 'MATERIALIZED VIEW ' ELSE "
                  "'OR REPLACE VIEW ' END || quote_ident(n.nspname) || '.' || "
                  "quote_ident(c.relname) || ' AS' || chr(10) || "
                  "pg_catalog.pg_get_viewdef(c.oid, true) FROM pg_catalog.pg_class c JOIN "
                  "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('v', "
                  "'m') AND c.relname = :dbe_name AND ")
              + inSchema;
        break;
    // Without a schema this case searches all schemas, not just the search path. Internal
    // triggers, such as those behind foreign keys, are left out.
    case ElementKind::Trigger:
        // Trigger names belong to their table: every trigger of that name.
        sql = QStringLiteral("SELECT pg_catalog.pg_get_triggerdef(t.oid, true) FROM "
                             "pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = "
                             "t.tgrelid JOIN pg_catalog.pg_namespace n ON n.oid = "
                             "c.relnamespace WHERE NOT t.tgisinternal AND t.tgname = :dbe_name")
              + (schema.isEmpty() ? QString() : QStringLiteral(" AND ") + inSchema)
              + QStringLiteral(" ORDER BY t.oid");
        break;
    case ElementKind::Index:
        // Kind 'i' is an ordinary index and 'I' a partitioned one.
        sql = QStringLiteral("SELECT pg_catalog.pg_get_indexdef(c.oid) FROM pg_catalog.pg_class "
                             "c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
                             "c.relkind IN ('i', 'I') AND c.relname = :dbe_name AND ")
              + inSchema;
        break;
    case ElementKind::Sequence:
        // PostgreSQL has no function that returns a sequence's definition, so the statement is put
        // together from the columns of pg_sequences.
        sql = QStringLiteral(
                  "SELECT 'CREATE SEQUENCE ' || quote_ident(s.schemaname) || '.' || "
                  "quote_ident(s.sequencename) || ' AS ' || s.data_type::text || ' INCREMENT BY "
                  "' || s.increment_by || ' MINVALUE ' || s.min_value || ' MAXVALUE ' || "
                  "s.max_value || ' START WITH ' || s.start_value || ' CACHE ' || s.cache_size "
                  "|| CASE WHEN s.cycle THEN ' CYCLE' ELSE ' NO CYCLE' END FROM "
                  "pg_catalog.pg_sequences s JOIN pg_catalog.pg_namespace n ON n.nspname = "
                  "s.schemaname WHERE s.sequencename = :dbe_name AND ")
              + inSchema;
        break;
    default:
        return QString();
    }
    DbQuery query(connection, sql);
    query.parameters().add(QStringLiteral("dbe_name"), object);
    // Bound only when the text contains :dbe_schema, which is the case exactly when a schema was
    // given.
    if (!schema.isEmpty())
        query.parameters().add(QStringLiteral("dbe_schema"), schema);
    const QString text = collect(query);
    if (text.isEmpty())
        notFound(kind, name);
    return text;
}
} // namespace

QString ddl(DbConnection &connection, ElementKind kind, const QString &name)
{
    if (kind == ElementKind::Unknown || name.isEmpty())
        return QString();
    // Opened before the driver is asked for and the readers run their queries.
    if (!connection.isOpen())
        connection.open();
    const QString driver = connection.driverName();
    if (driver == QLatin1String("QSQLITE"))
        return sqliteSource(connection, kind, name);
    if (driver == QLatin1String("QMYSQL"))
        return mySqlSource(connection, kind, name);
    if (driver == QLatin1String("QPSQL"))
        return postgresSource(connection, kind, name);
    if (driver == QLatin1String("QIBASE"))
        return FirebirdSource::ddl(connection, kind, name);
    return QString();
}

} // namespace ObjectSource
