// Results read straight from the database's client library: the same cells as the data-access
// layer's query gives, failures in the middle of a result after the rows read, Stop, and the
// connection usable afterwards.
#include "../connections/tst_dataaccess_backends.h"
#include "connections/DbQuery.h"
#include "sql/ExecWorker.h"
#include "sql/ResultLoader.h"
#include "support/Errors.h"
#include <QtTest>
#include <atomic>
#include <cmath>

using Backends::Kind;
using Reader = ResultCursor::Reader;

namespace {
// Runs the statement with the given reader and collects the whole result in one store. Errors are
// not caught here, so failureOf can wrap a call to this function.
ResultStore readAll(DbConnection &connection, const QString &sql, Reader reader)
{
    ResultCursor cursor(connection, sql, reader);
    // Starting from the header means the columns are described even when the result has no rows.
    ResultStore store = cursor.header();
    // Each fetch appends up to 100 rows to the store and returns how many came; 0 ends the loop,
    // so the body has nothing to do.
    while (cursor.fetch(store, 100) > 0) {
    }
    return store;
}

// The message of the DatabaseError `run` throws; empty when it throws none.
template<typename Run> QString failureOf(Run run)
{
    // Only DatabaseError is turned into text. Another kind of exception passes through, so it
    // cannot be mistaken for the expected failure.
    try {
        run();
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return QString();
}

// One value of a column of `type` per literal ("null" for NULL), as the rows of a select.
QString valuesOf(const QString &type, const QStringList &literals)
{
    // For int2 with '0' and null this gives "(values ('0'::int2), (null)) t(v)". The null carries
    // no cast and takes its type from the other rows, so a list needs at least one real literal.
    // The second column lets the server say itself which values are NULL.
    QStringList rows;
    for (const QString &l : literals)
        rows << QStringLiteral("(%1)").arg(l == QLatin1String("null") ? l : l + "::" + type);
    return QStringLiteral("select v, v is null as missing from (values %1) t(v)")
        .arg(rows.join(QLatin1String(", ")));
}

// NaN is not equal to itself, so two NaN doubles are accepted before the general comparison. The
// type ids are compared as well because QVariant can convert when comparing, and an int equal to a
// double would otherwise pass.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double
        && std::isnan(a.toDouble()) && std::isnan(b.toDouble()))
        return true;
    return a.typeId() == b.typeId() && a == b;
}
} // namespace

// Compares the native reader with the data-access reader on PostgreSQL and MariaDB, and checks
// that a connection still works after errors, early exits and cancellation. The helpers stand
// outside the slots section, since QtTest would run an argument-less private slot as a test.
class TestNativeReaders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // An open connection to the PostgreSQL test server; skips without it.
    bool openPostgres(DbConnection &connection) { return openServer(Kind::Postgres, connection); }

    // False means only that there is no connection string for this kind of server, and the callers
    // skip on it. A failure while opening is not turned into false, so a server that is configured
    // but broken does not look like a missing one.
    bool openServer(Kind kind, DbConnection &connection)
    {
        const std::optional<QString> cs = Backends::connectionString(kind, m_dir);
        if (!cs)
            return false;
        connection.setConnectionString(*cs);
        connection.open();
        return true;
    }

    // Reads `sql` both ways and compares the columns and every cell.
    void compareReaders(DbConnection &connection, const QString &sql)
    {
        // Both reads use the same connection, so session settings and temporary tables made by the
        // caller apply to both. The first result is read to its end before the second statement
        // starts.
        const ResultStore native = readAll(connection, sql, Reader::Native);
        const ResultStore layer = readAll(connection, sql, Reader::DataAccess);

        // The counts are compared first because the loops run over the layer's columns and rows. A
        // failed check returns from this helper only; the calling test continues after it.
        QCOMPARE(native.columnCount(), layer.columnCount());
        for (int c = 0; c < layer.columnCount(); ++c) {
            QCOMPARE(native.column(c).name, layer.column(c).name);
            // Enumerations are compared as int so that a mismatch is reported with its numbers.
            QCOMPARE(int(native.column(c).kind), int(layer.column(c).kind));
            QCOMPARE(native.column(c).size, layer.column(c).size);
            QCOMPARE(int(native.column(c).storage), int(layer.column(c).storage));
        }
        QCOMPARE(native.rowCount(), layer.rowCount());
        for (int r = 0; r < layer.rowCount(); ++r) {
            for (int c = 0; c < layer.columnCount(); ++c) {
                // Names the cell in the failure message. The bytes are kept in a variable because
                // constData points into them.
                const QByteArray where = QStringLiteral("row %1 column %2: %3")
                                             .arg(r)
                                             .arg(c)
                                             .arg(layer.text(r, c))
                                             .toUtf8();
                QVERIFY2(native.isNull(r, c) == layer.isNull(r, c), where.constData());
                // Storage is compared for the cell too, not just for its column, so a difference
                // in a single row shows up.
                QVERIFY2(native.storageAt(r, c) == layer.storageAt(r, c), where.constData());
                QCOMPARE(native.text(r, c), layer.text(r, c));
                QCOMPARE(native.bytes(r, c), layer.bytes(r, c));
                QVERIFY2(sameValue(native.value(r, c), layer.value(r, c)), where.constData());
            }
        }
    }

