/*
 * Shows query plans in widgets and compares a pinned plan with a later one. TPlanView owns both
 * plans and the comparison; its two panels hold bare pointers into them. Showing, pinning and
 * unpinning change that state and then call refresh, which recomputes the comparison and hands
 * plans and marks to the panels. Inside a panel, the graph, the table and the details are tied
 * together by the node's index in the plan's node list. A user's choice goes through selectNode
 * and is then announced with nodeChosen, while a choice made by code calls selectNode alone, so
 * the panels do not answer each other in a loop.
 */
#include "plan/PlanView.h"
#include "plan/PlanGraph.h"
#include "plan/PlanText.h"
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Largest plan whose table is fully expanded and measured: 300 nodes still are, 301 are not.
constexpr size_t kMeasuredNodes = 300;
// The order must match the header labels set in PlanPanel's constructor. Columns comes last so
// that its value is the number of columns.
enum Column { Operation, Object, Estimated, Actual, Loops, TimeAlone, Share, Notes, Columns };

QString optionalNumber(const std::optional<double> &v)
{
    return v ? planNumber(*v) : QString();
}

// Joins the node's own marks with its place in the comparison, such as "heaviest, changed". Same
// adds nothing, so a plan shown without a comparison gets just its own marks.
QString notesOf(const PlanNode &n, PlanDiff::Kind mark)
{
    QStringList notes;
    if (n.heaviest)
        notes << QStringLiteral("heaviest");
    if (n.misestimate)
        notes << QStringLiteral("misestimate x%1").arg(planNumber(*n.misestimate));
    switch (mark) {
    case PlanDiff::Kind::Added:
        notes << QStringLiteral("added");
        break;
    case PlanDiff::Kind::Removed:
        notes << QStringLiteral("removed");
        break;
    case PlanDiff::Kind::Changed:
        notes << QStringLiteral("changed");
        break;
    case PlanDiff::Kind::Same:
        break;
    }
    return notes.join(QStringLiteral(", "));
}
} // namespace

PlanPanel::PlanPanel(QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(this))
    , m_pages(new QTabWidget(this))
    , m_graph(new PlanGraph(this))
    , m_table(new QTreeWidget(this))
    , m_raw(new QPlainTextEdit(this))
    , m_details(new QTreeWidget(this))
{
    m_caption->setObjectName(QStringLiteral("PlanCaption"));
    m_caption->setWordWrap(true);
    m_pages->setObjectName(QStringLiteral("PlanPages"));
    m_table->setObjectName(QStringLiteral("PlanTable"));
    m_table->setColumnCount(Columns);
    m_table->setHeaderLabels({QStringLiteral("Operation"),
                              QStringLiteral("Object"),
                              QStringLiteral("Est. rows"),
                              QStringLiteral("Actual rows"),
                              QStringLiteral("Loops"),
                              QStringLiteral("Time alone (ms)"),
                              QStringLiteral("Share"),
                              QStringLiteral("Notes")});
    m_table->setUniformRowHeights(true);
    m_table->setAlternatingRowColors(true);
    m_raw->setObjectName(QStringLiteral("PlanRaw"));
    m_raw->setReadOnly(true);
    m_raw->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_details->setObjectName(QStringLiteral("PlanDetails"));
    m_details->setColumnCount(2);
    m_details->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    m_details->setRootIsDecorated(false);
    m_pages->addTab(m_graph, QStringLiteral("Graph"));
    m_pages->addTab(m_table, QStringLiteral("Tree"));
    m_pages->addTab(m_raw, QStringLiteral("Raw"));
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_pages);
    split->addWidget(m_details);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    layout->addWidget(split, 1);

    // selectNode runs first, so listeners of nodeChosen find the panel already on the new node.
    connect(m_graph, &PlanGraph::nodeClicked, this, [this](int index) {
        selectNode(index);
        emit nodeChosen(index);
    });
    // The signal also fires when code moves the current row; m_syncing tells that apart from a
    // choice by the user. A null item means that no row is current any more.
    connect(m_table, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_syncing || !item)
            return;
        const int index = item->data(0, Qt::UserRole).toInt();
        selectNode(index);
        emit nodeChosen(index);
    });
}

