#pragma once
#include "tables/UserForms.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QsciScintilla;

// "Trigger".
class TTrigForm : public QDialog
{
    Q_OBJECT
public:
    TTrigForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent = nullptr);
    void Button1Click();

    QCheckBox *TrInsert;
    QCheckBox *TrDelete;
    QCheckBox *TrUpdate;
    QLineEdit *FieldName;
    QComboBox *TrType;
    QLineEdit *TrigName;
    QLineEdit *Tablist;
    QPlainTextEdit *Body;
    QPushButton *Button1;
    QPushButton *CloseButton;

private:
    Interaction &m_interaction;
    OpenSqlHook m_openSql;
};

// Procedure, function, view, package and package body. The caller chooses the kind in ProcType
// before showing the dialog; showing it or changing the kind sets the caption " New " + kind
// and clears owner and name.
class TProcForm : public QDialog
{
    Q_OBJECT
public:
    TProcForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent = nullptr);
    void Button1Click();
    void FormShow();
    void ProcTypeChange();
    void UseParamClick();

    QLineEdit *ProcName;
    QComboBox *OwnList;
    QComboBox *ProcType;
    QCheckBox *Replace;
    QComboBox *SplitFormat;
    QCheckBox *UseParam;
    QGroupBox *ParamGroup;
    QPlainTextEdit *Param;
    QsciScintilla *ProcText;
    QPushButton *Button1;
    QPushButton *CloseButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Interaction &m_interaction;
    OpenSqlHook m_openSql;
};

// "Create Index": "Generate" composes the statement into GENTEXT, "Generate SQL" hands GENTEXT
// on as it stands.
class TFIndex : public QDialog
{
    Q_OBJECT
public:
    explicit TFIndex(OpenSqlHook openSql, QWidget *parent = nullptr);
    void Button3Click();
    void Button1Click();

    QLineEdit *TNAME;
    QLineEdit *XNAME;
    QCheckBox *Scans;
    QCheckBox *BmpIndex;
    QPushButton *Button3;
    QPlainTextEdit *GENTEXT;
    QPlainTextEdit *Example;
    QPushButton *Button1;
    QPushButton *CloseButton;

private:
    OpenSqlHook m_openSql;
};
