/*
 * Hands URLs, program starts and clipboard text to Qt and keeps the outcome of the latest open or
 * start in m_lastError. openUrl, startDetached and runAndWait each overwrite that text, with an
 * empty string on success, so a caller has to read lastError() before making the next such call.
 */
#include "support/DesktopPlatform.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>

bool DesktopPlatform::openUrl(const QUrl &url)
{
    const bool ok = QDesktopServices::openUrl(url);
    m_lastError
        = ok ? QString() : QStringLiteral("No program opens \"%1\"").arg(url.toDisplayString());
    return ok;
}

bool DesktopPlatform::startDetached(const QString &program,
                                    const QStringList &arguments,
                                    const QString &workingDir)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    const bool ok = process.startDetached();
    m_lastError = ok ? QString() : process.errorString();
    return ok;
}

PlatformServices::RunResult DesktopPlatform::runAndWait(const QString &program,
                                                        const QStringList &arguments,
                                                        const QString &workingDir,
                                                        int timeoutMs)
{
    RunResult result;
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    // This wait uses Qt's own default limit, so timeoutMs is counted only once the program runs.
    // The early return leaves exitCode at -1.
    if (!process.waitForStarted()) {
        result.error = process.errorString();
        m_lastError = result.error;
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        result.error = QStringLiteral("\"%1\" did not finish in time").arg(program);
        process.kill();
        // A killed process still has to be collected; the wait is bounded so that the caller is
        // not held for long.
        process.waitForFinished(1000);
    }
    // An exit code has meaning only after a normal end: a program that returns 3 gives 3, one
    // ended by a signal gives -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    m_lastError = result.error;
    return result;
}

void DesktopPlatform::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString DesktopPlatform::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}
