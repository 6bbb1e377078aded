// Connecting to a host that takes the connection and never answers: the window keeps running
// (timers fire, a busy box with Cancel shows), the attempt ends at the connection time-out of
// the settings with the driver's message, and Cancel gives the window back at once.
#include "MainWindowWorld.h"
#include "frame/MainForm.h"
#include "sql/ExecWorker.h"
#include "sql/SqlForm.h"
#include "support/Errors.h"
#include "tree/ConnectionCenter.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <QtTest>
#include <memory>

namespace {

// Accepts every connection and keeps it open without sending a byte, as a host whose server
// hangs does; clients that wait for the server's greeting wait until their time-out.
class SilentServer : public QTcpServer
{
public:
    SilentServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection())
                m_held.push_back(s);
        });
        listen(QHostAddress::LocalHost);
    }
    int accepted() const { return int(m_held.size()); }

private:
    std::vector<QTcpSocket *> m_held; // children of the server
};

QProgressDialog *busyBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QProgressDialog *>(w);
            box && box->objectName() == QLatin1String("connectWait") && box->isVisible())
            return box;
    return nullptr;
}

// What happened on the window's thread while a connect was waiting: timers fired, and the busy
// box came up. With `cancel` the first tick that finds the box clicks its Cancel button.
struct Watch
{
    bool ticked = false;
    bool boxShown = false;
    QString boxText;
    QTimer timer;
    explicit Watch(bool cancel)
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this, cancel] {
            ticked = true;
            if (QProgressDialog *box = busyBox()) {
                boxShown = true;
                boxText = box->labelText();
                timer.stop();
                if (auto *button = box->findChild<QPushButton *>(); cancel && button)
                    button->click();
            }
        });
        timer.start();
    }
};

// Whether the editor's own connection is open.
bool connected(TSQLForm *e)
{
    bool open = false;
    e->worker()->runSync([&open](DbConnection &c) { open = c.isOpen(); });
    return open;
}