// The panel keeps the pointer and does not own the plan, so the plan must stay alive until setPlan
// is called again, with null to let go of it. The marks run parallel to the plan's nodes; an empty
// list means no comparison.
void PlanPanel::setPlan(const QueryPlan *plan, std::vector<PlanDiff::Kind> marks)
{
    m_plan = plan;
    // Copied here because the next line moves the marks into the graph, while fillTable needs them
    // too.
    m_marks = marks;
    m_graph->setPlan(plan, std::move(marks));
    fillTable();
    m_raw->setPlainText(plan ? plan->raw : QString());
    m_details->clear();
    QString caption;
    if (plan) {
        // The caption grows in steps: source name, "(analyzed)" if it applies, then the totals
        // after a colon, and a note on a line of its own.
        caption = QueryPlan::sourceName(plan->source)
                  + (plan->analyzed ? QStringLiteral(" (analyzed)") : QString());
        const QString totals = PlanText::totals(*plan);
        if (!totals.isEmpty())
            caption += QStringLiteral(": ") + totals;
        if (!plan->note.isEmpty()) {
            caption += QStringLiteral("\n") + plan->note;
            // A note says why the plan has no tree or what is odd about it, so the page with the
            // database's own text comes to the front.
            m_pages->setCurrentWidget(m_raw);
        }
    }
    m_caption->setText(caption);
}

// Rebuilds the table from m_plan and m_marks. Parents must come before their children in the node
// list, since a child's row is created under the row already stored for its parent.
void PlanPanel::fillTable()
{
    // Rebuilding the rows must not pass for a choice by the user.
    m_syncing = true;
    m_table->clear();
    if (m_plan && !m_plan->empty()) {
        std::vector<QTreeWidgetItem *> items(m_plan->nodes.size(), nullptr);
        // Top rows are collected and added in one call after the loop, so the widget takes in
        // finished subtrees instead of changing with each row.
        QList<QTreeWidgetItem *> top;
        for (size_t i = 0; i < m_plan->nodes.size(); ++i) {
            const PlanNode &n = m_plan->nodes[i];
            // A node beyond the end of the marks counts as Same, which also covers the empty list
            // given without a comparison.
            const PlanDiff::Kind mark = i < m_marks.size() ? m_marks[i] : PlanDiff::Kind::Same;
            auto *item = n.parent >= 0 ? new QTreeWidgetItem(items[size_t(n.parent)])
                                       : new QTreeWidgetItem();
            item->setText(Operation, n.operation);
            item->setText(
                Object, n.index.isEmpty() ? n.object : n.object + QStringLiteral(" / ") + n.index);
            item->setText(Estimated, optionalNumber(n.estimatedRows));
            item->setText(Actual, optionalNumber(n.actualRows));
            item->setText(Loops, optionalNumber(n.loops));
            item->setText(TimeAlone, optionalNumber(n.exclusiveMs));
            // The share follows the time: without a time of its own the node gets an empty cell
            // rather than "0%". A share of 0.256 reads "26%".
            item->setText(Share,
                          n.exclusiveMs ? QStringLiteral("%1%").arg(qRound(n.timeShare * 100))
                                        : QString());
            item->setText(Notes, notesOf(n, mark));
            // The node's index travels with its row, in column 0; selectNode and the handler for
            // the current row read it back from there.
            item->setData(0, Qt::UserRole, int(i));
            if (n.heaviest || n.misestimate) {
                QFont f = item->font(0);
                f.setBold(true);
                item->setFont(Operation, f);
                item->setFont(Notes, f);
            }
            items[i] = item;
            if (n.parent < 0)
                top << item;
        }
        m_table->addTopLevelItems(top);
        // A large plan opens its first levels; the rest opens on demand. Measuring every row
        // for the column widths would cost more than the rest together.
        if (m_plan->nodes.size() <= kMeasuredNodes) {
            m_table->expandAll();
            m_table->header()->resizeSections(QHeaderView::ResizeToContents);
        } else {
            // Opens the top rows and their children, so three levels are visible at first. The
            // fixed widths stand in for measuring.
            m_table->expandToDepth(1);
            m_table->setColumnWidth(Operation, 260);
            m_table->setColumnWidth(Object, 180);
        }
    }
    m_syncing = false;
}

int PlanPanel::selectedNode() const
{
    return m_graph->selectedNode();
}

