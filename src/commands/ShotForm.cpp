/*
 * Shows the commands of a menu bar as a flat list and highlights those that match a search text.
 * Each showing calls fill, which clears the filter, rebuilds the rows through addItems and paints
 * them. FindClick takes over a new filter and only repaints. The four column texts of a row are
 * the sole data kept about a command: matches searches columns 0 and 1, and the two read-only
 * boxes show columns 2 and 1 of the current row.
 */
#include "commands/ShotForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QString withoutAmpersands(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

// Calls itself for each submenu, but adds every row at the top level of the tree; the nesting
// survives only as the parent's caption in the group column. Top-level menus get an empty group.
void addItems(QTreeWidget *tree, const QList<QAction *> &actions, const QString &group)
{
    for (QAction *a : actions) {
        const QString caption = withoutAmpersands(a->text());
        // Skipping happens before the submenu is entered, so a hidden menu takes all its commands
        // out of the list with it.
        if (!a->isVisible() || a->isSeparator() || caption == QLatin1String("-"))
            continue;
        auto *row = new QTreeWidgetItem(tree);
        row->setText(0, caption);
        // The portable form is kept so that matches can parse it back into a key sequence.
        row->setText(1, a->shortcut().toString(QKeySequence::PortableText));
        // The status tip comes first, then the tool tip. Qt derives a tool tip from the action's
        // text when none is set, so one equal to the caption is left out as no real hint.
        row->setText(2,
                     a->statusTip().isEmpty() ? a->toolTip() == caption ? QString() : a->toolTip()
                                              : a->statusTip());
        row->setText(3, group);
        if (QMenu *sub = a->menu())
            addItems(tree, sub->actions(), caption);
    }
}
} // namespace

// Builds the widgets only; the rows come with showEvent. The menu bar is kept as a plain pointer
// and read at each fill, so it must still exist whenever the window is shown.
TShotForm::TShotForm(QMenuBar *menuBar, QWidget *parent)
    : QDialog(parent)
    , m_menuBar(menuBar)
{
    setObjectName(QStringLiteral("ShotForm"));
    setWindowTitle(QStringLiteral("Menu hotkeys"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    FindText = new QLineEdit(this);
    FindText->setObjectName(QStringLiteral("FindText"));
    auto *find = new QPushButton(QStringLiteral("Find"), this);
    find->setObjectName(QStringLiteral("FindButton"));
    TreeMenu = new QTreeWidget(this);
    TreeMenu->setObjectName(QStringLiteral("TreeMenu"));
    TreeMenu->setHeaderLabels({QStringLiteral("Menu Item"),
                               QStringLiteral("Hot key"),
                               QStringLiteral("Hint"),
                               QStringLiteral("Group")});
    TreeMenu->setRootIsDecorated(false);
    TreeMenu->setUniformRowHeights(true);
    TreeMenu->header()->resizeSection(0, 220);
    TreeMenu->header()->resizeSection(1, 110);
    TreeMenu->header()->resizeSection(2, 260);
    EHint = new QPlainTextEdit(this);
    EHint->setObjectName(QStringLiteral("EHint"));
    EHint->setReadOnly(true);
    EHint->setMaximumHeight(60);
    Htext = new QLineEdit(this);
    Htext->setObjectName(QStringLiteral("Htext"));
    Htext->setReadOnly(true);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));

    auto *top = new QHBoxLayout;
    top->addWidget(FindText, 1);
    top->addWidget(find);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Htext, 1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(TreeMenu, 1);
    layout->addWidget(EHint);
    layout->addLayout(bottom);
    resize(720, 520);

    // Enter in the find box finds; it never closes the window.
    find->setDefault(true);
    close->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, &TShotForm::FindClick);
    connect(FindText, &QLineEdit::returnPressed, this, &TShotForm::FindClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The row is null when no item is current; both boxes are then emptied.
    connect(TreeMenu, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *row) {
        EHint->setPlainText(row ? row->text(2) : QString());
        Htext->setText(row ? row->text(1) : QString());
    });
}

void TShotForm::showEvent(QShowEvent *event)
{
    // Runs before the base class handles the event, so the rows are current when the window
    // appears.
    fill();
    QDialog::showEvent(event);
}

void TShotForm::fill()
{
    // The filter goes before paintRows runs; otherwise an old search would mark rows in the new
    // list while the find box is empty.
    m_filter.clear();
    FindText->clear();
    TreeMenu->clear();
    // Without a menu bar the list simply stays empty.
    if (m_menuBar)
        addItems(TreeMenu, m_menuBar->actions(), QString());
    paintRows();
}

void TShotForm::FindClick()
{
    m_filter = FindText->text();
    paintRows();
}

bool TShotForm::matches(const QTreeWidgetItem *row) const
{
    // The caption or the key text, in any letter case: "ctrl+n" finds "New sql script".
    if (m_filter.isEmpty())
        return false;
    const QString key = row->text(1);
    // The platform's own spelling of the keys is searched as well, since it can differ from the
    // portable text, as on macOS.
    const QString native
        = QKeySequence(key, QKeySequence::PortableText).toString(QKeySequence::NativeText);
    return row->text(0).contains(m_filter, Qt::CaseInsensitive)
           || key.contains(m_filter, Qt::CaseInsensitive)
           || native.contains(m_filter, Qt::CaseInsensitive);
}

void TShotForm::paintRows()
{
    // Odd rows 0xF0FBFF, even rows white; a row matching the filter red, and the first one
    // scrolled into view and made current.
    QTreeWidgetItem *first = nullptr;
    for (int i = 0; i < TreeMenu->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = TreeMenu->topLevelItem(i);
        QColor back = i % 2 ? QColor(0xFF, 0xFB, 0xF0) : QColor(Qt::white);
        if (matches(row)) {
            back = QColor(Qt::red);
            if (!first)
                first = row;
        }
        for (int c = 0; c < TreeMenu->columnCount(); ++c) {
            row->setBackground(c, back);
            // The backgrounds are fixed colours, so the text is fixed to black too; a light text
            // colour from a dark palette would be hard to read on them.
            row->setForeground(c, QColor(Qt::black));
        }
    }
    // Making the row current also fires the constructor's handler, which fills the hint and key
    // boxes. Without a match the current row stays as it is.
    if (first) {
        TreeMenu->setCurrentItem(first);
        TreeMenu->scrollToItem(first, QAbstractItemView::PositionAtCenter);
    }
}
