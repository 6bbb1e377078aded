// The GUI program: builds the services on this user's folders, the main window and every
// other window in their fixed order, and runs the event loop.
#include "frame/Application.h"
#include "frame/ErrorServer.h"
#include "frame/MainForm.h"
#include "support/Cfg.h"
#include "support/DesktopPlatform.h"
#include "support/Paths.h"
#include "support/Secrets.h"
#include "support/UserStore.h"
#include "support/WidgetInteraction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {
// Milliseconds since this process started, read from the kernel where it tells.
qint64 msSinceProcessStart(const QElapsedTimer &sinceMain)
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Field 22 of the line (start time in clock ticks since boot) is the 20th after the name.
        if (fields.size() > 19) {
            const double ticks = double(sysconf(_SC_CLK_TCK));
            timespec now{};
            clock_gettime(CLOCK_BOOTTIME, &now);
            const double started = fields[19].toDouble() / ticks;
            const double elapsed = double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started;
            if (elapsed >= 0)
                return qint64(elapsed * 1000.0);
        }
    }
    return sinceMain.elapsed();
}
} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    DbeApplication app(argc, argv);
    DbeApplication::setUpNames();

    QStringList arguments = app.arguments().mid(1);
    const bool startupBenchmark = arguments.removeAll(QStringLiteral("--startup-benchmark")) > 0;
    // Options go behind a file to open, which the main window takes from the front.
    if (arguments.removeAll(QStringLiteral("--no-plugins")) > 0)
        arguments.append(QStringLiteral("--no-plugins"));

    const Paths paths = Paths::standard();
    UserStore store(paths.storeFile);
    SecretBox secrets(paths.keyFile);
    Cfg cfg(store, &secrets);
    WidgetInteraction interaction;
    DesktopPlatform platform;
    Services services;
    services.paths = paths;
    services.store = &store;
    services.secrets = &secrets;
    services.cfg = &cfg;
    services.interaction = &interaction;
    services.platform = &platform;

    TMainForm mainForm(services, arguments);
    if (mainForm.refusedByGuard())
        return 0;
    mainForm.createWindows();
    if (startupBenchmark) {
        QObject::connect(&mainForm, &TMainForm::firstShown, &app, [&] {
            std::printf("startup-ms %lld\n",
                        static_cast<long long>(msSinceProcessStart(sinceMain)));
            std::fflush(stdout);
            QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
        });
    }
    mainForm.showMaximized();
    return app.exec();
}
