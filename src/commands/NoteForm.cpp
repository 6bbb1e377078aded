/*
 * Shows a single free-text note in a window, reading it from the "Note" setting on construction
 * and writing it back through store(), which the destructor calls.
 */
#include "commands/NoteForm.h"
#include "support/Cfg.h"
#include "support/Errors.h"

#include <QPlainTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

TNoteForm::TNoteForm(Cfg &cfg, QWidget *parent)
    : QWidget(parent)
    , m_cfg(cfg)
{
    setObjectName(QStringLiteral("NoteForm"));
    setWindowTitle(QStringLiteral("Note"));
    Note = new QPlainTextEdit(this);
    Note->setObjectName(QStringLiteral("Note"));
    // The information-tip background.
    QPalette p = Note->palette();
    p.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, QToolTip::palette().color(QPalette::ToolTipText));
    Note->setPalette(p);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Note);
    try {
        Note->setPlainText(m_cfg.GetString(QStringLiteral("Note"), QString()));
    } catch (const AppError &e) {
        qWarning("Cannot read the note: %s", qPrintable(e.message()));
    }
}

TNoteForm::~TNoteForm()
{
    // The editor still exists here, because child widgets are deleted later, by the QWidget
    // destructor.
    store();
}

void TNoteForm::store()
{
    try {
        m_cfg.SetString(QStringLiteral("Note"), Note->toPlainText());
    } catch (const AppError &e) {
        // The error is only logged: store() runs in the destructor, where an escaping exception
        // would end the program.
        qWarning("Cannot keep the note: %s", qPrintable(e.message()));
    }
}
