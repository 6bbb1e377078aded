#pragma once
#include <QString>
#include <atomic>
#include <functional>

class Cfg;
class DbConnection;
class ExecWorker;
class QWidget;

// Opening a connection without freezing the window that asked for it.
namespace ConnectWait {

// The connection time-out windows give their connections, in seconds: the setting
// "ConnectTimeout" (10 by default); a "Connect Timeout" pair in a profile's string wins.
int timeoutSeconds(Cfg &cfg);

// A job that opens a connection. It runs on the worker's thread; `abandoned` turns true when
// the user gave up waiting, and a job that opened anyway must then close what it opened.
using OpenJob = std::function<void(DbConnection &connection, const std::atomic<bool> &abandoned)>;

// Runs `open` on `worker`'s thread while the caller's thread keeps its events going (painting,
// timers, clicks on the busy box). When it takes longer than a moment, a busy box
// "Connecting to <what>..." with a Cancel button shows over `parent`, modal to that window so
// that its commands wait for the outcome instead of starting twice.
//
// Answers true when the job ended, throwing again what it threw; false when the user pressed
// Cancel: the call then returns at once and the job goes on until the driver gives up (the
// connection time-out), after which later jobs of the worker run.
bool run(ExecWorker &worker, const OpenJob &open, QWidget *parent, const QString &what);

} // namespace ConnectWait
