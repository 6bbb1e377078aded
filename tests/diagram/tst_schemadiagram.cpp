// The diagram's model read from real catalogues, laid out by Graphviz, written as SVG and saved.
#include "DiagramFixture.h"
#include "connections/Database.h"
#include "diagram/DiagramFile.h"
#include "diagram/DiagramLayout.h"
#include "diagram/DiagramReader.h"
#include "diagram/DiagramText.h"
#include "diagram/SchemaReader.h"
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Puts a column into one comparable string, name:marks:NN. Both colons stay when a part is empty,
// so a nullable column's text ends in a colon.
QString columnText(const DiagramColumn &c)
{
    return c.name + QLatin1Char(':') + DiagramText::marks(c) + QLatin1Char(':')
           + (c.notNull ? QStringLiteral("NN") : QString());
}

// Writes a relation as from(columns)->to(columns), for example
// dgm_shipments(order_id,line_no)->dgm_lines(order_id,line_no). Columns at the same position on
// both sides belong together, so a swapped pair changes the text.
QString edgeText(const DiagramForeignKey &fk)
{
    QStringList from;
    QStringList to;
    for (const auto &p : fk.columns) {
        from << p.first;
        to << p.second;
    }
    return QStringLiteral("%1(%2)->%3(%4)")
        .arg(fk.fromTable, from.join(QLatin1Char(',')), fk.toTable, to.join(QLatin1Char(',')));
}

// Tables and relations an SVG file draws: data-table of each table group, "from->to" of each
// relation path.
struct SvgContent
{
    QStringList tables;
    QStringList relations;
    // The text of each column row with its nested elements run together, without separators
    // between marks, name and type.
    QStringList columnTexts;
};

// Collects what is drawn in document order and keeps duplicates, so that the callers can notice a
// table or relation drawn twice.
SvgContent parseSvg(const QByteArray &svg)
{
    SvgContent out;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The class attribute is a list separated by spaces, so each word is compared on its own.
        const auto classes = xml.attributes().value(QStringLiteral("class")).toString().split(' ');
        if (xml.name() == QLatin1String("g") && classes.contains(QStringLiteral("table")))
            out.tables << xml.attributes().value(QStringLiteral("data-table")).toString();
        else if (xml.name() == QLatin1String("path")
                 && classes.contains(QStringLiteral("relation")))
            out.relations << xml.attributes().value(QStringLiteral("data-from")).toString() + "->"
                                 + xml.attributes().value(QStringLiteral("data-to")).toString();
        else if (xml.name() == QLatin1String("text") && classes.contains(QStringLiteral("column")))
            out.columnTexts << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    // A parse error is only logged, and what was read up to it is returned; the callers'
    // comparisons then show what is lacking.
    if (xml.hasError())
        qWarning() << "SVG does not parse:" << xml.errorString();
    return out;
}

} // namespace

// These tests call the reader, layout, text and file code directly, without a window. The model
// from SchemaReader goes to DiagramLayout for positions, and both go to DiagramText for drawing
// and to DiagramFile for saving. Most build a small SQLite database of their own; the largest also
// runs against servers.
class TestSchemaDiagram : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryTableMarkAndRelation_data();
    void readsEveryTableMarkAndRelation();
    void noForeignKeysGivesTablesWithoutEdges();
    void failingCatalogueNamesTheDatabaseMessage();
    void stopBetweenCatalogueQueries();
    void readerWorkerReportsModelAndErrors();
    void savedDiagramReopensWithPositionsAndReportsVanishedTables();
    void nonDiagramFileRefusedWithItsName_data();
    void nonDiagramFileRefusedWithItsName();
    void neighboursAndSchemaSubsets();
    void unknownEngineRefused();
};

