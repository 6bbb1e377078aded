/*
 * Builds the frame around a wizard's pages. The caller makes a banner, usually with makeBanner,
 * and passes it to build, which creates the progress row and the buttons, stacks everything in the
 * dialog and returns the pointers. The dialog owns the widgets as their Qt parent, so the returned
 * struct may be copied or dropped.
 */
#include "export/WizardChrome.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
QPushButton *button(const char *caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

QLabel *WizardChrome::makeBanner(QWidget *parent)
{
    auto *banner = new QLabel(parent);
    banner->setObjectName(QStringLiteral("Banner"));
    QFont font = banner->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    banner->setFont(font);
    // A label does not fill its background by itself; without this the base colour would not show.
    banner->setAutoFillBackground(true);
    banner->setBackgroundRole(QPalette::Base);
    banner->setMargin(8);
    return banner;
}

WizardChrome WizardChrome::build(QDialog *dialog, QWidget *banner, QStackedWidget *pages)
{
    WizardChrome c;
    c.progressText = new QLabel(dialog);
    c.progressText->setObjectName(QStringLiteral("ProgressText"));
    c.progressText->setWordWrap(true);
    c.progress = new QProgressBar(dialog);
    c.progress->setObjectName(QStringLiteral("Progress"));
    c.progress->setTextVisible(false);
    c.stop = button("Stop", "StopButton", dialog);
    auto *progressRow = new QHBoxLayout;
    // Text and bar share the width evenly, and Stop keeps its natural size.
    progressRow->addWidget(c.progressText, 1);
    progressRow->addWidget(c.progress, 1);
    progressRow->addWidget(c.stop);

    c.back = button("< Back", "Back", dialog);
    c.next = button("Next >", "Next", dialog);
    c.next->setDefault(true);
    c.close = button("Close", "BitBtn3", dialog);
    // Buttons in a dialog are auto-default: with the focus on it, Close would otherwise take the
    // Enter key over from Next.
    c.close->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(c.back);
    buttons->addWidget(c.next);
    buttons->addWidget(c.close);

    auto *layout = new QVBoxLayout(dialog);
    // No margin at the top and sides, so the banner reaches the dialog's edges; the inner layout
    // indents the rest.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(banner);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(pages, 1);
    body->addLayout(progressRow);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    return c;
}
