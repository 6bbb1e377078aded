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
    // The table name is put into the text because SQL cannot bind an identifier as a parameter.
    // Ordering by id lets callers address a row by position, so at(1) is the row with id 2.
    DbQuery q(connection, QStringLiteral("select id, name, amount from %1 order by id").arg(table));
    q.open();
    QStringList rows;
    // A NULL amount is read as empty text, so the third row appears as "3:three:".
    for (; !q.eof(); q.next())
        rows << q.field(0).text() + ':' + q.field(1).text() + ':' + q.field(2).text();
    return rows;
}

} // namespace

// Runs the row set against newly made tables and reads them back with separate queries, which
// tells a buffered change from a stored one. The tests keep to one order: open the connection,
// create and fill the table, then open the row set. Backends::addRows() supplies the backends for
// four of the tests; the one on reused identities names its own two, and the last uses SQLite.
// Objects are declared so that the row set is destroyed before the connection it works on, and the
// connection before the temporary directory.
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
        // Declared after the connection, so it is destroyed first, while the connection still
        // exists.
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("rowset");
        connection.execute(QStringLiteral("create table %1 (id integer primary key, "
                                          "name varchar(20) not null, amount integer)")
                               .arg(table));
        // The drop is registered right after the table is made, because a failing check returns
        // from the test at once and would skip a drop written at the end.
        cleanup.add(QStringLiteral("drop table ") + table);
        QCOMPARE(connection.execute(QStringLiteral("insert into %1 values (1, 'one', 10), "
                                                   "(2, 'two', 20), (3, 'three', NULL)")
                                        .arg(table)),
                 3);

        // The constructor does not open the row set: it stays Inactive until open() is called.
        DbRowSet rows(connection, table);
        QCOMPARE(rows.state(), DbRowSet::State::Inactive);
        rows.open();
        QCOMPARE(rows.state(), DbRowSet::State::Browse);
        QCOMPARE(rows.recordCount(), 3);
        QCOMPARE(rows.model()->rowCount(), 3);
        // Databases differ in the case they give to unquoted names, so the names are compared in
        // lower case.
        QStringList names = rows.fieldNames();
        for (QString &n : names)
            n = n.toLower();
        QCOMPARE(names, QStringList({"id", "name", "amount"}));
        QCOMPARE(rows.columns().at(1).kind, FieldKind::String);
        QCOMPARE(rows.columns().at(1).size, 20);

        // Edit, not yet posted: the table is unchanged; post writes it.
        rows.model()->sort(0, Qt::AscendingOrder);
        // The model has just been sorted by id, so one step on from the first record is the row
        // with id 2.
        QVERIFY(rows.first());
        QVERIFY(rows.next());
        QCOMPARE(rows.fieldByName(QStringLiteral("name")).text(), QStringLiteral("two"));
        rows.edit();
        QCOMPARE(rows.state(), DbRowSet::State::Edit);
        // From here the two views differ: the row set shows 25, while the query on the same
        // connection still finds 20, until post() is called.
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
        // The value was set straight from Browse, without edit(), and cancel() has to undo that as
        // well.
        rows.cancel();
        QVERIFY(!rows.isModified());
        QCOMPARE(stored(connection, table).at(1), QStringLiteral("2:two:25"));

        // Insert, then a refused post (NOT NULL) keeps the row and the user's values.
        rows.append();
        QCOMPARE(rows.state(), DbRowSet::State::Insert);
        // The new record counts at once, although the table still has three rows.
        QCOMPARE(rows.recordCount(), 4);
        rows.setValue(QStringLiteral("id"), 4);
        rows.setValue(QStringLiteral("amount"), 40);
        try {
            rows.post();
            QFAIL("posted a row without its NOT NULL name");
        } catch (const DatabaseError &e) {
            // Each database words its refusal differently, so it is enough that the message speaks
            // of null or of the column.
            QVERIFY2(e.message().contains(QLatin1String("null"), Qt::CaseInsensitive)
                         || e.message().contains(QLatin1String("name"), Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        // A refused post must leave the record as it was: still modified, still counted, with 40
        // in amount, while the table keeps its three rows.
        QVERIFY(rows.isModified());
        QCOMPARE(rows.recordCount(), 4);
        QCOMPARE(rows.fieldByName(QStringLiteral("amount")).text(), QStringLiteral("40"));
        QCOMPARE(stored(connection, table).size(), 3);
        // Only the missing name is supplied; id 4 and amount 40 must have survived the failed post
        // for the row to be stored as "4:four:40".
        rows.setValue(QStringLiteral("name"), QStringLiteral("four"));
        rows.post();
        QCOMPARE(stored(connection, table),
                 QStringList({"1:one:10", "2:two:25", "3:three:", "4:four:40"}));

        // Delete is buffered too.
        QVERIFY(rows.setCurrentRow(0));
        // The id is read before the deletion, as the record cannot be asked for it afterwards.
        const QString deleted = rows.fieldByName(QStringLiteral("id")).text();
        rows.deleteRecord();
        QCOMPARE(stored(connection, table).size(), 4);
        rows.post();
        const QStringList left = stored(connection, table);
        QCOMPARE(left.size(), 3);
        // The colon closes the id, so that an id of 1 would not be mistaken for the beginning of
        // 10.
        QVERIFY(!left.join(',').startsWith(deleted + ':'));
        QCOMPARE(rows.recordCount(), 3);

        // Refresh shows rows that others added.
        connection.execute(QStringLiteral("insert into %1 values (9, 'nine', 90)").arg(table));
        // The row set works on what it has read, so a row added by a plain statement does not show
        // before refresh().
        QCOMPARE(rows.recordCount(), 3);
        rows.refresh();
        QCOMPARE(rows.recordCount(), 4);

        rows.close();
        QVERIFY(!rows.isOpen());
        // Reading a field of a closed row set is an error, not an empty value.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rows.field(0));
    }

    // A table without a key holding two identical rows: an edit or a delete of one of them
    // changes that row only where the database names its rows (SQLite, PostgreSQL) or limits a
    // change to one row (MariaDB), and nothing elsewhere, with the reason and the user's edit
    // kept.
    void keylessTwins_data() { Backends::addRows(); }
    void keylessTwins()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("twins");
        connection.execute(
            QStringLiteral("create table %1 (name varchar(20), amount integer)").arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        connection.execute(
            QStringLiteral("insert into %1 values ('a', 1), ('a', 1), ('b', NULL)").arg(table));
        // Ordering by both columns gives the twins a fixed place whichever of them changed, and
        // NULL is spelled out to tell it from empty text.
        const auto contents = [&] {
            DbQuery q(
                connection,
                QStringLiteral("select name, amount from %1 order by name, amount").arg(table));
            q.open();
            QStringList rows;
            for (; !q.eof(); q.next())
                rows << q.field(0).text() + ':'
                            + (q.field(1).isNull() ? "null" : q.field(1).text());
            return rows;
        };
        // Decides which outcome the checks below expect: one twin changed, or a refusal that
        // leaves the table alone.
        const bool rowIdentity
            = backend == Kind::Sqlite || backend == Kind::Postgres || backend == Kind::MariaDb;
        // The message of a refused post, empty when posted.
        const auto post = [](DbRowSet &set) {
            try {
                set.post();
                return QString();
            } catch (const DatabaseError &e) {
                return e.message();
            }
        };

        DbRowSet rows(connection, table);
        rows.open();
        QCOMPARE(rows.fieldCount(), 2); // the row identity is no field
        QCOMPARE(rows.model()->rowCount(), 3);
        rows.model()->sort(0, Qt::AscendingOrder);
        QVERIFY(rows.first());
        // Both twins hold ('a', 1), so the old values alone cannot tell which of them is meant.
        rows.setValue(QStringLiteral("amount"), 5);
        if (rowIdentity) {
            QCOMPARE(post(rows), QString());
            QCOMPARE(contents(), QStringList({"a:1", "a:5", "b:null"}));
        } else {
            try {
                rows.post();
                QFAIL("an edit of one of two identical rows was posted");
            } catch (const DatabaseError &e) {
                // The number in the message is the count of rows that match the old values, here
                // the two twins.
                QCOMPARE(e.message(),
                         QStringLiteral("This table has no key and 2 rows match; nothing was "
                                        "changed"));
            }
            QVERIFY(rows.isModified());
            QCOMPARE(rows.fieldByName(QStringLiteral("amount")).text(), QStringLiteral("5"));
            QCOMPARE(contents(), QStringList({"a:1", "a:1", "b:null"}));
            // The refused edit is still pending and would otherwise be carried into the next step.
            rows.cancel();
        }

        // A row that is one of a kind is found by all its values, NULL included.
        rows.model()->sort(0, Qt::AscendingOrder);
        // Sorted by name the rows are a, a, b, so index 2 is the row without a twin.
        QVERIFY(rows.setCurrentRow(2));
        QCOMPARE(rows.fieldByName(QStringLiteral("name")).text(), QStringLiteral("b"));
        // Its old amount is NULL, which SQL does not match with an equals sign, so a search by old
        // values must treat NULL separately.
        rows.setValue(QStringLiteral("amount"), 7);
        QCOMPARE(post(rows), QString());
        // The first step left its mark only where a twin could be changed, so the expected
        // contents still depend on the backend.
        const QString a2 = rowIdentity ? "a:5" : "a:1";
        QCOMPARE(contents(), QStringList({"a:1", a2, "b:7"}));

        // Deleting one of the twins.
        connection.execute(QStringLiteral("update %1 set amount = 1").arg(table));
        // The update made the a rows identical again where one had become 5. It went past the row
        // set, which has to read the table anew before a deletion can be matched against current
        // values.
        rows.refresh();
        rows.model()->sort(0, Qt::AscendingOrder);
        QVERIFY(rows.first());
        rows.deleteRecord();
        if (rowIdentity) {
            QCOMPARE(post(rows), QString());
            QCOMPARE(contents(), QStringList({"a:1", "b:1"}));
        } else {
            // The refusal applies to deletions too: without a way to single out one twin, both
            // stay.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, rows.post());
            QCOMPARE(contents(), QStringList({"a:1", "a:1", "b:1"}));
        }
    }

    // A typed exact number reaches the column as typed; a value the column refuses keeps the
    // user's text with the database's message.
    void exactNumbers_data() { Backends::addRows(); }
    void exactNumbers()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("exact");
        // Twenty digits with six after the point leave fourteen before it, and
        // 12345678901234.123456 fills them exactly. That is more than a double can hold, so a
        // detour through one would show.
        connection.execute(
            QStringLiteral("create table %1 (id integer primary key, amount numeric(20,6))")
                .arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        connection.execute(
            QStringLiteral("insert into %1 values (1, 12345678901234.123456)").arg(table));
        const bool sqlite = backend == Kind::Sqlite || backend == Kind::OdbcSqlite;
        DbRowSet rows(connection, table);
        rows.open();
        QVERIFY(rows.first());
        if (!sqlite) // SQLite holds this number as a double
            QCOMPARE(rows.fieldByName(QStringLiteral("amount")).text(),
                     QStringLiteral("12345678901234.123456"));
        // The number is given as text, since a C++ double literal would already have lost digits.
        rows.setValue(QStringLiteral("amount"), QStringLiteral("98765432109876.543211"));
        rows.post();
        // The database itself turns the number into text, so the check does not depend on how a
        // driver delivers numeric columns. The name of the text type differs by backend.
        DbQuery read(
            connection,
            QStringLiteral("select cast(amount as %1) from %2")
                .arg(sqlite ? "text" : (backend == Kind::MariaDb ? "char" : "varchar(40)"), table));
        read.open();
        // For SQLite the texts cannot be expected to agree to the last digit, so the two numbers
        // are compared as doubles.
        if (!sqlite)
            QCOMPARE(read.field(0).text(), QStringLiteral("98765432109876.543211"));
        else
            QCOMPARE(read.field(0).text().toDouble(), 98765432109876.543211);

        // SQLite is left out because a numeric column there accepts text that is not a number, and
        // nothing would be refused.
        if (!sqlite) {
            rows.setValue(QStringLiteral("amount"), QStringLiteral("12,5 euros"));
            QVERIFY_THROWS_EXCEPTION(DatabaseError, rows.post());
            QVERIFY(rows.isModified());
            // The user's text stays in the field as typed, so it can be corrected instead of
            // entered again.
            QCOMPARE(rows.fieldByName(QStringLiteral("amount")).text(),
                     QStringLiteral("12,5 euros"));
        }
    }

    // A table without a key names its rows by the database's row identity, which a deleted
    // row hands on to the next row inserted (SQLite at the end of the table, PostgreSQL after
    // VACUUM). Another session deletes "carol" and inserts "mallory" in her place: the window's
    // delete or edit of carol changes nothing and says so; a row still as it was read (NULLs
    // included) is changed as before.
    void reusedRowIdentity_data()
    {
        QTest::addColumn<Kind>("backend");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("after");
        // Carol is missing from the expected contents of every row, because the other session
        // removes her before the post. NULL reads as empty, so mallory, who has neither amount nor
        // note, is "mallory::".
        const QStringList replaced{"alice:1:", "bob:2:", "mallory::"};
        for (Kind k : {Kind::Sqlite, Kind::Postgres}) {
            const QString name = QString::fromLatin1(Backends::rowName(k));
            QTest::newRow(qPrintable(name + "-delete-replaced")) << k << "delete"
                                                                 << "carol" << replaced;
            QTest::newRow(qPrintable(name + "-edit-replaced")) << k << "edit"
                                                               << "carol" << replaced;
            // Bob still has the values that were read, amount 2 and a NULL note, so his edit goes
            // through and gives "bob:99:".
            QTest::newRow(qPrintable(name + "-edit-as-read"))
                << k << "edit"
                << "bob" << QStringList{"alice:1:", "bob:99:", "mallory::"};
            QTest::newRow(qPrintable(name + "-delete-as-read"))
                << k << "delete"
                << "alice" << QStringList{"bob:2:", "mallory::"};
        }
    }
    void reusedRowIdentity()
    {
        QFETCH(Kind, backend);
        QFETCH(QString, action);
        QFETCH(QString, row);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("reuse");
        connection.execute(
            QStringLiteral("create table %1 (name varchar(20), amount integer, note varchar(20))")
                .arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        connection.execute(
            QStringLiteral("insert into %1 values ('alice', 1, NULL), ('bob', 2, NULL), "
                           "('carol', NULL, NULL)")
                .arg(table));
        const bool postgres = backend == Kind::Postgres;
        // PostgreSQL's ctid has a type of its own, so it is cast to text to be read and compared
        // like the rowid of SQLite.
        const QString identity = postgres ? QStringLiteral("ctid::text") : QStringLiteral("rowid");
        // The connection is a parameter because both sessions ask for an identity. A name that is
        // not found gives an empty text.
        const auto identityOf = [&](DbConnection &c, const QString &name) {
            DbQuery q(
                c,
                QStringLiteral("select %1 from %2 where name = '%3'").arg(identity, table, name));
            q.open();
            return q.eof() ? QString() : q.field(0).text();
        };
        const auto contents = [&] {
            DbQuery q(connection,
                      QStringLiteral("select name, amount, note from %1 order by name").arg(table));
            q.open();
            QStringList rows;
            for (; !q.eof(); q.next())
                rows << q.field(0).text() + ':' + q.field(1).text() + ':' + q.field(2).text();
            return rows;
        };

        // Opened before the other session acts, so the row set holds carol's old values together
        // with her identity.
        DbRowSet rows(connection, table);
        rows.open();
        QCOMPARE(rows.recordCount(), 3);
        // The model carries the identity as an additional column; a negative index would mean that
        // the table was opened without one.
        QVERIFY(rows.identityColumn() >= 0);

        // The other session.
        const QString carol = identityOf(connection, QStringLiteral("carol"));
        {
            // The second connection lives only in this block and is gone before the row set posts.
            DbConnection other(cs);
            other.open();
            other.execute(QStringLiteral("delete from %1 where name = 'carol'").arg(table));
            // PostgreSQL keeps the place of a deleted row occupied until a vacuum frees it, so
            // without this mallory would get a new ctid.
            if (postgres)
                other.execute(QStringLiteral("vacuum ") + table);
            other.execute(
                QStringLiteral("insert into %1 values ('mallory', NULL, NULL)").arg(table));
            // Makes sure of the premise: if mallory had not received carol's identity, the checks
            // below would prove nothing.
            QCOMPARE(identityOf(other, QStringLiteral("mallory")), carol);
        }

        // As read before the other session's change (sorting would read the table again).
        int at = -1;
        // The row is searched for by name, since the order of the unsorted records is not assumed.
        for (int r = 0; r < rows.recordCount(); ++r) {
            rows.setCurrentRow(r);
            if (rows.fieldByName(QStringLiteral("name")).text() == row)
                at = r;
        }
        QVERIFY(at >= 0);
        // The search leaves the last record current, so the one that was found has to be selected
        // again.
        rows.setCurrentRow(at);
        if (action == QLatin1String("delete"))
            rows.deleteRecord();
        else
            rows.setValue(QStringLiteral("amount"), 99);
        QString message;
        // The outcome is kept as text, and an empty message stands for a post that succeeded.
        try {
            rows.post();
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        // Carol's identity now leads to mallory, whose name differs from the one read, so the post
        // must be refused and the change stay pending. Alice and bob still match and are posted
        // without a message.
        if (row == QLatin1String("carol")) {
            QCOMPARE(message,
                     QStringLiteral("The row is no longer in the table as it was read; nothing "
                                    "was changed. Refresh to read the table again"));
            QVERIFY(rows.isModified());
        } else {
            QCOMPARE(message, QString());
        }
        // Checked for both outcomes: after a refusal it shows that mallory was neither deleted nor
        // given the amount 99.
        QCOMPARE(contents(), after);
    }

    void unknownTable_data() { Backends::addRows(); }
    void unknownTable()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        // The name is made up but no table is created for it; the constructor accepts it, and the
        // error comes from open().
        DbRowSet rows(connection, Backends::uniqueName("missing"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rows.open());
        // A failed open() must leave the row set as it was before the call, closed and Inactive.
        QVERIFY(!rows.isOpen());
        QCOMPARE(rows.state(), DbRowSet::State::Inactive);
    }

    void closedConnectionClosesTheRowSet()
    {
        QTemporaryDir dir;
        // The temporary directory is empty, so the string has to ask for the database file to be
        // created.
        DbConnection connection(QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create")
                                    .arg(dir.filePath(QStringLiteral("r.db"))));
        connection.open();
        connection.execute(QStringLiteral("create table t (a integer)"));
        connection.execute(QStringLiteral("insert into t values (1)"));
        DbRowSet rows(connection, QStringLiteral("t"));
        rows.open();
        // The first record is current right after open(), without a call to first().
        QCOMPARE(rows.field(0).text(), QStringLiteral("1"));
        // Closing the connection has to reach the row sets that are open on it; the test itself
        // does not call rows.close().
        connection.close();
        QVERIFY(!rows.isOpen());
        // While its connection is closed the row set cannot be opened again; open() throws instead
        // of reopening the connection by itself.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rows.open());
    }
};

QTEST_GUILESS_MAIN(TestRowSet)
#include "tst_dataaccess_rowset.moc"
