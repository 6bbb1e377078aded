/*
 * Checks how a schema file is turned into a TreeSchema and back, together with the category table
 * and the IniFile parser beneath it. Most tests write a small file into a temporary environment,
 * load it and compare the fields, or save a schema and inspect the text. Rows and queries are
 * arrays indexed by category, so index 1 means "Tables", 5 "Package bodys" and 8 "Views"
 * throughout. Loading is lenient about letter case, blanks and unknown content, while saving has
 * to keep foreign keys and give the same text each time.
 */
#include "TestEnv.h"
#include "tree/IniFile.h"
#include "tree/TreeSchema.h"
#include <QFile>
#include <QStringEncoder>
#include <QtTest>

namespace {
// Replaces the file's content, as WriteOnly truncates. A failed open marks the test as failed but
// returns just from this helper.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Gives an empty array when the file cannot be opened, which makes the callers' contains() checks
// fail.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
} // namespace

class TestTreeSchema : public QObject
{
    Q_OBJECT
private slots:
    // Pins index, caption, file prefix and settings key for a sample of categories. Saved files
    // and settings depend on these strings, so a changed one would lose existing data. "Package
    // bodys" and "User defined" are listed because their prefixes do not follow from the caption.
    void categoryTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("settingsKey");
        QTest::newRow("functions") << 0 << "Functions"
                                   << "Function"
                                   << "SQLfunctions";
        QTest::newRow("tables") << 1 << "Tables"
                                << "Table"
                                << "SQLtables";
        QTest::newRow("table spaces") << 2 << "Table spaces"
                                      << "Tablespace"
                                      << "SQLtablespaces";
        QTest::newRow("package bodys") << 5 << "Package bodys"
                                       << "packagebd"
                                       << "SQLpackagebodys";
        QTest::newRow("indexes") << 9 << "Indexes"
                                 << "index"
                                 << "SQLindexes";
        QTest::newRow("user defined") << 13 << "User defined"
                                      << "Source"
                                      << "SQLsource";
    }
    void categoryTable()
    {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(QString, prefix);
        QFETCH(QString, settingsKey);
        const SchemaCategory &c = SchemaCategories::all()[size_t(index)];
        QCOMPARE(c.caption, caption);
        QCOMPARE(c.keyPrefix, prefix);
        QCOMPARE(c.settingsKey, settingsKey);
        QCOMPARE(SchemaCategories::keyPrefixFor(caption), prefix);
        // The table holds mixed case, so finding the upper-case caption proves that the search
        // ignores case.
        QCOMPARE(SchemaCategories::indexOf(caption.toUpper()), index);
    }

    void unknownCaptionHasNoIndex() { QCOMPARE(SchemaCategories::indexOf("Widgets"), -1); }

    void onlyTableQueryLoadsDefaults()
    {
        TestEnv env;
        const QString path = env.path("t.scm");
        writeFile(path, "[Schema]\nTable_sql=select name from sqlite_master\n");
        const auto s = TreeSchema::load(path);
        QVERIFY(s);
        QCOMPARE(s->queries[1], QString("select name from sqlite_master"));
        // Every category but "Tables" must have an empty query, and no category may be open, since
        // the file sets no open key.
        for (int i = 0; i < SchemaCategories::Count; ++i) {
            if (i != 1)
                QVERIFY2(s->queries[size_t(i)].isEmpty(), qPrintable(QString::number(i)));
            QVERIFY(!s->rows[size_t(i)].open);
        }
        // The delimiter falls back to a semicolon when the key is absent; flags fall back to false
        // and the description to empty.
        QCOMPARE(s->delimiter, QString(";"));
        QVERIFY(!s->tableDirect && !s->procDirect && !s->sysTables);
        QVERIFY(s->description.isEmpty());
    }

    void missingFileLoadsNothing()
    {
        TestEnv env;
        // load returns an empty optional for a missing file, which callers must tell apart from an
        // empty schema.
        QVERIFY(!TreeSchema::load(env.path("none.scm")));
    }

    void keysInOtherLetterCaseAreFound()
    {
        TestEnv env;
        const QString path = env.path("c.scm");
        // Combines the lenient cases: a comment line, CRLF line ends, blanks around the equals
        // sign and quotes around a value. "TABLE_NAME = tbl " must come back as "tbl".
        writeFile(path,
                  "; a comment\r\n[SCHEMA]\r\nTABLE_NAME = tbl \r\ntable_OPEN=1\r\nDELIMITER=go\r\n"
                  "tabledirect=1\r\nDescription=\"quoted text\"\r\n");
        const auto s = TreeSchema::load(path);
        QVERIFY(s);
        QCOMPARE(s->rows[1].name, QString("tbl"));
        QVERIFY(s->rows[1].open);
        QCOMPARE(s->delimiter, QString("go"));
        QVERIFY(s->tableDirect);
        QCOMPARE(s->description, QString("quoted text"));
    }

    void malformedLinesAndUnknownKeysAreIgnored()
    {
        TestEnv env;
        const QString path = env.path("m.scm");
        // The broken lines stand before the real section on purpose: parsing has to recover and
        // still read View_sql. The Table_sql under [Other] must not reach the "Tables" query.
        writeFile(path,
                  "garbage line\n[Other]\nTable_sql=wrong section\n[Schema\nWidget_sql=x\n"
                  "[Schema]\n=novalue\nView_open=yes\nView_sql=select 1\n");
        const auto s = TreeSchema::load(path);
        QVERIFY(s);
        QVERIFY(s->queries[1].isEmpty());
        QCOMPARE(s->queries[8], QString("select 1"));
        QVERIFY(!s->rows[8].open); // "yes" is no integer
    }

    void byteOrderMarksAreRead()
    {
        TestEnv env;
        const QString path = env.path("u.scm");
        // WriteBom puts the byte order mark in front of the text, which is what tells the reader
        // to decode UTF-16.
        QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        writeFile(path, enc(QStringLiteral("[Schema]\nDescription=Größe\n")));
        QCOMPARE(TreeSchema::load(path)->description, QStringLiteral("Größe"));
        // These three bytes are the UTF-8 byte order mark. If they were kept as text, the first
        // line would not start with a bracket and the section would be missed.
        writeFile(path, "\xEF\xBB\xBF[Schema]\nDelimiter=/\n");
        QCOMPARE(TreeSchema::load(path)->delimiter, QString("/"));
    }

    void saveAndReloadKeepsEveryCategory()
    {
        TestEnv env;
        const QString path = env.path("all.scm");
        TreeSchema s;
        s.tableDirect = true;
        s.sysTables = true;
        s.delimiter = "go";
        s.description = "every category";
        for (int i = 0; i < SchemaCategories::Count; ++i) {
            // Values differ by index so that a mix-up between categories shows. Source is set for
            // odd indexes and open for multiples of 3: index 0 gives Function_open=1 and index 1
            // gives Table_open=0, as checked below.
            s.rows[size_t(i)] = SchemaRow{"own" + QString::number(i),
                                          "name" + QString::number(i),
                                          i % 2 ? "src" : "",
                                          i % 3 == 0};
            s.queries[size_t(i)] = "select " + QString::number(i);
        }
        s.save(path);
        const auto back = TreeSchema::load(path);
        QVERIFY(back);
        // Compares the whole structure, so a field that save or load forgets makes this fail if it
        // was set above.
        QCOMPARE(*back, s);
        const QByteArray text = readFile(path);
        QVERIFY(text.contains("Tablespace_sql=select 2"));
        QVERIFY(text.contains("packagebd_sql=select 5"));
        QVERIFY(text.contains("Source_sql=select 13"));
        QVERIFY(text.contains("Function_open=1"));
        QVERIFY(text.contains("Table_open=0"));
    }

    void multiLineQueryIsSavedOnOneLine()
    {
        TestEnv env;
        const QString path = env.path("ml.scm");
        TreeSchema s;
        // Mixes both kinds of line end. CRLF has to give one blank and not two, as the expected
        // text shows.
        s.queries[1] = "select name\r\nfrom t\nwhere 1=1";
        s.save(path);
        QVERIFY(readFile(path).contains("Table_sql=select name from t where 1=1\n"));
        QCOMPARE(TreeSchema::load(path)->queries[1], QString("select name from t where 1=1"));
    }

    void savingKeepsOtherKeysAndIsStable()
    {
        TestEnv env;
        const QString path = env.path("keep.scm");
        // Author and [Extra] mean nothing to TreeSchema. Saving must merge into the existing file
        // and replace known keys only, or such entries would be lost.
        writeFile(path, "[Schema]\nAuthor=someone\nTable_sql=old\n[Extra]\nx=1\n");
        TreeSchema s;
        s.queries[1] = "select 1";
        s.save(path);
        const QByteArray first = readFile(path);
        QVERIFY(first.contains("Author=someone"));
        QVERIFY(first.contains("[Extra]\nx=1"));
        QVERIFY(first.contains("Table_sql=select 1"));
        QVERIFY(!first.contains("old"));
        // The second save runs over its own output, so keys must be replaced in place and not
        // appended again.
        s.save(path);
        QCOMPARE(readFile(path), first);
    }

    void saveIntoMissingFolderFails()
    {
        TestEnv env;
        TreeSchema s;
        // save does not create missing folders; it reports the failure by throwing.
        QVERIFY_THROWS_EXCEPTION(FileError, s.save(env.path("no/such/dir/x.scm")));
    }

    void storeSettingsWritesQueriesAndFlags()
    {
        TestEnv env;
        TreeSchema s;
        s.procDirect = true;
        s.delimiter = "/";
        s.description = "d";
        s.queries[5] = "select body";
        s.storeSettings(*env.cfg);
        QCOMPARE(env.cfg->GetString("SQLpackagebodys", "x"), QString("select body"));
        // The default "x" would come back if the key were absent, so an empty result proves that
        // the empty query was stored.
        QCOMPARE(env.cfg->GetString("SQLtables", "x"), QString());
        QVERIFY(env.cfg->GetBool("ProcDirect", false));
        // The default is the opposite of the expected value, so a flag that was never written
        // would be noticed.
        QVERIFY(!env.cfg->GetBool("TableDirect", true));
        QCOMPARE(env.cfg->GetString("Delimiter", ""), QString("/"));
        QCOMPARE(env.cfg->GetString("Description", ""), QString("d"));
        QCOMPARE(TreeSchema::storedQueries(*env.cfg)[5], QString("select body"));
    }

    // The test reads with a default of true, so just the value 0 gives false. Other integers count
    // as true, hexadecimal included, and text that is no integer leaves the default.
    void iniBooleans_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("one") << "1" << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("other number") << "-5" << true;
        QTest::newRow("hex") << "0x10" << true;
        QTest::newRow("text keeps default") << "true" << true;
        QTest::newRow("empty keeps default") << "" << true;
    }
    void iniBooleans()
    {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        IniFile ini;
        ini.setText("[s]\nk=" + value);
        // Section and key are asked for in upper case although the text has them in lower case.
        QCOMPARE(ini.readBool("S", "K", true), expected);
    }

    // Values with outer blanks or outer quotes come back exactly after a save and a load.
    void quoteEdgedValuesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        // Loading strips one pair of outer quotes and trims outer blanks, so a bare "x" in quotes
        // would come back as x. Saving has to protect such values.
        QTest::newRow("double quoted") << "\"x\"";
        QTest::newRow("single quoted") << "'select 1'";
        QTest::newRow("two quotes") << "\"\"";
        QTest::newRow("outer blanks") << "  a b  ";
        QTest::newRow("one blank") << " ";
        QTest::newRow("quote at one end") << "\"abc";
        QTest::newRow("quoted with blanks inside") << "\" a \"";
        QTest::newRow("plain") << "select owner, name from t";
        QTest::newRow("empty") << "";
    }
    void quoteEdgedValuesRoundTrip()
    {
        QFETCH(QString, value);
        TestEnv env;
        const QString path = env.path("q.scm");
        TreeSchema s;
        // The same value takes three paths, as delimiter, description and query, because each must
        // be protected.
        s.delimiter = value;
        s.description = value;
        s.queries[1] = value;
        s.save(path);
        const auto back = TreeSchema::load(path);
        QVERIFY(back);
        QCOMPARE(back->delimiter, value);
        QCOMPARE(back->description, value);
        QCOMPARE(back->queries[1], value);
        IniFile ini;
        ini.writeString("S", "K", value);
        // Parsing its own text again makes the read use the written form and not the value still
        // held in memory.
        ini.setText(ini.text());
        QCOMPARE(ini.readString("S", "K", "default"), value);
    }

    // A large file of many sections and keys is read in one pass: every look-up finds the
    // first section of its name and the first key within it.
    void largeFileLooksUpByIndex()
    {
        TestEnv env;
        // The key sql appears twice here and the section again at the end in lower case, so there
        // are three candidates and "first" must win.
        QByteArray text = "[Table]\nsql=first\nsql=second\nopen=1\n";
        for (int i = 0; i < 120000; ++i)
            text += "[S" + QByteArray::number(i) + "]\nkey=value " + QByteArray::number(i)
                    + "\nother=" + QByteArray(40, 'x') + "\n";
        text += "[table]\nsql=later\n[S7]\nkey=again\n";
        const QString path = env.path("big.scm");
        writeFile(path, text);
        // The loop yields about 8.66 million bytes, just above the 8,388,608 checked here. Shorter
        // filler text or fewer sections would fall below it.
        QVERIFY(text.size() > 8 * 1024 * 1024);
        IniFile ini;
        QVERIFY(ini.load(path));
        QCOMPARE(ini.readString("TABLE", "SQL", "none"), QString("first"));
        QCOMPARE(ini.readString("S7", "key", "none"), QString("value 7"));
        QCOMPARE(ini.readString("S119999", "KEY", "none"), QString("value 119999"));
        // Sections run from 0 to 119999, so this one is absent and the default is returned.
        QCOMPARE(ini.readString("S120000", "key", "none"), QString("none"));
        QVERIFY(ini.readBool("Table", "open", false));
        // Adding a line in the middle must not upset later look-ups: the new key is found, and S6,
        // which comes after it, still gives its own value.
        ini.writeString("S5", "new", "added");
        QCOMPARE(ini.readString("S5", "new", "none"), QString("added"));
        QCOMPARE(ini.readString("S6", "key", "none"), QString("value 6"));
        // There is no [Schema] section, yet the load succeeds, since a readable file is enough.
        QVERIFY(TreeSchema::load(path));
    }
};

QTEST_GUILESS_MAIN(TestTreeSchema)
#include "tst_treeschema.moc"
