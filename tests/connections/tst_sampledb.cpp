/*
 * Runs the creation of the sample database from the shipped SQL script and checks both the file
 * and the profile that comes with it. Each test builds its own TestEnv and a ProfileStore over it,
 * calls ensureSampleDatabase, then connects through the stored profile to look at the data. A true
 * result means the sample profile was set up, and false means existing profiles left nothing to
 * do. The failure cases check that neither a file nor a profile stays behind.
 */
#include "TestEnv.h"
#include "connections/ConnectionString.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/ProfileStore.h"
#include "connections/SampleDatabase.h"
#include "support/Errors.h"
#include "support/ShippedFiles.h"

#include <QDir>
#include <QFile>
#include <QtTest/QtTest>

namespace {
// The search starts at the folder of the test program. Callers append a file name directly, so the
// result has to end with a separator.
QString shippedDir()
{
    return ShippedFiles::locateDataFolder(QCoreApplication::applicationDirPath());
}

// Gives the first column of the first row, or an invalid QVariant when there are no rows. An
// invalid value turns into 0 with toInt(), so the checks use COUNT or SUM queries, which return a
// row even when nothing matches.
QVariant scalar(DbConnection &db, const QString &sql)
{
    DbQuery q(db, sql);
    q.open();
    return q.eof() ? QVariant() : q.value(0);
}

// A failing QVERIFY marks the test as failed but returns only from this helper, so the caller runs
// on. The file is flushed and closed when f goes out of scope, before the caller has the script
// read.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}
} // namespace

class TestSampleDb : public QObject
{
    Q_OBJECT

private slots:
    void firstStartMakesTheSample();
    void secondCallDoesNothing();
    void existingProfilesGetNoSample();
    void existingFileIsKept();
    void pathThatNeedsQuoting();
    void brokenScriptLeavesNothing_data();
    void brokenScriptLeavesNothing();
};

void TestSampleDb::firstStartMakesTheSample()
{
    TestEnv env;
    ProfileStore profiles(*env.store, *env.secrets, *env.cfg);
    QVERIFY(!shippedDir().isEmpty());

    QVERIFY(ensureSampleDatabase(env.paths, profiles, shippedDir()));

    const QString file = env.paths.dataDir + "sample.db";
    QVERIFY(QFileInfo::exists(file));
    // No partly built file may remain beside the finished database.
    QVERIFY(!QFileInfo::exists(file + ".part"));
    const ConnectionProfile p = profiles.readProfile("Sample");
    QVERIFY(p.custom);
    QCOMPARE(p.schema, QStringLiteral("SQLite.scm"));
    QCOMPARE(p.connectionString, "Provider=SQLite;Data Source=" + file + ";");
    QVERIFY(!p.created.isEmpty());
    QCOMPARE(profiles.listProfiles().size(), 1);

    // The profile connects through its stored string.
    DbConnection db(profiles.effectiveConnectionString("Sample"));
    db.open();
    QVERIFY(db.isOpen());

    // Lists the names of one object type in sorted order, so they compare directly with a fixed
    // list. Names that begin with sqlite are left out because SQLite adds its own entries, such as
    // automatic indexes.
    const auto objects = [&db](const char *type) {
        QStringList names;
        DbQuery q(db,
                  QStringLiteral("SELECT name FROM sqlite_master WHERE type = '%1' "
                                 "AND name NOT LIKE 'sqlite%' ORDER BY name")
                      .arg(QLatin1String(type)));
        for (q.open(); !q.eof(); q.next())
            names << q.value(0).toString();
        return names;
    };
    QCOMPARE(objects("table"), (QStringList{"customers", "order_lines", "orders", "products"}));
    QCOMPARE(objects("view"), QStringList{"order_summary"});
    QCOMPARE(objects("index"), (QStringList{"idx_order_lines_product", "idx_orders_customer"}));
    QCOMPARE(objects("trigger"), QStringList{"trg_order_lines_total"});

    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM customers").toInt(), 60);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM products").toInt(), 40);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM orders").toInt(), 200);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM order_lines").toInt(), 500);
    // The view gives one row per order, so its count matches the 200 orders and not the 500 lines.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM order_summary").toInt(), 200);
    // Every row refers to existing rows, and the trigger kept each order's total.
    QCOMPARE(scalar(db,
                    "SELECT COUNT(*) FROM orders o LEFT JOIN customers c "
                    "ON c.customer_id = o.customer_id WHERE c.customer_id IS NULL")
                 .toInt(),
             0);
    QCOMPARE(scalar(db,
                    "SELECT COUNT(*) FROM order_lines l LEFT JOIN products p "
                    "ON p.product_id = l.product_id WHERE p.product_id IS NULL")
                 .toInt(),
             0);
    // Recomputes each total from its lines and counts the orders that differ. For an order without
    // lines the sum is NULL, the comparison is then not true, and the order is not counted.
    QCOMPARE(scalar(db,
                    "SELECT COUNT(*) FROM orders o WHERE o.total <> (SELECT "
                    "SUM(quantity * unit_price) FROM order_lines l "
                    "WHERE l.order_id = o.order_id)")
                 .toInt(),
             0);
    // Pins the script's data as a whole: a changed price or quantity shows up here even when
    // totals and lines still agree. QCOMPARE allows doubles a tiny relative difference, so
    // rounding in the sum does no harm.
    QCOMPARE(scalar(db, "SELECT SUM(total) FROM orders").toDouble(), 18475.0);
}

