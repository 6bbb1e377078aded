#pragma once
#include <QString>
#include <QStringList>

// Pieces of a text between occurrences of a delimiter. Delimiters are found left to right
// without overlap and case-sensitively, wherever they occur (inside string literals and
// comments too). An empty delimiter occurs nowhere. Positions count characters from 1; 0 means
// "none".

// Number of occurrences of `delimiter` in `text`.
qsizetype CountDelimiters(const QString &text, const QString &delimiter);

// For n >= 1: with wantNext false, the position just after the n-th delimiter; with wantNext
// true, the position of the first character of the (n+1)-th delimiter, or 0 when there is
// none. 0 when the text has fewer than n delimiters and for n <= 0.
qsizetype
GetPiecePosition(const QString &text, qsizetype n, const QString &delimiter, bool wantNext);

// Piece n (from 0) without its delimiters. Piece 0 is the text before the first delimiter, and
// is empty when the text has no delimiter at all. Piece n >= 1 runs from just after the n-th
// delimiter to just before the next one or to the end of the text. With dropSingleCharacter a
// piece of exactly one character comes back empty. When the text has fewer than n delimiters
// (or n < 0), `piece` is left as the caller passed it and the result is false; otherwise `piece`
// is assigned and the result is true.
bool GetPiece(const QString &text,
              qsizetype n,
              const QString &delimiter,
              bool dropSingleCharacter,
              QString &piece);
