#pragma once
#include <QString>
#include <QStringList>

// The files the program ships (schema files, the sample database script) and their copies in
// the user's data directory.
namespace ShippedFiles {

// The folder of the shipped files, ending in '/': the first of appDir + "data/",
// appDir + "../share/dbeditor/data/" and the source tree's data folder (for a run from the build
// folder) that holds at least one schema file. Empty when none does.
QString locateDataFolder(const QString &appDir);

// The names of the schema files ("*.scm") in `shippedDir`, sorted.
QStringList schemaFileNames(const QString &shippedDir);

// Copies each schema file of `shippedDir` that `dataDir` lacks into `dataDir`; a file that is
// there already, whatever its content, is never replaced. The copies are writable by the user.
// Answers the names copied. FileError when a copy cannot be made (the copies made before it
// stay). An empty `shippedDir` copies nothing.
QStringList installSchemaFiles(const QString &dataDir, const QString &shippedDir);

} // namespace ShippedFiles
