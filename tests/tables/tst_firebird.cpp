// Firebird's embedded engine: a database file made by isql-fb opens through the Firebird
// provider without a server; exact numbers read back digit for digit in the result grid, the
// command-line tool and the table window, and the shipped schema file lists its objects.
#include "TestEnv.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/ProfileStore.h"
#include "connections/RowSet.h"
#include "connections/SqlNames.h"
#include "sql/BlobForm.h"
#include "sql/ResultLoader.h"
#include "sql/ResultModel.h"
#include "sql/SqlScanner.h"
#include "support/Errors.h"
#include "tables/DataTools.h"
#include "tables/Generators.h"
#include "tables/ObjectSource.h"
#include "tables/TableDesign.h"
#include "tables/TblForm.h"
#include "tables/WzdKey.h"
#include "tree/ObjectTree.h"
#include "tree/TreeSchema.h"
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

// Lets an ElementKind be stored in a test data column, as sources_data does. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(ElementKind)

namespace {
// Makes a database file with isql-fb; the reason when it cannot.
QString makeDatabase(const QString &file, const QString &script)
{
    // Searches the directories in PATH and returns an empty string when the program is not there.
    // The missing tool and the missing Qt driver are reported as separate reasons, so the skip
    // message says what to install.
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        return QStringLiteral("Firebird's isql-fb is not installed (scripts/setup installs "
                              "firebird3.0-utils and firebird3.0-server-core)");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
        return QStringLiteral("Qt's Firebird driver (libqt6sql6-ibase) is not installed");
    QProcess p;
    p.start(isql, {QStringLiteral("-q")});
    if (!p.waitForStarted())
        return QStringLiteral("isql-fb does not start");
    // The database is named by its bare file path, without a host, which is what selects the
    // embedded engine. Passing both texts to one arg call replaces them in a single pass, so a %1
    // or %2 inside the path or the script is left alone. The final commit keeps whatever the
    // script has not committed itself.
    p.write(QStringLiteral("create database '%1' user 'SYSDBA';\n%2\ncommit;\n")
                .arg(file, script)
                .toUtf8());
    // End of input is what makes isql finish; with the channel left open it would wait for more
    // statements until the timeout below.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // The exit code alone is not enough: the file must exist too before the tests may rely on it.
    if (p.exitCode() != 0 || !QFileInfo::exists(file))
        return QStringLiteral("isql-fb could not make a database with the embedded engine: ")
               + QString::fromLocal8Bit(p.readAllStandardError());
    return QString();
}

// Reads the source directory from the environment. When the variable is unset the path becomes
// /data, and loading the schema file from there is left to fail in the test.
QString dataDir()
{
    return QDir::cleanPath(qEnvironmentVariable("DBE_SOURCE_DIR") + QStringLiteral("/data"));
}
} // namespace

// The tests share one database file and run in the order of their declaration, which matters:
// exactNumbers expects two rows with the amount 12.3456, tableWindow then changes that amount to
// 7.0005, and sources later adds a third row. A new test that changes PRICES belongs after those
// that read the starting values.
class TstFirebird : public QObject
{
    Q_OBJECT
    TestEnv m_env;
    // Set once by initTestCase; each test opens its own connections from it.
    QString m_connection;

private slots:
    void initTestCase()
    {
        // Names without quotes are folded to upper case by Firebird, so the tests look for PRICES
        // or CHEAP. "set term ^" lets the procedure, trigger and function bodies contain
        // semicolons, and the last line sets the semicolon back so that the commit added by
        // makeDatabase is understood. The trigger is created after the two rows, so the null name
        // in row 2 stays null.
        const QString file = m_env.path(QStringLiteral("shop.fdb"));
        const QString why = makeDatabase(
            file,
            QStringLiteral(
                "create table prices (id integer not null primary key, amount numeric(18,4), "
                "big numeric(18,4), rate double precision, name varchar(20));\n"
                "insert into prices values (1, 12.3456, 98765432109.8765, 0.1, 'one');\n"
                "insert into prices values (2, -0.0001, -5, null, null);\n"
                "create view cheap as select id, amount from prices where amount < 1;\n"
                "create sequence order_numbers;\n"
                "commit;\n"
                "create descending index prices_name on prices (name);\n"
                "set term ^ ;\n"
                "create procedure add_one (a integer, b varchar(10) character set utf8 "
                "default 'x') returns (r integer, s numeric(18,4)) as\n"
                "declare variable v integer;\n"
                "begin\n  v = a + 1; r = v; s = 1.5;\n  suspend;\nend^\n"
                "create trigger prices_bi for prices active before insert or update position 3 "
                "as\nbegin\n  if (new.name is null) then new.name = 'none';\nend^\n"
                "create function twice (x integer) returns integer as\n"
                "begin\n  return x * 2;\nend^\n"
                "set term ; ^"));
        // Skipping in initTestCase skips the whole class, so a machine without Firebird reports a
        // reason instead of a series of failures.
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        m_connection = QStringLiteral("Provider=Firebird;Data Source=%1;User ID=SYSDBA").arg(file);
    }

