/*
 * Follows a search text from the box to whatever handles it. A holder passes the text to the
 * selected strategy; the web strategy appends it, percent-encoded, to a configured address and
 * gives the result to the platform object, while the tree, editor and template strategies call a
 * hook that a test sets. TestEnv supplies the settings and a platform that records addresses in
 * openedUrls, so the tests read the outcome there and no browser is needed. The tree search and
 * the name matcher are called directly, without the box. A slot with a matching _data slot runs
 * once per row and builds its objects afresh each time.
 */
#include "TestEnv.h"
#include "support/Errors.h"
#include "tree/FindStrategy.h"
#include "tree/ObjectSearch.h"
#include "tree/SearchBox.h"
#include "tree/TreeSearch.h"
#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Records what it was asked to find.
struct RecordingStrategy : IFindStrategy
{
    // Texts in the order of the calls. Tests compare the whole list, so an extra or missing call
    // shows up as well as a wrong text.
    QStringList asked;
    void Find(const QString &text) override { asked << text; }
};

// Giving the parent to the constructor appends the item as the last child and makes the parent its
// owner. The order of calls is therefore the order of siblings, and nothing has to be deleted.
QTreeWidgetItem *node(QTreeWidgetItem *parent, const QString &text)
{
    return new QTreeWidgetItem(parent, QStringList{text});
}
} // namespace

// The search box: strategy holder, the four strategies, the web address, the tree search,
// and the name patterns of the object search.
class TestFindStrategy : public QObject
{
    Q_OBJECT
private slots:
    // SetStrategy affects later calls only: first keeps "abc" and second gets "def". The
    // strategies are locals declared before the holder, so they outlive it and it must not delete
    // them.
    void holderRunsTheSelectedStrategy()
    {
        RecordingStrategy first, second;
        FindStrategy holder(&first);
        QCOMPARE(holder.SelectedStrategy(), &first);
        holder.ExecuteFind(QStringLiteral("abc"));
        holder.SetStrategy(&second);
        holder.ExecuteFind(QStringLiteral("def"));
        QCOMPARE(first.asked, QStringList{QStringLiteral("abc")});
        QCOMPARE(second.asked, QStringList{QStringLiteral("def")});

        holder.SetStrategy(nullptr);
        holder.ExecuteFind(QStringLiteral("ghi")); // none selected: nothing happens
        // One entry from each recorder, 1 + 1 = 2. A third would mean that "ghi" reached a
        // strategy that was no longer selected.
        QCOMPARE(first.asked.size() + second.asked.size(), 2);
    }

