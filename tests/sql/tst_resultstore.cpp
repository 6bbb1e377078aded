/*
 * Checks ResultStore, which keeps query results by column and picks a storage form for the values
 * it gets. The tests add columns, then open each row with beginRow and put its cells, and read
 * them back as values, texts or bytes. Two of them fill a loading store and pass its rows on in
 * chunks with takeRows and append, which is where segments, merging and storage forms meet. Others
 * pin down the order sortedRows gives for NULL, ties, exact numbers and NaN. sortedRows returns
 * row numbers and leaves the rows where they are.
 */
#include "sql/ResultStore.h"
#include <QBitArray>
#include <QtTest>
#include <cmath>

class TestResultStore : public QObject
{
    Q_OBJECT
private slots:
    void typedColumnsAndNulls()
    {
        ResultStore s;
        s.addColumn("id", FieldKind::Integer);
        s.addColumn("name", FieldKind::String);
        s.addColumn("price", FieldKind::Float);
        s.addColumn("data", FieldKind::Blob);
        // Every tenth row from row 3 has a NULL name, and the blob length runs through 0, 1, 2 and
        // 3. So row 13 is NULL where row 14 is not, row 3 has all three bytes and row 4 has none.
        for (int i = 0; i < 200; ++i) {
            s.beginRow();
            s.putInteger(0, i);
            if (i % 10 == 3)
                s.putNull(1);
            else
                s.putText(1, QString("name %1 é").arg(i));
            s.putReal(2, i + 0.25);
            s.putBytes(3, "\0\1\2", i % 4);
        }
        QCOMPARE(s.rowCount(), 200);
        // Column names are found without regard to case.
        QCOMPARE(s.columnIndex("NAME"), 1);
        QCOMPARE(s.value(150, 0).toLongLong(), 150);
        QCOMPARE(s.text(150, 1), QString("name 150 é"));
        QVERIFY(s.isNull(13, 1));
        QVERIFY(!s.isNull(14, 1));
        QCOMPARE(s.text(13, 1), QString());
        QVERIFY(s.value(13, 1).isNull());
        QCOMPARE(s.value(2, 2).toDouble(), 2.25);
        // 2.25 has an exact binary form, so its text can be compared without rounding.
        QCOMPARE(s.text(2, 2), QString("2.25"));
        QCOMPARE(s.bytes(3, 3), QByteArray("\0\1\2", 3));
        QCOMPARE(s.bytes(4, 3), QByteArray());
        QVERIFY(!s.isNull(4, 3)); // empty bytes are not NULL
        QCOMPARE(s.column(3).storage, ResultStore::Storage::Bytes);
    }

    void mixedValuesTurnColumnToText()
    {
        // Databases with dynamic typing answer texts in integer columns.
        ResultStore s;
        // The column starts as integers, and a text later turns it to text. The 7 put earlier must
        // then read as "7", the NULL must stay NULL, and the real put afterwards becomes "1.5".
        s.addColumn("v", FieldKind::Integer);
        s.beginRow();
        s.putInteger(0, 7);
        s.beginRow();
        s.putNull(0);
        s.beginRow();
        s.putText(0, QString("seven"));
        s.beginRow();
        s.putReal(0, 1.5);
        QCOMPARE(s.column(0).storage, ResultStore::Storage::Text);
        QCOMPARE(s.text(0, 0), QString("7"));
        QVERIFY(s.isNull(1, 0));
        QCOMPARE(s.text(2, 0), QString("seven"));
        QCOMPARE(s.text(3, 0), QString("1.5"));

        // An integer column that meets a real becomes Real rather than Text, and the 2 it already
        // holds reads back as 2.0.
        ResultStore r;
        r.addColumn("n", FieldKind::Integer);
        r.beginRow();
        r.putInteger(0, 2);
        r.beginRow();
        r.putReal(0, 2.5);
        QCOMPARE(r.column(0).storage, ResultStore::Storage::Real);
        QCOMPARE(r.value(0, 0).toDouble(), 2.0);
        QCOMPARE(r.value(1, 0).toDouble(), 2.5);
    }