// The engines are spread over the backends, so that four rows cover dot, neato and fdp without
// running each combination.
void TestSchemaDiagram::readsEveryTableMarkAndRelation_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite"
                            << "dot";
    QTest::newRow("postgres") << "postgres"
                              << "dot";
    QTest::newRow("mariadb") << "mariadb"
                             << "neato";
    QTest::newRow("odbc-sqlite") << "odbc-sqlite"
                                 << "fdp";
}

// Follows one schema the whole way: catalogue, model, layout, SVG, saved file, and back onto a
// fresh reading of the database. Each stage takes the previous stage's result as its input.
void TestSchemaDiagram::readsEveryTableMarkAndRelation()
{
    QFETCH(QString, backend);
    QFETCH(QString, engine);
    QTemporaryDir dir;
    const QString cs = DiagramFixture::connectionFor(backend, dir.filePath("sales.db"));
    if (cs.isEmpty())
        QSKIP(DiagramFixture::missingServer(backend));
    DbConnection connection(cs);
    connection.open();
    DiagramFixture::create(connection, backend);

    // The model holds whatever the database contains, which on a server may be more than the
    // fixture, so the checks below go by the fixture's keys.
    const SchemaModel model = SchemaReader::read(connection);
    const QStringList keys = DiagramFixture::tableKeys(backend);
    for (const QString &key : keys) {
        const DiagramTable *t = model.table(key);
        QVERIFY2(t, qPrintable("missing table " + key + " in " + model.tableKeys().join(", ")));
        QCOMPARE(t->key(), key);
        QCOMPARE(t->isView, key == QLatin1String("dgm_order_view"));
        if (t->isView) {
            QCOMPARE(t->columns.size(), 2);
            // For the view just the number of columns is checked, not their marks.
            continue;
        }
        QStringList columns;
        for (const DiagramColumn &c : t->columns)
            columns << columnText(c);
        QCOMPARE(columns, DiagramFixture::expectedColumns(key, backend));
        QVERIFY(!t->columns.first().type.isEmpty());
    }
    // Exactly the fixture's relations among the fixture's tables.
    QSet<QString> edges;
    int fixtureEdges = 0;
    for (const DiagramForeignKey &fk : model.foreignKeys) {
        // One end in the fixture is enough: a stray relation between a fixture table and another
        // one is then caught as well.
        if (keys.contains(fk.fromTable) || keys.contains(fk.toTable)) {
            edges.insert(edgeText(fk));
            // The set alone would hide a relation read twice. With six expected, seven entries of
            // which two are equal leave six in the set but a count of seven.
            ++fixtureEdges;
        }
    }
    QCOMPARE(edges, DiagramFixture::expectedEdges(backend));
    QCOMPARE(fixtureEdges, DiagramFixture::expectedEdges(backend).size());
    // The constraint's name is compared for the server backends. For plain SQLite the relation
    // must exist but its name is left open, and ODBC is not asked at all.
    if (backend != QLatin1String("odbc-sqlite")) {
        const auto named = std::find_if(
            model.foreignKeys.cbegin(), model.foreignKeys.cend(), [](const DiagramForeignKey &fk) {
                return fk.fromTable == QLatin1String("dgm_shipments");
            });
        // The iterator is checked before its use below, since find_if returns the end when nothing
        // matches.
        QVERIFY(named != model.foreignKeys.cend());
        if (backend != QLatin1String("sqlite"))
            QCOMPARE(named->name, QStringLiteral("dgm_shipments_line"));
    }

    // Laid out and drawn: every table once, one path per relation.
    QSet<QString> fixture(keys.cbegin(), keys.cend());
    // Cuts the model down to the fixture, so that the counts and drawings below do not depend on
    // other tables.
    const SchemaModel shown = model.subset(fixture);
    DiagramStyle style;
    const DiagramGeometry geometry = DiagramLayout::layout(shown, engine, style);
    QCOMPARE(geometry.tables.size(), shown.tables.size());
    QCOMPARE(geometry.edges.size(), shown.foreignKeys.size());
    const SvgContent svg = parseSvg(DiagramText::svg(shown, geometry, style));
    QStringList sortedKeys = keys;
    sortedKeys.sort();
    QStringList drawn = svg.tables;
    drawn.sort();
    QCOMPARE(drawn, sortedKeys);
    QStringList expectedRelations;
    // Reduces the long form to the SVG's short one:
    // dgm_shipments(order_id,line_no)->dgm_lines(order_id,line_no) becomes
    // dgm_shipments->dgm_lines. The list keeps equal entries, as two keys between the same tables
    // would produce.
    for (const QString &e : DiagramFixture::expectedEdges(backend)) {
        const QString from = e.section('(', 0, 0);
        const QString to = e.section("->", 1).section('(', 0, 0);
        expectedRelations << from + "->" + to;
    }
    expectedRelations.sort();
    QStringList relations = svg.relations;
    relations.sort();
    QCOMPARE(relations, expectedRelations);
    // A column's row: its marks, name, type and NOT NULL.
    const DiagramColumn &orderId = model.table("dgm_lines")->columns.first();
    QVERIFY2(svg.columnTexts.contains("PK FK" + orderId.name + orderId.type + " NOT NULL"),
             qPrintable(svg.columnTexts.join(" | ")));
    // No two tables overlap.
    const QList<QRectF> boxes = geometry.tables.values();
    // Starting at i + 1 compares each pair once and no box with itself. The boxes are shrunk by 1
    // on each side, so tables that merely touch do not count as overlapping.
    for (qsizetype i = 0; i < boxes.size(); ++i)
        for (qsizetype j = i + 1; j < boxes.size(); ++j)
            QVERIFY2(!boxes[i].adjusted(1, 1, -1, -1).intersects(boxes[j].adjusted(1, 1, -1, -1)),
                     qPrintable(QStringLiteral("boxes %1 and %2 overlap").arg(i).arg(j)));
    // Each relation ends at its tables' sides.
    for (const DiagramGeometry::Edge &e : geometry.edges) {
        const DiagramForeignKey &fk = shown.foreignKeys[e.foreignKey];
        const QRectF from = geometry.tables.value(fk.fromTable);
        const QRectF to = geometry.tables.value(fk.toTable);
        // The first point must lie on the left or right side of the referencing table, not at its
        // top or bottom. The 0.01 allows for rounding in the coordinates.
        QVERIFY(qAbs(e.points.first().x() - from.left()) < 0.01
                || qAbs(e.points.first().x() - from.right()) < 0.01);
        QVERIFY(qAbs(e.points.last().x() - to.left()) < 0.01
                || qAbs(e.points.last().x() - to.right()) < 0.01);
        // The points form a chain of cubic Bézier curves: a start and then three points per curve.
        // One curve has 4 points and two have 7, so the count less one divides by 3.
        QCOMPARE((e.points.size() - 1) % 3, 0);
    }

    // A saved diagram reopens at its places.
    DiagramGeometry moved = geometry;
    // Moved to a place of the test's own choosing, so that a later match shows the position came
    // from the file and not from a new layout.
    moved.tables["dgm_staff"].moveTopLeft(QPointF(-500, 1200));
    const QString file = dir.filePath("sales.diagram.json");
    // The false is the hide-columns setting, which is stored with the diagram.
    DiagramFile::save(file, DiagramFile::document("sales", engine, false, shown, moved));
    const DiagramDocument reopened = DiagramFile::load(file);
    QCOMPARE(reopened.profile, QStringLiteral("sales"));
    QCOMPARE(reopened.engine, engine);
    // The file supplies the positions and the fresh reading supplies the present tables and
    // relations; refresh() joins the two.
    const DiagramFile::Refreshed r
        = DiagramFile::refresh(reopened, SchemaReader::read(connection), style);
    QVERIFY(r.vanished.isEmpty());
    QCOMPARE(r.model.tables.size(), shown.tables.size());
    QCOMPARE(r.model.foreignKeys.size(), shown.foreignKeys.size());
    for (const QString &key : keys)
        QCOMPARE(r.geometry.tables.value(key).topLeft(), moved.tables.value(key).topLeft());
    // On a server the fixture's tables would otherwise remain after the test.
    DiagramFixture::drop(connection, backend);
}

