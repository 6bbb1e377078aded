/*
 * Shows a tree of templates and snapshots above an editable preview, and hands the preview's text
 * to a SQL editor. Selecting a node first writes back the edits of the template being left, then
 * loads the new node. m_shownTemplate ties the preview to a stored template: while it is empty,
 * nothing typed is written, so saveShown() has to run before that name or the text is replaced.
 * Reload() rebuilds the tree from the store, which invalidates earlier item pointers. User
 * commands mostly reach the store through guarded(), which turns an AppError into a message.
 */
#include "sql/MForm.h"
#include "sql/Templates.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Actions, connections and event filters are in place before the closing Reload() fills the tree,
// so even the first selection goes through the normal save-then-preview path.
TMForm::TMForm(TemplateStore &store, Interaction &interaction, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_interaction(interaction)
    , m_hooks(std::move(hooks))
    , m_tree(new QTreeWidget(this))
    , m_preview(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("MForm"));
    setWindowTitle(QStringLiteral("SQL Template"));
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    // Without this policy the tree would not emit customContextMenuRequested, on which the popup
    // menu below depends.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    // The hint lets Qt choose another typewriter-style font where no family called "Monospace" is
    // installed.
    mono.setStyleHint(QFont::TypeWriter);
    m_preview->setFont(mono);

    QStyle *s = style();
    // No key of its own: Ctrl+N is "New sql script" everywhere.
    QAction *add = addCommand(QStringLiteral("AddModules"),
                              QStringLiteral("New template"),
                              QStringLiteral("Create new template"));
    add->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    connect(add, &QAction::triggered, this, &TMForm::AddModules);
    QAction *del = addCommand(QStringLiteral("Delete"),
                              QStringLiteral("Delete template"),
                              QStringLiteral("Delete template"));
    del->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    connect(del, &QAction::triggered, this, &TMForm::Delete);
    QAction *rename = addCommand(QStringLiteral("Rename"),
                                 QStringLiteral("Rename template"),
                                 QStringLiteral("Rename template"),
                                 QKeySequence(Qt::Key_F2));
    connect(rename, &QAction::triggered, this, &TMForm::Rename);
    QAction *save = addCommand(QStringLiteral("SaveTemplate"),
                               QStringLiteral("Save template"),
                               QStringLiteral("Save the text of the template"),
                               QKeySequence(QKeySequence::Save));
    save->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    connect(save, &QAction::triggered, this, &TMForm::saveShown);
    QAction *clear = addCommand(QStringLiteral("Clear"),
                                QStringLiteral("Clear templates"),
                                QStringLiteral("Clear templates"));
    connect(clear, &QAction::triggered, this, &TMForm::Clear);
    QAction *reload = addCommand(
        QStringLiteral("Reload"), QStringLiteral("Reload"), QStringLiteral("Refresh list"));
    reload->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    connect(reload, &QAction::triggered, this, &TMForm::Reload);
    QAction *ok = addCommand(QStringLiteral("OkClick"),
                             QStringLiteral("Insert template"),
                             QStringLiteral("Insert template to SQL Editor"));
    ok->setIcon(s->standardIcon(QStyle::SP_DialogOkButton));
    connect(ok, &QAction::triggered, this, &TMForm::OkClick);
    QAction *expand = addCommand(QStringLiteral("TreeExpand"), QStringLiteral("Expand all"), {});
    connect(expand, &QAction::triggered, m_tree, &QTreeWidget::expandAll);
    QAction *collapse
        = addCommand(QStringLiteral("TreeColapse"), QStringLiteral("Collapse all"), {});
    connect(collapse, &QAction::triggered, m_tree, &QTreeWidget::collapseAll);
    QAction *find = addCommand(QStringLiteral("FindInTemplate"),
                               QStringLiteral("Find in template"),
                               QStringLiteral("Find in template"));
    find->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(find, &QAction::triggered, this, &TMForm::FindInTemplate);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("TemplateTools"));
    bar->setIconSize(QSize(16, 16));
    // The first button drops down every command of the window.
    auto *more = new QMenu(this);
    for (QAction *a : {add, save, del, rename, clear, reload, expand, collapse, find})
        more->addAction(a);
    auto *drop = new QToolButton(bar);
    // Like the bar's other buttons it never holds the keyboard: there the bar's Ctrl+S and the
    // main window's would both answer, and Qt runs neither.
    drop->setFocusPolicy(Qt::NoFocus);
    drop->setDefaultAction(add);
    drop->setMenu(more);
    // The button has two parts: a click on its face runs the default action, New template, while
    // the arrow beside it opens the menu.
    drop->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(drop);
    for (QAction *a : {ok, save, reload, find, del})
        bar->addAction(a);

    // The action pointers are captured by value because the constructor's locals are gone when the
    // menu opens; the actions themselves live on as children of the window.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [=, this](const QPoint &at) {
        QMenu menu(this);
        for (QAction *a : {ok, add, rename, del, clear})
            menu.addAction(a);
        menu.addSeparator();
        for (QAction *a : {reload, expand, collapse, find})
            menu.addAction(a);
        // A scroll area reports this position in its viewport's coordinates, so the viewport does
        // the mapping; mapping through the tree itself could shift the menu by its frame.
        menu.exec(m_tree->viewport()->mapToGlobal(at));
    });
    // The order matters: saveShown() needs the old name and the old text, and preview() replaces
    // both. The item is null when the tree loses its current node, as on clearing.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        saveShown();
        guarded([this, item] { preview(item); });
    });
    // The two root nodes have no parent, so double-clicking them keeps the tree's own behaviour
    // and inserts nothing.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->parent())
            OkClick();
    });

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_tree);
    split->addWidget(m_preview);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    // The window's keys (F2, Ctrl+S) win over the main window's while it has the focus.
    m_tree->installEventFilter(this);
    m_preview->installEventFilter(this);
    Reload();
}

