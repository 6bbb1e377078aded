#pragma once
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <cstddef>

class Cfg;

// How much of a query's result is held before the stream pauses: at most `rows` rows or `bytes`
// bytes (whichever comes first). Settings: "ResultBudgetRows" (default 10,000,000) and
// "ResultBudgetMB" (default 2048); a value of 0 or less lifts that limit.
struct ResultBudget
{
    qint64 rows = 10'000'000;
    qint64 bytes = qint64(2048) * 1024 * 1024;

    static ResultBudget fromSettings(Cfg &cfg);
    // Whether `rowsHeld` rows taking `bytesHeld` bytes reach the budget.
    bool reached(qint64 rowsHeld, qint64 bytesHeld) const;
    // What a result past its budget says: "first 10,000,000 rows; Fetch all".
    static QString caption(qint64 rowsHeld);
};

// Where a stream past its budget waits for the user: fetchAll() lets it go on, and the stream
// gives up when its stop flag is raised. Shared between the reading and the showing thread.
class ResultBudgetGate
{
public:
    // On the reading thread: waits until fetchAll() (true), or abandon() or `stop` is raised
    // (false).
    bool waitForMore(const std::atomic<bool> &stop);
    // On any thread.
    void fetchAll();
    // The result is gone: the stream ends.
    void abandon();

private:
    QMutex m_lock;
    QWaitCondition m_changed;
    bool m_more = false;
    bool m_abandoned = false;
};
