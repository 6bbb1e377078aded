#include "MainWindowWorld.h"
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "frame/MainForm.h"
#include "sql/CompletionElements.h"
#include "support/Errors.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"

#include <QComboBox>
#include <QtTest>
#include <algorithm>

namespace {
// A main window on a test world with one SQLite profile "Shop" holding two tables; the object
// tree of "Shop" is built, so completion holds the table names.
struct World : MainWindowWorld
{
    World()
        : MainWindowWorld({"create table t(id integer, name varchar(20), price real)",
                           "insert into t values (1, 'a', 1.5)",
                           // A column named like the other table: its element must not take
                           // the table's.
                           "create table u(t bigint, born date, photo blob, active boolean)"})
    {
        form->connectionCenter()->OpenConnection("Shop");
    }

    CompletionElements &completion() { return form->connectionCenter()->completion(); }

    // "name:detail" of every element with `code`, in list order.
    QStringList elements(int code)
    {
        QStringList out;
        for (int i = 0; i < completion().count(); ++i) {
            const CompletionElements::Element &e = completion().at(i);
            if (e.elementCode == code)
                out << e.name + ":" + e.detail;
        }
        return out;
    }
    QStringList columns() { return elements(CompletionElements::FieldElementCode); }
    // Every element but the columns, as "name:code".
    QStringList objects()
    {
        QStringList out;
        for (int i = 0; i < completion().count(); ++i) {
            const CompletionElements::Element &e = completion().at(i);
            if (e.elementCode != CompletionElements::FieldElementCode)
                out << e.name + ":" + QString::number(e.elementCode);
        }
        return out;
    }
};

const QStringList kColumnsOfT{"id:int", "name:string", "price:double"};
// In the table's order.
const QStringList kColumnsOfU{"t:int", "born:DateTime", "photo:byte[]", "active:bool"};
} // namespace

class TestTableCompletion : public QObject
{
    Q_OBJECT
private slots:
    void treeFillsTableNamesOnly()
    {
        World w;
        QCOMPARE(w.elements(65), QStringList({"t:", "u:"}));
        QVERIFY(w.columns().isEmpty());
    }

    void secondTableReplacesTheFirstsColumns()
    {
        World w;
        const QStringList objects = w.objects();
        QVERIFY(objects.contains("t:65"));
        TTblForm *first = w.form->CreateNewTableForm("t", "Shop");
        QCOMPARE(first->windowTitle(), QString("Table :: t"));
        QCOMPARE(w.columns(), kColumnsOfT);

        TTblForm *second = w.form->CreateNewTableForm("u", "Shop");
        QVERIFY(second != first);
        QCOMPARE(second->windowTitle(), QString("Table :: u"));
        QCOMPARE(w.columns(), kColumnsOfU);
        // The tree's names stay, the table name "t" beside the column "t".
        QCOMPARE(w.objects(), objects);
        QCOMPARE(w.completion().count(), objects.size() + kColumnsOfU.size());
        QList<int> codesOfT;
        for (const CompletionElements::Element &e : w.completion().filter("t"))
            if (e.name == "t")
                codesOfT << e.elementCode;
        std::sort(codesOfT.begin(), codesOfT.end());
        QCOMPARE(codesOfT, QList<int>({65, CompletionElements::FieldElementCode}));

        // Opening again in the first window: the completion follows the table opened last.
        first->TabName()->setEditText("t");
        first->UpdateTableExecute();
        QCOMPARE(w.columns(), kColumnsOfT);
        QCOMPARE(w.objects(), objects);
        QCOMPARE(w.completion().count(), objects.size() + kColumnsOfT.size());
    }

    void failedOpenKeepsTheColumns()
    {
        World w;
        w.form->CreateNewTableForm("u", "Shop");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, w.form->CreateNewTableForm("missing", "Shop"));
        QCOMPARE(w.columns(), kColumnsOfU);
    }

    void newTreeDropsTheColumns()
    {
        // Building a tree starts the list afresh; the next opened table brings its columns.
        World w;
        w.form->CreateNewTableForm("t", "Shop");
        w.form->connectionCenter()->OpenConnection("Shop");
        QVERIFY(w.columns().isEmpty());
        QCOMPARE(w.elements(65), QStringList({"t:", "u:"}));
        w.form->CreateNewTableForm("u", "Shop");
        QCOMPARE(w.columns(), kColumnsOfU);
    }
};

QTEST_MAIN(TestTableCompletion)
#include "tst_tablecompletion.moc"
