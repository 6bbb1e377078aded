/*
 * Watches a folder from a worker thread and announces changes on the application object's thread.
 * TNotify holds the settings and replaces its TNotifyThread when one of them changes; the worker's
 * watchLoop() gathers changes, and report() posts a call and waits until it has run or a stop is
 * requested. Both sides meet in Shared, whose mutex guards the callback and the handshake.
 * Stopping follows a fixed order: drop the callback, request the end, join the thread, then close
 * the descriptors. Linux uses inotify, other builds QFileSystemWatcher.
 */
#include "sql/Notify.h"
#include "support/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTimer>
#include <QWaitCondition>
#include <atomic>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_LINUX) && !defined(DBE_NOTIFY_WATCHER)
// Defining DBE_NOTIFY_WATCHER for the build selects the QFileSystemWatcher variant on Linux too.
#define DBE_NOTIFY_INOTIFY 1
#include <QHash>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#else
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QSemaphore>
#endif

// Held through a shared_ptr because a call posted by report() keeps its own reference and may run
// after the thread object is gone. Folder, subtree, filter and the handles are set before the
// worker starts and stay unchanged while it runs, so they need no lock.
struct TNotifyThread::Shared
{
    QString folder;
    bool subtree = true;
    TChangeFilters filter;

    QMutex mutex;
    QWaitCondition wake;
    std::function<void()> onChange; // guarded by mutex
    // Set by the posted call once it has run, and reset by report() before posting; report()
    // sleeps on `wake` until it turns true.
    bool reportDone = false;        // guarded by mutex
    std::atomic<bool> terminated{false};
    std::atomic<bool> finished{false};
    std::atomic<int> lastError{0};
    // Negative means that watching could not start. It is the inotify descriptor on Linux and
    // merely the marker 1 in the other variant.
    int notifyHandle = -1;
#ifdef DBE_NOTIFY_INOTIFY
    int stopEvent = -1;
    QHash<int, QString> watches; // watch descriptor -> folder; the worker's own after start
    // Tells the loss of the top folder, which ends the loop, from the loss of a subfolder, which
    // does not.
    int rootWatch = -1;
#else
    QPointer<QEventLoop> loop; // guarded by mutex
    QSemaphore watching;       // released once the worker watches, or gave up
#endif
};

namespace {
QString osMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifdef DBE_NOTIFY_INOTIFY
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Asks the kernel for more than the filter wants, and isWanted() narrows it again. With fnSize and
// a subtree, IN_CREATE is requested so that new folders can be watched, yet a new file's IN_CREATE
// does not count as a wanted change.
uint32_t inotifyMask(TChangeFilters filter, bool subtree)
{
    uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
    if (filter & (fnFileName | fnDirName))
        mask |= kNameEvents;
    // Setting a file's times arrives as IN_ATTRIB and writing to it as IN_MODIFY, so fnLastWrite
    // asks for both.
    if (filter & (fnAttributes | fnSecurity | fnLastWrite))
        mask |= IN_ATTRIB;
    if (filter & (fnSize | fnLastWrite))
        mask |= IN_MODIFY;
    if (filter & fnLastAccess)
        mask |= IN_ACCESS;
    if (filter & fnCreation)
        mask |= IN_CREATE | IN_MOVED_TO;
    if (subtree) // new subfolders must be watched too
        mask |= IN_CREATE | IN_MOVED_TO;
    return mask;
}

// The kernel marks events about folders with IN_ISDIR, which decides whether fnDirName or
// fnFileName applies. With fnFileName alone, a new folder is refused; with fnCreation alone, a new
// or moved-in entry passes but a deletion does not.
bool isWanted(uint32_t mask, TChangeFilters filter)
{
    const bool folder = mask & IN_ISDIR;
    if (mask & kNameEvents) {
        if (filter & (folder ? fnDirName : fnFileName))
            return true;
        if ((mask & (IN_CREATE | IN_MOVED_TO)) && (filter & fnCreation))
            return true;
    }
    if ((mask & IN_ATTRIB) && (filter & (fnAttributes | fnSecurity | fnLastWrite)))
        return true;
    if ((mask & IN_MODIFY) && (filter & (fnSize | fnLastWrite)))
        return true;
    return (mask & IN_ACCESS) && (filter & fnLastAccess);
}

// Watches `folder` and, with `subtree`, every folder below it. Answers 0 or the error that
// prevented watching `folder` itself; subfolders that cannot be watched are skipped.
int addWatches(int fd,
               const QString &folder,
               uint32_t mask,
               bool subtree,
               QHash<int, QString> &watches,
               int *rootWatch)
{
    // IN_ONLYDIR makes the call fail for anything but a folder, so a path that names a file ends
    // up as an error.
    const int wd = inotify_add_watch(fd, QFile::encodeName(folder).constData(), mask | IN_ONLYDIR);
    if (wd < 0)
        return errno;
    // The kernel answers the same descriptor for a folder it already watches. For a folder renamed
    // inside the tree, this insert therefore replaces the old path with the new one.
    watches.insert(wd, folder);
    if (rootWatch)
        *rootWatch = wd;
    // The folder is watched before it is listed, so a subfolder created in between shows up in the
    // listing or as an event. Links are left out because one pointing upwards would make the
    // recursion endless.
    if (subtree) {
        const auto subfolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot
                                                       | QDir::Hidden | QDir::NoSymLinks);
        for (const QString &name : subfolders)
            addWatches(fd, folder + '/' + name, mask, true, watches, nullptr);
    }
    return 0;
}
#endif
} // namespace

