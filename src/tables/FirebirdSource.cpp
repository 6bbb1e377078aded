/*
 * Rebuilds the SQL text of a stored Firebird object by reading its RDB$ rows and joining the
 * pieces into one statement. ddl() makes one Writer per call and hands it to the builder function
 * for the object kind. A builder fetches the object's main row first, gives an empty string for
 * forms it does not write, and then reads columns or parameters with further queries where the
 * kind has them. Writer holds what the builders share: the connection, the driver used for quoting
 * and the wording of types. The finished text goes through ObjectSource::statement last.
 */
#include "tables/FirebirdSource.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/SqlNames.h"
#include "support/Errors.h"
#include "tables/ObjectSource.h"
#include <QSqlDriver>
#include <iterator>
#include <memory>

namespace FirebirdSource {

namespace {

// Text of a source or name column: blobs arrive as bytes in the connection's UTF-8.
QString textOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    // A NULL column ends up as an empty string, which the callers read as "not set": no relation,
    // no default, no source.
    return value.toString();
}

// Runs the catalogue queries and turns their rows into SQL fragments. It refers to the connection
// and its driver without owning them, so both must outlive it; the queries it returns belong to
// the caller.
class Writer
{
public:
    explicit Writer(DbConnection &connection)
        : m_connection(connection)
        , m_driver(connection.database().driver())
    {}

    QString quote(const QString &name) const { return SqlNames::quotePart(name, m_driver); }

    // The first row of `sql` with :dbe_name bound to `name`; an open query, eof() when none.
    std::unique_ptr<DbQuery> rows(const QString &sql, const QString &name)
    {
        auto query = std::make_unique<DbQuery>(m_connection, sql);
        // The name is bound as it is, without quote(), because it is compared with the name the
        // catalogue stores; quoting is for the generated text.
        query->parameters().add(QStringLiteral("dbe_name"), name);
        query->open();
        return query;
    }

    // The same for a row that must be there: "<Kind> not found: <node>" when it is not.
    std::unique_ptr<DbQuery>
    existing(const QString &sql, const QString &name, ElementKind kind, const QString &node)
    {
        auto query = rows(sql, name);
        // Callers read the row without a further test, so they count on notFound raising the error
        // instead of returning. `node` is passed apart from `name` because an index is looked up
        // by its bare name but reported with its table.
        if (query->eof())
            ObjectSource::notFound(kind, node);
        return query;
    }

    // The database's default character set; parameters in another one say so.
    QString databaseCharset()
    {
        // A null string marks "not read yet". Both outcomes below store a non-null text, so the
        // query runs once per Writer even when the database has no default set.
        if (m_charset.isNull()) {
            DbQuery q(m_connection,
                      QStringLiteral("SELECT COALESCE(TRIM(RDB$CHARACTER_SET_NAME), 'NONE') FROM "
                                     "RDB$DATABASE"));
            q.open();
            m_charset = q.eof() ? QStringLiteral("NONE") : textOf(q.value(0));
        }
        return m_charset;
    }

