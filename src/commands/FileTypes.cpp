/*
 * Makes the program the current user's handler for its script types, or takes that away. It works
 * through the xdg-mime tool and two files in the user's folders: the program's desktop entry and
 * mimeapps.list. Both operations first turn the extension into a MIME type, the key used in these
 * files, and refuse an unknown one. associate() prepares the type, then the entry, then sets the
 * default and asks the desktop to confirm it, while removeAssociation() edits the files itself.
 * Failures, AppError included, come back as a Result with a message for the user.
 */
#include "commands/FileTypes.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
// The outcome of one tool run. `started` separates a tool that could not be launched from one that
// ran and failed; an exit code of -1 means it gave no normal exit.
struct Run
{
    bool started = false;
    int exitCode = -1;
    QString output;
    QString error;
};

// Blocks the caller until the tool ends: up to 10 seconds for the start, 30 for the run and 2 more
// after a kill.
Run runTool(const QString &program, const QStringList &arguments)
{
    Run run;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A tool that reads its standard input gets an end of file at once instead of waiting for
    // someone to type.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        run.error = process.errorString();
        return run;
    }
    run.started = true;
    if (!process.waitForFinished(30000)) {
        // The short wait lets the killed process be collected before its QProcess is destroyed.
        // `started` stays true, so callers report a failed run and not a tool that could not be
        // started.
        process.kill();
        process.waitForFinished(2000);
        run.error = QStringLiteral("%1 did not finish").arg(program);
        return run;
    }
    // The exit code has no meaning after a crash, so -1 stands in and no caller can take it for
    // success.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Trimming drops the closing line break, which lets queryDefault()'s answer be compared with
    // desktopId().
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    run.error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return run;
}

QString userApplications()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

// Quotes an argument of a desktop entry's Exec line.
QString execArgument(const QString &text)
{
    // Two layers of escaping, innermost first: a path /opt/a$b becomes "/opt/a\$b" with its
    // quotes, then "/opt/a\\$b". The outer quotes are added after the loop so that they are not
    // escaped themselves.
    QString quoted;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Every backslash is escaped once more by the desktop entry's string rules.
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

QString userEntryPath()
{
    return userApplications() + QLatin1Char('/') + FileTypes::desktopId();
}

// The user's entry names only the types it is associated with, so that a type taken away is
// not offered by the entry either.
void writeUserEntry(const QString &program, const QStringList &types)
{
    const QString folder = userApplications();
    // A new user account may not have this folder yet.
    QDir().mkpath(folder);
    // Both values go in through one arg() call, so a "%2" inside the program's path is not taken
    // for a place marker. "%f" is no marker to arg() and stays for the desktop, which puts the
    // opened file there.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Database Editor\n"
                                        "GenericName=SQL workbench\n"
                                        "Exec=%1 %f\n"
                                        "Icon=dbeditor\n"
                                        "Terminal=false\n"
                                        "Categories=Development;Database;\n"
                                        "MimeType=%2\n")
                             .arg(execArgument(program), types.join(QLatin1Char(';')) + ';');
    writeFileAtomically(userEntryPath(), text.toUtf8());
}

// The types of the user's own entry; empty when there is none.
QStringList userEntryTypes()
{
    QFile entry(userEntryPath());
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The key and its equals sign are nine characters. The list ends in a semicolon, and
        // skipping empty parts keeps that from adding an empty type.
        if (line.startsWith(QLatin1String("MimeType=")))
            return line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

// Changes only the MimeType line and keeps the rest of the entry as the user has it. Without an
// entry nothing is written; an empty list leaves a bare "MimeType=".
void setUserEntryTypes(const QStringList &types)
{
    QFile entry(userEntryPath());
    if (!entry.open(QIODevice::ReadOnly))
        return;
    QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    entry.close();
    for (QString &line : lines) {
        if (line.startsWith(QLatin1String("MimeType=")))
            line = QStringLiteral("MimeType=") + types.join(QLatin1Char(';'))
                   + (types.isEmpty() ? QString() : QStringLiteral(";"));
    }
    writeFileAtomically(userEntryPath(), lines.join(QLatin1Char('\n')).toUtf8());
}

QString mimeAppsList()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/mimeapps.list");
}
} // namespace

