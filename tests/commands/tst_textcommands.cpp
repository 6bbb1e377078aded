/*
 * Checks the text command functions and the find and replace dialogs against fixed expected
 * results. Three tests are table-driven: a function ending in _data fills rows, and Qt Test then
 * runs the function of the same base name once per row, which fetches the columns by name. The
 * other tests hold their inputs inline, and the two dialog tests drive real widgets with simulated
 * keys and clicks while signal spies count what is emitted. The tests share no state beyond one
 * line-ending constant, so they can run singly or in any order.
 */
#include "commands/FindDialog.h"
#include "commands/TextCommands.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace TextCommands;

namespace {
const QString CRLF = QStringLiteral("\r\n");
} // namespace

class TestTextCommands : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name, so a _data slot must keep the exact name of its partner
    // or its rows are never used.
    void transform_data();
    void transform();
    void redecoding();
    void gotoLine_data();
    void gotoLine();
    void replacing_data();
    void replacing();
    void headers();
    void findDialog();
    void replaceDialog();
};

void TestTextCommands::transform_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("delete ;") << ";"
                              << "a;b;"
                              << "ab";
    QTest::newRow("delete double quote") << "\""
                                         << "say \"x\""
                                         << "say x";
    QTest::newRow("delete quote") << "'"
                                  << "'a''b'"
                                  << "ab";
    QTest::newRow("delete backslash") << "\\"
                                      << "c:\\a\\b"
                                      << "c:ab";
    QTest::newRow("delete is case-sensitive") << "a"
                                              << "aAa"
                                              << "A";
    // A line of spaces counts as empty and goes, but a line holding only a tab stays. The last
    // line gains a CRLF although the input had none.
    QTest::newRow("empty lines") << "lines"
                                 << "a\r\n\r\n   \r\n\t\r\nb"
                                 << "a" + CRLF + "\t" + CRLF + "b" + CRLF;
    // Lone LF and lone CR both end a line, and the output uses CRLF throughout.
    QTest::newRow("empty lines, lone LF and CR") << "lines"
                                                 << "a\n\nb\r\rc\n"
                                                 << "a" + CRLF + "b" + CRLF + "c" + CRLF;
    // Only a to z change: ß and é stay as they are, where QString::toUpper would give "STRASSE É".
    QTest::newRow("upper") << "upper" << QString::fromUtf8("straße é")
                           << QString::fromUtf8("STRAßE é");
    QTest::newRow("lower") << "lower" << QString::fromUtf8("SELECT É Ä")
                           << QString::fromUtf8("select É Ä");
    // Quotes inside the text are doubled, so 'x' becomes ''x'' within the outer pair. The joining
    // + follows every line except the last.
    QTest::newRow("delphi") << "delphi"
                            << "select 'x'\r\nfrom t"
                            << "'select ''x'''+" + CRLF + "'from t'" + CRLF;
    QTest::newRow("c") << "c"
                       << "select 'x'\r\nfrom t"
                       << "\"select 'x'\"+" + CRLF + "\"from t\"" + CRLF;
    // The closing LF of the input ends the only line and starts no second one, so there is no +
    // and no extra empty literal.
    QTest::newRow("c keeps quotes and backslashes") << "c"
                                                    << "a \"b\" \\n\n"
                                                    << "\"a \"b\" \\n\"" + CRLF;
    QTest::newRow("delphi keeps empty inner lines") << "delphi"
                                                    << "a\n\nb"
                                                    << "'a'+" + CRLF + "''+" + CRLF + "'b'" + CRLF;
}

void TestTextCommands::transform()
{
    QFETCH(QString, command);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QString got;
    // Anything that is not a named command falls through to the last branch, which deletes the
    // first character of the command. A new named row without its own branch would therefore
    // delete its first letter, and an empty command would have no character to take.
    if (command == "lines")
        got = deleteEmptyLines(input);
    else if (command == "upper")
        got = upperAscii(input);
    else if (command == "lower")
        got = lowerAscii(input);
    else if (command == "delphi")
        got = copyAsDelphi(input);
    else if (command == "c")
        got = copyAsCpp(input);
    else
        got = removeCharacter(input, command.at(0));
    QCOMPARE(got, expected);
}

void TestTextCommands::redecoding()
{
    // A UTF-8 file read as ANSI, and back.
    const QString original = QString::fromUtf8("Grüße, naïve café");
    const QString misread = reencodeUtf8(original);
    QVERIFY(misread != original);
    // One character per UTF-8 byte: the original has 17 characters, of which ü, ß, ï and é take
    // two bytes, giving 21.
    QCOMPARE(misread.size(), original.toUtf8().size());
    QCOMPARE(redecodeAnsi(misread), std::optional<QString>(original));
    QCOMPARE(redecodeAnsi(QStringLiteral("plain")),
             std::optional<QString>(QStringLiteral("plain")));
    // Bytes that are not UTF-8: nothing would be left, so nothing is changed.
    QString why;
    if (!ansiIsLocale()) {
        // Byte E9 opens a three-byte UTF-8 sequence, but the string ends there, so decoding must
        // fail.
        QCOMPARE(redecodeAnsi(QString::fromLatin1("caf\xe9"), &why), std::nullopt);
        QVERIFY(why.contains("not UTF-8"));
    }
    // A character the code page lacks.
    why.clear();
    QCOMPARE(redecodeAnsi(QString::fromUtf8("日本"), &why),
             ansiIsLocale() ? std::optional<QString>(QString::fromUtf8("日本")) : std::nullopt);
    // The message was cleared before the call, so the text left by the previous failure cannot
    // satisfy this check.
    if (!ansiIsLocale())
        QVERIFY(why.contains("does not"));
}

