/*
 * Exercises the main window's text commands from the outside: a test puts text into an SQL editor,
 * triggers a command by its action name or its key, and compares the editor text, the history, the
 * clipboard or the prompts. World supplies the window, a database with one table and helpers for
 * the usual steps. Answers to prompts and handlers for dialogs are queued before the command runs,
 * because the command asks while it is being triggered; a prompt with nothing queued counts as
 * cancelled. Commands that rewrite text record the earlier text in the history, so many tests look
 * there as well.
 */
#include "MainWindowWorld.h"
#include "TestServers.h"
#include "commands/FindDialog.h"
#include "frame/MainForm.h"
#include "sql/HistoryForm.h"
#include "sql/RefactorForm.h"
#include "sql/SqlForm.h"
#include "tree/ConnectionCenter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
// The expected texts of the rewriting commands end in this line break even where the input had
// none, and the comparisons are exact.
const QString CRLF = QStringLiteral("\r\n");

// A main window whose database holds emp(A, B) and an SQL editor on it.
struct World : MainWindowWorld
{
    // The columns are created as upper case A and B, and the field commands write them back in
    // that case, as in "select  A, B from emp".
    World()
        : MainWindowWorld({"create table emp(A integer, B text)"})
    {}
    // Opens a further editor and returns it; the window's commands then act on it as the current
    // one. The profile is chosen because the field commands read a table's columns through the
    // editor's own connection.
    TSQLForm *editor(const QString &text)
    {
        TSQLForm *e = form->NewSQL();
        e->selectProfile("Shop");
        e->GSQL()->setText(text);
        return e;
    }
    // The name has to belong to an existing action, since the lookup result is dereferenced at
    // once.
    void run(const char *name) { form->action(QString::fromLatin1(name))->trigger(); }
    // Compares whole entries, not parts of them: after a script with several statements was
    // recorded, asking for one of its statements still gives false.
    bool historyHas(const QString &sql)
    {
        HistoryModel &h = *form->historyForm()->model();
        for (int i = 0; i < h.count(); ++i) {
            if (h.entry(i).sql == sql)
                return true;
        }
        return false;
    }
    // Selects `text` in the editor (its first occurrence).
    static void select(TSQLForm *e, const QString &text)
    {
        // This index counts UTF-16 units, while SCI_SETSEL takes byte positions in the UTF-8 text,
        // so the prefix and the selection are both measured in UTF-8. For "a;b;" in "x; a;b; y;"
        // the index is 3 and the range 3 to 7; an é in front would move both byte positions one
        // further than the index.
        const qsizetype at = e->GSQL()->text().indexOf(text);
        QVERIFY(at >= 0);
        const QByteArray before = e->GSQL()->text().left(at).toUtf8();
        e->GSQL()->SendScintilla(QsciScintilla::SCI_SETSEL,
                                 long(before.size()),
                                 long(before.size() + text.toUtf8().size()));
    }
};
} // namespace

// Slots ending in _data fill a table, and Qt Test runs the slot of the same base name once for
// each row. Each run builds its own window, so text, settings and history do not carry over from
// one test to the next.
class TestTextCommandsWindow : public QObject
{
    Q_OBJECT
private slots:
    void refactorings_data();
    void refactorings();
    void fieldsFromPostgres();
    void renameWordAtCaret();
    void unknownTableKeepsText();
    void sqlMap();
    void removals_data();
    void removals();
    void deleteSomeAsks();
    void caseAndClipboard();
    void redecoding();
    void gotoLine_data();
    void gotoLine();
    void wordWrap();
    void findDialog();
    void replaceDialog();
    void headerBlock();
    void nothingWithoutEditor();
    void menus();
    void editMenu();
    void keys();
};

