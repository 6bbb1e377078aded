/*
 * Builds the diagram model through ODBC's catalogue functions. A first call lists the tables and
 * views; from that finished list the code picks the schema that is written without a prefix, then
 * walks the list once, asking for columns, primary key and foreign keys in turn. Each call runs on
 * its own Statement, which turns failures into DatabaseError through check(). Failing table or
 * column lists end the read, while failing key lists leave the model without that detail.
 */
#include "connections/Database.h"
#include "diagram/SchemaReader.h"
#include <QHash>
#include <QSqlDriver>
#include <sql.h>
#include <sqlext.h>

namespace {

// One catalogue call's statement handle, freed on every path.
class Statement
{
public:
    // A throw from here skips the destructor, which is right because no handle was allocated.
    explicit Statement(SQLHDBC dbc)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt)))
            throw DatabaseError(
                QStringLiteral("Cannot read the catalogue of the ODBC data source"));
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    SQLHSTMT handle() const { return m_stmt; }

    // The driver's message of the last call.
    QString message() const
    {
        // SQLSTATE is five characters, and the sixth holds the terminator.
        SQLCHAR state[6] = {};
        SQLCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        QStringList out;
        // Diagnostic records count from 1, and the call stops succeeding once i passes the last
        // one. A message longer than the buffer still counts as success, so it is added cut short
        // and the loop goes on.
        for (SQLSMALLINT i = 1; SQL_SUCCEEDED(SQLGetDiagRec(
                 SQL_HANDLE_STMT, m_stmt, i, state, &native, text, sizeof(text), &length));
             ++i)
            out << QString::fromUtf8(reinterpret_cast<const char *>(text)).trimmed();
        return out.isEmpty() ? QStringLiteral("the driver gave no message")
                             : out.join(QLatin1Char(' '));
    }
    // Must come right after the call that gave rc: the next ODBC call on the handle clears the
    // diagnostics message() reads.
    void check(SQLRETURN rc, const QString &what) const
    {
        if (!SQL_SUCCEEDED(rc))
            throw DatabaseError(QStringLiteral("Cannot read %1: %2").arg(what, message()));
    }
    bool fetch() const { return SQL_SUCCEEDED(SQLFetch(m_stmt)); }
    // Column `n` (from 1) as text; a null string for NULL.
    QString text(SQLUSMALLINT n) const
    {
        // Room for 1023 bytes and the terminator; a longer value is cut there and still counts as
        // success.
        QByteArray buffer(1024, Qt::Uninitialized);
        SQLLEN length = 0;
        // For NULL the driver reports SQL_NULL_DATA instead of writing text, so the uninitialised
        // buffer must not be read.
        if (!SQL_SUCCEEDED(SQLGetData(m_stmt, n, SQL_C_CHAR, buffer.data(), buffer.size(), &length))
            || length == SQL_NULL_DATA)
            return QString();
        return QString::fromUtf8(buffer.constData());
    }
    // Text that is no integer, a null string included, gives 0.
    int number(SQLUSMALLINT n) const { return text(n).toInt(); }

private:
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

// Arguments of a catalogue call: a null string passes NULL (any), others their UTF-8 text.
struct Arg
{
    explicit Arg(const QString &s)
        : bytes(s.toUtf8())
        , null(s.isNull())
    {}
    // Points into this object's own bytes, so the Arg has to outlive the catalogue call. An empty
    // string that is not null passes a real pointer with length 0, which ODBC tells apart from
    // NULL.
    SQLCHAR *ptr() { return null ? nullptr : reinterpret_cast<SQLCHAR *>(bytes.data()); }
    SQLSMALLINT len() const { return null ? 0 : SQLSMALLINT(bytes.size()); }
    QByteArray bytes;
    bool null;
};

// One row of the table list, with names exactly as the driver gave them, because the later calls
// hand them back to it.
struct Found
{
    QString catalog;
    QString schema;
    QString name;
    bool isView = false;
};

// A null schema is not in the list, so tables of drivers without schemas are kept.
bool systemSchema(const QString &schema)
{
    static const QStringList names{
        QStringLiteral("information_schema"), QStringLiteral("pg_catalog"), QStringLiteral("sys")};
    return names.contains(schema, Qt::CaseInsensitive);
}

} // namespace

