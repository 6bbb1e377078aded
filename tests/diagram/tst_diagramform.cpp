// The schema diagram window on a real SQLite database: layout, search, neighbours, zoom, moving,
// saving, reopening, exporting, printing and the table limit.
#include "DiagramFixture.h"
#include "TestInteraction.h"
#include "connections/Database.h"
#include "diagram/DiagramFile.h"
#include "diagram/DiagramForm.h"
#include "diagram/DiagramScene.h"
#include <QGraphicsPathItem>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The tests drive a real DiagramForm through its public calls and through simulated keys, clicks
// and wheel turns. Reading and layout finish after the call that starts them, so a test waits for
// the ready signal before it looks at the scene. Messages and questions go to m_interaction, which
// records their texts and gives the queued answers.
class TestDiagramForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void showsEveryTableAndRelation();
    void findSelectsAndCentresAndMarksNeighbours();
    void doubleClickAsksForTheTableWindow();
    void zoomByKeysAndWheelAndFit();
    void choosesTablesBySchemaAndNeighbours();
    void hideColumnsShowsTablesOnly();
    void movedTableKeptWhenSavedAndReopened();
    void openingReportsVanishedTablesAndRefusesOtherFiles();
    void exportsAndPrints();
    void asksBeforeLayingOutMoreThanTheLimit();
    void databaseWithoutForeignKeysSaysSo();

private:
    // A form on the fixture's profile "sales", shown and laid out.
    std::unique_ptr<DiagramForm> openForm(const QStringList &tables = {});

    // Replaced by init() for each test, which removes the previous test's directory and its
    // database.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Read by openForm()'s profile lookup at the time of the call, so a test may point it at
    // another database before opening a form.
    QString m_connection;
    // Lives as long as the test object and thus outlives the forms that refer to it. Its recorded
    // texts pile up until clearPrompts().
    TestInteraction m_interaction;
};

// QtTest calls this before each test function, so a test may drop tables or change the connection
// without affecting the next one.
void TestDiagramForm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_connection = DiagramFixture::connectionFor("sqlite", m_dir->filePath("sales.db"));
    DbConnection c(m_connection);
    c.open();
    DiagramFixture::create(c, "sqlite");
    m_interaction.clearPrompts();
}

// Opens the window on the profile "sales" and waits up to 30 seconds for the diagram. An empty
// table list asks for the whole database. After a timeout the form is still returned with a
// warning in the log, and the caller's own checks fail on it.
std::unique_ptr<DiagramForm> TestDiagramForm::openForm(const QStringList &tables)
{
    auto form = std::make_unique<DiagramForm>(m_interaction, [this](const QString &profile) {
        return profile == QLatin1String("sales") ? m_connection : QString();
    });
    form->resize(900, 700);
    form->show();
    // The spy must exist before showProfile(), or an early signal would be missed.
    QSignalSpy ready(form.get(), &DiagramForm::ready);
    form->showProfile("sales", tables);
    if (!ready.wait(30000))
        qWarning() << "the diagram was not shown:" << form->statusText() << m_interaction.texts();
    return form;
}

void TestDiagramForm::showsEveryTableAndRelation()
{
    const auto form = openForm();
    QCOMPARE(form->scene()->model().tables.size(), 7);
    for (const QString &key : DiagramFixture::tableKeys("sqlite"))
        QVERIFY2(form->scene()->tableItem(key), qPrintable(key));
    QCOMPARE(form->scene()->edgeItems().size(), 6);
    QCOMPARE(form->statusText(), QStringLiteral("7 tables, 6 relations"));
    QVERIFY(!form->busy());
    // Every relation ends at its tables.
    for (QGraphicsPathItem *edge : form->scene()->edgeItems()) {
        // Each edge item stores the index of its foreign key in the model under data key 0, which
        // links the drawn path back to its tables.
        const DiagramForeignKey &fk = form->scene()->model().foreignKeys[edge->data(0).toInt()];
        const QRectF to = form->scene()->tableItem(fk.toTable)->sceneBoundingRect();
        // The path's current position is its last point, the end at the referenced table. The
        // margin of 3 allows for an end that lies just outside the box.
        QVERIFY(to.adjusted(-3, -3, 3, 3).contains(edge->path().currentPosition()));
    }
}

