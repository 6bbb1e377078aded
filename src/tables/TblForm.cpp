/*
 * Shows one table of a chosen connection in an editable grid, with a toolbar and context menu
 * whose commands run the form's own methods or hooks given by the caller. Rows pass from
 * m_rowSet's table model through TableGridModel, which changes how values look and are edited, to
 * the grid; edits go back the same way and wait in the table model until posted. UpdateConnection
 * takes the model off the proxy before the connection closes, and attachModel puts it on again.
 * The proxy keeps references to the row set and the connection, so both have to outlive its use.
 */
#include "tables/TblForm.h"
#include "connections/FieldKinds.h"
#include "connections/ProfileStore.h"
#include "connections/SqlNames.h"
#include "sql/BinaryText.h"
#include "sql/BlobForm.h"
#include "sql/DataGrid.h"
#include "sql/ResultModel.h"
#include "sql/ValueText.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tables/Generators.h"
#include "tables/TypeMapping.h"
#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Decides the alignment of a cell. A text counts as a number only when its column is numeric and
// the whole text parses, so "007" in a text column stays on the left.
bool isNumberValue(const QVariant &value, FieldKind kind)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    case QMetaType::QString: {
        // Exact numbers some drivers hand over as text.
        bool number = false;
        if (FieldKinds::isNumeric(kind))
            value.toString().toDouble(&number);
        return number;
    }
    default:
        return false;
    }
}

// The grid's view of the row set: sorted on the client, numbers right-aligned, a binary value
// shown as hex in the database's form, shortened when long (editing still sees the value itself).
class TableGridModel : public QSortFilterProxyModel
{
public:
    // Sorting compares the source model's data and not what data returns here, so hex text and
    // server text do not affect the order of the rows.
    TableGridModel(const DbRowSet &rowSet, const DbConnection &connection, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_rowSet(rowSet)
        , m_connection(connection)
    {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Edit, font and tooltip roles are answered inside the switch. The roles that need the
        // cell's value break out to the code below, and others go to the base class, which spares
        // them the cost of cellAt.
        switch (role) {
        case Qt::EditRole: {
            // Numbers, dates and times are edited as text, so a typed value reaches the
            // database as written (never rounded through a double or cut by a spin box).
            const Cell cell = cellAt(index);
            // A NULL goes to the editor as NULL and not as an empty text, so the two stay
            // distinct. A value read from the server's text is edited as that same text, keeping
            // what the driver's conversion would drop.
            if (cell.fromServer || cell.value.isNull())
                return cell.fromServer && !cell.value.isNull() ? QVariant(cell.text) : cell.value;
            return editText(cell.value);
        }
        case Qt::FontRole:
        case Qt::ToolTipRole:
            // A cell edited, inserted or deleted and not posted yet shows so until Post.
            if (unposted(index)) {
                if (role == Qt::ToolTipRole)
                    return QStringLiteral("Changed, not posted");
                // When the source gives no font, value<QFont>() yields a default one, and the two
                // marks are set on that.
                QFont font = QSortFilterProxyModel::data(index, role).value<QFont>();
                font.setBold(true);
                font.setItalic(true);
                return font;
            }
            return QSortFilterProxyModel::data(index, role);
        case Qt::DisplayRole:
        case Qt::TextAlignmentRole:
        case ResultModel::NullRole:
        case ResultModel::MarkerRole:
            break;
        default:
            return QSortFilterProxyModel::data(index, role);
        }
        // From here on only the display, alignment, null and marker roles arrive.
        const Cell cell = cellAt(index);
        const bool isNull = cell.value.isNull();
        if (role == ResultModel::NullRole)
            return isNull;
        if (role == ResultModel::MarkerRole)
            return int(isNull ? ResultModel::Marker::Null : ResultModel::Marker::None);
        // The alignment is taken from the value as well as from the column's kind, so a number in
        // a column of unknown kind still goes to the right.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(
                Qt::AlignVCenter
                | (isNumberValue(cell.value, cell.kind) ? Qt::AlignRight : Qt::AlignLeft));
        if (isNull)
            return QSortFilterProxyModel::data(index, role);
        // The server's text comes before the binary test, so such a value is shown as the server
        // writes it and not as hex.
        if (cell.fromServer)
            return cell.text;
        if (cell.value.typeId() == QMetaType::QByteArray || FieldKinds::isBinary(cell.kind)) {
            // A binary column's value may arrive as a string; its UTF-8 bytes are then shown in
            // the same hex form as a byte array.
            const QByteArray bytes = cell.value.typeId() == QMetaType::QByteArray
                                         ? cell.value.toByteArray()
                                         : cell.value.toString().toUtf8();
            return BinaryText::shortened(
                bytes, BinaryText::styleForDriver(m_connection.driverName()), bytes.size());
        }
        return ValueText::of(cell.value);
    }

