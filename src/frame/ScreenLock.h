#pragma once
#include <QString>

// The typed-keys side of the screen lock: keeps only as many of the last typed characters as
// the pass phrase has and tells when they spell it, without regard to case.
class ScreenLockMatcher
{
public:
    void setPhrase(const QString &phrase) { m_phrase = phrase; }
    void reset() { m_typed.clear(); }
    // Adds typed text; true when the kept characters now equal the pass phrase.
    bool type(const QString &text);
    const QString &typed() const { return m_typed; }

private:
    QString m_phrase;
    QString m_typed;
};
