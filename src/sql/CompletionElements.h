#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// The names the code completion window offers: object names found while the object tree is
// built, each with the element code of its kind (see tree/ObjectTree.h), and the columns of the
// table opened last in a table window, under FieldElementCode. The list keeps the order the
// names were added in: the objects in the tree's order, the columns in the table's order.
// Beside it an index sorted without regard to case finds the names starting with a typed
// prefix by two binary searches; filtering 20,000 names per keystroke costs microseconds.
//
// Adding is cheap (an append); duplicates are dropped and the index is built once, on the first
// read after a change. Not thread-safe: used on the user-interface thread only.
class CompletionElements
{
public:
    // The element code of table columns (the field icon). No category of the object tree uses
    // it, so removing the columns by code leaves the object names alone.
    static constexpr int FieldElementCode = 1000;

    struct Element
    {
        QString name;
        int elementCode = -1;
        QString detail; // shown beside the name, such as a column's kind ("int"); may be empty
    };

    void clear();
    // Appends a name; an empty name is ignored. The same name with the same code is kept once
    // (the one added first, with its detail, at its place).
    void add(const QString &name, int elementCode, const QString &detail = QString());
    // Appends many names of one kind, without detail.
    void addAll(const QStringList &names, int elementCode);
    // Removes every element of `elementCode`; the others keep their order.
    void removeCode(int elementCode);

    int count() const;
    bool isEmpty() const { return count() == 0; }
    // The element at `i` in the order of adding.
    const Element &at(int i) const;
    // Every name, in the order of adding.
    QStringList names() const;

    // The half-open range [first, last) of the name-sorted index (see sortedAt) holding the
    // elements whose names start with `prefix`, letter case ignored; all of it for an empty
    // prefix.
    std::pair<int, int> prefixRange(const QString &prefix) const;
    // The element at `i` of the index sorted by name without regard to case.
    const Element &sortedAt(int i) const;
    // The elements starting with `prefix`, in the order of adding, at most `limit` of them (all
    // for a negative limit).
    QList<Element> filter(const QString &prefix, int limit = -1) const;
    // Whether `name` is in the list (letter case ignored).
    bool contains(const QString &name) const;

private:
    struct Entry
    {
        QString key; // case-folded name
        Element element;
    };
    void ensureIndexed() const;

    mutable std::vector<Entry> m_entries;
    // Positions in m_entries, sorted by name.
    mutable std::vector<int> m_index;
    mutable bool m_indexed = true;
};
