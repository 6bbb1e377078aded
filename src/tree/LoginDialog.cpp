/*
 * Asks for a user name and a password in a small modal dialog. handler() wraps it as a callback
 * that builds a new dialog for each request, offers the given user name and writes both texts back
 * only when the dialog is accepted.
 */
#include "tree/LoginDialog.h"
#include "support/Interaction.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>

TLoginDialog::TLoginDialog(QWidget *parent)
    : QDialog(parent)
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Database Login"));
    m_user->setObjectName(QStringLiteral("UserName"));
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("User Name:"), m_user);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(buttons);
}

DbConnection::LoginHandler TLoginDialog::handler(Interaction &interaction, QWidget *parent)
{
    // Turns null when the parent widget is destroyed, so a handler kept longer than its parent
    // opens the dialog without one.
    QPointer<QWidget> owner(parent);
    return [&interaction, owner](QString &user, QString &password) {
        TLoginDialog dialog(owner.data());
        dialog.userBox()->setText(user);
        // With the name already filled in, typing can start at the password.
        if (!user.isEmpty())
            dialog.passwordBox()->setFocus();
        // On cancel the caller's `user` and `password` stay as they were.
        if (interaction.execDialog(dialog) != QDialog::Accepted)
            return false;
        user = dialog.userBox()->text();
        password = dialog.passwordBox()->text();
        return true;
    };
}
