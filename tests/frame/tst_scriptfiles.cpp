/*
 * Works script files through the main window and its editors: opening, saving, reloading after an
 * outside change, the recent list, drops, the command line, mail and printing. The tests run on a
 * TestEnv whose interaction object takes the answers to dialogs from a queue and records the
 * prompts, so a test queues an answer, triggers a command and then checks the bytes on disk, the
 * state of the editor and the recorded prompts. An answer has to be queued before the action that
 * asks; with nothing queued the dialog counts as declined or cancelled. Changes of files are
 * noticed through the event loop, so an expected prompt is polled for, while its absence is
 * checked after a quiet wait. A test that needs another platform or interaction puts it into the
 * services before it builds the form.
 */
#include "TestEnv.h"
#include "frame/ErrorServer.h"
#include "frame/MainForm.h"
#include "frame/WelcomeForm.h"
#include "sql/Notify.h"
#include "sql/RecentFiles.h"
#include "sql/SqlForm.h"
#include "support/Errors.h"
#include "support/WidgetInteraction.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPrinter>
#include <QTabWidget>
#include <QUrlQuery>
#include <Qsci/qsciscintilla.h>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {
// The upper limit of the polling waits. They end as soon as their condition holds, so the length
// costs time just when a test fails.
constexpr int kBoundMs = 10000;
// Long enough for a report that was going to come to have come; only used before checking
// that none came.
constexpr int kQuietMs = 700;

// World::prompts() compares whole texts with this. The question about an edited script goes on
// after these words, so it is not counted there.
const QString kReload = QStringLiteral("File is changed! Reload?");

// A file that cannot be opened gives a marker text, so it cannot be taken for an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Creates the folder if needed and replaces the old contents. The file is closed on return, so the
// bytes are on disk for the next step. A failed check returns from this helper and marks the test
// as failed, but the caller goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Prints to a PDF file instead of asking.
class PrintingInteraction : public TestInteraction
{
public:
    // Has to be set before print() is called.
    QString pdf;
    QString docName;
    bool print(QPrinter &printer, QWidget *parent) override
    {
        // The base class takes the queued answer, which is returned unchanged. The printer is
        // turned to the PDF file in either case; after a refusal the caller prints nothing.
        const bool ok = TestInteraction::print(printer, parent);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        docName = printer.docName();
        return ok;
    }
};

// A desktop that opens nothing.
class RefusingPlatform : public TestPlatform
{
public:
    bool openUrl(const QUrl &url) override
    {
        // The base class still records the address in openedUrls, so a test can see that the call
        // was made before it was refused.
        TestPlatform::openUrl(url);
        return false;
    }
};

// A main window on a test world; every test has its own folder.
struct World
{
    // Declared before the form, so it is destroyed after it: the form is built on these services.
    TestEnv env;
    std::unique_ptr<TMainForm> form;

    explicit World(const QStringList &args = {}) { start(args); }
    void start(const QStringList &args = {})
    {
        // Set before the form is built, so the first show already works with these values.
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetInt("StartupPage", 2);
        // The old window is destroyed before the new one is built. Without this line make_unique
        // would construct the second while the first still lives. Calling start() again on the
        // same env thus acts as a restart of the program.
        form.reset();
        form = std::make_unique<TMainForm>(env.services, args);
        form->createWindows();
        form->show();
    }
    // Returns the full path. Called again with the same name, it overwrites the file, which the
    // tests use as an outside change.
    QString file(const QString &name, const QByteArray &bytes = "select 1\r\n")
    {
        const QString path = env.path(name);
        writeAll(path, bytes);
        return path;
    }
    // Counts the confirmations whose text is exactly this one, from the start of the test on, so
    // the numbers expected in a test add up.
    int prompts(const QString &text) const
    {
        return int(env.interaction.texts("confirm").count(text));
    }
    // In tab order, which the tests of several files rely on; pages that are no editors are left
    // out.
    QList<TSQLForm *> editors() const
    {
        QList<TSQLForm *> out;
        for (int i = 0; i < form->PageBin->count(); ++i) {
            if (auto *e = qobject_cast<TSQLForm *>(form->PageBin->widget(i)))
                out << e;
        }
        return out;
    }
};

