// Values of every kind show the same text in the result grid, the table window and the
// command-line tool, on SQLite, PostgreSQL and MariaDB: the text the database itself writes.
#include "TestEnv.h"
#include "TestServers.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/ProfileStore.h"
#include "sql/BlobForm.h"
#include "sql/ResultLoader.h"
#include "sql/ResultModel.h"
#include "tables/TblForm.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

namespace {
// Marks an expected text as "the server's own text of the value" (computed by a cast to text
// on the server), for values whose text depends on the server's settings (its time zone).
const QString kServerText = QStringLiteral("<server>");

// Picks the connection string for one backend. The two server branches give an empty string when
// TestServers has no such server, and every other backend name falls through to SQLite, the one
// case that uses sqliteFile.
QString connectionFor(const QString &backend, const QString &sqliteFile)
{
    if (backend == QLatin1String("postgres")) {
        const auto pg = TestServers::postgres();
        // Host and port are filled one at a time, the last three in a single call. That call
        // replaces in one pass, so a "%5" inside the database or user name is not taken for the
        // password's place.
        return pg ? QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                                   "User ID=%4;Password=%5;")
                        .arg(pg->host)
                        .arg(pg->port)
                        .arg(pg->database, pg->user, pg->password)
                  : QString();
    }
    if (backend == QLatin1String("mariadb")) {
        const auto my = TestServers::mariaDb();
        // The port goes into Data Source after a colon here, while the PostgreSQL string has a
        // Port key of its own.
        return my ? QStringLiteral("Provider=MySQL;Data Source=%1:%2;Initial Catalog=%3;"
                                   "User ID=%4;Password=%5;")
                        .arg(my->host)
                        .arg(my->port)
                        .arg(my->database, my->user, my->password)
                  : QString();
    }
    return "Provider=SQLite;Data Source=" + sqliteFile + ";";
}

// What the command-line tool prints for `sql`: the lines after the column names.
QStringList cliRows(const TestEnv &env, const QString &connection, const QString &sql)
{
    QProcess p;
    // The tool inherits the environment except for two changes: HOME points into the test's own
    // folder, and DBE_PASSWORD is taken out so that a value set in the developer's shell cannot
    // reach it.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HOME", env.path("home"));
    e.remove("DBE_PASSWORD");
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(DBE_CLI),
            {"--store",
             env.path("cli/store.db"),
             "--data-dir",
             env.path("cli/data"),
             "exec",
             "--connection",
             connection,
             "-"});
    // Each failure comes back as a one-line list. It cannot equal the two expected rows, so the
    // caller's QCOMPARE fails and prints the reason.
    if (!p.waitForStarted())
        return {"(not started)"};
    p.write(sql.toUtf8());
    // Closing the channel marks the end of the input; a tool that reads to the end would otherwise
    // wait until the two-minute limit below.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {"(failed) " + QString::fromUtf8(p.readAllStandardError())};
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // The history entry, then the column names, then the rows.
    const qsizetype header = lines.indexOf(QStringLiteral("v"));
    // Every query passed in names its column v, so the first line that is exactly "v" is taken as
    // the header. Without one, the whole output is returned on one line for the failure message.
    if (header < 0)
        return {"(no header) " + lines.join('|')};
    lines = lines.mid(header + 1);
    // The final line break leaves an empty last entry after the split. Only trailing blanks go:
    // for an empty text and a NULL the lines are "", "\N", "", and the result keeps "", "\N". This
    // works because the last row is the NULL one, which is never blank.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

// Qt Test runs shownAlike once for each row that shownAlike_data adds, so a new type needs only a
// new row there.
class TestTypeDisplay : public QObject
{
    Q_OBJECT
private slots:
    void shownAlike_data();
    void shownAlike();
};

