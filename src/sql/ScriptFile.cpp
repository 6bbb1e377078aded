/*
 * Loads a script file into editor text and saves it back in the form it had on disk. read() checks
 * the path and size and hands the bytes to decode(), which picks an encoding, notes the first line
 * end and turns line breaks into '\n'. write() sends the text through encode(), which undoes both
 * steps from the same ScriptFormat, so the format has to travel with the text from load to save.
 * FileStamp separately records a file's size, time and digest, so that two moments of one file can
 * be compared.
 */
#include "sql/ScriptFile.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
using Encoding = ScriptFormat::Encoding;

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes, bool *failed)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error; a stateful
    // decoder would hold it back and wait for more. A file ending in the single byte C3 is thus
    // not taken for UTF-8.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    return text;
}

// The first break decides for the whole text: "a\rb\n" gives CR, so a file with mixed line ends is
// written back with one kind.
QString firstLineEnd(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\n')
            return QStringLiteral("\n");
        if (text.at(i) == '\r')
            return i + 1 < text.size() && text.at(i + 1) == '\n' ? QStringLiteral("\r\n")
                                                                 : QStringLiteral("\r");
    }
    return QStringLiteral("\r\n");
}

QString withLineEnd(const QString &text, const QString &lineEnd)
{
    QString out;
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == '\r') {
            // CR LF is one break: its LF is skipped here, or "a\r\nb" would come out with two.
            if (i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
            out += lineEnd;
        } else if (c == '\n') {
            out += lineEnd;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray encodeWith(QStringConverter::Encoding encoding, const QString &text, bool bom)
{
    // The mark is written even for an empty text: a file that held only its mark keeps it.
    QByteArray out;
    if (bom) {
        switch (encoding) {
        case QStringConverter::Utf8:
            out = QByteArray("\xEF\xBB\xBF");
            break;
        case QStringConverter::Utf16LE:
            out = QByteArray("\xFF\xFE");
            break;
        case QStringConverter::Utf16BE:
            out = QByteArray("\xFE\xFF");
            break;
        default:
            break;
        }
    }
    // The default flags write no mark of their own, so the one put in above is not doubled.
    QStringEncoder encoder(encoding, QStringConverter::Flag::Default);
    out += encoder.encode(text);
    return out;
}
} // namespace

ScriptFormat ScriptFile::newFileFormat()
{
    return ScriptFormat{};
}

ScriptText ScriptFile::decode(const QByteArray &bytes)
{
    ScriptText out;
    QByteArrayView view(bytes);
    // With a mark, the text is lossy when encoding it again would not give the bytes back.
    const auto marked = [&](QStringConverter::Encoding encoding, qsizetype mark) {
        const QByteArrayView body = view.sliced(mark);
        bool failed = false;
        out.text = decodeWith(encoding, body, &failed);
        out.format.lossy = failed || encodeWith(encoding, out.text, false) != body;
    };
    if (view.startsWith("\xEF\xBB\xBF")) {
        out.format.encoding = Encoding::Utf8Bom;
        marked(QStringConverter::Utf8, 3);
    } else if (view.startsWith("\xFF\xFE")) {
        out.format.encoding = Encoding::Utf16LE;
        marked(QStringConverter::Utf16LE, 2);
    } else if (view.startsWith("\xFE\xFF")) {
        out.format.encoding = Encoding::Utf16BE;
        marked(QStringConverter::Utf16BE, 2);
    } else {
        // Plain ASCII and an empty file are valid UTF-8 and end here.
        bool failed = false;
        out.text = decodeWith(QStringConverter::Utf8, view, &failed);
        out.format.encoding = Encoding::Utf8;
        if (failed) {
            // Not UTF-8: the locale's encoding, unless that is UTF-8 too; then every byte is
            // kept as one character, so that writing back gives the same bytes.
            out.text = decodeWith(QStringConverter::System, view, &failed);
            out.format.encoding = Encoding::Locale;
            if (failed) {
                out.text = decodeWith(QStringConverter::Latin1, view, nullptr);
                out.format.encoding = Encoding::Latin1;
            }
        }
    }
    // Taken before the breaks are unified below; afterwards CR and CR LF could no longer be told
    // from LF.
    out.format.lineEnd = firstLineEnd(out.text);
    out.text = withLineEnd(out.text, QStringLiteral("\n"));
    return out;
}

QByteArray ScriptFile::encode(const QString &text, ScriptFormat &format)
{
    const QString stored = withLineEnd(text, format.lineEnd);
    switch (format.encoding) {
    case Encoding::Utf8:
        return encodeWith(QStringConverter::Utf8, stored, false);
    case Encoding::Utf8Bom:
        return encodeWith(QStringConverter::Utf8, stored, true);
    case Encoding::Utf16LE:
        return encodeWith(QStringConverter::Utf16LE, stored, true);
    case Encoding::Utf16BE:
        return encodeWith(QStringConverter::Utf16BE, stored, true);
    case Encoding::Locale:
    case Encoding::Latin1: {
        const auto legacy = format.encoding == Encoding::Locale ? QStringConverter::System
                                                                : QStringConverter::Latin1;
        QByteArray bytes = encodeWith(legacy, stored, false);
        bool failed = false;
        // Characters the old encoding cannot hold would be lost: the file becomes UTF-8.
        if (decodeWith(legacy, bytes, &failed) == stored && !failed)
            return bytes;
        // The caller's format changes with the bytes, so the next save uses UTF-8 from the start.
        format.encoding = Encoding::Utf8;
        return encodeWith(QStringConverter::Utf8, stored, false);
    }
    }
    return {};
}

ScriptText ScriptFile::read(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw FileError::openFailed(path, QStringLiteral("It is a folder, not a file."));
    if (info.size() > kMaxSize)
        throw FileError::openFailed(
            path, QStringLiteral("The file is larger than %1 MB.").arg(kMaxSize / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(path, file.errorString());
    // The size is checked again on the bytes read: the file may grow meanwhile.
    const QByteArray bytes = file.read(kMaxSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw FileError::openFailed(path, file.errorString());
    // One byte past the limit was asked for, so 52428801 bytes are enough to prove the file too
    // large without reading the rest.
    if (bytes.size() > kMaxSize)
        throw FileError::openFailed(
            path, QStringLiteral("The file is larger than %1 MB.").arg(kMaxSize / (1024 * 1024)));
    return decode(bytes);
}

void ScriptFile::write(const QString &path, const QString &text, ScriptFormat &format)
{
    // A copy takes encode()'s changes, so when encoding or writing throws, the caller's format
    // still describes the old file.
    ScriptFormat wanted = format;
    writeFileAtomically(path, encode(text, wanted));
    wanted.lossy = false;
    format = wanted;
}

FileStamp FileStamp::of(const QString &path)
{
    FileStamp stamp;
    const QFileInfo info(path);
    if (!info.isFile())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified = info.lastModified();
    QFile file(path);
    // A file over the limit, or one that cannot be opened or read, keeps an empty digest, which
    // changedTo() treats as changed once size or time differ.
    if (stamp.size <= ScriptFile::kMaxSize && file.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (hash.addData(&file))
            stamp.digest = hash.result();
    }
    return stamp;
}

bool FileStamp::changedTo(const FileStamp &now) const
{
    if (!now.exists)
        return false;
    if (!exists)
        return true;
    // The cheap test comes first: with size and time equal the digests are not compared. A touched
    // file has a new time but the same digest, and the comparison below answers false.
    if (now.size == size && now.modified == modified)
        return false;
    return now.digest.isEmpty() || now.digest != digest;
}