    // Binary values are not typed over in place (the BLOB viewer shows them).
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
        // The proxy hides the identity column, so a column number in the grid can differ from the
        // one in the row set. The kinds are listed by source column, hence the mapping.
        const int column = mapToSource(index).column();
        if (column < 0 || !(flags & Qt::ItemIsEditable))
            return flags;
        const bool binary = column < m_rowSet.fieldCount()
                            && FieldKinds::isBinary(m_rowSet.columns().at(column).kind);
        // The second test covers a column whose kind does not say binary but whose value is a byte
        // array. It asks the base class because data above would turn other types into text.
        if (binary
            || QSortFilterProxyModel::data(index, Qt::EditRole).typeId() == QMetaType::QByteArray)
            flags &= ~Qt::ItemIsEditable;
        return flags;
    }

protected:
    // The row identity a table without a key is read with stays out of sight.
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override
    {
        return sourceColumn != m_rowSet.identityColumn()
               && QSortFilterProxyModel::filterAcceptsColumn(sourceColumn, sourceParent);
    }

private:
    bool unposted(const QModelIndex &index) const
    {
        const QSqlTableModel *table = m_rowSet.model();
        // isDirty works on the table model's own indexes, so the proxy's index is mapped first.
        return table && index.isValid() && table->isDirty(mapToSource(index));
    }

    struct Cell
    {
        QVariant value; // the driver's value, or the edit waiting to be posted
        FieldKind kind = FieldKind::Unknown;
        bool fromServer = false; // shown as `text`, the server's own text of the value
        QString text;
    };

    // The value of a cell, read from the server's text where the driver's conversion loses
    // something (offsets, microseconds, zero dates, bit strings) and the cell is not edited.
    Cell cellAt(const QModelIndex &index) const
    {
        Cell cell;
        // This read has to come before the server's text is used: it places the shared query on
        // the row, which usually spares the seek below.
        const QModelIndex source = mapToSource(index);
        // Reading through the table model moves its query onto the cell's row.
        cell.value = QSortFilterProxyModel::data(index, Qt::EditRole);
        const int column = source.column();
        QSqlTableModel *table = m_rowSet.model();
        if (!table || column < 0)
            return cell;
        const QSqlQuery query = table->query();
        const ValueText::ServerText server(query);
        // The row set's columns are consulted only while it is open and has this column; otherwise
        // Unknown is passed on.
        cell.kind = server.kind(column,
                                m_rowSet.isOpen() && column < m_rowSet.fieldCount()
                                    ? m_rowSet.columns().at(column).kind
                                    : FieldKind::Unknown);
        // Firebird's exact numbers arrive through doubles (see FieldKinds::scaledExact).
        if (cell.kind == FieldKind::BCD && m_connection.driverName() == QLatin1String("QIBASE")
            && !table->isDirty(source))
            cell.value = FieldKinds::scaledExact(cell.value, m_rowSet.columns().at(column).size);
        // An edited cell keeps the pending value: the query still holds the old one, and reading
        // it would hide what the user typed.
        if (!server.fromServer(column) || table->isDirty(source))
            return cell;
        // A row inserted but not posted has no counterpart in the query, so its cell keeps the
        // model's value.
        const int row = queryRow(*table, source.row());
        if (row < 0)
            return cell;
        // The copy is needed because seek is not const. Copies of a QSqlQuery share one result, so
        // this moves the model's query as well.
        QSqlQuery moved = query;
        if (moved.at() != row && !moved.seek(row))
            return cell;
        QString text;
        // Unknown leaves the driver's value in place. Null replaces whatever the driver made of it
        // with an empty QVariant, which is what the null roles test.
        switch (server.read(moved, column, text)) {
        case ValueText::ServerText::Cell::Unknown:
            break;
        case ValueText::ServerText::Cell::Null:
            cell.value = QVariant();
            break;
        case ValueText::ServerText::Cell::Value:
            cell.fromServer = true;
            cell.text = text;
            break;
        }
        return cell;
    }

    // The row of the table model's query that shows as `row`; -1 for a row inserted and not
    // posted yet.
    static int queryRow(const QSqlTableModel &table, int row)
    {
        // QSqlTableModel counts pending inserts and its base class counts only the rows fetched by
        // the query. Equal counts mean nothing is inserted, and the numbers agree without a
        // search.
        if (table.rowCount() == table.QSqlQueryModel::rowCount())
            return row;
        const auto inserted = [&table](int r) {
            // QSqlTableModel heads an inserted row with "*"; this is the only mark used here to
            // tell it from a fetched row.
            return table.headerData(r, Qt::Vertical).toString() == QLatin1String("*");
        };
        if (inserted(row))
            return -1;
        // Each insert above shifts the fetched rows down by one. With an insert at row 2, model
        // row 4 is query row 3, row 1 stays 1, and row 2 itself gives -1.
        int before = 0;
        for (int r = 0; r < row; ++r)
            before += inserted(r) ? 1 : 0;
        return row - before;
    }

    // Strings and byte arrays pass unchanged; other types become text, which makes the grid open a
    // plain text editor instead of a spin box or date field.
    static QVariant editText(const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::QByteArray:
            return value;
        default:
            return ValueText::of(value);
        }
    }

    const DbRowSet &m_rowSet;
    const DbConnection &m_connection;
};
} // namespace