// The message of the AppError `connect` throws; empty when it throws none.
template<typename Connect> QString failureOf(Connect connect)
{
    try {
        connect();
    } catch (const AppError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

class TstConnectWait : public QObject
{
    Q_OBJECT

    SilentServer m_server;

    // One profile "Silent" per provider, pointing at the silent port.
    void providers()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("connection");
        const QString port = QString::number(m_server.serverPort());
        QTest::newRow("postgresql")
            << "QPSQL"
            << "Provider=PostgreSQL;Data Source=127.0.0.1:" + port
                   + ";Initial Catalog=shop;User ID=clerk;Password=secret9;";
        QTest::newRow("mariadb") << "QMYSQL"
                                 << "Provider=MariaDB;Data Source=127.0.0.1:" + port
                                        + ";Initial Catalog=shop;User ID=clerk;Password=secret9;";
        QTest::newRow("odbc postgresql")
            << "QODBC"
            << "Provider=MSDASQL;Extended Properties=\"DRIVER={PostgreSQL Unicode};"
               "SERVER=127.0.0.1;PORT="
                   + port + ";DATABASE=shop;UID=clerk;PWD=secret9;SSLmode=disable;\";";
    }

    // A main window whose settings give connections two seconds and a profile "Silent" with
    // `connection`.
    std::unique_ptr<MainWindowWorld> world(const QString &driver, const QString &connection)
    {
        return std::make_unique<MainWindowWorld>(
            QStringList{"create table t(id integer)", "insert into t values (7)"},
            [connection](TestEnv &env) {
                env.cfg->SetInt("ConnectTimeout", 2);
                MainWindowWorld::addProfile(env, "Silent", connection, "SQLite.scm");
            });
    }

    // Why a row cannot run here; empty when it can.
    static QString missing(const QString &driver)
    {
        if (!QSqlDatabase::isDriverAvailable(driver))
            return "Qt's SQL driver " + driver + " is not installed";
        if (driver == QLatin1String("QODBC") && !qEnvironmentVariableIsSet("DBE_ODBC_PG_DSN"))
            return "the PostgreSQL ODBC driver is not registered (scripts/test-servers writes it)";
        return QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_server.isListening()); }

    void editorEndsAtTimeout_data() { providers(); }
    void editorEndsAtTimeout()
    {
        QFETCH(QString, driver);
        QFETCH(QString, connection);
        if (const QString why = missing(driver); !why.isEmpty())
            QSKIP(qPrintable(why));
        auto w = world(driver, connection);
        TSQLForm *e = w->form->NewSQL();
        e->GSQL()->setText("select 1");
        QVERIFY(e->selectProfile("Silent"));
        const int acceptedBefore = m_server.accepted();
        Watch watch(false);
        const QString failure = failureOf([e] { e->SmartExecExecute(); });
        QVERIFY(watch.ticked);
        QVERIFY(watch.boxShown);
        QCOMPARE(watch.boxText, QString("Connecting to \"Silent\"..."));
        QVERIFY2(m_server.accepted() > acceptedBefore, "the driver never reached the port");
        QVERIFY2(failure.contains("time", Qt::CaseInsensitive)
                     || failure.contains("handshake", Qt::CaseInsensitive),
                 qPrintable(failure));
        QVERIFY2(!failure.contains("secret9"), qPrintable(failure));
        QVERIFY(!connected(e));
    }

    // Cancel returns at once; the editor then runs on another profile as soon as the abandoned
    // attempt has ended.
    void editorCancel()
    {
        if (const QString why = missing("QPSQL"); !why.isEmpty())
            QSKIP(qPrintable(why));
        auto w = world("QPSQL",
                       "Provider=PostgreSQL;Data Source=127.0.0.1:"
                           + QString::number(m_server.serverPort())
                           + ";Initial Catalog=shop;User ID=clerk;");
        TSQLForm *e = w->form->NewSQL();
        e->GSQL()->setText("select id from t");
        QVERIFY(e->selectProfile("Silent"));
        Watch watch(true);
        e->SmartExecExecute(); // no error: the user gave up
        QVERIFY(watch.boxShown);
        QCOMPARE(w->form->status(), QString("Connecting to \"Silent\" was cancelled"));
        QVERIFY(!connected(e));
        QVERIFY(!busyBox());

        QVERIFY(e->selectProfile("Shop"));
        e->SmartExecExecute();
        QTRY_VERIFY_WITH_TIMEOUT(e->Grids()->count() > 0 && !w->form->status().contains("Running"),
                                 20000);
        QVERIFY(connected(e));
    }

    void treeEndsAtTimeout_data() { providers(); }
    void treeEndsAtTimeout()
    {
        QFETCH(QString, driver);
        QFETCH(QString, connection);
        if (const QString why = missing(driver); !why.isEmpty())
            QSKIP(qPrintable(why));
        auto w = world(driver, connection);
        TFormCCenter *center = w->form->connectionCenter();
        Watch watch(false);
        const QString failure = failureOf([center] { center->OpenConnection("Silent"); });
        QVERIFY(watch.ticked);
        QVERIFY(watch.boxShown);
        QVERIFY2(failure.startsWith("Error connecting with database.\r\n"), qPrintable(failure));
        QVERIFY2(failure.size() > int(strlen("Error connecting with database.\r\n")),
                 qPrintable(failure));
        QVERIFY(!center->Selected.isOpen());

        // The profile that answers opens as before.
        center->OpenConnection("Shop");
        QVERIFY(center->Selected.isOpen());
        QCOMPARE(center->openProfile(), QString("Shop"));
    }

    void treeCancel()
    {
        if (const QString why = missing("QPSQL"); !why.isEmpty())
            QSKIP(qPrintable(why));
        auto w = world("QPSQL",
                       "Provider=PostgreSQL;Data Source=127.0.0.1:"
                           + QString::number(m_server.serverPort())
                           + ";Initial Catalog=shop;User ID=clerk;Connect Timeout=3;");
        TFormCCenter *center = w->form->connectionCenter();
        Watch watch(true);
        center->OpenConnection("Silent"); // no error: the user gave up
        QVERIFY(watch.boxShown);
        QVERIFY(!center->Selected.isOpen());
        QCOMPARE(center->openProfile(), QString());
        QCOMPARE(w->form->status(), QString("Connecting to \"Silent\" was cancelled"));
        // Another profile opens while the abandoned attempt still waits for its time-out.
        center->OpenConnection("Shop");
        QVERIFY(center->Selected.isOpen());
    }
};

QTEST_MAIN(TstConnectWait)
#include "tst_connectwait.moc"
