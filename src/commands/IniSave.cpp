/*
 * Stores the state of a window's widgets and actions in named sections of a user store and puts it
 * back later. Save and Load collect the named components below a window and pass them one by one
 * to Savecomponent or Loadcomponent, which try the list format first and go on to the common
 * properties when that step returns false. The common properties rest on pairs of helpers: a
 * reader returning an optional, where an empty one means the component has no such property, and a
 * setter. Loading changes existing components and creates none, so the window must be fully built
 * and named before Load.
 */
#include "commands/IniSave.h"

#include "support/UserStore.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// indexed("Checked", 2) gives "Checked 2". Saving and loading both build their value names here,
// so a change of format leaves values already stored unfound.
QString indexed(const char *word, int i)
{
    return QLatin1String(word) + QLatin1Char(' ') + QString::number(i);
}

// The row comes first, then the sub-item counted from 0: subItemName(1, 0) gives "SubItem 1 0",
// which holds column 1 of row 1.
QString subItemName(int i, int j)
{
    return QStringLiteral("SubItem %1 %2").arg(i).arg(j);
}

// Components whose names start like this are parts Qt builds inside its own widgets.
bool isOwnedComponent(const QObject *o)
{
    const QString name = o->objectName();
    // The name becomes the section name, so an unnamed object has nowhere to go. Two components
    // with the same name share a section, and the later write wins.
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Whether the components below o are its own parts rather than components of the window:
// Qt's composite controls keep named children of their own (a tab bar's scroll buttons), and a
// child window (other than a menu) owns its own controls.
bool isClosed(const QObject *o)
{
    // Objects that are not widgets, such as actions, stay open and have their children searched.
    const auto *w = qobject_cast<const QWidget *>(o);
    if (!w)
        return false;
    // A menu counts as a window in Qt, so it needs the exception for the named actions below it to
    // be found.
    if (w->isWindow() && !qobject_cast<const QMenu *>(w))
        return true;
    // Item views and text editors are scroll areas too and are closed by this test. QScrollArea
    // and QMdiArea stay open because they hold widgets placed there by the window.
    if (qobject_cast<const QAbstractScrollArea *>(w))
        return !qobject_cast<const QScrollArea *>(w) && !qobject_cast<const QMdiArea *>(w);
    return qobject_cast<const QTabBar *>(w) || qobject_cast<const QAbstractButton *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QLabel *>(w)
           || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QProgressBar *>(w)
           || qobject_cast<const QCalendarWidget *>(w);
}

// Walks depth first, listing a child before its descendants. Being listed and being searched are
// separate tests: an unnamed container or one of Qt's "qt_" viewports is left out of the list, yet
// named controls inside it are still found.
void collectOwned(QObject *parent, QList<QObject *> &out)
{
    for (QObject *child : parent->children()) {
        if (isOwnedComponent(child))
            out << child;
        if (!isClosed(child))
            collectOwned(child, out);
    }
}

QList<QObject *> ownedComponents(QObject *form)
{
    QList<QObject *> out;
    // The form itself is not tested with isClosed, which would stop the search at once for a
    // top-level window. It is not in the result either, only what lies below it.
    collectOwned(form, out);
    return out;
}

// The kind of list is decided by its present items, stopping at the first checkable one. An empty
// list gives null and is treated as a plain list box, so the items must be in place before
// loading.
QListWidget *checkListBox(QObject *o)
{
    auto *list = qobject_cast<QListWidget *>(o);
    if (!list)
        return nullptr;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->flags() & Qt::ItemIsUserCheckable)
            return list;
    }
    return nullptr;
}

