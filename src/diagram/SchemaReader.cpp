/*
 * Reads tables, columns and foreign keys from an open database into a SchemaModel. The entry point
 * picks a reader by the Qt driver's name, then marks the foreign-key columns and sorts, so the
 * readers need do neither. Rows that belong to one table or one constraint arrive next to each
 * other, and the catalogue readers start a new entry whenever the identifying value changes; their
 * queries' ordering is therefore part of the logic. Failures and a requested stop leave as
 * exceptions, and the partly filled model is dropped.
 */
#include "diagram/SchemaReader.h"
#include "connections/Catalog.h"
#include "connections/Database.h"
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

using SchemaReader::Hooks;

// Called between queries, so a stop takes effect once the running query has returned. The callback
// is optional; without one, reading cannot be stopped this way.
void checkStop(const Hooks &hooks)
{
    if (hooks.stopped && hooks.stopped())
        throw SchemaReader::ReadStopped();
}

// Runs a catalogue query; DatabaseError "Cannot read <what>: <database's message>".
QSqlQuery run(const QSqlDatabase &db,
              const QString &what,
              const QString &sql,
              const QVariantList &values = {})
{
    QSqlQuery q(db);
    // Must be set before the query is executed. The readers only step forward with next(), so the
    // driver need not cache rows for going back.
    q.setForwardOnly(true);
    bool ok = false;
    // Without values the text is executed directly, with no prepare step; with values they are
    // bound to the "?" marks by position, so their order must match the SQL.
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        // After a failed prepare, exec() is skipped, so that lastError() still tells the first
        // cause.
        ok = ok && q.exec();
    }
    if (!ok)
        throw DatabaseError(
            QStringLiteral("Cannot read %1: %2").arg(what, sqlErrorText(q.lastError())));
    return q;
}

