/*
 * Mirrors the profile nodes of the center's tree in a flat list and passes the choice made there
 * back to the center. Data comes in through refill, which copies names and icons, and
 * syncFromCenter, which follows the center's selection; it goes out through onClicked and
 * connectSelected, which name a profile by its text. Both directions share m_syncing, so that a
 * change made by one does not start the other.
 */
#include "tree/ConnForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTreeView.h"
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TConnForm::TConnForm(QWidget *parent)
    : QDialog(parent)
    , m_heading(new QLabel(QStringLiteral("Connect to database!"), this))
    , m_toolBar(new QToolBar(this))
    , m_list(new QTreeWidget(this))
    , m_connect(new QPushButton(QStringLiteral("Connect"), this))
    , m_close(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("ConnForm"));
    setWindowTitle(QStringLiteral("Information"));
    QFont f = m_heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    m_heading->setFont(f);
    m_list->setObjectName(QStringLiteral("ProfileList"));
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_connect->setEnabled(false);
    m_connect->setDefault(true);

    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        onClicked(item);
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        onClicked(item);
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TConnForm::connectSelected);
    connect(m_connect, &QPushButton::clicked, this, &TConnForm::connectSelected);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_connect);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(420, 360);
}

TConnForm::~TConnForm() = default;

void TConnForm::attach(TFormCCenter *center)
{
    m_center = center;
    m_toolBar->clear();
    if (!center)
        return;
    // The same QAction objects are shared, not copied, so their enabled and checked states match
    // in both toolbars.
    m_toolBar->addActions(center->toolBar()->actions());
    connect(center, &TFormCCenter::profilesChanged, this, &TConnForm::refill);
    connect(center, &TFormCCenter::nodeSelected, this, &TConnForm::syncFromCenter);
    refill();
}

void TConnForm::refill()
{
    m_syncing = true;
    // Clearing moves the current item, and that signal would reach onClicked; m_syncing, set
    // first, keeps it from changing the center's selection while the list is rebuilt.
    m_list->clear();
    if (m_center) {
        const QTreeWidget *tree = m_center->ConnectLst;
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *node = tree->topLevelItem(i);
            auto *item = new QTreeWidgetItem(QStringList{node->text(0)});
            item->setIcon(0, node->icon(0));
            items << item;
        }
        m_list->addTopLevelItems(items);
    }
    m_syncing = false;
    syncFromCenter();
}

void TConnForm::syncFromCenter()
{
    if (m_syncing || !m_center)
        return;
    const QTreeWidgetItem *profile = m_center->GetSelectedConnection();
    m_syncing = true;
    QTreeWidgetItem *mine = nullptr;
    if (profile)
        for (int i = 0; i < m_list->topLevelItemCount() && !mine; ++i)
            if (m_list->topLevelItem(i)->text(0) == profile->text(0))
                mine = m_list->topLevelItem(i);
    // With no profile selected in the center, or no row of that name, mine is null and the list is
    // left without a current item.
    m_list->setCurrentItem(mine);
    m_syncing = false;
}

void TConnForm::prepareShow()
{
    refill();
    // The first profile is chosen only when nothing is current, so a selection already made in the
    // center stays.
    if (m_center && !m_center->ConnectLst->currentItem()
        && m_center->ConnectLst->topLevelItemCount() > 0)
        m_center->ConnectLst->setCurrentItem(m_center->ConnectLst->topLevelItem(0));
    syncFromCenter();
    setConnectEnabled(m_center && m_center->GetSelectedConnection());
}

void TConnForm::showEvent(QShowEvent *event)
{
    prepareShow();
    QDialog::showEvent(event);
}

void TConnForm::setConnectEnabled(bool on)
{
    m_connect->setEnabled(on);
}

void TConnForm::onClicked(QTreeWidgetItem *item)
{
    if (m_syncing || !item || !m_center)
        return;
    // selectProfile can make the center emit nodeSelected, which is connected to syncFromCenter;
    // the flag makes that call return at once.
    m_syncing = true;
    m_center->selectProfile(item->text(0));
    m_syncing = false;
    setConnectEnabled(true);
}

void TConnForm::connectSelected()
{
    if (!m_center || !m_list->currentItem())
        return;
    // Selecting again puts the center on the profile node itself, in case one of its child nodes
    // was current, before the command acts.
    m_center->selectProfile(m_list->currentItem()->text(0));
    m_center->command(QStringLiteral("ConnectToDB"))->trigger();
    accept();
}
