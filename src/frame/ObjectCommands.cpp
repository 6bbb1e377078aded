/*
 * Builds the text of SQL statements, launch lines, a login script and a mail address. The two
 * tables are plain data: a row of drops() supplies the kind word and clause for dropStatement, a
 * row of alters() goes whole into alterStatement. Object names pass through quotedName on their
 * way into a statement, so the quoting rule sits in one place. The functions share no changing
 * state and can be called in any order; the one check that throws is in sqlPlusLoginScript.
 */
#include "frame/ObjectCommands.h"
#include "connections/SqlNames.h"
#include "support/Errors.h"
#include <QProcess>
#include <QUrlQuery>

namespace ObjectCommands {

const std::vector<DropSpec> &drops()
{
    // Built on the first call and kept for the run, so the returned reference stays valid. A
    // clause begins with its own blank because dropStatement adds none: with double quotes, user
    // scott gives DROP USER "scott" CASCADE;
    static const std::vector<DropSpec> table = {
        {"DropUser", "Drop user", "Users", "USER", " CASCADE"},
        {"DropTS", "Drop tablespace", "Table spaces", "TABLESPACE", " INCLUDING CONTENTS"},
        {"DropView", "Drop view", "Views", "View", ""},
        {"DropSQ", "Drop sequence", "Sequences", "SEQUENCE", ""},
        {"DropSyn", "Drop synonym", "Synonyms", "SYNONYM", ""},
        {"DropTr", "Drop trigger", "Triggers", "TRIGGER", ""},
        {"DropFunc", "Drop function", "Functions", "FUNCTION", ""},
        {"DropIndex", "Drop index", "Indexes", "INDEX", ""},
        {"DropProc", "Drop procedure", "Procedures", "PROCEDURE", ""},
        {"DropPack", "Drop package", "Packages", "PACKAGE", ""},
        {"DropPackBody", "Drop  package body", "Package Bodys", "PACKAGE BODY", ""},
        {"RoleDrop", "Drop role", "Roles", "ROLE", ""},
    };
    return table;
}

const std::vector<AlterSpec> &alters()
{
    // alterStatement puts the quoted name straight between prefix and suffix, so both carry the
    // blanks they need, and the suffix also carries the semicolon where the row has one. A
    // function F gives SELECT "F" FROM DUAL;
    static const std::vector<AlterSpec> table = {
        {"LockUser", "Lock user", "Users", "ALTER USER ", " ACCOUNT LOCK;"},
        {"UnLockAccount", "Unlock user", "Users", "ALTER USER ", " ACCOUNT UNLOCK;"},
        {"UserExpire", "Expire password now", "Users", "ALTER USER ", " PASSWORD EXPIRE;"},
        {"RebuildIndex", "Rebuild index", "Indexes", "ALTER INDEX ", " REBUILD"},
        {"TestFunction", "Test function", "Functions", "SELECT ", " FROM DUAL;"},
    };
    return table;
}

QString quotedName(const QString &name, const QSqlDriver *driver)
{
    return SqlNames::quoteName(name, driver);
}

QString dropStatement(const QString &kindWord,
                      const QString &name,
                      const QString &clause,
                      const QSqlDriver *driver)
{
    return QStringLiteral("DROP ") + kindWord + QLatin1Char(' ') + quotedName(name, driver) + clause
           + QLatin1Char(';');
}

QString alterStatement(const AlterSpec &spec, const QString &name, const QSqlDriver *driver)
{
    return QString::fromLatin1(spec.prefix) + quotedName(name, driver)
           + QString::fromLatin1(spec.suffix);
}

QString dropTableStatement(const QString &name, const QSqlDriver *driver)
{
    return QStringLiteral("DROP TABLE ") + quotedName(name, driver) + QLatin1Char(';');
}

QString renameTableStatement(const QString &name, const QString &newName, const QSqlDriver *driver)
{
    // The new name goes through quotePart instead of quotedName, so a dot in it stays part of the
    // identifier and does not split off an owner.
    return QStringLiteral("ALTER TABLE ") + quotedName(name, driver) + QStringLiteral(" RENAME TO ")
           + SqlNames::quotePart(newName, driver) + QLatin1Char(';');
}

QString dropTypeStatement(const QString &name, const QSqlDriver *driver)
{
    // Unlike the other drop statements, this one ends without a semicolon.
    return QStringLiteral("Drop type ") + quotedName(name, driver);
}

QString compileStatement(const QString &category, const QString &name, const QSqlDriver *driver)
{
    // PROCEDURE is the fallback for every category not tested below, not only for "Procedures".
    // The tested texts must match the category spelling in drops(), "Package Bodys" included.
    QString kind = QStringLiteral("PROCEDURE");
    if (category == QLatin1String("Functions"))
        kind = QStringLiteral("FUNCTION");
    else if (category == QLatin1String("Packages"))
        kind = QStringLiteral("PACKAGE");
    else if (category == QLatin1String("Package Bodys"))
        kind = QStringLiteral("PACKAGE BODY");
    return QStringLiteral("ALTER ") + kind + QLatin1Char(' ') + quotedName(name, driver)
           + QStringLiteral(" COMPILE;");
}

std::array<quint16, 4> versionParts(const QString &version)
{
    std::array<quint16, 4> parts{};
    QString rest = version;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        QString part;
        if (dot >= 0) {
            part = rest.left(dot);
            rest = rest.mid(dot + 1);
        }
        bool ok = false;
        const int value = part.toInt(&ok);
        parts[i] = quint16(ok ? value : 0);
    }
    bool ok = false;
    const int last = rest.toInt(&ok);
    // A rest that is empty or still holds a dot is no number and counts as 1: "1.2.3.4.5" leaves
    // "4.5" and gives 1, 2, 3, 1.
    parts[3] = quint16(ok ? last : 1);
    return parts;
}

