#include "../frame/LastingWorld.h"
#include "TestPlugins.h"
#include "plugins/PlugForm.h"
#include "plugins/PluginHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using TestPlugins::lib;
using TestPlugins::place;

// A start of the program on the world kept in `root`.
struct Start : LastingWorld
{
    explicit Start(const QString &root, const QStringList &arguments = {})
        : LastingWorld(root)
        , form(start(arguments))
    {}
    std::unique_ptr<TMainForm> form;
};

// The child start: says when its window shows, then gives the plug-ins time to load.
int child(const QString &root)
{
    Start start(root);
    QElapsedTimer waited;
    waited.start();
    while (!start.form->firstShowDone() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf(start.form->firstShowDone() ? "shown\n" : "not shown\n");
    std::fflush(stdout);
    while (start.form->plugForm()->plugins().isEmpty() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("loaded\n");
    std::fflush(stdout);
    return 0;
}
} // namespace

class TestPluginStart : public QObject
{
    Q_OBJECT
private slots:
    // A plug-in that ends the program while it loads does so after the window showed; the
    // next start comes up, skips it and lists it as failed with that reason, until the
    // library is replaced.
    void crashingPluginIsSkippedAtTheNextStart()
    {
        QTemporaryDir root;
        const QString folder = Plugins::dataFolder(Paths::under(root.path()).dataDir);
        QVERIFY(place(lib("plug_alpha"), folder, "a.so"));
        QVERIFY(place(lib("plug_crash"), folder, "crash.so"));

        QProcess first;
        first.start(QCoreApplication::applicationFilePath(), {"--child", root.path()});
        QVERIFY(first.waitForFinished(120000));
        const QByteArray said = first.readAllStandardOutput();
        QCOMPARE(said, QByteArray("shown\n"));
        QVERIFY(first.exitStatus() == QProcess::CrashExit || first.exitCode() != 0);

        for (int again = 0; again < 2; ++again) {
            Start next(root.path());
            QTRY_VERIFY(next.form->firstShowDone());
            TPlugForm *plugins = next.form->plugForm();
            QTRY_COMPARE(plugins->plugins().size(), 1);
            QCOMPARE(plugins->plugins()[0].name, QStringLiteral("plug_alpha"));
            QCOMPARE(plugins->failed().size(), 1);
            QCOMPARE(QFileInfo(plugins->failed()[0].path).fileName(), QStringLiteral("crash.so"));
            QVERIFY2(
                plugins->failed()[0].failure.contains("its load did not finish at the last start"),
                qPrintable(plugins->failed()[0].failure));
        }

        // A library put in its place is tried again.
        QVERIFY(place(lib("plug_beta"), folder, "crash.so"));
        Start replaced(root.path());
        QTRY_COMPARE(replaced.form->plugForm()->plugins().size(), 2);
        QVERIFY(replaced.form->plugForm()->failed().isEmpty());
        QVERIFY(QDir(Plugins::markerFolder(replaced.paths.dataDir))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    // --no-plugins starts without loading any, and says so in the plug-in window.
    void noPluginsLoadsNone()
    {
        QTemporaryDir root;
        const QString folder = Plugins::dataFolder(Paths::under(root.path()).dataDir);
        QVERIFY(place(lib("plug_crash"), folder, "crash.so"));
        Start start(root.path(), {"--no-plugins"});
        QTRY_VERIFY(start.form->firstShowDone());
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        TPlugForm *plugins = start.form->plugForm();
        QVERIFY(plugins->plugins().isEmpty());
        QVERIFY(plugins->failed().isEmpty());
        auto *note = plugins->findChild<QLabel *>("PlugNote");
        QVERIFY(note && !note->isHidden());
        QVERIFY(note->text().contains("--no-plugins"));
        QVERIFY(!QFileInfo::exists(Plugins::markerFolder(start.paths.dataDir)));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return child(QString::fromLocal8Bit(argv[2]));
    TestPluginStart test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_plugin_start.moc"
