#pragma once

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;

// What the transfer wizards share around their pages: a banner on top, the progress row (text,
// bar, Stop) and the buttons "< Back", "Next >" and "Close" below, with the object names the
// wizards' users and tests know ("ProgressText", "Progress", "StopButton", "Back", "Next",
// "BitBtn3").
struct WizardChrome
{
    QLabel *progressText = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *stop = nullptr;
    QPushButton *back = nullptr;
    QPushButton *next = nullptr;
    QPushButton *close = nullptr;

    // The banner: bold, larger type on the base colour.
    static QLabel *makeBanner(QWidget *parent);
    // Makes the row and the buttons and lays out `banner` over `pages` and them in `dialog`.
    // The caller connects the buttons.
    static WizardChrome build(QDialog *dialog, QWidget *banner, QStackedWidget *pages);
};
