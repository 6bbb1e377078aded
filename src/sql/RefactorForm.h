#pragma once
#include <QDialog>
#include <QPointer>

class EditorHost;
class QListWidget;
class QPushButton;
class TSQLForm;

// The SQL map: the statements of an SQL editor one per row, each of which can be commented,
// deleted or executed on its own. Commenting and deleting write the statements back into the
// editor (recording its text before in the history first); "Click to Undo" puts back the text
// the map was opened on.
class TRefactorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRefactorForm(EditorHost &host, QWidget *parent = nullptr);

    // Shows the statements of `editor` (BuildSQLMap); the editor's text becomes UndoText.
    void setEditor(TSQLForm *editor);
    void BuildSQLMap();
    // The row commands on the selected row.
    void CommentActionExecute();
    void DeleteActionExecute();
    void ExecuteActionExecute();
    void Undo();

    QListWidget *RefactorList() const { return m_list; }
    QPushButton *undoStrip() const { return m_undo; }
    QAction *command(const QString &name) const;
    QString UndoText;
    // Kept for the window's callers; nothing reads or writes it here.
    QString Fulltext;

private:
    void writeBack();

    EditorHost &m_host;
    QPointer<TSQLForm> m_editor;
    QListWidget *m_list;
    QPushButton *m_undo;
};
