#pragma once
#include <QString>

// The program's private files (the settings store, the key file, recovery and runtime files)
// are the user's alone: folders 0700, files 0600.

// Makes `folder` (with missing parents) and gives it owner-only access. False, with `why`
// set, when it cannot be made or belongs to another user.
bool makePrivateFolder(const QString &folder, QString *why = nullptr);
// Gives an existing file owner-only access; nothing happens when it does not exist.
void tightenFile(const QString &path);
// Whether `path` belongs to this user and nobody else may read or change it.
bool isPrivateFile(const QString &path, QString *why = nullptr);
