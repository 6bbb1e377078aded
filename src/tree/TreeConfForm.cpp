/*
 * Builds the schema editor and moves a schema between three places: the *.scm file, the controls
 * and the settings. Loading fills the controls from the file and copies the schema to the
 * settings; saving takes the rows, flags and texts from the controls but the queries from the
 * settings. Rows, settings keys and categories are matched by position, so they all have to follow
 * the order of SchemaCategories::all(). The query box is only a working copy for the selected row:
 * its text counts as part of the schema once SaveQuery() has put it into the settings. Commands
 * run through the actions made by makeCommand(), which report their errors.
 */
#include "tree/TreeConfForm.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "tree/IniFile.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values are the tree's column numbers, so their order must match the header labels set in the
// constructor.
enum Column { TypeColumn, OwnerColumn, NameColumn, SourceColumn, ColumnsColumn };

// Only the "Owner", "Name", "Source" and "Columns" cells are edited; the caption stays.
class ColumnsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning null makes the view open no editor. This has to be decided per cell because the
    // editable flag of a tree item covers its whole row.
    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (index.column() == TypeColumn)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

} // namespace

TTreeConfForm::TTreeConfForm(Cfg &cfg,
                             Interaction &interaction,
                             PlatformServices &platform,
                             const QString &dataDir,
                             Hooks hooks,
                             QWidget *parent)
    : QDialog(parent)
    , m_cfg(cfg)
    , m_interaction(interaction)
    , m_platform(platform)
    , m_dataDir(dataDir)
    , m_hooks(std::move(hooks))
{
    // Paths are built as m_dataDir + file name, so "data" has to become "data/". An empty
    // directory stays empty; adding a slash would turn relative names into paths from the root.
    if (!m_dataDir.isEmpty() && !m_dataDir.endsWith('/'))
        m_dataDir += '/';
    setObjectName(QStringLiteral("TreeConfForm"));
    setWindowTitle(QStringLiteral("Filter"));
    resize(820, 560);

    auto *fileBar = new QToolBar(this);
    makeCommand(
        QStringLiteral("OpenSchema"), QStringLiteral("Open schema"), &TTreeConfForm::OpenSchema);
    makeCommand(
        QStringLiteral("SaveSchema"), QStringLiteral("Save schema"), &TTreeConfForm::SaveSchema);
    makeCommand(QStringLiteral("SaveAs"), QStringLiteral("Save As ..."), &TTreeConfForm::SaveAs);
    makeCommand(QStringLiteral("DeleteSchema"),
                QStringLiteral("Delete schema"),
                &TTreeConfForm::DeleteSchema);
    makeCommand(QStringLiteral("ReloadSchemaList"),
                QStringLiteral("Reload schema list"),
                &TTreeConfForm::ReloadSchemaList);
    makeCommand(QStringLiteral("OpenDataDir"),
                QStringLiteral("Data directory"),
                &TTreeConfForm::OpenDataDir);
    // The names must be those given to makeCommand() above, since command() returns null for any
    // other.
    for (const char *n :
         {"OpenSchema", "SaveSchema", "SaveAs", "DeleteSchema", "ReloadSchemaList", "OpenDataDir"})
        fileBar->addAction(command(QString::fromLatin1(n)));

    SchemaList = new QListWidget(this);
    SchemaList->setObjectName(QStringLiteral("SchemaList"));
    // Goes through the action instead of calling OpenSchema() directly, so that an AppError is
    // caught by the handler in makeCommand().
    connect(SchemaList, &QListWidget::itemDoubleClicked, this, [this] {
        command(QStringLiteral("OpenSchema"))->trigger();
    });

    TableDirect = new QCheckBox(QStringLiteral("Direct access to tables"), this);
    ProcDirect = new QCheckBox(QStringLiteral("Direct access to procedures"), this);
    SysTables = new QCheckBox(QStringLiteral("Show system tables"), this);
    Delimiter = new QComboBox(this);
    // Editable so that LoadSchema() can show a delimiter from a file that is not among the three
    // offered.
    Delimiter->setEditable(true);
    Delimiter->addItems({QStringLiteral(";"), QStringLiteral("go"), QStringLiteral("/")});
    Description = new QLineEdit(this);

    TreeConfig = new QTreeWidget(this);
    TreeConfig->setObjectName(QStringLiteral("TreeConfig"));
    TreeConfig->setHeaderLabels({QStringLiteral("Type"),
                                 QStringLiteral("Owner"),
                                 QStringLiteral("Name"),
                                 QStringLiteral("Source"),
                                 QStringLiteral("Columns")});
    TreeConfig->setRootIsDecorated(false);
    TreeConfig->setItemDelegate(new ColumnsDelegate(TreeConfig));
    TreeConfig->setEditTriggers(QAbstractItemView::SelectedClicked
                                | QAbstractItemView::DoubleClicked
                                | QAbstractItemView::EditKeyPressed);
    // Selecting another row replaces the text in SQLText, so edits not stored with SaveQuery() are
    // lost at that moment.
    connect(
        TreeConfig, &QTreeWidget::itemSelectionChanged, this, &TTreeConfForm::showSelectedQuery);

    auto *rowBar = new QToolBar(this);
    makeCommand(
        QStringLiteral("SelectAll"), QStringLiteral("Select all"), &TTreeConfForm::SelectAll);
    makeCommand(
        QStringLiteral("UnselectAll"), QStringLiteral("Unselect all"), &TTreeConfForm::UnselectAll);
    makeCommand(QStringLiteral("InvertSelection"),
                QStringLiteral("Invert selection"),
                &TTreeConfForm::InvertSelection);
    for (const char *n : {"SelectAll", "UnselectAll", "InvertSelection"})
        rowBar->addAction(command(QString::fromLatin1(n)));
    TreeConfig->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The tree's context menu shows the same actions as the tool bar.
    TreeConfig->addActions(rowBar->actions());

    auto *hint = new QLabel(hintText(), this);
    hint->setObjectName(QStringLiteral("Hint"));

    SQLText = new QPlainTextEdit(this);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    auto *queryBar = new QToolBar(this);
    makeCommand(QStringLiteral("SaveQuery"), QStringLiteral("Save"), &TTreeConfForm::SaveQuery);
    makeCommand(QStringLiteral("LoadQuery"),
                QStringLiteral("Load from file"),
                &TTreeConfForm::LoadQueryFromFile);
    makeCommand(QStringLiteral("OpenInSQLEditor"),
                QStringLiteral("Open in SQL Editor"),
                &TTreeConfForm::OpenInSQLEditor);
    for (const char *n : {"SaveQuery", "LoadQuery", "OpenInSQLEditor"})
        queryBar->addAction(command(QString::fromLatin1(n)));

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(fileBar);
    leftLayout->addWidget(SchemaList);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *flags = new QHBoxLayout;
    flags->addWidget(TableDirect);
    flags->addWidget(ProcDirect);
    flags->addWidget(SysTables);
    rightLayout->addLayout(flags);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Delimiter"), Delimiter);
    form->addRow(QStringLiteral("Description"), Description);
    rightLayout->addLayout(form);
    rightLayout->addWidget(rowBar);
    rightLayout->addWidget(TreeConfig, 2);
    rightLayout->addWidget(hint);
    rightLayout->addWidget(queryBar);
    rightLayout->addWidget(SQLText, 1);

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split);

    // The keys and the rows are both filled from SchemaCategories::all(), so settingsKey(i)
    // belongs to row i. No schema is loaded here: ReloadSchemaList() only lists the files and
    // selects the first.
    InitArray();
    BuildTreeConfig();
    ReloadSchemaList();
}

