#pragma once
#include "connections/FieldKind.h"
#include <QDialog>
#include <QList>
#include <QStringList>
#include <atomic>
#include <functional>

class AppError;
class Cfg;
class ExecWorker;
class Interaction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSqlDriver;
class QStackedWidget;

// The CREATE TABLE script of a query's result columns, optionally preceded by the statements
// that create an owner and a tablespace. Nothing here touches a database.
namespace DdlScript {

struct Column
{
    QString label; // the column's display name
    FieldKind kind = FieldKind::Unknown;
    int size = 0; // written in brackets after the type name when not 0
};

struct Options
{
    QString programTitle; // named in the first line
    QString table;
    bool createOwner = false;
    QString owner;
    QString password;
    bool createTableSpace = false;
    QString tableSpace;
    QString dataDir; // where the tablespace's data file goes
    int dbType = 0;  // the database kind whose column type names are used (setting "DBType")
};

// One identifier as the script writes it: as typed when it is plain (a letter, then letters,
// digits and underscores, and no reserved word), otherwise quoted with `driver`'s identifier
// quotes (a double quote without a driver). An empty text stays empty.
QString scriptPart(const QString &part, const QSqlDriver *driver);
// A possibly qualified name ("owner.table"): each part between dots as scriptPart writes it.
QString scriptName(const QString &name, const QSqlDriver *driver);

// The script's lines, without line ends; an empty line is an empty text.
QStringList lines(const QList<Column> &columns, const Options &options, const QSqlDriver *driver);
// The lines, each followed by CR LF.
QString text(const QList<Column> &columns, const Options &options, const QSqlDriver *driver);

} // namespace DdlScript

// The DDL structure wizard: runs a query on a connection of its own only to learn its result
// columns, and derives a CREATE TABLE script from them, optionally preceded by the statements
// that create an owner and a tablespace. The user edits the script, and it opens in a new SQL
// editor; nothing of it runs here. Four pages: 0 "Enter SQL Script", 1 "Select tables and
// fields", 2 "Preview and edit sql code", 3 "Finish".
//
// The query runs on the wizard's execution thread; while it runs the window answers, Stop ends
// it and the page buttons wait. The owner's password lives only in its field while the wizard
// is open; it is cleared when the wizard closes and never stored.
class TWzdSt : public QDialog
{
    Q_OBJECT
public:
    enum Page { SqlPage = 0, OptionsPage = 1, ScriptPage = 2, FinishPage = 3 };

    TWzdSt(Cfg &cfg, Interaction &interaction, QWidget *parent = nullptr);
    ~TWzdSt() override;

    // Closes the wizard's connection and makes `connectionString` the one opened at the next run.
    void setConnectionString(const QString &connectionString);
    // The query (the launcher's text).
    void setSQLSQ(const QString &sql);
    QString SQLSQ() const;
    // The table the launcher names (the object tree's current table); without one the table
    // name comes from the query's FROM.
    void setLaunchTable(const QString &table);
    // The program's title, named in the script's first line.
    void setProgramTitle(const QString &title) { m_programTitle = title; }
    // The data directory, where the tablespace's data file is put.
    void setDataDir(const QString &dir) { m_dataDir = dir; }
    // Errors of the query go here (the application's error handler); without one they are
    // shown as an error box.
    void setErrorHandler(std::function<void(const AppError &)> handler);
    // Opens the finished script in a new SQL editor.
    void setOpenScript(std::function<void(const QString &)> open);

    int page() const;
    // Whether the query runs now.
    bool busy() const { return m_busy; }
    // The script as it stands on page 2 (as edited), every line ending with CR LF.
    QString script() const;

    void NextClick();
    void BackClick();
    // Stops the query under way.
    void Stop();

    QStackedWidget *pages() const { return m_pages; }
    QPlainTextEdit *SQLSQText() const { return m_query; }
    QCheckBox *PrimaryKey() const { return m_primaryKey; }
    QCheckBox *CreateOwner() const { return m_createOwner; }
    QCheckBox *CreateTableSpace() const { return m_createTableSpace; }
    QLineEdit *TableName() const { return m_table; }
    QLineEdit *OwnerName() const { return m_owner; }
    QLineEdit *OwnerPassword() const { return m_password; }
    QLineEdit *TableSpaceName() const { return m_tableSpace; }
    // Tells on page 1 what is missing before the script can be made.
    QLabel *optionsMessage() const { return m_optionsMessage; }
    QPlainTextEdit *SQL() const { return m_script; }
    QLabel *banner() const { return m_banner; }
    QLabel *pageCaption() const { return m_pageCaption; }
    QLabel *progressText() const { return m_progressText; }
    QPushButton *BackButton() const { return m_back; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *CloseButton() const { return m_close; }
    QPushButton *StopButton() const { return m_stopButton; }

    void done(int result) override;
    void reject() override;

signals:
    // Emitted on the window's thread when a run of the query has ended, well or not.
    void workDone(bool ok);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildPages();
    void goTo(int page);
    void updateOptionControls();
    void fillTableName();
    bool optionsComplete();
    void setBusy(bool busy, const QString &text = QString());
    void generate();
    void
    generated(const QString &script, const QString &error, const QString &errorClass, bool stopped);
    void finish();

    Cfg &m_cfg;
    Interaction &m_interaction;
    ExecWorker *m_worker;
    std::function<void(const AppError &)> m_errorHandler;
    std::function<void(const QString &)> m_openScript;
    std::atomic_bool m_stop{false};
    bool m_busy = false;
    bool m_closeWhenIdle = false;
    QString m_programTitle;
    QString m_dataDir;
    QString m_launchTable;

    QLabel *m_banner;
    QLabel *m_pageCaption;
    QStackedWidget *m_pages;
    QPlainTextEdit *m_query;
    QCheckBox *m_primaryKey;
    QCheckBox *m_createOwner;
    QCheckBox *m_createTableSpace;
    QLineEdit *m_table;
    QLineEdit *m_owner;
    QLineEdit *m_password;
    QLineEdit *m_tableSpace;
    QLabel *m_optionsMessage;
    QPlainTextEdit *m_script;
    QLabel *m_finishText;
    QLabel *m_progressText;
    QProgressBar *m_progress;
    QPushButton *m_stopButton;
    QPushButton *m_back;
    QPushButton *m_next;
    QPushButton *m_close;
};