// The Part's examples through the main window's commands, fields read from SQLite.
void TestTextCommandsWindow::refactorings_data()
{
    // The column names and types have to agree with the QFETCH lines in refactorings(), which look
    // them up by name at run time.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The inserted field list starts with a blank of its own, so two blanks follow "select". The
    // same blank shows up after the bracket in the insert row below.
    QTest::newRow("select fields") << "RefSelectFields"
                                   << "select * from emp"
                                   << "select  A, B from emp" + CRLF;
    QTest::newRow("select *") << "RefSelectAll"
                              << "select a, b from emp"
                              << "select * from emp" + CRLF;
    // The cut starts at the word order and runs to the end, desc included. The blank before it
    // stays, which is why the expected text has one before the line break.
    QTest::newRow("delete order") << "RefDeleteOrder"
                                  << "select * from emp order by 1 desc"
                                  << "select * from emp " + CRLF;
    QTest::newRow("order asc") << "RefOrderAsc"
                               << "select * from emp where x=1"
                               << "select * from emp where x=1\r ORDER BY 1 ASC\n";
    QTest::newRow("order desc") << "RefOrderDesc"
                                << "select * from emp"
                                << "select * from emp ORDER BY 1 DESC" + CRLF;
    // The where clause ends at union, so the second select survives. A cut to the end of the text
    // would lose it.
    QTest::newRow("delete where") << "RefDeleteWhere"
                                  << "select * from emp where x=1 union select * from dept"
                                  << "select * from emp union select * from dept" + CRLF;
    // The list goes between the table name and values. The number of values is not matched against
    // it: two columns are written although one value is given.
    QTest::newRow("insert fields") << "RefInsertToFields"
                                   << "insert into emp values (1)"
                                   << "insert into emp ( A, B) values (1)" + CRLF;
    // Undoes the row above: its expected text, without the line end, is the input here, and the
    // bracketed list disappears together with its blanks.
    QTest::newRow("insert all") << "RefInsertToAll"
                                << "insert into emp ( A, B) values (1)"
                                << "insert into emp values (1)" + CRLF;
    // Line breaks go in front of where and or. The blanks that stood before those words stay at
    // the ends of the lines, so "where id=1 " keeps its last one.
    QTest::newRow("format") << "FormatStr"
                            << "select name from emp where id=1 or id=2;"
                            << "select name from emp " + CRLF + "where id=1 " + CRLF + "or id=2;"
                                   + CRLF;
    // With nothing selected the whole text is doubled. Each copy ends in a line break and one more
    // separates them, which gives "x", an empty line and "x".
    QTest::newRow("duplicate") << "CopyStr"
                               << "x"
                               << "x" + CRLF + CRLF + "x" + CRLF;
    // The second where sits inside a string literal and must not be taken for a clause. The cut
    // runs from the real where to the end of the text, closing quote included.
    QTest::newRow("literal untouched") << "RefDeleteWhere"
                                       << "select * from emp where s = 'a where b'"
                                       << "select * from emp " + CRLF;
}

// Runs one row of the table: the command must turn input into expected, keep the input in the
// history and be undoable.
void TestTextCommandsWindow::refactorings()
{
    QFETCH(QString, command);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    World w;
    TSQLForm *e = w.editor(input);
    w.form->action(command)->trigger();
    QCOMPARE(e->GSQL()->text(), expected);
    // The history holds the text as it was before the command, so the lookup uses the input and
    // not the result.
    QVERIFY(w.historyHas(input));
    // Undo takes the rewrite back.
    e->GSQL()->undo();
    // One undo call has to be enough. A command that rewrote the text in several undo steps would
    // leave a half-changed text here.
    QCOMPARE(e->GSQL()->text(), input);
}

// The field lists come from the editor's own connection, here a PostgreSQL database.
void TestTextCommandsWindow::fieldsFromPostgres()
{
    DBE_REQUIRE_SERVER(pg, Postgres);
    // The last three values are filled in by a single arg call, which replaces its places in one
    // pass. A percent sign followed by a digit in one of them is therefore not mistaken for a
    // further place.
    const QString cs = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;"
                                      "Initial Catalog=%3;User ID=%4;Password=%5;")
                           .arg(pg->host)
                           .arg(pg->port)
                           .arg(pg->database, pg->user, pg->password);
    {
        // The table is set up through a connection of its own, which the block ends before the
        // window is created.
        DbConnection db(cs);
        db.open();
        // A table left on the server by an earlier run would make the create statement fail, so it
        // is dropped first.
        db.execute("drop table if exists dbe_ref_emp");
        db.execute("create table dbe_ref_emp(id integer, created_at date, descr text)");
    }
    // The callback holds cs by reference, which is sound because cs is declared before m and
    // outlives it.
    MainWindowWorld m(
        {}, [&cs](TestEnv &env) { MainWindowWorld::addProfile(env, "Pg", cs, "PostgreSQL.scm"); });
    TSQLForm *e = m.form->NewSQL();
    QVERIFY(e->selectProfile("Pg"));
    // The text is full of near misses: descr begins with desc, and the literal 'from x' contains
    // from. The two commands that follow must find the table and the order clause without touching
    // either.
    e->GSQL()->setText("select * from dbe_ref_emp where descr <> 'from x' order by 1 desc");
    m.form->action("RefSelectFields")->trigger();
    QCOMPARE(e->GSQL()->text(),
             "select  id, created_at, descr from dbe_ref_emp where descr <> 'from x' order by 1 "
             "desc"
                 + CRLF);
    // Works on the result of the previous command, which already ends in a line break. The
    // expected text still ends in just one, so a second must not be added.
    m.form->action("RefDeleteOrder")->trigger();
    QCOMPARE(e->GSQL()->text(),
             "select  id, created_at, descr from dbe_ref_emp where descr <> 'from x' " + CRLF);
    e->GSQL()->setText("insert into dbe_ref_emp values (1, null, 'a')");
    m.form->action("RefInsertToFields")->trigger();
    QCOMPARE(e->GSQL()->text(),
             "insert into dbe_ref_emp ( id, created_at, descr) values (1, null, 'a')" + CRLF);
}