// The inotify watches are set up here rather than in the worker, so the kernel queues changes from
// this point on and NotifyHandle() and LastError() are meaningful as soon as the constructor
// returns.
TNotifyThread::TNotifyThread(const QString &folderName, bool watchSubtree, TChangeFilters filter)
    : m_shared(std::make_shared<Shared>())
{
    // Removes a trailing slash, so "/tmp/a/" becomes "/tmp/a" and joining a name with '/' gives no
    // doubled slash.
    m_shared->folder = QDir::cleanPath(folderName);
    m_shared->subtree = watchSubtree;
    m_shared->filter = filter;
#ifdef DBE_NOTIFY_INOTIFY
    // Non-blocking mode lets watchLoop() read until the queue is empty without getting stuck on
    // the last read.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (!error) {
        error = addWatches(fd,
                           m_shared->folder,
                           inotifyMask(filter, watchSubtree),
                           watchSubtree,
                           m_shared->watches,
                           &m_shared->rootWatch);
    }
    if (!error) {
        m_shared->stopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_shared->stopEvent < 0)
            error = errno;
    }
    // On failure the handle stays -1, which makes the worker leave its loop at once and tells
    // TNotify::restart() to raise the error.
    if (error) {
        if (fd >= 0)
            ::close(fd);
        m_shared->lastError = error;
    } else {
        m_shared->notifyHandle = fd;
    }
#else
    if (QFileInfo(m_shared->folder).isDir())
        m_shared->notifyHandle = 1;
    else
        m_shared->lastError = ENOENT;
#endif
    // The worker starts even after an error; run() then finishes immediately, so destruction takes
    // the same path in both cases.
    start();
#ifndef DBE_NOTIFY_INOTIFY
    // Changes made once the constructor has returned are seen.
    m_shared->watching.acquire();
#endif
}

TNotifyThread::~TNotifyThread()
{
    // Comes first so that a report still queued finds no callback to run; its owner may be going
    // away as well.
    setOnChange({});
    Terminate();
    wait();
#ifdef DBE_NOTIFY_INOTIFY
    // Closed only here, once nobody can signal the stop event any more.
    if (m_shared->notifyHandle >= 0)
        ::close(m_shared->notifyHandle);
    if (m_shared->stopEvent >= 0)
        ::close(m_shared->stopEvent);
#endif
}

