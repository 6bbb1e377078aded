// The main window's table tools on a real SQLite database: a table's DDL from the tree (menu
// command and double click), its columns in the tree, the Create object menu of the database's
// kinds, Create table and Alter table, the description of a table window and the fill dialog
// from the launcher.
#include "MainWindowWorld.h"
#include "sql/ExForm.h"
#include "sql/SqlForm.h"
#include "tables/DataForms.h"
#include "tables/TabForm.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/InfoForm.h"
#include "tree/ObjectTree.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
struct World : MainWindowWorld
{
    explicit World(const std::function<void(TestEnv &)> &before = {})
        : MainWindowWorld({"create table items (id integer primary key, name varchar(20) not "
                           "null, price numeric(8,2))",
                           "insert into items values (1, 'pen', 1.5), (2, 'ink', 3)"},
                          before)
    {}
    QString currentText() const
    {
        TSQLForm *e = form->currentEditor();
        return e ? e->GSQL()->text() : QString("<no editor>");
    }
    QTreeWidgetItem *tableNode(const QString &name) const
    {
        QTreeWidget *tree = form->connectionCenter()->ConnectLst;
        QTreeWidgetItem *profile = tree->topLevelItem(0);
        for (int c = 0; c < profile->childCount(); ++c) {
            QTreeWidgetItem *category = profile->child(c);
            if (ObjectTree::ruleNameFor(category->text(0)) != QLatin1String("Tables"))
                continue;
            for (int o = 0; o < category->childCount(); ++o)
                if (category->child(o)->text(0) == name)
                    return category->child(o);
        }
        return nullptr;
    }
};
} // namespace

class TestMainFormDesign : public QObject
{
    Q_OBJECT
private slots:
    void tableStructureFromTheTree()
    {
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        QTreeWidgetItem *items = w.tableNode("items");
        QVERIFY(items);
        // Its columns, under "Columns".
        QCOMPARE(items->childCount(), 1);
        QTreeWidgetItem *columns = items->child(0);
        QCOMPARE(columns->text(0), QStringLiteral("Columns"));
        QCOMPARE(columns->childCount(), 3);
        QCOMPARE(columns->child(0)->text(0), QStringLiteral("id INTEGER PRIMARY KEY"));
        QCOMPARE(columns->child(1)->text(0), QStringLiteral("name varchar(20) NOT NULL"));

        // The DDL command of the tables' menu, and a double click.
        w.form->connectionCenter()->ConnectLst->setCurrentItem(items);
        const int pages = w.form->PageBin->count();
        w.form->action("TableDDL")->trigger();
        QCOMPARE(w.form->PageBin->count(), pages + 1);
        QVERIFY2(w.currentText().startsWith(QLatin1String("create table items (id integer"),
                                            Qt::CaseInsensitive),
                 qPrintable(w.currentText()));
        emit w.form->connectionCenter()->ConnectLst->itemDoubleClicked(items, 0);
        QCOMPARE(w.form->PageBin->count(), pages + 2);
        QVERIFY2(w.currentText().contains(QLatin1String("price numeric(8,2)")),
                 qPrintable(w.currentText()));
        // A double click on a column does nothing.
        emit w.form->connectionCenter()->ConnectLst->itemDoubleClicked(columns->child(0), 0);
        QCOMPARE(w.form->PageBin->count(), pages + 2);
        // With the option off, the template.
        w.env.cfg->SetBool("TableDDLOnDoubleClick", false);
        emit w.form->connectionCenter()->ConnectLst->itemDoubleClicked(items, 0);
        QVERIFY2(!w.currentText().contains(QLatin1String("numeric")), qPrintable(w.currentText()));
    }

    // SQLite has tables, views, indexes and triggers; the other create commands are not offered.
    void createMenuOfTheDatabasesKinds()
    {
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        for (const char *offered : {"NewTable", "CreateView", "CreateIndex", "CreateTr"})
            QVERIFY2(w.form->action(offered)->isVisible() && w.form->action(offered)->isEnabled(),
                     offered);
        for (const char *absent : {"NewUser", "CreateTS", "NewSQ", "CreatePack", "CreateSyn"})
            QVERIFY2(!w.form->action(absent)->isVisible() && !w.form->action(absent)->isEnabled(),
                     absent);
        QCOMPARE(w.form->action("NewTable")->shortcut(), QKeySequence("Alt+3"));
    }

