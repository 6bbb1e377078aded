/*
 * Drives the history window through its named commands and checks the status strip, navigation,
 * deletion, copying, searching, and saving to a file or the state store. Most tests use Fixture,
 * which joins the form to a TestEnv and records the SQL texts the form hands over for opening.
 * Answers to questions and file prompts have to be queued in the environment's interaction before
 * the command that asks is run; what was asked is read back from it afterwards. The tests of
 * double-clicking and of the saved list show a real window, because they depend on it being
 * visible.
 */
#include "TestEnv.h"
#include "sql/HistoryForm.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace {
const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0, 0));

// The order of the members matters: the form is built from env and its hook appends to opened, so
// both come first and are destroyed after the form.
struct Fixture
{
    TestEnv env;
    QStringList opened;
    THistoryForm form{*env.store,
                      env.interaction,
                      env.platform,
                      THistoryForm::Hooks{[this](const QString &sql) { opened << sql; }, {}}};

    void fill(int n)
    {
        // The index is also the row count, so entry i shows the result "i rows".
        for (int i = 0; i < n; ++i)
            form.AddToHistory(QString("select %1 from emp").arg(i), kStart, i, {});
    }
    // The name has to be one the form knows, because the action is used without a check.
    void run(const QString &name) { form.command(name)->trigger(); }
};
} // namespace

class TestHistoryForm : public QObject
{
    Q_OBJECT
private slots:
    void addShowsResultInStatusStrip()
    {
        Fixture f;
        f.form.AddToHistory("select * from emp", kStart, 3, {});
        QCOMPARE(f.form.HistoryExtra()->text(), QString("(1) Result : 3 rows"));
        // White marks a success and black a failure; the number in the text is the entry's row
        // plus one.
        QCOMPARE(f.form.HistoryExtra()->palette().color(QPalette::WindowText), QColor(Qt::white));
        f.form.AddToHistory("select * from nope", kStart, 0, "no such table: nope");
        QCOMPARE(f.form.HistoryExtra()->text(), QString("(2) Result : no such table: nope"));
        QCOMPARE(f.form.HistoryExtra()->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(f.form.selectedRow(), -1); // the new row is not selected
    }

    void navigationOpensEditors()
    {
        Fixture f;
        f.fill(3);
        f.run("HistoryNext"); // nothing selected: nothing happens
        QVERIFY(f.opened.isEmpty());
        f.run("HistoryFirst");
        QCOMPARE(f.opened, QStringList{"select 0 from emp"});
        QCOMPARE(f.form.selectedRow(), 0);
        QVERIFY(!f.form.command("HistoryPrev")->isEnabled());
        f.run("HistoryPrev"); // on the first: nothing
        QCOMPARE(f.opened.size(), 1);
        f.run("HistoryNext");
        QCOMPARE(f.form.selectedRow(), 1);
        f.run("HistoryLast");
        QCOMPARE(f.form.selectedRow(), 2);
        QVERIFY(!f.form.command("HistoryNext")->isEnabled());
        f.run("HistoryNext"); // on the last: nothing
        // Three openings in all: the steps that could not move, before the first and past the last
        // entry, opened nothing again.
        QCOMPARE(f.opened,
                 (QStringList{"select 0 from emp", "select 1 from emp", "select 2 from emp"}));
        QCOMPARE(f.form.HistoryExtra()->text(), QString("(3) Result : 2 rows"));
        f.run("HsExtractSQL");
        QCOMPARE(f.opened.last(), QString("select 2 from emp"));
    }

    void deleteAndClearAsk()
    {
        Fixture f;
        f.fill(3);
        f.form.selectRow(1);
        // The first answer refuses, so the entry stays; the question is asked again at the second
        // try.
        f.env.interaction.queue(false);
        f.run("HistoryDelete");
        QCOMPARE(f.form.model()->count(), 3);
        f.env.interaction.queue(true);
        f.run("HistoryDelete");
        QCOMPARE(f.form.model()->count(), 2);
        QCOMPARE(f.env.interaction.texts("confirm"),
                 (QStringList{"Delete selected?", "Delete selected?"}));
        // With "select 1" gone, row 1 is now "select 2". The command run next removes the other
        // entries and keeps the selected one.
        f.form.selectRow(1);
        f.run("HistoryDeleteAll");
        QCOMPARE(f.form.model()->count(), 1);
        QCOMPARE(f.form.model()->entry(0).sql, QString("select 2 from emp"));
        f.env.interaction.queue(true);
        f.run("HistoryClear");
        QCOMPARE(f.form.model()->count(), 0);
        QCOMPARE(f.env.interaction.texts("confirm").last(), QString("Clear history?"));
    }

    void copyCountAndSearch()
    {
        Fixture f;
        f.fill(2);
        // The capitals keep this entry out of the later search for "emp", and its error is what
        // copying the result must give.
        f.form.AddToHistory("select * from EMP", kStart, 0, "boom");
        f.run("HistoryCopySQL"); // nothing selected
        QCOMPARE(f.env.platform.clipboard, QString());
        f.form.selectRow(2);
        f.run("HistoryCopySQL");
        QCOMPARE(f.env.platform.clipboard, QString("select * from EMP"));
        f.run("HistoryCopyResult");
        QCOMPARE(f.env.platform.clipboard, QString("boom"));
        f.run("HistoryCount");
        QCOMPARE(f.env.interaction.texts("message"), QStringList{"Record count : 3"});
        f.form.searchBox()->setText("emp");
        QTest::keyClick(f.form.searchBox(), Qt::Key_Return);
        QCOMPARE(f.form.model()->searchText(), QString("emp"));
        QTableView *list = f.form.HistoryList();
        const QColor selected(0xA6, 0xCA, 0xF0); // 15780518 with red in the low byte
        // Colours are read from the model the list itself uses, as the view paints them.
        QCOMPARE(list->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), selected);
        QVERIFY(list->model()->index(2, 0).data(Qt::BackgroundRole).value<QColor>() != selected);
    }

