/*
 * Drives the editor's completion list from outside, through key events, and checks what it offers
 * and what it writes. A test builds a World, sets a text in which "|" marks the caret, opens the
 * list with Ctrl+Space or a typed dot, and compares the entries, their order and the text left
 * behind. Keys go to the editor while the list is open, until Down moves into the list. Tests that
 * expect a table's fields without a dot first open that table's form and then bring the editor's
 * page back to the front.
 */
#include "../frame/MainWindowWorld.h"
#include "TestServers.h"
#include "sql/CompletionElements.h"
#include "sql/FormCode.h"
#include "sql/SqlForm.h"
#include "sql/Templates.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTreeView.h"

#include <QFile>
#include <QTreeView>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
// A shown main window on "Shop" (tables emp and dept), its object tree built, one editor on
// "Shop" holding the text typed.
struct World : MainWindowWorld
{
    // The flag goes into the settings through the callback handed to the base, because the window
    // already exists when this body runs. With smart on, a typed dot opens the list by itself;
    // with it off, only Ctrl+Space does.
    explicit World(bool smart = true)
        : MainWindowWorld({"create table emp(id integer, name text, dept_id integer)",
                           "create table dept(id integer, title varchar(30))",
                           "create table temp_items(id integer)",
                           "create table customers(cust_id integer, cust_name text)",
                           "create table accounts_cur(id integer)",
                           "create view customers_v as select * from customers"},
                          [smart](TestEnv &env) { env.cfg->SetBool("SmartAutoComplete", smart); })
    {
        form->connectionCenter()->OpenConnection("Shop");
        editor = form->NewSQL();
        editor->selectProfile("Shop");
        form->activateWindow();
        // A desktop may refuse to activate a window, so this only warns; a check that depends on
        // the focus has to allow for an inactive window.
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("main window not active");
        editor->GSQL()->setFocus();
    }
    TFormCode &code() { return *form->formCode(); }
    QsciScintilla *text() { return editor->GSQL(); }
    // Sets the text and puts the caret where "|" stands.
    void setText(QString t)
    {
        // The text must hold a mark. The first "|" is taken out and its index becomes the caret:
        // "select |" gives 7, the end of "select ".
        const qsizetype caret = t.indexOf('|');
        t.remove(caret, 1);
        text()->setText(t);
        // The index counts UTF-16 units while Scintilla positions count bytes, so it is converted
        // by walking that many units from position 0. Used directly, it would put the caret too
        // early after a letter that takes more than one byte.
        const long pos
            = text()->SendScintilla(QsciScintilla::SCI_POSITIONRELATIVECODEUNITS, 0L, long(caret));
        text()->SendScintilla(QsciScintilla::SCI_GOTOPOS, pos);
    }
    // Captions in the order of the list, after filtering, so that indexOf on the result can be
    // used to compare ranks.
    QStringList captions()
    {
        QStringList out;
        for (const TFormCode::Entry &e : code().entries())
            out << e.caption;
        return out;
    }
    // Joins caption and detail, as in "title:string", so one comparison pins down both the name
    // and its kind.
    QStringList details()
    {
        QStringList out;
        for (const TFormCode::Entry &e : code().entries())
            out << e.caption + ":" + e.detail;
        return out;
    }
    // The key is sent to the editor, not to the list, as it is when a user asks for completion
    // while writing.
    void ctrlSpace() { QTest::keyClick(text(), Qt::Key_Space, Qt::ControlModifier); }
    TSQLForm *editor = nullptr;
};
} // namespace

