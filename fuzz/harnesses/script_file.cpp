// Script files: ScriptFile::decode and ScriptFile::encode.
//
// The input is a file's bytes. Checked:
//  - decoding gives a text with '\n' line breaks only and one of the three line ends;
//  - a script is written back the way it was read: encode(decode(bytes)) gives the bytes
//    again when the format is not lossy and not the locale's encoding, provided every line
//    break of the file is the same as its first (decoding keeps one line end per file);
//  - any text (the input read as UTF-8) written in a Unicode format reads back as that text
//    with its line breaks as '\n', in the same format (unless the text starts with U+FEFF,
//    which reads as a mark); a Latin-1 file falls back to UTF-8 when it cannot hold the text,
//    and says so.
#include "FuzzSupport.h"
#include "sql/ScriptFile.h"

#include <algorithm>
#include <vector>

namespace {

using Encoding = ScriptFormat::Encoding;

const char *nameOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Utf8Bom:
        return "UTF-8 with BOM";
    case Encoding::Utf16LE:
        return "UTF-16LE";
    case Encoding::Utf16BE:
        return "UTF-16BE";
    case Encoding::Locale:
        return "locale";
    case Encoding::Latin1:
        return "Latin-1";
    }
    return "?";
}

QString shownBytes(const QByteArray &bytes)
{
    return Fuzz::shown(QString::fromLatin1(bytes));
}

// Whether all line breaks (CR LF, CR, LF) of the file's code units are of one kind. The units
// are bytes for the 8-bit encodings and UTF-8, 16-bit units after the mark for UTF-16.
bool oneKindOfLineBreak(const QByteArray &bytes, Encoding encoding)
{
    std::vector<char16_t> units;
    if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE) {
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto first = uchar(bytes[i]);
            const auto second = uchar(bytes[i + 1]);
            units.push_back(encoding == Encoding::Utf16LE ? char16_t(first | second << 8)
                                                          : char16_t(second | first << 8));
        }
    } else {
        for (qsizetype i = encoding == Encoding::Utf8Bom ? 3 : 0; i < bytes.size(); ++i)
            units.push_back(uchar(bytes[i]));
    }
    int kind = 0; // 1: CR LF, 2: CR, 3: LF
    for (size_t i = 0; i < units.size(); ++i) {
        int seen = 0;
        if (units[i] == u'\r') {
            seen = i + 1 < units.size() && units[i + 1] == u'\n' ? 1 : 2;
            if (seen == 1)
                ++i;
        } else if (units[i] == u'\n') {
            seen = 3;
        }
        if (seen == 0)
            continue;
        if (kind != 0 && kind != seen)
            return false;
        kind = seen;
    }
    return true;
}

QString withNewlines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

void checkDecode(const QByteArray &bytes)
{
    const ScriptText decoded = ScriptFile::decode(bytes);
    const ScriptFormat &format = decoded.format;
    FUZZ_CHECK(!decoded.text.contains(u'\r'), "decoding " + shownBytes(bytes));
    FUZZ_CHECK(format.lineEnd == QLatin1String("\r\n") || format.lineEnd == QLatin1String("\r")
                   || format.lineEnd == QLatin1String("\n"),
               "line end " + Fuzz::shown(format.lineEnd) + " of " + shownBytes(bytes));
    if (format.lossy || format.encoding == Encoding::Locale
        || !oneKindOfLineBreak(bytes, format.encoding))
        return;
    ScriptFormat written = format;
    const QByteArray again = ScriptFile::encode(decoded.text, written);
    FUZZ_CHECK(again == bytes && written == format,
               QLatin1String(nameOf(format.encoding)) + " file " + shownBytes(bytes)
                   + " decodes to " + Fuzz::shown(decoded.text) + " and is written back as "
                   + QLatin1String(nameOf(written.encoding)) + " " + shownBytes(again));
}

void checkEncode(const QString &text)
{
    const bool hasBreak = text.contains(u'\n') || text.contains(u'\r');
    for (const Encoding encoding : {Encoding::Utf8,
                                    Encoding::Utf8Bom,
                                    Encoding::Utf16LE,
                                    Encoding::Utf16BE,
                                    Encoding::Latin1}) {
        for (const char *lineEnd : {"\r\n", "\n", "\r"}) {
            const ScriptFormat wanted{encoding, QString::fromLatin1(lineEnd)};
            ScriptFormat format = wanted;
            const QByteArray bytes = ScriptFile::encode(text, format);
            const QString where = QLatin1String(nameOf(encoding)) + " with line end "
                                  + Fuzz::shown(wanted.lineEnd) + " of " + Fuzz::shown(text)
                                  + " gives " + QLatin1String(nameOf(format.encoding)) + " "
                                  + shownBytes(bytes);
            FUZZ_CHECK(format.lineEnd == wanted.lineEnd && !format.lossy, where);
            if (encoding == Encoding::Latin1) {
                // Falls back to UTF-8 exactly when a character is beyond Latin-1.
                const bool fits = std::all_of(
                    text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
                FUZZ_CHECK(format.encoding == (fits ? Encoding::Latin1 : Encoding::Utf8), where);
                if (fits)
                    continue;
            } else {
                FUZZ_CHECK(format.encoding == encoding, where);
            }
            // A text starting with U+FEFF is not read back as it was: the first U+FEFF of a
            // file is taken as its mark.
            if (text.startsWith(QChar(0xFEFF)))
                continue;
            const ScriptText read = ScriptFile::decode(bytes);
            FUZZ_CHECK(read.text == withNewlines(text) && !read.format.lossy
                           && read.format.encoding == format.encoding
                           && (!hasBreak || read.format.lineEnd == wanted.lineEnd),
                       where + " which reads back as " + QLatin1String(nameOf(read.format.encoding))
                           + " " + Fuzz::shown(read.text));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkDecode(bytes);
    checkEncode(Fuzz::utf8Text(data, size));
    return 0;
}