bool isNewerVersion(const QString &own, const QString &offered)
{
    if (own.isEmpty() || offered.isEmpty() || own == offered)
        return false;
    const auto mine = versionParts(own);
    const auto theirs = versionParts(offered);
    for (int i = 0; i < 4; ++i) {
        if (theirs[i] != mine[i])
            return theirs[i] > mine[i];
    }
    return false;
}

LaunchLine splitCommand(const QString &command)
{
    LaunchLine line;
    if (command.startsWith(QLatin1Char('"'))) {
        const qsizetype close = command.indexOf(QLatin1Char('"'), 1);
        // A missing closing quote takes everything after the opening one as the program. Text
        // after a closing quote is not passed on.
        line.program = close > 0 ? command.mid(1, close - 1) : command.mid(1);
        return line;
    }
    // The search starts at the second character, so a blank at the very beginning does not produce
    // an empty program name.
    const qsizetype blank = command.indexOf(QLatin1Char(' '), 1);
    if (blank < 0) {
        line.program = command;
        return line;
    }
    line.program = command.left(blank);
    // With "x-terminal-emulator -e sqlplus" the program is x-terminal-emulator and the arguments
    // are -e and sqlplus.
    line.arguments = QProcess::splitCommand(command.mid(blank + 1));
    return line;
}

namespace {
// SQL*Plus reads the script line by line, so a line break inside a value would end the command
// early and start another one.
QString oneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}
} // namespace

QString sqlPlusLoginScript(const QString &user,
                           const QString &password,
                           const QString &database,
                           bool simple,
                           const QString &script)
{
    // The password stands between double quotes; one inside it would end it early and the rest
    // would be read as more of the command. Oracle passwords cannot hold one anyway.
    if (password.contains(QLatin1Char('"')))
        throw AppError(QStringLiteral("The password holds a double quote, which SQL*Plus cannot "
                                      "take in a login script"));
    QString text = QStringLiteral("CONNECT ") + oneLine(user) + QLatin1Char('/') + QLatin1Char('"')
                   + oneLine(password) + QLatin1Char('"');
    if (!simple)
        text += QLatin1Char('@') + oneLine(database);
    text += QLatin1Char('\n');
    if (!script.isEmpty())
        text += QStringLiteral("@\"") + oneLine(script) + QStringLiteral("\"\n");
    return text;
}

QUrl tellAFriendUrl(const QString &recipient, const QString &homePage)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(recipient);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("!!!"));
    const QString body
        = QStringLiteral("Hello! \r\nDownload program for your database from \r\n") + homePage;
    // QUrlQuery expects values that are already percent-encoded, so the body is encoded first: its
    // line breaks become %0D%0A and a plus sign in homePage becomes %2B.
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

} // namespace ObjectCommands