void TestSchemaDiagram::noForeignKeysGivesTablesWithoutEdges()
{
    QTemporaryDir dir;
    DbConnection c("Provider=SQLite;Data Source=" + dir.filePath("plain.db") + ";Mode=Create;");
    c.open();
    c.execute("create table a (id integer primary key, x text)");
    // The column a_id looks like a reference but declares none, and the model must not infer a
    // relation from its name.
    c.execute("create table b (id integer primary key, a_id integer)");
    const SchemaModel model = SchemaReader::read(c);
    QCOMPARE(model.tableKeys(), QStringList({"a", "b"}));
    QVERIFY(model.foreignKeys.isEmpty());
    // The absence of relations is a note on a valid model, not an error, and layout and drawing
    // work as usual.
    QCOMPARE(model.notes, QStringList{QStringLiteral("The tables have no foreign keys.")});
    const DiagramGeometry g = DiagramLayout::layout(model, "dot", DiagramStyle());
    QCOMPARE(g.tables.size(), 2);
    QVERIFY(g.edges.isEmpty());
    const SvgContent svg = parseSvg(DiagramText::svg(model, g, DiagramStyle()));
    QCOMPARE(svg.tables, QStringList({"a", "b"}));
    QVERIFY(svg.relations.isEmpty());
}

