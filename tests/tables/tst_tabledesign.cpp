// The table designer, the constraint wizard, the description text and the random fill: the
// texts they write, their files and messages, and their statements run on real databases.
#include "../connections/tst_dataaccess_backends.h"
#include "TestEnv.h"
#include "connections/DbQuery.h"
#include "support/Errors.h"
#include "tables/DataForms.h"
#include "tables/DataTools.h"
#include "tables/TabForm.h"
#include "tables/WzdKey.h"
#include "tree/Macros.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlDriver>
#include <QTest>
#include <QTreeWidget>

using Backends::Kind;
using TableDesign::ColumnEntry;

namespace {
// Fills the designer's editor and presses "New".
void addColumn(TTabForm &form,
               const QString &name,
               const QString &type,
               int size1,
               int size2 = 0,
               bool ext = false,
               bool notNull = false,
               const QString &defaultValue = QString(),
               bool pk = false,
               bool unique = false)
{
    // The order of the calls matters: the type is set before the sizes, because choosing a type
    // brings back the size remembered for it and would overwrite sizes set earlier.
    form.NameEdit->setText(name);
    form.TypeEdit->setEditText(type);
    // A type from the list is selected as an entry. findText gives -1 for one that is not listed,
    // and then the text typed into the edit field stands by itself.
    const int at = form.TypeEdit->findText(type);
    if (at >= 0)
        form.TypeEdit->setCurrentIndex(at);
    form.VeSize1->setValue(size1);
    form.VeSize2->setValue(size2);
    form.Ext->setChecked(ext);
    form.NNULL->setChecked(notNull);
    // A null string means no default and leaves the box clear. An empty string that is not null
    // would tick it, so callers without a default must pass QString() and not "".
    form.CDevVal->setChecked(!defaultValue.isNull());
    form.DEFVALUE->setText(defaultValue);
    form.CHKPK->setChecked(pk);
    form.CHKUQ->setChecked(unique);
    form.Button1Click();
}

// The texts of the messages shown so far, in the order they came. The list grows over a whole
// test, so a comparison with a complete list only holds while the test knows about every earlier
// message.
QStringList messages(const TestInteraction &interaction)
{
    return interaction.texts(QStringLiteral("message"));
}

// Reads the first field of the first row without calling next(), so it relies on open() standing
// on that row. It suits "select count(*)", which gives exactly one row.
qint64 count(DbConnection &connection, const QString &sql)
{
    DbQuery query(connection, sql);
    query.open();
    return query.value(0).toLongLong();
}
} // namespace

// Each test builds its own TestEnv and dialogs, and the tests share two members: m_dir, handed to
// the database set-up, and m_opened, which collects the statements that the dialogs would open in
// an editor. A test clicks through a dialog by calling its handlers directly, then compares
// m_opened or runs its text on a real connection. Answers to questions and file dialogs are queued
// in env.interaction before the call that asks for them.
class TstTableDesign : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled by the callback from hook(), one item for each statement a dialog opens.
    QStringList m_opened;
    // Clears the list and returns the callback that fills it. Qt Test runs all slots on one
    // object, so without the clearing a test would see the statements of the one before. A second
    // call within a test also drops what was collected so far. The callback holds this, so it must
    // not be used after the test object is gone.
    OpenSqlHook hook()
    {
        m_opened.clear();
        return [this](const QString &sql) {
            m_opened << sql;
        };
    }