// Sets the flag first and then wakes every place where the worker may sleep: the poll, the event
// loop and the wait in report(). Calling it again does no harm, and the destructor does so after
// an explicit stop.
void TNotifyThread::Terminate()
{
    m_shared->terminated = true;
#ifdef DBE_NOTIFY_INOTIFY
    if (m_shared->stopEvent >= 0) {
        const quint64 one = 1;
        // The worker never reads this value back, so the stop event stays readable and a poll that
        // starts later returns at once.
        [[maybe_unused]] const auto written = ::write(m_shared->stopEvent, &one, sizeof one);
    }
#endif
    // report() tests `terminated` and goes to sleep under this mutex. Taking it before waking
    // means the wake-up cannot fall between that test and the sleep and get lost.
    QMutexLocker lock(&m_shared->mutex);
#ifndef DBE_NOTIFY_INOTIFY
    // The event loop lives on the worker's stack, and the lock keeps it there during this call.
    // The quit is queued so that it runs in the worker's thread, even if exec() has not begun yet.
    if (m_shared->loop)
        QMetaObject::invokeMethod(m_shared->loop.data(), &QEventLoop::quit, Qt::QueuedConnection);
#endif
    m_shared->wake.wakeAll();
}

bool TNotifyThread::Terminated() const
{
    return m_shared->terminated;
}

bool TNotifyThread::Finished() const
{
    return m_shared->finished;
}

int TNotifyThread::LastError() const
{
    return m_shared->lastError;
}

int TNotifyThread::NotifyHandle() const
{
    return m_shared->notifyHandle;
}

// Also affects reports already posted, since the callback is looked up when the posted call runs.
// A call that has already taken its copy still completes.
void TNotifyThread::setOnChange(std::function<void()> onChange)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->onChange = std::move(onChange);
}

void TNotifyThread::run()
{
    watchLoop();
    m_shared->finished = true;
}

// Lets one report run at a time. Changes that arrive while the worker waits collect in the
// system's queue and are handled together in the next round.
void TNotifyThread::report()
{
    const std::shared_ptr<Shared> shared = m_shared;
    {
        QMutexLocker lock(&shared->mutex);
        shared->reportDone = false;
    }
    QCoreApplication *app = QCoreApplication::instance();
    const bool posted = app
                        && QMetaObject::invokeMethod(
                            app,
                            [shared] {
                                std::function<void()> onChange;
                                {
                                    QMutexLocker lock(&shared->mutex);
                                    // Copied so that the lock is free during the call. OnChange
                                    // may stop or replace this worker, which locks the same mutex
                                    // and would otherwise deadlock.
                                    onChange = shared->onChange;
                                }
                                if (onChange && !shared->terminated)
                                    onChange();
                                QMutexLocker lock(&shared->mutex);
                                shared->reportDone = true;
                                shared->wake.wakeAll();
                            },
                            Qt::QueuedConnection);
    // Without an application object nobody would ever set reportDone, so waiting would hang the
    // worker until it is stopped.
    if (!posted)
        return;
    // A stop request ends the wait too, so that the user-interface thread may stop this worker
    // from inside OnChange.
    QMutexLocker lock(&shared->mutex);
    // The loop repeats the test because a wait can end without either condition being true.
    while (!shared->reportDone && !shared->terminated)
        shared->wake.wait(&shared->mutex);
}

