#pragma once
#include <QString>

class Cfg;

// The scrambled form of stored profile values: every character becomes two upper-case
// hexadecimal digits, the low byte of its code combined with a one-byte mask by exclusive-or.
// It keeps values out of plain sight and nothing more; secrets are protected with SecretBox.
// Characters above code 255 lose their high byte.
namespace Scramble {

// The mask used when the setting "ScrambleMask" is absent.
constexpr int kDefaultMask = 0xA7;

// The mask byte: the setting "ScrambleMask" (a decimal number, only its low byte counts),
// kDefaultMask when it is not set. Changing the setting makes values scrambled with the old mask
// unreadable, so it is meant to be chosen once for a store.
quint8 mask(Cfg &cfg);

QString scramble(const QString &text, quint8 mask);

// The clear text of a scrambled value. A stored text of at most one character is returned as it
// stands; a trailing odd character is ignored. ConvertError when a pair is not hexadecimal.
QString unscramble(const QString &stored, quint8 mask);

} // namespace Scramble
