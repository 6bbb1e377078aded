/*
 * Tests the windows for searching files, listing hotkeys and keeping a note, partly on their own
 * and partly inside the main window. The file search works in the background and reports its end
 * by a signal, so tests start it and then wait in the event loop. A tree of about 10,000 files is
 * built once and only read afterwards, which lets several tests share it and rely on exact counts.
 * Fields and notes are checked across a simulated restart by destroying a window and building
 * another on the same store.
 */
#include "../frame/MainWindowWorld.h"
#include "commands/FileFind.h"
#include "commands/FileSearch.h"
#include "commands/NoteForm.h"
#include "commands/ShotForm.h"
#include "sql/SqlForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
// Creates missing folders first, because opening a file for writing does not. The file closes when
// the function ends, so its content is on disk for the caller.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs the window's search and waits for its end in the event loop.
void search(TFileFindForm &form, const QString &folder, const QString &ext, const QString &phrase)
{
    form.FDir->setText(folder);
    form.FileFilter->setCurrentText(ext);
    form.Find->setText(phrase);
    // The spy is connected before the search starts, so a very quick end cannot be missed. Waiting
    // runs the event loop, and the limit is 120,000 ms, two minutes.
    QSignalSpy ended(&form, &TFileFindForm::searchEnded);
    form.FindKeyClick();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 120000);
}

// Cuts the root off and sorts, so that a test does not depend on the order in which files were
// found. The root has to end in its separator, otherwise each name would begin with one.
QStringList relative(const QStringList &files, const QString &root)
{
    QStringList names;
    for (const QString &f : files)
        names << f.mid(root.size());
    names.sort();
    return names;
}

// Every visible command below `actions`, as the hotkeys window lists it.
void menuCommands(const QList<QAction *> &actions, QStringList &captions)
{
    // Depth first: a submenu's own caption comes right before its entries. A hidden submenu is
    // skipped together with what it holds. The comparison with the hotkeys window depends on this
    // order.
    for (QAction *a : actions) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        // The & only marks the access key in a menu caption. text() returns a copy, so removing it
        // leaves the action unchanged.
        captions << a->text().remove('&');
        if (a->menu())
            menuCommands(a->menu()->actions(), captions);
    }
}
} // namespace

// The temporary folder belongs to the test object and is removed with it. Tests that need files of
// their own make a separate folder, so the counts for this tree stay valid.
class TestToolWindows : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tree;
    // Ends in a separator, since file names are appended directly and relative() cuts off exactly
    // this length.
    QString root() const { return m_tree.path() + '/'; }