// Gives an empty list both for other objects and for a group box without radio buttons, so callers
// need only test isEmpty(). Buttons nested in a further container are not counted. Items are
// stored by position, so inserting a button shifts the meaning of stored indexes.
QList<QRadioButton *> radioItems(QObject *o)
{
    auto *group = qobject_cast<QGroupBox *>(o);
    if (!group)
        return {};
    return group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

bool isMemo(const QObject *o)
{
    // Both casts are needed, since neither class derives from the other.
    return qobject_cast<const QPlainTextEdit *>(o) || qobject_cast<const QTextEdit *>(o);
}

bool widgetVisible(const QWidget *w)
{
    // isVisible() would also be false while a parent is hidden or the window has not been shown
    // yet, and saving at such a moment would record controls as hidden.
    return !w->isHidden();
}

void setWidgetVisible(QWidget *w, bool visible)
{
    // Calls setVisible only on a real change, so loading an unchanged value leaves the widget's
    // show state alone.
    if (widgetVisible(w) != visible)
        w->setVisible(visible);
}

// --- the common properties: whether a component has one, its value, how to set it ---

std::optional<QString> hintOf(QObject *o)
{
    // Widgets and actions are separate branches below QObject, so at most one cast succeeds. Other
    // objects, such as timers, have no hint.
    if (auto *w = qobject_cast<QWidget *>(o))
        return w->toolTip();
    if (auto *a = qobject_cast<QAction *>(o))
        return a->toolTip();
    return std::nullopt;
}

void setHint(QObject *o, const QString &text)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        w->setToolTip(text);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setToolTip(text);
}

std::optional<QString> captionOf(QObject *o)
{
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(o))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(o))
        return g->title();
    if (auto *a = qobject_cast<QAction *>(o))
        return a->text();
    // Child windows are listed as components although their insides are not searched, so their
    // titles are kept here. An ordinary child widget falls through to no caption.
    if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
        return w->windowTitle();
    return std::nullopt;
}

// Tests the types in the same order as captionOf, so that a caption goes back to the property it
// was read from.
void setCaption(QObject *o, const QString &text)
{
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        b->setText(text);
    else if (auto *l = qobject_cast<QLabel *>(o))
        l->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(o))
        g->setTitle(text);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setText(text);
    else if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
        w->setWindowTitle(text);
}

std::optional<bool> enabledOf(QObject *o)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        return w->isEnabled();
    if (auto *a = qobject_cast<QAction *>(o))
        return a->isEnabled();
    return std::nullopt;
}

void setEnabled(QObject *o, bool on)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        w->setEnabled(on);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setEnabled(on);
}

std::optional<bool> visibleOf(QObject *o)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        return widgetVisible(w);
    if (auto *a = qobject_cast<QAction *>(o))
        return a->isVisible();
    return std::nullopt;
}

void setVisible(QObject *o, bool on)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        setWidgetVisible(w, on);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setVisible(on);
}

std::optional<bool> checkedOf(QObject *o)
{
    // The isCheckable() test keeps ordinary push buttons and titled group boxes from getting a
    // "Checked" value.
    if (auto *b = qobject_cast<QAbstractButton *>(o); b && b->isCheckable())
        return b->isChecked();
    if (auto *g = qobject_cast<QGroupBox *>(o); g && g->isCheckable())
        return g->isChecked();
    if (auto *a = qobject_cast<QAction *>(o); a && a->isCheckable())
        return a->isChecked();
    return std::nullopt;
}

void setChecked(QObject *o, bool on)
{
    // No test for isCheckable() is needed here, because loadProperties calls this only after
    // checkedOf has returned a value.
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        b->setChecked(on);
    else if (auto *g = qobject_cast<QGroupBox *>(o))
        g->setChecked(on);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setChecked(on);
}