// Each test builds its own World, so no text, setting or open table form is carried over from one
// to the next.
class TestCompletion : public QObject
{
    Q_OBJECT
private slots:
    // No word stands before the caret here, so nothing is filtered out and keywords, tables and
    // templates can be seen side by side.
    void ctrlSpaceOpensWithEverySource()
    {
        World w(false);
        // Added before Ctrl+Space, so that the template is there when the list gathers its
        // entries.
        TemplateStore(w.env.paths.dataDir).add("empty tpl");
        w.setText("select |");
        w.ctrlSpace();
        QVERIFY(w.code().CodeOpen());
        QVERIFY(w.code().isVisible());
        // The editor keeps the focus while the list is shown, which is why typing goes on into the
        // text. In an inactive window no widget has the focus, so the check is passed over there.
        QVERIFY(w.text()->hasFocus() || !w.form->isActiveWindow());
        const QStringList all = w.details();
        // Presence is checked before order: indexOf gives -1 for a missing entry, which would pass
        // as the smaller side of the comparisons below.
        QVERIFY(all.contains("SELECT:keyword"));
        QVERIFY(all.contains("emp:table"));
        QVERIFY(all.contains("empty tpl:Template"));
        // Keywords first, then objects, then templates.
        QVERIFY(all.indexOf("SELECT:keyword") < all.indexOf("emp:table"));
        QVERIFY(all.indexOf("emp:table") < all.indexOf("empty tpl:Template"));
    }

    // Typing filters by containment, letter case ignored; Backspace widens; Enter replaces the
    // word at the caret.
    void typingFiltersAndEnterAccepts()
    {
        World w;
        w.setText("select |");
        w.ctrlSpace();
        // The letters go into the text and the filter together: "EMP" leaves emp and temp_items,
        // while dept does not hold these three letters in a row.
        QTest::keyClicks(w.text(), "EMP");
        QCOMPARE(w.code().EnteredCode(), QString("EMP"));
        const QStringList got = w.captions();
        QVERIFY(got.contains("emp"));
        QVERIFY(got.contains("temp_items")); // anywhere in the name
        QVERIFY(!got.contains("dept"));
        // The filter has to hold for the whole list, keywords included, not just for the names
        // picked out above.
        for (const QString &c : got)
            QVERIFY2(c.contains("EMP", Qt::CaseInsensitive), qPrintable(c));
        QTest::keyClick(w.text(), Qt::Key_Backspace);
        QCOMPARE(w.code().EnteredCode(), QString("EM"));
        QVERIFY(w.captions().contains("emp"));
        // The first entry is taken when none is chosen.
        const QString first = w.captions().first();
        QTest::keyClick(w.text(), Qt::Key_Return);
        QVERIFY(!w.code().CodeOpen());
        // The typed "EM" is gone: the entry takes the place of the word instead of being added
        // after it.
        QCOMPARE(w.text()->text(), "select " + first);
    }

    // Shows the order of the groups for the word "TI": title starts with it, DISTINCT and ntile
    // hold it further in. The contains check puts title at index 0 or higher, so the comparisons
    // after it also prove that the other two are present.
    void fieldsOfTheLastTableAndTheirKinds()
    {
        World w;
        w.form->CreateNewTableForm("dept", "Shop");
        // Opening the table form brings its page to the front. The editor's page must be current
        // again before completion is asked for, while the form stays open and supplies its fields.
        w.form->PageBin->setCurrentWidget(w.editor);
        w.setText("select EM|");
        w.ctrlSpace();
        // With smart completion the word before the caret is the prefix.
        QCOMPARE(w.code().EnteredCode(), QString("EM"));
        // Sets the filter word directly, without typing, so the text in the editor still reads
        // "EM" while the list is filtered by "TI".
        w.code().LoadTemplate("TI");
        QVERIFY2(w.details().contains("title:string"), qPrintable(w.details().join(" ")));
        QVERIFY(w.details().contains("title:string"));
        // Fields come before the other names.
        QVERIFY(w.details().indexOf("title:string") < w.details().indexOf("ntile:function"));
        // A name starting with the typed word comes before one holding it further in.
        QVERIFY(w.details().indexOf("title:string") < w.details().indexOf("DISTINCT:keyword"));
        // Among the names holding it, keywords come before the tree's objects.
        QVERIFY(w.details().indexOf("DISTINCT:keyword") < w.details().indexOf("ntile:function"));
    }

