// The command-line tool draws a database's schema diagram as SVG, PNG, PDF and DOT.
#include "DiagramFixture.h"
#include "connections/Database.h"
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The exit code starts at -1, so a run that never finished cannot pass for success (0) or for a
// refused request (2).
struct Run
{
    int exitCode = -1;
    QString err;
};

// Runs the tool to its end in a separate process and returns its exit code and error output. Home,
// store and data directory lie under the test's temporary directory, so tests share no state with
// each other or with the user's own settings.
Run runCli(const QTemporaryDir &dir, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HOME", dir.filePath("home"));
    // A DBE_PASSWORD set in the calling shell would be inherited by the child and could change how
    // it connects.
    e.remove("DBE_PASSWORD");
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(DBE_CLI),
            QStringList{"--store",
                        dir.filePath("cli/store.db"),
                        "--data-dir",
                        dir.filePath("cli/data"),
                        "diagram"}
                + args);
    // Two minutes without an end, or a program that could not be started, gives the default Run:
    // exit code -1 and no text.
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// An unreadable file yields an empty array, which the callers' checks on content then reject.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The tests know the tool only by its exit code, its error output and the files it leaves.
// Databases are prepared through DbConnection first and then handed to the process as a connection
// string.
class TestDiagramCli : public QObject
{
    Q_OBJECT

private slots:
    void writesEveryFormat_data();
    void writesEveryFormat();
    void databaseWithoutForeignKeysSaysSo();
    void refusesBadRequests_data();
    void refusesBadRequests();
};

void TestDiagramCli::writesEveryFormat_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
    QTest::newRow("mariadb") << "mariadb";
}

void TestDiagramCli::writesEveryFormat()
{
    QFETCH(QString, backend);
    QTemporaryDir dir;
    // An empty connection string means that no server is available for this backend, so the row is
    // skipped instead of failing.
    const QString cs = DiagramFixture::connectionFor(backend, dir.filePath("sales.db"));
    if (cs.isEmpty())
        QSKIP(DiagramFixture::missingServer(backend));
    {
        // The inner scope ends this connection before the tool opens the same database from its
        // own process.
        DbConnection c(cs);
        c.open();
        DiagramFixture::create(c, backend);
    }
    const QStringList keys = DiagramFixture::tableKeys(backend);
    // Naming the tables keeps the counts at 7 and 6 even when a server's database holds other
    // tables.
    const QString tables = keys.join(',');

    // SVG: every table and one relation per foreign key.
    const QString svgFile = dir.filePath("sales.svg");
    Run r = runCli(dir, {"--connection", cs, "--tables", tables, "--output", svgFile});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Wrote 7 tables and 6 relations to ") + svgFile),
             qPrintable(r.err));
    QXmlStreamReader xml(readAll(svgFile));
    QStringList drawn;
    int relations = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString cls = xml.attributes().value("class").toString();
        // A table group may carry further classes, so its class attribute is split into words,
        // whereas a relation's class must be exactly "relation".
        if (xml.name() == QLatin1String("g") && cls.split(' ').contains("table"))
            drawn << xml.attributes().value("data-table").toString();
        if (xml.name() == QLatin1String("path") && cls == QLatin1String("relation"))
            ++relations;
    }
    // The loop also ends at a parse error, so without this check a cut-off file would look like a
    // smaller drawing.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    drawn.sort();
    QStringList expected = keys;
    expected.sort();
    // Sorted lists are compared rather than sets, so a table drawn twice fails too.
    QCOMPARE(drawn, expected);
    QCOMPARE(relations, DiagramFixture::expectedEdges(backend).size());

    // PNG: an image with the diagram's proportions; PDF: one page.
    const QString pngFile = dir.filePath("sales.png");
    r = runCli(dir,
               {"--connection", cs, "--tables", tables, "--engine", "neato", "--output", pngFile});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QImage image(pngFile);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 200 && image.height() > 100);
    // A pixel near the corner shows that the background is painted white and not left transparent.
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
    const QString pdfFile = dir.filePath("sales.pdf");
    r = runCli(dir, {"--connection", cs, "--tables", tables, "--output", pdfFile});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QByteArray pdf = readAll(pdfFile);
    QVERIFY(pdf.startsWith("%PDF-"));
    // The character after "/Page" is part of each pattern because "/Type /Pages", the page tree
    // node, would otherwise be counted as a page.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "),
             1);

    // DOT: one record per table, one edge per foreign key, ending at the key's column.
    const QString dotFile = dir.filePath("sales.dot");
    r = runCli(dir, {"--connection", cs, "--tables", tables, "--output", dotFile});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString dot = QString::fromUtf8(readAll(dotFile));
    // Matches a line indented by two spaces that joins two quoted tables, each followed by a port,
    // as in "a":c1 -> "b":c0. The multiline option lets ^ match at each line's start.
    const QRegularExpression edge(R"(^  "[^"]+":\w+ -> "[^"]+":\w+ )",
                                  QRegularExpression::MultilineOption);
    QCOMPARE(dot.count(edge), 6);
    QVERIFY(dot.contains("\"dgm_shipments\":c1 -> \"dgm_lines\":c0"));
    // The key of two columns stays one edge, and its text names both column pairs.
    QVERIFY(dot.contains("order_id -> order_id, line_no -> line_no"));

    // --schema: the default schema's tables and those their keys reference elsewhere.
    if (backend != QLatin1String("sqlite")) {
        const QString schemaSvg = dir.filePath("stock.svg");
        r = runCli(dir,
                   {"--connection",
                    cs,
                    "--schema",
                    DiagramFixture::otherSchema(backend),
                    "--output",
                    schemaSvg});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The relation from dgm_lines to the products table starts outside this schema, so it is
        // not drawn and does not pull dgm_lines in.
        QVERIFY2(r.err.contains("Wrote 1 tables and 0 relations"), qPrintable(r.err));
        const QByteArray products
            = "data-table=\"" + DiagramFixture::productsKey(backend).toUtf8() + "\"";
        QVERIFY(readAll(schemaSvg).contains(products));
    }
    // The SQLite file goes with the temporary directory, but tables on a server would outlast the
    // test.
    DbConnection c(cs);
    c.open();
    DiagramFixture::drop(c, backend);
}

