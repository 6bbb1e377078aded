#pragma once
#include <QString>

// The program's private files (the settings store, the key file, recovery and runtime files)
// are the user's alone: files 0600, and the folders the program makes for them 0700.

// Makes `folder` (with missing parents), each folder it makes for the user alone. A folder that
// exists already keeps its mode; `notice`, when given, then says when other users can change
// it. False, with `why` set, when it cannot be made or belongs to another user.
bool makePrivateFolder(const QString &folder, QString *why = nullptr, QString *notice = nullptr);
// Gives an existing file owner-only access; nothing happens when it does not exist.
void tightenFile(const QString &path);
// Whether `path` belongs to this user and nobody else may read or change it.
bool isPrivateFile(const QString &path, QString *why = nullptr);
