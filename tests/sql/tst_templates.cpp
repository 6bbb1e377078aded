/*
 * Runs TemplateStore against real temporary folders and checks both its answers and the bytes it
 * leaves on disk. A list file holds one name:file line per template, and the templates are files
 * beside it; snapshots sit in a folder of their own. Each test writes its starting files with put,
 * works through the store, and reads back with get, which skips the store's own line end handling.
 */
#include "sql/Templates.h"
#include "support/Errors.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Opens without the Text flag, so "\r\n" reaches the disk unchanged on every platform. A failed
// QVERIFY returns from this helper only; the calling test is marked failed but runs on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Gives an empty array when the file cannot be opened, so callers compare with content that is not
// empty; a missing file then fails the comparison.
QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT
private slots:
    void listLinesGiveNameAndFile()
    {
        QTemporaryDir dir;
        // Another writer's spelling of the list's name is found as well.
        put(dir.filePath("modules.lst"), "orders:file3.sql\r\nwith:colon:x.sql\r\n\r\nbare\r\n");
        put(dir.filePath("file3.sql"), "select * from orders\r\n");
        TemplateStore store(dir.path());
        QCOMPARE(store.listFile(), dir.filePath("modules.lst"));
        // The blank line yields no entry, while "bare", which has no colon, still counts as a
        // name.
        QCOMPARE(store.names(), QStringList({"orders", "with", "bare"}));
        // Only the first colon splits a line: "with:colon:x.sql" is the name "with" and the file
        // "colon:x.sql".
        QCOMPARE(store.entries()[1].file, QString("colon:x.sql"));
        QVERIFY(store.fileExists("orders"));
        // The "\r\n" on disk comes back as a single "\n".
        QCOMPARE(store.content("orders"), QString("select * from orders\n"));
        // An entry without a file part is no error: it has no file and its content is empty.
        QVERIFY(!store.fileExists("bare"));
        QCOMPARE(store.content("bare"), QString());
    }

    void newTemplatesTakeTheFirstFreeFileName()
    {
        QTemporaryDir dir;
        TemplateStore store(dir.path());
        QVERIFY(!store.listExists());
        // The file is not made, so the next template gets the same name.
        QCOMPARE(store.add("first"), QString("file0.sql"));
        QCOMPARE(store.add("second"), QString("file0.sql"));
        // The first add creates the list, and each add appends one line ended by "\r\n".
        QCOMPARE(get(dir.filePath("Modules.lst")),
                 QByteArray("first:file0.sql\r\nsecond:file0.sql\r\n"));
        // With file0.sql and file2.sql on disk the lowest free number is 1. The search looks at
        // the files, not at the number of list lines.
        put(dir.filePath("file0.sql"), "x");
        put(dir.filePath("file2.sql"), "x");
        QCOMPARE(store.add("third"), QString("file1.sql"));
    }

    void removeTakesTheLastLineOfThatNameAndItsFile()
    {
        QTemporaryDir dir;
        put(dir.filePath("Modules.lst"), "a:file0.sql\r\nb:file1.sql\r\na:file2.sql\r\n");
        put(dir.filePath("file0.sql"), "0");
        put(dir.filePath("file2.sql"), "2");
        TemplateStore store(dir.path());
        // The list reads a, b, a. Removing "a" drops the third line and its file2.sql, so the
        // first "a" keeps its place and its file0.sql.
        QVERIFY(store.remove("a"));
        QCOMPARE(store.names(), QStringList({"a", "b"}));
        QVERIFY(QFile::exists(dir.filePath("file0.sql")));
        QVERIFY(!QFile::exists(dir.filePath("file2.sql")));
        // An unknown name is answered with false and leaves the list as it was.
        QVERIFY(!store.remove("zzz"));
        QCOMPARE(store.names(), QStringList({"a", "b"}));
    }

    void aFileOutsideTheDataFolderIsNeverTouched()
    {
        QTemporaryDir outer;
        QDir(outer.path()).mkdir("data");
        const QString data = outer.filePath("data");
        // This file lies one level above the data folder; the list names it once by a relative
        // path and once by an absolute one.
        put(outer.filePath("victim.sql"), "keep");
        put(data + "/Modules.lst",
            "evil:../victim.sql\r\nabs:" + outer.filePath("victim.sql").toUtf8() + "\r\n");
        TemplateStore store(data);
        // The file does exist on disk, but a path that leads out of the data folder is treated as
        // no file.
        QVERIFY(!store.fileExists("evil"));
        QCOMPARE(store.content("abs"), QString());
        // The list line still goes and the call returns true; only the deletion of the file is
        // left out.
        QVERIFY(store.remove("evil"));
        QVERIFY(store.remove("abs"));
        QCOMPARE(get(outer.filePath("victim.sql")), QByteArray("keep"));
        QVERIFY_THROWS_EXCEPTION(FileError, store.renameSnapshot("x.snp", "../y.snp"));
    }

    void renameAndClear()
    {
        QTemporaryDir dir;
        put(dir.filePath("Modules.lst"), "a:file0.sql\r\nb:file1.sql\r\na:file2.sql\r\n");
        put(dir.filePath("file0.sql"), "0");
        TemplateStore store(dir.path());
        // Unlike remove, rename changes each line of that name, here the first and the third, and
        // keeps their file parts.
        store.rename("a", "z");
        QCOMPARE(get(dir.filePath("Modules.lst")),
                 QByteArray("z:file0.sql\r\nb:file1.sql\r\nz:file2.sql\r\n"));
        // Clearing deletes the list file itself but not the templates it named. A missing list
        // then reads as an empty one.
        store.clear();
        QVERIFY(!store.listExists());
        QVERIFY(store.names().isEmpty());
        QVERIFY(QFile::exists(dir.filePath("file0.sql")));
    }

    // A name the list cannot keep is refused: written, it would split at its ":" into another
    // name and a file the template never had (which Delete would then remove).
    void namesTheListCannotKeepAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        // The part of the error message that tells the user what is wrong with the name.
        QTest::addColumn<QString>("says");
        QTest::newRow("colon") << "a:file0.sql"
                               << "\":\"";
        // Renaming "kept" to this would write "report::file1.sql", which reads back as the name
        // "report" with the file ":file1.sql".
        QTest::newRow("colon at the end") << "report:"
                                          << "\":\"";
        QTest::newRow("line break") << "two\nlines"
                                    << "a line break";
        QTest::newRow("carriage return") << "cr\rhere"
                                         << "a line break";
    }
    void namesTheListCannotKeepAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QByteArray list = "kept:file1.sql\r\n";
        put(dir.filePath("Modules.lst"), list);
        // No list line names this file. It is the one a badly split name could lead to, so it has
        // to survive the removal below.
        put(dir.filePath("file0.sql"), "other");
        put(dir.filePath("file1.sql"), "mine");
        TemplateStore store(dir.path());
        try {
            // QFAIL leaves the test, so the checks below are reached only when add has thrown.
            store.add(name);
            QFAIL("the name was taken");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(AppError, store.rename("kept", name));
        // The bytes are compared after both refusals, so neither add nor rename may have written
        // before checking the name.
        QCOMPARE(get(dir.filePath("Modules.lst")), list);
        QVERIFY(store.remove("kept"));
        QCOMPARE(get(dir.filePath("file0.sql")), QByteArray("other"));
        QVERIFY(!QFile::exists(dir.filePath("file1.sql")));
    }

    void findLooksInNamesAndLinesOfExistingFiles()
    {
        QTemporaryDir dir;
        // Positions count from 0: gone is 0, first is 1, second is 2. "Orders" stands only inside
        // file1.sql, so its position is 2.
        put(dir.filePath("Modules.lst"),
            "gone:file9.sql\r\nfirst:file0.sql\r\nsecond:file1.sql\r\n");
        put(dir.filePath("file0.sql"), "select 1\r\n");
        put(dir.filePath("file1.sql"), "delete from Orders\r\n");
        TemplateStore store(dir.path());
        // The missing file's line still counts for the position.
        QCOMPARE(store.find("Orders"), 2);
        QCOMPARE(store.find("orders"), -1); // letter case counts
        QCOMPARE(store.find("first"), 1);
        QCOMPARE(store.find("gone"), -1); // its file does not exist
    }

    void unreadableListIsAnError()
    {
        QTemporaryDir dir;
        // A folder of that name exists but cannot be read as a file. This must not pass for a
        // missing list, which would read as empty.
        QDir(dir.path()).mkdir("Modules.lst"); // a folder where the file should be
        TemplateStore store(dir.path());
        QVERIFY_THROWS_EXCEPTION(FileError, store.entries());
        // Adding fails as well, instead of starting a new list in place of one that could not be
        // read.
        QVERIFY_THROWS_EXCEPTION(FileError, store.add("x"));
    }

    void snapshotFileNames_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("dots") << "de_DE"
                              << "snapshot_17_12_26_14_05_09.snp";
        // A slash of the date format never makes a folder.
        QTest::newRow("slashes") << "en_US"
                                 << "snapshot_12_17_26_2_05_09 PM.snp";
    }
    void snapshotFileNames()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        // One moment serves both rows. The separators of date and time become "_", while the space
        // before "PM" stays; in en_US 14:05:09 turns into 2_05_09.
        const QDateTime at(QDate(2026, 12, 17), QTime(14, 5, 9));
        QCOMPARE(TemplateStore::snapshotFileName(at, QLocale(locale)), name);
    }

    void snapshotsAreWrittenListedRenamedAndRemoved()
    {
        QTemporaryDir dir;
        TemplateStore store(dir.path());
        // Without a snapshot folder the result is an empty list, not an error.
        QVERIFY(store.snapshots().isEmpty());
        const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5));
        // The folder is made at the first snapshot.
        const QString name = store.createSnapshot("select 1\nfrom t", at, QLocale("de_DE"));
        QCOMPARE(name, QString("snapshot_02_01_26_03_04_05.snp"));
        // The path ends in "/", so a file name can be appended directly.
        QCOMPARE(store.snapshotDir(), dir.filePath("snapshot") + "/");
        // Each "\n" is written as "\r\n", and no line end is added after the last line.
        QCOMPARE(get(dir.filePath("snapshot/" + name)), QByteArray("select 1\r\nfrom t"));
        // The same moment again replaces the file.
        store.createSnapshot("select 2", at, QLocale("de_DE"));
        QCOMPARE(store.snapshots(), QStringList({name}));
        QCOMPARE(store.snapshotContent(name), QString("select 2"));
        store.renameSnapshot(name, "mine.snp");
        QCOMPARE(store.snapshots(), QStringList({"mine.snp"}));
        store.removeSnapshot("mine.snp");
        QVERIFY(store.snapshots().isEmpty());
    }

    void snapshotFolderInAnyCase()
    {
        QTemporaryDir dir;
        // The folder must be found under this spelling too, which matters where file names are
        // case-sensitive.
        QDir(dir.path()).mkdir("SnapShot");
        put(dir.filePath("SnapShot/a.snp"), "a");
        // Only files ending in .snp are listed, so this one must not show up.
        put(dir.filePath("SnapShot/b.txt"), "b");
        TemplateStore store(dir.path());
        QCOMPARE(store.snapshots(), QStringList({"a.snp"}));
        QCOMPARE(store.snapshotContent("a.snp"), QString("a"));
    }

    void snapshotFolderThatCannotBeMade()
    {
        QTemporaryDir dir;
        // A plain file holds the folder's name, so the folder cannot be made. The store has to
        // report that and leave the file intact.
        put(dir.filePath("snapshot"), "a file in the way");
        TemplateStore store(dir.path());
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 store.createSnapshot("x", QDateTime::currentDateTime()));
        QCOMPARE(get(dir.filePath("snapshot")), QByteArray("a file in the way"));
    }
};

QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_templates.moc"
