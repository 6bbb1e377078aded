// The data-access layer on real databases: connections, queries, field kinds and values,
// commands with parameters, large objects and the catalogue, each case on every backend.
#include "connections/Catalog.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "support/Errors.h"
#include "tst_dataaccess_backends.h"
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QtTest>

using Backends::Dialect;
using Backends::Kind;

namespace {

// One column of the test table: its name, its type in each SQL dialect, and what DbField must
// report for it.
struct ColumnCase
{
    const char *name;
    const char *sqliteType;
    const char *postgresType;
    const char *mysqlType;
    FieldKind kind;
    // Declared length for VARCHAR and CHAR, number of decimals for DECIMAL (2 for DECIMAL(10,2)),
    // and 0 for the other types.
    int size;
};

// One column of every common type, the kind each must report, and the declared size.
const QList<ColumnCase> &typeColumns()
{
    // The order matters. The insert in fieldKindsAndValues gives its values by position, and its
    // list of expected texts is read by the same index. A new column needs an entry in all three
    // places, and id must stay first because the null checks start at index 1.
    static const QList<ColumnCase> columns = {
        {"id", "INTEGER", "integer", "int", FieldKind::Integer, 0},
        {"small", "SMALLINT", "smallint", "smallint", FieldKind::SmallInt, 0},
        {"big", "BIGINT", "bigint", "bigint", FieldKind::LargeInt, 0},
        {"name", "VARCHAR(20)", "varchar(20)", "varchar(20)", FieldKind::String, 20},
        {"code", "CHAR(4)", "char(4)", "char(4)", FieldKind::FixedChar, 4},
        {"memo", "TEXT", "text", "text", FieldKind::Memo, 0},
        {"price", "DECIMAL(10,2)", "numeric(10,2)", "decimal(10,2)", FieldKind::BCD, 2},
        {"ratio", "DOUBLE PRECISION", "double precision", "double", FieldKind::Float, 0},
        {"flag", "BOOLEAN", "boolean", "boolean", FieldKind::Boolean, 0},
        {"d", "DATE", "date", "date", FieldKind::Date, 0},
        {"t", "TIME", "time", "time", FieldKind::Time, 0},
        {"ts", "TIMESTAMP", "timestamp", "datetime", FieldKind::DateTime, 0},
        {"data", "BLOB", "bytea", "longblob", FieldKind::Blob, 0},
    };
    return columns;
}

QString createTypesTable(const QString &table, Dialect dialect)
{
    QStringList defs;
    for (const ColumnCase &c : typeColumns()) {
        // The last branch takes whatever is neither SQLite nor PostgreSQL, so a further dialect
        // would silently get the MySQL types.
        const char *type = dialect == Dialect::Sqlite     ? c.sqliteType
                           : dialect == Dialect::Postgres ? c.postgresType
                                                          : c.mysqlType;
        defs << QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(type));
    }
    return QStringLiteral("create table %1 (%2)").arg(table, defs.join(QStringLiteral(", ")));
}

// MySQL's plain BLOB ends at 65,535 bytes, and the picture in largeObjects has 307,200, hence
// longblob.
QString blobType(Dialect d)
{
    return d == Dialect::Sqlite     ? QStringLiteral("BLOB")
           : d == Dialect::Postgres ? QStringLiteral("bytea")
                                    : QStringLiteral("longblob");
}

QString memoType(Dialect d)
{
    return d == Dialect::MySql ? QStringLiteral("longtext") : QStringLiteral("text");
}

} // namespace

class TestDataAccess : public QObject
{
    Q_OBJECT

private slots:
    void openAndClose_data() { Backends::addRows(); }
    void openAndClose()
    {
        QFETCH(Kind, backend);
        // Declared before the connection and so destroyed after it: a database file in this folder
        // is closed before the folder is removed.
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        // Kept outside the inner block, so the name can still be looked up once the connection
        // object is gone.
        QString name;
        {
            DbConnection connection(cs);
            name = connection.connectionName();
            QVERIFY(!connection.isOpen());
            connection.open();
            QVERIFY(connection.isOpen());
            QVERIFY(QSqlDatabase::contains(name));
            QVERIFY2(!connection.serverVersion().isEmpty(), "no server version");
            const QString password = ConnectionString::parse(cs).value(QStringLiteral("Password"));
            // Every string contains the empty string, so without this test a backend that has no
            // password would fail the check.
            if (!password.isEmpty())
                QVERIFY(!connection.displayString().contains(password));
            connection.close();
            QVERIFY(!connection.isOpen());
            connection.open(); // reopens with the same string
            QVERIFY(connection.isOpen());
        }
        // The block's end has destroyed the connection, and its destructor must also take the name
        // out of Qt's global list. A name left there would keep the driver connection registered.
        QVERIFY2(!QSqlDatabase::contains(name), "connection name not removed");
        // Ties the test to Qt 6; a move to another major version has to change this text.
        QVERIFY(DbConnection::version().startsWith(QLatin1String("Qt SQL 6.")));
    }

