/*
 * Shows version-control commands and their output in a panel, one command at a time. run() writes
 * the heading and starts m_process; append() then receives the output in pieces, and ended()
 * writes the result line, after which the panel's own finished signal goes out. Stop is enabled
 * only between run() and ended().
 */
#include "vcs/VcsPanel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextCharFormat>
#include <QVBoxLayout>

TVcsPanel::TVcsPanel(QWidget *parent)
    : QWidget(parent)
    , m_process(new VcsProcess(this))
    , m_label(new QLabel(this))
    , m_output(new QPlainTextEdit(this))
    , m_stop(new QPushButton(QStringLiteral("Stop"), this))
    , m_clear(new QPushButton(QStringLiteral("Clear"), this))
{
    setObjectName(QStringLiteral("VcsPanel"));
    setWindowTitle(QStringLiteral("Version control"));
    m_label->setObjectName(QStringLiteral("VcsCommand"));
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_output->setObjectName(QStringLiteral("VcsOutput"));
    m_output->setReadOnly(true);
    m_output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Beyond 20000 lines the oldest ones are dropped from the top, which bounds the memory a long
    // session can take.
    m_output->setMaximumBlockCount(20000);
    m_stop->setObjectName(QStringLiteral("VcsStop"));
    m_stop->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    m_stop->setEnabled(false);
    m_clear->setObjectName(QStringLiteral("VcsClear"));

    auto *top = new QHBoxLayout;
    top->addWidget(m_label, 1);
    top->addWidget(m_stop);
    top->addWidget(m_clear);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(m_output, 1);

    connect(m_stop, &QPushButton::clicked, m_process, &VcsProcess::stop);
    connect(m_clear, &QPushButton::clicked, m_output, &QPlainTextEdit::clear);
    connect(m_process, &VcsProcess::output, this, &TVcsPanel::append);
    connect(m_process, &VcsProcess::finished, this, &TVcsPanel::ended);
    connect(m_process, &VcsProcess::started, this, [this] { emit started(m_process->command()); });
}

bool TVcsPanel::run(const VcsCommand &command)
{
    // The busy case is answered here and not left to m_process->start(), whose finished signal
    // would reach ended(). That would disable Stop and report a result for the command still
    // running. The caller gets its own rejected command back in the signal.
    if (m_process->running()) {
        VcsProcess::Outcome busy;
        busy.startError = QStringLiteral("Another version-control command is still running.");
        emit finished(command, busy);
        return false;
    }
    const QString text = command.displayText();
    // Both values go into one arg() call, so a percent sequence inside the command text is not
    // taken for a placeholder.
    m_label->setText(QStringLiteral("%1  (in %2)").arg(text, command.workingDir));
    if (!m_output->document()->isEmpty())
        m_output->appendPlainText(QString());
    append(QStringLiteral("> ") + text + '\n', false);
    // Stop is enabled before start(), since a start that fails at once calls ended() from inside
    // it, and ended() must have the last word.
    m_stop->setEnabled(true);
    return m_process->start(command);
}

// Pieces may end in the middle of a line, so they are inserted as they are, without a paragraph
// break. A separate cursor leaves the user's selection alone, and a fresh format keeps the red of
// an error from spreading into the next piece.
void TVcsPanel::append(const QString &text, bool error)
{
    QTextCursor cursor(m_output->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    if (error)
        format.setForeground(QColor(Qt::darkRed));
    cursor.insertText(text, format);
    m_output->verticalScrollBar()->setValue(m_output->verticalScrollBar()->maximum());
}

void TVcsPanel::ended(const VcsProcess::Outcome &outcome)
{
    m_stop->setEnabled(false);
    const VcsCommand &command = m_process->command();
    if (outcome.ok())
        append(QStringLiteral("Done.\n"), false);
    else
        append(VcsProcess::failureText(command, outcome) + '\n', true);
    // Emitted last, when Stop is disabled and the result line is already in the output.
    emit finished(command, outcome);
}
