/*
 * Runs one GET request to its end inside a local event loop and returns either the data or an
 * error text. The reply's finished signal ends the loop, and a single-shot timer limits the total
 * time.
 */
#include "frame/Download.h"
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

DownloadResult downloadNow(const QUrl &url, int timeoutMs)
{
    DownloadResult result;
    if (!url.isValid() || url.isEmpty()) {
        result.error = QStringLiteral("No address to download from");
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // This limit covers a stalled transfer; the timer below also stops one that keeps trickling.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        // Set before abort(), which finishes the reply with an error, so that the timeout message
        // wins.
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // User input stays queued meanwhile, so no command can start during the wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    if (timedOut) {
        result.error = QStringLiteral("The download took longer than %1 ms").arg(timeoutMs);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else {
        result.ok = true;
        result.data = reply->readAll();
    }
    delete reply;
    return result;
}
