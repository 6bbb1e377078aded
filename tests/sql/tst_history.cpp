/*
 * Exercises the history list without a window: the kind, result text, duration and timestamps that
 * AddToHistory derives for an entry, and how entries are searched, removed, printed, written to a
 * text file and kept in the state store. Start times are always kStart, and expected timestamps
 * come from HistoryTimestamp instead of being spelled out. Where the end time or duration is
 * checked, ClockedModel supplies prepared end times; the other tests use a plain HistoryModel and
 * check nothing that depends on its clock. Tests that need files or a store create their own
 * TestEnv.
 */
#include "TestEnv.h"
#include "sql/History.h"
#include <QtTest>

namespace {
const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0, 0));

// A model whose clock answers the given end times one after another.
struct ClockedModel
{
    // Declared before the model, so it exists before the clock can be called and is destroyed
    // after it. Each clock call takes the front value; once the list is empty the clock answers
    // kStart, which is a duration of zero for an entry started at kStart.
    QList<QDateTime> ends;
    HistoryModel model{[this] {
        return ends.isEmpty() ? kStart : ends.takeFirst();
    }};
};
} // namespace

class TestHistory : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this slot first and then calls formatDuration once per row added here.
    void formatDuration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // A blank precedes the seconds and the milliseconds, so the text starts with one; units
        // that are zero are left out, as the next row shows (125000 ms = 2 * 60000 + 5000).
        QTest::newRow("1.5 s") << qint64(1500) << " 1s 500ms";
        QTest::newRow("2 mn 5 s") << qint64(125000) << " 2mn 5s";
        QTest::newRow("under 1 ms") << qint64(0) << "";
        // An end before the start gives the same empty text as no time at all, not a negative
        // duration.
        QTest::newRow("backwards") << qint64(-5) << "";
        QTest::newRow("1 ms") << qint64(1) << " 1ms";
        QTest::newRow("1 h exactly") << qint64(3600000) << " 1h";
        QTest::newRow("1 d 2 h") << qint64(26) * 3600000 << " 1d 2h";
        // Days are whole counts, not remainders of months.
        QTest::newRow("40 days") << qint64(40) * 86400000 << " 1m 40d";
        // Years, months and days each count the whole span: 400 days are 1 year, 13 months and 400
        // days side by side. The year has no leading blank. The cast comes before the
        // multiplication because 34,560,000,000 does not fit a 32-bit int.
        QTest::newRow("400 days") << qint64(400) * 86400000 << "1y 13m 400d";
    }
    void formatDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(FormatDuration(kStart, kStart.addMSecs(ms)), text);
    }

    void entriesByOutcome_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("result");
        QTest::newRow("query") << "select * from emp" << qint64(3) << ""
                               << "SELECT"
                               << "3 rows";
        // A non-empty error decides both texts: the type becomes ERROR although the statement is a
        // select, and the message replaces the row count.
        QTest::newRow("failure") << "select * from nope" << qint64(0) << "no such table: nope"
                                 << "ERROR"
                                 << "no such table: nope";
        // A statement of no known kind gets an empty type, and the row count -1 is printed as it
        // is.
        QTest::newRow("unknown kind") << "begin null; end;" << qint64(-1) << ""
                                      << ""
                                      << "-1 rows";
        QTest::newRow("update") << "update t set a = 1" << qint64(7) << ""
                                << "UPDATE"
                                << "7 rows";
    }
    void entriesByOutcome()
    {
        QFETCH(QString, sql);
        QFETCH(qint64, rows);
        QFETCH(QString, error);
        QFETCH(QString, type);
        QFETCH(QString, result);
        ClockedModel m;
        // One end time for the one entry added, 1.5 s after the start, so the duration is the same
        // whatever the outcome.
        m.ends << kStart.addMSecs(1500);
        QCOMPARE(m.model.AddToHistory(sql, kStart, rows, error), 0);
        const HistoryEntry &e = m.model.entry(0);
        QCOMPARE(e.sql, sql);
        QCOMPARE(e.type, type);
        QCOMPARE(e.result, result);
        QCOMPARE(e.duration, QString(" 1s 500ms"));
        QCOMPARE(e.start, HistoryTimestamp(kStart));
        QCOMPARE(e.end, HistoryTimestamp(kStart.addMSecs(1500)));
        QCOMPARE(
            m.model.data(m.model.index(0, HistoryModel::SqlColumn), Qt::DisplayRole).toString(),
            sql);
    }

    void searchIsCaseSensitive()
    {
        HistoryModel model;
        model.AddToHistory("select * from emp", kStart, 1, {});
        model.AddToHistory("select * from EMP", kStart, 1, {});
        model.AddToHistory("select * from employees", kStart, 1, {});
        // Without a search text nothing matches, though an empty string is contained in any text.
        QVERIFY(!model.matchesSearch(0));
        model.setSearchText("emp");
        QCOMPARE(model.data(model.index(0, 0), HistoryModel::HighlightRole).toBool(), true);
        QCOMPARE(model.data(model.index(1, 0), HistoryModel::HighlightRole).toBool(), false);
        // Part of a word is enough: "emp" is found inside "employees".
        QCOMPARE(model.data(model.index(2, 0), HistoryModel::HighlightRole).toBool(), true);
    }

    void saveFileSpreadsMultiLineSql()
    {
        TestEnv env;
        HistoryModel model;
        model.AddToHistory("select 1 from dual", kStart, 1, {});
        model.AddToHistory("select 2\r\nfrom dual", kStart, 1, {});
        const QString file = env.path("history.sql");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous content that must go\r\nline\r\nline\r\nline\r\n");
        old.close();
        model.saveToFile(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // Two entries give three line ends because the second statement keeps its own break.
        // Appending to the four old lines would have given seven.
        QCOMPARE(content.count("\r\n"), 3);
        // Splitting at the line feed leaves the carriage return on each piece, hence the \r in the
        // ending expected below.
        const QList<QByteArray> lines = content.split('\n');
        QCOMPARE(lines[0].split('\t').size(), 6);
        QVERIFY(lines[0].startsWith(QByteArray(HistoryTimestamp(kStart).toUtf8() + '\t')));
        QVERIFY(lines[0].endsWith("\tSELECT\t1 rows\r"));
        QVERIFY_THROWS_EXCEPTION(FileError, model.saveToFile(env.path("missing/dir/h.sql")));
    }

    void printTextUsesBlanks()
    {
        ClockedModel m;
        // Both entries end when they start, so their duration is empty and shows only as the two
        // blanks before the SQL. No line end follows the last entry.
        m.ends << kStart << kStart;
        m.model.AddToHistory("select 1 from dual", kStart, 1, {});
        m.model.AddToHistory("drop table x", kStart, -1, {});
        const QString ts = HistoryTimestamp(kStart);
        QCOMPARE(m.model.printText(),
                 ts + ' ' + ts + "  select 1 from dual SELECT 1 rows\r\n" + ts + ' ' + ts
                     + "  drop table x DDL -1 rows");
    }

    void persistenceRoundTrip()
    {
        TestEnv env;
        {
            HistoryModel model;
            model.AddToHistory("select 1", kStart, 1, {});
            model.AddToHistory("select\n2", kStart, 0, "boom");
            model.save(*env.store, true);
        }
        // The layout other readers of the state store expect.
        const QString key = "SAVE\\YUL\\HistoryList";
        QCOMPARE(env.store->readString(key, "Count").value_or(""), QString("1"));
        QCOMPARE(env.store->readString(key, "ColumnsCount").value_or(""), QString("5"));
        QCOMPARE(env.store->readString(key, "ColumnCaption 3").value_or(""), QString("SQL Text"));
        // Entry and sub-item numbers start at 0, and sub-items run one behind the columns: the SQL
        // is column 3 but sub-item 2.
        QCOMPARE(env.store->readString(key, "SubItem 1 2").value_or(""), QString("select\n2"));
        QCOMPARE(env.store->readString(key, "SubItem 1 3").value_or(""), QString("ERROR"));
        QCOMPARE(env.store->readString(key, "SubCount 0").value_or(""), QString("4"));
        QCOMPARE(env.store->readString(key, "Visible").value_or(""), QString("1"));

        HistoryModel reloaded;
        reloaded.AddToHistory("select 3", kStart, 1, {}); // recorded before the saved list was read
        reloaded.load(*env.store);
        // Loading puts the two saved entries in front of the one already recorded and does not
        // replace it.
        QCOMPARE(reloaded.count(), 3);
        QCOMPARE(reloaded.entry(0).sql, QString("select 1"));
        QCOMPARE(reloaded.entry(1).type, QString("ERROR"));
        QCOMPARE(reloaded.entry(1).result, QString("boom"));
        QCOMPARE(reloaded.entry(2).sql, QString("select 3"));

        // A count larger than what is stored ends at the first missing entry.
        env.store->writeString(key, "Count", "2000000000");
        HistoryModel bounded;
        bounded.load(*env.store);
        QCOMPARE(bounded.count(), 2);

        HistoryModel nothing;
        TestEnv empty;
        nothing.load(*empty.store);
        QCOMPARE(nothing.count(), 0);
    }

    void removeAndKeep()
    {
        HistoryModel model;
        for (int i = 0; i < 4; ++i)
            model.AddToHistory(QString("select %1").arg(i), kStart, i, {});
        model.removeEntry(1);
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.entry(1).sql, QString("select 2"));
        // Only three entries are left, so row 7 does not exist and the call changes nothing.
        model.removeEntry(7);
        // The row counts in the list as it is now (0, 2, 3), so 2 means "select 3".
        model.keepOnly(2);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.entry(0).sql, QString("select 3"));
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
