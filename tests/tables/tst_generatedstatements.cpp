// Every statement the table designer, the fill dialog, the generators, the constraint wizard and
// the object commands write runs as written on SQLite, PostgreSQL and MariaDB: names are quoted
// in each database's own way, whatever they hold.
#include "../connections/tst_dataaccess_backends.h"
#include "connections/DbField.h"
#include "connections/SqlNames.h"
#include "frame/ObjectCommands.h"
#include "support/Errors.h"
#include "tables/DataTools.h"
#include "tables/Generators.h"
#include "tables/TableDesign.h"
#include "tables/WzdKey.h"
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QTest>

using Backends::Kind;

// Runs one long test on each backend row, so the generated texts are judged by a real server and
// not by comparing strings. The steps depend on one another: the table made by the designer is
// filled, queried, constrained, renamed and dropped in turn.
class TstGeneratedStatements : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Runs a generated statement; a refusal fails the test naming the statement.
    static void run(DbConnection &connection, const QString &statement, QStringList &refused)
    {
        try {
            connection.execute(statement);
        } catch (const DatabaseError &e) {
            // Refusals are gathered instead of thrown on, so one run can report several bad
            // statements. A caller that never checks the list would pass in spite of them.
            refused << statement.trimmed() + QStringLiteral(" -> ") + e.message();
        }
    }

    static qint64 count(DbConnection &connection, const QString &table)
    {
        return TableScripts::tableRowCount(connection, table);
    }

