#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QColor;
class QDialog;
class QFont;
class QPrinter;
class QWidget;

// Every message box, question, input box, file, folder, font, colour and print dialog, and
// every modal run of one of the program's own dialogs, goes through this interface, so that
// tests can answer them.
class Interaction
{
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Answer { Ok, Yes, No, Cancel };

    virtual ~Interaction() = default;

    // A box with an OK button.
    virtual void message(const QString &title, const QString &text, Icon icon) = 0;
    // A Yes/No question; true for Yes. With `defaultNo` the question's default button is No,
    // so Enter or Space never answers Yes (questions before destructive statements).
    virtual bool confirm(const QString &title, const QString &text, bool defaultNo = false) = 0;
    // A Yes/No/Cancel question.
    virtual Answer askYesNoCancel(const QString &title, const QString &text) = 0;
    virtual std::optional<QString>
    inputText(const QString &title, const QString &prompt, const QString &initial) = 0;
    virtual std::optional<QString>
    openFileName(const QString &title, const QString &dir, const QString &filter) = 0;
    virtual QStringList
    openFileNames(const QString &title, const QString &dir, const QString &filter)
        = 0;
    virtual std::optional<QString>
    saveFileName(const QString &title, const QString &dir, const QString &filter) = 0;
    virtual std::optional<QString> folder(const QString &title, const QString &dir) = 0;
    // Font and colour dialogs start from the value given and change it when the user accepts.
    virtual bool font(QFont &font) = 0;
    virtual bool color(QColor &color) = 0;
    // Lets the user set up the printer; false when cancelled.
    virtual bool print(QPrinter &printer, QWidget *parent) = 0;
    // Runs one of the program's own dialogs modally and answers its result code.
    virtual int execDialog(QDialog &dialog) = 0;

    // Convenience forms.
    void information(const QString &text, const QString &title = QStringLiteral("Information"))
    {
        message(title, text, Icon::Information);
    }
    void warning(const QString &text, const QString &title = QStringLiteral("Warning"))
    {
        message(title, text, Icon::Warning);
    }
    void error(const QString &text, const QString &title = QStringLiteral("Error"))
    {
        message(title, text, Icon::Error);
    }
};