// Brings the graph, the table and the details to one node without emitting nodeChosen, so it can
// be called from a handler of that signal. An index that no row carries, such as -1, leaves the
// table without a current row and the details empty.
void PlanPanel::selectNode(int index)
{
    m_graph->selectNode(index);
    // Moving the current row below would otherwise run the table's handler, which calls selectNode
    // again and announces a choice nobody made.
    m_syncing = true;
    QTreeWidgetItem *found = nullptr;
    for (QTreeWidgetItemIterator it(m_table); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == index) {
            found = *it;
            break;
        }
    }
    m_table->setCurrentItem(found);
    if (found)
        m_table->scrollToItem(found);
    m_syncing = false;
    showDetails(index);
}

// Lists what is known of one node: its main fields, conditions and figures first, then the
// remaining fields from the database. With no plan or an index out of range the list stays empty.
void PlanPanel::showDetails(int index)
{
    m_details->clear();
    if (!m_plan || index < 0 || index >= int(m_plan->nodes.size()))
        return;
    const PlanNode &n = m_plan->nodes[size_t(index)];
    // Empty values get no row. The new item belongs to m_details, which deletes it on the next
    // clear.
    const auto add = [this](const QString &field, const QString &value) {
        if (!value.isEmpty())
            new QTreeWidgetItem(m_details, {field, value});
    };
    add(QStringLiteral("Operation"), n.operation);
    add(QStringLiteral("Object"), n.object);
    add(QStringLiteral("Index"), n.index);
    add(QStringLiteral("Join type"), n.joinType);
    for (const auto &[label, text] : n.conditions)
        add(label, text);
    add(QStringLiteral("Figures"), PlanText::figures(n));
    add(QStringLiteral("Time with children (ms)"), optionalNumber(n.inclusiveMs));
    for (const auto &[field, value] : n.fields)
        add(field, value);
    m_details->resizeColumnToContents(0);
}

TPlanView::TPlanView(QWidget *parent)
    : QWidget(parent)
    , m_tools(new QToolBar(this))
    , m_totals(new QLabel(this))
    , m_pinnedPanel(new PlanPanel(this))
    , m_currentPanel(new PlanPanel(this))
    , m_changes(new QListWidget(this))
{
    setObjectName(QStringLiteral("PlanView"));
    setWindowTitle(QStringLiteral("Plan"));
    m_tools->setObjectName(QStringLiteral("PlanTools"));
    m_pin = m_tools->addAction(QStringLiteral("Pin plan"));
    m_pin->setObjectName(QStringLiteral("PinPlan"));
    m_pin->setCheckable(true);
    m_pin->setToolTip(QStringLiteral("Keep this plan and compare the next plan of the same "
                                     "statement with it"));
    m_pin->setEnabled(false);
    // Connected to triggered rather than toggled: refresh calls setChecked, which emits toggled
    // but not triggered, so updating the button does not pin or unpin again.
    connect(m_pin, &QAction::triggered, this, [this](bool on) { on ? pin() : unpin(); });
    m_copy = m_tools->addAction(QStringLiteral("Copy plan"));
    m_copy->setObjectName(QStringLiteral("CopyPlan"));
    m_copy->setToolTip(QStringLiteral("Copy the plan: the database's text on the Raw page, else "
                                      "the tree with its figures"));
    m_copy->setEnabled(false);
    connect(m_copy, &QAction::triggered, this, [this] {
        if (!m_current)
            return;
        // What the page shows: the database's text on the Raw page (and for a plan the reader
        // could not read), else the tree with its figures.
        const bool raw = m_current->empty()
                         || m_currentPanel->pages()->currentWidget() == m_currentPanel->rawText();
        const QString text = raw ? m_current->raw : PlanText::tree(*m_current);
        if (m_copyHandler)
            m_copyHandler(text);
    });
    m_totals->setObjectName(QStringLiteral("PlanTotals"));
    m_totals->setWordWrap(true);
    m_changes->setObjectName(QStringLiteral("PlanChanges"));
    m_pinnedPanel->setObjectName(QStringLiteral("PinnedPlan"));
    m_currentPanel->setObjectName(QStringLiteral("CurrentPlan"));
    auto *panels = new QSplitter(Qt::Horizontal, this);
    panels->addWidget(m_pinnedPanel);
    panels->addWidget(m_currentPanel);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(panels);
    split->addWidget(m_changes);
    split->setStretchFactor(0, 5);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tools);
    layout->addWidget(m_totals);
    layout->addWidget(split, 1);
    // A node chosen on one side is chosen on the other when the two are paired.
    connect(m_currentPanel, &PlanPanel::nodeChosen, this, [this](int index) {
        if (!m_diff)
            return;
        // A change holds the node's index in each plan, negative where it has none. With before 2
        // and after 3, choosing node 3 here selects node 2 in the pinned panel; an added node has
        // no partner to select.
        for (const auto &c : m_diff->changes) {
            if (c.after == index && c.before >= 0)
                m_pinnedPanel->selectNode(c.before);
        }
    });
    // Rows of the list stand in the same order as m_diff->changes, so the row number is the index
    // of the change. The row is -1 when none is current.
    connect(m_changes, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_diff || row < 0 || row >= int(m_diff->changes.size()))
            return;
        const auto &c = m_diff->changes[size_t(row)];
        if (c.after >= 0)
            m_currentPanel->selectNode(c.after);
        if (c.before >= 0)
            m_pinnedPanel->selectNode(c.before);
    });
    // Sets the starting state: no pinned panel, no list of changes, both actions disabled.
    refresh();
}