private slots:
    void generatedStatementsRun_data() { Backends::addNativeRows(); }
    void generatedStatementsRun()
    {
        QFETCH(Kind, kind);
        DBE_BACKEND(cs, kind, m_dir);
        DbConnection connection(cs);
        connection.open();
        const QSqlDriver *driver = connection.database().driver();
        const QString driverName = connection.driverName();
        // A table and columns whose names need quoting: a blank, a reserved word, upper case.
        const QString table = Backends::uniqueName("gen") + QStringLiteral(" Orders");
        const QString renamed = Backends::uniqueName("gen") + QStringLiteral(" Renamed");
        // Both names are registered before the table exists, because the test may stop with the
        // table under either of them.
        Backends::Cleanup cleanup(connection);
        cleanup.add(QStringLiteral("drop table ") + SqlNames::quoteName(table, driver));
        cleanup.add(QStringLiteral("drop table ") + SqlNames::quoteName(renamed, driver));
        QStringList refused;

        // The designer.
        QList<TableDesign::ColumnEntry> entries;
        entries.append({QStringLiteral("id"), QStringLiteral("integer"), {}, {}, "X", "id", {}});
        entries.append({QStringLiteral("select"), QStringLiteral("varchar"), "20", {}, {}, {}, {}});
        entries.append(
            {QStringLiteral("Unit Price"), QStringLiteral("numeric"), "10,2", {}, {}, {}, {}});
        run(connection, TableDesign::createTableStatement(table, entries, driver), refused);
        // Checked at once, since nothing below can work without the table. Later refusals are
        // collected and reported together near the end.
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));

        // The fill dialog's statements.
        const QList<DataTools::FillColumn> columns = DataTools::tableColumns(connection, table);
        QCOMPARE(columns.size(), 3);
        // A fixed seed yields the same random values on each run, so a refused insert can be
        // reproduced.
        QRandomGenerator random(7);
        for (int i = 0; i < 3; ++i) {
            // The first column is the key, and three random values might collide, so it is left
            // out here and added by hand below.
            QList<DataTools::FillColumn> rest = columns.mid(1);
            QString insert = DataTools::insertStatement(table, rest, driverName, driver, random);
            // The key is given its own value.
            insert.replace(QStringLiteral(") values ("),
                           QStringLiteral(",%1) values (").arg(SqlNames::quotePart("id", driver)));
            // Column and value are both appended last, so their positions match: the column list
            // ends in the quoted id and, for i = 0, the value list ends in ",1);". Both
            // replacements rely on the exact punctuation and line ending that insertStatement
            // writes.
            insert.replace(QStringLiteral(");\r\n"), QStringLiteral(",%1);\r\n").arg(i + 1));
            run(connection, insert, refused);
        }
        QCOMPARE(count(connection, table), 3);

        // The generators, on a row as read.
        const QStringList names{
            QStringLiteral("id"), QStringLiteral("select"), QStringLiteral("Unit Price")};
        DbColumn id{QStringLiteral("id"), QStringLiteral("id"), FieldKind::Integer};
        DbColumn word{QStringLiteral("select"), QStringLiteral("select"), FieldKind::String, 20};
        DbColumn price{QStringLiteral("Unit Price"), QStringLiteral("Unit Price"), FieldKind::BCD};
        // Id 10 is clear of the filled rows 1 to 3, and the text holds a quote that has to be
        // doubled in the literals.
        const QList<DbField> row{DbField(id, 10),
                                 DbField(word, QStringLiteral("it's")),
                                 DbField(price, QStringLiteral("12.50"))};
        run(connection, TableScripts::selectScript(table, names, false, driver), refused);
        run(connection, TableScripts::selectScript(table, names, true, driver), refused);
        run(connection, TableScripts::insertScript(table, names, row, driver), refused);
        run(connection,
            TableScripts::updateScript(table, &row.at(1), row, {"id"}, driver),
            refused);
        // An empty key list makes the script find its row without a key. Only acceptance is
        // checked here, not which rows changed.
        run(connection, TableScripts::updateScript(table, &row.at(2), row, {}, driver), refused);
        run(connection, TableScripts::deleteScript(table, row, {"id"}, driver), refused);
        // Row 10 made the count four and the delete by id brought it back to three, so a delete
        // without its condition would show here.
        QCOMPARE(count(connection, table), 3);

        // The constraint wizard, where the database changes constraints of a table.
        if (ConstraintSql::unsupported(driverName).isEmpty()) {
            using ConstraintSql::Kind;
            // Kind now means the wizard's enum, which hides the backend one in this block. Column
            // names go in unquoted, for the statement to split and quote, while the check is a raw
            // expression and must arrive already quoted.
            const auto constraint = [&](bool create, Kind k, const QString &name) {
                ConstraintSql::Request r;
                r.create = create;
                r.kind = k;
                r.table = table;
                r.name = name;
                r.fields = k == Kind::Unique ? QStringLiteral("select, Unit Price")
                                             : QStringLiteral("id");
                r.refTable = table;
                r.refFields = QStringLiteral("id");
                r.check = SqlNames::quotePart(QStringLiteral("Unit Price"), driver)
                          + QStringLiteral(" >= 0");
                run(connection, ConstraintSql::statement(r, driver, driverName), refused);
            };
            // The filled rows must already satisfy each new constraint, or the database refuses
            // it. The foreign key points from id to id in the same table, so each row refers to
            // itself, and it is dropped before the primary key it depends on.
            constraint(true, Kind::Unique, QStringLiteral("Uq Word"));
            constraint(true, Kind::Check, QStringLiteral("ck price"));
            constraint(true, Kind::ForeignKey, QStringLiteral("fk self"));
            constraint(false, Kind::ForeignKey, QStringLiteral("fk self"));
            constraint(false, Kind::Check, QStringLiteral("ck price"));
            constraint(false, Kind::Unique, QStringLiteral("Uq Word"));
            // A primary key dropped and made again under a name the wizard suggests.
            const QString pk = kind == Backends::Kind::Postgres
                                   ? SqlNames::quotePart(table, nullptr).mid(1).chopped(1)
                                         + QStringLiteral("_pkey")
                                   : QStringLiteral("PRIMARY");
            // PostgreSQL names an unnamed primary key after the table with _pkey added, and
            // MariaDB's is called PRIMARY.
            constraint(false, Kind::PrimaryKey, pk);
            constraint(true, Kind::PrimaryKey, QStringLiteral("pk_") + table);
        }

        // The object commands.
        run(connection, ObjectCommands::renameTableStatement(table, renamed, driver), refused);
        QCOMPARE(count(connection, renamed), 3);
        run(connection, ObjectCommands::dropTableStatement(renamed, driver), refused);
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));
        // Counting a dropped table must throw, which shows that the drop took effect.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, count(connection, renamed));
    }
};

QTEST_GUILESS_MAIN(TstGeneratedStatements)
#include "tst_generatedstatements.moc"
