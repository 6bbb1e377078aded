/*
 * Drives the table window against a SQLite file, and in some tests a PostgreSQL server, and checks
 * what the grid shows, what reaches the database and what the window hands on through its hooks. A
 * World sets up the settings, a profile and a table of three known rows and gives out connected
 * windows; its lists record the hook calls. Answers to questions and dialogs are queued before the
 * action that asks for them. Edits are checked over a connection other than the window's, so an
 * edit still pending in the grid does not pass as saved. The dialog for hiding columns and the
 * fitting of column widths are tested on plain grids without a database.
 */
#include "TestEnv.h"
#include "TestServers.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/ProfileStore.h"
#include "sql/BlobForm.h"
#include "sql/ExForm.h"
#include "support/Errors.h"
#include "tables/Generators.h"
#include "tables/HideForm.h"
#include "tables/TblForm.h"
#include "tables/TypeMapping.h"
#include "tables/ZipFields.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {
// Also run on PostgreSQL, so it has to stay valid in both dialects.
const char *const createSql = "create table t(id integer primary key, name varchar(40), "
                              "price real)";
// Row 2 holds the NULLs, row 3 a text with a quote and a whole number in a real column. Many
// expected texts below are spelled from these values.
const char *const fillSql = "insert into t values (1, 'a', 1.5), (2, NULL, NULL), "
                            "(3, 'O''Brien', 7)";

// A test world: settings, a profile store, and the profile "Shop" (a SQLite file holding the
// table t of three rows); the hooks record what the window hands to the main window.
struct World
{
    // Has to stay the first member: profiles, dbFile and viewer are initialised from it in order
    // of declaration, and it is destroyed after them.
    TestEnv env;
    ProfileStore profiles{*env.store, *env.secrets, *env.cfg};
    QString dbFile = env.path("shop.db");
    QList<QPair<QString, QString>> sqlUpdates;
    QStringList rules;
    QList<TableColumnElement> columns;
    QStringList limitChecks;
    QStringList statuses;
    std::function<void(const QString &text)> onStatus; // called after each status is recorded
    // The answer of the row-limit hook while realCount is off.
    bool overLimit = false;
    // When set, the row-limit check counts the rows on the window's own connection.
    bool realCount = false;
    // The window made last by form(), not owned. The row-limit hook counts on its connection, so
    // with two windows open a real count runs on the newer one's.
    TTblForm *counting = nullptr;
    TBlobFrm viewer{env.interaction, env.platform};

    // Makes the database file and its profile before a window exists, so form() can connect at
    // once.
    World()
    {
        DbConnection db("Provider=SQLite;Data Source=" + dbFile + ";");
        db.setCreateIfMissing(true);
        db.open();
        db.execute(createSql);
        db.execute(fillSql);
        addProfile("Shop", "Provider=SQLite;Data Source=" + dbFile + ";");
    }
    // Stores a profile that is given by its whole connection string. Tests on PostgreSQL call it
    // before form(), which then selects the profile by name.
    void addProfile(const QString &name, const QString &connectionString)
    {
        ConnectionProfile p;
        p.name = name;
        p.custom = true;
        p.connectionString = connectionString;
        profiles.saveProfile(p);
    }
    // Builds a window whose hooks write into this World, selects the profile, connects and shows
    // it. The hooks hold "this", so the World must outlive the window; the tests declare the World
    // first, and the window is then destroyed before it. An empty profile name gives a window
    // without a connection.
    std::unique_ptr<TTblForm> form(const QString &profile = "Shop")
    {
        TTblForm::Hooks h;
        h.SQLUpdate = [this](const QString &sql, const QString &p) {
            sqlUpdates.append({sql, p});
        };
        h.SetRule = [this](const QString &r, const QString &o, const QString &n) {
            rules << r + "|" + o + "|" + n;
        };
        // No profile of this name is stored, so a statement sent under the connection center's
        // profile instead of the window's own can be told apart from "Shop".
        h.currentProfile = [] {
            return QStringLiteral("Center");
        };
        // Logs the name as the window passes it, then answers whether the table is over the limit:
        // either the fixed overLimit, or a real count compared with 1000. The real count runs SQL
        // that names the table, which is how the tests with odd names cover the quoting there too.
        h.MaxLimitRec = [this](const QString &name) {
            limitChecks << name;
            if (realCount)
                return TableScripts::tableRowCount(counting->Selected(), name) > 1000;
            return overLimit;
        };
        h.blobViewer = &viewer;
        // The text is recorded before onStatus runs, so whatever the callback does to the window,
        // the status that set it off is already in the list.
        h.SetStatus = [this](const QString &text) {
            statuses << text;
            if (onStatus)
                onStatus(text);
        };
        h.setTableColumns = [this](const QList<TableColumnElement> &c) {
            columns = c;
        };
        auto f = std::make_unique<TTblForm>(profiles, *env.cfg, env.interaction, env.platform, h);
        counting = f.get();
        // Selecting only chooses the profile; UpdateConnection then connects to it.
        if (!profile.isEmpty()) {
            f->selectProfile(profile);
            f->UpdateConnection();
        }
        f->show();
        return f;
    }
    // Reads one value of the SQLite file over a new connection, which sees only what the window
    // has really written. It looks at the first column of the first row, so the query has to find
    // one.
    QVariant readBack(const QString &sql)
    {
        DbConnection db("Provider=SQLite;Data Source=" + dbFile + ";");
        db.open();
        DbQuery q(db, sql);
        q.open();
        return q.value(0);
    }
};

// The texts of one column in the order the grid shows them, sorting included. Only rows already
// read into the model are there, and a NULL comes back as an empty text.
QStringList gridColumn(const TTblForm &form, int column)
{
    QStringList values;
    const QAbstractItemModel *m = form.DGrid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        values << m->index(r, column).data().toString();
    return values;
}

// The grid row whose first column shows `id`.
int rowOf(const TTblForm &form, int id)
{
    // Looks through the rows in grid order and returns the first match, or -1. Tests look rows up
    // by key because a select without "order by" promises no order.
    const QAbstractItemModel *m = form.DGrid()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, 0).data().toInt() == id)
            return r;
    }
    return -1;
}

// The grid row whose column `column` shows `value`.
int rowOfColumn(const TTblForm &form, int column, int value)
{
    // The same search for tables whose key is not the first column.
    const QAbstractItemModel *m = form.DGrid()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, column).data().toInt() == value)
            return r;
    }
    return -1;
}

// Runs a statement on a connection of its own, so a change comes from outside the window's session
// and the window learns of it only by reading again.
void run(const QString &connectionString, const QString &sql)
{
    DbConnection db(connectionString);
    db.open();
    db.execute(sql);
}

// Database, user and password go in with a single arg call, which replaces all three at once; a
// "%5" inside the user name is then kept as text and not taken for the password's place.
QString pgConnectionString(const TestServers::ServerLogin &pg)
{
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                          "User ID=%4;Password=%5;")
        .arg(pg.host)
        .arg(pg.port)
        .arg(pg.database, pg.user, pg.password);
}
} // namespace

