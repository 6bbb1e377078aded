// Real table structure: the shipped schema files list each table's columns under it, and a
// table's definition comes back as the database reports it, complete enough to create the table
// again.
#include "../connections/tst_dataaccess_backends.h"
#include "connections/DbQuery.h"
#include "support/Errors.h"
#include "tables/TableDefinition.h"
#include "tree/IniFile.h"
#include "tree/ObjectTree.h"
#include "tree/TreeSchema.h"
#include <QDir>
#include <QTest>

using Backends::Kind;

namespace {
// Builds the path from the DBE_SOURCE_DIR environment variable, so that must point at the source
// tree before the tests run. cleanPath removes the trailing slash of "/data/", which is why a
// separator is added again before the file name. A kind other than Sqlite or Postgres gets the
// MySQL file.
QString shippedSchema(Kind kind)
{
    const QString file = kind == Kind::Sqlite     ? QStringLiteral("SQLite.scm")
                         : kind == Kind::Postgres ? QStringLiteral("PostgreSQL.scm")
                                                  : QStringLiteral("MySQL.scm");
    return QDir::cleanPath(qEnvironmentVariable("DBE_SOURCE_DIR") + QStringLiteral("/data/"))
           + QLatin1Char('/') + file;
}

} // namespace

// Apart from the save and load test, these tests create a real table in a backend and read it
// back. Table names come from uniqueName, or are fixed in hostileName, and each created table has
// its drop statement registered with a Cleanup object.
class TstTableStructure : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // The "_columns" key names the result column of the columns; it is kept through a save and
    // not written for categories without it.
    void columnsKeyRoundTrips()
    {
        const QString path = m_dir.filePath(QStringLiteral("round.scm"));
        TreeSchema schema;
        // Row 1 is the "Tables" category. The last field is the columns key, and the other rows
        // keep it empty.
        schema.rows[1] = SchemaRow{
            QString(), QStringLiteral("name"), QString(), true, QStringLiteral("column_text")};
        schema.save(path);
        const std::optional<TreeSchema> back = TreeSchema::load(path);
        QVERIFY(back);
        QCOMPARE(back->rows[1].columns, QStringLiteral("column_text"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A count of 1 shows that the key was written for row 1 and left out for the rows whose
        // columns field is empty.
        QCOMPARE(file.readAll().count("_columns"), 1);
    }

    // Each table node holds its columns in order with type, nullability and key.
    void shippedSchemasListColumns_data() { Backends::addNativeRows(); }
    void shippedSchemasListColumns()
    {
        QFETCH(Kind, kind);
        DBE_BACKEND(cs, kind, m_dir);
        DbConnection connection(cs);
        connection.open();
        // Declared after the connection and therefore destroyed before it, so the connection still
        // exists when the cleanup object goes.
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("tree");
        connection.execute(QStringLiteral("create table %1 (id integer not null primary key, "
                                          "name varchar(20) not null, amount numeric(8,2))")
                               .arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        const std::optional<TreeSchema> schema = TreeSchema::load(shippedSchema(kind));
        QVERIFY(schema);
        const int tables = SchemaCategories::indexOf(QStringLiteral("Tables"));
        // Without a columns key in the shipped file the fill below would have no result column to
        // take the columns from, so this fails early with a clear cause.
        QVERIFY(!schema->rows[size_t(tables)].columns.isEmpty());
        DbQuery query(connection);
        // Runs the shipped query for "Tables" together with its row settings, so the test covers
        // the schema file as well as the code that reads its result.
        const CategoryFill fill = fillCategory(connection,
                                               query,
                                               QStringLiteral("Tables"),
                                               false,
                                               false,
                                               schema->queries[size_t(tables)],
                                               schema->rows[size_t(tables)]);
        QVERIFY2(!fill.failed, qPrintable(fill.error));
        // nodes and columns are parallel lists: the entry at one index in each belongs to the same
        // table.
        QCOMPARE(fill.columns.size(), fill.nodes.size());
        // Each table once, whatever its number of columns.
        QCOMPARE(fill.nodes.size(), QSet<QString>(fill.nodes.begin(), fill.nodes.end()).size());
        // The database may hold other tables too, so the new one is looked up by name and its
        // index is then used in the columns list.
        const qsizetype at = fill.names.indexOf(table);
        QVERIFY2(at >= 0, qPrintable(fill.names.join(',')));
        const QStringList columns = fill.columns.at(at);
        QCOMPARE(columns.size(), 3);
        // The blank after "id" makes sure that the whole column name is matched and not just the
        // start of a longer one.
        QVERIFY2(columns.at(0).startsWith(QLatin1String("id ")), qPrintable(columns.at(0)));
        QVERIFY2(columns.at(0).contains(QLatin1String("PRIMARY KEY")), qPrintable(columns.at(0)));
        QVERIFY2(columns.at(1).contains(QLatin1String("NOT NULL")), qPrintable(columns.at(1)));
        QVERIFY2(columns.at(1).contains(QLatin1String("20")), qPrintable(columns.at(1)));
        QVERIFY2(columns.at(2).startsWith(QLatin1String("amount ")), qPrintable(columns.at(2)));
        // amount was created without a constraint, so a "NOT NULL" here would mean that
        // nullability is reported wrongly.
        QVERIFY2(!columns.at(2).contains(QLatin1String("NOT NULL")), qPrintable(columns.at(2)));
        QVERIFY2(columns.at(2).contains(QLatin1String("8,2")), qPrintable(columns.at(2)));
    }

    // The definition names the columns, their types and keys, and run again it makes the same
    // table (with its index); an unknown table is reported.
    void definitionAsTheDatabaseReportsIt_data() { Backends::addNativeRows(); }
    void definitionAsTheDatabaseReportsIt()
    {
        QFETCH(Kind, kind);
        DBE_BACKEND(cs, kind, m_dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("ddl");
        connection.execute(QStringLiteral("create table %1 (id integer not null primary key, "
                                          "code varchar(12) default 'x' not null, amount "
                                          "numeric(10,3), unique (code))")
                               .arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        // The index is made by a statement of its own, so the definition has to hold more than the
        // CREATE TABLE to bring it back. The "_amount" entry below looks for its name.
        connection.execute(QStringLiteral("create index %1_amount on %1 (amount)").arg(table));
        const QString ddl = TableDefinition::ddl(connection, table);
        QVERIFY2(ddl.contains(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive), qPrintable(ddl));
        // Each part in one of the spellings the databases use.
        const QList<QStringList> parts{{"code"},
                                       {"varchar(12)", "character varying(12)"},
                                       {"numeric(10,3)", "decimal(10,3)"},
                                       {"primary key"},
                                       {"unique"},
                                       {"not null"},
                                       {"'x'"},
                                       {"_amount"}};
        for (const QStringList &spellings : parts) {
            // One matching spelling is enough: Postgres may report "character varying(12)" where
            // another database keeps "varchar(12)".
            const bool found
                = std::any_of(spellings.begin(), spellings.end(), [&](const QString &p) {
                      return ddl.contains(p, Qt::CaseInsensitive);
                  });
            QVERIFY2(found, qPrintable(spellings.join('/') + QStringLiteral(" in ") + ddl));
        }

        // The original must go first, or the CREATE TABLE from the definition would meet an
        // existing table. The registered drop statement then fits the recreated table, which has
        // the same name.
        connection.execute(QStringLiteral("drop table ") + table);
        // The definition can hold several statements, parted by a semicolon and a line break. They
        // run one by one and in order, since the index needs its table. Empty parts are skipped.
        for (const QString &statement : ddl.split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
            connection.execute(statement);
        QCOMPARE(Backends::columnNames(connection, table), QStringList({"id", "code", "amount"}));
        // code is left out on purpose: reading back "x" proves that the default survived the round
        // trip.
        connection.execute(
            QStringLiteral("insert into %1 (id, amount) values (1, 2.5)").arg(table));
        DbQuery check(connection, QStringLiteral("select code from %1").arg(table));
        check.open();
        QCOMPARE(check.value(0).toString(), QStringLiteral("x"));
        // This row repeats id 1 and, through the default, code "x". It breaks both the primary key
        // and the unique constraint, so the rejection shows that at least one of them was
        // restored.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            connection.execute(QStringLiteral("insert into %1 (id) values (1)").arg(table)));

        // Yields the error's message, or an empty string when no DatabaseError was thrown, so the
        // check below also fails for an error without text.
        const QString missing = [&] {
            try {
                TableDefinition::ddl(connection, QStringLiteral("dbe_no_such_table"));
            } catch (const DatabaseError &e) {
                return e.message();
            }
            return QString();
        }();
        QVERIFY2(!missing.isEmpty(), "an unknown table gave a definition");
    }

    // A name that needs quoting is read as one name, never as SQL.
    void hostileName()
    {
        DBE_BACKEND(cs, Kind::Postgres, m_dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        // This is the raw name as the catalog stores it. It mixes a double quote, an apostrophe
        // and a semicolon, which would end an identifier, a literal or a statement if pasted in
        // unquoted.
        const QString table = QStringLiteral("Odd \"name'); drop table x; --");
        // Inside a quoted SQL identifier a double quote is written twice, so the single one in the
        // raw name appears as two here.
        connection.execute(QStringLiteral("create table \"Odd \"\"name'); drop table x; --\" "
                                          "(v integer)"));
        cleanup.add(QStringLiteral("drop table \"Odd \"\"name'); drop table x; --\""));
        // The raw name is passed, not the quoted form; quoting is the job of ddl.
        const QString ddl = TableDefinition::ddl(connection, table);
        QVERIFY2(ddl.contains(QLatin1String("\"Odd \"\"name'); drop table x; --\"")),
                 qPrintable(ddl));
        QVERIFY2(ddl.contains(QLatin1String("v integer")), qPrintable(ddl));
    }
};

// No widgets are created here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TstTableStructure)
#include "tst_tablestructure.moc"
