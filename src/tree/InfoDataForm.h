#pragma once
#include "tree/ObjectSearch.h"
#include <QDialog>
#include <functional>

class DbConnection;
class QComboBox;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QToolButton;

// The object search window ("Search for object"): looks the typed name pattern up in the
// catalogue of the main connection (tables, procedures, fields; pattern rules in
// ObjectSearch.h) and lists what it found with its kind, one "Kind : name" line each. The
// "Object type" list names the kinds found with their counts; the name box keeps the patterns
// searched for in its drop-down. "Find object" searches all three kinds; its menu holds "Find
// tables", "Find procedures" and "Find fields". Escape and "Close" close it.
//
// The connection getter answers the main connection (or nullptr); a search without an open
// connection fails with DatabaseError, which reaches the error reporter.
class TInfoDataForm : public QDialog
{
    Q_OBJECT
public:
    using ConnectionGetter = std::function<DbConnection *()>;

    explicit TInfoDataForm(ConnectionGetter connection, QWidget *parent = nullptr);

    // Runs one search (several kinds in turn) with the name box text and shows the result.
    // The result text is emptied first; answers what was found.
    QList<ObjectSearch::Match> search(const QList<ObjectSearch::Kind> &kinds);

    QComboBox *objectName() const { return m_name; }
    QListWidget *objectType() const { return m_types; }
    QPlainTextEdit *result() const { return m_result; }
    QStatusBar *statusBar() const { return m_status; }
    QToolButton *findButton() const { return m_find; }
    QAction *command(const QString &name) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rememberPattern(const QString &pattern);

    ConnectionGetter m_connection;
    QComboBox *m_name;
    QListWidget *m_types;
    QToolButton *m_find;
    QMenu *m_findMenu;
    QPlainTextEdit *m_result;
    QStatusBar *m_status;
};