    void variantsOfEveryType()
    {
        ResultStore s;
        // With an unknown kind, the values alone must decide how the column is kept.
        s.addColumn("x", FieldKind::Unknown);
        // 1 << 40 does not fit 32 bits and must come back as 1099511627776. Dates and times use
        // the ISO order with a blank between them. Milliseconds show as three digits when there
        // are some: 60 becomes ".060", and none are written for 03:04:05.
        const QList<QVariant> values = {QVariant(),
                                        QVariant(42),
                                        QVariant(qint64(1) << 40),
                                        QVariant(true),
                                        QVariant(QString("t")),
                                        QVariant(QDate(2026, 1, 2)),
                                        QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
                                        QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 60))),
                                        QVariant(QTime(23, 59, 58, 5)),
                                        QVariant(QBitArray(3, true))};
        for (const QVariant &v : values) {
            s.beginRow();
            s.putVariant(0, v);
        }
        QStringList texts;
        for (int r = 0; r < s.rowCount(); ++r)
            texts << s.text(r, 0);
        QCOMPARE(texts,
                 (QStringList{"",
                              "42",
                              "1099511627776",
                              "true",
                              "t",
                              "2026-01-02",
                              "2026-01-02 03:04:05",
                              "2026-01-02 03:04:05.060",
                              "23:59:58.005",
                              "111"}));
    }

    void sortingIsStableAndNullsFirst()
    {
        ResultStore s;
        s.addColumn("k", FieldKind::Integer);
        s.addColumn("tag", FieldKind::String);
        const QList<QVariant> keys = {3, QVariant(), 1, 3, 2, QVariant()};
        for (int i = 0; i < keys.size(); ++i) {
            s.beginRow();
            s.putVariant(0, keys[i]);
            // The tag is the row number as text, so a sort by it can be checked against the row
            // numbers.
            s.putText(1, QString::number(i));
        }
        // NULL is in rows 1 and 5, 1 in row 2, 2 in row 4, and 3 in rows 0 and 3. Equal keys stay
        // in the order they were put.
        QCOMPARE(s.sortedRows(0, true), (std::vector<int>{1, 5, 2, 4, 0, 3}));
        // Not the ascending result reversed: ties still run forward, 0 before 3 and 1 before 5,
        // while the NULLs move to the end.
        QCOMPARE(s.sortedRows(0, false), (std::vector<int>{0, 3, 4, 2, 1, 5}));
        QCOMPARE(s.sortedRows(1, false).front(), 5);
    }
    // Rows beyond one segment, and chunks of another form appended without copying: every
    // cell reads back as it was put, whatever segment holds it.
    void rowsAcrossSegmentsAndChunks()
    {
        // Two full segments and a part of a third.
        const int total = ResultStore::SegmentRows * 2 + 500;
        ResultStore loading;
        loading.addColumn("n", FieldKind::Integer);
        loading.addColumn("t", FieldKind::String);
        ResultStore shown;
        int chunk = 0;
        for (int i = 0; i < total; ++i) {
            loading.beginRow();
            // Rows 7, 1007, 2007 and so on are NULL, so every segment holds some.
            if (i % 1000 == 7)
                loading.putNull(0);
            else if (i == total - 3)
                loading.putReal(0, 0.5); // a real in the last segment only
            else if (i == total - 2)
                loading.putText(0, QString("x")); // and a text
            else
                loading.putInteger(0, i);
            loading.putText(1, QString("row %1").arg(i));
            // Chunks of varying size: tiny ones are merged, large ones moved.
            if (++chunk == (i < 3000 ? 17 : 40000)) {
                chunk = 0;
                // takeRows empties the loading store but leaves its columns, so the loop goes on
                // filling it without declaring them again.
                shown.append(loading.takeRows());
                QCOMPARE(loading.rowCount(), 0);
            }
        }
        // Passes on the last chunk, which did not reach its full size.
        shown.append(loading.takeRows());
        QCOMPARE(shown.rowCount(), total);
        // One text in the last segment makes the column as a whole answer Text, while storageAt
        // below shows that row 5 is still held as an integer.
        QCOMPARE(shown.column(0).storage, ResultStore::Storage::Text);
        // Rows at the edges: around the first NULL (7), on both sides of the first chunk's end (16
        // and 17), where the chunk size changes (3000), around the first segment's end, and the
        // last one before the real.
        for (int i : {0,
                      6,
                      7,
                      16,
                      17,
                      2999,
                      3000,
                      ResultStore::SegmentRows - 1,
                      ResultStore::SegmentRows,
                      ResultStore::SegmentRows + 1,
                      total - 4}) {
            QCOMPARE(shown.isNull(i, 0), i % 1000 == 7);
            QCOMPARE(shown.text(i, 0), i % 1000 == 7 ? QString() : QString::number(i));
            QCOMPARE(shown.text(i, 1), QString("row %1").arg(i));
        }
        QCOMPARE(shown.storageAt(5, 0), ResultStore::Storage::Integer);
        QCOMPARE(shown.value(5, 0), QVariant(qint64(5)));
        QCOMPARE(shown.text(total - 3, 0), QString("0.5"));
        QCOMPARE(shown.text(total - 2, 0), QString("x"));
        QCOMPARE(shown.text(total - 1, 1), QString("row %1").arg(total - 1));

        // Sorting a column held in several forms: as text, since it holds a text.
        const std::vector<int> order = shown.sortedRows(0, false);
        QCOMPARE(order.front(), total - 2);                    // "x"
        // NULLs come last when descending and keep their order, so the last entry is the highest
        // row of the form 1000k + 7. For a total of 2500, 2492 / 1000 * 1000 + 7 gives 2007.
        QCOMPARE(order.back(), (total - 8) / 1000 * 1000 + 7); // the last NULL
        // Held in about the size of its data: no vector grew past a segment's doubling.
        QVERIFY(shown.memoryUsed() < size_t(total) * (8 + 4 + 10 + 1) * 13 / 10);
    }

    // Exact numbers keep every digit and compare exactly; texts that are no numbers come after
    // the numbers.
    void decimalsAreExact()
    {
        ResultStore s;
        s.addColumn("amount", FieldKind::BCD, 6);
        // Some of these would lose digits as a double, and the two values near 0.1 would become
        // equal. "NaN" is a text that is no number; the integer and the real must fit in among the
        // exact numbers.
        const QList<QVariant> values{QString("12345678901234.123456"),
                                     QString("0.000001"),
                                     QString("-99999999999999.999999"),
                                     QVariant(),
                                     QString("0.10000000000000000001"),
                                     QString("0.1"),
                                     QString("NaN"),
                                     QVariant(qint64(-5)),
                                     QVariant(2.5),
                                     QString("1e3"),
                                     QString("0.00")};
        for (const QVariant &v : values) {
            s.beginRow();
            s.putVariant(0, v);
        }
        // Neither the integer, the real nor the text "NaN" turns the column away from Decimal.
        QCOMPARE(s.column(0).storage, ResultStore::Storage::Decimal);
        QStringList texts;
        for (int r = 0; r < s.rowCount(); ++r)
            texts << s.text(r, 0);
        QCOMPARE(texts,
                 (QStringList{"12345678901234.123456",
                              "0.000001",
                              "-99999999999999.999999",
                              "",
                              "0.10000000000000000001",
                              "0.1",
                              "NaN",
                              "-5",
                              "2.5",
                              "1e3",
                              "0.00"}));
        // The value is handed out as text, because a double could not carry all its digits.
        QCOMPARE(s.value(0, 0), QVariant(QString("12345678901234.123456")));
        // In order: NULL, the large negative, -5, 0.00, 0.000001, 0.1, 0.10000000000000000001,
        // 2.5, 1e3 (compared as 1000), the large positive, and "NaN" after all the numbers.
        QCOMPARE(s.sortedRows(0, true), (std::vector<int>{3, 2, 7, 10, 1, 5, 4, 8, 9, 0, 6}));
        // An exact mirror of the ascending order, which is possible because no two values are
        // equal.
        QCOMPARE(s.sortedRows(0, false), (std::vector<int>{6, 0, 9, 8, 4, 5, 1, 10, 7, 2, 3}));
    }

    // Texts of every length class read back whole, NULL apart from the empty text, on both
    // sides of the marks the store finds its values from.
    void textsOfEveryLength()
    {
        // The lengths lie on both sides of 2^7 and 2^14, with the empty text and one far larger
        // value as well.
        const QList<int> lengths{0, 1, 127, 128, 300, 16383, 16384, 70000};
        ResultStore s;
        s.addColumn("t", FieldKind::Memo);
        s.addColumn("b", FieldKind::Blob);
        // Length and letter both follow from the row. Rows of equal length are a multiple of 8
        // apart and use different letters within 40 rows, so a value read from the wrong row shows
        // up unless it is empty.
        const auto textOf = [&](int r) {
            return QString(lengths[r % lengths.size()], QChar(u'a' + r % 26));
        };
        for (int r = 0; r < 40; ++r) {
            s.beginRow();
            // Rows 3, 10, 17 and so on are NULL. Row 24 would otherwise be empty text, while rows
            // 0, 8, 16 and 32 really are, so NULL and empty both occur.
            if (r % 7 == 3) {
                s.putNull(0);
                s.putNull(1);
            } else {
                s.putText(0, textOf(r));
                const QByteArray bytes = textOf(r).toLatin1();
                s.putBytes(1, bytes.constData(), int(bytes.size()));
            }
        }
        for (int r = 0; r < 40; ++r) {
            const bool null = r % 7 == 3;
            QCOMPARE(s.isNull(r, 0), null);
            QCOMPARE(s.text(r, 0), null ? QString() : textOf(r));
            // The texts are plain ASCII letters, one byte each, so the byte size equals the number
            // of characters. A NULL has size 0.
            QCOMPARE(s.byteSize(r, 0), null ? 0 : qint64(textOf(r).size()));
            QCOMPARE(s.bytes(r, 1), null ? QByteArray() : textOf(r).toLatin1());
        }
    }

    // A full segment of small integers and of reals a float holds exactly takes 4 bytes a
    // value; every value reads back exactly, also after rows are merged into such a segment.
    void narrowNumbersReadBackExactly()
    {
        // One full segment and ten rows more, so the values that do not fit 4 bytes can be placed
        // in the second segment.
        const int rows = ResultStore::SegmentRows + 10;
        const qint64 big = qint64(1) << 40;
        // The large integer is in row SegmentRows + 2, outside the full segment, which holds small
        // numbers only.
        const auto integer = [&](int r) {
            return r == rows - 8 ? big : qint64(r) - 30000;
        };
        // The other reals are multiples of a quarter. 0.1 has no exact binary form, and a float
        // would hold a different value from the double, so its segment needs the full width.
        const auto real = [&](int r) {
            return r == rows - 6 ? 0.1 : (r % 2 ? r * 0.5 : r * 0.25);
        };
        ResultStore loading;
        loading.addColumn("i", FieldKind::LargeInt);
        loading.addColumn("r", FieldKind::Float);
        for (int r = 0; r < rows; ++r) {
            loading.beginRow();
            loading.putInteger(0, integer(r));
            loading.putReal(1, real(r));
        }
        ResultStore shown;
        shown.append(loading.takeRows());
        // Two columns of 4 bytes make 8 bytes a row, with 30 percent to spare. At 8 bytes a value
        // the full segment alone would need 16 a row and exceed this.
        QVERIFY(shown.memoryUsed() < size_t(ResultStore::SegmentRows) * 8 * 13 / 10);
        // One more row, merged into the last segment.
        loading.beginRow();
        loading.putInteger(0, -7);
        loading.putReal(1, 0.1);
        shown.append(loading.takeRows());
        QCOMPARE(shown.rowCount(), rows + 1);
        for (int r : {0,
                      1,
                      2,
                      12345,
                      ResultStore::SegmentRows - 1,
                      ResultStore::SegmentRows,
                      rows - 8,
                      rows - 6,
                      rows - 1}) {
            // Checks rows before and after the segment edge, including the two wide values, once
            // the extra row has been merged in.
            QCOMPARE(shown.value(r, 0), QVariant(integer(r)));
            QCOMPARE(shown.value(r, 1).toDouble(), real(r));
        }
        // The merged row comes right after the earlier ones, at index rows.
        QCOMPARE(shown.value(rows, 0), QVariant(qint64(-7)));
        QCOMPARE(shown.text(rows, 1), QString("0.1"));
        QCOMPARE(shown.text(3, 1), QString("1.5"));
        const std::vector<int> byInteger = shown.sortedRows(0, true);
        // Row 0 holds -30000, the smallest integer. The largest is 2^40 in row rows - 8, so the
        // sort must compare narrow and wide segments by value.
        QCOMPARE(byInteger.front(), 0);
        QCOMPARE(byInteger.back(), rows - 8);
        QCOMPARE(shown.sortedRows(1, true).front(), 0); // 0 * 0.25
    }

    void realsSortWithNaNLast()
    {
        ResultStore s;
        s.addColumn("r", FieldKind::Float);
        // Every < comparison with a NaN is false, so a plain < would give the sort no consistent
        // order. The store has to place NaN itself, after all other numbers.
        for (double d : {2.0, std::nan(""), -1.0, 0.5}) {
            s.beginRow();
            s.putReal(0, d);
        }
        // -1 is in row 2, 0.5 in row 3, 2 in row 0 and NaN in row 1.
        QCOMPARE(s.sortedRows(0, true), (std::vector<int>{2, 3, 0, 1}));
        QCOMPARE(s.text(1, 0), QString("NaN"));
    }
};

QTEST_GUILESS_MAIN(TestResultStore)
#include "tst_resultstore.moc"
