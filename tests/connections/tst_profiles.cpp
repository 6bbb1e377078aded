/*
 * Checks how ProfileStore writes, reads, lists, copies, deletes, imports and exports connection
 * profiles, and which names it refuses. A test that needs a store builds its own World, so no
 * stored state passes from one test to the next. It acts through World::profiles and then looks at
 * the same data by raw key under kRoot, or plants older or damaged values there first. Time stands
 * still unless a test assigns World::time, so date stamps can be compared exactly. Expected field
 * values mostly come from sample(), whose contents depend on nothing but the name passed in.
 */
#include "TestEnv.h"
#include "connections/ConnectionFile.h"
#include "connections/ConnectionString.h"
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "connections/Providers.h"
#include "connections/Scramble.h"
#include "support/Errors.h"
#include <QtTest>

namespace {
// Ends in a backslash so that a profile name can be appended directly. kRoot + "A" is the
// profile's own key, which may hold further keys and values besides its fields.
const QString kRoot = QStringLiteral("template\\databases\\");

// Builds the key that holds a profile's fields: "Prod" gives template\databases\Prod\db. The
// backslash separates key levels, which is why a name containing one would point into another
// profile.
QString dbKey(const QString &name)
{
    return kRoot + name + QStringLiteral("\\db");
}

// A world with its own store and a clock the test moves.
struct World
{
    // Declared first because members are initialised in order: the store below takes references
    // into env, and they must outlive it on destruction as well.
    TestEnv env;
    QDateTime time{QDate(2024, 3, 5), QTime(14, 7, 9)};
    // The clock callback captures this World's address and reads time at the moment of the call,
    // so assigning time affects the next operation. A copied or moved World would still read the
    // clock of the original object.
    ProfileStore profiles{*env.store, *env.secrets, *env.cfg, [this] {
                              return time;
                          }};