    // Create table on the tree's database, and Alter table from a table window with its columns.
    void createAndAlterTable()
    {
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        w.env.interaction.queueDialog([](QDialog &d) {
            auto &designer = static_cast<TTabForm &>(d);
            designer.TBLName->setText("notes");
            designer.NameEdit->setText("body");
            designer.TypeEdit->setCurrentText("TEXT");
            designer.Button1Click();
            designer.NameEdit->setText("who");
            designer.CDevVal->setChecked(true);
            designer.DEFVALUE->setText("'%username%'");
            designer.Button1Click();
            designer.BitBtn1Click();
            return int(QDialog::Accepted);
        });
        w.form->infoForm()->MainSec.UserName = "scott";
        w.form->action("NewTable")->trigger();
        QVERIFY2(w.currentText().startsWith(QLatin1String("CREATE TABLE notes")),
                 qPrintable(w.currentText()));
        QVERIFY2(w.currentText().contains(QLatin1String("body TEXT")), qPrintable(w.currentText()));
        // The session's macros are expanded.
        QVERIFY2(w.currentText().contains(QLatin1String("who TEXT DEFAULT 'scott'")),
                 qPrintable(w.currentText()));

        TTblForm *table = w.form->CreateNewTableForm("items", "Shop");
        QVERIFY(table);
        QList<TableDesign::ColumnEntry> seen;
        w.env.interaction.queueDialog([&seen](QDialog &d) {
            seen = static_cast<TTabForm &>(d).entries();
            return int(QDialog::Rejected);
        });
        QAction *alter = table->findChild<QAction *>("AlterTable");
        QVERIFY(alter);
        QVERIFY(alter->isEnabled());
        alter->trigger();
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(1).name, QStringLiteral("name"));
        QCOMPARE(seen.at(1).type, QStringLiteral("VARCHAR"));
        QCOMPARE(seen.at(1).size, QStringLiteral("20"));
    }

    // "Get info" of a table window describes its grid in the description window.
    void descriptionOfATableWindow()
    {
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        TTblForm *table = w.form->CreateNewTableForm("items", "Shop");
        QVERIFY(table);
        QAction *info = table->findChild<QAction *>("GetInfo");
        QVERIFY(info);
        QVERIFY(info->isEnabled());
        info->trigger();
        TDescFormX *desc = w.form->descriptionForm();
        QCOMPARE(w.form->Pane->currentWidget(), desc);
        const QString text = desc->DetailData->toPlainText();
        QVERIFY2(text.contains(QLatin1String(" Records count : 2")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String(" Fields count : 3")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("All fields :  id, name, price")), qPrintable(text));
        QVERIFY(desc->UpdateButton->isEnabled());
        // The window described is closed: Update clears the text and forgets it.
        delete table;
        desc->Update();
        QVERIFY(desc->DetailData->toPlainText().isEmpty());
        QVERIFY(!desc->UpdateButton->isEnabled());
    }

    // "Get information" of a result window describes its grid the same way.
    void descriptionOfAResultWindow()
    {
        World w;
        TSQLForm *editor = w.form->NewSQL();
        QVERIFY(editor->selectProfile("Shop"));
        editor->GSQL()->setText("select id, name from items");
        editor->SmartExecExecute();
        QVERIFY(editor->waitForRun());
        auto *result = qobject_cast<TExForm *>(editor->Grids()->currentWidget());
        QVERIFY(result);
        QAction *info = result->findChild<QAction *>("GetInfo");
        QVERIFY(info);
        QVERIFY(info->isEnabled());
        info->trigger();
        TDescFormX *desc = w.form->descriptionForm();
        QCOMPARE(w.form->Pane->currentWidget(), desc);
        const QString text = desc->DetailData->toPlainText();
        QVERIFY2(text.contains(QLatin1String(" Records count : 2")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String(" Fields count : 2")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("All fields :  id, name")), qPrintable(text));
        QVERIFY(desc->UpdateButton->isEnabled());
        // The result window is closed: Update clears the text and forgets it.
        delete result;
        desc->Update();
        QVERIFY(desc->DetailData->toPlainText().isEmpty());
        QVERIFY(!desc->UpdateButton->isEnabled());
    }

    // The launcher's "Fill table" opens the dialog on the active table window's table.
    void fillTableFromTheLauncher()
    {
        World w;
        w.form->connectionCenter()->OpenConnection("Shop");
        w.form->CreateNewTableForm("items", "Shop");
        QString table;
        w.env.interaction.queueDialog([&table](QDialog &d) {
            table = static_cast<TGenDataForm &>(d).TabName->text();
            return int(QDialog::Rejected);
        });
        QVERIFY(w.form->action("RandomData")->isEnabled());
        w.form->action("RandomData")->trigger();
        QCOMPARE(table, QStringLiteral("items"));
    }
};

QTEST_MAIN(TestMainFormDesign)
#include "tst_mainform_design.moc"
