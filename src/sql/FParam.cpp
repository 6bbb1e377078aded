/*
 * Shows the parameters of a query in a table and lets the user add, edit, delete and clear them,
 * or turn them into an INSERT script. SetQuery() hands over the caller's list, and the buttons
 * work directly on it through QueryParams, so changes take effect at once and closing the window
 * does not undo them. After a change the table is rebuilt from the list by SQLUpdateParam(), which
 * keeps row i and parameter i in step. Prompts go through Interaction, and errors of the
 * operations pass through guarded().
 */
#include "sql/FParam.h"
#include "connections/DbParameters.h"
#include "sql/Params.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QColor kCream(0xFF, 0xFB, 0xF0);
const QColor kSilver(0xC0, 0xC0, 0xC0);
// Entries are separated by ";;". AddFile() looks up its Text and Documents entries here letter by
// letter, with the ";;" before them, so a change to either must be made in both places and neither
// may come first.
const char kFilters[] = "All Files (*.*);;Pictures (*.jpg *.bmp);;Videos (*.avi *.flv *.wmv);;"
                        "Audio (*.mp3 *.wma);;Text (*.txt);;Documents (*.doc *.rtf)";
} // namespace

// Builds the widgets and wires them up; the table stays empty until SetQuery() is called.
TFParam::TFParam(Interaction &interaction, Hooks hooks, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_hooks(std::move(hooks))
    , m_types(new QComboBox(this))
    , m_message(new QCheckBox(QStringLiteral("Show info message"), this))
    , m_box(new QTreeWidget(this))
    , m_run(new QPushButton(QStringLiteral("Run"), this))
{
    setObjectName(QStringLiteral("FParam"));
    setWindowTitle(QStringLiteral("Parameters"));
    m_types->setObjectName(QStringLiteral("Types"));
    // The order is fixed: the index of the chosen entry is cast straight to
    // QueryParams::TypeChoice.
    m_types->addItems({QStringLiteral("String"),
                       QStringLiteral("Number"),
                       QStringLiteral("Float"),
                       QStringLiteral("Date")});
    m_types->setCurrentIndex(0);
    m_message->setObjectName(QStringLiteral("ChkMessage"));
    m_box->setObjectName(QStringLiteral("ParamBox"));
    m_box->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Value")});
    m_box->setRootIsDecorated(false);
    m_box->header()->resizeSection(0, 140);
    m_box->header()->resizeSection(1, 110);

    // The object name is what button() searches by. Auto-default is switched off because Qt turns
    // it on for push buttons in a dialog, and Enter could then press one of them by accident.
    auto make = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *add = make(QStringLiteral("Add"), QStringLiteral("Add"));
    auto *addMenu = new QMenu(add);
    QAction *clob = addMenu->addAction(QStringLiteral("Add CLOB param"));
    clob->setObjectName(QStringLiteral("AddClob"));
    QAction *blob = addMenu->addAction(QStringLiteral("Add BLOB param"));
    blob->setObjectName(QStringLiteral("AddBlob"));
    auto *addMore = make(QStringLiteral("AddMore"), QStringLiteral("..."));
    addMore->setMenu(addMenu);
    addMore->setMaximumWidth(32);
    QPushButton *del = make(QStringLiteral("Delete"), QStringLiteral("Delete"));
    QPushButton *edit = make(QStringLiteral("Edit"), QStringLiteral("Edit"));
    QPushButton *clear = make(QStringLiteral("Clear"), QStringLiteral("Clear"));
    QPushButton *update = make(QStringLiteral("Update"), QStringLiteral("Update"));
    QPushButton *script = make(QStringLiteral("Generate"), QStringLiteral("Generate script"));
    QPushButton *close = make(QStringLiteral("Close"), QStringLiteral("Close"));
    m_run->setObjectName(QStringLiteral("Run"));
    // Stays hidden until setRunMode(true).
    m_run->setVisible(false);
    connect(add, &QPushButton::clicked, this, &TFParam::AddClick);
    connect(clob, &QAction::triggered, this, [this] { AddFile(false); });
    connect(blob, &QAction::triggered, this, [this] { AddFile(true); });
    connect(del, &QPushButton::clicked, this, &TFParam::DeleteClick);
    connect(edit, &QPushButton::clicked, this, &TFParam::EditClick);
    connect(clear, &QPushButton::clicked, this, &TFParam::ClearClick);
    connect(update, &QPushButton::clicked, this, &TFParam::SQLUpdateParam);
    connect(script, &QPushButton::clicked, this, &TFParam::GenerateScript);
    // Close ends the dialog as rejected and Run as accepted, which is how the caller of exec()
    // tells whether to go on.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_run, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_box, &QTreeWidget::itemDoubleClicked, this, &TFParam::EditClick);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Type :"), this));
    top->addWidget(m_types);
    top->addWidget(m_message);
    top->addStretch(1);
    auto *buttons = new QVBoxLayout;
    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(0);
    addRow->addWidget(add, 1);
    addRow->addWidget(addMore);
    buttons->addLayout(addRow);
    for (QPushButton *b : {del, edit, clear, update, script})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_run);
    buttons->addWidget(close);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_box, 1);
    middle->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    resize(560, 320);
}

