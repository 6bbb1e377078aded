#pragma once
#include <QString>

// Counts how often each command runs, in the INI file "action.stat" of the data directory,
// section "Action", one "caption=count" line per command. Counting is switched on only when the
// file "stat.dll" exists in the data directory; the first failure switches it off for the run.
class ActionStats
{
public:
    explicit ActionStats(const QString &dataDir);
    bool enabled() const { return m_enabled; }
    // Adds 1 to the count under `caption`.
    void count(const QString &caption);
    // The stored count under `caption` (0 when none).
    int stored(const QString &caption) const;
    QString fileName() const { return m_file; }

private:
    QString m_file;
    bool m_enabled = false;
};
