/*
 * Runs the completion list that floats beside a SQL editor. ShowTemplate reads the text around the
 * caret to decide what is wanted, LoadTemplate gathers matching entries into the model, and
 * AcceptCompletion writes the chosen one over the word at the caret. While the list is open the
 * editor normally keeps the focus, and an event filter on it turns keys into changes of the typed
 * filter, so that filter must follow the text. Table columns are read on the editor's worker and
 * posted back, and the open list is refilled if it still asks for that table.
 */
#include "sql/FormCode.h"
#include "connections/ProfileStore.h"
#include "sql/AliasResolver.h"
#include "sql/CompletionElements.h"
#include "sql/ExecWorker.h"
#include "sql/ScriptFile.h"
#include "sql/SqlForm.h"
#include "sql/Templates.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/PlatformServices.h"
#include <QAction>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <array>
#include <iterator>

class TFormCode::Model : public QAbstractTableModel
{
public:
    explicit Model(TFormCode &owner)
        : QAbstractTableModel(&owner)
        , m_owner(owner)
    {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(entries.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= entries.size())
            return {};
        const Entry &e = entries[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? e.caption : e.detail;
        if (role == Qt::DecorationRole && index.column() == 0)
            return m_owner.iconOf(e.kind);
        if (role == Qt::ForegroundRole && index.column() == 1)
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return {};
    }
    void set(std::vector<Entry> list)
    {
        // A full reset makes the view forget its current row, which is why present picks one again
        // after each refill.
        beginResetModel();
        entries = std::move(list);
        endResetModel();
    }
    std::vector<Entry> entries;

private:
    TFormCode &m_owner;
};

namespace {
// Starts at the object itself and climbs its parents, so an event watched on the inner text
// control finds the form that holds it.
TSQLForm *editorOf(QObject *o)
{
    for (; o; o = o->parent()) {
        if (auto *e = qobject_cast<TSQLForm *>(o))
            return e;
    }
    return nullptr;
}

// Scintilla positions count bytes, QString indexes count UTF-16 units. In a UTF-8 document the
// caret after "né" is at byte 3 but at offset 2, so a raw position must not index the text.
qsizetype caretOffset(QsciScintilla &text)
{
    const long pos = text.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    return qsizetype(text.SendScintilla(QsciScintilla::SCI_COUNTCODEUNITS, 0L, pos));
}

// The way back from a QString offset to a Scintilla position, needed before a selection is set.
long bytePosition(QsciScintilla &text, qsizetype offset)
{
    return text.SendScintilla(QsciScintilla::SCI_POSITIONRELATIVECODEUNITS, 0L, long(offset));
}

// How `text` matches the typed `filter`: 0 when it starts with it, 1 when it contains it
// elsewhere, -1 when it does not hold it. Letter case is ignored.
int matchOf(const QString &text, const QString &filter)
{
    // With nothing typed, all names count as matching from the start, so their order rests on rank
    // alone. For the filter "ord", "Orders" gives 0, "BackOrder" gives 1 and "Items" gives -1.
    if (filter.isEmpty())
        return 0;
    const qsizetype at = text.indexOf(filter, 0, Qt::CaseInsensitive);
    return at < 0 ? -1 : at == 0 ? 0 : 1;
}

// The entries of one refill, gathered by how they match and by the rank of their kind, each
// group in the order of adding.
class Ranked
{
public:
    static constexpr int Ranks = 5;
    void add(int match, int rank, TFormCode::Entry e)
    {
        // The match must be 0 or 1 here, as it indexes the array directly; callers drop -1
        // beforehand. The rank is clamped into 0 to 4.
        m_groups[size_t(match)][size_t(std::clamp(rank, 0, Ranks - 1))].push_back(std::move(e));
    }
    std::vector<TFormCode::Entry> take()
    {
        size_t n = 0;
        for (const auto &byRank : m_groups)
            for (const auto &g : byRank)
                n += g.size();
        std::vector<TFormCode::Entry> out;
        // Match is the outer loop, so a name that starts with the filter comes before one that
        // merely contains it, whatever their ranks.
        for (auto &byRank : m_groups) {
            for (auto &g : byRank) {
                if (g.empty())
                    continue;
                // Mostly one group holds nearly everything: it is taken whole.
                if (out.empty() && g.size() * 2 >= n) {
                    // Allowed just while the result is empty, or earlier groups would be lost.
                    // With groups of 900 and 100 entries, n is 1000 and 1800 >= 1000, so the first
                    // vector is taken over and the 100 are appended.
                    out = std::move(g);
                    out.reserve(n);
                } else {
                    if (out.empty())
                        out.reserve(n);
                    std::move(g.begin(), g.end(), std::back_inserter(out));
                }
            }
        }
        return out;
    }

private:
    std::array<std::array<std::vector<TFormCode::Entry>, Ranks>, 2> m_groups;
};
// Whether a name stands right before the caret ("alias", "[table]"), so that a "." typed
// there asks for its members; after a number or a blank it does not.
bool afterName(QsciScintilla &text)
{
    const QString all = text.text();
    qsizetype at = caretOffset(text);
    if (at <= 0 || at > all.size())
        return false;
    const QChar last = all.at(at - 1);
    if (last == QLatin1Char('"') || last == QLatin1Char('`') || last == QLatin1Char(']'))
        return true;
    // Goes back to the start of the run of word characters and tests its first one. The comparison
    // with the caret below fails when the run is empty, which also keeps the index inside the
    // text.
    while (at > 0 && SqlScanner::isWordPart(all.at(at - 1)))
        --at;
    return at < caretOffset(text) && SqlScanner::isWordStart(all.at(at));
}
} // namespace

TFormCode::TFormCode(Sources sources, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_src(std::move(sources))
    , m_model(new Model(*this))
    , m_view(new QTreeView(this))
{
    setObjectName(QStringLiteral("FormCode"));
    // The list must appear without taking the activation, because typing continues in the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_view->setObjectName(QStringLiteral("CodeList"));
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setHeaderHidden(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->header()->setStretchLastSection(true);
    // The filter sees keys before the view does, so Enter, Escape, Backspace and Space get their
    // meaning from listKey and not from the view.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this] { AcceptCompletion(); });
    auto *properties = new QAction(QStringLiteral("Properties"), this);
    properties->setObjectName(QStringLiteral("Properties"));
    connect(properties, &QAction::triggered, this, [this] {
        if (m_src.platform && !m_src.keywordFile.isEmpty())
            m_src.platform->openUrl(QUrl::fromLocalFile(m_src.keywordFile));
    });
    connect(
        m_view, &QWidget::customContextMenuRequested, this, [this, properties](const QPoint &at) {
            QMenu menu(this);
            menu.addAction(properties);
            menu.exec(m_view->viewport()->mapToGlobal(at));
        });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_view);
    resize(360, 220);
    // Names get most of the width; the kind beside them is short.
    m_view->setColumnWidth(0, 240);
    m_view->setTextElideMode(Qt::ElideMiddle);
    InitForm();
}

TFormCode::~TFormCode() = default;

// Rebuilds the keyword list from a file with one word per line; trimming also removes the carriage
// return of Windows line ends. With no file name the list stays empty.
void TFormCode::InitForm()
{
    m_keywords.clear();
    if (m_src.keywordFile.isEmpty())
        return;
    try {
        const QStringList lines = ScriptFile::read(m_src.keywordFile).text.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString word = line.trimmed();
            if (!word.isEmpty())
                m_keywords << word;
        }
    } catch (const AppError &) {
        // Without its keyword list completion offers the other sources.
    }
    // LoadTemplate offers keywords in this order within a group. Words that differ just in letter
    // case keep their order in the file.
    std::stable_sort(m_keywords.begin(), m_keywords.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

QIcon TFormCode::iconOf(Kind kind) const
{
    QStyle *s = style();
    switch (kind) {
    case Kind::Keyword:
        return s->standardIcon(QStyle::SP_FileDialogInfoView);
    case Kind::Field:
    case Kind::Column:
        return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    case Kind::Element:
        return s->standardIcon(QStyle::SP_FileDialogListView);
    case Kind::Template:
        return s->standardIcon(QStyle::SP_FileIcon);
    }
    return {};
}

const std::vector<TFormCode::Entry> &TFormCode::entries() const
{
    return m_model->entries;
}

TSQLForm *TFormCode::editor() const
{
    return m_editor;
}

int TFormCode::currentRow() const
{
    // -1 means that no row is current; AcceptCompletion then falls back to the first one.
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

// Hooks an editor up to this list: its text control is watched for keys, and its show command is
// reused or created. Call it once per editor, since each call adds another connection to the
// command.
void TFormCode::attach(TSQLForm &editor)
{
    editor.GSQL()->installEventFilter(this);
    QAction *show = editor.command(QStringLiteral("ShowTemplate"));
    if (!show) {
        show = new QAction(QStringLiteral("Show template"), &editor);
        show->setObjectName(QStringLiteral("ShowTemplate"));
        editor.addAction(show);
    }
    connect(show, &QAction::triggered, this, [this, e = &editor] { ShowTemplate(*e); });
}

// The stored connection string is the cache key, so profiles with the same string share their
// columns. An empty key means there is no connection to ask.
QString TFormCode::connectionKey(TSQLForm &editor) const
{
    const QString profile = editor.GetDBName();
    if (profile.isEmpty() || !m_src.profiles)
        return QString();
    return m_src.profiles->storedConnectionString(profile);
}

// Answers at once, without waiting for the database. No value means that a read is under way; an
// empty list means there is no profile to ask, or that the cache holds no columns for the table.
std::optional<QList<ColumnCache::Column>> TFormCode::columnsFor(TSQLForm &editor,
                                                                const QString &table)
{
    const QString key = connectionKey(editor);
    if (key.isEmpty())
        return QList<ColumnCache::Column>();
    if (auto known = m_columns.find(key, table))
        return known;
    if (m_columns.pending(key, table))
        return std::nullopt;
    // Marked before the job is queued, so the refills that follow further keystrokes do not queue
    // the same read again.
    m_columns.setPending(key, table, true);
    ExecWorker *worker = editor.worker();
    // The list or the editor may be gone when the answer arrives, so both are held weakly and the
    // list is tested before use.
    QPointer<TFormCode> self(this);
    QPointer<TSQLForm> target(&editor);
    // Read on the editor's own thread; typing goes on meanwhile. The editor outlives its
    // worker's jobs, so the answer is posted to it.
    worker->runAsync([worker, key, table, self, target, host = &editor](DbConnection &c) {
        QList<ColumnCache::Column> columns;
        bool read = false;
        try {
            // A closed connection is opened here just when it has no string yet or already has
            // this one, so a connection meant for another profile is not redirected.
            if (!c.isOpen() && (c.connectionString().isEmpty() || c.connectionString() == key)) {
                c.setConnectionString(key);
                c.open();
                worker->connectionOpened();
            }
            if (c.isOpen() && c.connectionString() == key) {
                columns = ColumnCache::fetch(c, table);
                // No columns from a lost connection are no answer: asked again next time.
                read = !columns.isEmpty() || !ExecWorker::connectionLost(c);
            } else if (c.isOpen()) {
                // Still open on the profile chosen before (perhaps inside a transaction): the
                // catalogue of the profile now chosen is read on a connection of its own.
                DbConnection other(key);
                other.open();
                columns = ColumnCache::fetch(other, table);
                read = true;
            }
        } catch (...) {
            // A lost or refused connection: what is cached stays; the next use asks again.
        }
        // The cache and the list belong to the interface thread, so the result is handed over
        // there and not stored from the worker.
        QMetaObject::invokeMethod(
            host,
            [self, target, key, table, columns, read] {
                if (!self)
                    return;
                // Stored under the key taken when the read began, even if the profile has changed
                // since. After a failure the pending mark has to go, or later calls would keep
                // returning no value.
                if (read)
                    self->m_columns.store(key, table, columns);
                else
                    self->m_columns.setPending(key, table, false);
                // The user may have closed the list or moved to another editor or table meanwhile;
                // the answer then just goes into the cache.
                if (self->m_codeOpen && self->m_editor == target && self->m_memberTable == table)
                    self->LoadTemplate(self->m_enteredCode);
                emit self->columnsArrived(table);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

// Lower ranks come first. Where a relation is expected the order is relations 0, keywords 1, other
// elements 2, columns 3, templates 4. Where a column is expected it is columns 0, keywords 1,
// elements 2, templates 4.
int TFormCode::kindRank(const Entry &e) const
{
    using Expect = AliasResolver::Expect;
    switch (e.kind) {
    case Kind::Keyword:
        return m_expect == Expect::Anything ? 0 : 1;
    case Kind::Field:
    case Kind::Column:
        return m_expect == Expect::Column ? 0 : m_expect == Expect::Relation ? 3 : 1;
    case Kind::Element:
        // Without the isRelation hook no element can be told to be a relation, so all of them get
        // rank 2.
        if (m_expect == Expect::Relation)
            return m_src.isRelation && m_src.isRelation(e.elementCode) ? 0 : 2;
        return 2;
    case Kind::Template:
        return 4;
    }
    return 4;
}

void TFormCode::present(std::vector<Entry> list)
{
    m_model->set(std::move(list));
    // The first row is the best match and becomes current, so Enter takes it without any arrow
    // key. An empty list has no current row.
    m_view->setCurrentIndex(m_model->rowCount() > 0 ? m_model->index(0, 0) : QModelIndex());
}

// Fills the list from the narrowest source that applies: columns of a derived table, then columns
// of a named table, then keywords, elements and templates together.
void TFormCode::LoadTemplate(const QString &filter)
{
    Ranked out;
    const auto offer = [this, &out, &filter](const QString &name, Entry e) {
        if (const int match = matchOf(name, filter); match >= 0) {
            // The rank is worked out before the entry is moved, since arguments of one call have
            // no fixed order and the entry could already be empty.
            const int rank = kindRank(e);
            out.add(match, rank, std::move(e));
        }
    };
    if (!m_derivedColumns.isEmpty()) {
        for (const QString &c : m_derivedColumns)
            offer(c, {c, QStringLiteral("column"), Kind::Column});
        present(out.take());
        return;
    }
    if (!m_memberTable.isEmpty() && m_editor) {
        const auto columns = columnsFor(*m_editor, m_memberTable);
        // No value leads to an empty list that the arriving columns refill. A known but empty
        // answer falls through to the general sources, so the user is not left with nothing to
        // choose.
        if (!columns || !columns->isEmpty()) {
            if (columns) {
                for (const ColumnCache::Column &c : *columns)
                    offer(c.name, {c.name, c.type, Kind::Column});
            }
            present(out.take());
            return;
        }
    }
    for (const QString &k : m_keywords)
        offer(k, {k, QStringLiteral("keyword"), Kind::Keyword});
    if (m_src.elements) {
        // One kind name per element code, not per name.
        QHash<int, QString> kinds;
        const int n = m_src.elements->count();
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < n; ++i) {
                const CompletionElements::Element &e = m_src.elements->at(i);
                const bool field = e.elementCode == CompletionElements::FieldElementCode;
                // The first pass lets fields through, the second everything else; both keep the
                // order of the source.
                if (field != (pass == 0))
                    continue;
                const int match = matchOf(e.name, filter);
                if (match < 0)
                    continue;
                QString detail = e.detail;
                // An element's own detail wins; the name of its kind fills in when there is none.
                if (!field && detail.isEmpty() && m_src.kindName) {
                    auto kind = kinds.constFind(e.elementCode);
                    if (kind == kinds.constEnd())
                        kind = kinds.insert(e.elementCode, m_src.kindName(e.elementCode));
                    detail = *kind;
                }
                Entry entry{e.name, detail, field ? Kind::Field : Kind::Element, e.elementCode};
                const int rank = kindRank(entry);
                out.add(match, rank, std::move(entry));
            }
        }
    }
    if (m_src.templates) {
        try {
            for (const QString &name : m_src.templates->names())
                offer(name, {name, QStringLiteral("Template"), Kind::Template});
        } catch (const AppError &) {
            // An unreadable list offers no templates; the template window says why.
        }
    }
    present(out.take());
}

void TFormCode::UpdateCodeCompletion(const QString &codeEnter)
{
    // Remembered as well as applied, because later keys in the editor lengthen or shorten this
    // text.
    m_enteredCode = codeEnter;
    LoadTemplate(codeEnter);
}

void TFormCode::place(TSQLForm &editor)
{
    QsciScintilla &text = *editor.GSQL();
    const long pos = text.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const int x = int(text.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0L, pos));
    const int y = int(text.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0L, pos));
    const int line = int(text.SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, pos));
    // The offset keeps the list clear of the caret's line. With a line height of 16 and the caret
    // at (100, 40), the corner goes to (132, 97) in the viewport, which is then mapped to the
    // screen.
    const int h = qMax(8, int(text.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, line)));
    // A window of its own: placed in screen coordinates.
    move(text.viewport()->mapToGlobal(QPoint(x + 2 * h, y + 2 * h + 25)));
}

// Opens the list for the word at the caret, or reopens it there. The steps have an order: source
// and expectation first, then the fill that reads them, then the window.
void TFormCode::ShowTemplate(TSQLForm &editor)
{
    QsciScintilla &text = *editor.GSQL();
    m_editor = &editor;
    const QString all = text.text();
    const qsizetype caret = caretOffset(text);
    const AliasResolver::CaretWord word = AliasResolver::wordAt(all, caret);
    QString prefix;
    // Both are emptied first, since LoadTemplate would otherwise still offer the members of the
    // previous word. At most one is set below.
    m_memberTable.clear();
    m_derivedColumns.clear();
    if (word.member && !word.qualifier.isEmpty()) {
        const AliasResolver::Target target = AliasResolver::resolveTarget(
            all, caret, word.qualifier, m_src.delimiter ? m_src.delimiter() : QString());
        if (target.derived)
            m_derivedColumns = target.columns;
        else
            m_memberTable = target.table;
        prefix = word.prefix;
    } else if (!text.hasSelectedText() && caret > 0 && !all.at(caret - 1).isSpace()) {
        // The word typed before the caret filters at once.
        prefix = word.prefix;
    }
    // Must be known before LoadTemplate, because kindRank sorts by it.
    m_expect
        = AliasResolver::expectedAt(all, caret, m_src.delimiter ? m_src.delimiter() : QString());
    m_enteredCode = prefix;
    LoadTemplate(prefix);
    place(editor);
    // Not yet entered by mouse or arrow key, so a loss of focus in the view does not close the
    // list.
    m_opened = false;
    show();
    raise();
    text.setFocus();
    // From here on editorKey treats keys in this editor as input to the list.
    m_codeOpen = true;
}

void TFormCode::AcceptCompletion()
{
    if (m_model->entries.empty() || !m_editor) {
        return;
    }
    const int row = std::max(0, currentRow());
    const Entry e = m_model->entries[size_t(row)];
    QString insert = e.caption;
    if (e.kind == Kind::Template) {
        insert.clear();
        try {
            if (m_src.templates)
                insert = m_src.templates->content(e.caption);
        } catch (const AppError &) {
            // A template that cannot be read inserts nothing, as a missing one does.
        }
    }
    QsciScintilla &text = *m_editor->GSQL();
    const QString all = text.text();
    const qsizetype caret = caretOffset(text);
    // The whole word around the caret is replaced, not just the part before it. With the caret in
    // "cust|om", from goes back 4 and to goes forward 2, so "custom" gives way to the chosen text.
    qsizetype from = caret;
    qsizetype to = caret;
    while (from > 0 && SqlScanner::isWordPart(all[from - 1]))
        --from;
    while (to < all.size() && SqlScanner::isWordPart(all[to]))
        ++to;
    text.SendScintilla(QsciScintilla::SCI_SETSEL, bytePosition(text, from), bytePosition(text, to));
    text.replaceSelectedText(insert);
    closeCompletion();
    text.setFocus();
}

// Ends the completion but keeps m_editor, which listKey still needs to give the focus back. With
// m_codeOpen cleared, late column answers and queued focus checks leave the list alone.
void TFormCode::closeCompletion()
{
    m_enteredCode.clear();
    m_derivedColumns.clear();
    m_codeOpen = false;
    m_opened = false;
    hide();
}

// Up and Down both land on the first row; the arrows move through the rows once the view has the
// focus.
void TFormCode::moveIntoList(int key)
{
    Q_UNUSED(key);
    m_opened = true;
    m_view->setCurrentIndex(m_model->index(0, 0));
    activateWindow();
    m_view->setFocus();
}

// Handles a key before the editor does. True swallows it, false lets the editor act on it too, so
// typed characters still reach the text while they narrow the list.
bool TFormCode::editorKey(TSQLForm &editor, QKeyEvent *key)
{
    // Without settings the list does not open by itself on a dot; with them it does unless the
    // setting is turned off.
    const bool smart = m_src.cfg && m_src.cfg->GetBool(QStringLiteral("SmartAutoComplete"), true);
    const QString typed = key->text();
    const bool plain
        = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // The key has not reached the text yet. Queuing the call lets the editor insert the dot first,
    // so that ShowTemplate finds it before the caret.
    auto reopenAfterTyping = [this, target = QPointer<TSQLForm>(&editor)] {
        QMetaObject::invokeMethod(
            this,
            [this, target] {
                if (target)
                    ShowTemplate(*target);
            },
            Qt::QueuedConnection);
    };
    if (!m_codeOpen || m_editor != &editor) {
        if (plain && typed == QLatin1String(".") && smart && afterName(*editor.GSQL()))
            reopenAfterTyping();
        return false;
    }
    switch (key->key()) {
    case Qt::Key_Backspace:
        // The filter is shortened alongside the text: "cus" becomes "cu" here while the editor
        // deletes the same character. With no typed text left, the deletion goes beyond the word
        // and the list closes.
        if (m_enteredCode.isEmpty()) {
            closeCompletion();
        } else {
            m_enteredCode.chop(1);
            LoadTemplate(m_enteredCode);
        }
        return false;
    case Qt::Key_Space:
        if (m_model->entries.empty()) {
            // Nothing to take: the blank ends the word and goes into the text.
            closeCompletion();
            return false;
        }
        AcceptCompletion();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        AcceptCompletion();
        return true;
    case Qt::Key_Escape:
        closeCompletion();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_model->entries.empty()) {
            closeCompletion();
            return false;
        }
        moveIntoList(key->key());
        return true;
    default:
        break;
    }
    // Shortcuts and keys without printable text, such as the function keys, go on to the editor
    // and leave the filter as it is.
    if (!plain || typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    // The part before the dot is now a qualifier, so the list is built anew for its members,
    // whatever the automatic setting says.
    if (typed == QLatin1String(".")) {
        reopenAfterTyping();
        return false;
    }
    if (std::all_of(typed.begin(), typed.end(), SqlScanner::isWordPart)) {
        m_enteredCode += typed;
        LoadTemplate(m_enteredCode);
    } else {
        // A character that cannot belong to a name ends the word being completed.
        closeCompletion();
    }
    return false;
}

// Keys while the list itself has the focus. Space closes here, whereas in the editor it accepts;
// keys not named, such as the arrows, stay with the view.
bool TFormCode::listKey(QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        AcceptCompletion();
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Space:
        closeCompletion();
        if (m_editor)
            m_editor->GSQL()->setFocus();
        return true;
    default:
        return false;
    }
}

bool TFormCode::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_view || watched == m_view->viewport()) {
        if (type == QEvent::KeyPress)
            return listKey(static_cast<QKeyEvent *>(event));
        // Pointing at the list counts as entering it, even though the focus is still in the
        // editor.
        if (type == QEvent::Enter)
            m_opened = true;
        // Decided later, when the new focus has settled, since focus may come straight back to the
        // view. The state is tested again then, as the list may have been closed in between.
        if (type == QEvent::FocusOut && m_opened && m_codeOpen && !isActiveWindow()) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_codeOpen && !m_view->hasFocus())
                        closeCompletion();
                },
                Qt::QueuedConnection);
        }
        return QWidget::eventFilter(watched, event);
    }
    // Accepting this event makes Qt deliver the key as an ordinary key press instead of firing a
    // shortcut bound to it, so editorKey gets to see it.
    if (type == QEvent::ShortcutOverride && m_codeOpen) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Space:
        case Qt::Key_Backspace:
            event->accept();
            return true;
        default:
            break;
        }
    }
    if (type == QEvent::KeyPress) {
        if (TSQLForm *editor = editorOf(watched))
            return editorKey(*editor, static_cast<QKeyEvent *>(event));
    }
    // When the editor the list belongs to is hidden, the list has to go too, because it is a
    // window of its own and would stay on the screen.
    if (type == QEvent::Hide && m_codeOpen && editorOf(watched) == m_editor)
        closeCompletion();
    return QWidget::eventFilter(watched, event);
}
