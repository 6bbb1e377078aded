/*
 * Finds the Oracle client's names file and extracts the alias names from it. Two steps stay apart:
 * a candidate folder list is built from the environment and from wildcard paths on disk, and the
 * first folder that holds the file settles TNSFILE when the object is constructed. The reading
 * methods open that file anew on every call, so edits to it show up without a new object. They
 * share aliases() and differ only in how they merge its result into the caller's list.
 */
#include "connections/TnsNames.h"
#include "support/Errors.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include <algorithm>

namespace {

// The sub-folders of `folder` whose names match `pattern`, highest version first.
QStringList matchingFolders(const QString &folder, const QString &pattern)
{
    QDir dir(folder);
    QStringList names = dir.entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot);
    // Numeric mode compares runs of digits as numbers, so "12.2" ranks above "9.2"; a plain text
    // sort would put "9.2" first. The comparison is reversed to give descending order.
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) > 0;
    });
    QStringList paths;
    for (const QString &name : names)
        paths << dir.filePath(name);
    return paths;
}

// Expands a path whose segments may hold wildcards, segment by segment.
QStringList expand(const QString &root, const QStringList &segments)
{
    // Each segment replaces the list by the matches one level deeper, keeping the order of the
    // parents. With folders 21 and 19 under "*", everything below 21 therefore precedes everything
    // below 19. A segment that matches nothing empties the list, and it stays empty to the end.
    QStringList current{root};
    for (const QString &segment : segments) {
        QStringList next;
        for (const QString &folder : current) {
            if (segment.contains('*'))
                next << matchingFolders(folder, segment);
            else if (QFileInfo(QDir(folder).filePath(segment)).isDir())
                next << QDir(folder).filePath(segment);
        }
        current = next;
    }
    return current;
}

} // namespace

TORATNSPARSER::TORATNSPARSER()
    : TNSFILE(locate(QProcessEnvironment::systemEnvironment(), clientFolders()))
{}

TORATNSPARSER::TORATNSPARSER(const QString &Filename)
{
    if (!Filename.isEmpty() && QFileInfo(Filename).isFile())
        TNSFILE = Filename;
}

QString TORATNSPARSER::namesFileIn(const QString &folder)
{
    // An empty path would make QDir look in the current directory.
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    // The exact spelling is tried first, which avoids listing the folder and wins where a
    // case-sensitive file system holds several spellings.
    const QString exact = dir.filePath(QStringLiteral("tnsnames.ora"));
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString &file : files) {
        if (file.compare(QLatin1String("tnsnames.ora"), Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    }
    return QString();
}

QString TORATNSPARSER::locate(const QProcessEnvironment &env, const QStringList &clientFolders)
{
    QStringList folders;
    const QString tnsAdmin = env.value(QStringLiteral("TNS_ADMIN"));
    if (!tnsAdmin.isEmpty())
        folders << tnsAdmin;
    const QString home = env.value(QStringLiteral("ORACLE_HOME"));
    if (!home.isEmpty())
        folders << QDir(home).filePath(QStringLiteral("network/admin"));
    folders << clientFolders;
    // A variable that is set but points to a folder without the file does not end the search; the
    // next candidate is tried.
    for (const QString &folder : folders) {
        const QString file = namesFileIn(folder);
        if (!file.isEmpty())
            return file;
    }
    return QString();
}

QStringList TORATNSPARSER::clientFolders(const QString &root)
{
    QStringList folders;
    folders << expand(root, {QStringLiteral("etc")});
    folders << expand(root, {QStringLiteral("etc"), QStringLiteral("oracle")});
    folders << expand(root,
                      {QStringLiteral("usr"),
                       QStringLiteral("lib"),
                       QStringLiteral("oracle"),
                       QStringLiteral("*"),
                       QStringLiteral("client*"),
                       QStringLiteral("network"),
                       QStringLiteral("admin")});
    folders << expand(root,
                      {QStringLiteral("opt"),
                       QStringLiteral("oracle"),
                       QStringLiteral("instantclient*"),
                       QStringLiteral("network"),
                       QStringLiteral("admin")});
    // Both bases share the same tail. Versions are ordered within one base only: a version 12
    // below opt still comes before a version 19 below u01.
    for (const QStringList &base :
         {QStringList{QStringLiteral("opt"), QStringLiteral("oracle")},
          QStringList{QStringLiteral("u01"), QStringLiteral("app"), QStringLiteral("oracle")}}) {
        folders << expand(root,
                          base
                              + QStringList{QStringLiteral("product"),
                                            QStringLiteral("*"),
                                            QStringLiteral("*"),
                                            QStringLiteral("network"),
                                            QStringLiteral("admin")});
    }
    return folders;
}

QStringList TORATNSPARSER::aliases() const
{
    QFile file(TNSFILE);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(TNSFILE, file.errorString());
    const QByteArray bytes = file.readAll();
    // A recognised Unicode signature at the start of the data decides the encoding; without one
    // the system's encoding is used.
    QStringDecoder decoder(
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::System));
    QString text = decoder.decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QStringList names;
    for (QString line : text.split('\n')) {
        // Splitting at "\n" leaves the "\r" of Windows line ends, which would otherwise stay at
        // the end of the name.
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.contains('=') || line.contains('('))
            continue;
        line.remove(' ');
        line.remove('=');
        names << line;
    }
    return names;
}

void TORATNSPARSER::parse(QStringList &L) const
{
    if (TNSFILE.isEmpty() || !QFileInfo(TNSFILE).isFile())
        return;
    // The assignment happens only after aliases() has returned, so a FileError leaves the caller's
    // list as it was.
    L = aliases();
}

void TORATNSPARSER::parseadd(QStringList *L) const
{
    if (!L || TNSFILE.isEmpty() || !QFileInfo(TNSFILE).isFile())
        return;
    *L << aliases();
}

void TORATNSPARSER::parsemix(QStringList *L) const
{
    if (!L || TNSFILE.isEmpty() || !QFileInfo(TNSFILE).isFile())
        return;
    // The check runs against the growing list, so repeats inside the file collapse too: with an
    // empty list, "ORCL" followed by "orcl" adds only "ORCL".
    for (const QString &alias : aliases()) {
        if (!L->contains(alias, Qt::CaseInsensitive))
            *L << alias;
    }
}