TTblForm::TTblForm(ProfileStore &profiles,
                   Cfg &cfg,
                   Interaction &interaction,
                   PlatformServices &platform,
                   Hooks hooks,
                   QWidget *parent)
    : QWidget(parent)
    , m_profiles(profiles)
    , m_cfg(cfg)
    , m_interaction(interaction)
    , m_platform(platform)
    , m_hooks(std::move(hooks))
    , m_rowSet(m_connection)
    , m_connectLst(new QComboBox(this))
    , m_tabName(new QComboBox(this))
    , m_grid(new TDataGrid(platform, this))
    , m_sort(new TableGridModel(m_rowSet, m_connection, this))
    , m_toolbar(new QToolBar(this))
{
    setObjectName(QStringLiteral("TTblForm"));
    m_connection.setLoginPrompt(false);

    m_connectLst->setObjectName(QStringLiteral("ConnectLst"));
    m_connectLst->setEditable(false);
    for (const ProfileEntry &entry : m_profiles.listProfiles())
        m_connectLst->addItem(entry.name);
    // A combo box selects the first item added to it. Clearing that makes GetDBName return an
    // empty name until a profile is picked.
    m_connectLst->setCurrentIndex(-1);
    // activated fires only for a choice made by the user. selectProfile changes the index from
    // code and so does not connect; its caller has to call UpdateConnection.
    connect(m_connectLst, &QComboBox::activated, this, [this] { UpdateConnection(); });

    m_tabName->setObjectName(QStringLiteral("TabName"));
    m_tabName->setEditable(true);
    // Names typed here are not added to the list by the combo box itself.
    m_tabName->setInsertPolicy(QComboBox::NoInsert);
    m_tabName->setMinimumContentsLength(16);
    // Enter in TabName, taken before the combo box (which would pass it on twice).
    m_tabName->lineEdit()->installEventFilter(this);

    m_grid->setObjectName(QStringLiteral("DGrid"));
    // The proxy is set once and stays on the grid; only its source model changes later. This keeps
    // the selection model, and with it the connection made below, valid across tables.
    m_grid->setModel(m_sort);
    m_grid->setItemDelegate(new GridCellPainter(
        m_hooks.colors,
        [this] { return m_cfg.GetBool(QStringLiteral("DisableColorHi"), false); },
        m_grid));
    // setModel creates the selection model, so this connection has to come after it. An invalid
    // index has row -1, which is what the handler gets when there was no current row before.
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                gridRowChanged(current.row(), previous.row());
            });
    connect(m_grid, &QTableView::doubleClicked, this, &TTblForm::blobBySender);
    // "Copy as INSERT" names this window's table.
    static_cast<TDataGrid *>(m_grid)->setCopySource(
        [this] { return m_table; },
        [this](const QString &name) {
            // Called when something is copied, not now, so the quoting follows the connection of
            // that moment; a closed one has no driver to ask.
            return SqlNames::quoteName(
                name, m_connection.isOpen() ? m_connection.database().driver() : nullptr);
        });

    buildToolbar();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_grid);
}

