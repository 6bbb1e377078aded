#pragma once
#include "support/Interaction.h"

class QWidget;

// The dialogs of the desktop: message boxes, input boxes and the standard file, folder, font,
// colour and print dialogs, parented to the window given by the parent provider.
class WidgetInteraction : public Interaction
{
public:
    explicit WidgetInteraction(std::function<QWidget *()> parent = {});

    void message(const QString &title, const QString &text, Icon icon) override;
    bool confirm(const QString &title, const QString &text, bool defaultNo = false) override;
    Answer askYesNoCancel(const QString &title, const QString &text) override;
    std::optional<QString>
    inputText(const QString &title, const QString &prompt, const QString &initial) override;
    std::optional<QString>
    openFileName(const QString &title, const QString &dir, const QString &filter) override;
    QStringList
    openFileNames(const QString &title, const QString &dir, const QString &filter) override;
    std::optional<QString>
    saveFileName(const QString &title, const QString &dir, const QString &filter) override;
    std::optional<QString> folder(const QString &title, const QString &dir) override;
    bool font(QFont &font) override;
    bool color(QColor &color) override;
    bool print(QPrinter &printer, QWidget *parent) override;
    int execDialog(QDialog &dialog) override;

private:
    QWidget *parent() const;
    std::function<QWidget *()> m_parent;
};