// Limits the size of files this process may write, as a full disk would.
struct FileSizeLimit
{
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Going over the limit raises this signal, which by default ends the process. Ignored, the
        // write fails with an error instead, and that is what the save has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        // Lowers just the soft limit. The hard one stays as it was, so the destructor may raise
        // the soft limit back without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};
} // namespace

class TestScriptFiles : public QObject
{
    Q_OBJECT
private slots:
    // Takes one editor through its whole life: no name, first save, reload, save under another
    // name, a new script and a cancelled save. The watcher must follow along, from the first
    // folder to the second and then off.
    void newSaveReloadSaveAs()
    {
        World w;
        TSQLForm *e = w.form->NewSQL();
        QVERIFY(!e->command("ReloadFile")->isEnabled());
        e->GSQL()->setText(QString::fromUtf8("select 'ä'\nfrom t\n"));
        QVERIFY(e->caretStatus().endsWith("*"));
        // The name has blanks, both kinds of quotes and a letter outside ASCII, but no extension;
        // the save adds ".sql".
        const QString first = w.env.path(QString::fromUtf8("dir with blanks/it's \"ä\" script"));
        QDir().mkpath(QFileInfo(first).path());
        w.env.interaction.queue(first);
        e->command("Save")->trigger(); // no name yet: save as
        QCOMPARE(w.env.interaction.prompts().back().kind, QString("save"));
        // The first dialog starts in the data folder's scripts folder.
        QCOMPARE(w.env.interaction.prompts().back().dir, w.env.paths.dataDir + "scripts");
        QCOMPARE(e->fileName(), first + ".sql");
        // The line breaks of the editor go out as CR LF and the "ä" as the two UTF-8 bytes C3 A4,
        // with no mark in front.
        QCOMPARE(readAll(first + ".sql"), QByteArray("select '\xC3\xA4'\r\nfrom t\r\n"));
        // Save as puts the file on the recent list; the next new script starts where it went.
        QCOMPARE(w.form->recentFiles().places().value(0), first + ".sql");
        QVERIFY(!e->GSQL()->isModified());
        QVERIFY(!e->caretStatus().endsWith("*"));
        QCOMPARE(e->windowTitle(), QString::fromUtf8("SQL Editor ::  :: it's \"ä\" script.sql"));
        QVERIFY(e->command("ReloadFile")->isEnabled());
        // With the first save the editor starts to watch the folder of the file, without its
        // subfolders.
        QVERIFY(e->PNotify()->Active());
        QCOMPARE(e->PNotify()->Folder(), QFileInfo(first).path());
        QCOMPARE(e->PNotify()->Filter(), TChangeFilters(fnFileName | fnSize));
        QVERIFY(!e->PNotify()->MonitorSubtree());

        e->GSQL()->setText("changed");
        // The explicit command drops the changed text without a question; the count of reload
        // prompts is still 0 further down.
        e->command("ReloadFile")->trigger();
        QCOMPARE(e->GSQL()->text(), QString::fromUtf8("select 'ä'\nfrom t\n"));
        QVERIFY(!e->GSQL()->isModified());

        const QString second = w.env.path("other/second.sql");
        QDir().mkpath(QFileInfo(second).path());
        e->GSQL()->append("where 1 = 1");
        w.env.interaction.queue(second);
        e->command("SaveAs")->trigger();
        QCOMPARE(e->fileName(), second);
        // The appended line has no line break at its end, and the save adds none.
        QCOMPARE(readAll(second), QByteArray("select '\xC3\xA4'\r\nfrom t\r\nwhere 1 = 1"));
        QCOMPARE(e->PNotify()->Folder(), QFileInfo(second).path());
        QCOMPARE(w.prompts(kReload), 0);

        // Cancelled save as keeps the text modified.
        e->NewFileInit();
        QVERIFY(!e->PNotify()->Active());
        QCOMPARE(e->fileName(), QString());
        e->GSQL()->setText("x");
        // Nothing is queued, so the dialog for the name is cancelled and the text stays unsaved.
        e->Save();
        QVERIFY(e->GSQL()->isModified());
        QVERIFY(!e->PNotify()->Active());
        QTest::qWait(kQuietMs);
        QCOMPARE(w.prompts(kReload), 0); // none of the saves above was an outside change
    }

