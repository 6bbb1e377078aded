#pragma once
#include "vcs/VersionControl.h"
#include <QObject>
#include <QProcess>
#include <QStringDecoder>

class QTimer;

// Runs one version-control client at a time without blocking the window's thread. The client
// gets no standard input and no terminal (a client that would ask for a message or a password
// fails instead of waiting), runs in a session of its own so that Stop ends it together with
// what it started, and reports its output as it comes.
class VcsProcess : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        bool started = false;
        bool stopped = false; // ended by stop()
        bool crashed = false;
        bool reportedFailure = false; // exit status 0, but the client's text tells a failure
        int exitCode = -1;
        QString startError; // why it did not start
        QString output;     // standard output
        QString errors;     // standard error
        // Started and ended by itself with exit status 0.
        bool ok() const
        {
            return started && !stopped && !crashed && exitCode == 0 && !reportedFailure;
        }
    };

    explicit VcsProcess(QObject *parent = nullptr);
    ~VcsProcess() override;

    // Starts `command` (Kind::Run); false, with finished() already emitted, when another client
    // still runs or the program could not start.
    bool start(const VcsCommand &command);
    bool running() const;
    // Ends the client and what it started: a request first, then a kill.
    void stop();
    // Lets events run until the client has ended; false when `timeoutMs` passed first.
    bool waitForEnd(int timeoutMs = 120000);
    const Outcome &outcome() const { return m_outcome; }
    const VcsCommand &command() const { return m_command; }
    // The environment a client runs in: the program's, with pagers, editors and terminal
    // prompts switched off.
    static QProcessEnvironment clientEnvironment();
    // The message for an outcome that is not ok(): what failed and the client's own text.
    static QString failureText(const VcsCommand &command, const Outcome &outcome);

signals:
    void started();
    // A piece of the client's output, decoded; `error` for its standard error.
    void output(const QString &text, bool error);
    void finished(const VcsProcess::Outcome &outcome);

private:
    void readOutput();
    void readErrors();
    void ended();
    void signalGroup(int signal);

    QProcess *m_process = nullptr;
    QTimer *m_killTimer = nullptr;
    VcsCommand m_command;
    Outcome m_outcome;
    QStringDecoder m_outDecoder;
    QStringDecoder m_errDecoder;
    qint64 m_pid = 0;
};
