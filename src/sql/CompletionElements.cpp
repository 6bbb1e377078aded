/*
 * Keeps names in the order they were added and, beside them, a sorted list of positions for prefix
 * searches. Changes only touch the entries and mark the index as stale; the reading methods first
 * call ensureIndexed, which drops duplicates and sorts again. Positions in the index refer to the
 * entries, so the two must never be used together while the mark is off. Reads can thus change the
 * mutable members even though they are const.
 */
#include "sql/CompletionElements.h"
#include <algorithm>

void CompletionElements::clear()
{
    m_entries.clear();
    m_index.clear();
    m_indexed = true;
}

void CompletionElements::add(const QString &name, int elementCode, const QString &detail)
{
    if (name.isEmpty())
        return;
    // The folded key is computed once here, so sorting and searching need not fold names again.
    m_entries.push_back(Entry{name.toCaseFolded(), Element{name, elementCode, detail}});
    m_indexed = false;
}

void CompletionElements::addAll(const QStringList &names, int elementCode)
{
    m_entries.reserve(m_entries.size() + size_t(names.size()));
    for (const QString &n : names)
        add(n, elementCode);
}

void CompletionElements::removeCode(int elementCode)
{
    const size_t before = m_entries.size();
    std::erase_if(m_entries,
                  [elementCode](const Entry &e) { return e.element.elementCode == elementCode; });
    if (m_entries.size() != before)
        m_indexed = false;
}

void CompletionElements::ensureIndexed() const
{
    if (m_indexed)
        return;
    const auto byName = [this](int a, int b) {
        const Entry &x = m_entries[size_t(a)];
        const Entry &y = m_entries[size_t(b)];
        // Names differing only in case share a key, so the exact spelling and then the code
        // decide. This puts true duplicates side by side, where the loop below finds them by
        // comparing neighbours.
        if (const int c = QString::compare(x.key, y.key); c != 0)
            return c < 0;
        if (const int c = QString::compare(x.element.name, y.element.name); c != 0)
            return c < 0;
        return x.element.elementCode < y.element.elementCode;
    };
    const auto sortIndex = [this, &byName] {
        m_index.resize(m_entries.size());
        for (size_t i = 0; i < m_index.size(); ++i)
            m_index[i] = int(i);
        // Stable: of equal names with equal codes the one added first comes first.
        std::stable_sort(m_index.begin(), m_index.end(), byName);
    };
    sortIndex();
    std::vector<bool> duplicate(m_entries.size(), false);
    bool any = false;
    for (size_t i = 1; i < m_index.size(); ++i) {
        const Element &prev = m_entries[size_t(m_index[i - 1])].element;
        const Element &cur = m_entries[size_t(m_index[i])].element;
        if (prev.elementCode == cur.elementCode && prev.name == cur.name) {
            duplicate[size_t(m_index[i])] = true;
            any = true;
        }
    }
    if (any) {
        // Moves the kept entries forward in their original order. With entry 1 of 0, 1, 2 a
        // duplicate, entry 2 moves to place 1 and the size becomes 2.
        size_t kept = 0;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (!duplicate[i])
                m_entries[kept++] = std::move(m_entries[i]);
        }
        m_entries.resize(kept);
        // The compaction changed the positions, so the index has to be built anew.
        sortIndex();
    }
    m_indexed = true;
}

int CompletionElements::count() const
{
    ensureIndexed();
    return int(m_entries.size());
}

const CompletionElements::Element &CompletionElements::at(int i) const
{
    ensureIndexed();
    // The reference points into the entries and may not outlive the next change to the list; an
    // index out of range throws.
    return m_entries.at(size_t(i)).element;
}

const CompletionElements::Element &CompletionElements::sortedAt(int i) const
{
    ensureIndexed();
    return m_entries.at(size_t(m_index.at(size_t(i)))).element;
}

QStringList CompletionElements::names() const
{
    ensureIndexed();
    QStringList out;
    out.reserve(qsizetype(m_entries.size()));
    for (const Entry &e : m_entries)
        out << e.element.name;
    return out;
}

std::pair<int, int> CompletionElements::prefixRange(const QString &prefix) const
{
    ensureIndexed();
    if (prefix.isEmpty())
        return {0, int(m_index.size())};
    const QString key = prefix.toCaseFolded();
    // Finds the first key not less than the folded prefix. For keys "id", "item", "items", "name"
    // and prefix "It", the search starts at 1 and the next one stops at 3, giving {1, 3}.
    const auto first
        = std::lower_bound(m_index.begin(), m_index.end(), key, [this](int e, const QString &k) {
              return QString::compare(m_entries[size_t(e)].key, k) < 0;
          });
    // Every key starting with `key` sorts before any key that does not and compares greater.
    const auto last = std::partition_point(first, m_index.end(), [this, &key](int e) {
        return m_entries[size_t(e)].key.startsWith(key);
    });
    return {int(first - m_index.begin()), int(last - m_index.begin())};
}

QList<CompletionElements::Element> CompletionElements::filter(const QString &prefix,
                                                              int limit) const
{
    const auto [first, last] = prefixRange(prefix);
    std::vector<int> positions(m_index.begin() + first, m_index.begin() + last);
    // Sorting the positions restores the order of adding, and must come before the cut: 7, 2, 5
    // with a limit of 2 gives entries 2 and 5, not 7 and 2.
    std::sort(positions.begin(), positions.end());
    if (limit >= 0 && positions.size() > size_t(limit))
        positions.resize(size_t(limit));
    QList<Element> out;
    out.reserve(qsizetype(positions.size()));
    for (const int p : positions)
        out << m_entries[size_t(p)].element;
    return out;
}

bool CompletionElements::contains(const QString &name) const
{
    const auto [first, last] = prefixRange(name);
    const QString key = name.toCaseFolded();
    for (int i = first; i < last; ++i)
        if (m_entries[size_t(m_index[size_t(i)])].key == key)
            return true;
    return false;
}