    void scriptIsWrittenBackAsItWasRead()
    {
        World w;
        // The length is given because the text contains zero bytes: 2 for the mark and 2 each for
        // "a", the line break and "b" make 8. The literal is split after \xFE, as the "a" would
        // otherwise be read as a further hex digit.
        const QByteArray utf16("\xFF\xFE"
                               "a\0\n\0b\0",
                               8);
        const QString path = w.file("utf16.sql", utf16);
        TSQLForm *e = w.form->CreateSQLEditorFromFile(path);
        QCOMPARE(e->GSQL()->text(), QString("a\nb"));
        QCOMPARE(e->scriptFormat().encoding, ScriptFormat::Encoding::Utf16LE);
        e->GSQL()->append("c");
        e->Save();
        // The mark, the byte order and the bare line feed are kept; the "c" adds the bytes 63 00,
        // which makes 10.
        QCOMPARE(readAll(path),
                 QByteArray("\xFF\xFE"
                            "a\0\n\0b\0c\0",
                            10));
    }

    // A file whose bytes its mark cannot read is saved only when the user agrees, since the
    // bytes would change; declining writes nothing and keeps the text modified.
    void lossyFileAsksBeforeSaving()
    {
        World w;
        // The UTF-8 mark is followed by a lone E9, which is not valid UTF-8, so the text in the
        // editor cannot be turned back into these bytes.
        const QByteArray bytes("\xEF\xBB\xBFselect '\xE9'\r\n");
        const QString path = w.file("lossy.sql", bytes);
        TSQLForm *e = w.form->CreateSQLEditorFromFile(path);
        e->GSQL()->append("-- x");
        w.env.interaction.queue(false);
        e->Save();
        QCOMPARE(w.env.interaction.texts("confirm").size(), 1);
        // The harmless answer is the default, since agreeing changes the file.
        QVERIFY(w.env.interaction.prompts().back().defaultNo);
        QCOMPARE(readAll(path), bytes);
        QVERIFY(e->GSQL()->isModified());
        w.env.interaction.queue(true);
        e->Save();
        QVERIFY(!e->GSQL()->isModified());
        // The E9 has become EF BF BD, the replacement character U+FFFD in UTF-8.
        QVERIFY(readAll(path).startsWith("\xEF\xBB\xBFselect '\xEF\xBF\xBD'"));
        // Once written, the file is plain UTF-8 and saves without asking.
        e->GSQL()->append("\n");
        e->Save();
        // Still 2, the declined and the agreed question; the third save asked nothing.
        QCOMPARE(w.env.interaction.texts("confirm").size(), 2);
    }

