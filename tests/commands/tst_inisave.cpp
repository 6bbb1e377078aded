/*
 * Checks how the state of a window is written to the settings store and read back, at three
 * levels. RegistryIni maps sections and values to store keys, TINISave turns widgets into sections
 * under its path, and TDataKeeper runs the load and the save at the right moments of its owner's
 * life. The usual course is to save a form, change it, load it and compare, with a look into the
 * store between for the exact value names. A TSaveMask decides which properties take part.
 */
#include "StateForm.h"
#include "TestEnv.h"
#include "commands/DataKeeper.h"
#include "commands/IniSave.h"
#include "commands/RegistryIni.h"
#include "support/UserStore.h"

#include <QTimer>
#include <QtTest>

class TestIniSave : public QObject
{
    Q_OBJECT

private slots:
    // --- the INI adapter ---

    void readEncodings_data()
    {
        QTest::addColumn<int>("kind"); // UserStore::Kind of the stored value, 0: nothing stored
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("asInteger"); // read with the default 77
        QTest::addColumn<bool>("asBoolDefaultTrue");
        QTest::addColumn<bool>("asBoolDefaultFalse");
        // The same default 77 and both boolean defaults are tried on each stored value; a boolean
        // that reads the same with either default was really decoded.
        const int str = int(UserStore::Kind::String);
        QTest::newRow("missing") << 0 << "" << 77 << true << false;
        // Text that is a number decodes as that number, and a nonzero one is true, so "12" and
        // "-3" are both true.
        QTest::newRow("decimal text") << str << "12" << 12 << true << true;
        QTest::newRow("negative") << str << "-3" << -3 << true << true;
        QTest::newRow("zero") << str << "0" << 0 << false << false;
        // Words are not booleans here: "yes" is no number, so the integer and both boolean reads
        // fall back to their defaults. The empty text does the same.
        QTest::newRow("yes") << str << "yes" << 77 << true << false;
        QTest::newRow("empty text") << str << "" << 77 << true << false;
        QTest::newRow("expandable")
            << int(UserStore::Kind::ExpandString) << "5" << 5 << true << true;
        QTest::newRow("integer value")
            << int(UserStore::Kind::Integer) << "0" << 0 << false << false;
        QTest::newRow("boolean value") << int(UserStore::Kind::Boolean) << "1" << 1 << true << true;
    }
    void readEncodings()
    {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(int, asInteger);
        QFETCH(bool, asBoolDefaultTrue);
        QFETCH(bool, asBoolDefaultFalse);
        TestEnv env;
        const QString key = "SAVE\\T\\Sec";
        // Kind 0 matches no case, which leaves the value missing as its row intends.
        switch (UserStore::Kind(kind)) {
        case UserStore::Kind::String:
            env.store->writeString(key, "v", stored);
            break;
        case UserStore::Kind::ExpandString:
            env.store->writeExpandString(key, "v", stored);
            break;
        case UserStore::Kind::Integer:
            env.store->writeInteger(key, "v", stored.toInt());
            break;
        case UserStore::Kind::Boolean:
            env.store->writeBool(key, "v", stored == "1");
            break;
        }
        RegistryIni ini(*env.store, "SAVE\\T");
        QCOMPARE(ini.ReadInteger("Sec", "v", 77), asInteger);
        QCOMPARE(ini.ReadBool("Sec", "v", true), asBoolDefaultTrue);
        QCOMPARE(ini.ReadBool("Sec", "v", false), asBoolDefaultFalse);
        // An empty text still counts as existing; only kind 0 does not.
        QCOMPARE(ini.ValueExists("Sec", "v"), kind != 0);
        // The stored kinds all read back as text: the integer 0 as "0" and the boolean true as
        // "1".
        QCOMPARE(ini.ReadString("Sec", "v", "def"), kind ? stored : QString("def"));
    }