void TestTextCommandsWindow::renameWordAtCaret()
{
    World w;
    TSQLForm *e = w.editor("select a from emp where a > 1");
    // "select a from " fills columns 0 to 13 and emp the columns 14 to 16, so column 15 lies
    // between e and m. The command has to widen the caret position to the whole word.
    e->GSQL()->setCursorPosition(0, 15); // inside "emp"
    w.env.interaction.queue(QStringLiteral("dept"));
    w.run("RefRename");
    // A rename replaces the word alone. Unlike the rewrites above it adds no line break at the
    // end.
    QCOMPARE(e->GSQL()->text(), QStringLiteral("select a from dept where a > 1"));
    const auto &p = w.env.interaction.prompts().back();
    QCOMPARE(p.title, QStringLiteral("Rename"));
    QCOMPARE(p.text, QStringLiteral("Enter new name"));
    // Cancel leaves the text as it is.
    e->GSQL()->setCursorPosition(0, 15);
    // Nothing is queued this time, so the prompt returns as cancelled.
    w.run("RefRename");
    QCOMPARE(e->GSQL()->text(), QStringLiteral("select a from dept where a > 1"));
}

void TestTextCommandsWindow::unknownTableKeepsText()
{
    World w;
    TSQLForm *e = w.editor("select * from nowhere -- note");
    // The database has no table of this name, so the column lookup comes back empty. The command
    // must then stop before it writes: the star, the comment and even the missing line end stay.
    w.run("RefSelectFields");
    QCOMPARE(e->GSQL()->text(), QStringLiteral("select * from nowhere -- note"));
    // value(0) yields an empty string when no message was shown, so a silent command fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(w.env.interaction.texts("message").value(0),
             QStringLiteral("No fields found for table \"nowhere\""));
}