void TestTextCommands::gotoLine_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::newRow("2") << "2" << int(GotoTarget::Line) << 2;
    QTest::newRow("10") << "10" << int(GotoTarget::End) << 3;
    QTest::newRow("-5") << "-5" << int(GotoTarget::Start) << 0;
    QTest::newRow("abc") << "abc" << int(GotoTarget::Line) << 1;
    QTest::newRow("0") << "0" << int(GotoTarget::Start) << 0;
    QTest::newRow("3") << " 3 " << int(GotoTarget::Line) << 3;
}

void TestTextCommands::gotoLine()
{
    QFETCH(QString, answer);
    QFETCH(int, kind);
    QFETCH(int, line);
    const GotoTarget t = gotoTarget(answer, 3);
    QCOMPARE(int(t.kind), kind);
    QCOMPARE(t.line, line);
    QCOMPARE(gotoTitle(3), QStringLiteral("Enter line number (1 - 3)"));
}

void TestTextCommands::replacing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("with");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("expected");
    // The replacement contains the search text, so the search must go on after the inserted "ab".
    // Scanning it again would keep finding its "a".
    QTest::newRow("all a to ab") << "aa"
                                 << "a"
                                 << "ab" << true << "abab";
    QTest::newRow("first only") << "aa"
                                << "a"
                                << "ab" << false << "aba";
    QTest::newRow("case-sensitive") << "Aa"
                                    << "a"
                                    << "b" << true << "Ab";
    QTest::newRow("none") << "xyz"
                          << "a"
                          << "b" << true << "xyz";
    QTest::newRow("across lines") << "a\r\nb a"
                                  << "a"
                                  << "c" << true << "c\r\nb c";
}

void TestTextCommands::replacing()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, with);
    QFETCH(bool, all);
    QFETCH(QString, expected);
    QCOMPARE(replaced(text, find, with, all), expected);
    // No matches must mean unchanged text, and the reverse. This holds only while no row replaces
    // a match with identical text.
    QCOMPARE(occurrences(text, find, all).isEmpty(), text == expected);
    QCOMPARE(notFoundMessage("zz"), QStringLiteral("Search text zz not found!"));
}

void TestTextCommands::headers()
{
    QVERIFY(defaultCopyText().startsWith("-----"));
    QCOMPARE(defaultCopyText().split(CRLF).size(), 7);
    QCOMPARE(defaultCopyText().split(CRLF).at(2),
             QStringLiteral("-- This SQL Script created in Database Editor %version%"));
    QCOMPARE(defaultComText().split(CRLF).size(), 4);
    // The header is separated from the text by exactly one CRLF, added if absent and not doubled
    // if present. Lone LFs become CRLF, and an empty header adds nothing, not even a line break.
    QCOMPARE(withHeader("-- h", "select 1"), "-- h" + CRLF + "select 1");
    QCOMPARE(withHeader("-- h\r\n", "select 1"), "-- h" + CRLF + "select 1");
    QCOMPARE(withHeader("-- a\n--b\n", "x"), "-- a" + CRLF + "--b" + CRLF + "x");
    QCOMPARE(withHeader("", "x"), QStringLiteral("x"));
}

void TestTextCommands::findDialog()
{
    TFindDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Find"));
    QVERIFY(!dialog.findNextButton()->isEnabled());
    QSignalSpy next(&dialog, &TFindDialog::findNext);
    QTest::keyClicks(dialog.findEdit(), "emp");
    QVERIFY(dialog.findNextButton()->isEnabled());
    // The click is aimed near the left edge, on the box itself, because the default centre of a
    // wide check box can miss its clickable area.
    QTest::mouseClick(dialog.matchCaseBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(dialog.matchCase());
    QTest::mouseClick(dialog.findNextButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.findNextButton(), Qt::LeftButton);
    QCOMPARE(next.size(), 2);
    QCOMPARE(dialog.findText(), QStringLiteral("emp"));
    // Enter in the text field is Find Next too; the dialog stays open.
    QTest::keyClick(dialog.findEdit(), Qt::Key_Return);
    QCOMPARE(next.size(), 3);
    QVERIFY(dialog.isVisible());
}

void TestTextCommands::replaceDialog()
{
    TReplaceDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Replace"));
    QSignalSpy replace(&dialog, &TReplaceDialog::replace);
    QSignalSpy next(&dialog, &TReplaceDialog::findNext);
    QVERIFY(!dialog.replaceButton()->isEnabled());
    QTest::keyClicks(dialog.findEdit(), "a");
    QTest::keyClicks(dialog.replaceEdit(), "ab");
    // Search text has to be typed first, since the button starts disabled and a disabled button
    // ignores clicks.
    QTest::mouseClick(dialog.replaceButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.replaceAllButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.findNextButton(), Qt::LeftButton);
    QCOMPARE(replace.size(), 2);
    // Both buttons emit the same signal, and its bool argument tells them apart: false for a
    // single replacement, true for all.
    QCOMPARE(replace.at(0).at(0).toBool(), false);
    QCOMPARE(replace.at(1).at(0).toBool(), true);
    QCOMPARE(next.size(), 1);
    QCOMPARE(dialog.replaceText(), QStringLiteral("ab"));
}

// The class is declared in a .cpp file, so the generated moc code has to be included after it for
// the Q_OBJECT parts to link.
QTEST_MAIN(TestTextCommands)
#include "tst_textcommands.moc"