TTblForm::~TTblForm()
{
    // m_sort is a child widget object and is deleted by the base class, after the members m_rowSet
    // and m_connection are gone. Without a source model it has nothing left to read from them.
    m_sort->setSourceModel(nullptr);
}

bool TTblForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabName->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the number pad. Returning true ends
        // the event here, so the line edit and the combo box never see it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            UpdateTableExecute();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The name becomes the object name, by which command finds the action later, so names have to be
// unique within the form. An empty hint is replaced by the caption.
QAction *TTblForm::addCommand(const QString &name, const QString &caption, const QString &hint)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setStatusTip(hint.isEmpty() ? caption : hint);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    return action;
}

QAction *TTblForm::command(const QString &name) const
{
    // Searches only direct children, which is why addCommand makes the form the parent. Gives a
    // null pointer when no action has the name.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TTblForm::buildToolbar()
{
    m_toolbar->addWidget(m_connectLst);
    const struct
    {
        const char *name;
        void (TTblForm::*slot)();
    } navigator[] = {{"First", &TTblForm::First},
                     {"Prior", &TTblForm::Prior},
                     {"Next", &TTblForm::Next},
                     {"Last", &TTblForm::Last},
                     {"Insert", &TTblForm::Insert},
                     {"Delete", &TTblForm::Delete},
                     {"Edit", &TTblForm::Edit},
                     {"Post", &TTblForm::Post},
                     {"Cancel", &TTblForm::Cancel},
                     {"Refresh", &TTblForm::Refresh}};
    // The text of each entry serves as object name and caption alike, so changing a caption here
    // also changes the name command looks for.
    for (const auto &n : navigator) {
        QAction *a = addCommand(QString::fromLatin1(n.name), QString::fromLatin1(n.name));
        connect(a, &QAction::triggered, this, n.slot);
        m_toolbar->addAction(a);
    }
    addStop();
    m_toolbar->addWidget(m_tabName);

    QAction *update = addCommand(QStringLiteral("UpdateTable"),
                                 QStringLiteral("UpdateTable"),
                                 QStringLiteral("Update table"));
    connect(update, &QAction::triggered, this, &TTblForm::UpdateTableExecute);
    m_toolbar->addAction(update);

    const QString dq = QStringLiteral("\"");
    // The two arrays run in parallel, and their index is the tag handed to SelectFromTable: 0
    // select, 1 insert, 2 update, 3 delete. A new order needs the same change in that method.
    const char *scripts[] = {"select", "insert", "update", "delete"};
    const char *names[] = {"genSelect", "genInsert", "genUpdate", "getDelete"};
    QList<QAction *> generators;
    for (int tag = 0; tag < 4; ++tag) {
        QAction *a = addCommand(QString::fromLatin1(names[tag]),
                                QStringLiteral("Generate ") + dq + QString::fromLatin1(scripts[tag])
                                    + dq + QStringLiteral(" script"));
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { SelectFromTable(tag); });
        generators << a;
    }
    m_toolbar->addActions(generators);

    QAction *zip = addCommand(QStringLiteral("ZipTables"), QStringLiteral("Minimize fields size"));
    connect(zip, &QAction::triggered, this, &TTblForm::ZipTableExecute);
    // A hook that was not given leaves its command visible but disabled. This is decided once,
    // here, so the hooks have to be set before the form is built.
    zip->setEnabled(bool(m_hooks.zipFields));
    m_toolbar->addAction(zip);
    if (m_hooks.exportAction)
        m_toolbar->addAction(m_hooks.exportAction);

    QAction *info = addCommand(
        QStringLiteral("GetInfo"), QStringLiteral("GetInfo"), QStringLiteral("Get info"));
    info->setEnabled(bool(m_hooks.getInfo));
    connect(info, &QAction::triggered, this, [this] {
        if (m_hooks.getInfo)
            m_hooks.getInfo(*m_grid);
    });
    m_toolbar->addAction(info);

    QAction *alter = addCommand(
        QStringLiteral("AlterTable"), QStringLiteral("AlterTable"), QStringLiteral("Alter table"));
    alter->setEnabled(bool(m_hooks.alterTable));
    connect(alter, &QAction::triggered, this, &TTblForm::AlterTableExecute);
    m_toolbar->addAction(alter);

    QAction *fields = addCommand(QStringLiteral("FieldForm"),
                                 QStringLiteral("Filter"),
                                 QStringLiteral("Show or hide fields"));
    fields->setEnabled(bool(m_hooks.fieldForm));
    connect(fields, &QAction::triggered, this, [this] {
        if (m_hooks.fieldForm)
            m_hooks.fieldForm(*m_grid);
    });
    m_toolbar->addAction(fields);

    QAction *asc = addCommand(QStringLiteral("SortAsc"), QStringLiteral("Sort table asc"));
    connect(asc, &QAction::triggered, this, &TTblForm::SortAscExecute);
    QAction *desc = addCommand(QStringLiteral("SortDesc"), QStringLiteral("Sort table desc"));
    connect(desc, &QAction::triggered, this, &TTblForm::SortTableDescExecute);
    m_toolbar->addAction(asc);
    m_toolbar->addAction(desc);

    // TabMenu: the generators, a separator, column sizing and the export.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // These are the same action objects as on the toolbar, so enabling or disabling one shows in
    // both places.
    m_grid->addActions(generators);
    // Its parent is the grid and not the form, so command does not come across it.
    auto *separator = new QAction(m_grid);
    separator->setSeparator(true);
    m_grid->addAction(separator);
    m_grid->addAction(zip);
    if (m_hooks.exportAction)
        m_grid->addAction(m_hooks.exportAction);
    QAction *viewer
        = addCommand(QStringLiteral("BlobViewer"), QStringLiteral("Show in BLOB viewer"));
    viewer->setEnabled(m_hooks.blobViewer != nullptr);
    connect(viewer, &QAction::triggered, this, [this] { showInBlobViewer(true); });
    m_grid->addAction(viewer);
}

