#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <vector>

class QSqlDriver;

// The statements and command lines behind the object commands of the main window: drops,
// ALTER and SELECT statements for the object last selected in each tree category, the
// version comparison of the update check, the launch lines of the external tools and the
// pieces of the "Tell a friend" mail. Nothing here runs SQL or starts a program.
namespace ObjectCommands {

// A drop command: the tree category it reads, the kind word and the clause after the name.
struct DropSpec
{
    const char *action;   // command name, "DropUser"
    const char *caption;  // menu caption, "Drop user"
    const char *category; // rule name, "Users"
    const char *kindWord; // "USER"
    const char *clause;   // " CASCADE", or ""
};
const std::vector<DropSpec> &drops();

// A statement made of prefix + quoted name + suffix.
struct AlterSpec
{
    const char *action;
    const char *caption;
    const char *category;
    const char *prefix; // "ALTER USER "
    const char *suffix; // " ACCOUNT LOCK;"
};
const std::vector<AlterSpec> &alters();

// `name` ("name" or "owner.name") as SQL: each part between dots in the identifier quotes of
// `driver` (double quotes without one), quote characters inside doubled, so that each part
// stays one quoted identifier whatever it holds (see SqlNames).
QString quotedName(const QString &name, const QSqlDriver *driver = nullptr);
// "DROP " + kindWord + " " + quoted name + clause + ";".
QString dropStatement(const QString &kindWord,
                      const QString &name,
                      const QString &clause = {},
                      const QSqlDriver *driver = nullptr);
QString
alterStatement(const AlterSpec &spec, const QString &name, const QSqlDriver *driver = nullptr);
// "DROP TABLE " + quoted name + ";".
QString dropTableStatement(const QString &name, const QSqlDriver *driver = nullptr);
// "ALTER TABLE " + quoted name + " RENAME TO " + the new name as one quoted part + ";": the table
// keeps its schema, which every database here reads the same way.
QString renameTableStatement(const QString &name,
                             const QString &newName,
                             const QSqlDriver *driver = nullptr);
// "Drop type " + quoted name.
QString dropTypeStatement(const QString &name, const QSqlDriver *driver = nullptr);
// ALTER PROCEDURE/FUNCTION/PACKAGE/PACKAGE BODY <quoted name> COMPILE; by the rule name of the
// selected kind ("Procedures", "Functions", "Packages", "Package Bodys").
QString
compileStatement(const QString &category, const QString &name, const QSqlDriver *driver = nullptr);

// The four parts of a version text, read as the update check reads them: three parts split
// off at "." (0 for a part that is no number), the rest as the fourth (1 when no number), each
// kept as an unsigned 16-bit number.
std::array<quint16, 4> versionParts(const QString &version);
// Whether `offered` is newer than `own`; empty or equal texts are not newer.
bool isNewerVersion(const QString &own, const QString &offered);

// A program and its arguments.
struct LaunchLine
{
    QString program;
    QStringList arguments;
};
// Splits a command setting into program and arguments: a command that holds a blank after its
// first character and does not begin with a double quote is split at the first blank, the
// rest being the argument text (split at blanks, double quotes grouping). A command that
// begins with a double quote is never split: the program is the text between the quotes.
LaunchLine splitCommand(const QString &command);

// The text of the login script handed to SQL*Plus: a CONNECT line with the user, the
// password between double quotes and, unless `simple`, "@" + database; then, when `script` is
// given, a line running it. Line breaks inside the values are dropped.
QString sqlPlusLoginScript(const QString &user,
                           const QString &password,
                           const QString &database,
                           bool simple,
                           const QString &script = QString());

// The "mailto:" address of "Tell a friend".
QUrl tellAFriendUrl(const QString &recipient, const QString &homePage);

} // namespace ObjectCommands