    void webSearchEncodesTheText_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "https://duckduckgo.com/?q="
                               << "qt sql"
                               << "https://duckduckgo.com/?q=qt%20sql";
        // Left as they are, & and = would split the query, # would begin the fragment and + could
        // be read as a blank. Encoded they are %26, %3D, %23 and %2B, and the letters between them
        // pass unchanged.
        QTest::newRow("query characters stay data")
            << "https://duckduckgo.com/?q="
            << "a&b=c#d?e/f+g"
            << "https://duckduckgo.com/?q=a%26b%3Dc%23d%3Fe%2Ff%2Bg";
        // The address has an & and two = of its own, which must stay as they are: only the text
        // after "q=" is encoded. There the quote becomes %27 and the semicolon %3B, while the
        // hyphen needs no encoding.
        QTest::newRow("quotes and semicolons")
            << "https://example.org/search?lang=en&q="
            << "'x'; rm -rf \"$HOME\""
            << "https://example.org/search?lang=en&q=%27x%27%3B%20rm%20-rf%20%22%24HOME%22";
        // One character may give several escapes: ß is two bytes in UTF-8, C3 and 9F, hence
        // %C3%9F.
        QTest::newRow("non-ASCII") << "https://duckduckgo.com/?q=" << QStringLiteral("straße")
                                   << "https://duckduckgo.com/?q=stra%C3%9Fe";
        QTest::newRow("empty text") << "https://duckduckgo.com/?q="
                                    << ""
                                    << "https://duckduckgo.com/?q=";
    }
    void webSearchEncodesTheText()
    {
        QFETCH(QString, address);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TestEnv env;
        env.cfg->SetString(WebFindStrategy::settingName(), address);
        WebFindStrategy web(*env.cfg, env.platform);
        web.Find(text);
        QCOMPARE(env.platform.openedUrls.size(), 1);
        // Compared in encoded form, because QUrl::toString() shows %20 as a blank by default and
        // would hide a difference in the encoding.
        QCOMPARE(env.platform.openedUrls.first().toEncoded(), expected.toUtf8());
        // The text comes back whole from the part after the address.
        const QByteArray encoded = env.platform.openedUrls.first().toEncoded();
        // The address is cut off by its length in bytes, since encoded is a byte array. From the
        // first row "qt%20sql" remains and decodes to "qt sql". This relies on the address itself
        // coming through toEncoded() unchanged.
        QCOMPARE(QUrl::fromPercentEncoding(encoded.mid(address.toUtf8().size())), text);
        QVERIFY(env.platform.started.isEmpty());
    }

    void webSearchDefaultAndBadAddress()
    {
        TestEnv env;
        WebFindStrategy web(*env.cfg, env.platform);
        web.Find(QStringLiteral("sqlite"));
        // With no address set, the default one is used. value(0) gives an empty QUrl if nothing
        // was opened, so the comparison fails instead of reading past the end of the list.
        QCOMPARE(env.platform.openedUrls.value(0).toString(),
                 WebFindStrategy::webSearchDefault() + QStringLiteral("sqlite"));

        // The same strategy object is used while the setting changes under it, so Find has to work
        // with the current address and not with one kept from the constructor.
        for (const char *bad : {"file:///etc/passwd?", "calc.exe", "", "javascript:alert(1)"}) {
            env.cfg->SetString(WebFindStrategy::settingName(), QString::fromLatin1(bad));
            QVERIFY_THROWS_EXCEPTION(AppError, web.Find(QStringLiteral("x")));
        }
        // Still only the page of the valid search, so an address has to be refused before the
        // platform is called.
        QCOMPARE(env.platform.openedUrls.size(), 1);
    }

    // The comparisons are of pointers: byCommand must return the members of strategies themselves,
    // not copies. An unknown command gives nullptr, which a caller has to allow for.
    void strategiesByCommand()
    {
        TestEnv env;
        SearchStrategies strategies(*env.cfg, env.platform);
        QCOMPARE(strategies.byCommand(QStringLiteral("checkFindInWeb")), &strategies.web);
        QCOMPARE(strategies.byCommand(QStringLiteral("checkFindInTree")), &strategies.tree);
        QCOMPARE(strategies.byCommand(QStringLiteral("checkFindInEditor")), &strategies.editor);
        QCOMPARE(strategies.byCommand(QStringLiteral("checkTemplateSearch")),
                 &strategies.templates);
        QCOMPARE(strategies.byCommand(QStringLiteral("Other")), nullptr);
        // A hook not yet set does nothing.
        strategies.templates.Find(QStringLiteral("x"));
        QVERIFY(!strategies.templates.hasHook());
    }

    // The box starts on the web search; each command chooses its strategy and icon; Enter and
    // the right button run it on the box text.
    void searchBoxChoosesAndRuns()
    {
        TestEnv env;
        SearchStrategies strategies(*env.cfg, env.platform);
        // Each hook writes to its own list, so the lists show which strategy ran, how often and
        // with what text. They are captured by reference and must be alive whenever a hook runs.
        QStringList tree, editor, templates;
        strategies.tree.setHook([&tree](const QString &t) { tree << t; });
        strategies.editor.setHook([&editor](const QString &t) { editor << t; });
        strategies.templates.setHook([&templates](const QString &t) { templates << t; });

        QLineEdit edit;
        SearchBox box(edit, strategies);
        // No command has been triggered yet, so this is the state left by the constructor: the
        // holder and the checked command have to agree from the start.
        QCOMPARE(box.holder().SelectedStrategy(), &strategies.web);
        QVERIFY(box.command(QStringLiteral("checkFindInWeb"))->isChecked());
        QCOMPARE(box.command(QStringLiteral("checkFindInWeb"))->text(),
                 QStringLiteral("Web search"));
        QCOMPARE(box.command(QStringLiteral("checkFindInTree"))->text(),
                 QStringLiteral("Find in tree"));
        QCOMPARE(box.command(QStringLiteral("checkFindInEditor"))->text(),
                 QStringLiteral("Find in editor"));
        QCOMPARE(box.command(QStringLiteral("checkTemplateSearch"))->text(),
                 QStringLiteral("Find in templates"));
        QCOMPARE(box.searchButton()->toolTip(), QStringLiteral("Search ..."));

        edit.setText(QStringLiteral("orders"));
        // Return here and Key_Enter further down are different key codes, for the main keyboard
        // and the keypad. Both have to start the search.
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(env.platform.openedUrls.size(), 1);

        QAction *inTree = box.command(QStringLiteral("checkFindInTree"));
        inTree->trigger();
        QCOMPARE(box.holder().SelectedStrategy(), &strategies.tree);
        // QIcon has no comparison operator. Copies of one icon share a cacheKey, so equal keys
        // show that the button took over the command's icon.
        QCOMPARE(box.chooseButton()->icon().cacheKey(), inTree->icon().cacheKey());
        QVERIFY(!box.command(QStringLiteral("checkFindInWeb"))->isChecked());
        box.searchButton()->trigger();
        QCOMPARE(tree, QStringList{QStringLiteral("orders")});

        box.command(QStringLiteral("checkFindInEditor"))->trigger();
        edit.setText(QStringLiteral("select"));
        QTest::keyClick(&edit, Qt::Key_Enter);
        box.command(QStringLiteral("checkTemplateSearch"))->trigger();
        // The box still holds "select" from the editor search, so the template hook receives the
        // same text although it was set only once.
        box.run();
        QCOMPARE(editor, QStringList{QStringLiteral("select")});
        QCOMPARE(templates, QStringList{QStringLiteral("select")});
        QCOMPARE(env.platform.openedUrls.size(), 1);
        QCOMPARE(tree.size(), 1);
    }

    // The rows refer to the tree built in treeSearch(). A nested match is written as parent/text,
    // a top-level one as its text alone.
    void treeSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: no match
        // IDX_CITY, the_city and "Other city" contain the text too; CITY_NAMES wins because the
        // walk goes depth first from the top.
        QTest::newRow("any letter case, first in tree order") << "city"
                                                              << "Tables (3)/CITY_NAMES";
        QTest::newRow("nested before later sibling") << "ORD"
                                                     << "Tables (3)/orders";
        // "Indexes (1)" does not contain "idx_", so the walk has to go on to its child.
        QTest::newRow("collapsed deeper node") << "idx_"
                                               << "Indexes (1)/IDX_CITY";
        QTest::newRow("empty matches the first node") << ""
                                                      << "Work";
        QTest::newRow("profile node itself") << "wor"
                                             << "Work";
        QTest::newRow("no match") << "zzz"
                                  << "";
    }
    void treeSearch()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QTreeWidget tree;
        QTreeWidgetItem *work = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Work")});
        QTreeWidgetItem *tables = node(work, QStringLiteral("Tables (3)"));
        node(tables, QStringLiteral("CITY_NAMES"));
        node(tables, QStringLiteral("orders"));
        node(tables, QStringLiteral("the_city"));
        QTreeWidgetItem *indexes = node(work, QStringLiteral("Indexes (1)"));
        node(indexes, QStringLiteral("IDX_CITY"));
        new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Other city")});
        tree.collapseAll();
        QTreeWidgetItem *before = tables->child(1);
        // Puts the current item on "orders", past the expected match for "city". A search starting
        // from there would find the_city instead of CITY_NAMES. In the row without a match it
        // shows that the current item stays put.
        tree.setCurrentItem(before);

        // Twice: a search always starts again at the first node.
        for (int round = 0; round < 2; ++round) {
            QTreeWidgetItem *found = findInTree(tree, text);
            if (expected.isEmpty()) {
                QCOMPARE(found, nullptr);
                QCOMPARE(tree.currentItem(), before);
                continue;
            }
            QVERIFY(found);
            const QString path = found->parent() ? found->parent()->text(0) + "/" + found->text(0)
                                                 : found->text(0);
            QCOMPARE(path, expected);
            QCOMPARE(tree.currentItem(), found);
            QVERIFY(found->isSelected());
        }
    }

    // A pattern without wildcards may occur anywhere in the name; with * or ? it has to cover the
    // whole name. Letter case does not count in either form.
    void objectPattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("part") << "ord"
                              << "customer_orders" << true;
        QTest::newRow("part, letter case") << "ORD"
                                           << "Orders" << true;
        QTest::newRow("part absent") << "xyz"
                                     << "orders" << false;
        QTest::newRow("empty matches all") << ""
                                           << "orders" << true;
        // "orders" contains no blanks, so a plain substring test would fail here: a pattern of
        // blanks has to count as no pattern at all.
        QTest::newRow("blanks match all") << "  "
                                          << "orders" << true;
        QTest::newRow("star whole name") << "ord*"
                                         << "orders" << true;
        QTest::newRow("star anchored") << "ord*"
                                       << "customer_orders" << false;
        // The first star takes "ustomer" and the second "rder", which leaves c, _o and s to match
        // themselves.
        QTest::newRow("star inside") << "c*_o*s"
                                     << "customer_orders" << true;
        QTest::newRow("question one char") << "cit?"
                                           << "city" << true;
        QTest::newRow("question exactly one") << "cit?"
                                              << "cities" << false;
        // Without a dot in the pattern the schema is ignored and "orders" is compared. With a dot,
        // as in the next rows, the whole of "sales.orders" has to fit.
        QTest::newRow("schema dropped") << "ord*"
                                        << "sales.orders" << true;
        QTest::newRow("dot matches whole") << "sales.o*"
                                           << "sales.orders" << true;
        QTest::newRow("dot, other schema") << "hr.o*"
                                           << "sales.orders" << false;
        QTest::newRow("quote is a character") << "o'r"
                                              << "o'reilly" << true;
        QTest::newRow("sql text is a pattern") << "' or 1=1 --"
                                               << "orders" << false;
        // Percent and underscore are wildcards in SQL LIKE but plain characters here, so "ord%"
        // would need a name with a percent sign in it.
        QTest::newRow("percent is no wildcard") << "ord%"
                                                << "orders" << false;
        QTest::newRow("underscore is literal") << "a_b"
                                               << "axb" << false;
        // Read as a character set, the brackets would ask for a name starting with a or b and miss
        // this one. Taken literally they match themselves, and the star covers the x.
        QTest::newRow("brackets are literal") << "[ab]*"
                                              << "[ab]x" << true;
    }
    void objectPattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(ObjectSearch::matches(pattern, name), matches);
    }
};

// Supplies main() with the application object that the widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFindStrategy)
#include "tst_findstrategy.moc"