std::optional<int> itemIndexOf(QObject *o)
{
    if (auto *c = qobject_cast<QComboBox *>(o)) {
        // The typed text can differ from the current row, so the row is searched by exact text.
        // With the items "A" and "B", a typed "b" gives -1.
        if (c->isEditable())
            return c->findText(c->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        return c->currentIndex();
    }
    if (auto *l = qobject_cast<QListWidget *>(o))
        return l->currentRow();
    if (auto *g = qobject_cast<QGroupBox *>(o)) {
        const auto radios = radioItems(g);
        // A group box without radio buttons has no index at all, whereas one whose buttons are all
        // unchecked has index -1.
        if (radios.isEmpty())
            return std::nullopt;
        for (int i = 0; i < radios.size(); ++i) {
            if (radios[i]->isChecked())
                return i;
        }
        return -1;
    }
    return std::nullopt;
}

// An index outside the present items is ignored: a stored 5 for a combo box with three rows leaves
// its current row as it is.
void setItemIndex(QObject *o, int index)
{
    if (auto *c = qobject_cast<QComboBox *>(o)) {
        // For an editable combo box -1 is skipped, because setCurrentIndex(-1) would clear the
        // text the user typed.
        if (index >= 0 && index < c->count())
            c->setCurrentIndex(index);
        else if (index == -1 && !c->isEditable())
            c->setCurrentIndex(-1);
    } else if (auto *l = qobject_cast<QListWidget *>(o)) {
        // Here -1 is a valid value and leaves the list without a current row.
        if (index >= -1 && index < l->count())
            l->setCurrentRow(index);
    } else if (qobject_cast<QGroupBox *>(o)) {
        const auto radios = radioItems(o);
        if (index >= 0 && index < radios.size()) {
            radios[index]->setChecked(true);
        } else if (index == -1) {
            // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity
            // is switched off around the change. It is restored afterwards, or the buttons would
            // stop excluding one another.
            for (QRadioButton *r : radios) {
                const bool exclusive = r->autoExclusive();
                r->setAutoExclusive(false);
                r->setChecked(false);
                r->setAutoExclusive(exclusive);
            }
        }
    }
}

std::optional<QString> textOf(QObject *o)
{
    if (auto *e = qobject_cast<QLineEdit *>(o))
        return e->text();
    // A fixed drop-down list has no text of its own, so only its index is kept. This test also
    // means setText reaches setEditText for editable combo boxes only.
    if (auto *c = qobject_cast<QComboBox *>(o); c && c->isEditable())
        return c->currentText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(o))
        return p->toPlainText();
    // Only the plain text is kept; the formatting of a QTextEdit is not stored.
    if (auto *t = qobject_cast<QTextEdit *>(o))
        return t->toPlainText();
    return std::nullopt;
}

void setText(QObject *o, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(o))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(o))
        c->setEditText(text);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(o))
        p->setPlainText(text);
    else if (auto *t = qobject_cast<QTextEdit *>(o))
        t->setPlainText(text);
}

std::optional<int> activePageOf(QObject *o)
{
    if (auto *t = qobject_cast<QTabWidget *>(o))
        return t->currentIndex();
    if (auto *s = qobject_cast<QStackedWidget *>(o))
        return s->currentIndex();
    return std::nullopt;
}

// Pages outside the present range are ignored. An empty tab widget is saved with index -1, which
// on loading leaves the current page alone.
void setActivePage(QObject *o, int index)
{
    if (auto *t = qobject_cast<QTabWidget *>(o)) {
        if (index >= 0 && index < t->count())
            t->setCurrentIndex(index);
    } else if (auto *s = qobject_cast<QStackedWidget *>(o)) {
        if (index >= 0 && index < s->count())
            s->setCurrentIndex(index);
    }
}

// Each entry serves both as the Qt property name and as the value name in the store.
const char *const kFileProperties[] = {"Filter", "DefaultExt"};

} // namespace

TINISave::TINISave(UserStore &store, const QString &regFileName)
    : m_store(store)
{
    // Creates m_rini, which is null until then, so this must run before any read or write. A
    // regFileName of "Main" gives the key "SAVE\Main".
    Setfilename(QStringLiteral("SAVE\\") + regFileName);
}

// Releases the RegistryIni but not the store, which is held by reference and has to stay alive
// while this object is in use.
TINISave::~TINISave() = default;

void TINISave::Setfilename(const QString &filename)
{
    m_filename = filename;
    // Replaces the previous RegistryIni, so a reference obtained earlier from Rini() is no longer
    // valid after this call.
    m_rini = std::make_unique<RegistryIni>(m_store, m_filename);
}