    // The word before the caret filters the list at once, with or without smart completion;
    // names starting with it come first, the first entry is selected and Enter takes it.
    void wordBeforeTheCaretFiltersAndTheFirstIsSelected_data()
    {
        QTest::addColumn<bool>("smart");
        QTest::newRow("smart") << true;
        QTest::newRow("not smart") << false;
    }
    void wordBeforeTheCaretFiltersAndTheFirstIsSelected()
    {
        QFETCH(bool, smart);
        World w(smart);
        w.setText("select * from cu|");
        w.ctrlSpace();
        QVERIFY(w.code().CodeOpen());
        QCOMPARE(w.code().EnteredCode(), QString("cu"));
        // Three kinds of match meet here: customers starts with "cu" and is what FROM expects,
        // CURRENT_DATE starts with it but is a keyword, and accounts_cur holds it only near its
        // end.
        const QStringList got = w.captions();
        QVERIFY2(!got.isEmpty() && got.first() == "customers", qPrintable(got.join(' ')));
        // The current row and the selection are separate states of the view, so both are checked:
        // Enter takes the row, and the user sees the selection.
        QCOMPARE(w.code().currentRow(), 0);
        QVERIFY(w.code().list()->selectionModel()->isRowSelected(0, {}));
        // The keywords starting with the word follow; names holding it elsewhere come last.
        QVERIFY(got.contains("CURRENT_DATE"));
        QVERIFY(got.contains("accounts_cur"));
        QVERIFY(got.indexOf("CURRENT_DATE") < got.indexOf("accounts_cur"));
        for (const QString &c : got)
            QVERIFY2(c.contains("cu", Qt::CaseInsensitive), qPrintable(c));
        QTest::keyClick(w.text(), Qt::Key_Return);
        QVERIFY(!w.code().CodeOpen());
        QCOMPARE(w.text()->text(), QString("select * from customers"));
    }