SchemaModel SchemaReader::readOdbc(DbConnection &connection, const Hooks &hooks)
{
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid())
        throw DatabaseError(QStringLiteral("Connection is not open"));
    // Copies the connection handle out of the variant, which must hold an ODBC one. The Qt driver
    // still owns it, so it is not freed here.
    SQLHDBC dbc = *static_cast<const SQLHANDLE *>(handle.constData());

    // Collected in full before any details are read: the choice of home and the total for progress
    // both need the whole list.
    QList<Found> found;
    {
        Statement s(dbc);
        Arg types(QStringLiteral("TABLE,VIEW"));
        s.check(SQLTables(s.handle(), nullptr, 0, nullptr, 0, nullptr, 0, types.ptr(), types.len()),
                QStringLiteral("the list of tables"));
        while (s.fetch()) {
            // Braces evaluate left to right, so columns 1 to 4 are read in ascending order, as
            // some drivers demand of SQLGetData.
            Found f{s.text(1), s.text(2), s.text(3), s.text(4).contains(QLatin1String("VIEW"))};
            if (!systemSchema(f.schema) && !f.name.startsWith(QLatin1String("sqlite_")))
                found << f;
        }
    }
    // The schema most tables lie in stands for the default one.
    QHash<QString, int> perSchema;
    for (const Found &f : std::as_const(found))
        ++perSchema[f.schema];
    QString home;
    // With 12 tables in "dbo" and 3 in "audit", home ends as "dbo" whichever the hash yields
    // first. On a tie the one met first stays, and the hash's order is not fixed.
    for (auto it = perSchema.cbegin(); it != perSchema.cend(); ++it) {
        if (it.value() > perSchema.value(home, 0) || home.isNull())
            home = it.key();
    }
    // With home "dbo", dbo.Orders becomes "Orders" and audit.Log becomes "audit.Log". t.schema
    // below is blanked by the same rule.
    const auto keyOf = [&](const QString &schema, const QString &name) {
        return schema.isEmpty() || schema == home ? name : schema + QLatin1Char('.') + name;
    };

    SchemaModel model;
    model.defaultSchema = home;
    bool foreignKeysListed = true;
    int done = 0;
    for (const Found &f : std::as_const(found)) {
        // Asked once per table, before its catalogue calls; a stop throws, so no partial model is
        // returned.
        if (hooks.stopped && hooks.stopped())
            throw ReadStopped();
        DiagramTable t;
        t.schema = f.schema == home ? QString() : f.schema;
        t.name = f.name;
        t.isView = f.isView;
        {
            Statement s(dbc);
            // Uses f.schema, not t.schema, which is blank for the home schema and would no longer
            // name it to the driver.
            Arg cat(f.catalog), sch(f.schema), name(f.name);
            s.check(SQLColumns(s.handle(),
                               cat.ptr(),
                               cat.len(),
                               sch.ptr(),
                               sch.len(),
                               name.ptr(),
                               name.len(),
                               nullptr,
                               0),
                    QStringLiteral("the columns of %1").arg(f.name));
            while (s.fetch()) {
                DiagramColumn c;
                c.name = s.text(4);
                c.type = s.text(6);
                // A driver that answers "nullability unknown" leaves the column nullable.
                c.notNull = s.number(11) == SQL_NO_NULLS;
                t.columns << c;
            }
        }
        if (!t.isView) {
            Statement s(dbc);
            Arg cat(f.catalog), sch(f.schema), name(f.name);
            // A failure here is passed over: the table just shows no primary key.
            if (SQL_SUCCEEDED(SQLPrimaryKeys(s.handle(),
                                             cat.ptr(),
                                             cat.len(),
                                             sch.ptr(),
                                             sch.len(),
                                             name.ptr(),
                                             name.len()))) {
                while (s.fetch()) {
                    const QString column = s.text(4);
                    for (DiagramColumn &c : t.columns) {
                        if (c.name == column)
                            c.primaryKey = true;
                    }
                }
            }
        }
        // After the first refusal no further table is asked, so the note appears once.
        if (!t.isView && foreignKeysListed) {
            Statement s(dbc);
            Arg cat(f.catalog), sch(f.schema), name(f.name);
            // The referenced side is left open and this table is given as the referencing side, so
            // the rows are its own outgoing keys.
            const SQLRETURN rc = SQLForeignKeys(s.handle(),
                                                nullptr,
                                                0,
                                                nullptr,
                                                0,
                                                nullptr,
                                                0,
                                                cat.ptr(),
                                                cat.len(),
                                                sch.ptr(),
                                                sch.len(),
                                                name.ptr(),
                                                name.len());
            if (!SQL_SUCCEEDED(rc)) {
                foreignKeysListed = false;
                model.notes << QStringLiteral("The ODBC driver does not list foreign keys: %1")
                                   .arg(s.message());
            } else {
                // Keys from here on belong to this table; the search below must not extend those
                // of earlier tables.
                const qsizetype first = model.foreignKeys.size();
                while (s.fetch()) {
                    const int seq = s.number(9);
                    const QString target = keyOf(s.text(2), s.text(3));
                    const QString fkName = s.text(12);
                    // Rows come ordered by sequence, so the columns of several keys may
                    // interleave: a row continues the key of its target and name that has
                    // exactly the columns before it.
                    qsizetype into = -1;
                    // Take two unnamed two-column keys to one target, with rows of sequence 1, 1,
                    // 2, 2. Each 1 skips this loop and starts a key. The first 2 joins the first
                    // key, which then has two columns, so the second 2 passes it by and joins the
                    // second key.
                    for (qsizetype i = first; i < model.foreignKeys.size() && seq > 1; ++i) {
                        const DiagramForeignKey &k = model.foreignKeys[i];
                        if (k.toTable == target && k.name == fkName
                            && k.columns.size() == seq - 1) {
                            into = i;
                            break;
                        }
                    }
                    if (into < 0) {
                        DiagramForeignKey fk;
                        fk.name = fkName;
                        fk.fromTable = t.key();
                        fk.toTable = target;
                        model.foreignKeys << fk;
                        into = model.foreignKeys.size() - 1;
                    }
                    // The pair is the referencing column first, then the column it points to.
                    model.foreignKeys[into].columns << qMakePair(s.text(8), s.text(4));
                }
            }
        }
        model.tables << t;
        if (hooks.progress)
            hooks.progress(++done, int(found.size()));
    }
    return model;
}