// The object name is the key by which command() finds the action again, and the window as parent
// is what puts it within reach of that search.
QAction *TMForm::addCommand(const QString &name,
                            const QString &caption,
                            const QString &hint,
                            const QKeySequence &key)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    // With no hint, Qt falls back to the action's caption for the tool tip.
    if (!hint.isEmpty()) {
        a->setStatusTip(hint);
        a->setToolTip(hint);
    }
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // This context covers the widgets an action was added to and their children. The actions
        // are added to the bar and menus, not to the window, so the tree and the preview get their
        // keys from eventFilter() instead.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return a;
}

// Searches direct children alone, so actions belonging to nested widgets cannot be mistaken for a
// command. An unknown name gives null.
QAction *TMForm::command(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// Handles a key in two steps. Accepting ShortcutOverride tells Qt to deliver the key to the
// focused widget rather than to a matching shortcut; the KeyPress that follows then triggers the
// action. Triggering in both steps would run the command twice.
bool TMForm::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the editor saves its text, and the event still travels on to the base class so that
    // focus handling stays normal.
    if (watched == m_preview && event->type() == QEvent::FocusOut)
        saveShown();
    if ((watched == m_tree || watched == m_preview)
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeyCombination combo = key->keyCombination();
        QAction *a = nullptr;
        // Ctrl+S works from both widgets. The next branch ends the search for the preview, so F2
        // and Enter there stay with the text editor.
        if (combo == QKeyCombination(Qt::ControlModifier, Qt::Key_S))
            a = command(QStringLiteral("SaveTemplate"));
        else if (watched != m_tree)
            a = nullptr;
        else if (combo == QKeyCombination(Qt::NoModifier, Qt::Key_F2))
            a = command(QStringLiteral("Rename"));
        else if (event->type() == QEvent::KeyPress
                 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                 && m_tree->currentItem() && m_tree->currentItem()->parent())
            a = command(QStringLiteral("OkClick"));
        // Returning true keeps the key from the watched widget as well, so F2 or Enter does not
        // also act on the tree.
        if (a) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                a->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The store may have changed while the window was hidden, so the tree is read afresh at each show.
void TMForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Reload();
}

void TMForm::hideEvent(QHideEvent *event)
{
    saveShown();
    QWidget::hideEvent(event);
}

// Does nothing unless the preview belongs to a template and its text was edited, so frequent calls
// cost no writes.
void TMForm::saveShown()
{
    if (m_shownTemplate.isEmpty() || !m_preview->document()->isModified())
        return;
    const QString name = m_shownTemplate;
    const QString text = m_preview->toPlainText();
    guarded([this, &name, &text] {
        m_store.setContent(name, text);
        // Reached only if setContent() did not throw. After a failed write the text stays marked
        // as modified, and a later call tries again.
        m_preview->document()->setModified(false);
    });
}

// An exception skips the rest of `f`, but the caller carries on after guarded(); code that depends
// on success belongs inside `f`. Exceptions other than AppError pass through.
void TMForm::guarded(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AppError &e) {
        // The hook also receives the error's class name; without a hook the user sees just the
        // message.
        if (m_hooks.showError)
            m_hooks.showError(e.message(), e.className());
        else
            m_interaction.error(e.message());
    }
}

