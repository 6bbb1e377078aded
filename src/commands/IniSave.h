#pragma once
#include "commands/RegistryIni.h"

#include <QString>
#include <initializer_list>
#include <memory>

class QObject;
class QWidget;
class UserStore;

// The properties of a control that TINISave keeps; the values are the bit numbers of a
// TSaveMask.
enum TSaveMasks : int {
    SmWindowPosition = 0, // position and size of the window itself
    SmHint = 1,           // "Hint"
    SmCaption = 2,        // "Caption"
    SmEnabled = 3,        // "Enabled"
    SmVisible = 4,        // "Visible"
    SmChecked = 5,        // "Checked"
    SmItemIndex = 6,      // "ItemIndex"
    SmText = 7,           // "Text"
    SmItems = 8,          // list contents, "Filter", "DefaultExt", "ActivePageIndex"
};

// A set of TSaveMasks.
class TSaveMask
{
public:
    constexpr TSaveMask() = default;
    constexpr TSaveMask(std::initializer_list<TSaveMasks> elements)
    {
        for (const TSaveMasks e : elements)
            m_bits |= bit(e);
    }
    // Every element.
    static constexpr TSaveMask all()
    {
        TSaveMask m;
        m.m_bits = (1u << (SmItems + 1)) - 1;
        return m;
    }
    static constexpr TSaveMask fromBits(unsigned bits)
    {
        TSaveMask m;
        m.m_bits = bits & all().m_bits;
        return m;
    }

    constexpr bool contains(TSaveMasks e) const { return (m_bits & bit(e)) != 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr unsigned bits() const { return m_bits; }
    constexpr TSaveMask &include(TSaveMasks e)
    {
        m_bits |= bit(e);
        return *this;
    }
    constexpr TSaveMask &exclude(TSaveMasks e)
    {
        m_bits &= ~bit(e);
        return *this;
    }
    constexpr TSaveMask operator|(TSaveMask o) const { return fromBits(m_bits | o.m_bits); }
    constexpr TSaveMask operator-(TSaveMask o) const { return fromBits(m_bits & ~o.m_bits); }
    constexpr bool operator==(const TSaveMask &) const = default;

private:
    static constexpr unsigned bit(TSaveMasks e) { return 1u << unsigned(e); }
    unsigned m_bits = 0;
};

// Keeps the state of a window's controls in a key of the per-user store and reads it back.
//
// Layout: under the key Getfilename() there is one section (sub-key) per control, named by the
// control's objectName; its values are named by the property they keep ("Caption", "Text", ...)
// or by the list formats below. Strings are written as expandable strings, integers as decimal
// text, truth values as "1"/"0". Missing data reads as the control's current value, except that
// a list view always rebuilds its items (with nothing stored it ends empty) while a combo box
// without a stored "Count" keeps its list. Stored entries beyond a control's existing columns or
// items (list view columns, check list box and radio group items) are ignored.
//
// What the Qt controls stand for:
// - The components a window owns are the QObjects below it with an objectName, in
//   QObject::findChildren order (which follows creation order). Not searched: the insides of
//   Qt's own controls (buttons, combo boxes, edits, item views and other scroll areas except
//   QScrollArea and QMdiArea, tab bars, labels, spin boxes, sliders, progress bars, calendars)
//   and child windows other than menus, which own their controls themselves. Names starting
//   with "qt_" belong to Qt and are skipped. A component without a name is never saved or
//   loaded.
// - list view: QTreeWidget. Column captions are the header labels; the items are the top-level
//   items, an item's caption is its column 0 text and its sub-items are columns 1..n (the item's
//   own column count). Child items are not kept.
// - combo box: QComboBox; a non-editable one is a fixed drop-down list (no "Text").
// - check list box: QListWidget with at least one user-checkable item; any other QListWidget is
//   a plain list box (only "ItemIndex" = currentRow and the common properties).
// - radio group: QGroupBox holding QRadioButtons (its items are their texts, in child order;
//   "ItemIndex" is the index of the checked button).
// - memo: QPlainTextEdit or QTextEdit ("Text" is the plain text).
// - "Text": QLineEdit, an editable QComboBox (its edit text), a memo.
// - "Checked": a checkable QAbstractButton, a checkable QGroupBox, a checkable QAction.
// - "ItemIndex": QComboBox (editable: the row whose text equals the edit text, -1 when none;
//   loading -1 keeps the typed text), QListWidget currentRow, radio group.
// - "Caption": QAbstractButton, QLabel and QAction text, QGroupBox title, a window's title.
// - "Hint": the toolTip of a widget or action. "Enabled"/"Visible": widgets and actions;
//   a widget's "Visible" is its own visibility flag (!isHidden()), not its parent's.
// - "ActivePageIndex": QTabWidget and QStackedWidget currentIndex.
// - "Filter", "DefaultExt": any component with a dynamic Qt property of that name.
class TINISave
{
public:
    // Filename becomes "SAVE\" + regFileName; the key is created when missing.
    TINISave(UserStore &store, const QString &regFileName);
    ~TINISave();

    static TSaveMask defaultMask() { return {SmEnabled, SmChecked, SmItemIndex, SmText, SmItems}; }

    // Replaces the key path (used as given) and reopens the key.
    void Setfilename(const QString &filename);
    QString Getfilename() const { return m_filename; }
    void Setmask(TSaveMask mask) { m_mask = mask; }
    TSaveMask Getmask() const { return m_mask; }
    RegistryIni &Rini() { return *m_rini; }

    // The window (its position, with SmWindowPosition) and every component it owns.
    // A null window does nothing.
    void Save(QObject *form);
    void Load(QObject *form);
    // One component, in the section named by its objectName.
    void Savecomponent(QObject *comp);
    void Loadcomponent(QObject *comp);
    // "Left", "Top", "Height", "Width" in the section "Windows"; loading defaults to 0, 0, 300,
    // 300.
    void Saveposition(QWidget *form);
    void Loadposition(QWidget *form);

    void Writebool(const QString &section, const QString &name, bool value);
    bool Readbool(const QString &section, const QString &name, bool def) const;
    void Writestring(const QString &section, const QString &name, const QString &value);
    QString Readstring(const QString &section, const QString &name, const QString &def) const;
    void Writeint(const QString &section, const QString &name, int value);
    int Readint(const QString &section, const QString &name, int def) const;

    // Deletes the key Filename with everything below it and creates it again empty.
    void Deletefile();
    // The same for another key path. An empty path (the whole store) is refused silently.
    void Deletefileex(const QString &key);

    // Writes the key Filename with everything below it to a file in the store's dump format;
    // StoreError when the file cannot be written.
    void Extracttofile(const QString &diskfilename);
    // Loads a dump file into the store (the keys it names). StoreError when the file cannot be
    // read or is not a dump; a malformed file changes nothing.
    void Importfromfile(const QString &diskfilename);

private:
    void writePosition(QWidget *w, const QString &section);
    void readPosition(QWidget *w, const QString &section, int left, int top, int height, int width);
    // Writes the list format of a list-like control; true when the control stops there.
    bool saveItems(QObject *comp, const QString &section);
    bool loadItems(QObject *comp, const QString &section);
    void saveProperties(QObject *comp, const QString &section);
    void loadProperties(QObject *comp, const QString &section);

    UserStore &m_store;
    QString m_filename;
    std::unique_ptr<RegistryIni> m_rini;
    TSaveMask m_mask = defaultMask();
};
