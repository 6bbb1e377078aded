#pragma once
#include <QString>
#include <QStringList>

// Code the program loads (optional libraries, plug-ins) comes only from places that no other
// user can change: the file and its folder are owned by the user or by root, and neither is
// writable by the group or by others. Symbolic links are followed and the file they lead to is
// judged.

// Whether `path` may be loaded; `why`, when given, receives the reason it may not.
bool isTrustedFile(const QString &path, QString *why = nullptr);

// The absolute path of the first of `names` present in `folder` that may be loaded; empty when
// none is present or a present one is refused (then `why` says why).
QString trustedLibrary(const QString &folder, const QStringList &names, QString *why = nullptr);