// The dialog is driven by a queued handler that runs while the dialog is open. It only stores what
// it sees in local variables, and the checks follow once it has closed: QVERIFY and QCOMPARE leave
// with a plain return, which does not fit a lambda that returns an int.
void TestTextCommandsWindow::sqlMap()
{
    World w;
    const QString script = "select 1;\r\n-- two\r\nselect 2;\r\n\r\n/* old */;\r\nselect 3";
    TSQLForm *e = w.editor(script);
    // The map splits the script at this delimiter, so it is set before the dialog opens.
    w.env.cfg->SetString("Delimiter", ";");
    QStringList rows, rowsAfterComment;
    QString afterComment, afterDelete, afterUndo;
    // No caret can be on line -1, so the check below fails if the handler never gets as far as the
    // click.
    int lineOfThird = -1;
    w.env.interaction.queueDialog([&](QDialog &d) {
        // A cast to a reference throws if another kind of dialog turns up, so the handler cannot
        // go on with the wrong one.
        auto &map = dynamic_cast<TRefactorForm &>(d);
        // Reads the rows afresh at each call, since the commands below change them.
        const auto texts = [&map] {
            QStringList out;
            for (int i = 0; i < map.RefactorList()->count(); ++i)
                out << map.RefactorList()->item(i)->text();
            return out;
        };
        rows = texts();
        // A click on a row moves the editor to its statement.
        d.show();
        // The click needs a dialog that is on screen. Leaving here keeps lineOfThird at -1, so the
        // test fails instead of passing by accident.
        if (!QTest::qWaitForWindowExposed(&d))
            return int(QDialog::Rejected);
        const QRect third = map.RefactorList()->visualItemRect(map.RefactorList()->item(3));
        // visualItemRect gives coordinates of the viewport, so the click is sent to the viewport
        // and not to the list widget itself.
        QTest::mouseClick(map.RefactorList()->viewport(), Qt::LeftButton, {}, third.center());
        int index = 0;
        e->GSQL()->getCursorPosition(&lineOfThird, &index);
        map.RefactorList()->setCurrentRow(1);
        map.command("CommentAction")->trigger();
        afterComment = e->GSQL()->text();
        rowsAfterComment = texts();
        // Row 0 is select 1. Deleting it takes its delimiter and line break along, so the text
        // afterwards starts directly with "-- two".
        map.RefactorList()->setCurrentRow(0);
        map.command("DeleteAction")->trigger();
        afterDelete = e->GSQL()->text();
        // One click on the strip takes back the deletion and the commenting out together: the text
        // afterwards has to equal the script from the start.
        QTest::mouseClick(map.undoStrip(), Qt::LeftButton);
        afterUndo = e->GSQL()->text();
        // Counts on the undo having brought the list back too, so that row 3 is select 3 again.
        // The history check at the end confirms which statement ran.
        map.RefactorList()->setCurrentRow(3);
        map.command("ExecuteAction")->trigger();
        return int(QDialog::Accepted);
    });
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    e->GSQL()->setFocus();
    // Shortcuts reach the commands only in an active window with the focus in place, hence the
    // steps before. The key press returns after the dialog has closed, so the collected results
    // can be read straight away.
    QTest::keyClick(e->GSQL(), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!w.env.interaction.prompts().empty());
    QCOMPARE(w.env.interaction.prompts().back().title, QStringLiteral("SQL Map"));
    // A piece with a statement is listed without its leading comment, so "-- two" is missing from
    // row 1. A piece made of nothing but a comment is marked "(comment)".
    QCOMPARE(rows, (QStringList{"select 1", "select 2", "(comment) /* old */", "select 3"}));
    QCOMPARE(lineOfThird, 5);
    // Only the chosen statement changes: the comments, blank lines and delimiters stay.
    QCOMPARE(
        afterComment,
        QStringLiteral("select 1;\r\n-- two\r\n/* select 2 */;\r\n\r\n/* old */;\r\nselect 3"));
    // With select 2 commented out, its piece holds only comments. It is now listed in full with
    // the mark, including the "-- two" that was left out before.
    QCOMPARE(
        rowsAfterComment,
        (QStringList{
            "select 1", "(comment) -- two\r\n/* select 2 */", "(comment) /* old */", "select 3"}));
    QCOMPARE(afterDelete,
             QStringLiteral("-- two\r\n/* select 2 */;\r\n\r\n/* old */;\r\nselect 3"));
    QCOMPARE(afterUndo, script);
    // Two changes were made, so two earlier texts must be recorded: the script before the
    // commenting out, and its result before the deletion.
    QVERIFY(w.historyHas(script));
    QVERIFY(w.historyHas(afterComment));
    // Execute ran the one statement in the editor.
    QVERIFY(e->waitForRun());
    QVERIFY(w.historyHas("select 3"));
    // The recorded script contains select 1 but does not count, because historyHas compares whole
    // entries. Only a separate run of that statement would make this fail.
    QVERIFY(!w.historyHas("select 1"));
}

// An empty selection means that the command works on the whole text.
void TestTextCommandsWindow::removals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("expected");
    // The two semicolons inside the selection go. The one after x and the one after y lie outside
    // it and stay.
    QTest::newRow("; in selection") << "delKey"
                                    << "x; a;b; y;"
                                    << "a;b;"
                                    << "x; ab y;";
    // Go by the rows and not by the action names: DELETEC removes double quotes, DeletePascal
    // single quotes and DelPhpKey backslashes.
    QTest::newRow("double quote") << "DELETEC"
                                  << "select \"a\""
                                  << ""
                                  << "select a";
    QTest::newRow("quote") << "DeletePascal"
                           << "'a'"
                           << ""
                           << "a";
    QTest::newRow("backslash") << "DelPhpKey"
                               << "a\\b"
                               << ""
                               << "ab";
    // Of the five lines the empty one and the one with three blanks go, while the line holding a
    // tab stays. The last line also gains a line break.
    QTest::newRow("empty lines") << "DeleteLines"
                                 << "a\r\n\r\n   \r\n\t\r\nb"
                                 << ""
                                 << "a\r\n\t\r\nb\r\n";
}

void TestTextCommandsWindow::removals()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, selection);
    QFETCH(QString, expected);
    World w;
    TSQLForm *e = w.editor(text);
    if (!selection.isEmpty())
        World::select(e, selection);
    w.form->action(command)->trigger();
    QCOMPARE(e->GSQL()->text(), expected);
    // The history gets what the command worked on: the selected part if there was one, otherwise
    // the whole text.
    QVERIFY(w.historyHas(selection.isEmpty() ? text : selection));
}