// The database breaks after it has been opened, so the error must come from reading the catalogue
// and not from connecting.
void TestSchemaDiagram::failingCatalogueNamesTheDatabaseMessage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.db");
    DbConnection c("Provider=SQLite;Data Source=" + path + ";Mode=Create;");
    c.open();
    c.execute("create table a (id integer primary key)");
    // The file turns into something else under the open connection.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Opening for writing has emptied the file; 8192 filler bytes now stand where SQLite expects
    // its header.
    f.write(QByteArray(8192, 'x'));
    f.close();
    try {
        SchemaReader::read(c);
        QFAIL("a catalogue on a broken file was read");
    } catch (const DatabaseError &e) {
        // The message first tells which step failed and then passes on the database's own words.
        QVERIFY2(e.message().startsWith("Cannot read the list of tables: "),
                 qPrintable(e.message()));
        // Either wording is accepted, because SQLite's message depends on which check notices the
        // damage first.
        QVERIFY2(e.message().contains("file is not a database")
                     || e.message().contains("malformed"),
                 qPrintable(e.message()));
    }
}

// A read can be cancelled between tables. The hook is asked again as the read goes on, and its
// first "yes" ends the read with ReadStopped instead of a partial model.
void TestSchemaDiagram::stopBetweenCatalogueQueries()
{
    QTemporaryDir dir;
    DbConnection c("Provider=SQLite;Data Source=" + dir.filePath("s.db") + ";Mode=Create;");
    c.open();
    for (int i = 0; i < 5; ++i)
        c.execute(QStringLiteral("create table t%1 (id integer primary key)").arg(i));
    int asked = 0;
    QList<int> progress;
    SchemaReader::Hooks hooks;
    hooks.stopped = [&] {
        // The first two questions get "no" and the third gets "yes", so two of the five tables are
        // reported as done.
        return ++asked > 2;
    };
    hooks.progress = [&](int done, int total) {
        // A failed comparison leaves this lambda only, not the test function, but QtTest still
        // records the failure.
        QCOMPARE(total, 5);
        progress << done;
    };
    QVERIFY_THROWS_EXCEPTION(SchemaReader::ReadStopped, SchemaReader::read(c, hooks));
    QCOMPARE(progress, QList<int>({1, 2}));
}

