/*
 * Turns delimited text from a device into records of values, either one at a time or as a whole
 * file held in memory. The reader pulls blocks of bytes, picks a decoder at the first block,
 * appends the decoded characters to a buffer and splits records from it. The parser asks for
 * characters through ensure(), which may refill the buffer and drop what was consumed, so
 * positions in it count from m_pos and pointers into it do not outlive such a call. The in-memory
 * class keeps the raw bytes and runs them through the same reader again when its separator
 * changes.
 */
#include "export/CsvFile.h"
#include "support/Errors.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <cstring>

namespace {
constexpr qint64 kChunkBytes = 1 << 16;
constexpr qint64 kScanBytes = 1 << 20;

// The index of the first byte of `bytes` that is not UTF-8 (overlong forms, surrogates and
// values past U+10FFFF included), or -1. `tail` gets how many bytes at the end begin a sequence
// that the bytes after them may complete.
qsizetype firstInvalidUtf8(const QByteArray &bytes, qsizetype &tail)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    tail = 0;
    qsizetype i = 0;
    while (i < n) {
        // Skips eight ASCII bytes at a time. The mask tests the top bit of every byte, so the
        // machine's byte order does not matter, and memcpy avoids an unaligned read.
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (!(word & 0x8080808080808080ULL)) {
                i += 8;
                continue;
            }
        }
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 could only begin overlong
        // forms, and bytes above 0xF4 would lead past U+10FFFF. None of them may start a
        // character.
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4;
        else
            return i;
        for (int k = 1; k < length; ++k) {
            // The block ends inside a sequence that is valid so far. For a block ending in E2 82,
            // tail becomes 2 and the caller puts those two bytes in front of the next block.
            if (i + k >= n) {
                tail = n - i;
                return -1;
            }
            const unsigned b = p[i + k];
            if ((b & 0xC0) != 0x80)
                return i;
            // Only the second byte can reveal these cases: after E0 or F0 a low one makes an
            // overlong form, after ED a high one makes a surrogate, and after F4 a high one passes
            // U+10FFFF.
            if (k == 1
                && ((c == 0xE0 && b < 0xA0) || (c == 0xED && b > 0x9F) || (c == 0xF0 && b < 0x90)
                    || (c == 0xF4 && b > 0x8F)))
                return i;
        }
        i += length;
    }
    return -1;
}

// Whether the locale's encoding reads any byte (it is not UTF-8).
bool localeReadsEveryByte()
{
    QStringDecoder probe(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    // C3 must be followed by a continuation byte, which 28 is not, and FF never occurs in UTF-8,
    // so a UTF-8 decoder reports an error. The conversion to QString is what runs the decoder, so
    // it has to come before hasError().
    const QString sample = probe.decode(QByteArrayView("\xC3\x28\xFF", 3));
    return !probe.hasError();
}
} // namespace

// Keeps a reference to the device, which must outlive the reader. Nothing is read until the first
// next().
DelimitedReader::DelimitedReader(QIODevice &device, const QString &separator, bool quoting)
    : m_device(device)
    , m_separator(separator)
    , m_quoting(quoting)
{}

// Callers pass a clause such as "it is not text", without capital or full stop, so that it fits
// after the colon. Without a source name the clause is made into a sentence of its own.
void DelimitedReader::fail(const QString &what) const
{
    if (m_source.isEmpty())
        throw FileError(what.left(1).toUpper() + what.mid(1) + QLatin1Char('.'));
    throw FileError(QStringLiteral("The file \"%1\" cannot be imported: %2.").arg(m_source, what));
}

void DelimitedReader::setEncoding(const QString &name)
{
    m_encoding = name.trimmed();
    if (m_encoding.isEmpty())
        return;
    // This decoder only tests the name; startDecoding() builds the one that reads the input.
    QStringDecoder probe(m_encoding.toLatin1().constData());
    if (!probe.isValid())
        throw FileError(QStringLiteral("Unknown encoding \"%1\".").arg(m_encoding));
}

