#pragma once
#include "tree/FindStrategy.h"
#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QLineEdit;
class QMenu;

// The search box of the main window: turns a line edit into a box with a left button that
// chooses the strategy (the commands checkFindInWeb "Web search", checkFindInTree "Find in
// tree", checkFindInEditor "Find in editor", checkTemplateSearch "Find in templates") and a
// right button, hint "Search ...", that runs it; Enter in the box runs it too. The web search
// is chosen at first. Choosing a command selects its strategy and shows its icon on the left
// button.
//
// The box is a child of the line edit; the line edit and `strategies` must outlive it. The
// four commands are children of the box, named by their command names.
class SearchBox : public QObject
{
    Q_OBJECT
public:
    SearchBox(QLineEdit &edit, SearchStrategies &strategies);

    FindStrategy &holder() { return m_holder; }
    QLineEdit &edit() const { return m_edit; }
    // The four commands, in menu order (web, tree, editor, templates).
    QList<QAction *> commands() const { return m_commands; }
    QAction *command(const QString &name) const;
    QAction *chooseButton() const { return m_choose; }
    QAction *searchButton() const { return m_search; }
    QMenu *menu() const { return m_menu; }

    // Runs the chosen strategy on the box text. A search that fails (no browser could be
    // started, a bad search address) is told through failed(); the box keeps its text.
    void run();

signals:
    void failed(const QString &message);

private:
    void choose(QAction *command);

    QLineEdit &m_edit;
    SearchStrategies &m_strategies;
    FindStrategy m_holder;
    QActionGroup *m_group;
    QMenu *m_menu;
    QAction *m_choose;
    QAction *m_search;
    QList<QAction *> m_commands;
};