    // The type of a parameter or result from its RDB$FIELDS row: columns from `at` on are
    // FIELD_SOURCE, MECHANISM, RELATION_NAME, FIELD_NAME, FIELD_TYPE, SUB_TYPE, PRECISION,
    // SCALE, CHARACTER_LENGTH, SEGMENT_LENGTH, CHARACTER_SET_NAME.
    QString typeOf(const DbQuery &q, int at)
    {
        // parameterRows puts name, kind, NOT NULL flag and default in columns 0 to 3, so its
        // callers pass 4 for `at` and the type code is read from column 8.
        const QString domain = textOf(q.value(at));
        const int mechanism = q.value(at + 1).toInt();
        const QString relation = textOf(q.value(at + 2));
        const QString field = textOf(q.value(at + 3));
        // The column reference must be tested first: such a row has a FIELD_SOURCE as well, and
        // the domain test below would settle the type and lose the link to the column.
        if (!relation.isEmpty() && !field.isEmpty())
            return QStringLiteral("TYPE OF COLUMN ") + quote(relation) + QLatin1Char('.')
                   + quote(field);
        // Firebird gives the domains it creates itself names starting with RDB$; another name is a
        // declared domain and is written by name. Mechanism 1 stands for TYPE OF, which takes the
        // domain's type without its constraints and default.
        if (!domain.startsWith(QLatin1String("RDB$")))
            return (mechanism == 1 ? QStringLiteral("TYPE OF ") : QString()) + quote(domain);
        const int type = q.value(at + 4).toInt();
        const int subType = q.value(at + 5).toInt();
        const int precision = q.value(at + 6).toInt();
        // The catalogue keeps the scale as zero or a negative number, so a stored -2 becomes two
        // decimals.
        const int scale = -q.value(at + 7).toInt();
        const int length = q.value(at + 8).toInt();
        const int segment = q.value(at + 9).toInt();
        const QString charset = textOf(q.value(at + 10));
        // Integers and fixed-point numbers share type codes; scale and subtype tell them apart.
        // Code 8 with scale 0 and subtype 0 is INTEGER, while a stored scale of -2 with subtype 1
        // and precision 9 gives NUMERIC(9,2). A NULL precision reads as 0 and is replaced by
        // `digits`, so code 7 with two decimals and no precision gives NUMERIC(4,2).
        const auto exact = [&](const char *integer, int digits) {
            if (scale <= 0 && subType == 0)
                return QString::fromLatin1(integer);
            return QStringLiteral("%1(%2,%3)")
                .arg(subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
                .arg(precision > 0 ? precision : digits)
                .arg(qMax(0, scale));
        };
        QString text;
        switch (type) {
        case 7:
            return exact("SMALLINT", 4);
        case 8:
            return exact("INTEGER", 9);
        case 16:
            return exact("BIGINT", 18);
        case 10:
            return QStringLiteral("FLOAT");
        case 27:
            return QStringLiteral("DOUBLE PRECISION");
        case 12:
            return QStringLiteral("DATE");
        case 13:
            return QStringLiteral("TIME");
        case 35:
            return QStringLiteral("TIMESTAMP");
        case 23:
            return QStringLiteral("BOOLEAN");
        // From here on, character types and text blobs leave the switch by break instead of
        // returning, because they can take the CHARACTER SET clause added at the end.
        case 14:
            text = QStringLiteral("CHAR(%1)").arg(length);
            break;
        case 37:
            text = QStringLiteral("VARCHAR(%1)").arg(length);
            break;
        case 261:
            text = subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT")
                                : QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
            // The segment size is left out when it is missing or 80, Firebird's default.
            if (segment > 0 && segment != 80)
                text += QStringLiteral(" SEGMENT SIZE %1").arg(segment);
            if (subType != 1)
                return text;
            break;
        default:
            // An unlisted type code stops the whole statement, so no text with a missing or wrong
            // type is returned.
            throw DatabaseError(
                QStringLiteral("Firebird type %1 of %2 is not known here").arg(type).arg(domain));
        }
        // With a database default of UTF8, a VARCHAR(20) in WIN1252 becomes "VARCHAR(20) CHARACTER
        // SET WIN1252", while one in UTF8 gets no clause.
        if (!charset.isEmpty() && charset != databaseCharset())
            text += QStringLiteral(" CHARACTER SET ") + charset;
        return text;
    }

    // One parameter: name, type, NOT NULL, default as the database keeps its text.
    QString parameter(const DbQuery &q, int at)
    {
        // The name is taken from column 0, but the flag and the default are found relative to
        // `at`, in the two columns just before the type. A change to the column order in
        // parameterRows must be matched here and in typeOf.
        QString text = quote(textOf(q.value(0))) + QLatin1Char(' ') + typeOf(q, at);
        if (q.value(at - 2).toInt() == 1)
            text += QStringLiteral(" NOT NULL");
        // The stored text brings its own keyword or sign, such as "DEFAULT 0" or "= 0", so only a
        // space is put before it.
        const QString def = textOf(q.value(at - 1)).trimmed();
        if (!def.isEmpty())
            text += QLatin1Char(' ') + def;
        return text;
    }

    DbConnection &m_connection;
    const QSqlDriver *m_driver;
    QString m_charset;
};

// The parameters of a routine, in order: name, kind (`kindColumn`: input or output, or the
// argument's position), NOT NULL flag, default, then the columns Writer::typeOf reads. `word`
// names the table's columns ("PARAMETER": RDB$PARAMETER_NAME, RDB$PARAMETER_MECHANISM,
// RDB$PARAMETER_NUMBER), `owner` its routine column ("PROCEDURE": RDB$PROCEDURE_NAME).
std::unique_ptr<DbQuery> parameterRows(Writer &w,
                                       const QString &table,
                                       const QString &word,
                                       const QString &kindColumn,
                                       const QString &owner,
                                       const QString &name)
{
    // A procedure numbers its inputs and outputs separately, so sorting by kind needs the number
    // as a second key. A function argument's position is enough by itself.
    const QString number = word == QLatin1String("PARAMETER")
                               ? QStringLiteral(", p.RDB$PARAMETER_NUMBER")
                               : QString();
    // The LEFT JOIN keeps parameters whose type has no character set, such as an INTEGER; an inner
    // join would drop them. The package condition keeps out the parameters of a packaged routine
    // with the same name.
    return w.rows(
        QStringLiteral("SELECT TRIM(p.RDB$%2_NAME), p.%3, p.RDB$NULL_FLAG, p.RDB$DEFAULT_SOURCE, "
                       "TRIM(p.RDB$FIELD_SOURCE), COALESCE(p.RDB$%2_MECHANISM, 0), "
                       "TRIM(p.RDB$RELATION_NAME), TRIM(p.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, "
                       "f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, "
                       "f.RDB$CHARACTER_LENGTH, f.RDB$SEGMENT_LENGTH, "
                       "TRIM(cs.RDB$CHARACTER_SET_NAME) FROM %1 p JOIN RDB$FIELDS f ON "
                       "f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE LEFT JOIN RDB$CHARACTER_SETS cs ON "
                       "cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID WHERE p.RDB$%4_NAME = "
                       ":dbe_name AND p.RDB$PACKAGE_NAME IS NULL ORDER BY p.%3%5")
            .arg(table, word, kindColumn, owner, number),
        name);
}

// The stored source is only the query behind AS, so the column list is rebuilt from
// RDB$RELATION_FIELDS in position order. The RDB$VIEW_BLR condition makes the name of a plain
// table count as not found.
QString view(Writer &w, const QString &name)
{
    auto source = w.existing(QStringLiteral("SELECT RDB$VIEW_SOURCE FROM RDB$RELATIONS WHERE "
                                            "RDB$RELATION_NAME = :dbe_name AND RDB$VIEW_BLR IS NOT "
                                            "NULL"),
                             name,
                             ElementKind::View,
                             name);
    const QString body = textOf(source->value(0));
    auto columns = w.rows(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                         "WHERE RDB$RELATION_NAME = :dbe_name ORDER BY "
                                         "RDB$FIELD_POSITION"),
                          name);
    QStringList names;
    // An opened query already stands on its first row, so next() is called only after reading;
    // beginning with next() would lose the first column. The other loops here follow the same
    // pattern.
    for (bool row = !columns->eof(); row; row = columns->next())
        names << w.quote(textOf(columns->value(0)));
    // All three texts go into a single arg() call, which replaces in one pass, so a "%1" inside
    // the view's own query stays as it is.
    return ObjectSource::statement(
        QStringLiteral("CREATE OR ALTER VIEW %1 (%2) AS\n%3")
            .arg(w.quote(name), names.join(QStringLiteral(", ")), body.trimmed()));
}

// Decodes RDB$TRIGGER_TYPE by range: below 8192 it is a table trigger with phase and events packed
// into bits, from 8192 a database trigger with one event, and from 16384 a DDL trigger, which
// gives an empty result.
QString trigger(Writer &w, const QString &name)
{
    auto q = w.existing(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, "
                                       "COALESCE(RDB$TRIGGER_SEQUENCE, 0), "
                                       "COALESCE(RDB$TRIGGER_INACTIVE, 0), RDB$TRIGGER_SOURCE FROM "
                                       "RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :dbe_name"),
                        name,
                        ElementKind::Trigger,
                        name);
    const QString table = textOf(q->value(0));
    const qint64 type = q->value(1).toLongLong();
    const QString source = textOf(q->value(4)).trimmed();
    if (source.isEmpty() || type >= 16384)
        return QString(); // DDL triggers, or no source kept
    QString head = QStringLiteral("CREATE OR ALTER TRIGGER ") + w.quote(name);
    // Database triggers belong to no table, so they get no FOR clause.
    if (!table.isEmpty())
        head += QStringLiteral(" FOR ") + w.quote(table);
    head += q->value(3).toInt() == 1 ? QStringLiteral(" INACTIVE") : QStringLiteral(" ACTIVE");
    if (type >= 8192) {
        static const char *const events[] = {"CONNECT",
                                             "DISCONNECT",
                                             "TRANSACTION START",
                                             "TRANSACTION COMMIT",
                                             "TRANSACTION ROLLBACK"};
        const qint64 event = type - 8192;
        // The offset from 8192 indexes the table above: 8194 gives 2, TRANSACTION START. An offset
        // past its end gives an empty result instead of reading outside the array.
        if (event >= qint64(std::size(events)))
            return QString();
        head += QStringLiteral(" ON ") + QString::fromLatin1(events[event]);
    } else {
        // Phase in the lowest bit of type + 1, then up to three two-bit event slots.
        const qint64 code = type + 1;
        // Type 17 gives code 18, binary 10010: the low bit 0 means BEFORE, the first slot holds 1
        // (INSERT), the second 2 (UPDATE) and the third 0, so the text is BEFORE INSERT OR UPDATE.
        // Type 2 gives code 3, which is AFTER INSERT.
        head += (code & 1) ? QStringLiteral(" AFTER ") : QStringLiteral(" BEFORE ");
        QStringList actions;
        for (int slot = 0; slot < 3; ++slot) {
            switch ((code >> (1 + 2 * slot)) & 3) {
            case 1:
                actions << QStringLiteral("INSERT");
                break;
            case 2:
                actions << QStringLiteral("UPDATE");
                break;
            case 3:
                actions << QStringLiteral("DELETE");
                break;
            // An unused slot holds 0 and adds no event.
            default:
                break;
            }
        }
        head += actions.join(QStringLiteral(" OR "));
    }
    head += QStringLiteral(" POSITION %1").arg(q->value(2).toInt());
    // A trigger's stored source starts with its own AS, so none is added here, unlike for
    // procedures and functions.
    return ObjectSource::statement(head + QLatin1Char('\n') + source);
}

