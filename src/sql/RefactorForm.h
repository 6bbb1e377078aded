#pragma once
#include "sql/SqlMap.h"
#include <QDialog>
#include <QPointer>
#include <vector>

class EditorHost;
class QListWidget;
class QPushButton;
class TSQLForm;

// The SQL map: the statements of an SQL editor one per row (pieces holding only comments are
// listed as such), each of which can be commented, deleted or executed on its own. Commenting
// and deleting change that statement's text in the editor and nothing else (recording the text
// before in the history first); choosing a row moves the editor to its statement; "Click to
// Undo" puts back the text the map was opened on.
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
    // Replaces the editor's text by `text` (the map's change) and lists its pieces again.
    void writeBack(const QString &text);
    void listPieces(int current);
    void showInEditor(int row);

    EditorHost &m_host;
    QPointer<TSQLForm> m_editor;
    QListWidget *m_list;
    QPushButton *m_undo;
    std::vector<SqlMapEntry> m_entries; // the rows' pieces of the editor's text
};