void TestTextCommandsWindow::deleteSomeAsks()
{
    World w;
    TSQLForm *e = w.editor("a-b-c");
    // The answer is a set of single characters, not a string to look for. "-x" never occurs in
    // "a-b-c", yet both hyphens go; the x simply matches nothing.
    w.env.interaction.queue(QStringLiteral("-x"));
    w.run("DeleteSome");
    QCOMPARE(e->GSQL()->text(), QStringLiteral("abc"));
    const auto &p = w.env.interaction.prompts().back();
    QCOMPARE(p.title, QStringLiteral("Set symbol to delete"));
    QCOMPARE(p.text, QStringLiteral("Enter symbol"));
    w.run("DeleteSome"); // cancelled: recorded, unchanged
    QCOMPARE(e->GSQL()->text(), QStringLiteral("abc"));
    // "abc" is what the first run left behind, so an entry with it shows that the second run
    // recorded the text before asking.
    QVERIFY(w.historyHas("abc"));
}

void TestTextCommandsWindow::caseAndClipboard()
{
    World w;
    TSQLForm *e = w.editor(QString::fromUtf8("straße é"));
    // Taken before the case commands, to show below that they add nothing to the history.
    const int before = w.form->historyForm()->model()->count();
    w.run("caseUpper");
    // Only the letters a to z change: ß and é keep their form, so the way back to lower case gives
    // exactly the first text.
    QCOMPARE(e->GSQL()->text(), QString::fromUtf8("STRAßE é"));
    w.run("caseLower");
    QCOMPARE(e->GSQL()->text(), QString::fromUtf8("straße é"));
    QCOMPARE(w.form->historyForm()->model()->count(), before);
    e->GSQL()->setText("select 'x'\r\nfrom t");
    w.run("CopyAsDelphi");
    // Each line becomes a quoted string, joined by a plus sign. Quotes inside are doubled, so the
    // first line ends in three: two for the one after x and one that closes the string.
    QCOMPARE(w.env.platform.clipboard, "'select ''x'''+" + CRLF + "'from t'" + CRLF);
    w.run("CopyAsCPP");
    // Here the strings stand in double quotes, so the single quotes inside need no doubling.
    QCOMPARE(w.env.platform.clipboard, "\"select 'x'\"+" + CRLF + "\"from t\"" + CRLF);
}

void TestTextCommandsWindow::redecoding()
{
    World w;
    const QString original = QString::fromUtf8("select 'Grüße'");
    TSQLForm *e = w.editor(original);
    w.run("ConvertUTF8");
    const QString misread = e->GSQL()->text();
    // The misread form itself is not pinned down, only that it differs. The step back below shows
    // that no character was lost on the way.
    QVERIFY(misread != original);
    w.run("ConvertAnsi");
    QCOMPARE(e->GSQL()->text(), original);
    // Text that would be lost: a message and no change.
    w.run("ConvertAnsi");
    QCOMPARE(e->GSQL()->text(), original);
    // back() is the newest prompt, so this looks at the message of the second ConvertAnsi.
    QCOMPARE(w.env.interaction.prompts().back().kind, QStringLiteral("message"));
    QVERIFY(w.env.interaction.prompts().back().text.contains("left as it is"));
}

// Answers count lines from 1, whereas caretLine and caretIndex count from 0.
void TestTextCommandsWindow::gotoLine_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<int>("caretIndex");
    QTest::newRow("2") << "2"
                       << "two" << 1 << 3;
    // Past the last line the caret goes to the end of the text, index 5 after "three", and nothing
    // is selected.
    QTest::newRow("10") << "10"
                        << "" << 2 << 5;
    // Below the first line the caret goes to the very start, again with nothing selected.
    QTest::newRow("-5") << "-5"
                        << "" << 0 << 0;
    // An answer that is not a number acts like 1: the first line is selected.
    QTest::newRow("abc") << "abc"
                         << "one" << 0 << 3;
}

void TestTextCommandsWindow::gotoLine()
{
    QFETCH(QString, answer);
    QFETCH(QString, selected);
    QFETCH(int, caretLine);
    QFETCH(int, caretIndex);
    World w;
    TSQLForm *e = w.editor("one\ntwo\nthree");
    e->GSQL()->setCursorPosition(1, 1);
    w.env.interaction.queue(answer);
    w.run("GotoLine");
    QCOMPARE(w.env.interaction.prompts().back().title, QStringLiteral("Enter line number (1 - 3)"));
    QCOMPARE(w.env.interaction.prompts().back().text, QStringLiteral("Number :"));
    QCOMPARE(e->GSQL()->selectedText(), selected);
    int line = -1, index = -1;
    e->GSQL()->getCursorPosition(&line, &index);
    QCOMPARE(line, caretLine);
    QCOMPARE(index, caretIndex);
    // One line: nothing is asked.
    e->GSQL()->setText("one");
    // Without this the prompt from the first run would still be in the list and the check below
    // would fail.
    w.env.interaction.clearPrompts();
    w.run("GotoLine");
    QVERIFY(w.env.interaction.prompts().empty());
}

