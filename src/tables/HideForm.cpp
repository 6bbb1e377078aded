/*
 * Lets the user pick which columns of a grid are visible. The list is filled from the grid, edited
 * as check marks and written back by position, so item i stands for model column i throughout. The
 * commands are actions owned by the dialog, shared by the buttons and the list's context menu.
 * GenerateFields() runs the whole sequence: fill, show modally, write back if applied.
 */
#include "tables/HideForm.h"
#include "support/Interaction.h"
#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

THideForm::THideForm(QWidget *parent)
    : QDialog(parent)
    , m_fields(new QListWidget(this))
{
    setObjectName(QStringLiteral("THideForm"));
    setWindowTitle(QStringLiteral("Show or hide fields"));
    m_fields->setObjectName(QStringLiteral("Fields"));
    // With this policy the list's own actions form its right-click menu, so addActions() below is
    // all the menu needs.
    m_fields->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_fields, &QListWidget::itemClicked, this, [](QListWidgetItem *item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    auto *buttons = new QHBoxLayout;
    // Each button triggers its action instead of calling the method, so a button, the menu and a
    // caller using command() take the same path.
    const auto button = [&](QAction *action) {
        auto *b = new QPushButton(action->text(), this);
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        buttons->addWidget(b);
    };
    QAction *all = addCommand(QStringLiteral("SelectAll"), QStringLiteral("Select all"));
    QAction *none = addCommand(QStringLiteral("DeselectAll"), QStringLiteral("Deselect all"));
    QAction *invert
        = addCommand(QStringLiteral("InvertSelection"), QStringLiteral("Invert selection"));
    QAction *applyCmd = addCommand(QStringLiteral("Apply"), QStringLiteral("Apply"));
    QAction *closeCmd = addCommand(QStringLiteral("Close"), QStringLiteral("Close"));
    connect(all, &QAction::triggered, this, &THideForm::selectAll);
    connect(none, &QAction::triggered, this, &THideForm::deselectAll);
    connect(invert, &QAction::triggered, this, &THideForm::invertSelection);
    connect(applyCmd, &QAction::triggered, this, &THideForm::apply);
    connect(closeCmd, &QAction::triggered, this, &THideForm::closeForm);
    m_fields->addActions({all, none, invert});
    for (QAction *a : {all, none, invert, applyCmd, closeCmd})
        button(a);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fields);
    layout->addLayout(buttons);
}

QAction *THideForm::addCommand(const QString &name, const QString &caption)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    return action;
}

QAction *THideForm::command(const QString &name) const
{
    // Finds what addCommand() created, as the dialog is the parent of those actions; an unknown
    // name gives null.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void THideForm::CreateFields(const QTableView &grid)
{
    m_fields->clear();
    const QAbstractItemModel *model = grid.model();
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        auto *item = new QListWidgetItem(
            model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), m_fields);
        // Not user-checkable: the click handler toggles, once per click.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(grid.isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
    }
}

void THideForm::ReturnResult(QTableView &grid) const
{
    const QAbstractItemModel *model = grid.model();
    if (!model)
        return;
    // The grid may have gained or lost columns since the list was filled. With 5 columns and 3
    // items only columns 0 to 2 are set and the others keep their state; with 3 columns and 5
    // items the last two items are ignored.
    const int n = qMin(model->columnCount(), m_fields->count());
    for (int c = 0; c < n; ++c)
        grid.setColumnHidden(c, m_fields->item(c)->checkState() != Qt::Checked);
}

void THideForm::setAll(Qt::CheckState state)
{
    for (int i = 0; i < m_fields->count(); ++i)
        m_fields->item(i)->setCheckState(state);
}

void THideForm::invertSelection()
{
    for (int i = 0; i < m_fields->count(); ++i) {
        QListWidgetItem *item = m_fields->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void THideForm::apply()
{
    m_formResult = true;
    accept();
}

void THideForm::closeForm()
{
    // Resets the flag in case the same dialog was applied earlier; NeedGenerate() reads this flag,
    // not the dialog's result code.
    m_formResult = false;
    reject();
}

void GenerateFields(QTableView &grid, Interaction &interaction, QWidget *parent)
{
    THideForm form(parent);
    form.CreateFields(grid);
    interaction.execDialog(form);
    if (form.NeedGenerate())
        form.ReturnResult(grid);
}