QString quoted(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// --- SQLite -------------------------------------------------------------------------------

SchemaModel readSqlite(const QSqlDatabase &db, const Hooks &hooks)
{
    SchemaModel model;
    // Reading main.sqlite_master leaves out temporary tables and attached databases. The
    // underscore is escaped because LIKE takes a bare one for any character, which would also hide
    // a user's table called "sqlitex".
    QSqlQuery list = run(db,
                         QStringLiteral("the list of tables"),
                         QStringLiteral("select name, type from main.sqlite_master "
                                        "where type in ('table', 'view') "
                                        "and name not like 'sqlite\\_%' escape '\\'"));
    while (list.next()) {
        DiagramTable t;
        t.name = list.value(0).toString();
        t.isView = list.value(1).toString() == QLatin1String("view");
        model.tables << t;
    }
    model.defaultSchema = QStringLiteral("main");
    list.finish();
    // Foreign keys may spell a table differently from its definition, while the model matches keys
    // exactly; this map leads back to the defined spelling.
    QHash<QString, QString> byLowerName; // SQLite compares table names without regard to case
    for (const DiagramTable &t : std::as_const(model.tables))
        byLowerName.insert(t.name.toLower(), t.name);

    const int total = int(model.tables.size());
    int done = 0;
    for (DiagramTable &t : model.tables) {
        checkStop(hooks);
        const QString what = QStringLiteral("the columns of %1").arg(t.name);
        QSqlQuery cols
            = run(db, what, QStringLiteral("pragma main.table_info(%1)").arg(quoted(t.name)));
        // The fields of table_info used here are 1 name, 2 declared type, 3 not-null flag and 5
        // the column's place in the primary key, counted from 1, with 0 for a column outside it.
        while (cols.next()) {
            DiagramColumn c;
            c.name = cols.value(1).toString();
            c.type = cols.value(2).toString();
            c.notNull = cols.value(3).toInt() != 0;
            c.primaryKey = cols.value(5).toInt() > 0;
            t.columns << c;
        }
        cols.finish();
        if (!t.isView) {
            QSqlQuery fks
                = run(db,
                      QStringLiteral("the foreign keys of %1").arg(t.name),
                      QStringLiteral("pragma main.foreign_key_list(%1)").arg(quoted(t.name)));
            // SQLite numbers the foreign keys of each table from 0, so -1 matches none, and the
            // variable must start afresh for each table.
            int lastId = -1;
            while (fks.next()) {
                const int id = fks.value(0).toInt();
                // A key over several columns gives one row per column with the same id. Rows with
                // ids 0, 0, 1 make two foreign keys, the first with two column pairs.
                if (id != lastId) {
                    DiagramForeignKey fk;
                    fk.fromTable = t.name;
                    const QString target = fks.value(2).toString();
                    // A key may name a table that does not exist; it then keeps the name as
                    // written.
                    fk.toTable = byLowerName.value(target.toLower(), target);
                    model.foreignKeys << fk;
                    lastId = id;
                }
                // "to" is NULL when the key names only the table: its primary key is meant.
                model.foreignKeys.last().columns
                    << qMakePair(fks.value(3).toString(), fks.value(4).toString());
            }
        }
        // Counts finished tables, columns and foreign keys included, so the last call reports
        // total of total.
        if (hooks.progress)
            hooks.progress(++done, total);
    }
    // Resolve keys that reference the parent's primary key implicitly.
    for (DiagramForeignKey &fk : model.foreignKeys) {
        // Done after the loop over all tables because a parent may be listed after its child, and
        // its columns must be known by now.
        const DiagramTable *parent = model.table(fk.toTable);
        if (!parent)
            continue;
        // For a column parent_id that references only "parent", whose primary key is id, the empty
        // second name is filled in and the pair becomes (parent_id, id).
        QStringList pk;
        for (const DiagramColumn &c : parent->columns) {
            if (c.primaryKey)
                pk << c.name;
        }
        for (qsizetype i = 0; i < fk.columns.size(); ++i) {
            if (fk.columns[i].second.isEmpty() && i < pk.size())
                fk.columns[i].second = pk[i];
        }
    }
    return model;
}

// --- PostgreSQL ---------------------------------------------------------------------------

const char kPgUserSchemas[] = "n.nspname not in ('pg_catalog', 'information_schema') "
                              "and n.nspname not like 'pg\\_toast%' "
                              "and n.nspname not like 'pg\\_temp\\_%'";

// Reads all user schemas with one query for columns and one for foreign keys, instead of asking
// table by table. Names in the current schema lose their prefix, and both queries go through the
// same rule so that their keys agree.
SchemaModel readPostgres(const QSqlDatabase &db, const Hooks &hooks)
{
    SchemaModel model;
    QSqlQuery current
        = run(db, QStringLiteral("the current schema"), QStringLiteral("select current_schema()"));
    // current_schema() can be NULL, when no schema on the search path exists. home is then empty,
    // and the tables' keys all carry their schema.
    const QString home = current.next() ? current.value(0).toString() : QStringLiteral("public");
    current.finish();
    model.defaultSchema = home;
    const auto schemaOf = [&](const QString &s) {
        return s == home ? QString() : s;
    };
    const auto keyOf = [&](const QString &s, const QString &t) {
        return s == home ? t : s + QLatin1Char('.') + t;
    };

    checkStop(hooks);
    // The left join keeps a table without columns as one row with a NULL column name. Positive
    // attribute numbers leave out system columns, and dropped columns, which stay in the
    // catalogue, are filtered too. Partitions are skipped, so a partitioned table shows once, as
    // its parent.
    QSqlQuery cols = run(
        db,
        QStringLiteral("the columns"),
        QStringLiteral(
            "select n.nspname, c.relname, c.relkind, a.attname, "
            "format_type(a.atttypid, a.atttypmod), a.attnotnull, "
            "exists (select 1 from pg_constraint p where p.conrelid = c.oid and p.contype = 'p' "
            "and a.attnum = any (p.conkey)) "
            "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "left join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 "
            "and not a.attisdropped "
            "where c.relkind in ('r', 'p', 'v', 'm', 'f') and not c.relispartition and ")
            + QLatin1String(kPgUserSchemas)
            + QStringLiteral(" order by n.nspname, c.relname, a.attnum"));
    QString lastKey;
    while (cols.next()) {
        const QString key = keyOf(cols.value(0).toString(), cols.value(1).toString());
        // Sorting by schema and table puts a table's rows together, so a changed key means a new
        // table; without that order one table would be added several times.
        if (key != lastKey || model.tables.isEmpty()) {
            DiagramTable t;
            t.schema = schemaOf(cols.value(0).toString());
            t.name = cols.value(1).toString();
            const QString kind = cols.value(2).toString();
            // "v" is a view and "m" a materialized view; the other kinds selected, foreign tables
            // included, count as tables.
            t.isView = kind == QLatin1String("v") || kind == QLatin1String("m");
            model.tables << t;
            lastKey = key;
        }
        if (cols.value(3).isNull())
            continue; // a table without columns
        DiagramColumn c;
        c.name = cols.value(3).toString();
        c.type = cols.value(4).toString();
        c.notNull = cols.value(5).toBool();
        c.primaryKey = cols.value(6).toBool();
        model.tables.last().columns << c;
    }
    cols.finish();

    checkStop(hooks);
    // Unnesting both key arrays together pairs each referencing column with its referenced one:
    // {2,3} and {1,4} give 2 with 1 and 3 with 4. The ordinality keeps them in key order.
    // Constraints with a parent are left out, as they repeat for partitions what the parent
    // constraint already says.
    QSqlQuery fks
        = run(db,
              QStringLiteral("the foreign keys"),
              QStringLiteral(
                  "select con.oid, con.conname, sn.nspname, sc.relname, tn.nspname, tc.relname, "
                  "sa.attname, ta.attname "
                  "from pg_constraint con "
                  "join pg_class sc on sc.oid = con.conrelid "
                  "join pg_namespace sn on sn.oid = sc.relnamespace "
                  "join pg_class tc on tc.oid = con.confrelid "
                  "join pg_namespace tn on tn.oid = tc.relnamespace "
                  "cross join lateral unnest(con.conkey, con.confkey) with ordinality "
                  "as k(src, dst, ord) "
                  "join pg_attribute sa on sa.attrelid = con.conrelid and sa.attnum = k.src "
                  "join pg_attribute ta on ta.attrelid = con.confrelid and ta.attnum = k.dst "
                  "where con.contype = 'f' and con.conparentid = 0 and not sc.relispartition "
                  "order by sn.nspname, sc.relname, con.conname, con.oid, k.ord"));
    qint64 lastOid = -1;
    while (fks.next()) {
        const qint64 oid = fks.value(0).toLongLong();
        // Grouped by oid and not by name, because constraint names may repeat on different tables.
        if (oid != lastOid) {
            DiagramForeignKey fk;
            fk.name = fks.value(1).toString();
            fk.fromTable = keyOf(fks.value(2).toString(), fks.value(3).toString());
            fk.toTable = keyOf(fks.value(4).toString(), fks.value(5).toString());
            model.foreignKeys << fk;
            lastOid = oid;
        }
        model.foreignKeys.last().columns
            << qMakePair(fks.value(6).toString(), fks.value(7).toString());
    }
    return model;
}

// --- MySQL / MariaDB ----------------------------------------------------------------------

void readMysqlColumns(const QSqlDatabase &db,
                      SchemaModel &model,
                      const QString &home,
                      const QString &filter,
                      const QVariantList &values)
{
    const auto schemaOf = [&](const QString &s) {
        return s == home ? QString() : s;
    };
    QSqlQuery cols = run(
        db,
        QStringLiteral("the columns"),
        QStringLiteral("select c.table_schema, c.table_name, t.table_type, c.column_name, "
                       "c.column_type, c.is_nullable, c.column_key "
                       "from information_schema.columns c join information_schema.tables t "
                       "on t.table_schema = c.table_schema and t.table_name = c.table_name "
                       "where ")
            + filter + QStringLiteral(" order by c.table_schema, c.table_name, c.ordinal_position"),
        values);
    QString lastKey;
    while (cols.next()) {
        const QString schema = schemaOf(cols.value(0).toString());
        const QString name = cols.value(1).toString();
        const QString key = schema.isEmpty() ? name : schema + QLatin1Char('.') + name;
        // lastKey starts empty on each call, so a call must not cover tables an earlier one added,
        // or they would appear twice.
        if (key != lastKey) {
            DiagramTable t;
            t.schema = schema;
            t.name = name;
            // Matching part of the text covers "SYSTEM VIEW" as well as "VIEW".
            t.isView = cols.value(2).toString().contains(QLatin1String("VIEW"));
            model.tables << t;
            lastKey = key;
        }
        DiagramColumn c;
        c.name = cols.value(3).toString();
        c.type = cols.value(4).toString();
        c.notNull = cols.value(5).toString() == QLatin1String("NO");
        c.primaryKey = cols.value(6).toString() == QLatin1String("PRI");
        model.tables.last().columns << c;
    }
}

// Reads the connection's own database in full, and from other databases just the tables its
// foreign keys reference. Foreign keys that start in those other databases are not read.
SchemaModel readMysql(const QSqlDatabase &db, const Hooks &hooks)
{
    SchemaModel model;
    QSqlQuery current
        = run(db, QStringLiteral("the current database"), QStringLiteral("select database()"));
    const QString home = current.next() ? current.value(0).toString() : QString();
    current.finish();
    // database() is NULL when none is selected. The queries below filter by this name, so without
    // it they would find nothing and the diagram would be empty with no reason given.
    if (home.isEmpty())
        throw DatabaseError(
            QStringLiteral("Cannot read the tables: the connection names no database."));
    model.defaultSchema = home;
    const auto keyOf = [&](const QString &s, const QString &t) {
        return s == home ? t : s + QLatin1Char('.') + t;
    };

    checkStop(hooks);
    readMysqlColumns(db, model, home, QStringLiteral("c.table_schema = ?"), {home});

    checkStop(hooks);
    // key_column_usage lists primary and unique keys too; only rows with a referenced table belong
    // to foreign keys.
    QSqlQuery fks
        = run(db,
              QStringLiteral("the foreign keys"),
              QStringLiteral("select constraint_name, table_schema, table_name, "
                             "column_name, referenced_table_schema, "
                             "referenced_table_name, referenced_column_name "
                             "from information_schema.key_column_usage "
                             "where table_schema = ? and referenced_table_name is not null "
                             "order by table_name, constraint_name, ordinal_position"),
              {home});
    QString lastConstraint;
    QHash<QString, QStringList> elsewhere; // other databases' referenced tables
    while (fks.next()) {
        const QString from = keyOf(fks.value(1).toString(), fks.value(2).toString());
        // The table is part of the comparison, so equal constraint names on two tables stay two
        // foreign keys. The line break keeps the two parts apart.
        const QString constraint = from + QLatin1Char('\n') + fks.value(0).toString();
        if (constraint != lastConstraint) {
            DiagramForeignKey fk;
            fk.name = fks.value(0).toString();
            fk.fromTable = from;
            fk.toTable = keyOf(fks.value(4).toString(), fks.value(5).toString());
            model.foreignKeys << fk;
            lastConstraint = constraint;
            // Stands inside the branch for a new constraint, so a key over several columns notes
            // its target once.
            if (fks.value(4).toString() != home)
                elsewhere[fks.value(4).toString()] << fks.value(5).toString();
        }
        model.foreignKeys.last().columns
            << qMakePair(fks.value(3).toString(), fks.value(6).toString());
    }
    fks.finish();
    for (auto it = elsewhere.cbegin(); it != elsewhere.cend(); ++it) {
        checkStop(hooks);
        QStringList marks;
        QVariantList values{it.key()};
        QStringList names = it.value();
        // Several foreign keys may reference the same table; one placeholder for it is enough.
        names.removeDuplicates();
        for (const QString &n : std::as_const(names)) {
            marks << QStringLiteral("?");
            values << n;
        }
        // With two tables in one database the filter ends in "in (?,?)" and values holds the
        // database followed by the two names, the order in which the marks appear.
        readMysqlColumns(db,
                         model,
                         home,
                         QStringLiteral("c.table_schema = ? and c.table_name in (%1)")
                             .arg(marks.join(QLatin1Char(','))),
                         values);
    }
    return model;
}

// --- anything else: the driver's own record, no foreign keys ------------------------------

SchemaModel readGeneric(DbConnection &connection, const Hooks &hooks)
{
    SchemaModel model;
    const QSqlDatabase db = connection.database();
    const QStringList names = DbCatalog::tableNames(connection);
    const QStringList views = db.tables(QSql::Views);
    int done = 0;
    for (const QString &name : names) {
        checkStop(hooks);
        DiagramTable t;
        t.name = name;
        t.isView = views.contains(name);
        const QSqlRecord record = db.record(name);
        const QSqlIndex pk = db.primaryIndex(name);
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField f = record.field(i);
            DiagramColumn c;
            c.name = f.name();
            // This is the name of the Qt type that holds the value, such as "QString", and not the
            // type declared in the database.
            c.type = QString::fromLatin1(f.metaType().name());
            c.notNull = f.requiredStatus() == QSqlField::Required;
            c.primaryKey = pk.contains(f.name());
            t.columns << c;
        }
        model.tables << t;
        if (hooks.progress)
            hooks.progress(++done, int(names.size()));
    }
    // This note also keeps read() from adding that the tables have no foreign keys, which would
    // not be known here.
    model.notes << QStringLiteral("This database's driver does not list foreign keys.");
    return model;
}

} // namespace