void TestTypeDisplay::shownAlike_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("prelude"); // run before the table is made, may be empty
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("expected");

    // The type and the literal are pasted into SQL, so a literal carries its own quotes. The
    // prelude is the last parameter so that it can be left out, though it is the second column;
    // the stream order below must follow the addColumn order.
    const auto row = [](const char *name,
                        const char *backend,
                        const char *type,
                        const char *literal,
                        const QString &expected,
                        const char *prelude = "") {
        QTest::newRow(name) << QString::fromLatin1(backend) << QString::fromLatin1(prelude)
                            << QString::fromLatin1(type) << QString::fromUtf8(literal) << expected;
    };

    row("sqlite empty text", "sqlite", "text", "''", "");
    row("sqlite datetime text",
        "sqlite",
        "datetime",
        "'2024-01-02 03:04:05.123456'",
        "2024-01-02 03:04:05.123456");
    row("sqlite json", "sqlite", "json", "'{\"a\": [1, 2]}'", "{\"a\": [1, 2]}");
    // The largest signed 64-bit number, 2^63 - 1. A detour through a double would round it and
    // change the last digits.
    row("sqlite largest integer",
        "sqlite",
        "integer",
        "9223372036854775807",
        "9223372036854775807");

    // PostgreSQL writes a timestamptz in the session's time zone, not with the offset it was
    // entered with, so no fixed text can be expected.
    row("pg timestamptz",
        "postgres",
        "timestamptz",
        "'2024-01-02 03:04:05.123456+02'",
        kServerText);
    row("pg timestamptz(0)", "postgres", "timestamptz(0)", "'2024-07-01 23:59:59+00'", kServerText);
    row("pg timestamp(6)",
        "postgres",
        "timestamp(6)",
        "'2024-01-02 03:04:05.123456'",
        "2024-01-02 03:04:05.123456");
    row("pg timestamp whole seconds",
        "postgres",
        "timestamp",
        "'2024-01-02 03:04:05'",
        "2024-01-02 03:04:05");
    // PostgreSQL drops trailing zeros of the fraction, so time(3) gives ".5" and not ".500";
    // MariaDB's timestamp(3) below keeps all three digits, ".120".
    row("pg time(3)", "postgres", "time(3)", "'10:11:12.5'", "10:11:12.5");
    row("pg timetz", "postgres", "timetz", "'10:11:12.25+02'", "10:11:12.25+02");
    row("pg date infinity", "postgres", "date", "'infinity'", "infinity");
    row("pg date", "postgres", "date", "'2024-02-29'", "2024-02-29");
    row("pg json", "postgres", "json", "'{\"a\": [1, 2]}'", "{\"a\": [1, 2]}");
    // Unlike json, which keeps the text as entered, jsonb is rewritten by the server: keys sorted,
    // one blank after each colon and comma.
    row("pg jsonb", "postgres", "jsonb", "'{\"b\":1, \"a\":2}'", "{\"a\": 2, \"b\": 1}");
    row("pg boolean true", "postgres", "boolean", "true", "true");
    row("pg boolean false", "postgres", "boolean", "false", "false");
    row("pg bit(8)", "postgres", "bit(8)", "B'10101010'", "10101010");
    row("pg varbit", "postgres", "varbit(5)", "B'101'", "101");
    row("pg interval", "postgres", "interval", "'1 day 02:03:04.5'", "1 day 02:03:04.5");
    row("pg uuid",
        "postgres",
        "uuid",
        "'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11'",
        "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
    row("pg integer array", "postgres", "integer[]", "'{1,2,3}'", "{1,2,3}");
    row("pg text array", "postgres", "text[]", "array['a b', null]", "{\"a b\",NULL}");
    // The type must exist before the table is made. It stays on the server after the test, so the
    // prelude first drops the one left by an earlier run.
    row("pg enum",
        "postgres",
        "dbe_mood",
        "'happy'",
        "happy",
        "drop type if exists dbe_mood cascade; create type dbe_mood as enum ('sad', 'happy')");
    row("pg empty text", "postgres", "text", "''", "");
    row("pg real", "postgres", "real", "1.1", "1.1");
    // The next double after 1, which needs 17 significant digits; with 15 it would show as 1.
    row("pg double", "postgres", "double precision", "1.0000000000000002", "1.0000000000000002");
    row("pg double NaN", "postgres", "double precision", "'NaN'", "NaN");
    // Twenty digits are more than a double can hold, so the value has to travel as text or as an
    // exact decimal.
    row("pg numeric exact",
        "postgres",
        "numeric(20,6)",
        "12345678901234.123456",
        "12345678901234.123456");
    row("pg numeric small", "postgres", "numeric", "0.000001", "0.000001");

    row("maria datetime(6)",
        "mariadb",
        "datetime(6)",
        "'2024-01-02 03:04:05.123456'",
        "2024-01-02 03:04:05.123456");
    row("maria datetime", "mariadb", "datetime", "'2024-01-02 03:04:05'", "2024-01-02 03:04:05");
    // The explicit "null" lets the second row hold NULL; a MariaDB timestamp column may otherwise
    // be NOT NULL by default and turn NULL into the current time.
    row("maria timestamp(3)",
        "mariadb",
        "timestamp(3) null",
        "'2024-01-02 03:04:05.120'",
        "2024-01-02 03:04:05.120");
    // QDate has no year 0, so this value is lost if it passes through a Qt date.
    row("maria zero date", "mariadb", "date", "'0000-00-00'", "0000-00-00");
    row("maria zero datetime",
        "mariadb",
        "datetime",
        "'0000-00-00 00:00:00'",
        "0000-00-00 00:00:00");
    row("maria time(6)", "mariadb", "time(6)", "'12:34:56.789012'", "12:34:56.789012");
    // The lowest TIME value of MariaDB. It is negative and longer than a day, which QTime cannot
    // hold.
    row("maria long time", "mariadb", "time", "'-838:59:59'", "-838:59:59");
    row("maria json", "mariadb", "json", "'{\"a\": [1, 2]}'", "{\"a\": [1, 2]}");
    row("maria bit(8)", "mariadb", "bit(8)", "b'10101010'", "10101010");
    // Bits are padded to the declared width: 101 in bit(12) becomes nine zeros and 101.
    row("maria bit(12)", "mariadb", "bit(12)", "b'101'", "000000000101");
    row("maria enum", "mariadb", "enum('x','y')", "'y'", "y");
    // A set is written in the order of its definition, not of the input: 'c,a' gives a,c.
    row("maria set", "mariadb", "set('a','b','c')", "'c,a'", "a,c");
    row("maria uuid",
        "mariadb",
        "uuid",
        "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'",
        "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
    row("maria unsigned bigint",
        "mariadb",
        "bigint unsigned",
        "18446744073709551615",
        "18446744073709551615");
    row("maria empty text", "mariadb", "varchar(10)", "''", "");
    // TINYINT(1), which BOOLEAN stands for, holds any small number: shown as the number.
    row("maria tinyint(1) 5", "mariadb", "tinyint(1)", "5", "5");
    row("maria boolean 1", "mariadb", "boolean", "true", "1");
    row("maria boolean -1", "mariadb", "boolean", "-1", "-1");
    row("maria year", "mariadb", "year", "2024", "2024");
    row("maria year zero", "mariadb", "year", "0", "0000");
}

// Stores the value in row 1 and NULL in row 2, then reads both back through the three views, each
// over a connection of its own, and compares with one expected text.
void TestTypeDisplay::shownAlike()
{
    QFETCH(QString, backend);
    QFETCH(QString, prelude);
    QFETCH(QString, type);
    QFETCH(QString, literal);
    QFETCH(QString, expected);
    if (backend == QLatin1String("postgres")) {
        DBE_REQUIRE_SERVER(pg, Postgres);
    } else if (backend == QLatin1String("mariadb")) {
        DBE_REQUIRE_SERVER(my, MariaDb);
    }

    TestEnv env;
    const QString connection = connectionFor(backend, env.path("types.db"));
    {
        DbConnection db(connection);
        db.setCreateIfMissing(true);
        db.open();
        if (backend == QLatin1String("mariadb"))
            db.execute("set session sql_mode = ''"); // zero dates are taken as written
        db.execute("drop table if exists dbe_types");
        // An empty prelude yields no statements; the enum one yields two. The plain split means
        // that no prelude may have a semicolon inside a quoted text.
        for (const QString &statement : prelude.split(';', Qt::SkipEmptyParts))
            db.execute(statement);
        db.execute("create table dbe_types(id integer primary key, v " + type + ")");
        db.execute("insert into dbe_types values (1, " + literal + "), (2, NULL)");
        // The marker is replaced by the server's own text, read in this session. The comparisons
        // below rely on the later sessions having the same time zone.
        if (expected == kServerText) {
            DbQuery text(db, "select cast(v as text) from dbe_types where id = 1");
            text.open();
            expected = text.value(0).toString();
            // The offset is part of what the server writes.
            QVERIFY2(expected.contains(QRegularExpression("[+-]\\d\\d(:\\d\\d)?$")),
                     qPrintable(expected));
        }
    }
    // The order puts the value in row 0 and NULL in row 1, which the grid and the command-line
    // checks count on.
    const QString select = QStringLiteral("select v from dbe_types order by id");

    // The result grid.
    {
        DbConnection db(connection);
        db.open();
        ResultModel model;
        model.setStore(LoadResult(db, select));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 0).data().toString(), expected);
        // The roles are checked besides the text, because an empty text and a NULL could look the
        // same by text alone.
        QCOMPARE(model.index(0, 0).data(ResultModel::NullRole).toBool(), false);
        QCOMPARE(model.index(1, 0).data(ResultModel::NullRole).toBool(), true);
        QCOMPARE(model.index(1, 0).data(ResultModel::MarkerRole).toInt(),
                 int(ResultModel::Marker::Null));
    }

    // The command-line tool: NULL is \N, the empty text an empty field.
    QCOMPARE(cliRows(env, connection, select), QStringList({expected, "\\N"}));

    // The table window.
    {
        ProfileStore profiles{*env.store, *env.secrets, *env.cfg};
        ConnectionProfile p;
        p.name = "types";
        p.custom = true;
        p.connectionString = connection;
        profiles.saveProfile(p);
        // Declared before the form, which is given a pointer to it, so that it is destroyed after
        // the form.
        TBlobFrm viewer{env.interaction, env.platform};
        TTblForm::Hooks hooks;
        hooks.blobViewer = &viewer;
        TTblForm form(profiles, *env.cfg, env.interaction, env.platform, hooks);
        form.selectProfile("types");
        form.UpdateConnection();
        form.show();
        QVERIFY(form.OpenTable("dbe_types"));
        const QAbstractItemModel *grid = form.DGrid()->model();
        QCOMPARE(grid->rowCount(), 2);
        // The row order in the window is not assumed: column 0 holds the id, and the row with id 1
        // is the one with the value.
        for (int r = 0; r < 2; ++r) {
            const bool valueRow = grid->index(r, 0).data().toString() == QLatin1String("1");
            const QModelIndex cell = grid->index(r, 1);
            QCOMPARE(cell.data(ResultModel::NullRole).toBool(), !valueRow);
            if (valueRow) {
                QCOMPARE(cell.data().toString(), expected);
                // Editing starts from the same text.
                QCOMPARE(cell.data(Qt::EditRole).toString(), expected);
            } else {
                QCOMPARE(cell.data(ResultModel::MarkerRole).toInt(),
                         int(ResultModel::Marker::Null));
                // The NULL marker is for display only; an editor must get a null value, not a
                // marker text.
                QVERIFY(cell.data(Qt::EditRole).isNull());
            }
        }
        form.ADOTable().close();
    }

    // Reached only when all checks passed, as a failing QCOMPARE leaves the function. A table left
    // behind that way is removed by the "drop table if exists" of the next row.
    DbConnection db(connection);
    db.open();
    db.execute("drop table dbe_types");
}

// The table window is a widget, so this test needs a full GUI application object.
QTEST_MAIN(TestTypeDisplay)
#include "tst_typedisplay.moc"
