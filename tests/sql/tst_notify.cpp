/*
 * Runs TNotify, a folder watcher, and its worker TNotifyThread against real files in temporary
 * folders. Most tests follow one path: set filter and folder, switch the watcher on, change
 * something on disk, then wait for OnChange or for its absence. Because reports arrive through the
 * event loop, expected ones are polled for with a generous limit, while unwanted ones are given a
 * fixed quiet time to show up. The later tests cover the worker's lifetime: when it is replaced,
 * when it is destroyed, and what remains after its folder disappears.
 */
#include "sql/Notify.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <cerrno>

namespace {
// Appending creates a missing file and lengthens an existing one, so the same helper produces both
// name changes and size changes. A failed QVERIFY here marks the test as failed but returns from
// the helper alone.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(bytes);
}

// A wait after which a report that was going to come has come; used only where the test then
// checks that none (or no further one) came.
constexpr int kQuietMs = 700;
// An upper limit, not a fixed wait: the QTRY macros go on as soon as their condition holds, so the
// full ten seconds are spent only when a test fails.
constexpr int kBoundMs = 10000;
} // namespace

class TestNotify : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        TNotify n;
        QVERIFY(!n.Active());
        QCOMPARE(n.DelayTime(), 0u);
        QCOMPARE(n.Filter(), TChangeFilters(fnFileName | fnDirName | fnSize | fnLastWrite));
        QVERIFY(n.MonitorSubtree());
        QVERIFY(n.Folder().isEmpty());
        n.setActive(true); // no folder: nothing to watch
        QVERIFY(!n.Active());
    }

    void missingFolderLeavesItInactive()
    {
        QTemporaryDir dir;
        TNotify n;
        n.setFolder(dir.filePath("missing"));
        n.setActive(true);
        QVERIFY(!n.Active());
        QVERIFY(!n.worker());

        // The worker is used directly here, without a start() call, to see how it tells of a
        // failed start: handle -1, the errno value in LastError(), and a loop that ends by itself.
        TNotifyThread worker(dir.filePath("missing"), false, fnFileName);
        QCOMPARE(worker.NotifyHandle(), -1);
        QCOMPARE(worker.LastError(), ENOENT);
        QTRY_VERIFY_WITH_TIMEOUT(worker.Finished(), kBoundMs);
    }

    // The same change appears under different filters to show that the filter decides. For
    // example, "append" is reported under fnSize and fnLastWrite but not under fnFileName, and
    // "mkdir" under fnDirName but not under fnFileName.
    void reportsSelectedKindsOnTheUserInterfaceThread_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reported");
        QTest::newRow("file created, names") << int(fnFileName) << "create" << true;
        QTest::newRow("file renamed, names") << int(fnFileName) << "rename" << true;
        QTest::newRow("file grows, sizes") << int(fnSize) << "append" << true;
        QTest::newRow("file grows, last write") << int(fnLastWrite) << "append" << true;
        QTest::newRow("folder created, folder names") << int(fnDirName) << "mkdir" << true;
        QTest::newRow("permissions, security") << int(fnSecurity) << "chmod" << true;
        QTest::newRow("folder created, file names") << int(fnFileName) << "mkdir" << false;
        QTest::newRow("file grows, names") << int(fnFileName) << "append" << false;
        QTest::newRow("file created, folder names") << int(fnDirName) << "create" << false;
    }

    void reportsSelectedKindsOnTheUserInterfaceThread()
    {
        QFETCH(int, filter);
        QFETCH(QString, change);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        const QString existing = dir.filePath("old file.sql");
        // Made before watching begins, so that its creation cannot be taken for the change under
        // test.
        touch(existing);
        TNotify n;
        n.setFilter(TChangeFilters(filter));
        n.setMonitorSubtree(false);
        n.setFolder(dir.path());
        n.setActive(true);
        QVERIFY(n.Active());
        QList<QThread *> threads;
        QList<QObject *> senders;
        connect(&n, &TNotify::OnChange, this, [&](QObject *sender) {
            threads << QThread::currentThread();
            senders << sender;
        });
        if (change == "create")
            touch(dir.filePath("new file.sql"));
        else if (change == "rename")
            QVERIFY(QFile::rename(existing, dir.filePath("renamed.sql")));
        else if (change == "append")
            touch(existing, "more");
        else if (change == "mkdir")
            QVERIFY(QDir(dir.path()).mkdir("sub"));
        else if (change == "chmod")
            QVERIFY(QFile::setPermissions(existing, QFile::ReadOwner));
        if (reported) {
            QTRY_VERIFY_WITH_TIMEOUT(!threads.isEmpty(), kBoundMs);
            QCOMPARE(threads.first(), QCoreApplication::instance()->thread());
            QCOMPARE(senders.first(), &n);
        } else {
            QTest::qWait(kQuietMs);
            QCOMPARE(threads.size(), 0);
        }
    }

    void subtreeWatchingFollowsNewFolders()
    {
        QTemporaryDir dir;
        // The nested folders exist before activation, so the first report shows that folders
        // already present are covered. Subtree watching is on by default and is not set here.
        QVERIFY(QDir(dir.path()).mkpath("a/b"));
        TNotify n;
        n.setFilter(fnFileName);
        n.setFolder(dir.path());
        n.setActive(true);
        QSignalSpy spy(&n, &TNotify::OnChange);
        touch(dir.filePath("a/b/deep.sql"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, kBoundMs);
        // Folders made while watching are watched too (the folder itself is no file name).
        QVERIFY(QDir(dir.path()).mkdir("c"));
        // Serves two ends: it shows that mkdir brought no report, and it leaves time for the new
        // folder to join the watch before a file is made in it.
        QTest::qWait(kQuietMs);
        QCOMPARE(spy.size(), 1);
        touch(dir.filePath("c/new.sql"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, kBoundMs);

        // Switched while active: the watcher must stay on, ignore the file in a/b (count stays 2)
        // and still report the one at the top (count 3).
        n.setMonitorSubtree(false);
        QVERIFY(n.Active());
        touch(dir.filePath("a/b/other.sql"));
        QTest::qWait(kQuietMs);
        QCOMPARE(spy.size(), 2);
        touch(dir.filePath("top.sql"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 3, kBoundMs);
    }

    void delayCoalescesChanges()
    {
        QTemporaryDir dir;
        TNotify n;
        n.setFilter(TChangeFilters(fnFileName | fnSize));
        n.setDelayTime(500);
        n.setFolder(dir.path());
        n.setActive(true);
        QSignalSpy spy(&n, &TNotify::OnChange);
        // Five new files with both names and sizes watched give at least five changes, all well
        // inside the delay, yet a single report is expected.
        for (int i = 0; i < 5; ++i)
            touch(dir.filePath(QString("f%1.sql").arg(i)));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, kBoundMs);
        QTest::qWait(1500);
        QCOMPARE(spy.size(), 1);
        // The next change after the delay is a report of its own.
        touch(dir.filePath("f0.sql"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, kBoundMs);
    }

    void workerWaitsForEachReport()
    {
        QTemporaryDir dir;
        TNotify n;
        n.setFilter(fnFileName);
        n.setMonitorSubtree(false);
        n.setFolder(dir.path());
        n.setActive(true);
        // The handler below runs the event loop through qWait, so a second report could enter it
        // while the first is still open. That would raise depth, and so deepest, to 2; reports
        // delivered one after the other keep it at 1.
        int depth = 0, deepest = 0, reports = 0;
        connect(&n, &TNotify::OnChange, this, [&] {
            ++depth;
            deepest = qMax(deepest, depth);
            if (++reports == 1) {
                // A change while the report runs waits for it to end.
                touch(dir.filePath("during.sql"));
                QTest::qWait(kQuietMs);
            }
            --depth;
        });
        touch(dir.filePath("first.sql"));
        QTRY_COMPARE_WITH_TIMEOUT(reports, 2, kBoundMs);
        QCOMPARE(deepest, 1);
    }

    void stopJoinsTheWorker()
    {
        QTemporaryDir dir;
        TNotify n;
        n.setFolder(dir.path());
        n.setActive(true);
        QPointer<TNotifyThread> worker = n.worker();
        QVERIFY(worker && worker->isRunning());
        // No event loop runs between this call and the next check, so the worker must be joined
        // and deleted by the time the call returns; a deferred delete would fail.
        n.setActive(false);
        QVERIFY(worker.isNull()); // destroyed, so its thread has ended
        QVERIFY(!n.Active());

        TNotifyThread direct(dir.path(), true, fnFileName);
        QVERIFY(direct.NotifyHandle() >= 0);
        QVERIFY(direct.isRunning() || !direct.Finished());
        // Terminated() holds right after the request, but Finished() is checked only after wait(),
        // once the loop has really ended. An end by request leaves LastError() at 0.
        direct.Terminate();
        QVERIFY(direct.Terminated());
        QVERIFY(direct.wait(kBoundMs));
        QVERIFY(direct.Finished());
        QCOMPARE(direct.LastError(), 0);
    }

    void stopFromInsideTheReport()
    {
        QTemporaryDir dir;
        TNotify n;
        n.setFolder(dir.path());
        n.setActive(true);
        int reports = 0;
        connect(&n, &TNotify::OnChange, this, [&] {
            ++reports;
            // The worker waits for a report to end, and this handler is that report, so a stop
            // that simply waited for the worker here would hang. If the file made while off were
            // seen after the restart, the handler would run again and reports would reach 2.
            n.setActive(false);
            touch(dir.filePath("while stopped.sql"));
            n.setActive(true);
        });
        touch(dir.filePath("one.sql"));
        QTRY_COMPARE_WITH_TIMEOUT(reports, 1, kBoundMs);
        QVERIFY(n.Active());
        QTest::qWait(kQuietMs);
        QCOMPARE(reports, 1); // the change made while off was not seen
    }

    void propertiesRestartOnlyWhenChanged()
    {
        QTemporaryDir dir, other;
        TNotify n;
        n.setFolder(dir.path());
        n.setActive(true);
        QPointer<TNotifyThread> first = n.worker();
        // Setting values that are already in force must keep the very same worker, hence the
        // pointer comparison. A different folder destroys it and starts another, and a missing
        // folder leaves the watcher inactive.
        n.setFolder(dir.path());
        n.setFilter(n.Filter());
        n.setMonitorSubtree(true);
        QCOMPARE(n.worker(), first.data());
        n.setFolder(other.path());
        QVERIFY(first.isNull());
        QVERIFY(n.Active());
        n.setFolder(other.filePath("missing"));
        QVERIFY(!n.Active());
    }

    void activeIsAppliedWhenLoadingEnds()
    {
        QTemporaryDir dir;
        TNotify n;
        n.beginLoading();
        // Active comes before Folder on purpose. Outside loading, that order would leave the
        // watcher off, since there is no folder yet; during loading the wish is kept until
        // endLoading().
        n.setActive(true);
        n.setFolder(dir.path());
        QVERIFY(!n.Active());
        n.endLoading();
        QVERIFY(n.Active());
    }

    void removedFolderEndsTheLoopButStaysActive()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("watched");
        QVERIFY(QDir().mkpath(folder));
        TNotify n;
        n.setFolder(folder);
        n.setActive(true);
        QVERIFY(QDir(folder).removeRecursively());
        // The loop ends without being told to, but the worker object stays, so its error can still
        // be read. Active() therefore does not tell whether changes are still being noticed;
        // Finished() does.
        QTRY_VERIFY_WITH_TIMEOUT(n.worker()->Finished(), kBoundMs);
        QCOMPARE(n.worker()->LastError(), ENOENT);
        QVERIFY(n.Active());
    }
};

QTEST_GUILESS_MAIN(TestNotify)
#include "tst_notify.moc"
