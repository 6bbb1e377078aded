// The import wizard on the offscreen platform: its pages, initial values and kept state, the
// link list and its files, the folder list; scripts of real text files and openpyxl workbooks,
// direct imports and files imports into real SQLite and PostgreSQL tables read back afterwards.
#include "../frame/MainWindowWorld.h"
#include "ImportScripts.h"
#include "PythonReader.h"
#include "TestEnv.h"
#include "TestServers.h"
#include "commands/DataKeeper.h"
#include "commands/IniSave.h"
#include "connections/Database.h"
#include "export/ImpWzd.h"
#include "frame/MainForm.h"
#include "sql/SqlForm.h"
#include "tree/ConnectionCenter.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <sys/stat.h>

using Import::Link;
// Drives the import wizard through its own buttons and fields and checks what comes out: links,
// script text, message boxes and table rows. A wizard test builds a fresh TestEnv, wraps the
// dialog in Wizard, which collects opened scripts and errors, and turns pages with NextClick; the
// last Next starts the work, whose end arrives as workDone. Where a database is involved, Target
// holds a second connection that creates the table and reads it back. Dialog answers are queued in
// env.interaction before the click that needs them. The link list and the files options are made
// metatypes because they travel as columns of test data.
Q_DECLARE_METATYPE(QList<Import::Link>)
Q_DECLARE_METATYPE(Import::FilesOptions)

namespace {

// Answers false on a failed open and on a short write alike. Parent folders are not created by
// QFile, so tests that write into subfolders call mkpath first. The file is closed when f goes out
// of scope, before a caller hands the path on.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as "<missing>", so a comparison tells an absent file from an
// empty one and shows which it was in the failure output.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

QString sqliteString(const QString &file)
{
    return "Provider=SQLite;Data Source=" + file + ";";
}

// Host and port are filled in one at a time, then the last three in a single call. That call
// replaces its markers in one pass, so a percent sign followed by a digit in the user name or
// password is not taken for another marker.
QString pgConnectionString(const TestServers::ServerLogin &pg)
{
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                          "User ID=%4;Password=%5;")
        .arg(pg.host)
        .arg(pg.port)
        .arg(pg.database, pg.user, pg.password);
}

// The rows of a query, each value as text ("NULL" for null), fields joined by "|".
QStringList rowsOf(DbConnection &db, const QString &sql)
{
    QSqlQuery q(db.database());
    // A failed query comes back as one row holding the error text. The comparison in the test then
    // fails and prints the reason, instead of showing an empty list that could pass for an empty
    // table.
    if (!q.exec(sql))
        return {"<failed: " + q.lastError().text() + ">"};
    QStringList out;
    while (q.next()) {
        // isNull is asked before the value is turned into text, because a null and an empty string
        // would both read as "". A row of 2, null and x becomes "2|NULL|x".
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
        out << fields.join('|');
    }
    return out;
}

// A database to import into: a fresh SQLite file, or the PostgreSQL test server.
struct Target
{
    // Kept so that a test can give the wizard, or a blocking session, the same database over a
    // connection of its own.
    QString connectionString;
    bool postgres = false;
    // The test's own connection, apart from the one the wizard opens. Rows seen through it have
    // therefore been committed by the wizard.
    std::unique_ptr<DbConnection> db;

    void open(const QString &cs, bool pg)
    {
        connectionString = cs;
        postgres = pg;
        db = std::make_unique<DbConnection>(cs);
        // Has to come before open: the SQLite file does not exist yet when a test starts, and
        // opening is what creates it.
        db->setCreateIfMissing(true);
        db->open();
    }
    void run(const QString &sql) { db->execute(sql); }
    // The two databases name their binary type differently, and the table definitions of the files
    // import are otherwise shared.
    QString blobType() const { return postgres ? "bytea" : "blob"; }
};

// The wizard shown, on page 0.
struct Wizard
{
    // The dialog under test, a plain member and not run modally: the tests call its click methods
    // directly and stay in control between the steps.
    TImpWzd w;
    // The scripts the wizard wanted to open in an editor, in order. A test that expects no script
    // checks that this is empty.
    QStringList opened;
    QList<QPair<QString, QString>> errors; // message, class

    // An empty connection string stands for a wizard without a profile, which is enough for tests
    // that only handle links or write scripts.
    explicit Wizard(TestEnv &env, const QString &connectionString = QString())
        : w(*env.store, env.interaction)
    {
        w.setDataDir(env.paths.dataDir);
        w.setConnectionString(connectionString);
        // Both handlers only record. They capture this, so the Wizard has to stay where it was
        // built for as long as the dialog may call them.
        w.setOpenScript([this](const QString &text) { opened << text; });
        w.setErrorHandler([this](const AppError &e) {
            errors.append({e.message(), e.className()});
        });
        // Shown last, once the data directory, the connection and the handlers are set. Tests look
        // at isVisible afterwards to tell whether the wizard closed or stayed.
        w.show();
    }
    // Next, waiting for the work it starts; answers whether it went well (false when no work
    // ended).
    bool nextAndWait()
    {
        // The spy is set up before the click because some runs end inside NextClick, as a refusal
        // may. Then isEmpty is already false and no waiting takes place; waiting anyway would hang
        // until the timeout for a signal that has passed.
        QSignalSpy done(&w, &TImpWzd::workDone);
        w.NextClick();
        if (done.isEmpty() && !done.wait(120000))
            return false;
        // The first argument of the first workDone is the success flag. A refused script, a rolled
        // back import and a stopped one all arrive here as false, so callers tell them apart by
        // message, page and visibility.
        return done.first().first().toBool();
    }
    // From page 0 to page 3 for a text file or workbook.
    void toTablePage(TImpWzd::Format format, const QString &file)
    {
        // Three Next clicks lead from page 0 to pages 1, 2 and 3, with the file name typed on page
        // 1. The wizard must be on page 0 when this is called; a test that reuses one shows it
        // again first. Separator and FirstROW belong before the call, since the guess about the
        // first line is made from the file on the way.
        w.setFormat(format);
        w.NextClick();
        w.SQLFILE()->setText(file);
        w.NextClick();
        w.NextClick();
    }
    void addLink(const QString &target, const QString &source, const QString &number)
    {
        // Goes through the three edit fields and the Add button like a user, so the check for
        // missing fields applies. setLinks is used where a test just needs a finished list.
        w.EditTable()->setText(target);
        w.EditCell()->setText(source);
        w.EditNumber()->setText(number);
        w.Button5Click();
    }
};

// The last message box shown.
TestInteraction::Prompt lastMessage(const TestEnv &env)
{
    // Searches from the end and skips the other kinds of prompt, such as confirm, open, save and
    // folder. With no message box at all it returns an empty prompt, so a comparison fails on the
    // text.
    for (auto it = env.interaction.prompts().rbegin(); it != env.interaction.prompts().rend(); ++it)
        if (it->kind == "message")
            return *it;
    return {};
}

// Keeps the order of showing, for tests that expect two boxes after one another, such as the total
// followed by the lines left out.
QList<TestInteraction::Prompt> messages(const TestEnv &env)
{
    QList<TestInteraction::Prompt> out;
    for (const auto &p : env.interaction.prompts())
        if (p.kind == "message")
            out << p;
    return out;
}

