/*
 * Checks ScriptFile, which reads and writes SQL scripts, and RecentFiles, which keeps the list of
 * files used last. Reading yields the text with plain \n line ends and a ScriptFormat holding
 * encoding, line end and a lossy flag; writing takes both back, so an unchanged script must give
 * the same bytes. Other tests cover error messages and a save that breaks off halfway. The
 * RecentFiles tests watch two things together: the caller's list of ten places and the list file
 * in the data folder. Each test works inside its own TestEnv.
 */
#include "TestEnv.h"
#include "sql/RecentFiles.h"
#include "sql/ScriptFile.h"
#include "support/Errors.h"

#include <QtTest>
#include <csignal>
#include <sys/resource.h>

// Makes the enum known to Qt's meta-type system, through which addColumn and QFETCH pass it. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ScriptFormat::Encoding)

namespace {
// Returns a marker text when the file cannot be opened, so a missing file is not taken for an
// empty one in a comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// QVERIFY and QCOMPARE leave the function they stand in with a plain return, so this helper has to
// return void.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Limits the size of files this process may write, as a full disk would.
struct FileSizeLimit
{
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is
        // ignored, the write fails with an error the code under test can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        // Copies the old limits and lowers the soft one alone. A lowered hard limit could not be
        // raised again without privileges, and the destructor could not restore it.
        rlimit limit = old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};
} // namespace

class TestScriptFile : public QObject
{
    Q_OBJECT
private slots:
    void readsAndWritesBack_data()
    {
        using E = ScriptFormat::Encoding;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<ScriptFormat::Encoding>("encoding");
        QTest::addColumn<QString>("lineEnd");
        // ä takes one byte in Latin-1 and two in UTF-8, and € takes three in UTF-8, so a wrong
        // encoding changes the text.
        const QString umlaut = QString::fromUtf8("select 'ä€' from t\nwhere 1 = 1");
        QTest::newRow("utf-8 with mark, CR LF")
            << QByteArray("\xEF\xBB\xBF") + umlaut.toUtf8().replace("\n", "\r\n") << umlaut
            << E::Utf8Bom << QString("\r\n");
        QTest::newRow("utf-8 without mark, LF") << umlaut.toUtf8() << umlaut << E::Utf8 << "\n";
        QByteArray le("\xFF\xFE");
        const QString crlf = QString(umlaut).replace("\n", "\r\n");
        // Writes each UTF-16 unit with its low byte first: € is U+20AC and becomes AC 20.
        for (QChar c : crlf)
            le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
        QTest::newRow("utf-16 little endian") << le << umlaut << E::Utf16LE << "\r\n";
        QByteArray be("\xFE\xFF");
        // The high byte goes first here, so € becomes 20 AC. This case keeps LF line ends, where
        // the one before has CR LF.
        for (QChar c : umlaut)
            be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
        QTest::newRow("utf-16 big endian") << be << umlaut << E::Utf16BE << "\n";
        // Bytes that are not UTF-8 are read in the locale's encoding (every byte kept when
        // the locale is UTF-8 too) and written back unchanged.
        QTest::newRow("not utf-8")
            << QByteArray("caf\xE9\r\nna\xEFve") << QString::fromLatin1("caf\xE9\nna\xEFve")
            << E::Latin1 << "\r\n";
        // A lone CR counts as a line end too: it is read as \n and written back as CR.
        QTest::newRow("old mac line ends") << QByteArray("a\rb\r") << "a\nb\n" << E::Utf8 << "\r";
        // Without any line end to learn from, the format answers CR LF.
        QTest::newRow("one line") << QByteArray("select 1") << "select 1" << E::Utf8 << "\r\n";
        QTest::newRow("empty") << QByteArray() << QString() << E::Utf8 << "\r\n";
        // The mark is not part of the text, but the format must remember it, or the file would
        // come back empty.
        QTest::newRow("only a utf-8 mark")
            << QByteArray("\xEF\xBB\xBF") << QString() << E::Utf8Bom << "\r\n";
        QTest::newRow("only a utf-16 mark")
            << QByteArray("\xFF\xFE") << QString() << E::Utf16LE << "\r\n";
    }

    // A file whose mark promises an encoding its bytes do not keep is known to lose bytes on
    // saving; the editor asks before it does (tested with the editor).
    void markWithInvalidBytesIsLossy()
    {
        // E9 starts a three-byte sequence in UTF-8, and the quote after it cannot continue one.
        // The byte is read as U+FFFD and cannot be written back.
        const ScriptText bad = ScriptFile::decode(QByteArray("\xEF\xBB\xBFselect '\xE9'"));
        QVERIFY(bad.format.lossy);
        QCOMPARE(bad.format.encoding, ScriptFormat::Encoding::Utf8Bom);
        QVERIFY(bad.text.contains(QChar(0xFFFD)));
        // Three bytes follow the mark, so half a UTF-16 unit is left over. The literal is split
        // because \xFE followed by "a" would be read as one longer hex escape, and the length is
        // given because of the zero byte.
        const ScriptText odd = ScriptFile::decode(QByteArray("\xFF\xFE"
                                                             "a\0b",
                                                             5));
        QVERIFY(odd.format.lossy);
        QVERIFY(!ScriptFile::decode(QByteArray("\xEF\xBB\xBFselect 1")).format.lossy);
        // Without a mark nothing promises UTF-8, so the same byte is read in another encoding and
        // nothing is lost.
        QVERIFY(!ScriptFile::decode(QByteArray("caf\xE9")).format.lossy);
    }