// The editor open in a cell of `grid`, nullptr when none is.
QLineEdit *cellEditor(QTableView &grid)
{
    // Item views place their editors inside the viewport. A closed editor may live on until the
    // event loop deletes it, hence the test for visibility.
    for (QLineEdit *editor : grid.viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// The tests that open a window each make their own World, so rows, settings and queued answers do
// not pass from one to the next. The PostgreSQL database is shared, though: tests there drop their
// tables before they create them as well as at the end, because a failed check returns before the
// final drop.
class TestTblForm : public QObject
{
    Q_OBJECT
private slots:
    // Opening a table sets the title, the name box, the grid and the column list handed to the
    // main window, all from the same table.
    void opensTable()
    {
        World w;
        auto form = w.form();
        QCOMPARE(form->ConnectLst()->count(), 1);
        QCOMPARE(form->GetDBName(), QStringLiteral("Shop"));
        QVERIFY(form->OpenTable("t"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Table :: t"));
        QCOMPARE(form->TabName()->currentText(), QStringLiteral("t"));
        // The middle name is NULL, and its display text is empty.
        QCOMPARE(gridColumn(*form, 1), QStringList({"a", "", "O'Brien"}));
        QVERIFY(w.limitChecks.isEmpty()); // "RecLimit" set by default: no count
        QCOMPARE(w.columns.size(), 3);
        QCOMPARE(w.columns.at(0).name, QStringLiteral("id"));
        QCOMPARE(w.columns.at(2).name, QStringLiteral("price"));
        // The kind names handed on have to be the short names of the kinds the open row set
        // reports, column by column.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(w.columns.at(i).kindName,
                     TypeMapping::shortKindName(int(form->ADOTable().columns().at(i).kind)));
            QVERIFY(!w.columns.at(i).kindName.isEmpty());
        }
        QCOMPARE(form->command("genSelect")->text(), QStringLiteral("Generate \"select\" script"));
        QCOMPARE(form->command("getDelete")->text(), QStringLiteral("Generate \"delete\" script"));
        QVERIFY(!form->command("AlterTable")->isEnabled());
        QCOMPARE(form->command("FieldForm")->statusTip(), QStringLiteral("Show or hide fields"));

        // A second table replaces the first one's columns.
        run(form->Selected().connectionString(), "create table u(k text)");
        QVERIFY(form->OpenTable("u"));
        QCOMPARE(w.columns.size(), 1);
        QCOMPARE(w.columns.at(0).name, QStringLiteral("k"));
    }

    // The reference is the same with the owner option set or cleared: plain names are quoted too,
    // and a dot parts schema and table, each quoted by itself.
    void quotedNames_data()
    {
        QTest::addColumn<bool>("ownerOption");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QStringList>("firstColumn");
        const QStringList lines{"5"};
        QTest::newRow("blank, option set") << true << "order lines"
                                           << "\"order lines\"" << lines;
        QTest::newRow("blank, option cleared") << false << "order lines"
                                               << "\"order lines\"" << lines;
        QTest::newRow("plain name quoted too") << false << "t"
                                               << "\"t\"" << QStringList{"1", "2", "3"};
        QTest::newRow("schema and table") << false << "main.order lines"
                                          << "\"main\".\"order lines\"" << lines;
    }
    void quotedNames()
    {
        QFETCH(bool, ownerOption);
        QFETCH(QString, name);
        QFETCH(QString, reference);
        World w;
        w.env.cfg->SetBool("InsertOwnerName", ownerOption);
        // Switches the row-limit check on. With realCount the name goes through a counting
        // statement as well as through the select that fills the grid.
        w.env.cfg->SetBool("RecLimit", false);
        w.realCount = true;
        auto form = w.form();
        run(form->Selected().connectionString(), "create table \"order lines\"(n integer)");
        run(form->Selected().connectionString(), "insert into \"order lines\" values (5)");
        QVERIFY(form->OpenTable(name));
        // The hook, the title and the name box get the name as typed; only the SQL reference
        // carries the added quotes.
        QCOMPARE(w.limitChecks, QStringList({name}));
        QCOMPARE(form->ADOTable().tableName(), reference);
        QCOMPARE(form->windowTitle(), "Table :: " + name);
        QCOMPARE(form->TabName()->currentText(), name);
        QTEST(gridColumn(*form, 0), "firstColumn");
    }

    // A name that starts and ends with a double quote names a table with quotes in its name;
    // nothing in it runs as SQL: not when opening, counting, generating or running what was
    // generated.
    void hostileTableName_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgres") << true;
    }
    void hostileTableName()
    {
        QFETCH(bool, postgres);
        World w;
        QString cs = "Provider=SQLite;Data Source=" + w.dbFile + ";";
        if (postgres) {
            DBE_REQUIRE_SERVER(pg, Postgres);
            cs = pgConnectionString(*pg);
            w.addProfile("pg", cs);
        }
        // The name as the user gives it, and below it the same name as an SQL identifier: each
        // quote inside is doubled and one more pair is put around the whole. The leading quote of
        // the name thus becomes three.
        const QString hostile = "\"x\"; drop table y; --\"";
        const QString created = "\"\"\"x\"\"; drop table y; --\"\"\"";
        DbConnection admin(cs);
        admin.open();
        admin.execute("drop table if exists y");
        admin.execute("drop table if exists " + created);
        admin.execute("drop table if exists x");
        admin.execute("create table y(n integer)");
        // The row that tells whether the "drop table y" inside the name was run: the count of y
        // has to stay 1 through the whole test.
        admin.execute("insert into y values (1)");
        // Were the name read as SQL, its first part would mean this table. Since x exists, such a
        // select would succeed and go on to the drop, instead of stopping early at an unknown
        // table.
        admin.execute("create table x(n integer)");
        admin.execute("create table " + created + "(id integer primary key, name varchar(20))");
        admin.execute("insert into " + created + " values (1, 'one'), (2, 'two')");

        w.env.cfg->SetBool("RecLimit", false);
        w.realCount = true;
        auto form = w.form(postgres ? "pg" : "Shop");
        QVERIFY(form->OpenTable(hostile));
        QCOMPARE(w.limitChecks, QStringList({hostile}));
        QCOMPARE(form->windowTitle(), "Table :: " + hostile);
        QCOMPARE(gridColumn(*form, 1), QStringList({"one", "two"}));
        // Counts over the admin connection, apart from the window's.
        const auto count = [&](const QString &table) {
            DbQuery q(admin, "select count(*) from " + table);
            q.open();
            return q.value(0).toInt();
        };
        QCOMPARE(count("y"), 1);

        // Generated statements name the same table; run, they change its row and nothing else.
        form->DGrid()->setCurrentIndex(form->DGrid()->model()->index(rowOf(*form, 2), 1));
        // Both commands work from the grid's current cell, set just before: the row with id 2, and
        // for the update the column "name".
        form->command("genUpdate")->trigger();
        form->command("getDelete")->trigger();
        QCOMPARE(w.sqlUpdates.size(), 2);
        // The driver finds no key under such a name: the row is named by all its values.
        QCOMPARE(w.sqlUpdates.at(0).first,
                 "UPDATE " + created
                     + " SET \"name\" = 'two' WHERE \"id\" = 2 AND \"name\" = 'two';");
        // The generated delete is run as it stands and has to report one row. Of the two rows one
        // is left, and y is untouched.
        QCOMPARE(admin.execute(w.sqlUpdates.at(1).first), 1);
        QCOMPARE(count(created), 1);
        QCOMPARE(count("y"), 1);
        // A result still open in the window can keep a lock on the table, which would hold up the
        // drops on the other connection.
        form->ADOTable().close();
        admin.execute("drop table " + created);
        admin.execute("drop table y");
        admin.execute("drop table x");
    }

    // After a failed opening no table is open and the name box keeps what was asked for, but the
    // title still names the last table that did open: it changes only on success.
    void missingTableThrows()
    {
        World w;
        auto form = w.form();
        form->OpenTable("t");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, form->OpenTable("nosuch"));
        QVERIFY(!form->ADOTable().isOpen());
        QCOMPARE(form->TabName()->currentText(), QStringLiteral("nosuch"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Table :: t"));
    }

    void rowLimitQuestion_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no keeps the table") << false;
        QTest::newRow("yes opens") << true;
    }
    // The check runs before the new table replaces the old one, so "no" leaves title, row set and
    // name at t. The answer decides what OpenTable returns.
    void rowLimitQuestion()
    {
        QFETCH(bool, answer);
        World w;
        auto form = w.form();
        form->OpenTable("t");
        // Set only after t is open. That first opening therefore asks nothing, and the log below
        // holds u alone.
        w.env.cfg->SetBool("RecLimit", false);
        // Not a number, so the question has to fall back to the limit of 5000 that its text names.
        w.env.cfg->SetString("RecLimit5", "abc");
        w.overLimit = true;
        // Queued before OpenTable, which asks the question before it returns.
        w.env.interaction.queue(answer);
        run(form->Selected().connectionString(), "create table u(k text)");
        QCOMPARE(form->OpenTable("u"), answer);
        QCOMPARE(w.limitChecks, QStringList({"u"}));
        QCOMPARE(w.env.interaction.prompts().size(), size_t(1));
        QCOMPARE(w.env.interaction.prompts().front().text,
                 QStringLiteral("Table have a lot of records! Record limit is 5000. Open table?"));
        QCOMPARE(form->windowTitle(), answer ? QStringLiteral("Table :: u") : "Table :: t");
        QCOMPARE(form->ADOTable().tableName(), answer ? QStringLiteral("\"u\"") : "\"t\"");
        QCOMPARE(form->tableName(), answer ? QStringLiteral("u") : "t");
    }

    void editedRowIsPosted_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgres") << true;
    }
    // Covers both ways a row gets written: an edit of an existing row, then a row added by Insert.
    // Each stays pending in the row set until Post.
    void editedRowIsPosted()
    {
        QFETCH(bool, postgres);
        World w;
        QString cs = "Provider=SQLite;Data Source=" + w.dbFile + ";";
        if (postgres) {
            DBE_REQUIRE_SERVER(pg, Postgres);
            cs = pgConnectionString(*pg);
            // The World fills only its SQLite file, so the same three rows are made on the server
            // here.
            DbConnection db(cs);
            db.open();
            db.execute("drop table if exists t");
            db.execute(createSql);
            db.execute(fillSql);
            w.addProfile("pg", cs);
        }
        auto form = w.form(postgres ? "pg" : "Shop");
        form->OpenTable("t");
        QAbstractItemModel *grid = form->DGrid()->model();
        const int row = rowOf(*form, 2);
        form->DGrid()->setCurrentIndex(grid->index(row, 1));
        // The quote in the text has to reach the database as data.
        QVERIFY(grid->setData(grid->index(row, 1), "it's new"));
        QVERIFY(form->ADOTable().isModified());
        form->Post();
        QVERIFY(!form->ADOTable().isModified());

        // A row inserted through the navigator.
        form->Insert();
        const QModelIndex current = form->DGrid()->currentIndex();
        // The grid shows the rows through a sorting model, so its row numbers need mapping before
        // they can be compared with the row set's. Both have to stand on the new row, or the
        // values typed next would go elsewhere.
        const int source = form->sortModel()->mapToSource(current).row();
        QCOMPARE(source, form->ADOTable().currentRow());
        // Written through the grid row that Insert made current, not through a fixed row number.
        QVERIFY(grid->setData(grid->index(current.row(), 0), 4));
        QVERIFY(grid->setData(grid->index(current.row(), 1), "d"));
        form->Post();

        DbConnection db(cs);
        db.open();
        // Read over a connection opened after the posts, so the rows found here are in the
        // database and not just in the window.
        DbQuery q(db, "select name from t where id = 2");
        q.open();
        QCOMPARE(q.value(0).toString(), QStringLiteral("it's new"));
        DbQuery count(db, "select count(*) from t where id = 4 and name = 'd'");
        count.open();
        QCOMPARE(count.value(0).toInt(), 1);
        if (postgres)
            db.execute("drop table t");
    }

    // No call to Post: leaving a row with a pending edit is enough to save it.
    void gridPostsRowItLeaves()
    {
        World w;
        auto form = w.form();
        form->OpenTable("t");
        QAbstractItemModel *grid = form->DGrid()->model();
        form->DGrid()->setCurrentIndex(grid->index(0, 1));
        QVERIFY(grid->setData(grid->index(0, 1), "moved"));
        form->DGrid()->setCurrentIndex(grid->index(2, 1));
        // Gives work queued by the change of row a chance to run before the result is checked.
        QCoreApplication::processEvents();
        QVERIFY(!form->ADOTable().isModified());
        QCOMPARE(w.readBack("select name from t where id = 1").toString(), QStringLiteral("moved"));
    }

    // A table without a key: the grid shows the table's columns only, and an edit of one of
    // two identical rows changes that row; a real typed into a numeric cell is edited as text
    // and stored as typed.
    void keylessTableEditsOneRow()
    {
        World w;
        auto form = w.form();
        run(form->Selected().connectionString(), "create table twins(name text, amount real)");
        run(form->Selected().connectionString(), "insert into twins values ('a', 0.1), ('a', 0.1)");
        form->OpenTable("twins");
        QAbstractItemModel *grid = form->DGrid()->model();
        // Two columns and no third: whatever the window uses to tell the rows apart is not shown.
        QCOMPARE(grid->columnCount(), 2);
        QCOMPARE(grid->index(0, 1).data().toString(), QStringLiteral("0.1"));
        // The editor gets a text and not a double, so a number editor's fixed decimals cannot
        // round the value.
        QCOMPARE(grid->index(0, 1).data(Qt::EditRole).typeId(), QMetaType::QString);
        form->DGrid()->setCurrentIndex(grid->index(1, 1));
        // The next double above 1. Written with 15 significant digits it would turn into 1, so the
        // checks below show that all digits typed are kept on the way to the table and back.
        QVERIFY(grid->setData(grid->index(1, 1), QStringLiteral("1.0000000000000002")));
        form->Post();
        // Before the edit two rows had the amount 0.1. Exactly one is left, so the post named a
        // single row although both held the same values.
        QCOMPARE(w.readBack("select count(*) from twins where amount = 0.1").toInt(), 1);
        QCOMPARE(w.readBack("select amount from twins where amount <> 0.1").toDouble(),
                 1.0000000000000002);
        QCOMPARE(grid->index(1, 1).data().toString(), QStringLiteral("1.0000000000000002"));
    }

    // "Last" reads a large table a batch at a time and counting runs on a connection of its
    // own: the window's thread keeps turning meanwhile, and Stop is offered only while either
    // runs.
    void countsAndReadsToTheEndWhileAnswering()
    {
        World w;
        auto form = w.form();
        const QString cs = form->Selected().connectionString();
        run(cs, "create table big(n integer)");
        // The recursive query counts from 1 to 200000 inside the database and so makes the rows
        // with one statement.
        run(cs,
            "insert into big with recursive c(x) as (select 1 union all select x + 1 from c "
            "where x < 200000) select x from c");
        QVERIFY(form->OpenTable("big"));
        QAbstractItemModel *grid = form->DGrid()->model();
        QVERIFY(grid->rowCount() < 200000); // read as the grid needs them
        QVERIFY(!form->command("Stop")->isEnabled());
        // A timer with interval 0 fires each time the event loop comes round. The count rises only
        // if the window's thread returns to its loop while the work is under way.
        int turns = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
        turn.start(0);

        form->Last();
        // Last has returned already, yet the window is busy: the reading goes on from the event
        // loop, and only waiting lets it finish.
        QVERIFY(form->isBusy());
        QVERIFY(form->command("Stop")->isEnabled());
        QTRY_VERIFY(!form->isBusy());
        QVERIFY(turns > 0);
        QCOMPARE(grid->rowCount(), 200000);
        // Grid rows count from 0, so the last of 200000 is row 199999, while its value n is
        // 200000.
        QCOMPARE(form->DGrid()->currentIndex().row(), 199999);
        QCOMPARE(form->ADOTable().fieldByName("n").text(), QStringLiteral("200000"));

        // Counting is a second kind of work with the same signs: Stop is offered from the start
        // and withdrawn once the count is in.
        turns = 0;
        form->CountRecExecute();
        QVERIFY(form->command("Stop")->isEnabled());
        // value() with an index out of range gives an empty text, so this can be asked while no
        // status has come yet, when the index is -1.
        QTRY_COMPARE(w.statuses.value(w.statuses.size() - 1),
                     QStringLiteral("Record count : 200000"));
        QVERIFY(!form->isBusy());
        QVERIFY(!form->command("Stop")->isEnabled());
    }

    void stopEndsCountingAndReading()
    {
        World w;
        auto form = w.form();
        // The recursion has no upper bound: a count of this view does not return and reading it
        // finds no last row. Only Stop can end either.
        run(form->Selected().connectionString(),
            "create view endless as with recursive c(x) as (select 1 union all select x + 1 "
            "from c) select x from c");
        QVERIFY(form->OpenTable("endless"));
        form->CountRecExecute(); // never ends by itself
        // Lets the count get under way, so that Stop meets a running statement.
        QTest::qWait(100);
        QVERIFY(form->isBusy());
        form->Stop();
        QTRY_COMPARE(w.statuses.value(w.statuses.size() - 1), QStringLiteral("Counting stopped"));

        QAbstractItemModel *grid = form->DGrid()->model();
        form->Last();
        // Waits until some batches are in, so the stop falls in the middle of reading.
        QTRY_VERIFY(grid->rowCount() > 2000);
        // Qt matches shortcuts only in the active window, so the window is activated before Escape
        // is sent to the grid.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form->DGrid(), Qt::Key_Escape);
        // Checked with no wait in between: the key itself ends the busy state.
        QVERIFY(!form->isBusy());
        // The row count is taken right after the stop and compared again 50 ms later; a batch
        // still on its way would raise it.
        const int read = grid->rowCount();
        QTest::qWait(50);
        QCOMPARE(grid->rowCount(), read);
        QCOMPARE(w.statuses.value(w.statuses.size() - 1),
                 QStringLiteral("Reading stopped at row %1").arg(read));

        // Closing the window while it counts stops the count.
        form->CountRecExecute();
        QTest::qWait(50);
        // Destroying the window has to end the count first. The count does not finish by itself,
        // so a window that waited for it would hang the test here.
        form.reset();
    }

    // After Last the grid stands on the table's last row, read in chunks past the first rows;
    // an edit there changes that row of the table and no other, whether the table has a key,
    // is named by its row id, or is sorted in the grid (the last grid row is then the first
    // row of the table).
    void lastThenEditSavesTheLastRow_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<int>("lastId");
        QTest::newRow("key") << "create table big(id integer primary key, name text)" << false
                             << 3000;
        QTest::newRow("row id") << "create table big(id integer, name text)" << false << 3000;
        // Sorted downwards by id the grid ends with id 1, so its last row is the first one
        // inserted. An edit that mixed up grid rows and table rows would land on id 3000.
        QTest::newRow("sorted descending")
            << "create table big(id integer, name text)" << true << 1;
    }
    void lastThenEditSavesTheLastRow()
    {
        QFETCH(QString, create);
        QFETCH(bool, sorted);
        QFETCH(int, lastId);
        World w;
        auto form = w.form();
        const QString cs = form->Selected().connectionString();
        run(cs, create);
        run(cs,
            "insert into big with recursive c(x) as (select 1 union all select x + 1 from c "
            "where x < 3000) select x, 'row ' || x from c");
        QVERIFY(form->OpenTable("big"));
        QAbstractItemModel *grid = form->DGrid()->model();
        // Not all rows are in yet, so Last has to read the rest.
        QVERIFY(grid->rowCount() < 3000);
        if (sorted) {
            // The sort takes the column of the current cell, here id.
            form->DGrid()->setCurrentIndex(grid->index(0, 0));
            form->SortTableDescExecute();
        }
        form->Last();
        QTRY_VERIFY(!form->isBusy());
        QCOMPARE(grid->rowCount(), 3000);
        const QModelIndex last = form->DGrid()->currentIndex();
        QCOMPARE(last.row(), 2999);
        QCOMPARE(grid->index(2999, 0).data().toInt(), lastId);
        // The row set has to have followed the grid to the same record, through the sorting if
        // there is one.
        QCOMPARE(form->ADOTable().fieldByName("id").value().toInt(), lastId);

        QVERIFY(grid->setData(grid->index(2999, 1), "edited"));
        form->Post();
        // Three questions to the file: one row was edited, it is the expected one, and the other
        // 2999 still carry the name made from their own id.
        QCOMPARE(w.readBack("select count(*) from big where name = 'edited'").toInt(), 1);
        QCOMPARE(w.readBack("select id from big where name = 'edited'").toInt(), lastId);
        QCOMPARE(w.readBack("select count(*) from big where name = 'row ' || id").toInt(), 2999);
        // The grid still stands on the edited row, read again from the table.
        QCOMPARE(form->ADOTable().fieldByName("id").value().toInt(), lastId);
        QCOMPARE(form->ADOTable().fieldByName("name").value().toString(), QStringLiteral("edited"));
        // Asks for whatever row is current now, since posting reads the row again and may set the
        // current cell anew.
        QCOMPARE(grid->index(form->DGrid()->currentIndex().row(), 1).data().toString(),
                 QStringLiteral("edited"));
    }

    // Stop while Last reads leaves the rows read so far in a window that works on: no more rows
    // arrive, a row read can be edited and posted, and Last then reads to the end.
    void stopDuringLastLeavesUsableWindow()
    {
        World w;
        auto form = w.form();
        const QString cs = form->Selected().connectionString();
        run(cs, "create table big(n integer primary key, name text)");
        run(cs,
            "insert into big with recursive c(x) as (select 1 union all select x + 1 from c "
            "where x < 1000000) select x, 'row ' || x from c");
        QVERIFY(form->OpenTable("big"));
        QAbstractItemModel *grid = form->DGrid()->model();
        // Stop as soon as the first batch of rows is in.
        w.onStatus = [&form](const QString &text) {
            if (text.startsWith(QLatin1String("Reading rows:")))
                form->Stop();
        };
        form->Last();
        QTRY_VERIFY(!form->isBusy());
        // Removed, or the second Last below would be stopped at its first batch too.
        w.onStatus = nullptr;
        QVERIFY(!form->command("Stop")->isEnabled());
        const int read = grid->rowCount();
        // Bounds on both sides: more rows than before the first batch, but not the whole table, or
        // nothing would have been stopped.
        QVERIFY(read > 256);
        QVERIFY(read < 1000000);
        QCOMPARE(w.statuses.value(w.statuses.size() - 1),
                 QStringLiteral("Reading stopped at row %1").arg(read));
        QTest::qWait(150);
        QCOMPARE(grid->rowCount(), read);
        QCOMPARE(form->DGrid()->currentIndex().row(), 0); // the grid stayed where it was

        // The rows are numbered from 1 and the grid counts from 0, so the last row read, at index
        // read - 1, has n equal to read. The checks below rely on that.
        form->DGrid()->setCurrentIndex(grid->index(read - 1, 1));
        QVERIFY(grid->setData(grid->index(read - 1, 1), "edited"));
        form->Post();
        QCOMPARE(w.readBack("select n from big where name = 'edited'").toInt(), read);
        QCOMPARE(w.readBack("select count(*) from big where name = 'edited'").toInt(), 1);
        QCOMPARE(form->ADOTable().fieldByName("n").value().toInt(), read);
        // Steps past the last row read. The next record has to come from the database, which shows
        // that reading can go on after a stop.
        form->Next();
        QCOMPARE(form->ADOTable().fieldByName("n").value().toInt(), read + 1);

        form->Last();
        QVERIFY(form->isBusy());
        // A million rows take longer than the default wait allows.
        QTRY_VERIFY_WITH_TIMEOUT(!form->isBusy(), 60000);
        QCOMPARE(grid->rowCount(), 1000000);
        QCOMPARE(form->DGrid()->currentIndex().row(), 999999);
        QCOMPARE(form->ADOTable().fieldByName("n").value().toInt(), 1000000);
        // Reading the rest must not put the edited row back to its old value.
        QCOMPARE(grid->index(read - 1, 1).data().toString(), QStringLiteral("edited"));
    }

    // NULL is painted as the NULL mark, apart from an empty text, unless markers are off.
    void nullMark_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("mark");
        QTest::newRow("null") << 2 << false << true;
        QTest::newRow("null, markers off") << 2 << true << false;
        QTest::newRow("empty text") << 4 << false << false;
    }
    // Paints a single cell into an image and looks for pixels that are not white. Nothing depends
    // on the screen or on the window's own painting.
    void nullMark()
    {
        QFETCH(int, id);
        QFETCH(bool, plain);
        World w;
        w.env.cfg->SetBool(QStringLiteral("DisableColorHi"), plain);
        auto form = w.form();
        // An empty text in the same column as the NULL of row 2: both have an empty display text,
        // so only the mark can tell them apart.
        run(form->Selected().connectionString(), "insert into t values (4, '', 0)");
        form->OpenTable("t");
        const QModelIndex cell = form->DGrid()->model()->index(rowOf(*form, id), 1);
        QImage image(100, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        // Enabled but not selected, since a selection would colour the background; with the white
        // base set next, a pixel of another colour comes from the mark.
        option.state = QStyle::State_Enabled;
        option.palette.setColor(QPalette::Base, Qt::white);
        QPainter painter(&image);
        form->DGrid()->itemDelegate()->paint(&painter, option, cell);
        painter.end();
        bool painted = false;
        // Looks only at a strip around the middle, columns 42 to 57 of an image 100 wide. Lines
        // drawn at the edges of the cell do not count as a mark.
        for (int y = 0; y < 16; ++y)
            for (int x = 42; x < 58; ++x)
                painted = painted || image.pixel(x, y) != qRgb(255, 255, 255);
        QTEST(painted, "mark");
    }

    // A refused post must lose nothing: the typed values stay in the grid as a pending edit, the
    // table keeps its old row, and the user can correct the key and post again.
    void refusedPostKeepsEdit()
    {
        World w;
        auto form = w.form();
        form->OpenTable("t");
        QAbstractItemModel *grid = form->DGrid()->model();
        const int row = rowOf(*form, 2);
        form->DGrid()->setCurrentIndex(grid->index(row, 0));
        // Id 1 is taken, so the primary key makes the database refuse the update when it is
        // posted, not when it is typed.
        QVERIFY(grid->setData(grid->index(row, 0), 1)); // the key of another row
        QVERIFY(grid->setData(grid->index(row, 1), "typed"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, form->Post());
        QVERIFY(form->ADOTable().isModified());
        QCOMPARE(grid->index(row, 1).data().toString(), QStringLiteral("typed"));
        // The name typed together with the bad key was not saved either: the row is written as a
        // whole or not at all.
        QVERIFY(w.readBack("select name from t where id = 2").isNull());
        // Corrected, the same edit posts.
        QVERIFY(grid->setData(grid->index(row, 0), 2));
        form->Post();
        QCOMPARE(w.readBack("select name from t where id = 2").toString(), QStringLiteral("typed"));
    }

    // As with a refused post, the edit has to survive, but here the failure is the loss of the
    // session and not a rule of the table.
    void droppedConnectionKeepsEdit()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        World w;
        const QString cs = pgConnectionString(*pg);
        DbConnection admin(cs);
        admin.open();
        admin.execute("drop table if exists dbe_dropped_t");
        admin.execute("create table dbe_dropped_t(id integer primary key, name varchar(40))");
        admin.execute("insert into dbe_dropped_t values (1, 'a'), (2, 'b')");
        w.addProfile("pg", cs);
        auto form = w.form("pg");
        form->OpenTable("dbe_dropped_t");
        // Asked on the window's own connection, so the number is that of the session to be ended
        // and not of the admin's.
        DbQuery pid(form->Selected(), "select pg_backend_pid()");
        pid.open();
        const int backend = pid.value(0).toInt();
        pid.close();
        QAbstractItemModel *grid = form->DGrid()->model();
        const int row = rowOf(*form, 2);
        // The edit is made while the session is still alive and is pending when it ends, so Post
        // is the first to meet the dead connection.
        form->DGrid()->setCurrentIndex(grid->index(row, 1));
        QVERIFY(grid->setData(grid->index(row, 1), "typed before the drop"));
        // The server ends the window's session, as a restart or a network failure would.
        admin.execute(QString("select pg_terminate_backend(%1)").arg(backend));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, form->Post());
        QVERIFY(form->ADOTable().isModified());
        QCOMPARE(grid->index(row, 1).data().toString(), QStringLiteral("typed before the drop"));
        // The admin's session is a separate one and still works, so it can show that the row kept
        // its old value.
        DbQuery q(admin, "select name from dbe_dropped_t where id = 2");
        q.open();
        QCOMPARE(q.value(0).toString(), QStringLiteral("b"));
        q.close();
        admin.execute("drop table dbe_dropped_t");
    }

    // tag picks the command, column the current cell. For the update that cell names the field to
    // be set: column 2 gives "price", column 1 "name".
    void generators_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("selectStar");
        QTest::addColumn<QString>("text");
        QTest::newRow("select") << 1 << 0 << 0 << false
                                << "Select  \"id\", \"name\", \"price\" from \"t\";";
        QTest::newRow("select star") << 1 << 0 << 0 << true << "Select * from \"t\";";
        QTest::newRow("insert nulls")
            << 2 << 0 << 1 << false
            << "INSERT INTO \"t\" ( \"id\", \"name\", \"price\") VALUES (2,NULL,NULL);";
        // The "select star" setting is on here and the insert still lists its columns: the setting
        // concerns the select only. The quote is doubled, and the real value 7 is written without
        // decimals.
        QTest::newRow("insert quote")
            << 3 << 0 << 1 << true
            << "INSERT INTO \"t\" ( \"id\", \"name\", \"price\") VALUES (3,'O''Brien',7);";
        QTest::newRow("update number")
            << 1 << 2 << 2 << false << "UPDATE \"t\" SET \"price\" = 1.5 WHERE \"id\" = 1;";
        QTest::newRow("update quote")
            << 3 << 1 << 2 << false << "UPDATE \"t\" SET \"name\" = 'O''Brien' WHERE \"id\" = 3;";
        // NULL is written as the bare word, not as a quoted text.
        QTest::newRow("update null")
            << 2 << 1 << 2 << false << "UPDATE \"t\" SET \"name\" = NULL WHERE \"id\" = 2;";
        QTest::newRow("delete") << 3 << 1 << 3 << false << "Delete from \"t\" WHERE \"id\" = 3;";
    }
    void generators()
    {
        QFETCH(int, id);
        QFETCH(int, column);
        QFETCH(int, tag);
        QFETCH(bool, selectStar);
        QFETCH(QString, text);
        World w;
        w.env.cfg->SetBool("QGSelect", selectStar);
        // Another window opened another table last: each window writes its own table.
        auto form = w.form();
        // Opened after the first window and on another table. If the windows shared the current
        // table, the first one's statement would name u.
        auto other = w.form();
        form->OpenTable("t");
        run(other->Selected().connectionString(), "create table u(k text)");
        other->OpenTable("u");
        // The row is looked up by id, the column taken from the data row.
        form->DGrid()->setCurrentIndex(form->DGrid()->model()->index(rowOf(*form, id), column));
        // In the order of the tag values, 0 to 3.
        const QStringList names{"genSelect", "genInsert", "genUpdate", "getDelete"};
        form->command(names.at(tag))->trigger();
        QCOMPARE(w.sqlUpdates.size(), 1);
        QCOMPARE(w.sqlUpdates.at(0).first, text);
        // The statement opens on the window's own profile, not the connection center's.
        QCOMPARE(w.sqlUpdates.at(0).second, QStringLiteral("Shop"));
    }

    // The generated "update" and "delete", run as they stand, change exactly the grid's current
    // row: by its primary key, or by all its values when the table has none (NULLs included).
    void generatedRowScriptsAffectTheCurrentRow_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("id");
        for (bool postgres : {false, true}) {
            for (bool withKey : {true, false}) {
                for (const char *command : {"genUpdate", "getDelete"}) {
                    for (int id : {2, 3}) {
                        QTest::addRow("%s, %s, %s, row %d",
                                      postgres ? "postgres" : "sqlite",
                                      withKey ? "key" : "no key",
                                      command,
                                      id)
                            << postgres << withKey << QString(command) << id;
                    }
                }
            }
        }
    }
    void generatedRowScriptsAffectTheCurrentRow()
    {
        QFETCH(bool, postgres);
        QFETCH(bool, withKey);
        QFETCH(QString, command);
        QFETCH(int, id);
        World w;
        QString cs = "Provider=SQLite;Data Source=" + w.dbFile + ";";
        if (postgres) {
            DBE_REQUIRE_SERVER(pg, Postgres);
            cs = pgConnectionString(*pg);
            w.addProfile("pg", cs);
        }
        DbConnection db(cs);
        db.open();
        db.execute("drop table if exists rows_t");
        // Rows 2 and 3 differ in one column only, row 4 is row 3 but for its NULL; the key is the
        // second column, so a condition on the first one alone would hit two rows.
        db.execute(withKey ? "create table rows_t(code varchar(10), id integer primary key, "
                             "amount double precision, note varchar(20))"
                           : "create table rows_t(code varchar(10), id integer, "
                             "amount double precision, note varchar(20))");
        // Without a key the condition has to name each value. Rows 2 and 4 differ only in their
        // id, and their note is NULL: "note = NULL" would match nothing, so the statement must
        // test for NULL in another way to hit its row.
        db.execute("insert into rows_t values ('a', 1, 0.1, 'x'), ('b', 2, 2.5, NULL), "
                   "('b', 3, 2.5, 'it''s'), ('b', 4, 2.5, NULL)");
        auto form = w.form(postgres ? "pg" : "Shop");
        form->OpenTable("rows_t");
        const int noteColumn = 3;
        // Standing on note, the update sets that column to the value it already has. The row still
        // counts as changed, so the affected rows can be checked in both cases.
        form->DGrid()->setCurrentIndex(
            form->DGrid()->model()->index(rowOfColumn(*form, 1, id), noteColumn));
        form->command(command)->trigger();
        QCOMPARE(w.sqlUpdates.size(), 1);
        const QString text = w.sqlUpdates.at(0).first;
        // With a key id is the whole condition, without one it is part of it, so the text appears
        // either way.
        QCOMPARE(text.contains("\"id\" = " + QString::number(id)), true);
        // Ends the window's reading before the statement runs on the other connection, where an
        // open result could block the write or the final drop.
        form->ADOTable().close();

        // The number of rows affected, which has to be 1 for update and delete alike.
        QCOMPARE(db.execute(text), 1);
        DbQuery left(db, "select count(*) from rows_t");
        left.open();
        // A delete leaves 3 of the 4 rows, an update all 4. The next query makes sure that the row
        // gone is the chosen one.
        QCOMPARE(left.value(0).toInt(), command == "getDelete" ? 3 : 4);
        left.close();
        DbQuery gone(db, QString("select count(*) from rows_t where id = %1").arg(id));
        gone.open();
        QCOMPARE(gone.value(0).toInt(), command == "getDelete" ? 0 : 1);
        gone.close();
        db.execute("drop table rows_t");
    }

    void sortsOnTheClient()
    {
        World w;
        auto form = w.form();
        form->OpenTable("t");
        form->SortAscExecute(); // no selected field: nothing happens
        QCOMPARE(gridColumn(*form, 0), QStringList({"1", "2", "3"}));
        // Remove the rows behind the window's back: a sort that asked the database would lose them.
        run(form->Selected().connectionString(), "delete from t");
        form->DGrid()->setCurrentIndex(form->DGrid()->model()->index(0, 2));
        // Sorts by column 2, that of the current cell. Downwards the NULL price comes last, after
        // 7 and 1.5, and the other columns move along with their rows.
        form->SortTableDescExecute();
        QCOMPARE(gridColumn(*form, 2), QStringList({"7", "1.5", ""}));
        QCOMPARE(gridColumn(*form, 0), QStringList({"3", "1", "2"}));
        // The grid's current row and the row set's stay one row.
        form->DGrid()->setCurrentIndex(form->DGrid()->model()->index(0, 1));
        form->command("genUpdate")->trigger();
        QCOMPARE(w.sqlUpdates.last().first,
                 QStringLiteral("UPDATE \"t\" SET \"name\" = 'O''Brien' WHERE \"id\" = 3;"));
        form->SortAscExecute();
        // Now by name, upwards: NULL first, then "O'Brien" before "a", because capital letters
        // sort before small ones here.
        QCOMPARE(gridColumn(*form, 1), QStringList({"", "O'Brien", "a"}));
        // All three rows are still in the window although the table is empty by now.
        QCOMPARE(form->ADOTable().recordCount(), 3);
    }

    void updateTableRemembersNames()
    {
        World w;
        auto form = w.form();
        // The same name is entered twice. The box lists it once, but the SetRule hook is called
        // both times, with an empty middle part.
        for (int i = 0; i < 2; ++i) {
            form->TabName()->setEditText("t");
            QTest::keyClick(form->TabName()->lineEdit(), Qt::Key_Return);
        }
        QCOMPARE(form->TabName()->count(), 1);
        QCOMPARE(form->windowTitle(), QStringLiteral("Table :: t"));
        QCOMPARE(w.rules, QStringList({"Tables||t", "Tables||t"}));
    }

    void sameProfileKeepsConnection()
    {
        World w;
        auto form = w.form();
        // A temporary table lives only in the session that made it. If choosing the same profile
        // connected again, the insert below would fail for want of the table.
        form->Selected().execute("create temp table scratch(x integer)");
        QVERIFY(form->selectProfile("Shop"));
        form->UpdateConnection();
        form->Selected().execute("insert into scratch values (1)"); // same session still
        // A name without a profile is refused by the return value, with no exception.
        QVERIFY(!form->selectProfile("Nope"));
    }

    void hideForm()
    {
        QStandardItemModel model(2, 3);
        model.setHorizontalHeaderLabels({"A", "B", "C"});
        QTableView grid;
        grid.setModel(&model);
        // A hidden column has to come up as an unchecked entry.
        grid.setColumnHidden(1, true);
        THideForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Show or hide fields"));
        form.CreateFields(grid);
        QListWidget *fields = form.Fields();
        QCOMPARE(fields->count(), 3);
        QCOMPARE(fields->item(2)->text(), QStringLiteral("C"));
        QCOMPARE(fields->item(1)->checkState(), Qt::Unchecked);
        // Inverting twice has to restore each check mark: A checked, B not.
        form.invertSelection();
        form.invertSelection();
        QCOMPARE(fields->item(0)->checkState(), Qt::Checked);
        QCOMPARE(fields->item(1)->checkState(), Qt::Unchecked);
        // Sends the list's signal directly, with no mouse. A click on an entry flips its mark, so
        // A goes from checked to unchecked.
        emit fields->itemClicked(fields->item(0));
        QCOMPARE(fields->item(0)->checkState(), Qt::Unchecked);
        form.command("SelectAll")->trigger();
        QCOMPARE(fields->item(1)->checkState(), Qt::Checked);
        form.command("DeselectAll")->trigger();
        QCOMPARE(fields->item(2)->checkState(), Qt::Unchecked);

        // Through the dialog: "Close" changes nothing, "Apply" shows the checked columns.
        TestEnv env;
        // Stands in for the user once the dialog runs. The cast is right only because
        // GenerateFields opens a THideForm.
        env.interaction.queueDialog([](QDialog &d) {
            auto &f = static_cast<THideForm &>(d);
            f.command("SelectAll")->trigger();
            f.command("Close")->trigger();
            return d.result();
        });
        GenerateFields(grid, env.interaction);
        // All fields were checked when the dialog was closed, and B is hidden as before: the marks
        // reach the grid only through "Apply".
        QVERIFY(grid.isColumnHidden(1));
        env.interaction.queueDialog([](QDialog &d) {
            auto &f = static_cast<THideForm &>(d);
            // The dialog starts from the grid's state, with A and C shown and B hidden. Inverted
            // and applied, this hides A and C and shows B.
            f.command("InvertSelection")->trigger();
            f.command("Apply")->trigger();
            return d.result();
        });
        GenerateFields(grid, env.interaction);
        QVERIFY(grid.isColumnHidden(0));
        QVERIFY(!grid.isColumnHidden(1));
        QVERIFY(grid.isColumnHidden(2));
    }

    void zipFields_data()
    {
        QTest::addColumn<int>("longRow");
        QTest::addColumn<int>("longChars");
        QTest::addColumn<bool>("titlesOnly");
        QTest::addColumn<bool>("measured");
        QTest::newRow("measures the first rows") << 3 << 60 << false << true;
        // Rows count from 0, so SampleRows - 1 is the last row measured and SampleRows, in the
        // next case, the first one passed over.
        QTest::newRow("last row of the sample") << GridFit::SampleRows - 1 << 60 << false << true;
        QTest::newRow("past the sample") << GridFit::SampleRows << 60 << false << false;
        QTest::newRow("titles only") << 3 << 60 << true << false;
        // A text of 5000 characters would give a far wider column; the width stops at
        // GridFit::MaxWidth.
        QTest::newRow("bounded width") << 3 << 5000 << false << true;
    }
    void zipFields()
    {
        QFETCH(int, longRow);
        QFETCH(int, longChars);
        QFETCH(bool, titlesOnly);
        QFETCH(bool, measured);
        TestEnv env;
        env.cfg->SetBool("SizeOnlyFields", titlesOnly);
        // More rows than the sample, so that a long text can lie beyond it.
        const int rows = GridFit::SampleRows + 50;
        QStandardItemModel model(rows, 2);
        model.setHorizontalHeaderLabels({"Name", "N"});
        const QString longText(longChars, QChar('w'));
        // One cell holds the long text, the others "ww", which is narrower than the title "Name".
        // If the long cell is not measured, the title sets the width. Column 1 has no cells at all
        // and always takes its title's width.
        for (int r = 0; r < rows; ++r)
            model.setItem(r, 0, new QStandardItem(r == longRow ? longText : QString(2, 'w')));
        QTableView grid;
        grid.setModel(&model);
        const QFont font = grid.font();
        ZipDataFields(grid, *env.cfg, font);
        const QFontMetrics fm(font);
        const int margin = GridFit::cellMargin(grid);
        QFont titleFont = grid.horizontalHeader()->font(); // titles as the header shows them
        // The widths are worked out with a bold title font; a plain one would give other numbers.
        titleFont.setBold(true);
        const QFontMetrics titles(titleFont);
        QCOMPARE(grid.columnWidth(1), titles.horizontalAdvance("N") + margin);
        // Mirrors the rule under test: text width plus margin, capped at the maximum, when the
        // long cell counts; otherwise the width of the title plus the same margin.
        const int expected
            = measured ? std::min(fm.horizontalAdvance(longText) + margin, GridFit::MaxWidth)
                       : titles.horizontalAdvance("Name") + margin;
        QCOMPARE(grid.columnWidth(0), expected);
        QVERIFY(grid.columnWidth(0) <= GridFit::MaxWidth);

        // A grid without columns is left as it is.
        QTableView empty;
        ZipDataFields(empty, *env.cfg, font);
        QStandardItemModel none;
        empty.setModel(&none);
        ZipDataFields(empty, *env.cfg, font);
        QCOMPARE(empty.horizontalHeader()->count(), 0);
    }

    // How the grid shows values: numbers right-aligned by their value, binary values in hex; a
    // double click on a BLOB cell shows the value in the BLOB viewer, on a text cell (memo
    // included) it edits the value; the grid menu's "Show in BLOB viewer" shows any value.
    void gridCells_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QByteArray>("viewed"); // null: the viewer does not open
        QTest::newRow("integer") << 0 << "1" << true << QByteArray();
        QTest::newRow("real") << 1 << "2.5" << true << QByteArray();
        QTest::newRow("varchar") << 2 << "abc" << false << QByteArray();
        // The length is given because the value starts with a zero byte, at which a plain C string
        // would end.
        QTest::newRow("blob") << 3 << "0x00FF01" << false << QByteArray("\x00\xFF\x01", 3);
        QTest::newRow("memo") << 4 << "long note" << false << QByteArray();
        // SQLite keeps a text in an integer column if it cannot be read as a number. The alignment
        // follows the value found and not the declared type, so this cell is not right-aligned.
        QTest::newRow("text in an integer column") << 5 << "n/a" << false << QByteArray();
        QTest::newRow("number in an integer column") << 6 << "42" << true << QByteArray();
    }
    void gridCells()
    {
        QFETCH(int, column);
        World w;
        // Run before the window is made. SQLite keeps the declared type names and lets each cell
        // hold a value of another kind, as column x does.
        run("Provider=SQLite;Data Source=" + w.dbFile + ";",
            "create table cells(i integer, r real, s varchar(10), b blob, m text, "
            "x integer, y integer)");
        run("Provider=SQLite;Data Source=" + w.dbFile + ";",
            "insert into cells values (1, 2.5, 'abc', x'00FF01', 'long note', 'n/a', 42)");
        auto form = w.form();
        form->resize(900, 300);
        // The clicks below need real cell positions, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->OpenTable("cells");
        const QModelIndex cell = form->DGrid()->model()->index(0, column);
        QTEST(cell.data(Qt::DisplayRole).toString(), "display");
        const auto alignment = cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        QTEST(bool(alignment & Qt::AlignRight), "right");

        QByteArray seen;
        bool opened = false;
        // Queued for each column, though only the BLOB cell opens the viewer. For the others it
        // stays in the queue and may serve the menu command below, which does no harm: both
        // functions record the same two variables, and these are still alive.
        w.env.interaction.queueDialog([&](QDialog &dialog) {
            opened = true;
            seen = static_cast<TBlobFrm &>(dialog).buffer();
            return int(QDialog::Accepted);
        });
        QTableView *grid = form->DGrid();
        const QPoint at = grid->visualRect(cell).center();
        // A plain click first, as a real double click would begin; it makes the cell current.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QFETCH(QByteArray, viewed);
        // Tests for null and not for empty: a null array in the data row means that the viewer
        // must stay closed.
        QCOMPARE(opened, !viewed.isNull());
        if (opened)
            QCOMPARE(seen, viewed);
        // A cell the viewer does not take edits in place.
        QLineEdit *inPlace = cellEditor(*grid);
        // Viewer and editor exclude each other: a double click leads to exactly one of them.
        QCOMPARE(inPlace != nullptr, viewed.isNull());
        if (inPlace)
            QTest::keyClick(inPlace, Qt::Key_Escape);

        // The grid's menu shows any value in the viewer.
        opened = false;
        w.env.interaction.queueDialog([&](QDialog &dialog) {
            opened = true;
            seen = static_cast<TBlobFrm &>(dialog).buffer();
            return int(QDialog::Accepted);
        });
        QAction *menuViewer = form->command(QStringLiteral("BlobViewer"));
        QVERIFY(grid->actions().contains(menuViewer));
        grid->setCurrentIndex(cell);
        menuViewer->trigger();
        QVERIFY(opened);
        // A value that is not binary reaches the viewer as its edit text in UTF-8, a BLOB as its
        // raw bytes.
        QCOMPARE(seen, viewed.isNull() ? cell.data(Qt::EditRole).toString().toUtf8() : viewed);
    }

    // F2 edits the current text cell in place; the typed value is posted.
    void f2EditsTextCell()
    {
        World w;
        run("Provider=SQLite;Data Source=" + w.dbFile + ";",
            "create table notes(id integer primary key, m text)");
        run("Provider=SQLite;Data Source=" + w.dbFile + ";", "insert into notes values (1, 'old')");
        auto form = w.form();
        form->resize(600, 300);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->OpenTable("notes");
        QTableView *grid = form->DGrid();
        // The key goes to the grid, so the grid takes the focus and the text cell becomes current
        // before F2.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit *editor = cellEditor(*grid);
        // Checked before use: without an open editor the key presses below would go to a null
        // pointer.
        QVERIFY(editor);
        // Selects the old text, so that typing replaces it and does not add to it.
        QTest::keySequence(editor, QKeySequence::SelectAll);
        QTest::keyClicks(editor, QStringLiteral("new text"));
        // Return only moves the text from the editor into the row; Post then writes the row to the
        // table.
        QTest::keyClick(editor, Qt::Key_Return);
        form->Post();
        DbConnection db("Provider=SQLite;Data Source=" + w.dbFile + ";");
        db.open();
        DbQuery q(db, QStringLiteral("select m from notes where id = 1"));
        q.open();
        QCOMPARE(q.value(0).toString(), QStringLiteral("new text"));
    }
};

QTEST_MAIN(TestTblForm)
#include "tst_tblform.moc"