    void doubleClickOpensSql()
    {
        Fixture f;
        f.fill(2);
        f.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        QTableView *list = f.form.HistoryList();
        const QRect cell = list->visualRect(list->model()->index(1, 0));
        // A real double click begins with a single one. Only one text is opened in the end, so the
        // single click must not open anything.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(f.opened, QStringList{"select 1 from emp"});
    }

    void savedListComesBackAtFirstShow()
    {
        // The environment stands alone here because two forms, one after the other, have to share
        // its store.
        TestEnv env;
        {
            THistoryForm form(*env.store, env.interaction, env.platform, {});
            form.AddToHistory("select 1", kStart, 1, {});
            form.AddToHistory("update t set x = 1", kStart, 4, {});
            form.SaveHistory();
        }
        THistoryForm again(*env.store, env.interaction, env.platform, {});
        // Constructing the form reads nothing; the saved list arrives with the first show.
        QCOMPARE(again.model()->count(), 0);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.model()->count(), 2);
        QCOMPARE(again.model()->entry(1).type, QString("UPDATE"));
        // Hiding and showing keeps what was added in between.
        again.hide();
        again.AddToHistory("select 3", kStart, 1, {});
        again.show();
        // Two loaded and one added: a second load at this show would have brought the saved
        // entries in again.
        QCOMPARE(again.model()->count(), 3);
    }

    void saveToChosenFile()
    {
        Fixture f;
        f.fill(2);
        const QString file = f.env.path("hist");
        // The chosen name has no extension, so the form adds ".SQL". The second save finds no
        // queued answer and counts as cancelled.
        f.env.interaction.queue(file);
        f.run("HistorySave");
        QVERIFY(QFile::exists(file + ".SQL"));
        f.run("HistorySave"); // cancelled: nothing written, no error
        QCOMPARE(f.env.interaction.prompts().size(), 2);
    }

    void tenThousandEntries()
    {
        Fixture f;
        // Entries go straight into the model, past the form's own AddToHistory; the list and the
        // saved history must still hold them all.
        for (int i = 0; i < 10000; ++i)
            f.form.model()->AddToHistory(QString("select %1").arg(i), kStart, 1, {});
        QCOMPARE(f.form.HistoryList()->model()->rowCount(), 10000);
        f.form.SaveHistory();
        HistoryModel back;
        back.load(*f.env.store);
        QCOMPARE(back.count(), 10000);
        QCOMPARE(back.entry(9999).sql, QString("select 9999"));
    }
};

QTEST_MAIN(TestHistoryForm)
#include "tst_historyform.moc"