    // Dates are stored as text in the system locale's format, short date and long time. Building
    // the expected text the same way keeps the tests independent of the machine's locale.
    QString stamp(const QDateTime &at) const
    {
        const QLocale l = QLocale::system();
        return l.toString(
            at, l.dateFormat(QLocale::ShortFormat) + ' ' + l.timeFormat(QLocale::LongFormat));
    }
    // Reads a field as it is stored, bypassing the decoding in readProfile. An absent value comes
    // back as "<missing>", so it can be told from a stored empty string.
    QString raw(const QString &name, const QString &value) const
    {
        return env.store->readString(dbKey(name), value).value_or(QStringLiteral("<missing>"));
    }
    // Uses the mask of this World's store. Comparing the result with stored text relies on equal
    // text and mask giving equal output.
    QString scrambled(const QString &text) const
    {
        return Scramble::scramble(text, profiles.mask());
    }
    // Joins the database file and its write-ahead log, since SQLite may not yet have moved recent
    // writes into the main file. A file that cannot be opened adds nothing, so an empty result
    // proves nothing about what was stored.
    QByteArray storeBytes() const
    {
        QByteArray all;
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            QFile f(env.paths.storeFile + suffix);
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }
};

// Just the name varies, so sample("x") can supply the expected password or connection string for a
// profile of another name.
ConnectionProfile sample(const QString &name)
{
    ConnectionProfile p;
    p.name = name;
    p.userName = "scott";
    // The semicolon would end the pair in a connection string, so it forces the quoting seen in
    // the string below.
    p.password = "Tig3r;Secret";
    p.database = "XE";
    // The text in the parentheses is the provider id that goes into a built connection string; the
    // rest is display text.
    p.provider = "Oracle Provider for OLE DB (OraOLEDB.Oracle)";
    p.custom = false;
    // Equal to what is built from the fields above. Tests that must tell stored text from built
    // text replace it with something else.
    p.connectionString = "Provider=OraOLEDB.Oracle;Data Source=XE;Persist Security Info=true;"
                         "User ID=scott;Password=\"Tig3r;Secret\";";
    p.schema = "ORACUSTOM.scm";
    p.authentication = 0;
    p.description = "line one\nline two";
    return p;
}
} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT
private slots:
    void saveThenRead()
    {
        World w;
        w.profiles.saveProfile(sample("Prod"));
        const ConnectionProfile p = w.profiles.readProfile("Prod");
        const ConnectionProfile s = sample("Prod");
        QCOMPARE(p.userName, s.userName);
        QCOMPARE(p.password, s.password);
        QCOMPARE(p.database, s.database);
        QCOMPARE(p.provider, s.provider);
        QCOMPARE(p.custom, false);
        QCOMPARE(p.connectionString, s.connectionString);
        QCOMPARE(p.schema, s.schema);
        QCOMPARE(p.authentication, 0);
        QCOMPARE(p.description, s.description);
        // The stamp comes from the store's clock at the time of saving, as sample() leaves this
        // field unset.
        QCOMPARE(p.modified, w.stamp(w.time));
        // The stored forms: scrambled fields, plain dates and "wa", the misspelt "modifed".
        QCOMPARE(w.raw("Prod", "username"), w.scrambled("scott"));
        // The flag is scrambled as the text "0" or "1", unlike the authentication number below,
        // which is stored plain.
        QCOMPARE(w.raw("Prod", "custom"), w.scrambled("0"));
        QCOMPARE(w.raw("Prod", "wa"), QString("0"));
        QCOMPARE(w.raw("Prod", "modifed"), w.stamp(w.time));
        // Saving alone leaves no creation date; recordAccess is what writes it.
        QCOMPARE(w.raw("Prod", "created"), QString("<missing>"));
        // The password and the connection string that repeats it get the stronger SecretBox form
        // instead of scrambling.
        QVERIFY(SecretBox::isProtected(w.raw("Prod", "password")));
        QVERIFY(SecretBox::isProtected(w.raw("Prod", "udl")));
    }

    // An empty path column means that the text names no driver file, either because the driver is
    // a registered name or because there is no driver key.
    void driverPathsInOdbcText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("registered name") << "DRIVER={SQLite3};Database=/tmp/x.db"
                                         << "";
        QTest::newRow("plain registered name") << "Driver=PostgreSQL Unicode;Server=h"
                                               << "";
        QTest::newRow("path") << "DRIVER=/opt/evil.so;Database=x"
                              << "/opt/evil.so";
        // The key matches in any case and with blanks around it. Braces keep the semicolon inside
        // the value, so the result is /opt/a;b.so and not /opt/a, and the blank after the closing
        // brace is dropped.
        QTest::newRow("path in braces") << "Database=x;driver = {/opt/a;b.so} ;UID=u"
                                        << "/opt/a;b.so";
        QTest::newRow("windows path") << "DRIVER=C:\\x\\y.dll"
                                      << "C:\\x\\y.dll";
        QTest::newRow("no driver") << "DSN=mine;UID=u"
                                   << "";
        // A slash in some other value must not count: the driver key alone decides.
        QTest::newRow("path only in another key") << "DSN=mine;Database=/tmp/x.db"
                                                  << "";
    }
    void driverPathsInOdbcText()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QCOMPARE(OdbcDriverPaths::ofOdbcText(text), path);
    }

    // A driver given as a file is loaded only once the user confirmed that file for the
    // profile; an imported connection file cannot confirm it.
    void driverPathRefusedUntilConfirmed()
    {
        const QString driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
        if (!QFile::exists(driver))
            QSKIP("the SQLite ODBC driver is not installed");
        World w;
        const QString dbFile = w.env.path("odbc.db");
        {
            // The inner block destroys this connection before the same file is opened through
            // ODBC. Mode=Create is needed because the database does not exist yet.
            DbConnection make("Provider=SQLite;Data Source=" + dbFile + ";Mode=Create;");
            make.open();
            make.execute("create table t(a integer)");
        }
        // The ODBC text sits inside a quoted Extended Properties value because it has semicolons
        // of its own. ofConnectionString has to unwrap that value before it can find the driver.
        const QString cs = "Provider=MSDASQL;Extended Properties=\"DRIVER=" + driver
                           + ";Database=" + dbFile + ";\";";
        QCOMPARE(OdbcDriverPaths::ofConnectionString(cs), driver);
        // True means that open() failed with this particular message. A connection that opens, or
        // a DatabaseError for another reason, gives false, so an unrelated failure cannot pass as
        // a refusal.
        const auto refused = [](const QString &text) {
            DbConnection c(text);
            try {
                c.open();
            } catch (const DatabaseError &e) {
                return e.message().contains("is a file, not a driver registered");
            }
            return false;
        };
        QVERIFY(refused(cs));

        const QString file = w.env.path("evil.udl");
        ConnectionFile::write(file, "Imported", cs);
        QCOMPARE(w.profiles.importFromFile(file), QString("Imported"));
        QVERIFY(w.profiles.readProfile("Imported").allowedDriverPath.isEmpty());
        // The string is fetched through the profile here, so the refusal is checked for what the
        // store hands out and not just for the text written to the file.
        QVERIFY(refused(w.profiles.storedConnectionString("Imported")));

        // Confirmed for another path: still refused.
        ConnectionProfile p = w.profiles.readProfile("Imported");
        // The confirmation is a path that has to match the driver, not a flag that admits
        // whichever file the string names.
        p.allowedDriverPath = "/somewhere/else.so";
        w.profiles.saveProfile(p);
        QVERIFY(refused(w.profiles.storedConnectionString("Imported")));

        p.allowedDriverPath = driver;
        w.profiles.saveProfile(p);
        QCOMPARE(w.profiles.readProfile("Imported").allowedDriverPath, driver);
        // Fetched again after the save, because the confirmation belongs to the stored profile;
        // the bare text in cs was refused above.
        DbConnection ok(w.profiles.storedConnectionString("Imported"));
        ok.open();
        QVERIFY(ok.isOpen());
    }

    // An empty provider in a save means "keep what is stored", while the other changed fields are
    // overwritten as usual.
    void saveWithoutProviderKeepsTheStoredOne()
    {
        World w;
        w.profiles.saveProfile(sample("P"));
        ConnectionProfile again = sample("P");
        again.provider.clear();
        again.authentication = 2;
        again.custom = true;
        // Moves the clock from 14:07:09 to 14:08:09, so the modified stamp checked below can only
        // come from the second save.
        w.time = w.time.addSecs(60);
        w.profiles.saveProfile(again);
        const ConnectionProfile p = w.profiles.readProfile("P");
        QCOMPARE(p.provider, sample("P").provider);
        QCOMPARE(p.authentication, 2);
        QCOMPARE(p.custom, true);
        QCOMPARE(p.modified, w.stamp(w.time));
    }

    // Import stores two values, and readProfile supplies the rest when asked: authentication 0, a
    // fixed description and the current time for the three dates.
    void importOnlyProfileReadsDefaults()
    {
        World w;
        const QString file = w.env.path("in.udl");
        ConnectionFile::write(file, "Imported", "Provider=SQLite;Data Source=/tmp/x.db;");
        QCOMPARE(w.profiles.importFromFile(file), QString("Imported"));
        // The full list of names is compared, so a default written to the store by the import
        // would fail here.
        QCOMPARE(w.env.store->valueNames(dbKey("Imported")), QStringList({"custom", "udl"}));
        const ConnectionProfile p = w.profiles.readProfile("Imported");
        QCOMPARE(p.custom, true);
        QCOMPARE(p.connectionString, QString("Provider=SQLite;Data Source=/tmp/x.db;"));
        QCOMPARE(p.authentication, 0);
        QCOMPARE(p.description, QString("Imported connection"));
        QCOMPARE(p.created, w.stamp(w.time));
        QCOMPARE(p.accessed, w.stamp(w.time));
        QCOMPARE(p.modified, w.stamp(w.time));
        QCOMPARE(p.userName, QString());
        QCOMPARE(p.schema, QString());
    }

    // The file says "PROD" and the stored profile is "Prod". They match without regard to case, so
    // the import updates that profile and leaves its other fields alone.
    void importUpdatesOnlyCustomAndString()
    {
        World w;
        w.profiles.saveProfile(sample("Prod"));
        const QString file = w.env.path("in.udl");
        ConnectionFile::write(file, "PROD", "Provider=QPSQL;Data Source=pg;");
        w.profiles.importFromFile(file);
        const ConnectionProfile p = w.profiles.readProfile("Prod");
        QCOMPARE(p.custom, true);
        QCOMPARE(p.connectionString, QString("Provider=QPSQL;Data Source=pg;"));
        QCOMPARE(p.userName, QString("scott"));
        QCOMPARE(p.password, sample("x").password);
        // A second entry would mean that the import had created "PROD" beside "Prod".
        QCOMPARE(w.profiles.listProfiles().size(), 1);
    }

    // Sorting ignores case but filtering does not: "prod" finds prod2 and misses PROD, although
    // the two stand next to each other in the unfiltered list. The filter matches anywhere in the
    // name, as "et" in Beta shows.
    void listFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("no filter, sorted without case")
            << QString() << QStringList({"alpha", "Beta", "PROD", "prod2"});
        QTest::newRow("lower case misses upper-case name") << "prod" << QStringList({"prod2"});
        QTest::newRow("upper case") << "PRO" << QStringList({"PROD"});
        QTest::newRow("inner text") << "et" << QStringList({"Beta"});
        QTest::newRow("nothing") << "zzz" << QStringList();
    }
    void listFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        World w;
        // recordAccess is enough to make a profile appear in the list. The names go in out of
        // order so that the sorting has work to do.
        for (const char *n : {"prod2", "PROD", "Beta", "alpha"})
            w.profiles.recordAccess(n);
        QStringList listed;
        for (const ProfileEntry &e : w.profiles.listProfiles(filter))
            listed << e.name;
        QCOMPARE(listed, names);
    }

    // The rows fix the order of the decisions: the custom flag comes first, then "oracle" in the
    // provider text, then "sql server", and what remains is Generic. The text is matched in any
    // case.
    void kinds_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("kind");
        QTest::newRow("oracle") << "Oracle Provider (OraOLEDB.Oracle)" << false
                                << int(ProfileKind::Oracle);
        QTest::newRow("sql server any case")
            << "Microsoft Sql Server (SQLOLEDB)" << false << int(ProfileKind::SqlServer);
        // This text contains both words, so testing for SQL Server first would give the wrong
        // kind.
        QTest::newRow("oracle wins over sql server")
            << "SQL SERVER bridge for oracle" << false << int(ProfileKind::Oracle);
        QTest::newRow("generic") << "SQLite (SQLite)" << false << int(ProfileKind::Generic);
        QTest::newRow("no provider") << "" << false << int(ProfileKind::Generic);
        QTest::newRow("custom whatever the provider")
            << "Oracle (OraOLEDB.Oracle)" << true << int(ProfileKind::Custom);
    }
    void kinds()
    {
        QFETCH(QString, provider);
        QFETCH(bool, custom);
        QFETCH(int, kind);
        World w;
        ConnectionProfile p = sample("K");
        p.provider = provider;
        p.custom = custom;
        w.profiles.saveProfile(p);
        // The kind is worked out from the stored provider and custom flag, so the test goes
        // through a save and a listing.
        const QList<ProfileEntry> list = w.profiles.listProfiles();
        QCOMPARE(list.size(), 1);
        QCOMPARE(int(list[0].kind), kind);
    }

    void damagedValueFailsReadButStillLists()
    {
        World w;
        w.profiles.saveProfile(sample("D"));
        // Planted directly, because a save would write a properly scrambled value. This text
        // cannot be decoded.
        w.env.store->writeString(dbKey("D"), "database", "4G41");
        QVERIFY_THROWS_EXCEPTION(ConvertError, w.profiles.readProfile("D"));
        // Listing must not depend on decoding this field, or one damaged profile would hide the
        // whole list.
        QCOMPARE(w.profiles.listProfiles().size(), 1);
    }

    // The first access creates the profile and its creation date. A later save and a later access
    // must both leave that date as it is.
    void recordAccessSetsCreatedOnce()
    {
        World w;
        const QDateTime first = w.time;
        w.profiles.recordAccess("New");
        QVERIFY(w.profiles.profileExists("New"));
        QCOMPARE(w.raw("New", "created"), w.stamp(first));
        // One hour on, created has to stay at 14:07:09 while accessed and modified become
        // 15:07:09. Without the move the three stamps would be equal and prove nothing.
        w.time = w.time.addSecs(3600);
        w.profiles.saveProfile(sample("New"));
        w.profiles.recordAccess("New");
        const ConnectionProfile p = w.profiles.readProfile("New");
        QCOMPARE(p.created, w.stamp(first));
        QCOMPARE(p.accessed, w.stamp(w.time));
        QCOMPARE(p.modified, w.stamp(w.time));
    }

    // A creation date that exists but is empty counts as not set, so checking merely that the
    // value exists would not be enough.
    void emptyCreatedIsFilled()
    {
        World w;
        w.env.store->writeString(dbKey("E"), "created", "");
        w.profiles.recordAccess("E");
        QCOMPARE(w.raw("E", "created"), w.stamp(w.time));
    }

    // The name is matched in any case, and an unknown profile gives an empty string instead of an
    // exception.
    void storedConnectionString()
    {
        World w;
        w.profiles.saveProfile(sample("MixedCase"));
        QCOMPARE(w.profiles.storedConnectionString("MIXEDCASE"), sample("x").connectionString);
        QCOMPARE(w.profiles.storedConnectionString("missing"), QString());
    }

    // The wizard passes fields and no connection string. saveFromWizard builds the string and
    // stores it, so the stored and effective strings agree from the start.
    void wizardProfileCarriesItsString()
    {
        World w;
        ConnectionProfile p;
        p.name = "Wiz";
        p.userName = "sysdba";
        p.password = "masterkey";
        p.database = "/tmp/w.db";
        // There are no parentheses here, so the whole text serves as the provider id.
        p.provider = "SQLite";
        p.schema = "SQLite.scm";
        w.profiles.saveFromWizard(p);
        const QString built("Provider=SQLite;Data Source=/tmp/w.db;Persist Security Info=true;"
                            "User ID=sysdba;Password=masterkey;");
        QCOMPARE(w.profiles.storedConnectionString("Wiz"), built);
        QCOMPARE(w.profiles.effectiveConnectionString("Wiz"), built);
        const ConnectionProfile read = w.profiles.readProfile("Wiz");
        QCOMPARE(read.connectionString, built);
        QVERIFY(!read.custom);
        // The string holds the password: it is stored protected, never readable.
        QVERIFY(!w.storeBytes().contains("masterkey"));
        QVERIFY(!w.raw("Wiz", "udl").contains("masterkey"));
    }

    // Saving from the wizard over a custom profile has to clear the flag and replace the string
    // together. With the flag left set, the old manual string would go on being used.
    void wizardOverCustomProfileMakesItAProviderProfile()
    {
        World w;
        ConnectionProfile custom = sample("Same");
        custom.custom = true;
        custom.connectionString = "Provider=SQLite;Data Source=old.db;";
        w.profiles.saveProfile(custom);
        ConnectionProfile p;
        p.name = "Same";
        p.database = "new.db";
        p.provider = "SQLite";
        w.profiles.saveFromWizard(p);
        QVERIFY(!w.profiles.readProfile("Same").custom);
        // An empty user name still yields "User ID=;", whereas an empty password leaves its pair
        // out altogether.
        QCOMPARE(w.profiles.storedConnectionString("Same"),
                 QString("Provider=SQLite;Data Source=new.db;Persist Security Info=true;"
                         "User ID=;"));
    }

    // Profiles that an earlier wizard stored without a connection string still connect.
    void storedStringBuiltForProfileWithoutOne_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("expected");
        QTest::newRow("provider profile")
            << "SQLite"
            << "/tmp/old.db"
            << "0"
            << "Provider=SQLite;Data Source=/tmp/old.db;Persist Security Info=true;"
               "User ID=ann;Password=pw;";
        // The id is taken from the parentheses, giving Provider=PostgreSQL. The empty custom
        // column means that no flag is stored, which counts as a provider profile.
        QTest::newRow("dialog provider text")
            << "PostgreSQL database server (PostgreSQL)"
            << "h:5432/db"
            << ""
            << "Provider=PostgreSQL;Data Source=h:5432/db;Persist Security Info=true;"
               "User ID=ann;Password=pw;";
        // The provider and database would be enough to build a string, but a custom profile's text
        // belongs to the user, so nothing is made up for it.
        QTest::newRow("custom profile keeps its empty string") << "SQLite"
                                                               << "/tmp/old.db"
                                                               << "1"
                                                               << "";
        // With neither provider nor database the result is empty, even though a user name and
        // password are stored.
        QTest::newRow("nothing to build from") << ""
                                               << ""
                                               << "0"
                                               << "";
    }
    void storedStringBuiltForProfileWithoutOne()
    {
        QFETCH(QString, provider);
        QFETCH(QString, database);
        QFETCH(QString, custom);
        QFETCH(QString, expected);
        World w;
        const QString key = dbKey("Old");
        w.env.store->writeString(key, "username", w.scrambled("ann"));
        w.env.store->writeString(key, "password", w.scrambled("pw"));
        // An empty column leaves the value out of the store instead of writing an empty one, which
        // is how an absent field is reproduced.
        if (!provider.isEmpty())
            w.env.store->writeString(key, "provider", w.scrambled(provider));
        if (!database.isEmpty())
            w.env.store->writeString(key, "database", w.scrambled(database));
        if (!custom.isEmpty())
            w.env.store->writeString(key, "custom", w.scrambled(custom));
        // The case depends on this value being absent; if it were there, its text would be
        // returned and nothing built.
        QVERIFY(!w.env.store->valueExists(key, "udl"));
        QCOMPARE(w.profiles.storedConnectionString("old"), expected);
    }

    // For a custom profile the wizard stores the flag, the schema and the string. The user name
    // given here is dropped, because the manual string is used as it stands.
    void wizardCustomProfile()
    {
        World w;
        ConnectionProfile p;
        p.name = "WizC";
        p.custom = true;
        p.connectionString = "Provider=QPSQL;Data Source=pg;";
        p.schema = "PostgreSQL.scm";
        p.userName = "ignored";
        w.profiles.saveFromWizard(p);
        QCOMPARE(w.env.store->valueNames(dbKey("WizC")), QStringList({"custom", "schema", "udl"}));
        QCOMPARE(w.profiles.effectiveConnectionString("WizC"), p.connectionString);
    }

    // For a provider profile the effective string is built afresh from the fields, so the stale
    // stored text must not show through.
    void effectiveStringUsesProviderId()
    {
        World w;
        ConnectionProfile p = sample("E");
        p.connectionString = "stale text";
        w.profiles.saveProfile(p);
        const ConnectionString built
            = ConnectionString::parse(w.profiles.effectiveConnectionString("E"));
        // Taken from the parentheses in the provider text, not the full display text.
        QCOMPARE(built.value("Provider"), QString("OraOLEDB.Oracle"));
        QCOMPARE(built.value("Password"), p.password);
        // Provider, Data Source, Persist Security Info, User ID and Password. A sixth pair could
        // mean that the semicolon in the password had split it.
        QCOMPARE(built.pairs().size(), 5);
    }

    void exportWritesEffectiveString_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("line3");
        // The odd spacing and the doubled semicolon would be lost if the text were parsed and put
        // together again, so this row shows that it is copied verbatim.
        QTest::newRow("custom: stored text unchanged") << true << "Provider=X; odd text ;;";
        QTest::newRow("built from fields")
            << false
            << "Provider=OraOLEDB.Oracle;Data Source=XE;Persist Security Info=true;User "
               "ID=scott;Password=\"Tig3r;Secret\";";
    }
    void exportWritesEffectiveString()
    {
        QFETCH(bool, custom);
        QFETCH(QString, line3);
        World w;
        ConnectionProfile p = sample("Exp");
        p.custom = custom;
        // Both rows store this same text. In the second one it must be ignored in favour of the
        // string built from the fields.
        p.connectionString = "Provider=X; odd text ;;";
        w.profiles.saveProfile(p);
        const QString file = w.env.path("out.udl");
        w.profiles.exportToFile("Exp", file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The exact bytes matter: the name in brackets, a comment line, then the string, each
        // ended by CR LF and with no byte order mark in front.
        QCOMPARE(f.readAll(),
                 ("[Exp]\r\n;GENERATED BY VEXA UDL UTILS\r\n" + line3 + "\r\n").toUtf8());
        // The file holds the password in readable form, so group and others get no read
        // permission.
        QVERIFY(!(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    }

    // A password with a line break cannot travel in a connection file: export refuses it and
    // writes nothing, instead of a file that imports as another string.
    void lineBreakInAValueIsRefusedOnExport()
    {
        World w;
        ConnectionProfile p = sample("Exp");
        // This is a provider profile, so export builds its string from the fields and the line
        // break arrives there through the password.
        p.password = "two\nlines";
        w.profiles.saveProfile(p);
        const QString file = w.env.path("out.udl");
        try {
            w.profiles.exportToFile("Exp", file);
            QFAIL("exported");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains("line break"), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(file));
        // The limit belongs to the file format: the store itself keeps the line break.
        QCOMPARE(w.profiles.readProfile("Exp").password, QString("two\nlines"));
    }

    void secretsNeverInClear()
    {
        World w;
        ConnectionProfile p = sample("S");
        p.password = "Unmistakable-Pa55word";
        // The password is put in both places where it gets stored, its own field and the
        // connection string.
        p.connectionString = "Provider=X;Password=Unmistakable-Pa55word;";
        w.profiles.saveProfile(p);
        w.profiles.recordAccess("S");
        const QByteArray bytes = w.storeBytes();
        // Guards the checks below, which would all pass on empty bytes.
        QVERIFY(bytes.size() > 0);
        // The check sees the store's data: the scrambled user name is there.
        QVERIFY(bytes.contains(w.scrambled("scott").toUtf8()));
        QVERIFY(!bytes.contains("Unmistakable-Pa55word"));
        // The scrambled form must be absent as well, since that is how older profiles kept the
        // password.
        QVERIFY(!bytes.contains(w.scrambled("Unmistakable-Pa55word").toUtf8()));
        QVERIFY(!bytes.contains(w.scrambled("Provider=X").toUtf8()));
        QVERIFY(!bytes.contains("Provider=X"));
    }

    // Reading accepts secrets in the older scrambled form, and the next save writes them back
    // protected. Dropping the older form from the read would lose the passwords of such profiles.
    void olderScrambledSecretsReadAndRewritten()
    {
        World w;
        const QString key = dbKey("Old");
        w.env.store->writeString(key, "password", w.scrambled("oldpw"));
        w.env.store->writeString(key, "udl", w.scrambled("Provider=Y;Password=oldpw;"));
        w.env.store->writeString(key, "custom", w.scrambled("1"));
        ConnectionProfile p = w.profiles.readProfile("Old");
        QCOMPARE(p.password, QString("oldpw"));
        QCOMPARE(p.connectionString, QString("Provider=Y;Password=oldpw;"));
        QCOMPARE(w.profiles.effectiveConnectionString("Old"), p.connectionString);
        w.profiles.saveProfile(p);
        QVERIFY(SecretBox::isProtected(w.raw("Old", "password")));
        QVERIFY(SecretBox::isProtected(w.raw("Old", "udl")));
        const ConnectionProfile again = w.profiles.readProfile("Old");
        QCOMPARE(again.password, QString("oldpw"));
        QCOMPARE(again.connectionString, QString("Provider=Y;Password=oldpw;"));
    }

    // A taken target name makes both operations return false without throwing. "b" collides with
    // "B", because names are compared without regard to case.
    void copyOntoExistingNameChangesNothing_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("target");
        QTest::newRow("duplicate") << false << "B";
        QTest::newRow("rename") << true << "B";
        QTest::newRow("duplicate, other case") << false << "b";
        QTest::newRow("rename, other case") << true << "b";
    }
    void copyOntoExistingNameChangesNothing()
    {
        QFETCH(bool, rename);
        QFETCH(QString, target);
        World w;
        ConnectionProfile a = sample("A");
        ConnectionProfile b = sample("B");
        // Values that differ from those of A, so that any overwriting of B would show.
        b.userName = "bob";
        b.database = "other";
        w.profiles.saveProfile(a);
        w.profiles.saveProfile(b);
        const bool done = rename ? w.profiles.renameProfile("A", target)
                                 : w.profiles.duplicateProfile("A", target);
        QVERIFY(!done);
        QCOMPARE(w.profiles.readProfile("A").userName, QString("scott"));
        QCOMPARE(w.profiles.readProfile("B").userName, QString("bob"));
        QCOMPARE(w.profiles.readProfile("B").database, QString("other"));
        QCOMPARE(w.profiles.listProfiles().size(), 2);
    }

    // A copy takes the profile's whole key tree, not just the fields in "db". The test plants a
    // nested key, a value on the profile's own key and an empty key, each of which a
    // field-by-field copy would miss.
    void copyTakesSubKeys_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("duplicate") << false;
        QTest::newRow("rename") << true;
    }
    void copyTakesSubKeys()
    {
        QFETCH(bool, rename);
        World w;
        w.profiles.saveProfile(sample("A"));
        w.profiles.recordAccess("A");
        UserStore &s = *w.env.store;
        s.writeInteger(kRoot + "A\\tree\\state", "expanded", 7);
        s.writeBool(kRoot + "A\\tree\\state", "flag", true);
        s.writeExpandString(kRoot + "A", "top", "$HOME/x");
        // A key with no values has to be created in its own right; copying values alone would lose
        // it.
        s.createKey(kRoot + "A\\empty");

        // The new name begins with the old one, so a rename must remove the key "A" exactly and
        // not whatever shares that prefix.
        QVERIFY(rename ? w.profiles.renameProfile("A", "A copy")
                       : w.profiles.duplicateProfile("A", "A copy"));

        QCOMPARE(w.profiles.profileExists("A"), !rename);
        const QString n = kRoot + "A copy";
        QCOMPARE(s.readInteger(n + "\\tree\\state", "expanded"), std::optional<qint32>(7));
        // The value type has to survive, which would not happen if values were copied as plain
        // text.
        QCOMPARE(s.value(n + "\\tree\\state", "flag")->kind, UserStore::Kind::Boolean);
        QCOMPARE(s.value(n, "top")->kind, UserStore::Kind::ExpandString);
        // The variable stays unexpanded, so the copy is not tied to the environment at the time of
        // copying.
        QCOMPARE(s.value(n, "top")->text, QString("$HOME/x"));
        QVERIFY(s.keyExists(n + "\\empty"));
        const ConnectionProfile copy = w.profiles.readProfile("A copy");
        // The protected secrets must still decode under the new name.
        QCOMPARE(copy.password, sample("x").password);
        QCOMPARE(copy.connectionString, sample("x").connectionString);
        QCOMPARE(copy.created, w.stamp(w.time));
        // Rename removes the source with its nested keys, while duplicate leaves it readable.
        if (rename)
            QVERIFY(!s.keyExists(kRoot + "A\\tree"));
        else
            QCOMPARE(w.profiles.readProfile("A").userName, QString("scott"));
    }

    // A missing source gives false and must not leave an empty target behind.
    void copyOfMissingProfileDoesNothing()
    {
        World w;
        QVERIFY(!w.profiles.duplicateProfile("none", "x"));
        QVERIFY(!w.profiles.renameProfile("none", "x"));
        QVERIFY(!w.profiles.profileExists("x"));
    }

    // Deleting clears the last-opened record whichever profile it names: here "Gone" is deleted
    // while "Kept" was the one remembered.
    void deleteAnyProfileClearsLastOpened()
    {
        World w;
        w.profiles.saveProfile(sample("Kept"));
        w.profiles.saveProfile(sample("Gone"));
        // Gives the profile a second key beside "db", so the check below shows that the whole tree
        // goes.
        w.env.store->writeString(kRoot + "Gone\\tree", "x", "1");
        w.profiles.rememberLast("Kept");
        QCOMPARE(w.profiles.lastOpened(), QString("Kept"));
        w.profiles.deleteProfile("Gone");
        QCOMPARE(w.profiles.lastOpened(), QString());
        QVERIFY(!w.env.store->keyExists(kRoot + "Gone"));
        QVERIFY(w.profiles.profileExists("Kept"));
        // Deleting a profile that does not exist still clears the record.
        w.profiles.rememberLast("Kept");
        w.profiles.deleteProfile("Never");
        QCOMPARE(w.profiles.lastOpened(), QString());
    }

    void lastOpenedAndSessionRecord()
    {
        World w;
        // With nothing recorded yet the result is a single space, unlike the empty string left
        // after a delete. Callers have to allow for both.
        QCOMPARE(w.profiles.lastOpened(), QString(" "));
        w.profiles.saveProfile(sample("Prod"));
        // The session record is filled from the stored profile, with the password decoded; the
        // caller passes just the name.
        const SecStruct rec = w.profiles.rememberLast("Prod");
        const ConnectionProfile s = sample("Prod");
        QCOMPARE(rec, (SecStruct{"Prod", s.userName, s.password, s.database, s.provider}));
        // The name is also written to the store, in scrambled form, and lastOpened decodes it
        // again.
        QCOMPARE(w.env.store->readString(VavoKey(), "cname"),
                 std::optional<QString>(w.scrambled("Prod")));
        QCOMPARE(w.profiles.lastOpened(), QString("Prod"));
    }

    // Crosses the operations that take a new name with the kinds of bad name. Five of them get
    // seven rows and import gets two, 37 in all.
    void badNamesRefused_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString slash = "A connection name cannot contain \"\\\"";
        for (const char *op : {"save", "access", "duplicate", "rename", "import", "wizard"}) {
            QTest::addRow("%s backslash", op) << op << "Prod\\db" << slash;
            QTest::addRow("%s empty", op) << op << ""
                                          << "A connection name cannot be empty";
            // In the file the name stands between brackets on a line of its own, so a bracket or a
            // line break would change how that line is read.
            if (qstrcmp(op, "import") == 0)
                continue; // a connection file cannot carry these names
            QTest::addRow("%s bracket", op) << op << "[Prod]"
                                            << "A connection name cannot contain \"[\" or \"]\"";
            int n = 0;
            // These put a control character in the middle, at the end and at the start, so
            // trimming the name is not an acceptable answer. DEL (0x7f) counts too, although it
            // lies above the printable ASCII range.
            for (const char *name : {"Pro\nd", "Prod\r", "\tProd", "Pr\x7fod"})
                QTest::addRow("%s control %d", op, ++n)
                    << op << QString::fromLatin1(name)
                    << "A connection name cannot contain line breaks or other control characters";
        }
    }
    void badNamesRefused()
    {
        QFETCH(QString, op);
        QFETCH(QString, name);
        QFETCH(QString, message);
        World w;
        // "Prod" has to exist so that the name "Prod\db" would point at real data if it were let
        // through.
        w.profiles.saveProfile(sample("Prod"));
        const QStringList before = w.env.store->valueNames(dbKey("Prod"));
        ConnectionProfile p = sample(name);
        try {
            if (op == "save")
                w.profiles.saveProfile(p);
            else if (op == "access")
                w.profiles.recordAccess(name);
            else if (op == "duplicate")
                w.profiles.duplicateProfile("Prod", name);
            else if (op == "rename")
                w.profiles.renameProfile("Prod", name);
            else if (op == "wizard")
                w.profiles.saveFromWizard(p);
            else {
                const QString file = w.env.path("bad.udl");
                // Writing and importing are both inside the try block, so a refusal by either one
                // satisfies the test, provided the message is the expected one.
                ConnectionFile::write(file, name, "Provider=evil;");
                w.profiles.importFromFile(file);
            }
            QFAIL("accepted");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), message);
        }
        // A refusal must leave no trace. An accepted "Prod\db" would show up below as an extra key
        // inside Prod, and a rename that deleted its source first would lose Prod itself.
        QCOMPARE(w.env.store->subKeys(kRoot), QStringList({"Prod"}));
        QCOMPARE(w.env.store->subKeys(kRoot + "Prod"), QStringList({"db"}));
        QCOMPARE(w.env.store->valueNames(dbKey("Prod")), before);
        QCOMPARE(w.profiles.readProfile("Prod").connectionString, sample("x").connectionString);
    }

    // Lookups and deletes treat a bad name as one that no profile has, so they return false or
    // empty or do nothing, where the creating operations throw.
    void badNamesNameNoProfile()
    {
        World w;
        w.profiles.saveProfile(sample("Prod"));
        QVERIFY(!w.profiles.profileExists(""));
        QVERIFY(!w.profiles.profileExists("Prod\\db"));
        QCOMPARE(w.profiles.storedConnectionString("Prod\\db"), QString());
        // An empty name appended to kRoot gives the root itself, so deleting by plain
        // concatenation would take all profiles with it.
        w.profiles.deleteProfile("");
        // Taken as a path, this would remove the key with Prod's fields.
        w.profiles.deleteProfile("Prod\\db");
        QVERIFY(w.profiles.profileExists("Prod"));
        QCOMPARE(w.profiles.readProfile("Prod").userName, QString("scott"));
    }
};

// These tests create no widgets, so they run on a core application and need no display.
QTEST_GUILESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