// --- windows ---

void TINISave::Save(QObject *form)
{
    if (!form)
        return;
    // One window's state is written as one transaction: whole or not at all, and quick.
    m_store.batch([&] {
        // The default mask lacks SmWindowPosition, so a caller wanting the position must set it
        // with Setmask. The section is the window's objectName, and a window without a name is
        // passed over.
        if (m_mask.contains(SmWindowPosition)) {
            if (auto *w = qobject_cast<QWidget *>(form); w && w->isWindow() && isOwnedComponent(w))
                writePosition(w, w->objectName());
        }
        // The form itself is not in this list, so its own title, hint or visibility is not saved,
        // only its position above.
        const auto owned = ownedComponents(form);
        for (QObject *comp : owned)
            Savecomponent(comp);
    });
}

void TINISave::Load(QObject *form)
{
    if (!form)
        return;
    if (m_mask.contains(SmWindowPosition)) {
        // The present geometry serves as the default, so a window with nothing stored stays where
        // it is.
        if (auto *w = qobject_cast<QWidget *>(form); w && w->isWindow() && isOwnedComponent(w))
            readPosition(w, w->objectName(), w->x(), w->y(), w->height(), w->width());
    }
    // Loading may create or delete objects (list items); walk a snapshot guarded by pointers.
    const auto found = ownedComponents(form);
    QList<QPointer<QObject>> owned(found.begin(), found.end());
    for (const QPointer<QObject> &comp : owned) {
        if (comp)
            Loadcomponent(comp);
    }
}

// Ignores the mask and the window's name. Windows saved this way under the same key share one
// section, so the last one saved wins.
void TINISave::Saveposition(QWidget *form)
{
    if (form)
        writePosition(form, QStringLiteral("Windows"));
}

void TINISave::Loadposition(QWidget *form)
{
    if (form)
        readPosition(form, QStringLiteral("Windows"), 0, 0, 300, 300);
}

// For a window x() and y() include the frame, as move() expects, while height() and width() leave
// it out, as resize() expects. Mixing in other geometry calls would make the window drift with
// each save and load.
void TINISave::writePosition(QWidget *w, const QString &section)
{
    Writeint(section, QStringLiteral("Left"), w->x());
    Writeint(section, QStringLiteral("Top"), w->y());
    Writeint(section, QStringLiteral("Height"), w->height());
    Writeint(section, QStringLiteral("Width"), w->width());
}

void TINISave::readPosition(
    QWidget *w, const QString &section, int left, int top, int height, int width)
{
    const int x = Readint(section, QStringLiteral("Left"), left);
    const int y = Readint(section, QStringLiteral("Top"), top);
    const int h = Readint(section, QStringLiteral("Height"), height);
    const int wd = Readint(section, QStringLiteral("Width"), width);
    w->move(x, y);
    // Height comes before width in the parameters, but resize() takes the width first.
    w->resize(wd, h);
}

// --- components ---

void TINISave::Savecomponent(QObject *comp)
{
    // The name is tested again because callers can pass a component directly, without the filter
    // in ownedComponents.
    if (!comp || !isOwnedComponent(comp))
        return;
    const QString section = comp->objectName();
    // When saveItems returns true the common properties are skipped. A radio group therefore
    // stores its "ItemIndex" only while SmItems is out of the mask.
    if (m_mask.contains(SmItems) && saveItems(comp, section))
        return;
    saveProperties(comp, section);
}

void TINISave::Loadcomponent(QObject *comp)
{
    if (!comp || !isOwnedComponent(comp))
        return;
    const QString section = comp->objectName();
    // Takes the same branch as Savecomponent only if the mask is the same, so load with the mask
    // used for saving.
    if (m_mask.contains(SmItems) && loadItems(comp, section))
        return;
    loadProperties(comp, section);
}

