// Writes history entries and query rows to standard output as UTF-8.
#pragma once

#include "sql/History.h"
#include "sql/ResultLoader.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace cli {

// Writes history entries and query rows to standard output as UTF-8, through one buffer
// handed to the stream a megabyte at a time.
class Printer
{
public:
    Printer() { m_buffer.reserve(kChunk + 4096); }
    ~Printer() { flush(); }

    void entry(const HistoryEntry &e)
    {
        append(e.start);
        for (int c = 1; c < HistoryModel::kColumns; ++c) {
            m_buffer += '\t';
            append(e.column(c));
        }
        m_buffer += '\n';
        flushIfFull();
    }

    // A header line of the field names, then one line per row, values as the grid shows them,
    // escaped (see kHelp).
    void rows(const ResultStore &store)
    {
        const int columns = store.columnCount();
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                m_buffer += '\t';
            append(store.column(c).name);
        }
        m_buffer += '\n';
        const int count = store.rowCount();
        char number[24];
        for (int r = 0; r < count; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    m_buffer += '\t';
                if (store.isNull(r, c)) {
                    m_buffer += "\\N";
                    continue;
                }
                switch (store.storageAt(r, c)) {
                case ResultStore::Storage::Integer: {
                    const auto done = std::to_chars(
                        number, number + sizeof number, store.value(r, c).toLongLong());
                    m_buffer.append(number, done.ptr);
                    break;
                }
                case ResultStore::Storage::Real:
                    ResultStore::formatReal(m_buffer, store.value(r, c).toDouble());
                    break;
                case ResultStore::Storage::Text:
                case ResultStore::Storage::Decimal: {
                    const QByteArray bytes = store.bytes(r, c);
                    appendEscaped(bytes.constData(), size_t(bytes.size()));
                    break;
                }
                case ResultStore::Storage::Bytes: {
                    const QByteArray bytes = store.bytes(r, c);
                    m_buffer += "\\x";
                    m_buffer += bytes.toHex().toStdString();
                    break;
                }
                }
            }
            m_buffer += '\n';
            flushIfFull();
        }
    }

    void flush()
    {
        if (!m_buffer.empty())
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
        std::fflush(stdout);
    }

private:
    static constexpr size_t kChunk = size_t(1) << 20;
    void append(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        appendEscaped(utf8.constData(), size_t(utf8.size()));
    }
    // TAB, CR, LF and backslash as \t \r \n \\, so that every value stays one field of one line;
    // every other control character (C0, DEL, and the C1 characters U+0080..U+009F, which are
    // two bytes in UTF-8) as \xNN per byte, so that no value can drive the terminal.
    void appendEscaped(const char *p, size_t n)
    {
        static const char hex[] = "0123456789abcdef";
        const auto control = [](const char *at, const char *end) -> int {
            const auto c = static_cast<unsigned char>(*at);
            if (c < 0x20 || c == 0x7F || c == '\\')
                return 1;
            if (c == 0xC2 && at + 1 < end && static_cast<unsigned char>(at[1]) >= 0x80
                && static_cast<unsigned char>(at[1]) <= 0x9F)
                return 2;
            return 0;
        };
        const char *const end = p + n;
        while (p < end) {
            const char *q = p;
            int length = 0;
            while (q < end && (length = control(q, end)) == 0)
                ++q;
            m_buffer.append(p, size_t(q - p));
            if (q == end)
                break;
            if (length == 1 && (*q == '\t' || *q == '\r' || *q == '\n' || *q == '\\')) {
                m_buffer += '\\';
                m_buffer += *q == '\t' ? 't' : *q == '\r' ? 'r' : *q == '\n' ? 'n' : '\\';
            } else {
                for (int k = 0; k < length; ++k) {
                    const auto c = static_cast<unsigned char>(q[k]);
                    m_buffer += "\\x";
                    m_buffer += hex[c >> 4];
                    m_buffer += hex[c & 15];
                }
            }
            p = q + length;
        }
    }
    void flushIfFull()
    {
        if (m_buffer.size() >= kChunk)
            flush();
    }

    std::string m_buffer;
};

} // namespace cli
