#pragma once
#include "diagram/SchemaModel.h"
#include <QObject>
#include <atomic>
#include <memory>

class ExecWorker;

// Reads a diagram's model on a connection of its own, on an execution worker's thread; the
// caller's thread never waits. Results arrive by the signals, on the thread that owns this
// object. stop() ends the read: between catalogue queries, or the running query through the
// driver's cancel; failed() then reports it. Destroying the reader stops it and waits.
class DiagramReader : public QObject
{
    Q_OBJECT
public:
    explicit DiagramReader(QObject *parent = nullptr);
    ~DiagramReader() override;

    // Connects with `connectionString` (the first time, or when it changed) and reads.
    // Ignored while a read runs.
    void read(const QString &connectionString);
    void stop();
    bool busy() const { return m_busy; }

signals:
    void progress(int done, int total);
    void finished(const SchemaModel &model);
    // `stopped` when stop() ended the read.
    void failed(const QString &message, bool stopped);

private:
    std::unique_ptr<ExecWorker> m_worker;
    std::atomic<bool> m_stop{false};
    bool m_busy = false;
};