    void outsideChangeAsksToReload()
    {
        World w;
        const QString path = w.file("watched.sql", "select 1\r\n");
        TSQLForm *e = w.form->CreateSQLEditorFromFile(path);
        QVERIFY(e->PNotify()->Active());

        // Queued before the file is written, because the question comes up inside the polling
        // below.
        w.env.interaction.queue(true);
        // Both versions are 10 bytes long, so the change must be noticed although the size is the
        // same.
        writeAll(path, "select 2\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.prompts(kReload), 1, kBoundMs);
        QCOMPARE(e->GSQL()->text(), QString("select 2\n"));
        QCOMPARE(w.env.interaction.prompts().back().title, QString("Confirm"));
        QVERIFY(e->PNotify()->Active());

        // The editor's own save is no outside change.
        e->GSQL()->setText("select 3\n");
        e->command("Save")->trigger();
        // Gives a wrong report of the editor's own save time to arrive; the count must stay at 1.
        QTest::qWait(kQuietMs);
        QCOMPARE(w.prompts(kReload), 1);
        QCOMPARE(readAll(path), QByteArray("select 3\r\n"));

        // No keeps the editor's text.
        w.env.interaction.queue(false);
        writeAll(path, "select 4\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.prompts(kReload), 2, kBoundMs);
        QCOMPARE(e->GSQL()->text(), QString("select 3\n"));
        QVERIFY(e->PNotify()->Active());
    }

    void otherFilesInTheFolderAskNothing()
    {
        World w;
        // Both scripts lie in one folder, so each editor's watcher also covers the other's file.
        TSQLForm *a = w.form->CreateSQLEditorFromFile(w.file("shared/a.sql"));
        TSQLForm *b = w.form->CreateSQLEditorFromFile(w.file("shared/b.sql"));
        QVERIFY(a->PNotify()->Active() && b->PNotify()->Active());
        // Unsaved work in one of them, typed.
        a->GSQL()->setFocus();
        QTest::keyClicks(a->GSQL(), "-- mine");
        QVERIFY(a->GSQL()->isModified());
        const QString typed = a->GSQL()->text();
        // Another file in the folder is created, rewritten and removed; neither editor may take
        // this for a change of its own script.
        w.file("shared/new.sql");
        w.file("shared/new.sql", "select 2\r\n");
        QFile::remove(w.env.path("shared/new.sql"));
        // The script rewritten with the bytes it held, and touched: no change of its contents.
        writeAll(w.env.path("shared/b.sql"), "select 1\r\n");
        QFile touched(w.env.path("shared/b.sql"));
        // Opened for reading and writing because opening for writing alone would empty the file.
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // Five seconds ahead, so the time surely differs from that of the rewrite just before.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                    QFileDevice::FileModificationTime));
        touched.close();
        QTest::qWait(kQuietMs);
        // Covers prompts of any kind, not just the question about reloading.
        QVERIFY(w.env.interaction.prompts().empty());
        QCOMPARE(a->GSQL()->text(), typed);
        QVERIFY(a->GSQL()->isModified());
    }

    void changeOfAnEditedScriptDefaultsToNoAndUndoes()
    {
        World w;
        const QString path = w.file("edited.sql", "select 1\r\n");
        TSQLForm *e = w.form->CreateSQLEditorFromFile(path);
        e->GSQL()->setFocus();
        // Lines count from 0, so this is the empty line after "select 1", and the typed text makes
        // the second line.
        e->GSQL()->setCursorPosition(1, 0);
        QTest::keyClicks(e->GSQL(), "select 99;");
        const QString typed = e->GSQL()->text();
        QCOMPARE(typed, QString("select 1\nselect 99;"));

        w.env.interaction.queue(true);
        writeAll(path, "select 2\r\n");
        // Counts the confirmations as a whole, since this question has more text than kReload and
        // prompts() would not find it.
        QTRY_COMPARE_WITH_TIMEOUT(int(w.env.interaction.texts("confirm").size()), 1, kBoundMs);
        const auto &asked = w.env.interaction.prompts().back();
        QVERIFY(asked.text.startsWith(kReload));
        QVERIFY(asked.text.contains("not saved"));
        QVERIFY(asked.defaultNo);
        QCOMPARE(e->GSQL()->text(), QString("select 2\n"));
        QVERIFY(!e->GSQL()->isModified());
        // One undo gives the typed text back, as it was, still unsaved.
        QTest::keyClick(e->GSQL(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(e->GSQL()->text(), typed);
        QVERIFY(e->GSQL()->isModified());
        // The undo changes the text in the editor but not the file, so no further question may
        // follow.
        QTest::qWait(kQuietMs);
        QCOMPARE(int(w.env.interaction.texts("confirm").size()), 1);

        // An unedited script asks with Yes as its default.
        TSQLForm *other = w.form->CreateSQLEditorFromFile(w.file("plain.sql"));
        writeAll(other->fileName(), "select 3\r\n");
        // This is 1 and not 2 because the longer question above is no exact match.
        QTRY_COMPARE_WITH_TIMEOUT(w.prompts(kReload), 1, kBoundMs);
        QVERIFY(!w.env.interaction.prompts().back().defaultNo);
        QCOMPARE(other->GSQL()->text(), QString("select 1\n")); // answered No
    }

    void failedSaveKeepsFileAndModifiedFlag()
    {
        World w;
        const QString path = w.file("keep.sql", "select 'old'\r\n");
        TSQLForm *e = w.form->CreateSQLEditorFromFile(path);
        // 20000 lines of 10 characters are at least 200000 bytes, far beyond the limit of 8192, so
        // the write breaks off on the way.
        e->GSQL()->setText(QString("select 1;\n").repeated(20000));
        {
            // The block lifts the limit again before the checks below.
            FileSizeLimit limit(8192);
            QVERIFY_THROWS_EXCEPTION(FileError, e->Save());
        }
        // The old contents are complete, so a failed save must not have begun by emptying the
        // file.
        QCOMPARE(readAll(path), QByteArray("select 'old'\r\n"));
        QVERIFY(e->GSQL()->isModified());
        QVERIFY(e->PNotify()->Active());
        // No half-written file whose name begins with "keep" may be left beside the script.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({"keep*"}, QDir::Files),
                 QStringList{"keep.sql"});
    }

    void badFilesOpenNothing()
    {
        World w;
        QVERIFY(QDir().mkpath(w.env.path("a folder.sql")));
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 w.form->CreateSQLEditorFromFile(w.env.path("a folder.sql")));
        QCOMPARE(w.editors().size(), 0);
        TSQLForm *e = w.form->NewSQL();
        e->GSQL()->setText("kept");
        // Unlike the folder above, a missing file throws nothing here; the editor keeps its text
        // and stays without a name.
        e->LoadFileTOSQLEditor(w.env.path("missing.sql"));
        QCOMPARE(e->GSQL()->text(), QString("kept"));
        QCOMPARE(e->fileName(), QString());
        // Ten empty places: neither failure got onto the recent list.
        QCOMPARE(w.form->Last10Files, QStringList(10));
    }

    void recentListKeepsTenAcrossARestart()
    {
        World w;
        QStringList files;
        // Eleven files for ten places, so file 0 drops off the end.
        for (int i = 0; i < 11; ++i) {
            files << w.file(QString::fromUtf8("scripts/ä & b %1.sql").arg(i));
            w.env.interaction.queue(files.last());
            w.form->action("LoadSQL")->trigger();
        }
        QCOMPARE(w.editors().size(), 11);
        QCOMPARE(w.editors().last()->windowTitle(),
                 QString::fromUtf8("SQL Editor :: ä & b 10.sql"));
        QStringList expected;
        // The newest comes first: files 10, 9, 8 and so on down to 1.
        for (int i = 10; i >= 1; --i)
            expected << files[i];
        QCOMPARE(w.form->Last10Files, expected);
        // In the text of a menu entry a single "&" marks the shortcut letter, so it is doubled
        // there; the status tip shows the name as it is.
        QCOMPARE(w.form->action("File1")->text(), "Open " + QString(files[10]).replace("&", "&&"));
        QCOMPARE(w.form->action("File1")->statusTip(), "Load file " + files[10] + " to SQL Editor");
        // The third place moves to the top; the others keep their order.
        w.env.interaction.queue(files[8]);
        w.form->action("LoadSQL")->trigger();
        QStringList moved = expected;
        // File 8 stood at index 2, behind 10 and 9. The order is now 8, 10, 9, 7 and so on.
        moved.move(2, 0);
        QCOMPARE(w.form->Last10Files, moved);

        w.start(); // a new run reads "lastfiles.lst"
        QCOMPARE(w.form->Last10Files, moved);
        auto *recentMenu = w.form->findChild<QMenu *>("mnuRecentFiles");
        QVERIFY(recentMenu);
        auto *fileMenu = w.form->menuBar()->findChild<QMenu *>("mnuFile");
        QVERIFY(fileMenu->actions().contains(recentMenu->menuAction()));
        QVERIFY(fileMenu->actions().contains(w.form->action("LoadSQL")));
        QCOMPARE(recentMenu->title(), QString("Recent f&iles"));
        for (int n = 1; n <= 10; ++n)
            QVERIFY(w.form->action(QString("File%1").arg(n))->isVisible());

        // The names count from 1 and the list from 0, so File3 opens moved[2], which is file 9,
        // and puts it on top.
        w.form->action("File3")->trigger();
        TSQLForm *e = w.form->currentEditor();
        QCOMPARE(e->fileName(), moved[2]);
        QCOMPARE(e->windowTitle(), "SQL Editor ::  :: " + QFileInfo(moved[2]).fileName());
        QCOMPARE(w.form->Last10Files.first(), moved[2]);

        // The editor's drop-down lists the files and loads one into this editor.
        QMenu *drop = e->LastFiles();
        QCOMPARE(drop->actions().size(), 10);
        // Since file 9 went to the top, the former first entry, moved[0], is now at index 1.
        QCOMPARE(drop->actions()[1]->statusTip(), "Load file " + moved[0] + " to SQL Editor");
        drop->actions()[1]->trigger();
        QCOMPARE(e->fileName(), moved[0]);
        // The drop-down replaces the script within the same editor, while the File commands open
        // an editor of the main window.
        QCOMPARE(w.form->currentEditor(), e);
    }

    void fileCommandsHiddenUntilUsed()
    {
        World w;
        QVERIFY(!w.form->action("File1")->isVisible());
        QVERIFY(!w.form->action("LoadSQL")->shortcut().isEmpty());
        QCOMPARE(w.form->action("LoadSQL")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        w.form->CreateSQLEditorFromFile(w.file("one.sql"));
        QVERIFY(w.form->action("File1")->isVisible());
        QVERIFY(!w.form->action("File2")->isVisible());
        // A recent file that went away opens nothing.
        QFile::remove(w.env.path("one.sql"));
        w.form->action("File1")->trigger();
        // The 1 is the editor opened above; the command added none.
        QCOMPARE(w.editors().size(), 1);
    }

    void droppedFilesOpenInOrder()
    {
        World w;
        const QString a = w.file(QString::fromUtf8("drop/ñ a.sql"), "a");
        const QString b = w.file("drop/b c.sql", "b");
        QMimeData data;
        // The order of this list decides the order of the tabs, and the last file ends up in
        // front.
        data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The events are sent by hand, in the order a desktop would: the window must first accept
        // the drag, then it gets the drop.
        QApplication::sendEvent(w.form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.form.get(), &drop);
        const auto editors = w.editors();
        QCOMPARE(editors.size(), 2);
        QCOMPARE(editors[0]->fileName(), a);
        QCOMPARE(editors[1]->fileName(), b);
        QCOMPARE(editors[1]->GSQL()->text(), QString("b"));
        QCOMPARE(w.form->PageBin->tabText(1), QString("SQL Editor :: b c.sql"));
        QCOMPARE(w.form->currentEditor(), editors[1]);
    }

    void firstArgumentOpensAnExistingFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("create");
        QTest::newRow("existing") << QString::fromUtf8("start 'ü'.sql") << true;
        QTest::newRow("missing") << "missing.sql" << false;
        QTest::newRow("switch") << "-notray" << false;
    }

    void firstArgumentOpensAnExistingFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, create);
        TestEnv env;
        // A switch is passed as it is; the other names become full paths in the test's folder.
        const QString path = name.startsWith('-') ? name : env.path(name);
        if (create)
            writeAll(path, "select 'start'");
        env.cfg->SetBool("ConExit", false);
        // The welcome page opens too, behind the file's editor.
        env.cfg->SetInt("StartupPage", 0);
        TMainForm form(env.services, {path});
        form.createWindows();
        form.show();
        QVERIFY(form.firstShowDone());
        // The welcome page alone makes 1; the editor of an existing file makes it 2.
        QCOMPARE(form.PageBin->count(), create ? 2 : 1);
        if (create) {
            QVERIFY(form.currentEditor());
            QCOMPARE(form.currentEditor()->GSQL()->text(), QString("select 'start'"));
            QCOMPARE(form.currentEditor()->windowTitle(), "SQL Editor :: " + name);
        }
        // A missing file is reported; a switch is no file.
        const bool missing = !create && !name.startsWith('-');
        // Compares the whole list, so a second message would fail as well as a wrong one.
        QCOMPARE(env.interaction.texts("message"),
                 missing ? QStringList{"File not found: " + path} : QStringList());
    }

