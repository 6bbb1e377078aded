/*
 * Turns version-control operations into descriptions of what to do, without starting a client
 * itself: an operation answers with a VcsCommand naming a program run, a file to open or a request
 * for a repository. makeVersionControl() picks the adapter from the settings, and the adapter's
 * constructor resolves the client to a full path once. Operations that need the client pass their
 * argument list through the virtual run(), which adds program and working folder and throws
 * VcsError when the client was not found. Checkouts into a new folder go through checkoutRun()
 * instead, which calls run() and then corrects the working folder. Each adapter has its own
 * pathArgument(), because each client reads special characters in a path differently.
 */
#include "vcs/VersionControl.h"
#include "support/Cfg.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
// The client as a full path: a name is looked up on PATH, a path must name an executable.
QString resolveProgram(const QString &program)
{
    const QString p = program.trimmed();
    if (p.isEmpty())
        return QString();
    // A relative path with a separator is taken from this program's current directory, not from
    // the project folder.
    if (p.contains('/')) {
        const QFileInfo info(QDir::cleanPath(QDir::fromNativeSeparators(p)));
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(p);
}

// Stops at one character so that the root stays "/": "/a//" becomes "/a", but "/" is kept.
QString withoutTrailingSeparator(const QString &path)
{
    QString p = QDir::fromNativeSeparators(path);
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}
} // namespace

QString withoutPassword(const QString &address)
{
    // Text without a scheme, such as a plain path, an option or Git's short host:path form, is
    // returned untouched.
    if (!address.contains(QLatin1String("://")))
        return address;
    QUrl url(address);
    // Only an address that holds a password is rebuilt from its parts; others keep their exact
    // spelling. With one, "user:pw@host" becomes "user@host".
    if (!url.isValid() || url.password().isEmpty())
        return address;
    url.setPassword(QString());
    return url.toString();
}

// The result is for reading, not for running: it quotes for clarity and drops passwords, while the
// client receives the unchanged argument list.
QString VcsCommand::displayText() const
{
    QStringList shown;
    shown << QFileInfo(program).fileName();
    for (QString a : arguments) {
        a = withoutPassword(a);
        // The empty check is needed because all_of is true for an empty range; an empty argument
        // is thus shown as "" instead of vanishing. A Git path such as :(literal)a.sql is quoted
        // for its parentheses, whereas a.sql@ stays bare.
        const bool plain = !a.isEmpty() && std::all_of(a.begin(), a.end(), [](QChar c) {
            return c.isLetterOrNumber() || QStringLiteral("-_./:=@+,%~").contains(c);
        });
        shown << (plain ? a : '"' + QString(a).replace('"', QStringLiteral("\\\"")) + '"');
    }
    return shown.join(' ');
}