private slots:
    // The statement of the designer's own example, with the edge cases of sizes, defaults and
    // keys; names that need quoting are quoted, a primary key names its column as the column
    // definition does.
    void statement_data()
    {
        // The values of an entry are, in order: name, type, size, default, "X" for not null, the
        // column name if it belongs to the primary key, and the column name if it is unique. An
        // empty string switches the part off.
        QTest::addColumn<QList<ColumnEntry>>("entries");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sql");
        // The text is compared exactly, including the two spaces before each line break and the
        // space after NOT NULL, so any change to the spacing of the generator shows up here.
        QTest::newRow("example")
            << QList<ColumnEntry>{{"ID", "NUMBER", "10", "", "X", "ID", ""},
                                  {"NAME", "VARCHAR2", "50", "", "", "", ""}}
            << "T1"
            << "CREATE TABLE T1 ( \r\nID NUMBER(10) NOT NULL ,  \r\nNAME VARCHAR2(50) "
               ",PRIMARY KEY (ID));";
        // The size is text that goes between the parentheses as it is, so "10,2" becomes
        // NUMBER(10,2), and an empty size leaves the parentheses out. Without keys the list closes
        // with " );".
        QTest::newRow("scale, default 0, no size")
            << QList<ColumnEntry>{{"A", "NUMBER", "10,2", "0", "", "", ""},
                                  {"D", "DATE", "", "", "", "", ""}}
            << "T"
            << "CREATE TABLE T ( \r\nA NUMBER(10,2) DEFAULT 0,  \r\nD DATE );";
        // Both key columns go into a single PRIMARY KEY (A, B), as a table can have only one
        // primary key. The unique column follows in a clause of its own.
        QTest::newRow("two keys, unique")
            << QList<ColumnEntry>{{"A", "INTEGER", "", "", "X", "A", ""},
                                  {"B", "INTEGER", "", "", "X", "B", "B"}}
            << "T"
            << "CREATE TABLE T ( \r\nA INTEGER NOT NULL ,  \r\nB INTEGER NOT NULL  "
               ",PRIMARY KEY (A, B),UNIQUE (B));";
        // A quote inside a name is doubled, so x") becomes "x"") and the rest of the text stays
        // part of the name. Reserved words such as order and select are quoted too, and the key
        // clause must quote "my col" just as the definition does, or it would name no column.
        QTest::newRow("names quoted")
            << QList<ColumnEntry>{{"my col", "VARCHAR", "5", "", "", "my col", ""},
                                  {"x\"); drop table t; --", "TEXT", "", "", "", "", ""},
                                  {"select", "INT", "", "", "", "", ""}}
            << "order"
            << "CREATE TABLE \"order\" ( \r\n\"my col\" VARCHAR(5),  \r\n\"x\"\"); drop "
               "table t; --\" TEXT,  \r\n\"select\" INT ,PRIMARY KEY (\"my col\"));";
        // A type that is not plain type text is quoted as one identifier, so its semicolon cannot
        // end the statement early.
        QTest::newRow("odd type quoted")
            << QList<ColumnEntry>{{"A", "INT; drop table x", "", "", "", "", ""}} << "T"
            << "CREATE TABLE T ( \r\nA \"INT; drop table x\" );";
        // Without columns or without a table name there is no statement at all. QCOMPARE takes a
        // null and an empty string as equal, so either result would pass.
        QTest::newRow("empty list") << QList<ColumnEntry>{} << "T" << QString();
        QTest::newRow("no table name")
            << QList<ColumnEntry>{{"A", "INT", "", "", "", "", ""}} << "" << QString();
    }
    void statement()
    {
        QFETCH(QList<ColumnEntry>, entries);
        QFETCH(QString, table);
        QFETCH(QString, sql);
        // No driver is passed, so the expected texts show the quoting used when no database is
        // known: double quotes.
        QCOMPARE(TableDesign::createTableStatement(table, entries, nullptr), sql);
    }

    // "Generate SQL" expands the script macros of the session before the statement opens.
    void statementExpandsMacros()
    {
        TestEnv env;
        TTabForm form(*env.cfg, env.interaction, hook(), env.paths.dataDir);
        // Declared in the test because the callback below holds it by reference; it has to live
        // until the statement has been generated.
        MacroContext ctx;
        ctx.session.UserName = QStringLiteral("scott");
        ctx.author = QStringLiteral("Ann");
        form.setPrepareScript([&ctx](const QString &sql) { return PrepareScript(sql, ctx); });
        form.TBLName->setText(QStringLiteral("NOTES"));
        // A default is SQL text, so the single quotes belong to the value and surround the macro:
        // '%username%' turns into 'scott'.
        addColumn(form, "WHO", "VARCHAR2", 30, 0, false, false, "'%username%'");
        addColumn(form, "BY_", "VARCHAR2", 30, 0, false, false, "'%author%'");
        form.BitBtn1Click();
        // The hook gets the text after the expansion, so no percent sign may be left in either
        // default.
        QCOMPARE(m_opened,
                 QStringList{"CREATE TABLE NOTES ( \r\nWHO VARCHAR2(30) DEFAULT 'scott',  \r\nBY_ "
                             "VARCHAR2(30) DEFAULT 'Ann' );"});
    }

    // The file dialogs of "Load types" and of the description's "Save" get filters the file
    // dialog reads: it offers each of them and lists the files of the one chosen.
    void fileDialogFilters_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("filters");
        QTest::addColumn<int>("chosen"); // -1: the filter the dialog starts with
        QTest::addColumn<QStringList>("listed");
        // In alphabetical order, because the names read from the dialog are sorted before they are
        // compared.
        const QStringList all{"list.lst", "notes.sql", "readme.md", "types.txt"};
        // Two filters are expected: the first shows only text files, and index 1 shows all four
        // files, readme.md included.
        QTest::newRow("Load types") << "types" << 2 << -1 << QStringList{"types.txt"};
        QTest::newRow("Load types, all files") << "types" << 2 << 1 << all;
        // Six filters are expected here. The one at index 3 joins the supported kinds, so it lists
        // three files and leaves out readme.md, which tells it apart from a filter for all files.
        QTest::newRow("Save") << "save" << 6 << -1 << QStringList{"types.txt"};
        QTest::newRow("Save, all supported")
            << "save" << 6 << 3 << QStringList{"list.lst", "notes.sql", "types.txt"};
        QTest::newRow("Save, SQL Script") << "save" << 6 << 1 << QStringList{"notes.sql"};
    }
    void fileDialogFilters()
    {
        QFETCH(QString, dialog);
        QFETCH(int, filters);
        QFETCH(int, chosen);
        QFETCH(QStringList, listed);
        TestEnv env;
        // Cancelled: only the filter is wanted.
        if (dialog == QLatin1String("types")) {
            TTabForm form(*env.cfg, env.interaction, hook(), env.paths.dataDir);
            form.LoadTypes();
        } else {
            TDescFormX desc(env.interaction);
            desc.Save();
        }
        // No answer was queued, yet the prompt is recorded, and its text is the filter string the
        // dialog would have received.
        QCOMPARE(env.interaction.prompts().size(), size_t(1));
        const QString filter = env.interaction.prompts().back().text;
        // The filter is tried on a real file dialog over four files of different kinds, so a
        // string in the wrong format fails here even if it looks right.
        QTemporaryDir dir;
        for (const char *name : {"types.txt", "notes.sql", "list.lst", "readme.md"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFileDialog files(nullptr, QStringLiteral("Files"), dir.path(), filter);
        // Only Qt's own dialog has child widgets that can be searched; a native one would have no
        // "listView" to find below.
        files.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(files.nameFilters().size(), filters);
        if (chosen >= 0)
            files.selectNameFilter(files.nameFilters().at(chosen));
        files.show();
        auto *view = files.findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(view);
        // Reads the rows under the view's root index, which is the folder on display. Sorting
        // makes the result independent of the order in the model.
        const auto shown = [view] {
            QStringList names;
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                names << view->model()->index(r, 0, root).data().toString();
            names.sort();
            return names;
        };
        // The file model reads the folder in the background, so the list may be empty or
        // unfiltered at first. The macro calls shown() again until it matches or ten seconds have
        // passed.
        QTRY_COMPARE_WITH_TIMEOUT(shown(), listed, 10000);
    }

    // "Save" of the description adds ".sql" to a name without an extension.
    void descriptionSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "desc"
                                      << "desc.sql";
        QTest::newRow("own extension") << "desc.txt"
                                       << "desc.txt";
    }
    void descriptionSave()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        TestEnv env;
        TDescFormX desc(env.interaction);
        // The description gets its data through a function that may also return nothing. Here it
        // returns one column, ID, so there is text to save.
        desc.CreateInfo([]() -> std::optional<TDescFormX::Source> {
            return TDescFormX::Source{{{"ID", "NUMBER", 0}}, 2};
        });
        // The queued path is the answer that the file dialog gives when Save asks for a name.
        env.interaction.queue(env.path(typed));
        desc.Save();
        QFile file(env.path(written));
        // Opened without text mode, so line ends are compared as they were written.
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(written));
        QCOMPARE(QString::fromUtf8(file.readAll()), desc.DetailData->toPlainText());
        // Two empty texts would also compare as equal, so the file must have content for the check
        // above to mean anything.
        QVERIFY(file.size() > 0);
        // With "desc" typed, only "desc.sql" may exist; a file under the bare name would mean that
        // both were written.
        if (typed != written)
            QVERIFY(!QFile::exists(env.path(typed)));
    }

    // The editor's checks and commands: New, Set, selecting, moving, deleting, clearing, the
    // remembered size per type.
    void designerCommands()
    {
        TestEnv env;
        TTabForm form(*env.cfg, env.interaction, hook(), env.paths.dataDir);
        QCOMPARE(form.windowTitle(), QStringLiteral("Create table"));
        QCOMPARE(form.TBLName->text(), QStringLiteral("T1"));
        QCOMPARE(form.NameEdit->text(), QStringLiteral("ID"));
        QCOMPARE(form.TypeEdit->currentText(), QStringLiteral("NUMBER"));
        QCOMPARE(form.VeSize1->value(), 10);
        QCOMPARE(form.TabStruct->headerItem()->text(7), QStringLiteral("Foreign key"));

        // An empty name ends the command with a message before anything is added.
        form.NameEdit->clear();
        form.Button1Click();
        QCOMPARE(messages(env.interaction), QStringList{"Name is empty!"});
        // NUMBER needs a size, so 0 is refused and the field is put back to 1. DATE is added with
        // size 0 further down, so the check depends on the type.
        addColumn(form, "A", "NUMBER", 0);
        QCOMPARE(messages(env.interaction).last(), QStringLiteral("Value is wrong!"));
        QCOMPARE(form.VeSize1->value(), 1);
        QCOMPARE(form.TabStruct->topLevelItemCount(), 0);

        // With the second size switched on, 12 and 3 are stored as "12,3". The primary key holds
        // the column's name, "A", and not null holds "X".
        addColumn(form, "A", "NUMBER", 12, 3, true, true, "7", true);
        addColumn(form, "D", "DATE", 0);
        addColumn(form, "C", "VARCHAR2", 40, 0, false, false, QString(), false, true);
        QCOMPARE(form.entries().at(0), (ColumnEntry{"A", "NUMBER", "12,3", "7", "X", "A", ""}));
        QCOMPARE(form.entries().at(1), (ColumnEntry{"D", "DATE", "", "", "", "", ""}));
        QCOMPARE(form.entries().at(2), (ColumnEntry{"C", "VARCHAR2", "40", "", "", "", "C"}));
        // Adding a column stores its size in the settings under the name of the type, here 12
        // under NUMBER. The value 0 is what GetInt would give if nothing had been stored.
        QCOMPARE(env.cfg->GetInt(QStringLiteral("NUMBER"), 0), 12);
        // The remembered size comes back with the type.
        form.TypeEdit->setCurrentText(QStringLiteral("VARCHAR2"));
        QCOMPARE(form.VeSize1->value(), 40);
        form.TypeEdit->setCurrentText(QStringLiteral("NUMBER"));
        QCOMPARE(form.VeSize1->value(), 12);

        // Selecting an entry fills the editor.
        form.TabStruct->setCurrentItem(form.TabStruct->topLevelItem(0));
        // The size is changed first, so the 12 found afterwards must have come from the selected
        // entry and not from the editor's earlier state.
        form.VeSize1->setValue(1);
        // Making an item current in code is not a click, so the handler is called by hand.
        form.TabStructClick();
        QCOMPARE(form.NameEdit->text(), QStringLiteral("A"));
        QCOMPARE(form.VeSize1->value(), 12);
        QCOMPARE(form.VeSize2->value(), 3);
        QVERIFY(form.Ext->isChecked());
        QVERIFY(form.NNULL->isChecked());
        QVERIFY(form.CDevVal->isChecked());
        QCOMPARE(form.DEFVALUE->text(), QStringLiteral("7"));
        // Set overwrites it.
        form.NameEdit->setText(QStringLiteral("AMOUNT"));
        // Writes the editor's values over the selected entry, which is still the first one,
        // instead of adding another.
        form.Button5Click();
        QCOMPARE(form.entries().at(0).name, QStringLiteral("AMOUNT"));

        // Moving the first up or the last down changes nothing; moving keeps the selection.
        const QList<ColumnEntry> before = form.entries();
        // The first entry is made current and moved up, which has nowhere to go; the whole list is
        // compared, so a wrap to the end would be noticed.
        form.TabStruct->setCurrentItem(form.TabStruct->topLevelItem(0));
        form.FieldTOPExecute();
        QCOMPARE(form.entries(), before);
        form.TabStruct->setCurrentItem(form.TabStruct->topLevelItem(2));
        form.FieldDOWNExecute();
        QCOMPARE(form.entries(), before);
        // The last entry, C, is still current and moves from index 2 to 1, past D. The selection
        // must go with it, or the next command would act on D.
        form.FieldTOPExecute();
        QCOMPARE(form.entries().at(1).name, QStringLiteral("C"));
        QCOMPARE(form.TabStruct->currentItem()->text(0), QStringLiteral("C"));
        QVERIFY(form.TabStruct->currentItem()->isSelected());

        // Deletes the current entry, C, and leaves AMOUNT and D.
        form.DelTBLExecute();
        QCOMPARE(form.entries().size(), 2);
        // The answer to the question is queued before the click. With false the list stays as it
        // was, with true it is emptied.
        env.interaction.queue(false);
        form.Button3Click();
        QCOMPARE(form.entries().size(), 2);
        QCOMPARE(env.interaction.prompts().back().text, QStringLiteral("Clear current fields ?"));
        env.interaction.queue(true);
        form.Button3Click();
        QCOMPARE(form.entries().size(), 0);
    }

    // Structure files append to the list; a file that cannot be read says so and keeps the
    // list; templates are kept in "field.yul" with CR LF line ends and come back.
    void designerFiles()
    {
        TestEnv env;
        TTabForm form(*env.cfg, env.interaction, hook(), env.paths.dataDir);
        addColumn(form, "A", "NUMBER", 10);
        addColumn(form, "B", "VARCHAR2", 20);
        const QString structure = env.path("cols.txt");
        // The queued path answers the file dialog: Button8Click saves the list there, and
        // Button6Click further down reads it back.
        env.interaction.queue(structure);
        form.Button8Click();
        QFile file(structure);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A line holds the seven values of an entry separated by tabs. Empty values keep their
        // tabs, so "A", "NUMBER", "10" is followed by four of them and the positions stay fixed
        // for reading.
        QCOMPARE(file.readAll(),
                 QByteArray("A\tNUMBER\t10\t\t\t\t\r\nB\tVARCHAR2\t20\t\t\t\t\r\n"));
        file.close();
        // Loading the file just saved adds its two entries to the two in the list, so there are
        // four and the last is B again.
        env.interaction.queue(structure);
        form.Button6Click();
        QCOMPARE(form.entries().size(), 4);
        QCOMPARE(form.entries().at(3).name, QStringLiteral("B"));

        // No such file exists. The message has to contain its name, so that the user can tell
        // which file failed.
        env.interaction.queue(env.path("missing.txt"));
        form.Button6Click();
        QCOMPARE(form.entries().size(), 4);
        QVERIFY2(messages(env.interaction).last().contains(QLatin1String("missing.txt")),
                 qPrintable(messages(env.interaction).join('|')));

        form.NameEdit->setText(QStringLiteral("CODE"));
        form.TypeEdit->setCurrentText(QStringLiteral("CHAR"));
        form.VeSize1->setValue(3);
        form.NNULL->setChecked(true);
        form.DEFVALUE->setText(QStringLiteral("'X'"));
        form.CreateFieldTemplete();
        QFile templates(env.paths.dataDir + QStringLiteral("/field.yul"));
        QVERIFY(templates.open(QIODevice::ReadOnly));
        // A template line has its own layout: name, type, both sizes, default, not null. In this
        // line 'X' with quotes is the default value and the last X is the mark for not null.
        QCOMPARE(templates.readAll(), QByteArray("CODE\tCHAR\t3\t0\t'X'\tX\r\n"));

        // A new dialog reads them back; using one fills the editor.
        TTabForm again(*env.cfg, env.interaction, hook(), env.paths.dataDir);
        // The first dialog is still open, so the template can only have come from the file, which
        // the new dialog reads when it is built.
        QCOMPARE(again.FieldTemplate->topLevelItemCount(), 1);
        again.FieldTemplate->setCurrentItem(again.FieldTemplate->topLevelItem(0));
        again.LoadTemplateClick();
        QCOMPARE(again.NameEdit->text(), QStringLiteral("CODE"));
        QCOMPARE(again.TypeEdit->currentText(), QStringLiteral("CHAR"));
        QCOMPARE(again.VeSize1->value(), 3);
        QVERIFY(again.NNULL->isChecked());
        // Deleting a template asks first; the queued true confirms it.
        env.interaction.queue(true);
        again.FieldTemplate->topLevelItem(0)->setSelected(true);
        again.Button9Click();
        QCOMPARE(again.FieldTemplate->topLevelItemCount(), 0);
        // Reads the file again, as an empty list in the dialog would not show that the deletion
        // was also written to disk.
        QCOMPARE(
            TableDesign::readTemplates(env.paths.dataDir + QStringLiteral("/field.yul")).size(), 0);
    }

    // On each database: its own types are offered, a designed table is created by the generated
    // statement with the designed columns, and "Alter table" lists an existing table's columns.
    void designerOnDatabases_data() { Backends::addNativeRows(); }
    void designerOnDatabases()
    {
        QFETCH(Kind, kind);
        DBE_BACKEND(cs, kind, m_dir);
        DbConnection connection(cs);
        connection.open();
        // Declared after the connection and so destroyed before it, which leaves the connection
        // usable for as long as the clean-up object exists.
        Backends::Cleanup cleanup(connection);
        TestEnv env;
        TTabForm form(*env.cfg, env.interaction, hook(), env.paths.dataDir);
        // From here on the types offered are those of the connected database, so VARCHAR2, which
        // the designer offers by default, must be gone.
        form.setDatabase(connection.driverName(), connection.database().driver(), 0);
        QVERIFY(form.typeList().contains(QStringLiteral("VARCHAR")));
        QVERIFY(!form.typeList().contains(QStringLiteral("VARCHAR2")));
        const QString table = Backends::uniqueName("designed");
        form.TBLName->setText(table);
        // The integer type is given size 0 and still accepted, because it takes no size. MariaDB
        // gets INT and the others INTEGER.
        addColumn(form,
                  "id",
                  kind == Kind::MariaDb ? "INT" : "INTEGER",
                  0,
                  0,
                  false,
                  true,
                  QString(),
                  true);
        addColumn(form, "name", "VARCHAR", 30, 0, false, false, "'none'");
        // The third type of the database's own list is used, so the name may differ between
        // databases, but it has to take two sizes: "12,2" is expected back below.
        addColumn(form, "amount", form.typeList().value(2), 12, 2, true);
        addColumn(form, "day", "DATE", 0);
        form.BitBtn1Click();
        QCOMPARE(m_opened.size(), 1);
        // The drop is noted before the table is created, so a check that fails later cannot leave
        // the table without one.
        cleanup.add(QStringLiteral("drop table ") + table);
        connection.execute(m_opened.first());
        QCOMPARE(Backends::columnNames(connection, table),
                 QStringList({"id", "name", "amount", "day"}));
        // Only id is given, so the name found by the next query must come from the column's
        // default.
        connection.execute(QStringLiteral("insert into %1 (id) values (1)").arg(table));
        QCOMPARE(count(connection,
                       QStringLiteral("select count(*) from %1 where name = 'none'").arg(table)),
                 1);
        // Inserts the same id a second time and returns the database's message. An empty result
        // means that the row was accepted and the table has no working primary key.
        const QString duplicate = [&] {
            try {
                connection.execute(QStringLiteral("insert into %1 (id) values (1)").arg(table));
            } catch (const DatabaseError &e) {
                return e.message();
            }
            return QString();
        }();
        QVERIFY2(!duplicate.isEmpty(), "the primary key was not created");

        // Replaces the designed entries by those read from the database: the list has four entries
        // afterwards, not eight.
        form.CreateTableFromTableName(table, connection);
        const QList<ColumnEntry> loaded = form.entries();
        QCOMPARE(loaded.size(), 4);
        // Names are compared in lower case, so the case in which a database reports them does not
        // matter.
        QCOMPARE(loaded.at(0).name.toLower(), QStringLiteral("id"));
        QCOMPARE(loaded.at(1).name.toLower(), QStringLiteral("name"));
        QCOMPARE(loaded.at(1).type, QStringLiteral("VARCHAR"));
        QCOMPARE(loaded.at(1).size, QStringLiteral("30"));
        QCOMPARE(loaded.at(2).size, QStringLiteral("12,2"));
        QCOMPARE(loaded.at(3).type, QStringLiteral("DATE"));
        QCOMPARE(form.TBLName->text(), table);
        // The loaded list makes a table of the same columns.
        const QString copy = table + QStringLiteral("_copy");
        // The entries read from the database go back through the generator, this time with the
        // driver, so the types and sizes it reports must be valid as input too.
        connection.execute(
            TableDesign::createTableStatement(copy, loaded, connection.database().driver()));
        cleanup.add(QStringLiteral("drop table ") + copy);
        QCOMPARE(Backends::columnNames(connection, copy),
                 QStringList({"id", "name", "amount", "day"}));

        // An unknown table fails with the database's message and keeps the list.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            form.CreateTableFromTableName(QStringLiteral("dbe_no_such"), connection));
        // Still the four entries loaded before: a failed load must not empty the list on its way
        // to the error.
        QCOMPARE(form.entries().size(), 4);
    }

    // The wizard's own examples.
    void constraintTexts_data()
    {
        // The steps are words separated by commas, played by the test below. An empty text clicks
        // through the wizard with its initial values.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("sql");
        QTest::newRow("initial") << ""
                                 << "alter table temp add constraint PK_temp_ PRIMARY KEY (ID)";
        QTest::newRow("drop foreign key") << "drop,foreign,name=FK_X"
                                          << "alter table temp drop constraint FK_X";
        // Goes on with a foreign key, comes back and chooses unique. The statement must be the
        // unique one, while the proposed name ends in tempID as it does for the foreign key.
        QTest::newRow("foreign then unique")
            << "foreign,back,unique"
            << "alter table temp add constraint UNQ_temp_tempID UNIQUE (ID)";
        QTest::newRow("check") << "check"
                               << "alter table temp add constraint CHK_temp_ CHECK (SUM > 0)";
        QTest::newRow("foreign") << "foreign"
                                 << "alter table temp add constraint FK_temp_tempID FOREIGN KEY "
                                    "(ID) REFERENCES temp (tempID)";
    }
    void constraintTexts()
    {
        QFETCH(QString, steps);
        QFETCH(QString, sql);
        TestEnv env;
        TWzdKey wizard(env.interaction, hook());
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Create constraint wizard"));
        wizard.show();
        QCOMPARE(wizard.Banner->text(), QStringLiteral(" Select opertion type"));
        QVERIFY(!wizard.Back->isVisible());
        QString name;
        // A first pass handles "drop", which belongs to the first page, and keeps the name for the
        // last one. The other words are left for the second pass, as their page has not been
        // reached yet.
        for (const QString &step : steps.split(',', Qt::SkipEmptyParts)) {
            if (step == QLatin1String("drop"))
                wizard.KeyDrop->setChecked(true);
            else if (step.startsWith(QLatin1String("name=")))
                name = step.mid(5);
        }
        wizard.NextClick(); // to the constraint type
        QVERIFY(wizard.Back->isVisible());
        const QStringList kinds = steps.split(',', Qt::SkipEmptyParts);
        // The words are played in order, so "foreign,back,unique" chooses foreign, leaves the
        // page, returns and then chooses unique.
        for (const QString &step : kinds) {
            if (step == QLatin1String("foreign"))
                wizard.KeyFore->setChecked(true);
            else if (step == QLatin1String("check"))
                wizard.KeyCheck->setChecked(true);
            else if (step == QLatin1String("unique"))
                wizard.KeyUnique->setChecked(true);
            else if (step == QLatin1String("back")) {
                // Going forward and back again lets the next page take in the choice before it is
                // changed.
                wizard.NextClick();
                wizard.BackClick();
            }
        }
        wizard.NextClick(); // tables and fields
        QCOMPARE(wizard.Banner->text(), QStringLiteral(" Select tables and fields"));
        wizard.NextClick(); // name
        // The name is set on its own page, after the wizard has had the chance to propose one.
        // Without a given name the proposal stays, for example PK_temp_.
        if (!name.isEmpty())
            wizard.KeyName->setText(name);
        wizard.NextClick(); // the statement
        QCOMPARE(m_opened, QStringList{sql});
        // Writing the statement also closes the wizard.
        QVERIFY(!wizard.isVisible());
    }

    // Each kind is added and dropped by the wizard's statements on PostgreSQL and MariaDB;
    // on SQLite the wizard says why it writes none.
    void constraintsOnDatabases_data() { Backends::addNativeRows(); }
    void constraintsOnDatabases()
    {
        QFETCH(Kind, kind);
        DBE_BACKEND(cs, kind, m_dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        TestEnv env;
        TWzdKey wizard(env.interaction, hook());
        wizard.setDatabase(connection.driverName(), connection.database().driver());
        const QString parent = Backends::uniqueName("parent");
        const QString child = Backends::uniqueName("child");
        if (kind == Kind::Sqlite) {
            wizard.show();
            // Four steps lead from the first page to the statement: constraint type, tables and
            // fields, name, finish.
            for (int i = 0; i < 4; ++i)
                wizard.NextClick();
            QVERIFY(m_opened.isEmpty());
            // value(0) gives an empty string if there was no message, so the check fails with its
            // text instead of stopping the program.
            QVERIFY2(messages(env.interaction).value(0).contains(QLatin1String("SQLite cannot")),
                     qPrintable(messages(env.interaction).join('|')));
            // The wizard stays open when it writes nothing, unlike after a statement.
            QVERIFY(wizard.isVisible());
            return;
        }
        // The tables start without keys or checks, so apart from not null on id, a refusal further
        // down can only come from a constraint that the wizard added.
        connection.execute(
            QStringLiteral("create table %1 (id integer not null, code integer)").arg(parent));
        cleanup.add(QStringLiteral("drop table ") + parent);
        connection.execute(
            QStringLiteral("create table %1 (id integer not null, pid integer, amount integer)")
                .arg(child));
        cleanup.add(QStringLiteral("drop table ") + child);

        // Takes the wizard through one complete pass and runs its statement. It fills in every
        // field, whichever the chosen kind needs. The wizard closes after each statement, so it is
        // shown again here. A failed QCOMPARE returns only from this lambda, so the test would
        // carry on with the next call.
        const auto run = [&](bool create,
                             QRadioButton *type,
                             const QString &table,
                             const QString &field,
                             const QString &name) {
            wizard.show();
            (create ? wizard.KeyCreate : wizard.KeyDrop)->setChecked(true);
            wizard.NextClick();
            type->setChecked(true);
            wizard.NextClick();
            wizard.MainTableEdit->setText(table);
            wizard.FieldEditX->setText(field);
            wizard.TableEdit->setText(parent);
            wizard.FieldEdit->setText(QStringLiteral("id"));
            wizard.Check->setText(QStringLiteral("amount > 0"));
            wizard.NextClick();
            wizard.KeyName->setText(name);
            // Emptied just before the last step, so the single statement expected next is the one
            // from this pass.
            m_opened.clear();
            wizard.NextClick();
            QCOMPARE(m_opened.size(), 1);
            connection.execute(m_opened.first());
        };
        // Tells whether the database rejects a statement. Only a DatabaseError counts as a
        // refusal; any other exception goes on up and fails the test.
        const auto refused = [&](const QString &sql) {
            try {
                connection.execute(sql);
            } catch (const DatabaseError &) {
                return true;
            }
            return false;
        };
        // The primary key comes first because the foreign key refers to parent(id), and the
        // database accepts only a column with a key there.
        run(true, wizard.KeyPrim, parent, QStringLiteral("id"), QStringLiteral("pk_p"));
        run(true, wizard.KeyUnique, parent, QStringLiteral("code"), QStringLiteral("unq_p"));
        run(true, wizard.KeyFore, child, QStringLiteral("pid"), QStringLiteral("fk_c"));
        run(true, wizard.KeyCheck, child, QString(), QStringLiteral("chk_c"));
        // This row is the base for the refusals: each of the next four statements breaks one
        // constraint. They are the same id 1, the same code 10, the unknown parent 99, and the
        // amount -5 with a valid parent.
        connection.execute(QStringLiteral("insert into %1 values (1, 10)").arg(parent));
        QVERIFY(refused(QStringLiteral("insert into %1 values (1, 11)").arg(parent)));
        QVERIFY(refused(QStringLiteral("insert into %1 values (2, 10)").arg(parent)));
        QVERIFY(refused(QStringLiteral("insert into %1 values (1, 99, 5)").arg(child)));
        QVERIFY(refused(QStringLiteral("insert into %1 values (1, 1, -5)").arg(child)));
        // Dropped in reverse order: the foreign key depends on the primary key of the parent,
        // which cannot go while it is still referred to.
        run(false, wizard.KeyCheck, child, QString(), QStringLiteral("chk_c"));
        run(false, wizard.KeyFore, child, QStringLiteral("pid"), QStringLiteral("fk_c"));
        run(false, wizard.KeyUnique, parent, QStringLiteral("code"), QStringLiteral("unq_p"));
        run(false, wizard.KeyPrim, parent, QStringLiteral("id"), QStringLiteral("pk_p"));
        // The parent 99 and the amount -5 would break both constraints of the child, so the row
        // goes in only if both are gone.
        connection.execute(QStringLiteral("insert into %1 values (1, 99, -5)").arg(child));
        // Repeats the first row of the parent, which needs the primary key and the unique
        // constraint to be gone.
        connection.execute(QStringLiteral("insert into %1 values (1, 10)").arg(parent));
    }

    void descriptionText()
    {
        // A size of 0 leaves out the parentheses, as for ID, while NAME gets "(20)". The type
        // keeps its upper and lower case.
        QCOMPARE(DataTools::description({{"ID", "NUMBER", 0}, {"NAME", "VarChar2", 20}}, 3),
                 QStringLiteral("    ID NUMBER  , \r\nNAME VarChar2 (20)  \r\n---\r\n Records "
                                "count : 3  \r\n Fields count : 2 \r\n All fields :  ID, NAME "));
        // The count is written as given, even when it is negative and there are no columns.
        QVERIFY(DataTools::description({}, -1).contains(QLatin1String(" Records count : -1")));
    }

    // Three rows of an integer and a string column: three statements of the dialog's form.
    void fillScript()
    {
        // A fixed seed gives the same values on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        const QList<DataTools::FillColumn> columns{{"A", FieldKind::Integer, 0, 0},
                                                   {"B", FieldKind::String, 0, 0}};
        QString script;
        for (int i = 0; i < 3; ++i)
            script += DataTools::insertStatement("T", columns, "QSQLITE", nullptr, random);
        // Each statement ends with CR LF, which leaves an empty part after the last one; it is
        // skipped so that three rows give three lines.
        const QStringList lines = script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // The integer has one to four digits, so 0 to 9999. The words must be spelled as the
        // generator spells them.
        static const QRegularExpression form(
            QStringLiteral("^insert into T \\(A,B\\) values \\(\\d{1,4},'(test|random|poison|life|"
                           "future|belive|feels|fish|nuclear)'\\);$"));
        for (const QString &line : lines)
            QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
        // A word is cut to the column's size; exact numbers keep within their digits.
        QCOMPARE(DataTools::randomValue({"C", FieldKind::FixedChar, 1, 0}, "QPSQL", random).size(),
                 3);
        // Drawn fifty times, as a single value could be below 10 by chance.
        for (int i = 0; i < 50; ++i)
            QVERIFY(DataTools::randomValue({"N", FieldKind::BCD, 2, 3}, "QPSQL", random).toInt()
                    < 10);
    }

    // The dialog lists the table's fields, writes the script, and fills directly: the table holds
    // the rows asked for with values valid for its columns; rows a constraint refuses are
    // reported with the database's message.
    void fillOnDatabases_data() { Backends::addNativeRows(); }
    void fillOnDatabases()
    {
        QFETCH(Kind, kind);
        DBE_BACKEND(cs, kind, m_dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("filled");
        // The names of the binary and the time type differ between the databases; the other types
        // of the table are understood by all three.
        const QString blob = kind == Kind::Postgres ? "bytea" : "blob";
        const QString stamp = kind == Kind::MariaDb ? "datetime" : "timestamp";
        connection.execute(QStringLiteral("create table %1 (n integer, s varchar(4), c char(2), "
                                          "d date, t %2, b boolean, x numeric(5,2), r real, "
                                          "bin %3, note text)")
                               .arg(table, stamp, blob));
        cleanup.add(QStringLiteral("drop table ") + table);

        TestEnv env;
        TGenDataForm form(env.interaction, hook());
        QCOMPARE(form.windowTitle(), QStringLiteral("Fill table"));
        // The dialog gets the connection string and not the connection used here, so the counts
        // below look at its rows from outside.
        form.setConnectionString(cs);
        form.TabName->setText(QStringLiteral("dbe_no_such_table"));
        // A table that does not exist gives one plain message, and the dialog can be used again
        // with the right name.
        form.OpenTabelClick();
        QCOMPARE(messages(env.interaction), QStringList{"Error! System can't get fields."});
        form.TabName->setText(table);
        form.OpenTabelClick();
        // One item for each of the ten columns, from n to note.
        QCOMPARE(form.FieldLst->count(), 10);
        for (int i = 0; i < form.FieldLst->count(); ++i) {
            QCOMPARE(form.FieldLst->item(i)->checkState(), Qt::Unchecked);
            // No field is chosen at first, so all of them are ticked to have a value made for
            // every type.
            form.FieldLst->item(i)->setCheckState(Qt::Checked);
        }
        form.RowsCount->setValue(25);
        form.GenerateClick();
        // The script is not ready when the click returns, so the test waits for it to be opened.
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 20000);
        // Each row is one statement with one CR LF, so counting them counts the rows.
        QCOMPARE(m_opened.first().count(QStringLiteral("\r\n")), 25);
        // The generated statements are run for real but inside a transaction that is rolled back.
        // The table must be empty again before the direct fill, whose rows are counted.
        connection.execute(QStringLiteral("BEGIN"));
        for (const QString &line :
             m_opened.first().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            try {
                // Cuts off the semicolon at the end, so the driver gets a single bare statement.
                connection.execute(line.chopped(1));
            } catch (const DatabaseError &e) {
                QFAIL(qPrintable(line + QStringLiteral(": ") + e.message()));
            }
        connection.execute(QStringLiteral("ROLLBACK"));

        // Now the dialog inserts the rows itself. This also runs in the background, and isBusy()
        // turns false when it is done.
        form.RowsCount->setValue(120);
        form.FillClick();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isBusy(), 60000);
        QCOMPARE(form.Status->text(), QStringLiteral("120 rows inserted"));
        // Exactly 120 also shows that nothing was left over from the script run before.
        QCOMPARE(count(connection, QStringLiteral("select count(*) from %1").arg(table)), 120);
        // All 120 rows have to meet the conditions. The length is asked for because SQLite does
        // not enforce the 4 of varchar(4), so there only the generator keeps to it.
        QCOMPARE(count(connection,
                       QStringLiteral("select count(*) from %1 where n between 0 and 9999 and "
                                      "length(s) <= 4 and d is not null and bin is not null")
                           .arg(table)),
                 120);

        // A check no random row meets: every row refused with the database's message.
        if (kind == Kind::Sqlite)
            return; // SQLite adds no check to an existing table
        // The filled rows have n from 0 to 9999 and would break the new check, so the database
        // would not accept it while they are there.
        connection.execute(QStringLiteral("delete from %1").arg(table));
        connection.execute(
            QStringLiteral("alter table %1 add constraint dbe_never check (n < 0)").arg(table));
        form.RowsCount->setValue(3);
        form.FillClick();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isBusy(), 60000);
        // Refused rows do not end the fill: all three are tried and counted.
        QVERIFY2(form.Status->text().startsWith(QLatin1String("0 rows inserted, 3 refused")),
                 qPrintable(form.Status->text()));
        // The rows are counted from 1 in the report, and the first refused one is named with its
        // message.
        QVERIFY2(form.Status->text().contains(QLatin1String("Row 1: ")),
                 qPrintable(form.Status->text()));
        QCOMPARE(count(connection, QStringLiteral("select count(*) from %1").arg(table)), 0);
    }

    // The designer and the fill dialog's Open learn a table's columns without reading its rows:
    // a view whose every row fails to be read still shows its columns.
    void columnsWithoutRows_data() { Backends::addNativeRows(); }
    void columnsWithoutRows()
    {
        QFETCH(Kind, kind);
        DBE_BACKEND(cs, kind, m_dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString view = Backends::uniqueName("unreadable");
        // Reading a row fails: an integer overflow (SQLite), a scalar subquery of two rows.
        const QString failing = kind == Kind::Sqlite
                                    ? QStringLiteral("abs(-9223372036854775807 - 1 + n)")
                                    : QStringLiteral("(select 1 union select 2) + n");
        // PostgreSQL and MariaDB want an alias for a subquery in "from". The source is a single
        // row with n = 0.
        const QString source = kind == Kind::Sqlite ? QStringLiteral("(select 0 as n)")
                                                    : QStringLiteral("(select 0 as n) s");
        // Creating the view succeeds because its values are only worked out on reading. On SQLite
        // the column big is then abs() of the smallest 64-bit integer, -9223372036854775808, which
        // has no positive counterpart and so overflows.
        connection.execute(
            QStringLiteral("create view %1 as select %2 as big, cast('x' as char(10)) as word "
                           "from %3")
                .arg(view, failing, source));
        cleanup.add(QStringLiteral("drop view ") + view);
        // Reads the view the ordinary way. This has to fail, otherwise the checks after it would
        // also pass for code that does read rows.
        const auto readRows = [&] {
            DbQuery all(connection, QStringLiteral("select * from ") + view);
            all.open();
            all.next();
        };
        QVERIFY_THROWS_EXCEPTION(DatabaseError, readRows());

        TestEnv env;
        TTabForm designer(*env.cfg, env.interaction, hook(), env.paths.dataDir);
        designer.CreateTableFromTableName(view, connection);
        QStringList designed;
        for (const ColumnEntry &e : designer.entries())
            designed << e.name.toLower();
        // Both columns are listed, in the order of the view, although no row could be read.
        QCOMPARE(designed, QStringList({"big", "word"}));

        TGenDataForm fill(env.interaction, hook());
        fill.setConnectionString(cs);
        fill.TabName->setText(view);
        fill.OpenTabelClick();
        // An empty list of messages shows that opening the view did not run into the failing row.
        QCOMPARE(messages(env.interaction), QStringList());
        QCOMPARE(fill.FieldLst->count(), 2);
        QCOMPARE(fill.FieldLst->item(1)->text().toLower(), QStringLiteral("word"));
    }

    // Generate hands the editor its script in pieces once it is complete, and refuses a row
    // count whose script could not be held, before making any of it.
    void generateInPiecesWithinALimit()
    {
        DBE_BACKEND(cs, Kind::Sqlite, m_dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("pieces");
        connection.execute(QStringLiteral("create table %1 (n integer, s varchar(8))").arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        TestEnv env;
        TGenDataForm form(env.interaction, hook());
        QStringList appended;
        // The first piece of a script arrives through the hook, which opens the editor; later ones
        // come through this function, in order.
        form.setAppendSql([&appended](const QString &text) { appended << text; });
        form.setConnectionString(cs);
        form.TabName->setText(table);
        form.OpenTabelClick();
        form.FieldLst->item(0)->setCheckState(Qt::Checked);
        form.FieldLst->item(1)->setCheckState(Qt::Checked);

        // The largest number the field allows is refused at once: the dialog is not busy right
        // after the click, there is one message, and nothing was opened.
        form.RowsCount->setValue(form.RowsCount->maximum());
        form.GenerateClick();
        QVERIFY(!form.isBusy());
        QCOMPARE(messages(env.interaction).size(), 1);
        QVERIFY2(messages(env.interaction)
                     .first()
                     .contains(QLatin1String("more than an editor "
                                             "can hold")),
                 qPrintable(messages(env.interaction).first()));
        QVERIFY(m_opened.isEmpty());

        const int rows = 40000;
        form.RowsCount->setValue(rows);
        form.GenerateClick();
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 60000);
        // The opened statement is only the first piece, so the test also waits for the rest to be
        // appended.
        QTRY_VERIFY_WITH_TIMEOUT(!form.isBusy(), 60000);
        // With 40000 rows the script must have come in more than one piece.
        QVERIFY(!appended.isEmpty());
        // The pieces are joined with nothing between them, so a line break lost or doubled where
        // two pieces meet changes the count below.
        const QString script = m_opened.first() + appended.join(QString());
        QCOMPARE(script.count(QStringLiteral("\r\n")), rows);
        // The last statement is complete, with its line end.
        QVERIFY(script.endsWith(QStringLiteral(");\r\n")));
    }

    // Stop during a long fill rolls every row back.
    void fillStopped()
    {
        DBE_BACKEND(cs, Kind::Postgres, m_dir);
        DbConnection connection(cs);
        connection.open();
        Backends::Cleanup cleanup(connection);
        const QString table = Backends::uniqueName("stopped");
        connection.execute(QStringLiteral("create table %1 (n integer)").arg(table));
        cleanup.add(QStringLiteral("drop table ") + table);
        TestEnv env;
        TGenDataForm form(env.interaction, hook());
        form.setConnectionString(cs);
        form.TabName->setText(table);
        form.OpenTabelClick();
        form.FieldLst->item(0)->setCheckState(Qt::Checked);
        // Ten million rows take long enough for Stop to arrive while the fill is still running.
        form.RowsCount->setValue(10000000);
        form.FillClick();
        // Waits for the first progress, so that Stop meets work already under way and not a fill
        // that has yet to begin.
        QTRY_VERIFY_WITH_TIMEOUT(form.GenProgress->value() > 0, 30000);
        form.StopClick();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isBusy(), 30000);
        QCOMPARE(form.Status->text(), QStringLiteral("Stopped: nothing was inserted."));
        // Counted over the test's own connection: rows sent before the stop must not be visible,
        // so the fill may not commit in between.
        QCOMPARE(count(connection, QStringLiteral("select count(*) from %1").arg(table)), 0);
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TstTableDesign)
#include "tst_tabledesign.moc"
