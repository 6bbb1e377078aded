// A row set over a large table reads its rows as they are needed, and moving through it, counting
// and editing still see every row.
#include "connections/RowSet.h"
#include "tst_dataaccess_backends.h"
#include <QtTest>

using Backends::Kind;

class TestRowSetFetch : public QObject
{
    Q_OBJECT
private slots:
    void rowsAreReadAsNeeded_data() { Backends::addRows(); }
    void rowsAreReadAsNeeded()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        const auto cs = Backends::connectionString(backend, dir);
        if (!cs)
            QSKIP(Backends::missingMessage(backend));
        DbConnection db(*cs);
        db.open();
        // The process id in the table name keeps test runs that share one server database apart.
        const QString table = QStringLiteral("fetch_%1").arg(QCoreApplication::applicationPid());
        db.execute("create table " + table + " (id integer primary key, name varchar(20))");
        {
            DbCommand insert(db);
            QString values;
            // Only the first row gets no leading comma, and the ids run from 0 to 1999, so the
            // text begins (0, 'row 0'),(1, 'row 1').
            for (int i = 0; i < 2000; ++i)
                values += QStringLiteral("%1(%2, 'row %2')").arg(i ? "," : "").arg(i);
            insert.execute("insert into " + table + " (id, name) values " + values);
        }
        DbRowSet rows(db);
        rows.setTableName(table);
        rows.open();
        // Only SQLite is held to a partial read at open; the other backends may already have all
        // 2000 rows here.
        if (backend == Kind::Sqlite)
            QVERIFY2(rows.fetchedCount() < 2000, "the whole table was read at open");
        QVERIFY(rows.fetchedCount() > 0);
        QCOMPARE(rows.currentRow(), 0);
        // The open row set already stands on row 0, so the count starts at 1 and 1999 successful
        // next() calls bring it to 2000.
        int walked = 1;
        while (rows.next())
            ++walked;
        QCOMPARE(walked, 2000);
        QVERIFY(rows.last());
        QCOMPARE(rows.currentRow(), 1999);
        QCOMPARE(rows.recordCount(), 2000);
        // Editing after a re-read keeps its place.
        QVERIFY(rows.setCurrentRow(1500));
        rows.edit();
        rows.setValue("name", "changed");
        rows.post();
        QCOMPARE(rows.currentRow(), 1500);
        rows.refresh();
        QCOMPARE(rows.recordCount(), 2000);
        // The row set is closed before the drop because SQLite refuses to drop a table that a
        // statement is still reading.
        rows.close();
        db.execute("drop table " + table);
    }
};

QTEST_GUILESS_MAIN(TestRowSetFetch)
#include "tst_rowset_fetch.moc"