    void welcomeOpensARecentFile()
    {
        World w;
        const QString path = w.file("welcome/recent one.sql", "select 'w'");
        w.form->CreateSQLEditorFromFile(path);
        // After the restart the list on the welcome page has to come from what the first window
        // stored.
        w.start();
        w.form->ShowWelcomeScreen();
        QListWidget *list = w.form->welcomeForm()->recentList();
        QCOMPARE(list->count(), 1);
        // Emits the signal itself, so the test needs no position of the entry on the screen.
        emit list->itemDoubleClicked(list->item(0));
        // Polled, because the welcome page may go a little after the file has opened.
        QTRY_COMPARE(w.form->PageBin->indexOf(w.form->welcomeForm()), -1);
        QCOMPARE(w.form->currentEditor()->fileName(), path);
        QCOMPARE(w.form->currentEditor()->GSQL()->text(), QString("select 'w'"));
    }

    void sendByMail()
    {
        World w;
        w.env.cfg->SetString("MailTo", "dba team@example.org");
        TSQLForm *e = w.form->CreateSQLEditorFromFile(
            w.file("mail/q.sql", "select \"x\" from t\r\nwhere a like '50%&b'\r\n"));
        e->command("SendMail")->trigger();
        QCOMPARE(w.env.platform.openedUrls.size(), 1);
        const QUrl url = w.env.platform.openedUrls[0];
        QCOMPARE(url.scheme(), QString("mailto"));
        QCOMPARE(url.path(), QString("dba team@example.org"));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue("Subject", QUrl::FullyDecoded), QString("SQL Script"));
        // The line break at the end of the script is left out of the body; the one inside stays CR
        // LF.
        QCOMPARE(query.queryItemValue("Body", QUrl::FullyDecoded),
                 QString("select \"x\" from t\r\nwhere a like '50%&b'"));
        const QByteArray encoded = url.toEncoded();
        // Looks at the encoded form too: a blank has to be %20, as mail programs take a plus sign
        // literally, and a quote or line break must be escaped as well.
        QVERIFY2(encoded.contains("select%20%22x%22%20from%20t%0D%0Awhere"), encoded.constData());
        QVERIFY(encoded.startsWith("mailto:dba%20team@example.org?Subject=SQL%20Script&Body="));