    void writeEncodingsAndSections()
    {
        TestEnv env;
        RegistryIni ini(*env.store, "SAVE\\T");
        // Constructing the adapter creates its root key, but a section appears only with its first
        // value.
        QVERIFY(env.store->keyExists("SAVE\\T"));
        QVERIFY(!ini.SectionExists("Sec"));
        ini.WriteInteger("Sec", "n", -42);
        ini.WriteBool("Sec", "t", true);
        ini.WriteBool("Sec", "f", false);
        ini.WriteExpandString("Sec", "e", "%HOME%/x");
        ini.WriteString("Sec", "s", "plain");
        const auto kindOf = [&](const char *name) {
            return env.store->value("SAVE\\T\\Sec", name)->kind;
        };
        // Numbers and booleans go in as text: -42 as "-42", true as "1" and false as "0". Only
        // WriteExpandString() uses another kind.
        QCOMPARE(valuesOf(*env.store, "SAVE\\T\\Sec"),
                 (Values{{"n", "-42"}, {"t", "1"}, {"f", "0"}, {"e", "%HOME%/x"}, {"s", "plain"}}));
        QCOMPARE(kindOf("n"), UserStore::Kind::String);
        QCOMPARE(kindOf("t"), UserStore::Kind::String);
        QCOMPARE(kindOf("e"), UserStore::Kind::ExpandString);
        QCOMPARE(kindOf("s"), UserStore::Kind::String);
        QCOMPARE(ini.ReadString("Sec", "e", ""), QString("%HOME%/x")); // read unexpanded
        // Section names match without regard to case, while ReadSections() gives the name as it
        // was written.
        QVERIFY(ini.SectionExists("sec"));
        QCOMPARE(ini.ReadSections(), QStringList{"Sec"});
        ini.EraseSection("Sec");
        QVERIFY(!ini.SectionExists("Sec"));
        QVERIFY(env.store->keyExists("SAVE\\T"));
    }

    // --- key paths ---

    void keyPaths()
    {
        TestEnv env;
        // A bare name given to the constructor goes under SAVE, so YUL becomes SAVE\YUL, and the
        // key is created at once.
        TINISave yul(*env.store, "YUL");
        QCOMPARE(yul.Getfilename(), QString("SAVE\\YUL"));
        QVERIFY(env.store->keyExists("SAVE\\YUL"));
        QCOMPARE(yul.Getmask(), (TSaveMask{SmEnabled, SmChecked, SmItemIndex, SmText, SmItems}));
        yul.Writestring("HistoryList", "Item 0", "select 1");
        // Writestring() stores the expandable kind, unlike WriteString() of the adapter.
        QCOMPARE(env.store->value("SAVE\\YUL\\HistoryList", "Item 0")->kind,
                 UserStore::Kind::ExpandString);

        // A path set here is taken as it is, without SAVE in front. Getfilename() returns it
        // unchanged, while the outer backslashes drop out of the store key, so the value lands in
        // Software\DbEditor\Save\SearchFiles\Edit1.
        yul.Setfilename("\\Software\\DbEditor\\Save\\SearchFiles\\");
        QCOMPARE(yul.Getfilename(), QString("\\Software\\DbEditor\\Save\\SearchFiles\\"));
        yul.Writeint("Edit1", "Count", 3);
        QCOMPARE(env.store->readString("Software\\DbEditor\\Save\\SearchFiles\\Edit1", "Count"),
                 std::optional<QString>("3"));

        // A keeper's path gets no prefix.
        QWidget owner;
        auto *edit = new QLineEdit("kept", &owner);
        edit->setObjectName("Edit1");
        TDataKeeper keeper(&owner, *env.store);
        keeper.setRegPath("Save\\ImpWzd");
        // Nothing is stored yet, so the load leaves "kept" in the field and the save then writes
        // it.
        keeper.load();
        keeper.save();
        QCOMPARE(env.store->readString("Save\\ImpWzd\\Edit1", "Text"),
                 std::optional<QString>("kept"));
        QVERIFY(!env.store->keyExists("SAVE\\Save\\ImpWzd"));
    }

    // --- list formats ---