// The first matching type decides the format. Check lists, trees, radio groups and memos end here
// with true; combo boxes, file properties and pages return false so that saveProperties follows.
bool TINISave::saveItems(QObject *comp, const QString &s)
{
    if (QListWidget *list = checkListBox(comp)) {
        // Written whatever SmVisible says, since saveProperties is not reached for this control.
        Writebool(s, QStringLiteral("Visible"), widgetVisible(list));
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem *item = list->item(i);
            // A partially checked item is stored as not checked.
            Writebool(s, indexed("Checked", i), item->checkState() == Qt::Checked);
            Writebool(s, indexed("Enabled", i), item->flags().testFlag(Qt::ItemIsEnabled));
            Writestring(s, indexed("Caption", i), item->text());
        }
        return true;
    }
    if (auto *tree = qobject_cast<QTreeWidget *>(comp)) {
        Writebool(s, QStringLiteral("Visible"), widgetVisible(tree));
        // Counts are stored as the last index: three items give 2 and an empty tree gives -1. If a
        // tree shrinks, older "Item" entries may remain in the store, but the smaller count keeps
        // them from being read.
        Writeint(s, QStringLiteral("Count"), tree->topLevelItemCount() - 1);
        Writeint(s, QStringLiteral("ColumnsCount"), tree->columnCount() - 1);
        for (int i = 0; i < tree->columnCount(); ++i)
            Writestring(s, indexed("ColumnCaption", i), tree->headerItem()->text(i));
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = tree->topLevelItem(i);
            // Column 0 is the caption, so an item with three columns has two sub-items and a
            // "SubCount" of 1. An item with no column data would give -1 here, which max() raises
            // to 0.
            const int subItems = std::max(item->columnCount() - 1, 0);
            Writeint(s, indexed("SubCount", i), subItems - 1);
            Writestring(s, indexed("Item", i), item->text(0));
            for (int j = 0; j < subItems; ++j)
                Writestring(s, subItemName(i, j), item->text(j + 1));
        }
        return true;
    }
    if (const auto radios = radioItems(comp); !radios.isEmpty()) {
        for (int i = 0; i < radios.size(); ++i)
            Writestring(s, indexed("Caption", i), radios[i]->text());
        return true;
    }
    if (isMemo(comp)) {
        // textOf has a value here because it handles both types that isMemo accepts.
        Writestring(s, QStringLiteral("Text"), *textOf(comp));
        return true;
    }
    // No return here: the combo box goes on to saveProperties, which adds "ItemIndex" and the rest
    // of the mask.
    if (auto *combo = qobject_cast<QComboBox *>(comp)) {
        Writeint(s, QStringLiteral("Count"), combo->count() - 1);
        for (int i = 0; i < combo->count(); ++i)
            Writestring(s, indexed("Items", i), combo->itemText(i));
        if (combo->isEditable())
            Writestring(s, QStringLiteral("Text"), combo->currentText());
    }
    for (const char *name : kFileProperties) {
        const QVariant v = comp->property(name);
        // An invalid QVariant means the component has no property of that name, so nothing is
        // written for it.
        if (v.isValid())
            Writestring(s, QLatin1String(name), v.toString());
    }
    if (const auto page = activePageOf(comp))
        Writeint(s, QStringLiteral("ActivePageIndex"), *page);
    return false;
}