// Finds a button by its object name, such as "Add" or "Run"; null when there is none. "AddClob"
// and "AddBlob" are menu actions, not buttons, and are not found.
QPushButton *TFParam::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

// Keeps the pointer without taking ownership, so the list must stay alive while the dialog uses
// it. Null empties the table and makes the buttons do nothing to any list.
void TFParam::SetQuery(DbParameters *parameters)
{
    m_params = parameters;
    SQLUpdateParam();
}

// Shows Run and makes it the default button, so that Enter starts it; false takes both back.
void TFParam::setRunMode(bool on)
{
    m_run->setVisible(on);
    m_run->setDefault(on);
}

// A combo box without a selection reports index -1; qMax raises it to 0, the String entry.
FieldKind TFParam::ParamType() const
{
    return QueryParams::kindOf(QueryParams::TypeChoice(qMax(0, m_types->currentIndex())));
}

// Without a typeName hook the number of the kind is shown instead of a name.
QString TFParam::TypeTostr(FieldKind kind) const
{
    return m_hooks.typeName ? m_hooks.typeName(kind) : QString::number(int(kind));
}

void TFParam::SQLUpdateParam()
{
    // Clearing also drops the current row, so after each rebuild the user has to pick a row again
    // before Edit or Delete acts.
    m_box->clear();
    if (!m_params)
        return;
    for (int i = 0; i < m_params->count(); ++i) {
        const DbParameter &p = m_params->at(i);
        // Giving m_box as parent appends the row and leaves it to the tree to delete.
        auto *row
            = new QTreeWidgetItem(m_box, {p.name, TypeTostr(p.kind), QueryParams::valueText(p)});
        // Odd rows (from 0) cream, even rows silver.
        const QColor back = i % 2 == 1 ? kCream : kSilver;
        for (int c = 0; c < 3; ++c) {
            row->setBackground(c, back);
            // The text colour is fixed along with the background: a dark theme's light text would
            // be hard to read on cream or silver.
            row->setForeground(c, Qt::black);
        }
    }
}

// Runs `f` and shows an AppError through the showError hook, or through Interaction when no hook
// is set. The rest of `f` is skipped at the throw; other exception types pass on to the caller.
void TFParam::guarded(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AppError &e) {
        if (m_hooks.showError)
            m_hooks.showError(e.message(), e.className());
        else
            m_interaction.error(e.message());
    }
}

// Reports an added parameter, but only while "Show info message" is ticked. AddFile() passes an
// empty value, so for files the size is the telling part.
void TFParam::confirmAdded(const QString &name, const QString &value, int size)
{
    if (m_message->isChecked())
        m_interaction.message(QString(),
                              QStringLiteral("Add param \r\n Name : ") + name
                                  + QStringLiteral("\r\n") + QStringLiteral(" Value : ") + value
                                  + QStringLiteral("\r\n") + QStringLiteral(" Size : ")
                                  + QString::number(size),
                              Interaction::Icon::Information);
}

