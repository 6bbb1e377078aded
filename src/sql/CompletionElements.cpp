#include "sql/CompletionElements.h"
#include <algorithm>

void CompletionElements::clear()
{
    m_entries.clear();
    m_sorted = true;
}

void CompletionElements::add(const QString &name, int elementCode, const QString &detail)
{
    if (name.isEmpty())
        return;
    m_entries.push_back(Entry{name.toCaseFolded(), Element{name, elementCode, detail}});
    m_sorted = false;
}

void CompletionElements::addAll(const QStringList &names, int elementCode)
{
    m_entries.reserve(m_entries.size() + size_t(names.size()));
    for (const QString &n : names)
        add(n, elementCode);
}

void CompletionElements::removeCode(int elementCode)
{
    // Removing keeps the relative order, so a sorted list stays sorted.
    std::erase_if(m_entries,
                  [elementCode](const Entry &e) { return e.element.elementCode == elementCode; });
}

void CompletionElements::ensureSorted() const
{
    if (m_sorted)
        return;
    // Stable, so that of equal names with equal codes the one added first stays.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        if (const int c = QString::compare(a.key, b.key); c != 0)
            return c < 0;
        if (const int c = QString::compare(a.element.name, b.element.name); c != 0)
            return c < 0;
        return a.element.elementCode < b.element.elementCode;
    });
    const auto last
        = std::unique(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
              return a.element.elementCode == b.element.elementCode
                     && a.element.name == b.element.name;
          });
    m_entries.erase(last, m_entries.end());
    m_sorted = true;
}

int CompletionElements::count() const
{
    ensureSorted();
    return int(m_entries.size());
}

const CompletionElements::Element &CompletionElements::at(int i) const
{
    ensureSorted();
    return m_entries.at(size_t(i)).element;
}

QStringList CompletionElements::names() const
{
    ensureSorted();
    QStringList out;
    out.reserve(qsizetype(m_entries.size()));
    for (const Entry &e : m_entries)
        out << e.element.name;
    return out;
}

std::pair<int, int> CompletionElements::prefixRange(const QString &prefix) const
{
    ensureSorted();
    if (prefix.isEmpty())
        return {0, int(m_entries.size())};
    const QString key = prefix.toCaseFolded();
    const auto first = std::lower_bound(
        m_entries.begin(), m_entries.end(), key, [](const Entry &e, const QString &k) {
            return QString::compare(e.key, k) < 0;
        });
    // Every key starting with `key` sorts before any key that does not and compares greater.
    const auto last = std::partition_point(
        first, m_entries.end(), [&key](const Entry &e) { return e.key.startsWith(key); });
    return {int(first - m_entries.begin()), int(last - m_entries.begin())};
}

QList<CompletionElements::Element> CompletionElements::filter(const QString &prefix,
                                                              int limit) const
{
    const auto [first, last] = prefixRange(prefix);
    int end = last;
    if (limit >= 0)
        end = std::min(last, first + limit);
    QList<Element> out;
    out.reserve(end - first);
    for (int i = first; i < end; ++i)
        out << m_entries[size_t(i)].element;
    return out;
}

bool CompletionElements::contains(const QString &name) const
{
    const auto [first, last] = prefixRange(name);
    const QString key = name.toCaseFolded();
    for (int i = first; i < last; ++i)
        if (m_entries[size_t(i)].key == key)
            return true;
    return false;
}