// A relative name is first made absolute from the current directory. "/a/b.sql" gives "/a/", and
// "/b.sql" gives "/" because the separator is added only when it is not there yet.
QString vcsFolderOf(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    QString folder = QFileInfo(fileName).absolutePath();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

// A missing client is no error at this point: m_program just stays empty and the first run()
// throws. Operations that only open a file therefore still work. The trimmed name is kept for the
// error text, since the resolved path is empty in that case.
BasicVersionControl::BasicVersionControl(const QString &path, const QString &program)
    : ProjectPath(path)
    , m_program(resolveProgram(program))
    , m_programName(program.trimmed())
{}

void BasicVersionControl::Error() const
{
    QString text = QStringLiteral("Program can't execute command.\n") + installationText();
    if (m_programName.isEmpty())
        text += QStringLiteral("\nNo client program is set.");
    else
        text += QStringLiteral("\nThe client \"%1\" was not found.").arg(m_programName);
    throw VcsError(text);
}

QString BasicVersionControl::workFolder() const
{
    if (ProjectPath.isEmpty())
        return QDir::homePath();
    return withoutTrailingSeparator(ProjectPath);
}

// Subversion overrides this to add its failure texts, so shared helpers must call run() and not
// fill in a VcsCommand for the client themselves.
VcsCommand BasicVersionControl::run(const QStringList &arguments, bool changesFiles) const
{
    if (m_program.isEmpty())
        Error();
    VcsCommand c;
    c.program = m_program;
    c.arguments = arguments;
    c.workingDir = workFolder();
    c.changesFiles = changesFiles;
    return c;
}

// With the working folder "/w", "new/" becomes "/w/new" and "/x/y/" becomes "/x/y". The absolute
// form matters because checkoutRun() may start the client in another folder. An empty path stays
// empty.
QString BasicVersionControl::checkoutTarget(const QString &path) const
{
    if (path.trimmed().isEmpty())
        return path;
    return withoutTrailingSeparator(
        QDir(workFolder()).absoluteFilePath(QDir::fromNativeSeparators(path)));
}

// The target folder must be the last argument, and the list must not be empty. An empty target
// means the search starts at the working folder.
VcsCommand BasicVersionControl::checkoutRun(const QStringList &arguments) const
{
    VcsCommand c = run(arguments, true);
    // The client makes the target folder: it runs in the nearest folder that exists.
    QString folder = arguments.last().isEmpty() ? c.workingDir : arguments.last();
    // A process cannot start in a folder that does not exist, so this climbs to one that does: for
    // "/w/a/b" with only "/w" present it goes to "/w/a", then "/w". The second condition ends the
    // loop at the top, where a folder is its own parent.
    while (!QFileInfo(folder).isDir() && folder != QFileInfo(folder).path())
        folder = QFileInfo(folder).path();
    c.workingDir = folder;
    return c;
}

// Does not go through run(), so it needs no installed client.
VcsCommand BasicVersionControl::openFile(const QString &file) const
{
    VcsCommand c;
    c.kind = VcsCommand::Kind::OpenFile;
    c.file = file;
    c.workingDir = workFolder();
    return c;
}

// The text holds the client's arguments without the program name: commit -m "a b" gives the three
// arguments commit, -m and a b. Blank text gives an empty list and throws.
QStringList BasicVersionControl::splitCustom(const QString &cmd)
{
    const QStringList arguments = QProcess::splitCommand(cmd);
    if (arguments.isEmpty())
        throw VcsError(QStringLiteral("The command is empty."));
    return arguments;
}

// Subversion: the command-line client, never asking (no terminal to answer on).

Subversion::Subversion(const QString &path, const QString &program)
    : BasicVersionControl(path, program)
{}

// The markers are set on each client run of this adapter, including checkouts and custom commands,
// because the base class reaches this override through the virtual call.
VcsCommand Subversion::run(const QStringList &arguments, bool changesFiles) const
{
    VcsCommand c = BasicVersionControl::run(arguments, changesFiles);
    c.failureMarkers = {QStringLiteral("svn: warning: "), QStringLiteral("Summary of conflicts:")};
    return c;
}

QString Subversion::installationText() const
{
    return QStringLiteral("Please check your SVN installation.");
}

QString Subversion::pathArgument(const QString &path)
{
    return withoutTrailingSeparator(path) + '@';
}

namespace {
// Suppresses prompts, not output.
const QString kSvnQuiet = QStringLiteral("--non-interactive");
}

// A file is passed by its bare name, so the working folder must be the folder that holds it; the
// same goes for Commit, Diff and Revert here. For the whole folder, --force makes the client
// descend into a folder already under version control and pick up the new files in it.
VcsCommand Subversion::Add(const QString &projectFile)
{
    if (!projectFile.isEmpty())
        return run({"add", kSvnQuiet, "--", pathArgument(QFileInfo(projectFile).fileName())});
    return run({"add", "--force", kSvnQuiet, "--", pathArgument(workFolder())});
}

VcsCommand Subversion::Commit(const QString &comment, const QString &projectFile)
{
    // --force-log: a comment that happens to name a file is still a comment.
    const QString target = projectFile.isEmpty() ? workFolder() : QFileInfo(projectFile).fileName();
    return run({"commit", kSvnQuiet, "--force-log", "-m", comment, "--", pathArgument(target)});
}

VcsCommand Subversion::Log()
{
    // To the newest revision, also when the folder itself was not updated since a commit.
    return run({"log", "-r", "HEAD:0", kSvnQuiet, "--", pathArgument(workFolder())});
}

// --show-updates asks the repository which items are out of date, so this needs the repository to
// be reachable, unlike a purely local status.
VcsCommand Subversion::Status()
{
    return run({"status", "--show-updates", kSvnQuiet, "--", pathArgument(workFolder())});
}

VcsCommand Subversion::Update()
{
    return run({"update", kSvnQuiet, "--", pathArgument(workFolder())}, true);
}

VcsCommand Subversion::Diff(const QString &projectFile)
{
    // The client reads no revision from a working-copy target of diff: the name goes as it is.
    return run({"diff", kSvnQuiet, "--", QFileInfo(projectFile).fileName()});
}

VcsCommand Subversion::Revert(const QString &projectFile)
{
    return run({"revert", kSvnQuiet, "--", pathArgument(QFileInfo(projectFile).fileName())}, true);
}

// "^/" is resolved through the working copy in the working folder, so the listing fails outside
// one. Without a recursive option only the top level is listed.
VcsCommand Subversion::RepoBrowser()
{
    // The repository's root, from the working copy.
    return run({"list", "--verbose", kSvnQuiet, "--", "^/"});
}

VcsCommand Subversion::Setting()
{
    return openFile(QDir::homePath() + QStringLiteral("/.subversion/config"));
}

VcsCommand Subversion::About()
{
    return run({"--version"});
}

// Throws before looking at the client, so the message is the same whether or not one is installed.
VcsCommand Subversion::Init()
{
    throw VcsError(QStringLiteral("Method \"Init\" not exist in Subversion."));
}

// This does not pass through run(), so it checks for the client itself; the installation error
// then comes before the user is asked for anything. The overload with a repository and a path
// builds the actual client run.
VcsCommand Subversion::Checkout()
{
    // The client needs a repository address and a folder, which the open-from-version-control
    // window asks for.
    if (programPath().isEmpty())
        Error();
    VcsCommand c;
    c.kind = VcsCommand::Kind::AskRepository;
    c.workingDir = workFolder();
    return c;
}

VcsCommand Subversion::Checkout(const QString &repository, const QString &path)
{
    return checkoutRun({"checkout", kSvnQuiet, "--", repository, checkoutTarget(path)});
}

// What the text will do is unknown, so the command is marked as changing files and open editors
// reload.
VcsCommand Subversion::CustomCommand(const QString &cmd)
{
    return run(splitCustom(cmd), true);
}

// Mercurial.

Mercurial::Mercurial(const QString &path, const QString &program)
    : BasicVersionControl(path, program)
{}

QString Mercurial::installationText() const
{
    return QStringLiteral("Please check your Mercurial installation.");
}

namespace {
const QString kHgQuiet = QStringLiteral("--noninteractive");
}

// A relative name is completed from this program's current directory, not from ProjectPath, so
// callers should hand over full paths. "/w/a.sql" becomes "relpath:/w/a.sql".
QString Mercurial::pathArgument(const QString &path)
{
    // "relpath:" is the literal path form that takes a path from the working folder (or an
    // absolute one); "path:" would need the path from the repository's root, and takes none
    // for the root itself.
    return QStringLiteral("relpath:")
           + withoutTrailingSeparator(QFileInfo(path).absoluteFilePath());
}

VcsCommand Mercurial::Add(const QString &projectFile)
{
    return run({"add",
                kHgQuiet,
                "--",
                pathArgument(projectFile.isEmpty() ? workFolder()
                                                   : QFileInfo(projectFile).absoluteFilePath())});
}

VcsCommand Mercurial::Commit(const QString &comment, const QString &projectFile)
{
    return run({"commit",
                kHgQuiet,
                "-m",
                comment,
                "--",
                pathArgument(projectFile.isEmpty() ? workFolder()
                                                   : QFileInfo(projectFile).absoluteFilePath())});
}

// Without a path the client reports on the whole repository around the working folder, not on that
// folder alone; Status() does the same.
VcsCommand Mercurial::Log()
{
    return run({"log", kHgQuiet});
}

VcsCommand Mercurial::Status()
{
    return run({"status", kHgQuiet});
}

// Moves the working copy to the newest changeset of its branch already in the local repository;
// nothing is fetched from a remote one.
VcsCommand Mercurial::Update()
{
    return run({"update", kHgQuiet}, true);
}

VcsCommand Mercurial::Diff(const QString &projectFile)
{
    return run({"diff", kHgQuiet, "--", pathArgument(projectFile)});
}

// Without --no-backup the client would leave the edited version beside the file with the ending
// ".orig". With it, the discarded edits are gone.
VcsCommand Mercurial::Revert(const QString &projectFile)
{
    return run({"revert", kHgQuiet, "--no-backup", "--", pathArgument(projectFile)}, true);
}

VcsCommand Mercurial::RepoBrowser()
{
    // Served on the loopback address only: the repository is not offered to the network.
    VcsCommand c = run({"serve",
                        kHgQuiet,
                        "--verbose", // says where it listens
                        "--address",
                        "127.0.0.1",
                        "--port",
                        QString::number(kServePort)});
    // The server does not end by itself, so it must not be waited for like other commands; it runs
    // until stopped. The page to open is built from the same kServePort as the --port argument,
    // and the two must stay equal.
    c.keepsRunning = true;
    c.browseWhenStarted = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(kServePort));
    return c;
}

