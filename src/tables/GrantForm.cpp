/*
 * Collects a role and an object name and passes the grant or revoke statement built from them to
 * the hook given at construction; one window serves both actions, and its mode decides which.
 */
#include "tables/GrantForm.h"
#include "tables/DdlTemplates.h"
#include "tables/FormWidgets.h"
#include <QFormLayout>
#include <QVBoxLayout>

using namespace FormWidgets;

TGrantFormA::TGrantFormA(OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_openSql(std::move(openSql))
{
    setObjectName(QStringLiteral("GrantFormA"));
    setWindowTitle(QStringLiteral("Grant and Revoke"));
    Role = lineEdit(this, QStringLiteral("Role"));
    Obj = lineEdit(this, QStringLiteral("Obj"));
    GrantButton = button(this, QStringLiteral("GrantButton"), QStringLiteral("Grant"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Role"), Role);
    form->addRow(QStringLiteral("Object"), Obj);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(GrantButton, CloseButton));
    connect(GrantButton, &QPushButton::clicked, this, &TGrantFormA::GrantButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TGrantFormA::FormShow()
{
    const QString action = mode == 1 ? QStringLiteral("Grant") : QStringLiteral("Revoke");
    setWindowTitle(action);
    GrantButton->setText(action);
}

void TGrantFormA::showEvent(QShowEvent *event)
{
    // Done on each show, so a mode changed between two uses of one dialog still reaches the
    // caption and button.
    FormShow();
    QDialog::showEvent(event);
}

void TGrantFormA::GrantButtonClick()
{
    // The hook may be empty: the dialog then closes as accepted without passing a statement on.
    if (m_openSql)
        m_openSql(Ddl::grantStatement(mode, Role->text(), Obj->text()));
    accept();
}
