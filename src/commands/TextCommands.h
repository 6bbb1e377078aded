#pragma once
#include <QChar>
#include <QList>
#include <QString>
#include <optional>

// The editor's text commands as functions of the text: removing characters and empty lines,
// letter case, re-decoding between the ANSI code page and UTF-8, copying as string literals for
// program source, the header blocks, go to line and replacing.
namespace TextCommands {

// The text without any occurrence of `c` (case-sensitive).
QString removeCharacter(const QString &text, QChar c);
// The lines of the text (CR LF, CR or LF end a line) without those that are empty or hold only
// blanks (a tab is content), each followed by CR LF.
QString deleteEmptyLines(const QString &text);
// Only "a".."z" and "A".."Z" change; accented letters and everything else stay.
QString upperAscii(const QString &text);
QString lowerAscii(const QString &text);

// Whether the ANSI code page is the locale's own encoding; on a UTF-8 locale the single-byte
// code page is Latin-1, every byte one character.
bool ansiIsLocale();
// Re-decoding ("ANSI"): the text converted to the ANSI code page and the bytes read as UTF-8,
// which repairs a UTF-8 file read as ANSI. nullopt, with `why` set, when the text holds a
// character the code page lacks or the bytes are not valid UTF-8: nothing would be left of it.
std::optional<QString> redecodeAnsi(const QString &text, QString *why = nullptr);
// Re-encoding ("UTF-8"): the text encoded as UTF-8, each byte taken as one character of the
// ANSI code page. redecodeAnsi undoes it.
QString reencodeUtf8(const QString &text);

// Program source: each line (a final line break starts no empty line) in single quotes with
// "'" doubled (Delphi) or in double quotes unchanged (C), "+" after every line but the last,
// each line followed by CR LF.
QString copyAsDelphi(const QString &text);
QString copyAsCpp(const QString &text);

// The default header templates of the options ("CopyText", "ComText"), lines joined by CR LF.
QString defaultCopyText();
QString defaultComText();
// The block placed before the working text: the prepared template's lines, each ended by
// CR LF, then the working text.
QString withHeader(const QString &block, const QString &workingText);

// Where "Go To .." leads for the answer typed with `lineCount` lines: a line (from 1) to select,
// the end or the start of the text. A non-number reads as 1, 0 and negative numbers as the
// start.
struct GotoTarget
{
    enum Kind { Line, End, Start } kind = Start;
    int line = 0;
};
GotoTarget gotoTarget(const QString &answer, int lineCount);
QString gotoTitle(int lineCount);

// The positions of `find` in `text` from the start, case-sensitive: the first only, or every
// one without overlap (each search going on after the match).
QList<qsizetype> occurrences(const QString &text, const QString &find, bool all);
// `text` with those occurrences replaced by `with`.
QString replaced(const QString &text, const QString &find, const QString &with, bool all);
QString notFoundMessage(const QString &find);

} // namespace TextCommands
