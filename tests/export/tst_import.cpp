// Reading delimited text and importing it (and workbooks) into tables: the reader against
// Python's csv module and the edge cases of its rules, the link files, the value rule, the
// INSERT script and the direct import on SQLite and the PostgreSQL test server, whose rows are
// compared with what the script puts in.
#include "../connections/tst_dataaccess_backends.h"
#include "ImportScripts.h"
#include "PythonReader.h"
#include "export/CsvFile.h"
#include "export/ExportFormats.h"
#include "export/ImportCore.h"
#include "sql/ResultLoader.h"
#include "sql/ResultStore.h"
#include "sql/SqlRunner.h"
#include "sql/SqlScanner.h"
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QSqlDriver>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using Backends::Kind;
using Import::Link;
using Import::Options;
using Import::Value;

namespace {

// Tells a short or failed write from a full one by comparing the byte count, so that a test does
// not go on with half a file. The QFile is closed when the function returns, which flushes the
// bytes before the code under test opens the same path.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs a DelimitedReader over bytes in memory until next() reports the end. If lines is given, it
// gets one entry per record, the file line on which that record starts; entries are appended, so
// the caller passes an empty list.
QList<QStringList> readAllRecords(const QByteArray &bytes,
                                  const QString &separator,
                                  bool quoting = true,
                                  QList<qint64> *lines = nullptr)
{
    // QBuffer works on a byte array it does not own and wants it non-const, hence the local copy,
    // which has to live as long as the reader.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    DelimitedReader reader(buffer, separator, quoting);
    QList<QStringList> records;
    QStringList values;
    while (reader.next(values)) {
        records << values;
        if (lines)
            *lines << reader.recordLine();
    }
    return records;
}

// The rows of `sql` as texts, NULL as "<null>".
QList<QStringList> rowsOf(DbConnection &connection, const QString &sql)
{
    // The "<null>" marker keeps a NULL apart from an empty string, which would otherwise both
    // compare as "". A table that really held the text "<null>" could not be told from NULL, so
    // the test data avoids it.
    const ResultStore store = LoadResult(connection, sql);
    QList<QStringList> rows;
    for (int r = 0; r < store.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < store.columnCount(); ++c)
            row << (store.isNull(r, c) ? QString("<null>") : store.text(r, c));
        rows << row;
    }
    return rows;
}

// The target column name doubles as the source name, and the number is the zero-based position in
// the text file, held as text: makeLink("name", 1) takes the second value of a record.
Link makeLink(const QString &target, int number, bool checked = true)
{
    return Link{target, target, QString::number(number), checked};
}

// Imports the file at `path`, after its header line, into the table t: column i to columns[i].
Import::Options intoTableT(const QString &path, const QStringList &columns)
{
    // Only file, first data line, table and links are set. Encoding, clearBefore and skipBadRows
    // keep their defaults, and the tests that need others change them on the returned copy.
    Import::Options o;
    o.file = path;
    o.firstData = 1;
    o.table = "t";
    for (int i = 0; i < columns.size(); ++i)
        o.links << makeLink(columns[i], i);
    return o;
}

} // namespace

