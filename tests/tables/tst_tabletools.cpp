// The fill dialog on tables with keys: columns the database numbers are left to it, key
// columns get values of their own, dates spread over a range; no row is refused for a key.
#include "../connections/tst_dataaccess_backends.h"
#include "TestEnv.h"
#include "connections/DbQuery.h"
#include "tables/DataForms.h"
#include "tables/DataTools.h"
#include "tables/TabForm.h"
#include "tables/TableDesign.h"
#include "tables/TableRebuild.h"
#include "tables/WzdKey.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using Backends::Kind;

namespace {
// Runs a query and returns the first column of its first row as a number. The callers pass "select
// count(...)" queries, which give one row even for an empty table, so there is no test for a
// missing row.
qint64 count(DbConnection &connection, const QString &sql)
{
    DbQuery query(connection, sql);
    query.open();
    return query.value(0).toLongLong();
}
} // namespace

// Each test builds its own form or wizard and drives it as a user would, by clicks and texts.
// Scripts the forms would open in an editor land in m_opened through the callback given to their
// constructors; database files live in m_dir, which is removed with the test object.
class TstTableTools : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Outlives a single test and a single data row, so the tests that check its size or emptiness
    // clear it first; a script left from an earlier row would otherwise be counted.
    QStringList m_opened;

