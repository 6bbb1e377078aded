#pragma once
#include "support/PlatformServices.h"
#include <QList>
#include <QUrl>

// Records what would be opened or started instead of doing it.
class TestPlatform : public PlatformServices
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDir;
        bool waited = false;
    };

    QList<QUrl> openedUrls;
    QList<Start> started;
    QString clipboard;
    // When set, starting a program fails with this error.
    QString failStartWith;
    // The result runAndWait() answers for a started program.
    RunResult nextRunResult{true, false, 0, {}, {}, {}};

    // When set, opening an address fails.
    bool failOpenUrl = false;

    bool openUrl(const QUrl &url) override
    {
        openedUrls.append(url);
        return !failOpenUrl;
    }
    bool startDetached(const QString &program,
                       const QStringList &arguments,
                       const QString &workingDir) override
    {
        started.append({program, arguments, workingDir, false});
        m_lastError = failStartWith;
        return failStartWith.isEmpty();
    }
    RunResult runAndWait(const QString &program,
                         const QStringList &arguments,
                         const QString &workingDir,
                         int) override
    {
        started.append({program, arguments, workingDir, true});
        m_lastError = failStartWith;
        if (!failStartWith.isEmpty())
            return RunResult{false, false, -1, failStartWith, {}, {}};
        return nextRunResult;
    }
    void setClipboardText(const QString &text) override { clipboard = text; }
    QString clipboardText() const override { return clipboard; }
    QString lastError() const override { return m_lastError; }

private:
    QString m_lastError;
};
