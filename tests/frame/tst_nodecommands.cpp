// Commands started from a node of the object tree act on that node's object, on its own
// profile's connection, with two profiles connected that hold a table of the same name.
#include "../connections/tst_dataaccess_backends.h"
#include "MainWindowWorld.h"
#include "connections/DbQuery.h"
#include "connections/RowSet.h"
#include "frame/MainForm.h"
#include "sql/SqlForm.h"
#include "tables/TabForm.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTree.h"

#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

using Backends::Kind;

namespace {

QString schemaOf(Kind kind)
{
    return kind == Kind::Sqlite     ? QStringLiteral("SQLite.scm")
           : kind == Kind::Postgres ? QStringLiteral("PostgreSQL.scm")
                                    : QStringLiteral("MySQL.scm");
}

// One side: a profile whose database holds the table "dbe_twin" with a column of its own
// ("<side>_only") and its own number of rows.
struct Side
{
    QString profile;
    Kind kind;
    QString connectionString;
    QString ownColumn;
    int rows;
};

} // namespace

class TestNodeCommands : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void tableMenuOnEachProfile_data()
    {
        QTest::addColumn<Kind>("left");
        QTest::addColumn<Kind>("right");
        QTest::newRow("postgres+mariadb") << Kind::Postgres << Kind::MariaDb;
        QTest::newRow("sqlite+sqlite") << Kind::Sqlite << Kind::Sqlite;
    }
    void tableMenuOnEachProfile()
    {
        QFETCH(Kind, left);
        QFETCH(Kind, right);
        QTemporaryDir leftDir;
        QTemporaryDir rightDir;
        DBE_BACKEND(leftCs, left, leftDir);
        DBE_BACKEND(rightCs, right, rightDir);
        QList<Side> sides{{"Left", left, leftCs, "left_only", 2},
                          {"Right", right, rightCs, "right_only", 3}};
        std::vector<std::unique_ptr<DbConnection>> admins;
        std::vector<std::unique_ptr<Backends::Cleanup>> cleanups;
        for (const Side &s : std::as_const(sides)) {
            auto admin = std::make_unique<DbConnection>(s.connectionString);
            admin->open();
            admin->execute("drop table if exists dbe_twin");
            admin->execute("create table dbe_twin (id integer, " + s.ownColumn + " varchar(10))");
            for (int i = 1; i <= s.rows; ++i)
                admin->execute(QString("insert into dbe_twin values (%1, 'v%1')").arg(i));
            cleanups.push_back(std::make_unique<Backends::Cleanup>(*admin));
            cleanups.back()->add("drop table dbe_twin");
            admins.push_back(std::move(admin));
        }
        MainWindowWorld w({}, [&sides](TestEnv &env) {
            for (const Side &s : std::as_const(sides))
                MainWindowWorld::addProfile(env, s.profile, s.connectionString, schemaOf(s.kind));
            env.cfg->SetBool("RecLimit", false); // opening a table counts its rows
        });
        TFormCCenter *center = w.form->connectionCenter();
        // Both trees are built; the center stays open on the second profile.
        center->OpenConnection("Left");
        center->OpenConnection("Right");
        QCOMPARE(center->openProfile(), QString("Right"));

        for (const Side &s : std::as_const(sides)) {
            const QString other = s.ownColumn == "left_only" ? "right_only" : "left_only";
            QTreeWidgetItem *node = tableNode(center->ConnectLst, s.profile, "dbe_twin");
            QVERIFY2(node, qPrintable(s.profile));
            QMenu *menu = center->popupMenuFor(node);
            QVERIFY(menu);
            QCOMPARE(menu->objectName(), QString("TablesMenu"));
            const auto select = [&] {
                center->ConnectLst->setCurrentItem(node);
            };
            const auto editor = [&w]() {
                return w.form->currentEditor();
            };

            // DDL: the node's table, in an editor on the node's profile.
            select();
            menuAction(menu, "TableDDL")->trigger();
            QVERIFY(editor());
            QCOMPARE(editor()->GetDBName(), s.profile);
            QVERIFY2(editor()->GSQL()->text().contains(s.ownColumn),
                     qPrintable(editor()->GSQL()->text()));
            QVERIFY(!editor()->GSQL()->text().contains(other));

            // Drop table: quoted for the node's database, bound to its profile.
            select();
            menuAction(menu, "DropTable")->trigger();
            QCOMPARE(editor()->GetDBName(), s.profile);
            const QString drop = editor()->GSQL()->text();
            QVERIFY2(drop.startsWith("DROP TABLE ") && drop.contains("dbe_twin"), qPrintable(drop));
            QCOMPARE(drop.contains('`'), s.kind == Kind::MariaDb);

            // Show table: the node's rows on its profile, counted there.
            select();
            menuAction(menu, "ShowTable")->trigger();
            auto *table = qobject_cast<TTblForm *>(w.form->PageBin->currentWidget());
            QVERIFY(table);
            QCOMPARE(table->GetDBName(), s.profile);
            QVERIFY(table->ADOTable().fieldNames().contains(s.ownColumn, Qt::CaseInsensitive));
            QCOMPARE(table->ADOTable().recordCount(), s.rows);
            QCOMPARE(w.form->status(), QString("Record count %1").arg(s.rows));

            // The window's generators write for its own profile.
            table->command("genSelect")->trigger();
            QCOMPARE(editor()->GetDBName(), s.profile);

            // Alter table: the designer shows the window's table, its columns read without
            // its rows.
            QStringList designed;
            w.env.interaction.queueDialog([&designed](QDialog &d) {
                auto &designer = static_cast<TTabForm &>(d);
                for (int i = 0; i < designer.TabStruct->topLevelItemCount(); ++i)
                    designed << designer.TabStruct->topLevelItem(i)->text(0).toLower();
                return int(QDialog::Rejected);
            });
            table->AlterTableExecute();
            QVERIFY2(designed.contains(s.ownColumn), qPrintable(designed.join(',')));
            QVERIFY(!designed.contains(other));
            table->ADOTable().close();
        }
        // Nothing was shown as an error.
        QVERIFY2(w.env.interaction.texts("message").isEmpty(),
                 qPrintable(w.env.interaction.texts("message").join('\n')));
    }

private:
    // The node of `table` below the profile's "Tables" category (a name shown with its schema
    // included).
    static QTreeWidgetItem *
    tableNode(QTreeWidget *tree, const QString &profile, const QString &table)
    {
        for (int p = 0; p < tree->topLevelItemCount(); ++p) {
            QTreeWidgetItem *top = tree->topLevelItem(p);
            if (top->text(0) != profile)
                continue;
            for (int c = 0; c < top->childCount(); ++c) {
                QTreeWidgetItem *category = top->child(c);
                if (ObjectTree::ruleNameFor(category->text(0)) != QLatin1String("Tables"))
                    continue;
                for (int o = 0; o < category->childCount(); ++o) {
                    const QString text = category->child(o)->text(0);
                    if (text == table || text.endsWith('.' + table))
                        return category->child(o);
                }
            }
        }
        return nullptr;
    }
    static QAction *menuAction(QMenu *menu, const QString &name)
    {
        for (QAction *a : menu->actions()) {
            if (a->objectName() == name)
                return a;
        }
        qFatal("no %s in the menu", qPrintable(name));
        return nullptr;
    }
};

QTEST_MAIN(TestNodeCommands)
#include "tst_nodecommands.moc"
