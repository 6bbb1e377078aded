#include "sql/ResultStore.h"
#include <QtTest>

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
        QCOMPARE(s.columnIndex("NAME"), 1);
        QCOMPARE(s.value(150, 0).toLongLong(), 150);
        QCOMPARE(s.text(150, 1), QString("name 150 é"));
        QVERIFY(s.isNull(13, 1));
        QVERIFY(!s.isNull(14, 1));
        QCOMPARE(s.text(13, 1), QString());
        QVERIFY(s.value(13, 1).isNull());
        QCOMPARE(s.value(2, 2).toDouble(), 2.25);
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
        s.addColumn("x", FieldKind::Unknown);
        const QList<QVariant> values = {QVariant(),
                                        QVariant(42),
                                        QVariant(qint64(1) << 40),
                                        QVariant(true),
                                        QVariant(QString("t")),
                                        QVariant(QDate(2026, 1, 2)),
                                        QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))};
        for (const QVariant &v : values) {
            s.beginRow();
            s.putVariant(0, v);
        }
        QStringList texts;
        for (int r = 0; r < s.rowCount(); ++r)
            texts << s.text(r, 0);
        QCOMPARE(
            texts,
            (QStringList{
                "", "42", "1099511627776", "1", "t", "2026-01-02", "2026-01-02 03:04:05.000"}));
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
            s.putText(1, QString::number(i));
        }
        QCOMPARE(s.sortedRows(0, true), (std::vector<int>{1, 5, 2, 4, 0, 3}));
        QCOMPARE(s.sortedRows(0, false), (std::vector<int>{0, 3, 4, 2, 1, 5}));
        QCOMPARE(s.sortedRows(1, false).front(), 5);
    }
};

QTEST_GUILESS_MAIN(TestResultStore)
#include "tst_resultstore.moc"