private slots:
    void initTestCase()
    {
        // 10,000 files in 100 folders of two levels; every tenth is a script, every
        // hundredth says SELECT.
        for (int d = 0; d < 100; ++d) {
            // Folder 37, for example, becomes d3/e7/.
            const QString folder = root() + QString("d%1/e%2/").arg(d / 10).arg(d % 10);
            QDir().mkpath(folder);
            for (int f = 0; f < 100; ++f) {
                // Numbers run through all folders: file 5 of folder 37 is 3705 and ends in .txt,
                // file 0 is 3700 and ends in .sql.
                const int n = d * 100 + f;
                const QString name = folder + QString("f%1%2").arg(n).arg(n % 10 ? ".txt" : ".sql");
                QFile file(name);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // Only file 0 of a folder has a number divisible by 100, which makes 100 files
                // with SELECT, each of them a script. The others say "selected", which a search
                // for the whole word must pass over.
                file.write(n % 100 ? "selected rows\n" : "SELECT * FROM T;\n");
            }
        }
        writeFile(root() + "a.sql", "select 1;\n");
        // Differs from a.sql in the case of its extension, to show that the extension is compared
        // exactly.
        writeFile(root() + "b.SQL", "select 1;\n");
        // A script that cannot be read: a link to nothing.
        QVERIFY(QFile::link(root() + "missing-target", root() + "gone.sql"));
    }

    void findsByNameAndByPhraseWithoutBlocking()
    {
        TestEnv env;
        TFileFindForm form(*env.store, env.interaction);
        form.show();
        form.FDir->setText(root());
        // The extension is left at the window's default. The counts below, with a.sql found and
        // b.SQL not, rely on that being .sql.
        form.Find->setText("select");
        QSignalSpy ended(&form, &TFileFindForm::searchEnded);
        form.FindKeyClick();
        // The call returned while the worker searches: the window is usable meanwhile.
        QVERIFY(form.searching());
        QVERIFY(!form.FindKey->isEnabled());
        QVERIFY(form.StopBt->isEnabled());
        bool handled = false;
        // A timer fires only from the event loop, so its callback shows that the window's thread
        // still handles events after the search was started.
        QTimer::singleShot(0, &form, [&] { handled = true; });
        QTRY_VERIFY(handled);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 120000);
        // Whole words in any case: the hundred SELECT scripts and a.sql; "selected" is not
        // the word; b.SQL has another extension; the dead link is counted.
        QCOMPARE(form.files().size(), 101);
        QVERIFY(form.files().contains(root() + "a.sql"));
        QVERIFY(form.files().contains(root() + "d0/e0/f0.sql"));
        // The unread file is gone.sql, the link without a target. Its name matches, but its
        // content cannot be searched for the phrase.
        QCOMPARE(form.status(),
                 QString(" Search complete. Found 101 file(s), 1 not read (unreadable, or over "
                         "256 MB)"));
        QVERIFY(form.FindKey->isEnabled());
        QVERIFY(!form.StopBt->isEnabled());
        // By name: every script at any depth.
        search(form, root(), ".sql", "");
        // One in ten of the 10,000 files is a script, plus a.sql and gone.sql. Without a phrase no
        // file has to be opened, so the dead link counts as found and the status names no unread
        // file.
        QCOMPARE(form.files().size(), 1000 + 2);
        QVERIFY(!form.files().contains(root() + "b.SQL"));
        QCOMPARE(form.status(), QString(" Search complete. Found 1002 file(s)"));
    }

    void secondSearchAppendsWithoutClearResult()
    {
        TestEnv env;
        TFileFindForm form(*env.store, env.interaction);
        search(form, root() + "d0/e0/", ".sql", "");
        QCOMPARE(relative(form.files(), root()),
                 QStringList({"d0/e0/f0.sql",
                              "d0/e0/f10.sql",
                              "d0/e0/f20.sql",
                              "d0/e0/f30.sql",
                              "d0/e0/f40.sql",
                              "d0/e0/f50.sql",
                              "d0/e0/f60.sql",
                              "d0/e0/f70.sql",
                              "d0/e0/f80.sql",
                              "d0/e0/f90.sql"}));
        // From here on results are added to the ten already listed.
        form.ClearResult->setChecked(false);
        search(form, root() + "d0/e1", ".sql", "SELECT"); // without the final separator
        // Folder d0/e1 holds the numbers 100 to 199, of which only f100.sql contains the word: 10
        // + 1 = 11. The status counts the whole list and not just the latest search.
        QCOMPARE(form.files().size(), 11);
        QCOMPARE(form.status(), QString(" Search complete. Found 11 file(s)"));
    }

    void stopEndsTheSearch()
    {
        TestEnv env;
        TFileFindForm form(*env.store, env.interaction);
        form.FDir->setText(root());
        form.FileFilter->setCurrentText(".txt");
        // No file contains this phrase, so there is no early hit; the worker has 9,000 .txt files
        // to go through when the stop comes.
        form.Find->setText("nothing-like-this");
        QSignalSpy ended(&form, &TFileFindForm::searchEnded);
        form.FindKeyClick();
        form.StopBtClick();
        // The end signal comes for a stopped search too, and only then are the buttons back in
        // their resting state.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 120000);
        QCOMPARE(form.status(), QString("Terminated by user ..."));
        QVERIFY(form.FindKey->isEnabled());
        QVERIFY(!form.StopBt->isEnabled());
    }

    void fieldsAreKeptBetweenRuns()
    {
        TestEnv env;
        {
            // The form is destroyed at the end of this block, and by then its fields have to be in
            // the store. The second form reads them from there.
            TFileFindForm form(*env.store, env.interaction);
            form.Find->setText("orders");
            form.FDir->setText("/srv/scripts/");
            form.FileFilter->setCurrentText(".txt");
        }
        TFileFindForm again(*env.store, env.interaction);
        QCOMPARE(again.Find->text(), QString("orders"));
        QCOMPARE(again.FDir->text(), QString("/srv/scripts/"));
        QCOMPARE(again.FileFilter->currentText(), QString(".txt"));
    }

    void doubleClickOpensInAnEditorOfItsOwn()
    {
        MainWindowWorld w({});
        TFileFindForm &form = *w.form->fileFindForm();
        search(form, root(), ".sql", "SELECT");
        // The list shows full paths, so the lookup uses the root as well. value(0) gives null if
        // the entry is missing.
        QListWidgetItem *item = form.Files->findItems(root() + "a.sql", Qt::MatchExactly).value(0);
        QVERIFY(item);
        // Counts afresh at each call, including editors on pages that are not in front.
        const auto editors = [&w] {
            return w.form->findChildren<TSQLForm *>();
        };
        // No editor on the active page: a new one.
        emit form.Files->itemDoubleClicked(item);
        QCOMPARE(editors().size(), qsizetype(1));
        QCOMPARE(w.form->currentEditor()->GSQL()->text(), QString("select 1;\n"));
        QCOMPARE(w.form->currentEditor()->fileName(), root() + "a.sql");
        // An editor holding typed text keeps it: the file opens beside it.
        TSQLForm *typed = w.form->NewSQL();
        typed->GSQL()->setFocus();
        QTest::keyClicks(typed->GSQL(), "select 'mine'");
        emit form.Files->itemDoubleClicked(item);
        // Three editors now: the one from the first double click, the one with typed text and the
        // new one for the file.
        QCOMPARE(editors().size(), qsizetype(3));
        QCOMPARE(typed->GSQL()->text(), QString("select 'mine'"));
        QVERIFY(typed->GSQL()->isModified());
        QCOMPARE(w.form->currentEditor()->GSQL()->text(), QString("select 1;\n"));
        // So does one holding a file.
        emit form.Files->itemDoubleClicked(item);
        QCOMPARE(editors().size(), qsizetype(4));
        // An editor holding nothing is used.
        TSQLForm *empty = w.form->NewSQL();
        emit form.Files->itemDoubleClicked(item);
        // NewSQL made the fifth editor itself. The double click must fill that one and add no
        // sixth.
        QCOMPARE(editors().size(), qsizetype(5));
        QCOMPARE(w.form->currentEditor(), empty);
        QCOMPARE(empty->GSQL()->text(), QString("select 1;\n"));
    }

    void hotkeysListEveryMenuCommand()
    {
        MainWindowWorld w({});
        TShotForm &shot = *w.form->shotForm();
        int shown = 0;
        // The hotkeys window opens as a modal dialog, so its rows are counted from a handler that
        // runs while it is shown.
        w.env.interaction.queueDialog([&](QDialog &) {
            shown = shot.TreeMenu->topLevelItemCount();
            return 0;
        });
        w.form->action("ShowHotKey")->trigger();
        QStringList captions;
        menuCommands(w.form->menuBar()->actions(), captions);
        // The number seen in the open window must match the menus as walked here.
        QCOMPARE(shown, captions.size());
        QStringList listed;
        QTreeWidgetItem *findFiles = nullptr;
        // The columns are caption, key, hint and group, numbered 0 to 3.
        for (int i = 0; i < shot.TreeMenu->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = shot.TreeMenu->topLevelItem(i);
            listed << row->text(0);
            if (row->text(0) == "Search files ...")
                findFiles = row;
            // Alternating backgrounds while nothing is filtered.
            QCOMPARE(row->background(0).color(),
                     i % 2 ? QColor(0xFF, 0xFB, 0xF0) : QColor(Qt::white));
        }
        // Compared unsorted: the rows must follow the menus from top to bottom, with submenu
        // entries after their parent.
        QCOMPARE(listed, captions);
        QVERIFY(findFiles);
        QCOMPARE(findFiles->text(1), QString("Alt+F7"));
        // Its group is the Edit menu's "Search " (with the blank).
        QCOMPARE(findFiles->text(3), QString("Search "));
        QCOMPARE(findFiles->text(2), QString("Search script files in a folder"));
        // A filter marks the captions that hold it, in any letter case.
        shot.FindText->setText("Search files");
        shot.FindClick();
        QCOMPARE(findFiles->background(0).color(), QColor(Qt::red));
        shot.FindText->setText("search FILES");
        shot.FindClick();
        QCOMPARE(findFiles->background(0).color(), QColor(Qt::red));
        shot.FindText->setText("no command is called this");
        shot.FindClick();
        // The mark from the filter before has to be gone as well, not merely absent from new hits.
        QVERIFY(findFiles->background(0).color() != QColor(Qt::red));
        // A click shows the row's hint and key.
        shot.TreeMenu->setCurrentItem(findFiles);
        QCOMPARE(shot.EHint->toPlainText(), QString("Search script files in a folder"));
        QCOMPARE(shot.Htext->text(), QString("Alt+F7"));
        // Showing again clears the filter.
        shot.fill();
        QCOMPARE(shot.filterText(), QString());
        QCOMPARE(shot.FindText->text(), QString());
    }

    // Typed into the find box and confirmed with Enter, a key text in any letter case finds
    // its command and brings the row into view; the window stays open.
    void hotkeysFindByKeyText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::newRow("key, lower case") << "alt+f7"
                                         << "Search files ...";
        QTest::newRow("key, mixed case") << "Ctrl+ALT+z"
                                         << "Show menu's hotkeys";
        QTest::newRow("caption, upper case") << "SHOW MENU"
                                             << "Show menu's hotkeys";
    }
    void hotkeysFindByKeyText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        MainWindowWorld w({});
        TShotForm &shot = *w.form->shotForm();
        shot.resize(500, 160); // a few rows in view: the match must be scrolled to
        shot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shot));
        shot.activateWindow();
        shot.FindText->setFocus();
        QTest::keyClicks(shot.FindText, typed);
        // Enter has to run the search without closing the window, which the next check confirms.
        QTest::keyClick(shot.FindText, Qt::Key_Return);
        QVERIFY(shot.isVisible());
        QTreeWidgetItem *current = shot.TreeMenu->currentItem();
        QVERIFY(current);
        QCOMPARE(current->text(0), caption);
        QCOMPARE(current->background(0).color(), QColor(Qt::red));
        const QRect row = shot.TreeMenu->visualItemRect(current);
        // The row's rectangle is given in viewport coordinates. Its center must lie inside, so
        // becoming the current row is not enough: it must also have been scrolled into view.
        QVERIFY2(shot.TreeMenu->viewport()->rect().contains(row.center()),
                 qPrintable(QString::number(row.y())));
        shot.hide();
    }

    void noteSurvivesARestart()
    {
        TestEnv env;
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetInt("StartupPage", 2);
        {
            // The window ends with this block as it would when the program closes, and the note
            // has to be in the store by then.
            TMainForm form(env.services, {});
            form.createWindows();
            form.show();
            QTRY_VERIFY(form.firstShowDone());
            QVERIFY(form.Pane->indexOf(form.noteForm()) >= 0);
            form.noteForm()->Note->setPlainText("call Ann about the\nindexes");
        }
        // A fresh settings object on the same store stands for the next start, so nothing held in
        // memory by the first one can help. It is declared before the form that uses it and
        // therefore outlives it.
        Cfg cfg(*env.store);
        env.services.cfg = &cfg;
        TMainForm form(env.services, {});
        form.createWindows();
        QCOMPARE(form.noteForm()->Note->toPlainText(), QString("call Ann about the\nindexes"));
        // "Note" shows and hides it.
        form.show();
        QTRY_VERIFY(form.firstShowDone());
        const int at = form.Pane->indexOf(form.noteForm());
        QVERIFY(form.Pane->isTabVisible(at));
        // Only the tab's visibility changes. The page is not removed, so the index taken above
        // stays valid for all three checks.
        form.action("NoteShow")->trigger();
        QVERIFY(!form.Pane->isTabVisible(at));
        form.action("NoteShow")->trigger();
        QVERIFY(form.Pane->isTabVisible(at));
    }

    void wholeWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<bool>("found");
        QTest::newRow("other case") << "SELECT * FROM T"
                                    << "select" << true;
        QTest::newRow("longer word") << "selected"
                                     << "select" << false;
        // An underscore joins words, so the phrase here is part of a longer name and not a word of
        // its own.
        QTest::newRow("underscore is a letter") << "my_select"
                                                << "select" << false;
        QTest::newRow("punctuation") << "(select)"
                                     << "select" << true;
        // The first "order  by" has two blanks and does not match; the second one does.
        QTest::newRow("two words") << "order  by x; order by y"
                                   << "order by" << true;
        QTest::newRow("regex signs are text") << "a.b* c"
                                              << "a.b*" << true;
        // A hit inside a longer word must not end the search, since a real one may follow.
        QTest::newRow("word after a longer one") << "selected; select"
                                                 << "select" << true;
        QTest::newRow("only inside words") << "xselect selectx xselectx"
                                           << "select" << false;
        // Case is ignored for letters outside ASCII too, and in UTF-8 these letters take two
        // bytes, which the block sizes below cut apart.
        QTest::newRow("beyond ASCII")
            << QString::fromUtf8("größe; SELECT Größe") << "größe" << true;
    }
    void wholeWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, phrase);
        QFETCH(bool, found);
        QCOMPARE(FileSearch::containsWord(text, phrase), found);
        // Read from a file in blocks of every small size, the phrase cut anywhere: the same.
        QTemporaryDir dir;
        const QString path = dir.filePath("t.sql");
        writeFile(path, text.toUtf8());
        // Sizes run from one byte to one more than the file holds. For "selected", with 8 bytes,
        // that is 1 to 9, so phrases and multi-byte letters are split at each possible place, and
        // the last round reads the file in one go.
        for (qint64 block = 1; block <= text.toUtf8().size() + 1; ++block) {
            bool readable = false;
            QVERIFY2(FileSearch::fileContainsWord(path, phrase, readable, block) == found,
                     qPrintable(QString("block of %1 bytes").arg(block)));
            // A file without the phrase still counts as read; only failing to read it would clear
            // this flag.
            QVERIFY(readable);
        }
    }

    // A file over the size the user set is not read for the phrase; it is counted.
    void largeFilesAreSkipped()
    {
        QTemporaryDir dir;
        // 3 << 20 is 3,145,728 bytes, or 3 MB. With the line added below the file is over a limit
        // of 2 and under one of 4.
        QByteArray big(3 << 20, ' ');
        // The word stands at the very end, so under the larger limit it is found only if the file
        // is read through.
        big += "select 1;\n";
        QFile file(dir.filePath("big.sql"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(big), big.size());
        // Closed before the search so that the buffered bytes are written and the size on disk is
        // final.
        file.close();
        writeFile(dir.filePath("small.sql"), "select 2;\n");
        TestEnv env;
        TFileFindForm form(*env.store, env.interaction);
        form.MaxSize->setText("2");
        search(form, dir.path() + '/', ".sql", "select");
        QCOMPARE(form.files(), QStringList{dir.filePath("small.sql")});
        QCOMPARE(form.status(),
                 QString(" Search complete. Found 1 file(s), 1 not read (unreadable, or over 2 "
                         "MB)"));
        form.MaxSize->setText("4");
        search(form, dir.path() + '/', ".sql", "select");
        // Both files are found now, and small.sql from the first search is not counted twice.
        QCOMPARE(form.files().size(), 2);
    }
};

QTEST_MAIN(TestToolWindows)
#include "tst_toolwindows.moc"
