/*
 * Shows a database table as a tree, reading one level at a time. The options page supplies the
 * table, the field names and the condition; Get Tree loads the top level for ID 0, and selecting a
 * node loads its children with that node's ID. Each load runs one statement on the connection that
 * the getter returns and shows its text below the tree. The option texts are kept between uses by
 * a data keeper.
 */
#include "tree/FmTree.h"
#include "commands/DataKeeper.h"
#include "connections/DbQuery.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The object name matters beyond looks: the keeper keeps named fields only, so an edit without one
// would lose its text.
QLineEdit *optionEdit(const char *name, const char *initial, QWidget *parent)
{
    auto *edit = new QLineEdit(QString::fromLatin1(initial), parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// One fetched record, held until the whole result has been read and converted.
struct Row
{
    QString text;
    int id;
};

} // namespace

TFmTree::TFmTree(UserStore &store,
                 Interaction &interaction,
                 ConnectionGetter connection,
                 QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_connection(std::move(connection))
    , m_pages(new QTabWidget(this))
{
    setObjectName(QStringLiteral("FmTree"));
    setWindowTitle(QStringLiteral("Test DB Tree (Ver.3)"));
    m_pages->setObjectName(QStringLiteral("pgcTree"));

    auto *options = new QWidget(m_pages);
    options->setObjectName(QStringLiteral("tsOptions"));
    m_table = optionEdit("edtTable", "vexa.tree", options);
    m_textField = optionEdit("edtTextField", "text", options);
    m_idField = optionEdit("edtIdField", "sid", options);
    m_root = optionEdit("edtRoot", "where id = ", options);
    m_getTree = new QPushButton(QStringLiteral("Get Tree"), options);
    m_getTree->setObjectName(QStringLiteral("btnGetTree"));
    // Without this, pressing Enter in one of the edits could click the button, as a QDialog makes
    // its push buttons auto-default.
    m_getTree->setAutoDefault(false);
    auto *form = new QFormLayout(options);
    form->addRow(QStringLiteral("Shema and Table (Example: Vexa.tree)"), m_table);
    form->addRow(QStringLiteral("Text field (Example: text)"), m_textField);
    form->addRow(QStringLiteral("ID field (Example : ID)"), m_idField);
    form->addRow(QStringLiteral("Root (Example: where sid = )"), m_root);
    form->addRow(m_getTree);
    m_pages->addTab(options, QStringLiteral("Options"));

    auto *treePage = new QWidget(m_pages);
    treePage->setObjectName(QStringLiteral("tsTree"));
    m_tree = new QTreeWidget(treePage);
    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    // The statement box and the node line are output only: not named, so never kept.
    m_sql = new QPlainTextEdit(treePage);
    m_sql->setReadOnly(true);
    m_sql->setMaximumHeight(70);
    m_info = new QLabel(treePage);
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *treeLayout = new QVBoxLayout(treePage);
    treeLayout->addWidget(m_tree, 1);
    treeLayout->addWidget(m_sql);
    treeLayout->addWidget(m_info);
    m_pages->addTab(treePage, QStringLiteral("Tree"));

    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    closeButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(460, 520);

    connect(m_getTree, &QPushButton::clicked, this, &TFmTree::GetTree);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // This signal drives the loading of deeper levels; nothing is fetched ahead of a selection.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &TFmTree::nodeSelected);

    // Created after the named edits exist as children of the dialog.
    m_keeper = new TDataKeeper(this, store);
    m_keeper->setRegPath(QStringLiteral("\\Save\\TestTree"));
    m_keeper->setMask(TSaveMask{SmText});
}

// Joins the option texts as typed and ends with the ID. The initial options and ID 0 give "select
// * from vexa.tree where id =  0", where the second blank comes from the separator. The ID field
// name is not part of the statement; it only serves to read the rows.
QString TFmTree::statement(int id) const
{
    return QStringLiteral("select * from ") + m_table->text() + QLatin1Char(' ') + m_root->text()
           + QLatin1Char(' ') + QString::number(id);
}

// Starts over from the root, whose ID is taken to be 0. The old tree is cleared before the load,
// so it is gone even when the load fails.
void TFmTree::GetTree()
{
    m_tree->clear();
    m_info->clear();
    m_pages->setCurrentIndex(1);
    loadChildren(nullptr, 0);
}

// Reads the children of the given ID and puts them below node, or at the top level when node is
// null. Returns false only when the table or text field is empty; a missing or closed connection
// and an unreadable ID are reported by exceptions.
bool TFmTree::loadChildren(QTreeWidgetItem *node, int id)
{
    if (m_table->text().isEmpty() || m_textField->text().isEmpty()) {
        m_interaction.information(QStringLiteral("Enter all fields"),
                                  QApplication::applicationDisplayName());
        return false;
    }
    const QString sql = statement(id);
    m_sql->setPlainText(sql);
    DbConnection *connection = m_connection ? m_connection() : nullptr;
    if (!connection || !connection->isOpen())
        throw DatabaseError(QStringLiteral("The main connection is not open"));

    // Every row is read before the tree changes, so that a failure leaves it as it was.
    QList<Row> rows;
    {
        DbQuery query(*connection, sql);
        query.open();
        for (; !query.eof(); query.next()) {
            const QString text = query.fieldByName(m_textField->text()).text();
            const QString idText = query.fieldByName(m_idField->text()).text().trimmed();
            // toInt gives 0 for text that is not a number, and 0 is also the root's ID, so the
            // flag is needed to tell the two apart. One bad ID, an empty one included, abandons
            // the whole load.
            bool ok = false;
            const int childId = idText.toInt(&ok);
            if (!ok)
                throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(idText));
            rows.append({text, childId});
        }
    }

    const QIcon branch = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon leaf = style()->standardIcon(QStyle::SP_FileIcon);
    QList<QTreeWidgetItem *> children;
    children.reserve(rows.size());
    for (const Row &row : rows) {
        auto *child = new QTreeWidgetItem(QStringList{row.text});
        child->setData(0, IdRole, row.id);
        children.append(child);
    }
    if (node) {
        // Selecting a node again replaces its children instead of adding them twice. takeChildren
        // only detaches the items, so they have to be deleted here.
        qDeleteAll(node->takeChildren());
        node->addChildren(children);
        node->setData(0, HasChildrenRole, !children.isEmpty());
        // Whether a node is a branch or a leaf is known only after its own load, so new children
        // carry no icon until they are selected.
        node->setIcon(0, children.isEmpty() ? leaf : branch);
        node->setExpanded(true);
    } else {
        m_tree->clear();
        m_tree->addTopLevelItems(children);
    }
    return true;
}

void TFmTree::nodeSelected()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    // The signal also comes when a selection is cleared, and the current item can then be null or
    // no longer selected; neither case should start a load.
    if (!node || !node->isSelected())
        return;
    const int id = node->data(0, IdRole).toInt();
    m_info->setText(QStringLiteral(" ID : ") + QString::number(id) + QStringLiteral(" TEXT : \"")
                    + node->text(0) + QLatin1Char('"'));
    // Runs after the node line is set, so the line names the selected node even if loading its
    // children throws.
    loadChildren(node, id);
}
