/*
 * Builds a window whose controls hold known values, so that a test can save them, change them and
 * see whether they come back. Form's constructor sets the starting values and scramble() moves the
 * controls away from them. valuesOf() and treeRow() turn stored values and tree rows into plain
 * containers that a test can compare in one step.
 */
#pragma once
// Fixtures of the state store tests.
#include "support/UserStore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using Values = QMap<QString, QString>; // value name -> stored text

// Every value of a store key, by name.
inline Values valuesOf(const UserStore &store, const QString &key)
{
    // A QMap is sorted by name, so comparisons do not depend on the order in which the store lists
    // its values.
    Values out;
    // The result of value() is dereferenced without a test, which relies on each name having just
    // been listed under the same key.
    for (const QString &name : store.valueNames(key))
        out.insert(name, store.value(key, name)->text);
    return out;
}

// A window with one control of every kind the state store knows.
struct Form
{
    Form()
    {
        window.setObjectName("TestForm");
        window.setWindowTitle("Form caption");
        auto *layout = new QVBoxLayout(&window);
        edit = new QLineEdit("typed", &window);
        edit->setObjectName("Edit1");
        edit->setToolTip("edit hint");
        check = new QCheckBox("Check me", &window);
        check->setObjectName("CheckBox1");
        check->setChecked(true);
        combo = new QComboBox(&window);
        combo->setObjectName("ComboBox1");
        // The text typed into the box, C, is not among its items A and B, so the list and the text
        // have to be kept separately.
        combo->setEditable(true);
        combo->addItems({"A", "B"});
        combo->setEditText("C");
        fixedCombo = new QComboBox(&window);
        fixedCombo->setObjectName("FixedCombo");
        fixedCombo->addItems({"one", "two", "three"});
        fixedCombo->setCurrentIndex(1);
        tree = new QTreeWidget(&window);
        tree->setObjectName("ListView1");
        tree->setHeaderLabels({"Name", "Size"});
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"a.txt", "12"}));
        // This row has one text under two headers, so treeRow() gives a list of one for it.
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"lonely"}));
        checkList = new QListWidget(&window);
        checkList->setObjectName("CheckList1");
        for (const char *text : {"red", "green", "blue"}) {
            // Passing the list as parent also appends the item, so no addItem() call is needed.
            auto *item = new QListWidgetItem(text, checkList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        checkList->item(1)->setCheckState(Qt::Checked);
        // Done after the loop, as it clears one flag of an existing item: blue ends up unchecked
        // and disabled, while green is the only checked one.
        checkList->item(2)->setFlags(checkList->item(2)->flags() & ~Qt::ItemIsEnabled);
        radios = new QGroupBox("Pick", &window);
        radios->setObjectName("RadioGroup1");
        auto *radioLayout = new QVBoxLayout(radios);
        // The buttons get no object name and no member; scramble() reaches them through their
        // parent, radios.
        for (const char *text : {"first", "second"})
            radioLayout->addWidget(new QRadioButton(text, radios));
        memo = new QPlainTextEdit("line 1\nline 2", &window);
        memo->setObjectName("Memo1");
        tabs = new QTabWidget(&window);
        tabs->setObjectName("PageControl1");
        // Created without a parent; addTab() makes it a descendant of tabs, so it is deleted with
        // the window.
        auto *page0 = new QWidget;
        pageEdit = new QLineEdit("on page", page0);
        pageEdit->setObjectName("PageEdit");
        tabs->addTab(page0, "p0");
        tabs->addTab(new QWidget, "p1");
        // The second page is in front, so pageEdit sits on a page that is not showing.
        tabs->setCurrentIndex(1);
        label = new QLabel("a label", &window);
        label->setObjectName("Label1");
        action = new QAction("Toggle", &window);
        action->setObjectName("ActToggle");
        action->setCheckable(true);
        action->setChecked(true);
        // A plain QObject in place of a file dialog. It declares neither Filter nor DefaultExt, so
        // setProperty() adds them as dynamic properties.
        dialogProps = new QObject(&window);
        dialogProps->setObjectName("OpenDialog1");
        dialogProps->setProperty("Filter", "SQL files (*.sql)");
        dialogProps->setProperty("DefaultExt", "sql");
        // A child window owns its controls itself.
        auto *dialog = new QDialog(&window);
        // The dialog and its field are still found by a recursive findChildren() on window,
        // although the field's parent is the dialog. scramble() leaves both alone.
        dialog->setObjectName("ChildDialog");
        (new QLineEdit("inside", dialog))->setObjectName("DialogEdit");
        // pageEdit is missing here because it belongs to its tab page; putting it in this layout
        // would move it out of there.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 edit, check, combo, fixedCombo, tree, checkList, radios, memo, tabs, label})
            layout->addWidget(w);
    }

    // Changes every kept property away from the values above.
    void scramble()
    {
        window.move(5, 6);
        window.resize(111, 122);
        window.setWindowTitle("other");
        edit->setText("changed");
        edit->setToolTip("changed hint");
        edit->setEnabled(false);
        check->setChecked(false);
        check->setText("changed");
        // Both the items and the typed text change: A, B and C become X and Z.
        combo->clear();
        combo->addItem("X");
        combo->setEditText("Z");
        fixedCombo->setCurrentIndex(2);
        fixedCombo->hide();
        tree->clear();
        tree->setHeaderLabels({"N", "S"});
        // One row of three texts replaces two rows of two and one, so the number of rows and their
        // lengths differ as well as the texts.
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"junk", "1", "2"}));
        // Red and blue go from unchecked to checked, and blue also from disabled to enabled. Green
        // was checked already, so only its text changes.
        for (int i = 0; i < 3; ++i) {
            QListWidgetItem *item = checkList->item(i);
            item->setCheckState(Qt::Checked);
            item->setFlags(item->flags() | Qt::ItemIsEnabled);
            item->setText("x");
        }
        for (QRadioButton *r : radios->findChildren<QRadioButton *>())
            r->setText("?");
        radios->setTitle("?");
        memo->setPlainText("gone");
        pageEdit->setText("gone");
        tabs->setCurrentIndex(0);
        label->setText("?");
        action->setChecked(false);
        action->setText("?");
        dialogProps->setProperty("Filter", "*.*");
        dialogProps->setProperty("DefaultExt", "txt");
    }

    // Held by value and the owner of everything below: the pointers refer to its descendants,
    // which Qt deletes with it, so they must not be deleted by hand or used after the Form is
    // gone.
    QWidget window;
    QLineEdit *edit;
    QCheckBox *check;
    QComboBox *combo;
    QComboBox *fixedCombo;
    QTreeWidget *tree;
    QListWidget *checkList;
    QGroupBox *radios;
    QPlainTextEdit *memo;
    QTabWidget *tabs;
    QLineEdit *pageEdit;
    QLabel *label;
    QAction *action;
    QObject *dialogProps;
};

// Counts the item's own columns, not the tree's, so a short row is not padded with empty texts.
inline QStringList treeRow(const QTreeWidgetItem *item)
{
    QStringList row;
    for (int i = 0; i < item->columnCount(); ++i)
        row << item->text(i);
    return row;
}