bool DelimitedReader::wholeInputIsUtf8(const QByteArray &start, qint64 &line)
{
    // The first block has already been read into `start`, so the device stands right after it.
    // Decoding has to continue from this position once the check is done.
    const qint64 resume = m_device.pos();
    QByteArray block = start;
    qint64 offset = 0; // of block's first byte, counted from `start`
    qsizetype tail = 0;
    bool valid = true;
    qint64 invalidAt = -1;
    for (;;) {
        const qsizetype bad = firstInvalidUtf8(block, tail);
        if (bad >= 0) {
            valid = false;
            invalidAt = offset + bad;
            break;
        }
        const QByteArray more = m_device.read(kScanBytes);
        if (more.isEmpty()) {
            // Bytes left over at the end of the input are a cut-off character, which makes the
            // input invalid from that character's first byte on.
            valid = tail == 0;
            invalidAt = offset + block.size() - tail;
            break;
        }
        // Keeps offset at the position of the new block's first byte. If a first block of 65536
        // bytes ends in a lone E2, offset becomes 65535 and the next block begins with that E2.
        offset += block.size() - tail;
        block = block.right(tail) + more;
    }
    if (!valid) {
        // The line of the first byte that is not UTF-8, read again from the start.
        line = 1
               + qint64(
                   start.left(qsizetype(std::min<qint64>(invalidAt, start.size()))).count('\n'));
        // Line ends within `start` are already counted; only those between it and the bad byte are
        // read again. With 65536 bytes in `start` and the bad byte at 70000, that is 4464 bytes.
        if (invalidAt > start.size() && m_device.seek(resume)) {
            qint64 left = invalidAt - start.size();
            while (left > 0) {
                const QByteArray chunk = m_device.read(std::min(left, kScanBytes));
                if (chunk.isEmpty())
                    break;
                line += chunk.count('\n');
                left -= chunk.size();
            }
        }
    }
    // Done for valid input too, because the scan has used the device up to its end or to the bad
    // block.
    if (!m_device.seek(resume))
        fail(QStringLiteral("it cannot be read again from where it was (%1)")
                 .arg(m_device.errorString()));
    return valid;
}

// Runs once, on the first block, and sets m_decoder on every path, which fill() relies on. A
// byte-order mark found here is cut from `bytes` so that it does not become part of the first
// value.
void DelimitedReader::startDecoding(QByteArray &bytes)
{
    m_started = true;
    if (!m_encoding.isEmpty()) {
        m_decoder.emplace(m_encoding.toLatin1().constData());
        m_encodingName = m_decoder->name() ? QString::fromLatin1(m_decoder->name()) : m_encoding;
        const auto known = QStringConverter::encodingForName(m_encoding.toLatin1().constData());
        if (known == QStringConverter::Utf8) {
            m_strictUtf8 = true;
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
        } else if (known == QStringConverter::Utf16 || known == QStringConverter::Utf16LE
                   || known == QStringConverter::Utf16BE || known == QStringConverter::Utf32
                   || known == QStringConverter::Utf32LE || known == QStringConverter::Utf32BE) {
            // ASCII characters contain zero bytes in these encodings, for example 41 00 for "A" in
            // UTF-16LE, so the NUL check would refuse ordinary text.
            m_checkNul = false;
        }
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        m_decoder.emplace(QStringDecoder::Utf8);
        m_encodingName = QStringLiteral("UTF-8 (byte-order mark)");
        m_strictUtf8 = true;
    } else if (bytes.startsWith("\xFF\xFE")) {
        bytes.remove(0, 2);
        m_decoder.emplace(QStringDecoder::Utf16LE);
        m_encodingName = QStringLiteral("UTF-16LE (byte-order mark)");
        m_checkNul = false;
    } else if (bytes.startsWith("\xFE\xFF")) {
        bytes.remove(0, 2);
        m_decoder.emplace(QStringDecoder::Utf16BE);
        m_encodingName = QStringLiteral("UTF-16BE (byte-order mark)");
        m_checkNul = false;
    } else {
        qint64 line = 0;
        // A device that cannot seek back is read as UTF-8 and refused at its first other byte.
        if (m_device.isSequential() || wholeInputIsUtf8(bytes, line)) {
            m_decoder.emplace(QStringDecoder::Utf8);
            m_encodingName = QStringLiteral("UTF-8");
            m_strictUtf8 = true;
        } else if (localeReadsEveryByte()) {
            m_decoder.emplace(QStringDecoder::System);
            m_encodingName = QStringLiteral("the locale's encoding (%1; not UTF-8 from line %2)")
                                 .arg(QString::fromLatin1(m_decoder->name()))
                                 .arg(line);
        } else {
            // Latin-1 maps every byte to a character, so decoding cannot fail and m_strictUtf8
            // stays off.
            m_decoder.emplace(QStringDecoder::Latin1);
            m_encodingName = QStringLiteral("ISO-8859-1 (not UTF-8 from line %1)").arg(line);
        }
    }
}

