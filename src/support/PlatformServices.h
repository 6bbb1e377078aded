#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// What the program asks of the desktop and the operating system. Programs are always started
// with an argument list, never through a shell.
class PlatformServices
{
public:
    struct RunResult
    {
        bool started = false;
        bool timedOut = false;
        int exitCode = -1;
        QString error; // why it did not start or did not finish
        QByteArray standardOutput;
        QByteArray standardError;
    };

    virtual ~PlatformServices() = default;
    // Opens a web address, a "mailto:" link, a document or a folder with the desktop's handler.
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts a program and does not wait; false with error() set when it could not start.
    virtual bool startDetached(const QString &program,
                               const QStringList &arguments,
                               const QString &workingDir = QString())
        = 0;
    // Starts a program and waits for it to end, at most timeoutMs (-1: no limit).
    virtual RunResult runAndWait(const QString &program,
                                 const QStringList &arguments,
                                 const QString &workingDir = QString(),
                                 int timeoutMs = -1)
        = 0;
    virtual void setClipboardText(const QString &text) = 0;
    virtual QString clipboardText() const = 0;
    // The reason the last start failed.
    virtual QString lastError() const = 0;

    void openFolder(const QString &path) { openUrl(QUrl::fromLocalFile(path)); }
};