// Asks for name and value in turn; cancelling either prompt adds nothing. The value prompt starts
// with "0".
void TFParam::AddClick()
{
    if (m_params) {
        const auto name = m_interaction.inputText(
            QStringLiteral("New Param"), QStringLiteral("Enter name"), QString());
        if (name) {
            const auto value = m_interaction.inputText(
                QStringLiteral("New Param"), QStringLiteral("Enter value"), QStringLiteral("0"));
            if (value) {
                guarded([&] {
                    const DbParameter &p = QueryParams::add(
                        *m_params,
                        *name,
                        QueryParams::TypeChoice(qMax(0, m_types->currentIndex())),
                        *value);
                    // Inside the guarded step, so that no success message appears when add()
                    // throws.
                    confirmAdded(p.name, *value, p.size);
                });
            }
        }
    }
    SQLUpdateParam();
}

void TFParam::AddFile(bool blob)
{
    if (!m_params)
        return;
    // The dialog starts at the filter of the kind asked for.
    QString filters = QString::fromLatin1(kFilters);
    const QString first
        = blob ? QStringLiteral("Documents (*.doc *.rtf)") : QStringLiteral("Text (*.txt)");
    // Moves the wanted entry to the front, as the file dialog begins with the first filter. For a
    // BLOB the list becomes "Documents ...;;All Files ...;;Pictures ..." up to Text, and remove()
    // takes out the old Documents entry so that it is not listed twice.
    filters = first + QStringLiteral(";;") + filters.remove(QStringLiteral(";;") + first);
    const auto file = m_interaction.openFileName(QStringLiteral("Open"), QString(), filters);
    if (!file || file->isEmpty())
        return;
    guarded([&] {
        const DbParameter &p = QueryParams::addFile(*m_params, blob, *file);
        confirmAdded(p.name, QString(), p.size);
    });
    SQLUpdateParam();
}

void TFParam::EditClick()
{
    // No current row gives -1, which the range check below turns into doing nothing. The row
    // number serves as index into the parameter list.
    const int row = m_box->currentItem() ? m_box->indexOfTopLevelItem(m_box->currentItem()) : -1;
    if (!m_params || row < 0 || row >= m_params->count())
        return;
    DbParameter &p = m_params->at(row);
    const auto value = m_interaction.inputText(
        QStringLiteral("Value"), QStringLiteral("Enter new value"), QueryParams::valueText(p));
    if (!value)
        return;
    guarded([&] {
        // The type passed on is the one chosen in the box at the top, not the one shown in the
        // row, so it has to be set before editing.
        QueryParams::edit(p, QueryParams::TypeChoice(qMax(0, m_types->currentIndex())), *value);
    });
    SQLUpdateParam();
}

void TFParam::DeleteClick()
{
    const int row = m_box->currentItem() ? m_box->indexOfTopLevelItem(m_box->currentItem()) : -1;
    // The row picks the parameter, but the list removes it by name.
    if (m_params && row >= 0 && row < m_params->count())
        m_params->remove(m_params->at(row).name);
    SQLUpdateParam();
}

void TFParam::ClearClick()
{
    if (m_params)
        m_params->clear();
    SQLUpdateParam();
}

// Asks for a table name, hands an INSERT statement built from the parameters to the openSql hook
// and closes the window. Cancelling the prompt keeps the window open.
void TFParam::GenerateScript()
{
    if (!m_params)
        return;
    // The window knows no table: the user names it.
    const auto table = m_interaction.inputText(
        QStringLiteral("Generate script"), QStringLiteral("Table name"), QString());
    if (!table)
        return;
    if (m_hooks.openSql)
        m_hooks.openSql(QueryParams::insertStatement(table->trimmed(), *m_params));
    // Ends as rejected, so a caller waiting for Run does not take the script for a request to run
    // the query.
    reject();
}