private slots:
    // A table with a numbered key, a unique text and a unique number, filled twice through the
    // dialog: every row is taken, the keys stay distinct, the dates are not all the same day.
    void fillRefusesNoRow_data() { Backends::addNativeRows(); }
    // The row counts add up as 2 seeded + 2 rounds of 1000 = 2002, then 3 more from the generated
    // script = 2005. One refused row in any step breaks the sum.
    void fillRefusesNoRow()
    {
        QFETCH(Kind, kind);
        DBE_BACKEND(cs, kind, m_dir);
        m_opened.clear();
        DbConnection connection(cs);
        connection.open();
        // Declared after the connection and so destroyed before it: the connection object still
        // exists when the cleanup ends.
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("keyed");
        // The same numbered key in three dialects. PostgreSQL's "generated always" refuses an
        // insert that gives the id a plain value, so there the fill works only if it leaves the
        // column out.
        const QString id = kind == Kind::Sqlite     ? "id integer primary key"
                           : kind == Kind::Postgres ? "id integer generated always as identity "
                                                      "primary key"
                                                    : "id integer auto_increment primary key";
        // code is both unique and at most 12 characters long, so its generated texts must stay
        // distinct after being cut to size. made and note carry no constraint and may repeat.
        connection.execute(QStringLiteral("create table %1 (%2, code varchar(12) unique, "
                                          "num integer not null unique, made date, note text)")
                               .arg(table, id));
        cleanup.add(QStringLiteral("drop table ") + table);
        // Rows the fill has to steer around: 'test_1' has the word_number form of generated texts,
        // and num 500 lies inside 1 to 1000, so numbering 1000 new rows from 1 would hit it.
        connection.execute(
            QStringLiteral("insert into %1 (code, num) values ('test_1', 1), ('x', 500)")
                .arg(table));

        TestEnv env;
        TGenDataForm form(env.interaction, [this](const QString &sql) { m_opened << sql; });
        form.setConnectionString(cs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.TabName->setText(table);
        QTest::mouseClick(form.OpenButton, Qt::LeftButton);
        // id, code, num, made and note: the numbered column is listed too, not hidden.
        QCOMPARE(form.FieldLst->count(), 5);
        // Every column is ticked, id included, so leaving id out is the form's work and not a
        // result of the selection.
        for (int i = 0; i < form.FieldLst->count(); ++i)
            form.FieldLst->item(i)->setCheckState(Qt::Checked);
        QVERIFY(form.FieldLst->item(0)->toolTip().contains("Numbered by the database"));
        form.RowsCount->setValue(1000);
        for (int round = 1; round <= 2; ++round) {
            QTest::mouseClick(form.FillButton, Qt::LeftButton);
            // The wait turns the event loop, which lets the fill go on and the form leave its busy
            // state; the status text is read only after that.
            QTRY_VERIFY_WITH_TIMEOUT(!form.isBusy(), 120000);
            QCOMPARE(form.Status->text(), QStringLiteral("1000 rows inserted"));
            // The second round reads the keys again: it starts above what the first wrote.
            QTest::mouseClick(form.OpenButton, Qt::LeftButton);
            // The ticks are set again after each opening, so the next step does not depend on
            // whether opening keeps them.
            for (int i = 0; i < form.FieldLst->count(); ++i)
                form.FieldLst->item(i)->setCheckState(Qt::Checked);
        }
        QCOMPARE(count(connection, QStringLiteral("select count(*) from %1").arg(table)), 2002);
        QCOMPARE(count(connection, QStringLiteral("select count(distinct id) from %1").arg(table)),
                 2002);
        // made is not unique, so repeated dates are allowed and no exact number can be expected;
        // more than 100 different days among 2000 filled rows shows the spread. The seeded rows
        // left made NULL and do not count.
        QCOMPARE(count(connection,
                       QStringLiteral("select count(distinct made) from %1 where made is not null")
                           .arg(table))
                     > 100,
                 true);

        // The script names no numbered column and holds distinct keys too.
        form.RowsCount->setValue(3);
        // Generating hands the statements to the callback as one text and inserts nothing; the
        // rows arrive only when the loop below runs the lines.
        QTest::mouseClick(form.GenerateButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 20000);
        // One statement a line, parted by CR LF. Empty parts are skipped so that a line end after
        // the last statement does not count as a fourth line.
        const QStringList lines = m_opened.first().split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        for (const QString &line : lines) {
            QVERIFY2(line.startsWith(
                         QStringLiteral("insert into %1 (code,num,made,note) values (").arg(table)),
                     qPrintable(line));
            // The last character, which ends the statement, is cut off before running. The unique
            // columns make the database refuse a script whose keys clash with the 2002 rows
            // already there.
            connection.execute(line.chopped(1));
        }
        QCOMPARE(count(connection, QStringLiteral("select count(*) from %1").arg(table)), 2005);
    }

    // Distinct values of each kind, cut to the column's size without losing their number.
    void distinctValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("integer") << int(FieldKind::Integer) << 0 << "41"
                                 << "42";
        // A size of 0 leaves the text uncut: a word, an underscore and the number.
        QTest::newRow("text") << int(FieldKind::String) << 0 << "'belive_41'"
                              << "'feels_42'";
        // The number is kept and the word gives way: "_41" takes 3 of the 5 characters, which
        // leaves 2 for "be".
        QTest::newRow("short text") << int(FieldKind::String) << 5 << "'be_41'"
                                    << "'fe_42'";
        // With room for 2 characters only the number is left; word and underscore both go.
        QTest::newRow("tiny text") << int(FieldKind::String) << 2 << "'41'"
                                   << "'42'";
        // The number counts days from 2000-01-01: 31 days lead to February 1 and 10 more to
        // February 11, which makes 41.
        QTest::newRow("date") << int(FieldKind::Date) << 0 << "'2000-02-11'"
                              << "'2000-02-12'";
    }
    // The number in a distinct value is column.first plus the row index, so indexes 0 and 1 give
    // 41 and 42.
    void distinctValues()
    {
        QFETCH(int, kind);
        QFETCH(int, size);
        QFETCH(QString, first);
        QFETCH(QString, second);
        DataTools::FillColumn column{"k", FieldKind(kind), size, 0};
        column.distinct = true;
        column.first = 41;
        // A fixed seed makes the words repeatable. Both calls draw from the same generator, so
        // swapping them or adding a draw between them changes the expected words.
        QRandomGenerator random(3);
        QCOMPARE(DataTools::randomValue(column, "QSQLITE", random, 0), first);
        QCOMPARE(DataTools::randomValue(column, "QSQLITE", random, 1), second);
    }

    // On SQLite the first page says that no constraint of an existing table can change and
    // offers the script that makes the table again; the script keeps rows, indexes and
    // triggers, and takes the constraint the user adds.
    void constraintWizardOnSqlite()
    {
        m_opened.clear();
        const QString file = m_dir.filePath("rebuild.db");
        const QString cs = "Provider=SQLite;Data Source=" + file + ";";
        DbConnection connection(cs);
        // The file does not exist yet in the temporary directory.
        connection.setCreateIfMissing(true);
        connection.open();
        // The blank in the name means the script must quote it wherever it names the table.
        connection.execute("create table \"Order Lines\" (id integer primary key, qty integer)");
        connection.execute("create index lines_qty on \"Order Lines\"(qty)");
        connection.execute("create table audit (n integer)");
        // The body's semicolon is followed by a blank and not by a line end, so cutting a script
        // at semicolon plus line end leaves this text whole.
        connection.execute("create trigger lines_audit after insert on \"Order Lines\" begin "
                           "insert into audit values (new.id); end");
        // Neither quantity is 0, so both rows pass the check added to the script later.
        connection.execute("insert into \"Order Lines\" values (1, 5), (2, -1)");

        TestEnv env;
        TWzdKey wizard(env.interaction, [this](const QString &sql) { m_opened << sql; });
        wizard.setDatabase(connection.driverName(), connection.database().driver());
        // Holds the connection by reference; that is sound because the connection is declared
        // before the wizard and outlives it.
        wizard.setRebuildScript([&connection](const QString &table) {
            return TableRebuild::script(TableRebuild::read(connection, table));
        });
        wizard.setTable("Order Lines");
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QCOMPARE(wizard.page(), 0);
        QVERIFY(wizard.SqliteNote->isVisible());
        QVERIFY(wizard.SqliteNote->text().contains("SQLite cannot add or drop a constraint"));
        QVERIFY(wizard.SqliteNote->text().contains("Order Lines"));
        QVERIFY(wizard.Rebuild->isVisible());
        // The table taken from the selection names the constraint.
        wizard.NextClick();
        wizard.KeyUnique->setChecked(true);
        wizard.NextClick();
        QCOMPARE(wizard.MainTableEdit->text(), QString("Order Lines"));
        wizard.MainTableEdit->setText("audit");
        wizard.NextClick();
        QVERIFY2(wizard.KeyName->text().startsWith("UNQ_audit_"),
                 qPrintable(wizard.KeyName->text()));
        // Three steps back undo the three steps forward and end on the first page, where the
        // Rebuild button is. The table name is put back on the way.
        wizard.BackClick();
        wizard.MainTableEdit->setText("Order Lines");
        wizard.BackClick();
        wizard.BackClick();

        // A table that is not there is said so; nothing opens.
        wizard.MainTableEdit->setText("nowhere");
        QTest::mouseClick(wizard.Rebuild, Qt::LeftButton);
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(env.interaction.texts("message").value(0), QString("There is no table nowhere"));
        wizard.MainTableEdit->setText("Order Lines");
        // A table that exists closes the wizard and hands over exactly one script.
        QTest::mouseClick(wizard.Rebuild, Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(!wizard.isVisible());

        // The user adds the constraint to the new definition and runs the script.
        QString script = m_opened.first();
        QVERIFY(script.contains("CREATE TABLE \"Order Lines_rebuilt\" (id integer"));
        // Matches the end of the column list in the new definition. If the text did not match,
        // nothing would be replaced and the refused insert at the end of the test would go through
        // instead.
        script.replace("qty integer)", "qty integer, constraint qty_positive check (qty <> 0))");
        // Runs the script one statement at a time, without its comment lines; parts that hold
        // nothing else are skipped.
        for (const QString &statement : script.split(";\n", Qt::SkipEmptyParts)) {
            QString sql;
            for (const QString &line : statement.split('\n'))
                if (!line.startsWith("--"))
                    sql += line + '\n';
            if (!sql.trimmed().isEmpty() && sql.trimmed() != "end")
                connection.execute(sql.trimmed());
        }
        QCOMPARE(count(connection, "select count(*) from \"Order Lines\""), 2);
        // SQLite drops a table's indexes and triggers along with the table, so finding both names
        // shows that the script made them again.
        QCOMPARE(count(connection,
                       "select count(*) from sqlite_master where name in ('lines_qty', "
                       "'lines_audit')"),
                 2);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 connection.execute("insert into \"Order Lines\" values (3, 0)"));
    }

    // Elsewhere the first page says nothing of it.
    void constraintWizardElsewhere()
    {
        TestEnv env;
        TWzdKey wizard(env.interaction, [this](const QString &sql) { m_opened << sql; });
        wizard.setDatabase("QPSQL", nullptr);
        // A script source is set here as well, so the hidden note and button follow from the
        // driver name and not from a missing callback.
        wizard.setRebuildScript([](const QString &) { return QString("x"); });
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QVERIFY(!wizard.SqliteNote->isVisible());
        QVERIFY(!wizard.Rebuild->isVisible());
    }

    // A scale given is written, "ext" or not; "ext" writes a scale of 0 too; the hint says so.
    void designerWritesTheScale_data()
    {
        QTest::addColumn<int>("size1");
        QTest::addColumn<int>("size2");
        QTest::addColumn<bool>("ext");
        QTest::addColumn<QString>("size");
        QTest::newRow("scale") << 10 << 2 << false << "10,2";
        QTest::newRow("scale and ext") << 10 << 2 << true << "10,2";
        QTest::newRow("no scale") << 10 << 0 << false << "10";
        QTest::newRow("ext, scale 0") << 10 << 0 << true << "10,0";
    }
    // Follows the two numbers from the spin boxes through the entry's size text into the
    // statement: 10 and 0 with "ext" become "10,0" and then NUMERIC(10,0), without it "10" and
    // NUMERIC(10).
    void designerWritesTheScale()
    {
        QFETCH(int, size1);
        QFETCH(int, size2);
        QFETCH(bool, ext);
        QFETCH(QString, size);
        TestEnv env;
        TTabForm form(
            *env.cfg,
            env.interaction,
            [this](const QString &sql) { m_opened << sql; },
            env.paths.dataDir);
        QVERIFY(form.Ext->toolTip().contains("scale"));
        form.NameEdit->setText("AMOUNT");
        form.TypeEdit->setEditText("NUMERIC");
        form.VeSize1->setValue(size1);
        form.VeSize2->setValue(size2);
        form.Ext->setChecked(ext);
        // Adds the typed column to the form's entries, so the edits have to be set before it.
        form.Button1Click();
        QCOMPARE(form.entries().size(), 1);
        QCOMPARE(form.entries().at(0).size, size);
        QVERIFY(TableDesign::createTableStatement("T", form.entries(), nullptr)
                    .contains("NUMERIC(" + size + ")"));
    }
};

QTEST_MAIN(TstTableTools)
#include "tst_tabletools.moc"
