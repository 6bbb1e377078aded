/*
 * Checks the conversion of text to masked hex digits and back, and where its mask comes from.
 * Scrambling keeps the low byte of each character, combines it with the mask by exclusive or and
 * writes two upper-case hex digits; unscrambling reverses this pair by pair. The table-driven
 * tests pass the mask in directly, while the last one reads it from the settings.
 */
#include "TestEnv.h"
#include "connections/Scramble.h"
#include "support/Errors.h"
#include <QtTest>

class TestScramble : public QObject
{
    Q_OBJECT
private slots:
    void scramble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "" << 0xA7 << "";
        QTest::newRow("one char") << "A" << 0x00 << "41";
        QTest::newRow("mask applied") << "A" << 0xFF << "BE";
        // S is 0x53, and 0x53 xor 0x20 is 0x73, so the result starts with 73.
        QTest::newRow("upper-case digits") << "SCOTT" << 0x20 << "73636F7474";
        QTest::newRow("high byte dropped") << QString(QChar(0x0141)) << 0x00 << "41";
    }
    void scramble()
    {
        QFETCH(QString, text);
        QFETCH(int, mask);
        QFETCH(QString, stored);
        QCOMPARE(Scramble::scramble(text, quint8(mask)), stored);
    }

    void unscramble_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "" << 0xA7 << "";
        // A single character cannot form a pair and comes back unchanged, without the mask. In
        // longer input a leftover character is dropped: 414 gives only the A from 41.
        QTest::newRow("one char as it stands") << "Z" << 0xA7 << "Z";
        QTest::newRow("pair") << "BE" << 0xFF << "A";
        QTest::newRow("lower-case digits") << "be" << 0xFF << "A";
        QTest::newRow("odd trailing char ignored") << "414" << 0x00 << "A";
        QTest::newRow("round trip")
            << Scramble::scramble("tiger;x=\"1\"", 0x5C) << 0x5C << "tiger;x=\"1\"";
    }
    void unscramble()
    {
        QFETCH(QString, stored);
        QFETCH(int, mask);
        QFETCH(QString, text);
        QCOMPARE(Scramble::unscramble(stored, quint8(mask)), text);
    }

    // A sign or a blank is refused too, although common number parsers accept both. In the last
    // row a valid first pair does not save the call.
    void nonHexPairIsConvertError_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("letters") << "4G";
        QTest::newRow("sign") << "+1";
        QTest::newRow("blank") << " 1";
        QTest::newRow("second pair") << "41ZZ";
    }
    void nonHexPairIsConvertError()
    {
        QFETCH(QString, stored);
        try {
            Scramble::unscramble(stored, 0xA7);
            QFAIL("accepted");
        } catch (const ConvertError &e) {
            QCOMPARE(e.className(), QString("EConvertError"));
        }
    }

    void maskComesFromTheSetting()
    {
        TestEnv env;
        QCOMPARE(Scramble::mask(*env.cfg), quint8(Scramble::kDefaultMask));
        // 0x1FF does not fit in a byte, and the mask is read back as 0xFF.
        env.cfg->SetInt("ScrambleMask", 0x1FF);
        QCOMPARE(Scramble::mask(*env.cfg), quint8(0xFF));
        // A fresh settings cache over the same store reads the stored mask.
        Cfg again(*env.store);
        QCOMPARE(Scramble::mask(again), quint8(0xFF));
    }
};

QTEST_GUILESS_MAIN(TestScramble)
#include "tst_scramble.moc"
