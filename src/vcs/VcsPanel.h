#pragma once
#include "vcs/VcsProcess.h"
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The main window's version-control output: the command that runs, the client's output and
// errors as they come, its outcome, and Stop. One client runs at a time.
class TVcsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TVcsPanel(QWidget *parent = nullptr);

    // Starts `command` (Kind::Run) and shows it; false when another client still runs or it
    // did not start (finished() has been emitted then).
    bool run(const VcsCommand &command);
    bool running() const { return m_process->running(); }
    void Stop() { m_process->stop(); }
    VcsProcess *process() const { return m_process; }

    QPlainTextEdit *Output() const { return m_output; }
    QLabel *CommandLabel() const { return m_label; }
    QPushButton *StopButton() const { return m_stop; }

signals:
    void started(const VcsCommand &command);
    void finished(const VcsCommand &command, const VcsProcess::Outcome &outcome);

private:
    void append(const QString &text, bool error);
    void ended(const VcsProcess::Outcome &outcome);

    VcsProcess *m_process;
    QLabel *m_label;
    QPlainTextEdit *m_output;
    QPushButton *m_stop;
    QPushButton *m_clear;
};