bool DelimitedReader::fill()
{
    if (m_eof)
        return false;
    // Checked before each read, so that a record without an end cannot make the input pile up in
    // memory.
    checkLength();
    QByteArray bytes = m_device.read(kChunkBytes);
    if (bytes.isEmpty()) {
        // An empty read can mean the end or an error. For files the two are told apart here, so
        // that a read error does not pass for a shorter file.
        const auto *file = qobject_cast<QFileDevice *>(&m_device);
        if (file && file->error() != QFileDevice::NoError)
            fail(QStringLiteral("it cannot be read (%1)").arg(file->errorString()));
        m_eof = true;
        if (m_decoder) {
            const QString rest = m_decoder->decode(QByteArrayView());
            if (m_strictUtf8 && m_decoder->hasError())
                fail(QStringLiteral("it ends inside a UTF-8 character at line %1").arg(m_line));
            // Characters were gained although the device is at its end, so this counts as a
            // successful fill. m_eof is already set and makes the next call return false.
            if (!rest.isEmpty()) {
                m_dropped += m_pos;
                m_buffer.remove(0, m_pos);
                m_pos = 0;
                m_buffer += rest;
                return true;
            }
        }
        return false;
    }
    m_bytesRead += bytes.size();
    if (!m_started)
        startDecoding(bytes);
    // The reported position is a 0-based offset in the input. It stays right after a 3-byte mark
    // was cut off: 65536 read less 65533 left gives 3, to which the index in the shortened block
    // is added.
    if (m_checkNul && bytes.contains('\0'))
        fail(QStringLiteral("it is not text: it holds NUL bytes (near byte %1)")
                 .arg(m_bytesRead - bytes.size() + bytes.indexOf('\0')));
    // Drops the consumed characters and adds their number to m_dropped, so m_dropped + m_pos stays
    // the same: 1000 and 60000 become 61000 and 0. The record length is measured by that sum.
    m_dropped += m_pos;
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    const qsizetype before = m_buffer.size();
    m_buffer += m_decoder->decode(bytes);
    if (m_strictUtf8 && m_decoder->hasError()) {
        // The line of the first character that could not be decoded.
        const qsizetype bad = m_buffer.indexOf(QChar(QChar::ReplacementCharacter), before);
        const qint64 line
            = m_line + QStringView(m_buffer).left(bad < 0 ? m_buffer.size() : bad).count(u'\n');
        fail(m_encoding.isEmpty() && !m_device.isSequential()
                 ? QStringLiteral("it changed while it was read (line %1 is no longer UTF-8)")
                       .arg(line)
                 : QStringLiteral("line %1 is not valid %2; give the file's encoding")
                       .arg(line)
                       .arg(m_encodingName));
    }
    return true;
}

bool DelimitedReader::refill(qsizetype n)
{
    // One block may decode to fewer than n characters, so several may be needed. On false, the
    // characters that did arrive stay in the buffer.
    while (m_buffer.size() - m_pos < n) {
        if (!fill())
            return false;
    }
    return true;
}