namespace FileTypes {

QString desktopId()
{
    return QStringLiteral("dbeditor.desktop");
}

QString mimeTypeOf(const QString &extension)
{
    // Lowered first, so ".SQL" and ".sql" give the same type.
    const QString ext = extension.toLower();
    if (ext == QLatin1String(".sql"))
        return QStringLiteral("application/sql");
    if (ext == QLatin1String(".ora"))
        return QStringLiteral("application/x-dbeditor-ora");
    if (ext == QLatin1String(".snp"))
        return QStringLiteral("application/x-dbeditor-snapshot");
    return {};
}

QString queryDefault(const QString &mimeType)
{
    const Run run = runTool(QStringLiteral("xdg-mime"),
                            {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Empty both when no default is set and when the tool fails; associate() treats either as not
    // confirmed.
    return run.exitCode == 0 ? run.output : QString();
}

Result associate(const QString &extension, const QString &program, const QString &mimePackage)
{
    const QString type = mimeTypeOf(extension);
    if (type.isEmpty())
        return {false,
                QStringLiteral("\"%1\" is not a file type of Database Editor.").arg(extension)};
    try {
        // The x-dbeditor types are the program's own, so the desktop has to be taught them, while
        // application/sql is a registered type and skips this step. A missing package file does
        // not end the operation either.
        if (type != QLatin1String("application/sql") && QFileInfo::exists(mimePackage)) {
            const Run install = runTool(QStringLiteral("xdg-mime"),
                                        {QStringLiteral("install"),
                                         QStringLiteral("--mode"),
                                         QStringLiteral("user"),
                                         mimePackage});
            if (!install.started)
                return {false,
                        QStringLiteral("The desktop's MIME tool xdg-mime could not be started: %1")
                            .arg(install.error)};
            if (install.exitCode != 0)
                return {false,
                        QStringLiteral("The file type %1 could not be added to your MIME "
                                       "database: %2")
                            .arg(type, install.error)};
        }
        // locate() looks in the user's folder first. An entry found only in a system folder is
        // left alone; the user's own is rewritten, which also brings its program path up to date.
        const QString installed
            = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId());
        if (installed.isEmpty() || installed == userEntryPath()) {
            // Types associated earlier are kept: adding ".ora" after ".sql" gives
            // "application/sql;application/x-dbeditor-ora;".
            QStringList types = userEntryTypes();
            if (!types.contains(type))
                types << type;
            writeUserEntry(program, types);
        }
    } catch (const AppError &e) {
        return {false, e.message()};
    }
    // Comes after the entry is written, because the default refers to that entry by its name.
    const Run run
        = runTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), desktopId(), type});
    if (!run.started)
        return {false,
                QStringLiteral("The desktop's MIME tool xdg-mime could not be started: %1")
                    .arg(run.error)};
    // An exit code of 0 is not enough: the desktop is asked again and must name this program's
    // entry.
    if (run.exitCode != 0 || queryDefault(type) != desktopId())
        return {false,
                QStringLiteral("Files \"%1\" could not be associated with Database Editor: %2")
                    .arg(extension.toLower(), run.error)};
    return {true,
            QStringLiteral("Files \"%1\" (%2) open with Database Editor.")
                .arg(extension.toLower(), type)};
}

Result removeAssociation(const QString &extension)
{
    const QString type = mimeTypeOf(extension);
    if (type.isEmpty())
        return {false,
                QStringLiteral("\"%1\" is not a file type of Database Editor.").arg(extension)};
    const QString path = mimeAppsList();
    QFile file(path);
    // Without the list there is no default in it to take away, which counts as success.
    if (!file.exists())
        return {true,
                QStringLiteral("Files \"%1\" were not associated with Database Editor.")
                    .arg(extension.toLower())};
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString())};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    QStringList kept;
    bool changed = false;
    // The heading the current line stands under. The same type may appear in several sections, and
    // only the two tested below are edited, so removed associations stay as they are.
    QString section;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            section = trimmed;
            kept << line;
            continue;
        }
        const bool associations = section == QLatin1String("[Default Applications]")
                                  || section == QLatin1String("[Added Associations]");
        // "application/sql=dbeditor.desktop;other.desktop;" becomes
        // "application/sql=other.desktop;". If no other program is left, the whole line is
        // dropped. A line that does not name this program falls through and is kept as written.
        if (associations && trimmed.section(QLatin1Char('='), 0, 0).trimmed() == type) {
            QStringList entries
                = trimmed.section(QLatin1Char('='), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            const qsizetype before = entries.size();
            entries.removeAll(desktopId());
            if (entries.size() != before) {
                changed = true;
                if (!entries.isEmpty())
                    kept << type + QLatin1Char('=') + entries.join(QLatin1Char(';'))
                                + QLatin1Char(';');
                continue;
            }
        }
        kept << line;
    }
    // The entry is updated before the list, so a failure here returns with mimeapps.list
    // untouched.
    try {
        if (QFile::exists(userEntryPath())) {
            QStringList types = userEntryTypes();
            types.removeAll(type);
            setUserEntryTypes(types);
        }
    } catch (const AppError &e) {
        return {false, e.message()};
    }
    // A list that never named the program is not rewritten.
    if (changed) {
        try {
            // Splitting left an empty last element for a closing line break, so joining restores
            // it.
            writeFileAtomically(path, kept.join(QLatin1Char('\n')).toUtf8());
        } catch (const AppError &e) {
            return {false, e.message()};
        }
    }
    return {true,
            QStringLiteral("Files \"%1\" no longer open with Database Editor.")
                .arg(extension.toLower())};
}

} // namespace FileTypes
