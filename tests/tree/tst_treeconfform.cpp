/*
 * Drives the schema editor form through its named commands and checks the rows, the controls, the
 * settings and the .scm files it leaves behind. Each test builds an Editor, which writes the
 * starting files into a test data directory, creates the form on it and records what the form
 * hands to its hooks. Answers to prompts are queued before the command that asks for them. Row
 * settings live in the form while queries live in the configuration, so a load fills both and a
 * save gathers from both.
 */
#include "TestEnv.h"
#include "tree/IniFile.h"
#include "tree/TreeConfForm.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Fixture that owns the environment and the form. The hooks capture this, so an Editor has to stay
// where it was built.
struct Editor
{
    // Must stay ahead of form: members are destroyed in reverse order, and the form is built on
    // the configuration, interaction and platform held here.
    TestEnv env;
    QString dataDir;
    QStringList opened;
    // Each entry has the form "class: message", so a test can check the error class with
    // startsWith.
    QStringList errors;
    std::unique_ptr<TTreeConfForm> form;

    using Files = QList<std::pair<QString, QByteArray>>;
    explicit Editor(const Files &files = {})
    {
        dataDir = env.paths.dataDir;
        QDir().mkpath(dataDir);
        // The files are written before the form is made, because the form lists the directory when
        // it is constructed.
        for (const auto &[name, text] : files)
            write(name, text);
        TTreeConfForm::Hooks hooks;
        hooks.generateSql = [this](const QString &sql) {
            opened << sql;
        };
        hooks.showError = [this](const QString &msg, const QString &cls) {
            errors << cls + ": " + msg;
        };
        form = std::make_unique<TTreeConfForm>(
            *env.cfg, env.interaction, env.platform, dataDir, hooks);
    }
    // The name is appended directly, so dataDir has to end with a separator. A failed QVERIFY
    // leaves just this helper; the calling test goes on, although it is marked as failed.
    void write(const QString &name, const QByteArray &text) const
    {
        QFile f(dataDir + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A file that cannot be opened reads as empty, so a later contains() check fails instead of
    // crashing.
    QByteArray read(const QString &name) const
    {
        QFile f(dataDir + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // trigger() runs the connected slots before it returns, so the results can be checked on the
    // next line. A command name the form does not know must not be passed, as the result is used
    // unchecked.
    void run(const char *command) { form->command(QString::fromLatin1(command))->trigger(); }
};

// Names four categories and leaves out others such as views, so tests can see both filled and
// defaulted entries. Two prefixes differ from their captions: "packagebd" belongs to "Package
// bodys" and "Source" to "User defined".
const QByteArray kSample = "[Schema]\n"
                           "TableDirect=1\nProcDirect=0\nSysTables=1\nDelimiter=go\n"
                           "Description=Sample schema\n"
                           "Table_owner=owner\nTable_name=name\nTable_source=src\n"
                           "Table_sql=select owner, name from tabs\nTable_open=1\n"
                           "Tablespace_name=ts\nTablespace_sql=select ts from spaces\n"
                           "Tablespace_open=1\n"
                           "packagebd_sql=select body from bodies\n"
                           "Source_sql=select t from types\nSource_open=0\n";

} // namespace

class TestTreeConfForm : public QObject
{
    Q_OBJECT
private slots:
    void startsWithFourteenEmptyRowsAndTheFileList()
    {
        Editor e(
            Editor::Files{{"b.scm", "[Schema]\n"}, {"a.scm", "[Schema]\n"}, {"notes.txt", "x"}});
        QCOMPARE(e.form->windowTitle(), QString("Filter"));
        QCOMPARE(e.form->TreeConfig->topLevelItemCount(), 14);
        QCOMPARE(e.form->TreeConfig->topLevelItem(0)->text(0), QString("Functions"));
        QCOMPARE(e.form->TreeConfig->topLevelItem(13)->text(0), QString("User defined"));
        QCOMPARE(e.form->settingsKey(5), QString("SQLpackagebodys"));
        for (int i = 0; i < 14; ++i)
            QCOMPARE(e.form->row(i), SchemaRow{});
        QStringList files = e.form->schemaFiles();
        // Sorted here so that the check does not depend on the order in which the form lists the
        // files.
        files.sort();
        QCOMPARE(files, QStringList({"a.scm", "b.scm"}));
        QCOMPARE(e.form->SchemaList->currentRow(), 0);
        // The caption is given in upper case, so the look-up has to ignore letter case; an unknown
        // caption gives -1.
        QCOMPARE(e.form->FindIndex("PACKAGE BODYS"), 5);
        QCOMPARE(e.form->FindIndex("Widgets"), -1);
        QCOMPARE(e.form->hintText(),
                 QString("(!) To edit - click to field, To save - press \"Enter \""));
    }

    void loadFillsRowsControlsAndSettings()
    {
        Editor e(Editor::Files{{"sample.scm", kSample}});
        // A leftover from an earlier schema. The sample has no View_sql, so loading must overwrite
        // this value with an empty one and not keep it.
        e.env.cfg->SetString("SQLviews", "select stale");
        e.form->LoadSchema("sample.scm");
        QVERIFY(e.form->TableDirect->isChecked());
        QVERIFY(!e.form->ProcDirect->isChecked());
        QVERIFY(e.form->SysTables->isChecked());
        QCOMPARE(e.form->Delimiter->currentText(), QString("go"));
        QCOMPARE(e.form->Description->text(), QString("Sample schema"));
        const int tables = e.form->FindIndex("Tables");
        // The fields are owner, name, source and open, taken from Table_owner, Table_name,
        // Table_source and Table_open=1.
        QCOMPARE(e.form->row(tables), (SchemaRow{"owner", "name", "src", true}));
        QCOMPARE(e.form->row(e.form->FindIndex("Table spaces")), (SchemaRow{"", "ts", "", true}));
        QCOMPARE(e.env.cfg->GetString("SQLtables", ""), QString("select owner, name from tabs"));
        QCOMPARE(e.env.cfg->GetString("SQLpackagebodys", ""), QString("select body from bodies"));
        QCOMPARE(e.env.cfg->GetString("SQLsource", ""), QString("select t from types"));
        // A category the file does not name gets an empty query.
        QCOMPARE(e.env.cfg->GetString("SQLviews", "x"), QString());
        QVERIFY(e.env.cfg->GetBool("TableDirect", false));
        QVERIFY(e.env.cfg->GetBool("SysTables", false));
        QCOMPARE(e.env.cfg->GetString("Delimiter", ""), QString("go"));
        QCOMPARE(e.env.cfg->GetString("Description", ""), QString("Sample schema"));
    }

    void missingFileChangesNothing()
    {
        Editor e(Editor::Files{{"sample.scm", kSample}});
        e.form->LoadSchema("sample.scm");
        // The first load gives known values, so any reset caused by the missing file would show in
        // the checks below.
        e.form->LoadSchema("gone.scm");
        QCOMPARE(e.form->Delimiter->currentText(), QString("go"));
        QVERIFY(e.form->row(e.form->FindIndex("Tables")).open);
        QCOMPARE(e.env.cfg->GetString("SQLtables", ""), QString("select owner, name from tabs"));
    }

    void openSchemaLoadsTheSelectedFile()
    {
        Editor e(Editor::Files{{"sample.scm", kSample}});
        QVERIFY(e.form->selectSchemaFile("sample.scm"));
        // A name that is not listed gives false and leaves the earlier selection alone: OpenSchema
        // still loads sample.scm afterwards.
        QVERIFY(!e.form->selectSchemaFile("other.scm"));
        e.run("OpenSchema");
        QCOMPARE(e.form->Description->text(), QString("Sample schema"));
    }

    void saveSchemaWritesUnderTheSelectedName()
    {
        Editor e(Editor::Files{{"sample.scm", kSample}});
        e.form->LoadSchema("sample.scm");
        // The row goes into the form but the query into the configuration, since SaveSchema reads
        // each from its own place.
        e.form->setRow(e.form->FindIndex("Views"), SchemaRow{"", "view_name", "", true});
        // The line break must become a blank in the file, because an ini value ends with its line.
        e.env.cfg->SetString("SQLviews", "select view_name\nfrom views");
        e.form->selectSchemaFile("sample.scm");
        e.run("SaveSchema");
        const QByteArray text = e.read("sample.scm");
        QVERIFY(text.contains("View_name=view_name"));
        QVERIFY(text.contains("View_open=1"));
        QVERIFY(text.contains("View_sql=select view_name from views"));
        QVERIFY(text.contains("Tablespace_sql=select ts from spaces"));
        QVERIFY(text.contains("packagebd_sql=select body from bodies"));
        QVERIFY(text.contains("Source_sql=select t from types"));
        QVERIFY(text.contains("TableDirect=1"));
        QVERIFY(text.contains("Delimiter=go"));
        // Saving again gives the same file.
        e.run("SaveSchema");
        // Compares the whole text, so repeated saving must neither add nor reorder lines.
        QCOMPARE(e.read("sample.scm"), text);
        // And it loads back as it was saved.
        e.form->BuildTreeConfig();
        e.form->LoadSchema("sample.scm");
        QCOMPARE(e.form->row(e.form->FindIndex("Views")), (SchemaRow{"", "view_name", "", true}));
        QCOMPARE(e.env.cfg->GetString("SQLviews", ""), QString("select view_name from views"));
    }

    // The file name is built from the part of the list entry before the dot. "nodot" has no dot,
    // so that part is empty and the file becomes ".scm" in the data directory.
    void saveSchemaWithoutDotUsesBareExtension()
    {
        Editor e;
        e.form->SchemaList->addItem("nodot");
        e.form->selectSchemaFile("nodot");
        e.run("SaveSchema");
        QVERIFY(QFile::exists(e.dataDir + ".scm"));
    }

    void saveAsAsksForTheName()
    {
        Editor e(Editor::Files{{"sample.scm", kSample}});
        e.form->LoadSchema("sample.scm");
        // One answer serves one prompt. The second SaveAs finds the queue empty, which counts as
        // cancelling.
        e.env.interaction.queue(QString("copy"));
        e.run("SaveAs");
        QCOMPARE(e.env.interaction.prompts().back().title, QString("New schema"));
        QCOMPARE(e.env.interaction.prompts().back().text, QString("Enter new schema name : "));
        QVERIFY(e.read("copy.scm").contains("Table_sql=select owner, name from tabs"));
        // The list is not reloaded.
        QVERIFY(!e.form->schemaFiles().contains("copy.scm"));
        e.run("SaveAs"); // cancelled
        // The two files are sample.scm and copy.scm; the cancelled prompt added none.
        QCOMPARE(QDir(e.dataDir).entryList({"*.scm"}).size(), 2);
    }

    void deleteAsksAndReloads_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteAsksAndReloads()
    {
        QFETCH(bool, yes);
        Editor e(Editor::Files{{"one.scm", "[Schema]\n"}});
        // Written after the form was built, so it can enter the list only through a reload.
        e.write("two.scm", "[Schema]\n"); // not listed before the reload
        e.form->selectSchemaFile("one.scm");
        e.env.interaction.queue(yes);
        e.run("DeleteSchema");
        QCOMPARE(e.env.interaction.texts("confirm"), QStringList{"Delete selected schema?"});
        QCOMPARE(QFile::exists(e.dataDir + "one.scm"), !yes);
        // Holds for both rows: the list is reloaded even when the user answers no.
        QCOMPARE(e.form->schemaFiles().contains("two.scm"), true);
        QCOMPARE(e.form->SchemaList->currentRow(), 0);
    }

    void rowSelectionShowsAndSavesQueries()
    {
        Editor e(Editor::Files{{"sample.scm", kSample}});
        e.form->LoadSchema("sample.scm");
        QTreeWidget *rows = e.form->TreeConfig;
        // Changing the current row is enough to show its stored query in the text box.
        rows->setCurrentItem(rows->topLevelItem(e.form->FindIndex("Table spaces")));
        QCOMPARE(e.form->SQLText->toPlainText(), QString("select ts from spaces"));
        e.form->SQLText->setPlainText("select 42");
        e.run("SaveQuery");
        QCOMPARE(e.env.cfg->GetString("SQLtablespaces", ""), QString("select 42"));
        // Clears the selection but not the current item. SaveQuery goes by the selection and,
        // finding none, stores the text under the first row, "Functions", rather than under "Table
        // spaces".
        rows->clearSelection();
        e.form->SQLText->setPlainText("select first");
        e.run("SaveQuery");
        QCOMPARE(e.env.cfg->GetString("SQLfunctions", ""), QString("select first"));
    }

    void loadQueryFromFile()
    {
        Editor e;
        QFile f(e.env.path("q.sql"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("select *\nfrom t");
        f.close();
        e.form->SQLText->setPlainText("old");
        e.env.interaction.queue(e.env.path("q.sql"));
        e.run("LoadQuery");
        QCOMPARE(e.form->SQLText->toPlainText(), QString("select *\nfrom t"));
        // The file does not exist, so the open error must reach the showError hook and the text
        // loaded before must stay.
        e.env.interaction.queue(e.env.path("missing.sql"));
        e.run("LoadQuery");
        QCOMPARE(e.errors.size(), 1);
        QVERIFY(e.errors.first().startsWith("EFOpenError"));
        QCOMPARE(e.form->SQLText->toPlainText(), QString("select *\nfrom t"));
    }

    void openInSqlEditorClosesTheEditor()
    {
        Editor e;
        e.form->show();
        e.form->SQLText->setPlainText("select 1");
        e.run("OpenInSQLEditor");
        // The text goes to the generateSql hook, and the form hides itself afterwards.
        QCOMPARE(e.opened, QStringList{"select 1"});
        QVERIFY(!e.form->isVisible());
    }

    void checkCommands()
    {
        Editor e;
        // With row 1 open and the others closed, inverting closes row 1 and opens the rest; rows 0
        // and 13 check both ends of the list.
        e.form->setRowOpen(1, true);
        e.run("InvertSelection");
        QVERIFY(!e.form->row(1).open);
        QVERIFY(e.form->row(0).open && e.form->row(13).open);
        e.run("UnselectAll");
        for (int i = 0; i < 14; ++i)
            QVERIFY(!e.form->row(i).open);
        e.run("SelectAll");
        for (int i = 0; i < 14; ++i)
            QVERIFY(e.form->row(i).open);
    }

    void updateAndSaveOneRow()
    {
        Editor e;
        IniFile in;
        // Section and keys use odd letter case and View_source is absent: the look-up ignores
        // case, and the missing key reads as an empty string.
        in.setText("[schema]\nview_OWNER=o\nView_Name=n\nView_open=1");
        e.form->UpdateTreeConfig(in, "views", "View");
        QCOMPARE(e.form->row(8), (SchemaRow{"o", "n", "", true}));
        // The carriage return and line feed together become one blank, so "a\r\nb" is saved as "a
        // b".
        e.env.cfg->SetString("SQLviews", "a\r\nb");
        IniFile out;
        e.form->SaveTreeConfig(out, e.form->TreeConfig->topLevelItem(8));
        // Fixes the exact key order. The empty source is still written, while the empty columns
        // key is not.
        QCOMPARE(out.text(),
                 QString("[Schema]\nView_owner=o\nView_name=n\nView_source=\nView_sql=a b\n"
                         "View_open=1"));
    }

    void dataDirectoryButtonOpensTheFolder()
    {
        Editor e;
        e.run("OpenDataDir");
        QCOMPARE(e.env.platform.openedUrls.size(), 1);
        QCOMPARE(e.env.platform.openedUrls.first().toLocalFile(), e.dataDir);
    }
};

// The form is a widget, so a full QApplication is needed.
QTEST_MAIN(TestTreeConfForm)
#include "tst_treeconfform.moc"