// The one way in from outside. A connection that is not open is refused before any query runs.
SchemaModel SchemaReader::read(DbConnection &connection, const Hooks &hooks)
{
    if (!connection.isOpen())
        throw DatabaseError(QStringLiteral("Connection is not open"));
    const QSqlDatabase db = connection.database();
    const QString driver = db.driverName();
    SchemaModel model;
    if (driver == QLatin1String("QSQLITE"))
        model = readSqlite(db, hooks);
    else if (driver == QLatin1String("QPSQL"))
        model = readPostgres(db, hooks);
    else if (driver == QLatin1String("QMYSQL"))
        model = readMysql(db, hooks);
    else if (driver == QLatin1String("QODBC"))
        model = readOdbc(connection, hooks);
    else
        model = readGeneric(connection, hooks);
    // Comes after the reader because marks can only be set once tables and foreign keys are both
    // complete. It looks tables up by their current position, so it finishes before sort() moves
    // them.
    model.markForeignKeyColumns();
    model.sort();
    // Explains a diagram without lines. It is left out when there are no tables at all, or when a
    // reader has already given its own reason.
    if (model.foreignKeys.isEmpty() && !model.tables.isEmpty() && model.notes.isEmpty())
        model.notes << QStringLiteral("The tables have no foreign keys.");
    return model;
}
