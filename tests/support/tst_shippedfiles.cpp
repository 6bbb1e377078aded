/*
 * Checks how ShippedFiles finds the folder of shipped schema files and copies them into a user's
 * data directory. Tests that write files build their tree in their own QTemporaryDir; the source
 * tree is reached through the DBE_SOURCE_DIR environment variable. Folder paths are compared as
 * strings, so the closing slash is part of the result. The install tests compare the returned list
 * of copied names first, then the files on disk.
 */
#include "support/Errors.h"
#include "support/ShippedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

namespace {
// Creates the parent folders first, because opening a file does not create them. A failed check
// returns from this helper only: the test is marked as failed, but its next lines still run.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(text);
}

// The marker makes a missing file compare differently from an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

QString sourceDataDir()
{
    // cleanPath strips a trailing slash, so the slash is added afterwards; callers append file
    // names directly.
    return QDir::cleanPath(qEnvironmentVariable("DBE_SOURCE_DIR") + QStringLiteral("/data")) + '/';
}
} // namespace

class TestShippedFiles : public QObject
{
    Q_OBJECT

private slots:
    void locateBesideProgram_data();
    void locateBesideProgram();
    void locateFallsBackToSourceTree();
    void sourceTreeShipsTheSchemas();
    void installCopiesMissingOnly();
    void installMakesWritableCopies();
    void installReportsFailure();
    void installWithoutShippedFolder();
};

void TestShippedFiles::locateBesideProgram_data()
{
    QTest::addColumn<QString>("dataFolder"); // below the temporary root
    QTest::addColumn<QString>("appFolder");
    QTest::newRow("beside the program") << "app/data"
                                        << "app";
    // Here the data is not below the program folder: from "bin" the lookup has to reach
    // ../share/dbeditor/data.
    QTest::newRow("installed share folder") << "share/dbeditor/data"
                                            << "bin";
}

void TestShippedFiles::locateBesideProgram()
{
    QFETCH(QString, dataFolder);
    QFETCH(QString, appFolder);
    QTemporaryDir root;
    writeFile(root.filePath(dataFolder + "/Test.scm"), "[Schema]\n");
    // In the "bin" row writeFile has not created the program folder; in the other row it exists
    // already and mkpath simply succeeds.
    QDir().mkpath(root.filePath(appFolder));

    const QString found = ShippedFiles::locateDataFolder(root.filePath(appFolder));
    QCOMPARE(found, QDir(root.filePath(dataFolder)).absolutePath() + '/');
    QCOMPARE(ShippedFiles::schemaFileNames(found), QStringList{"Test.scm"});
}

void TestShippedFiles::locateFallsBackToSourceTree()
{
    QTemporaryDir root;
    // A "data" folder without schema files is not the shipped folder.
    writeFile(root.filePath("app/data/readme.txt"), "not a schema");
    QCOMPARE(ShippedFiles::locateDataFolder(root.filePath("app")), sourceDataDir());
    // An empty program folder name takes the same fallback.
    QCOMPARE(ShippedFiles::locateDataFolder(QString()), sourceDataDir());
}

void TestShippedFiles::sourceTreeShipsTheSchemas()
{
    // The comparison covers order as well as names, so a schema added to the data folder must be
    // added here at its sorted place.
    const QStringList expected{"Firebird.scm",
                               "MSACCESS2003.scm",
                               "MSSQL.scm",
                               "MySQL.scm",
                               "ORACUSTOM.scm",
                               "PostgreSQL.scm",
                               "SQLite.scm"};
    QCOMPARE(ShippedFiles::schemaFileNames(sourceDataDir()), expected);
    QVERIFY(QFileInfo::exists(sourceDataDir() + "sample.sql"));
}

void TestShippedFiles::installCopiesMissingOnly()
{
    QTemporaryDir root;
    const QString shipped = root.filePath("shipped/");
    const QString data = root.filePath("data/");
    writeFile(shipped + "A.scm", "[Schema]\nDelimiter=;\n");
    writeFile(shipped + "B.scm", "[Schema]\nDelimiter=go\n");
    writeFile(shipped + "sample.sql", "CREATE TABLE t (a);");
    writeFile(data + "B.scm", "[Schema]\nDescription=edited by the user\n");

    // A.scm is absent and gets copied, B.scm exists and is left alone, and sample.sql is passed
    // over because it is no schema file.
    QCOMPARE(ShippedFiles::installSchemaFiles(data, shipped), QStringList{"A.scm"});
    QCOMPARE(readFile(data + "A.scm"), QByteArray("[Schema]\nDelimiter=;\n"));
    QCOMPARE(readFile(data + "B.scm"), QByteArray("[Schema]\nDescription=edited by the user\n"));
    QVERIFY(!QFileInfo::exists(data + "sample.sql"));

    // The user edits the installed copy; the next start keeps it.
    writeFile(data + "A.scm", "[Schema]\nDelimiter=/\n");
    QCOMPARE(ShippedFiles::installSchemaFiles(data, shipped), QStringList());
    QCOMPARE(readFile(data + "A.scm"), QByteArray("[Schema]\nDelimiter=/\n"));

    // A deleted copy comes back.
    QVERIFY(QFile::remove(data + "B.scm"));
    QCOMPARE(ShippedFiles::installSchemaFiles(data, shipped), QStringList{"B.scm"});
    QCOMPARE(readFile(data + "B.scm"), QByteArray("[Schema]\nDelimiter=go\n"));
}

void TestShippedFiles::installMakesWritableCopies()
{
    QTemporaryDir root;
    const QString shipped = root.filePath("shipped/");
    writeFile(shipped + "A.scm", "[Schema]\n");
    // QFile::copy carries the permissions over, so a plain copy of a read-only file could not be
    // edited by the user.
    QVERIFY(QFile::setPermissions(shipped + "A.scm", QFileDevice::ReadOwner));
    QDir().mkpath(root.filePath("data"));

    QCOMPARE(ShippedFiles::installSchemaFiles(root.filePath("data"), shipped),
             QStringList{"A.scm"});
    QFile copy(root.filePath("data/A.scm"));
    QVERIFY(copy.permissions() & QFileDevice::WriteOwner);
    QVERIFY(copy.open(QIODevice::Append));
}

void TestShippedFiles::installReportsFailure()
{
    QTemporaryDir root;
    const QString shipped = root.filePath("shipped/");
    writeFile(shipped + "A.scm", "[Schema]\n");
    // The data directory is a file: nothing can be created in it.
    writeFile(root.filePath("data"), "a file");
    // The failure has to arrive as an exception, since an empty list already means that there was
    // nothing to copy.
    QVERIFY_THROWS_EXCEPTION(FileError,
                             ShippedFiles::installSchemaFiles(root.filePath("data"), shipped));
}

void TestShippedFiles::installWithoutShippedFolder()
{
    QTemporaryDir root;
    // An empty folder name and a folder that does not exist both count as nothing to install: no
    // names, no exception, no files.
    QCOMPARE(ShippedFiles::installSchemaFiles(root.path(), QString()), QStringList());
    QCOMPARE(ShippedFiles::installSchemaFiles(root.path(), root.filePath("none")), QStringList());
    QVERIFY(QDir(root.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestShippedFiles)
#include "tst_shippedfiles.moc"
