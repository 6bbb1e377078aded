// The editable row set of a table on every backend: buffered edits, inserts and deletes that
// post() writes and cancel() drops, a refused post that keeps the user's edit, refresh.
#include "connections/RowSet.h"
#include "support/Errors.h"
#include "tst_dataaccess_backends.h"
#include <QSqlTableModel>
#include <QtTest>

using Backends::Kind;

namespace {

// The table's rows as "id:name:amount", read by a separate query on the same connection.
QStringList stored(DbConnection &connection, const QString &table)
{
    DbQuery q(connection, QStringLiteral("select id, name, amount from %1 order by id").arg(table));
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next())
        rows << q.field(0).text() + ':' + q.field(1).text() + ':' + q.field(2).text();
    return rows;
}

} // namespace

class TestRowSet : public QObject
{
    Q_OBJECT

private slots:
    void editing_data() { Backends::addRows(); }
    void editing()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("rowset");
        connection.execute(QStringLiteral("create table %1 (id integer primary key, "
                                          "name varchar(20) not null, amount integer)")
                               .arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        QCOMPARE(connection.execute(QStringLiteral("insert into %1 values (1, 'one', 10), "
                                                   "(2, 'two', 20), (3, 'three', NULL)")
                                        .arg(table)),
                 3);

        DbRowSet rows(connection, table);
        QCOMPARE(rows.state(), DbRowSet::State::Inactive);
        rows.open();
        QCOMPARE(rows.state(), DbRowSet::State::Browse);
        QCOMPARE(rows.recordCount(), 3);
        QCOMPARE(rows.model()->rowCount(), 3);
        QStringList names = rows.fieldNames();
        for (QString &n : names)
            n = n.toLower();
        QCOMPARE(names, QStringList({"id", "name", "amount"}));
        QCOMPARE(rows.columns().at(1).kind, FieldKind::String);
        QCOMPARE(rows.columns().at(1).size, 20);

        // Edit, not yet posted: the table is unchanged; post writes it.
        rows.model()->sort(0, Qt::AscendingOrder);
        QVERIFY(rows.first());
        QVERIFY(rows.next());
        QCOMPARE(rows.fieldByName(QStringLiteral("name")).text(), QStringLiteral("two"));
        rows.edit();
        QCOMPARE(rows.state(), DbRowSet::State::Edit);
        rows.setValue(QStringLiteral("amount"), 25);
        QVERIFY(rows.isModified());
        QCOMPARE(rows.fieldByName(QStringLiteral("amount")).text(), QStringLiteral("25"));
        QCOMPARE(stored(connection, table).at(1), QStringLiteral("2:two:20"));
        rows.post();
        QCOMPARE(rows.state(), DbRowSet::State::Browse);
        QVERIFY(!rows.isModified());
        QCOMPARE(stored(connection, table).at(1), QStringLiteral("2:two:25"));

        // Cancel drops a buffered change.
        rows.setValue(1, QStringLiteral("changed"));
        rows.cancel();
        QVERIFY(!rows.isModified());
        QCOMPARE(stored(connection, table).at(1), QStringLiteral("2:two:25"));

        // Insert, then a refused post (NOT NULL) keeps the row and the user's values.
        rows.append();
        QCOMPARE(rows.state(), DbRowSet::State::Insert);
        QCOMPARE(rows.recordCount(), 4);
        rows.setValue(QStringLiteral("id"), 4);
        rows.setValue(QStringLiteral("amount"), 40);
        try {
            rows.post();
            QFAIL("posted a row without its NOT NULL name");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("null"), Qt::CaseInsensitive)
                         || e.message().contains(QLatin1String("name"), Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        QVERIFY(rows.isModified());
        QCOMPARE(rows.recordCount(), 4);
        QCOMPARE(rows.fieldByName(QStringLiteral("amount")).text(), QStringLiteral("40"));
        QCOMPARE(stored(connection, table).size(), 3);
        rows.setValue(QStringLiteral("name"), QStringLiteral("four"));
        rows.post();
        QCOMPARE(stored(connection, table),
                 QStringList({"1:one:10", "2:two:25", "3:three:", "4:four:40"}));

        // Delete is buffered too.
        QVERIFY(rows.setCurrentRow(0));
        const QString deleted = rows.fieldByName(QStringLiteral("id")).text();
        rows.deleteRecord();
        QCOMPARE(stored(connection, table).size(), 4);
        rows.post();
        const QStringList left = stored(connection, table);
        QCOMPARE(left.size(), 3);
        QVERIFY(!left.join(',').startsWith(deleted + ':'));
        QCOMPARE(rows.recordCount(), 3);

        // Refresh shows rows that others added.
        connection.execute(QStringLiteral("insert into %1 values (9, 'nine', 90)").arg(table));
        QCOMPARE(rows.recordCount(), 3);
        rows.refresh();
        QCOMPARE(rows.recordCount(), 4);

        rows.close();
        QVERIFY(!rows.isOpen());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rows.field(0));
    }

    void unknownTable_data() { Backends::addRows(); }
    void unknownTable()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        DbRowSet rows(connection, Backends::uniqueName("missing"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rows.open());
        QVERIFY(!rows.isOpen());
        QCOMPARE(rows.state(), DbRowSet::State::Inactive);
    }

    void closedConnectionClosesTheRowSet()
    {
        QTemporaryDir dir;
        DbConnection connection(QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create")
                                    .arg(dir.filePath(QStringLiteral("r.db"))));
        connection.open();
        connection.execute(QStringLiteral("create table t (a integer)"));
        connection.execute(QStringLiteral("insert into t values (1)"));
        DbRowSet rows(connection, QStringLiteral("t"));
        rows.open();
        QCOMPARE(rows.field(0).text(), QStringLiteral("1"));
        connection.close();
        QVERIFY(!rows.isOpen());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rows.open());
    }
};

QTEST_GUILESS_MAIN(TestRowSet)
#include "tst_dataaccess_rowset.moc"
