#pragma once
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <optional>
#include <vector>

class QIODevice;

// Reads delimited text one record at a time, so a file of any size takes no more memory than a
// buffer and one record.
//
// The encoding is the one set with setEncoding(), else the byte-order mark's (UTF-8, UTF-16 LE or
// BE), else UTF-8 when the whole input is valid UTF-8, else the fallback: the locale's encoding,
// or Latin-1 where the locale's is UTF-8. A device that can seek back is checked from end to end
// before the first record is decoded; on one that cannot, the first byte that is not UTF-8
// throws with its line. CR LF, LF and CR all end a line.
//
// Values are split at the whole separator text; blanks around values are kept and quote
// characters inside an unquoted value belong to it. With `quoting` on, a value that starts with a
// double quote is a quoted value: separators and line breaks up to its closing quote belong to
// it, and "" inside it is one quote; anything between the closing quote and the next separator
// is kept after it. An empty line is a record of one empty value. With an end symbol set, a
// record's unquoted end that is the end symbol is not part of its last value.
class DelimitedReader
{
public:
    // The longest record, in characters, before the input is refused as no delimited text.
    static constexpr qint64 MaxRecordChars = qint64(32) << 20;

    DelimitedReader(QIODevice &device, const QString &separator, bool quoting = true);

    // Names the input in messages (the file's path).
    void setSourceName(const QString &name) { m_source = name; }
    // Decodes in the encoding of that name (as QStringDecoder knows them) instead of finding
    // it; throws FileError for a name no decoder knows. Before the first next().
    void setEncoding(const QString &name);
    // The symbol that ends every line, taken off the last value.
    void setEndSymbol(const QString &symbol) { m_endSymbol = symbol; }

    // The next record; false once the input is read. Throws FileError when the input is no text
    // (it holds NUL bytes where text cannot), a record is longer than MaxRecordChars, the input
    // is not in the encoding set, or it cannot be read.
    bool next(QStringList &values);
    // The 1-based line of the file the last record began on.
    qint64 recordLine() const { return m_recordLine; }
    // Whether the last record ended inside a quoted value (the input ended first).
    bool unclosedQuote() const { return m_unclosed; }
    // The bytes read from the device so far, for progress.
    qint64 bytesRead() const { return m_bytesRead; }
    // The encoding the input is read in, for people ("UTF-8", "ISO-8859-1 (the file is not
    // UTF-8: line 1200)"); empty before the first record.
    QString encodingName() const { return m_encodingName; }

private:
    bool fill();
    // Makes at least `n` characters from m_pos available when the input holds them.
    bool ensure(qsizetype n) { return m_buffer.size() - m_pos >= n || refill(n); }
    bool refill(qsizetype n);
    bool atSeparator();
    void startDecoding(QByteArray &bytes);
    // Whether the input from here to its end is valid UTF-8; when not, `line` gets the line of
    // the first byte that is not. Leaves the device where it was.
    bool wholeInputIsUtf8(const QByteArray &start, qint64 &line);
    [[noreturn]] void fail(const QString &what) const;
    // Throws when the record read so far is longer than MaxRecordChars.
    void checkLength() const;
    void endRecord(QStringList &values, QString &value, qsizetype plainFrom);

    QIODevice &m_device;
    QString m_separator;
    bool m_quoting;
    QString m_source;
    QString m_endSymbol;
    QString m_encoding; // asked for; empty: found
    QString m_encodingName;
    bool m_strictUtf8 = false; // an invalid byte is an error, not a character
    QString m_buffer;
    qsizetype m_pos = 0;
    qint64 m_dropped = 0;     // characters removed from the front of m_buffer so far
    qint64 m_recordStart = 0; // the character the record began at, counted like m_dropped
    bool m_eof = false;
    bool m_started = false;
    std::optional<QStringDecoder> m_decoder;
    bool m_checkNul = true;
    qint64 m_line = 1;
    qint64 m_recordLine = 0;
    qint64 m_bytesRead = 0;
    bool m_unclosed = false;
};

// A delimited text file held in memory, asked by line and by position within a line. A "line"
// is a record of the file (0-based; a quoted value may span lines of the file) and a "row" is a
// position within it, that is a column (0-based).
class CSVFile
{
public:
    CSVFile() = default;
    // Separator "," and the file's lines when it exists; otherwise no lines.
    explicit CSVFile(const QString &Filename) { Create(Filename); }

    void Create(const QString &Filename);
    void Destoy();
    // Replaces the lines by those of the file. Throws FileError when it cannot be read.
    void LoadFormFile(const QString &Filename);

    int Count() const { return int(m_lines.size()); }
    // The number of separators of line 0 (so the highest column index), 0 without lines.
    int RowsCount() const { return RowsCount(0); }
    // The number of separators of that line; 0 when the line does not exist.
    int RowsCount(int Line) const;
    // The value of column `Row` of line `Line`; empty when there is none.
    QString GetValue(int Line, int Row) const;
    // The first column of line 0 whose value equals `FieldToFind` exactly; 0 when none does.
    int Find(const QString &FieldToFind) const;

    // Setting the separator splits the file's text again.
    void setseparator(const QString &sep);
    QString getsaparator() const { return m_separator; }

private:
    void split();

    QString m_separator = QStringLiteral(",");
    QByteArray m_bytes; // the file as read, split again when the separator changes
    std::vector<QStringList> m_lines;
};

// Splits one line at every occurrence of `separator`, with no quoting (the rule of the
// TAB-separated list files).
QStringList splitPlain(const QString &line, const QString &separator);
