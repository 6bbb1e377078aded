/*
 * Exercises UserStore, a tree of keys with named, typed values, both without a file and on a
 * database file. The executable plays three parts, chosen in main: a writer that waits to be
 * killed, a short-lived first opener, or the test run itself. The test run starts the other two
 * through QProcess and learns of their progress from standard output and the exit code. File-based
 * tests work below their own QTemporaryDir, so they do not see each other's stores.
 */
#include "support/UserStore.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

// A child run of this program writes values and then waits to be killed; the parent checks
// that every write the child announced survived the kill.
static int childWriter(const QString &storeFile)
{
    UserStore store(storeFile);
    // The loop announces v0 to v49, each line printed after its write has returned. Once the
    // parent has read "wrote 49", all 50 writes must therefore be on record.
    for (int i = 0; i < 50; ++i) {
        store.writeString(QStringLiteral("SAVE\\YUL\\Child"),
                          QStringLiteral("v%1").arg(i),
                          QStringLiteral("value %1").arg(i));
        printf("wrote %d\n", i);
        // Standard output into a pipe is buffered in blocks; without the flush the parent would
        // wait for lines still held in this process.
        fflush(stdout);
    }
    // Never returning keeps the store's destructor from running, so the parent tests what the
    // writes alone left behind.
    for (;;)
        QThread::sleep(1);
}

// A child run that opens a new store at the same moment as its siblings and writes one value.
static int childFirstStart(const QString &storeFile, const QString &name)
{
    UserStore store(storeFile);
    // A store that cannot use its file still accepts writes for the session. Without this check
    // the child would report success with nothing on disk.
    if (!store.isPersistent()) {
        fprintf(stderr, "%s\n", qPrintable(store.openError()));
        return 1;
    }
    store.writeString(
        QStringLiteral("SAVE\\YUL\\Start"), QStringLiteral("p") + name, QStringLiteral("started"));
    return 0;
}

// Returns the permission bits, or -1 when the file cannot be examined, which equals no real mode.
// The mask 07777 keeps the sticky bit, so 01777 is not reported as 0777.
static int modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

class TestStore : public QObject
{
    Q_OBJECT
    QString file(QTemporaryDir &dir) { return dir.filePath("config/store.db"); }

private slots:
    void keyAndValueNamesIgnoreCase_data()
    {
        QTest::addColumn<QString>("writeKey");
        QTest::addColumn<QString>("readKey");
        QTest::addColumn<QString>("writeName");
        QTest::addColumn<QString>("readName");
        QTest::newRow("same") << "SAVE\\YUL\\x"
                              << "SAVE\\YUL\\x"
                              << "value"
                              << "value";
        QTest::newRow("key case") << "SAVE\\YUL\\ConExit"
                                  << "save\\yul\\CONEXIT"
                                  << "value"
                                  << "value";
        QTest::newRow("name case") << "Software\\Vavo_303"
                                   << "Software\\Vavo_303"
                                   << "IgnoreList"
                                   << "ignorelist";
        QTest::newRow("separators") << "\\Software\\Vavo_303\\"
                                    << "Software\\\\Vavo_303"
                                    << "a"
                                    << "A";
        // These pairs need Unicode case folding. SQLite's built-in NOCASE folds ASCII letters only
        // and would keep Ä and ä apart.
        QTest::newRow("non-ascii") << "template\\databases\\Ärger\\db"
                                   << "TEMPLATE\\DATABASES\\ärger\\DB"
                                   << "Größe"
                                   << "GRÖßE";
    }
    void keyAndValueNamesIgnoreCase()
    {
        QFETCH(QString, writeKey);
        QFETCH(QString, readKey);
        QFETCH(QString, writeName);
        QFETCH(QString, readName);
        UserStore store;
        store.writeString(writeKey, writeName, "text");
        QVERIFY(store.keyExists(readKey));
        QCOMPARE(store.readString(readKey, readName).value_or("<missing>"), QString("text"));
        // The first spelling is kept for the name.
        store.writeString(readKey, readName, "other");
        // One name in the list also shows that the second write replaced the value instead of
        // adding a twin in another spelling.
        QCOMPARE(store.valueNames(writeKey), QStringList{writeName});
        QCOMPARE(store.readString(writeKey, writeName).value_or("<missing>"), QString("other"));
    }