// Puts the header together from the parameter rows and appends the stored body. Without a stored
// source the result is empty, and the parameters are not queried.
QString procedure(Writer &w, const QString &name)
{
    auto q
        = w.existing(QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE "
                                    "RDB$PROCEDURE_NAME = :dbe_name AND RDB$PACKAGE_NAME IS NULL"),
                     name,
                     ElementKind::Procedure,
                     name);
    const QString source = textOf(q->value(0)).trimmed();
    if (source.isEmpty())
        return QString();
    auto params = parameterRows(w,
                                QStringLiteral("RDB$PROCEDURE_PARAMETERS"),
                                QStringLiteral("PARAMETER"),
                                QStringLiteral("RDB$PARAMETER_TYPE"),
                                QStringLiteral("PROCEDURE"),
                                name);
    QStringList inputs;
    QStringList outputs;
    // Kind 0 is an input and the rest are outputs. The rows arrive sorted by kind and number, so
    // both lists keep their declared order, which callers of the procedure depend on.
    for (bool row = !params->eof(); row; row = params->next())
        (params->value(1).toInt() == 0 ? inputs : outputs) << w.parameter(*params, 4);
    QString text = QStringLiteral("CREATE OR ALTER PROCEDURE ") + w.quote(name);
    // Both lists are optional, and empty parentheses are avoided by leaving the clause out.
    if (!inputs.isEmpty())
        text += QStringLiteral(" (") + inputs.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!outputs.isEmpty())
        text += QStringLiteral("\nRETURNS (") + outputs.join(QStringLiteral(", "))
                + QLatin1Char(')');
    return ObjectSource::statement(text + QStringLiteral("\nAS\n") + source);
}

