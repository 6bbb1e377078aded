#pragma once
// Helpers shared by the fuzzing harnesses: reading the input as text, scratch files, and the
// checks whose failure libFuzzer reports as a crash (with the input kept as an artifact).
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>

namespace Fuzz {

// The input read as UTF-8 (invalid sequences become U+FFFD): the view that mutations of the
// hand-made seeds keep readable.
QString utf8Text(const uint8_t *data, size_t size);
// The input read as UTF-16 code units in the machine's byte order (a last odd byte dropped):
// reaches every code unit, NUL and lone surrogates included.
QString utf16Text(const uint8_t *data, size_t size);

// A file path in a scratch folder private to this process, removed when the process ends.
QString scratchPath(const QString &name);
// Writes `bytes` to `path`, replacing it; aborts when that fails.
void writeFile(const QString &path, const QByteArray &bytes);

// `text` in double quotes with control characters, quotes, backslashes and characters
// outside printable ASCII escaped, shortened when long: for failure messages.
QString shown(QStringView text);

// Prints `what` as a failed check and aborts: libFuzzer stops, prints the stack and keeps the
// input.
[[noreturn]] void fail(const QString &what);

} // namespace Fuzz

// Fails with `what` unless `condition` holds.
#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::Fuzz::fail(QStringLiteral(#condition ": ") + (what));                                \
    } while (false)