void TestSampleDb::secondCallDoesNothing()
{
    TestEnv env;
    ProfileStore profiles(*env.store, *env.secrets, *env.cfg);
    QVERIFY(ensureSampleDatabase(env.paths, profiles, shippedDir()));
    const QString file = env.paths.dataDir + "sample.db";
    {
        DbConnection db(profiles.effectiveConnectionString("Sample"));
        db.open();
        // Leaves a mark in the data: 25 of the 500 lines remain. The block closes this connection
        // before the second call.
        db.execute("DELETE FROM order_lines WHERE order_id > 10");
    }
    const QString created = profiles.readProfile("Sample").created;

    QVERIFY(!ensureSampleDatabase(env.paths, profiles, shippedDir()));
    QCOMPARE(profiles.readProfile("Sample").created, created);
    DbConnection db(profiles.effectiveConnectionString("Sample"));
    db.open();
    // A rebuilt database would have 500 lines again, so 25 shows that the file was not touched.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM order_lines").toInt(), 25);
}

void TestSampleDb::existingProfilesGetNoSample()
{
    TestEnv env;
    ProfileStore profiles(*env.store, *env.secrets, *env.cfg);
    ConnectionProfile own;
    own.name = "Mine";
    // The path need not lead to a database. It is enough that some profile exists, whatever its
    // name.
    own.database = "/somewhere/else.db";
    profiles.saveProfile(own);

    QVERIFY(!ensureSampleDatabase(env.paths, profiles, shippedDir()));
    QVERIFY(!profiles.profileExists("Sample"));
    QVERIFY(!QFileInfo::exists(env.paths.dataDir + "sample.db"));
}

void TestSampleDb::existingFileIsKept()
{
    // The user deleted every profile but kept the database: it is used as it is.
    TestEnv env;
    ProfileStore profiles(*env.store, *env.secrets, *env.cfg);
    const QString file = env.paths.dataDir + "sample.db";
    // Makes the file without a profile, which is the state left after all profiles have been
    // deleted.
    SampleDatabase::create(file, shippedDir() + "sample.sql");
    {
        DbConnection db(SampleDatabase::connectionString(file));
        db.open();
        db.execute("CREATE TABLE kept (a)");
    }
    // Called directly, create() refuses a file that already exists, so it cannot overwrite the
    // user's data.
    QVERIFY_THROWS_EXCEPTION(AppError, SampleDatabase::create(file, shippedDir() + "sample.sql"));

    // The empty script folder shows that an existing file is taken over without reading the
    // script. Without that file the same argument is an error, as brokenScriptLeavesNothing
    // checks.
    QVERIFY(ensureSampleDatabase(env.paths, profiles, QString()));
    DbConnection db(profiles.effectiveConnectionString("Sample"));
    db.open();
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'kept'").toInt(), 1);
}

void TestSampleDb::pathThatNeedsQuoting()
{
    TestEnv env;
    Paths paths = env.paths;
    // A semicolon separates the entries of a connection string, so an unquoted path would be cut
    // off after "odd". The blank and the single quotes must survive the quoting too.
    paths.dataDir = env.path("odd;folder 'x'/");
    QVERIFY(QDir().mkpath(paths.dataDir));
    ProfileStore profiles(*env.store, *env.secrets, *env.cfg);

    QVERIFY(ensureSampleDatabase(paths, profiles, shippedDir()));
    const QString cs = profiles.effectiveConnectionString("Sample");
    // Parsing the stored string has to give back the exact path, without any added quotes.
    QCOMPARE(ConnectionString::parse(cs).value("Data Source"), paths.dataDir + "sample.db");
    DbConnection db(cs);
    db.open();
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM products").toInt(), 40);
}

void TestSampleDb::brokenScriptLeavesNothing_data()
{
    // Each script begins with a valid CREATE TABLE, so something has already been carried out when
    // the later statement fails and there is work to undo.
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("error at the end")
        << QByteArray("CREATE TABLE a (x);\nINSERT INTO a VALUES (1);\nINSERT INTO nowhere "
                      "VALUES (2);\n");
    QTest::newRow("syntax error") << QByteArray("CREATE TABLE a (x);\nCREATE TABLE (;\n");
    QTest::newRow("constraint") << QByteArray("CREATE TABLE a (x NOT NULL);\nINSERT INTO a "
                                              "VALUES (NULL);\n");
}

void TestSampleDb::brokenScriptLeavesNothing()
{
    QFETCH(QByteArray, script);
    TestEnv env;
    const QString shipped = env.path("shipped/");
    QVERIFY(QDir().mkpath(shipped));
    writeFile(shipped + "sample.sql", script);
    ProfileStore profiles(*env.store, *env.secrets, *env.cfg);

    try {
        ensureSampleDatabase(env.paths, profiles, shipped);
        QFAIL("a broken script was accepted");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains("sample.sql"), qPrintable(e.message()));
        QVERIFY2(e.message().startsWith("The sample database cannot be created"),
                 qPrintable(e.message()));
    }
    // The data folder must hold no file at all, which covers the database, its .part file and any
    // SQLite journal.
    QCOMPARE(QDir(env.paths.dataDir).entryList(QDir::Files), QStringList());
    QVERIFY(profiles.listProfiles().isEmpty());

    // A missing script and a missing shipped folder are reported the same way.
    QVERIFY_THROWS_EXCEPTION(AppError, ensureSampleDatabase(env.paths, profiles, env.path("no")));
    QVERIFY_THROWS_EXCEPTION(AppError, ensureSampleDatabase(env.paths, profiles, QString()));
    QCOMPARE(QDir(env.paths.dataDir).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestSampleDb)
#include "tst_sampledb.moc"