void TestTextCommandsWindow::wordWrap()
{
    World w;
    TSQLForm *first = w.editor("a");
    QAction *wrap = w.form->action("WordWrapAction");
    QVERIFY(!wrap->isChecked());
    // One trigger has three effects, checked in turn: the mark on the action, the mode of the
    // current editor and the stored setting that new editors start from.
    wrap->trigger();
    QVERIFY(wrap->isChecked());
    QCOMPARE(first->GSQL()->wrapMode(), QsciScintilla::WrapWord);
    QVERIFY(w.env.cfg->GetBool("WordWrap", false));
    // A new editor follows the setting; turning it off there leaves the first as it is.
    TSQLForm *second = w.editor("b");
    QCOMPARE(second->GSQL()->wrapMode(), QsciScintilla::WrapWord);
    // The second editor is the current one now, so the switch applies to it alone.
    wrap->trigger();
    QCOMPARE(second->GSQL()->wrapMode(), QsciScintilla::WrapNone);
    QVERIFY(!wrap->isChecked());
    // The mark follows the page in front. The first editor still wraps, so the action must show as
    // checked again without being triggered.
    w.form->PageBin->setCurrentWidget(first);
    QVERIFY(wrap->isChecked());
}

void TestTextCommandsWindow::findDialog()
{
    World w;
    // The three words start at columns 7, 16 and 21, and the checks below rely on these numbers.
    TSQLForm *e = w.editor("select emp from EMP, emp");
    World::select(e, "emp");
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    e->GSQL()->setFocus();
    QTest::keyClick(e->GSQL(), Qt::Key_F, Qt::ControlModifier);
    auto *find = qobject_cast<TFindDialog *>(w.form->findDialog());
    QTRY_VERIFY(find->isVisible());
    // The dialog takes the selected text as its search text when it opens.
    QCOMPARE(find->findText(), QStringLiteral("emp"));
    QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    int lf, ifrom, lt, ito;
    e->GSQL()->getSelection(&lf, &ifrom, &lt, &ito);
    QCOMPARE(ifrom, 16); // EMP: case does not matter
    find->matchCaseBox()->setChecked(true);
    w.run("FindNext"); // F3
    e->GSQL()->getSelection(&lf, &ifrom, &lt, &ito);
    // The search goes on after EMP, which ends at column 19. With the case box ticked, the next
    // hit is the lower case word at 21.
    QCOMPARE(ifrom, 21);
    QVERIFY(w.env.interaction.prompts().empty());
    // After the last hit the search does not start again from the top: the word at column 7 would
    // match, yet the message appears.
    w.run("FindNext");
    QCOMPARE(w.env.interaction.texts("message").value(0), QStringLiteral("Text not found!"));
    // The editor's own Find command opens the same dialog; there is no input box any more.
    find->hide();
    e->command("FindText")->trigger();
    QVERIFY(find->isVisible());
    QVERIFY(w.env.interaction.texts("input").isEmpty());
}

void TestTextCommandsWindow::replaceDialog()
{
    World w;
    TSQLForm *e = w.editor("aa");
    w.run("ReplaceWord");
    auto *replace = qobject_cast<TReplaceDialog *>(w.form->replaceDialog());
    QVERIFY(replace->isVisible());
    QTest::keyClicks(replace->findEdit(), "a");
    QTest::keyClicks(replace->replaceEdit(), "ab");
    QTest::mouseClick(replace->replaceAllButton(), Qt::LeftButton);
    // Replacing all does not look into the text it has just put in. Each of the two letters
    // becomes "ab"; searching the inserted "ab" again would never end.
    QCOMPARE(e->GSQL()->text(), QStringLiteral("abab"));
    QTest::mouseClick(replace->replaceButton(), Qt::LeftButton);
    // A single replace changes the first a only: "abab" becomes "ab" followed by "bab".
    QCOMPARE(e->GSQL()->text(), QStringLiteral("abbab"));
    QCOMPARE(e->GSQL()->selectedText(), QString());
    replace->findEdit()->setText("zz");
    QTest::mouseClick(replace->replaceAllButton(), Qt::LeftButton);
    QCOMPARE(w.env.interaction.texts("message").value(0),
             QStringLiteral("Search text zz not found!"));
    QCOMPARE(e->GSQL()->text(), QStringLiteral("abbab"));
    // Its Find Next hands the text to the find dialog and searches.
    replace->findEdit()->setText("bab");
    // The search starts at the caret. From the start of "abbab" it finds "bab" at column 2.
    e->GSQL()->setCursorPosition(0, 0);
    QTest::mouseClick(replace->findNextButton(), Qt::LeftButton);
    QCOMPARE(qobject_cast<TFindDialog *>(w.form->findDialog())->findText(), QStringLiteral("bab"));
    QCOMPARE(e->GSQL()->selectedText(), QStringLiteral("bab"));
}