QStringList scriptLines(const QString &script)
{
    // A script ends with a line break, so the split leaves one empty piece behind it: "a\r\nb\r\n"
    // gives a, b and "". Only that last piece is dropped; an empty first line, which workbook
    // scripts have, stays in the list.
    QStringList lines = script.split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Qt Test calls the private slots one by one, and a slot whose name ends in _data supplies the
// rows for the slot without that ending. Tests share nothing but the home folder: the settings,
// prompts and files belong to the environment each wizard test creates for itself.
class TestImpWzd : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row. With HOME in a temporary folder,
    // whatever goes by the home directory stays out of the real one, and folderList can compare a
    // dialog's start folder with QDir::homePath.
    void init() { qputenv("HOME", QByteArray(m_home.path().toUtf8())); }

    // The pages in the order of each format, their captions, and the controls' first values.
    void pagesAndInitialValues()
    {
        TestEnv env;
        Wizard z(env);
        TImpWzd &w = z.w;
        QCOMPARE(w.windowTitle(), QString("Import"));
        QCOMPARE(w.page(), int(TImpWzd::FormatPage));
        QCOMPARE(w.banner()->text(), QString(" Select import format"));
        QVERIFY(w.BackButton()->isHidden());
        QCOMPARE(w.NextButton()->text(), QString("Next >"));
        QCOMPARE(w.BackButton()->text(), QString("< Back"));
        QCOMPARE(w.CloseButton()->text(), QString("Close"));
        QCOMPARE(w.formatButton(TImpWzd::Csv)->text(), QString("Import from CSV"));
        QCOMPARE(w.formatButton(TImpWzd::Workbook)->text(), QString("Import from Excel"));
        QCOMPARE(w.formatButton(TImpWzd::Files)->text(), QString("Import from Files"));
        QCOMPARE(w.format(), TImpWzd::Csv);
        // The page tabs are hidden: the pages are a stack.
        QVERIFY(w.pages()->inherits("QStackedWidget"));

        QCOMPARE(w.SQLFILE()->text(), QString("C:\\import.cvs"));
        QCOMPARE(w.FirstROW()->text(), QString("1"));
        QVERIFY(w.FirstLineNames()->isChecked());
        QCOMPARE(w.FirstLineNames()->text(), QString("That line holds the column names"));
        QVERIFY(w.button("CreateTable"));
        QCOMPARE(w.Separator()->text(), QString(","));
        QCOMPARE(w.Separator()->maxLength(), 1);
        for (QLineEdit *e : {w.EditTable(), w.EditCell(), w.EditNumber()})
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        QCOMPARE(w.LinkList()->topLevelItemCount(), 0);
        QCOMPARE(w.LinkList()->headerItem()->text(0), QString("Table field"));
        QCOMPARE(w.LinkList()->headerItem()->text(1), QString("Cell Name"));
        QCOMPARE(w.LinkList()->headerItem()->text(2), QString("Cell Number"));
        QCOMPARE(w.TableName()->text(), QString("Tablename"));
        QVERIFY(!w.ClearBeforeInsert()->isChecked());
        QCOMPARE(w.ClearBeforeInsert()->text(), QString("Clear table before insert"));
        QVERIFY(!w.InsertDirectly()->isChecked());
        QVERIFY(!w.SkipBadRows()->isChecked());
        // Skipping bad rows has meaning only for a direct import, so the box is disabled until
        // "Insert directly" is ticked. The tick is taken away again two lines further down, which
        // leaves the controls as they were for the page walk.
        QVERIFY(!w.SkipBadRows()->isEnabled());
        w.InsertDirectly()->setChecked(true);
        QVERIFY(w.SkipBadRows()->isEnabled());
        w.InsertDirectly()->setChecked(false);
        QCOMPARE(w.Dirs()->count(), 0);
        QCOMPARE(w.DirEdit()->text(), QString("C:\\*.*"));
        QCOMPARE(w.TableEdit()->text(), QString("MEDIA"));
        QCOMPARE(w.IDStart()->text(), QString("1"));
        // Each entry joins a check box, its edit field, the caption and the field's first text, so
        // one loop covers the five optional columns. The texts are compared exactly as the wizard
        // spells them.
        const QList<std::tuple<QCheckBox *, QLineEdit *, QString, QString>> options{
            {w.ChkID(), w.IDEdit(), "Field to insert ID :", "ID"},
            {w.ChkBlob(), w.BlobEdit(), "Field to insert blob data :", "DATA"},
            {w.ChkFileName(), w.FilenameEdit(), "Field to insert filename :", "FILE_NAME"},
            {w.ChkFilesize(), w.FileSizeEdit(), "Field to insert filesize :", "FILE_SIZE"},
            {w.ChkMisc(), w.MiscEditor(), "Misc Field :", "COPYRIGTH_ID"},
        };
        for (const auto &[box, edit, caption, text] : options) {
            QVERIFY2(box->isChecked(), qPrintable(caption));
            QCOMPARE(box->text(), caption);
            QCOMPARE(edit->text(), text);
        }
        QVERIFY(!w.ChkFullname()->isChecked());
        QCOMPARE(w.ChkFullname()->text(), QString("Full file name"));
        QCOMPARE(w.VALUE()->text(), QString("1"));
        const QStringList captions{"Generate header",
                                   "Add",
                                   "Edit",
                                   "Delete",
                                   "Clear",
                                   "Save",
                                   "Load",
                                   "Save As",
                                   "Load As",
                                   "Get Count"};
        // Runs parallel to the captions: names[i] must carry captions[i], so an entry added to one
        // list needs its partner at the same place in the other.
        const QStringList names{"Button12",
                                "Button5",
                                "Button7",
                                "Button6",
                                "Button10",
                                "Button8",
                                "Button9",
                                "Button13",
                                "Button14",
                                "Button16"};
        for (int i = 0; i < names.size(); ++i) {
            // Checked for null before the next line reads the caption, so a button that is not
            // found fails the test by name and does not crash it.
            QVERIFY2(w.button(names[i]), qPrintable(names[i]));
            QCOMPARE(w.button(names[i])->text(), captions[i]);
        }

        // Text files and workbooks: 0, 1, 2, 3, and back.
        const QStringList pages{
            " Select import format", " File to import", " Import fields", " Import to .."};
        // Starts at 1 because page 0 was checked above, and here the page number and the index
        // into the captions are the same.
        for (int p = 1; p < pages.size(); ++p) {
            w.NextClick();
            QCOMPARE(w.page(), p);
            QCOMPARE(w.banner()->text(), pages[p]);
            QVERIFY(w.BackButton()->isVisible());
        }
        // Page 3 is the current one at this point, so the way back begins at 4 - 2 = 2 and ends at
        // 0.
        for (int p = pages.size() - 2; p >= 0; --p) {
            w.BackClick();
            QCOMPARE(w.page(), p);
            QCOMPARE(w.banner()->text(), pages[p]);
        }
        QVERIFY(w.BackButton()->isHidden());
        // Back on the first page must leave the page where it is. The button is hidden there, but
        // the click method can still be called.
        w.BackClick();
        QCOMPARE(w.page(), int(TImpWzd::FormatPage));

        // Files: 0, 5, 6 and back the same way.
        w.setFormat(TImpWzd::Files);
        w.NextClick();
        QCOMPARE(w.page(), int(TImpWzd::DirsPage));
        QCOMPARE(w.banner()->text(), QString(" Select files"));
        QVERIFY(w.BackButton()->isVisible());
        w.NextClick();
        QCOMPARE(w.page(), int(TImpWzd::FilesPage));
        QCOMPARE(w.banner()->text(), QString(" Select tables and fields"));
        w.BackClick();
        QCOMPARE(w.page(), int(TImpWzd::DirsPage));
        w.BackClick();
        QCOMPARE(w.page(), int(TImpWzd::FormatPage));

        // A new showing starts on page 0; Escape closes.
        w.NextClick();
        w.hide();
        w.show();
        QCOMPARE(w.page(), int(TImpWzd::FormatPage));
        QVERIFY(w.BackButton()->isHidden());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    // Check boxes, choices and texts survive the wizard under "Save\ImpWzd"; the lists do not.
    void stateIsKept()
    {
        TestEnv env;
        {
            // The inner block destroys the first wizard before the settings are read, so the
            // values below can only come from the store and not from a dialog that is still alive.
            Wizard z(env);
            TImpWzd &w = z.w;
            w.setFormat(TImpWzd::Workbook);
            w.SQLFILE()->setText("/data/in.xlsx");
            w.FirstROW()->setText("3");
            w.Separator()->setText(";");
            w.TableName()->setText("goods");
            w.ClearBeforeInsert()->setChecked(true);
            w.InsertDirectly()->setChecked(true);
            w.SkipBadRows()->setChecked(true);
            w.DirEdit()->setText("/pics/*.jpg");
            // Adds the folder entry to the list, so the list has something to lose. The check that
            // it is empty in the second wizard would prove nothing otherwise; the link added below
            // serves the same end.
            w.Button2Click();
            w.TableEdit()->setText("PICS");
            w.IDStart()->setText("5");
            w.ChkBlob()->setChecked(false);
            w.ChkFullname()->setChecked(true);
            w.FilenameEdit()->setText("NAME");
            w.VALUE()->setText("9");
            z.addLink("a", "b", "0");
            // Closing through the button is the ordinary way out, and the state has to be kept
            // although nothing was imported.
            QTest::mouseClick(w.CloseButton(), Qt::LeftButton);
            QVERIFY(!w.isVisible());
        }
        // Where it is kept: one section per control.
        TINISave ini(*env.store, "x");
        // The name given to the constructor is only a placeholder; this call chooses the section
        // the wizard writes to.
        ini.Setfilename("Save\\ImpWzd");
        QCOMPARE(ini.Readstring("SQLFILE", "Text", "<none>"), QString("/data/in.xlsx"));
        // The format is stored as the index of the chosen button, 1 for the workbook set above.
        // The fallbacks here differ from the expected values, so an entry that was never written
        // cannot pass.
        QCOMPARE(ini.Readint("FormatGroup", "ItemIndex", -1), 1);
        QCOMPARE(ini.Readbool("ClearBeforeInsert", "Checked", false), true);

        Wizard again(env);
        TImpWzd &w = again.w;
        QCOMPARE(w.format(), TImpWzd::Workbook);
        QCOMPARE(w.SQLFILE()->text(), QString("/data/in.xlsx"));
        QCOMPARE(w.FirstROW()->text(), QString("3"));
        QCOMPARE(w.Separator()->text(), QString(";"));
        QCOMPARE(w.TableName()->text(), QString("goods"));
        QVERIFY(w.ClearBeforeInsert()->isChecked());
        QVERIFY(w.InsertDirectly()->isChecked());
        QVERIFY(w.SkipBadRows()->isChecked());
        // The enabled state follows from the restored "Insert directly". If only the ticks came
        // back, the box would be ticked and disabled.
        QVERIFY(w.SkipBadRows()->isEnabled());
        QCOMPARE(w.DirEdit()->text(), QString("/pics/*.jpg"));
        QCOMPARE(w.TableEdit()->text(), QString("PICS"));
        QCOMPARE(w.IDStart()->text(), QString("5"));
        QVERIFY(!w.ChkBlob()->isChecked());
        QVERIFY(w.ChkID()->isChecked());
        QVERIFY(w.ChkFullname()->isChecked());
        QCOMPARE(w.FilenameEdit()->text(), QString("NAME"));
        QCOMPARE(w.VALUE()->text(), QString("9"));
        QCOMPARE(w.Dirs()->count(), 0);
        QCOMPARE(w.LinkList()->topLevelItemCount(), 0);
    }

    // Add, Edit, Delete, Clear, Get Count and a click on a link.
    void linkEditing()
    {
        TestEnv env;
        Wizard z(env);
        TImpWzd &w = z.w;
        // Field and Cell Name are required.
        const QList<QPair<QString, QString>> incomplete{{"", "b"}, {"a", ""}, {"", ""}};
        for (const auto &[field, cell] : incomplete) {
            env.interaction.clearPrompts();
            z.addLink(field, cell, "1");
            QCOMPARE(w.LinkList()->topLevelItemCount(), 0);
            QCOMPARE(lastMessage(env).title, QString("Error"));
            QCOMPARE(lastMessage(env).text, QString("Can add link.Enter all fields!"));
        }
        env.interaction.clearPrompts();
        z.addLink("NAME", "name", "1");
        // The number may stay empty: this link is accepted without a message.
        z.addLink("ID", "id", "");
        z.addLink("X", "x", "2");
        QVERIFY(messages(env).isEmpty());
        const QList<Link> added{
            {"NAME", "name", "1", false}, {"ID", "id", "", false}, {"X", "x", "2", false}};
        QCOMPARE(w.links(), added);
        QCOMPARE(w.LinkList()->topLevelItem(0)->checkState(0), Qt::Unchecked);

        // Edit without a selection does nothing; with one it replaces the link, keeping its check.
        w.NextClick();
        w.NextClick();
        QCOMPARE(w.page(), int(TImpWzd::FieldsPage));
        w.LinkList()->clearSelection();
        // A tree widget keeps its current item apart from the selection. Both are cleared, so Edit
        // has no link to fall back on whichever of the two it asks.
        w.LinkList()->setCurrentItem(nullptr);
        w.EditTable()->setText("Z");
        w.EditCell()->setText("z");
        w.Button7Click();
        QCOMPARE(w.links().at(1).target, QString("ID"));
        QTreeWidgetItem *second = w.LinkList()->topLevelItem(1);
        // Ticked before it is edited, to show that replacing the three texts does not reset the
        // tick.
        second->setCheckState(0, Qt::Checked);
        const QRect rect = w.LinkList()->visualItemRect(second);
        // The middle of the item's row lies away from the check box at its left edge, so the click
        // selects the link without switching its tick.
        QTest::mouseClick(w.LinkList()->viewport(), Qt::LeftButton, {}, rect.center());
        // The click copied the link into the editor.
        QCOMPARE(w.EditTable()->text(), QString("ID"));
        QCOMPARE(w.EditCell()->text(), QString("id"));
        QCOMPARE(w.EditNumber()->text(), QString(""));
        w.EditNumber()->setText("0");
        w.Button7Click();
        // Only the number was changed, from empty to 0. Field and cell name came from the click,
        // and the tick set above is still there.
        QCOMPARE(w.links().at(1), (Link{"ID", "id", "0", true}));
        env.interaction.clearPrompts();
        // Edit asks for the same fields as Add. With the cell name gone it shows the same message
        // and leaves the link as it was.
        w.EditCell()->clear();
        w.Button7Click();
        QCOMPARE(lastMessage(env).text, QString("Can add link.Enter all fields!"));
        QCOMPARE(w.links().at(1).source, QString("id"));

        // Delete takes the selected links.
        w.LinkList()->clearSelection();
        // First and last are selected together, leaving the middle one. Deleting by index from the
        // front would go wrong here, since removing item 0 turns item 2 into item 1.
        w.LinkList()->topLevelItem(0)->setSelected(true);
        w.LinkList()->topLevelItem(2)->setSelected(true);
        w.Button6Click();
        QCOMPARE(w.links(), (QList<Link>{{"ID", "id", "0", true}}));

        // Clear asks nothing.
        env.interaction.clearPrompts();
        w.Button10Click();
        QCOMPARE(w.LinkList()->topLevelItemCount(), 0);
        QVERIFY(env.interaction.prompts().empty());
    }

    // Save and Load use "cells.dat" in the data directory; Save As and Load As a chosen file.
    // Names and numbers come back, the links unchecked.
    void linkFiles()
    {
        TestEnv env;
        Wizard z(env);
        TImpWzd &w = z.w;
        QCOMPARE(w.defaultLinkFile(), QDir(env.paths.dataDir).filePath("cells.dat"));
        // The names hold a blank, a comma and letters outside ASCII, and two links are ticked.
        // That covers what the file must carry unchanged and what it drops.
        const QList<Link> links{{"ID", "id", "0", true},
                                {"FULL NAME", "name, full", "1", false},
                                {"Grüße", "straße", "7", true}};
        w.setLinks(links);
        QList<Link> unchecked = links;
        for (Link &l : unchecked)
            l.checked = false;

        w.Button8Click();
        // One link per line, its three texts parted by tabs and each line ended by CR LF, in the
        // local 8-bit encoding. The tick has no column, which is why links come back unchecked.
        QCOMPARE(readAll(w.defaultLinkFile()),
                 QByteArray("ID\tid\t0\r\nFULL NAME\tname, full\t1\r\n")
                     + QString("Grüße\tstraße\t7\r\n").toLocal8Bit());
        w.Button10Click();
        w.Button9Click();
        QCOMPARE(w.links(), unchecked);
        // Load replaces the list.
        w.Button9Click();
        QCOMPARE(w.links(), unchecked);

        // Save As and Load As; Load As adds.
        const QString other = env.path("links.txt");
        // The queued path is the answer to the next file dialog, so it has to be there before the
        // button is clicked.
        env.interaction.queue(other);
        w.setLinks({{"A", "a", "3", true}});
        w.Button13Click();
        QCOMPARE(env.interaction.prompts().back().kind, QString("save"));
        QCOMPARE(readAll(other), QByteArray("A\ta\t3\r\n"));
        w.setLinks(links);
        env.interaction.queue(other);
        w.Button14Click();
        QCOMPARE(env.interaction.prompts().back().kind, QString("open"));
        QCOMPARE(env.interaction.prompts().back().text,
                 QString("Text files (*.txt);;All files (*.*)"));
        // The three links in the list keep their ticks, and the one from the file comes last and
        // unchecked, four in all. This is how Load As differs from Load, which starts from an
        // empty list.
        QCOMPARE(w.links(), (links + QList<Link>{{"A", "a", "3", false}}));
        // Cancelled dialogs change nothing.
        w.Button14Click();
        w.Button13Click();
        QCOMPARE(w.links().size(), 4);
        QCOMPARE(readAll(other), QByteArray("A\ta\t3\r\n"));

        // Without the default file, Load leaves the list as it is.
        QVERIFY(QFile::remove(w.defaultLinkFile()));
        w.Button9Click();
        QCOMPARE(w.links().size(), 4);
        QVERIFY(z.errors.isEmpty());
    }

    // Generate header from a text file: the names of line FirstROW, one link per column of the
    // first line, quoted names read whole.
    void headerFromTextFile_data()
    {
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QList<Link>>("expected");
        // A link here is target, source and column number. In text files the numbers start at 0,
        // and FirstROW 0 reads the same line as 1. The quoted "name, full" stays one column
        // although it holds the separator.
        QTest::newRow("line 0") << "0"
                                << ","
                                << QList<Link>{{"id", "id", "0"},
                                               {"name, full", "name, full", "1"},
                                               {"amount", "amount", "2"}};
        // The file's second line gives the names this time. The doubled quotes in the second
        // column are read as single ones, and 3;5 stays whole because the separator is a comma.
        QTest::newRow("line 2") << "2"
                                << ","
                                << QList<Link>{{"1", "1", "0"},
                                               {"a \"b\"", "a \"b\"", "1"},
                                               {"3;5", "3;5", "2"}};
        // The table's first line, split at ";": a value not starting with a quote is read as
        // it stands.
        QTest::newRow("semicolon")
            << "2"
            << ";"
            << QList<Link>{{"1,\"a \"\"b\"\"\",3", "1,\"a \"\"b\"\"\",3", "0"}, {"5", "5", "1"}};
    }
    void headerFromTextFile()
    {
        QFETCH(QString, firstRow);
        QFETCH(QString, separator);
        QFETCH(QList<Link>, expected);
        TestEnv env;
        const QString file = env.path("in.csv");
        // One file serves the three rows. Its second line mixes quotes, commas and a semicolon, so
        // that both separators find something to split.
        QVERIFY(writeFile(file, "id,\"name, full\",amount\r\n1,\"a \"\"b\"\"\",3;5\r\n2,c,4\r\n"));
        Wizard z(env);
        z.w.SQLFILE()->setText(file);
        z.w.FirstROW()->setText(firstRow);
        z.w.Separator()->setText(separator);
        // The button works without walking to the fields page, as the wizard still shows page 0.
        // The names expected here also need FirstLineNames ticked, which is its first value.
        z.w.Button12Click();
        QCOMPARE(z.w.links(), expected);
        QVERIFY(z.errors.isEmpty());
    }

    void headerFromWorkbook()
    {
        TestEnv env;
        const QString file = env.path("in.xlsx");
        // A Python script writes the workbook, so the wizard reads a file made by another program.
        // The macro declares made as the script's JSON answer, whose ok is checked before the file
        // is used.
        READ_WITH_PYTHON(made, workbookWriter, {file});
        QVERIFY(made.object().value("ok").toBool());
        Wizard z(env);
        z.w.setFormat(TImpWzd::Workbook);
        z.w.SQLFILE()->setText(file);
        z.w.Button12Click();
        // Workbook columns are numbered from 1, while text file columns start at 0. FirstROW keeps
        // its initial 1, the sheet's header row.
        QCOMPARE(z.w.links(),
                 (QList<Link>{{"id", "id", "1"},
                              {"name", "name", "2"},
                              {"amount", "amount", "3"},
                              {"day", "day", "4"}}));
        // Row 3: every cell that holds a value, an empty one between them skipped.
        z.w.Button10Click();
        z.w.FirstROW()->setText("3");
        z.w.Button12Click();
        QCOMPARE(z.w.links(),
                 (QList<Link>{
                     {"2", "2", "1"}, {"it's", "it's", "2"}, {"1999-12-31", "1999-12-31", "4"}}));
        QVERIFY(z.errors.isEmpty());
    }

    void headerOfAMissingFile()
    {
        TestEnv env;
        Wizard z(env);
        z.w.SQLFILE()->setText(env.path("none.csv"));
        z.w.Button12Click();
        // A missing file is told in a message box and adds no link; the list stays empty and the
        // wizard can go on.
        QCOMPARE(lastMessage(env).title, QString("Error"));
        QCOMPARE(lastMessage(env).text, QString("File not exists !"));
        QCOMPARE(z.w.links().size(), 0);
    }

    // The INSERT script of a text file opens in an editor; the box tells the lines.
    void scriptOfTextFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QList<Link>>("links");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QStringList>("expected");
        const QByteArray ab = "A,B\r\n1,x\r\n2,y\r\n";
        QTest::newRow("both links")
            << ab << ","
            << "0" << QList<Link>{{"A", "A", "0", true}, {"B", "B", "1", true}} << false
            << QStringList{"Insert into T(A,B) values (1,'x');",
                           "Insert into T(A,B) values (2,'y');"};
        // A link without a tick disappears from both the column list and the values. The remaining
        // column is still found by its own number 1, not by its place among the ticked links.
        QTest::newRow("second link only")
            << ab << ","
            << "0" << QList<Link>{{"A", "A", "0", false}, {"B", "B", "1", true}} << false
            << QStringList{"Insert into T(B) values ('x');", "Insert into T(B) values ('y');"};
        // With the semicolon as separator, 3,5 is one field and is written as the number 3.5. The
        // empty field before it becomes null, without quotes.
        QTest::newRow("empty is null, decimal comma")
            << QByteArray("A;B\r\n;3,5\r\n") << ";"
            << "0" << QList<Link>{{"A", "A", "0", true}, {"B", "B", "1", true}} << false
            << QStringList{"Insert into T(A,B) values (null,3.5);"};
        // The columns follow the order of the links, B before A, and not that of the file. The
        // line above the header is passed over, the quote in it's is doubled, and the delete comes
        // before the first insert.
        QTest::newRow("header on line 2, cleared first")
            << QByteArray("title,-\r\nA,B\r\n1,it's\r\n") << ","
            << "2" << QList<Link>{{"B", "B", "1", true}, {"A", "A", "0", true}} << true
            << QStringList{"delete from T;", "Insert into T(B,A) values ('it''s',1);"};
    }
    void scriptOfTextFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, separator);
        QFETCH(QString, firstRow);
        QFETCH(QList<Link>, links);
        QFETCH(bool, clear);
        QFETCH(QStringList, expected);
        TestEnv env;
        const QString file = env.path("in.csv");
        QVERIFY(writeFile(file, content));
        Wizard z(env);
        // Line number and separator are set before the file is chosen, because the guess whether
        // the first line holds names is made with them.
        z.w.FirstROW()->setText(firstRow);
        z.w.Separator()->setText(separator);
        z.w.setLinks(links);
        z.toTablePage(TImpWzd::Csv, file);
        QCOMPARE(z.w.page(), int(TImpWzd::TablePage));
        z.w.TableName()->setText("T");
        z.w.ClearBeforeInsert()->setChecked(clear);
        QVERIFY(z.nextAndWait());
        QCOMPARE(z.opened.size(), 1);
        QCOMPARE(scriptLines(z.opened.first()), expected);
        // Compared as a whole once more, since the split into lines above hides whether the script
        // ends with a line break.
        QCOMPARE(z.opened.first(), expected.join("\r\n") + "\r\n");
        QCOMPARE(lastMessage(env).title, QString("Complete."));
        // The number counts statements, not rows: in the cleared case one delete and one insert
        // give 2.
        QCOMPARE(lastMessage(env).text, QString("Generate sql script :%1").arg(expected.size()));
        QVERIFY(!z.w.isVisible());
        QCOMPARE(z.w.result(), int(QDialog::Accepted));
        QVERIFY(z.errors.isEmpty());
    }

    // The script writes dates as the database of the wizard's connection reads them; the
    // script is written without connecting.
    void scriptDatesForTheConnection_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("values");
        // Databases that take typed literals get DATE and TIMESTAMP in front, the others plain
        // quoted text. In both forms 10:20 is completed to 10:20:00, and the x in the third column
        // stays ordinary text.
        const QString iso = "('2024-02-29','2024-01-01 10:20:00','x')";
        const QString typed = "(DATE '2024-02-29',TIMESTAMP '2024-01-01 10:20:00','x')";
        QTest::newRow("no profile") << QString() << iso;
        QTest::newRow("SQLite") << "Provider=SQLite;Data Source=/nowhere/x.db;" << iso;
        // These connections only have to name a provider. Nothing needs to answer at the other
        // end, and the test still expects a script and no error.
        QTest::newRow("PostgreSQL")
            << "Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x;" << typed;
        QTest::newRow("MariaDB") << "Provider=MariaDB;Data Source=127.0.0.1;Port=1;" << typed;
        QTest::newRow("Oracle") << "Provider=OraOLEDB.Oracle;Data Source=orcl;" << typed;
        QTest::newRow("ODBC") << "Provider=MSDASQL;Data Source=some_dsn;" << iso;
    }
    void scriptDatesForTheConnection()
    {
        QFETCH(QString, connection);
        QFETCH(QString, values);
        TestEnv env;
        const QString file = env.path("in.csv");
        QVERIFY(writeFile(file, "D,S,T\r\n2024-02-29,2024-01-01 10:20,x\r\n"));
        Wizard z(env, connection);
        z.w.Separator()->setText(",");
        z.w.setLinks({{"D", "D", "0", true}, {"S", "S", "1", true}, {"T", "T", "2", true}});
        z.toTablePage(TImpWzd::Csv, file);
        z.w.TableName()->setText("T");
        // Ticked here so that the result does not hang on the guess, which was made when the file
        // was chosen and which looks for a number in the second line.
        z.w.FirstLineNames()->setChecked(true);
        QVERIFY(z.nextAndWait());
        QCOMPARE(scriptLines(z.opened.value(0)),
                 QStringList{"Insert into T(D,S,T) values " + values + ";"});
        QVERIFY(z.errors.isEmpty());
    }

    // Whether the table's first line names the columns is asked plainly, the answer guessed
    // from the file when it is chosen.
    void firstLineQuestion_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("names");
        // The rows spell out the guess. The first line counts as names when its fields are filled,
        // differ from each other and are neither numbers nor dates, and when a number follows
        // below. One number is enough, as the 2.5 beside x in the next row shows. A file of one
        // line has nothing below and counts as data.
        QTest::newRow("names, then numbers") << QByteArray("id,name\r\n1,a\r\n") << true;
        QTest::newRow("quoted names") << QByteArray("\"a b\",c\r\nx,2.5\r\n") << true;
        QTest::newRow("no number after") << QByteArray("a,b\r\nx,y\r\n") << false;
        QTest::newRow("a name twice") << QByteArray("a,a\r\n1,2\r\n") << false;
        QTest::newRow("a number first") << QByteArray("1,x\r\n2,y\r\n") << false;
        QTest::newRow("an empty name") << QByteArray("a,\r\n1,2\r\n") << false;
        QTest::newRow("a date first") << QByteArray("2024-01-02,x\r\n3,y\r\n") << false;
        QTest::newRow("one line") << QByteArray("a,b\r\n") << false;
    }
    void firstLineQuestion()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, names);
        TestEnv env;
        const QString file = env.path("in.csv");
        QVERIFY(writeFile(file, content));
        Wizard z(env);
        // Starts from the opposite of the expected answer, so the guess has to change the box and
        // a wizard that left it alone would fail.
        z.w.FirstLineNames()->setChecked(!names);
        z.w.NextClick();
        z.w.SQLFILE()->setText(file);
        z.w.NextClick();
        QCOMPARE(z.w.page(), int(TImpWzd::FieldsPage));
        QCOMPARE(z.w.FirstLineNames()->isChecked(), names);
        // Without names, "Generate header" numbers the columns and the first line is data.
        z.w.FirstLineNames()->setChecked(false);
        z.w.Button12Click();
        // Names count from 1 while the column number counts from 0, so Column2 carries number 1.
        // The name is used as target and as source. Reading with value gives an empty link when
        // the list is too short, and the test fails without a crash.
        QCOMPARE(z.w.links().value(0).target, QString("Column1"));
        QCOMPARE(z.w.links().value(1), (Link{"Column2", "Column2", "1", false}));
    }

    // Five records, one of them spanning two lines, under a header: counted, made into a
    // table whose types come from the data, and every one of them imported.
    void fiveRecordsMakeTheirTable()
    {
        TestEnv env;
        Target t;
        t.open(sqliteString(env.path("data.db")), false);
        const QString file = env.path("goods.csv");
        // Seven lines of text hold a header and five records, because the second name contains a
        // line break inside its quotes. The columns are picked for the type guess: 1.5 and 2 make
        // price a real, while A7 makes code a text column, although 1e3 and 5 would pass as
        // numbers.
        QVERIFY(writeFile(file,
                          "id,name,price,day,code\r\n"
                          "1,apple,1.5,2024-01-02,1e3\r\n"
                          "2,\"pear\nwilliams\",2,2024-01-03,A7\r\n"
                          "3,plum,0.25,2024-02-01,007\r\n"
                          "4,fig,3,2024-03-04,x\r\n"
                          "5,kiwi,10,2024-04-05,5\r\n"));
        Wizard z(env, t.connectionString);
        z.w.NextClick();
        z.w.SQLFILE()->setText(file);
        z.w.NextClick();
        QVERIFY(z.w.FirstLineNames()->isChecked());
        z.w.Button16Click();
        // Five, not seven: the line break inside the quotes does not start a record, and the
        // header is left out because FirstLineNames is ticked.
        QCOMPARE(lastMessage(env).text, QString("Count 5"));
        z.w.Button12Click();
        QCOMPARE(z.w.links().size(), 5);
        // Generated links arrive unticked, and an import with nothing ticked is refused, so each
        // one is ticked the way a user would.
        for (int i = 0; i < z.w.LinkList()->topLevelItemCount(); ++i)
            z.w.LinkList()->topLevelItem(i)->setCheckState(0, Qt::Checked);
        z.w.NextClick();
        QCOMPARE(z.w.page(), int(TImpWzd::TablePage));
        z.w.TableName()->setText("goods");
        QString shown;
        // The function is run in place of the user when the wizard opens its dialog. It has to be
        // queued before the click, as the click returns only after the dialog is done.
        env.interaction.queueDialog([&shown](QDialog &d) {
            auto *text = d.findChild<QPlainTextEdit *>("CreateTableSql");
            shown = text->toPlainText();
            // The user may change what was guessed.
            text->setPlainText(shown.replace("code text", "code varchar(20)"));
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(z.w.button("CreateTable"), Qt::LeftButton);
        QCOMPARE(shown,
                 QString("create table goods (\n  id integer,\n  name text,\n  price real,\n"
                         "  day date,\n  code varchar(20)\n)"));
        QVERIFY2(z.errors.isEmpty(), qPrintable(z.errors.value(0).first));
        // Accepting the dialog creates the table at once, before any import, and it is still
        // empty.
        QCOMPARE(rowsOf(*t.db, "select count(*) from goods"), QStringList{"0"});
        z.w.InsertDirectly()->setChecked(true);
        QVERIFY(z.nextAndWait());
        // typeof(code) tells what SQLite really stored. Had 1e3 or 007 been bound as numbers, they
        // would read back as another text, such as 7 for 007.
        QCOMPARE(rowsOf(*t.db,
                        "select id, name, price, day, code, typeof(code) from goods "
                        "order by id"),
                 (QStringList{"1|apple|1.5|2024-01-02|1e3|text",
                              "2|pear\nwilliams|2|2024-01-03|A7|text",
                              "3|plum|0.25|2024-02-01|007|text",
                              "4|fig|3|2024-03-04|x|text",
                              "5|kiwi|10|2024-04-05|5|text"}));
    }

    // The script writes each value as its column takes it: a text column gets the text.
    void scriptFollowsTheColumnTypes()
    {
        TestEnv env;
        Target t;
        t.open(sqliteString(env.path("data.db")), false);
        // Three columns for three cases: one declared as text, one as integer, and one without a
        // type, where only the value itself can decide.
        t.run("create table T (code text, n integer, loose)");
        const QString file = env.path("in.csv");
        QVERIFY(writeFile(file, "code,n,loose\r\n1e3,1e3,1e3\r\n2024-01-02,5,\r\n"));
        Wizard z(env, t.connectionString);
        z.w.setLinks(
            {{"code", "code", "0", true}, {"n", "n", "1", true}, {"loose", "loose", "2", true}});
        z.toTablePage(TImpWzd::Csv, file);
        z.w.TableName()->setText("T");
        QVERIFY(z.nextAndWait());
        // The same input 1e3 is quoted for the text column and bare for the other two. The date in
        // the text column stays a plain string without a DATE in front, and the empty field of the
        // untyped column becomes null.
        QCOMPARE(scriptLines(z.opened.value(0)),
                 (QStringList{"Insert into T(code,n,loose) values ('1e3',1e3,1e3);",
                              "Insert into T(code,n,loose) values ('2024-01-02',5,null);"}));
    }

    // Nothing ticked: a message, and the wizard waits on the fields page; nothing is written.
    void nothingTicked_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("script") << false;
        QTest::newRow("direct") << true;
    }
    void nothingTicked()
    {
        QFETCH(bool, direct);
        TestEnv env;
        Target t;
        t.open(sqliteString(env.path("data.db")), false);
        // Table, file and links are all in order, so the missing ticks are the only thing that can
        // stop the run.
        t.run("create table T (A integer, B text)");
        const QString file = env.path("in.csv");
        QVERIFY(writeFile(file, "A,B\r\n1,x\r\n"));
        Wizard z(env, t.connectionString);
        z.w.setLinks({{"A", "A", "0", false}, {"B", "B", "1", false}});
        z.toTablePage(TImpWzd::Csv, file);
        z.w.TableName()->setText("T");
        z.w.InsertDirectly()->setChecked(direct);
        QVERIFY(!z.nextAndWait());
        QCOMPARE(lastMessage(env).icon, Interaction::Icon::Error);
        QVERIFY2(lastMessage(env).text.contains("No field is ticked"),
                 qPrintable(lastMessage(env).text));
        QVERIFY(z.w.isVisible());
        // The wizard goes back from page 3 to page 2, where the ticks are set. The links are still
        // in the list, so the user can tick them and go on.
        QCOMPARE(z.w.page(), int(TImpWzd::FieldsPage));
        QVERIFY(z.opened.isEmpty());
        QCOMPARE(rowsOf(*t.db, "select count(*) from T"), QStringList{"0"});
        QCOMPARE(z.w.links().size(), 2);
    }

    // What stops a script before it is made: a box, and the wizard closes.
    void scriptRefused_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("withLinks");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("message");
        // Text files have a message for each cause, while a workbook gives the same one for
        // missing links and a missing file.
        QTest::newRow("text, no links")
            << int(TImpWzd::Csv) << false << true << "Fields information empty !";
        QTest::newRow("text, no file") << int(TImpWzd::Csv) << true << false << "File not exists !";
        QTest::newRow("workbook, no links")
            << int(TImpWzd::Workbook) << false << true << "Fields is empty or file not exist !";
        QTest::newRow("workbook, no file")
            << int(TImpWzd::Workbook) << true << false << "Fields is empty or file not exist !";
    }
    void scriptRefused()
    {
        QFETCH(int, format);
        QFETCH(bool, withLinks);
        QFETCH(bool, withFile);
        QFETCH(QString, message);
        TestEnv env;
        const QString file = env.path("in.csv");
        // The workbook rows get this text file too. The run has to be refused for its missing
        // links before the content is read as a workbook.
        if (withFile)
            QVERIFY(writeFile(file, "A\r\n1\r\n"));
        Wizard z(env);
        if (withLinks)
            z.w.setLinks({{"A", "A", "0", true}});
        z.toTablePage(TImpWzd::Format(format), file);
        QVERIFY(!z.nextAndWait());
        QCOMPARE(lastMessage(env).title, QString("Error"));
        QCOMPARE(lastMessage(env).text, message);
        QVERIFY(z.opened.isEmpty());
        // Unlike the case with nothing ticked, which keeps the wizard open on the fields page,
        // these refusals close it.
        QVERIFY(!z.w.isVisible());
    }

    // A line that cannot be read as a row is left out and named; the rest is in the script.
    void scriptLeavesOutBadLines()
    {
        TestEnv env;
        const QString file = env.path("in.csv");
        QVERIFY(writeFile(file, "A,B\r\n1,x\r\n2\r\n3,z\r\n"));
        Wizard z(env);
        z.w.FirstROW()->setText("0");
        z.w.setLinks({{"A", "A", "0", true}, {"B", "B", "1", true}});
        z.toTablePage(TImpWzd::Csv, file);
        z.w.TableName()->setText("T");
        QVERIFY(z.nextAndWait());
        QCOMPARE(scriptLines(z.opened.value(0)),
                 (QStringList{"Insert into T(A,B) values (1,'x');",
                              "Insert into T(A,B) values (3,'z');"}));
        const auto shown = messages(env);
        // The total comes first and counts the statements written; a box of its own then names the
        // line that was left out.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QString("Generate sql script :2"));
        QVERIFY2(shown[1].text.contains("line 3"), qPrintable(shown[1].text));
    }

    // A script too large for the editor is not opened: the wizard says so and stays on page 3,
    // where "Insert directly" is.
    void scriptTooLargeForTheEditor()
    {
        TestEnv env;
        const QString file = env.path("big.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A row is 124 bytes: two for the number and comma, 120 letters and the line break. A
            // thousand of them are joined once and written 200 times, which is quicker than 200000
            // single writes.
            const QByteArray row = "1," + QByteArray(120, 'x') + "\r\n";
            QByteArray chunk;
            for (int i = 0; i < 1000; ++i)
                chunk += row;
            f.write("A,B\r\n");
            // 200000 rows: some 26 MB of script.
            for (int i = 0; i < 200; ++i)
                f.write(chunk);
        }
        Wizard z(env);
        z.w.setLinks({{"A", "A", "0", true}, {"B", "B", "1", true}});
        z.w.FirstROW()->setText("0");
        z.toTablePage(TImpWzd::Csv, file);
        z.w.TableName()->setText("T");
        QVERIFY(!z.nextAndWait());
        QVERIFY(z.opened.isEmpty());
        QCOMPARE(lastMessage(env).icon, Interaction::Icon::Warning);
        QVERIFY2(lastMessage(env).text.contains("larger than 20 MB"),
                 qPrintable(lastMessage(env).text));
        QVERIFY(lastMessage(env).text.contains("\"Insert directly\""));
        QVERIFY(z.w.isVisible());
        QCOMPARE(z.w.page(), int(TImpWzd::TablePage));
        // Next must be usable again after the refusal, so that the user can tick "Insert directly"
        // and start over from the same page.
        QVERIFY(z.w.NextButton()->isEnabled());
    }

    // A workbook's script: names found in the sheet or the column number, from the row after
    // the header row FirstROW.
    void scriptOfWorkbook()
    {
        TestEnv env;
        const QString file = env.path("in.xlsx");
        READ_WITH_PYTHON(made, workbookWriter, {file});
        QVERIFY(made.object().value("ok").toBool());
        Wizard z(env);
        z.w.FirstROW()->setText("1");
        // The cell name comes first and the number is the fallback. id is found by name although
        // its number 9 would point elsewhere, and amount needs no number. "no such" is not in the
        // sheet, so column 2 is taken and label repeats the name. day has no tick and is left out.
        z.w.setLinks({{"id", "id", "9", true},
                      {"name", "name", "1", true},
                      {"amount", "amount", "", true},
                      {"label", "no such", "2", true},
                      {"day", "day", "4", false}});
        z.toTablePage(TImpWzd::Workbook, file);
        z.w.TableName()->setText("T");
        QVERIFY(z.nextAndWait());
        // The first line is empty here because nothing is cleared; with clearing, the DELETE
        // stands in its place. That is why both runs report 5 for four rows.
        const QStringList expected{
            "",
            "INSERT INTO T (id,name,amount,label) VALUES (1,'pen',2.5,'pen');",
            "INSERT INTO T (id,name,amount,label) VALUES (2,'it''s',null,'it''s');",
            "INSERT INTO T (id,name,amount,label) VALUES (3,'Grüße',-7,'Grüße');",
            // An empty first cell is a NULL, not the end of the rows.
            "INSERT INTO T (id,name,amount,label) VALUES (null,'no id',1,'no id');"};
        QCOMPARE(scriptLines(z.opened.value(0)), expected);
        QCOMPARE(lastMessage(env).title, QString("Complete."));
        QCOMPARE(lastMessage(env).text, QString("Sql script is generated. Count :5"));

        // Cleared first.
        env.interaction.clearPrompts();
        Wizard again(env);
        again.w.setLinks({{"id", "id", "1", true}});
        again.toTablePage(TImpWzd::Workbook, file);
        again.w.TableName()->setText("T");
        again.w.ClearBeforeInsert()->setChecked(true);
        QVERIFY(again.nextAndWait());
        QCOMPARE(scriptLines(again.opened.value(0)).first(), QString("DELETE FROM T ;"));
        QCOMPARE(lastMessage(env).text, QString("Sql script is generated. Count :5"));
    }

    // Insert directly: the rows go into the table in one transaction; a refused row is skipped
    // and reported, or rolls everything back.
    void directImport_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<bool>("skip");
        QTest::newRow("SQLite, skip") << false << true;
        QTest::newRow("SQLite, roll back") << false << false;
        QTest::newRow("PostgreSQL, skip") << true << true;
        QTest::newRow("PostgreSQL, roll back") << true << false;
    }
    void directImport()
    {
        QFETCH(bool, postgres);
        QFETCH(bool, skip);
        TestEnv env;
        Target t;
        if (postgres) {
            // Declares pg, the login of the test server, inside this block. The server keeps its
            // tables from one run to the next, unlike the new SQLite file, so a table left behind
            // is dropped first.
            DBE_REQUIRE_SERVER(pg, Postgres);
            t.open(pgConnectionString(*pg), true);
            t.run("drop table if exists imp_t");
        } else {
            t.open(sqliteString(env.path("data.db")), false);
        }
        t.run("create table imp_t (id integer primary key, name varchar(10) not null, "
              "amount numeric(6,2))");
        // This row tells the outcomes apart. After a run that went through it must be gone, as
        // clearing is ticked, and after a rollback it must be back.
        t.run("insert into imp_t values (99, 'old', 0)");
        const QString file = env.path("in.csv");
        QVERIFY(writeFile(file, "id;name;amount\r\n1;a;3,5\r\n2;;1\r\n3;\"c; d\";-2\r\n"));

        Wizard z(env, t.connectionString);
        z.w.FirstROW()->setText("0");
        z.w.Separator()->setText(";");
        z.w.setLinks({{"id", "id", "0", true},
                      {"name", "name", "1", true},
                      {"amount", "amount", "2", true}});
        z.toTablePage(TImpWzd::Csv, file);
        z.w.TableName()->setText("imp_t");
        z.w.ClearBeforeInsert()->setChecked(true);
        z.w.InsertDirectly()->setChecked(true);
        z.w.SkipBadRows()->setChecked(skip);
        const bool ok = z.nextAndWait();
        QVERIFY(z.opened.isEmpty());
        // A refused row is reported in the message box in both modes; the error handler is not
        // called for it.
        QVERIFY(z.errors.isEmpty());
        QVERIFY(!z.w.isVisible());
        const QStringList rows = rowsOf(*t.db, "select id, name, amount from imp_t order by id");
        const auto shown = lastMessage(env);
        QVERIFY2(shown.text.contains("line 3"), qPrintable(shown.text));
        if (skip) {
            QVERIFY(ok);
            QCOMPARE(shown.title, QString("Complete."));
            QVERIFY2(shown.text.startsWith("2 rows inserted, 1 rows refused."),
                     qPrintable(shown.text));
            QCOMPARE(rows.size(), 2);
            // Compared by beginnings, because the databases print numeric(6,2) differently: 3.5
            // may come back as 3.50.
            QVERIFY2(rows[0].startsWith("1|a|3.5"), qPrintable(rows[0]));
            QVERIFY2(rows[1].startsWith("3|c; d|-2"), qPrintable(rows[1]));
        } else {
            QVERIFY(!ok);
            QCOMPARE(shown.icon, Interaction::Icon::Error);
            QVERIFY2(shown.text.contains("rolled back"), qPrintable(shown.text));
            // The clearing went back too.
            QCOMPARE(rows.size(), 1);
            QVERIFY2(rows[0].startsWith("99|old|0"), qPrintable(rows[0]));
        }
        // Removed so that the next data row and later runs find the server without it. The SQLite
        // file needs no such step.
        if (postgres)
            t.run("drop table imp_t");
    }

    // A database error (no such table) reaches the error handler; nothing is inserted.
    void directImportError()
    {
        TestEnv env;
        const QString db = env.path("data.db");
        Target t;
        t.open(sqliteString(db), false);
        const QString file = env.path("in.csv");
        QVERIFY(writeFile(file, "id\r\n1\r\n"));
        Wizard z(env, t.connectionString);
        z.w.setLinks({{"id", "id", "0", true}});
        z.w.FirstROW()->setText("0");
        z.toTablePage(TImpWzd::Csv, file);
        z.w.TableName()->setText("nowhere");
        z.w.InsertDirectly()->setChecked(true);
        QVERIFY(!z.nextAndWait());
        QCOMPARE(z.errors.size(), 1);
        // The database's own message is passed on, so the table name appears in it. The class name
        // tells the handler that the error came from the database and not from the file.
        QVERIFY2(z.errors.first().first.contains("nowhere"), qPrintable(z.errors.first().first));
        QCOMPARE(z.errors.first().second, QString("EDatabaseError"));
        QVERIFY(!z.w.isVisible());
    }

    // Stop while another connection locks the database: nothing of this run is inserted, the
    // wizard stays on page 3; once the lock is gone another try goes through.
    void stopOnSqlite()
    {
        TestEnv env;
        Target t;
        t.open(sqliteString(env.path("data.db")), false);
        t.run("create table imp_t (id integer)");
        const QString file = env.path("in.csv");
        QVERIFY(writeFile(file, "id\r\n1\r\n2\r\n"));
        Wizard z(env, t.connectionString);
        z.w.setLinks({{"id", "id", "0", true}});
        z.w.FirstROW()->setText("0");
        z.toTablePage(TImpWzd::Csv, file);
        z.w.TableName()->setText("imp_t");
        z.w.InsertDirectly()->setChecked(true);
        // A first run opens the wizard's connection.
        QVERIFY(z.nextAndWait());
        QCOMPARE(rowsOf(*t.db, "select count(*) from imp_t"), QStringList{"2"});

        DbConnection blocker(t.connectionString);
        blocker.open();
        QSqlQuery hold(blocker.database());
        // An exclusive transaction keeps other connections from reading or writing the file, so
        // the import has to wait and Stop is clicked while the work is still running.
        QVERIFY(hold.exec("begin exclusive"));
        // The first run closed the wizard. Showing it returns to page 0, which is where
        // toTablePage has to start; the links and the table name are still in place.
        z.w.show();
        z.toTablePage(TImpWzd::Csv, file);
        // Not nextAndWait, because the test has to act between the click and the end of the work.
        QSignalSpy done(&z.w, &TImpWzd::workDone);
        z.w.NextClick();
        // NextClick returns while the import is still waiting for the lock. Meanwhile Stop is
        // visible and Next is disabled, so a second run cannot be started.
        QVERIFY(z.w.busy());
        QVERIFY(z.w.StopButton()->isVisible());
        QVERIFY(!z.w.NextButton()->isEnabled());
        QTest::mouseClick(z.w.StopButton(), Qt::LeftButton);
        QVERIFY(done.wait(60000));
        QVERIFY(!done.first().first().toBool());
        QVERIFY(z.w.isVisible());
        QCOMPARE(z.w.page(), int(TImpWzd::TablePage));
        QCOMPARE(z.w.progressText()->text(), QString("Stopped: nothing was inserted."));
        QVERIFY(z.errors.isEmpty());
        QVERIFY(hold.exec("rollback"));
        // Asked only after the rollback, since the test's own connection is shut out by the lock
        // as well. The two rows are those of the first run.
        QCOMPARE(rowsOf(*t.db, "select count(*) from imp_t"), QStringList{"2"});
        // The wizard still stands on page 3 with its settings, so one click repeats the import:
        // two rows before and two more make four.
        QVERIFY(z.nextAndWait());
        QCOMPARE(rowsOf(*t.db, "select count(*) from imp_t"), QStringList{"4"});
    }

    // Stop while the server holds a row back: the rows inserted so far go back too.
    void stopWhileWaitingOnPostgres()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        TestEnv env;
        Target t;
        t.open(pgConnectionString(*pg), true);
        t.run("drop table if exists imp_stop");
        t.run("create table imp_stop (id integer primary key)");
        // Another session inserts id 3 and keeps its transaction open: our row 3 waits.
        DbConnection blocker(t.connectionString);
        blocker.open();
        // This copy refers to the same connection as blocker, so the transaction begun here
        // contains the insert below and lasts until the rollback near the end.
        QSqlDatabase b = blocker.database();
        QVERIFY(b.transaction());
        QSqlQuery hold(b);
        // The primary key makes PostgreSQL hold back a second id 3 until it is known whether this
        // one is committed. Ids 1 and 2 go in first, which gives the stop something to undo.
        QVERIFY(hold.exec("insert into imp_stop values (3)"));

        const QString file = env.path("in.csv");
        QVERIFY(writeFile(file, "id\r\n1\r\n2\r\n3\r\n4\r\n"));
        Wizard z(env, t.connectionString);
        z.w.setLinks({{"id", "id", "0", true}});
        z.w.FirstROW()->setText("0");
        z.toTablePage(TImpWzd::Csv, file);
        z.w.TableName()->setText("imp_stop");
        z.w.InsertDirectly()->setChecked(true);
        QSignalSpy done(&z.w, &TImpWzd::workDone);
        z.w.NextClick();
        // Asks the server, over the test's own connection, whether a session is waiting for a lock
        // in the import's statement. The statement may show as EXECUTE when it was prepared or as
        // the INSERT itself, so either form counts.
        const auto waiting = [&] {
            return rowsOf(*t.db,
                          "select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                          "and query like 'EXECUTE%'")
                       == QStringList{"1"}
                   || rowsOf(*t.db,
                             "select count(*) from pg_stat_activity where wait_event_type = "
                             "'Lock' and query like 'INSERT INTO imp_stop%'")
                          == QStringList{"1"};
        };
        // Polls until the import really hangs at row 3 and keeps the event loop running. Clicking
        // Stop without this could catch the import before its first row, and the rollback would
        // not be tested.
        QTRY_VERIFY_WITH_TIMEOUT(waiting(), 60000);
        QTest::mouseClick(z.w.StopButton(), Qt::LeftButton);
        QVERIFY(done.wait(60000));
        QVERIFY(!done.first().first().toBool());
        QVERIFY(z.w.isVisible());
        QCOMPARE(z.w.progressText()->text(), QString("Stopped: nothing was inserted."));
        QVERIFY(z.errors.isEmpty());
        // Has to come before the count and the drop: dropping the table would otherwise wait for
        // the open transaction. Zero rows then mean that ids 1 and 2 did not survive the stop.
        QVERIFY(b.rollback());
        QCOMPARE(rowsOf(*t.db, "select count(*) from imp_stop"), QStringList{"0"});
        t.run("drop table imp_stop");
    }

    // Taking entries apart: both separators, "*.*", a folder alone.
    void folderEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("mask");
        QTest::newRow("drive and all") << "C:\\*.*"
                                       << "C:"
                                       << "*.*";
        QTest::newRow("slashes") << "/no/such/pics/*.jpg"
                                 << "/no/such/pics"
                                 << "*.jpg";
        // Only the last separator, of either kind, parts folder and mask. Backslashes within the
        // folder become slashes, and the question mark stays in the mask.
        QTest::newRow("mixed") << "/no/such\\pics\\a?.txt"
                               << "/no/such/pics"
                               << "a?.txt";
        // The folder keeps its single slash; cut down to nothing it would be taken for the current
        // folder, which is written as a dot.
        QTest::newRow("root") << "\\*.*"
                              << "/"
                              << "*.*";
        QTest::newRow("no folder") << "*.txt"
                                   << "."
                                   << "*.txt";
        // An entry ending in a separator has no mask and gets "*", and the closing slash is taken
        // off the folder.
        QTest::newRow("no mask") << "/no/such/"
                                 << "/no/such"
                                 << "*";
    }
    void folderEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, folder);
        QFETCH(QString, mask);
        const Import::DirEntry e = Import::splitEntry(entry);
        QCOMPARE(e.folder, folder);
        QCOMPARE(e.mask, mask);
    }

    // The files of an entry: hidden ones too, no folders, no pipes, masks without case.
    void filesOfAnEntry_data()
    {
        QTest::addColumn<QString>("entry"); // "%1" is the folder
        QTest::addColumn<QStringList>("names");
        // noext belongs to the "*.*" rows as well, because that mask means every file and does not
        // ask for a dot in the name. c.txt is in no list: subfolders are not searched.
        const QStringList all{".hidden", "B.TXT", "a.txt", "noext"};
        QTest::newRow("*.* with backslash") << "%1\\*.*" << all;
        QTest::newRow("* with slash") << "%1/*" << all;
        QTest::newRow("folder alone") << "%1" << all;
        QTest::newRow("txt") << "%1/*.txt" << QStringList{"B.TXT", "a.txt"};
        QTest::newRow("no match") << "%1/*.jpg" << QStringList{};
        QTest::newRow("missing folder") << "%1/none/*.*" << QStringList{};
    }
    void filesOfAnEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        for (const char *name : {"a.txt", "B.TXT", "noext", ".hidden", "sub/c.txt"}) {
            // Creates the parent folder where there is one, here sub; for the other names it is
            // the temporary folder itself.
            QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
            QVERIFY(writeFile(dir.filePath(name), name));
        }
        // A named pipe matches the masks for all files but must not be listed: opening one for
        // reading waits until something writes to it, and the import would hang there.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
        const QStringList files = Import::listFiles(entry.arg(dir.path()));
        QStringList got;
        for (const QString &f : files) {
            QVERIFY(QFileInfo(f).isAbsolute());
            got << QFileInfo(f).fileName();
        }
        // Both lists are sorted, so the test fixes which files are found and leaves their order
        // open.
        std::sort(got.begin(), got.end());
        QStringList want = names;
        std::sort(want.begin(), want.end());
        QCOMPARE(got, want);
    }

    void filesStatement_data()
    {
        QTest::addColumn<Import::FilesOptions>("options");
        QTest::addColumn<QString>("statement");
        Import::FilesOptions all;
        // The placeholders have fixed names of their own: the column FILE_NAME is bound as
        // :FILENAME and COPYRIGTH_ID as :MISC. Plain names are left without quotes.
        QTest::newRow("every option")
            << all
            << "INSERT INTO MEDIA (ID,DATA,FILE_NAME,FILE_SIZE,COPYRIGTH_ID) VALUES "
               "(:ID,:DATA,:FILENAME,:FILESIZE,:MISC)";
        Import::FilesOptions some;
        some.withId = false;
        some.withFileSize = false;
        some.withMisc = false;
        some.table = "my files";
        // A name that is not a plain identifier is quoted as a whole, so the semicolon stays part
        // of the column name and does not end the statement. Its placeholder is :FILENAME as
        // before, whatever the column is called.
        some.fileNameField = "name; drop table x";
        QTest::newRow("some, names quoted")
            << some
            << "INSERT INTO \"my files\" (DATA,\"name; drop table x\") VALUES (:DATA,:FILENAME)";
    }
    void filesStatement()
    {
        QFETCH(Import::FilesOptions, options);
        QFETCH(QString, statement);
        QCOMPARE(Import::filesStatement(options, nullptr), statement);
    }
    void filesStatementNeedsAColumn()
    {
        // With every column switched off there is nothing to insert, and this is answered by an
        // AppError and not by a statement with empty brackets.
        Import::FilesOptions none;
        none.withId = none.withBlob = none.withFileName = none.withFileSize = none.withMisc = false;
        QVERIFY_THROWS_EXCEPTION(AppError, Import::filesStatement(none, nullptr));
    }

    // Page 5: Add, Delete, Clear with its question, ".." choosing a folder.
    void folderList()
    {
        TestEnv env;
        Wizard z(env);
        TImpWzd &w = z.w;
        w.Button2Click();
        QCOMPARE(w.Dirs()->count(), 1);
        QCOMPARE(w.Dirs()->item(0)->text(), QString("C:\\*.*"));
        w.DirEdit()->setText("/a/*.txt");
        w.Button2Click();
        // An entry of blanks is not added, so the count stays at two.
        w.DirEdit()->setText("  ");
        w.Button2Click();
        QCOMPARE(w.Dirs()->count(), 2);
        w.Dirs()->setCurrentRow(0);
        w.Button3Click();
        QCOMPARE(w.Dirs()->count(), 1);
        QCOMPARE(w.Dirs()->item(0)->text(), QString("/a/*.txt"));

        env.interaction.clearPrompts();
        // The queued answers stand for No and then Yes. After No the entry has to be still there.
        env.interaction.queue(false);
        w.Button4Click();
        QCOMPARE(env.interaction.prompts().back().kind, QString("confirm"));
        QCOMPARE(env.interaction.prompts().back().text, QString("Clear all?"));
        QCOMPARE(w.Dirs()->count(), 1);
        env.interaction.queue(true);
        w.Button4Click();
        QCOMPARE(w.Dirs()->count(), 0);
        env.interaction.clearPrompts();
        // With the list already empty there is nothing to ask, so no prompt may appear.
        w.Button4Click();
        QVERIFY(env.interaction.prompts().empty());

        // "..": from the home folder when the entry's folder does not exist.
        w.DirEdit()->setText("C:\\*.*");
        env.interaction.queue(env.path("pics"));
        w.SpeedButton1Click();
        QCOMPARE(env.interaction.prompts().back().kind, QString("folder"));
        QCOMPARE(env.interaction.prompts().back().text, QDir::homePath());
        QCOMPARE(w.DirEdit()->text(), env.path("pics") + "/*.*");
        // Now the folder named in the entry exists, so the dialog starts there and no longer in
        // the home folder. No answer is queued this time, which cancels the dialog, and the entry
        // has to keep its text.
        QDir().mkpath(env.path("pics"));
        w.SpeedButton1Click();
        QCOMPARE(env.interaction.prompts().back().text, env.path("pics"));
        QCOMPARE(w.DirEdit()->text(), env.path("pics") + "/*.*");

        // Page 1's "Select".
        env.interaction.queue(env.path("in.csv"));
        w.Button1Click();
        QCOMPARE(env.interaction.prompts().back().kind, QString("open"));
        QCOMPARE(env.interaction.prompts().back().title, QString("Select"));
        QCOMPARE(env.interaction.prompts().back().text,
                 QString("All supported (*.xls *.xlsx *.csv *.txt *.cvs);;All files (*.*)"));
        QCOMPARE(w.SQLFILE()->text(), env.path("in.csv"));
    }

    // The files import: one row per file, the same ID for each, the bytes exact.
    void filesImport_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    void filesImport()
    {
        QFETCH(bool, postgres);
        TestEnv env;
        Target t;
        if (postgres) {
            DBE_REQUIRE_SERVER(pg, Postgres);
            t.open(pgConnectionString(*pg), true);
            t.run("drop table if exists media");
        } else {
            t.open(sqliteString(env.path("data.db")), false);
        }
        // The wizard's defaults are written in capitals, MEDIA or FILE_NAME, and go into the
        // statement without quotes, so they match these lower-case names in both databases.
        t.run("create table media (id integer, data " + t.blobType()
              + ", file_name varchar(300), file_size bigint, copyrigth_id integer)");

        // Two folders: every byte value, an empty file, a hidden file, a folder to leave out.
        QByteArray everyByte;
        for (int i = 0; i < 256 * 3; ++i)
            everyByte += char(i % 256);
        const QMap<QString, QByteArray> first{{"bytes.bin", everyByte},
                                              {"empty.dat", QByteArray()},
                                              {".hidden", QByteArray("secret\0z", 8)}};
        const QMap<QString, QByteArray> second{{"x.txt", "text\r\n"}, {"y.bin", "\xff\xfe"}};
        QDir().mkpath(env.path("one/folder"));
        QDir().mkpath(env.path("two"));
        for (auto it = first.begin(); it != first.end(); ++it)
            QVERIFY(writeFile(env.path("one/" + it.key()), it.value()));
        for (auto it = second.begin(); it != second.end(); ++it)
            QVERIFY(writeFile(env.path("two/" + it.key()), it.value()));

        Wizard z(env, t.connectionString);
        TImpWzd &w = z.w;
        w.setFormat(TImpWzd::Files);
        w.NextClick();
        // The first entry is written with backslashes all through and the second with slashes, so
        // both spellings are taken to real folders.
        w.DirEdit()->setText(QDir::toNativeSeparators(env.path("one")).replace('/', '\\')
                             + "\\*.*");
        w.Button2Click();
        w.DirEdit()->setText(env.path("two") + "/*.bin");
        w.Button2Click();
        w.NextClick();
        QCOMPARE(w.page(), int(TImpWzd::FilesPage));
        QVERIFY(z.nextAndWait());
        QVERIFY(z.errors.isEmpty());
        QVERIFY(!w.isVisible());
        QCOMPARE(lastMessage(env).title, QString("Complite"));
        // Three files of the first folder, the hidden and the empty one included, and y.bin make
        // four. The subfolder is no file, and x.txt does not match *.bin.
        QVERIFY2(lastMessage(env).text.startsWith("Sucess\n4 files inserted"),
                 qPrintable(lastMessage(env).text));

        QSqlQuery q(t.db->database());
        QVERIFY(q.exec("select id, data, file_name, file_size, copyrigth_id from media"));
        QMap<QString, QByteArray> expected = first;
        expected.insert("y.bin", second["y.bin"]);
        QStringList names;
        while (q.next()) {
            const QString name = q.value(2).toString();
            names << name;
            QCOMPARE(q.value(0).toInt(), 1);
            // An empty file is an empty value, not NULL.
            QVERIFY2(!q.isNull(1), qPrintable(name));
            // A name that should not be there is compared with "<not expected>" and fails, where a
            // plain lookup would give an empty array and could match an empty file.
            QCOMPARE(q.value(1).toByteArray(), expected.value(name, "<not expected>"));
            QCOMPARE(q.value(3).toLongLong(), qint64(expected.value(name).size()));
            QCOMPARE(q.value(4).toInt(), 1);
        }
        std::sort(names.begin(), names.end());
        // keys() of a QMap comes sorted, which is why the names are sorted above. The comparison
        // also catches a file inserted twice.
        QCOMPARE(names, expected.keys());

        // Full names, another ID for every file, and an empty misc value as NULL.
        t.run("delete from media");
        Wizard again(env, t.connectionString);
        again.w.setFormat(TImpWzd::Files);
        again.w.NextClick();
        again.w.DirEdit()->setText(env.path("two") + "/*.*");
        again.w.Button2Click();
        again.w.NextClick();
        again.w.IDStart()->setText("7");
        again.w.ChkFullname()->setChecked(true);
        again.w.VALUE()->clear();
        // Without its tick the size is left out of the statement and the column stays null. The
        // query turns that null, and the one of the empty misc value, into -1 to make them
        // visible.
        again.w.ChkFilesize()->setChecked(false);
        QVERIFY(again.nextAndWait());
        QCOMPARE(rowsOf(*t.db,
                        "select id, file_name, coalesce(file_size, -1), "
                        "coalesce(copyrigth_id, -1) from media order by file_name"),
                 (QStringList{"7|" + env.path("two/x.txt") + "|-1|-1",
                              "7|" + env.path("two/y.bin") + "|-1|-1"}));
        if (postgres)
            t.run("drop table media");
    }

    // A file gone when its turn comes: a box, and the next entry goes on.
    void vanishedFile()
    {
        TestEnv env;
        Target t;
        t.open(sqliteString(env.path("data.db")), false);
        t.run("create table media (id integer, data blob, file_name text, file_size integer, "
              "copyrigth_id integer)");
        QDir().mkpath(env.path("one"));
        QDir().mkpath(env.path("two"));
        for (const char *name : {"one/a.bin", "one/b.bin", "one/c.bin", "two/d.bin"})
            QVERIFY(writeFile(env.path(name), name));
        Wizard z(env, t.connectionString);
        // The direct connection runs the function at the moment the signal is sent, before the
        // file is read. Queued, it would run only later, and b.bin could be in the table already.
        connect(
            &z.w,
            &TImpWzd::fileStarting,
            this,
            [](const QString &path) {
                if (path.endsWith("b.bin"))
                    QFile::remove(path);
            },
            Qt::DirectConnection);
        z.w.setFormat(TImpWzd::Files);
        z.w.NextClick();
        for (const char *dir : {"one", "two"}) {
            z.w.DirEdit()->setText(env.path(dir) + "/*.*");
            z.w.Button2Click();
        }
        z.w.NextClick();
        QVERIFY(z.nextAndWait());
        const auto shown = messages(env);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].title, QString("Stop"));
        QCOMPARE(shown[0].text, "Error!\n" + env.path("one/b.bin"));
        QCOMPARE(shown[1].title, QString("Complite"));
        // Only a.bin and d.bin count. c.bin still exists, but it comes after the missing file in
        // the same entry, and the rest of that entry is passed over. The run as a whole still ends
        // well.
        QVERIFY(shown[1].text.startsWith("Sucess\n2 files inserted"));
        QCOMPARE(rowsOf(*t.db, "select file_name from media order by file_name"),
                 (QStringList{"a.bin", "d.bin"}));
    }

    // The database refuses a file: the import ends there, the files before it stay, and the
    // error says how many went in.
    void databaseErrorStopsAtTheFile()
    {
        TestEnv env;
        Target t;
        t.open(sqliteString(env.path("data.db")), false);
        // The unique file name is what lets the database refuse a file.
        t.run("create table media (id integer, data blob, file_name text unique, "
              "file_size integer, copyrigth_id integer)");
        QDir().mkpath(env.path("one"));
        for (const char *name : {"one/a.bin", "one/b.bin"})
            QVERIFY(writeFile(env.path(name), name));
        Wizard z(env, t.connectionString);
        z.w.setFormat(TImpWzd::Files);
        z.w.NextClick();
        // The same folder twice: its first file is refused the second time.
        z.w.DirEdit()->setText(env.path("one") + "/*.*");
        z.w.Button2Click();
        z.w.Button2Click();
        z.w.NextClick();
        QVERIFY(!z.nextAndWait());
        QCOMPARE(z.errors.size(), 1);
        const QString error = z.errors.first().first;
        QVERIFY2(error.contains("UNIQUE"), qPrintable(error));
        QVERIFY2(error.contains(env.path("one/a.bin")), qPrintable(error));
        // a.bin and b.bin went in through the first entry, then a.bin came again and was refused.
        // Both stay in the table, so the files are not held in one transaction as the rows of a
        // direct import are.
        QVERIFY2(error.contains("2 files were inserted before it"), qPrintable(error));
        QCOMPARE(z.errors.first().second, QString("EDatabaseError"));
        QVERIFY(!z.w.isVisible());
        QCOMPARE(rowsOf(*t.db, "select file_name from media order by file_name"),
                 (QStringList{"a.bin", "b.bin"}));
    }

    void filesImportWithoutEntries()
    {
        TestEnv env;
        Wizard z(env);
        z.w.setFormat(TImpWzd::Files);
        z.w.NextClick();
        z.w.NextClick();
        // The two clicks before this led over pages 5 and 6 with nothing added, so the empty list
        // is noticed only when the import is to start.
        QVERIFY(!z.nextAndWait());
        QCOMPARE(lastMessage(env).title, QString("Error"));
        QCOMPARE(lastMessage(env).text, QString("List is empty!"));
        QVERIFY(!z.w.isVisible());
    }

    // "Import" in the main window: the wizard on the active editor's connection; the script
    // opens in a new editor, the direct import fills the editor's database.
    void launcherInTheMainWindow()
    {
        // Brings up the main window with a profile "Shop", whose database gets the items table
        // from this statement.
        MainWindowWorld world({"create table items (id integer, name text)"});
        TMainForm &form = *world.form;
        TestEnv &env = world.env;
        QAction *launch = form.action("ImpWiz2");
        QVERIFY(launch);
        QCOMPARE(launch->text(), QString("Import"));
        QCOMPARE(launch->shortcut(), QKeySequence("Ctrl+F4"));
        QVERIFY(!launch->isEnabled());
        TSQLForm *editor = form.NewSQL();
        editor->selectProfile("Shop");
        // Choosing a profile is enough to enable the action, even before the connection is open.
        // What happens without a connection is checked next.
        QVERIFY(launch->isEnabled());

        // Not connected: no wizard.
        env.interaction.clearPrompts();
        launch->trigger();
        // Other prompts may appear at this point; only a dialog titled "Import" must not.
        for (const auto &p : env.interaction.prompts())
            QVERIFY(p.kind != "dialog" || p.title != "Import");

        const QString file = env.path("items.csv");
        QVERIFY(writeFile(file, "id,name\r\n1,pen\r\n2,it's\r\n"));
        form.connectionCenter()->OpenConnection("Shop");
        const auto run = [&](bool direct) {
            // File and flag are captured by value, because the inner function is queued and called
            // later, when run has long returned.
            return [file, direct](QDialog &d) {
                // The action opens the wizard and nothing else, so the dialog handed over is known
                // to be one.
                auto &w = static_cast<TImpWzd &>(d);
                // The queued function takes the place of the modal run, so the wizard has to be
                // shown here; this also puts it on page 0.
                w.show();
                w.setFormat(TImpWzd::Csv);
                w.NextClick();
                w.SQLFILE()->setText(file);
                w.NextClick();
                w.FirstROW()->setText("0");
                // Clears the list before the header is generated, so the list holds the columns of
                // this file alone.
                w.Button10Click();
                w.Button12Click();
                for (int i = 0; i < w.LinkList()->topLevelItemCount(); ++i)
                    w.LinkList()->topLevelItem(i)->setCheckState(0, Qt::Checked);
                w.NextClick();
                w.TableName()->setText("items");
                w.InsertDirectly()->setChecked(direct);
                QSignalSpy done(&w, &TImpWzd::workDone);
                w.NextClick();
                if (done.isEmpty())
                    done.wait(60000);
                // The wizard has closed itself by now, and its own result is handed back as the
                // outcome of the dialog.
                return w.result();
            };
        };
        const int pagesBefore = form.PageBin->count();
        env.interaction.queueDialog(run(false));
        launch->trigger();
        QCOMPARE(env.interaction.prompts().back().title, QString("Complete."));
        QCOMPARE(env.interaction.prompts().back().text, QString("Generate sql script :2"));
        // One page more and another editor than before: the script goes into a tab of its own and
        // does not overwrite the editor it was started from.
        QCOMPARE(form.PageBin->count(), pagesBefore + 1);
        auto *opened = qobject_cast<TSQLForm *>(form.PageBin->currentWidget());
        QVERIFY(opened);
        QVERIFY(opened != editor);
        const QString script = opened->GSQL()->text();
        QVERIFY2(script.contains("Insert into items(id,name) values (1,'pen');"),
                 qPrintable(script));
        QVERIFY2(script.contains("Insert into items(id,name) values (2,'it''s');"),
                 qPrintable(script));

        // Insert directly, on the connection of the active editor's profile.
        form.PageBin->setCurrentWidget(editor);
        env.interaction.queueDialog(run(true));
        launch->trigger();
        QCOMPARE(env.interaction.prompts().back().title, QString("Complete."));
        QCOMPARE(env.interaction.prompts().back().text,
                 QString("2 rows inserted, 0 rows refused."));
        // Reads over a separate connection, so the rows must have been committed. The plain "it's"
        // shows that the value was stored without the doubled quote the script needs.
        DbConnection shop(world.shopConnectionString());
        shop.open();
        QCOMPARE(rowsOf(shop, "select id, name from items order by id"),
                 (QStringList{"1|pen", "2|it's"}));
    }

private:
    // Lives as long as the test object, so the folder that HOME names exists for the whole run and
    // is deleted at the end.
    QTemporaryDir m_home;
};

// Supplies main for this program. The class with Q_OBJECT is declared in a source file and not in
// a header, so moc's output for it has to be included below.
QTEST_MAIN(TestImpWzd)
#include "tst_impwzd.moc"
