/*
 * Runs a paging table model against real SQLite, PostgreSQL and MariaDB databases and compares
 * what it shows with what plain SQL gives. PAGES_FIXTURE connects to a backend and builds the
 * tables anew for a data row, or skips it; the test then opens a model of its own on the same
 * connection string. The model answers later, through signals, so the helpers run the event loop
 * until a count, a page or a signal has come. A QSignalSpy must therefore exist before the call
 * whose signal it counts.
 */
#include "../connections/tst_dataaccess_backends.h"
#include "connections/DbQuery.h"
#include "sql/TableWindowModel.h"
#include "support/Errors.h"
#include <QSignalSpy>
#include <QtTest>

using Backends::Dialect;
using Backends::Kind;

namespace {
constexpr int kRows = 13000; // more pages than the model holds at once
// Milliseconds, the upper bound of one wait. The waits end as soon as their condition holds, so a
// large value costs time in a failing run only.
constexpr int kWait = 30000;

// pages_t: id 1..kRows (the key), name a permutation of "name00000".."name12999" (another
// order than id's), n NULL on every tenth row and id % 100 elsewhere (duplicates and NULLs).
// pages_k: the same rows without a key; pages_v: a view of the first 1000 rows.
void createTables(DbConnection &db, Dialect dialect)
{
    // The view goes first: PostgreSQL refuses to drop a table that a view still reads. IF EXISTS
    // lets the first run on an empty database pass.
    for (const char *drop : {"DROP VIEW IF EXISTS pages_v",
                             "DROP TABLE IF EXISTS pages_t",
                             "DROP TABLE IF EXISTS pages_k"})
        db.execute(QString::fromLatin1(drop));
    db.execute(QStringLiteral("CREATE TABLE pages_t (id INTEGER PRIMARY KEY, name VARCHAR(20), "
                              "n INTEGER)"));
    db.execute(QStringLiteral("CREATE TABLE pages_k (id INTEGER, name VARCHAR(20), n INTEGER)"));
    const QString rows = QString::number(kRows);
    QString fill;
    switch (dialect) {
    case Dialect::Sqlite:
        // The names form a permutation because 7919 and 13000 share no factor: id 1 gets
        // name07919, id 2 gets 15838 % 13000 = 2838, so name02838, and id 13000 gets name00000.
        // arg() fills the lowest-numbered marker, %1, so printf's %05d is left as it is.
        fill = QStringLiteral(
                   "WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < %1) "
                   "SELECT x, printf('name%05d', (x * 7919) %% %1), "
                   "CASE WHEN x %% 10 = 0 THEN NULL ELSE x %% 100 END FROM s")
                   .arg(rows);
        break;
    case Dialect::Postgres:
        // The largest product, 13000 * 7919 = 102,947,000, still fits PostgreSQL's 32-bit integer.
        // The cast is needed because lpad takes text.
        fill = QStringLiteral("SELECT x, 'name' || lpad(((x * 7919) %% %1)::text, 5, '0'), "
                              "CASE WHEN x %% 10 = 0 THEN NULL ELSE x %% 100 END "
                              "FROM generate_series(1, %1) AS s(x)")
                   .arg(rows);
        break;
    case Dialect::MySql:
        // The server's sequence engine (its recursion is capped at 1000 rows).
        fill = QStringLiteral("SELECT seq, concat('name', lpad((seq * 7919) %% %1, 5, '0')), "
                              "CASE WHEN seq %% 10 = 0 THEN NULL ELSE seq %% 100 END "
                              "FROM seq_1_to_%1")
                   .arg(rows);
        break;
    }
    // arg() does not turn %% into %, so the doubled signs are reduced here, after the row count is
    // in.
    fill.replace(QStringLiteral("%%"), QStringLiteral("%"));
    // The three selects give their columns in the order id, name, n, which this column list relies
    // on.
    db.execute(QStringLiteral("INSERT INTO pages_t (id, name, n) ") + fill);
    // Filled in id order, since the browsing test expects row r to hold id r + 1 in the table
    // without a key as well.
    db.execute(QStringLiteral("INSERT INTO pages_k (id, name, n) SELECT id, name, n FROM pages_t "
                              "ORDER BY id"));
    // Leaves out n, so a model of the view has two columns where the tables give three.
    db.execute(
        QStringLiteral("CREATE VIEW pages_v AS SELECT id, name FROM pages_t WHERE id <= 1000"));
}

// Column 0 of the first row as a number. It is read straight after open(), with no step to a first
// row, so the statement has to return one.
qint64 scalar(DbConnection &db, const QString &sql)
{
    DbQuery query(db, sql);
    query.open();
    return query.value(0).toLongLong();
}

// Like scalar(), but for names. It reads on the test's own connection and not through the model,
// so the expected value is independent of the code under test.
QString text(DbConnection &db, const QString &sql)
{
    DbQuery query(db, sql);
    query.open();
    return query.value(0).toString();
}

// Opens `table` in `model` and waits for its count.
bool openAndCount(TableWindowModel &model, const QString &cs, const QString &table)
{
    // Made before open(), so that an early failure is counted too.
    QSignalSpy failed(&model, &TableWindowModel::failed);
    model.open(cs, table);
    // A negative count means it is not known yet. A failure ends the wait at once instead of
    // letting it run for 30 seconds; a timeout returns false without a message.
    if (!QTest::qWaitFor([&] { return model.exactCount() >= 0 || failed.count() > 0; }, kWait))
        return false;
    if (failed.count() > 0)
        qWarning() << failed.first().first().toString();
    return failed.count() == 0;
}

// The text of cell (row, column), its page read first.
QString cell(TableWindowModel &model, int row, int column)
{
    // The page may arrive later, while qWaitFor runs the event loop. The marker text returned on a
    // timeout cannot be mistaken for an empty or NULL cell.
    model.ensureRow(row);
    if (!QTest::qWaitFor([&] { return model.isRowRead(row); }, kWait))
        return QStringLiteral("<not read>");
    return model.data(model.index(row, column)).toString();
}

bool waitIdle(TableWindowModel &model)
{
    return QTest::qWaitFor([&] { return !model.isBusy(); }, kWait);
}
} // namespace