void TestTextCommandsWindow::headerBlock()
{
    World w;
    // The template and the value for its %author% mark come from the settings, so both are set
    // before the command reads them.
    w.env.cfg->SetString("Author", "Ann");
    w.env.cfg->SetString("ComText", "-- Author is %author%");
    TSQLForm *e = w.editor("select 1");
    w.run("Addchanges");
    QCOMPARE(e->GSQL()->text(), "-- Author is Ann" + CRLF + "select 1");
    // This block goes above the one already there, which is why the text below still ends in the
    // author line and the statement.
    w.run("AddCopyright");
    QVERIFY(e->GSQL()->text().startsWith(
        "-----------------------------------------------------------------\r\n--\r\n-- This SQL "
        "Script created in Database Editor "));
    QVERIFY(e->GSQL()->text().endsWith("-- Author is Ann" + CRLF + "select 1"));
    // The start of the header is compared literally. For the rest it is enough that the mark was
    // replaced, so the test does not depend on the version number.
    QVERIFY(!e->GSQL()->text().contains("%version%"));
    // Also in the editor's context menu.
    QVERIFY(e->command("AddCopyright"));
    QVERIFY(e->command("Addchanges"));
}

void TestTextCommandsWindow::nothingWithoutEditor()
{
    World w;
    // Leaves the window without an editor, the state in which the commands below have nothing to
    // act on.
    w.form->action("Closeall")->trigger();
    QVERIFY(!w.form->currentEditor());
    for (const char *name : {"delKey",
                             "caseUpper",
                             "RefSelectFields",
                             "GotoLine",
                             "FindWord",
                             "ShowSQLMap",
                             "CopyAsDelphi",
                             "AddCopyright"}) {
        QAction *a = w.form->action(QString::fromLatin1(name));
        QVERIFY2(a, name);
        QVERIFY2(!a->isEnabled(), name);
        // Triggering a disabled action must have no effect. The checks after the loop would notice
        // a prompt or a changed clipboard from one of these commands.
        a->trigger();
    }
    QVERIFY(w.env.interaction.prompts().empty());
    QVERIFY(w.env.platform.clipboard.isEmpty());
}