// The test for a parent is needed because m_templates is null after Clear(): a top-level item,
// whose parent is null too, would otherwise count as a template.
bool TMForm::isTemplate(const QTreeWidgetItem *item) const
{
    return item && item->parent() && item->parent() == m_templates;
}

bool TMForm::isSnapshot(const QTreeWidgetItem *item) const
{
    return item && item->parent() && item->parent() == m_snapshots;
}

// Rebuilds both branches and reselects the template that was being edited. Saving comes first
// because the reselected template is read from the store again, which would overwrite unsaved
// edits.
void TMForm::Reload()
{
    saveShown();
    const QString shown = m_shownTemplate;
    // Emptied before the tree is cleared, so that the selection change caused by clearing finds
    // nothing to save. The copy in `shown` survives for the reselection.
    m_shownTemplate.clear();
    m_tree->clear();
    m_templates = new QTreeWidgetItem(m_tree, {QStringLiteral("Templates")});
    m_templates->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    guarded([this, &shown] {
        if (m_store.listExists()) {
            // One node per entry, in the store's order. Find() relies on this when it uses the
            // store's index as a child index, so skipping or sorting nodes here would select the
            // wrong template.
            for (const TemplateStore::Entry &e : m_store.entries()) {
                auto *item = new QTreeWidgetItem(m_templates, {e.name});
                item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
            }
            m_templates->setExpanded(true);
        }
        // The template being edited stays in front.
        for (int i = 0; !shown.isEmpty() && i < m_templates->childCount(); ++i) {
            if (m_templates->child(i)->text(0) == shown) {
                // This runs preview() through currentItemChanged, which loads the text and sets
                // m_shownTemplate again; m_templates must therefore already point at the new root.
                m_tree->setCurrentItem(m_templates->child(i));
                break;
            }
        }
    });
    m_snapshots = new QTreeWidgetItem(m_tree, {QStringLiteral("Snapshots")});
    m_snapshots->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    for (const QString &name : m_store.snapshots()) {
        auto *item = new QTreeWidgetItem(m_snapshots, {name});
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    }
    m_snapshots->setExpanded(true);
}

// Starts by cutting the tie to any template, so that text shown for a snapshot is not written back
// by saveShown(). Only a template whose file exists sets the name again.
void TMForm::preview(QTreeWidgetItem *item)
{
    m_shownTemplate.clear();
    if (!item)
        return;
    if (isTemplate(item)) {
        const bool exists = m_store.fileExists(item->text(0));
        m_preview->setPlainText(exists ? m_store.content(item->text(0))
                                       : QStringLiteral("File not found "));
        m_preview->document()->setModified(false);
        // For a missing file the name stays empty; otherwise an edit to the "File not found " text
        // could be saved as the template's content.
        if (exists)
            m_shownTemplate = item->text(0);
        return;
    }
    const QString path = m_store.snapshotPath(item->text(0));
    // Root nodes get here too, with their caption as the name. Unless such a file exists, the
    // previous text stays in view.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        m_preview->setPlainText(m_store.snapshotContent(item->text(0)));
}

