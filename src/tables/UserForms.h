#pragma once
#include <QDialog>
#include <functional>

class Interaction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Receives a composed statement; the main window opens it in a new SQL editor without running
// it.
using OpenSqlHook = std::function<void(const QString &sql)>;

// "New user": composes CREATE USER and, when "Grant connect" is checked, a grant statement in a
// second editor.
class TUForm : public QDialog
{
    Q_OBJECT
public:
    TUForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent = nullptr);
    void Button1Click();

    QLineEdit *User;
    QLineEdit *Pwd;
    QLineEdit *PwdC;
    QComboBox *GRANTOPT;
    QCheckBox *GrantCnt;
    QPushButton *Button1;
    QPushButton *CloseButton;

private:
    Interaction &m_interaction;
    OpenSqlHook m_openSql;
};

// New password of one user. The caller sets the user name and the caption
// (captionFor(userName)) before showing it.
class TPwdForm : public QDialog
{
    Q_OBJECT
public:
    TPwdForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent = nullptr);
    static QString captionFor(const QString &userName);
    void setUserName(const QString &name) { m_userName = name; }
    QString userName() const { return m_userName; }
    void Button1Click();

    QLineEdit *P1;
    QLineEdit *P2;
    QPushButton *Button1;
    QPushButton *CloseButton;

private:
    Interaction &m_interaction;
    OpenSqlHook m_openSql;
    QString m_userName;
};

// "New role".
class TRoleForm : public QDialog
{
    Q_OBJECT
public:
    TRoleForm(OpenSqlHook openSql, QWidget *parent = nullptr);
    void Button1Click();

    QLineEdit *RName;
    // The " identified by " choice: ids 0 "not identified", 1 "used ...", 2 "by ..".
    QButtonGroup *IRadio;
    QRadioButton *NotIdentified;
    QRadioButton *UsedBy;
    QRadioButton *IdentifiedBy;
    QLineEdit *T1;
    QPushButton *Button1;
    QPushButton *CloseButton;

private:
    OpenSqlHook m_openSql;
};