void TestDiagramForm::findSelectsAndCentresAndMarksNeighbours()
{
    const auto form = openForm();
    QVERIFY(!form->findTable("no_such_thing"));
    form->view()->zoomBy(3); // the diagram no longer fits: finding must scroll to the table
    // The search ignores case and accepts a part of the name: "ORDERS" finds dgm_orders.
    QVERIFY(form->findTable("ORDERS"));
    DiagramTableItem *orders = form->scene()->tableItem("dgm_orders");
    QVERIFY(orders->isSelected());
    const QPointF centre = form->view()->mapToScene(form->view()->viewport()->rect().center());
    QVERIFY2(orders->sceneBoundingRect().adjusted(-5, -5, 5, 5).contains(centre),
             "the found table is not in the middle of the view");
    // Its neighbours through any relation are marked, others not.
    for (const char *n : {"dgm_customers", "dgm_staff", "dgm_lines"})
        QCOMPARE(form->scene()->tableItem(n)->mark(), DiagramPaint::Mark::Neighbour);
    // dgm_shipments is two steps away, through dgm_lines, and marking stops at direct neighbours.
    QCOMPARE(form->scene()->tableItem("dgm_shipments")->mark(), DiagramPaint::Mark::None);
    int highlighted = 0;
    for (QGraphicsPathItem *edge : form->scene()->edgeItems())
        highlighted += form->scene()->edgeHighlighted(edge->data(0).toInt()) ? 1 : 0;
    // Of the six relations, three touch dgm_orders, one for each marked neighbour. The
    // self-reference of dgm_staff stays plain although that table is marked.
    QCOMPARE(highlighted, 3);
    // A part of a name finds it too.
    QVERIFY(form->findTable("shipm"));
    QVERIFY(form->scene()->tableItem("dgm_shipments")->isSelected());
    // A new find replaces the selection instead of adding to it.
    QVERIFY(!orders->isSelected());
}

