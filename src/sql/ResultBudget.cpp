/*
 * Turns settings into row and byte limits, tests held results against them, and blocks the reading
 * thread until another thread releases or abandons it.
 */
#include "sql/ResultBudget.h"
#include "support/Cfg.h"
#include <QLocale>

ResultBudget ResultBudget::fromSettings(Cfg &cfg)
{
    ResultBudget budget;
    budget.rows = cfg.GetInt(QStringLiteral("ResultBudgetRows"), 10'000'000);
    // Widened before multiplying: 2048 MB is 2,147,483,648 bytes, one past a 32-bit int's maximum.
    budget.bytes = qint64(cfg.GetInt(QStringLiteral("ResultBudgetMB"), 2048)) * 1024 * 1024;
    return budget;
}

bool ResultBudget::reached(qint64 rowsHeld, qint64 bytesHeld) const
{
    return (rows > 0 && rowsHeld >= rows) || (bytes > 0 && bytesHeld >= bytes);
}

QString ResultBudget::caption(qint64 rowsHeld)
{
    return QStringLiteral("first %1 rows; Fetch all")
        .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(rowsHeld));
}

bool ResultBudgetGate::waitForMore(const std::atomic<bool> &stop)
{
    QMutexLocker locker(&m_lock);
    // m_more is tested first and never cleared, so fetchAll() outranks a stop and later waits
    // return at once.
    while (!m_more) {
        if (stop.load() || m_abandoned)
            return false;
        // Stop raises the flag without waking this thread: look at it every little while.
        m_changed.wait(&m_lock, 50);
    }
    return true;
}

void ResultBudgetGate::fetchAll()
{
    QMutexLocker locker(&m_lock);
    m_more = true;
    m_changed.wakeAll();
}

void ResultBudgetGate::abandon()
{
    QMutexLocker locker(&m_lock);
    // Set under the lock, so a waiter cannot miss it between its test and its wait.
    m_abandoned = true;
    m_changed.wakeAll();
}
