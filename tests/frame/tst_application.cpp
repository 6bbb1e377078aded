/*
 * Checks that exceptions thrown out of event handlers, key presses and timer callbacks end up as
 * calls of the application's error handler while the program goes on. init() installs a handler
 * that appends the message and class name to m_reports, and cleanup() removes it, because the one
 * application object lives through the whole run. FailingWidget supplies the failures, and its
 * count event shows that delivery went on after one of them. Two tests put another handler in
 * place: one that throws itself, and the one a real main window installs.
 */
#include "TestEnv.h"
#include "frame/Application.h"
#include "frame/ErrorServer.h"
#include "frame/MainForm.h"
#include "support/Errors.h"
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

namespace {

// Both values lie above QEvent::User, so Qt's own events keep their normal way through
// QWidget::event().
const QEvent::Type kThrowEvent = QEvent::Type(QEvent::User + 1);
const QEvent::Type kCountEvent = QEvent::Type(QEvent::User + 2);

// A widget whose handlers fail the way window code fails: a custom event or a key press throws
// what it was told to throw; the count event just counts.
class FailingWidget : public QWidget
{
public:
    enum class Throw { AppError, StdException, Other };
    Throw what = Throw::AppError;
    int counted = 0;
    int keys = 0;

protected:
    bool event(QEvent *e) override
    {
        // For the three values of Throw, fail() leaves by an exception, so the code below is not
        // reached and counted stays as it was.
        if (e->type() == kThrowEvent)
            fail();
        if (e->type() == kCountEvent) {
            ++counted;
            return true;
        }
        return QWidget::event(e);
    }
    void keyPressEvent(QKeyEvent *) override
    {
        // Counted before the throw, so a test can tell that the key arrived although its handler
        // failed.
        ++keys;
        throw DatabaseError(QStringLiteral("no such table: T1"));
    }

private:
    void fail()
    {
        switch (what) {
        case Throw::AppError:
            throw ConvertError(QStringLiteral("'abc' is not a valid integer value"));
        case Throw::StdException:
            throw std::runtime_error("bad state");
        case Throw::Other:
            // An int has no std::exception base, so only a catch-all can stop it; this is the case
            // that has no message of its own.
            throw 42;
        }
    }
};

// The two arguments of one call of the error handler, kept so that a test can check them after the
// event loop has returned.
struct Report
{
    QString msg;
    QString className;
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void names();
    void postedEventErrorReachesHandler_data();
    void postedEventErrorReachesHandler();
    void keyPressErrorReachesHandler();
    void timerErrorInEventLoopKeepsRunning();
    void failingHandlerDoesNotEndProgram();
    void mainWindowRoutesErrorsToReporter();

private:
    // The cast holds only because main() creates a DbeApplication as the application object.
    DbeApplication *app() { return static_cast<DbeApplication *>(QCoreApplication::instance()); }
    QList<Report> m_reports;
};

void TestApplication::init()
{
    m_reports.clear();
    // The lambda writes into this test object, so it must not stay installed longer than the
    // object lives.
    app()->setErrorHandler([this](const QString &msg, const QString &className) {
        m_reports << Report{msg, className};
    });
}

void TestApplication::cleanup()
{
    // An empty function means "no handler"; hasErrorHandler() then answers false.
    app()->setErrorHandler({});
}

void TestApplication::names()
{
    QCOMPARE(DbeApplication::applicationTitle(), QStringLiteral("Database Editor 2011"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Database Editor 2011"));
    QVERIFY(!QCoreApplication::applicationName().isEmpty());
    QVERIFY(!QCoreApplication::organizationName().isEmpty());
}

void TestApplication::postedEventErrorReachesHandler_data()
{
    // The enumerator travels as an int and is cast back in the test, which spares Throw a
    // meta-type of its own.
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("className");

    QTest::newRow("AppError keeps its class")
        << int(FailingWidget::Throw::AppError) << "'abc' is not a valid integer value"
        << "EConvertError";
    QTest::newRow("std::exception") << int(FailingWidget::Throw::StdException) << "bad state"
                                    << "Exception";
    QTest::newRow("anything else") << int(FailingWidget::Throw::Other) << "Unknown error"
                                   << "Exception";
}

void TestApplication::postedEventErrorReachesHandler()
{
    QFETCH(int, what);
    QFETCH(QString, msg);
    QFETCH(QString, className);

    FailingWidget widget;
    widget.what = FailingWidget::Throw(what);
    widget.show();
    QCoreApplication::postEvent(&widget, new QEvent(kThrowEvent));
    // Queued before anything is delivered, so one sendPostedEvents() call meets the failing event
    // first and must go on to this one. If the exception escaped the delivery, counted would stay
    // 0.
    QCoreApplication::postEvent(&widget, new QEvent(kCountEvent));
    QCoreApplication::sendPostedEvents(&widget);

    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_reports.first().msg, msg);
    QCOMPARE(m_reports.first().className, className);
    // The event after the failing one is still delivered.
    QCOMPARE(widget.counted, 1);
}

void TestApplication::keyPressErrorReachesHandler()
{
    FailingWidget widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // A failed handler leaves the event unaccepted.
    QTest::ignoreMessage(QtWarningMsg, "Keyboard event not accepted by receiving widget");
    // One call covers one occurrence of the warning, hence two calls for two keys. An announced
    // warning that does not come fails the test, so the unaccepted state is checked as well.
    QTest::ignoreMessage(QtWarningMsg, "Keyboard event not accepted by receiving widget");
    QTest::keyClick(&widget, Qt::Key_A);
    QTest::keyClick(&widget, Qt::Key_B);
    QCOMPARE(widget.keys, 2);
    QCOMPARE(m_reports.size(), 2);
    QCOMPARE(m_reports.at(1).msg, QStringLiteral("no such table: T1"));
    QCOMPARE(m_reports.at(1).className, QStringLiteral("EDatabaseError"));

    // The other widgets go on working.
    QLineEdit edit;
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("ok"));
    QCOMPARE(edit.text(), QStringLiteral("ok"));
}

void TestApplication::timerErrorInEventLoopKeepsRunning()
{
    FailingWidget widget;
    int afterwards = 0;
    QTimer::singleShot(0, &widget, [] { throw FileError(QStringLiteral("disk full")); });
    QTimer::singleShot(0, &widget, [&] {
        ++afterwards;
        // Posted from the callback after the failing one, so it is delivered only if the loop
        // survived the exception.
        QCoreApplication::postEvent(&widget, new QEvent(kCountEvent));
        // The exit waits for one more timer, which lets the loop deliver the count event first.
        // The code 7 shows that exec() ended through this call and not through the exception.
        QTimer::singleShot(0, &widget, [] { QCoreApplication::exit(7); });
    });
    QCOMPARE(QCoreApplication::exec(), 7);

    QCOMPARE(afterwards, 1);
    QCOMPARE(widget.counted, 1);
    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_reports.first().msg, QStringLiteral("disk full"));
    QCOMPARE(m_reports.first().className, QStringLiteral("EInOutError"));
}

