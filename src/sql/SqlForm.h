#pragma once
#include "connections/Database.h"
#include "sql/SqlRunner.h"
#include <QWidget>

class EditorHost;
class QComboBox;
class QMenu;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QsciScintilla;
class TExForm;

// An SQL editor page: the text, the choice of connection profile with the editor's own
// connection, and the result tabs of the queries it ran. Execute (F5) and Execute each
// (Ctrl+F5) run the text; every statement is recorded in the history.
class TSQLForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSQLForm(EditorHost &host, QWidget *parent = nullptr);
    ~TSQLForm() override;

    QsciScintilla *GSQL() const { return m_editor; }
    QComboBox *ConnectLst() const { return m_profiles; }
    QTabWidget *Grids() const { return m_grids; }
    DbConnection &Selected() { return m_connection; }
    QAction *command(const QString &name) const;

    void FillProfileList();
    // Selects the profile named `name` when the list holds it; answers whether it did.
    bool selectProfile(const QString &name);
    void SyncConnection();

    void RunSQL(const QString &cmd);
    qint64 ExecQuery(const QString &sql);
    QString GetText() const;
    void SetText(const QString &newText);
    QString GetFields(const QString &tableName);
    QString GetDBName() const;
    void CloseCurrentResult();
    void SelectLast(QTabWidget *pc, int iconIndex);
    bool
    FindInSQLByText(const QString &searchText, bool caseSensitive = false, bool wholeWords = false);
    void UpdateSQLEditorCaption();
    // " Ln %d, Col %d, Len %d %s"
    QString caretStatus() const;

    // The script's file; empty for a new script.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);

    int zoomPercent() const { return m_zoom; }
    void setZoomPercent(int percent);

    void SmartExecExecute();
    void ExecEachExecute();

signals:
    void captionChanged(const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addCommand(const QString &name,
                        const QString &caption,
                        const QString &hint = QString(),
                        const QKeySequence &key = QKeySequence());
    void buildCommands();
    SqlRunner::Options runOptions();
    SqlRunner::Hooks runHooks();
    int OpenResultTab(const QString &sql);
    void commentBlock();
    void commentLine();
    void openSelected();

    EditorHost &m_host;
    DbConnection m_connection;
    SqlRunner m_runner;
    QsciScintilla *m_editor;
    QComboBox *m_profiles;
    QTabWidget *m_grids;
    QToolBar *m_toolbar;
    QSpinBox *m_zoomBox;
    QString m_fileName;
    int m_zoom = 100;
    int m_baseFontSize = 10;
};
