/*
 * Runs real programs through DesktopPlatform and checks what comes back: exit code, output,
 * errors, timeouts and the clipboard. Programs are named by absolute Unix paths, and files go to
 * temporary folders. Each test makes its own platform object.
 */
#include "support/DesktopPlatform.h"
#include <QTemporaryDir>
#include <QtTest>

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void runAndWaitReportsExitAndOutput()
    {
        DesktopPlatform platform;
        const auto r
            = platform.runAndWait("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, {}, 10000);
        QVERIFY(r.started);
        QVERIFY(!r.timedOut);
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.standardOutput, QByteArray("out\n"));
        QCOMPARE(r.standardError, QByteArray("err\n"));
    }

    void argumentsNeverPassThroughAShell()
    {
        QTemporaryDir dir;
        DesktopPlatform platform;
        const QString marker = dir.filePath("created");
        // A shell would create the marker through either the semicolon or the $(...) part. Echo
        // must print the text unchanged instead.
        const QString tricky = "a b; touch " + marker + " $(touch " + marker + ")";
        const auto r = platform.runAndWait("/bin/echo", {tricky}, dir.path(), 10000);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.standardOutput), tricky + '\n');
        QVERIFY(!QFile::exists(marker));
    }

    void missingProgramIsReported()
    {
        DesktopPlatform platform;
        const auto r = platform.runAndWait("/nonexistent/tool", {}, {}, 5000);
        QVERIFY(!r.started);
        QVERIFY(!r.error.isEmpty());
        // A detached start has no result object, so its error is read from lastError().
        QVERIFY(!platform.startDetached("/nonexistent/tool", {"x"}, {}));
        QVERIFY(!platform.lastError().isEmpty());
    }

    void timeoutEndsTheProgram()
    {
        DesktopPlatform platform;
        // The program would sleep 30 seconds but gets 200 ms; it still counts as started.
        const auto r = platform.runAndWait("/bin/sleep", {"30"}, {}, 200);
        QVERIFY(r.started);
        QVERIFY(r.timedOut);
        QVERIFY(!r.error.isEmpty());
    }

    void detachedStartRunsTheProgram()
    {
        QTemporaryDir dir;
        DesktopPlatform platform;
        const QString marker = dir.filePath("touched");
        QVERIFY(platform.startDetached("/usr/bin/touch", {marker}, dir.path()));
        // The program runs on its own after the start returns, so the file is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    }

    void clipboardRoundTrip()
    {
        DesktopPlatform platform;
        platform.setClipboardText("select 1 from dual");
        QCOMPARE(platform.clipboardText(), QString("select 1 from dual"));
    }
};

// The clipboard test needs more than a guiless main.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