private slots:
    void postgresCellsAsTheDataAccessLayerReadsThem_data()
    {
        QTest::addColumn<QString>("sql");
        // The first argument only labels the row; the second is the SQL type put into the casts.
        const auto add = [](const char *name, const QString &type, const QStringList &literals) {
            QTest::newRow(name) << valuesOf(type, literals);
        };
        add("int2", "int2", {"'0'", "'-32768'", "'32767'", "null"});
        add("int4", "int4", {"'0'", "'-2147483648'", "'2147483647'", "null"});
        add("int8", "int8", {"'0'", "'-9223372036854775808'", "'9223372036854775807'", "null"});
        // 4294967295 is the largest unsigned 32-bit value; read as a signed int it would become
        // -1. The xid row covers the same limit.
        add("oid", "oid", {"'0'", "'12345'", "'4294967295'", "null"});
        add("regproc", "regproc", {"'boolin'", "null"});
        add("xid", "xid", {"'0'", "'4294967295'", "null"});
        add("cid", "cid", {"'7'", "null"});
        // The long value has 60 digits, far more than a double can hold, so a detour through
        // floating point would show. '-12.500' keeps its trailing zeros in PostgreSQL, and NaN is
        // a valid numeric there.
        add("numeric",
            "numeric",
            {"'0'",
             "'-12.500'",
             "'123456789012345678901234567890.123456789012345678901234567890'",
             "'1e-30'",
             "'NaN'",
             "null"});
        add("numeric(30,10)", "numeric(30,10)", {"'1.5'", "'-99999999999999999999.0000000001'"});
        // NaN and the infinities are ordinary values of this type; the NaN cells pass only through
        // the special case in sameValue.
        add("real", "real", {"'0'", "'1.1'", "'-3.4e38'", "'NaN'", "'Infinity'", "'-Infinity'"});
        add("double",
            "float8",
            {"'0.1'", "'1e300'", "'-2.2250738585072014e-308'", "'NaN'", "'Infinity'", "null"});
        // The server writes money in the format of its locale, so comparing the two readers works
        // where a fixed expected text would not.
        add("money", "money", {"'12.34'", "'-1000000.5'", "null"});
        // The empty text and NULL stand in one column, so a reader that confuses them fails the
        // isNull check.
        add("text", "text", {"''", "'plain'", "'äöü € 漢字'", "'line\nbreak'", "null"});
        add("varchar(10)", "varchar(10)", {"'abc'", "''", "null"});
        // PostgreSQL pads 'ab' with blanks to five characters, and both readers have to treat the
        // padding alike.
        add("char(5)", "char(5)", {"'ab'", "'abcde'", "null"});
        // With the quotes this is PostgreSQL's internal one-byte type, not char(n), so the quotes
        // must reach the SQL.
        add("\"char\"", "\"char\"", {"'x'", "null"});
        add("name", "name", {"'pg_class'"});
        add("bool", "bool", {"'t'", "'f'", "null"});
        // Infinity and a year BC are valid dates for the server but do not fit a plain
        // year-month-day text.
        add("date", "date", {"'2024-02-29'", "'0001-01-01'", "'infinity'", "'4713-01-01 BC'"});
        // PostgreSQL accepts 24:00:00 as a time, while QTime ends at 23:59:59.999.
        add("time", "time", {"'00:00:00'", "'13:45:07.123456'", "'24:00:00'"});
        add("time(0)", "time(0)", {"'13:45:07'"});
        add("timetz", "timetz", {"'13:45:07+02'", "'01:02:03.5-09:30'"});
        add("timestamp",
            "timestamp",
            {"'2024-02-29 13:45:07'", "'2024-02-29 13:45:07.000001'", "'-infinity'"});
        add("timestamp(3)", "timestamp(3)", {"'2024-02-29 13:45:07.123'"});
        // The server converts these values to the session's time zone for output; both readers
        // share the session, so the zone itself does not matter.
        add("timestamptz",
            "timestamptz",
            {"'2024-02-29 13:45:07+05:30'", "'1999-12-31 23:59:59.5 UTC'", "null"});
        // 100 hours stay hours and are not folded into days, so the hour part can exceed 23.
        add("interval",
            "interval",
            {"'1 year 2 mons 3 days 04:05:06.7'", "'-00:00:01'", "'100 hours'"});
        // Zero bytes at the start and in the middle reveal a reader that treats the data as a C
        // string. '\x' is an empty value and must stay different from NULL.
        add("bytea",
            "bytea",
            {"'\\x'", "'\\x00'", "'\\x000102ff00'", "'\\xdeadbeef'", "'plain'", "null"});
        add("uuid", "uuid", {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "null"});
        add("json", "json", {"'{\"a\": [1, 2.50, null]}'", "'\"x\"'", "null"});
        add("jsonb", "jsonb", {"'{\"b\": 1, \"a\": [true, \"ä\"]}'", "null"});
        // A NULL inside an array is part of its text, while the last row is NULL as a whole.
        add("int[]", "int[]", {"'{1,2,NULL}'", "'{}'", "'{{1,2},{3,4}}'", "null"});
        add("text[]", "text[]", {"'{\"a b\",c,\"\\\\\"}'", "null"});
        add("bit(5)", "bit(5)", {"B'10101'", "B'00000'", "null"});
        add("varbit", "varbit", {"B'1'", "B''", "B'1011001110'", "null"});
        add("inet", "inet", {"'192.168.0.1/24'", "'::1'"});
        add("xml", "xml", {"'<a>b</a>'"});
        add("point", "point", {"'(1.5,2)'"});
        add("tsvector", "tsvector", {"'a fat cat'"});
        // With no rows there are no cells to compare, so this case tests the column descriptions
        // alone.
        QTest::newRow("no rows") << QStringLiteral("select 1 as one, 'x'::text as two where false");
        // A thousand rows take at least ten fetches of 100, so values must survive the change from
        // one chunk to the next. For g = 1 the last column is the four bytes 00 00 00 01.
        QTest::newRow("many columns")
            << QStringLiteral("select g, g::text || 'x' as t, g * 1.5 as n, (g % 2 = 0) as b, "
                              "'2024-01-01'::date + g as d, null::int as z, "
                              "decode(lpad(to_hex(g), 8, '0'), 'hex') as bin "
                              "from generate_series(1, 1000) g");
        // Two columns share a name, so a reader that looks cells up by name would return one of
        // them twice.
        QTest::newRow("same names") << QStringLiteral("select 1 as a, 2 as a, 3 as \"A b\"");
    }
    void postgresCellsAsTheDataAccessLayerReadsThem()
    {
        QFETCH(QString, sql);
        DbConnection connection;
        if (!openPostgres(connection))
            QSKIP(Backends::missingMessage(Kind::Postgres));
        compareReaders(connection, sql);
    }

    // bytea in the older escaped form, as a server set to write it so sends it.
    void postgresEscapedByteaAsTheDataAccessLayerReadsIt()
    {
        DbConnection connection;
        if (!openPostgres(connection))
            QSKIP(Backends::missingMessage(Kind::Postgres));
        // The setting lasts for the session, so it holds for both reads made by compareReaders and
        // for the one after them.
        connection.execute(QStringLiteral("set bytea_output = escape"));
        compareReaders(
            connection,
            valuesOf(QStringLiteral("bytea"), {"'\\x'", "'\\x00015c27ff'", "'plain'", "null"}));
        const ResultStore native
            = readAll(connection, QStringLiteral("select '\\x005cff'::bytea"), Reader::Native);
        // Checks the decoded bytes themselves, not just that the readers agree. In the escaped
        // form the server sends \000, a doubled backslash and \377 for these three bytes. The
        // length is given because the first byte is zero and would end a C string.
        QCOMPARE(native.bytes(0, 0), QByteArray("\x00\x5c\xff", 3));
    }

    void mariaDbCellsAsTheDataAccessLayerReadsThem_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("literals");
        // The type text is both the label and the column definition used in the create table
        // statement, so it may carry attributes such as a key or a collation.
        const auto add = [](const char *type, const QStringList &literals) {
            QTest::newRow(type) << QString::fromLatin1(type) << literals;
        };
        add("tinyint", {"0", "-128", "127", "null"});
        // This type is often taken for a boolean; -5 would be lost if one reader did so.
        add("tinyint(1)", {"0", "1", "-5", "null"});
        add("tinyint unsigned", {"0", "255"});
        add("smallint", {"-32768", "32767"});
        add("mediumint unsigned", {"16777215"});
        add("int", {"-2147483648", "2147483647", "null"});
        add("int unsigned", {"4294967295"});
        add("bigint", {"-9223372036854775808", "9223372036854775807"});
        // 9223372036854775808 is one more than a signed 64-bit integer can hold, and the largest
        // value would turn into -1 if read as signed.
        add("bigint unsigned", {"0", "9223372036854775808", "18446744073709551615", "null"});
        add("bigint auto_increment primary key", {"1", "2"});
        add("decimal(40,20)", {"0", "-12.5", "12345678901234567890.12345678901234567890", "null"});
        add("float", {"0", "1.1", "-3.4e38", "null"});
        add("double", {"0.1", "1e300", "-2.2250738585072014e-308"});
        add("bit(1)", {"0", "1", "null"});
        // The ten bits are 682 and need two bytes, so the order of the bytes matters here.
        add("bit(10)", {"b'1010101010'", "0", "null"});
        add("bit(64)", {"18446744073709551615"});
        add("year", {"2024", "1901", "null"});
        add("date", {"'2024-02-29'", "'1000-01-01'", "null"});
        // MariaDB's TIME is a span, not a time of day: it reaches down to -838:59:59, which QTime
        // cannot represent.
        add("time", {"'-838:59:59'", "'12:34:56'", "null"});
        add("time(3)", {"'12:34:56.5'"});
        add("datetime(6)", {"'2024-02-29 13:45:07.000001'", "'9999-12-31 23:59:59'"});
        add("timestamp", {"'2024-02-29 13:45:07'"});
        add("char(5)", {"'ab'", "''", "null"});
        add("varchar(20)", {"'äöü € 漢字'", "''", "null"});
        // A binary collation changes how text is compared but does not make it binary data; the
        // readers must agree on what the column is.
        add("varchar(20) collate utf8mb4_bin", {"'Bin'", "null"});
        add("text", {"'a\nb'", "null"});
        add("json", {"'{\"a\": [1, 2.5, null]}'", "null"});
        add("blob", {"x''", "x'00'", "x'0001ff00'", "null"});
        add("varbinary(10)", {"x'00ff'", "'abc'"});
        // The server fills the value up with zero bytes, so x'01' comes back as 01 00 00 00.
        add("binary(4)", {"x'01'"});
        add("enum('a','b c')", {"'a'", "'b c'", "null"});
        add("set('x','y')", {"'x,y'", "''"});
        add("uuid", {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "null"});
    }
    void mariaDbCellsAsTheDataAccessLayerReadsThem()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, literals);
        DbConnection connection;
        if (!openServer(Kind::MariaDb, connection))
            QSKIP(Backends::missingMessage(Kind::MariaDb));
        // A temporary table belongs to its session, so each data row can reuse the name on its new
        // connection and nothing has to be dropped.
        connection.execute(QStringLiteral("create temporary table native_values (v %1)").arg(type));
        QStringList rows;
        for (const QString &l : literals)
            rows << QStringLiteral("(%1)").arg(l);
        connection.execute(QStringLiteral("insert into native_values values %1")
                               .arg(rows.join(QLatin1String(", "))));
        // The constant after the value shows whether a NULL or an empty value shifts the columns
        // that follow it.
        compareReaders(
            connection,
            QStringLiteral("select v, v is null as missing, 'x' as t from native_values"));
    }

    // MariaDB's rows are streamed: a reader left early (of a few rows, or of a billion, which
    // the server is asked to stop sending), a failing statement and a statement without rows
    // leave the connection ready for the next one.
    void mariaDbConnectionUsableAfterwards_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // 0 means the reader is left after ten rows, -1 that the statement must fail, and a
        // positive number is the exact count read to the end.
        QTest::addColumn<int>("rows");
        QTest::newRow("left early, short rest")
            << QStringLiteral("select seq from seq_1_to_5000") << QString() << 0;
        QTest::newRow("left early, endless rest")
            << QStringLiteral("select seq from seq_1_to_1000000000") << QString() << 0;
        QTest::newRow("syntax") << QStringLiteral("selec 1") << QStringLiteral("SQL syntax") << -1;
        QTest::newRow("not a query") << QStringLiteral("set @dbe_native = 1")
                                     << QStringLiteral("does not return a result set") << -1;
        // Only the two rows of the first statement are delivered; the result of the second must
        // not get in the way of the next query.
        QTest::newRow("two results")
            << QStringLiteral("select 1 union select 2; select 3") << QString() << 2;
    }
    void mariaDbConnectionUsableAfterwards()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        QFETCH(int, rows);
        DbConnection connection;
        if (!openServer(Kind::MariaDb, connection))
            QSKIP(Backends::missingMessage(Kind::MariaDb));
        // The cursor lives inside the lambda, so it is destroyed before the next statement runs;
        // for the early exits that is the moment of leaving. A failed QCOMPARE in here returns
        // from the lambda only. If an expected error does not come, the row count is compared with
        // -1 and fails.
        const QString error = failureOf([&] {
            ResultCursor cursor(connection, sql);
            ResultStore store = cursor.header();
            if (rows == 0) {
                QCOMPARE(cursor.fetch(store, 10), 10);
                QCOMPARE(store.text(9, 0), QStringLiteral("10"));
            } else {
                while (cursor.fetch(store, 100) > 0) {
                }
                QCOMPARE(store.rowCount(), rows);
            }
        });
        if (message.isEmpty())
            QCOMPARE(error, QString());
        else
            QVERIFY2(error.contains(message), qPrintable(error));
        const ResultStore next
            = readAll(connection, QStringLiteral("select 'next', 42"), Reader::Native);
        QCOMPARE(next.rowCount(), 1);
        QCOMPARE(next.text(0, 1), QStringLiteral("42"));
        // Both ways of reading are tried on the same connection, since either one could be blocked
        // by leftovers of the cursor.
        DbQuery query(connection, QStringLiteral("select 'and the driver'"));
        query.open();
        QCOMPARE(query.value(0).toString(), QStringLiteral("and the driver"));
    }

    // The table's own column types (with their lengths, digits and scales) describe the
    // columns as the data-access layer does.
    void postgresTableColumnsAsTheDataAccessLayerDescribesThem()
    {
        DbConnection connection;
        if (!openPostgres(connection))
            QSKIP(Backends::missingMessage(Kind::Postgres));
        const QString table = Backends::uniqueName("native");
        // Declared after the connection and so destroyed before it, while the connection still
        // exists. The drop is registered only once the table has been created.
        Backends::Cleanup cleanup(connection);
        connection.execute(QStringLiteral("create table %1 (id serial primary key, "
                                          "code varchar(12), fixed char(3), amount numeric(18,4), "
                                          "flags bit(4), bits varbit(9), stamp timestamp(2), "
                                          "data bytea, note text)")
                               .arg(table));
        cleanup.add(QStringLiteral("drop table %1").arg(table));
        connection.execute(
            QStringLiteral("insert into %1 (code, fixed, amount, flags, bits, stamp, data, note) "
                           "values ('a', 'b', 12.3456, B'1010', B'101', '2020-01-02 03:04:05.67', "
                           "'\\x00ff', 'n'), (null, null, null, null, null, null, null, null)")
                .arg(table));
        // The order is fixed because the statement runs twice and the rows are compared by
        // position.
        const QString sql = QStringLiteral("select * from %1 order by id").arg(table);
        const ResultStore native = readAll(connection, sql, Reader::Native);
        const ResultStore layer = readAll(connection, sql, Reader::DataAccess);
        QCOMPARE(native.columnCount(), 9);
        QCOMPARE(native.rowCount(), 2);
        for (int c = 0; c < layer.columnCount(); ++c) {
            QCOMPARE(native.column(c).name, layer.column(c).name);
            QCOMPARE(int(native.column(c).kind), int(layer.column(c).kind));
            QCOMPARE(native.column(c).size, layer.column(c).size);
            QCOMPARE(int(native.column(c).storage), int(layer.column(c).storage));
            for (int r = 0; r < 2; ++r) {
                QCOMPARE(native.isNull(r, c), layer.isNull(r, c));
                QCOMPARE(native.text(r, c), layer.text(r, c));
                QCOMPARE(native.bytes(r, c), layer.bytes(r, c));
            }
        }
        // Fixed values back up the comparison, which would also pass if both readers were wrong in
        // the same way. The size is the 12 of varchar(12).
        QCOMPARE(native.column(1).size, 12);
        QCOMPARE(native.text(0, 3), QStringLiteral("12.3456"));
        QCOMPARE(native.bytes(0, 7), QByteArray("\x00\xff", 2));
    }

    // A division by zero at row 5,000: the 4,999 rows before it arrive, then the server's
    // message; the connection takes the next statement.
    void postgresErrorInTheMiddleComesAfterTheRowsRead()
    {
        DbConnection connection;
        if (!openPostgres(connection))
            QSKIP(Backends::missingMessage(Kind::Postgres));
        ResultCursor cursor(connection,
                            QStringLiteral("select g, 1 / (5000 - g) as q "
                                           "from generate_series(1, 10000) g"));
        // The store is declared outside the lambda, so the rows read before the exception are
        // still there to be counted.
        ResultStore rows = cursor.header();
        const QString error = failureOf([&] {
            while (cursor.fetch(rows, 256) > 0) {
            }
        });
        QVERIFY2(error.contains(QLatin1String("division by zero")), qPrintable(error));
        // 4,999 rows are 19 chunks of 256 and a rest of 135, so the count also proves that the
        // incomplete last chunk is kept when the error arrives.
        QCOMPARE(rows.rowCount(), 4999);
        QCOMPARE(rows.text(4998, 0), QStringLiteral("4999"));
        // After a failure the cursor counts as finished.
        QVERIFY(cursor.atEnd());

        const ResultStore next
            = readAll(connection, QStringLiteral("select 41 + 1"), Reader::Native);
        QCOMPARE(next.rowCount(), 1);
        QCOMPARE(next.text(0, 0), QStringLiteral("42"));
        DbQuery query(connection, QStringLiteral("select 'still' || ' here'"));
        query.open();
        QCOMPARE(query.value(0).toString(), QStringLiteral("still here"));
    }

    // MariaDB fails at row 5,000 (a subquery that returns two rows there): the 4,999 rows
    // before it arrive, then the server's message; the connection takes the next statement.
    void mariaDbErrorInTheMiddleComesAfterTheRowsRead()
    {
        DbConnection connection;
        if (!openServer(Kind::MariaDb, connection))
            QSKIP(Backends::missingMessage(Kind::MariaDb));
        // For t.seq = 5000 the condition holds for both rows of s, which a scalar subquery does
        // not allow. For any other row only s.seq = 1 matches, so q is 1.
        ResultCursor cursor(connection,
                            QStringLiteral("select t.seq, (select s.seq from seq_1_to_2 s "
                                           "where t.seq = 5000 or s.seq = 1) as q "
                                           "from seq_1_to_10000 t"));
        ResultStore rows = cursor.header();
        const QString error = failureOf([&] {
            while (cursor.fetch(rows, 256) > 0) {
            }
        });
        QVERIFY2(error.contains(QLatin1String("more than 1 row")), qPrintable(error));
        QCOMPARE(rows.rowCount(), 4999);
        QCOMPARE(rows.text(4998, 0), QStringLiteral("4999"));
        QCOMPARE(rows.text(4998, 1), QStringLiteral("1"));
        QVERIFY(cursor.atEnd());

        const ResultStore next
            = readAll(connection, QStringLiteral("select 41 + 1"), Reader::Native);
        QCOMPARE(next.rowCount(), 1);
        QCOMPARE(next.text(0, 0), QStringLiteral("42"));
        DbQuery query(connection, QStringLiteral("select concat('still', ' here')"));
        query.open();
        QCOMPARE(query.value(0).toString(), QStringLiteral("still here"));
    }

    // The server ends the session while rows stream: the rows read so far stay, the failure
    // comes after them, and the next statement finds a working connection.
    void postgresConnectionLostWhileRowsStream()
    {
        DbConnection connection;
        if (!openPostgres(connection))
            QSKIP(Backends::missingMessage(Kind::Postgres));
        // The process id has to be read before the cursor opens, because the connection is busy
        // once rows stream.
        const ResultStore pid
            = readAll(connection, QStringLiteral("select pg_backend_pid()"), Reader::Native);
        // Fifty million rows of more than 100 characters each keep the server sending while its
        // session is ended.
        ResultCursor cursor(connection,
                            QStringLiteral("select g, repeat('x', 100) from "
                                           "generate_series(1, 50000000) g"));
        ResultStore rows = cursor.header();
        QVERIFY(cursor.fetch(rows, 1000) > 0);
        // The first connection is in the middle of a result, so ending its session takes a second
        // one.
        DbConnection other;
        QVERIFY(openPostgres(other));
        const ResultStore ended
            = readAll(other,
                      QStringLiteral("select pg_terminate_backend(%1)").arg(pid.text(0, 0)),
                      Reader::Native);
        QCOMPARE(ended.text(0, 0), QStringLiteral("true"));
        const QString error = failureOf([&] {
            while (cursor.fetch(rows, 1000) > 0) {
            }
        });
        QVERIFY2(!error.isEmpty(), "the lost connection went unreported");
        // The first fetch asked for 1000 rows and they must survive the loss; staying below the
        // full count shows that the failure came before the end of the result.
        QVERIFY(rows.rowCount() >= 1000);
        QVERIFY(rows.rowCount() < 50000000);
        QCOMPARE(rows.text(999, 0), QStringLiteral("1000"));
        QVERIFY2(error.contains(QLatin1String("closed the connection")), qPrintable(error));
        // The next statement finds a working connection.
        const ResultStore next
            = readAll(connection, QStringLiteral("select 41 + 1"), Reader::Native);
        QCOMPARE(next.text(0, 0), QStringLiteral("42"));
    }

    void postgresFailuresBeforeAnyRow_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("syntax") << QStringLiteral("selec 1") << QStringLiteral("syntax error");
        QTest::newRow("first row")
            << QStringLiteral("select 1 / 0") << QStringLiteral("division by zero");
        QTest::newRow("no such table") << QStringLiteral("select * from dbe_no_such_table")
                                       << QStringLiteral("does not exist");
        QTest::newRow("not a query") << QStringLiteral("set search_path = public")
                                     << QStringLiteral("does not return a result set");
    }
    void postgresFailuresBeforeAnyRow()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        DbConnection connection;
        if (!openPostgres(connection))
            QSKIP(Backends::missingMessage(Kind::Postgres));
        // The readers run one after the other on one connection, so the second also shows that the
        // failure of the first left it usable.
        const QString native = failureOf([&] { readAll(connection, sql, Reader::Native); });
        const QString layer = failureOf([&] { readAll(connection, sql, Reader::DataAccess); });
        QVERIFY2(native.contains(message), qPrintable(native));
        QVERIFY2(layer.contains(message), qPrintable(layer));
        const ResultStore next = readAll(connection, QStringLiteral("select 'ok'"), Reader::Native);
        QCOMPARE(next.text(0, 0), QStringLiteral("ok"));
    }

    // A reader left before its last row (a window closed, a caller that stops) leaves the
    // connection ready for the next statement without reading the rest.
    void postgresReaderLeftEarlyFreesTheConnection()
    {
        DbConnection connection;
        if (!openPostgres(connection))
            QSKIP(Backends::missingMessage(Kind::Postgres));
        int delivered = 0;
        // The callback returns false on the first chunk, which ends the load. The count checked
        // below is therefore at least ten rows but far from the full hundred million.
        LoadResultInChunks(
            connection,
            QStringLiteral("select generate_series(1, 100000000) as g"),
            [&](ResultStore &&chunk) {
                delivered += chunk.rowCount();
                return false;
            },
            10);
        QVERIFY(delivered >= 10);
        QVERIFY(delivered < 100000000);
        const ResultStore next = readAll(connection, QStringLiteral("select 7"), Reader::Native);
        QCOMPARE(next.text(0, 0), QStringLiteral("7"));
    }

    // Stop on the worker ends the rows with the server's message; the rows read stay and the
    // worker's connection runs the next statement.
    void stopEndsTheRowsAndKeepsTheConnection_data()
    {
        QTest::addColumn<Kind>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("postgres") << Kind::Postgres
                                  << QStringLiteral("select generate_series(1, 1000000000) as g")
                                  << QStringLiteral("canceling statement");
        QTest::newRow("mariadb") << Kind::MariaDb
                                 << QStringLiteral("select seq from seq_1_to_1000000000")
                                 << QStringLiteral("interrupted");
    }
    void stopEndsTheRowsAndKeepsTheConnection()
    {
        QFETCH(Kind, backend);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        // The connection belongs to the worker, so only the connection string is fetched here and
        // the opening is done in a task on the worker.
        const std::optional<QString> cs = Backends::connectionString(backend, m_dir);
        if (!cs)
            QSKIP(Backends::missingMessage(backend));
        ExecWorker worker;
        worker.runSync([&cs](DbConnection &connection) {
            connection.setConnectionString(*cs);
            connection.open();
        });
        // Both are written by the worker's task and polled by the test, hence the atomics.
        std::atomic<int> delivered = 0;
        std::atomic<bool> done = false;
        auto error = std::make_shared<QString>();
        worker.runAsync([&, error](DbConnection &connection) {
            try {
                LoadResultInChunks(
                    connection,
                    sql,
                    [&](ResultStore &&chunk) {
                        delivered += chunk.rowCount();
                        return true;
                    },
                    10);
            } catch (const AppError &e) {
                *error = e.message();
            }
            // Set last, after the error text is stored, so the test reads the text only when it is
            // complete.
            done = true;
        });
        // Waits for the first rows, so that the cancellation hits a result that is being read and
        // not a statement that has yet to start.
        QTRY_VERIFY_WITH_TIMEOUT(delivered.load() > 0, 20000);
        worker.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
        QVERIFY2(error->contains(message), qPrintable(*error));
        QVERIFY(delivered.load() < 1000000000);

        QString answer;
        // Runs on the same worker and connection as the cancelled statement, so a cancellation
        // that lingered would make this query fail.
        worker.runSync([&answer](DbConnection &connection) {
            answer = readAll(connection, QStringLiteral("select 'after stop'"), Reader::Native)
                         .text(0, 0);
        });
        QCOMPARE(answer, QStringLiteral("after stop"));
    }
};

// No widgets are used, so the application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestNativeReaders)
#include "tst_native_readers.moc"