VcsCommand Mercurial::Setting()
{
    return openFile(QDir::homePath() + QStringLiteral("/.hgrc"));
}

VcsCommand Mercurial::About()
{
    return run({"version"});
}

VcsCommand Mercurial::Init()
{
    return run({"init", kHgQuiet});
}

// In Mercurial "checkout" is another name for "update", so this does the same as Update().
// Fetching a repository is the overload below, which uses "clone".
VcsCommand Mercurial::Checkout()
{
    return run({"checkout", kHgQuiet}, true);
}

VcsCommand Mercurial::Checkout(const QString &repository, const QString &path)
{
    return checkoutRun({"clone", kHgQuiet, "--", repository, checkoutTarget(path)});
}

VcsCommand Mercurial::CustomCommand(const QString &cmd)
{
    return run(splitCustom(cmd), true);
}

// Git.

namespace {
// A free function because its result is needed for the base class constructor, before any member
// of Git exists. For "/opt/git" it tries "/opt/git/git", then "/opt/git/bin/git"; the isFile()
// test keeps a folder named "git" from being taken. If neither fits, `program` is returned and
// resolved like any other client.
QString gitProgram(const QString &installDir, const QString &program)
{
    if (!installDir.trimmed().isEmpty()) {
        const QString dir = withoutTrailingSeparator(installDir.trimmed());
        for (const QString &candidate : QStringList{dir + "/git", dir + "/bin/git"}) {
            const QFileInfo info(candidate);
            if (info.isFile() && info.isExecutable())
                return candidate;
        }
    }
    return program;
}
} // namespace

