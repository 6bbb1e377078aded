#pragma once
#include "support/Errors.h"
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class Cfg;

// A failure of a version-control command: the client is missing, could not start, or the
// operation does not exist for the chosen system.
class VcsError : public AppError
{
public:
    explicit VcsError(const QString &message)
        : AppError(message, QStringLiteral("EVersionControlError"))
    {}
};

// What one version-control operation does: start the client with an argument list in a
// working folder (never through a shell), open a file for editing, or ask the user for a
// repository to check out.
struct VcsCommand
{
    enum class Kind {
        Run,           // start `program` with `arguments` in `workingDir`
        OpenFile,      // open `file` in the desktop's text editor
        AskRepository, // the client needs a repository and a folder: ask for them
    };
    Kind kind = Kind::Run;
    QString program;
    QStringList arguments;
    QString workingDir;
    QString file;
    // Opened in the browser once the client has started (a repository server).
    QUrl browseWhenStarted;
    // The command may rewrite files below the working folder (update, revert, checkout, a
    // custom command): editors of those files reload them afterwards.
    bool changesFiles = false;
    // The client serves until it is stopped.
    bool keepsRunning = false;
    // Texts by which the client reports a failure while it ends with exit status 0 (a target
    // that is not a working copy, a conflict left by an update).
    QStringList failureMarkers;

    // "git commit -m ..." for the output panel: the program's name and the arguments.
    QString displayText() const;
};

// One interface over the Subversion, Mercurial and Git command-line clients. Each operation
// answers the command that carries it out for the working folder ProjectPath; it throws
// VcsError when the client is not installed or the operation does not exist for the system.
// File arguments always follow "--", so a name starting with "-" is never read as an option,
// and a comment is always one argument.
class IVersionControl
{
public:
    virtual ~IVersionControl() = default;
    // Add and Commit act on `projectFile` alone, or on the whole working folder when it is
    // empty.
    virtual VcsCommand Add(const QString &projectFile = QString()) = 0;
    virtual VcsCommand Commit(const QString &comment, const QString &projectFile = QString()) = 0;
    virtual VcsCommand Log() = 0;
    virtual VcsCommand Status() = 0;
    virtual VcsCommand Update() = 0;
    virtual VcsCommand Diff(const QString &projectFile) = 0;
    // Gives up the working-copy changes of `projectFile` since its last commit.
    virtual VcsCommand Revert(const QString &projectFile) = 0;
    virtual VcsCommand RepoBrowser() = 0;
    virtual VcsCommand Setting() = 0;
    virtual VcsCommand About() = 0;
    virtual VcsCommand Init() = 0;
    virtual VcsCommand Checkout() = 0;
    virtual VcsCommand Checkout(const QString &repository, const QString &path) = 0;
    // `cmd` is split into arguments as a command line is (quotes group, nothing is expanded)
    // and handed to the client.
    virtual VcsCommand CustomCommand(const QString &cmd) = 0;
    virtual QString Description() const = 0;
};

// The part every adapter shares: the working folder, the client program and its installation
// error.
class BasicVersionControl : public IVersionControl
{
public:
    // `path` is the working folder (with or without a trailing separator; empty for none);
    // `program` the client, a name looked up on PATH or a full path.
    BasicVersionControl(const QString &path, const QString &program);

    QString ProjectPath;
    // The client's full path; empty when it was not found.
    QString programPath() const { return m_program; }
    QString programName() const { return m_programName; }

protected:
    // Throws the system's installation error.
    [[noreturn]] void Error() const;
    virtual QString installationText() const = 0;
    // The working folder without its trailing separator; the home folder when there is none.
    QString workFolder() const;
    virtual VcsCommand run(const QStringList &arguments, bool changesFiles = false) const;
    VcsCommand openFile(const QString &file) const;
    // A checkout's target folder, absolute (a relative one lies in the working folder).
    QString checkoutTarget(const QString &path) const;
    // Checkout or clone into the folder that is the last argument.
    VcsCommand checkoutRun(const QStringList &arguments) const;
    static QStringList splitCustom(const QString &cmd);

private:
    QString m_program;
    QString m_programName;
};