    void comboBox_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<Values>("expected");
        // Count holds the highest index and not the number of items: A and B give 1. The typed C
        // is no item, so ItemIndex is -1 and Text carries it.
        QTest::newRow("drop-down") << true
                                   << Values{{"Count", "1"},
                                             {"Items 0", "A"},
                                             {"Items 1", "B"},
                                             {"Text", "C"},
                                             {"Enabled", "1"},
                                             {"ItemIndex", "-1"}};
        // A fixed list has no text of its own, so no Text is stored and ItemIndex 1 alone recalls
        // B.
        QTest::newRow("fixed drop-down list") << false
                                              << Values{{"Count", "1"},
                                                        {"Items 0", "A"},
                                                        {"Items 1", "B"},
                                                        {"Enabled", "1"},
                                                        {"ItemIndex", "1"}};
    }
    void comboBox()
    {
        QFETCH(bool, editable);
        QFETCH(Values, expected);
        TestEnv env;
        QWidget form;
        auto *combo = new QComboBox(&form);
        combo->setObjectName("ComboBox1");
        combo->setEditable(editable);
        combo->addItems({"A", "B"});
        if (editable)
            combo->setEditText("C");
        else
            combo->setCurrentIndex(1);
        TINISave ini(*env.store, "T");
        ini.Save(&form);
        QCOMPARE(valuesOf(*env.store, "SAVE\\T\\ComboBox1"), expected);

        // Other contents before the load show that the stored list replaces the items and is not
        // added to them.
        combo->clear();
        combo->addItem("X");
        if (editable)
            combo->setEditText("Z");
        ini.Load(&form);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QString("A"));
        QCOMPARE(combo->itemText(1), QString("B"));
        QCOMPARE(combo->currentText(), editable ? QString("C") : QString("B"));
    }

    // Without Count a load neither clears the items nor reads the stored "Items 0", and the typed
    // text stays as well, since no Text is stored.
    void comboBoxWithoutStoredCountIsUnchanged()
    {
        TestEnv env;
        QWidget form;
        auto *combo = new QComboBox(&form);
        combo->setObjectName("ComboBox1");
        combo->setEditable(true);
        combo->addItems({"A", "B"});
        combo->setEditText("C");
        TINISave ini(*env.store, "T");
        ini.Writestring("ComboBox1", "Items 0", "stray"); // no "Count": the list is kept
        ini.Load(&form);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QString("A"));
        QCOMPARE(combo->currentText(), QString("C"));
    }

    void listView_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<Values>("expected");
        // ColumnsCount, like Count and SubCount, is the highest index, so two columns give 1 and
        // an empty list gives a Count of -1.
        const Values header{{"Visible", "1"},
                            {"ColumnsCount", "1"},
                            {"ColumnCaption 0", "Name"},
                            {"ColumnCaption 1", "Size"}};
        Values empty = header;
        empty.insert("Count", "-1");
        QTest::newRow("empty") << QList<QStringList>{} << empty;
        Values noSub = header;
        // A row with a caption alone has a SubCount of -1, and no SubItem value is written for it.
        noSub.insert({{"Count", "0"}, {"SubCount 0", "-1"}, {"Item 0", "lonely"}});
        QTest::newRow("item without sub-items") << QList<QStringList>{{"lonely"}} << noSub;
        Values subs = header;
        // The two numbers of SubItem are the row and the sub-item, which is one less than the
        // column: "extra" in column 2 of row 0 is "SubItem 0 1". It is kept although the header
        // has only two columns, 0 and 1.
        subs.insert({{"Count", "1"},
                     {"SubCount 0", "1"},
                     {"Item 0", "a"},
                     {"SubItem 0 0", "1"},
                     {"SubItem 0 1", "extra"},
                     {"SubCount 1", "0"},
                     {"Item 1", "b"},
                     {"SubItem 1 0", "2"}});
        QTest::newRow("sub-items beyond the columns")
            << QList<QStringList>{{"a", "1", "extra"}, {"b", "2"}} << subs;
    }
    void listView()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(Values, expected);
        TestEnv env;
        QWidget form;
        auto *tree = new QTreeWidget(&form);
        tree->setObjectName("ListView1");
        tree->setHeaderLabels({"Name", "Size"});
        for (const QStringList &row : rows)
            tree->addTopLevelItem(new QTreeWidgetItem(row));
        TINISave ini(*env.store, "T");
        ini.Save(&form);
        QCOMPARE(valuesOf(*env.store, "SAVE\\T\\ListView1"), expected);

        // A row that was not saved has to go when the stored list is loaded, and the changed
        // headers have to come back.
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"junk", "x", "y", "z"}));
        tree->setHeaderLabels({"N", "S"});
        ini.Load(&form);
        QCOMPARE(tree->topLevelItemCount(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(treeRow(tree->topLevelItem(i)), rows[i]);
        QCOMPARE(tree->headerItem()->text(0), QString("Name"));
        QCOMPARE(tree->headerItem()->text(1), QString("Size"));
    }

    void listViewStoredCountsBeyondExisting()
    {
        TestEnv env;
        QWidget form;
        auto *tree = new QTreeWidget(&form);
        tree->setObjectName("ListView1");
        tree->setHeaderLabels({"one", "two"});
        TINISave ini(*env.store, "T");
        // The stored 3 promises four columns, but the tree keeps its two and takes the first two
        // captions.
        ini.Writeint("ListView1", "ColumnsCount", 3);
        for (int i = 0; i < 4; ++i)
            ini.Writestring("ListView1", QString("ColumnCaption %1").arg(i), QString("C%1").arg(i));
        // A Count of 1 makes two rows. Row 1 has no stored caption, so it comes up with an empty
        // text.
        ini.Writeint("ListView1", "Count", 1);
        ini.Writestring("ListView1", "Item 0", "first");
        ini.Writeint("ListView1", "SubCount 0", 2);
        ini.Writestring("ListView1", "SubItem 0 2", "third"); // sub-items 0 and 1 are missing
        ini.Load(&form);
        QCOMPARE(tree->columnCount(), 2);
        QCOMPARE(tree->headerItem()->text(0), QString("C0"));
        QCOMPARE(tree->headerItem()->text(1), QString("C1"));
        QCOMPARE(tree->topLevelItemCount(), 2);
        // SubCount 2 means sub-items 0 to 2. The missing ones become empty texts, so "third" keeps
        // its place in column 3.
        QCOMPARE(treeRow(tree->topLevelItem(0)), (QStringList{"first", "", "", "third"}));
        QCOMPARE(tree->topLevelItem(1)->text(0), QString());
    }

    void checkListBox()
    {
        TestEnv env;
        Form f;
        TINISave ini(*env.store, "T");
        // Saves this one widget without its window. No Count goes with it, and a load works on the
        // items already there.
        ini.Savecomponent(f.checkList);
        QCOMPARE(valuesOf(*env.store, "SAVE\\T\\CheckList1"),
                 (Values{{"Visible", "1"},
                         {"Checked 0", "0"},
                         {"Checked 1", "1"},
                         {"Checked 2", "0"},
                         {"Enabled 0", "1"},
                         {"Enabled 1", "1"},
                         {"Enabled 2", "0"},
                         {"Caption 0", "red"},
                         {"Caption 1", "green"},
                         {"Caption 2", "blue"}}));

        // More stored entries than items: only the existing items are touched.
        ini.Writestring("CheckList1", "Caption 3", "purple");
        ini.Writebool("CheckList1", "Checked 3", true);
        ini.Writebool("CheckList1", "Visible", false);
        // Changes the widgets first, so values that match the saved ones must have come from the
        // store.
        f.scramble();
        ini.Loadcomponent(f.checkList);
        QCOMPARE(f.checkList->count(), 3);
        QStringList texts;
        QList<bool> checked, enabled;
        for (int i = 0; i < 3; ++i) {
            texts << f.checkList->item(i)->text();
            checked << (f.checkList->item(i)->checkState() == Qt::Checked);
            enabled << f.checkList->item(i)->flags().testFlag(Qt::ItemIsEnabled);
        }
        QCOMPARE(texts, (QStringList{"red", "green", "blue"}));
        QCOMPARE(checked, (QList<bool>{false, true, false}));
        QCOMPARE(enabled, (QList<bool>{true, true, false}));
        // The Visible value was overwritten with false above, so the load hides the list.
        QVERIFY(f.checkList->isHidden());
    }

    void radioGroupAndMemo()
    {
        TestEnv env;
        Form f;
        TINISave ini(*env.store, "T");
        ini.Save(&f.window);
        // With the default mask the group's section holds its buttons' captions alone.
        QCOMPARE(valuesOf(*env.store, "SAVE\\T\\RadioGroup1"),
                 (Values{{"Caption 0", "first"}, {"Caption 1", "second"}}));
        QCOMPARE(valuesOf(*env.store, "SAVE\\T\\Memo1"), (Values{{"Text", "line 1\nline 2"}}));
        // A caption with no button to go to is ignored: the group still has two after the load.
        ini.Writestring("RadioGroup1", "Caption 2", "third");
        f.scramble();
        ini.Load(&f.window);
        QStringList captions;
        for (QRadioButton *r : f.radios->findChildren<QRadioButton *>())
            captions << r->text();
        QCOMPARE(captions, (QStringList{"first", "second"}));
        QCOMPARE(f.memo->toPlainText(), QString("line 1\nline 2"));
    }

    // --- whole windows ---

    void windowRoundTrip()
    {
        TestEnv env;
        Form f;
        f.window.move(40, 50);
        f.window.resize(420, 310);
        TINISave ini(*env.store, "T");
        // The default mask leaves out the position and the hints that are compared below, so the
        // full one is set.
        ini.Setmask(TSaveMask::all());
        ini.Save(&f.window);
        // The window has a section of its own beside those of its widgets, and its width is stored
        // as text.
        QCOMPARE(env.store->readString("SAVE\\T\\TestForm", "Width"),
                 std::optional<QString>("420"));
        // A dialog takes part through properties of its object, here Filter and DefaultExt.
        QCOMPARE(valuesOf(*env.store, "SAVE\\T\\OpenDialog1"),
                 (Values{{"Filter", "SQL files (*.sql)"}, {"DefaultExt", "sql"}}));
        QCOMPARE(env.store->readString("SAVE\\T\\PageControl1", "ActivePageIndex"),
                 std::optional<QString>("1"));

        f.scramble();
        ini.Load(&f.window);
        QCOMPARE(f.window.pos(), QPoint(40, 50));
        QCOMPARE(f.window.size(), QSize(420, 310));
        QCOMPARE(f.edit->text(), QString("typed"));
        QCOMPARE(f.edit->toolTip(), QString("edit hint"));
        QVERIFY(f.edit->isEnabled());
        QVERIFY(f.check->isChecked());
        QCOMPARE(f.check->text(), QString("Check me"));
        QCOMPARE(f.combo->count(), 2);
        QCOMPARE(f.combo->currentText(), QString("C"));
        QCOMPARE(f.fixedCombo->currentIndex(), 1);
        QVERIFY(!f.fixedCombo->isHidden());
        QCOMPARE(f.tree->topLevelItemCount(), 2);
        QCOMPARE(treeRow(f.tree->topLevelItem(0)), (QStringList{"a.txt", "12"}));
        QCOMPARE(treeRow(f.tree->topLevelItem(1)), QStringList{"lonely"});
        QCOMPARE(f.tree->headerItem()->text(0), QString("Name"));
        QCOMPARE(f.checkList->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(f.checkList->item(1)->text(), QString("green"));
        QCOMPARE(f.radios->title(), QString("?")); // a radio group keeps its items only
        QCOMPARE(f.memo->toPlainText(), QString("line 1\nline 2"));
        QCOMPARE(f.tabs->currentIndex(), 1);
        QCOMPARE(f.pageEdit->text(), QString("on page"));
        QCOMPARE(f.label->text(), QString("a label"));
        QVERIFY(f.action->isChecked());
        QCOMPARE(f.action->text(), QString("Toggle"));
        QCOMPARE(f.dialogProps->property("Filter").toString(), QString("SQL files (*.sql)"));
        QCOMPARE(f.dialogProps->property("DefaultExt").toString(), QString("sql"));
    }

    void maskSelectsValues_data()
    {
        QTest::addColumn<TSaveMask>("mask");
        QTest::addColumn<QStringList>("sections"); // sections written
        QTest::addColumn<QStringList>("editValues");
        QTest::addColumn<QStringList>("comboValues");
        // A widget gets a section only when the mask yields a value for it. FixedCombo is missing
        // here because a fixed list has no Text.
        QTest::newRow("SmText") << TSaveMask{SmText}
                                << QStringList{"ComboBox1", "Edit1", "Memo1", "PageEdit"}
                                << QStringList{"Text"} << QStringList{"Text"};
        QTest::newRow("SmChecked") << TSaveMask{SmChecked} << QStringList{"ActToggle", "CheckBox1"}
                                   << QStringList{} << QStringList{};
        QTest::newRow("SmHint and SmItemIndex")
            << TSaveMask{SmHint, SmItemIndex}
            << QStringList{"ActToggle",
                           "CheckBox1",
                           "CheckList1",
                           "ChildDialog",
                           "ComboBox1",
                           "Edit1",
                           "FixedCombo",
                           "Label1",
                           "ListView1",
                           "Memo1",
                           "PageControl1",
                           "PageEdit",
                           "RadioGroup1"}
            << QStringList{"Hint"} << QStringList{"Hint", "ItemIndex"};
        // An empty mask writes nothing, not even empty sections.
        QTest::newRow("nothing") << TSaveMask{} << QStringList{} << QStringList{} << QStringList{};
    }
    void maskSelectsValues()
    {
        QFETCH(TSaveMask, mask);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, editValues);
        QFETCH(QStringList, comboValues);
        TestEnv env;
        Form f;
        TINISave ini(*env.store, "T");
        ini.Setmask(mask);
        ini.Save(&f.window);
        QStringList written = env.store->subKeys("SAVE\\T");
        QStringList want = sections;
        // The order of subKeys() is not part of the check, so both lists are sorted; valueNames()
        // below is compared in its own order.
        std::sort(written.begin(), written.end());
        std::sort(want.begin(), want.end());
        QCOMPARE(written.join(','), want.join(','));
        QCOMPARE(env.store->valueNames("SAVE\\T\\Edit1"), editValues);
        QCOMPARE(env.store->valueNames("SAVE\\T\\ComboBox1"), comboValues);
    }

    // A null window is accepted by both calls, and the key made by the constructor stays empty.
    void nullWindowDoesNothing()
    {
        TestEnv env;
        TINISave ini(*env.store, "T");
        ini.Save(nullptr);
        ini.Load(nullptr);
        QVERIFY(env.store->subKeys("SAVE\\T").isEmpty());
    }

    void positionSection()
    {
        TestEnv env;
        TINISave ini(*env.store, "T");
        QWidget w;
        w.move(3, 4);
        w.resize(150, 160);
        ini.Loadposition(&w); // nothing stored: the defaults
        // With nothing stored the window is moved all the same, to 0, 0 and 300 by 300; it does
        // not keep 3, 4 and 150 by 160.
        QCOMPARE(w.pos(), QPoint(0, 0));
        QCOMPARE(w.size(), QSize(300, 300));
        w.move(7, 8);
        w.resize(210, 220);
        ini.Saveposition(&w);
        // The section is called Windows whatever the window's name is; this widget has none.
        QCOMPARE(valuesOf(*env.store, "SAVE\\T\\Windows"),
                 (Values{{"Left", "7"}, {"Top", "8"}, {"Height", "220"}, {"Width", "210"}}));
        w.resize(10, 10);
        ini.Loadposition(&w);
        QCOMPARE(w.size(), QSize(210, 220));
    }

    void deleteKeys()
    {
        TestEnv env;
        TINISave ini(*env.store, "T");
        ini.Writeint("Sec", "n", 1);
        env.store->writeString("Other\\Sub", "v", "x");
        // Deletefile() empties the instance's own key and keeps the key itself.
        ini.Deletefile();
        QVERIFY(env.store->keyExists("SAVE\\T"));
        QVERIFY(env.store->subKeys("SAVE\\T").isEmpty());
        ini.Deletefileex("\\"); // the whole store: refused
        QVERIFY(env.store->keyExists("Other\\Sub"));
        // Deletefileex() takes a path of its own, so it reaches keys outside SAVE\T, and it too
        // leaves the named key behind empty.
        ini.Deletefileex("Other");
        QVERIFY(env.store->keyExists("Other"));
        QVERIFY(!env.store->keyExists("Other\\Sub"));
    }

    // --- export and import ---

    void extractAndImportRoundTrip()
    {
        TestEnv env;
        Form f;
        TINISave ini(*env.store, "T");
        ini.Save(&f.window);
        // Kept for comparison, since the key is emptied before the import and the file is then the
        // only source.
        const Values comboBefore = valuesOf(*env.store, "SAVE\\T\\ComboBox1");
        const QString file = env.path("state.dump");
        ini.Extracttofile(file);
        QVERIFY(QFileInfo(file).size() > 0);

        ini.Deletefile();
        QVERIFY(env.store->subKeys("SAVE\\T").isEmpty());
        ini.Importfromfile(file);
        QCOMPARE(valuesOf(*env.store, "SAVE\\T\\ComboBox1"), comboBefore);
        // The dump keeps the kind of the value, not just its text.
        QCOMPARE(env.store->value("SAVE\\T\\ComboBox1", "Items 0")->kind,
                 UserStore::Kind::ExpandString);
        f.scramble();
        ini.Load(&f.window);
        QCOMPARE(f.combo->currentText(), QString("C"));
        QCOMPARE(f.edit->text(), QString("typed"));
    }

    void importFailures_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("not a dump") << QByteArray("Windows Registry Editor Version 5.00\n");
        // The Text line is valid and would replace "kept", but the last line has no readable
        // value. The import must throw before it writes anything, so Text stays "kept".
        QTest::newRow("bad line after good ones")
            << QByteArray("DBEDITOR STORE DUMP 1\n[SAVE\\T\\Edit1]\n\"Text\"=\"replaced\"\n"
                          "\"Broken\"=what\n");
    }
    void importFailures()
    {
        QFETCH(QByteArray, content);
        TestEnv env;
        TINISave ini(*env.store, "T");
        ini.Writestring("Edit1", "Text", "kept");
        const QString file = env.path("in.dump");
        if (!content.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        QVERIFY_THROWS_EXCEPTION(StoreError, ini.Importfromfile(file));
        QCOMPARE(valuesOf(*env.store, "SAVE\\T\\Edit1"), (Values{{"Text", "kept"}}));
        QCOMPARE(env.store->subKeys("SAVE\\T"), QStringList{"Edit1"});
    }

    void extractToUnwritablePlace()
    {
        TestEnv env;
        TINISave ini(*env.store, "T");
        // The folder does not exist and is not created; the failure comes out as a StoreError.
        QVERIFY_THROWS_EXCEPTION(StoreError, ini.Extracttofile(env.path("no/such/folder/x.dump")));
    }

    // --- the keeper ---

    void keeperLoadsOnceOwnerIsBuilt()
    {
        TestEnv env;
        {
            // The inner scope ends the saving form and its TINISave, so the store alone links it
            // to the form below.
            Form stored;
            // A keeper adds no SAVE to its path, so TINISave is given the same path through
            // Setfilename() instead of the constructor.
            TINISave ini(*env.store, "");
            ini.Setfilename("Save\\ImpWzd");
            ini.Save(&stored.window);
        }
        Form f;
        auto *keeper = new TDataKeeper(&f.window, *env.store);
        keeper->setRegPath("Save\\ImpWzd");
        // Everything but the window's position is in a keeper's mask, unlike the five members
        // TINISave starts with.
        QCOMPARE(keeper->Mask(), TSaveMask::all().exclude(SmWindowPosition));
        QVERIFY(keeper->Active());
        QStringList events;
        // Both handlers note the field's text as they run, which dates the load: it still says
        // changed before and says typed after.
        connect(keeper, &TDataKeeper::OnBeforeLoad, this, [&] {
            events << "before:" + f.edit->text();
        });
        connect(
            keeper, &TDataKeeper::OnAfterLoad, this, [&] { events << "after:" + f.edit->text(); });
        f.scramble(); // the owner's constructor goes on after making the keeper
        QCOMPARE(f.edit->text(), QString("changed"));
        // The keeper waits for the event loop before it loads, so what the owner's constructor
        // sets after creating it cannot overwrite the loaded values.
        QCoreApplication::processEvents();
        QCOMPARE(events, (QStringList{"before:changed", "after:typed"}));
        QCOMPARE(f.combo->currentText(), QString("C"));
        QCOMPARE(f.tree->topLevelItemCount(), 2);
        QCOMPARE(f.window.size(), QSize(111, 122)); // position is not in the default mask

        // It loads once only.
        f.edit->setText("later");
        QCoreApplication::processEvents();
        QCOMPARE(f.edit->text(), QString("later"));
        QCOMPARE(events.size(), 2);
    }

    void keeperSaves_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("saved");
        QTest::newRow("owner destroyed") << "destroy owner" << true;
        QTest::newRow("explicit save") << "save" << true;
        QTest::newRow("keeper deleted") << "delete keeper" << false;
        QTest::newRow("inactive") << "inactive" << false;
        // An owner that goes before the event loop has run was not loaded, and its state is not
        // saved.
        QTest::newRow("owner destroyed before loading") << "destroy unloaded owner" << false;
    }
    void keeperSaves()
    {
        QFETCH(QString, how);
        QFETCH(bool, saved);
        TestEnv env;
        auto *f = new Form;
        auto *keeper = new TDataKeeper(&f->window, *env.store);
        keeper->setRegPath("\\Save\\TestTree");
        // CheckBox1 is left out by this mask, which the last check relies on.
        keeper->setMask({SmText, SmItems});
        // Gives the keeper its chance to load; the row that skips this destroys an owner that has
        // not been loaded.
        if (how != "destroy unloaded owner")
            QCoreApplication::processEvents();
        f->edit->setText("edited");
        // Third item after the form's own two, so it is stored as "Items 2".
        f->combo->addItem("new");
        if (how == "destroy owner" || how == "destroy unloaded owner") {
            delete f;
            f = nullptr;
        } else if (how == "save") {
            keeper->save();
        } else if (how == "delete keeper") {
            // Deleting the keeper by itself does not save, and the owner destroyed later has no
            // keeper left.
            delete keeper;
        } else if (how == "inactive") {
            // Inactive covers both ways to save: the call below and the owner's end.
            keeper->setActive(false);
            keeper->save();
            delete f;
            f = nullptr;
        }
        delete f;
        // An unsaved row must leave no value at all, not an empty one, hence nullopt.
        QCOMPARE(env.store->readString("Save\\TestTree\\Edit1", "Text"),
                 saved ? std::optional<QString>("edited") : std::nullopt);
        QCOMPARE(env.store->readString("Save\\TestTree\\ComboBox1", "Items 2"),
                 saved ? std::optional<QString>("new") : std::nullopt);
        // Only the mask's values.
        QCOMPARE(env.store->valueExists("Save\\TestTree\\CheckBox1", "Checked"), false);
    }

    void keeperPassThroughs()
    {
        TestEnv env;
        Form f;
        TDataKeeper keeper(&f.window, *env.store);
        keeper.setRegPath("OpenFormVersionControl");
        keeper.load();
        keeper.save();
        const QString file = env.path("keeper.dump");
        // The dump written here is what brings the key back after deletekey() has emptied it.
        keeper.extracttofile(file);
        keeper.deletekey("OpenFormVersionControl");
        QVERIFY(env.store->subKeys("OpenFormVersionControl").isEmpty());
        keeper.importfromfile(file);
        QCOMPARE(env.store->readString("OpenFormVersionControl\\Edit1", "Text"),
                 std::optional<QString>("typed"));
    }

    // Last: the application has quit afterwards.
    void keeperSavesWhenTheApplicationQuits()
    {
        TestEnv env;
        Form f;
        auto *keeper = new TDataKeeper(&f.window, *env.store);
        keeper->setRegPath("Save\\Quit");
        // Fires once exec() is running. The edit is changed in the loop and exit() follows, so the
        // text checked below was saved by the quitting, while the form still exists.
        QTimer::singleShot(0, [&] {
            f.edit->setText("at quit");
            QCoreApplication::exit(0);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(env.store->readString("Save\\Quit\\Edit1", "Text"),
                 std::optional<QString>("at quit"));
    }
};

QTEST_MAIN(TestIniSave)
#include "tst_inisave.moc"