TTreeConfForm::~TTreeConfForm() = default;

// Wraps a member function in an action and registers it under `name` for command(). The wrapper
// catches AppError, and only that, so that it does not escape into Qt's event loop; code that
// calls a command method directly gets the exception itself. The hooks are looked at when an error
// occurs, so ones set later through setHooks() take effect.
QAction *TTreeConfForm::makeCommand(const QString &name,
                                    const QString &caption,
                                    void (TTreeConfForm::*run)())
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setStatusTip(caption);
    connect(a, &QAction::triggered, this, [this, run] {
        try {
            (this->*run)();
        } catch (const AppError &e) {
            if (m_hooks.showError)
                m_hooks.showError(e.message(), e.className());
            else
                m_interaction.error(e.message());
        }
    });
    m_commands.insert(name, a);
    return a;
}

QString TTreeConfForm::hintText() const
{
    return QStringLiteral("(!) To edit - click to field, To save - press \"Enter \"");
}

void TTreeConfForm::InitArray()
{
    // Cleared first so that a second call does not append the keys again and shift them against
    // the rows.
    SQLArray.clear();
    for (const SchemaCategory &c : SchemaCategories::all())
        SQLArray << c.settingsKey;
}

void TTreeConfForm::BuildTreeConfig()
{
    TreeConfig->clear();
    QList<QTreeWidgetItem *> items;
    for (const SchemaCategory &c : SchemaCategories::all()) {
        auto *item = new QTreeWidgetItem(QStringList{c.caption, QString(), QString(), QString()});
        // The flags hold for the whole row; ColumnsDelegate is what keeps the caption from being
        // edited.
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        // Setting a state is also what makes the check box appear, as Qt draws none for an item
        // without one.
        item->setCheckState(TypeColumn, Qt::Unchecked);
        items << item;
    }
    TreeConfig->addTopLevelItems(items);
}

