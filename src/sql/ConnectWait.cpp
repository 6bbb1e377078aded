#include "sql/ConnectWait.h"
#include "connections/Database.h"
#include "sql/ExecWorker.h"
#include "support/Cfg.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <exception>
#include <memory>

namespace {

// What the job and the waiting window share. `loop` is read and written on the window's
// thread only.
struct WaitState
{
    std::atomic<bool> abandoned{false};
    std::exception_ptr failure;
    bool done = false;
    QEventLoop *loop = nullptr;
};

constexpr int kQuietMs = 300; // a connection opened within this time shows no box

} // namespace

int ConnectWait::timeoutSeconds(Cfg &cfg)
{
    return qMax(0, cfg.GetInt(QStringLiteral("ConnectTimeout"), 10));
}

bool ConnectWait::run(ExecWorker &worker, const OpenJob &open, QWidget *parent, const QString &what)
{
    auto state = std::make_shared<WaitState>();
    worker.runAsync([state, open](DbConnection &connection) {
        try {
            open(connection, state->abandoned);
        } catch (...) {
            state->failure = std::current_exception();
        }
        // The application object outlives every window, so the outcome always has a receiver.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                state->done = true;
                if (state->loop)
                    state->loop->quit();
            },
            Qt::QueuedConnection);
    });

    QEventLoop loop;
    state->loop = &loop;
    QProgressDialog box(
        QStringLiteral("Connecting to %1...").arg(what), QStringLiteral("Cancel"), 0, 0, parent);
    box.setObjectName(QStringLiteral("connectWait"));
    box.setWindowTitle(QStringLiteral("Connecting"));
    box.setWindowModality(Qt::WindowModal);
    box.setAutoReset(false);
    box.setAutoClose(false);
    box.setMinimumDuration(kQuietMs);
    QTimer::singleShot(kQuietMs, &box, [&box] { box.show(); });
    QObject::connect(&box, &QProgressDialog::canceled, &loop, [state, &loop] {
        state->abandoned.store(true);
        loop.quit();
    });
    if (!state->done)
        loop.exec(QEventLoop::AllEvents);
    state->loop = nullptr;
    box.hide();
    if (!state->done)
        return false;
    if (state->failure)
        std::rethrow_exception(state->failure);
    return true;
}
