// The schema diagram from the main window: Tools and the tree's pop-up menus open it on the
// tree's connection, with the tables selected there; a double click opens the table window.
#include "MainWindowWorld.h"
#include "diagram/DiagramForm.h"
#include "diagram/DiagramScene.h"
#include "frame/MainForm.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTree.h"

#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

QAction *menuAction(QMenu *menu, const QString &name)
{
    for (QAction *a : menu->actions()) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

QTreeWidgetItem *tableNode(QTreeWidget *tree, const QString &table)
{
    QTreeWidgetItem *top = tree->topLevelItem(0);
    for (int c = 0; top && c < top->childCount(); ++c) {
        QTreeWidgetItem *category = top->child(c);
        if (ObjectTree::ruleNameFor(category->text(0)) != QLatin1String("Tables"))
            continue;
        for (int o = 0; o < category->childCount(); ++o) {
            if (category->child(o)->text(0) == table)
                return category->child(o);
        }
    }
    return nullptr;
}

} // namespace

class TestMainFormDiagram : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheTreeConnectionAndItsSelectedTables()
    {
        MainWindowWorld w(
            {"create table dgm_a (id integer primary key)",
             "create table dgm_b (id integer primary key, a_id integer references dgm_a)",
             "create table dgm_c (id integer primary key, b_id integer references dgm_b)"});
        TFormCCenter *center = w.form->connectionCenter();
        center->OpenConnection("Shop");
        QTreeWidgetItem *profileNode = center->ConnectLst->topLevelItem(0);
        QVERIFY(profileNode);

        // The connection's pop-up menu and Tools both offer it.
        QMenu *own = center->popupMenuFor(profileNode);
        QVERIFY(own && menuAction(own, "SchemaDiagram"));
        QMenu *tools = w.form->menuBar()->findChild<QMenu *>("mnuTools");
        QVERIFY(tools && menuAction(tools, "SchemaDiagram"));

        // From the tree's table node: that table only.
        QTreeWidgetItem *b = tableNode(center->ConnectLst, "dgm_b");
        QVERIFY(b);
        center->ConnectLst->setCurrentItem(b);
        QMenu *tableMenu = center->popupMenuFor(b);
        QVERIFY(tableMenu && menuAction(tableMenu, "SchemaDiagram"));
        menuAction(tableMenu, "SchemaDiagram")->trigger();
        DiagramForm *form = w.form->findChild<DiagramForm *>();
        QVERIFY(form);
        QTRY_COMPARE_WITH_TIMEOUT(form->scene()->model().tableKeys(), QStringList{"dgm_b"}, 30000);
        QCOMPARE(form->profile(), QStringLiteral("Shop"));
        QVERIFY(form->isVisible());

        // With the connection's node current: every table.
        center->ConnectLst->setCurrentItem(profileNode);
        menuAction(tools, "SchemaDiagram")->trigger();
        QCOMPARE(w.form->findChildren<DiagramForm *>().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(form->scene()->model().tables.size(), 3, 30000);
        QCOMPARE(form->scene()->edgeItems().size(), 2);

        // A double click on a table opens its table window.
        emit form->openTableRequested("Shop", "dgm_c");
        QTRY_VERIFY(!w.form->findChildren<TTblForm *>().isEmpty());
        QVERIFY2(w.env.interaction.texts("message").isEmpty(),
                 qPrintable(w.env.interaction.texts("message").join('\n')));
    }
};

QTEST_MAIN(TestMainFormDiagram)
#include "tst_mainform_diagram.moc"
