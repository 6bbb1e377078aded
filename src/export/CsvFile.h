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
// The bytes are decoded as their byte-order mark says (UTF-8, UTF-16 LE or BE), else as UTF-8
// when the start of the file is valid UTF-8, else in the locale's encoding. CR LF, LF and CR all
// end a line.
//
// Values are split at the whole separator text; blanks around values are kept and quote
// characters inside an unquoted value belong to it. With `quoting` on, a value that starts with a
// double quote is a quoted value: separators and line breaks up to its closing quote belong to
// it, and "" inside it is one quote; anything between the closing quote and the next separator
// is kept after it. An empty line is a record of one empty value.
class DelimitedReader
{
public:
    DelimitedReader(QIODevice &device, const QString &separator, bool quoting = true);

    // The next record; false once the input is read. Throws FileError when the input is no text
    // (it holds NUL bytes where text cannot) or cannot be read.
    bool next(QStringList &values);
    // The 1-based line of the file the last record began on.
    qint64 recordLine() const { return m_recordLine; }
    // Whether the last record ended inside a quoted value (the input ended first).
    bool unclosedQuote() const { return m_unclosed; }
    // The bytes read from the device so far, for progress.
    qint64 bytesRead() const { return m_bytesRead; }

private:
    bool fill();
    // Makes at least `n` characters from m_pos available when the input holds them.
    bool ensure(qsizetype n) { return m_buffer.size() - m_pos >= n || refill(n); }
    bool refill(qsizetype n);
    bool atSeparator();
    void startDecoding(QByteArray &bytes);

    QIODevice &m_device;
    QString m_separator;
    bool m_quoting;
    QString m_buffer;
    qsizetype m_pos = 0;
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
