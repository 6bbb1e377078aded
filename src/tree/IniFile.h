#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// A small INI file in the form the platform's INI writer produces: "[Section]" lines and
// "Key=Value" lines. Section and key names are compared without regard to case; values are
// trimmed, and a value wrapped in matching quotes loses them; writing wraps a value in double
// quotes when it has outer blanks or outer matching quotes, so every value reads back exactly.
// Reading a file and looking keys up take time linear in its size. Lines this class does not write
// (comments, other sections, other keys) are kept as they were.
//
// Files are read as UTF-8 or UTF-16 when they start with a byte-order mark, otherwise in the
// system's code page; they are written in the system's code page. A value always stays on one
// line: writing turns every line break (CR LF, LF or CR) into one blank.
class IniFile
{
public:
    // Reads `path`; false (and an empty file) when it does not exist. FileError when it exists
    // but cannot be read.
    bool load(const QString &path);
    // Writes the file, creating it when missing; FileError on failure.
    void save(const QString &path) const;

    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &def) const;
    // A value that is an integer is true when it is not 0; anything else gives `def`.
    bool readBool(const QString &section, const QString &key, bool def) const;
    void writeString(const QString &section, const QString &key, const QString &value);
    // Writes "1" or "0".
    void writeBool(const QString &section, const QString &key, bool value);

    // The text as save() would write it, lines joined by '\n'.
    QString text() const { return m_lines.join('\n'); }
    void setText(const QString &text);

    // `value` with each line break replaced by one blank.
    static QString oneLine(const QString &value);

private:
    // Index of the section's header line, -1 when absent.
    int sectionLine(const QString &section) const;
    // Index of the key's line within the section starting at header line `at`, -1 when absent.
    int keyLine(int at, const QString &key) const;
    // End of the section whose header is at `at`: the next header, or the line count.
    int sectionEnd(int at) const;

    // Where each section (its first header) and each of its keys (first line) stand; built on
    // the first look-up after a change of the lines.
    struct Index
    {
        QHash<QString, int> sections;
        QHash<int, QHash<QString, int>> keys;
    };
    const Index &index() const;

    QStringList m_lines;
    mutable std::optional<Index> m_index;
};
