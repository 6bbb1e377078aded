/*
 * Turns each report into a trace line, an optional log line and a dialog. The Show methods record
 * the kind of message in Etype, and ShowDialog() then uses the dialog library if one is found, or
 * the plain message box. The library answers with an action code, which carryOut() turns into a
 * call of a handler or a new line in the ignore list. ShowError() reads that list afresh for each
 * error, so a new entry counts from the next error on.
 */
#include "frame/ErrorServer.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/TrustedFiles.h"
#include "support/UserStore.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>

// Debug messages of this category are off unless the logging rules enable them
// ("dbeditor.trace.debug=true").
Q_LOGGING_CATEGORY(lcTrace, "dbeditor.trace", QtWarningMsg)

namespace {

const QString kIgnoreValue = QStringLiteral("IgnoreList");
const QString kLineBreak = QStringLiteral("\r\n");

// Lines as a string list reads them: CR LF, LF or CR end a line; a final break adds no line.
QStringList splitLines(const QString &text)
{
    // Splitting empty text would give one empty line, and ShowError() would match that against an
    // error without a class name and silence it.
    if (text.isEmpty())
        return {};
    // CR LF stands first in the pattern so that the pair counts as one break, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

using EShowFunction = int (*)(const char16_t *message, const char16_t *className, int kind);

} // namespace

ErrorServer::ErrorServer(UserStore &store, Interaction &interaction)
    : m_store(store)
    , m_interaction(interaction)
    , m_quit([] { QCoreApplication::exit(0); })
    , m_clock([] { return QDateTime::currentDateTime(); })
{}

ErrorServer::ErrorServer(UserStore &store, Interaction &interaction, const QString &logfilename)
    : ErrorServer(store, interaction)
{
    LogFile = logfilename;
}

void ErrorServer::ShowError(const QString &err, const QString &className)
{
    Trace(err + QLatin1Char(' ') + className);
    // When this throws, LastError keeps its former value and no dialog appears.
    Log(err, className);
    // "Disk full" of class "FileError" becomes "Disk full (FileError)". An ignore line with that
    // text silences this message alone, while the line "FileError" silences the whole class. Both
    // comparisons are exact, including case.
    LastError = err + QStringLiteral(" (") + className + QLatin1Char(')');
    const QStringList ignored = splitLines(GetIgnoreList());
    const bool silenced = std::ranges::any_of(
        ignored, [&](const QString &line) { return line == LastError || line == className; });
    if (silenced)
        return;
    // A report raised while a library dialog is up, or while its answer is carried out, finds
    // Showed set and keeps the kind of the outer report.
    if (!Showed && !SavetoLogOnly)
        Etype = KindError;
    ShowDialog(err, className, QString());
}

void ErrorServer::ShowInfo(const QString &info)
{
    Trace(QStringLiteral("INFO : ") + info);
    Log(info, QString());
    if (!Showed && !SavetoLogOnly)
        Etype = KindInformation;
    ShowDialog(info, QString(), QString());
}

void ErrorServer::ShowWarning(const QString &warning)
{
    Trace(QStringLiteral("WARNING : ") + warning);
    Log(warning, QString());
    if (!Showed && !SavetoLogOnly)
        Etype = KindWarning;
    ShowDialog(warning, QString(), QString());
}

QString ErrorServer::stamp() const
{
    // The clock is called without a test, so setClock() must be given a callable function.
    const QDateTime now = m_clock();
    const QLocale locale = QLocale::system();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(now.time(), QLocale::LongFormat);
}

void ErrorServer::Log(const QString &info, const QString &errclass)
{
    // VirtualLog suppresses the file while true, so logging needs both VirtualLog cleared and a
    // file name.
    if (VirtualLog || LogFile.isEmpty())
        return;
    const QString line
        = stamp() + QLatin1Char(' ') + info + QLatin1Char(' ') + errclass + QLatin1Char('\n');
    QFile file(LogFile);
    // The file is opened and closed for each line, so a changed LogFile takes effect with the next
    // report. Text mode writes the line end in the platform's form.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw FileError::openFailed(LogFile, file.errorString());
    const QByteArray bytes = line.toUtf8();
    // write() may only fill a buffer, so a full disk can show up as late as flush(); both are
    // checked.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw FileError(
            QStringLiteral("Cannot write to file \"%1\". %2").arg(LogFile, file.errorString()));
}

