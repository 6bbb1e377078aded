#pragma once
#include "connections/Database.h"
#include <QDialog>

class Interaction;
class QLineEdit;

// The login asked for by "Connect with another login": a user name (filled from the connection
// string) and a password. Runs through Interaction::execDialog, so tests answer it.
class TLoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TLoginDialog(QWidget *parent = nullptr);

    QLineEdit *userBox() const { return m_user; }
    QLineEdit *passwordBox() const { return m_password; }

    // A login handler for DbConnection::setLoginHandler that shows a new dialog each time it is
    // asked. `parent` may be null; the interaction outlives the handler.
    static DbConnection::LoginHandler handler(Interaction &interaction, QWidget *parent = nullptr);

private:
    QLineEdit *m_user;
    QLineEdit *m_password;
};