// Follows saveItems branch by branch. The order of the types, the value names and the results must
// match, or values are written that are not read back.
bool TINISave::loadItems(QObject *comp, const QString &s)
{
    if (QListWidget *list = checkListBox(comp)) {
        setWidgetVisible(list, Readbool(s, QStringLiteral("Visible"), widgetVisible(list)));
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            const bool checked
                = Readbool(s, indexed("Checked", i), item->checkState() == Qt::Checked);
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            const bool enabled
                = Readbool(s, indexed("Enabled", i), item->flags().testFlag(Qt::ItemIsEnabled));
            // Changes the enabled flag alone. The checkable flag has to survive, since
            // checkListBox recognises the list by it.
            item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled
                                   : item->flags() & ~Qt::ItemIsEnabled);
            item->setText(Readstring(s, indexed("Caption", i), item->text()));
        }
        return true;
    }
    if (auto *tree = qobject_cast<QTreeWidget *>(comp)) {
        setWidgetVisible(tree, Readbool(s, QStringLiteral("Visible"), widgetVisible(tree)));
        // Deletes the items, so pointers to them held elsewhere become invalid. The header
        // remains, and its texts serve as defaults below.
        tree->clear();
        QTreeWidgetItem *header = tree->headerItem();
        const int columns = Readint(s, QStringLiteral("ColumnsCount"), tree->columnCount() - 1);
        // Bounded by both the stored and the present columns: a stored last index of 4 in a tree
        // with three columns sets captions 0 to 2.
        for (int i = 0; i <= columns && i < tree->columnCount(); ++i)
            header->setText(i, Readstring(s, indexed("ColumnCaption", i), header->text(i)));
        // The default -1 makes the loop run zero times, while a stored 2 builds three items.
        const int count = Readint(s, QStringLiteral("Count"), -1);
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i <= count; ++i) {
            auto *item = new QTreeWidgetItem;
            item->setText(0, Readstring(s, indexed("Item", i), QString()));
            const int subCount = Readint(s, indexed("SubCount", i), -1);
            // A "SubCount" of 1 fills columns 1 and 2 from sub-items 0 and 1.
            for (int j = 0; j <= subCount; ++j)
                item->setText(j + 1, Readstring(s, subItemName(i, j), QString()));
            items << item;
        }
        // The items are created without a parent; the tree takes ownership of them here.
        tree->addTopLevelItems(items);
        return true;
    }
    if (const auto radios = radioItems(comp); !radios.isEmpty()) {
        // Restores the captions only, not which button is checked.
        for (int i = 0; i < radios.size(); ++i)
            radios[i]->setText(Readstring(s, indexed("Caption", i), radios[i]->text()));
        return true;
    }
    if (isMemo(comp)) {
        setText(comp, Readstring(s, QStringLiteral("Text"), *textOf(comp)));
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(comp)) {
        const int count = Readint(s, QStringLiteral("Count"), -1);
        // A combo box saved while empty also has the count -1, so in that case too the present
        // list is kept.
        if (count != -1) {
            QStringList texts;
            for (int i = 0; i <= count; ++i)
                texts << Readstring(s, indexed("Items", i), QString());
            // Rebuilding changes the current row, so "ItemIndex" has to be applied later, by
            // loadProperties. The edit text is likewise set only after the items are in.
            combo->clear();
            combo->addItems(texts);
            if (combo->isEditable())
                combo->setEditText(Readstring(s, QStringLiteral("Text"), QString()));
        }
    }
    for (const char *name : kFileProperties) {
        const QVariant v = comp->property(name);
        // Sets only properties the component already has; a stored value alone does not create
        // one.
        if (v.isValid())
            comp->setProperty(name, Readstring(s, QLatin1String(name), v.toString()));
    }
    if (const auto page = activePageOf(comp))
        setActivePage(comp, Readint(s, QStringLiteral("ActivePageIndex"), *page));
    return false;
}

// A value is written only if its bit is in the mask and the component has the property. With every
// bit set, a QLabel that is not a window stores "Hint", "Caption", "Enabled" and "Visible", but no
// "Checked", "ItemIndex" or "Text".
void TINISave::saveProperties(QObject *comp, const QString &s)
{
    if (m_mask.contains(SmHint)) {
        if (const auto v = hintOf(comp))
            Writestring(s, QStringLiteral("Hint"), *v);
    }
    if (m_mask.contains(SmCaption)) {
        if (const auto v = captionOf(comp))
            Writestring(s, QStringLiteral("Caption"), *v);
    }
    if (m_mask.contains(SmEnabled)) {
        if (const auto v = enabledOf(comp))
            Writebool(s, QStringLiteral("Enabled"), *v);
    }
    if (m_mask.contains(SmVisible)) {
        if (const auto v = visibleOf(comp))
            Writebool(s, QStringLiteral("Visible"), *v);
    }
    if (m_mask.contains(SmChecked)) {
        if (const auto v = checkedOf(comp))
            Writebool(s, QStringLiteral("Checked"), *v);
    }
    if (m_mask.contains(SmItemIndex)) {
        if (const auto v = itemIndexOf(comp))
            Writeint(s, QStringLiteral("ItemIndex"), *v);
    }
    if (m_mask.contains(SmText)) {
        if (const auto v = textOf(comp))
            Writestring(s, QStringLiteral("Text"), *v);
    }
}