#ifdef DBE_NOTIFY_INOTIFY
// Sleeps without a timeout on two descriptors, folder events and the stop event, then empties the
// queue and sends at most one report for everything read.
void TNotifyThread::watchLoop()
{
    Shared &s = *m_shared;
    const uint32_t mask = inotifyMask(s.filter, s.subtree);
    // Events are read in place through a cast, so the buffer needs the alignment of inotify_event.
    alignas(inotify_event) char buffer[16 * 1024];
    while (!s.terminated && s.notifyHandle >= 0) {
        pollfd fds[2] = {{s.notifyHandle, POLLIN, 0}, {s.stopEvent, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            s.lastError = errno;
            break;
        }
        if (fds[1].revents || s.terminated)
            break;
        bool wanted = false;
        bool rootGone = false;
        int readError = 0;
        // Reads until EAGAIN says that the queue is empty, which turns a burst of events into a
        // single report. An interrupted read is simply repeated.
        for (;;) {
            const ssize_t got = ::read(s.notifyHandle, buffer, sizeof buffer);
            if (got < 0) {
                if (errno != EAGAIN && errno != EINTR)
                    readError = errno;
                if (errno == EINTR)
                    continue;
                break;
            }
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // Events vary in length: a 16-byte header and `len` bytes of padded name, so with
                // a `len` of 16 the position moves on by 32. It advances before the checks because
                // several of them continue with the next event.
                at += ssize_t(sizeof(inotify_event) + event->len);
                // The kernel has dropped events and cannot say which, so a change is assumed
                // whatever the filter.
                if (event->mask & IN_Q_OVERFLOW) {
                    wanted = true;
                    continue;
                }
                // The kernel has removed this watch, for example because the folder was deleted,
                // and its path must be forgotten.
                if (event->mask & IN_IGNORED) {
                    s.watches.remove(event->wd);
                    if (event->wd == s.rootWatch)
                        rootGone = true;
                    continue;
                }
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF))
                    continue; // reported by the parent folder's watch
                if (isWanted(event->mask, s.filter))
                    wanted = true;
                // Watches do not extend to new subfolders by themselves, so a created or moved-in
                // folder is added with all that lies below it. The event carries just the name;
                // the path comes from the parent's descriptor.
                if (s.subtree && (event->mask & IN_ISDIR)
                    && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                    const QString parent = s.watches.value(event->wd);
                    if (!parent.isEmpty()) {
                        addWatches(s.notifyHandle,
                                   parent + '/' + QFile::decodeName(event->name),
                                   mask,
                                   true,
                                   s.watches,
                                   nullptr);
                    }
                }
            }
        }
        // Comes before the error checks below, so changes read in the same round as a failure are
        // still announced.
        if (wanted && !s.terminated)
            report();
        // The notification is armed again by reading it; only a failed read or a watched
        // folder that went away end the loop.
        if (readError) {
            s.lastError = readError;
            break;
        }
        if (rootGone) {
            s.lastError = ENOENT;
            break;
        }
    }
}
#else
// Runs QFileSystemWatcher in an event loop of this thread. Each way out releases `watching` first,
// because the constructor is blocked on it.
void TNotifyThread::watchLoop()
{
    Shared &s = *m_shared;
    if (s.notifyHandle < 0) {
        s.watching.release();
        return;
    }
    QFileSystemWatcher watcher;
    // A folder's watch tells of entries that come and go, not of writes to existing files, so
    // these filters need a watch on each file.
    const bool files = s.filter & (fnSize | fnLastWrite | fnAttributes | fnSecurity | fnLastAccess);
    // A lambda cannot name itself, so it receives itself as the second argument for the recursion.
    auto watchFolder = [&](const QString &folder, auto &&self) -> void {
        // Paths already watched are not added twice. The watcher drops files that were removed, so
        // a file created again under the same name is picked up on the next pass.
        const QStringList watched = watcher.files() + watcher.directories();
        if (!watched.contains(folder))
            watcher.addPath(folder);
        const QDir dir(folder);
        if (files) {
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
                if (!watched.contains(dir.filePath(name)))
                    watcher.addPath(dir.filePath(name));
            }
        }
        if (s.subtree) {
            for (const QString &name :
                 dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
                self(dir.filePath(name), self);
        }
    };
    watchFolder(s.folder, watchFolder);
    QEventLoop loop;
    auto changed = [&] {
        if (s.terminated)
            return;
        report();
        // New files and folders are watched from now on; the paths watched already stay, so
        // that changes made during the report are reported next.
        if (QFileInfo(s.folder).isDir()) {
            watchFolder(s.folder, watchFolder);
        } else {
            s.lastError = ENOENT;
            loop.quit();
        }
    };
    // With the loop as context object the handlers run in this thread, and the connections end
    // with the loop that `changed` refers to.
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, changed);
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, changed);
    {
        // Terminate() sets its flag before taking this lock. So either the flag is seen here, or
        // Terminate() finds the loop published and can quit it; a stop request cannot slip through
        // between the two.
        QMutexLocker lock(&s.mutex);
        s.watching.release();
        if (s.terminated)
            return;
        s.loop = &loop;
    }
    loop.exec();
    // Waits for a Terminate() that is just using the pointer. The lock is released before the
    // loop, declared earlier, is destroyed.
    QMutexLocker lock(&s.mutex);
    s.loop = nullptr;
}
#endif