class Subversion : public BasicVersionControl
{
public:
    explicit Subversion(const QString &path, const QString &program = QStringLiteral("svn"));
    VcsCommand Add(const QString &projectFile = QString()) override;
    VcsCommand Commit(const QString &comment, const QString &projectFile = QString()) override;
    VcsCommand Log() override;
    VcsCommand Status() override;
    VcsCommand Update() override;
    VcsCommand Diff(const QString &projectFile) override;
    VcsCommand Revert(const QString &projectFile) override;
    VcsCommand RepoBrowser() override;
    VcsCommand Setting() override;
    VcsCommand About() override;
    VcsCommand Init() override;
    VcsCommand Checkout() override;
    VcsCommand Checkout(const QString &repository, const QString &path) override;
    VcsCommand CustomCommand(const QString &cmd) override;
    QString Description() const override { return QStringLiteral("SVN"); }
    // A local path as the client reads it: a trailing "@" keeps an "@" in the name from being
    // taken for a revision.
    static QString pathArgument(const QString &path);

protected:
    QString installationText() const override;
    VcsCommand run(const QStringList &arguments, bool changesFiles = false) const override;
};

class Mercurial : public BasicVersionControl
{
public:
    explicit Mercurial(const QString &path, const QString &program = QStringLiteral("hg"));
    VcsCommand Add(const QString &projectFile = QString()) override;
    VcsCommand Commit(const QString &comment, const QString &projectFile = QString()) override;
    VcsCommand Log() override;
    VcsCommand Status() override;
    VcsCommand Update() override;
    VcsCommand Diff(const QString &projectFile) override;
    VcsCommand Revert(const QString &projectFile) override;
    VcsCommand RepoBrowser() override;
    VcsCommand Setting() override;
    VcsCommand About() override;
    VcsCommand Init() override;
    VcsCommand Checkout() override;
    VcsCommand Checkout(const QString &repository, const QString &path) override;
    VcsCommand CustomCommand(const QString &cmd) override;
    QString Description() const override { return QStringLiteral("Mercurial"); }
    static constexpr int kServePort = 8000;
    // A local path as the client reads it, never as a pattern: the absolute path in the
    // literal "relpath:" form.
    static QString pathArgument(const QString &path);

protected:
    QString installationText() const override;
};

class Git : public BasicVersionControl
{
public:
    // `gitInstallDir` is the Git folder of the options; when it holds the client ("git" or
    // "bin/git") that one runs, otherwise `program`.
    Git(const QString &path,
        const QString &gitInstallDir,
        const QString &program = QStringLiteral("git"));
    VcsCommand Add(const QString &projectFile = QString()) override;
    VcsCommand Commit(const QString &comment, const QString &projectFile = QString()) override;
    VcsCommand Log() override;
    VcsCommand Status() override;
    VcsCommand Update() override;
    VcsCommand Diff(const QString &projectFile) override;
    VcsCommand Revert(const QString &projectFile) override;
    VcsCommand RepoBrowser() override;
    VcsCommand Setting() override;
    VcsCommand About() override;
    VcsCommand Init() override;
    VcsCommand Checkout() override;
    VcsCommand Checkout(const QString &repository, const QString &path) override;
    VcsCommand CustomCommand(const QString &cmd) override;
    QString Description() const override { return QStringLiteral("GIT"); }
    QString GitPath;
    // Git's system configuration file: $GIT_CONFIG_SYSTEM, else /etc/gitconfig.
    static QString systemConfigFile();
    // A path as the client reads it: literally, not as a pattern ("report[1].sql" is that file
    // alone).
    static QString pathArgument(const QString &path);

protected:
    QString installationText() const override;
};

// The settings of version control: the chosen system "vcversion" (0 Subversion, 1 Mercurial,
// anything else Git), the client programs "SVNProgram", "HgProgram", "GitProgram" (names on
// PATH by default) and the Git folder "InitDirectory" (empty by default).
namespace VcsSettings {
inline const QString kSystem = QStringLiteral("vcversion");
inline const QString kSvnProgram = QStringLiteral("SVNProgram");
inline const QString kHgProgram = QStringLiteral("HgProgram");
inline const QString kGitProgram = QStringLiteral("GitProgram");
inline const QString kGitFolder = QStringLiteral("InitDirectory");
} // namespace VcsSettings

// The adapter of `system` for the working folder `folder` (empty for none), with the client
// programs of the settings.
std::unique_ptr<IVersionControl> makeVersionControl(int system, const QString &folder, Cfg &cfg);
// The folder part of `fileName` with its trailing separator; empty when `fileName` is.
QString vcsFolderOf(const QString &fileName);
// `address` without the password a repository URL may carry, for showing and keeping.
QString withoutPassword(const QString &address);
// The files (not folders) directly in `folder`, each as `folder` joined with its name, sorted;
// empty when the folder cannot be read.
QStringList vcsFolderFiles(const QString &folder);
