#pragma once
#include "sql/AliasResolver.h"
#include "sql/ColumnCache.h"
#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class Cfg;
class CompletionElements;
class PlatformServices;
class ProfileStore;
class QTreeView;
class TSQLForm;
class TemplateStore;

// The code completion list: a small borderless window at the caret of an SQL editor offering
// keywords, the columns of the table opened last, object names of the tree and template
// names, every entry whose text contains the word typed before the caret (letter case
// ignored). Names starting with the word come first, then those containing it; within each,
// the kinds the clause at the caret expects come first (tables and views after FROM, columns
// after SELECT or WHERE), then the others in their sources' order. The first entry is
// selected, so Enter takes what is shown on top. After "name." it offers
// the columns of the table that name stands for in the statement at the caret (an alias of its
// FROM or JOIN clauses, or a table), read from the editor's connection on first use and kept.
// The chosen entry replaces the word at the caret. One window serves every editor; it floats
// above the editor while open and gives the keys back to it.
class TFormCode : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Keyword, Field, Element, Template, Column };
    struct Entry
    {
        QString caption;
        QString detail;
        Kind kind = Kind::Keyword;
        int elementCode = -1;
    };

    struct Sources
    {
        Cfg *cfg = nullptr;
        CompletionElements *elements = nullptr;
        TemplateStore *templates = nullptr;
        ProfileStore *profiles = nullptr;
        PlatformServices *platform = nullptr;
        // The keyword list "Template.lst" (one keyword a line); read once, by InitForm.
        QString keywordFile;
        // The kind of an object of the tree by its element code ("table", "view", ...).
        std::function<QString(int elementCode)> kindName;
        // The statement delimiter of the current schema.
        std::function<QString()> delimiter;
        // Whether objects of an element code can follow FROM (tables, views, synonyms).
        std::function<bool(int elementCode)> isRelation;
    };

    explicit TFormCode(Sources sources, QWidget *parent = nullptr);
    ~TFormCode() override;

    // Reads the keyword list (run when the window is made).
    void InitForm();
    QStringList keywords() const { return m_keywords; }

    // Lets `editor` drive the window: its keys while completion is open, "." with
    // "SmartAutoComplete", and Ctrl+Space through its "ShowTemplate" command.
    void attach(TSQLForm &editor);
    // Opens completion at the caret of `editor`.
    void ShowTemplate(TSQLForm &editor);
    // Refills the list for a prefix.
    void LoadTemplate(const QString &filter);
    void UpdateCodeCompletion(const QString &codeEnter);
    // Replaces the word at the caret by the selected entry (the first when none is selected)
    // and closes the window; nothing happens while the list is empty.
    void AcceptCompletion();
    void closeCompletion();

    bool CodeOpen() const { return m_codeOpen; }
    bool Opened() const { return m_opened; }
    QString EnteredCode() const { return m_enteredCode; }
    const std::vector<Entry> &entries() const;
    int currentRow() const;
    QTreeView *list() const { return m_view; }
    // The table whose columns the list shows after "name."; empty otherwise.
    QString memberTable() const { return m_memberTable; }
    // What the clause at the caret expects, found when the window opened.
    AliasResolver::Expect expected() const { return m_expect; }
    QStringList derivedColumns() const { return m_derivedColumns; }
    ColumnCache &columnCache() { return m_columns; }
    TSQLForm *editor() const;

signals:
    // Columns read from a connection arrived (for tests and the list).
    void columnsArrived(const QString &table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Model;
    bool editorKey(TSQLForm &editor, class QKeyEvent *key);
    bool listKey(class QKeyEvent *key);
    void place(TSQLForm &editor);
    QString connectionKey(TSQLForm &editor) const;
    // The columns of `table`; starts reading them when they are not known yet.
    std::optional<QList<ColumnCache::Column>> columnsFor(TSQLForm &editor, const QString &table);
    void moveIntoList(int key);
    // Shows `list` with its first entry selected.
    void present(std::vector<Entry> list);
    // The place of an entry's kind in the list: lower comes first.
    int kindRank(const Entry &e) const;
    QIcon iconOf(Kind kind) const;

    Sources m_src;
    QStringList m_keywords;
    Model *m_model;
    QTreeView *m_view;
    QPointer<TSQLForm> m_editor;
    bool m_codeOpen = false;
    bool m_opened = false;
    QString m_enteredCode;
    QString m_memberTable;
    AliasResolver::Expect m_expect = AliasResolver::Expect::Anything;
    // After "alias." of a derived table: the names its select list gives.
    QStringList m_derivedColumns;
    ColumnCache m_columns;
};