    // numeric(18,4) as the database holds it, in the grid and in the command-line tool.
    void exactNumbers()
    {
        DbConnection db(m_connection);
        db.open();
        ResultModel model;
        model.setStore(
            LoadResult(db, QStringLiteral("select amount, big, rate from prices order by id")));
        QCOMPARE(model.rowCount(), 2);
        // Going through a binary double could add or lose digits in an exact number; comparing the
        // text shows that the digits arrive as stored.
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("12.3456"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("98765432109.8765"));
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("0.1"));
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("-0.0001"));
        // The script inserted -5; the four decimals come from the scale of numeric(18,4).
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("-5.0000"));
        // Closed before the command-line tool, a separate process, opens the same file.
        db.close();

        QProcess cli;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // HOME, the store and the data directory all lie inside the test's own directory, so the
        // settings of the user running the test neither influence the result nor get changed.
        e.insert(QStringLiteral("HOME"), m_env.path(QStringLiteral("home")));
        cli.setProcessEnvironment(e);
        cli.start(QStringLiteral(DBE_CLI),
                  {"--store",
                   m_env.path("cli/store.db"),
                   "--data-dir",
                   m_env.path("cli/data"),
                   "exec",
                   "--connection",
                   m_connection,
                   "-"});
        QVERIFY(cli.waitForStarted());
        // The statement goes in through standard input, matching the "-" at the end of the
        // arguments. Closing the channel afterwards marks its end.
        cli.write("select amount from prices order by id");
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(120000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        QVERIFY2(cli.exitCode() == 0, qPrintable(cli.readAllStandardError()));
        // The line breaks on both sides demand a line holding just this number, so 12.34560 would
        // fail. They also require some line before the first value.
        QVERIFY2(out.contains(QStringLiteral("\n12.3456\n")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("\n-0.0001\n")), qPrintable(out));
    }

    // The shipped schema file lists the tables, views and sequences.
    void tree_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("node");
        QTest::newRow("tables") << "Tables"
                                << "PRICES";
        QTest::newRow("views") << "Views"
                               << "CHEAP";
        QTest::newRow("sequences") << "Sequences"
                                   << "ORDER_NUMBERS";
    }
    void tree()
    {
        QFETCH(QString, category);
        QFETCH(QString, node);
        const std::optional<TreeSchema> schema
            = TreeSchema::load(dataDir() + QStringLiteral("/Firebird.scm"));
        // Has to come before schema is dereferenced below; a failed QVERIFY leaves the function.
        QVERIFY(schema);
        DbConnection db(m_connection);
        db.open();
        DbQuery query(db);
        // The position of the category is used for both queries and rows, which run parallel: the
        // query and the row setting at one index belong together.
        const int at = SchemaCategories::indexOf(category);
        const CategoryFill fill = fillCategory(db,
                                               query,
                                               category,
                                               false,
                                               false,
                                               schema->queries[size_t(at)],
                                               schema->rows[size_t(at)]);
        QVERIFY2(!fill.failed, qPrintable(fill.error));
        // The whole list is compared, so system objects must be left out, and the view CHEAP must
        // not turn up among the tables.
        QCOMPARE(fill.nodes, QStringList{node});
    }

    // The table window shows and changes the exact numbers.
    void tableWindow()
    {
        // The window finds its connection by profile name, so the connection string is first saved
        // as a custom profile called fb and then selected.
        ProfileStore profiles{*m_env.store, *m_env.secrets, *m_env.cfg};
        ConnectionProfile p;
        p.name = QStringLiteral("fb");
        p.custom = true;
        p.connectionString = m_connection;
        profiles.saveProfile(p);
        // Declared before the form, which gets a pointer to it through the hooks. Locals are
        // destroyed in reverse order, so the viewer outlives the form.
        TBlobFrm viewer{m_env.interaction, m_env.platform};
        TTblForm::Hooks hooks;
        hooks.blobViewer = &viewer;
        TTblForm form(profiles, *m_env.cfg, m_env.interaction, m_env.platform, hooks);
        QVERIFY(form.selectProfile(QStringLiteral("fb")));
        form.UpdateConnection();
        form.show();
        QVERIFY(form.OpenTable(QStringLiteral("PRICES")));
        const QAbstractItemModel *grid = form.DGrid()->model();
        QCOMPARE(grid->rowCount(), 2);
        // The grid's row order is not taken for granted. There are exactly two rows, so if the
        // first does not have id 1, the second must.
        int one = grid->index(0, 0).data().toString() == QLatin1String("1") ? 0 : 1;
        QCOMPARE(grid->index(one, 1).data().toString(), QStringLiteral("12.3456"));
        // The edit role has to carry the same digits as the display, or opening a cell for editing
        // would already change the number.
        QCOMPARE(grid->index(one, 1).data(Qt::EditRole).toString(), QStringLiteral("12.3456"));
        DbRowSet &rows = form.ADOTable();
        // The current row is the one that setValue changes and post writes, so it must be set
        // first.
        QVERIFY(rows.setCurrentRow(one));
        rows.setValue(QStringLiteral("AMOUNT"), QStringLiteral("7.0005"));
        rows.post();
        form.ADOTable().close();

        DbConnection db(m_connection);
        db.open();
        // Read through a new connection after the window's table is closed, so 7.0005 has to come
        // from the database and not from values held by the window.
        const ResultStore back
            = LoadResult(db, QStringLiteral("select amount from prices where id = 1"));
        QCOMPARE(back.text(0, 0), QStringLiteral("7.0005"));
    }

    // The source written from the RDB$ tables is one statement for the editor and makes the
    // dropped object again: the object works and reads back as the same text.
    void sources_data()
    {
        QTest::addColumn<ElementKind>("kind");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("drop");
        // The last entry of check is a query whose first value must equal expected; the entries
        // before it are statements run first. Just the trigger row needs one.
        QTest::addColumn<QStringList>("check");
        QTest::addColumn<QString>("expected");
        QTest::newRow("view") << ElementKind::View << "CHEAP"
                              << "drop view CHEAP" << QStringList{"select count(*) from CHEAP"}
                              << "1";
        // The call leaves out b, so it works only if the rebuilt procedure kept the default 'x'.
        // The result is v = 41 + 1 = 42.
        QTest::newRow("procedure with defaults and outputs")
            << ElementKind::Procedure << "ADD_ONE"
            << "drop procedure ADD_ONE" << QStringList{"select r from ADD_ONE(41)"} << "42";
        QTest::newRow("function") << ElementKind::Function << "TWICE"
                                  << "drop function TWICE"
                                  << QStringList{"select TWICE(21) from rdb$database"} << "42";
        // The insert gives no name, and the rebuilt trigger has to fill in 'none' before the query
        // reads it.
        QTest::newRow("trigger for two events")
            << ElementKind::Trigger << "PRICES_BI"
            << "drop trigger PRICES_BI"
            << QStringList{"insert into prices (id) values (3)",
                           "select name from prices where id = 3"}
            << "none";
        // A newly made sequence starts over, so its first value is 1. That value is drawn before
        // the source is read again, so the source must not depend on how far the sequence has run.
        QTest::newRow("sequence") << ElementKind::Sequence << "ORDER_NUMBERS"
                                  << "drop sequence ORDER_NUMBERS"
                                  << QStringList{"select next value for ORDER_NUMBERS from "
                                                 "rdb$database"}
                                  << "1";
        // The tree names an index as table.index, while Firebird's drop statement takes the index
        // name alone. An rdb$index_type of 1 marks a descending index, so losing that word would
        // fail here.
        QTest::newRow("descending index")
            << ElementKind::Index << "PRICES.PRICES_NAME"
            << "drop index PRICES_NAME"
            << QStringList{"select rdb$index_type from rdb$indices where rdb$index_name = "
                           "'PRICES_NAME'"}
            << "1";
    }
    void sources()
    {
        QFETCH(ElementKind, kind);
        QFETCH(QString, node);
        QFETCH(QString, drop);
        QFETCH(QStringList, check);
        QFETCH(QString, expected);
        DbConnection db(m_connection);
        db.open();
        // Must be read before the drop below, since it is written from the system tables that
        // describe the object.
        const QString source = ObjectSource::ddl(db, kind, node);
        QVERIFY2(source.endsWith(QLatin1String(";\n")), qPrintable(source));
        const std::vector<SqlStatement> statements
            = splitStatements(source, u";", SqlDialect::of(SqlDialect::Family::Firebird));
        // The bodies contain semicolons of their own, so a plain split at ";" would give several
        // pieces. The Firebird dialect has to recognise the body and return the source as one
        // statement.
        QVERIFY2(statements.size() == 1, qPrintable(source));
        db.execute(drop);
        db.execute(statements.front().text);
        db.close();

        // A new connection makes sure the rebuilt object is really stored, not merely visible to
        // the connection that created it.
        DbConnection again(m_connection);
        again.open();
        // Runs all entries but the last: with one entry the loop is skipped, with two it runs
        // once.
        for (qsizetype i = 0; i + 1 < check.size(); ++i)
            again.execute(check.at(i));
        DbQuery result(again, check.last());
        result.open();
        QVERIFY(!result.eof());
        QCOMPARE(result.value(0).toString().trimmed(), expected);
        // The rebuilt object must give the same text again, which also catches details the query
        // above does not touch, such as the trigger's position or its update event.
        QCOMPARE(ObjectSource::ddl(again, kind, node), source);
    }

    // Every statement the designer, the fill dialog, the generators and the constraint wizard
    // write runs on Firebird, with names that need quoting (a blank, a reserved word, mixed
    // case), and does what it says.
    void generatedStatements()
    {
        DbConnection db(m_connection);
        db.open();
        const QSqlDriver *driver = db.database().driver();
        const QString table = QStringLiteral("Gen Orders");
        QStringList refused;
        // Collects refusals instead of stopping at the first, so a failure lists the refused
        // statements of a group with Firebird's messages. Just DatabaseError is caught; the list
        // is checked after each group.
        const auto run = [&](const QString &statement) {
            try {
                db.execute(statement);
            } catch (const DatabaseError &e) {
                refused << statement + QStringLiteral(" -> ") + e.message();
            }
        };
        const auto count = [&] {
            return TableScripts::tableRowCount(db, table);
        };

        QList<TableDesign::ColumnEntry> entries;
        entries.append({QStringLiteral("id"), QStringLiteral("integer"), {}, {}, "X", "id", {}});
        entries.append({QStringLiteral("select"), QStringLiteral("varchar"), "20", {}, {}, {}, {}});
        entries.append(
            {QStringLiteral("Unit Price"), QStringLiteral("numeric"), "10,2", {}, {}, {}, {}});
        run(TableDesign::createTableStatement(table, entries, driver));
        // Checked at once, because the steps that follow need this table.
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));

        // A plain name is folded to upper case as Firebird does; the others keep theirs.
        const QList<DataTools::FillColumn> columns = DataTools::tableColumns(db, table);
        QCOMPARE(columns.size(), 3);
        const QString id = columns.at(0).name;
        QCOMPARE(id, QStringLiteral("ID"));
        QCOMPARE(columns.at(1).name, QStringLiteral("select"));
        // A fixed seed gives the same generated values in every run.
        QRandomGenerator random(7);
        for (int i = 0; i < 3; ++i) {
            // The generator is given the columns without id, and the two replacements below splice
            // the id in: in the first round ")" before "values" becomes a comma, the quoted id
            // column and ")", and the ending ");" becomes ",1);". This gives the known keys 1, 2
            // and 3. It relies on the exact spacing and CRLF ending of the generated text.
            QString insert = DataTools::insertStatement(
                table, columns.mid(1), db.driverName(), driver, random);
            insert.replace(QStringLiteral(") values ("),
                           QStringLiteral(",%1) values (").arg(SqlNames::quotePart(id, driver)));
            insert.replace(QStringLiteral(");\r\n"), QStringLiteral(",%1);\r\n").arg(i + 1));
            run(insert);
        }
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));
        QCOMPARE(count(), 3);

        const QStringList names{id, "select", "Unit Price"};
        // A field refers to its column: the columns outlive the row.
        const DbColumn idColumn{id, id, FieldKind::Integer};
        const DbColumn word{"select", "select", FieldKind::String, 20};
        const DbColumn price{"Unit Price", "Unit Price", FieldKind::BCD};
        // The key 10 does not clash with 1 to 3. The apostrophe in "it's" tests the quoting of
        // values, and the price is given as text so that it never passes through a double.
        const QList<DbField> row{DbField(idColumn, 10),
                                 DbField(word, QStringLiteral("it's")),
                                 DbField(price, QStringLiteral("12.50"))};
        run(TableScripts::selectScript(table, names, false, driver));
        run(TableScripts::insertScript(table, names, row, driver));
        // Three generated rows plus this one. After the delete the count must be 3 again, so
        // exactly one row may go.
        QCOMPARE(count(), 4);
        // The pointer picks the Unit Price field out of the row, and id is passed as the key
        // column.
        run(TableScripts::updateScript(table, &row.at(2), row, {id}, driver));
        run(TableScripts::deleteScript(table, row, {}, driver));
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));
        QCOMPARE(count(), 3);

        using ConstraintSql::Kind;
        // Builds one request for any kind of constraint; create decides between adding and
        // dropping it.
        const auto constraint = [&](bool create, Kind k, const QString &name) {
            ConstraintSql::Request r;
            r.create = create;
            r.kind = k;
            r.table = table;
            r.name = name;
            // The names are passed unquoted in one comma-separated text. Firebird accepts select
            // and Unit Price only in quotes, so the statement builder has to split the list and
            // quote each name.
            r.fields
                = k == Kind::Unique ? QStringLiteral("select, Unit Price") : QStringLiteral("id");
            r.refTable = table;
            r.refFields = QStringLiteral("id");
            // The condition is free SQL, so the column name inside it is quoted here.
            r.check = SqlNames::quotePart(QStringLiteral("Unit Price"), driver)
                      + QStringLiteral(" >= 0");
            run(ConstraintSql::statement(r, driver, db.driverName()));
        };
        constraint(true, Kind::Unique, QStringLiteral("Uq Word"));
        constraint(true, Kind::Check, QStringLiteral("ck price"));
        // The table refers to itself, id to id. Firebird allows this only for a primary or unique
        // key, so the create statement above must have made id one.
        constraint(true, Kind::ForeignKey, QStringLiteral("fk self"));
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));
        // The check now refuses a negative price.
        run(QStringLiteral("update %1 set %2 = -1")
                .arg(SqlNames::quotePart(table, driver),
                     SqlNames::quotePart("Unit Price", driver)));
        // Here a refusal is the wanted result: exactly one entry, from the update. The list is
        // then cleared, because the checks below expect it to be empty again.
        QCOMPARE(refused.size(), 1);
        refused.clear();
        constraint(false, Kind::ForeignKey, QStringLiteral("fk self"));
        constraint(false, Kind::Check, QStringLiteral("ck price"));
        constraint(false, Kind::Unique, QStringLiteral("Uq Word"));
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));
        // Leaves the shared database without the extra table.
        run(QStringLiteral("drop table ") + SqlNames::quotePart(table, driver));
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));
    }

    void missingSource()
    {
        DbConnection db(m_connection);
        db.open();
        try {
            // An unknown name must raise an error that gives the kind and the name. The QFAIL
            // after it is needed because a call returning empty text would otherwise let the test
            // pass.
            ObjectSource::ddl(db, ElementKind::Procedure, QStringLiteral("NO_SUCH"));
            QFAIL("no error for a missing procedure");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Procedure not found: NO_SUCH"));
        }
    }
};

// Creates a full application object, which tableWindow needs to show its form.
QTEST_MAIN(TstFirebird)
#include "tst_firebird.moc"