    void writeCreatesKeyChainAndListsSorted()
    {
        UserStore store;
        QVERIFY(!store.keyExists("template\\databases"));
        // Beta is written before Alpha, so the order expected below cannot be the order of
        // insertion.
        store.writeString("template\\databases\\beta\\db", "user", "u");
        store.writeString("template\\databases\\Alpha\\db", "user", "u");
        store.createKey("template\\databases\\gamma");
        store.writeInteger("template\\databases\\alpha2", "n", 1);
        QVERIFY(store.keyExists("template"));
        QVERIFY(store.keyExists("template\\databases\\beta"));
        // Only direct children are listed: "db" lies one level deeper and appears under beta
        // alone.
        QCOMPARE(store.subKeys("TEMPLATE\\databases"),
                 (QStringList{"Alpha", "alpha2", "beta", "gamma"}));
        QCOMPARE(store.subKeys("template\\databases\\beta"), QStringList{"db"});
        // A missing key gives an empty list, not an exception.
        QCOMPARE(store.subKeys("missing"), QStringList());
    }

    void deleteRemovesWholeSubtreeOnly()
    {
        UserStore store;
        store.writeString("a\\b\\c", "v", "1");
        store.writeString("a\\b", "v", "2");
        store.writeString("a\\bc", "v", "3"); // shares the prefix "a\b" but is no child
        store.writeString("a\\b_d", "v", "4");
        // The key is deleted in another spelling, so matching has to ignore case here as well. It
        // must also compare whole path parts: a\b takes a\b\c with it but leaves a\bc and a\b_d.
        store.deleteKey("A\\B");
        QVERIFY(!store.keyExists("a\\b"));
        QVERIFY(!store.keyExists("a\\b\\c"));
        QVERIFY(!store.valueExists("a\\b\\c", "v"));
        QCOMPARE(store.readString("a\\bc", "v").value_or(""), QString("3"));
        QCOMPARE(store.readString("a\\b_d", "v").value_or(""), QString("4"));
        // Deleting a key that does not exist is allowed and changes nothing.
        store.deleteKey("never\\there");
        // The underscore (0x5F) sorts before "c" (0x63). Sorting by upper-cased names would swap
        // the two, as "C" is 0x43.
        QCOMPARE(store.subKeys("a"), (QStringList{"b_d", "bc"}));
    }

    void typedReads()
    {
        UserStore store;
        store.writeInteger("k", "int", -42);
        store.writeBool("k", "flag", true);
        store.writeExpandString("k", "exp", "%HOME%/x");
        store.writeString("k", "str", "12");
        QCOMPARE(store.readInteger("k", "int").value(), -42);
        // A boolean can be read as an integer, true giving 1.
        QCOMPARE(store.readInteger("k", "flag").value(), 1);
        QCOMPARE(store.readBool("k", "flag").value(), true);
        // The text comes back as written, with %HOME% not expanded; the kind checked at the end
        // tells a caller that it may be.
        QCOMPARE(store.readString("k", "exp").value(), QString("%HOME%/x"));
        // An absent value gives an empty optional, while a value of another kind throws. A
        // caller's value_or default therefore cannot hide a type mix-up.
        QVERIFY(!store.readString("k", "none").has_value());
        QVERIFY_THROWS_EXCEPTION(StoreError, store.readString("k", "int"));
        QVERIFY_THROWS_EXCEPTION(StoreError, store.readInteger("k", "str"));
        QCOMPARE(store.value("k", "exp")->kind, UserStore::Kind::ExpandString);
    }

    void writeSurvivesKilledProcess()
    {
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable goes into a copy of the environment, so it reaches this child alone and not
        // the processes started by other tests.
        env.insert("DBE_STORE_CHILD", file(dir));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        // Output may arrive in pieces, so it is collected before searching. If 20 seconds pass
        // without new output the loop ends, and the check below fails showing what did arrive.
        while (!out.contains("wrote 49") && child.waitForReadyRead(20000))
            out += child.readAllStandardOutput();
        QVERIFY2(out.contains("wrote 49"), out.constData());
        ::kill(pid_t(child.processId()), SIGKILL);
        // Waits until the killed process is really gone, so that it no longer holds the file when
        // the store is opened again.
        child.waitForFinished();
        UserStore store(file(dir));
        // With SQLite's write-ahead log the latest writes may still sit in the -wal file after a
        // kill; opening the store has to pick them up.
        QVERIFY2(store.openError().isEmpty(), qPrintable(store.openError()));
        QCOMPARE(store.valueNames("SAVE\\YUL\\Child").size(), 50);
        QCOMPARE(store.readString("save\\yul\\child", "v49").value_or(""), QString("value 49"));
    }

    void twoInstancesShareOneFile()
    {
        QTemporaryDir dir;
        UserStore first(file(dir));
        UserStore second(file(dir));
        // Both objects stay open throughout, so each must see the other's change at its next read:
        // a write in one direction, a deletion in the other.
        first.writeString("SAVE\\YUL\\onecopy", "value", "TRUE");
        QCOMPARE(second.readString("SAVE\\YUL\\onecopy", "value").value_or(""), QString("TRUE"));
        second.deleteKey("SAVE");
        QVERIFY(!first.keyExists("SAVE\\YUL\\onecopy"));
    }