void TestApplication::failingHandlerDoesNotEndProgram()
{
    int calls = 0;
    app()->setErrorHandler([&](const QString &, const QString &) {
        ++calls;
        throw FileError(QStringLiteral("log not writable"));
    });
    FailingWidget widget;
    QCoreApplication::postEvent(&widget, new QEvent(kThrowEvent));
    QCoreApplication::postEvent(&widget, new QEvent(kCountEvent));
    QCoreApplication::sendPostedEvents(&widget);
    // One call, not more: an exception from the handler is not handed to the handler again.
    QCOMPARE(calls, 1);
    QCOMPARE(widget.counted, 1);

    // Without a handler the report goes to the error stream and the program goes on.
    app()->setErrorHandler({});
    QCoreApplication::postEvent(&widget, new QEvent(kThrowEvent));
    QCoreApplication::postEvent(&widget, new QEvent(kCountEvent));
    QCoreApplication::sendPostedEvents(&widget);
    // The counter runs on from the first half: 1 from there and 1 from this round.
    QCOMPARE(widget.counted, 2);
    QVERIFY(!app()->hasErrorHandler());
}

void TestApplication::mainWindowRoutesErrorsToReporter()
{
    TestEnv env;
    {
        // The inner block ends the form's life before the last check, while env, whose services it
        // uses, still exists.
        TMainForm form(env.services, {});
        form.createWindows();
        QVERIFY(app()->hasErrorHandler());
        FailingWidget widget;
        widget.what = FailingWidget::Throw::AppError;
        QCoreApplication::postEvent(&widget, new QEvent(kThrowEvent));
        QCoreApplication::sendPostedEvents(&widget);
        QCOMPARE(env.interaction.texts("message"),
                 QStringList{"Error : 'abc' is not a valid integer value (EConvertError)"});
        // A class on the ignore list is silenced from then on.
        form.Logger()->IgnoreAll("EConvertError");
        QCoreApplication::postEvent(&widget, new QEvent(kThrowEvent));
        QCoreApplication::sendPostedEvents(&widget);
        // texts() keeps the earlier message, so a size of 1 means that the second failure added
        // none.
        QCOMPARE(env.interaction.texts("message").size(), 1);
    }
    // The window takes its handler along when it goes.
    QVERIFY(!app()->hasErrorHandler());
}

int main(int argc, char **argv)
{
    // Written out instead of QTEST_MAIN, which would create a plain QApplication; app() needs this
    // class.
    DbeApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