TNotify::TNotify(QObject *owner)
    : QObject(owner)
{}

// The timer goes first so that no delayed report can fire. restart(false) then joins the worker,
// whose callback holds `this`, and returns before the part that can throw.
TNotify::~TNotify()
{
    delete m_timer;
    m_timer = nullptr;
    restart(false);
}

// Ends the old worker completely before starting another. An empty or missing folder leaves no
// worker and raises no error; a folder that exists but cannot be watched throws OSError.
void TNotify::restart(bool wanted)
{
    if (m_thread) {
        m_thread->setOnChange({});
        m_thread.reset();
    }
    if (!wanted || m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        return;
    auto thread = std::make_unique<TNotifyThread>(m_folder, m_monitorSubtree, m_filter);
    if (thread->NotifyHandle() < 0) {
        // Read before the reset, which destroys the thread object that holds the error.
        const int error = thread->LastError();
        thread.reset();
        throw OSError(QStringLiteral("Cannot watch the folder \"%1\". %2")
                          .arg(QDir::toNativeSeparators(m_folder), osMessage(error)));
    }
    thread->setOnChange([this] { changed(); });
    m_thread = std::move(thread);
}

// While loading, the wish is just remembered, since folder and filter may not be set yet;
// endLoading() carries it out.
void TNotify::setActive(bool active)
{
    if (m_loading) {
        m_loadedActive = active;
        return;
    }
    if (active != Active())
        restart(active);
}

void TNotify::endLoading()
{
    m_loading = false;
    if (m_loadedActive != Active())
        restart(m_loadedActive);
}

void TNotify::setDelayTime(uint ms)
{
    m_delayTime = ms;
    if (!m_timer)
        return;
    if (ms == 0) {
        // The pending change is dropped.
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    } else {
        // A running timer starts over with the new interval: if 400 ms of 500 have passed and 1000
        // is set, the pending report comes 1000 ms from now.
        m_timer->setInterval(int(ms));
    }
}

// Either takes effect or leaves the old filter in place. restart() has already dropped the old
// worker when it throws, so the previous filter is restored and a worker started with it again
// before the error goes on.
void TNotify::setFilter(TChangeFilters filter)
{
    if (filter == m_filter)
        return;
    const TChangeFilters old = m_filter;
    const bool wasActive = m_loading ? m_loadedActive : Active();
    m_filter = filter;
    if (m_loading)
        return;
    try {
        restart(wasActive);
    } catch (...) {
        m_filter = old;
        if (wasActive) {
            try {
                restart(true);
            } catch (...) {
                // The first error is the one the caller hears of.
            }
        }
        throw;
    }
}

// Unlike setFilter(), keeps the new value when restart() throws, and no worker is left running
// then. Active() is evaluated before restart() drops the old worker.
void TNotify::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    if (!m_loading)
        restart(Active());
}

void TNotify::setMonitorSubtree(bool monitor)
{
    if (monitor == m_monitorSubtree)
        return;
    m_monitorSubtree = monitor;
    if (!m_loading)
        restart(Active());
}

// The first change starts the delay and later ones neither extend it nor count separately. With
// 500 ms, changes at 0, 100 and 400 give one OnChange at about 500; a change at 600 starts the
// next delay.
void TNotify::changed()
{
    if (m_delayTime == 0) {
        emit OnChange(this);
        return;
    }
    if (m_timer)
        return; // absorbed by the report that is pending
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(int(m_delayTime));
    connect(m_timer, &QTimer::timeout, this, &TNotify::delayElapsed);
    m_timer->start();
}

// m_timer is emptied before the signal goes out, so a change that arrives while OnChange is being
// handled starts a new delay. The timer is deleted later because this slot runs from its own
// signal.
void TNotify::delayElapsed()
{
    if (m_timer) {
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    emit OnChange(this);
}
