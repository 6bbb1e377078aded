// The pop-up menu of a table node in the object tree: "Rename" asks the new name and writes the
// statement into an editor, which renames the table when run; "Alter table" opens the designer
// on the table's columns.
#include "MainWindowWorld.h"
#include "connections/DbQuery.h"
#include "sql/SqlForm.h"
#include "tables/TabForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTree.h"
#include <QAction>
#include <QMenu>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
// Holds "Shop" with one table of two rows. The constructor leaves the profile unopened, so each
// test calls OpenConnection before it looks for a node.
struct World : MainWindowWorld
{
    World()
        : MainWindowWorld({"create table items (id integer primary key, name varchar(20), "
                           "price numeric(8,2))",
                           "insert into items values (1, 'pen', 1.5), (2, 'ink', 3)"})
    {}
    // Searches only the first top-level node, so "Shop" has to come first in the tree. Returns
    // null when no table has that name.
    QTreeWidgetItem *tableNode(const QString &name) const
    {
        QTreeWidget *tree = form->connectionCenter()->ConnectLst;
        QTreeWidgetItem *profile = tree->topLevelItem(0);
        for (int c = 0; c < profile->childCount(); ++c) {
            QTreeWidgetItem *category = profile->child(c);
            // Compared through the rule name rather than the caption, because a category's caption
            // also carries its object count, as in "Tables (1)".
            if (ObjectTree::ruleNameFor(category->text(0)) != QLatin1String("Tables"))
                continue;
            for (int o = 0; o < category->childCount(); ++o)
                if (category->child(o)->text(0) == name)
                    return category->child(o);
        }
        return nullptr;
    }
    // The entry of the node's pop-up menu captioned `caption`, with the node made current as a
    // right click does.
    QAction *menuEntry(QTreeWidgetItem *node, const QString &caption) const
    {
        TFormCCenter *center = form->connectionCenter();
        center->ConnectLst->setCurrentItem(node);
        QMenu *menu = center->popupMenuFor(node);
        // Null stands both for a node without a menu and for a menu without the caption; callers
        // check the result before using it.
        if (!menu)
            return nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    // Reads the names from the database over a connection of its own, so the result shows what was
    // really stored, whatever the tree displays.
    QStringList tables()
    {
        DbConnection db(shopConnectionString());
        db.open();
        DbQuery q(db, "select name from sqlite_master where type = 'table' order by name");
        q.open();
        QStringList names;
        for (; !q.eof(); q.next())
            names << q.value(0).toString();
        return names;
    }
};
} // namespace

// Every test, and every data row, builds a fresh World, so a table renamed in one is "items" again
// in the next.
class TstTableNodeMenu : public QObject
{
    Q_OBJECT
private slots:
    void rename_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::newRow("plain") << "goods";
        // This name and "order" parse in RENAME TO only when quoted, and the exact comparison with
        // tables() also requires the capitals to survive.
        QTest::newRow("blank and upper case") << "Old Stock";
        QTest::newRow("reserved word") << "order";
    }
    void rename()
    {
        QFETCH(QString, newName);
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        QTreeWidgetItem *node = w.tableNode("items");
        QVERIFY(node);
        QAction *rename = w.menuEntry(node, "Rename");
        QVERIFY(rename);
        QVERIFY(rename->isEnabled());
        const int pages = w.form->PageBin->count();
        // Queued before the trigger, since the prompt is raised and answered inside trigger().
        w.env.interaction.queue(newName);
        rename->trigger();
        QCOMPARE(w.env.interaction.prompts().back().title, QString("Rename"));
        QCOMPARE(w.form->PageBin->count(), pages + 1);
        TSQLForm *editor = w.form->currentEditor();
        QVERIFY(editor);
        QVERIFY2(editor->GSQL()->text().contains("RENAME TO", Qt::CaseInsensitive),
                 qPrintable(editor->GSQL()->text()));
        QVERIFY(editor->selectProfile("Shop"));
        w.env.interaction.queue(true); // the question before an ALTER statement
        editor->SmartExecExecute();
        // The statement may still be running when SmartExecExecute returns; the checks on the
        // database have to wait for its end.
        QVERIFY(editor->waitForRun());
        QCOMPARE(w.env.interaction.prompts().back().kind, QString("confirm"));
        QCOMPARE(w.tables(), QStringList{newName});
        DbConnection db(w.shopConnectionString());
        db.open();
        // Finding both inserted rows shows that the table was renamed with its data. The quotes
        // are needed for "Old Stock" and "order".
        DbQuery count(db, "select count(*) from \"" + newName + "\"");
        count.open();
        QCOMPARE(count.value(0).toInt(), 2);
    }

    // The same name, or no answer, writes nothing.
    void renameDeclined_data()
    {
        // A QVariant column lets one row hold an invalid value for a cancelled prompt and another
        // hold a string.
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("cancelled") << QVariant();
        QTest::newRow("same name") << QVariant(QString("items"));
    }
    void renameDeclined()
    {
        QFETCH(QVariant, answer);
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        QAction *rename = w.menuEntry(w.tableNode("items"), "Rename");
        QVERIFY(rename);
        const int pages = w.form->PageBin->count();
        w.env.interaction.queue(answer);
        rename->trigger();
        // Exactly one prompt: the name was asked for, and nothing further followed.
        QCOMPARE(w.env.interaction.prompts().size(), size_t(1));
        QCOMPARE(w.form->PageBin->count(), pages);
        QCOMPARE(w.tables(), QStringList{"items"});
    }

    void alterTable()
    {
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        QAction *alter = w.menuEntry(w.tableNode("items"), "Alter table");
        QVERIFY(alter);
        QVERIFY(alter->isEnabled());
        QList<TableDesign::ColumnEntry> seen;
        // The entries are copied out while the dialog exists, through a reference to `seen`, which
        // outlives the trigger below. The cast is unchecked and relies on "Alter table" opening a
        // TTabForm. Returning Rejected ends the dialog as cancelled.
        w.env.interaction.queueDialog([&seen](QDialog &d) {
            seen = static_cast<TTabForm &>(d).entries();
            return int(QDialog::Rejected);
        });
        alter->trigger();
        QCOMPARE(w.env.interaction.prompts().back().kind, QString("dialog"));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(0).name, QString("id"));
        QCOMPARE(seen.at(1).name, QString("name"));
        // The length of varchar(20) arrives as text in its own field, apart from the name.
        QCOMPARE(seen.at(1).size, QString("20"));
        QCOMPARE(seen.at(2).name, QString("price"));
    }
};

QTEST_MAIN(TstTableNodeMenu)
#include "tst_tablenodemenu.moc"