// Needs at least one character at m_pos. An empty separator never matches, which makes each line
// one value.
bool DelimitedReader::atSeparator()
{
    const qsizetype n = m_separator.size();
    if (n == 0 || m_buffer.at(m_pos) != m_separator.at(0))
        return false;
    if (n == 1)
        return true;
    // A longer separator may be cut by the end of a block: with "||" the buffer can end after the
    // first bar. Too few characters left in the input mean no match.
    if (!ensure(n))
        return false;
    return QStringView(m_buffer).mid(m_pos, n) == m_separator;
}

bool DelimitedReader::next(QStringList &values)
{
    values.clear();
    m_unclosed = false;
    m_recordStart = m_dropped + m_pos;
    m_recordLine = m_line;
    // Reached after the last line end, so "a\n" gives one record and not a second, empty one.
    if (!ensure(1))
        return false;
    const QChar quote = QLatin1Char('"');
    for (;;) {
        QString value;
        qsizetype plainFrom = 0; // where the unquoted part of the value begins
        // Tested at the start of each value only, so a quote further on is ordinary text. After a
        // separator that ends the input, ensure() fails and the loop below adds an empty last
        // value.
        if (m_quoting && ensure(1) && m_buffer.at(m_pos) == quote) {
            ++m_pos;
            for (;;) {
                // What was read is still returned as a record, and unclosedQuote() tells the
                // caller. The end symbol is not taken off, as all the text is quoted.
                if (!ensure(1)) {
                    m_unclosed = true;
                    values << value;
                    return true;
                }
                // A run of characters that are neither quote nor line end, at once.
                const QChar *data = m_buffer.constData();
                const qsizetype size = m_buffer.size();
                qsizetype at = m_pos;
                while (at < size) {
                    const QChar c = data[at];
                    if (c == quote || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                        break;
                    ++at;
                }
                if (at > m_pos) {
                    value += QStringView(data + m_pos, at - m_pos);
                    m_pos = at;
                    continue;
                }
                const QChar c = data[m_pos];
                if (c == quote) {
                    // Two characters are needed to tell a doubled quote from a closing one, even
                    // across blocks. The input "a""b" in quotes gives a"b.
                    if (ensure(2) && m_buffer.at(m_pos + 1) == quote) {
                        value += quote;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    // Marks where quoted text stops, so that endRecord() does not take an end
                    // symbol out of it.
                    plainFrom = value.size();
                    break;
                }
                // CR LF counts as one line, at its LF; a CR counts only when no LF follows. Both
                // characters stay in the value.
                if (c == QLatin1Char('\n'))
                    ++m_line;
                else if (c == QLatin1Char('\r')
                         && !(ensure(2) && m_buffer.at(m_pos + 1) == QLatin1Char('\n')))
                    ++m_line;
                value += c;
                ++m_pos;
            }
        }
        // The unquoted value, or what follows a closing quote: up to a separator or a line end.
        for (;;) {
            // The input ended without a line end; what was collected is still the last record.
            if (m_pos >= m_buffer.size() && !ensure(1)) {
                endRecord(values, value, plainFrom);
                return true;
            }
            // Scan a run of plain characters at once.
            const qsizetype start = m_pos;
            // Only the separator's first character stops the scan; atSeparator() then compares the
            // rest. A null character here means that there is no separator.
            const QChar first = m_separator.isEmpty() ? QChar() : m_separator.at(0);
            const QChar *data = m_buffer.constData();
            const qsizetype size = m_buffer.size();
            qsizetype at = start;
            while (at < size) {
                const QChar c = data[at];
                if (c == QLatin1Char('\n') || c == QLatin1Char('\r')
                    || (!first.isNull() && c == first))
                    break;
                ++at;
            }
            // The run is copied before the next ensure(), because a refill removes everything in
            // front of m_pos.
            value += QStringView(data + start, at - start);
            m_pos = at;
            if (m_pos >= m_buffer.size())
                continue; // refill and go on
            const QChar c = m_buffer.at(m_pos);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                ++m_pos;
                // When a block ends in CR, ensure() fetches the next one to look for the LF. An LF
                // left behind would be read as an empty record.
                if (c == QLatin1Char('\r') && ensure(1) && m_buffer.at(m_pos) == QLatin1Char('\n'))
                    ++m_pos;
                ++m_line;
                endRecord(values, value, plainFrom);
                return true;
            }
            // Leaves only the inner loop, and the outer one always starts another value. "a,"
            // therefore gives "a" and an empty value.
            if (atSeparator()) {
                m_pos += m_separator.size();
                break;
            }
            // The separator's first character without the rest of it.
            value += c;
            // Steps past this one character so that the scan moves on: with the separator "||",
            // the text "a|b" stays one value.
            ++m_pos;
        }
        values << value;
    }
}

// Counts decoded characters from the start of the record, including quotes, separators and line
// end. The limit is 33554432, which the message gives as 33 million.
void DelimitedReader::checkLength() const
{
    if (m_dropped + m_pos - m_recordStart > MaxRecordChars)
        fail(QStringLiteral("line %1 is longer than %2 million characters; it is no delimited "
                            "text this program reads")
                 .arg(m_recordLine)
                 .arg(MaxRecordChars / 1000000));
}

void DelimitedReader::endRecord(QStringList &values, QString &value, qsizetype plainFrom)
{
    checkLength();
    // Only the part from plainFrom on may lose the end symbol. With ";" the plain value a; becomes
    // a, while a quoted "a;" has plainFrom 2, leaves 0 characters to match and is kept.
    if (!m_endSymbol.isEmpty() && value.size() - plainFrom >= m_endSymbol.size()
        && value.endsWith(m_endSymbol))
        value.chop(m_endSymbol.size());
    values << value;
}

// --- CSVFile ------------------------------------------------------------------------------------

void CSVFile::Create(const QString &Filename)
{
    // Set before loading, because the load splits the text with the current separator. A missing
    // file just leaves no lines, but one that exists and cannot be opened throws.
    m_separator = QStringLiteral(",");
    Destoy();
    if (QFileInfo(Filename).isFile())
        LoadFormFile(Filename);
}

// Forgets the text and its lines but keeps the separator.
void CSVFile::Destoy()
{
    m_bytes.clear();
    m_lines.clear();
}

void CSVFile::LoadFormFile(const QString &Filename)
{
    QFile file(Filename);
    // Throws before anything is replaced, so the earlier text and lines remain when the file
    // cannot be opened.
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(Filename, file.errorString());
    m_bytes = file.readAll();
    split();
}

// Rebuilds all lines from m_bytes, with quoting on and the encoding found anew each time. No
// source name is set, so errors come without a file name.
void CSVFile::split()
{
    m_lines.clear();
    QBuffer buffer(&m_bytes);
    buffer.open(QIODevice::ReadOnly);
    DelimitedReader reader(buffer, m_separator);
    QStringList values;
    while (reader.next(values))
        m_lines.push_back(values);
}

void CSVFile::setseparator(const QString &sep)
{
    if (sep == m_separator)
        return;
    m_separator = sep;
    // Without text there is nothing to split; the new separator is used by the next load.
    if (!m_bytes.isEmpty())
        split();
}

int CSVFile::RowsCount(int Line) const
{
    if (Line < 0 || Line >= Count())
        return 0;
    // Each record holds at least one value, so this is never negative: "a,b,c" gives 2 and an
    // empty line gives 0.
    return int(m_lines[size_t(Line)].size()) - 1;
}

QString CSVFile::GetValue(int Line, int Row) const
{
    if (Line < 0 || Line >= Count() || Row < 0)
        return {};
    const QStringList &values = m_lines[size_t(Line)];
    // Lines may differ in length. A missing column and an empty value look the same to the caller.
    return Row < values.size() ? values.at(Row) : QString();
}

int CSVFile::Find(const QString &FieldToFind) const
{
    if (m_lines.empty())
        return 0;
    // Not found and found in the first column both give 0. A caller that must tell them apart can
    // compare GetValue(0, 0) with the name.
    const qsizetype at = m_lines.front().indexOf(FieldToFind);
    return at < 0 ? 0 : int(at);
}

QStringList splitPlain(const QString &line, const QString &separator)
{
    // QString::split() with an empty separator would cut between the characters, so the line is
    // returned whole.
    if (separator.isEmpty())
        return {line};
    return line.split(separator);
}
