#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Plug-ins: shared libraries with the entries of <dbeditor/plugin.h>, found in the "plugins"
// folder of the data directory and in the one beside the program (never in the working
// folder). Each call loads the library afresh and unloads it when the call returns.

// One library found in a plug-in folder.
struct PluginInfo
{
    QString path;    // absolute
    QString name;    // the button caption from the information record (may be empty)
    bool ok = false; // false: listed as failed, with `failure`
    QString failure; // why it cannot be used
    bool hasWork = false;
};

namespace Plugins {

// The plug-in folder of a data directory: "<dataDir>plugins".
QString dataFolder(const QString &dataDir);
// The folders searched, in order: the data directory's, then the one beside the program.
QStringList folders(const QString &dataDir, const QString &appDir);
// Creates the data directory's plug-in folder for the user alone when it is missing; answers
// whether it exists afterwards (`why` says why not).
bool ensureFolder(const QString &dataDir, QString *why = nullptr);

// The folder of the markers discover() leaves while a library loads: "<dataDir>plugins-loading".
QString markerFolder(const QString &dataDir);

// The shared libraries of `folders` (by name within each folder), each loaded, asked for its
// information record and unloaded again. Missing folders are skipped. With `markerDir`, a
// marker written there before each load and removed after it outlives a load the program did
// not survive: that library (as long as it is not replaced) is not loaded again but listed as
// failed with that reason.
QList<PluginInfo> discover(const QStringList &folders, const QString &markerDir = QString());
// Examines one library as discover() does.
PluginInfo examine(const QString &path);

// Loads the plug-in at `path` afresh, checks it as examine() does and calls its "work" entry.
// Answers the failure (empty on success, and when the plug-in has no "work").
QString run(const QString &path);

} // namespace Plugins
