#pragma once
#include <QString>
#include <QStringList>

// File types opened with the program through the desktop's MIME database (freedesktop.org):
// ".sql", ".ora" and ".snp" scripts for the current user. The desktop's own tools (xdg-mime)
// do the work; they read HOME, XDG_CONFIG_HOME and XDG_DATA_HOME.
namespace FileTypes {
// The program's desktop entry name: "dbeditor.desktop".
QString desktopId();
// The MIME type of ".sql", ".ora" or ".snp" (letter case ignored); empty for others.
QString mimeTypeOf(const QString &extension);

struct Result
{
    bool ok = false;
    QString message; // what the user is told
};

// Makes the program the user's default for the extension's type. `program` is the program
// file; `mimePackage` the program's MIME definition ("vexa-dbeditor.xml"), installed into the
// user's database when the desktop does not know the type yet. A user desktop entry starting
// `program` is written when none is installed.
Result associate(const QString &extension, const QString &program, const QString &mimePackage);
// Takes the program away as the user's default for the extension's type; other programs'
// entries stay.
Result removeAssociation(const QString &extension);
// The user's default desktop entry for `mimeType` as the desktop reports it; empty for none.
QString queryDefault(const QString &mimeType);
} // namespace FileTypes