void TestSchemaDiagram::readerWorkerReportsModelAndErrors()
{
    QTemporaryDir dir;
    const QString good = "Provider=SQLite;Data Source=" + dir.filePath("w.db") + ";Mode=Create;";
    {
        DbConnection c(good);
        c.open();
        c.execute("create table p (id integer primary key)");
        c.execute("create table q (id integer primary key, p_id integer references p)");
    }
    DiagramReader reader;
    QSignalSpy done(&reader, &DiagramReader::finished);
    QSignalSpy failed(&reader, &DiagramReader::failed);
    reader.read(good);
    // read() returns before the work is done, so the reader must already be busy here, before the
    // event loop has run.
    QVERIFY(reader.busy());
    QVERIFY(done.wait(10000));
    QVERIFY(!reader.busy());
    const auto model = done.first().first().value<SchemaModel>();
    QCOMPARE(model.tableKeys(), QStringList({"p", "q"}));
    QCOMPARE(model.foreignKeys.size(), 1);
    // Table q says "references p" without naming a column; the reader must fill in p's primary
    // key, id.
    QCOMPARE(model.foreignKeys.first().columns.first(), qMakePair(QString("p_id"), QString("id")));

    // The same reader is used again after a success. The directory does not exist and the string
    // does not ask for creation, so opening fails and the failed signal must bring a message.
    reader.read("Provider=SQLite;Data Source=" + dir.filePath("missing/none.db") + ";");
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().at(1).toBool(), false);
    QVERIFY(!failed.first().first().toString().isEmpty());
}

// Saves three tables, drops one and reopens. The vanished table must be reported, while the others
// keep their relation and their places.
void TestSchemaDiagram::savedDiagramReopensWithPositionsAndReportsVanishedTables()
{
    QTemporaryDir dir;
    DbConnection c("Provider=SQLite;Data Source=" + dir.filePath("v.db") + ";Mode=Create;");
    c.open();
    c.execute("create table keep1 (id integer primary key)");
    c.execute("create table keep2 (id integer primary key, k integer references keep1)");
    c.execute("create table gone (id integer primary key, k integer references keep1)");
    DiagramStyle style;
    const SchemaModel before = SchemaReader::read(c);
    const DiagramGeometry g = DiagramLayout::layout(before, "dot", style);
    const QString file = dir.filePath("v.json");
    // The document records "neato" although dot did the layout: the engine is stored as a setting,
    // and the positions are taken from the given geometry.
    DiagramFile::save(file, DiagramFile::document("local", "neato", true, before, g));
    c.execute("drop table gone");

    const DiagramDocument d = DiagramFile::load(file);
    QVERIFY(d.hideColumns);
    QCOMPARE(d.tables, QStringList({"gone", "keep1", "keep2"}));
    const auto r = DiagramFile::refresh(d, SchemaReader::read(c), style);
    QCOMPARE(r.vanished, QStringList{"gone"});
    QCOMPARE(r.model.tableKeys(), QStringList({"keep1", "keep2"}));
    // Two relations pointed at keep1. The one from the dropped table goes with it, both from the
    // model and from the drawn edges.
    QCOMPARE(r.model.foreignKeys.size(), 1);
    QCOMPARE(r.geometry.edges.size(), 1);
    QCOMPARE(r.geometry.tables.value("keep2").topLeft(), g.tables.value("keep2").topLeft());
}

void TestSchemaDiagram::nonDiagramFileRefusedWithItsName_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    QTest::newRow("not json") << QByteArray("<svg/>") << "it is not JSON";
    // Valid JSON is not enough: an array cannot carry the format entry, so it gets the same reason
    // as a foreign object.
    QTest::newRow("json array") << QByteArray("[1, 2]") << "it does not say it is one";
    QTest::newRow("other json") << QByteArray(R"({"tables": []})") << "it does not say it is one";
    // An unknown version is refused even though the rest looks readable.
    QTest::newRow("newer version")
        << QByteArray(R"({"format": "dbeditor-schema-diagram", "version": 9, "tables": []})")
        << "its version 9 is not one this program reads";
    // Format and version are right here, so the refusal has to come from the table entry itself.
    QTest::newRow("nameless table") << QByteArray(
        R"({"format": "dbeditor-schema-diagram", "version": 1, "tables": [{"x": 1}]})")
                                    << "a table entry has no name";
}

