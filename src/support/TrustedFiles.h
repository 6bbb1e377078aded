#pragma once
#include <QString>
#include <QStringList>

// Code the program loads (optional libraries, plug-ins) comes only from places that no other
// user can change: the file, its folder and every folder above up to the user's home or the
// program's folder (else up to the root) are owned by the user or by root, and none is writable
// by the group or by others (a folder above may be, when its sticky bit keeps others from
// moving what is not theirs). Symbolic links are followed and the file they lead to is judged,
// by the folders it really lies in.

// Whether `path` may be loaded; `why`, when given, receives the reason it may not.
bool isTrustedFile(const QString &path, QString *why = nullptr);

// The absolute path of the first of `names` present in `folder` that may be loaded; empty when
// none is present or a present one is refused (then `why` says why).
QString trustedLibrary(const QString &folder, const QStringList &names, QString *why = nullptr);
