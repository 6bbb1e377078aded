/*
 * Drives the parameter form and the statement runs that use it, inside a main window backed by a
 * small seeded database. Prompts and dialogs are answered from a queue, so each answer must be
 * queued before the action that asks for it. The first tests work on the form itself; the others
 * run statements with placeholders, fill in values from within the dialog handler, wait for the
 * run to end, and then look at the history or the stored data.
 */
#include "../frame/MainWindowWorld.h"
#include "connections/DbQuery.h"
#include "sql/FParam.h"
#include "sql/History.h"
#include "sql/HistoryForm.h"
#include "sql/SqlForm.h"
#include "sql/UnitForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
// Adds to the base window a table t with two rows, plus shortcuts to the form, the history and a
// ready editor.
struct World : MainWindowWorld
{
    World()
        : MainWindowWorld({"create table t(id integer, name varchar(40))",
                           "insert into t values (1, 'one'), (2, 'two')"})
    {}
    TFParam &params() { return *form->paramForm(); }
    // Joins the three columns of each parameter row with bars. Tests compare the start (name) and
    // the end (value) and leave the middle column open, as in "id|...|42".
    QStringList rows()
    {
        QStringList out;
        QTreeWidget *box = params().ParamBox();
        for (int i = 0; i < box->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *r = box->topLevelItem(i);
            out << r->text(0) + "|" + r->text(1) + "|" + r->text(2);
        }
        return out;
    }
    HistoryModel &history() { return *form->historyForm()->model(); }
    TSQLForm *editor(const QString &text)
    {
        TSQLForm *e = form->NewSQL();
        e->GSQL()->setText(text);
        e->selectProfile("Shop");
        return e;
    }
};
} // namespace

class TestParamForm : public QObject
{
    Q_OBJECT
private slots:
    void commandsAndButton()
    {
        World w;
        QAction *param = w.form->action("Param");
        QVERIFY(param);
        QCOMPARE(param->text(), QString("Parameters"));
        QCOMPARE(param->statusTip(), QString("Show parameters"));
        QVERIFY(param->shortcut().isEmpty());
        TSQLForm *e = w.editor("select 1");
        QAction *button = e->findChild<QAction *>("Params");
        QVERIFY(button);
        QVERIFY(e->findChild<QToolBar *>("EditorTools")->actions().contains(button));
        // Queued first because the dialog is answered while trigger() runs. A dialog with any
        // other title gets -1 instead of Accepted.
        w.env.interaction.queueDialog(
            [](QDialog &d) { return d.windowTitle() == "Parameters" ? QDialog::Accepted : -1; });
        button->trigger();
        QCOMPARE(w.env.interaction.prompts().back().title, QString("Parameters"));
        // The unit test window has the command too.
        QAction *unit = w.form->unitForm()->findChild<QAction *>("Parameters");
        QVERIFY(unit);
        unit->trigger();
        QCOMPARE(w.env.interaction.prompts().back().title, QString("Parameters"));
    }

    void addEditDeleteAndScript()
    {
        World w;
        TFParam &p = w.params();
        w.form->showParameters();
        p.Types()->setCurrentText("Number");
        p.ChkMessage()->setChecked(true);
        // Adding asks for the name and then the value, so the answers are queued in that order.
        // With ChkMessage ticked, a summary prompt follows.
        w.env.interaction.queue(QString("id"));
        w.env.interaction.queue(QString("42"));
        p.AddClick();
        QCOMPARE(w.env.interaction.prompts().back().text,
                 QString("Add param \r\n Name : id\r\n Value : 42\r\n Size : 2"));
        p.ChkMessage()->setChecked(false);
        // A value that is no number adds nothing and is reported.
        w.env.interaction.queue(QString("bad"));
        w.env.interaction.queue(QString("abc"));
        p.AddClick();
        p.Types()->setCurrentText("String");
        w.env.interaction.queue(QString("name"));
        w.env.interaction.queue(QString("x"));
        p.AddClick();
        QCOMPARE(w.rows().size(), 2);
        QVERIFY(w.rows()[0].startsWith("id|") && w.rows()[0].endsWith("|42"));
        QVERIFY(w.rows()[1].startsWith("name|") && w.rows()[1].endsWith("|x"));
        // Rows alternate: the second (odd) cream.
        QVERIFY(p.ParamBox()->topLevelItem(0)->background(0).color()
                != p.ParamBox()->topLevelItem(1)->background(0).color());
        // Editing works on the current row and asks for the value alone, so one answer is enough.
        p.ParamBox()->setCurrentItem(p.ParamBox()->topLevelItem(1));
        w.env.interaction.queue(QString("y"));
        p.EditClick();
        QVERIFY(w.rows()[1].endsWith("|y"));
        // Answers the prompt for the table name. The script opens in a new page and lists the
        // parameters as placeholders, :id and :name, not their values.
        w.env.interaction.queue(QString("T"));
        const int pages = w.form->PageBin->count();
        p.GenerateScript();
        QCOMPARE(w.form->PageBin->count(), pages + 1);
        QCOMPARE(w.form->currentEditor()->GSQL()->text(),
                 QString("insert into T values (:id,:name);"));
        // Deleting takes the current row only, leaving one for ClearClick to remove.
        p.ParamBox()->setCurrentItem(p.ParamBox()->topLevelItem(0));
        p.DeleteClick();
        QCOMPARE(w.rows().size(), 1);
        p.ClearClick();
        QVERIFY(w.rows().isEmpty());
    }

