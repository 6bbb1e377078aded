#pragma once
#include "tables/UserForms.h"
#include <QDialog>

class QLineEdit;
class QPushButton;

// Grant or revoke a role. The caller sets `mode` (1 grant, anything else revoke) before showing
// the dialog; showing it sets the caption and the action button to "Grant" or "Revoke".
class TGrantFormA : public QDialog
{
    Q_OBJECT
public:
    explicit TGrantFormA(OpenSqlHook openSql, QWidget *parent = nullptr);
    void FormShow();
    void GrantButtonClick();

    int mode = 1;
    QLineEdit *Role;
    QLineEdit *Obj;
    QPushButton *GrantButton;
    QPushButton *CloseButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    OpenSqlHook m_openSql;
};
