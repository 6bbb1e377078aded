// Keys and pages of the main window: switching pages by key, the list of open pages, closing
// pages by their tab, the keyed windows in the Tools menu, and the program's commands taking
// their keys from the text component's built-in ones.
#include "frame/MainForm.h"
#include "sql/ResultTabs.h"
#include "sql/SqlForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

namespace {
// Gives the keyboard to a page that was brought to the front: an editor's text, else the
// control of the page that had it last, else its first control that takes the focus.
void focusPage(QWidget *page)
{
    if (!page)
        return;
    if (auto *editor = qobject_cast<TSQLForm *>(page)) {
        editor->GSQL()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *last = page->focusWidget(); last && last->isVisible()) {
        last->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    page->setFocus(Qt::OtherFocusReason);
}

int combined(const QKeySequence &key)
{
    return key.isEmpty() ? 0 : key[0].toCombined();
}
} // namespace

void TMainForm::buildPageCommands()
{
    QAction *next = makeAction(QStringLiteral("NextPage"),
                               QStringLiteral("Next page"),
                               QStringLiteral("Show the next page"));
    next->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    connect(next, &QAction::triggered, this, [this] { stepPage(1); });
    QAction *previous = makeAction(QStringLiteral("PreviousPage"),
                                   QStringLiteral("Previous page"),
                                   QStringLiteral("Show the previous page"));
    // Shift+Tab arrives as Backtab.
    previous->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                            QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    connect(previous, &QAction::triggered, this, [this] { stepPage(-1); });

    // Every page can be closed from its tab: its button, a middle click.
    new ResultTabs(PageBin, [this](int index) {
        PageBin->setCurrentIndex(index);
        closeActivePage();
    });
    PageBin->setElideMode(Qt::ElideRight);

    // The list of open pages, beside the tabs and in the View menu.
    auto *pages = new QMenu(QStringLiteral("Open pages"), this);
    pages->setObjectName(QStringLiteral("mnuPages"));
    connect(pages, &QMenu::aboutToShow, this, [this, pages] {
        pages->clear();
        for (int i = 0; i < PageBin->count(); ++i) {
            if (!PageBin->isTabVisible(i))
                continue;
            QAction *a = pages->addAction(PageBin->tabIcon(i), PageBin->tabText(i));
            a->setCheckable(true);
            a->setChecked(i == PageBin->currentIndex());
            QWidget *page = PageBin->widget(i);
            connect(a, &QAction::triggered, this, [this, page] {
                if (PageBin->indexOf(page) < 0)
                    return;
                PageBin->setCurrentWidget(page);
                focusPage(page);
            });
        }
    });
    auto *list = new QToolButton(PageBin);
    list->setObjectName(QStringLiteral("PageList"));
    list->setToolTip(QStringLiteral("Open pages"));
    list->setArrowType(Qt::DownArrow);
    list->setAutoRaise(true);
    list->setPopupMode(QToolButton::InstantPopup);
    list->setMenu(pages);
    PageBin->setCornerWidget(list, Qt::TopRightCorner);

    if (QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView"))) {
        view->addSeparator();
        view->addAction(next);
        view->addAction(previous);
        view->addMenu(pages);
    }

    // The text components docked at the start (templates, for one) give way too.
    connect(this, &TMainForm::firstShown, this, [this] { giveKeysToCommands(this); });

    // The windows that open by a key are in the Tools menu too.
    if (QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("mnuTools"))) {
        tools->addSeparator();
        for (const char *name : {"ShowSQLMap", "UnitTesting"}) {
            if (QAction *a = action(QString::fromLatin1(name)))
                tools->addAction(a);
        }
    }
}

void TMainForm::stepPage(int delta)
{
    const int count = PageBin->count();
    if (count < 2)
        return;
    int at = PageBin->currentIndex();
    for (int i = 0; i < count; ++i) {
        at = (at + delta + count) % count;
        if (PageBin->isTabVisible(at))
            break;
    }
    PageBin->setCurrentIndex(at);
    focusPage(PageBin->currentWidget());
}

void TMainForm::giveKeysToCommands(QWidget *root)
{
    // The text component binds keys of its own (Ctrl+L cuts a line, Ctrl+Shift+U upper-cases),
    // and a bound key never reaches the window's commands. The program's commands win: a key
    // any of them uses is taken from the component.
    QSet<int> used;
    const auto collect = [&used](const QList<QAction *> &actions) {
        for (QAction *a : actions) {
            // A key for one control only (the Edit menu's Copy, Paste...) is that control's.
            if (a->shortcutContext() == Qt::WidgetShortcut)
                continue;
            for (const QKeySequence &key : a->shortcuts())
                used.insert(combined(key));
        }
    };
    collect(actions()); // the window-wide commands
    collect(root->findChildren<QAction *>());
    used.remove(0);
    const QList<QsciScintilla *> texts = root->findChildren<QsciScintilla *>();
    for (QsciScintilla *text : texts) {
        for (QsciCommand *command : text->standardCommands()->commands()) {
            if (used.contains(command->key()))
                command->setKey(0);
            if (used.contains(command->alternateKey()))
                command->setAlternateKey(0);
        }
    }
}
