#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

// A small synchronous download for the update check: the calling thread waits (its event loop
// runs) until the transfer ends, fails or takes longer than `timeoutMs`, so an offline machine
// never holds the program up for long. Web, file and other addresses Qt's network access
// handles are accepted.
struct DownloadResult
{
    bool ok = false;
    QByteArray data;
    QString error; // why it failed
};

DownloadResult downloadNow(const QUrl &url, int timeoutMs);
