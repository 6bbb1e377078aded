/*
 * Builds three small dialogs that turn typed names and passwords into SQL text for users and
 * roles. Each button handler reads the widgets, lets the Ddl functions compose the statement and
 * passes it to the OpenSqlHook given at construction; nothing is executed here. The user and
 * password dialogs first run a Ddl check whose non-empty result is an error text: it is shown and
 * the dialog stays open for correction. Once past that point a dialog closes as accepted, with or
 * without a hook.
 */
#include "tables/UserForms.h"
#include "support/Interaction.h"
#include "tables/DdlTemplates.h"
#include "tables/FormWidgets.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace FormWidgets;

// The Interaction is kept by reference and must outlive the dialog. The widgets are children of
// the dialog, which deletes them.
TUForm::TUForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_openSql(std::move(openSql))
{
    setObjectName(QStringLiteral("UForm"));
    setWindowTitle(QStringLiteral("New user"));
    User = lineEdit(this, QStringLiteral("User"));
    Pwd = lineEdit(this, QStringLiteral("Pwd"), true);
    PwdC = lineEdit(this, QStringLiteral("PwdC"), true);
    GRANTOPT = new QComboBox(this);
    GRANTOPT->setObjectName(QStringLiteral("GRANTOPT"));
    // These captions are also data: Button1Click() passes the selected text unchanged to
    // Ddl::grantConnectStatement(), so rewording an item changes the SQL input, not just the
    // display.
    GRANTOPT->addItems({QStringLiteral("GRANT CONNECT, DBA TO "),
                        QStringLiteral("GRANT CONNECT, CREATE SESSION TO ")});
    GRANTOPT->setCurrentIndex(0);
    GrantCnt = checkBox(this, QStringLiteral("GrantCnt"), QStringLiteral("Grant connect"));
    GrantCnt->setChecked(true);
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Generate SQL"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User name"), User);
    form->addRow(QStringLiteral("Password"), Pwd);
    form->addRow(QStringLiteral("Confirm"), PwdC);
    // The check box takes the label's place in this row. Unchecking it does not disable the list;
    // the selection is simply ignored.
    form->addRow(GrantCnt, GRANTOPT);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(Button1, CloseButton));
    connect(Button1, &QPushButton::clicked, this, &TUForm::Button1Click);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TUForm::Button1Click()
{
    const QString failure = Ddl::checkNewUser(User->text(), Pwd->text(), PwdC->text());
    if (!failure.isEmpty()) {
        m_interaction.error(failure);
        return;
    }
    // The hook may be empty, so it is tested before use. It is called once for the new user and,
    // with the box checked, a second time for the grant, in that order because a grant needs an
    // existing user.
    if (m_openSql) {
        m_openSql(Ddl::newUserStatement(User->text(), Pwd->text()));
        if (GrantCnt->isChecked())
            m_openSql(Ddl::grantConnectStatement(GRANTOPT->currentText(), User->text()));
    }
    accept();
}

TPwdForm::TPwdForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_openSql(std::move(openSql))
{
    setObjectName(QStringLiteral("PwdForm"));
    // A placeholder caption. setUserName() does not touch the title, so the caller has to set
    // both.
    setWindowTitle(captionFor(QStringLiteral("unknown")));
    P1 = lineEdit(this, QStringLiteral("P1"), true);
    P2 = lineEdit(this, QStringLiteral("P2"), true);
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Generate SQL"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Password"), P1);
    form->addRow(QStringLiteral("Confirm"), P2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(Button1, CloseButton));
    connect(Button1, &QPushButton::clicked, this, &TPwdForm::Button1Click);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

// For the name demo this gives: New password for user "demo". The name is inserted as it is,
// without escaping quotes.
QString TPwdForm::captionFor(const QString &userName)
{
    return QStringLiteral("New password for user \"") + userName + QLatin1Char('"');
}

// The statement is for m_userName, not for the name in the caption, and that member is empty until
// setUserName() is called.
void TPwdForm::Button1Click()
{
    const QString failure = Ddl::checkPassword(P1->text(), P2->text());
    if (!failure.isEmpty()) {
        m_interaction.error(failure);
        return;
    }
    if (m_openSql)
        m_openSql(Ddl::passwordStatement(m_userName, P1->text()));
    accept();
}

TRoleForm::TRoleForm(OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_openSql(std::move(openSql))
{
    setObjectName(QStringLiteral("RoleForm"));
    setWindowTitle(QStringLiteral("New role"));
    RName = lineEdit(this, QStringLiteral("RName"));
    auto *group = new QGroupBox(QStringLiteral(" identified by "), this);
    group->setObjectName(QStringLiteral("IRadioBox"));
    NotIdentified = new QRadioButton(QStringLiteral("not identified"), group);
    UsedBy = new QRadioButton(QStringLiteral("used ..."), group);
    IdentifiedBy = new QRadioButton(QStringLiteral("by .."), group);
    // The button group only tracks which choice is checked and gives it an id; the group box does
    // the drawing. The ids set below must agree with the switch in Button1Click().
    IRadio = new QButtonGroup(this);
    IRadio->setObjectName(QStringLiteral("IRadio"));
    IRadio->addButton(NotIdentified, 0);
    IRadio->addButton(UsedBy, 1);
    IRadio->addButton(IdentifiedBy, 2);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(NotIdentified);
    groupLayout->addWidget(UsedBy);
    groupLayout->addWidget(IdentifiedBy);
    T1 = lineEdit(this, QStringLiteral("T1"));
    groupLayout->addWidget(T1);
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Generate SQL"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));
    // Makes Close the dialog's default button, so Enter in a line edit cancels instead of
    // generating SQL.
    CloseButton->setDefault(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Role name"), RName);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addLayout(buttonRow(Button1, CloseButton));
    connect(Button1, &QPushButton::clicked, this, &TRoleForm::Button1Click);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TRoleForm::Button1Click()
{
    // No radio button is checked at the start, and checkedId() is then -1. That reaches the
    // default branch and keeps None, which is distinct from an explicit "not identified".
    Ddl::RoleIdentification how = Ddl::RoleIdentification::None;
    switch (IRadio->checkedId()) {
    case 0:
        how = Ddl::RoleIdentification::NotIdentified;
        break;
    case 1:
        how = Ddl::RoleIdentification::Using;
        break;
    case 2:
        how = Ddl::RoleIdentification::By;
        break;
    default:
        break;
    }
    // The text of T1 is passed along for every choice; the kind of identification travels
    // separately in how.
    if (m_openSql)
        m_openSql(Ddl::roleStatement(RName->text(), how, T1->text()));
    accept();
}
