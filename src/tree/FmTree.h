#pragma once
#include <QDialog>
#include <functional>

class DbConnection;
class Interaction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDataKeeper;
class UserStore;

// "Test DB Tree (Ver.3)": shows a table in which each row names its parent as a tree. The
// options (table, text field, id field, root condition) are kept between runs under
// "\Save\TestTree". "Get Tree" loads the rows whose parent is 0; selecting a node loads its
// children with "select * from " + table + " " + root + " " + id on the main connection.
//
// The statement is put together from the options as typed: this is a tool for the user's own
// tables and runs what the user asked for. Query errors are thrown (DatabaseError) to the
// error reporter; the tree keeps what it held.
class TFmTree : public QDialog
{
    Q_OBJECT
public:
    using ConnectionGetter = std::function<DbConnection *()>;
    // The id of a node, as an integer (Qt::UserRole of column 0).
    static constexpr int IdRole = Qt::UserRole;
    // True when the last load of the node gave it children (Qt::UserRole + 1).
    static constexpr int HasChildrenRole = Qt::UserRole + 1;

    TFmTree(UserStore &store,
            Interaction &interaction,
            ConnectionGetter connection,
            QWidget *parent = nullptr);

    // "Get Tree": clears the tree, shows the page "Tree" and loads the top level (parent 0).
    void GetTree();
    // Loads the children of `node` (nullptr: the top level) with the parent id `id`, replacing
    // its old children. Answers false when the options are incomplete ("Enter all fields" is
    // shown, nothing runs).
    bool loadChildren(QTreeWidgetItem *node, int id);
    // The statement that loads the children of `id`.
    QString statement(int id) const;

    QTabWidget *pages() const { return m_pages; }
    QLineEdit *tableEdit() const { return m_table; }
    QLineEdit *textFieldEdit() const { return m_textField; }
    QLineEdit *idFieldEdit() const { return m_idField; }
    QLineEdit *rootEdit() const { return m_root; }
    QTreeWidget *tree() const { return m_tree; }
    QPlainTextEdit *sqlText() const { return m_sql; }
    QLabel *nodeInfo() const { return m_info; }
    QPushButton *getTreeButton() const { return m_getTree; }
    TDataKeeper *keeper() const { return m_keeper; }

private:
    void nodeSelected();

    Interaction &m_interaction;
    ConnectionGetter m_connection;
    QTabWidget *m_pages;
    QLineEdit *m_table;
    QLineEdit *m_textField;
    QLineEdit *m_idField;
    QLineEdit *m_root;
    QPushButton *m_getTree;
    QTreeWidget *m_tree;
    QPlainTextEdit *m_sql;
    QLabel *m_info;
    TDataKeeper *m_keeper;
};