// The plans are members and are freed before the QWidget base deletes its child widgets, so
// without this the panels would outlive what they point to.
TPlanView::~TPlanView()
{
    // The panels draw from the plans: they go first.
    m_currentPanel->setPlan(nullptr);
    m_pinnedPanel->setPlan(nullptr);
}

// Runs of whitespace count as one space and trailing semicolons are dropped: "SELECT  1 ;" becomes
// "SELECT 1 ;", then "SELECT 1 ", and the last trim makes it equal to "SELECT 1".
bool TPlanView::sameStatement(const QString &a, const QString &b)
{
    const auto norm = [](const QString &s) {
        QString t = s.simplified();
        while (t.endsWith(QLatin1Char(';')))
            t.chop(1);
        return t.trimmed();
    };
    return norm(a) == norm(b);
}

void TPlanView::showPlan(QueryPlan plan)
{
    // This frees the plan the current panel still points to, so refresh must follow before
    // anything draws.
    m_current = std::make_unique<QueryPlan>(std::move(plan));
    // With a plan pinned, this one came after it and may be compared.
    m_shownAfterPin = m_pinned != nullptr;
    refresh();
}

void TPlanView::pin()
{
    if (!m_current)
        return;
    // A copy, so that the next showPlan can replace the current plan and leave the pinned one as
    // it was.
    m_pinned = std::make_unique<QueryPlan>(*m_current);
    // Both sides now hold the same plan; comparing waits until showPlan brings another.
    m_shownAfterPin = false;
    refresh();
}

void TPlanView::unpin()
{
    m_pinned.reset();
    refresh();
}

// Derives everything on the screen from m_current, m_pinned and m_shownAfterPin; call it after
// changing one of them. The comparison comes first because the panels' marks, the list and the
// totals line are taken from it.
void TPlanView::refresh()
{
    m_diff.reset();
    const bool comparable = m_pinned && m_current && m_shownAfterPin
                            && sameStatement(m_pinned->statement, m_current->statement);
    if (comparable)
        m_diff = comparePlans(*m_pinned, *m_current);
    m_currentPanel->setPlan(m_current.get(),
                            m_diff ? m_diff->afterMarks : std::vector<PlanDiff::Kind>{});
    // Each side gets its own marks, since the two plans number their nodes separately.
    m_pinnedPanel->setPlan(m_pinned.get(),
                           m_diff ? m_diff->beforeMarks : std::vector<PlanDiff::Kind>{});
    m_pinnedPanel->setVisible(m_pinned != nullptr);
    m_changes->clear();
    m_changes->setVisible(m_diff.has_value());
    QString totals;
    if (m_diff) {
        for (const auto &c : m_diff->changes)
            m_changes->addItem(c.text);
        totals = QStringLiteral("Pinned plan -> this plan: ")
                 + (m_diff->totals.isEmpty() ? QStringLiteral("no totals") : m_diff->totals)
                 + (m_diff->changes.empty()
                        ? QStringLiteral("; no node changed")
                        : QStringLiteral("; %1 node(s) differ").arg(m_diff->changes.size()));
    } else if (m_pinned && m_shownAfterPin) {
        totals = QStringLiteral("The pinned plan is of another statement: no comparison.");
    } else if (m_pinned) {
        // Reached right after pinning, while no later plan has been shown.
        totals = QStringLiteral("Plan pinned: explain the statement again to compare.");
    }
    m_totals->setText(totals);
    m_totals->setVisible(!totals.isEmpty());
    m_pin->setEnabled(m_current != nullptr);
    m_pin->setChecked(m_pinned != nullptr);
    m_copy->setEnabled(m_current != nullptr);
}