void TestSchemaDiagram::nonDiagramFileRefusedWithItsName()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    try {
        DiagramFile::load(path);
        QFAIL("a file that is no diagram was read");
    } catch (const FileError &e) {
        // The message must begin with the file's path and the reason; further detail may follow,
        // such as a parser's own text.
        QVERIFY2(e.message().startsWith("\"" + path + "\" is not a schema diagram file: " + why),
                 qPrintable(e.message()));
    }
}

// Works on a model built by hand, without a database. The references form a chain, d to c to b to
// a to other.x, and "lone" has none.
void TestSchemaDiagram::neighboursAndSchemaSubsets()
{
    SchemaModel m;
    for (const char *name : {"a", "b", "c", "d", "lone"})
        m.tables << DiagramTable{QString(), name, false, {}};
    // A table's key is its plain name, or schema.name when it has a schema, hence "other.x" below.
    m.tables << DiagramTable{"other", "x", false, {}};
    m.foreignKeys << DiagramForeignKey{"", "b", "a", {{"a_id", "id"}}}
                  << DiagramForeignKey{"", "c", "b", {{"b_id", "id"}}}
                  << DiagramForeignKey{"", "d", "c", {{"c_id", "id"}}}
                  << DiagramForeignKey{"", "a", "other.x", {{"x_id", "id"}}};
    // Sets have no fixed order, so they are sorted for comparison.
    const auto sorted = [](const QSet<QString> &s) {
        QStringList l(s.cbegin(), s.cend());
        l.sort();
        return l;
    };
    // Zero steps give the starting table alone.
    QCOMPARE(sorted(m.neighbours("b", 0)), QStringList({"b"}));
    // A step follows references both ways: b refers to a, and c refers to b.
    QCOMPARE(sorted(m.neighbours("b", 1)), QStringList({"a", "b", "c"}));
    // The name is matched without regard to case. The second step adds d through c, and other.x
    // through a.
    QCOMPARE(sorted(m.neighbours("B", 2)), QStringList({"a", "b", "c", "d", "other.x"}));
    // An unknown start yields nothing, however many steps are allowed.
    QVERIFY(m.neighbours("nope", 3).isEmpty());
    const SchemaModel s = m.schemaSubset("");
    // The default schema also takes in other.x, because a refers to it; otherwise that relation
    // would lack an end.
    QCOMPARE(s.tableKeys(), QStringList({"a", "b", "c", "d", "lone", "other.x"}));
    QCOMPARE(s.foreignKeys.size(), 4);
    // The reverse does not hold: being referenced from outside brings no further table in.
    QCOMPARE(m.schemaSubset("other").tableKeys(), QStringList{"other.x"});
    QStringList unknown;
    // Names are trimmed and matched without regard to case, and come back in the model's spelling.
    // Those without a match go to the second argument.
    QCOMPARE(m.known({"A", " c", "zz"}, &unknown), QStringList({"a", "c"}));
    QCOMPARE(unknown, QStringList{"zz"});
}

void TestSchemaDiagram::unknownEngineRefused()
{
    SchemaModel m;
    m.tables << DiagramTable{QString(), "a", false, {}};
    try {
        // The exception must come out of the call itself, and its message names the accepted
        // engines.
        DiagramLayout::layout(m, "circo-ish", DiagramStyle());
        QFAIL("an unknown engine was used");
    } catch (const AppError &e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("Unknown layout engine \"circo-ish\"; use one of: dot, neato, fdp"));
    }
}

// Runs with a QCoreApplication, so the code reached from here has to work without a GUI
// application object.
QTEST_GUILESS_MAIN(TestSchemaDiagram)
#include "tst_schemadiagram.moc"
