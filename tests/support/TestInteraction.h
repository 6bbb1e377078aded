#pragma once
#include "support/Interaction.h"
#include <QVariant>
#include <deque>
#include <functional>
#include <vector>

// Plays back queued answers and records every prompt. An answer is taken from the front of the
// queue by the next prompt of any kind; with an empty queue a prompt is answered with
// No / Cancel / nothing, and recorded as unanswered.
class TestInteraction : public Interaction
{
public:
    struct Prompt
    {
        QString kind; // "message", "confirm", "ask", "input", "open", "openMany", "save", "folder",
                      // "font", "color", "print", "dialog"
        QString title;
        QString text;
        Icon icon = Icon::Information;
        bool answered = false;
        bool defaultNo = false; // a confirm whose default button is No
        QString dir;            // the folder or file a file dialog starts at
    };

    // Queue answers: bool for confirm, Answer for askYesNoCancel, QString for input and file
    // names, QStringList for several files, QFont, QColor, int for a dialog's result.
    void queue(const QVariant &answer) { m_answers.push_back(answer); }
    // A dialog handler works the dialog's controls and answers its result code.
    void queueDialog(std::function<int(QDialog &)> handler)
    {
        m_dialogs.push_back(std::move(handler));
    }

    const std::vector<Prompt> &prompts() const { return m_prompts; }
    void clearPrompts() { m_prompts.clear(); }
    // The texts of the recorded prompts of one kind, or of every kind.
    QStringList texts(const QString &kind = QString()) const;
    int pendingAnswers() const { return int(m_answers.size()); }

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
    std::optional<QVariant> take(const QString &kind,
                                 const QString &title,
                                 const QString &text,
                                 Icon icon = Icon::Question);
    std::deque<QVariant> m_answers;
    std::deque<std::function<int(QDialog &)>> m_dialogs;
    std::vector<Prompt> m_prompts;
};