    void eachConnectionHasItsOwnName()
    {
        DbConnection a;
        DbConnection b;
        // Qt keeps connections in one list by name, and adding a second one under a used name
        // replaces the first. Two objects must therefore never share a name, even before they are
        // opened.
        QVERIFY(a.connectionName() != b.connectionName());
    }

    // "server" names the test server a row depends on and is empty if there is none. "expected" is
    // a part of the error message, and "secret" is text that must not turn up in it. In the SQLite
    // rows %1 and %2 stand for paths that the test slot fills in, since its temporary folder does
    // not exist yet.
    void openFails_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("secret");
        // Either may be empty when no such server is set up. The rows are built before anything
        // can be skipped, so those that use these settings fall back to an empty string, which
        // openFails skips before use.
        const auto pg = TestServers::postgres();
        const auto my = TestServers::mariaDb();
        QTest::newRow("unknown provider") << QString() << "Provider=NoSuchProvider;Data Source=x"
                                          << "NoSuchProvider" << QString();
        QTest::newRow("sqlite missing file") << QString() << "Provider=SQLite;Data Source=%1;"
                                             << "unable to open database file" << QString();
        QTest::newRow("sqlite not a database") << QString() << "Provider=SQLite;Data Source=%2;"
                                               << "file is not a database" << QString();
        QTest::newRow("postgres wrong password")
            << "postgres"
            << (pg ? QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                                    "User ID=%4;Password=WrongSecret77;")
                         .arg(pg->host)
                         .arg(pg->port)
                         .arg(pg->database, pg->user)
                   : QString())
            << "password authentication failed"
            << "WrongSecret77";
        // Nothing normally listens on port 1, so the connection is refused at once instead of
        // timing out. The row still carries the server's tag and is skipped along with the other
        // PostgreSQL row.
        QTest::newRow("postgres unreachable")
            << "postgres"
            << "Provider=PostgreSQL;Data Source=127.0.0.1:1;User ID=x;Password=y;"
            << "Connection refused" << QString();
        QTest::newRow("mariadb wrong password")
            << "mariadb"
            << (my ? QStringLiteral("Provider=MySQL;Data Source=%1:%2;Initial Catalog=%3;"
                                    "User ID=%4;Password=WrongSecret77;")
                         .arg(my->host)
                         .arg(my->port)
                         .arg(my->database, my->user)
                   : QString())
            << "Access denied"
            << "WrongSecret77";
        QTest::newRow("odbc unknown dsn") << "odbc"
                                          << "Provider=MSDASQL;Data Source=no_such_dsn_here;"
                                          << "not found" << QString();
    }
    void openFails()
    {
        QFETCH(QString, server);
        QFETCH(QString, connectionString);
        QFETCH(QString, expected);
        QFETCH(QString, secret);
        // QSKIP leaves the slot for this row only; rows for other backends still run.
        if (server == QLatin1String("postgres") && !TestServers::postgres())
            QSKIP(TestServers::missingMessage(TestServers::Server::Postgres));
        if (server == QLatin1String("mariadb") && !TestServers::mariaDb())
            QSKIP(TestServers::missingMessage(TestServers::Server::MariaDb));
        if (server == QLatin1String("odbc") && !TestServers::odbcSqlite())
            QSKIP(TestServers::missingMessage(TestServers::Server::OdbcSqlite));
        QTemporaryDir dir;
        // Only the path is made, never the file: the last check of this slot relies on that.
        const QString missing = dir.filePath(QStringLiteral("missing.db"));
        const QString notDb = dir.filePath(QStringLiteral("text.db"));
        QFile text(notDb);
        QVERIFY(text.open(QIODevice::WriteOnly));
        // SQLite takes a file of zero length for a new, empty database, so the file needs real
        // content to be refused. This writes 39 bytes 100 times.
        text.write(QByteArray("this is not a database, just some text\n").repeated(100));
        // Closing flushes the text to disk before SQLite opens the same file.
        text.close();

        // replace() leaves a string without these markers as it is, which suits the server rows,
        // whereas arg() would warn about a missing place marker.
        DbConnection connection(
            QString(connectionString).replace("%1", missing).replace("%2", notDb));
        try {
            connection.open();
            QFAIL("opened");
        } catch (const DatabaseError &e) {
            // The wording comes from the driver or server, so only a fragment is compared, and
            // without regard to case.
            QVERIFY2(e.message().contains(expected, Qt::CaseInsensitive), qPrintable(e.message()));
            QCOMPARE(e.className(), QStringLiteral("EDatabaseError"));
            // The guard is needed because an empty secret is "contained" in every message.
            if (!secret.isEmpty())
                QVERIFY(!e.message().contains(secret));
        }
        QVERIFY(!connection.isOpen());
        // SQLite by itself may create a file that is missing, so a mistyped path would look like
        // an empty database. The open must fail and leave nothing on disk.
        QVERIFY2(!QFile::exists(missing), "a missing SQLite file was created");
    }

    void sqliteCreatesOnlyWhenAsked()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("new.db"));
        DbConnection connection(QStringLiteral("Provider=SQLite;Data Source=%1").arg(file));
        // The string has no Mode and the file does not exist, so the first open must fail. The
        // same object is then used again, which shows that a failed open does not spoil it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, connection.open());
        connection.setCreateIfMissing(true);
        connection.open();
        QVERIFY(connection.isOpen());
        // The read-only part below needs this table: without it the insert would fail for a
        // missing table and not for the mode.
        connection.execute(QStringLiteral("create table t (a integer)"));
        connection.close();
        QVERIFY(QFile::exists(file));

        // Read-only mode refuses writes with SQLite's own message.
        DbConnection readOnly(QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Read").arg(file));
        // Opening succeeds, as the file exists by now; only the write is refused.
        readOnly.open();
        try {
            readOnly.execute(QStringLiteral("insert into t values (1)"));
            QFAIL("wrote to a read-only database");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("readonly")), qPrintable(e.message()));
        }
    }

    void loginPrompt()
    {
        QTemporaryDir dir;
        DBE_REQUIRE_SERVER(pg, Postgres);
        // The string names a user but has no password, so the password can come only from the
        // login handler.
        DbConnection connection(QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;"
                                               "Initial Catalog=%3;User ID=%4;")
                                    .arg(pg->host)
                                    .arg(pg->port)
                                    .arg(pg->database, pg->user));
        connection.setLoginPrompt(true);
        // Asking for a login with no handler set is an error, not a silent attempt without a
        // password.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, connection.open()); // no handler

        QString askedUser;
        bool answer = false;
        // The handler gets the user and password by reference and may change both; its result says
        // whether to go on. It captures "answer" by reference, so setting that variable later
        // changes what the same handler replies.
        connection.setLoginHandler([&](QString &user, QString &password) {
            askedUser = user;
            // Filled in even when the answer is false, so the cancelled case shows that the result
            // alone stops the login, not a missing password.
            password = pg->password;
            return answer;
        });
        try {
            connection.open();
            QFAIL("opened after a cancelled login");
        } catch (const DatabaseError &e) {
            QVERIFY(e.message().contains(QLatin1String("cancel"), Qt::CaseInsensitive));
        }
        // The handler is offered the User ID from the connection string as its starting value.
        QCOMPARE(askedUser, pg->user);
        // The same connection is tried again: a cancelled login must leave it closed but usable.
        answer = true;
        connection.open();
        QVERIFY(connection.isOpen());
    }

    void fieldKindsAndValues_data() { Backends::addRows(); }
    void fieldKindsAndValues()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        // Declared after the connection, so it is destroyed first, while the connection it works
        // on still exists. The other slots keep this order too.
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("types");
        connection.execute(createTypesTable(table, Backends::dialectOf(backend)));
        cleanup.add(QStringLiteral("drop table ") + table);

        // The length is passed because the data starts with a zero byte, where a plain C string
        // would end. The byte 0xff never occurs in UTF-8, so a detour through text would damage
        // the value.
        const QByteArray blob("\x00\x01\xff\x7f", 4);
        DbCommand insert(connection);
        // No column list is given, so the placeholders must follow the order of typeColumns().
        insert.setText(QStringLiteral("insert into %1 values (:id, :small, :big, :name, :code, "
                                      ":memo, :price, :ratio, :flag, :d, :t, :ts, :data)")
                           .arg(table));
        DbParameters &p = insert.parameters();
        p.add(QStringLiteral("id"), 1);
        p.add(QStringLiteral("small"), 2);
        // Above 2,147,483,647, the largest signed 32-bit number, so any narrowing on the way would
        // show.
        p.add(QStringLiteral("big"), qlonglong(3000000000LL));
        p.add(QStringLiteral("name"), QStringLiteral("Zoë"));
        p.add(QStringLiteral("code"), QStringLiteral("ABCD"));
        p.add(QStringLiteral("memo"), QStringLiteral("a long text, line 1\nline 2"));
        // 12.5 and 0.25 are exact in binary, so their texts carry no rounding noise.
        p.add(QStringLiteral("price"), 12.5);
        p.add(QStringLiteral("ratio"), 0.25);
        p.add(QStringLiteral("flag"), true);
        p.add(QStringLiteral("d"), QDate(2024, 2, 29));
        p.add(QStringLiteral("t"), QTime(13, 45, 30));
        p.add(QStringLiteral("ts"), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)));
        p.add(QStringLiteral("data"), blob);
        QCOMPARE(insert.execute(), 1);
        // The second row sets only the id. All its other columns are null and are checked after
        // the first row.
        QCOMPARE(connection.execute(QStringLiteral("insert into %1 (id) values (2)").arg(table)),
                 1);

        DbQuery query(connection, QStringLiteral("select * from %1 order by id").arg(table));
        // open() returns the number of rows and already stands on the first one, so fields can be
        // read without calling next().
        QCOMPARE(query.open(), 2);
        QCOMPARE(query.fieldCount(), int(typeColumns().size()));
        QVERIFY(!query.eof());
        const bool sqlite = backend == Kind::Sqlite || backend == Kind::OdbcSqlite;
        const bool mariaDb = backend == Kind::MariaDb;
        // Entry i is the expected text of column i in typeColumns(). The last one turns each byte
        // of the blob into one character, which is how text() has to present binary data.
        const QStringList texts = {"1",
                                   "2",
                                   "3000000000",
                                   "Zoë",
                                   "ABCD",
                                   "a long text, line 1\nline 2",
                                   // Exact numbers keep the server's digits; SQLite holds
                                   // a real.
                                   sqlite ? "12.5" : "12.50",
                                   "0.25",
                                   // MariaDB keeps BOOLEAN as TINYINT(1): the number stored.
                                   mariaDb ? "1" : "True",
                                   "2024-02-29",
                                   "13:45:30",
                                   "2024-02-29 13:45:30",
                                   QString::fromLatin1(blob)};
        for (int i = 0; i < typeColumns().size(); ++i) {
            const ColumnCase &c = typeColumns().at(i);
            const DbField f = query.field(i);
            const QByteArray where = QByteArray("column ") + c.name;
            QVERIFY2(f.name().compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0, where);
            QCOMPARE(f.displayName(), f.name());
            // MariaDB has no real boolean column, so its flag reports the kind of a small integer;
            // the null row below makes the same exception.
            const FieldKind kind
                = mariaDb && c.kind == FieldKind::Boolean ? FieldKind::SmallInt : c.kind;
            QVERIFY2(f.kind() == kind,
                     QByteArray(where + " kind " + QByteArray::number(int(f.kind())) + " expected "
                                + QByteArray::number(int(kind))));
            // SQLite's ODBC driver reports no scale for DECIMAL columns.
            const int size = backend == Kind::OdbcSqlite && c.kind == FieldKind::BCD ? 0 : c.size;
            QVERIFY2(f.size() == size, QByteArray(where + " size " + QByteArray::number(f.size())));
            QVERIFY2(!f.isNull(), where);
            QVERIFY2(f.text() == texts.at(i), QByteArray(where + ": " + f.text().toUtf8()));
            // Reading by name must lead to the same value as reading by position.
            QVERIFY2(query.fieldByName(QLatin1String(c.name)).text() == texts.at(i), where);
        }
        // asBoolean() has to be true both for a real boolean and for MariaDB's stored 1.
        QVERIFY(query.fieldByName(QStringLiteral("flag")).asBoolean());
        // Dates are compared as typed values too, because a correct text alone would not show that
        // value() converts to a date.
        QCOMPARE(query.fieldByName(QStringLiteral("d")).value().toDate(), QDate(2024, 2, 29));
        QCOMPARE(query.fieldByName(QStringLiteral("ts")).value().toDateTime(),
                 QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)));
        QCOMPARE(query.fieldByName(QStringLiteral("data")).bytes(), blob);
        QCOMPARE(query.fieldByName(QStringLiteral("data")).displayText(), QStringLiteral("(BLOB)"));
        QVERIFY(query.fieldByName(QStringLiteral("price")).isNumeric());
        QVERIFY(!query.fieldByName(QStringLiteral("name")).isNumeric());
        QVERIFY(query.fieldByName(QStringLiteral("memo")).isLargeObject());
        QVERIFY(query.fieldByName(QStringLiteral("data")).isLargeObject());
        QVERIFY(!query.fieldByName(QStringLiteral("name")).isLargeObject());

        QVERIFY(query.next());
        // Starts at 1 because the id is the one column of this row that is not null.
        for (int i = 1; i < query.fieldCount(); ++i) {
            const DbField f = query.field(i);
            QVERIFY2(f.isNull(), f.name().toUtf8());
            QVERIFY(f.text().isEmpty());
            QVERIFY(f.displayText().isEmpty());
            QCOMPARE(f.dataSize(), 0);
            const FieldKind kind = typeColumns().at(i).kind;
            // The kind comes from the column, not from the value, so a null must not change it.
            QCOMPARE(f.kind(), mariaDb && kind == FieldKind::Boolean ? FieldKind::SmallInt : kind);
        }
        // A null reads as false, so code that must tell the two apart has to ask isNull() first.
        QVERIFY(!query.fieldByName(QStringLiteral("flag")).asBoolean());
        // A failed next() moves past the last row: eof() turns true, and reading a field is then
        // an error instead of returning the last row again.
        QVERIFY(!query.next());
        QVERIFY(query.eof());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, query.field(0));
    }

    void walkingRows_data() { Backends::addRows(); }
    void walkingRows()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("walk");
        connection.execute(QStringLiteral("create table %1 (n integer)").arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        DbCommand insert(connection, QStringLiteral("insert into %1 values (:n)").arg(table));
        for (int n = 1; n <= 5; ++n) {
            // Adding a name that is already there replaces its value, so one command serves all
            // five rows.
            insert.parameters().add(QStringLiteral("n"), n);
            QCOMPARE(insert.execute(), 1);
        }

        DbQuery query(connection, QStringLiteral("select n from %1 order by n").arg(table));
        QCOMPARE(query.open(), 5);
        // Record numbers start at 0, so the first of the five rows is 0 and not 1.
        QCOMPARE(query.recNo(), 0);
        QVERIFY(query.last());
        QCOMPARE(query.field(0).text(), QStringLiteral("5"));
        QVERIFY(query.prior());
        QCOMPARE(query.field(0).text(), QStringLiteral("4"));
        QVERIFY(query.first());
        // Stepping back from the first row fails and leaves the query before it, where bof() is
        // true. The next() that follows therefore lands on row 1, not on row 2.
        QVERIFY(!query.prior());
        QVERIFY(query.bof());
        QVERIFY(query.next());
        QCOMPARE(query.field(0).text(), QStringLiteral("1"));

        DbQuery forward(connection, query.sql());
        // Set before open(), as the choice has to be known when the statement runs.
        forward.setForwardOnly(true);
        const int count = forward.open();
        // A driver that only walks forward may not know the number of rows in advance; -1 then
        // means "unknown", so callers must not take it for a count.
        QVERIFY(count == 5 || count == -1);
        QStringList seen;
        // The query stands on row 1 after open(), so the loop reads first and steps afterwards.
        // Calling next() before the first read would lose "1".
        for (; !forward.eof(); forward.next())
            seen << forward.field(0).text();
        QCOMPARE(seen, QStringList({"1", "2", "3", "4", "5"}));
        // Going back is refused with an error, even though the rows were read a moment ago.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, forward.first());

        // An empty result is open, at its end, with no rows.
        DbQuery empty(connection, QStringLiteral("select n from %1 where n > 99").arg(table));
        QCOMPARE(empty.open(), 0);
        QVERIFY(empty.isOpen());
        QVERIFY(empty.eof());
        // The columns are known even when no row came back, so a grid can still show its headings.
        QCOMPARE(empty.fieldNames().size(), 1);
    }

    void affectedRows_data() { Backends::addRows(); }
    void affectedRows()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("rows");
        // -1 marks a statement that has no count of rows, which keeps it apart from one that
        // changed 0 rows.
        QCOMPARE(connection.execute(
                     QStringLiteral("create table %1 (n integer, s varchar(10))").arg(table)),
                 -1);
        cleanup.add(QStringLiteral("drop table ") + table);
        QCOMPARE(
            connection.execute(
                QStringLiteral("insert into %1 values (1, 'a'), (2, 'b'), (3, 'c')").arg(table)),
            3);
        // Rows 2 and 3 match and both get a new value, so the count is 2.
        QCOMPARE(
            connection.execute(QStringLiteral("update %1 set s = 'x' where n >= 2").arg(table)), 2);
        // No row matches: the result is 0 and not -1, because the update did run.
        QCOMPARE(
            connection.execute(QStringLiteral("update %1 set s = 'y' where n > 50").arg(table)), 0);
        // The comment in front must not hide the kind of statement, or the count of 1 would be
        // lost.
        QCOMPARE(connection.execute(
                     QStringLiteral("/* comment */ delete from %1 where n = 1").arg(table)),
                 1);
        // A select run through execute() changes nothing and reports -1, not its number of rows.
        QCOMPARE(connection.execute(QStringLiteral("select * from %1").arg(table)), -1);
        DbQuery query(connection, QStringLiteral("delete from %1").arg(table));
        // Of the three rows one was deleted above, so two are left.
        QCOMPARE(query.execute(), 2);
        // Unlike open(), execute() leaves no result set to read.
        QVERIFY(!query.isOpen());
    }

    void statementErrors_data() { Backends::addRows(); }
    void statementErrors()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        // A fresh name that is never created, so the select below has to fail.
        const QString table = Backends::uniqueName("absent");
        DbQuery query(connection, QStringLiteral("select * from ") + table);
        try {
            query.open();
            QFAIL("opened a query on a missing table");
        } catch (const DatabaseError &e) {
            // Backends word this differently: some name the table, others only say that it does
            // not exist. Either is enough.
            QVERIFY2(e.message().contains(table, Qt::CaseInsensitive)
                         || e.message().contains(QLatin1String("exist"), Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        QVERIFY(!query.isOpen());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, connection.execute(QStringLiteral("selec 1")));

        // A query that returns no rows is refused by open().
        Backends::Cleanup cleanup(connection);
        const QString made = Backends::uniqueName("made");
        DbQuery create(connection, QStringLiteral("create table %1 (n integer)").arg(made));
        // open() raises the error only after the statement has run. The table does exist
        // afterwards, which is why its drop is registered next and why the following query can
        // select from it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, create.open());
        cleanup.add(QStringLiteral("drop table ") + made);

        // A closed connection closes its queries; they then read as closed.
        DbQuery open(connection, QStringLiteral("select n from ") + made);
        open.open();
        QVERIFY(open.isOpen());
        // Closing the connection reaches queries that are still open: they must report closed
        // instead of holding on to a result of the old session.
        connection.close();
        QVERIFY(!open.isOpen());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, open.open());
        // Opened again so that the cleanup at the end of the slot can drop the table.
        connection.open();
    }

    void queryOutlivesConnection()
    {
        QTemporaryDir dir;
        // Held by pointer so that it can be destroyed while the query is still alive, the reverse
        // of the usual order.
        auto connection = std::make_unique<DbConnection>(
            QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create")
                .arg(dir.filePath(QStringLiteral("a.db"))));
        connection->open();
        const QString name = connection->connectionName();
        DbQuery query(*connection, QStringLiteral("select 1 as one"));
        QCOMPARE(query.open(), 1);
        QCOMPARE(query.field(0).text(), QStringLiteral("1"));
        // Destroying the connection must close the query's result first; Qt's list keeps a name
        // whose queries are still active from being removed cleanly.
        connection.reset();
        QVERIFY(!QSqlDatabase::contains(name));
        QVERIFY(!query.isOpen());
        // The query forgets its connection instead of keeping a pointer to a destroyed object, so
        // the open() below can raise an ordinary error.
        QVERIFY(query.connection() == nullptr);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, query.open());
    }

    void parameters_data() { Backends::addRows(); }
    void parameters()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("params");
        connection.execute(
            QStringLiteral("create table %1 (n integer, s varchar(30), d date)").arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        DbCommand insert(connection,
                         QStringLiteral("insert into %1 (n, s, d) values (:N, :s, :d)").arg(table));
        insert.parameters().add(QStringLiteral("n"), 7); // names compare without case
        // A leading colon in the name is accepted. The value holds quotes, a semicolon and ":x",
        // none of which may be read as SQL or as a further placeholder.
        insert.parameters().add(QStringLiteral(":s"), QStringLiteral("it's; \"quoted\" :x"));
        insert.parameters().add(QStringLiteral("d"), QDate(2023, 12, 31));
        // The statement has no :unused, and a parameter without a placeholder must not make it
        // fail.
        insert.parameters().add(QStringLiteral("unused"), 99);
        QCOMPARE(insert.execute(), 1);
        insert.parameters().add(QStringLiteral("n"), 8);
        // A QVariant that has a type but no value is bound as null. The date is not set again and
        // keeps its value from the first run.
        insert.parameters().add(QStringLiteral("s"), QVariant(QMetaType::fromType<QString>()));
        QCOMPARE(insert.execute(), 1);
        // n, s, d and unused. Adding "s" after ":s" and "n" a second time replaced values and did
        // not add entries.
        QCOMPARE(insert.parameters().count(), 4);

        DbQuery query(
            connection,
            QStringLiteral("select n, s, d from %1 where n >= :low and s = :s").arg(table));
        query.parameters().add(QStringLiteral("low"), 1);
        // The second row has a null in s, which equals nothing in SQL, so only the row with n = 7
        // comes back.
        query.parameters().add(QStringLiteral("s"), QStringLiteral("it's; \"quoted\" :x"));
        query.open();
        QVERIFY(!query.eof());
        QCOMPARE(query.field(0).text(), QStringLiteral("7"));
        QCOMPARE(query.field(2).value().toDate(), QDate(2023, 12, 31));
        QVERIFY(!query.next());

        DbQuery nulls(connection, QStringLiteral("select s from %1 where n = :n").arg(table));
        nulls.parameters().add(QStringLiteral("n"), 8);
        nulls.open();
        QVERIFY(nulls.field(0).isNull());
    }

    void largeObjects_data() { Backends::addRows(); }
    void largeObjects()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        const Dialect dialect = Backends::dialectOf(backend);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("lob");
        connection.execute(QStringLiteral("create table %1 (id integer, b %2, m %3)")
                               .arg(table, blobType(dialect), memoType(dialect)));
        cleanup.add(QStringLiteral("drop table ") + table);

        // 300 * 1024 is 307,200 bytes, far more than a short column could hold; the bytes are
        // random, so a cut or shifted value is noticed.
        QByteArray picture(300 * 1024, Qt::Uninitialized);
        for (char &c : picture)
            c = char(QRandomGenerator::global()->bounded(256));
        // Ensures at least one zero byte near the start: code that treats the data as a C string
        // would keep ten bytes at most.
        picture[10] = '\0';
        const QString pictureFile = dir.filePath(QStringLiteral("in.bin"));
        const QString textFile = dir.filePath(QStringLiteral("in.txt"));
        // Each line has 13 characters but 17 bytes in UTF-8, so the whole is 26,000 characters and
        // 34,000 bytes. Mixing up the two lengths, or reading the file in another encoding, breaks
        // the comparison.
        const QString text = QStringLiteral("Größe ≠ size\n").repeated(2000);
        for (const auto &[path, data] :
             {std::pair{pictureFile, picture}, std::pair{textFile, text.toUtf8()}}) {
            // Created anew in each pass, so it is closed and flushed before addFromFile reads the
            // path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        }

        DbCommand insert(connection,
                         QStringLiteral("insert into %1 values (:id, :b, :m)").arg(table));
        insert.parameters().add(QStringLiteral("id"), 1);
        const DbParameter &bp
            = insert.parameters().addFromFile(QStringLiteral("b"), pictureFile, FieldKind::Blob);
        // The parameter's size is the length of the file in bytes.
        QCOMPARE(bp.size, picture.size());
        insert.parameters().addFromFile(QStringLiteral("m"), textFile, FieldKind::Memo);
        QCOMPARE(insert.execute(), 1);
        QCOMPARE(connection.execute(QStringLiteral("insert into %1 (id) values (2)").arg(table)),
                 1);
        // An unreadable file is reported when the parameter is added, not later when the command
        // runs.
        QVERIFY_THROWS_EXCEPTION(
            FileError,
            insert.parameters().addFromFile(QStringLiteral("x"), dir.filePath("nope.bin")));

        DbQuery query(connection, QStringLiteral("select b, m from %1 order by id").arg(table));
        query.open();
        const DbField b = query.field(0);
        const DbField m = query.field(1);
        QCOMPARE(b.kind(), FieldKind::Blob);
        QCOMPARE(m.kind(), FieldKind::Memo);
        // Both kinds are large objects, but only the blob is binary; a memo is text and is
        // decoded.
        QVERIFY(b.isLargeObject() && b.isBinary());
        QVERIFY(m.isLargeObject() && !m.isBinary());
        QCOMPARE(b.dataSize(), picture.size());
        QVERIFY(b.bytes() == picture);
        QCOMPARE(m.text(), text);
        QCOMPARE(m.displayText(), text);
        const QString out = dir.filePath(QStringLiteral("out.bin"));
        b.saveToFile(out);
        QFile saved(out);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == picture);
        // The folder does not exist and saveToFile does not create it; the failure is a FileError,
        // not a DatabaseError.
        QVERIFY_THROWS_EXCEPTION(FileError, b.saveToFile(dir.filePath("no/such/folder/x.bin")));

        QVERIFY(query.next());
        QVERIFY(query.field(0).isNull());
        QCOMPARE(query.field(0).dataSize(), 0);
        const QString empty = dir.filePath(QStringLiteral("empty.bin"));
        // Saving a null field is not an error; the call has to return without raising one.
        query.field(0).saveToFile(empty);
        QCOMPARE(QFileInfo(empty).size(), 0);
    }

    // Lists the backends itself because each needs its own data. An empty systemTable means that
    // no particular name is checked, and an empty createProcedure that the backend is expected to
    // list no procedures. %1 is the place of the procedure's name.
    void catalogue_data()
    {
        QTest::addColumn<Kind>("backend");
        QTest::addColumn<QString>("systemTable");
        QTest::addColumn<QString>("createProcedure");
        QTest::newRow("sqlite") << Kind::Sqlite << "sqlite_master" << QString();
        QTest::newRow("postgres")
            << Kind::Postgres << "pg_class"
            << "create function %1(a integer) returns integer language sql as 'select a + 1'";
        QTest::newRow("mariadb") << Kind::MariaDb << "information_schema.TABLES"
                                 << "create procedure %1() begin select 1; end";
        QTest::newRow("odbc-sqlite") << Kind::OdbcSqlite << QString() << QString();
        QTest::newRow("odbc-postgres")
            << Kind::OdbcPostgres << QString()
            << "create function %1(a integer) returns integer language sql as 'select a + 1'";
    }
    void catalogue()
    {
        QFETCH(Kind, backend);
        QFETCH(QString, systemTable);
        QFETCH(QString, createProcedure);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection connection(cs);
        // The catalogue does not open the connection by itself; a closed one is an error, not an
        // empty list.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, DbCatalog::tableNames(connection));
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("cat");
        const QString view = Backends::uniqueName("view");
        connection.execute(
            QStringLiteral("create table %1 (id integer, name varchar(10), amount integer)")
                .arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        connection.execute(QStringLiteral("create view %1 as select id from %2").arg(view, table));
        // Registered after the table's drop. PostgreSQL refuses to drop a table that a view still
        // uses, so the view has to go first.
        cleanup.add(QStringLiteral("drop view ") + view);

        const QStringList user = DbCatalog::tableNames(connection);
        // Servers may fold the case of unquoted names, so names are compared without case here and
        // below. Views are listed together with tables.
        QVERIFY2(user.contains(table, Qt::CaseInsensitive), qPrintable(user.join(',')));
        QVERIFY(user.contains(view, Qt::CaseInsensitive));
        QStringList sorted = user;
        // The list has to arrive sorted without regard to case, so the copy is sorted by the same
        // rule and must come out unchanged.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(user, sorted);
        const QStringList withSystem = DbCatalog::tableNames(connection, true);
        QVERIFY(withSystem.contains(table, Qt::CaseInsensitive));
        if (!systemTable.isEmpty()) {
            // The system table must be absent from the plain list and present once system tables
            // are asked for.
            QVERIFY2(!user.contains(systemTable, Qt::CaseInsensitive), qPrintable(systemTable));
            QVERIFY2(withSystem.contains(systemTable, Qt::CaseInsensitive),
                     qPrintable(withSystem.mid(0, 20).join(',')));
        } else {
            QVERIFY(withSystem.size() >= user.size());
        }

        // Lower case evens out folded names. The order is left alone, as the fields must come in
        // the order of the table's columns.
        QStringList fields = DbCatalog::fieldNames(connection, table);
        for (QString &f : fields)
            f = f.toLower();
        QCOMPARE(fields, QStringList({"id", "name", "amount"}));
        // An unknown table gives an empty list and no error.
        QVERIFY(DbCatalog::fieldNames(connection, Backends::uniqueName("none")).isEmpty());

        // Taken before the procedure is created, so the last check can show that the name is new.
        const QStringList before = DbCatalog::procedureNames(connection);
        if (createProcedure.isEmpty()) {
            QVERIFY(before.isEmpty());
            return;
        }
        const QString procedure = Backends::uniqueName("proc");
        connection.execute(createProcedure.arg(procedure));
        // PostgreSQL tells functions apart by their argument types as well, so the drop names
        // (integer); the MariaDB procedure is dropped by name alone.
        cleanup.add((createProcedure.startsWith(QLatin1String("create function"))
                         ? QStringLiteral("drop function %1(integer)")
                         : QStringLiteral("drop procedure %1"))
                        .arg(procedure));
        const QStringList after = DbCatalog::procedureNames(connection);
        QVERIFY2(after.contains(procedure, Qt::CaseInsensitive), qPrintable(after.join(',')));
        QVERIFY(!before.contains(procedure, Qt::CaseInsensitive));
    }
};

// Qt loads its SQL drivers as plugins and needs an application object for that, but no window
// system, so this main function is enough.
QTEST_GUILESS_MAIN(TestDataAccess)
#include "tst_dataaccess.moc"
