#pragma once
#include "tables/DataTools.h"
#include "tables/UserForms.h"
#include <QDialog>
#include <QWidget>
#include <atomic>
#include <functional>

class ExecWorker;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// "Description": a text summary of a grid's fields and row count.
class TDescFormX : public QWidget
{
    Q_OBJECT
public:
    // What a grid is made of when it is described; nothing when the grid is gone.
    struct Source
    {
        QList<DataTools::GridField> fields;
        int recordCount = -1; // -1: the row set is closed
    };
    using SourceHook = std::function<std::optional<Source>()>;

    TDescFormX(Interaction &interaction, QWidget *parent = nullptr);

    // Remembers the grid (`source` reads it again at "Update") and describes it.
    void CreateInfo(SourceHook source);
    void Update();
    void Save();
    void Print();

    QPlainTextEdit *DetailData;
    QPushButton *UpdateButton;

private:
    Interaction &m_interaction;
    SourceHook m_source;
};

// "Fill table": an INSERT script of random rows for a table, opened in a new SQL editor, or the
// rows inserted directly on the dialog's own connection with progress and Stop.
class TGenDataForm : public QDialog
{
    Q_OBJECT
public:
    TGenDataForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent = nullptr);
    ~TGenDataForm() override;

    // The dialog's connection (closed first).
    void setConnectionString(const QString &connectionString);
    // Appends text to the editor the open hook opened last. With it a generated script goes
    // to the editor in pieces (the first through the open hook); without it in one text.
    void setAppendSql(std::function<void(const QString &text)> appendSql)
    {
        m_appendSql = std::move(appendSql);
    }

    void OpenTabelClick(); // "Open"
    void GenerateClick();  // "Generate": the script
    void FillClick();      // "Fill directly"
    void StopClick();
    bool isBusy() const { return m_busy; }

    QLineEdit *TabName;
    QListWidget *FieldLst;
    QSpinBox *RowsCount;
    QProgressBar *GenProgress;
    QLabel *Status;
    QPushButton *OpenButton;
    QPushButton *GenerateButton;
    QPushButton *FillButton;
    QPushButton *StopButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    QList<DataTools::FillColumn> checkedColumns() const;
    void setBusy(bool busy);
    void fillDone(const DataTools::FillSummary &summary, const QString &error);
    // Hands a complete generated script to the editor, piece by piece, freeing each.
    void deliverScript(QList<QByteArray> &pieces);

    Interaction &m_interaction;
    OpenSqlHook m_openSql;
    std::function<void(const QString &text)> m_appendSql;
    ExecWorker *m_worker;
    QList<DataTools::FillColumn> m_columns;
    QString m_driverName;
    std::atomic<bool> m_stop{false};
    bool m_busy = false;
};
