#include "export/CsvFile.h"
#include "support/Errors.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace {
constexpr qint64 kChunkBytes = 1 << 16;

bool validUtf8(const QByteArray &bytes)
{
    // A stateful decoder keeps a sequence cut at the end of the sample without an error.
    QStringDecoder probe(QStringDecoder::Utf8);
    const QString text = probe.decode(bytes);
    return !probe.hasError();
}
} // namespace

DelimitedReader::DelimitedReader(QIODevice &device, const QString &separator, bool quoting)
    : m_device(device)
    , m_separator(separator)
    , m_quoting(quoting)
{}

void DelimitedReader::startDecoding(QByteArray &bytes)
{
    m_started = true;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        m_decoder.emplace(QStringDecoder::Utf8);
    } else if (bytes.startsWith("\xFF\xFE")) {
        bytes.remove(0, 2);
        m_decoder.emplace(QStringDecoder::Utf16LE);
        m_checkNul = false;
    } else if (bytes.startsWith("\xFE\xFF")) {
        bytes.remove(0, 2);
        m_decoder.emplace(QStringDecoder::Utf16BE);
        m_checkNul = false;
    } else if (validUtf8(bytes)) {
        m_decoder.emplace(QStringDecoder::Utf8);
    } else {
        // The locale's encoding, unless it cannot read these bytes either (a UTF-8 locale):
        // then every byte is one character.
        QStringDecoder probe(QStringDecoder::System, QStringDecoder::Flag::Stateless);
        const QString sample = probe.decode(bytes);
        m_decoder.emplace(QStringDecoder::System);
        if (probe.hasError())
            m_decoder.emplace(QStringDecoder::Latin1);
    }
}

bool DelimitedReader::fill()
{
    if (m_eof)
        return false;
    QByteArray bytes = m_device.read(kChunkBytes);
    if (bytes.isEmpty()) {
        const auto *file = qobject_cast<QFileDevice *>(&m_device);
        if (file && file->error() != QFileDevice::NoError)
            throw FileError(QStringLiteral("Cannot read the file: %1").arg(file->errorString()));
        m_eof = true;
        if (m_decoder) {
            const QString rest = m_decoder->decode(QByteArrayView());
            if (!rest.isEmpty()) {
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
    if (m_checkNul && bytes.contains('\0'))
        throw FileError(QStringLiteral("The file is not text: it holds NUL bytes (near byte %1).")
                            .arg(m_bytesRead - bytes.size() + bytes.indexOf('\0')));
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    m_buffer += m_decoder->decode(bytes);
    return true;
}

bool DelimitedReader::refill(qsizetype n)
{
    while (m_buffer.size() - m_pos < n) {
        if (!fill())
            return false;
    }
    return true;
}

bool DelimitedReader::atSeparator()
{
    const qsizetype n = m_separator.size();
    if (n == 0 || m_buffer.at(m_pos) != m_separator.at(0))
        return false;
    if (n == 1)
        return true;
    if (!ensure(n))
        return false;
    return QStringView(m_buffer).mid(m_pos, n) == m_separator;
}

bool DelimitedReader::next(QStringList &values)
{
    values.clear();
    m_unclosed = false;
    if (!ensure(1))
        return false;
    m_recordLine = m_line;
    const QChar quote = QLatin1Char('"');
    for (;;) {
        QString value;
        if (m_quoting && ensure(1) && m_buffer.at(m_pos) == quote) {
            ++m_pos;
            for (;;) {
                if (!ensure(1)) {
                    m_unclosed = true;
                    values << value;
                    return true;
                }
                const QChar c = m_buffer.at(m_pos);
                if (c == quote) {
                    if (ensure(2) && m_buffer.at(m_pos + 1) == quote) {
                        value += quote;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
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
            if (m_pos >= m_buffer.size() && !ensure(1)) {
                values << value;
                return true;
            }
            // Scan a run of plain characters at once.
            const qsizetype start = m_pos;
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
            value += QStringView(data + start, at - start);
            m_pos = at;
            if (m_pos >= m_buffer.size())
                continue; // refill and go on
            const QChar c = m_buffer.at(m_pos);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                ++m_pos;
                if (c == QLatin1Char('\r') && ensure(1) && m_buffer.at(m_pos) == QLatin1Char('\n'))
                    ++m_pos;
                ++m_line;
                values << value;
                return true;
            }
            if (atSeparator()) {
                m_pos += m_separator.size();
                break;
            }
            // The separator's first character without the rest of it.
            value += c;
            ++m_pos;
        }
        values << value;
    }
}

// --- CSVFile ------------------------------------------------------------------------------------

void CSVFile::Create(const QString &Filename)
{
    m_separator = QStringLiteral(",");
    Destoy();
    if (QFileInfo(Filename).isFile())
        LoadFormFile(Filename);
}

void CSVFile::Destoy()
{
    m_bytes.clear();
    m_lines.clear();
}

void CSVFile::LoadFormFile(const QString &Filename)
{
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(Filename, file.errorString());
    m_bytes = file.readAll();
    split();
}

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
    if (!m_bytes.isEmpty())
        split();
}

int CSVFile::RowsCount(int Line) const
{
    if (Line < 0 || Line >= Count())
        return 0;
    return int(m_lines[size_t(Line)].size()) - 1;
}

QString CSVFile::GetValue(int Line, int Row) const
{
    if (Line < 0 || Line >= Count() || Row < 0)
        return {};
    const QStringList &values = m_lines[size_t(Line)];
    return Row < values.size() ? values.at(Row) : QString();
}

int CSVFile::Find(const QString &FieldToFind) const
{
    if (m_lines.empty())
        return 0;
    const qsizetype at = m_lines.front().indexOf(FieldToFind);
    return at < 0 ? 0 : int(at);
}

QStringList splitPlain(const QString &line, const QString &separator)
{
    if (separator.isEmpty())
        return {line};
    return line.split(separator);
}
