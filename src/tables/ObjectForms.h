#pragma once
#include "tables/UserForms.h"
#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Names read from the object tree when a dialog is shown (users, objects).
using NameListHook = std::function<QStringList()>;

// "New tablespace".
class TSpaceForm : public QDialog
{
    Q_OBJECT
public:
    TSpaceForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent = nullptr);
    void Button1Click();
    // Asks for the datafile through a save-file dialog and puts the chosen path into TSDatafile.
    void browseDatafile();

    QLineEdit *TSName;
    QLineEdit *TSDatafile;
    QPushButton *BrowseButton;
    QPushButton *Button1;
    QPushButton *CloseButton;

private:
    Interaction &m_interaction;
    OpenSqlHook m_openSql;
};

// "SEQUENCE". The owner pick list SQUSER is refilled from `users` each time the dialog is shown;
// a chosen owner stays chosen while it is still listed.
class TSQForm : public QDialog
{
    Q_OBJECT
public:
    TSQForm(Interaction &interaction,
            OpenSqlHook openSql,
            NameListHook users,
            QWidget *parent = nullptr);
    void Button1Click();
    void refreshOwners();

    QLineEdit *SQNAME;
    QComboBox *SQUSER;
    QSpinBox *SQMIN;
    QSpinBox *SQMAX;
    QSpinBox *SQINC;
    QSpinBox *SQSTART;
    QCheckBox *DECVALUE;
    QCheckBox *CVal;
    QCheckBox *OVal;
    QRadioButton *R2;
    QRadioButton *R3;
    QSpinBox *SQCACHESIZE;
    QPushButton *Button1;
    QPushButton *CloseButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Interaction &m_interaction;
    OpenSqlHook m_openSql;
    NameListHook m_users;
};

// "Create synonym". The object list SynObj is editable and refilled from `objects` each time
// the dialog is shown, keeping the text typed.
class TSynCForm : public QDialog
{
    Q_OBJECT
public:
    TSynCForm(Interaction &interaction,
              OpenSqlHook openSql,
              NameListHook objects,
              QWidget *parent = nullptr);
    void Button1Click();
    void refreshObjects();

    QLineEdit *SynName;
    QComboBox *SynObj;
    QCheckBox *SynType;
    QPushButton *Button1;
    QPushButton *CancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Interaction &m_interaction;
    OpenSqlHook m_openSql;
    NameListHook m_objects;
};

// "Create Schema".
class TSchemaForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSchemaForm(OpenSqlHook openSql, QWidget *parent = nullptr);
    void Button1Click();

    QLineEdit *SCName;
    QPushButton *Button1;
    QPushButton *CloseButton;

private:
    OpenSqlHook m_openSql;
};

// "Create Data type": "Generate" composes the statement into GENTEXT, "Generate SQL" hands
// GENTEXT on as it stands.
class TFTYPE : public QDialog
{
    Q_OBJECT
public:
    explicit TFTYPE(OpenSqlHook openSql, QWidget *parent = nullptr);
    void Button3Click();
    void Button1Click();

    QLineEdit *TNAME;
    QLineEdit *TTYPE;
    QPushButton *Button3;
    QPlainTextEdit *GENTEXT;
    QPlainTextEdit *Example;
    QPushButton *Button1;
    QPushButton *CloseButton;

private:
    OpenSqlHook m_openSql;
};