int TTreeConfForm::FindIndex(const QString &objtype) const
{
    for (int i = 0; i < TreeConfig->topLevelItemCount(); ++i)
        if (TreeConfig->topLevelItem(i)->text(TypeColumn).compare(objtype, Qt::CaseInsensitive)
            == 0)
            return i;
    return -1;
}

// An index outside the list, such as the -1 of FindIndex(), gives a default SchemaRow.
SchemaRow TTreeConfForm::row(int i) const
{
    const QTreeWidgetItem *item = TreeConfig->topLevelItem(i);
    if (!item)
        return {};
    // The values are matched to the fields by position: the open flag comes fourth and the column
    // list fifth, which is not the order of the tree's columns.
    return SchemaRow{item->text(OwnerColumn),
                     item->text(NameColumn),
                     item->text(SourceColumn),
                     item->checkState(TypeColumn) == Qt::Checked,
                     item->text(ColumnsColumn)};
}

// The counterpart of row(); an index outside the list is ignored.
void TTreeConfForm::setRow(int i, const SchemaRow &r)
{
    QTreeWidgetItem *item = TreeConfig->topLevelItem(i);
    if (!item)
        return;
    item->setText(OwnerColumn, r.owner);
    item->setText(NameColumn, r.name);
    item->setText(SourceColumn, r.source);
    item->setText(ColumnsColumn, r.columns);
    item->setCheckState(TypeColumn, r.open ? Qt::Checked : Qt::Unchecked);
}

void TTreeConfForm::setRowOpen(int i, bool open)
{
    if (QTreeWidgetItem *item = TreeConfig->topLevelItem(i))
        item->setCheckState(TypeColumn, open ? Qt::Checked : Qt::Unchecked);
}

// A caption that no row has is skipped without an error.
void TTreeConfForm::UpdateTreeConfig(const IniFile &ini, const QString &objtype, const QString &obj)
{
    const int i = FindIndex(objtype);
    if (i >= 0)
        setRow(i, TreeSchema::readRow(ini, obj));
}

// The query comes from the settings, so text in SQLText that SaveQuery() has not stored does not
// reach the file. An item that is not a top-level row of TreeConfig is ignored.
void TTreeConfForm::SaveTreeConfig(IniFile &ini, QTreeWidgetItem *item)
{
    const int i = TreeConfig->indexOfTopLevelItem(item);
    if (i < 0)
        return;
    const QString caption = item->text(TypeColumn);
    TreeSchema::writeRow(ini,
                         SchemaCategories::keyPrefixFor(caption),
                         row(i),
                         m_cfg.GetString(settingsKey(i), QString()));
}

