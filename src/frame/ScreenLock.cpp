/*
 * Matches the phrase against the latest keys, so wrong keys typed before it do no harm.
 */
#include "frame/ScreenLock.h"

bool ScreenLockMatcher::type(const QString &text)
{
    // Without this, an empty phrase would match the first key.
    if (m_phrase.isEmpty())
        return false;
    m_typed += text;
    if (m_typed.size() > m_phrase.size())
        m_typed = m_typed.right(m_phrase.size());
    return QString::compare(m_typed, m_phrase, Qt::CaseInsensitive) == 0;
}