void TestDiagramForm::doubleClickAsksForTheTableWindow()
{
    const auto form = openForm();
    QSignalSpy open(form.get(), &DiagramForm::openTableRequested);
    DiagramTableItem *staff = form->scene()->tableItem("dgm_staff");
    // After fitting or scrolling, the table could lie outside the viewport, where a click would
    // miss it. Centring it first makes the mapped point a visible one.
    form->view()->centerOn(staff);
    const QPoint at = form->view()->mapFromScene(staff->sceneBoundingRect().center());
    QTest::mouseDClick(form->view()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(open.size(), 1);
    // The signal carries the profile as well as the table's key, so that the receiver knows which
    // database is meant.
    QCOMPARE(open.first(), QVariantList({"sales", "dgm_staff"}));
}

void TestDiagramForm::zoomByKeysAndWheelAndFit()
{
    const auto form = openForm();
    const double start = form->view()->zoom();
    form->view()->setFocus();
    QTest::keyClick(form->view(), Qt::Key_Plus);
    QVERIFY(form->view()->zoom() > start * 1.2);
    QTest::keyClick(form->view(), Qt::Key_Minus);
    // The first minus roughly undoes the plus, and the second takes the zoom below its starting
    // value.
    QTest::keyClick(form->view(), Qt::Key_Minus);
    QVERIFY(form->view()->zoom() < start);
    const QPoint middle = form->view()->viewport()->rect().center();
    // A vertical angle of 120 is one notch of an ordinary wheel. No modifier key is held, so the
    // plain wheel must zoom.
    QWheelEvent wheel(middle,
                      form->view()->viewport()->mapToGlobal(middle),
                      {},
                      {0, 120},
                      Qt::NoButton,
                      {},
                      Qt::NoScrollPhase,
                      false);
    const double beforeWheel = form->view()->zoom();
    // A scroll area gets its wheel events through the viewport, so the event is sent there and not
    // to the view.
    QApplication::sendEvent(form->view()->viewport(), &wheel);
    QVERIFY(form->view()->zoom() > beforeWheel);
    QTest::keyClick(form->view(), Qt::Key_0);
    // Fitted: every table is inside the view.
    const QRectF visible
        = form->view()->mapToScene(form->view()->viewport()->rect()).boundingRect();
    // The margin of 1 absorbs rounding between viewport pixels and scene coordinates.
    QVERIFY(visible.adjusted(-1, -1, 1, 1).contains(form->scene()->itemsBoundingRect()));
}

void TestDiagramForm::choosesTablesBySchemaAndNeighbours()
{
    const auto form = openForm({"dgm_orders", "dgm_customers", "nope"});
    // The unknown name is reported but does not stop the others. The keys come back in the model's
    // order, not in the order requested.
    QCOMPARE(form->scene()->model().tableKeys(), QStringList({"dgm_customers", "dgm_orders"}));
    // Relations to tables that were not chosen are left out, so just the one between these two
    // remains.
    QCOMPARE(form->scene()->edgeItems().size(), 1);
    QVERIFY(m_interaction.texts("message").contains("No such table: nope"));

    // One spy serves several layouts: each wait() needs a signal that arrives after it began,
    // which holds because ready comes later through the event loop.
    QSignalSpy ready(form.get(), &DiagramForm::ready);
    // Neighbours are sought in the whole database, not in the two tables now shown, neither of
    // which is dgm_shipments.
    form->chooseNeighbours("dgm_shipments", 1);
    QVERIFY(ready.wait(30000));
    QCOMPARE(form->scene()->model().tableKeys(), QStringList({"dgm_lines", "dgm_shipments"}));
    form->chooseNeighbours("dgm_shipments", 2);
    QVERIFY(ready.wait(30000));
    // The second step goes on from dgm_lines and adds dgm_orders and dgm_products.
    QCOMPARE(form->scene()->model().tableKeys(),
             QStringList({"dgm_lines", "dgm_orders", "dgm_products", "dgm_shipments"}));
    // SQLite calls its default schema "main", and the name is accepted although the table keys
    // carry no such prefix.
    form->chooseSchema("main");
    QVERIFY(ready.wait(30000));
    QCOMPARE(form->scene()->model().tables.size(), 7);
    m_interaction.clearPrompts();
    form->chooseSchema("elsewhere");
    // The refusal comes within the call itself, so there is nothing to wait for.
    QCOMPARE(m_interaction.texts("message"),
             QStringList{"The schema \"elsewhere\" has no tables."});
}

void TestDiagramForm::hideColumnsShowsTablesOnly()
{
    const auto form = openForm();
    const double tall = form->scene()->tableItem("dgm_shipments")->boundingRect().height();
    QSignalSpy ready(form.get(), &DiagramForm::ready);
    form->setHideColumns(true);
    QVERIFY(ready.wait(30000));
    const double flat = form->scene()->tableItem("dgm_shipments")->boundingRect().height();
    // Without column rows, the box must be less than a third of its former height.
    QVERIFY2(flat * 3 < tall, qPrintable(QStringLiteral("%1 vs %2").arg(flat).arg(tall)));
    // Hiding columns affects the boxes and not the relations.
    QCOMPARE(form->scene()->edgeItems().size(), 6);
}

void TestDiagramForm::movedTableKeptWhenSavedAndReopened()
{
    const auto form = openForm();
    DiagramTableItem *staff = form->scene()->tableItem("dgm_staff");
    QGraphicsPathItem *selfEdge = nullptr;
    for (QGraphicsPathItem *e : form->scene()->edgeItems()) {
        const DiagramForeignKey &fk = form->scene()->model().foreignKeys[e->data(0).toInt()];
        if (fk.selfReferencing())
            selfEdge = e;
    }
    QVERIFY(selfEdge);
    // The target is far from the laid-out diagram, so a relation that stayed behind could not end
    // inside the moved box.
    staff->setPos(QPointF(-900, 2000));
    // The relation follows the table.
    QVERIFY(staff->sceneBoundingRect()
                .adjusted(-3, -3, 3, 3)
                .contains(selfEdge->path().currentPosition()));
    const QString file = m_dir->filePath("sales.json");
    form->setEngine("neato");
    QSignalSpy ready(form.get(), &DiagramForm::ready);
    QVERIFY(ready.wait(30000)); // laid out again by neato: the move is gone
    // The item is looked up again because a new layout may have replaced the scene's items, which
    // would leave the old pointer invalid.
    staff = form->scene()->tableItem("dgm_staff");
    staff->setPos(QPointF(-900, 2000));
    form->saveTo(file);

    // This lookup answers to whatever name it is given; that the profile is "sales" must therefore
    // come from the file.
    DiagramForm again(m_interaction, [this](const QString &) { return m_connection; });
    QSignalSpy reopened(&again, &DiagramForm::ready);
    again.openFrom(file);
    QVERIFY(reopened.wait(30000));
    QCOMPARE(again.profile(), QStringLiteral("sales"));
    QCOMPARE(again.engine(), QStringLiteral("neato"));
    QCOMPARE(again.scene()->tableItem("dgm_staff")->pos(), QPointF(-900, 2000));
    const DiagramGeometry saved = form->scene()->geometry();
    const DiagramGeometry shown = again.scene()->geometry();
    // Places are compared by their top left corners, for the untouched tables as well as for the
    // moved one.
    for (const QString &key : DiagramFixture::tableKeys("sqlite"))
        QCOMPARE(shown.tables.value(key).topLeft(), saved.tables.value(key).topLeft());
}

void TestDiagramForm::openingReportsVanishedTablesAndRefusesOtherFiles()
{
    const auto form = openForm();
    const QString file = m_dir->filePath("sales.json");
    form->saveTo(file);
    {
        DbConnection c(m_connection);
        c.open();
        // Dropped after saving, so the file names seven tables and the database has six.
        c.execute("drop table dgm_shipments");
    }
    m_interaction.clearPrompts();
    DiagramForm again(m_interaction, [this](const QString &) { return m_connection; });
    QSignalSpy ready(&again, &DiagramForm::ready);
    again.openFrom(file);
    QVERIFY(ready.wait(30000));
    QCOMPARE(again.scene()->model().tables.size(), 6);
    QCOMPARE(
        m_interaction.texts("message"),
        QStringList{"These tables of the diagram are no longer in the database: dgm_shipments"});

    const QString other = m_dir->filePath("other.json");
    QFile f(other);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\"name\": \"not a diagram\"}");
    f.close();
    m_interaction.clearPrompts();
    again.openFrom(other);
    QCOMPARE(
        m_interaction.texts("message"),
        QStringList{"\"" + other + "\" is not a schema diagram file: it does not say it is one."});
    // The refused file leaves the diagram that was already open in place.
    QCOMPARE(again.scene()->model().tables.size(), 6);
}

