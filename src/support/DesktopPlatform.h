/*
 * Implements PlatformServices on top of Qt, with one shared error text as its only state.
 */
#pragma once
#include "support/PlatformServices.h"

// The desktop's handlers, QProcess for programs and the system clipboard.
class DesktopPlatform : public PlatformServices
{
public:
    bool openUrl(const QUrl &url) override;
    bool startDetached(const QString &program,
                       const QStringList &arguments,
                       const QString &workingDir) override;
    RunResult runAndWait(const QString &program,
                         const QStringList &arguments,
                         const QString &workingDir,
                         int timeoutMs) override;
    void setClipboardText(const QString &text) override;
    QString clipboardText() const override;
    QString lastError() const override { return m_lastError; }

private:
    // Empty after a successful open or run. After runAndWait it equals the error in the returned
    // RunResult; the clipboard methods leave it unchanged.
    QString m_lastError;
};
