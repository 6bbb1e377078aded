/*
 * Puts a strategy menu and two buttons into a line edit and sends its text to whichever strategy
 * m_holder has. A command's object name is the key choose() hands to
 * SearchStrategies::byCommand(), so the names in the table below tie menu and strategies together.
 * run() then works only through the holder and turns an AppError into a tooltip and a signal.
 */
#include "tree/SearchBox.h"
#include "support/Errors.h"
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>

SearchBox::SearchBox(QLineEdit &edit, SearchStrategies &strategies)
    : QObject(&edit)
    , m_edit(edit)
    , m_strategies(strategies)
    , m_holder(&strategies.web)
    , m_group(new QActionGroup(this))
    , m_menu(new QMenu(&edit))
{
    setObjectName(QStringLiteral("SearchBox"));
    QStyle *style = QApplication::style();
    struct Def
    {
        const char *name;
        const char *caption;
        QStyle::StandardPixmap icon;
    };
    const Def defs[] = {
        {"checkFindInWeb", "Web search", QStyle::SP_DriveNetIcon},
        {"checkFindInTree", "Find in tree", QStyle::SP_DirIcon},
        {"checkFindInEditor", "Find in editor", QStyle::SP_FileIcon},
        {"checkTemplateSearch", "Find in templates", QStyle::SP_FileDialogContentsView},
    };
    for (const Def &def : defs) {
        auto *action
            = new QAction(style->standardIcon(def.icon), QString::fromLatin1(def.caption), this);
        action->setObjectName(QString::fromLatin1(def.name));
        action->setCheckable(true);
        // An action group is exclusive by default, so checking one command unchecks the one before
        // it.
        m_group->addAction(action);
        m_menu->addAction(action);
        m_commands << action;
        connect(action, &QAction::triggered, this, [this, action] { choose(action); });
    }

    m_choose = m_edit.addAction(m_commands.first()->icon(), QLineEdit::LeadingPosition);
    m_choose->setObjectName(QStringLiteral("SearchChoose"));
    connect(m_choose, &QAction::triggered, this, [this] {
        m_menu->popup(m_edit.mapToGlobal(QPoint(0, m_edit.height())));
    });
    m_search
        = m_edit.addAction(style->standardIcon(QStyle::SP_ArrowRight), QLineEdit::TrailingPosition);
    m_search->setObjectName(QStringLiteral("SearchRun"));
    m_search->setToolTip(QStringLiteral("Search ..."));
    connect(m_search, &QAction::triggered, this, &SearchBox::run);
    connect(&m_edit, &QLineEdit::returnPressed, this, &SearchBox::run);

    // Must come after m_choose is created, because choose() sets its icon and tooltip.
    choose(m_commands.first());
}

// The match is exact and case-sensitive; an unknown name gives null.
QAction *SearchBox::command(const QString &name) const
{
    for (QAction *action : m_commands)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void SearchBox::choose(QAction *command)
{
    m_holder.SetStrategy(m_strategies.byCommand(command->objectName()));
    // A click has already checked the command; the call from the constructor has not.
    command->setChecked(true);
    m_choose->setIcon(command->icon());
    m_choose->setToolTip(command->text());
}

void SearchBox::run()
{
    try {
        m_holder.ExecuteFind(m_edit.text());
        // Reached only when the search did not throw, so an earlier error stays as the tooltip
        // until a search succeeds.
        m_edit.setToolTip(QString());
    } catch (const AppError &e) {
        m_edit.setToolTip(e.message());
        emit failed(e.message());
    }
}