// Qt Test calls the private slots one after the other; a slot whose name ends in _data fills the
// table from which the slot of the same name runs once per row. The class has no fields, and tests
// that need files or tables make their own, so no test relies on what an earlier one left behind.
class TestImport : public QObject
{
    Q_OBJECT

private slots:
    // The reader's rule for unquoted values, and what quoting adds.
    void readerSplits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QList<QStringList>>("records");
        using L = QList<QStringList>;
        // Two separators in a row enclose an empty value instead of being merged, so values keep
        // their column positions.
        QTest::newRow("empty values kept") << QByteArray("a,b,,d") << "," << L{{"a", "b", "", "d"}};
        // The separator before the line end still opens a third, empty value, while the line end
        // itself adds no empty record after it.
        QTest::newRow("trailing separator") << QByteArray("a,b,\n") << "," << L{{"a", "b", ""}};
        QTest::newRow("other separator") << QByteArray("a,b;c") << ";" << L{{"a,b", "c"}};
        // A quote opens a quoted value only as the very first character. Here a blank or a letter
        // comes before it, so the quotes stay in the value, and blanks are not trimmed.
        QTest::newRow("blanks and inner quotes kept")
            << QByteArray(" a , b\"c\" ") << "," << L{{" a ", " b\"c\" "}};
        // An empty line is not skipped: it counts as a record holding one empty string, which
        // keeps record numbers in step with the lines of a simple file.
        QTest::newRow("empty line is one empty value")
            << QByteArray("a\n\nb") << "," << L{{"a"}, {""}, {"b"}};
        QTest::newRow("CR LF, LF and CR end lines")
            << QByteArray("a\r\nb\nc\rd") << "," << L{{"a"}, {"b"}, {"c"}, {"d"}};
        // Inside quotes neither the separator nor CR LF ends anything, and the line break is kept
        // as the two characters it was, not turned into a single LF. The next record starts only
        // after the z.
        QTest::newRow("quoted separator and line break")
            << QByteArray("1,\"x, y\",\"two\r\nlines\",z\n2") << ","
            << L{{"1", "x, y", "two\r\nlines", "z"}, {"2"}};
        // Within quotes two quotes stand for one, while the pair that makes up the whole second
        // value is an empty quoted value.
        QTest::newRow("doubled quote")
            << QByteArray("\"say \"\"hi\"\"\",\"\"") << "," << L{{"say \"hi\"", ""}};
        // After the closing quote the value goes on as plain text up to the next separator, so
        // "ab" followed by cd is joined to abcd and nothing is dropped.
        QTest::newRow("text after the closing quote kept")
            << QByteArray("\"ab\"cd,e") << "," << L{{"abcd", "e"}};
        // The separator is matched as a whole text. The single colon in b:c is only half of it and
        // stays in the value, and the :: inside the quotes does not split either.
        QTest::newRow("whole separator text")
            << QByteArray("a::b:c::\"d::e\"") << "::" << L{{"a", "b:c", "d::e"}};
        QTest::newRow("tab separated") << QByteArray("a\tb\t\tc") << "\t" << L{{"a", "b", "", "c"}};
    }
    void readerSplits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, separator);
        QFETCH(QList<QStringList>, records);
        QCOMPARE(readAllRecords(bytes, separator), records);
    }

    void readerWithoutQuotingKeepsQuotes()
    {
        // With quoting off the tab between the quotes splits like the others: the two values the
        // quoting rule would give become three, with the quote characters left in the first two.
        QCOMPARE(readAllRecords("\"a\tb\"\tc", "\t", false),
                 (QList<QStringList>{{"\"a", "b\"", "c"}}));
    }

    // Line numbers count the lines of the file, also inside quoted values; a quote left open
    // takes the rest of the file and says so.
    void readerLinesAndOpenQuote()
    {
        QList<qint64> lines;
        const auto records
            = readAllRecords("a,\"1\n2\n3\"\nb\r\nc,\"open\nrest", ",", true, &lines);
        QCOMPARE(records.size(), 3);
        QCOMPARE(lines, (QList<qint64>{1, 4, 5}));
        QCOMPARE(records.last(), (QStringList{"c", "open\nrest"}));

        // A quote left open is no error at this level: next() still hands out the record, and
        // unclosedQuote() is the only sign that it ran to the end of the data. A caller has to ask
        // for it after the record.
        QByteArray bytes("x,\"never closed");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        DelimitedReader reader(buffer, ",");
        QStringList values;
        QVERIFY(reader.next(values));
        QVERIFY(reader.unclosedQuote());
        QVERIFY(!reader.next(values));
    }

    // Encodings: byte-order marks, UTF-8 without one, the fallback for other bytes; no text.
    void readerEncodings()
    {
        const QString text = QString::fromUtf8("név,Grüße\r\n東京,\"a,b\"\r\n");
        const QList<QStringList> want{{"név", "Grüße"}, {"東京", "a,b"}};
        // These encoders write no byte-order mark by default, so the marks are put in front by
        // hand below.
        QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
        QCOMPARE(readAllRecords(text.toUtf8(), ","), want);
        // The mark must not turn up in the result: if it were left in, the first value would begin
        // with an invisible character and a column name in the header line would no longer match.
        QCOMPARE(readAllRecords("\xEF\xBB\xBF" + text.toUtf8(), ","), want);
        QCOMPARE(readAllRecords(QByteArray("\xFF\xFE") + QByteArray(le.encode(text)), ","), want);
        QCOMPARE(readAllRecords(QByteArray("\xFE\xFF") + QByteArray(be.encode(text)), ","), want);
        // Bytes that are no UTF-8 are read one character a byte (this locale is UTF-8 or C).
        QCOMPARE(readAllRecords("caf\xE9,x", ","), (QList<QStringList>{{"caf\u00e9", "x"}}));

        // The length is given explicitly because the data holds a NUL byte; built from the plain
        // literal, the array would stop there and the reader would see only harmless control
        // characters.
        QByteArray binary("PK\x03\x04\x00\x00binary", 12);
        QBuffer buffer(&binary);
        buffer.open(QIODevice::ReadOnly);
        DelimitedReader reader(buffer, ",");
        QStringList values;
        // Building the reader does not throw; the refusal comes with the first next(), so callers
        // have to guard the reading loop and not just the construction.
        QVERIFY_THROWS_EXCEPTION(FileError, reader.next(values));
    }

    // Values and separators cut by the reader's buffer boundaries read as a whole.
    void readerAcrossBuffers()
    {
        // The records grow from one to five digits of i and hold a two-character separator,
        // doubled quotes and two-byte letters, so that block ends can fall inside any of these.
        QByteArray bytes;
        QList<QStringList> want;
        for (int i = 0; i < 20000; ++i) {
            // The value as it should be read. In the file its two inner quotes are written as
            // four, so for 7 the text "q7 """" ::" between its outer quotes has to come back as q7
            // "" :: with the separator still in it.
            const QString quoted = QString("q%1 \"\" ::").arg(i);
            bytes += QString("%1::\"q%1 \"\"\"\" ::\"::Grüße %1\n").arg(i).toUtf8();
            want << QStringList{QString::number(i), quoted, QString("Grüße %1").arg(i)};
        }
        // Guards the test itself: the input must be larger than 196608 bytes, three blocks of 64
        // KiB, since a shorter one might be read without crossing a boundary.
        QCOMPARE(bytes.size() > 3 * 65536, true);
        QCOMPARE(readAllRecords(bytes, "::"), want);
    }

    // The reader sees what Python's csv module sees in a file Python wrote.
    void readerAgreesWithPython()
    {
        // Python first writes the file and then reads it back, in that order, since the second
        // step needs the file. The reader under test gets the same bytes, and both results are
        // compared record by record, so a difference shows the first record that deviates.
        QTemporaryDir dir;
        const QString path = dir.filePath("py.csv");
        READ_WITH_PYTHON(written, csvWriter, {path});
        READ_WITH_PYTHON(read, csvReader, {path, ","});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QStringList> ours = readAllRecords(f.readAll(), ",");
        // The sizes are compared before the loop because it runs over our records only; a record
        // that Python sees and our reader misses would otherwise go unnoticed.
        QCOMPARE(read.array().size(), ours.size());
        for (int r = 0; r < ours.size(); ++r) {
            QStringList theirs;
            for (const QJsonValue &v : read.array().at(r).toArray())
                theirs << v.toString();
            QCOMPARE(ours[r], theirs);
        }
        // One value is checked against a fixed text as well, so that the test does not rest on
        // agreement alone.
        QCOMPARE(ours[2][1], QString("comma, inside"));
    }

    // A missing file does not throw here, unlike in readLinks: the object is simply empty, with
    // counts of 0 and empty values for whatever is asked.
    void csvFileOperations()
    {
        QTemporaryDir dir;
        CSVFile none(dir.filePath("missing.csv"));
        QCOMPARE(none.Count(), 0);
        QCOMPARE(none.RowsCount(), 0);
        QCOMPARE(none.GetValue(0, 0), QString());

        const QString path = dir.filePath("f.csv");
        // Four lines of different shape: three values, two values of which one holds a quoted
        // comma, an empty line, and one that splits differently under comma and semicolon.
        QVERIFY(writeBytes(path, "A,B,C\n1,\"x,y\"\n\na;b,c"));
        CSVFile file(path);
        QCOMPARE(file.Count(), 4);
        QCOMPARE(file.RowsCount(), 2);
        QCOMPARE(file.RowsCount(1), 1);
        QCOMPARE(file.RowsCount(9), 0);
        QCOMPARE(file.GetValue(1, 1), QString("x,y"));
        // A column past the end of a line gives an empty text, just as the empty line does for its
        // first column, so callers need no range check before asking.
        QCOMPARE(file.GetValue(1, 3), QString());
        QCOMPARE(file.GetValue(2, 0), QString());
        QCOMPARE(file.Find("C"), 2);
        QCOMPARE(file.Find("B"), 1);
        // The search is case-sensitive, and a name that is not found gives 0, which is also the
        // index of A. A result of 0 alone therefore does not prove that the column exists.
        QCOMPARE(file.Find("c"), 0);
        // The separator can be changed after loading and takes effect on the lines already held:
        // a;b,c now splits into a and b,c, without reading the file again.
        file.setseparator(";");
        QCOMPARE(file.getsaparator(), QString(";"));
        QCOMPARE(file.GetValue(3, 0), QString("a"));
        QCOMPARE(file.GetValue(3, 1), QString("b,c"));
        file.Destoy();
        QCOMPARE(file.Count(), 0);
    }

    void linkFilesRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cells.dat");
        // The third link is the awkward one: no source, a number that is not numeric and not
        // checked. It must pass through unchanged, as the file stores texts and does not judge
        // them.
        const QList<Link> links{
            {"ID", "id", "0", true}, {"NAME", "Name, full", "1", true}, {"NOTE", "", "x", false}};
        Import::writeLinks(path, links);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The stored form is target, source and number with tabs between them and CR LF after each
        // link. The checked state has no place in it, and a comma in a source name needs no
        // quoting.
        QCOMPARE(f.readAll(), QByteArray("ID\tid\t0\r\nNAME\tName, full\t1\r\nNOTE\t\tx\r\n"));
        const QList<Link> back = Import::readLinks(path);
        QCOMPARE(back.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(back[i].target, links[i].target);
            QCOMPARE(back[i].source, links[i].source);
            QCOMPARE(back[i].number, links[i].number);
            // Since the file does not hold the checked state, links come back unchecked even where
            // they were checked when written; a caller that wants to import with them has to check
            // them first.
            QVERIFY(!back[i].checked);
        }
        QVERIFY_THROWS_EXCEPTION(FileError, Import::readLinks(dir.filePath("none.dat")));
    }

    // Each row names one text and both forms it takes: the literal for a script and the QVariant
    // bound in a direct import. The two have to mean the same to the database, or the two ways of
    // importing would fill a table differently.
    void valueRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QVariant>("bound");
        // An empty text is NULL in both forms. The bound variant is a null of type QString, not an
        // invalid QVariant, so it still has a type when it is bound.
        QTest::newRow("empty") << ""
                               << "null" << QVariant(QMetaType::fromType<QString>());
        QTest::newRow("integer") << "42"
                                 << "42" << QVariant(qint64(42));
        // A single comma between digits is taken as a decimal comma even though the locale passed
        // in is the C locale, and the literal is written with a point.
        QTest::newRow("comma decimal") << "3,5"
                                       << "3.5" << QVariant(3.5);
        // The value has 20 digits, more than a double can hold exactly. It is therefore bound as
        // text, which leaves the conversion to the database, while the literal keeps the digits as
        // they are.
        QTest::newRow("long decimal")
            << "98765432109876.543211"
            << "98765432109876.543211" << QVariant(QString("98765432109876.543211"));
        // An exponent counts as a number for the literal, which has no quotes, but it is bound as
        // the original text and not as the double 1000.
        QTest::newRow("exponent") << "1e3"
                                  << "1e3" << QVariant(QString("1e3"));
        QTest::newRow("iso date") << "2024-02-29"
                                  << "'2024-02-29'" << QVariant("2024-02-29");
        // A stamp is brought to one form: the T becomes a blank and missing seconds are added as
        // 00, so 10:20 turns into 10:20:00.
        QTest::newRow("iso stamp") << "2024-01-01T10:20"
                                   << "'2024-01-01 10:20:00'" << QVariant("2024-01-01 10:20:00");
        // It has the shape of a date but February 2024 ends on the 29th, so it stays plain text.
        // The quoted form looks the same here; the difference shows where dates get a typed
        // literal, in dateLiterals.
        QTest::newRow("no such date") << "2024-02-30"
                                      << "'2024-02-30'" << QVariant("2024-02-30");
        QTest::newRow("quotes doubled") << "it's"
                                        << "'it''s'" << QVariant("it's");
        // Blanks are not trimmed before the value is judged, so a number with a blank before it is
        // a text and keeps the blank.
        QTest::newRow("blanks make text") << " 12"
                                          << "' 12'" << QVariant(" 12");
        // One comma could be a decimal comma, two cannot; the value is not guessed to be a million
        // but kept as it stands.
        QTest::newRow("thousands are text") << "1,000,000"
                                            << "'1,000,000'" << QVariant("1,000,000");
    }
    void valueRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QFETCH(QVariant, bound);
        const Value v = Import::readValue(text, QLocale::c());
        QCOMPARE(Import::literal(v, {}), literal);
        const QVariant got = Import::boundValue(v);
        // Null state and type are compared apart from the value because QVariant's own comparison
        // is too lenient: a null QString equals an empty one, and numbers of different types
        // compare equal after conversion.
        QCOMPARE(got.isNull(), bound.isNull());
        QCOMPARE(got.typeId(), bound.typeId());
        QCOMPARE(got, bound);
        // MySQL reads backslashes in literals as escapes.
        Export::SqlLiteralStyle mysql;
        // The text is a, backslash, quote, b. Both the backslash and the quote are doubled. With
        // only the quote doubled, MySQL would take the backslash and the first quote as an escaped
        // quote and the second quote as the end of the literal.
        mysql.backslashEscapes = true;
        QCOMPARE(Import::literal(Import::readValue("a\\'b", QLocale::c()), mysql),
                 QString("'a\\\\''b'"));
    }

    // Dates and times: the database's own DATE and TIMESTAMP literals where it reads them,
    // ISO texts elsewhere; other values are not touched.
    void dateLiterals_data()
    {
        // The driver name settles the style except for ODBC, where one driver serves many
        // databases and the name of the database system decides. An ODBC source that gives no name
        // gets plain ISO texts.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("dbms");
        QTest::addColumn<bool>("typed");
        QTest::newRow("SQLite") << "QSQLITE"
                                << "" << false;
        QTest::newRow("PostgreSQL") << "QPSQL"
                                    << "" << true;
        QTest::newRow("MySQL") << "QMYSQL"
                               << "" << true;
        QTest::newRow("MariaDB") << "QMARIADB"
                                 << "" << true;
        QTest::newRow("Oracle") << "QOCI"
                                << "" << true;
        QTest::newRow("Firebird") << "QIBASE"
                                  << "" << true;
        QTest::newRow("ODBC, SQL Server") << "QODBC"
                                          << "Microsoft SQL Server" << false;
        QTest::newRow("ODBC, Oracle") << "QODBC"
                                      << "Oracle" << true;
        QTest::newRow("ODBC, PostgreSQL") << "QODBC"
                                          << "PostgreSQL" << true;
        QTest::newRow("ODBC, Firebird") << "QODBC"
                                        << "Firebird" << true;
        QTest::newRow("ODBC, unknown") << "QODBC"
                                       << "" << false;
    }
    void dateLiterals()
    {
        QFETCH(QString, driver);
        QFETCH(QString, dbms);
        QFETCH(bool, typed);
        const Export::SqlLiteralStyle style = Export::SqlLiteralStyle::forDriver(driver, dbms);
        const auto literal = [&style](const QString &text) {
            return Import::literal(Import::readValue(text, QLocale::c()), style);
        };
        QCOMPARE(literal("2024-02-29"), QString(typed ? "DATE '2024-02-29'" : "'2024-02-29'"));
        QCOMPARE(literal("2024-01-01T10:20"),
                 QString(typed ? "TIMESTAMP '2024-01-01 10:20:00'" : "'2024-01-01 10:20:00'"));
        // Even in the typed style an impossible date stays a quoted text, because DATE
        // '2024-02-30' would be an error in the SQL itself.
        QCOMPARE(literal("2024-02-30"), QString("'2024-02-30'"));
        QCOMPARE(literal("pen"), QString("'pen'"));
        QCOMPARE(literal("3,5"), QString("3.5"));
        QCOMPARE(literal(""), QString("null"));
    }

    // The databases read the dates of the script into date, date-time and text columns.
    void scriptDatesOnDatabases_data() { Backends::addNativeRows(); }
    // Only running the script shows that a database takes its typed literals, also in a varchar
    // column, where the value has to arrive in ISO form.
    void scriptDatesOnDatabases()
    {
        QFETCH(Kind, kind);
        QTemporaryDir dir;
        DBE_BACKEND(cs, kind, dir);
        DbConnection db(cs);
        db.open();
        // Declared after the connection and so destroyed before it, while the database is still
        // open for the drop statement. The connection in turn goes before the temporary directory
        // that may hold its file.
        Backends::Cleanup cleanup(db);
        const QString table = Backends::uniqueName("imp_dates");
        // The second row puts NULL into s. MariaDB's timestamp columns can turn a NULL into the
        // current time, depending on the server's settings; datetime keeps it, as the check at the
        // end needs.
        db.execute("create table " + table + " (id integer, d date, s "
                   + (kind == Kind::MariaDb ? "datetime" : "timestamp") + ", t varchar(30))");
        cleanup.add("drop table " + table);
        Options o;
        o.file = dir.filePath("dates.csv");
        // The first row fills date, stamp and text column with dates, the second leaves the first
        // two empty. So a NULL and a plain text are tried in the same columns as the typed
        // literals.
        QVERIFY(
            writeBytes(o.file, "id,d,s,t\n1,2024-02-29,2024-01-01 10:20:00,2023-12-31\n2,,,x\n"));
        o.table = table;
        o.firstData = 1;
        o.links = {makeLink("id", 0), makeLink("d", 1), makeLink("s", 2), makeLink("t", 3)};
        o.driver = db.database().driver();
        o.literals = Export::SqlLiteralStyle::forDriver(db.driverName());
        QByteArray script;
        QBuffer buffer(&script);
        buffer.open(QIODevice::WriteOnly);
        Import::writeScript(buffer, o);
        // Makes sure that the typed form is really what the other databases are given; without
        // this check the test would also pass if plain texts were written for them.
        QCOMPARE(QString::fromUtf8(script).contains("DATE '2024-02-29'"), kind != Kind::Sqlite);
        // The script is run statement by statement, cut by the rules of the database's own
        // dialect, much as it would be when it is run from an editor.
        for (const SqlStatement &statement :
             splitStatements(QString::fromUtf8(script), u";", SqlRunner::dialectOf(db)))
            db.execute(statement.text);
        // Comparing inside the database avoids the different ways in which the backends show dates
        // as text. The count is 1 only if all three values of the first row match.
        QCOMPARE(rowsOf(db,
                        "select count(*) from " + table
                            + " where d = '2024-02-29' and s = '2024-01-01 10:20:00'"
                              " and t = '2023-12-31'"),
                 QList<QStringList>{{"1"}});
        // Checks that empty values became real NULLs in the date and stamp columns and that an
        // ordinary text was left as it was.
        QCOMPARE(
            rowsOf(db,
                   "select count(*) from " + table + " where d is null and s is null and t = 'x'"),
            QList<QStringList>{{"1"}});
    }

    void names()
    {
        QCOMPARE(Import::sqlName("T", nullptr), QString("T"));
        // A dot between plain names is kept as the qualifier, so the name still means table
        // items_2 in main; quoting the whole would make it one name with a dot in it.
        QCOMPARE(Import::sqlName("main.items_2", nullptr), QString("main.items_2"));
        QCOMPARE(Import::sqlName("Order Lines", nullptr), QString("\"Order Lines\""));
        // The quote inside the name is doubled, so the text stays one identifier up to its last
        // character and the statement hidden in it is not run.
        QCOMPARE(Import::sqlName("x\"); drop table t; --", nullptr),
                 QString("\"x\"\"); drop table t; --\""));
        // Plain characters alone do not make a name usable without quotes: one that starts with a
        // digit and a reserved word such as order are quoted too.
        QCOMPARE(Import::sqlName("1st", nullptr), QString("\"1st\""));
        QCOMPARE(Import::sqlName("order", nullptr), QString("\"order\""));
    }

    // The script of a text file, as the wizard writes it.
    void scriptOfTextFile()
    {
        QTemporaryDir dir;
        Options o;
        o.file = dir.filePath("t.csv");
        // The last line looks like an empty value and 3,5 but has no quotes, so it splits into
        // three values: empty, 3 and 5.
        QVERIFY(writeBytes(o.file, "A,B\n1,x\n2,y\n,3,5\n"));
        o.table = "T";
        o.firstData = 1;
        o.links = {makeLink("A", 0), makeLink("B", 1)};
        // Works on o by reference, so changes to the options between calls take effect, and it
        // starts each call with an empty buffer. An exception from writeScript passes through to
        // the caller, which the refusal checks further down rely on.
        const auto script = [&o](Import::Summary *summary = nullptr) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            const Import::Summary s = Import::writeScript(buffer, o);
            if (summary)
                *summary = s;
            return QString::fromUtf8(bytes);
        };
        // The last line has three values where the first has two: left out, and said so.
        Import::Summary summary;
        QCOMPARE(script(&summary),
                 QString("Insert into T(A,B) values (1,'x');\r\n"
                         "Insert into T(A,B) values (2,'y');\r\n"));
        QCOMPARE(summary.inserted, 2);
        QCOMPARE(summary.refused, 1);
        QCOMPARE(summary.errors, QStringList{"line 4: 3 values where the header line has 2"});

        QVERIFY(writeBytes(o.file, "A,B\n1,x\n,3;5\n"));
        // An unchecked link drops its column from both the column list and the values. The delete
        // comes first in the script, before the rows that replace the old ones.
        o.links[0].checked = false;
        o.clearBefore = true;
        QCOMPARE(script(),
                 QString("delete from T;\r\nInsert into T(B) values ('x');\r\n"
                         "Insert into T(B) values ('3;5');\r\n"));
        o.links = {makeLink("A", 0), makeLink("B", 1)};
        o.clearBefore = false;
        // With quotes the line has two values again. The quotes only hold the value together: they
        // do not make it text, so 3,5 is still read as the number 3.5.
        QVERIFY(writeBytes(o.file, "A,B\n,\"3,5\"\n"));
        QCOMPARE(script(), QString("Insert into T(A,B) values (null,3.5);\r\n"));

        // Links but none checked: refused, nothing written.
        for (Link &l : o.links)
            l.checked = false;
        QVERIFY_THROWS_EXCEPTION(AppError, script());
        // An empty list of links is refused in the same way as one in which none is checked.
        o.links.clear();
        QVERIFY_THROWS_EXCEPTION(AppError, script());
        // The link is valid again here, so the FileError can only come from the missing file and
        // not from the check of the links.
        o.links = {makeLink("A", 0)};
        o.file = dir.filePath("none.csv");
        QVERIFY_THROWS_EXCEPTION(FileError, script());
    }

    void direct_data()
    {
        QTest::addColumn<Kind>("backend");
        // Only these two backends are tried, and refusedRows takes its rows from here as well.
        for (Kind k : {Kind::Sqlite, Kind::Postgres})
            QTest::newRow(Backends::rowName(k)) << k;
    }
    // A file Python wrote goes in directly, and its script gives the same rows.
    void direct()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection db(cs);
        db.open();
        Backends::Cleanup cleanup(db);
        const QString direct = Backends::uniqueName("imp_direct");
        const QString scripted = Backends::uniqueName("imp_script");
        // The tables differ only in the type of amount: three decimals are fixed on PostgreSQL and
        // left open on SQLite, so the same number may come back as different text.
        const QString columns
            = backend == Kind::Postgres
                  ? "(id integer, name varchar(40), note text, amount numeric(12,3), day "
                    "varchar(30))"
                  : "(id integer, name varchar(40), note text, amount numeric, day varchar(30))";
        // Two tables of the same shape, one for each way of importing, so that the results can be
        // compared row by row at the end.
        for (const QString &t : {direct, scripted}) {
            db.execute("create table " + t + " " + columns);
            cleanup.add("drop table " + t);
        }
        const QString path = dir.filePath("py.csv");
        READ_WITH_PYTHON(written, csvWriter, {path});

        Options o;
        o.file = path;
        o.firstData = 1;
        o.table = direct;
        o.links = {makeLink("id", 0),
                   makeLink("name", 1),
                   makeLink("note", 2),
                   makeLink("amount", 3),
                   makeLink("day", 4)};
        o.literals = Export::SqlLiteralStyle::forDriver(db.driverName());
        const Import::Summary summary = Import::insertDirectly(db, o);
        QCOMPARE(summary.refused, 0);
        QCOMPARE(summary.inserted, 5);

        // Only the table and the driver for names change; file, links and literal style stay the
        // same, so a difference between the tables comes from the way of importing.
        o.table = scripted;
        o.driver = db.database().driver();
        QByteArray script;
        QBuffer buffer(&script);
        buffer.open(QIODevice::WriteOnly);
        Import::writeScript(buffer, o);
        for (const SqlStatement &statement :
             splitStatements(QString::fromUtf8(script), u";", SqlRunner::dialectOf(db)))
            db.execute(statement.text);

        const QString order = " order by id";
        const QList<QStringList> got
            = rowsOf(db, "select id, name, note, amount, day from " + direct + order);
        QCOMPARE(rowsOf(db, "select id, name, note, amount, day from " + scripted + order), got);
        // The values Python wrote, by the value rule: empty is NULL, "3,5" is 3.5.
        const QJsonArray rows = written.array();
        // Index 0 of what Python wrote is the header, hence r + 1. Matching by position works
        // because the query is ordered by id and the file lists its rows in that order.
        for (int r = 0; r < got.size(); ++r) {
            const QJsonArray want = rows.at(r + 1).toArray();
            // The text columns can be compared as they are. The amount in column 3 is left to the
            // checks below as a number, since 3.5 may be shown as 3.500 on PostgreSQL.
            for (int c : {1, 2, 4}) {
                const QString w = want.at(c).toString();
                QCOMPARE(got[r][c], w.isEmpty() ? QString("<null>") : w);
            }
        }
        QCOMPARE(got[0][3].toDouble(), 3.5);
        QCOMPARE(got[1][3].toDouble(), -12.75);
        QCOMPARE(got[2][3].toDouble(), 1000.0);
        QCOMPARE(got[3][3].toDouble(), 7.0);
        QCOMPARE(got[4][3], QString("<null>"));
    }

    void refusedRows_data() { direct_data(); }
    // A refused row: rolled back, or reported and left out; a stop rolls back.
    void refusedRows()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dir;
        DBE_BACKEND(cs, backend, dir);
        DbConnection db(cs);
        db.open();
        Backends::Cleanup cleanup(db);
        const QString table = Backends::uniqueName("imp_refused");
        db.execute("create table " + table
                   + " (id integer primary key, name varchar(10) not null)");
        cleanup.add("drop table " + table);
        // A row from before the import, there to show that undoing the import takes back only its
        // own rows.
        db.execute("insert into " + table + " values (100, 'kept')");

        Options o;
        o.file = dir.filePath("r.csv");
        QVERIFY(writeBytes(o.file, "id,name\n1,a\n2,\n3,c,extra\n4,d\n1,again\n"));
        o.table = table;
        o.firstData = 1;
        o.clearBefore = false;
        o.links = {makeLink("id", 0), makeLink("name", 1)};

        const QString count = "select count(*) from " + table;
        Import::Summary s = Import::insertDirectly(db, o);
        QVERIFY(s.rolledBack);
        QCOMPARE(s.inserted, 0);
        QCOMPARE(s.errors.size(), 1);
        QVERIFY2(s.errors[0].startsWith("line 3: "), qPrintable(s.errors[0]));
        QCOMPARE(rowsOf(db, count), QList<QStringList>{{"1"}});

        o.skipBadRows = true;
        s = Import::insertDirectly(db, o);
        QVERIFY(!s.rolledBack);
        QCOMPARE(s.inserted, 2);
        // Two refusals come from the database, a NULL name and a repeated key, and one from the
        // count of values. All three land in the same list, in the order of the file.
        QCOMPARE(s.refused, 3);
        QCOMPARE(s.errors.size(), 3);
        QVERIFY(s.errors[0].startsWith("line 3: "));
        QCOMPARE(s.errors[1], QString("line 4: 3 values where the header line has 2"));
        QVERIFY(s.errors[2].startsWith("line 6: "));
        QCOMPARE(rowsOf(db, "select id, name from " + table + " order by id"),
                 (QList<QStringList>{{"1", "a"}, {"4", "d"}, {"100", "kept"}}));

        // Stopped before the first row: the table is cleared and filled in one transaction,
        // so nothing of it happened.
        std::atomic_bool stop{true};
        // The control holds only a pointer to the flag, so the flag has to outlive the call. It is
        // set before the import starts, which makes the point of the stop certain.
        ExportControl control;
        control.stop = &stop;
        o.clearBefore = true;
        QVERIFY_THROWS_EXCEPTION(ExportStopped, Import::insertDirectly(db, o, control));
        // The three rows are those of the import before. Had the clearing been committed apart
        // from the inserts, the table would be empty now.
        QCOMPARE(rowsOf(db, count), QList<QStringList>{{"3"}});
        // Still usable afterwards: no transaction left open.
        QVERIFY(db.database().transaction());
        // Ends the transaction that was opened only as a probe: SQLite refuses to begin one while
        // another is open. Left open, it would also take in the drop statement of the cleanup.
        QVERIFY(db.database().rollback());
    }

    // The encoding is decided from the whole file: one Latin-1 byte far into it makes all of it
    // Latin-1, every value exact. Named as UTF-8, the same file is refused at that line with
    // nothing inserted; named as Latin-1, it is read so.
    void encodingFromTheWholeFile()
    {
        QTemporaryDir dir;
        QByteArray bytes = "id,name\r\n";
        int rows = 0;
        // Plain ASCII up to 150 KiB puts the first telling byte far behind anything a look at the
        // start of the file would show.
        while (bytes.size() < 150 * 1024) {
            ++rows;
            bytes += QByteArray::number(rows) + ",plain " + QByteArray::number(rows) + "\r\n";
        }
        const int accentLine = rows + 2;
        ++rows;
        bytes += QByteArray::number(rows) + ",caf\xE9 cr\xE8me \xFC\r\n";
        const QString path = dir.filePath("latin1.csv");
        QVERIFY(writeBytes(path, bytes));
        DbConnection db("Provider=SQLite;Data Source=" + dir.filePath("e.db") + ";");
        // The database file does not exist yet, so this has to be set before open().
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table t (id integer, name text)");
        Options o = intoTableT(path, {"id", "name"});
        const Import::Summary s = Import::insertDirectly(db, o);
        QCOMPARE(s.inserted, rows);
        // The summary gives not only the encoding chosen but also the line that decided it, so a
        // user can look up the byte in question.
        QVERIFY2(s.encoding.startsWith("ISO-8859-1")
                     && s.encoding.contains(QString("line %1").arg(accentLine)),
                 qPrintable(s.encoding));
        QVERIFY(Import::notes(s).join(' ').contains("ISO-8859-1"));
        QCOMPARE(rowsOf(db, QString("select name from t where id = %1").arg(rows)),
                 (QList<QStringList>{{QString::fromUtf8("café crème ü")}}));
        // U+FFFD is what a decoder puts in place of bytes it cannot read. A count of 0 shows that
        // no value was damaged on its way in.
        QCOMPARE(rowsOf(db, QString::fromUtf8("select count(*) from t where name like '%\uFFFD%'")),
                 (QList<QStringList>{{"0"}}));

        // With clearBefore set, the refused import would also have to empty the table. The
        // unchanged count after the refusal shows that the clearing was undone or not begun.
        o.clearBefore = true;
        o.encoding = "UTF-8";
        try {
            Import::insertDirectly(db, o);
            QFAIL("a file that is not UTF-8 was read as UTF-8");
        } catch (const FileError &e) {
            QVERIFY2(e.message().contains(path)
                         && e.message().contains(QString("line %1").arg(accentLine)),
                     qPrintable(e.message()));
        }
        QCOMPARE(rowsOf(db, "select count(*) from t"),
                 (QList<QStringList>{{QString::number(rows)}}));

        // An encoding that was named is reported by its name alone, without the line that the
        // automatic choice adds. clearBefore is still set, so the rows are replaced and the query
        // by id again finds exactly one.
        o.encoding = "ISO-8859-1";
        QCOMPARE(Import::insertDirectly(db, o).encoding, QString("ISO-8859-1"));
        QCOMPARE(rowsOf(db, QString("select name from t where id = %1").arg(rows)),
                 (QList<QStringList>{{QString::fromUtf8("café crème ü")}}));
    }

    // Texts go into SQLite character for character, whichever characters they hold: plain and
    // accented values in turn in the same column, characters outside the BMP, and quoted values
    // with quotes and line breaks longer than the reader's buffer.
    void directTextsKeepEveryCharacter()
    {
        QTemporaryDir dir;
        // Seven characters repeated 20000 times make 140000, with a quote and a CR LF in each
        // repeat, so both fall at many different places in the reader's buffer.
        const QString longText = QString("a\"b\r\nc ").repeated(20000);
        // The order matters: a plain value after an accented one, and a very short one after the
        // very long one, would show leftovers if anything were carried over from the row before.
        const QStringList names = {QString("plain"),
                                   QString::fromUtf8("Grüße é"),
                                   QString("plain again"),
                                   QString::fromUtf8("\xF0\x9F\x98\x80 smile"),
                                   longText,
                                   QString("x")};
        QByteArray bytes = "id,name,note\n";
        for (int i = 0; i < names.size(); ++i) {
            QString quoted = names[i];
            // Quotes are doubled as the CSV rules ask. Afterwards both %1 places are filled before
            // %2, so the text itself is not searched for the number's place.
            quoted.replace("\"", "\"\"");
            bytes += QString("%1,\"%2\",n%1\n").arg(i).arg(quoted).toUtf8();
        }
        const QString path = dir.filePath("texts.csv");
        QVERIFY(writeBytes(path, bytes));
        DbConnection db("Provider=SQLite;Data Source=" + dir.filePath("t.db") + ";");
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table t (id integer, name text, note text)");
        const Options o = intoTableT(path, {"id", "name", "note"});
        const Import::Summary s = Import::insertDirectly(db, o);
        QCOMPARE(s.refused, 0);
        QCOMPARE(s.inserted, names.size());
        for (int i = 0; i < names.size(); ++i) {
            // hex() compares the stored bytes and so leaves no room for a conversion on the way
            // back; SQLite writes its digits in upper case, hence toUpper(). typeof() makes sure
            // the value is stored as text and not as a blob with the same bytes.
            QCOMPARE(
                rowsOf(db,
                       QString("select typeof(name), hex(name), note from t where id = %1").arg(i)),
                (QList<QStringList>{{"text",
                                     QString::fromLatin1(names[i].toUtf8().toHex().toUpper()),
                                     QString("n%1").arg(i)}}));
        }
    }

    // A line longer than a record may be is refused with its line; a file that changes while
    // it is read is refused at the end. Either way nothing goes in.
    void brokenFilesInsertNothing()
    {
        QTemporaryDir dir;
        DbConnection db("Provider=SQLite;Data Source=" + dir.filePath("b.db") + ";");
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table t (id integer, name text)");
        Options o;
        o.file = dir.filePath("long.csv");
        o.firstData = 1;
        o.table = "t";
        o.links = {makeLink("id", 0), makeLink("name", 1)};
        // The third line of the file is 1000 characters over the limit in its name alone. A good
        // row comes before it, so the empty table afterwards shows that this row was taken back as
        // well.
        QVERIFY(writeBytes(o.file,
                           "id,name\r\n1,x\r\n2,"
                               + QByteArray(DelimitedReader::MaxRecordChars + 1000, 'y')
                               + "\r\n3,z\r\n"));
        // The exception is caught by hand rather than by macro because its message is checked too:
        // it has to name both the file and the line.
        try {
            Import::insertDirectly(db, o);
            QFAIL("an endless line was read");
        } catch (const FileError &e) {
            QVERIFY2(e.message().contains(o.file) && e.message().contains("line 3"),
                     qPrintable(e.message()));
        }
        QCOMPARE(rowsOf(db, "select count(*) from t"), (QList<QStringList>{{"0"}}));

        o.file = dir.filePath("changing.csv");
        QByteArray bytes = "id,name\r\n";
        for (int i = 0; i < 5000; ++i)
            bytes += QByteArray::number(i) + ",n\r\n";
        QVERIFY(writeBytes(o.file, bytes));
        ExportControl control;
        // Changes the file in the middle of the import, from within the progress call at 2000
        // rows. If that number were not reported, the file would stay as it was, the import would
        // succeed and QFAIL would show it.
        control.progress = [&](qint64 done) {
            if (done != 2000)
                return;
            // The QFile is closed at the end of the callback, so the added line is in the file
            // before the import reads on.
            QFile f(o.file);
            if (f.open(QIODevice::Append))
                f.write("9999,late\r\n");
        };
        try {
            Import::insertDirectly(db, o, control);
            QFAIL("a file that changed while it was read was imported");
        } catch (const FileError &e) {
            QVERIFY2(e.message().contains(o.file) && e.message().contains("changed"),
                     qPrintable(e.message()));
        }
        // The change is noticed only after rows have been sent, so the count of 0 shows that the
        // whole import was rolled back.
        QCOMPARE(rowsOf(db, "select count(*) from t"), (QList<QStringList>{{"0"}}));
    }

    // What the CSV export writes, with or without an end symbol, imports back value for value:
    // separators, quotes, line breaks and the end symbol itself inside values.
    void exportImportsBack_data()
    {
        // The end symbol is a text put after the last value of a line, before the line break. In
        // the last row the semicolon changes its part from end symbol to separator, so the same
        // values need quoting for another reason.
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("endSymbol");
        QTest::newRow("RFC 4180") << ","
                                  << "";
        QTest::newRow("end symbol ;") << ","
                                      << ";";
        QTest::newRow("end symbol $$, separator ;") << ";"
                                                    << "$$";
    }
    void exportImportsBack()
    {
        QFETCH(QString, separator);
        QFETCH(QString, endSymbol);
        QTemporaryDir dir;
        DbConnection db("Provider=SQLite;Data Source=" + dir.filePath("r.db") + ";");
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table src (id integer, a text, b text)");
        db.execute("create table dst (id integer, a text, b text)");
        // Each value is chosen to look like something else: a value that is only the end symbol,
        // one that ends with it, line breaks of both kinds and a lone quote. There is a NULL but
        // no empty text, because an empty value is read as NULL.
        db.execute("insert into src values (1, 'a;b', ';'), (2, 'x;', ';;'), (3, '\"q\"', "
                   "'line' || char(10) || 'break'), (4, 'comma, here', ' blanks '), "
                   "(5, NULL, 'cr' || char(13) || char(10) || 'lf'), (6, '$$', 'end$$'), "
                   "(7, 'tab' || char(9), '\"')");
        Export::Options e;
        e.format = Export::Format::Csv;
        e.target = dir.filePath("out.csv");
        e.separator = separator;
        // The export has a switch and a text for the end symbol, while the import below has only
        // the text, where empty means none.
        e.endSymbol = !endSymbol.isEmpty();
        e.lastSymbol = endSymbol;
        QCOMPARE(Export::exportQuery(db, "select * from src order by id", e).rows, 7);
        QFile written(e.target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // Without an end symbol the semicolon is an ordinary character, so a;b and ; are written
        // without quotes. With one, the header line has to end in it too, such as id;a;b$$ in the
        // last case.
        if (endSymbol.isEmpty())
            QVERIFY(bytes.startsWith("id,a,b\r\n1,a;b,;\r\n"));
        else
            QVERIFY2(bytes.contains(
                         ("id" + separator + "a" + separator + "b" + endSymbol + "\r\n").toUtf8()),
                     bytes.left(80).constData());
        Options o;
        o.file = e.target;
        // The file does not say how it was written, so separator and end symbol have to be given
        // to the import exactly as they were to the export.
        o.separator = separator;
        o.endSymbol = endSymbol;
        o.firstData = 1;
        o.table = "dst";
        o.links = {makeLink("id", 0), makeLink("a", 1), makeLink("b", 2)};
        const Import::Summary s = Import::insertDirectly(db, o);
        QCOMPARE(s.refused, 0);
        QCOMPARE(rowsOf(db, "select * from dst order by id"),
                 rowsOf(db, "select * from src order by id"));
    }

    // A workbook openpyxl wrote, cell by cell, directly and as a script.
    void workbook()
    {
        QTemporaryDir dir;
        const QString book = dir.filePath("in.xlsx");
        READ_WITH_PYTHON(made, workbookWriter, {book});
        DbConnection db("Provider=SQLite;Data Source=" + dir.filePath("w.db") + ";");
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table w (id integer, name text, amount real, day text)");
        Options o;
        o.source = Options::Source::Workbook;
        o.file = book;
        // The workbook's rows are counted so that 2 is the first row of data below the header,
        // where the text imports with a one-line header use 1.
        o.firstData = 2;
        // The links that follow carry wrong numbers on purpose, 9 for id and 1 for amount: the
        // right values can only arrive if the name is looked for first and the number used just
        // when it is not found.
        o.table = "w";
        // Found by name in the first rows; "day" by its number when its name is not there.
        o.links = {Link{"id", "id", "9", true},
                   Link{"name", "name", "1", true},
                   Link{"amount", "amount", "1", true},
                   Link{"day", "no such", "4", true}};
        const Import::Summary s = Import::insertDirectly(db, o);
        QCOMPARE(s.inserted, 4);
        // SQLite sorts NULL before other values, so the row without an id comes first. An empty
        // cell is NULL, and a date cell arrives as ISO text.
        QCOMPARE(rowsOf(db, "select id, name, amount, day from w order by id"),
                 (QList<QStringList>{{"<null>", "no id", "1", "<null>"},
                                     {"1", "pen", "2.5", "2024-02-29"},
                                     {"2", "it's", "<null>", "1999-12-31"},
                                     {"3", "Grüße", "-7", "<null>"}}));
        QByteArray script;
        QBuffer buffer(&script);
        buffer.open(QIODevice::WriteOnly);
        o.clearBefore = true;
        const Import::Summary written = Import::writeScript(buffer, o);
        // Five lines: one delete and four inserts, one for each row the direct import put in.
        QCOMPARE(written.scriptLines, 5);
        const QStringList lines = QString::fromUtf8(script).split("\r\n");
        // The script of a workbook has its own form, with upper-case keywords and a blank before
        // the semicolon of the delete, unlike that of a text file in scriptOfTextFile. The exact
        // text is fixed here, so the two cannot be merged unnoticed.
        QCOMPARE(lines[0], QString("DELETE FROM w ;"));
        QCOMPARE(lines[2],
                 QString("INSERT INTO w (id,name,amount,day) VALUES (2,'it''s',null,"
                         "'1999-12-31');"));

        // The name ends in .xlsx but the content does not match it, so opening has to fail with a
        // FileError rather than import nothing in silence.
        const QString broken = dir.filePath("broken.xlsx");
        QVERIFY(writeBytes(broken, "not a workbook"));
        o.file = broken;
        QVERIFY_THROWS_EXCEPTION(FileError, Import::insertDirectly(db, o));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