// A fresh set of the tables on the backend `kind` (db, its connection string cs), or a skip.
#define PAGES_FIXTURE(kind)                                                                        \
    QTemporaryDir dir;                                                                             \
    DBE_BACKEND(cs, kind, dir);                                                                    \
    DbConnection db(cs);                                                                           \
    db.open();                                                                                     \
    createTables(db, Backends::dialectOf(kind))

// Qt Test calls a slot once for each row its _data twin adds, and PAGES_FIXTURE rebuilds the
// tables every time, so one row's work cannot reach the next.
class TestTableWindowModel : public QObject
{
    Q_OBJECT
private slots:
    void browsesAnywhereHoldingFewPages_data()
    {
        // Names and types have to match the QFETCH lines of the test; Qt Test stops with an
        // assertion on a mismatch.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        for (Kind k : {Kind::Sqlite, Kind::Postgres, Kind::MariaDb}) {
            const QByteArray name = Backends::rowName(k);
            // The name is a temporary that lives to the end of the statement, which is long enough
            // because newRow() takes a copy of it.
            QTest::newRow(QByteArray(name + " key").constData())
                << k << QStringLiteral("pages_t") << kRows;
            QTest::newRow(QByteArray(name + " no key").constData())
                << k << QStringLiteral("pages_k") << kRows;
            QTest::newRow(QByteArray(name + " view").constData())
                << k << QStringLiteral("pages_v") << 1000;
        }
    }
    void browsesAnywhereHoldingFewPages()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, table);
        QFETCH(int, rows);
        PAGES_FIXTURE(kind);

        TableWindowModel model;
        QVERIFY(openAndCount(model, cs, table));
        QCOMPARE(model.exactCount(), qint64(rows));
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.columnCount(), table == QLatin1String("pages_v") ? 2 : 3);

        // The middle, the end and the rows just before it (read backwards from the end), then
        // back to the start.
        for (int row : {rows / 2, rows - 1, rows - 10, rows - 300, 0, 1})
            QCOMPARE(cell(model, row, 0), QString::number(row + 1));
        // For 13000 rows this is name00000; for the view's 1000 rows it is 7,919,000 % 13000 =
        // 2000, so name02000.
        QCOMPARE(cell(model, rows - 1, 1),
                 text(db, QStringLiteral("SELECT name FROM pages_t WHERE id = %1").arg(rows)));

        // Every row in turn, page after page: the right rows, and never more pages held than
        // the model keeps.
        for (int row = 0; row < rows; row += TableWindowModel::PageRows / 2) {
            // Steps of half a page cannot jump over a page, so the whole table passes through the
            // model.
            QCOMPARE(cell(model, row, 0), QString::number(row + 1));
            // Checked after every read, as the limit has to hold during the scroll and not just at
            // its end.
            QVERIFY(model.pagesHeld() <= TableWindowModel::MaxPages);
        }
        // The loop's last step can fall short of the final row.
        QCOMPARE(cell(model, rows - 1, 0), QString::number(rows));
        // Row PageRows is the first of the second page, read long before; in a table too large to
        // be held whole it has to be gone by now. isRowRead() is asked directly because cell()
        // would fetch the page again.
        if (rows > TableWindowModel::MaxPages * TableWindowModel::PageRows)
            QVERIFY(!model.isRowRead(TableWindowModel::PageRows));
    }

    void sortsInTheDatabase_data() { Backends::addNativeRows(); }
    void sortsInTheDatabase()
    {
        QFETCH(Kind, kind);
        PAGES_FIXTURE(kind);
        TableWindowModel model;
        QVERIFY(openAndCount(model, cs, QStringLiteral("pages_t")));

        // One spy counts through the whole test, so the expected number grows by one with each
        // sort: 1, 2, 3.
        QSignalSpy reordered(&model, &TableWindowModel::reordered);
        model.sort(1, Qt::DescendingOrder);
        QTRY_COMPARE_WITH_TIMEOUT(reordered.count(), 1, kWait);
        QCOMPARE(model.sortColumn(), 1);
        // Names are unique, so the ends are fixed: name12999 at row 0 and name00000 at the last
        // row.
        QCOMPARE(cell(model, 0, 1), text(db, QStringLiteral("SELECT MAX(name) FROM pages_t")));
        QCOMPARE(cell(model, kRows - 1, 1),
                 text(db, QStringLiteral("SELECT MIN(name) FROM pages_t")));

        // A column of duplicates and NULLs: the key breaks ties, so the rows at a page's edge
        // and at the end are those the database's own order puts there.
        model.sort(2, Qt::AscendingOrder);
        QTRY_COMPARE_WITH_TIMEOUT(reordered.count(), 2, kWait);
        const int edge = TableWindowModel::PageRows;
        // Starts with the last row of the first page and the first row of the second. The expected
        // id comes from the database because NULLs sort differently: ascending, SQLite and MariaDB
        // put the 1300 NULLs first, so row 0 is id 10, while PostgreSQL puts them last, so row
        // 12999 is id 13000.
        for (int row : {edge - 1, edge, kRows / 2, kRows - 1})
            QCOMPARE(cell(model, row, 0),
                     QString::number(scalar(db,
                                            QStringLiteral("SELECT id FROM pages_t ORDER BY n, "
                                                           "id LIMIT 1 OFFSET %1")
                                                .arg(row))));

        // Column -1 takes the sort away, and the rows are in id order again.
        model.sort(-1);
        QTRY_COMPARE_WITH_TIMEOUT(reordered.count(), 3, kWait);
        QCOMPARE(cell(model, 0, 0), QStringLiteral("1"));
        QCOMPARE(cell(model, kRows - 1, 0), QString::number(kRows));
    }

    void filtersWithBoundValues_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("filters"); // one text per column: id, name, n
        QTest::addColumn<qint64>("rows");
        // How the counts come about: ">12990" leaves ids 12991 to 13000, so 10; "%0042" fits
        // name00042 and name10042; "%999" fits 999, 1999 and so on up to 12999, so 13; a tenth of
        // the rows, 1300, have a NULL n. Of the ten ids above 12990 only 13000 has a NULL n, so
        // two columns give 1. The last four texts hold SQL, but as plain values or patterns they
        // fit no name, hence 0.
        const struct
        {
            const char *name;
            QStringList filters;
            qint64 rows;
        } cases[] = {
            {"greater", {QStringLiteral(">12990"), {}, {}}, 10},
            {"at most", {QStringLiteral("<= 5"), {}, {}}, 5},
            {"not equal", {QStringLiteral("!=1"), {}, {}}, kRows - 1},
            {"value", {{}, QStringLiteral("name00042"), {}}, 1},
            {"like", {{}, QStringLiteral("%0042"), {}}, 2},
            {"like on a number", {QStringLiteral("%999"), {}, {}}, 13},
            {"null", {{}, {}, QStringLiteral("null")}, kRows / 10},
            {"not null", {{}, {}, QStringLiteral("NOT  NULL")}, kRows - kRows / 10},
            {"two columns", {QStringLiteral(">12990"), {}, QStringLiteral("NULL")}, 1},
            {"quote", {{}, QStringLiteral("x' OR '1'='1"), {}}, 0},
            {"statement", {{}, QStringLiteral("'; DROP TABLE pages_t; --"), {}}, 0},
            {"bracket", {{}, QStringLiteral("1) OR (1=1"), {}}, 0},
            {"like quote", {{}, QStringLiteral("%' OR name LIKE '%"), {}}, 0},
        };
        for (Kind k : {Kind::Sqlite, Kind::Postgres, Kind::MariaDb})
            for (const auto &c : cases)
                QTest::newRow(
                    QByteArray(QByteArray(Backends::rowName(k)) + ' ' + c.name).constData())
                    << k << c.filters << c.rows;
    }
    void filtersWithBoundValues()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, filters);
        QFETCH(qint64, rows);
        PAGES_FIXTURE(kind);
        TableWindowModel model;
        QVERIFY(openAndCount(model, cs, QStringLiteral("pages_t")));

        QSignalSpy failed(&model, &TableWindowModel::failed);
        for (int c = 0; c < filters.size(); ++c) {
            if (filters.at(c).isEmpty())
                continue;
            // A fresh spy per filter, so one signal is awaited each time. Earlier filters stay in
            // force, which is how the two-column case narrows down to id 13000.
            QSignalSpy reordered(&model, &TableWindowModel::reordered);
            model.setFilter(c, filters.at(c));
            QTRY_COMPARE_WITH_TIMEOUT(reordered.count(), 1, kWait);
            // The text is kept as typed, with the two spaces of "NOT  NULL" for instance.
            QCOMPARE(model.filterText(c), filters.at(c));
        }
        // The count can come later than reordered, and is negative until then.
        QTRY_VERIFY_WITH_TIMEOUT(model.exactCount() >= 0, kWait);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(model.exactCount(), rows);
        QCOMPARE(model.rowCount(), int(rows));
        // With no rows there is no last row to ask for: the index would be -1.
        if (rows > 0)
            QVERIFY(!cell(model, int(rows) - 1, 0).isEmpty());
        // Nothing typed changed the table.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM pages_t")), qint64(kRows));

        // Cleared, the filter lets every row through again.
        for (int c = 0; c < filters.size(); ++c)
            if (!filters.at(c).isEmpty()) {
                // With two filters set, clearing the first leaves the other in force, so the full
                // count is awaited after the loop and not inside it.
                QSignalSpy reordered(&model, &TableWindowModel::reordered);
                model.setFilter(c, QString());
                QTRY_COMPARE_WITH_TIMEOUT(reordered.count(), 1, kWait);
            }
        QTRY_COMPARE_WITH_TIMEOUT(model.exactCount(), qint64(kRows), kWait);
    }

    // A read, a sort and a filter waiting for a lock another connection holds end at Stop; the
    // rows shown before stay, and the table reads again once the lock is gone.
    void stopEndsAReadWaitingForALock_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("what");
        for (Kind k : {Kind::Sqlite, Kind::Postgres, Kind::MariaDb})
            for (const char *what : {"page", "sort", "filter"})
                QTest::newRow(QByteArray(QByteArray(Backends::rowName(k)) + ' ' + what).constData())
                    << k << QString::fromLatin1(what);
    }
    void stopEndsAReadWaitingForALock()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, what);
        PAGES_FIXTURE(kind);
        TableWindowModel model;
        QVERIFY(openAndCount(model, cs, QStringLiteral("pages_t")));
        QCOMPARE(cell(model, 0, 0), QStringLiteral("1"));

        // A second connection is needed because a session is not held up by locks it owns itself.
        DbConnection locker(cs);
        locker.open();
        switch (Backends::dialectOf(kind)) {
        case Dialect::Sqlite:
            // SQLite locks the database file as a whole, not one table.
            locker.execute(QStringLiteral("BEGIN EXCLUSIVE"));
            break;
        case Dialect::Postgres:
            locker.execute(QStringLiteral("BEGIN"));
            // This is the one mode that blocks a plain SELECT in PostgreSQL, and LOCK TABLE works
            // only inside a transaction, hence the BEGIN.
            locker.execute(QStringLiteral("LOCK TABLE pages_t IN ACCESS EXCLUSIVE MODE"));
            break;
        case Dialect::MySql:
            locker.execute(QStringLiteral("LOCK TABLES pages_t WRITE"));
            break;
        }

        QSignalSpy stopped(&model, &TableWindowModel::stopped);
        QSignalSpy reordered(&model, &TableWindowModel::reordered);
        // Row 6500, far from the page read above; a row already held would give ensureRow()
        // nothing to wait for.
        const int far = kRows / 2;
        if (what == QLatin1String("page"))
            model.ensureRow(far);
        else if (what == QLatin1String("sort"))
            model.sort(1, Qt::DescendingOrder);
        else
            model.setFilter(1, QStringLiteral("name00042"));
        // Being busy once could mean a query that is merely running; still being busy 300 ms later
        // shows that the lock holds it.
        QTRY_VERIFY_WITH_TIMEOUT(model.isBusy(), kWait);
        QTest::qWait(300);
        QVERIFY(model.isBusy()); // waiting for the lock
        model.stop();
        // No wait comes in between: stop() has to clear the busy state and emit stopped before it
        // returns.
        QVERIFY(!model.isBusy());
        QCOMPARE(stopped.count(), 1);
        // What was asked for is dropped; what was shown stays.
        QTest::qWait(300);
        // The 300 ms before this give a late answer time to arrive, and it must not take effect.
        QCOMPARE(reordered.count(), 0);
        QCOMPARE(model.sortColumn(), -1);
        QCOMPARE(model.filterText(1), QString());
        // Read with data() alone while the lock is still held, so the text can come only from the
        // page the model kept.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("1"));
        QCOMPARE(model.exactCount(), qint64(kRows));
        // A grid painting the rows does not start the stopped read again.
        model.data(model.index(far, 0));
        QTest::qWait(100);
        QVERIFY(!model.isBusy());
        QVERIFY(!model.isRowRead(far));

        switch (Backends::dialectOf(kind)) {
        case Dialect::Sqlite:
        case Dialect::Postgres:
            // Ends the transaction and its lock with it; nothing was written.
            locker.execute(QStringLiteral("ROLLBACK"));
            break;
        case Dialect::MySql:
            // Locks taken with LOCK TABLES are not released by a ROLLBACK, so this backend needs
            // its own statement.
            locker.execute(QStringLiteral("UNLOCK TABLES"));
            break;
        }
        QVERIFY(waitIdle(model));
        // cell() goes through ensureRow(), an explicit request, which starts the read that data()
        // did not.
        QCOMPARE(cell(model, far, 0), QString::number(far + 1));
        model.sort(1, Qt::DescendingOrder);
        // The count is 1 and not 2 because the stopped sort or filter emitted nothing.
        QTRY_COMPARE_WITH_TIMEOUT(reordered.count(), 1, kWait);
        QCOMPARE(cell(model, 0, 1), text(db, QStringLiteral("SELECT MAX(name) FROM pages_t")));
    }

    void openingFailsWithTheDatabaseMessage_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("table");
        for (Kind k : {Kind::Sqlite, Kind::Postgres, Kind::MariaDb}) {
            const QByteArray name = Backends::rowName(k);
            QTest::newRow(QByteArray(name + " missing").constData())
                << k << QStringLiteral("no_such_table");
            QTest::newRow(QByteArray(name + " hostile").constData())
                << k << QStringLiteral("pages_t; DROP TABLE pages_t; --");
            // Holds the quote characters in use across the dialects: double quote, backtick and
            // apostrophe.
            QTest::newRow(QByteArray(name + " quotes").constData())
                << k << QStringLiteral("x\"`'; DROP TABLE pages_t");
        }
    }
    void openingFailsWithTheDatabaseMessage()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, table);
        PAGES_FIXTURE(kind);
        TableWindowModel model;
        QSignalSpy failed(&model, &TableWindowModel::failed);
        model.open(cs, table);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
        // The wording differs between backends, so the message is only required not to be empty.
        QVERIFY(!failed.first().first().toString().isEmpty());
        // A failed open leaves the model closed, idle and without rows.
        QVERIFY(!model.isOpen());
        QVERIFY(!model.isBusy());
        QCOMPARE(model.rowCount(), 0);
        // Counted on the test's own connection; had the name been run as SQL, the table would be
        // gone.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM pages_t")), qint64(kRows));
    }
};

// A QCoreApplication is enough: the waits need an event loop, but there is no widget here.
QTEST_GUILESS_MAIN(TestTableWindowModel)
#include "tst_tablewindowmodel.moc"
