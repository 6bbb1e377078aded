/*
 * Holds the text operations behind editor commands as functions that take a text and return a new
 * one, leaving the input unchanged. The line-based ones share the splitter lines, which accepts
 * CR, LF and CRLF, and they write CRLF. The two recoding functions work in opposite directions and
 * use the same choice of ANSI encoding. replaced builds on occurrences, so finding and replacing
 * agree on what counts as a match.
 */
#include "commands/TextCommands.h"
#include <QStringConverter>
#include <QStringList>

namespace TextCommands {
namespace {
const QString kCrLf = QStringLiteral("\r\n");

// A break ends a line rather than starting one, so "a\r\nb" and "a\nb\n" both give "a" and "b", an
// empty text gives no lines, and "\n\n" gives two empty ones.
QStringList lines(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            out << text.mid(start, i - start);
            // CRLF counts as one break; without this step the line feed would add an empty line
            // after each real one.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        out << text.mid(start);
    return out;
}

// Latin-1 stands in when the system encoding is UTF-8, because decoding UTF-8 as UTF-8 again would
// change nothing.
QStringConverter::Encoding ansiEncoding()
{
    return ansiIsLocale() ? QStringConverter::System : QStringConverter::Latin1;
}

// Each line is quoted and all but the last get a "+". With a single quote and doubling on, the
// lines a'b and c become 'a''b'+ and 'c', each ended by CRLF.
QString quotedLines(const QString &text, QChar quote, bool doubleQuotes)
{
    const QStringList all = lines(text);
    QString out;
    for (qsizetype i = 0; i < all.size(); ++i) {
        QString line = all[i];
        if (doubleQuotes)
            line.replace(quote, QString(2, quote));
        out += quote + line + quote;
        if (i + 1 < all.size())
            out += u'+';
        out += kCrLf;
    }
    return out;
}
} // namespace

QString removeCharacter(const QString &text, QChar c)
{
    QString out = text;
    out.remove(c, Qt::CaseSensitive);
    return out;
}

// Blank means empty or made of spaces only; a line holding a tab stays. Every kept line ends with
// CRLF, even when the last one had no break before.
QString deleteEmptyLines(const QString &text)
{
    QString out;
    for (const QString &line : lines(text)) {
        bool blank = true;
        for (const QChar c : line)
            blank = blank && c == u' ';
        if (!blank)
            out += line + kCrLf;
    }
    return out;
}

// Only a to z change, by the fixed distance of 32 between the cases (97 becomes 65). Letters such
// as "é" stay, whatever the locale.
QString upperAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return out;
}

QString lowerAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return out;
}

bool ansiIsLocale()
{
    // A UTF-8 locale writes a multi-byte character as UTF-8 does.
    QStringEncoder locale(QStringConverter::System);
    // The sample holds a two-byte and a three-byte character in UTF-8. If the system encoding
    // yields exactly those five bytes, it is taken to be UTF-8.
    const QByteArray bytes = locale.encode(QStringView(u"\u00e9\u20ac"));
    return bytes != QByteArray("\xc3\xa9\xe2\x82\xac");
}

// Repairs UTF-8 text that was read as ANSI: "Ã©" becomes the bytes C3 A9, which decode to "é".
// Both steps must succeed without loss; otherwise the result is empty and the reason goes to why,
// which may be null.
std::optional<QString> redecodeAnsi(const QString &text, QString *why)
{
    QStringEncoder encoder(ansiEncoding(), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    // The encoder writes "?" for characters it cannot hold; read back to tell them apart.
    QStringDecoder back(ansiEncoding(), QStringConverter::Flag::Stateless);
    const QString roundTrip = back.decode(bytes);
    if (encoder.hasError() || roundTrip != text) {
        if (why)
            *why = QStringLiteral("The text holds characters that the ANSI code page does not "
                                  "have; it is left as it is.");
        return std::nullopt;
    }
    // Stateless decoding treats a sequence cut off at the end as an error instead of waiting for
    // more bytes.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    if (utf8.hasError()) {
        if (why)
            *why = QStringLiteral("The text is not UTF-8 read as ANSI; it is left as it is.");
        return std::nullopt;
    }
    return decoded;
}

// The reverse of redecodeAnsi: "é" becomes C3 A9 and shows as "Ã©". In the Latin-1 case each byte
// maps to one character, so nothing is lost.
QString reencodeUtf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (!ansiIsLocale())
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString copyAsDelphi(const QString &text)
{
    return quotedLines(text, u'\'', true);
}

QString copyAsCpp(const QString &text)
{
    return quotedLines(text, u'"', false);
}

// The percent names are left in the text as they stand, and there is no final line break;
// withHeader adds the one that separates a block from the text.
QString defaultCopyText()
{
    return QStringList{
        QStringLiteral("-----------------------------------------------------------------"),
        QStringLiteral("--"),
        QStringLiteral("-- This SQL Script created in Database Editor %version%"),
        QStringLiteral("-- "),
        QStringLiteral("-- Creation date - %datetime%"),
        QStringLiteral("--"),
        QStringLiteral("------------------------------------------------------------------")}
        .join(kCrLf);
}

QString defaultComText()
{
    return QStringList{
        QStringLiteral("-----------------------------------------------------------------"),
        QStringLiteral("-- Author is %author%"),
        QStringLiteral("-- Changes date - %datetime%"),
        QStringLiteral("------------------------------------------------------------------")}
        .join(kCrLf);
}

// The block's line breaks become CRLF while the working text is not altered. An empty block adds
// nothing, not even a break.
QString withHeader(const QString &block, const QString &workingText)
{
    const QStringList all = lines(block);
    return all.isEmpty() ? workingText : all.join(kCrLf) + kCrLf + workingText;
}

GotoTarget gotoTarget(const QString &answer, int lineCount)
{
    bool ok = false;
    int n = answer.trimmed().toInt(&ok);
    if (!ok)
        n = 1;
    if (n > lineCount)
        return {GotoTarget::End, lineCount};
    if (n < 1)
        return {GotoTarget::Start, 0};
    return {GotoTarget::Line, n};
}

QString gotoTitle(int lineCount)
{
    return QStringLiteral("Enter line number (1 - ") + QString::number(lineCount) + u')';
}

QList<qsizetype> occurrences(const QString &text, const QString &find, bool all)
{
    QList<qsizetype> out;
    // An empty search text would match at the same place again and again, and the loop below would
    // not finish.
    if (find.isEmpty())
        return out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(find, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        out << at;
        if (!all)
            break;
        // The search resumes after the match, so matches do not overlap: "aa" in "aaaa" is found
        // at 0 and 2.
        from = at + find.size();
    }
    return out;
}

QString replaced(const QString &text, const QString &find, const QString &with, bool all)
{
    QString out = text;
    const QList<qsizetype> at = occurrences(text, find, all);
    // Replacing from the last match to the first keeps the earlier positions valid when the new
    // text has another length.
    for (qsizetype i = at.size() - 1; i >= 0; --i)
        out.replace(at[i], find.size(), with);
    return out;
}

QString notFoundMessage(const QString &find)
{
    return QStringLiteral("Search text ") + find + QStringLiteral(" not found!");
}

} // namespace TextCommands
