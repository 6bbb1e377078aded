/*
 * Keeps an INI file as its list of raw lines and finds sections and keys through an index of line
 * numbers. load() and setText() replace the lines; a read goes from sectionLine() to keyLine() and
 * then cuts the value out of that line, and writeString() edits or inserts a single key line. The
 * index is built at the first look-up and must be reset by whatever shifts line numbers, or later
 * reads and writes would hit the wrong lines.
 */
#include "tree/IniFile.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Blanks outside and inside the brackets are ignored: " [ Main ] " is the header "Main", and "[]"
// is a header with an empty name. `name` is set only when the answer is true.
bool isHeader(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']'))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// The key of a "Key=Value" line, empty for any other line.
QString keyOf(const QString &line)
{
    const qsizetype eq = line.indexOf('=');
    // Covers both a line without '=' and one that starts with it. The first '=' separates, so
    // "a=b=c" has the key "a" and the value "b=c".
    if (eq <= 0)
        return {};
    const QString key = line.left(eq).trimmed();
    // Tested after trimming, so an indented comment such as "  ;x=1" is not taken for a key
    // either.
    if (key.startsWith(';') || key.startsWith('#'))
        return {};
    return key;
}

QString decode(const QByteArray &bytes)
{
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*enc);
        QString text = decoder(bytes);
        // A mark left in the text would stick to the first line, and "[Main]" there would no
        // longer be recognised as a header.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    QStringDecoder decoder(QStringConverter::System);
    return decoder(bytes);
}

} // namespace

bool IniFile::load(const QString &path)
{
    // The old content goes first, so the object is also empty when opening the file throws.
    m_lines.clear();
    m_index.reset();
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(path, file.errorString());
    setText(decode(file.readAll()));
    return true;
}

// Maps case-folded names to line numbers, the first occurrence winning. With the lines "[A]",
// "x=1", "[a]", "x=2" the result is section "a" at 0 and its key "x" at 1; the repeated section
// clears `first`, so its keys are skipped. Keys above the first header belong to no section and
// are left out.
const IniFile::Index &IniFile::index() const
{
    if (m_index)
        return *m_index;
    Index built;
    int header = -1;
    bool first = false;
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (isHeader(m_lines[i], &name)) {
            const QString folded = name.toCaseFolded();
            first = !built.sections.contains(folded);
            if (first)
                built.sections.insert(folded, i);
            header = i;
            continue;
        }
        if (header < 0 || !first)
            continue;
        const QString key = keyOf(m_lines[i]);
        if (key.isEmpty())
            continue;
        QHash<QString, int> &keys = built.keys[header];
        const QString folded = key.toCaseFolded();
        if (!keys.contains(folded))
            keys.insert(folded, i);
    }
    m_index = std::move(built);
    return *m_index;
}

void IniFile::setText(const QString &text)
{
    m_index.reset();
    QString t = text;
    // The pair goes first; otherwise CR LF would turn into two breaks and put an empty line after
    // each line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace('\r', '\n');
    m_lines = t.split('\n');
    while (!m_lines.isEmpty() && m_lines.last().trimmed().isEmpty())
        m_lines.removeLast();
}

void IniFile::save(const QString &path) const
{
    QStringEncoder encoder(QStringConverter::System);
    QString text = m_lines.join('\n');
    // An empty list writes an empty file rather than a single line break.
    if (!text.isEmpty())
        text += '\n';
    writeFileAtomically(path, encoder(text));
}

int IniFile::sectionLine(const QString &section) const
{
    return index().sections.value(section.trimmed().toCaseFolded(), -1);
}

int IniFile::sectionEnd(int at) const
{
    // Stops at any header, including a repeated section that the index leaves out.
    for (int i = at + 1; i < m_lines.size(); ++i)
        if (isHeader(m_lines[i]))
            return i;
    return int(m_lines.size());
}

int IniFile::keyLine(int at, const QString &key) const
{
    const auto keys = index().keys.constFind(at);
    // A section without keys has no entry in `keys`, although its header is known.
    if (keys == index().keys.constEnd())
        return -1;
    return keys->value(key.trimmed().toCaseFolded(), -1);
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const int at = sectionLine(section);
    return at >= 0 && keyLine(at, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int at = sectionLine(section);
    if (at < 0)
        return def;
    const int line = keyLine(at, key);
    if (line < 0)
        return def;
    const QString &text = m_lines[line];
    QString value = text.mid(text.indexOf('=') + 1).trimmed();
    // Needs two characters, so a lone quote is kept as the value. Only one pair is removed: "'a'"
    // in double quotes reads as 'a' with its single quotes.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // A missing key reads as an empty string, which is no number and so gives `def`. "0x10" is 16
    // and true, "-1" is true, and "yes" gives `def`.
    const QString value = readString(section, key, QString());
    bool ok = false;
    const int n = value.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
                      ? value.mid(2).toInt(&ok, 16)
                      : value.toInt(&ok);
    return ok ? n != 0 : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QString v = oneLine(value);
    // Outer blanks and outer matching quotes would be lost on reading: quote such a value.
    const bool outerBlank = !v.isEmpty() && (v.front().isSpace() || v.back().isSpace());
    const bool outerQuotes
        = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    if (outerBlank || outerQuotes)
        v = '"' + v + '"';
    const QString line = key + '=' + v;
    int at = sectionLine(section);
    if (at < 0) {
        // One empty line sets the new section apart, except at the top of an empty file.
        if (!m_lines.isEmpty())
            m_lines << QString();
        m_lines << '[' + section + ']' << line;
        m_index.reset();
        return;
    }
    const int existing = keyLine(at, key);
    if (existing >= 0) {
        // The line count and the key's position stay the same, so the index remains valid without
        // a reset.
        m_lines[existing] = line;
        return;
    }
    // After the section's last non-empty line.
    int end = sectionEnd(at);
    // Steps back over the blank lines before the next header. With the header at 3, a key at 4, a
    // blank at 5 and the next header at 6, `end` goes from 6 to 5 and the blank still separates
    // the sections.
    while (end > at + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, line);
    m_index.reset();
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString IniFile::oneLine(const QString &value)
{
    QString v = value;
    // The pair is replaced first so that it becomes one blank, not two.
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace('\n', ' ');
    v.replace('\r', ' ');
    return v;
}
