/*
 * Lays out two modeless dialogs, one to find text and one to replace it, that do no searching
 * themselves. A button press leaves as a signal, and the receiver can read the phrase and the
 * options back through the getters. The buttons that act on a phrase are enabled only while the
 * find field holds text. Cancel hides a dialog without destroying it, so what was typed is still
 * there when it is shown again.
 */
#include "commands/FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Makes a named button that does not take Enter just by having the focus, as push buttons in a
// dialog otherwise do. A dialog that wants a button to answer Enter must call setDefault() on it.
QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

TFindDialog::TFindDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindWhat"));
    m_case = new QCheckBox(QStringLiteral("Match &case"), this);
    m_case->setObjectName(QStringLiteral("MatchCase"));
    m_next = button(this, "FindNextButton", "&Find Next");
    // Enter in the find field presses this button; while the field is empty the button is disabled
    // and nothing happens.
    m_next->setDefault(true);
    QPushButton *cancel = button(this, "CancelButton", "Cancel");
    auto *label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    // The buddy makes the label's Alt+N move the focus into the field.
    label->setBuddy(m_find);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_find, 0, 1);
    grid->addWidget(m_case, 1, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_next);
    buttons->addWidget(cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);
    grid->setColumnMinimumWidth(1, 220);

    // The field starts empty and textChanged fires only on a change, so the first state is set by
    // hand.
    m_next->setEnabled(false);
    connect(m_find, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_next->setEnabled(!t.isEmpty());
    });
    connect(m_next, &QPushButton::clicked, this, &TFindDialog::findNext);
    // hide() skips reject(), so no rejected() or finished() signal is sent.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

QString TFindDialog::findText() const
{
    return m_find->text();
}

void TFindDialog::setFindText(const QString &text)
{
    // Setting the text also fires textChanged, which updates the button. The selection lets the
    // user's first key replace the offered phrase.
    m_find->setText(text);
    m_find->selectAll();
}

bool TFindDialog::matchCase() const
{
    return m_case->isChecked();
}

TReplaceDialog::TReplaceDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReplaceDialog"));
    setWindowTitle(QStringLiteral("Replace"));
    setModal(false);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindWhat"));
    m_with = new QLineEdit(this);
    m_with->setObjectName(QStringLiteral("ReplaceWith"));
    m_next = button(this, "FindNextButton", "&Find Next");
    m_replace = button(this, "ReplaceButton", "&Replace");
    m_all = button(this, "ReplaceAllButton", "Replace &All");
    QPushButton *cancel = button(this, "CancelButton", "Cancel");
    auto *findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findLabel->setBuddy(m_find);
    auto *withLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    withLabel->setBuddy(m_with);

    auto *grid = new QGridLayout(this);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1);
    grid->addWidget(withLabel, 1, 0);
    grid->addWidget(m_with, 1, 1);
    auto *buttons = new QVBoxLayout;
    // The order of this list is the order of the buttons from top to bottom.
    for (QPushButton *b : {m_next, m_replace, m_all, cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);
    grid->setColumnMinimumWidth(1, 220);
    // Row 2 holds only the button column and takes the spare height, which keeps the two fields
    // together at the top.
    grid->setRowStretch(2, 1);

    const auto enable = [this] {
        const bool any = !m_find->text().isEmpty();
        m_next->setEnabled(any);
        m_replace->setEnabled(any);
        m_all->setEnabled(any);
    };
    // Called once by hand for the empty field; afterwards each change of the text calls it.
    enable();
    connect(m_find, &QLineEdit::textChanged, this, enable);
    connect(m_next, &QPushButton::clicked, this, &TReplaceDialog::findNext);
    // Both buttons share one signal: false asks for a single replacement, true for all of them.
    connect(m_replace, &QPushButton::clicked, this, [this] { emit replace(false); });
    connect(m_all, &QPushButton::clicked, this, [this] { emit replace(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

QString TReplaceDialog::findText() const
{
    return m_find->text();
}

void TReplaceDialog::setFindText(const QString &text)
{
    m_find->setText(text);
    m_find->selectAll();
}

QString TReplaceDialog::replaceText() const
{
    // May be empty, since only the find text controls the buttons; an empty value replaces a match
    // with nothing.
    return m_with->text();
}
