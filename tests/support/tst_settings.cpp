/*
 * Checks how settings, secrets and fonts pass between callers and the user's store. Cfg keeps a
 * cache in front of UserStore and holds each setting as a text named "value" under
 * SAVE\YUL\<name>. The tests build their own TestEnv and expect its store to start without the
 * keys they use. To see what was really stored rather than cached, they read the store directly,
 * put a new Cfg on it or open a second UserStore on the same file.
 */
#include "TestEnv.h"
#include "support/FontStore.h"
#include <QFile>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    // The default of the first read enters the cache but not the store, so it holds for later
    // reads through the same Cfg: Width read with 800 stays 800 when asked again with 5.
    void readCachesDefaultWithoutWriting()
    {
        TestEnv env;
        QCOMPARE(env.cfg->GetString("NewsPage", "first"), QString("first"));
        QVERIFY(!env.store->keyExists("SAVE\\YUL\\NewsPage"));
        QCOMPARE(env.cfg->GetString("NewsPage", "second"), QString("first"));
        QCOMPARE(env.cfg->GetInt("Width", 800), 800);
        QCOMPARE(env.cfg->GetInt("Width", 5), 800);
    }

    // A key that exists without a value does not count as missing. The caller's default is ignored
    // and the empty text is converted: false, 0 and "". GetString still finds it empty after
    // GetBool has read it.
    void keyWithoutValueReadsEmpty()
    {
        TestEnv env;
        env.store->createKey("SAVE\\YUL\\ConExit");
        env.store->createKey("SAVE\\YUL\\FormWidth");
        QCOMPARE(env.cfg->GetBool("ConExit", true), false);
        QCOMPARE(env.cfg->GetInt("FormWidth", 800), 0);
        QCOMPARE(env.cfg->GetString("ConExit", "x"), QString());
    }

    void storedTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("asBool");
        // Text that is no number reads as 0, not as the default 99. Only the exact capitals TRUE
        // mean true, so "true" and "42" are both false.
        QTest::newRow("abc") << "abc" << 0 << false;
        QTest::newRow("TRUE") << "TRUE" << 0 << true;
        QTest::newRow("true") << "true" << 0 << false;
        QTest::newRow("number") << "42" << 42 << false;
        QTest::newRow("negative") << "-7" << -7 << false;
    }
    void storedTexts()
    {
        QFETCH(QString, stored);
        QFETCH(int, asInt);
        QFETCH(bool, asBool);
        TestEnv env;
        env.store->writeString("SAVE\\YUL\\Setting", "value", stored);
        // Each read gets a new Cfg, so the second cannot be answered from the first one's cache.
        QCOMPARE(Cfg(*env.store).GetInt("Setting", 99), asInt);
        QCOMPARE(Cfg(*env.store).GetBool("Setting", true), asBool);
    }

    void writeGoesThroughAtOnce()
    {
        TestEnv env;
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetInt("FormTop", 12);
        // Reads with other capitals on purpose: the store ignores case in key and value names.
        QCOMPARE(env.store->readString("save\\yul\\conexit", "VALUE").value_or(""),
                 QString("FALSE"));
        // The first store is still open here, so the values must already be in the file and cannot
        // wait for it to close.
        UserStore reopened(env.paths.storeFile);
        QCOMPARE(Cfg(reopened).GetInt("FormTop", 0), 12);
        QCOMPARE(Cfg(reopened).GetBool("ConExit", true), false);
    }

    // The cache tells spellings apart while the store does not. The first read caches true under
    // the lower-case name; the write stores FALSE but leaves that entry alone, and only a new Cfg
    // sees false. Code sharing a Cfg should therefore spell a setting one way.
    void spellingsShareStoreButNotCache()
    {
        TestEnv env;
        QCOMPARE(env.cfg->GetBool("disablecolorhi", true), true);
        env.cfg->SetBool("DisableColorHi", false);
        QCOMPARE(env.cfg->GetBool("disablecolorhi", true), true);
        QCOMPARE(Cfg(*env.store).GetBool("disablecolorhi", true), false);
    }

    void invertBoolOfUnknownSettingStoresTrue()
    {
        TestEnv env;
        QCOMPARE(env.cfg->InvertBool("WordWrap"), true);
        QCOMPARE(env.store->readString("SAVE\\YUL\\WordWrap", "value").value_or(""),
                 QString("TRUE"));
        QCOMPARE(env.cfg->InvertBool("WordWrap"), false);
    }

    // b keeps the first place it got from a mere read, though its value changes to 3 later.
    // Defaults that were only read are listed as well, as c=TRUE shows.
    void listKeepsFirstCachedOrder()
    {
        TestEnv env;
        env.cfg->GetString("b", "2");
        env.cfg->SetString("a", "1");
        env.cfg->GetBool("c", true);
        env.cfg->SetString("b", "3");
        QStringList list;
        env.cfg->GetList(list);
        QCOMPARE(list, (QStringList{"b=3", "a=1", "c=TRUE"}));
    }

    // A value of another kind throws here, unlike in the Reg helpers, which answer the default.
    void nonStringValueMakesReadFail()
    {
        TestEnv env;
        env.store->writeInteger("SAVE\\YUL\\FormTop", "value", 5);
        QVERIFY_THROWS_EXCEPTION(StoreError, env.cfg->GetInt("FormTop", 0));
    }

    void secretsNeverReachTheStoreInClear()
    {
        TestEnv env;
        const QString phrase = QStringLiteral("Geheimnis-Ünlock-4711");
        env.cfg->SetSecret("LockPhrase", phrase);
        QCOMPARE(env.cfg->GetSecret("LockPhrase", ""), phrase);
        QStringList cached;
        env.cfg->GetList(cached);
        QVERIFY(!cached.join('\n').contains(phrase));
        QFile raw(env.paths.storeFile);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QByteArray all = raw.readAll();
        // SQLite keeps recent writes in this side file until they are merged, so searching the
        // main file alone could miss the phrase.
        QFile wal(env.paths.storeFile + "-wal");
        if (wal.open(QIODevice::ReadOnly))
            all += wal.readAll();
        // SQLite can hold text as UTF-8 or UTF-16, so both forms are searched. The phrase has 21
        // UTF-16 units, hence 42 bytes in the second search.
        QVERIFY(!all.contains(phrase.toUtf8()));
        QVERIFY(!all.contains(
            QByteArray(reinterpret_cast<const char *>(phrase.utf16()), phrase.size() * 2)));
        // Another user's key cannot read it; the key file is the user's alone.
        SecretBox other(env.path("other.key"));
        QVERIFY_THROWS_EXCEPTION(
            AppError,
            other.unprotect(env.store->readString("SAVE\\YUL\\LockPhrase", "value").value()));
        QCOMPARE(QFile::permissions(env.paths.keyFile) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        // A key file others can read is refused and never used, also when it is the right key.
        const QString stored = env.store->readString("SAVE\\YUL\\LockPhrase", "value").value();
        QVERIFY(QFile::setPermissions(env.paths.keyFile,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        SecretBox loose(env.paths.keyFile);
        try {
            loose.unprotect(stored);
            QFAIL("a loose key file was used");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains("other users can read or change"),
                     qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(AppError, loose.protect("x"));
        // With the permissions back, the same stored text opens again, so the refusals changed
        // neither key nor text.
        QVERIFY(QFile::setPermissions(env.paths.keyFile, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(SecretBox(env.paths.keyFile).unprotect(stored), phrase);
        // A clear value from an older store is still read.
        env.store->writeString("SAVE\\YUL\\Old", "value", "plain");
        QCOMPARE(env.cfg->GetSecret("Old", "x"), QString("plain"));
        QCOMPARE(env.cfg->GetSecret("Missing", "x"), QString("x"));
    }

    void registryHelpers()
    {
        TestEnv env;
        UserStore &s = *env.store;
        QVERIFY(!RegKeyExists(s, "\\Software\\Vavo_303"));
        QCOMPARE(RegReadString(s, "cname", "none", VavoKey()), QString("none"));
        // Reading with a default must not create the key.
        QVERIFY(!RegKeyExists(s, "\\Software\\Vavo_303"));
        RegWriteString(s, "cname", "Sample", VavoKey());
        RegWriteInteger(s, "1.0.0.0_size", 1234, VavoKey());
        RegWriteBool(s, "flag", true, VavoKey());
        // Finds the value written under cname through VavoKey(): case is ignored, and the path
        // works without a leading backslash.
        QCOMPARE(RegReadString(s, "CNAME", "", "Software\\Vavo_303"), QString("Sample"));
        QCOMPARE(RegReadInteger(s, "1.0.0.0_size", -1, VavoKey()), 1234);
        QCOMPARE(RegReadBool(s, "flag", false, VavoKey()), true);
        QCOMPARE(s.value(VavoKey(), "flag")->kind, UserStore::Kind::Integer);
        // Wrong kinds answer the default instead of failing.
        QCOMPARE(RegReadInteger(s, "cname", 7, VavoKey()), 7);
        QCOMPARE(RegReadString(s, "1.0.0.0_size", "d", VavoKey()), QString("d"));
        RegWriteString(s, "x", "machine", "SOFTWARE\\ODBC", RegRoot::LocalMachine);
        // The same path under the default root stays empty, so the two roots are kept apart.
        QCOMPARE(RegReadString(s, "x", "", "SOFTWARE\\ODBC"), QString());
        QCOMPARE(RegReadString(s, "x", "", "SOFTWARE\\ODBC", RegRoot::LocalMachine),
                 QString("machine"));
        // Deleting a key takes its subkeys with it, and deleting one that is not there passes
        // quietly.
        RegDeleteKey(s, "\\Software");
        QVERIFY(!RegKeyExists(s, VavoKey()));
        RegDeleteKey(s, "never\\there");
    }

    void fontRoundTrip()
    {
        TestEnv env;
        StoredFont written;
        written.font = QFont("DejaVu Sans Mono", 13);
        written.font.setBold(true);
        written.font.setItalic(true);
        written.font.setUnderline(true);
        written.font.setStrikeOut(true);
        written.color = 0x00332211;
        SaveFontToRegistry(*env.store, "SQL", written, VavoKey());
        // Differs from the saved font in family, size, styles and colour, so a field that was not
        // loaded would show. Nothing is saved under "Other", so there the start values come back.
        StoredFont start;
        start.font = QFont("Sans", 8);
        start.color = 5;
        const StoredFont read = LoadFontFromRegistry(*env.store, "SQL", start, VavoKey());
        QCOMPARE(read.font.family(), QString("DejaVu Sans Mono"));
        QCOMPARE(read.font.pointSize(), 13);
        QCOMPARE(read.color, 0x00332211);
        QVERIFY(read.font.bold() && read.font.italic() && read.font.underline()
                && read.font.strikeOut());
        const StoredFont defaults = LoadFontFromRegistry(*env.store, "Other", start, VavoKey());
        QCOMPARE(defaults.font.family(), QString("Sans"));
        QCOMPARE(defaults.color, 5);
        QVERIFY(!defaults.font.bold());
    }
};

// QFont needs a GUI application, so the guiless main would not do.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