    // The clause at the caret puts the kinds it expects first: tables and views after FROM,
    // JOIN, INTO and UPDATE, columns after SELECT, WHERE, ON, SET, ORDER BY and GROUP BY.
    void clauseRanksTheKinds_data()
    {
        // "cust" fits the table customers, the view customers_v and the columns cust_id and
        // cust_name, so only the clause can decide which comes first. The caret ends the text in
        // each row, which lets the test look for the accepted name at the end.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::newRow("from") << "select cust_name from cust|"
                              << "customers";
        QTest::newRow("join") << "select 1 from emp e join cust|"
                              << "customers";
        QTest::newRow("into") << "insert into cust|"
                              << "customers";
        QTest::newRow("update") << "update cust|"
                                << "customers";
        QTest::newRow("select") << "select cust|"
                                << "cust_id";
        QTest::newRow("where") << "select 1 from customers where cust|"
                               << "cust_id";
        // AND does not end the clause: the WHERE further back still decides.
        QTest::newRow("where, after and") << "select 1 from customers where 1 = 1 and cust|"
                                          << "cust_id";
        QTest::newRow("on") << "select 1 from emp e join customers c on cust|"
                            << "cust_id";
        QTest::newRow("set") << "update customers set cust|"
                             << "cust_id";
        QTest::newRow("order by") << "select * from customers order by cust|"
                                  << "cust_id";
        QTest::newRow("group by") << "select 1 from customers group by cust|"
                                  << "cust_id";
        // The bracket after the table's name turns INSERT INTO from expecting a table to expecting
        // columns.
        QTest::newRow("insert column list") << "insert into customers (cust|"
                                            << "cust_id";
        // The innermost clause counts: the FROM inside the open bracket wins over the WHERE
        // outside it.
        QTest::newRow("subquery in from")
            << "select * from customers where 1 in (select 1 from cust|"
            << "customers";
        // The bracket is closed before the caret, so the FROM inside it no longer counts and the
        // outer WHERE decides.
        QTest::newRow("after the subquery") << "select * from (select 1 from emp) x where cust|"
                                            << "cust_id";
        // The semicolon ends the statement, so the FROM before it has no say. With no clause at
        // the caret, the columns come first.
        QTest::newRow("next statement") << "select 1 from emp;\ncust|"
                                        << "cust_id";
    }
    void clauseRanksTheKinds()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        World w;
        // Makes cust_id and cust_name available as fields, also in the rows whose text names no
        // table before the caret.
        w.form->CreateNewTableForm("customers", "Shop");
        w.form->PageBin->setCurrentWidget(w.editor);
        w.editor->GSQL()->setFocus();
        w.setText(text);
        w.ctrlSpace();
        const QStringList got = w.captions();
        QVERIFY2(!got.isEmpty() && got.first() == first, qPrintable(got.join(' ')));
        QTest::keyClick(w.text(), Qt::Key_Return);
        QVERIFY(w.text()->text().endsWith(first));
    }

    // The word is made of "DE", which stood there before the list opened, and "PT_I", typed
    // afterwards. Only dept_id holds "DEPT_I", and the blank that accepts it is not typed into the
    // text, so the result has no blank at its end.
    void spaceAcceptsAFieldReplacingThePrefix()
    {
        World w;
        w.form->CreateNewTableForm("emp", "Shop");
        w.form->PageBin->setCurrentWidget(w.editor);
        w.editor->GSQL()->setFocus();
        w.setText("select DE|");
        w.ctrlSpace();
        QTest::keyClicks(w.text(), "PT_I");
        QCOMPARE(w.captions(), QStringList({"dept_id"}));
        QTest::keyClick(w.text(), Qt::Key_Space);
        QCOMPARE(w.text()->text(), QString("select dept_id"));
    }

    // Inside each group the source order: the fields in the table's order, the objects in the
    // tree's order, not sorted by name.
    void groupsKeepTheirSourceOrder()
    {
        World w(false);
        w.form->CreateNewTableForm("emp", "Shop");
        w.form->PageBin->setCurrentWidget(w.editor);
        w.setText("select |");
        // Asked for with no word typed, so the groups are listed whole and can be compared with
        // their sources entry by entry.
        w.ctrlSpace();
        QStringList fields, objects;
        for (const TFormCode::Entry &e : w.code().entries()) {
            // Objects are noted with their element code as well as their name, so two objects of
            // one name but of different kinds stay apart. Keywords, functions and templates are
            // not compared here.
            if (e.kind == TFormCode::Kind::Field)
                fields << e.caption;
            else if (e.kind == TFormCode::Kind::Element)
                objects << e.caption + ":" + QString::number(e.elementCode);
        }
        QCOMPARE(fields, QStringList({"id", "name", "dept_id"}));
        // Category by category, each in the order its query gave.
        QStringList tree;
        QTreeWidgetItem *shop
            = ObjectTreeView::findProfileNode(w.form->connectionCenter()->ConnectLst, "Shop");
        QVERIFY(shop);
        // Two levels are walked: the categories below the profile's node and the objects below
        // each category.
        for (int c = 0; c < shop->childCount(); ++c) {
            for (int i = 0; i < shop->child(c)->childCount(); ++i) {
                QTreeWidgetItem *node = shop->child(c)->child(i);
                const QString entry
                    = node->text(0) + ":" + QString::number(ObjectTreeView::imageIndex(node));
                // An object that appears twice in the tree with the same name and image is
                // expected only once in the list.
                if (!tree.contains(entry))
                    tree << entry;
            }
        }
        // Makes sure that the tree was really filled; two empty lists would compare equal at the
        // end.
        QVERIFY(tree.contains("temp_items:65"));
        QStringList byName = tree;
        byName.sort(Qt::CaseInsensitive);
        QVERIFY(byName != tree); // the fixture tells the two orders apart
        QCOMPARE(objects, tree);
    }

    // A blank typed while the list is open closes it: in the editor when there is nothing to
    // take (the blank is typed), in the list always.
    void blankCloses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("intoList");
        QTest::addColumn<QString>("text");
        // An empty list stays open while the word matches nothing, and the blank then reaches the
        // text: the expected text ends in one.
        QTest::newRow("editor, nothing matches") << "zzq" << false << "select zzq ";
        // "dep" would match dept, yet a blank pressed in the list neither takes that entry nor
        // reaches the text.
        QTest::newRow("list") << "dep" << true << "select dep";
    }
    void blankCloses()
    {
        QFETCH(QString, typed);
        QFETCH(bool, intoList);
        QFETCH(QString, text);
        World w;
        w.setText("select |");
        w.ctrlSpace();
        QTest::keyClicks(w.text(), typed);
        QVERIFY(w.code().CodeOpen());
        QWidget *target = w.text();
        if (intoList) {
            // Down moves from the editor into the list, so the blank has to be sent to the list's
            // widget from here on.
            QTest::keyClick(w.text(), Qt::Key_Down);
            QVERIFY(w.code().Opened());
            target = w.code().list();
        } else {
            QVERIFY(w.code().entries().empty());
        }
        QTest::keyClick(target, Qt::Key_Space);
        QVERIFY(!w.code().CodeOpen());
        QVERIFY(!w.code().isVisible());
        // The word is forgotten on closing, so the next list does not start with an old filter.
        QCOMPARE(w.code().EnteredCode(), QString());
        QCOMPARE(w.text()->text(), text);
    }

    // Escape closes the list and leaves the text alone. Backspace only widens the filter while a
    // word is typed; with none, it closes the list and takes the blank before the caret.
    void closingKeys()
    {
        World w;
        w.setText("select |");
        w.ctrlSpace();
        QTest::keyClick(w.text(), Qt::Key_Escape);
        QVERIFY(!w.code().CodeOpen());
        QVERIFY(!w.code().isVisible());
        QCOMPARE(w.text()->text(), QString("select "));
        // Backspace with nothing typed closes and deletes as usual.
        w.ctrlSpace();
        QTest::keyClick(w.text(), Qt::Key_Backspace);
        QVERIFY(!w.code().CodeOpen());
        QCOMPARE(w.text()->text(), QString("select"));
    }

    void upAndDown()
    {
        World w;
        w.setText("select 1\nfrom |emp");
        // Closed: the caret moves.
        QTest::keyClick(w.text(), Qt::Key_Up);
        int line = -1, index = -1;
        w.text()->getCursorPosition(&line, &index);
        QCOMPARE(line, 0);
        w.setText("select |");
        w.ctrlSpace();
        QTest::keyClicks(w.text(), "dep");
        QTest::keyClick(w.text(), Qt::Key_Down);
        QVERIFY(w.code().Opened());
        // The first Down enters the list at its first entry, row 0, and does not skip to the
        // second.
        QCOMPARE(w.code().currentRow(), 0);
        QCOMPARE(w.text()->text(), QString("select dep")); // not passed to the text
        QTest::keyClick(w.code().list(), Qt::Key_Return);
        QCOMPARE(w.text()->text(), QString("select dept"));
        QVERIFY(!w.code().CodeOpen());
    }

    // The alias d is defined after the caret, so the whole statement has to be read and not just
    // the part already typed. After the dot only the columns of dept are offered, with no keywords
    // among them.
    void dotOpensTheColumnsOfTheAlias()
    {
        World w;
        w.setText("select | from emp e join dept d on d.id = e.dept_id");
        QTest::keyClicks(w.text(), "d.");
        // The list may open after the key has been handled, so the checks wait for it and for its
        // columns.
        QTRY_VERIFY(w.code().CodeOpen());
        QCOMPARE(w.code().memberTable(), QString("dept"));
        QTRY_COMPARE(w.details(), QStringList({"id:int", "title:string"}));
        QTest::keyClicks(w.text(), "ti");
        QCOMPARE(w.captions(), QStringList({"title"}));
        // Only "ti" is replaced; the alias and the dot in front of it stay.
        QTest::keyClick(w.text(), Qt::Key_Return);
        QCOMPARE(w.text()->text(),
                 QString("select d.title from emp e join dept d on d.id = e.dept_id"));
    }

    // The columns of s come from the select list of the subquery: id, and name under its new name
    // who. The letter typed after the dot leaves who alone, and its detail is the word "column"
    // instead of a data type.
    void derivedTableColumns()
    {
        World w;
        w.setText("select | from (select id, name as who from emp) s");
        QTest::keyClicks(w.text(), "s.w");
        QTRY_VERIFY(w.code().CodeOpen());
        QCOMPARE(w.details(), QStringList({"who:column"}));
        QTest::keyClick(w.text(), Qt::Key_Return);
        QCOMPARE(w.text()->text(),
                 QString("select s.who from (select id, name as who from emp) s"));
    }

    void dotWithoutSmartCompletionDoesNothing()
    {
        World w(false);
        w.setText("select | from emp e");
        QTest::keyClicks(w.text(), "e.");
        // Gives a list that opens with a delay the time to appear, as the next line checks that
        // none does.
        QTest::qWait(50);
        QVERIFY(!w.code().CodeOpen());
        // Ctrl+Space after the dot still offers the columns.
        w.ctrlSpace();
        QTRY_COMPARE(w.captions(), QStringList({"id", "name", "dept_id"}));
    }

    void templateEntryInsertsItsText()
    {
        World w;
        TemplateStore store(w.env.paths.dataDir);
        const QString file = store.add("top ten");
        // The name that add returns is joined to the data directory as it stands, with no
        // separator put in between.
        QFile f(w.env.paths.dataDir + file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("select * from emp limit 10");
        f.close();
        store.add("missing");
        w.setText("xx top|");
        w.ctrlSpace();
        QCOMPARE(w.captions(), QStringList({"top ten"}));
        QTest::keyClick(w.text(), Qt::Key_Return);
        QCOMPARE(w.text()->text(), QString("xx select * from emp limit 10"));
        // A template whose file is gone inserts nothing; the word is still replaced.
        w.setText("yy missi|ng");
        w.ctrlSpace();
        // The caret stands inside "missing", yet the letters after it go as well: the whole word
        // is replaced, which leaves "yy ".
        w.code().AcceptCompletion();
        QCOMPARE(w.text()->text(), QString("yy "));
    }

    void columnsOnPostgresAreCachedPerConnection()
    {
        DBE_REQUIRE_SERVER(pg, Postgres);
        // The last three values go in with one arg call, which fills the places in a single pass.
        // In separate calls, a "%5" inside a name would be filled by the value that comes next.
        const QString cs = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;"
                                          "Initial Catalog=%3;User ID=%4;Password=%5;")
                               .arg(pg->host)
                               .arg(pg->port)
                               .arg(pg->database, pg->user, pg->password);
        {
            DbConnection db(cs);
            db.open();
            // The server keeps its tables between runs, so one left by a run that broke off must
            // go first.
            db.execute("drop table if exists compl_orders");
            db.execute("create table compl_orders(order_id integer, placed date, note text)");
        }
        World w;
        MainWindowWorld::addProfile(w.env, "Pg", cs, "PostgreSQL.scm");
        // The profile was added after the window had been built, so the editor's list has to be
        // filled again before the profile can be selected.
        w.editor->FillProfileList();
        QVERIFY(w.editor->selectProfile("Pg"));
        w.setText("select o.| from compl_orders o where o.placed is null");
        w.ctrlSpace();
        QTRY_COMPARE(w.details(), QStringList({"order_id:int", "placed:DateTime", "note:string"}));
        // Closes the list, so that the second Ctrl+Space has to gather the columns anew.
        w.code().closeCompletion();
        // Known from now on: the catalogue is not asked again, even with the table gone.
        {
            DbConnection db(cs);
            db.open();
            db.execute("drop table compl_orders");
        }
        w.ctrlSpace();
        // Compared without waiting: columns that are already known must be there at once.
        QCOMPARE(w.captions(), QStringList({"order_id", "placed", "note"}));
        QCOMPARE(w.code().columnCache().tableCount(), 1);
    }
};

QTEST_MAIN(TestCompletion)
#include "tst_completion.moc"
