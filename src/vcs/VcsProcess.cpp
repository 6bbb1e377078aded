/*
 * Runs one version-control client at a time without blocking and gathers its result in m_outcome.
 * start() resets the state of the previous run and wires up a new QProcess; readOutput() and
 * readErrors() collect text and pass it on as it arrives. The end of the process or a failed start
 * leads to ended(), which emits finished. stop() asks the client to end and arms m_killTimer,
 * which kills it if it does not. On Unix the client leads its own session, so signals also reach
 * the helpers it started.
 */
#include "vcs/VcsProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace {
// The longest piece of the client's own text a failure message quotes.
constexpr qsizetype kQuotedText = 4000;
// How long a stopped client may take to end before it is killed.
constexpr int kStopGraceMs = 2000;
} // namespace

VcsProcess::VcsProcess(QObject *parent)
    : QObject(parent)
    , m_killTimer(new QTimer(this))
{
    m_killTimer->setSingleShot(true);
    m_killTimer->setInterval(kStopGraceMs);
    // Fires when a stopped client has outlived the grace period; ended() cancels it. The group is
    // killed first so that helper processes go too, and the client itself is then killed through
    // QProcess, which also covers the case where m_pid is not known.
    connect(m_killTimer, &QTimer::timeout, this, [this] {
#ifdef Q_OS_UNIX
        signalGroup(SIGKILL);
#endif
        if (m_process)
            m_process->kill();
    });
}

VcsProcess::~VcsProcess()
{
    if (running()) {
        // The signals are cut before the kill, otherwise the end of the process would call
        // handlers of an object that is being destroyed. The wait of at most 2000 ms gives the
        // killed client time to be collected.
        m_process->disconnect(this);
#ifdef Q_OS_UNIX
        signalGroup(SIGKILL);
#endif
        m_process->kill();
        m_process->waitForFinished(kStopGraceMs);
    }
}

// Nobody can answer a client here, so prompts and pagers that would wait for a key are turned off.
// "cat" passes text straight through, and "false" is a command that just exits with an error.
QProcessEnvironment VcsProcess::clientEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GIT_PAGER"), QStringLiteral("cat"));
    env.insert(QStringLiteral("PAGER"), QStringLiteral("cat"));
    // A client that wants an editor for a message fails and says so.
    env.insert(QStringLiteral("GIT_EDITOR"), QStringLiteral("false"));
    env.insert(QStringLiteral("HGEDITOR"), QStringLiteral("false"));
    env.insert(QStringLiteral("SVN_EDITOR"), QStringLiteral("false"));
    return env;
}

bool VcsProcess::start(const VcsCommand &command)
{
    if (running()) {
        // A separate Outcome is sent, because m_outcome belongs to the client that is still
        // running.
        Outcome busy;
        busy.startError = QStringLiteral("Another version-control command is still running.");
        emit finished(busy);
        return false;
    }
    if (m_process) {
        // Late signals of the old process must not touch the new outcome. It is deleted later and
        // not at once, since start() may be called from a handler of that process's own finished
        // signal.
        m_process->disconnect(this);
        m_process->deleteLater();
    }
    m_command = command;
    m_outcome = Outcome();
    // The decoders keep an incomplete character until the next piece arrives: in UTF-8, an "é"
    // split into C3 and A9 over two reads still comes out whole. Each stream needs its own, and a
    // new run must not inherit leftover bytes.
    m_outDecoder = QStringDecoder(QStringDecoder::System);
    m_errDecoder = QStringDecoder(QStringDecoder::System);
    m_pid = 0;

    m_process = new QProcess(this);
    m_process->setProgram(command.program);
    m_process->setArguments(command.arguments);
    m_process->setWorkingDirectory(command.workingDir);
    m_process->setProcessEnvironment(clientEnvironment());
    // A client that reads its input gets end of file at once and does not wait for an answer.
    m_process->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    // No controlling terminal: nothing can ask on it, and Stop reaches the whole session.
    m_process->setChildProcessModifier([] { ::setsid(); });
#endif
    connect(m_process, &QProcess::readyReadStandardOutput, this, &VcsProcess::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &VcsProcess::readErrors);
    connect(m_process, &QProcess::started, this, [this] {
        m_outcome.started = true;
        m_pid = m_process->processId();
        emit started();
    });
    connect(
        m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            m_outcome.exitCode = exitCode;
            // A client ended by a signal counts as crashed for QProcess, so a requested stop is
            // excluded here.
            m_outcome.crashed = status == QProcess::CrashExit && !m_outcome.stopped;
            ended();
        });
    // A failed start is not followed by QProcess::finished, so it has to call ended() itself.
    // Other errors are left out because a crash does send finished, and ended() would otherwise
    // run twice.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_outcome.startError = m_process->errorString();
        ended();
    });
    // Checked beforehand so that the message can name the folder. This path emits finished
    // directly and never reaches ended().
    if (!QFileInfo(command.workingDir).isDir()) {
        m_outcome.startError
            = QStringLiteral("The folder \"%1\" does not exist.").arg(command.workingDir);
        QProcess *p = m_process;
        m_process = nullptr;
        p->deleteLater();
        emit finished(m_outcome);
        return false;
    }
    m_process->start();
    // True means that no start failure is known so far. One that shows up later arrives through
    // finished().
    return m_outcome.startError.isEmpty() || m_outcome.started;
}

