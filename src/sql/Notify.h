#pragma once
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

class QTimer;

// The kinds of change a folder notifier reports.
enum TChangeFilter {
    fnFileName = 0x01,   // file names: created, deleted, renamed
    fnDirName = 0x02,    // folder names
    fnAttributes = 0x04, // attributes
    fnSize = 0x08,       // file sizes
    fnLastWrite = 0x10,  // last-write times
    fnLastAccess = 0x20, // last-access times
    fnCreation = 0x40,   // creation times
    fnSecurity = 0x80,   // owners and permissions
};
Q_DECLARE_FLAGS(TChangeFilters, TChangeFilter)
Q_DECLARE_OPERATORS_FOR_FLAGS(TChangeFilters)

// The worker of a folder notifier: it waits for the operating system to report a change of the
// selected kinds in one folder (and its subfolders when asked), runs OnChange on the
// user-interface thread (the application object's thread) and waits for it to return before
// it waits again. It starts at once; a folder it cannot watch leaves LastError set and the
// thread ends straight away.
class TNotifyThread : public QThread
{
    Q_OBJECT
public:
    TNotifyThread(const QString &folderName, bool watchSubtree, TChangeFilters filter);
    // Detaches OnChange, stops the loop and waits for the thread to end.
    ~TNotifyThread() override;

    // Asks the loop to end; a waiting worker wakes at once. Never waits for the thread.
    void Terminate();
    bool Terminated() const;
    // The loop has ended.
    bool Finished() const;
    // The operating-system error that ended watching or prevented it; 0 when none.
    int LastError() const;
    // The operating system's notification handle, -1 when there is none.
    int NotifyHandle() const;
    // Runs on the user-interface thread for each report; none to detach. Thread-safe.
    void setOnChange(std::function<void()> onChange);

protected:
    void run() override;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    // Runs OnChange on the user-interface thread and waits until it returns or the worker is
    // asked to stop.
    void report();
    // Waits and reports until asked to stop or until waiting fails.
    void watchLoop();
};

// Watches one folder and raises OnChange on the user-interface thread when the operating system
// reports a change of the kinds in Filter. Active reads true exactly while a worker exists; a
// worker whose loop ended on an error stays in place until the next restart.
class TNotify : public QObject
{
    Q_OBJECT
public:
    explicit TNotify(QObject *owner = nullptr);
    ~TNotify() override;

    bool Active() const { return m_thread != nullptr; }
    // Switching on watches Folder when it exists and stays inactive when it does not; throws
    // OSError when the operating system refuses to watch it.
    void setActive(bool active);
    // Milliseconds in which changes after the first are reported once; 0 reports each.
    uint DelayTime() const { return m_delayTime; }
    void setDelayTime(uint ms);
    TChangeFilters Filter() const { return m_filter; }
    void setFilter(TChangeFilters filter);
    QString Folder() const { return m_folder; }
    void setFolder(const QString &folder);
    bool MonitorSubtree() const { return m_monitorSubtree; }
    void setMonitorSubtree(bool monitor);

    // While loading, setting Active only remembers the value; endLoading() applies it.
    void beginLoading() { m_loading = true; }
    void endLoading();

    // The current worker, or none.
    TNotifyThread *worker() const { return m_thread.get(); }

signals:
    void OnChange(QObject *sender);

private:
    void restart(bool wanted);
    void changed();
    void delayElapsed();

    std::unique_ptr<TNotifyThread> m_thread;
    QTimer *m_timer = nullptr;
    uint m_delayTime = 0;
    TChangeFilters m_filter = TChangeFilters(fnFileName | fnDirName | fnSize | fnLastWrite);
    QString m_folder;
    bool m_monitorSubtree = true;
    bool m_loading = false;
    bool m_loadedActive = false;
};