// A cancelled dialog yields no name and changes nothing. Reload() follows even when the store
// reports an error, so the tree shows what was really stored.
void TMForm::AddModules()
{
    const auto name = m_interaction.inputText(
        QStringLiteral("New item"), QStringLiteral("Enter name"), QString());
    if (!name)
        return;
    // The template's file is made at once, so that its text has a place of its own.
    guarded([this, &name] {
        m_store.add(*name);
        m_store.setContent(*name, QString());
    });
    Reload();
    // Searches from the end, so the last of several equal names is chosen. A missing root gives
    // the start value -1 and skips the loop.
    for (int i = m_templates ? m_templates->childCount() - 1 : -1; i >= 0; --i) {
        if (m_templates->child(i)->text(0) == *name) {
            m_tree->setCurrentItem(m_templates->child(i));
            // Selecting the node has loaded the new template, so the user can start typing its
            // text straight away.
            m_preview->setFocus();
            break;
        }
    }
}

// Root nodes are not deletable. The store acts before the tree: if it throws, or remove() answers
// false for a template, the node stays.
void TMForm::Delete()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || !item->parent())
        return;
    if (!m_interaction.confirm(QStringLiteral("Confirm"), QStringLiteral("Delete selected?")))
        return;
    guarded([this, item] {
        if (isSnapshot(item)) {
            m_store.removeSnapshot(item->text(0));
            delete item;
        } else if (m_store.remove(item->text(0))) {
            delete item;
        }
    });
}

// The old name and the kind of node are read first, because Reload() deletes the item. The reload
// also runs after a failed rename and brings back the names the store holds.
void TMForm::Rename()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || !item->parent())
        return;
    const QString old = item->text(0);
    const auto name
        = m_interaction.inputText(QStringLiteral("Rename"), QStringLiteral("Enter new name"), old);
    if (!name)
        return;
    const bool snapshot = isSnapshot(item);
    guarded([this, snapshot, &old, &name] {
        if (snapshot)
            m_store.renameSnapshot(old, *name);
        else
            m_store.rename(old, *name);
    });
    Reload();
}

void TMForm::Clear()
{
    if (!m_interaction.confirm(QStringLiteral("Confirm"), QStringLiteral("Clear all?")))
        return;
    guarded([this] { m_store.clear(); });
    m_tree->clear();
    // Clearing the tree deleted both roots, so the pointers must not survive it. Until the next
    // Reload() they are null, which AddModules() and Find() check for.
    m_templates = nullptr;
    m_snapshots = nullptr;
}

// Takes the text as it stands in the preview, including edits not yet saved. Each piece gets a
// line break: "a\nb" becomes "a\nb\n", "a\n" becomes "a\n\n", and an empty preview gives a single
// "\n".
void TMForm::OkClick()
{
    // The preview's lines, each followed by a line break (an editor keeps its lines with LF
    // and writes its file's own line ends).
    const QStringList lines = m_preview->toPlainText().split(QLatin1Char('\n'));
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    // Macros are replaced before the text is handed over; without this hook it goes out unchanged.
    if (m_hooks.prepareScript)
        text = m_hooks.prepareScript(text);
    if (m_hooks.openSql)
        m_hooks.openSql(text);
}

void TMForm::FindInTemplate()
{
    const auto text = m_interaction.inputText(
        QStringLiteral("Find in tree"), QStringLiteral("Enter text to find"), QString());
    if (text)
        Find(*text);
}

// Selects the template at the index the store answers. The index stays -1 when the search throws,
// which leads to the same message as finding nothing.
void TMForm::Find(const QString &text)
{
    int at = -1;
    guarded([this, &text, &at] { at = m_store.find(text); });
    // The tree may be older than the store's list, or have no roots after Clear(), so the index is
    // checked against the nodes that exist.
    if (at >= 0 && m_templates && at < m_templates->childCount()) {
        m_tree->setCurrentItem(m_templates->child(at));
        return;
    }
    m_interaction.information(QStringLiteral("Text not found"));
}

// Not wrapped in guarded(), so a failure reaches the caller. The tree is not refreshed either; the
// new snapshot appears at the next Reload().
QString TMForm::CreateNewSnapshot(const QString &sqlscript, const QDateTime &at)
{
    return m_store.createSnapshot(sqlscript, at);
}

QString TMForm::GetSnapshotDir() const
{
    return m_store.snapshotDir();
}