    void readsAndWritesBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(ScriptFormat::Encoding, encoding);
        QFETCH(QString, lineEnd);
        TestEnv env;
        const QString path = env.path("script.sql");
        writeAll(path, bytes);
        ScriptText read = ScriptFile::read(path);
        // Where the locale is not UTF-8, such bytes are read in the locale's encoding instead, and
        // the expected text and encoding do not apply.
        if (encoding == ScriptFormat::Encoding::Latin1
            && read.format.encoding == ScriptFormat::Encoding::Locale)
            QSKIP("the locale's encoding is not UTF-8 here");
        QCOMPARE(read.text, text);
        QCOMPARE(read.format.encoding, encoding);
        QCOMPARE(read.format.lineEnd, lineEnd);
        const QString copy = env.path("copy.sql");
        // Written to a second file, so the comparison below cannot pass on bytes left from the
        // first.
        ScriptFile::write(copy, read.text, read.format);
        QCOMPARE(readAll(copy), bytes);
    }

    void newScriptIsUtf8WithCrLf()
    {
        TestEnv env;
        ScriptFormat format = ScriptFile::newFileFormat();
        // The text mixes LF, CR LF and a lone CR. All three become CR LF, and the existing CR LF
        // is not doubled.
        ScriptFile::write(
            env.path("new.sql"), QString::fromUtf8("select 'ö'\nfrom t\r\nwhere x\r"), format);
        QCOMPARE(readAll(env.path("new.sql")),
                 QByteArray("select '\xC3\xB6'\r\nfrom t\r\nwhere x\r\n"));
    }

    void legacyEncodingThatCannotHoldTheTextBecomesUtf8()
    {
        ScriptFormat format{ScriptFormat::Encoding::Latin1, "\n"};
        QCOMPARE(ScriptFile::encode(QString::fromLatin1("caf\xE9"), format), QByteArray("caf\xE9"));
        QCOMPARE(format.encoding, ScriptFormat::Encoding::Latin1);
        // € is not in Latin-1, so the whole text, é included, is written as UTF-8. encode also
        // changes the format it was given, so the caller learns the new encoding.
        QCOMPARE(ScriptFile::encode(QString::fromUtf8("€ \xC3\xA9"), format),
                 QByteArray("\xE2\x82\xAC \xC3\xA9"));
        QCOMPARE(format.encoding, ScriptFormat::Encoding::Utf8);
    }

    void unreadableFilesGiveClearErrors_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("because");
        QTest::newRow("folder") << "folder"
                                << "It is a folder, not a file.";
        // The empty ending matches every message, so this case checks only the class name and the
        // path.
        QTest::newRow("missing") << "missing"
                                 << "";
        QTest::newRow("huge") << "huge"
                              << "The file is larger than 50 MB.";
    }

    void unreadableFilesGiveClearErrors()
    {
        QFETCH(QString, what);
        QFETCH(QString, because);
        TestEnv env;
        // The blank and the quotes in the name must appear unchanged in the message.
        const QString path = env.path(what + " 'x'.sql");
        if (what == "folder")
            QVERIFY(QDir().mkpath(path));
        if (what == "huge") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // One byte over the limit, the smallest size that must be refused.
            QVERIFY(f.resize(ScriptFile::kMaxSize + 1)); // sparse: takes no room
        }
        try {
            ScriptFile::read(path);
            // Reached only if read() did not throw.
            QFAIL("no error");
        } catch (const FileError &e) {
            QCOMPARE(e.className(), QString("EFOpenError"));
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            QVERIFY2(e.message().endsWith(because), qPrintable(e.message()));
        }
    }

    void interruptedSaveKeepsTheOldFile()
    {
        TestEnv env;
        const QString path = env.path("keep me.sql");
        writeAll(path, "select 'old'\r\n");
        // 200,000 characters, far more than the 8192 bytes allowed below, so the save is sure to
        // break off.
        const QString big = QString("select 1;\n").repeated(20000);
        ScriptFormat format = ScriptFile::newFileFormat();
        {
            // The limit holds for this block only and is lifted before the checks that follow.
            FileSizeLimit limit(8192);
            QVERIFY_THROWS_EXCEPTION(FileError, ScriptFile::write(path, big, format));
        }
        QCOMPARE(readAll(path), QByteArray("select 'old'\r\n"));
        // The old script must be the only file left, so a failed save may not leave a partial file
        // beside it.
        QCOMPARE(QDir(env.path("")).entryList(QDir::Files), QStringList{"keep me.sql"});
        // A save into a folder that does not exist fails before it touches anything.
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 ScriptFile::write(env.path("no/such/x.sql"), big, format));
    }

    void oddPathsWork()
    {
        TestEnv env;
        QVERIFY(QDir().mkpath(env.path("dir with blanks")));
        const QString path = env.path(QString::fromUtf8("dir with blanks/it's \"q\" Ärger ñ.sql"));
        ScriptFormat format = ScriptFile::newFileFormat();
        ScriptFile::write(path, "select 1", format);
        QCOMPARE(ScriptFile::read(path).text, QString("select 1"));
    }

    void recentPathMovesToTheTop()
    {
        TestEnv env;
        QStringList places(10);
        // RecentFiles works on the caller's list itself, so the test reads the result from places.
        RecentFiles recent(places, env.paths.dataDir);
        QStringList files;
        for (int i = 0; i < 10; ++i) {
            files << env.path(QString("f%1.sql").arg(i));
            writeAll(files.last(), "x");
            recent.add(files.last());
        }
        QCOMPARE(places.first(), files[9]);
        const QStringList before = places;
        // The files were added from f0 to f9, newest first, so places[2] is f7. Adding it again
        // moves it to the top and must not enter it twice.
        recent.add(places[2]);
        QCOMPARE(places.size(), 10);
        QCOMPARE(places[0], before[2]);
        QStringList others = before;
        others.removeAt(2);
        // The other nine keep their order.
        QCOMPARE(places.mid(1), others);
        QCOMPARE(QSet<QString>(places.begin(), places.end()).size(), 10);
    }

    void eleventhFileDropsTheOldestAndSurvivesARestart()
    {
        TestEnv env;
        QStringList files;
        {
            QStringList places(10);
            RecentFiles recent(places, env.paths.dataDir);
            // No list file exists yet, and loading must then give an empty list rather than an
            // error.
            QVERIFY(recent.load().isEmpty());
            for (int i = 0; i < 11; ++i) {
                files << env.path(QString::fromUtf8("dir 'ä'/f \"%1\".sql").arg(i));
                QDir().mkpath(QFileInfo(files.last()).path());
                writeAll(files.last(), "x");
                recent.add(files.last());
            }
            // There are ten places, so the eleventh file pushes out the first one.
            QVERIFY(!places.contains(files[0]));
        }
        QStringList expected;
        for (int i = 10; i >= 1; --i)
            expected << files[i];
        // The list file holds one path a line, newest first, in the local 8-bit encoding, with a
        // line feed after the last one too.
        QCOMPARE(QString::fromLocal8Bit(readAll(env.paths.dataDir + "lastfiles.lst")),
                 expected.join('\n') + '\n');
        QStringList places(10);
        // A second object with an empty list has only the file to go by, as after a restart.
        RecentFiles again(places, env.paths.dataDir);
        QCOMPARE(again.load(), expected);
        QCOMPARE(places, expected);
    }

    void goneFilesAreLeftOutWhenWritten()
    {
        TestEnv env;
        QStringList places(10);
        RecentFiles recent(places, env.paths.dataDir);
        writeAll(env.path("a.sql"), "x");
        writeAll(env.path("b.sql"), "x");
        recent.add(env.path("a.sql"));
        recent.add(env.path("b.sql"));
        QFile::remove(env.path("a.sql"));
        recent.add(env.path("b.sql"));
        // The deleted file stays in the list in memory and is dropped only from what is written to
        // disk.
        QCOMPARE(places.mid(0, 2), (QStringList{env.path("b.sql"), env.path("a.sql")}));
        QCOMPARE(readAll(recent.listFile()), (env.path("b.sql") + '\n').toLocal8Bit());
    }

    void loadKeepsPlacesBeyondTheLinesRead()
    {
        TestEnv env;
        QDir().mkpath(env.paths.dataDir);
        // The lines end in CR LF, and the CR must not become part of a path. The test creates
        // neither script, so load must not drop paths for being absent.
        writeAll(env.paths.dataDir + "lastfiles.lst", "/one.sql\r\n/two.sql\r\n");
        QStringList places{"a", "b", "c", "", "", "", "", "", "", ""};
        RecentFiles recent(places, env.paths.dataDir);
        QCOMPARE(recent.load(), (QStringList{"/one.sql", "/two.sql"}));
        // Two lines were read, so the first two places are replaced and "c" in the third stays.
        QCOMPARE(places.mid(0, 4), (QStringList{"/one.sql", "/two.sql", "c", ""}));
    }
};

QTEST_GUILESS_MAIN(TestScriptFile)
#include "tst_scriptfile.moc"
