// The command-line tool's files: the CSV export read back by Python's csv module and imported
// back exactly, the encoding it reads a file in and says, and workbooks it refuses or reads to
// their end, with the exit status that tells a script whether every row went in.
#include "PythonReader.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "sql/ResultLoader.h"
#include "sql/ResultStore.h"
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the command-line tool's export and import as child processes and checks both the messages
// and the data they leave. Before every test a new temporary directory gets a SQLite file with a
// filled table src and an empty dst; rows travel from src to a CSV file and on to dst, or from a
// file written byte by byte into a table. The tests then read the tables through their own
// connection, and Python's csv module serves as a second reader for the exported file.
struct Run
{
    // Keeps -1 unless the tool ended normally, so a crash or timeout differs from every status the
    // tests expect.
    int code = -1;
    QString out;
    QString err;
};

// argv: file, separator. The records Python's csv module reads, as JSON.
const char *csvReader = R"py(
import csv, json, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], strict=True))))
)py";

// Turns a result into lists of text that QCOMPARE can compare whole. NULL becomes "<null>", which
// keeps it apart from an empty string; a text value "<null>" would look the same, so test data
// must not hold one.
QList<QStringList> rowsOf(DbConnection &connection, const QString &sql)
{
    const ResultStore store = LoadResult(connection, sql);
    QList<QStringList> rows;
    for (int r = 0; r < store.rowCount(); ++r) {
        QStringList values;
        for (int c = 0; c < store.columnCount(); ++c)
            values << (store.isNull(r, c) ? QString("<null>") : store.text(r, c));
        rows << values;
    }
    return rows;
}

} // namespace

class TstCliFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;

    QString connection() const { return "Provider=SQLite;Data Source=" + m_db + ";"; }

    // Here args begins with the subcommand, since export and import both go through this method;
    // the global options are put before it.
    Run cli(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir->filePath("home"));
        // These paths differ from the ones given as --store and --data-dir but also lie in the
        // temporary directory, so neither variable can carry a value from the caller's
        // environment.
        env.insert("DBE_STORE", m_dir->filePath("default/store.db"));
        env.insert("DBE_DATA_DIR", m_dir->filePath("default-data"));
        env.remove("DBE_PASSWORD");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DBE_CLI),
                QStringList{"--store",
                            m_dir->filePath("config/store.db"),
                            "--data-dir",
                            m_dir->filePath("data")}
                    + args);
        Run r;
        if (!p.waitForStarted() || !p.waitForFinished(120000))
            return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Takes bytes rather than a QString so that the test decides the encoding on disk. Returns an
    // empty path when the file cannot be opened or is written short.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // When a check in init fails, Qt Test does not run the test function.
        QVERIFY(m_dir->isValid());
        m_db = m_dir->filePath("t.db");
        DbConnection db(connection());
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table src (id integer, a text, b text)");
        db.execute("create table dst (id integer, a text, b text)");
        // Each row after the first adds a difficulty: values made of semicolons, quotes and a line
        // feed, a comma and a NULL, then non-ASCII letters and a CR LF inside a value.
        db.execute("insert into src values (1, 'plain', 'x;'), (2, ';', ';;'), "
                   "(3, 'say \"hi\"', 'line' || char(10) || 'break'), (4, 'a, b', NULL), "
                   "(5, 'Grüße', 'cr' || char(13) || char(10) || 'lf')");
    }
    void cleanup() { m_dir.reset(); }

    // By default the CSV is RFC 4180: Python's csv module reads the very values, and the file
    // imports back into an equal table. With --end-symbol every line ends with it and values
    // holding it are quoted; the import takes it off again.
    void csvExportReadsBack_data()
    {
        QTest::addColumn<QStringList>("endSymbol");
        QTest::newRow("standard") << QStringList();
        QTest::newRow("end symbol") << QStringList{"--end-symbol", ";"};
    }
    void csvExportReadsBack()
    {
        QFETCH(QStringList, endSymbol);
        const QString csv = m_dir->filePath("out.csv");
        Run r
            = cli(QStringList{"export", "--connection", connection(), "--format", "csv"} + endSymbol
                  + QStringList{"--output", csv, "--query", "select * from src order by id"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        DbConnection db(connection());
        db.open();
        const QList<QStringList> source = rowsOf(db, "select * from src order by id");
        if (endSymbol.isEmpty()) {
            // Without an end symbol the semicolon is an ordinary character, so "x;" and ";;" stand
            // unquoted.
            QVERIFY2(bytes.startsWith("id,a,b\r\n1,plain,x;\r\n2,;,;;\r\n"), bytes.constData());
            // In the script, strict makes Python raise an error on malformed quoting, and the
            // empty newline setting keeps line breaks inside values as they are, so the CR LF of
            // row 5 can be compared.
            READ_WITH_PYTHON(read, csvReader, {csv, ","});
            const QJsonArray records = read.array();
            // One record more than the table has rows, for the header.
            QCOMPARE(records.size(), source.size() + 1);
            QCOMPARE(records.at(0).toArray(), (QJsonArray{"id", "a", "b"}));
            for (int i = 0; i < source.size(); ++i) {
                QStringList values;
                for (const QJsonValue &v : records.at(i + 1).toArray())
                    values << v.toString();
                QStringList want = source[i];
                // CSV has no NULL, so Python reads the missing value of row 4 as an empty string.
                // The anchors limit the replacement to values that are "<null>" as a whole.
                want.replaceInStrings(QRegularExpression("^<null>$"), QString());
                QCOMPARE(values, want);
            }
        } else {
            // With ";" as end symbol the line for row 1 is 1,plain,"x;"; where the quoted
            // semicolon is data and the last one ends the line.
            QVERIFY2(bytes.startsWith("id,a,b;\r\n1,plain,\"x;\";\r\n2,\";\",\";;\";\r\n"),
                     bytes.constData());
        }
        // The import gets the same end symbol as the export, or none in the standard case.
        r = cli(QStringList{"import", "--connection", connection(), "--table", "dst", "--header"}
                + endSymbol + QStringList{csv});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains("Read as UTF-8"), qPrintable(r.err));
        // The comparison includes the "<null>" of row 4, so the NULL has to come back as NULL and
        // not as empty text. init runs again for each data row, so dst starts empty both times.
        QCOMPARE(rowsOf(db, "select * from dst order by id"), source);
    }

    // A Latin-1 file whose first accent lies far into it imports exactly, and the tool says
    // which encoding it read; --encoding names one, and an unknown name is a usage error.
    void encodings()
    {
        QByteArray bytes = "id,a,b\n";
        int rows = 0;
        // Fills over 120 KB with plain ASCII, so a look at just the beginning of the file would
        // not show that it is not UTF-8.
        while (bytes.size() < 120 * 1024)
            bytes += QByteArray::number(++rows) + ",plain,x\n";
        // E9 and EF are é and ï in Latin-1, and E9 followed by "t" is not valid UTF-8. A hex
        // escape takes in all hex digits after it, so the next letter must not be one of a to f.
        bytes += QByteArray::number(++rows) + ",\xE9t\xE9,na\xEFve\n";
        const QString file = write("latin1.csv", bytes);
        Run r = cli({"import", "--connection", connection(), "--table", "dst", "--header", file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains("Read as ISO-8859-1"), qPrintable(r.err));
        DbConnection db(connection());
        db.open();
        // The accented row was numbered last, so its id equals rows.
        QCOMPARE(rowsOf(db, QString("select a, b from dst where id = %1").arg(rows)),
                 (QList<QStringList>{{QString::fromUtf8("été"), QString::fromUtf8("naïve")}}));

        r = cli({"import",
                 "--connection",
                 connection(),
                 "--table",
                 "dst",
                 "--header",
                 "--encoding",
                 "UTF-8",
                 file});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QString("line %1").arg(rows + 1)), qPrintable(r.err));
        r = cli({"import",
                 "--connection",
                 connection(),
                 "--table",
                 "dst",
                 "--encoding",
                 "no-such",
                 file});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("unknown encoding \"no-such\""), qPrintable(r.err));
        // The count is still that of the first import: the failed UTF-8 run added none of the
        // valid rows before the bad line, and the unknown encoding added nothing.
        QCOMPARE(rowsOf(db, "select count(*) from dst"),
                 (QList<QStringList>{{QString::number(rows)}}));
    }

    // A row that is refused makes the exit status 1 and is named; the others go in.
    void refusedRowsMakeExitOne()
    {
        DbConnection db(connection());
        db.open();
        db.execute("create table strict_t (id integer not null, a text)");
        const QString file = write("some.csv", "id,a\n1,x\n,no id\n3,z\n");
        const Run r = cli(
            {"import", "--connection", connection(), "--table", "strict_t", "--header", file});
        // Status 1 does not mean that nothing was imported: the rows before and after the refused
        // one are counted as imported.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("line 3")
                     && r.err.contains("2 rows imported into strict_t, 1 "
                                       "refused"),
                 qPrintable(r.err));
    }
};

// The tests need no display, so a QCoreApplication is enough. The include below brings in the
// meta-object code for the Q_OBJECT class defined here.
QTEST_GUILESS_MAIN(TstCliFiles)
#include "tst_cli_files.moc"
