#pragma once
#include <QWidget>
#include <functional>

class Interaction;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TemplateStore;

// The template window "SQL Template": the templates of the list file and the snapshot files
// in one tree with a preview; opening a node hands its (macro-replaced) text to a new SQL
// editor. A template's text is edited in the preview and kept in its file (see saveShown). Docked
// in the main window's side panel; the tree is rebuilt at every show.
class TMForm : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Opens a text in a new SQL editor with no profile.
        std::function<void(const QString &sql)> openSql;
        // Replaces the script macros ("%date%", "%tablename%", ...).
        std::function<QString(const QString &text)> prepareScript;
        // Reports a failure (message and error class) to the error reporter.
        std::function<void(const QString &msg, const QString &classname)> showError;
    };

    TMForm(TemplateStore &store, Interaction &interaction, Hooks hooks, QWidget *parent = nullptr);

    QTreeWidget *Tree() const { return m_tree; }
    QPlainTextEdit *Preview() const { return m_preview; }
    QTreeWidgetItem *templatesRoot() const { return m_templates; }
    QTreeWidgetItem *snapshotsRoot() const { return m_snapshots; }
    QAction *command(const QString &name) const;

    void Reload();
    void Find(const QString &text);
    // Writes a snapshot of `sqlscript` now; answers its file name.
    QString CreateNewSnapshot(const QString &sqlscript, const QDateTime &at);
    QString GetSnapshotDir() const;

    // Writes the text the preview shows back to its template when it was changed; called on
    // leaving the template, on "Save template", when the window hides and at exit.
    void saveShown();

    void AddModules();
    void Delete();
    void Rename();
    void Clear();
    void OkClick();
    void FindInTemplate();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addCommand(const QString &name,
                        const QString &caption,
                        const QString &hint,
                        const QKeySequence &key = {});
    void preview(QTreeWidgetItem *item);
    // Runs `f`, reporting a failure instead of letting it escape.
    void guarded(const std::function<void()> &f);
    bool isTemplate(const QTreeWidgetItem *item) const;
    bool isSnapshot(const QTreeWidgetItem *item) const;

    TemplateStore &m_store;
    Interaction &m_interaction;
    Hooks m_hooks;
    QTreeWidget *m_tree;
    QPlainTextEdit *m_preview;
    QTreeWidgetItem *m_templates = nullptr;
    QTreeWidgetItem *m_snapshots = nullptr;
    QString m_shownTemplate; // the template the preview shows and edits; empty for none
};
