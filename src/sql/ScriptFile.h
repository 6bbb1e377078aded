#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// How a script file's text is stored: its encoding and its line end. A script is written back
// the way it was read.
struct ScriptFormat
{
    enum class Encoding {
        Utf8,    // UTF-8 without a byte-order mark
        Utf8Bom, // UTF-8 with a byte-order mark
        Utf16LE, // UTF-16, little endian, with a byte-order mark
        Utf16BE, // UTF-16, big endian, with a byte-order mark
        Locale,  // the system locale's encoding (bytes that were not valid UTF-8)
        Latin1,  // every byte one character (when the locale's encoding is UTF-8 itself)
    };
    Encoding encoding = Encoding::Utf8;
    QString lineEnd = QStringLiteral("\r\n");
    // The file held bytes that its byte-order mark's encoding cannot read; they show as the
    // replacement character, and writing the text would not give them back.
    bool lossy = false;

    bool operator==(const ScriptFormat &) const = default;
};

// A script's text, with line breaks as '\n', and the format it was stored in.
struct ScriptText
{
    QString text;
    ScriptFormat format;
};

// What a file held when an editor last read or wrote it: a later notice about its folder is a
// change of this file only when the file now holds something else.
struct FileStamp
{
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    QByteArray digest; // of the contents; empty when unreadable

    // The file as it is now.
    static FileStamp of(const QString &path);
    // Whether `now` holds other contents than this stamp: a file touched without a change, or
    // rewritten with the same bytes, has not changed; a file gone has not changed either
    // (there is nothing to reload).
    bool changedTo(const FileStamp &now) const;
};

namespace ScriptFile {
// Files larger than this are refused rather than loaded into an editor.
constexpr qint64 kMaxSize = 50 * 1024 * 1024;

// The format of a new script: UTF-8 without a byte-order mark, CR LF line ends.
ScriptFormat newFileFormat();

// Decodes a file's bytes: UTF-8 or UTF-16 with a byte-order mark, UTF-8 without one, else the
// locale's encoding. The line end is the first one met (CR LF for a text without any).
ScriptText decode(const QByteArray &bytes);
// Encodes `text` in `format`; every line break (CR LF, CR or LF) becomes format.lineEnd.
// A text the locale's encoding cannot hold is written as UTF-8, and `format` says so.
QByteArray encode(const QString &text, ScriptFormat &format);

// Reads a script. Throws FileError when the path is a folder, cannot be read or is larger than
// kMaxSize.
ScriptText read(const QString &path);
// Writes a script atomically: the text goes to a temporary file beside `path` that replaces it
// only when complete, so a failed or interrupted save leaves the old file as it was. Throws
// FileError on failure. `format` is updated as encode() says.
void write(const QString &path, const QString &text, ScriptFormat &format);
} // namespace ScriptFile
