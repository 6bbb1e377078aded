/*
 * Builds the window that lists plug-ins and runs one when its button is pressed. rebuild() splits
 * the results of Plugins::discover(): usable libraries go to m_plugins and get a button, the
 * others go to m_failed and the list below. A button's id in the group is its index in m_plugins,
 * and the group's click signal hands that id to runButton(), which loads the library again by its
 * path. setMarkerFolder() has to come before rebuild(), which passes the folder on to discovery.
 */
#include "plugins/PlugForm.h"
#include "support/Interaction.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

// The form keeps a reference to `interaction`, which must therefore outlive it. The child widgets
// belong to their Qt parents.
TPlugForm::TPlugForm(Interaction &interaction, QStringList folders, QWidget *parent)
    : QWidget(parent)
    , m_interaction(interaction)
    , m_folders(std::move(folders))
{
    setObjectName(QStringLiteral("PlugForm"));
    setWindowTitle(QStringLiteral("Plugins"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("PlugToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    ButtonGrp = new QWidget(this);
    ButtonGrp->setObjectName(QStringLiteral("ButtonGrp"));
    m_buttonLayout = new QVBoxLayout(ButtonGrp);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch stays the last item of the layout and pushes the buttons to the top; rebuild()
    // relies on it being there.
    m_buttonLayout->addStretch(1);
    Buttons = new QButtonGroup(this);
    Buttons->setExclusive(true);
    connect(Buttons, &QButtonGroup::idClicked, this, &TPlugForm::runButton);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(ButtonGrp);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("PlugNote"));
    m_note->setWordWrap(true);
    m_note->hide();
    m_failedCaption = new QLabel(QStringLiteral("Failed plug-ins"), this);
    FailedList = new QListWidget(this);
    FailedList->setObjectName(QStringLiteral("FailedList"));
    FailedList->setWordWrap(true);
    m_failedCaption->hide();
    FailedList->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(ToolBar);
    layout->addWidget(m_note);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_failedCaption);
    layout->addWidget(FailedList);
}

void TPlugForm::addToolCommand(QAction *action)
{
    if (action)
        ToolBar->addAction(action);
}

void TPlugForm::rebuild()
{
    // buttons() returns a list of its own, so the group can shrink during the loop. Deleting a
    // button also takes it out of the layout, which leaves just the stretch.
    for (QAbstractButton *button : Buttons->buttons()) {
        Buttons->removeButton(button);
        delete button;
    }
    FailedList->clear();
    m_plugins.clear();
    m_failed.clear();
    m_note->hide();
    for (const PluginInfo &info : Plugins::discover(m_folders, m_markerFolder)) {
        if (!info.ok) {
            m_failed.append(info);
            auto *item = new QListWidgetItem(
                style()->standardIcon(QStyle::SP_MessageBoxWarning),
                QStringLiteral("%1: %2").arg(QFileInfo(info.path).fileName(), info.failure),
                FailedList);
            item->setToolTip(info.path + QStringLiteral("\n") + info.failure);
            continue;
        }
        // Failed libraries use up no index: with a.so usable, b.so failed and c.so usable, the ids
        // are 0 and 1, matching the positions in m_plugins.
        const int index = int(m_plugins.size());
        m_plugins.append(info);
        auto *button = new QPushButton(
            style()->standardIcon(QStyle::SP_FileDialogDetailedView), info.name, ButtonGrp);
        button->setObjectName(QStringLiteral("Plugin%1").arg(index));
        button->setCheckable(true);
        button->setToolTip(info.hasWork ? info.path
                                        : info.path + QStringLiteral(" (no \"work\" entry)"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Buttons->addButton(button, index);
        // Inserts before the stretch: the first button goes to position 0 (count 1), the second to
        // 1 (count 2).
        m_buttonLayout->insertWidget(m_buttonLayout->count() - 1, button);
    }
    // button(0) is null when no plug-in is usable. Checking a button from code does not emit a
    // click, so nothing runs here.
    if (QAbstractButton *first = Buttons->button(0))
        first->setChecked(true);
    m_failedCaption->setVisible(!m_failed.isEmpty());
    FailedList->setVisible(!m_failed.isEmpty());
}

void TPlugForm::showNote(const QString &text)
{
    m_note->setText(text);
    m_note->show();
}

void TPlugForm::runButton(int index)
{
    if (index < 0 || index >= m_plugins.size())
        return;
    const PluginInfo &info = m_plugins[index];
    // The button runs the library it was made for: a file replaced since then is checked
    // again, a file gone runs nothing.
    if (!QFileInfo::exists(info.path)) {
        m_interaction.error(
            QStringLiteral("The plug-in \"%1\" is no longer in its folder.").arg(info.path));
        return;
    }
    const QString error = Plugins::run(info.path);
    if (!error.isEmpty())
        m_interaction.error(QStringLiteral("Plug-in \"%1\": %2").arg(info.name, error));
}