// An empty folder stays empty in GitPath; adding the separator to it would turn "not set" into the
// root folder.
Git::Git(const QString &path, const QString &gitInstallDir, const QString &program)
    : BasicVersionControl(path, gitProgram(gitInstallDir, program))
    , GitPath(gitInstallDir.isEmpty() || gitInstallDir.endsWith('/') ? gitInstallDir
                                                                     : gitInstallDir + '/')
{}

QString Git::installationText() const
{
    return QStringLiteral("Please check your GIT installation.");
}

// A variable that is set but empty counts as not set.
QString Git::systemConfigFile()
{
    const QString configured = qEnvironmentVariable("GIT_CONFIG_SYSTEM");
    return configured.isEmpty() ? QStringLiteral("/etc/gitconfig") : configured;
}

QString Git::pathArgument(const QString &path)
{
    return QStringLiteral(":(literal)") + path;
}

// The bare file name and "." are both read from the working folder, so a file must lie directly in
// it. "." also covers the folders below.
VcsCommand Git::Add(const QString &projectFile)
{
    return run({"add",
                "--",
                pathArgument(projectFile.isEmpty() ? QStringLiteral(".")
                                                   : QFileInfo(projectFile).fileName())});
}

// A file that Git does not track yet must go through Add() first, since a commit by path accepts
// only known files.
VcsCommand Git::Commit(const QString &comment, const QString &projectFile)
{
    // The changes of the file, or of the folder's tracked files, as they are on disk, as
    // Subversion and Mercurial commit them.
    return run({"commit",
                "-m",
                comment,
                "--",
                pathArgument(projectFile.isEmpty() ? QStringLiteral(".")
                                                   : QFileInfo(projectFile).fileName())});
}