// Firebird keeps a function's result as a row among its arguments, so one query supplies both the
// inputs and the RETURNS type.
QString function(Writer &w, const QString &name)
{
    auto q = w.existing(QStringLiteral("SELECT RDB$FUNCTION_SOURCE, RDB$RETURN_ARGUMENT FROM "
                                       "RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = :dbe_name AND "
                                       "RDB$PACKAGE_NAME IS NULL"),
                        name,
                        ElementKind::Function,
                        name);
    const QString source = textOf(q->value(0)).trimmed();
    if (source.isEmpty())
        return QString(); // an external function
    const int returned = q->value(1).toInt();
    auto args = parameterRows(w,
                              QStringLiteral("RDB$FUNCTION_ARGUMENTS"),
                              QStringLiteral("ARGUMENT"),
                              QStringLiteral("RDB$ARGUMENT_POSITION"),
                              QStringLiteral("FUNCTION"),
                              name);
    QStringList inputs;
    QString result;
    for (bool row = !args->eof(); row; row = args->next()) {
        // RDB$RETURN_ARGUMENT holds the position of the result row. With 0 there and rows at
        // positions 0, 1 and 2, row 0 becomes the RETURNS type and the other two become inputs.
        if (args->value(1).toInt() == returned) {
            // The result has no name or default to write, so it uses typeOf directly and adds NOT
            // NULL itself.
            result = w.typeOf(*args, 4);
            if (args->value(2).toInt() == 1)
                result += QStringLiteral(" NOT NULL");
        } else {
            inputs << w.parameter(*args, 4);
        }
    }
    return ObjectSource::statement(
        QStringLiteral("CREATE OR ALTER FUNCTION %1 (%2)\nRETURNS %3\nAS\n%4")
            .arg(w.quote(name), inputs.join(QStringLiteral(", ")), result, source));
}

