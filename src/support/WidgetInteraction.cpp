/*
 * Puts messages and questions to the user through Qt's ready-made dialogs and turns each outcome
 * into a plain return value. A cancelled input, file or folder dialog comes back as an empty
 * optional or an empty list, and a cancelled font, colour or print dialog as false. Apart from
 * execDialog, the parent window is looked up at the moment of the call, so a dialog follows
 * whichever window is current then.
 */
#include "support/WidgetInteraction.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

WidgetInteraction::WidgetInteraction(std::function<QWidget *()> parent)
    : m_parent(std::move(parent))
{}

QWidget *WidgetInteraction::parent() const
{
    // Calling an empty std::function would throw, hence the test. A null from a provider that is
    // set is passed on and does not fall back to the active window.
    if (m_parent)
        return m_parent();
    return QApplication::activeWindow();
}

void WidgetInteraction::message(const QString &title, const QString &text, Icon icon)
{
    switch (icon) {
    case Icon::Information:
        QMessageBox::information(parent(), title, text);
        break;
    case Icon::Warning:
        QMessageBox::warning(parent(), title, text);
        break;
    case Icon::Error:
        QMessageBox::critical(parent(), title, text);
        break;
    case Icon::Question:
        QMessageBox::question(parent(), title, text, QMessageBox::Ok);
        break;
    }
}

bool WidgetInteraction::confirm(const QString &title, const QString &text, bool defaultNo)
{
    // Any result but Yes counts as a refusal; defaultNo only moves the preselected button.
    return QMessageBox::question(parent(),
                                 title,
                                 text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 defaultNo ? QMessageBox::No : QMessageBox::Yes)
           == QMessageBox::Yes;
}

Interaction::Answer WidgetInteraction::askYesNoCancel(const QString &title, const QString &text)
{
    switch (QMessageBox::question(
        parent(), title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Closing the box without choosing lands here, so it is not mistaken for No.
    default:
        return Answer::Cancel;
    }
}

std::optional<QString>
WidgetInteraction::inputText(const QString &title, const QString &prompt, const QString &initial)
{
    bool ok = false;
    const QString text
        = QInputDialog::getText(parent(), title, prompt, QLineEdit::Normal, initial, &ok);
    // The flag, not the text, tells a cancel from an empty entry: OK on an empty box returns an
    // optional holding "".
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString>
WidgetInteraction::openFileName(const QString &title, const QString &dir, const QString &filter)
{
    const QString name = QFileDialog::getOpenFileName(parent(), title, dir, filter);
    // Qt reports a cancelled file dialog as an empty name.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QStringList
WidgetInteraction::openFileNames(const QString &title, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent(), title, dir, filter);
}

std::optional<QString>
WidgetInteraction::saveFileName(const QString &title, const QString &dir, const QString &filter)
{
    const QString name = QFileDialog::getSaveFileName(parent(), title, dir, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> WidgetInteraction::folder(const QString &title, const QString &dir)
{
    const QString name = QFileDialog::getExistingDirectory(parent(), title, dir);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool WidgetInteraction::font(QFont &font)
{
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, parent());
    // The caller's font is written only after OK, so a cancel leaves it as it was.
    if (ok)
        font = f;
    return ok;
}

bool WidgetInteraction::color(QColor &color)
{
    const QColor c = QColorDialog::getColor(color, parent());
    // An invalid colour is how QColorDialog reports a cancel.
    if (c.isValid())
        color = c;
    return c.isValid();
}

bool WidgetInteraction::print(QPrinter &printer, QWidget *parentWidget)
{
    // The dialog stores the user's choices in the caller's printer; printing itself is left to the
    // caller.
    QPrintDialog dialog(&printer, parentWidget ? parentWidget : parent());
    return dialog.exec() == QDialog::Accepted;
}

int WidgetInteraction::execDialog(QDialog &dialog)
{
    return dialog.exec();
}