void TTreeConfForm::LoadSchema(const QString &fname)
{
    IniFile ini;
    // Leaves before any control or setting is touched, so a failed load keeps the present schema
    // whole.
    if (fname.isEmpty() || !ini.load(m_dataDir + fname))
        return;
    const TreeSchema schema = TreeSchema::fromIni(ini);
    TableDirect->setChecked(schema.tableDirect);
    ProcDirect->setChecked(schema.procDirect);
    SysTables->setChecked(schema.sysTables);
    Delimiter->setEditText(schema.delimiter);
    Description->setText(schema.description);
    const auto &cats = SchemaCategories::all();
    // The rows are read straight from the file through each category's key prefix; `schema`
    // supplies the flags, the delimiter and the description.
    for (int i = 0; i < SchemaCategories::Count; ++i)
        UpdateTreeConfig(ini, cats[size_t(i)].caption, cats[size_t(i)].keyPrefix);
    // The settings must be written before the query is shown, because showSelectedQuery() reads
    // them; the other way round the selected row would still show the query of the previous
    // schema.
    schema.storeSettings(m_cfg);
    showSelectedQuery();
}

// Combines both sources: flags, texts and rows from the controls, queries from the settings.
TreeSchema TTreeConfForm::currentSchema() const
{
    TreeSchema s;
    s.tableDirect = TableDirect->isChecked();
    s.procDirect = ProcDirect->isChecked();
    s.sysTables = SysTables->isChecked();
    s.delimiter = Delimiter->currentText();
    s.description = Description->text();
    for (int i = 0; i < SchemaCategories::Count; ++i) {
        s.rows[size_t(i)] = row(i);
        s.queries[size_t(i)] = m_cfg.GetString(settingsKey(i), QString());
    }
    return s;
}

// Writes the file only. Flags changed in the controls do not reach the settings here; that happens
// when the file is loaded. The file list is not updated either, so a new name shows up after
// ReloadSchemaList().
void TTreeConfForm::saveSchemaAs(const QString &name)
{
    const QString path = m_dataDir + name + QStringLiteral(".scm");
    IniFile ini;
    // Starts from what the file already holds. The result is ignored because a new name has no
    // file yet.
    ini.load(path);
    for (int i = 0; i < TreeConfig->topLevelItemCount(); ++i)
        SaveTreeConfig(ini, TreeConfig->topLevelItem(i));
    const TreeSchema s = currentSchema();
    ini.writeBool(TreeSchema::Section, QStringLiteral("TableDirect"), s.tableDirect);
    ini.writeBool(TreeSchema::Section, QStringLiteral("SysTables"), s.sysTables);
    ini.writeBool(TreeSchema::Section, QStringLiteral("ProcDirect"), s.procDirect);
    ini.writeString(TreeSchema::Section, QStringLiteral("Delimiter"), s.delimiter);
    ini.writeString(TreeSchema::Section, QStringLiteral("Description"), s.description);
    ini.save(path);
}

void TTreeConfForm::OpenSchema()
{
    LoadSchema(selectedSchemaFile());
}

void TTreeConfForm::SaveSchema()
{
    const QString file = selectedSchemaFile();
    // Cuts at the last dot only, as saveSchemaAs() adds ".scm" again: "a.b.scm" becomes "a.b" and
    // is written back to "a.b.scm".
    const qsizetype dot = file.lastIndexOf('.');
    saveSchemaAs(dot >= 0 ? file.left(dot) : QString());
}

void TTreeConfForm::SaveAs()
{
    const auto name = m_interaction.inputText(
        QStringLiteral("New schema"), QStringLiteral("Enter new schema name : "), QString());
    // There is no value when the user cancels, and then nothing is written.
    if (name)
        saveSchemaAs(*name);
}