VcsCommand Git::Log()
{
    return run({"log"});
}

VcsCommand Git::Status()
{
    return run({"status"});
}

// "pull" fetches from the remote and integrates the result into the current branch, so it needs
// the network where Mercurial's Update() does not.
VcsCommand Git::Update()
{
    return run({"pull"}, true);
}

// Compares the file on disk with the index, so changes already staged by Add() do not appear.
VcsCommand Git::Diff(const QString &projectFile)
{
    return run({"diff", "--", pathArgument(QFileInfo(projectFile).fileName())});
}

// Naming HEAD restores the file from the last commit in both the index and the folder. Without it
// the file would come from the index, and staged changes would survive.
VcsCommand Git::Revert(const QString &projectFile)
{
    return run({"checkout", "HEAD", "--", pathArgument(QFileInfo(projectFile).fileName())}, true);
}

// Shows the latest commit with its changes.
VcsCommand Git::RepoBrowser()
{
    return run({"show"});
}

// Opens the system-wide file, whereas the other two adapters open one in the user's home folder.
VcsCommand Git::Setting()
{
    return openFile(systemConfigFile());
}

VcsCommand Git::About()
{
    return run({"version"});
}

VcsCommand Git::Init()
{
    return run({"init"});
}

VcsCommand Git::Checkout()
{
    return run({"checkout"}, true);
}

// The target comes last because checkoutRun() reads it from there.
VcsCommand Git::Checkout(const QString &repository, const QString &path)
{
    return checkoutRun({"clone", "--", repository, checkoutTarget(path)});
}

VcsCommand Git::CustomCommand(const QString &cmd)
{
    return run(splitCustom(cmd), true);
}

// The settings are read once, here: an adapter already made keeps its client, and a changed
// program setting needs a new adapter. A missing client is not reported until an operation needs
// it.
std::unique_ptr<IVersionControl> makeVersionControl(int system, const QString &folder, Cfg &cfg)
{
    using namespace VcsSettings;
    switch (system) {
    case 0:
        return std::make_unique<Subversion>(folder, cfg.GetString(kSvnProgram, "svn"));
    case 1:
        return std::make_unique<Mercurial>(folder, cfg.GetString(kHgProgram, "hg"));
    default:
        return std::make_unique<Git>(
            folder, cfg.GetString(kGitFolder, QString()), cfg.GetString(kGitProgram, "git"));
    }
}

QStringList vcsFolderFiles(const QString &folder)
{
    // An empty name would make QDir stand for the current directory and list files nobody asked
    // for.
    if (folder.trimmed().isEmpty())
        return {};
    const QDir dir(QDir::fromNativeSeparators(folder));
    QStringList files;
    const QStringList names
        = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // Hidden files are included. The paths are as absolute or relative as `folder` itself: "sub"
    // gives "sub/a.sql".
    for (const QString &name : names)
        files << dir.filePath(name);
    return files;
}