// The current value plays two parts: its presence shows that the component has the property, and
// it is the default when nothing is stored.
void TINISave::loadProperties(QObject *comp, const QString &s)
{
    if (m_mask.contains(SmHint)) {
        if (const auto v = hintOf(comp))
            setHint(comp, Readstring(s, QStringLiteral("Hint"), *v));
    }
    if (m_mask.contains(SmCaption)) {
        if (const auto v = captionOf(comp))
            setCaption(comp, Readstring(s, QStringLiteral("Caption"), *v));
    }
    if (m_mask.contains(SmEnabled)) {
        if (const auto v = enabledOf(comp))
            setEnabled(comp, Readbool(s, QStringLiteral("Enabled"), *v));
    }
    if (m_mask.contains(SmVisible)) {
        if (const auto v = visibleOf(comp))
            setVisible(comp, Readbool(s, QStringLiteral("Visible"), *v));
    }
    if (m_mask.contains(SmChecked)) {
        if (const auto v = checkedOf(comp))
            setChecked(comp, Readbool(s, QStringLiteral("Checked"), *v));
    }
    // Text goes before the index, the reverse of saving, so that itemIndexOf searches for the
    // loaded text. If "ItemIndex" is missing, an editable combo box then lands on the row matching
    // that text.
    if (m_mask.contains(SmText)) {
        if (const auto v = textOf(comp))
            setText(comp, Readstring(s, QStringLiteral("Text"), *v));
    }
    if (m_mask.contains(SmItemIndex)) {
        if (const auto v = itemIndexOf(comp))
            setItemIndex(comp, Readint(s, QStringLiteral("ItemIndex"), *v));
    }
}

// --- single values ---

void TINISave::Writebool(const QString &section, const QString &name, bool value)
{
    m_rini->WriteBool(section, name, value);
}

bool TINISave::Readbool(const QString &section, const QString &name, bool def) const
{
    return m_rini->ReadBool(section, name, def);
}

void TINISave::Writestring(const QString &section, const QString &name, const QString &value)
{
    m_rini->WriteExpandString(section, name, value);
}

QString TINISave::Readstring(const QString &section, const QString &name, const QString &def) const
{
    return m_rini->ReadString(section, name, def);
}

void TINISave::Writeint(const QString &section, const QString &name, int value)
{
    m_rini->WriteInteger(section, name, value);
}

int TINISave::Readint(const QString &section, const QString &name, int def) const
{
    return m_rini->ReadInteger(section, name, def);
}

// --- the key as a whole ---

void TINISave::Deletefile()
{
    Deletefileex(m_filename);
}

void TINISave::Deletefileex(const QString &key)
{
    // The path is normalised before the test, so one that only reduces to empty is refused as
    // well. This must come before deleteKey.
    if (UserStore::normalizeKey(key).isEmpty())
        return;
    m_store.deleteKey(key);
    // Puts the key back, so that the path still exists, without values, after the deletion.
    m_store.createKey(key);
}

void TINISave::Extracttofile(const QString &diskfilename)
{
    // Writes what is in the store, not what the controls show; call Save first to include their
    // present state.
    m_store.dumpToFile(m_filename, diskfilename);
}

void TINISave::Importfromfile(const QString &diskfilename)
{
    // Changes the store only. Load has to follow before the controls show the imported values.
    m_store.loadDump(diskfilename);
}