void TestDiagramForm::exportsAndPrints()
{
    const auto form = openForm();
    for (const char *suffix : {"svg", "png", "pdf", "dot"}) {
        const QString path = m_dir->filePath(QStringLiteral("sales.%1").arg(QLatin1String(suffix)));
        form->exportTo(path);
        // The suffix alone selects the format. The size limit rules out an empty file or a bare
        // header.
        QVERIFY2(QFileInfo(path).size() > 100, suffix);
    }
    QVERIFY(QImage(m_dir->filePath("sales.png")).width() > 100);
    m_interaction.clearPrompts();
    form->exportTo(m_dir->filePath("sales.bmp"));
    QCOMPARE(m_interaction.texts("message").size(), 1);
    QVERIFY(m_interaction.texts("message").first().contains(
        "Diagrams are written as SVG, PNG, PDF, DOT files."));

    QPrinter printer;
    // Printing into a PDF file needs no printer on the machine.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir->filePath("printed.pdf"));
    form->printTo(printer);
    // The printer object still exists here, so printTo() must have finished the document by the
    // time it returns.
    QFile printed(m_dir->filePath("printed.pdf"));
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QVERIFY(printed.readAll().startsWith("%PDF-"));
}

void TestDiagramForm::asksBeforeLayingOutMoreThanTheLimit()
{
    DiagramForm form(m_interaction, [this](const QString &) { return m_connection; });
    form.setTableLimit(5);
    // The answer "no" has to be queued before the form asks, which happens while showProfile()'s
    // work runs.
    m_interaction.queue(false);
    QSignalSpy ready(&form, &DiagramForm::ready);
    form.showProfile("sales");
    // After a refusal no ready signal comes, so the test polls the status text instead.
    QTRY_VERIFY_WITH_TIMEOUT(form.statusText().startsWith("Not laid out"), 30000);
    QCOMPARE(m_interaction.texts("confirm"),
             QStringList{"The diagram has 7 tables, more than the limit of 5. Lay them all out?"});
    QCOMPARE(ready.size(), 0);
    QVERIFY(form.scene()->items().isEmpty());
    // This time the answer is yes: the same 7 tables are laid out despite the limit of 5.
    m_interaction.queue(true);
    form.chooseAll();
    QVERIFY(ready.wait(30000));
    QCOMPARE(form.scene()->model().tables.size(), 7);
}

void TestDiagramForm::databaseWithoutForeignKeysSaysSo()
{
    // Openings after this use the new file, since the lookup reads the member when it is called;
    // the fixture made by init() is not shown.
    m_connection = "Provider=SQLite;Data Source=" + m_dir->filePath("plain.db") + ";Mode=Create;";
    {
        DbConnection c(m_connection);
        c.open();
        c.execute("create table one (id integer primary key)");
    }
    const auto form = openForm();
    QCOMPARE(form->statusText(),
             QStringLiteral("1 tables, 0 relations. The tables have no foreign keys."));
    QVERIFY(form->scene()->edgeItems().isEmpty());
}

QTEST_MAIN(TestDiagramForm)
#include "tst_diagramform.moc"