void TestDiagramCli::databaseWithoutForeignKeysSaysSo()
{
    QTemporaryDir dir;
    const QString cs = "Provider=SQLite;Data Source=" + dir.filePath("plain.db") + ";Mode=Create;";
    {
        DbConnection c(cs);
        c.open();
        c.execute("create table one (id integer primary key)");
        c.execute("create table two (id integer primary key)");
    }
    const Run r = runCli(dir, {"--connection", cs, "--output", dir.filePath("plain.svg")});
    // Missing foreign keys are worth a remark in the output, not an error: the diagram is still
    // written.
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains("The tables have no foreign keys."), qPrintable(r.err));
    QVERIFY2(r.err.contains("Wrote 2 tables and 0 relations"), qPrintable(r.err));
}

// The rows are built before the test has its temporary directory, so they hold placeholders: %1
// for the database path and a bare "d.svg" for the output file.
void TestDiagramCli::refusesBadRequests_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString cs = "Provider=SQLite;Data Source=%1;";
    QTest::newRow("no output") << QStringList{"--connection", cs} << 2
                               << "diagram needs --output FILE";
    QTest::newRow("unknown suffix") << QStringList{"--connection", cs, "--output", "d.gif"} << 2
                                    << "--output names a .svg, .png, .pdf or .dot file";
    // Graphviz itself has a circo engine, but the tool accepts just the three it lists.
    QTest::newRow("unknown engine")
        << QStringList{"--connection", cs, "--engine", "circo", "--output", "d.svg"} << 2
        << "--engine is one of dot, neato, fdp, not \"circo\"";
    // One unknown name refuses the whole request, although "one" exists.
    QTest::newRow("unknown table")
        << QStringList{"--connection", cs, "--tables", "one,nope", "--output", "d.svg"} << 2
        << "No such table: nope";
    QTest::newRow("unknown schema")
        << QStringList{"--connection", cs, "--schema", "elsewhere", "--output", "d.svg"} << 2
        << "The schema \"elsewhere\" has no tables";
    QTest::newRow("no connection") << QStringList{"--output", "d.svg"} << 2
                                   << "diagram needs either --profile NAME or --connection STRING";
}

void TestDiagramCli::refusesBadRequests()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString db = dir.filePath("one.db");
    {
        DbConnection c("Provider=SQLite;Data Source=" + db + ";Mode=Create;");
        c.open();
        c.execute("create table one (id integer primary key)");
    }
    // Fills the placeholders in: "Data Source=%1;" gets the path of one.db, and "d.svg" becomes a
    // path in the temporary directory. Other arguments pass unchanged.
    for (QString &a : args) {
        if (a.contains("%1"))
            a = a.arg(db);
        else if (a.startsWith("d."))
            a = dir.filePath(a);
    }
    const Run r = runCli(dir, args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A refused request must not leave an output file behind.
    QVERIFY(!QFile::exists(dir.filePath("d.svg")));
}

QTEST_MAIN(TestDiagramCli)
#include "tst_diagramcli.moc"