    // The store's folder and files are the user's alone, also when they existed before with
    // looser permissions.
    // The store's files are the user's alone. The folders the program makes for it are too; a
    // folder that was there already keeps the mode its owner gave it (a shared folder stays
    // open to everyone), and the store says when others can change it.
    void storeIsPrivate_data()
    {
        QTest::addColumn<QString>("folder");   // below the temporary folder
        QTest::addColumn<int>("existingMode"); // -1: the folder does not exist yet
        QTest::addColumn<int>("folderMode");   // afterwards
        QTest::addColumn<bool>("notice");
        QTest::newRow("new folder") << "config" << -1 << 0700 << false;
        QTest::newRow("new folders below new folders") << "a/b/config" << -1 << 0700 << false;
        // Mode 0755 lets others read but not change the folder, so no notice is due. The two rows
        // below grant write access to others and expect one.
        QTest::newRow("own readable folder") << "config" << 0755 << 0755 << false;
        QTest::newRow("shared sticky folder") << "config" << 01777 << 01777 << true;
        QTest::newRow("group-writable folder") << "config" << 0770 << 0770 << true;
    }
    void storeIsPrivate()
    {
        QFETCH(QString, folder);
        QFETCH(int, existingMode);
        QFETCH(int, folderMode);
        QFETCH(bool, notice);
        QTemporaryDir dir;
        // QTemporaryDir creates its folder with mode 0700, the same mode the store gives to new
        // folders. Setting 0755 makes it visible at the end if the store touched a folder it did
        // not create.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = dir.filePath(folder);
        const QString storeFile = path + "/store.db";
        if (existingMode >= 0) {
            QVERIFY(QDir().mkpath(path));
            // An explicit chmod is needed because the mode given at creation is reduced by the
            // process's umask.
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)), 0);
            // An empty file that others can read takes the store's place in advance; the store
            // must adopt it and tighten it to 0600.
            QFile loose(storeFile);
            QVERIFY(loose.open(QIODevice::WriteOnly));
            loose.close();
            QCOMPARE(::chmod(QFile::encodeName(storeFile).constData(), 0644), 0);
        }
        {
            UserStore store(storeFile);
            QVERIFY2(store.isPersistent(), qPrintable(store.openError()));
            store.writeString("SAVE\\YUL\\x", "value", "1");
            QCOMPARE(modeOf(path), folderMode);
            QCOMPARE(modeOf(storeFile), 0600);
            // Checked while the store is open, because SQLite normally removes the -wal file when
            // the last connection closes.
            QCOMPARE(modeOf(storeFile + "-wal"), 0600);
            QCOMPARE(store.notice().isEmpty(), !notice);
            if (notice)
                QVERIFY2(store.notice().contains(path), qPrintable(store.notice()));
        }
        // Walks from the parent of the store folder up to the temporary root, which is excluded.
        // For a/b/config it checks a/b and then a; for a plain "config" the body does not run.
        for (QString above = QFileInfo(path).path(); above != QDir::cleanPath(dir.path());
             above = QFileInfo(above).path())
            QCOMPARE(modeOf(above), 0700);
        QCOMPARE(modeOf(dir.path()), 0755); // there before: left as it was
    }

    // Programs started at the same moment on a new store all get a working store.
    void simultaneousFirstStarts()
    {
        QTemporaryDir dir;
        const int count = 6;
        // QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> children;
        // All children are started before any is waited for, so that their first openings can
        // overlap.
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QCoreApplication::applicationFilePath(),
                     {"--first-start", file(dir), QString::number(i)});
            children.push_back(std::move(p));
        }
        for (auto &p : children) {
            QVERIFY(p->waitForFinished(60000));
            // A child that could not open its file exits with 1 and has printed the reason, which
            // becomes the failure text here.
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        UserStore store(file(dir));
        // One value per child, p0 to p5, shows that no child replaced a database another had just
        // created.
        for (int i = 0; i < count; ++i)
            QCOMPARE(store.readString("SAVE\\YUL\\Start", QString("p%1").arg(i)).value_or(""),
                     QString("started"));
    }

    void unusableFileIsNeverOverwritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("this is not a database at all\n").repeated(100);
        // Exactly the 100 bytes of an SQLite header: a valid 16-byte signature, then 84 bytes of
        // nonsense. The explicit length 16 keeps the signature's closing zero byte in the array.
        QTest::newRow("truncated header")
            << QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\x01');
    }
    void unusableFileIsNeverOverwritten()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("config"));
        QFile f(file(dir));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        {
            UserStore store(file(dir));
            QVERIFY(!store.isPersistent());
            QVERIFY(store.openError().contains(file(dir)));
            // The session still works on defaults and its writes go nowhere.
            store.writeString("SAVE\\YUL\\x", "value", "1");
            QCOMPARE(store.readString("SAVE\\YUL\\x", "value").value_or(""), QString("1"));
        }
        // The store has been destroyed by now, so the comparison also covers anything done to the
        // file on closing.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    void dumpRoundTrip()
    {
        QTemporaryDir dir;
        UserStore store;
        // Quotes, line breaks, tabs and backslashes would break a line-based, quoted format unless
        // the dump escapes them.
        store.writeString("SAVE\\YUL\\HistoryList", "Item 0", "select \"a\"\r\n\tfrom t \\ x");
        store.writeExpandString("SAVE\\YUL\\HistoryList", "Item 1", "%PATH%");
        store.writeInteger("SAVE\\YUL\\HistoryList", "Count", 1);
        store.writeBool("SAVE\\YUL\\HistoryList", "Visible", false);
        // A key without values must survive too, although no value line would mention it.
        store.createKey("SAVE\\YUL\\Empty");
        store.writeString("Other", "x", "not dumped");
        const QString dump = dir.filePath("yul.dump");
        store.dumpToFile("save\\yul", dump);

        UserStore restored;
        restored.loadDump(dump);
        QVERIFY(!restored.keyExists("Other"));
        QVERIFY(restored.keyExists("SAVE\\YUL\\Empty"));
        for (const QString &name : store.valueNames("SAVE\\YUL\\HistoryList")) {
            const auto a = store.value("SAVE\\YUL\\HistoryList", name);
            const auto b = restored.value("SAVE\\YUL\\HistoryList", name);
            QVERIFY2(b.has_value(), qPrintable(name));
            QCOMPARE(b->name, a->name);
            QCOMPARE(b->kind, a->kind);
            QCOMPARE(b->text, a->text);
        }
    }

    void malformedDumpChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no header") << QByteArray("[A]\n\"x\"=\"1\"\n") << "line 1";
        QTest::newRow("value before key")
            << QByteArray("DBEDITOR STORE DUMP 1\n\"x\"=\"1\"\n") << "line 2";
        // The fault comes after a valid value for the same key, so a loader that applied lines as
        // it read them would already have overwritten "original".
        QTest::newRow("bad kind") << QByteArray(
            "DBEDITOR STORE DUMP 1\n[A]\n\"x\"=\"1\"\n\"y\"=blob:00\n")
                                  << "line 4";
        QTest::newRow("open quote")
            << QByteArray("DBEDITOR STORE DUMP 1\n[A]\n\"x\"=\"1\n") << "line 3";
        QTest::newRow("bad dword")
            << QByteArray("DBEDITOR STORE DUMP 1\n[A]\n\"x\"=dword:ten\n") << "line 3";
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("deep key") << "DBEDITOR STORE DUMP 1\n[A]\n\"x\"=\"2\"\n["
                                         + QByteArray("k\\").repeated(40) + "k]\n\"y\"=\"1\"\n"
                                  << "line 4: a key deeper than 32 levels";
        QTest::newRow("long key") << "DBEDITOR STORE DUMP 1\n[" + QByteArray(5000, 'k') + "]\n"
                                  << "line 2: a key longer than 4096";
        // 15 bytes times 2,400,000 gives 36,000,000 bytes. The expected message concerns the size
        // and names no line.
        QTest::newRow("huge file")
            << "DBEDITOR STORE DUMP 1\n" + QByteArray("; comment line\n").repeated(2400000)
            << "too large for a settings dump";
    }
    void malformedDumpChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QFile f(dir.filePath("bad.dump"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        UserStore store;
        store.writeString("A", "x", "original");
        try {
            store.loadDump(f.fileName());
            QFAIL("a malformed dump was accepted");
        } catch (const StoreError &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QCOMPARE(e.className(), QString("ERegistryException"));
        }
        // The value shows that nothing was overwritten, the list of names that nothing was added,
        // such as "y" from the deep-key row.
        QCOMPARE(store.readString("A", "x").value_or(""), QString("original"));
        QCOMPARE(store.valueNames("A"), QStringList{"x"});
        QVERIFY_THROWS_EXCEPTION(StoreError, store.loadDump(dir.filePath("missing.dump")));
    }
};

int main(int argc, char **argv)
{
    // The child parts are chosen before QTest sees the arguments, since it would not know
    // --first-start. Their return values become the exit codes that the parent reads.
    const QString childStore = qEnvironmentVariable("DBE_STORE_CHILD");
    if (!childStore.isEmpty())
        return childWriter(childStore);
    if (argc == 4 && qstrcmp(argv[1], "--first-start") == 0)
        return childFirstStart(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_store.moc"