    // Running a statement with placeholders asks for their values and binds them; the next
    // run offers the values used last; Close runs nothing.
    void executeAsksAndBinds()
    {
        World w;
        TSQLForm *e = w.editor("select name from t where id = :id");
        QStringList seen;
        // Called while SmartExecExecute() is running. If the dialog is not the parameter form, or
        // has no Run button to show, it is rejected, so nothing runs and the checks below fail.
        w.env.interaction.queueDialog([&](QDialog &d) {
            auto *form = qobject_cast<TFParam *>(&d);
            if (!form)
                return int(QDialog::Rejected);
            auto &p = *form;
            seen = w.rows();
            // isVisibleTo() asks whether the button would show if the form did, so the answer does
            // not depend on the form being on screen.
            if (!p.button("Run")->isVisibleTo(&p))
                return int(QDialog::Rejected);
            p.Types()->setCurrentText("Number");
            p.ParamBox()->setCurrentItem(p.ParamBox()->topLevelItem(0));
            w.env.interaction.queue(QString("2"));
            p.EditClick();
            return int(QDialog::Accepted);
        });
        e->SmartExecExecute();
        // The run must be over before the history is read.
        QVERIFY(e->waitForRun());
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].startsWith("id|"));
        QCOMPARE(w.history().count(), 1);
        QVERIFY2(w.history().entry(0).type != "ERROR", qPrintable(w.history().entry(0).result));
        // The history keeps the statement as typed, with :id in it and not the bound 2.
        QCOMPARE(w.history().entry(0).sql, QString("select name from t where id = :id"));

        // Again: the value used last is offered; closing runs nothing.
        w.env.interaction.queueDialog([&](QDialog &) {
            seen = w.rows();
            return int(QDialog::Rejected);
        });
        e->SmartExecExecute();
        QVERIFY(e->waitForRun());
        // The offered row now ends in 2, the value entered in the first run, and the history count
        // stays at 1 because the rejected dialog stopped the run.
        QVERIFY(seen[0].endsWith("|2"));
        QCOMPARE(w.history().count(), 1);
    }

    void positionalPlaceholdersInAScript()
    {
        World w;
        // The script holds three question marks, but the one inside the literal is no placeholder,
        // so the form must list two rows, not three.
        TSQLForm *e = w.editor("insert into t(id, name) values (?, ?);\n"
                               "select 'a ? in a literal' from t where id = 3;");
        e->SyncConnection(); // Execute each uses the connection as it is
        int asked = 0;
        w.env.interaction.queueDialog([&](QDialog &d) {
            auto *form = qobject_cast<TFParam *>(&d);
            if (!form)
                return int(QDialog::Rejected);
            auto &p = *form;
            asked = int(w.rows().size());
            p.Types()->setCurrentText("Number");
            // Rows follow the order of the placeholders: row 0 feeds id and row 1 feeds name.
            p.ParamBox()->setCurrentItem(p.ParamBox()->topLevelItem(0));
            w.env.interaction.queue(QString("3"));
            p.EditClick();
            p.Types()->setCurrentText("String");
            p.ParamBox()->setCurrentItem(p.ParamBox()->topLevelItem(1));
            // The quote and the semicolon would break the statement, or split the script, if the
            // value were pasted into the text. Reading it back unchanged shows that it was bound.
            w.env.interaction.queue(QString("it's; three"));
            p.EditClick();
            return int(QDialog::Accepted);
        });
        e->ExecEachExecute();
        QVERIFY(e->waitForRun());
        QCOMPARE(asked, 2);
        // A separate connection reads the row, so the check rests on what reached the database and
        // not on the editor's own state.
        DbConnection db(w.shopConnectionString());
        db.open();
        DbQuery q(db, "select name from t where id = 3");
        q.open();
        QCOMPARE(q.value(0).toString(), QString("it's; three"));
        // One entry for each statement of the script.
        QCOMPARE(w.history().count(), 2);
        QVERIFY2(w.history().entry(0).type != "ERROR", qPrintable(w.history().entry(0).result));
    }
};

// Widgets need a full application object, which this macro sets up before the tests run.
QTEST_MAIN(TestParamForm)
#include "tst_paramform.moc"
