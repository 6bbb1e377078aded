#pragma once
#include "tables/UserForms.h"
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSqlDriver;
class QStackedWidget;
class QWidget;

// The ALTER TABLE statement that adds or drops one constraint. Nothing here touches a database.
namespace ConstraintSql {

enum class Kind { PrimaryKey, ForeignKey, Check, Unique };

struct Request
{
    bool create = true;
    Kind kind = Kind::PrimaryKey;
    QString table;     // the table changed
    QString fields;    // its columns, separated by commas
    QString refTable;  // a foreign key's referenced table
    QString refFields; // and its columns
    QString check;     // a check constraint's condition, as typed
    QString name;      // the constraint's name
};

// The statement, without a closing semicolon. Names are written as a script shows them (plain
// names as typed, others quoted for `driver`); a column list is split at its commas and each
// column written so; the check condition is written as typed. MySQL and MariaDB name no primary
// key: one is dropped with DROP PRIMARY KEY (`driverName` "QMYSQL").
QString statement(const Request &request, const QSqlDriver *driver, const QString &driverName);

// Why the database behind `driverName` cannot take such a statement; empty when it can. SQLite
// neither adds nor drops a constraint of an existing table.
QString unsupported(const QString &driverName);

} // namespace ConstraintSql

// "Create constraint wizard": six pages from the operation to the statement, which opens in a
// new SQL editor. It runs nothing. One instance keeps its entries between uses.
class TWzdKey : public QDialog
{
    Q_OBJECT
public:
    TWzdKey(Interaction &interaction, OpenSqlHook openSql, QWidget *parent = nullptr);

    // The database the statement is written for (nullptr and "" for none).
    void setDatabase(const QString &driverName, const QSqlDriver *driver);
    // The table the constraint is for, as selected where the wizard was opened from.
    void setTable(const QString &table);
    // Writes the script that makes a table again with its rows (SQLite); throws AppError.
    // Without it the wizard offers no such script.
    void setRebuildScript(std::function<QString(const QString &table)> rebuild);
    // "Write the table-rebuild script": opens the script for the table in a new SQL editor.
    void RebuildClick();

    void NextClick();
    void BackClick();
    void BitBtn3Click();
    int page() const;

    QRadioButton *KeyCreate;
    QRadioButton *KeyDrop;
    QRadioButton *KeyPrim;
    QRadioButton *KeyFore;
    QRadioButton *KeyCheck;
    QRadioButton *KeyUnique;
    QLineEdit *MainTableEdit;
    QLineEdit *FieldEditX;
    QLineEdit *TableEdit;
    QLineEdit *FieldEdit;
    QLineEdit *Check;
    QLineEdit *KeyName;
    QPlainTextEdit *SQL;
    QLabel *Banner;
    QPushButton *Next;
    QPushButton *Back;
    QPushButton *Close;
    // On the first page, for SQLite: why no constraint can be altered, and the way out.
    QLabel *SqliteNote;
    QPushButton *Rebuild;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void arrive(int page);
    void showPage(int page);
    ConstraintSql::Kind kind() const;

    Interaction &m_interaction;
    OpenSqlHook m_openSql;
    QStackedWidget *m_pages;
    QWidget *m_foreignPane;
    QWidget *m_checkPane;
    QWidget *m_fieldPane;
    QString m_driverName;
    const QSqlDriver *m_driver = nullptr;
    std::function<QString(const QString &table)> m_rebuild;
    QString m_prefix;
    QString m_suffix;
};
