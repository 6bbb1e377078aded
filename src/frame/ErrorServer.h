#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class UserStore;
class Interaction;

// The one place where the program reports errors, information and warnings to the user.
//
// Every report is traced (logging category "dbeditor.trace", debug level, off unless enabled),
// appended to the log file while VirtualLog is false, and shown either through the optional
// dialog library "EServer" (a shared library with the platform's file name in the library
// folder, by default the current folder) or through a plain error box of the Interaction.
// Errors can be silenced for good through the ignore list, the string value "IgnoreList" under
// VavoKey(): lines joined by CR LF, each either "message (class)" or a class name alone.
//
// The store, the interaction and every handler set here must outlive the reporter. Reports
// come from the user-interface thread only.
class ErrorServer
{
public:
    enum Kind { KindError = 0, KindInformation = 1, KindWarning = 2 };

    // The action codes the optional library's EShow answers.
    enum Action {
        ActionQuit = 2,
        ActionConnect = 3,
        ActionOptions = 4,
        ActionIgnoreLast = 5,
        ActionIgnoreClass = 6,
        ActionSupport = 7,
        ActionHelp = 8
    };

    // Create: no log file, VirtualLog true, no events.
    ErrorServer(UserStore &store, Interaction &interaction);
    // Create(logfilename): the same with LogFile set.
    ErrorServer(UserStore &store, Interaction &interaction, const QString &logfilename);
    ErrorServer(const ErrorServer &) = delete;
    ErrorServer &operator=(const ErrorServer &) = delete;

    void SetLogName(const QString &logfilename) { LogFile = logfilename; }
    // While onlytolog is true, new reports leave the kind of the message unchanged.
    void SetSaveMode(bool onlytolog) { SavetoLogOnly = onlytolog; }

    // Traces, logs and remembers the error, then shows it unless the ignore list silences it.
    // A failing log append throws a FileError before anything is shown.
    void ShowError(const QString &err, const QString &className);
    // Information and warnings are always shown; they leave LastError alone.
    void ShowInfo(const QString &info);
    void ShowWarning(const QString &warning);

    // Appends "<short date> <long time> <info> <errclass>" to LogFile while VirtualLog is
    // false; the file is created when missing. Throws FileError when the append fails. With no
    // log file name nothing is written.
    void Log(const QString &info, const QString &errclass);
    // "!!! TRACE : <date> <time> <str>" to the trace category.
    void Trace(const QString &str);
    // Shows a message through the optional library when it exists, otherwise (when syserror
    // is empty) through the plain error box "Error : <error> (<eclass>)".
    void ShowDialog(const QString &error, const QString &eclass, const QString &syserror);

    void IgnoreLastError();
    void IgnoreAll(const QString &eclass);
    QString GetIgnoreList() const;
    QString GetLastError() const { return LastError; }

    // Read access to the reporter's state.
    int etype() const { return Etype; }
    bool savetoLogOnly() const { return SavetoLogOnly; }
    QString logFile() const { return LogFile; }
    bool showed() const { return Showed; }

    // The folder searched for the optional library; empty means the program's own folder.
    // A library that other users could have changed is never loaded (isTrustedFile).
    void setLibraryFolder(const QString &folder) { m_libraryFolder = folder; }
    QString libraryFolder() const { return m_libraryFolder; }
    // The library file that would be used now, or an empty string when there is none.
    QString libraryPath() const;
    // The library's file names on this platform, most usual first.
    static QStringList libraryFileNames();

    // What action code 2 does; by default it ends the application's event loop.
    void setQuitHandler(std::function<void()> handler) { m_quit = std::move(handler); }
    // The time stamped on log and trace lines; by default the current time.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    bool VirtualLog = true;
    std::function<void()> OnConnect;
    std::function<void()> OnOptions;
    std::function<void()> OnSupport;
    std::function<void()> OnHelp;

private:
    void addIgnoreLine(const QString &line);
    void showThroughLibrary(const QString &path, const QString &error, const QString &eclass);
    void carryOut(int action, const QString &eclass);
    QString stamp() const;

    int Etype = KindError;
    bool SavetoLogOnly = false;
    QString LogFile;
    bool Showed = false;
    QString LastError;

    UserStore &m_store;
    Interaction &m_interaction;
    QString m_libraryFolder;
    std::function<void()> m_quit;
    std::function<QDateTime()> m_clock;
};
