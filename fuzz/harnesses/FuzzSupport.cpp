/*
 * Turns raw fuzz input into text, puts files on disk for code that reads by path, and ends the
 * process when a check does not hold. scratchPath and writeFile report their own errors through
 * fail, so a harness does not go on without its file. The scratch folder is shared by all calls,
 * so a file stays for later inputs until it is overwritten.
 */
#include "FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Fuzz {

QString utf8Text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

QString utf16Text(const uint8_t *data, size_t size)
{
    // The loop fills all size / 2 units: 5 bytes give 2, from offsets 0 and 2.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t unit = 0;
        // Copied because `data + i` may not be aligned for char16_t.
        std::memcpy(&unit, data + i, sizeof unit);
        text[qsizetype(i / 2)] = QChar(unit);
    }
    return text;
}

QString scratchPath(const QString &name)
{
    // Lives until the process ends; libFuzzer runs every input in this one process.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto made = std::make_unique<QTemporaryDir>();
        if (!made->isValid())
            fail(QStringLiteral("cannot make a scratch folder: ") + made->errorString());
        return made;
    }();
    return folder->filePath(name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write the scratch file ") + path + QStringLiteral(": ")
             + file.errorString());
}

QString shown(QStringView text)
{
    constexpr qsizetype kShownUnits = 400;
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size() && i < kShownUnits; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        default:
            if (c >= 0x20 && c < 0x7F)
                out += QChar(c);
            else
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        }
    }
    out += u'"';
    // Counts UTF-16 units before escaping, so 401 units show 400 and this note.
    if (text.size() > kShownUnits)
        out += QStringLiteral(" (%1 characters in all)").arg(text.size());
    return out;
}

void fail(const QString &what)
{
    std::fprintf(stderr, "\n==FUZZ CHECK FAILED== %s\n", what.toLocal8Bit().constData());
    // abort() need not flush streams, so the message goes out first.
    std::fflush(stderr);
    std::abort();
}

} // namespace Fuzz
