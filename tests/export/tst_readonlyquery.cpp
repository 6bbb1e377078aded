/*
 * Runs exports against real database connections and checks that they leave the data and the
 * connection as they were. One data-driven test feeds it statements that change rows, some openly
 * and some through a function, and expects an AppError whose text shows which check stopped them.
 * It then looks for leftovers on the same connection: an output file, an open transaction, missing
 * rows or a lost ability to write. A second test covers the successful path on SQLite, where the
 * session setting must be back to off.
 */
#include "../connections/tst_dataaccess_backends.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "export/ExportControl.h"
#include "export/ExportFormats.h"
#include "sql/ExecWorker.h"
#include "support/Errors.h"
#include <QTemporaryDir>
#include <QtTest>

using Backends::Kind;

// Export never changes the database: a query that hides a change is refused before it runs,
// and what the refusal cannot see (a function that deletes) fails in the read-only state the
// export runs in. The connection is as it was afterwards.
class TestReadOnlyQuery : public QObject
{
    Q_OBJECT
private slots:
    void exportChangesNothing_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("setup"); // statements separated by "|"
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("message");
        QTest::newRow("postgres: delete in a CTE")
            << Kind::Postgres << QString()
            << "with d as (delete from %t returning *) select * from d"
            << "DELETE inside it";
        // PostgreSQL really executes the statement under explain analyze, so this would change
        // rows although it reads like a plan request.
        QTest::newRow("postgres: explain analyze")
            << Kind::Postgres << QString() << "explain analyze update %t set id = 0"
            << "UPDATE inside it";
        // The query text is a plain select, so the delete only shows when the server runs the
        // function; the expected text is therefore the server's own error.
        QTest::newRow("postgres: function that deletes")
            << Kind::Postgres
            << "create function %t_f() returns int language sql as 'delete from %t; select 1'"
            << "select %t_f()"
            << "read-only transaction";
        QTest::newRow("mariadb: function that deletes")
            << Kind::MariaDb
            << "create function %t_f() returns int modifies sql data begin delete from %t; "
               "return 1; end"
            << "select %t_f()"
            << "READ ONLY";
        QTest::newRow("sqlite: delete with returning")
            << Kind::Sqlite << QString() << "delete from %t returning *"
            << "only a query";
    }
    void exportChangesNothing()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, setup);
        QFETCH(QString, query);
        QFETCH(QString, message);
        QTemporaryDir dir;
        DBE_BACKEND(cs, kind, dir);
        DbConnection db(cs);
        db.open();
        const QString t = Backends::uniqueName("ro");
        Backends::Cleanup cleanup(db);
        cleanup.add("drop table " + t);
        db.execute("create table " + t + " (id int)");
        db.execute("insert into " + t + " values (1), (2)");
        if (!setup.isEmpty()) {
            // Registered before the function is created, because a failing check further down
            // returns from the method at once.
            cleanup.add("drop function " + t + "_f");
            // "%t_f" becomes the table name plus "_f", the name the cleanup drops. The text goes
            // out as one call, which keeps the semicolons inside a function body intact.
            db.execute(QString(setup).replace("%t", t));
        }
        Export::Options o;
        o.format = Export::Format::Csv;
        o.target = dir.filePath("out.csv");
        try {
            Export::exportQuery(db, query.replace("%t", t), o, ExportControl());
            // QFAIL records the failure and returns rather than throwing an AppError, so the catch
            // below cannot hide it.
            QFAIL("the export ran");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(o.target));
        QVERIFY(!ExecWorker::transactionOpen(db));
        DbQuery count(db, "select count(*) from " + t);
        count.open();
        QCOMPARE(count.value(0).toInt(), 2);
        // The connection writes again.
        db.execute("insert into " + t + " values (3)");
    }

    // A query exports; SQLite's query_only is set while it runs and as it was afterwards.
    void queryOnlyIsRestored()
    {
        QTemporaryDir dir;
        DbConnection db(*Backends::connectionString(Kind::Sqlite, dir));
        db.open();
        db.execute("create table t (id int)");
        db.execute("insert into t values (1)");
        Export::Options o;
        o.format = Export::Format::Csv;
        o.target = dir.filePath("out.csv");
        const Export::Result result
            = Export::exportQuery(db, "select id from t", o, ExportControl());
        QCOMPARE(result.rows, 1);
        // query_only belongs to the connection, so it has to be read through the same db that ran
        // the export; 0 means writes are allowed.
        DbQuery state(db, "pragma query_only");
        state.open();
        QCOMPARE(state.value(0).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestReadOnlyQuery)
#include "tst_readonlyquery.moc"
