/*
 * Drives the template window inside a real main window and checks what it leaves on disk, in the
 * tree and in the preview. The template list lives in Modules.lst, one line per template as
 * name:file, and the texts lie in the files it names. Dialogs are answered from a queue, so an
 * answer has to be queued before the command that asks for it. Commands do their work inside
 * trigger(), so files and tree can be compared right after it.
 */
#include "../frame/MainWindowWorld.h"
#include "frame/ErrorServer.h"
#include "sql/HistoryForm.h"
#include "sql/MForm.h"
#include "sql/SqlForm.h"
#include "sql/Templates.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>
#include <memory>

namespace {
struct World : MainWindowWorld
{
    // The "author" setting is what %author% turns into when a template is opened in an editor.
    World()
        : MainWindowWorld({"create table t(id integer)"},
                          [](TestEnv &env) { env.cfg->SetString("author", "Ann"); })
    {}
    // Goes through form on each call, so it stays right after form is replaced; a reference kept
    // from before would dangle.
    TMForm &mform() { return *form->templateForm(); }
    QString data(const QString &name) const { return env.paths.dataDir + name; }
    // Returns void because QVERIFY leaves the function it stands in with a plain return.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(data(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file and an empty one both give an empty array, so checks for existence use
    // QFile::exists() instead.
    QByteArray read(const QString &name)
    {
        QFile f(data(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Goes one level deep. A null root gives an empty list.
    QStringList children(QTreeWidgetItem *root)
    {
        QStringList out;
        for (int i = 0; root && i < root->childCount(); ++i)
            out << root->child(i)->text(0);
        return out;
    }
    void trigger(const char *name) { mform().command(QString::fromLatin1(name))->trigger(); }
};
} // namespace

// Each slot makes its own World, so no window and no queued answer passes from one test to the
// next.
class TestTemplateForm : public QObject
{
    Q_OBJECT
private slots:
    void dockedInTheSidePanel()
    {
        World w;
        // indexOf() gives -1 for a widget that is not a page of the panel.
        QVERIFY(w.form->Pane->indexOf(&w.mform()) >= 0);
        QCOMPARE(w.mform().windowTitle(), QString("SQL Template"));
        // The Template command shows and hides it.
        w.form->action("Template")->trigger();
        QCOMPARE(w.form->Pane->currentWidget(), &w.mform());
    }

    void newTemplatesPreviewAndOpen()
    {
        World w;
        w.env.interaction.queue(QString("orders"));
        w.trigger("AddModules");
        w.env.interaction.queue(QString("second"));
        w.trigger("AddModules");
        // Each template has a file of its own from the start.
        QCOMPARE(w.read("Modules.lst"), QByteArray("orders:file0.sql\r\nsecond:file1.sql\r\n"));
        QCOMPARE(w.children(w.mform().templatesRoot()), QStringList({"orders", "second"}));
        QCOMPARE(w.env.interaction.prompts()[0].title, QString("New item"));
        QCOMPARE(w.env.interaction.prompts()[0].text, QString("Enter name"));
        w.mform().Tree()->setCurrentItem(w.mform().templatesRoot()->child(0));
        QCOMPARE(w.mform().Preview()->toPlainText(), QString());
        // Written straight to disk while the other template is selected; selecting this one then
        // has to read the file.
        w.write("file1.sql", "select * from t -- by %author%");
        w.mform().Tree()->setCurrentItem(w.mform().templatesRoot()->child(1));
        QCOMPARE(w.mform().Preview()->toPlainText(), QString("select * from t -- by %author%"));
        const int pages = w.form->PageBin->count();
        w.trigger("OkClick");
        QCOMPARE(w.form->PageBin->count(), pages + 1);
        TSQLForm *editor = w.form->currentEditor();
        QVERIFY(editor);
        // Opening replaces %author% and ends the text with a newline, while the preview above
        // showed the raw text.
        QCOMPARE(editor->GSQL()->text(), QString("select * from t -- by Ann\n"));
        QCOMPARE(editor->GetDBName(), QString());
    }

    // A template's text typed into the preview is kept: on leaving it, on Save, at exit; and
    // it shows again after a restart.
    void templateTextIsKept()
    {
        World w;
        w.form->action("Template")->trigger();
        QCOMPARE(w.form->Pane->currentWidget(), &w.mform());
        w.env.interaction.queue(QString("first"));
        w.trigger("AddModules");
        QPlainTextEdit *preview = w.mform().Preview();
        // Focus moves through the event loop, so it is awaited. Adding a template has to leave the
        // user ready to type its text.
        QTRY_VERIFY(preview->hasFocus());
        QTest::keyClicks(preview, "select 1");
        // Leaving it for another template keeps it.
        w.env.interaction.queue(QString("second"));
        w.trigger("AddModules");
        // No save was asked for: adding the second template, which moves the preview on to it, was
        // enough.
        QCOMPARE(w.read("file0.sql"), QByteArray("select 1"));
        // Save (Ctrl+S in the preview) keeps it.
        QTRY_VERIFY(preview->hasFocus());
        QTest::keyClicks(preview, "select 2");
        QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w.read("file1.sql"), QByteArray("select 2"));
        // Exit keeps it.
        QTest::keyClick(preview, Qt::Key_End, Qt::ControlModifier);
        // The cursor was sent to the end first, so this is appended to the saved text and not
        // typed into the middle of it.
        QTest::keyClicks(preview, " -- last");
        QVERIFY(w.form->close());
        QCOMPARE(w.read("file1.sql"), QByteArray("select 2 -- last"));
        // And it shows again at the next start.
        w.form.reset();
        // The old window is destroyed before the new one is built on the same env, so the texts
        // below have to come from the files. The preview pointer from above is dead from here on,
        // which is why the widgets are asked for again through mform().
        w.form = std::make_unique<TMainForm>(w.env.services, QStringList());
        w.form->createWindows();
        w.form->show();
        w.mform().Tree()->setCurrentItem(w.mform().templatesRoot()->child(1));
        QCOMPARE(w.mform().Preview()->toPlainText(), QString("select 2 -- last"));
        w.mform().Tree()->setCurrentItem(w.mform().templatesRoot()->child(0));
        QCOMPARE(w.mform().Preview()->toPlainText(), QString("select 1"));
    }

    // Ctrl+N is "New sql script" in the template window too.
    void ctrlNIsANewScript()
    {
        World w;
        w.form->action("Template")->trigger();
        w.mform().Tree()->setFocus();
        // The key press below is meant for a focused tree, and focus may take a turn of the event
        // loop to arrive.
        QTRY_VERIFY(w.mform().Tree()->hasFocus());
        const int pages = w.form->PageBin->count();
        QTest::keyClick(w.mform().Tree(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(w.form->PageBin->count(), pages + 1);
        QVERIFY(w.form->currentEditor());
        // AddModules would have asked for a name, so an empty prompt list shows that it did not
        // run.
        QVERIFY(w.env.interaction.prompts().empty());
        // When two active actions share a key, Qt treats it as ambiguous and triggers neither, so
        // AddModules must not claim one.
        QVERIFY(w.mform().command("AddModules")->shortcut().isEmpty());
    }

    void deleteRenameClearAndFind()
    {
        World w;
        // The list and its files are written by hand, so the window learns of them through the
        // Reload() below.
        w.write("Modules.lst", "a:file0.sql\r\nb:file1.sql\r\n");
        w.write("file0.sql", "select 1");
        w.write("file1.sql", "select Needle");
        w.mform().Reload();
        // Find: the template holding the text is selected; a miss is told.
        w.env.interaction.queue(QString("Needle"));
        w.trigger("FindInTemplate");
        QCOMPARE(w.mform().Tree()->currentItem()->text(0), QString("b"));
        // The search box's "Find in templates" does the same.
        w.mform().Tree()->setCurrentItem(w.mform().templatesRoot());
        // The selection was put back on the root, so the match below has to come from this second
        // search. The action switches the search box over to templates.
        w.form->findChild<QAction *>("checkTemplateSearch")->trigger();
        w.form->AllSearch->setText("Needle");
        QTest::keyClick(w.form->AllSearch, Qt::Key_Return);
        QCOMPARE(w.mform().Tree()->currentItem()->text(0), QString("b"));
        QCOMPARE(w.form->Pane->currentWidget(), &w.mform());
        // Called directly and not through the command, so no answer is queued for it.
        w.mform().Find("nothing here");
        QCOMPARE(w.env.interaction.texts("message").last(), QString("Text not found"));
        // Rename keeps the file.
        w.mform().Tree()->setCurrentItem(w.mform().templatesRoot()->child(0));
        w.env.interaction.queue(QString("first"));
        w.trigger("Rename");
        QCOMPARE(w.read("Modules.lst"), QByteArray("first:file0.sql\r\nb:file1.sql\r\n"));
        // Delete asks first and removes the line and its file.
        w.mform().Tree()->setCurrentItem(w.mform().templatesRoot()->child(0));
        // The first answer is No, and the file has to survive it. The selection stays where it
        // was, so the second Delete acts on the same template.
        w.env.interaction.queue(false);
        w.trigger("Delete");
        QVERIFY(QFile::exists(w.data("file0.sql")));
        w.env.interaction.queue(true);
        w.trigger("Delete");
        QCOMPARE(w.env.interaction.prompts().back().text, QString("Delete selected?"));
        QVERIFY(!QFile::exists(w.data("file0.sql")));
        QCOMPARE(w.children(w.mform().templatesRoot()), QStringList({"b"}));
        // Clear deletes the list only.
        w.env.interaction.queue(true);
        w.trigger("Clear");
        QCOMPARE(w.env.interaction.prompts().back().text, QString("Clear all?"));
        QVERIFY(!QFile::exists(w.data("Modules.lst")));
        QVERIFY(QFile::exists(w.data("file1.sql")));
        // The roots themselves leave the tree, not just the templates under them.
        QCOMPARE(w.mform().Tree()->topLevelItemCount(), 0);
    }

    void snapshotsFromTheCurrentEditor()
    {
        World w;
        w.mform().Reload();
        // No snapshot has been made yet; children() would accept a missing root here as well.
        QVERIFY(w.children(w.mform().snapshotsRoot()).isEmpty());
        TSQLForm *editor = w.form->NewSQL();
        editor->GSQL()->setText("select 42");
        w.form->action("Snapshot")->trigger();
        // Part of the name is generated, so it is read back from the folder and checked by its
        // prefix.
        const QStringList files = QDir(w.data("snapshot")).entryList({"*.snp"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].startsWith("snapshot_"));
        QCOMPARE(w.env.interaction.texts("message").last(), "Snapshot " + files[0] + " created! ");
        // Listed under Snapshots even without a template list; opening it makes an editor.
        w.mform().Reload();
        QCOMPARE(w.children(w.mform().snapshotsRoot()), files);
        w.mform().Tree()->setCurrentItem(w.mform().snapshotsRoot()->child(0));
        QCOMPARE(w.mform().Preview()->toPlainText(), QString("select 42"));
        // Renamed to exactly the name typed.
        w.env.interaction.queue(QString("mine.snp"));
        w.trigger("Rename");
        // There is no Reload() in between: Rename has to bring the tree up to date itself.
        QCOMPARE(w.children(w.mform().snapshotsRoot()), QStringList({"mine.snp"}));
        // The snapshot folder opens in the file manager.
        w.form->action("SnapshotDir")->trigger();
        QCOMPARE(w.env.platform.openedUrls.last().toLocalFile(), w.mform().GetSnapshotDir());
    }

    void unreadableListIsReported()
    {
        World w;
        // A folder of that name exists but cannot be opened as a file, whatever rights the user
        // has, so reading the list fails.
        QDir(w.env.paths.dataDir).mkpath("Modules.lst");
        w.mform().Reload();
        QVERIFY2(w.form->Logger()->GetLastError().contains("Modules.lst"),
                 qPrintable(w.form->Logger()->GetLastError()));
        QVERIFY(w.children(w.mform().templatesRoot()).isEmpty());
        // The failed list must not keep the Snapshots root from being built.
        QVERIFY(w.mform().snapshotsRoot());
    }
};

// The windows are widgets and need a QApplication, which this macro creates.
QTEST_MAIN(TestTemplateForm)
#include "tst_templateform.moc"