void TestTextCommandsWindow::menus()
{
    World w;
    auto *refactor = w.form->menuBar()->findChild<QMenu *>("mnuRefactor");
    QVERIFY(refactor);
    QStringList captions;
    for (QAction *a : refactor->actions())
        captions << a->text();
    // The captions are compared letter by letter, so "Dublicate" has to stay spelled as it is
    // here.
    for (const char *c : {"Change \"SELECT *\" to \"SELECT fields\"",
                          "Delete \"Where\"",
                          "Dublicate",
                          "Delete \" symbol",
                          "Delete \\ symbol",
                          "Delete empty lines",
                          "to Upper case"})
        QVERIFY2(captions.contains(QString::fromLatin1(c)), c);
    QVERIFY(!captions.contains("Show SQL Map"));
    QCOMPARE(w.form->action("RefSelectFields")->shortcut(), QKeySequence("Ctrl+Shift+F"));
    QCOMPARE(w.form->action("RefSelectAll")->shortcut(), QKeySequence("Ctrl+Shift+Alt+A"));
    // The blank at the end belongs to the expected text.
    QCOMPARE(w.form->action("CopyStr")->statusTip(), QStringLiteral("Dublicate selection "));
    QCOMPARE(w.form->action("FormatStr")->statusTip(), QStringLiteral("Format sql script"));
    QCOMPARE(w.form->action("FindNext")->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(w.form->action("ReplaceWord")->shortcut(), QKeySequence("Ctrl+R"));
    QCOMPARE(w.form->action("GotoLine")->shortcut(), QKeySequence("Ctrl+G"));
    // No other command of the window or of an editor answers the same keys.
    w.editor("select 1");
    // With an editor open, its own actions exist as well and take part in the comparison.
    for (const char *name : {"RefSelectFields",
                             "RefSelectAll",
                             "RefInsertToFields",
                             "RefInsertToAll",
                             "RefRename",
                             "CopyStr",
                             "ShowSQLMap",
                             "GotoLine",
                             "FindWord",
                             "FindNext",
                             "ReplaceWord"}) {
        QAction *mine = w.form->action(QString::fromLatin1(name));
        // The search covers the whole tree of children, so actions of editors and panels are
        // included. Those without a key are skipped, or two of them would count as a clash.
        for (QAction *other : w.form->findChildren<QAction *>()) {
            // The connection center's own Ctrl+Shift+D holds inside the center (keysInCenter).
            if (other == mine || other->shortcut().isEmpty()
                || other->objectName() == "DublicateConnection")
                continue;
            QVERIFY2(other->shortcut() != mine->shortcut(),
                     qPrintable(QString::fromLatin1(name) + " and " + other->objectName()));
        }
    }
}

// The platform's editing commands in the Edit menu, each showing its key; they act on the text
// control with the focus, whose own keys keep working.
void TestTextCommandsWindow::editMenu()
{
    World w;
    auto *edit = w.form->menuBar()->findChild<QMenu *>("mnuEdit");
    QVERIFY(edit);
    // Separators have no caption and submenus are not commands, so both are left out of the map.
    QMap<QString, QKeySequence> keys;
    for (QAction *a : edit->actions()) {
        if (!a->isSeparator() && !a->menu())
            keys.insert(a->text(), a->shortcut());
    }
    const QList<std::pair<QString, QKeySequence>> expected{{"Copy", QKeySequence("Ctrl+C")},
                                                           {"Cut", QKeySequence("Ctrl+X")},
                                                           {"Paste", QKeySequence("Ctrl+V")},
                                                           {"Delete", QKeySequence(Qt::Key_Delete)},
                                                           {"Undo", QKeySequence("Ctrl+Z")},
                                                           {"Redo", QKeySequence("Ctrl+Shift+Z")},
                                                           {"Select All", QKeySequence("Ctrl+A")}};
    for (const auto &[caption, key] : expected) {
        QVERIFY2(keys.contains(caption), qPrintable(caption));
        QCOMPARE(keys.value(caption), key);
    }

    TSQLForm *e = w.editor("select 12");
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    // The Edit menu's commands act on the control that has the focus, so the focus must be settled
    // before the trigger.
    e->GSQL()->setFocus();
    QTRY_VERIFY(e->GSQL()->hasFocus());
    World::select(e, "12");
    w.form->findChild<QAction *>("EditDelete")->trigger();
    QCOMPARE(e->GSQL()->text(), QString("select "));
    // The editor's own keys: Ctrl+A selects, Del deletes.
    QTest::keyClick(e->GSQL(), Qt::Key_A, Qt::ControlModifier);
    // The blank left after "select" is selected too; the Delete key that follows then empties the
    // editor.
    QCOMPARE(e->GSQL()->selectedText(), QString("select "));
    QTest::keyClick(e->GSQL(), Qt::Key_Delete);
    QCOMPARE(e->GSQL()->text(), QString());
}

// Real key presses: the editor's keys reach the main window's commands; inside the connection
// center Ctrl+Shift+D is the center's own.
void TestTextCommandsWindow::keys()
{
    World w;
    TSQLForm *e = w.editor("select * from emp");
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    e->GSQL()->setFocus();
    QTRY_VERIFY(e->GSQL()->hasFocus());
    QTest::keyClick(e->GSQL(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e->GSQL()->text(), "select  A, B from emp" + CRLF);
    e->GSQL()->setText("x");
    QTest::keyClick(e->GSQL(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e->GSQL()->text(), "x" + CRLF + CRLF + "x" + CRLF);
    QWidget *center = w.form->connectionCenter();
    // A fallback in case the loop below finds no visible child that accepts the focus.
    QWidget *inside = center->focusProxy() ? center->focusProxy() : center->nextInFocusChain();
    for (QWidget *c : center->findChildren<QWidget *>()) {
        if (c->focusPolicy() != Qt::NoFocus && c->isVisible()) {
            inside = c;
            break;
        }
    }
    inside->setFocus();
    QTRY_VERIFY(center->isAncestorOf(QApplication::focusWidget()));
    // While the focus is inside the center, the main window gives up its key for CopyStr. Two
    // active actions on Ctrl+Shift+D would be ambiguous, and Qt would then trigger neither.
    QTRY_VERIFY(w.form->action("CopyStr")->shortcut().isEmpty());
    e->GSQL()->setFocus();
    // The key returns once the focus is back in the editor. The waiting form is used because the
    // change follows the focus and need not be immediate.
    QTRY_COMPARE(w.form->action("CopyStr")->shortcut(), QKeySequence("Ctrl+Shift+D"));
}

QTEST_MAIN(TestTextCommandsWindow)
#include "tst_textcommands_window.moc"