void ErrorServer::Trace(const QString &str)
{
    qCDebug(lcTrace).noquote() << QStringLiteral("!!! TRACE : ") + stamp() + QLatin1Char(' ') + str;
}

QStringList ErrorServer::libraryFileNames()
{
#if defined(Q_OS_WIN)
    return {QStringLiteral("EServer.dll")};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("libEServer.dylib"), QStringLiteral("EServer.dylib")};
#else
    return {QStringLiteral("libEServer.so"), QStringLiteral("EServer.so")};
#endif
}

QString ErrorServer::libraryPath() const
{
    // Never the working folder: a library planted there would run with the user's rights.
    const QString folder = m_libraryFolder.isEmpty() && QCoreApplication::instance()
                               ? QCoreApplication::applicationDirPath()
                               : m_libraryFolder;
    return trustedLibrary(folder, libraryFileNames());
}

// The library takes precedence over the message box and is not given `syserror`. A text in
// `syserror` only keeps the plain box from appearing.
void ErrorServer::ShowDialog(const QString &error, const QString &eclass, const QString &syserror)
{
    const QString path = libraryPath();
    if (!path.isEmpty()) {
        showThroughLibrary(path, error, eclass);
        return;
    }
    if (syserror.isEmpty())
        m_interaction.message(QStringLiteral("Error"),
                              QStringLiteral("Error : ") + error + QStringLiteral(" (") + eclass
                                  + QLatin1Char(')'),
                              Interaction::Icon::Error);
}

void ErrorServer::showThroughLibrary(const QString &path,
                                     const QString &error,
                                     const QString &eclass)
{
    // Showed stays set while the library's dialog is up and while its answer is carried out;
    // it is restored however the call ends.
    struct ShowedGuard
    {
        bool &flag;
        bool before;
        QLibrary &library;
        ~ShowedGuard()
        {
            // The guard is declared after the library object and so is destroyed first, while its
            // references are still valid.
            if (library.isLoaded())
                library.unload();
            // In a nested call the saved value is already true, so Showed is cleared only when the
            // outermost call ends.
            flag = before;
        }
    };
    QLibrary library(path);
    ShowedGuard guard{Showed, Showed, library};
    Showed = true;
    if (!library.load())
        return;
    const auto eshow = reinterpret_cast<EShowFunction>(library.resolve("EShow"));
    if (!eshow)
        return;
    // utf16() points into the two strings, which outlive the call; the library must copy any text
    // it wants to keep afterwards.
    const int action = eshow(reinterpret_cast<const char16_t *>(error.utf16()),
                             reinterpret_cast<const char16_t *>(eclass.utf16()),
                             Etype);
    // Runs before the guard ends, so Showed is still set and the library still loaded during the
    // handlers.
    carryOut(action, eclass);
}

void ErrorServer::carryOut(int action, const QString &eclass)
{
    // The On... events may be unset; an action without a handler does nothing.
    auto raise = [](const std::function<void()> &event) {
        if (event)
            event();
    };
    switch (action) {
    case ActionQuit:
        if (m_quit)
            m_quit();
        break;
    case ActionConnect:
        raise(OnConnect);
        break;
    case ActionOptions:
        raise(OnOptions);
        break;
    case ActionIgnoreLast:
        IgnoreLastError();
        break;
    case ActionIgnoreClass:
        IgnoreAll(eclass);
        break;
    case ActionSupport:
        raise(OnSupport);
        break;
    case ActionHelp:
        raise(OnHelp);
        break;
    // Codes outside 2 to 8 just close the report without further action.
    default:
        break;
    }
}

QString ErrorServer::GetIgnoreList() const
{
    return RegReadString(m_store, kIgnoreValue, QString(), VavoKey());
}

void ErrorServer::addIgnoreLine(const QString &line)
{
    // The list is read, extended and stored as a whole: "AppError" plus "FileError" is written as
    // two lines joined by CR LF. A line that is already present is added again.
    QStringList lines = splitLines(GetIgnoreList());
    lines << line;
    RegWriteString(m_store, kIgnoreValue, lines.join(kLineBreak), VavoKey());
}

void ErrorServer::IgnoreLastError()
{
    // LastError already has the "message (class)" form that ShowError() compares with.
    addIgnoreLine(LastError);
}

void ErrorServer::IgnoreAll(const QString &eclass)
{
    addIgnoreLine(eclass);
}
