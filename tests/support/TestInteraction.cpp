/*
 * Plays the user for code that asks through Interaction, so no window opens. Most methods hand
 * their prompt to take(), which logs it in m_prompts and pops an answer as a QVariant; the method
 * then converts that to its own result type. message() only logs, and execDialog() has its own
 * queue of handlers, so dialogs do not use up plain answers. A test queues answers in the order
 * the prompts will come.
 */
#include "TestInteraction.h"
#include <QColor>
#include <QDialog>
#include <QFont>

QStringList TestInteraction::texts(const QString &kind) const
{
    QStringList result;
    for (const Prompt &p : m_prompts) {
        if (kind.isEmpty() || p.kind == kind)
            result << p.text;
    }
    return result;
}

// Logs the prompt even with no answer left, so a caller may change m_prompts.back() straight
// after. std::nullopt means the queue was empty.
std::optional<QVariant>
TestInteraction::take(const QString &kind, const QString &title, const QString &text, Icon icon)
{
    Prompt prompt{kind, title, text, icon, false};
    std::optional<QVariant> answer;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
        prompt.answered = true;
    }
    m_prompts.push_back(prompt);
    return answer;
}

void TestInteraction::message(const QString &title, const QString &text, Icon icon)
{
    // Marked as answered from the start, because a message takes nothing from the queue.
    Prompt prompt{QStringLiteral("message"), title, text, icon, true};
    m_prompts.push_back(prompt);
}

bool TestInteraction::confirm(const QString &title, const QString &text, bool defaultNo)
{
    auto answer = take(QStringLiteral("confirm"), title, text);
    m_prompts.back().defaultNo = defaultNo;
    return answer && answer->toBool();
}

Interaction::Answer TestInteraction::askYesNoCancel(const QString &title, const QString &text)
{
    auto answer = take(QStringLiteral("ask"), title, text);
    if (!answer)
        return Answer::Cancel;
    // The exact type is tested first so that a queued Answer::Cancel survives; a queued bool falls
    // through to Yes or No.
    if (answer->canConvert<Answer>() && answer->metaType() == QMetaType::fromType<Answer>())
        return answer->value<Answer>();
    return answer->toBool() ? Answer::Yes : Answer::No;
}

std::optional<QString>
TestInteraction::inputText(const QString &title, const QString &prompt, const QString &initial)
{
    auto answer = take(QStringLiteral("input"), title, prompt);
    // Queuing a null QVariant plays a cancel: the prompt counts as answered, yet nothing is
    // returned.
    if (!answer || answer->isNull())
        return std::nullopt;
    return answer->toString();
}

std::optional<QString>
TestInteraction::openFileName(const QString &title, const QString &dir, const QString &filter)
{
    auto answer = take(QStringLiteral("open"), title, filter);
    m_prompts.back().dir = dir;
    if (!answer || answer->isNull())
        return std::nullopt;
    return answer->toString();
}

QStringList
TestInteraction::openFileNames(const QString &title, const QString &, const QString &filter)
{
    auto answer = take(QStringLiteral("openMany"), title, filter);
    return answer ? answer->toStringList() : QStringList();
}

std::optional<QString>
TestInteraction::saveFileName(const QString &title, const QString &dir, const QString &filter)
{
    auto answer = take(QStringLiteral("save"), title, filter);
    m_prompts.back().dir = dir;
    if (!answer || answer->isNull())
        return std::nullopt;
    return answer->toString();
}

std::optional<QString> TestInteraction::folder(const QString &title, const QString &dir)
{
    // The start folder is logged as the prompt's text here, not in its dir field.
    auto answer = take(QStringLiteral("folder"), title, dir);
    if (!answer || answer->isNull())
        return std::nullopt;
    return answer->toString();
}

bool TestInteraction::font(QFont &font)
{
    auto answer = take(QStringLiteral("font"), QString(), QString());
    if (!answer || answer->isNull())
        return false;
    // Reached only with a real answer, so a declined prompt leaves the caller's font as it was.
    font = answer->value<QFont>();
    return true;
}

bool TestInteraction::color(QColor &color)
{
    auto answer = take(QStringLiteral("color"), QString(), QString());
    if (!answer || answer->isNull())
        return false;
    color = answer->value<QColor>();
    return true;
}

bool TestInteraction::print(QPrinter &, QWidget *)
{
    auto answer = take(QStringLiteral("print"), QString(), QString());
    return answer && answer->toBool();
}

int TestInteraction::execDialog(QDialog &dialog)
{
    Prompt prompt{QStringLiteral("dialog"),
                  dialog.windowTitle(),
                  dialog.objectName(),
                  Icon::Information,
                  false};
    if (m_dialogs.empty()) {
        m_prompts.push_back(prompt);
        return QDialog::Rejected;
    }
    // The handler is taken off the queue and the prompt logged before it runs, so a dialog opened
    // from inside it gets the next handler and is logged after this one.
    auto handler = std::move(m_dialogs.front());
    m_dialogs.pop_front();
    prompt.answered = true;
    m_prompts.push_back(prompt);
    return handler(dialog);
}