void TTreeConfForm::DeleteSchema()
{
    const QString file = selectedSchemaFile();
    if (m_interaction.confirm(QStringLiteral("Confirm"), QStringLiteral("Delete selected schema?"))
        && !file.isEmpty()) {
        QFile f(m_dataDir + file);
        // A file that has already gone is no error; the reload below simply drops it from the
        // list.
        if (f.exists() && !f.remove()) {
            const QString why = f.errorString();
            // The list is read again before throwing, because the exception skips the reload at
            // the end.
            ReloadSchemaList();
            throw FileError(QStringLiteral("Cannot delete file \"%1\". %2").arg(f.fileName(), why));
        }
    }
    ReloadSchemaList();
}

// The earlier selection is not kept: the first file becomes the current one. Use
// selectSchemaFile() afterwards to get back to a certain file.
void TTreeConfForm::ReloadSchemaList()
{
    SchemaList->clear();
    SchemaList->addItems(QDir(m_dataDir).entryList({QStringLiteral("*.scm")}, QDir::Files));
    if (SchemaList->count() > 0)
        SchemaList->setCurrentRow(0);
}

QStringList TTreeConfForm::schemaFiles() const
{
    QStringList out;
    for (int i = 0; i < SchemaList->count(); ++i)
        out << SchemaList->item(i)->text();
    return out;
}

bool TTreeConfForm::selectSchemaFile(const QString &fileName)
{
    for (int i = 0; i < SchemaList->count(); ++i)
        if (SchemaList->item(i)->text() == fileName) {
            SchemaList->setCurrentRow(i);
            return true;
        }
    return false;
}

QString TTreeConfForm::selectedSchemaFile() const
{
    const QListWidgetItem *item = SchemaList->currentItem();
    return item ? item->text() : QString();
}

// Gives -1 when no row is selected, which callers must check before using it as an index.
int TTreeConfForm::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = TreeConfig->selectedItems();
    return selected.isEmpty() ? -1 : TreeConfig->indexOfTopLevelItem(selected.first());
}

// With no row selected the text is left as it is.
void TTreeConfForm::showSelectedQuery()
{
    const int i = selectedRow();
    if (i >= 0)
        SQLText->setPlainText(m_cfg.GetString(settingsKey(i), QString()));
}

// This is the step that makes the edited text part of the schema; the file follows with the next
// save. With no row selected the text goes to the key of row 0.
void TTreeConfForm::SaveQuery()
{
    const int i = selectedRow();
    m_cfg.SetString(settingsKey(i < 0 ? 0 : i), SQLText->toPlainText());
}

// Fills only the query box; SaveQuery() is still needed to store the text for the row. Cancelling
// the file dialog changes nothing.
void TTreeConfForm::LoadQueryFromFile()
{
    const auto file = m_interaction.openFileName(
        QStringLiteral("Load from file"), m_dataDir, QStringLiteral("All files (*)"));
    if (!file)
        return;
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError::openFailed(*file, f.errorString());
    const QByteArray bytes = f.readAll();
    // The encoding is recognised by a byte order mark: a file starting with EF BB BF is read as
    // UTF-8. Without a mark the system encoding is used.
    QStringDecoder decoder(
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::System));
    QString text = decoder(bytes);
    // Keeps a byte order mark that is still in the decoded text from becoming an invisible first
    // character of the query.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    SQLText->setPlainText(text);
}

// Passes on the text as it stands in the box, stored or not. The dialog closes even when no hook
// is set.
void TTreeConfForm::OpenInSQLEditor()
{
    if (m_hooks.generateSql)
        m_hooks.generateSql(SQLText->toPlainText());
    reject();
}

// The selection meant by these three commands is the check boxes, that is the open flags, not the
// highlighted row. The change reaches a file only with the next save.
void TTreeConfForm::SelectAll()
{
    for (int i = 0; i < TreeConfig->topLevelItemCount(); ++i)
        setRowOpen(i, true);
}

void TTreeConfForm::UnselectAll()
{
    for (int i = 0; i < TreeConfig->topLevelItemCount(); ++i)
        setRowOpen(i, false);
}

void TTreeConfForm::InvertSelection()
{
    for (int i = 0; i < TreeConfig->topLevelItemCount(); ++i)
        setRowOpen(i, !row(i).open);
}

void TTreeConfForm::OpenDataDir()
{
    m_platform.openFolder(m_dataDir);
}
