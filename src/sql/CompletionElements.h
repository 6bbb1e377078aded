#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// The names the code completion window offers: object names found while the object tree is
// built, each with the element code of its kind (see tree/ObjectTree.h). Names are kept sorted
// without regard to case, so that the names starting with a typed prefix are found by two binary
// searches; filtering 20,000 names per keystroke costs microseconds.
//
// Adding is cheap (an append); the list is sorted once, on the first read after a change. Not
// thread-safe: used on the user-interface thread only.
class CompletionElements
{
public:
    struct Element
    {
        QString name;
        int elementCode = -1;
    };

    void clear();
    // Appends a name; an empty name is ignored. The same name with the same code is kept once.
    void add(const QString &name, int elementCode);
    // Appends many names of one kind.
    void addAll(const QStringList &names, int elementCode);

    int count() const;
    bool isEmpty() const { return count() == 0; }
    // The element at `i` of the sorted list.
    const Element &at(int i) const;
    // Every name, sorted without regard to case.
    QStringList names() const;

    // The half-open index range [first, last) of the elements whose names start with `prefix`,
    // letter case ignored; the whole list for an empty prefix.
    std::pair<int, int> prefixRange(const QString &prefix) const;
    // The elements starting with `prefix`, at most `limit` of them (all for a negative limit).
    QList<Element> filter(const QString &prefix, int limit = -1) const;
    // Whether `name` is in the list (letter case ignored).
    bool contains(const QString &name) const;

private:
    struct Entry
    {
        QString key; // case-folded name
        Element element;
    };
    void ensureSorted() const;

    mutable std::vector<Entry> m_entries;
    mutable bool m_sorted = true;
};
