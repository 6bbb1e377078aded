// A row set on SQLite reads its rows through its own compact reader: every value reads back as
// SQLite's Qt driver answers it (type, NULL, bytes), rows can be visited in any order once read,
// an error of the engine while reading surfaces as the driver's would, and the row set's model
// reads through the reader after opening, posting and refreshing.
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/RowSet.h"
#include "connections/SqliteRows.h"
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {
// Compares the row `row` of `ours` with that of `driver`, value by value.
void compareRow(QSqlQuery &ours, QSqlQuery &driver, int row)
{
    QVERIFY2(driver.seek(row), qPrintable(QStringLiteral("driver row %1").arg(row)));
    QVERIFY2(ours.seek(row), qPrintable(QStringLiteral("row %1").arg(row)));
    QCOMPARE(ours.at(), row);
    const int columns = driver.record().count();
    for (int c = 0; c < columns; ++c) {
        const QVariant expected = driver.value(c);
        const QVariant got = ours.value(c);
        const QString where = QStringLiteral("row %1, column %2").arg(row).arg(c);
        QVERIFY2(got.metaType() == expected.metaType(),
                 qPrintable(where + ": " + got.metaType().name() + " for "
                            + expected.metaType().name()));
        QVERIFY2(got.isNull() == expected.isNull(), qPrintable(where));
        QCOMPARE(ours.isNull(c), driver.isNull(c));
        if (expected.typeId() == QMetaType::Double) {
            const double e = expected.toDouble();
            const double g = got.toDouble();
            QVERIFY2(std::memcmp(&e, &g, sizeof e) == 0, qPrintable(where));
        } else {
            QVERIFY2(got == expected, qPrintable(where + ": " + got.toString()));
        }
        if (expected.typeId() == QMetaType::QByteArray)
            QCOMPARE(got.toByteArray().isNull(), expected.toByteArray().isNull());
    }
}

QSqlQuery driverSelect(DbConnection &db, const QString &sql)
{
    QSqlQuery query(db.database());
    if (!query.exec(sql))
        qFatal("%s", qPrintable(query.lastError().text()));
    return query;
}
} // namespace