// The start is the initial value kept in the catalogue, not the sequence's current value. NULLs
// fall back to a start of 0 and an increment of 1.
QString sequence(Writer &w, const QString &name)
{
    auto q = w.existing(QStringLiteral("SELECT COALESCE(RDB$INITIAL_VALUE, 0), "
                                       "COALESCE(RDB$GENERATOR_INCREMENT, 1) FROM RDB$GENERATORS "
                                       "WHERE RDB$GENERATOR_NAME = :dbe_name"),
                        name,
                        ElementKind::Sequence,
                        name);
    return ObjectSource::statement(
        QStringLiteral("CREATE SEQUENCE %1 START WITH %2 INCREMENT BY %3")
            .arg(w.quote(name), q->value(0).toString(), q->value(1).toString()));
}

QString index(Writer &w, const QString &node)
{
    // Takes the part after the last dot: "EMP.IDX_NAME" gives "IDX_NAME", and a node without a dot
    // is used whole.
    const QString name = node.section(QLatin1Char('.'), -1);
    auto q = w.existing(
        QStringLiteral("SELECT TRIM(i.RDB$RELATION_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0), "
                       "COALESCE(i.RDB$INDEX_TYPE, 0), i.RDB$EXPRESSION_SOURCE, "
                       "(SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS c WHERE c.RDB$INDEX_NAME "
                       "= i.RDB$INDEX_NAME) FROM RDB$INDICES i WHERE i.RDB$INDEX_NAME = "
                       ":dbe_name"),
        name,
        ElementKind::Index,
        node);
    // An index that backs a constraint comes into being with that constraint, so a separate CREATE
    // INDEX would duplicate it.
    if (q->value(4).toInt() > 0)
        return QString(); // made by its constraint
    QString text = QStringLiteral("CREATE ");
    if (q->value(1).toInt() == 1)
        text += QStringLiteral("UNIQUE ");
    if (q->value(2).toInt() == 1)
        text += QStringLiteral("DESCENDING ");
    text += QStringLiteral("INDEX ") + w.quote(name) + QStringLiteral(" ON ")
            + w.quote(textOf(q->value(0)));
    const QString expression = textOf(q->value(3)).trimmed();
    // An expression index is described by its source text instead of a column list, so the
    // segments are not queried.
    if (!expression.isEmpty())
        return ObjectSource::statement(text + QStringLiteral(" COMPUTED BY ") + expression);
    // The order of the segments is part of the index definition, hence the sort by position.
    auto segments = w.rows(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS "
                                          "WHERE RDB$INDEX_NAME = :dbe_name ORDER BY "
                                          "RDB$FIELD_POSITION"),
                           name);
    QStringList columns;
    for (bool row = !segments->eof(); row; row = segments->next())
        columns << w.quote(textOf(segments->value(0)));
    return ObjectSource::statement(text + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                                   + QLatin1Char(')'));
}

} // namespace

// The Writer is local, so its cached character set lasts for one call and is never carried over to
// another connection. Kinds without a builder give an empty string, not an error.
QString ddl(DbConnection &connection, ElementKind kind, const QString &name)
{
    Writer w(connection);
    switch (kind) {
    case ElementKind::View:
        return view(w, name);
    case ElementKind::Trigger:
        return trigger(w, name);
    case ElementKind::Procedure:
        return procedure(w, name);
    case ElementKind::Function:
        return function(w, name);
    case ElementKind::Sequence:
        return sequence(w, name);
    case ElementKind::Index:
        return index(w, name);
    default:
        return QString();
    }
}

} // namespace FirebirdSource
