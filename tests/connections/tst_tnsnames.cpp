/*
 * Checks how alias names are read from a tnsnames.ora file and how that file is found. The parser
 * takes a path when it is built and reads the file on each parse call: parse replaces the list,
 * parseadd appends to it and parsemix adds only names not yet there. The locate tests build a
 * small folder tree and hand in their own environment, so the Oracle setup of the machine has no
 * influence.
 */
#include "connections/TnsNames.h"
#include "support/Errors.h"
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Mixes the layouts the parser meets: blanks before and after the name, none before the equals
// sign, a definition on one line, a comment with an equals sign, a tab and Windows line ends.
// Blanks, equals signs and carriage returns are gone from the names, so "# note: a = b" becomes
// "#note:ab".
const QByteArray kNames = "# tnsnames.ora\n"
                          "XE =\n"
                          "  (DESCRIPTION =\n"
                          "    (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))\n"
                          "    (CONNECT_DATA = (SERVICE_NAME = XE))\n"
                          "  )\n"
                          "\n"
                          "ORCL.EXAMPLE.COM=\n"
                          "  (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db)(PORT=1521)))\n"
                          "INLINE = (DESCRIPTION=(ADDRESS=(HOST=x)))\n"
                          "# note: a = b\r\n"
                          "\tTABBED =\r\n"
                          "  prod   =   \n";

// Creates missing parent folders and writes the bytes unchanged, so the line ends stay as given.
// Returns an empty string when the file cannot be opened.
QString makeFile(const QTemporaryDir &dir, const QString &relative, const QByteArray &bytes)
{
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return path;
}
} // namespace

class TestTnsNames : public QObject
{
    Q_OBJECT
private slots:
    void parseFindsAliases()
    {
        QTemporaryDir dir;
        TORATNSPARSER parser(makeFile(dir, "tnsnames.ora", kNames));
        QVERIFY(!parser.TNSFILE.isEmpty());
        // The old entry must disappear, since parse fills the list afresh when it can read the
        // file.
        QStringList list{"stale"};
        parser.parse(list);
        // The one-line alias is missed, the comment with "=" is taken, tabs stay.
        QCOMPARE(list, QStringList({"XE", "ORCL.EXAMPLE.COM", "#note:ab", "\tTABBED", "prod"}));
    }

    void parseAdd()
    {
        QTemporaryDir dir;
        TORATNSPARSER parser(makeFile(dir, "t.ora", "A =\nB=\n"));
        QStringList list{"B", "C"};
        parser.parseadd(&list);
        // Appending does not look for duplicates: B from the file is added although the list
        // already starts with B.
        QCOMPARE(list, QStringList({"B", "C", "A", "B"}));
        // A null list is accepted and nothing happens.
        parser.parseadd(nullptr);
    }

    void parseMix_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("case-insensitive") << QStringList({"xe"}) << QStringList({"xe", "DEV"});
        // DEV and dev count as one name, and the spelling that comes first in the file is kept.
        QTest::newRow("empty list, duplicates in file collapse")
            << QStringList() << QStringList({"XE", "DEV"});
        QTest::newRow("all there") << QStringList({"Dev", "XE"}) << QStringList({"Dev", "XE"});
    }
    void parseMix()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        TORATNSPARSER parser(makeFile(dir, "t.ora", "XE =\nDEV =\ndev=\n"));
        QStringList list = before;
        parser.parsemix(&list);
        QCOMPARE(list, after);
        parser.parsemix(nullptr);
    }

    void missingFileDoesNothing()
    {
        QTemporaryDir dir;
        TORATNSPARSER parser(dir.filePath("none.ora"));
        // The constructor keeps the path only if the file exists, so an empty TNSFILE means there
        // is nothing to read.
        QCOMPARE(parser.TNSFILE, QString());
        QStringList list{"keep"};
        parser.parse(list);
        parser.parseadd(&list);
        parser.parsemix(&list);
        QCOMPARE(list, QStringList({"keep"}));

        // A file removed after it was found is no error either.
        const QString path = makeFile(dir, "gone.ora", "X=\n");
        TORATNSPARSER later(path);
        QFile::remove(path);
        later.parse(list);
        // The list keeps its entry, so parse does not clear it when there is no file to read.
        QCOMPARE(list, QStringList({"keep"}));
    }

    void unreadableFileIsFileError()
    {
        QTemporaryDir dir;
        const QString path = makeFile(dir, "locked.ora", "X=\n");
        QFile::setPermissions(path, QFileDevice::Permissions());
        // Taking the permissions away does not stop every account or platform from reading, so the
        // test first tries it and skips if the file still opens.
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
        TORATNSPARSER parser(path);
        QStringList list;
        QVERIFY_THROWS_EXCEPTION(FileError, parser.parse(list));
    }

    void locateOrder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("tnsAdmin");
        QTest::addColumn<bool>("oracleHome");
        QTest::addColumn<QString>("found");
        const QString admin = "admin/tnsnames.ora";
        const QString home = "home/network/admin/TNSNAMES.ORA";
        const QString etc = "root/etc/tnsnames.ora";
        const QString client19 = "root/usr/lib/oracle/19.3/client64/network/admin/tnsnames.ora";
        const QString client21 = "root/usr/lib/oracle/21/client64/network/admin/Tnsnames.Ora";
        const QString instant = "root/opt/oracle/instantclient_23_4/network/admin/tnsnames.ora";
        const QString product = "root/opt/oracle/product/19c/dbhome_1/network/admin/tnsnames.ora";
        // With all files in place, the first three rows drop one source after another and show
        // which comes next.
        const QStringList all{admin, home, etc, client19, client21, instant, product};
        QTest::newRow("TNS_ADMIN first") << all << true << true << admin;
        QTest::newRow("then ORACLE_HOME, upper-case name") << all << false << true << home;
        QTest::newRow("then /etc") << all << false << false << etc;
        // Both variables are set, but their folders hold no file, so the search goes on to the
        // client folders. There version 21 wins over 19.3, although 19.3 is listed first.
        QTest::newRow("newest client first")
            << QStringList({client19, client21, instant}) << true << true << client21;
        QTest::newRow("instant client")
            << QStringList({instant, product}) << false << false << instant;
        QTest::newRow("product home") << QStringList({product}) << false << false << product;
        QTest::newRow("none") << QStringList() << true << true << "";
    }
    void locateOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, tnsAdmin);
        QFETCH(bool, oracleHome);
        QFETCH(QString, found);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("root/etc"));
        for (const QString &f : files)
            QVERIFY(!makeFile(dir, f, "X=\n").isEmpty());
        // Starts empty, so a TNS_ADMIN or ORACLE_HOME set on the machine cannot leak into the
        // search.
        QProcessEnvironment env;
        if (tnsAdmin)
            env.insert("TNS_ADMIN", dir.filePath("admin"));
        if (oracleHome)
            env.insert("ORACLE_HOME", dir.filePath("home"));
        // The client folders are looked up below the temporary root, which stands in for the file
        // system root.
        const QString located
            = TORATNSPARSER::locate(env, TORATNSPARSER::clientFolders(dir.filePath("root")));
        QCOMPARE(located, found.isEmpty() ? QString() : dir.filePath(found));
        if (!found.isEmpty()) {
            // The located path must also work as the parser's input, including files whose names
            // are written TNSNAMES.ORA or Tnsnames.Ora.
            TORATNSPARSER parser(located);
            QStringList list;
            parser.parse(list);
            QCOMPARE(list, QStringList({"X"}));
        }
    }
};

QTEST_GUILESS_MAIN(TestTnsNames)
#include "tst_tnsnames.moc"