class TestRowSetSqlite : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<DbConnection>(
            "Provider=SQLite;Data Source=" + m_dir.filePath(QStringLiteral("cells.db")) + ";");
        m_db->setCreateIfMissing(true);
        m_db->open();
    }
    void cleanup()
    {
        m_db.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("cells.db")));
    }

    // Values of every storage class, edge values among them, and a column without a declared
    // type holding each class in turn; read forwards and then backwards.
    void valuesReadAsTheDriverAnswers()
    {
        m_db->execute("create table cells(i integer, r real, t text, b blob, u, d decimal(10,2))");
        const QStringList integers = {"0",
                                      "1",
                                      "-1",
                                      "127",
                                      "128",
                                      "255",
                                      "256",
                                      "-32768",
                                      "2147483648",
                                      "-2147483649",
                                      "9223372036854775807",
                                      "-9223372036854775808",
                                      "NULL"};
        const QStringList reals = {
            "0.0", "-0.0", "0.1", "-2.5e-300", "1.7976931348623157e308", "4.9e-324", "NULL", "3"};
        const QStringList texts = {"''",
                                   "'plain'",
                                   "'grüße'",
                                   "'日本語'",
                                   "'😀 emoji'",
                                   "'with' || char(0) || 'nul'",
                                   "NULL",
                                   "'12'"};
        const QStringList blobs
            = {"x''", "x'00ff10'", "NULL", "zeroblob(3145728)", "x'68656c6c6f'", "'text in blob'"};
        const QStringList untyped = {"42", "2.5", "'text'", "x'0102'", "NULL", "-7"};
        const QStringList decimals = {"12.5", "'12.50'", "7", "NULL"};
        const int rows = 40;
        for (int n = 0; n < rows; ++n) {
            m_db->execute(QStringLiteral("insert into cells values (%1, %2, %3, %4, %5, %6)")
                              .arg(integers.at(n % integers.size()),
                                   reals.at(n % reals.size()),
                                   texts.at(n % texts.size()),
                                   blobs.at(n % blobs.size()),
                                   untyped.at(n % untyped.size()),
                                   decimals.at(n % decimals.size())));
        }
        QSqlQuery driver = driverSelect(*m_db, QStringLiteral("select * from cells"));
        std::unique_ptr<SqliteRows> reader = SqliteRows::reread(driver);
        QVERIFY(reader);
        QSqlQuery ours(reader.release());
        QVERIFY(ours.isActive());
        QVERIFY(ours.isSelect());
        QVERIFY(!ours.isForwardOnly());
        QCOMPARE(ours.record(), driver.record());
        for (int row = 0; row < rows; ++row)
            compareRow(ours, driver, row);
        QVERIFY(!ours.seek(rows));
        QVERIFY(!driver.seek(rows));
        for (int row = rows - 1; row >= 0; --row)
            compareRow(ours, driver, row);
        QCOMPARE(ours.lastError().type(), QSqlError::NoError);
    }

    // Enough rows for several blocks and index segments, texts of changing lengths; visited
    // out of order: the last row first, then every row.
    void manyRowsInAnyOrder()
    {
        m_db->execute("create table many(n integer, t text, r real)");
        m_db->execute("insert into many with recursive c(x) as (select 1 union all select x + 1 "
                      "from c where x < 140000) select x, substr('abcdefghijklmnopqrstuvwxyz', 1, "
                      "x % 27) || x, x * 0.25 from c");
        QSqlQuery driver = driverSelect(*m_db, QStringLiteral("select * from many"));
        std::unique_ptr<SqliteRows> reader = SqliteRows::reread(driver);
        QVERIFY(reader);
        SqliteRows *rows = reader.get();
        QSqlQuery ours(reader.release());
        QVERIFY(ours.seek(999));
        QCOMPARE(rows->rowsRead(), 1000); // read as far as asked
        QVERIFY(ours.last());
        QCOMPARE(ours.at(), 139999);
        QCOMPARE(rows->rowsRead(), 140000);
        QCOMPARE(ours.value(0).toLongLong(), 140000LL);
        for (int row = 0; row < 140000; ++row)
            compareRow(ours, driver, row);
        // Held in about the size of the values, far below the driver's variants.
        QVERIFY2(rows->memoryUsed() < size_t(140000) * 80,
                 qPrintable(QString::number(rows->memoryUsed())));
    }

    // An error of the engine while reading ends the rows where the driver's end, with the
    // driver's message.
    void errorWhileReading()
    {
        m_db->execute("create table numbers(n integer)");
        m_db->execute("insert into numbers values (1), (-2), (3), (-9223372036854775808), (5)");
        const QString sql = QStringLiteral("select abs(n) from numbers");
        QSqlQuery driver = driverSelect(*m_db, sql);
        std::unique_ptr<SqliteRows> reader = SqliteRows::reread(driver);
        QVERIFY(reader);
        QSqlQuery ours(reader.release());
        int driverRows = 0;
        while (driver.next())
            ++driverRows;
        int ourRows = 0;
        while (ours.next())
            ++ourRows;
        QCOMPARE(ourRows, 3);
        QCOMPARE(ourRows, driverRows);
        QVERIFY(driver.lastError().isValid());
        QCOMPARE(ours.lastError().type(), driver.lastError().type());
        QCOMPARE(ours.lastError().databaseText(), driver.lastError().databaseText());
        QCOMPARE(ours.lastError().driverText(), driver.lastError().driverText());
        QVERIFY(ours.lastError().databaseText().contains(QStringLiteral("integer overflow")));
        QVERIFY(ours.seek(2)); // rows read stay readable
        QCOMPARE(ours.value(0).toLongLong(), 3LL);
    }

    // What the reader is not made for is left to the driver.
    void othersLeftToTheDriver()
    {
        QSqlQuery forward(m_db->database());
        forward.setForwardOnly(true);
        QVERIFY(forward.exec(QStringLiteral("select 1")));
        QVERIFY(!SqliteRows::reread(forward));
        QSqlQuery command(m_db->database());
        QVERIFY(command.exec(QStringLiteral("create table other(n integer)")));
        QVERIFY(!SqliteRows::reread(command));
        QSqlQuery bound(m_db->database());
        QVERIFY(bound.prepare(QStringLiteral("select ? + 1")));
        bound.addBindValue(1);
        QVERIFY(bound.exec());
        QVERIFY(!SqliteRows::reread(bound));
    }

    // The row set's model reads through the reader, also after a post and a refresh, for a
    // table with a key, one without (read with its row id) and a view.
    void rowSetReadsThroughIt()
    {
        m_db->execute("create table keyed(id integer primary key, name varchar(20))");
        m_db->execute("create table loose(name text, amount real, stamp datetime)");
        m_db->execute("insert into keyed values (1, 'one'), (2, 'two'), (3, NULL)");
        m_db->execute("insert into loose values ('a', 1.5, '2024-01-02 03:04:05'), ('b', NULL, "
                      "NULL), ('a', 1.5, '2024-01-02 03:04:05')");
        m_db->execute("create view both_names as select name from keyed union all "
                      "select name from loose");
        for (const char *table : {"keyed", "loose", "both_names"}) {
            DbRowSet rows(*m_db);
            rows.setTableName(QString::fromLatin1(table));
            rows.open();
            const auto readsThroughIt = [&rows] {
                return dynamic_cast<const SqliteRows *>(rows.model()->query().result()) != nullptr;
            };
            QVERIFY2(readsThroughIt(), table);
            // The columns are described from the reader's statement as from the driver's.
            DbQuery described(*m_db,
                              QStringLiteral("select * from %1").arg(QString::fromLatin1(table)));
            described.open();
            QCOMPARE(rows.fieldCount(), described.fieldCount());
            for (int c = 0; c < rows.fieldCount(); ++c) {
                QCOMPARE(rows.columns().at(c).name, described.columns().at(c).name);
                QCOMPARE(rows.columns().at(c).kind, described.columns().at(c).kind);
            }
            described.close();
            QCOMPARE(rows.recordCount(), QString::fromLatin1(table) == "both_names" ? 6 : 3);
            QSqlQuery driver = driverSelect(
                *m_db, QStringLiteral("select * from %1").arg(QString::fromLatin1(table)));
            for (int r = 0; driver.next(); ++r) {
                QVERIFY(rows.setCurrentRow(r));
                for (int c = 0; c < rows.fieldCount(); ++c)
                    QCOMPARE(rows.model()->data(rows.model()->index(r, c), Qt::EditRole),
                             driver.value(c));
            }
            if (QString::fromLatin1(table) == "both_names")
                continue; // a view is not edited
            QVERIFY(rows.setCurrentRow(1));
            rows.setValue("name", "changed");
            rows.post();
            QVERIFY2(readsThroughIt(), table);
            QCOMPARE(rows.fieldByName("name").value().toString(), QStringLiteral("changed"));
            rows.refresh();
            QVERIFY2(readsThroughIt(), table);
            QCOMPARE(rows.fieldByName("name").value().toString(), QStringLiteral("changed"));
            QCOMPARE(
                m_db->execute(QStringLiteral("update %1 set name = name where name = 'changed'")
                                  .arg(QString::fromLatin1(table))),
                qint64(1));
        }
    }

    // A row set part-read when its connection closes drops the reader's statement first, so the
    // database closes and opens again.
    void closingWhilePartRead()
    {
        m_db->execute("create table part(n integer)");
        m_db->execute("insert into part with recursive c(x) as (select 1 union all select x + 1 "
                      "from c where x < 5000) select x from c");
        DbRowSet rows(*m_db);
        rows.setTableName("part");
        rows.open();
        QVERIFY(rows.fetchedCount() < 5000);
        m_db->close();
        QVERIFY(!rows.isOpen());
        m_db->open();
        QCOMPARE(m_db->execute("delete from part where n > 10"), qint64(4990));
        rows.open();
        QCOMPARE(rows.recordCount(), 10);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DbConnection> m_db;
};

QTEST_GUILESS_MAIN(TestRowSetSqlite)
#include "tst_rowset_sqlite.moc"
