/*
 * Sets up the application's names and catches exceptions at the point where Qt delivers events.
 * notify() turns each exception into a message and a class name, and reportUnhandled() passes them
 * to the installed handler or prints them. A handler that throws in turn also ends in the standard
 * error stream.
 */
#include "frame/Application.h"
#include "support/Errors.h"
#include <cstdio>
#include <exception>

DbeApplication::DbeApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setUpNames();
}

QString DbeApplication::applicationTitle()
{
    return QStringLiteral("Database Editor 2011");
}

void DbeApplication::setUpNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vexa"));
    QCoreApplication::setApplicationName(QStringLiteral("Database Editor"));
#ifdef DBE_VERSION
    // DBE_VERSION must expand to a string literal, since QStringLiteral accepts nothing else.
    QCoreApplication::setApplicationVersion(QStringLiteral(DBE_VERSION));
#endif
    QGuiApplication::setApplicationDisplayName(applicationTitle());
}

bool DbeApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError &e) {
        reportUnhandled(e.message(), e.className());
    } catch (const std::exception &e) {
        reportUnhandled(QString::fromLocal8Bit(e.what()), QStringLiteral("Exception"));
    } catch (...) {
        reportUnhandled(QStringLiteral("Unknown error"), QStringLiteral("Exception"));
    }
    // Reached only after an exception; false tells Qt that the receiver did not handle the event.
    return false;
}

void DbeApplication::reportUnhandled(const QString &msg, const QString &className)
{
    const auto toStderr = [](const QString &text, const QString &cls) {
        const QByteArray line
            = (text + QStringLiteral(" (") + cls + QStringLiteral(")\n")).toLocal8Bit();
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
    };
    if (!m_errorHandler) {
        toStderr(msg, className);
        return;
    }
    // The handler itself may fail (a log file that cannot be written); that must not end the
    // program either.
    try {
        m_errorHandler(msg, className);
    } catch (const AppError &e) {
        // The first report is printed before the handler's own failure, so neither is lost.
        toStderr(msg, className);
        toStderr(e.message(), e.className());
    } catch (const std::exception &e) {
        toStderr(msg, className);
        toStderr(QString::fromLocal8Bit(e.what()), QStringLiteral("Exception"));
    } catch (...) {
        // An exception of unknown type carries no text to print.
        toStderr(msg, className);
    }
}
