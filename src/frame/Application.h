#pragma once
#include <QApplication>
#include <QString>
#include <functional>

// The application object. No exception escapes an event handler: notify() catches it and hands
// its message and class name to the error handler (the main window's ShowErrorMsg), and the
// program goes on. AppError keeps its class name; any other std::exception reports as
// "Exception"; anything else as "Unknown error" of class "Exception". Without a handler the
// report goes to the standard error stream.
class DbeApplication : public QApplication
{
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const QString &msg, const QString &className)>;

    DbeApplication(int &argc, char **argv);

    // The handler is called on the user-interface thread; it must outlive its use here (clear
    // it before destroying what it refers to).
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    bool hasErrorHandler() const { return bool(m_errorHandler); }

    bool notify(QObject *receiver, QEvent *event) override;

    // Reports an error that reached the application without a handler.
    void reportUnhandled(const QString &msg, const QString &className);

    // "Database Editor 2011", the title of the application.
    static QString applicationTitle();
    // Names the application, its organization and version on the running application object.
    static void setUpNames();

private:
    ErrorHandler m_errorHandler;
};