        // A new script whose save is cancelled is not sent.
        e->NewFileInit();
        e->GSQL()->setText("select 1");
        // The script has no file and nothing is queued, so the save is cancelled and the number of
        // opened addresses stays at 1.
        e->SendMail();
        QCOMPARE(w.env.platform.openedUrls.size(), 1);
        QVERIFY(e->caretStatus().endsWith("*"));
    }

    void refusedMailIsReported()
    {
        TestEnv env;
        RefusingPlatform refusing;
        // Replaced before the form is built on these services; the object is declared before the
        // form and so outlives it.
        env.services.platform = &refusing;
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetInt("StartupPage", 2);
        TMainForm form(env.services, {});
        form.createWindows();
        const QString path = env.path("m.sql");
        writeAll(path, "select 1");
        form.CreateSQLEditorFromFile(path)->SendMail();
        QCOMPARE(refusing.openedUrls.size(), 1);
        // The refusal ends up as an error in the log of the form.
        QCOMPARE(form.Logger()->GetLastError(),
                 QString("Send message failed ! Code : 31 (Exception)"));
    }

    void printsWithTheTitle()
    {
        TestEnv env;
        PrintingInteraction printing;
        printing.pdf = env.path("out.pdf");
        env.services.interaction = &printing;
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetInt("StartupPage", 2);
        TMainForm form(env.services, {});
        form.createWindows();
        TSQLForm *e = form.NewSQL();
        e->GSQL()->setText("select * from printed_table");
        // With no answer queued the dialog is declined, and no file may appear.
        e->command("PrintSQL")->trigger(); // cancelled
        QVERIFY(!QFile::exists(printing.pdf));
        printing.queue(true);
        e->command("PrintSQL")->trigger();
        QCOMPARE(printing.docName, QString("SQL Editor"));
        QVERIFY(QFileInfo(printing.pdf).size() > 0);
        // Checks the first bytes, so that something else written under this name would not pass.
        QVERIFY(readAll(printing.pdf).startsWith("%PDF"));
    }

    void saveAllSavesEveryEditor()
    {
        World w;
        // In folders of their own: an editor watches its whole folder.
        const QString a = w.file("all a/a.sql", "a");
        const QString b = w.file("all b/b.sql", "b");
        w.form->CreateSQLEditorFromFile(a)->GSQL()->setText("a2");
        w.form->CreateSQLEditorFromFile(b)->GSQL()->setText("b2");
        // In the main window this command saves the open editors. Both have a file, so no name is
        // asked for and none is queued.
        w.form->action("SaveAs")->trigger();
        QCOMPARE(readAll(a), QByteArray("a2"));
        QCOMPARE(readAll(b), QByteArray("b2"));
        // Late reports of the two saves would arrive in this time; neither may be taken for an
        // outside change.
        QTest::qWait(kQuietMs);
        QCOMPARE(w.prompts(kReload), 0);
    }
};

QTEST_MAIN(TestScriptFiles)
#include "tst_scriptfiles.moc"