bool TTblForm::selectProfile(const QString &name)
{
    // MatchFixedString compares whole names without regard to case. When nothing matches, the
    // current choice stays as it was.
    const int i = m_connectLst->findText(name, Qt::MatchFixedString);
    if (i < 0)
        return false;
    m_connectLst->setCurrentIndex(i);
    return true;
}

QString TTblForm::GetDBName() const
{
    // An index of -1 means no profile is chosen.
    return m_connectLst->currentIndex() < 0 ? QString() : m_connectLst->currentText();
}

void TTblForm::UpdateConnection()
{
    const QString name = GetDBName();
    const QString text = name.isEmpty() ? QString() : m_profiles.storedConnectionString(name);
    // Nothing is done when the same connection is already open, or when neither the old nor the
    // new text names one. The same text on a closed connection goes on and opens it again, so
    // picking a profile once more retries after a failure.
    if (text == m_connection.connectionString() && (m_connection.isOpen() || text.isEmpty()))
        return;
    // The proxy lets go of the table model before the connection closes, so a repaint cannot read
    // rows through a closed database.
    m_sort->setSourceModel(nullptr);
    m_connection.close();
    m_connection.setConnectionString(text);
    if (!text.isEmpty())
        m_connection.open();
}

// Puts the row set's current model behind the grid again, after UpdateConnection has taken it off.
// The header's sort arrow is hidden so that it does not claim an order for the new rows.
void TTblForm::attachModel()
{
    m_sort->setSourceModel(m_rowSet.model());
    m_grid->horizontalHeader()->setSortIndicatorShown(false);
}
