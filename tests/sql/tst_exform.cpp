/*
 * Exercises the result window, its grid and the BLOB viewer, mostly on a small SQLite table. World
 * plays the main window and the editor: it holds the settings, the profiles, the one viewer and
 * the hooks through which a window asks for colours, the sort flag or a new editor. A test opens a
 * window, may change the table behind its back through World::run, and then triggers commands by
 * name, clicks or types. Prompts and the clipboard go through the test environment, where an
 * answer is queued before the action that asks for it.
 */
#include "TestEnv.h"
#include "TestServers.h"
#include "connections/ProfileStore.h"
#include "sql/BlobForm.h"
#include "sql/ExForm.h"
#include "sql/FilterHeader.h"
#include "sql/ResultModel.h"
#include "support/Errors.h"

#include <QAction>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>

namespace {
// The tests address columns by number, in this order: 0 is id, 1 is name, 2 is note and 3 is data.
const QString kSelect = QStringLiteral("select id, name, note, data from t");

// A plain red picture of 5 x 3 pixels, encoded in memory. PNG loses nothing, so size and colour
// can be compared exactly after the way through the database and the viewer.
QByteArray pngBytes()
{
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A temporary world: settings, a profile "local" on a SQLite file with the table
// t (id, name, note, data) of three rows, the shared sort flag, the editor text and the one
// BLOB viewer, as the main window and the editor would give them.
struct World
{
    World()
        : profiles(*env.store, *env.secrets, *env.cfg)
        , viewer(env.interaction, env.platform)
    {
        dbFile = env.path(QStringLiteral("r.db"));
        ConnectionProfile p;
        p.name = QStringLiteral("local");
        p.custom = true;
        p.connectionString = QStringLiteral("Provider=SQLite;Data Source=%1;").arg(dbFile);
        profiles.saveProfile(p);
        // Only this connection carries Mode=Create. It makes the file and the table, and the
        // windows later open them through the profile's own string.
        DbConnection db(p.connectionString + QStringLiteral("Mode=Create;"));
        db.open();
        db.execute(QStringLiteral(
            "create table t (id integer primary key, name varchar(20), note text, data blob)"));
        // The names are not in alphabetical order, so a sort by name can be told from the order
        // read. Record 2 has NULL in both note and data, which the marker and viewer tests rely
        // on.
        db.execute(QStringLiteral("insert into t values (1, 'cherry', 'x', x'00FF'), "
                                  "(2, 'apple', null, null), (3, 'banana', 'long note', x'41')"));
    }

    // Works on a connection of its own, apart from those of the windows. A window therefore shows
    // the change only if it reads the table again, and several tests use this to prove that it
    // does or does not.
    void run(const QString &sql)
    {
        DbConnection db(profiles.storedConnectionString(QStringLiteral("local")));
        db.open();
        db.execute(sql);
    }

    // The hooks point back into this World, so it has to outlive the windows made with them; the
    // tests declare it first. Windows made from one World share its sort flag, colours and viewer.
    TExForm::Hooks hooks()
    {
        TExForm::Hooks h;
        h.editorText = [this] {
            return editorText;
        };
        h.sortAsc = [this] {
            return sortAsc;
        };
        h.setSortAsc = [this](bool on) {
            sortAsc = on;
        };
        h.colors = [this] {
            return colors;
        };
        // Notes the statement instead of opening an editor, so a test can see what was asked for,
        // or that nothing was.
        h.openSql = [this](const QString &sql) {
            opened.append(sql);
        };
        h.blobViewer = &viewer;
        return h;
    }

    // Gives a window with its profile set but no query opened, for tests that look at the state
    // before opening or set hooks of their own.
    std::unique_ptr<TExForm> form(TExForm::Hooks h)
    {
        auto f = std::make_unique<TExForm>(
            profiles, *env.cfg, env.interaction, env.platform, std::move(h));
        f->setprovider(QStringLiteral("local"));
        return f;
    }
    // Follows the order a window needs: profile, then query text, then opening. A failure to open
    // is thrown on to the test.
    std::unique_ptr<TExForm> opened_(const QString &sql = kSelect)
    {
        auto f = form(hooks());
        f->setQueryText(sql);
        f->openQuery();
        return f;
    }

    // Must stay the first member: profiles and viewer take references to its parts when they are
    // built, and members are built in the order in which they are declared.
    TestEnv env;
    ProfileStore profiles;
    TBlobFrm viewer;
    QString dbFile;
    // The windows read and write this flag through the hooks. After a title click that sorts, it
    // tells the direction: true for ascending.
    bool sortAsc = true;
    QString editorText = kSelect;
    TExForm::Colors colors;
    QStringList opened;
};

// The texts of one column as the grid shows them, from top to bottom, so sorting and filtering are
// both visible in the result. A NULL comes out as an empty string.
QStringList column(const TExForm &form, int c)
{
    QStringList texts;
    for (int r = 0; r < form.model()->rowCount(); ++r)
        texts.append(form.model()->index(r, c).data().toString());
    return texts;
}

// Row and column are those of the view at that moment, so after a sort the same numbers mean
// another record.
void selectCell(TExForm &form, int row, int c)
{
    form.SelfGrid()->setCurrentIndex(form.model()->index(row, c));
}

// Shows the viewer as the real modal run does, notes what it shows, and closes it.
struct ViewerSeen
{
    // Copies, not pointers into the viewer: the same viewer is used again for the next value and
    // would change them.
    QByteArray buffer;
    QString status;
    QString text;
    QImage image;
};
// Must be called before the action that opens the viewer, and seen must live until then, as the
// handler writes into it. The cast relies on the next dialog being the BLOB viewer.
void watchViewer(TestInteraction &interaction, ViewerSeen &seen)
{
    interaction.queueDialog([&seen](QDialog &dialog) {
        auto &viewer = static_cast<TBlobFrm &>(dialog);
        // The viewer is shown before anything is read from it, as nothing else here asks it to
        // display its buffer.
        viewer.show();
        seen.buffer = viewer.buffer();
        seen.status = viewer.status()->text();
        seen.text = viewer.textView()->toPlainText();
        seen.image = viewer.imageView()->pixmap().toImage();
        viewer.hide();
        return int(QDialog::Accepted);
    });
}

// Non-background pixels in the area where a marker icon of a 100 x 20 cell lies.
bool paintsIcon(const QImage &image)
{
    // The icon is 16 pixels wide and centred: (100 - 16) / 2 = 42, so columns 42 to 57 are
    // searched. A one-digit text at the edge of the cell stays outside this square and is not
    // taken for an icon.
    for (int y = 0; y < 16; ++y)
        for (int x = 42; x < 58; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

// Calls the grid's delegate directly on a white image of 100 x 20 pixels, so no window has to be
// shown. The size is the one that paintsIcon counts on.
QImage paintCell(TExForm &form, int row, int c, bool selected = false)
{
    QImage image(100, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = QStyle::State_Enabled;
    if (selected)
        option.state |= QStyle::State_Selected;
    // With a white base, pixels of another colour come from a text, an icon or a row colour and
    // not from the desktop's theme.
    option.palette.setColor(QPalette::Base, Qt::white);
    option.font = form.SelfGrid()->font();
    option.fontMetrics = QFontMetrics(option.font);
    QPainter painter(&image);
    form.SelfGrid()->itemDelegate()->paint(&painter, option, form.model()->index(row, c));
    return image;
}
} // namespace

class TestExForm : public QObject
{
    Q_OBJECT
private slots:
    void openQuery_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        QTest::newRow("all rows") << kSelect << 3;
        QTest::newRow("filtered") << "select * from t where id > 1" << 2;
        // An empty result still counts as an open query, and its title says 0 rows.
        QTest::newRow("no rows") << "select * from t where id < 0" << 0;
    }
    // Follows a window from its creation to the open query. The tooltip shows the statement as
    // soon as it is set, while the title and the open state change only when the query has been
    // opened.
    void openQuery()
    {
        QFETCH(QString, sql);
        QFETCH(int, rows);
        World w;
        auto form = w.form(w.hooks());
        QCOMPARE(form->windowTitle(), QStringLiteral("Result"));
        QVERIFY(!form->isQueryOpen());
        form->setQueryText(sql);
        QCOMPARE(form->SelfGrid()->toolTip(), sql);
        QCOMPARE(form->openQuery(), rows);
        QVERIFY(form->isQueryOpen());
        QCOMPARE(form->windowTitle(), QStringLiteral("Result :: %1 rows").arg(rows));
        QCOMPARE(form->model()->rowCount(), rows);
        QCOMPARE(form->store().rowCount(), rows);
        // Opening a query does not start the periodic refresh; that takes the check box.
        QVERIFY(!form->UpdTimer()->isActive());
    }

    void openQueryFails_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("sql");
        QTest::newRow("bad statement") << "local"
                                       << "select * from missing_table";
        QTest::newRow("unknown profile") << "nobody" << kSelect;
    }
    // A bad statement and a missing profile fail in the same way: a DatabaseError reaches the
    // caller, and the window is left as it was before the attempt.
    void openQueryFails()
    {
        QFETCH(QString, profile);
        QFETCH(QString, sql);
        World w;
        auto form = w.form(w.hooks());
        // Replaces the profile "local" that World::form has set.
        form->setprovider(profile);
        form->setQueryText(sql);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, form->openQuery());
        QVERIFY(!form->isQueryOpen());
        QCOMPARE(form->windowTitle(), QStringLiteral("Result"));
    }

    void postgres()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        World w;
        ConnectionProfile p;
        p.name = QStringLiteral("pg");
        p.custom = true;
        p.connectionString = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;"
                                            "Initial Catalog=%3;User ID=%4;Password=%5;")
                                 .arg(pg->host)
                                 .arg(pg->port)
                                 .arg(pg->database, pg->user, pg->password);
        w.profiles.saveProfile(p);
        auto form = w.form(w.hooks());
        form->setprovider(QStringLiteral("pg"));
        // The second column is NULL in each row, so that it is a BLOB can only be known from the
        // column's type and not from a value.
        form->setQueryText(QStringLiteral("select g as n, null::bytea as b, 'v' || g as t "
                                          "from generate_series(1, 4) g"));
        QCOMPARE(form->openQuery(), 4);
        QCOMPARE(form->windowTitle(), QStringLiteral("Result :: 4 rows"));
        QCOMPARE(column(*form, 2), QStringList({"v1", "v2", "v3", "v4"}));
        QCOMPARE(form->model()->index(0, 1).data(ResultModel::MarkerRole).toInt(),
                 int(ResultModel::Marker::Null));
        QVERIFY(form->model()->isBlobField(1));
    }

    // The whole result has to be in the model after opening: the last row is read, and jumped to,
    // without any scrolling before it.
    void largeResult()
    {
        World w;
        w.run(QStringLiteral("create table big (n integer, s text)"));
        w.run(QStringLiteral("with recursive c(n) as (select 1 union all select n + 1 from c "
                             "where n < 100000) insert into big select n, 'row ' || n from c"));
        auto form = w.opened_(QStringLiteral("select n, s from big order by n"));
        QCOMPARE(form->model()->rowCount(), 100000);
        QCOMPARE(form->windowTitle(), QStringLiteral("Result :: 100000 rows"));
        QCOMPARE(form->model()->index(0, 0).data().toString(), QStringLiteral("1"));
        QCOMPARE(form->model()->index(99999, 1).data().toString(), QStringLiteral("row 100000"));
        // The row titles count from 1, so the row with index 99999 is titled 100000.
        QCOMPARE(form->model()->headerData(99999, Qt::Vertical).toInt(), 100000);
        form->command(QStringLiteral("Last"))->trigger();
        QCOMPARE(form->SelfGrid()->currentIndex().row(), 99999);
    }

    void twoWindowsRefreshIndependently()
    {
        World w;
        // The rate is in seconds: 7 becomes a timer interval of 7000 ms below.
        w.env.cfg->SetInt(QStringLiteral("RRate"), 7);
        auto a = w.opened_();
        auto b = w.opened_();
        w.run(QStringLiteral("insert into t values (4, 'date', null, null)"));
        a->command(QStringLiteral("UpdateTimer"))->trigger();
        // The command returns while the rows are still being read, so the new count can only be
        // checked once refreshing has ended.
        QVERIFY(a->refreshing());
        QTRY_VERIFY(!a->refreshing());
        QCOMPARE(a->model()->rowCount(), 4);
        QCOMPARE(a->windowTitle(), QStringLiteral("Result :: 4 rows"));
        // Windows on the same table share no rows: the second one keeps its three until it is
        // refreshed itself.
        QCOMPARE(b->model()->rowCount(), 3);
        QCOMPARE(b->windowTitle(), QStringLiteral("Result :: 3 rows"));

        // The check box starts the timer of its own window only; the other window's timer and box
        // stay off.
        a->UpdateTimerEnable()->setChecked(true);
        QVERIFY(a->UpdTimer()->isActive());
        QCOMPARE(a->UpdTimer()->interval(), 7000);
        QVERIFY(!b->UpdTimer()->isActive());
        QVERIFY(!b->UpdateTimerEnable()->isChecked());
        a->UpdateTimerEnable()->setChecked(false);
        QVERIFY(!a->UpdTimer()->isActive());
    }

    void refreshRateIsClamped_data()
    {
        // Here -999 means that the setting is left out, which shows the default of 5 seconds. The
        // limits are 1 and 60000 seconds: 0 is raised to 1000 ms, and 70000 is cut to 60000000 ms.
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("interval");
        QTest::newRow("default") << -999 << 5000;
        QTest::newRow("zero") << 0 << 1000;
        QTest::newRow("upper bound") << 70000 << 60000000;
    }
    void refreshRateIsClamped()
    {
        QFETCH(int, rate);
        World w;
        if (rate != -999)
            w.env.cfg->SetInt(QStringLiteral("RRate"), rate);
        auto form = w.opened_();
        form->UpdateTimerEnable()->setChecked(true);
        QTEST(form->UpdTimer()->interval(), "interval");
    }

    void failingRefreshSwitchesTimerOff_data()
    {
        QTest::addColumn<bool>("byTick");
        QTest::newRow("refresh command") << false;
        QTest::newRow("timer tick") << true;
    }
    // With the table dropped, the next refresh must fail, whether it comes from the command or
    // from the timer. Both ways end alike: the timer is off, no prompt was shown, and the old rows
    // and the title stay.
    void failingRefreshSwitchesTimerOff()
    {
        QFETCH(bool, byTick);
        World w;
        auto form = w.opened_();
        form->UpdateTimerEnable()->setChecked(true);
        w.run(QStringLiteral("drop table t"));
        if (byTick) {
            // An interval of 0 fires on the next pass of the event loop, so the test need not wait
            // out the default of 5 seconds.
            form->UpdTimer()->setInterval(0);
            QTRY_VERIFY(!form->UpdateTimerEnable()->isChecked());
        } else {
            form->command(QStringLiteral("UpdateTimer"))->trigger();
        }
        QTRY_VERIFY(!form->refreshing());
        QVERIFY(!form->UpdateTimerEnable()->isChecked());
        QVERIFY(!form->UpdTimer()->isActive());
        QVERIFY(w.env.interaction.prompts().empty());
        QCOMPARE(form->model()->rowCount(), 3);
        QCOMPARE(form->windowTitle(), QStringLiteral("Result :: 3 rows"));
    }

    void titleClickSorts_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("order");
        // Sorted as texts, 10 would come before 2.
        QTest::newRow("numbers as numbers") << 0 << 1 << QStringList({"1", "2", "3", "10"});
        QTest::newRow("second click reverses") << 0 << 2 << QStringList({"10", "3", "2", "1"});
        QTest::newRow("third click gives back the order read")
            << 0 << 3 << QStringList({"1", "2", "3", "10"});
        QTest::newRow("fourth click ascends again") << 0 << 4 << QStringList({"1", "2", "3", "10"});
        // For the ids, the order read equals the ascending one, so only the names can show that
        // the third click really goes back to it.
        QTest::newRow("order read, texts")
            << 1 << 3 << QStringList({"cherry", "apple", "banana", "date"});
        QTest::newRow("texts") << 1 << 1 << QStringList({"apple", "banana", "cherry", "date"});
        // A NULL shows as an empty text. It comes first when ascending and last when descending.
        QTest::newRow("NULLs first") << 2 << 1 << QStringList({"", "long note", "x", "y"});
        QTest::newRow("NULLs last descending")
            << 2 << 2 << QStringList({"y", "x", "long note", ""});
    }
    void titleClickSorts()
    {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QStringList, order);
        World w;
        w.env.cfg->SetBool(QStringLiteral("AutoSize"), false);
        // The fourth record gives an id of two digits and leaves one NULL among the notes.
        w.run(QStringLiteral("insert into t values (10, 'date', 'y', null)"));
        // A statement ending in its delimiter and a comment sorts all the same.
        auto form = w.opened_(kSelect + QStringLiteral(";\n-- all of t\n"));
        // Opened before the table is emptied, so this window holds the four rows too and can show
        // that its order is left alone.
        auto other = w.opened_();
        // The rows are sorted where they are: a sort that read the table again would lose them.
        w.run(QStringLiteral("delete from t"));
        form->resize(500, 300);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QHeaderView *titles = form->SelfGrid()->horizontalHeader();
        selectCell(*form, 0, 1);
        // Remembers the name in the current cell, not its row number, as the sort is going to move
        // the record.
        const QString currentName = form->SelfGrid()->currentIndex().data().toString();
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(
                titles->viewport(),
                Qt::LeftButton,
                {},
                QPoint(titles->sectionViewportPosition(column) + 4, titles->height() / 2));
        // The local variable column hides the function of that name, so the function is called
        // with its full scope.
        QCOMPARE(::column(*form, column), order);
        QCoreApplication::processEvents();
        // Ascending, descending, the order read, again and again.
        const int step = (clicks - 1) % 3;
        const bool ascending = step == 0;
        QCOMPARE(titles->isSortIndicatorShown(), step != 2);
        if (step != 2) {
            QCOMPARE(titles->sortIndicatorSection(), column);
            QCOMPARE(titles->sortIndicatorOrder(),
                     ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            QCOMPARE(w.sortAsc, ascending);
        }
        QCOMPARE(form->windowTitle(), QStringLiteral("Result :: 4 rows"));
        // The current cell stays on its record; the other window keeps its order.
        QCOMPARE(form->SelfGrid()->currentIndex().data().toString(), currentName);
        QCOMPARE(::column(*other, 0), QStringList({"1", "2", "3", "10"}));
        // Sorting happens inside the window and sends no statement to an editor.
        QVERIFY(w.opened.isEmpty());
    }

    // Two clicks give the descending order. The refresh brings a fourth name, date, which must
    // come out on top: the sort is applied to the rows just read, not only to those held before.
    void sortSurvivesRefresh()
    {
        World w;
        auto form = w.opened_();
        form->TitleClick(1);
        form->TitleClick(1);
        QCOMPARE(column(*form, 1), QStringList({"cherry", "banana", "apple"}));
        w.run(QStringLiteral("insert into t values (4, 'date', null, null)"));
        form->command(QStringLiteral("UpdateTimer"))->trigger();
        QTRY_VERIFY(!form->refreshing());
        QCOMPARE(column(*form, 1), QStringList({"date", "cherry", "banana", "apple"}));
        QCOMPARE(form->SelfGrid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    // The filter row under the titles filters the rows held, typed into as a user does; a title
    // click then sorts the rows that pass.
    void filterRowFiltersTheRowsHeld()
    {
        World w;
        w.env.cfg->SetBool(QStringLiteral("AutoSize"), false);
        auto form = w.opened_();
        // The rows are filtered where they are: nothing is read again.
        w.run(QStringLiteral("delete from t"));
        form->resize(600, 300);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto *titles = qobject_cast<FilterHeader *>(form->SelfGrid()->horizontalHeader());
        QVERIFY(titles);
        QLineEdit *names = titles->filterEditor(1);
        QVERIFY(names);
        // The boxes of the filter row exist from the start and are merely hidden, so they can be
        // fetched before the row is shown.
        QVERIFY(!names->isVisible());
        form->command(QStringLiteral("FilterRow"))->trigger();
        QTRY_VERIFY(names->isVisible());
        // Under its own title, below the titles.
        QCOMPARE(names->x(), titles->sectionViewportPosition(1));
        QCOMPARE(names->width(), titles->sectionSize(1));
        QVERIFY(names->y() > titles->viewport()->geometry().top());

        // Empties the box before typing, so that an earlier filter does not mix with the new one.
        // Return puts the filter to work.
        const auto type = [](QLineEdit *box, const QString &text) {
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, text);
            QTest::keyClick(box, Qt::Key_Return);
        };
        // The percent signs stand for any text around "an", as in SQL's LIKE; only banana holds
        // it.
        type(names, QStringLiteral("%an%"));
        QCOMPARE(column(*form, 1), QStringList({"banana"}));
        // The quote and the words after it are ordinary letters of a pattern, so no name matches
        // and no row is left.
        type(names, QStringLiteral("' or 1=1 --"));
        QCOMPARE(column(*form, 1), QStringList());
        // Emptied, the box lets every row through at once.
        names->selectAll();
        QTest::keyClick(names, Qt::Key_Backspace);
        QCOMPARE(column(*form, 1), QStringList({"cherry", "apple", "banana"}));

        // A comparison works on the number: ids 2 and 3 pass. This filter stays on for the
        // following steps, and the filters of several columns must all be met.
        type(titles->filterEditor(0), QStringLiteral(">1"));
        QCOMPARE(column(*form, 1), QStringList({"apple", "banana"}));
        // The word NULL picks the records without a value: of ids 2 and 3, only apple has no note.
        type(titles->filterEditor(2), QStringLiteral("NULL"));
        QCOMPARE(column(*form, 1), QStringList({"apple"}));
        // Written in small letters it works too. The note of cherry is not NULL either, but its id
        // 1 is still held back by the first filter.
        type(titles->filterEditor(2), QStringLiteral("not null"));
        QCOMPARE(column(*form, 1), QStringList({"banana"}));
        type(titles->filterEditor(2), QString());
        // Sorts what the remaining filter lets through: banana before apple, with cherry still
        // held back.
        form->TitleClick(1);
        form->TitleClick(1);
        QCOMPARE(column(*form, 1), QStringList({"banana", "apple"}));

        // Hidden, the row keeps its filters.
        form->command(QStringLiteral("FilterRow"))->trigger();
        QTRY_VERIFY(!names->isVisible());
        QCOMPARE(column(*form, 1), QStringList({"banana", "apple"}));
    }

    // The widths come from rows spread over the whole result: a block of long values far down
    // a large result widens its column, while the other columns keep the width of their values.
    void columnWidthsSeeRowsFarDown()
    {
        World w;
        // Adds 5000 records, ids 100 to 5099, to the three that are there. The 300 long names
        // begin only after some 3900 rows, where a look at the first rows alone would miss them.
        w.run(QStringLiteral(
            "with recursive s(x) as (select 100 union all select x + 1 from s where x < 5099) "
            "insert into t (id, name) select x, case when x between 4000 and 4299 "
            "then 'a much longer name than the others' else 'n' end from s"));
        auto form = w.opened_(QStringLiteral("select id, name from t order by id"));
        QCOMPARE(form->model()->rowCount(), 5003);
        QTableView *grid = form->SelfGrid();
        const QFontMetrics metrics(grid->font());
        const int margin = GridFit::cellMargin(*grid);
        // The widest value decides, plus the margin of a cell; 300 long names among 5003 rows are
        // enough to be noticed.
        QCOMPARE(grid->columnWidth(1),
                 metrics.horizontalAdvance(QStringLiteral("a much longer name than the others"))
                     + margin);
        QVERIFY(grid->columnWidth(0) < grid->columnWidth(1));
    }

    void openingFitsColumnsToValues()
    {
        World w;
        // Far wider than the largest width allowed, so that the limit takes effect.
        const QString wide(300, QLatin1Char('w'));
        w.run(QStringLiteral("update t set note = '%1' where id = 3").arg(wide));
        auto form = w.opened_(QStringLiteral("select id, name, note as n from t"));
        const QFontMetrics metrics(form->SelfGrid()->font());
        QTableView *grid = form->SelfGrid();
        const int margin = GridFit::cellMargin(*grid);
        // Narrow values: the title or the widest value of the sample.
        QFont titleFont = grid->horizontalHeader()->font(); // titles as the header shows them
        // The titles are measured in bold; with the plain font, the expected width of the id
        // column would come out too small.
        titleFont.setBold(true);
        const QFontMetrics titles(titleFont);
        // The ids have one digit, so the title is the widest text in this column.
        QCOMPARE(grid->columnWidth(0), titles.horizontalAdvance(QStringLiteral("id")) + margin);
        // The expected width is the largest of the title in bold and the three names in the grid's
        // own font.
        int names = titles.horizontalAdvance(QStringLiteral("name"));
        for (const char *name : {"cherry", "apple", "banana"})
            names = std::max(names, metrics.horizontalAdvance(QLatin1String(name)));
        QCOMPARE(grid->columnWidth(1), names + margin);
        // A wide value: no wider than the maximum.
        QCOMPARE(grid->columnWidth(2),
                 std::min(GridFit::MaxWidth, metrics.horizontalAdvance(wide) + margin));
        // Makes sure that it was the limit that counted above, and not the width of the text.
        QCOMPARE(grid->columnWidth(2), GridFit::MaxWidth);

        // A fitted value shows whole: painted in its column it looks as in a wider one.
        grid->setCurrentIndex(QModelIndex());
        grid->clearSelection();
        // The widest name is the one most likely to be cut off, so it is the one painted.
        QModelIndex name; // the widest
        for (int r = 0; r < form->model()->rowCount(); ++r) {
            const QModelIndex at = form->model()->index(r, 1);
            if (!name.isValid()
                || metrics.horizontalAdvance(at.data().toString())
                       > metrics.horizontalAdvance(name.data().toString()))
                name = at;
        }
        // Paints the chosen cell with the grid's own delegate, in a column of the given width and
        // outside the grid.
        const auto paint = [&](int width) {
            QImage image(width, 20, QImage::Format_RGB32);
            image.fill(Qt::white);
            QStyleOptionViewItem option;
            option.initFrom(grid);
            option.rect = QRect(0, 0, width - 1, 20); // less the grid line
            option.state = QStyle::State_Enabled;
            option.palette.setColor(QPalette::Base, Qt::white);
            option.font = grid->font();
            option.fontMetrics = QFontMetrics(option.font);
            QPainter painter(&image);
            grid->itemDelegate()->paint(&painter, option, name);
            return image;
        };
        const int width = grid->columnWidth(1);
        // A text that is too long would be shortened in the narrow cell but not in the one that is
        // 100 pixels wider; equal pixels mean that nothing was cut off.
        QCOMPARE(paint(width), paint(width + 100).copy(0, 0, width, 20));
    }

    void zipFilesFitsColumns()
    {
        World w;
        // Turned off, so that a fit seen below is the work of the command and not of the opening.
        w.env.cfg->SetBool(QStringLiteral("AutoSize"), false);
        w.run(QStringLiteral("update t set name = 'a rather long name for a column' where id = 2"));
        auto form = w.opened_();
        // Much too narrow for the name, so the command has something to put right.
        form->SelfGrid()->setColumnWidth(1, 10);
        form->command(QStringLiteral("ZipFiles"))->trigger();
        const QFontMetrics metrics(form->SelfGrid()->font());
        const int margin = GridFit::cellMargin(*form->SelfGrid());
        QCOMPARE(form->SelfGrid()->columnWidth(1),
                 metrics.horizontalAdvance(QStringLiteral("a rather long name for a column"))
                     + margin);
        // The BLOB column is fitted to the text it shows, its bytes in hex, which is wider than
        // its title.
        QCOMPARE(form->SelfGrid()->columnWidth(3),
                 metrics.horizontalAdvance(QStringLiteral("0x00FF")) + margin);
    }

    void blobOfNullCell()
    {
        World w;
        // Bytes left from an earlier cell: opening a NULL has to empty the viewer, or the old
        // value would pass for that of the cell.
        w.viewer.setBuffer("previous value");
        auto form = w.opened_();
        form->resize(600, 300);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        ViewerSeen seen;
        watchViewer(w.env.interaction, seen);
        QTableView *grid = form->SelfGrid();
        // Row 1 of column 3 is the data of record 2, which is NULL.
        const QRect cell = grid->visualRect(form->model()->index(1, 3));
        // The press of a double click selects the cell, the double click opens it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The list holds one name, so the click and the double click together opened the viewer
        // just once.
        QCOMPARE(w.env.interaction.texts(QStringLiteral("dialog")),
                 QStringList({QStringLiteral("BlobFrm")}));
        QVERIFY(w.viewer.buffer().isEmpty());
        QVERIFY(seen.buffer.isEmpty());
        QCOMPARE(seen.status, QStringLiteral(" Size : 0"));
    }

    void blobShowsPicture()
    {
        World w;
        const QByteArray png = pngBytes();
        // The picture goes into the statement as a hex literal, so no parameter is needed.
        w.run(QStringLiteral("update t set data = x'%1' where id = 3")
                  .arg(QString::fromLatin1(png.toHex())));
        auto form = w.opened_();
        ViewerSeen seen;
        watchViewer(w.env.interaction, seen);
        selectCell(*form, 2, 3);
        // Opens the viewer for the current cell, which is why a cell is selected first.
        form->BlobBySender();
        QCOMPARE(seen.buffer, png);
        QCOMPARE(seen.status, QStringLiteral(" Size : %1").arg(png.size()));
        QCOMPARE(seen.image.size(), QSize(5, 3));
        QCOMPARE(QColor(seen.image.pixel(2, 1)), QColor(255, 0, 0));

        // A value that is no picture leaves the picture as it was.
        ViewerSeen next;
        watchViewer(w.env.interaction, next);
        selectCell(*form, 0, 3);
        form->BlobBySender();
        // The length is given because the value begins with a zero byte, where a plain string
        // would end.
        QCOMPARE(next.buffer, QByteArray("\x00\xFF", 2));
        QCOMPARE(next.status, QStringLiteral(" Size : 2"));
        QCOMPARE(next.image.size(), QSize(5, 3));
    }

    void blobOfOtherCellsIgnored_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("integer") << 0 << 0;
        QTest::newRow("varchar") << 1 << 1;
        QTest::newRow("no cell") << -1 << -1;
    }
    // Neither a number nor a varchar opens the viewer, and nor does a window with no current cell.
    // The note column, whose type is text, does open it, as the next test shows.
    void blobOfOtherCellsIgnored()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        World w;
        auto form = w.opened_();
        if (row >= 0)
            selectCell(*form, row, column);
        form->BlobBySender();
        QVERIFY(w.env.interaction.prompts().empty());
    }

    void memoOpensInViewerAsText()
    {
        World w;
        auto form = w.opened_();
        ViewerSeen seen;
        watchViewer(w.env.interaction, seen);
        selectCell(*form, 2, 2);
        form->BlobBySender();
        QCOMPARE(seen.text, QStringLiteral("long note"));
        // The size counts the bytes of the text: "long note" has 9.
        QCOMPARE(seen.status, QStringLiteral(" Size : 9"));
    }

    void viewerDecodesText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString sample = QStringLiteral("Grüße");
        // The mark in front tells the encoding and is not part of the text, so the plain sample is
        // expected.
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF") + sample.toUtf8() << sample;
        QByteArray le("\xFF\xFE");
        QByteArray be("\xFE\xFF");
        for (QChar ch : sample) {
            // Writes each UTF-16 unit as two bytes, low byte first for le and high byte first for
            // be: G, 0x0047, becomes 47 00 and 00 47.
            le.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
            be.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
        }
        QTest::newRow("utf-16 le mark") << le << sample;
        QTest::newRow("utf-16 be mark") << be << sample;
        // No mark: the system locale's encoding, UTF-8 on this platform.
        QTest::newRow("no mark") << sample.toUtf8() << sample;
    }
    void viewerDecodesText()
    {
        QFETCH(QByteArray, bytes);
        World w;
        w.viewer.setBuffer(bytes);
        w.viewer.displayBuffer();
        QTEST(w.viewer.textView()->toPlainText(), "text");
        // The copy is taken from the decoded text and not from the raw bytes, so it must equal the
        // sample as well.
        w.viewer.command(QStringLiteral("CopyText"))->trigger();
        QTEST(w.env.platform.clipboard, "text");
    }

    // A range of cells copies as tab-separated lines, with or without the titles, or as
    // INSERT statements; Ctrl+A selects every cell.
    void rangeCopies()
    {
        World w;
        auto form = w.opened_("select id, name, note from t order by id");
        QTableView *grid = form->SelfGrid();
        QCOMPARE(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Three rows of the columns id and name.
        const QItemSelection range(form->model()->index(0, 0), form->model()->index(2, 1));
        grid->selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
        grid->findChild<QAction *>("GridCopy")->trigger();
        // The last line ends with a line break too, like those before it.
        QCOMPARE(w.env.platform.clipboard, QStringLiteral("1\tcherry\n2\tapple\n3\tbanana\n"));
        grid->findChild<QAction *>("GridCopyTitles")->trigger();
        QCOMPARE(w.env.platform.clipboard,
                 QStringLiteral("id\tname\n1\tcherry\n2\tapple\n3\tbanana\n"));
        // Rows 1 and 2 of the columns name and note, a NULL among them.
        grid->selectionModel()->select(
            QItemSelection(form->model()->index(0, 1), form->model()->index(1, 2)),
            QItemSelectionModel::ClearAndSelect);
        grid->findChild<QAction *>("GridCopyInsert")->trigger();
        // One statement per row, with only the selected columns. The table's name comes from the
        // query, texts are quoted, and a NULL is written without quotes.
        QCOMPARE(
            w.env.platform.clipboard,
            QStringLiteral("INSERT INTO \"t\" (\"name\", \"note\") VALUES ('cherry', 'x');\n"
                           "INSERT INTO \"t\" (\"name\", \"note\") VALUES ('apple', NULL);\n"));
        grid->selectionModel()->select(
            QItemSelection(form->model()->index(1, 0), form->model()->index(1, 0)),
            QItemSelectionModel::ClearAndSelect);
        grid->findChild<QAction *>("GridCopyInsert")->trigger();
        // A number is written without quotes.
        QCOMPARE(w.env.platform.clipboard,
                 QStringLiteral("INSERT INTO \"t\" (\"id\") VALUES (2);\n"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        // Three rows of three columns, so no cell was left out.
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 9);
    }

    void viewerSavesBytesUnchanged()
    {
        World w;
        // The length is given because of the zero byte in front. A line break and a control byte
        // are in it too, so a save that treated the value as text could change it.
        const QByteArray bytes("\x00\xFF\r\n\x1A tail", 9);
        w.viewer.setBuffer(bytes);
        const QString file = w.env.path(QStringLiteral("blob.bin"));
        // The answer that the save prompt will get; it has to be queued before the command is
        // triggered.
        w.env.interaction.queue(file);
        w.viewer.command(QStringLiteral("SaveBlob"))->trigger();
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);

        // Cancelled or empty name: nothing written.
        const QString other = w.env.path(QStringLiteral("other.bin"));
        // No answer is queued this time, which stands for a cancelled prompt.
        w.viewer.command(QStringLiteral("SaveBlob"))->trigger();
        w.env.interaction.queue(QString());
        w.viewer.command(QStringLiteral("SaveBlob"))->trigger();
        QVERIFY(!QFile::exists(other));
        // One prompt for the save that worked, one for the cancelled and one for the empty name.
        QCOMPARE(w.env.interaction.texts(QStringLiteral("save")).size(), 3);
    }

    void viewerLoadsFileWithoutWritingBack()
    {
        World w;
        const QString file = w.env.path(QStringLiteral("in.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("from a file");
        f.close();
        // The command is hidden from the user, yet it still loads a file when triggered from code.
        QVERIFY(!w.viewer.command(QStringLiteral("LoadBlob"))->isVisible());
        w.env.interaction.queue(file);
        w.viewer.command(QStringLiteral("LoadBlob"))->trigger();
        QCOMPARE(w.viewer.buffer(), QByteArray("from a file"));
        // "from a file" has 11 bytes; the size follows the loaded file.
        QCOMPARE(w.viewer.status()->text(), QStringLiteral(" Size : 11"));
        QCOMPARE(w.viewer.textView()->toPlainText(), QStringLiteral("from a file"));
    }

    void copyText()
    {
        World w;
        auto form = w.opened_();
        form->command(QStringLiteral("CopyText"))->trigger();
        QCOMPARE(w.env.platform.clipboard, QString()); // no cell selected
        selectCell(*form, 2, 1);
        form->command(QStringLiteral("CopyText"))->trigger();
        QCOMPARE(w.env.platform.clipboard, QStringLiteral("banana"));
    }

    // The statement is handed to the hook only once the query is open; before that the command
    // does nothing.
    void getSource()
    {
        World w;
        auto form = w.form(w.hooks());
        form->setQueryText(kSelect);
        form->command(QStringLiteral("GetSource"))->trigger();
        QVERIFY(w.opened.isEmpty()); // query not open
        form->openQuery();
        form->command(QStringLiteral("GetSource"))->trigger();
        QCOMPARE(w.opened, QStringList({kSelect}));
    }

    // The moves stop at both ends: Next on the last row stays on 2, and Prior on the first stays
    // on 0.
    void navigation()
    {
        World w;
        auto form = w.opened_();
        const auto row = [&] {
            return form->SelfGrid()->currentIndex().row();
        };
        form->command(QStringLiteral("Last"))->trigger();
        QCOMPARE(row(), 2);
        form->command(QStringLiteral("Next"))->trigger();
        QCOMPARE(row(), 2);
        form->command(QStringLiteral("Prior"))->trigger();
        QCOMPARE(row(), 1);
        form->command(QStringLiteral("First"))->trigger();
        QCOMPARE(row(), 0);
        form->command(QStringLiteral("Prior"))->trigger();
        QCOMPARE(row(), 0);
        form->command(QStringLiteral("Next"))->trigger();
        QCOMPARE(row(), 1);
    }

    void optionalCommands()
    {
        World w;
        auto plain = w.opened_();
        // These commands depend on hooks that World::hooks leaves empty, so they must be disabled
        // and not merely do nothing.
        for (const char *name : {"FieldForm", "GetInfo", "FullScreen"})
            QVERIFY2(!plain->command(QLatin1String(name))->isEnabled(), name);

        // Declared before the window because the hooks write into them by reference.
        QList<QTableView *> fieldGrids, infoGrids;
        TExForm::Hooks h = w.hooks();
        h.fieldForm = [&](QTableView &grid) {
            fieldGrids.append(&grid);
        };
        h.getInfo = [&](QTableView &grid) {
            infoGrids.append(&grid);
        };
        auto form = w.form(h);
        QVERIFY(form->command(QStringLiteral("FieldForm"))->isEnabled());
        form->command(QStringLiteral("FieldForm"))->trigger();
        form->command(QStringLiteral("GetInfo"))->trigger();
        // The hook was called once, with this window's own grid, so it can work on the rows shown
        // there.
        QCOMPARE(fieldGrids, QList<QTableView *>({form->SelfGrid()}));
        QCOMPARE(infoGrids, QList<QTableView *>({form->SelfGrid()}));
        QCOMPARE(form->command(QStringLiteral("GetInfo"))->statusTip(),
                 QStringLiteral("Get information"));
    }

    void markers_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("icon");
        QTest::newRow("null text, markers") << 1 << 2 << false << true;
        // With DisableColorHi set, a NULL cell is left blank instead of getting the icon.
        QTest::newRow("null text, plain") << 1 << 2 << true << false;
        QTest::newRow("null blob, markers") << 1 << 3 << false << true;
        // A cell with a value gets no icon even though markers are on.
        QTest::newRow("text, markers") << 0 << 0 << false << false;
    }
    void markers()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, plain);
        World w;
        w.env.cfg->SetBool(QStringLiteral("DisableColorHi"), plain);
        auto form = w.opened_();
        const QImage image = paintCell(*form, row, column);
        QTEST(paintsIcon(image), "icon");
        // In plain mode a NULL must leave the whole cell white, not just the square in which the
        // icon would lie.
        if (plain && form->model()->index(row, column).data(ResultModel::NullRole).toBool()) {
            QImage empty(image.size(), QImage::Format_RGB32);
            empty.fill(Qt::white);
            QCOMPARE(image, empty);
        }
    }

    // A BLOB cell is painted as its text, its bytes in hex, as any text cell is.
    void blobCellShowsItsSize()
    {
        World w;
        auto form = w.opened_();
        const QModelIndex cell = form->model()->index(0, 3);
        QCOMPARE(cell.data().toString(), QStringLiteral("0x00FF"));
        QImage expected(100, 20, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            // The block ends the painter before the image is compared.
            QStyleOptionViewItem option;
            option.rect = expected.rect();
            option.state = QStyle::State_Enabled;
            option.palette.setColor(QPalette::Base, Qt::white);
            option.font = form->SelfGrid()->font();
            option.fontMetrics = QFontMetrics(option.font);
            QPainter painter(&expected);
            // Qt's stock delegate paints the expected picture with the same options, so equal
            // images mean that the grid's delegate adds nothing of its own to a BLOB cell.
            QStyledItemDelegate().paint(&painter, option, cell);
        }
        QCOMPARE(paintCell(*form, 0, 3), expected);
    }

    void rowColours_data()
    {
        QTest::addColumn<bool>("colorize");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("expected");
        // Records count from 1, so row 0 is record 1 and odd.
        QTest::newRow("record 1 is odd: second colour") << true << 0 << false << QColor(0, 0, 255);
        QTest::newRow("record 2 is even: first colour") << true << 1 << false << QColor(255, 0, 0);
        // Record 3 is odd, but the colour of the selection takes precedence over the colour of the
        // row.
        QTest::newRow("selected") << true << 2 << true << QColor(0, 255, 0);
        QTest::newRow("no colouring") << false << 1 << false << QColor(Qt::white);
    }
    void rowColours()
    {
        QFETCH(bool, colorize);
        QFETCH(int, row);
        QFETCH(bool, selected);
        World w;
        // The colours hold red in the lowest byte: 0x0000FF, the first, is expected as red and
        // 0xFF0000, the second, as blue. 0x00FF00, for selected rows, is green either way.
        w.colors = {colorize, 0x0000FF, 0xFF0000, 0x00FF00};
        auto form = w.opened_();
        const QImage image = paintCell(*form, row, 0, selected);
        // A pixel next to the left edge, at half height, where the background is not covered by
        // the text.
        QTEST(QColor(image.pixel(1, 10)), "expected");
    }

    void backgroundDoubleClickCloses()
    {
        World w;
        // The window deletes itself when it closes, so the unique_ptr has to give it up first; the
        // QPointer turns null once the window is gone.
        QPointer<TExForm> form = w.opened_().release();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.data()));
        // The top right corner belongs to the window itself and not to the grid, where a double
        // click would open a cell.
        QTest::mouseDClick(form.data(), Qt::LeftButton, {}, QPoint(form->width() - 2, 2));
        // The deletion may come only after the event has been handled, so the test waits for it.
        QTRY_VERIFY(form.isNull());
    }
};

QTEST_MAIN(TestExForm)
#include "tst_exform.moc"