bool VcsProcess::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

// A negative process id addresses the whole group, which works because setsid() made the client's
// id the group id as well. The test for m_pid above 0 is essential: kill() with 0 would signal
// this program's own group.
void VcsProcess::signalGroup(int signal)
{
#ifdef Q_OS_UNIX
    if (m_pid > 0)
        ::kill(-pid_t(m_pid), signal);
#else
    Q_UNUSED(signal);
#endif
}

// The stopped flag is set before the signal so that the end is not taken for a crash. While m_pid
// is still 0, the signal goes nowhere and the timer does the work. Another call starts the grace
// period anew.
void VcsProcess::stop()
{
    if (!running())
        return;
    m_outcome.stopped = true;
#ifdef Q_OS_UNIX
    signalGroup(SIGTERM);
#else
    m_process->terminate();
#endif
    m_killTimer->start();
}

// Events are handled while waiting, so other slots, including those of user clicks, can run before
// this returns. After a timeout it answers false and the client keeps running. A timeout of -1
// never expires.
bool VcsProcess::waitForEnd(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    return !running();
}

void VcsProcess::readOutput()
{
    const QString text = m_outDecoder.decode(m_process->readAllStandardOutput());
    // Nothing is reported when the bytes so far hold no complete character.
    if (text.isEmpty())
        return;
    m_outcome.output += text;
    emit output(text, false);
}

void VcsProcess::readErrors()
{
    const QString text = m_errDecoder.decode(m_process->readAllStandardError());
    if (text.isEmpty())
        return;
    m_outcome.errors += text;
    emit output(text, true);
}

void VcsProcess::ended()
{
    m_killTimer->stop();
    // Remaining text is fetched first, so its output signals come before finished and the search
    // below sees everything. Markers are looked for in the collected text because one may be split
    // over two pieces. They are noted even when the exit status is 0.
    if (m_process && m_outcome.started) {
        readOutput();
        readErrors();
        for (const QString &marker : std::as_const(m_command.failureMarkers)) {
            if (m_outcome.errors.contains(marker) || m_outcome.output.contains(marker))
                m_outcome.reportedFailure = true;
        }
    }
    emit finished(m_outcome);
}

// The order of the tests matters: a client that was stopped may also have a non-zero exit status,
// and the stop is what the user should read. Exit status 0 gets its own wording, since "failed
// with exit status 0" would make no sense.
QString VcsProcess::failureText(const VcsCommand &command, const Outcome &outcome)
{
    const QString what = command.displayText();
    if (!outcome.started) {
        return QStringLiteral("\"%1\" could not be started: %2")
            .arg(what,
                 outcome.startError.isEmpty() ? QStringLiteral("unknown reason")
                                              : outcome.startError);
    }
    QString text;
    if (outcome.stopped)
        text = QStringLiteral("\"%1\" was stopped.").arg(what);
    else if (outcome.crashed)
        text = QStringLiteral("\"%1\" ended abnormally.").arg(what);
    else if (outcome.exitCode == 0)
        text = QStringLiteral("\"%1\" reported a problem.").arg(what);
    else
        text = QStringLiteral("\"%1\" failed with exit status %2.").arg(what).arg(outcome.exitCode);
    // Error output is preferred, and normal output is quoted when there is none. A long text keeps
    // its end, where clients usually state the reason: of 10000 characters the last 4000 remain,
    // after "...".
    QString own = outcome.errors.trimmed();
    if (own.isEmpty())
        own = outcome.output.trimmed();
    if (own.size() > kQuotedText)
        own = QStringLiteral("...") + own.right(kQuotedText);
    if (!own.isEmpty())
        text += '\n' + own;
    return text;
}
