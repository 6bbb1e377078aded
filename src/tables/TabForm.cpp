/*
 * Builds a dialog that collects column definitions and turns them into one SQL statement for a
 * callback. The detail widgets act as an editor: entryFromEditor() reads them into a ColumnEntry,
 * setRow() writes that as text into TabStruct, and TabStructClick() loads part of a row back.
 * TabStruct is itself the store of the columns, so entries() rebuilds them from its cells whenever
 * a structure is saved or SQL is generated. Templates work the other way round: m_templates is the
 * store, and FieldTemplate shows it row for row. Sizes are remembered per type name in Cfg, so
 * changes of TypeEdit can alter VeSize1, and several methods block that signal or set the size
 * after it.
 */
#include "tables/TabForm.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/SqlNames.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tables/DataTools.h"
#include "tables/FormWidgets.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QSqlDriver>
#include <QTreeWidget>

using TableDesign::ColumnEntry;

namespace {
const QString kTitle = QStringLiteral("Create table");

// Makes a flat list for the columns or the templates. ExtendedSelection lets the delete commands
// take several rows at once, and ActionsContextMenu builds the pop-up menu from the actions later
// added to the widget, so no menu code is needed.
QTreeWidget *list(QWidget *parent, const QString &name, const QStringList &titles)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setRootIsDecorated(false);
    tree->setHeaderLabels(titles);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    return tree;
}

// Reads a whole number strictly: " 12 " gives 12, while "" and "12a" throw ConvertError with the
// text as it was passed in. The ok flag is needed because toInt() also returns 0 on failure, which
// would look like a real 0.
int number(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}
} // namespace

// The order matters near the end: the widgets must exist before setTypes() and LoadTemplateList()
// fill them, and the latter may already show a message if the template file cannot be read.
TTabForm::TTabForm(Cfg &cfg,
                   Interaction &interaction,
                   OpenSqlHook openSql,
                   const QString &dataDir,
                   QWidget *parent)
    : QDialog(parent)
    , m_cfg(cfg)
    , m_interaction(interaction)
    , m_openSql(std::move(openSql))
    , m_dataDir(dataDir)
{
    setObjectName(QStringLiteral("TTabForm"));
    setWindowTitle(kTitle);

    TBLName = FormWidgets::lineEdit(this, QStringLiteral("TBLName"));
    TBLName->setText(QStringLiteral("T1"));
    auto *generate
        = FormWidgets::button(this, QStringLiteral("BitBtn1"), QStringLiteral("Generate SQL"));
    generate->setToolTip(QStringLiteral("Commit "));
    connect(generate, &QPushButton::clicked, this, &TTabForm::BitBtn1Click);

    auto *details = new QGroupBox(QStringLiteral(" Details "), this);
    NameEdit = FormWidgets::lineEdit(details, QStringLiteral("NameEdit"));
    NameEdit->setText(QStringLiteral("ID"));
    TypeEdit = new QComboBox(details);
    TypeEdit->setObjectName(QStringLiteral("TypeEdit"));
    TypeEdit->setEditable(true);
    VeSize1 = new QSpinBox(details);
    VeSize1->setObjectName(QStringLiteral("VeSize1"));
    // A spin box clamps what setValue() gives it, so a negative size from a file or template ends
    // up as 0 here.
    VeSize1->setRange(0, 1000000000);
    VeSize1->setValue(10);
    VeSize2 = new QSpinBox(details);
    VeSize2->setObjectName(QStringLiteral("VeSize2"));
    VeSize2->setRange(0, 1000000000);
    Ext = FormWidgets::checkBox(details, QStringLiteral("Ext"), QStringLiteral("ext"));
    VeSize1->setToolTip(QStringLiteral("Size: the length of a text, the digits of a number"));
    VeSize2->setToolTip(
        QStringLiteral("Scale: the digits after the point, as the 2 of NUMERIC(10,2)"));
    Ext->setToolTip(QStringLiteral("ext: write the scale even when it is 0, as in "
                                   "NUMERIC(10,0); a scale above 0 is always written"));
    Ext->setStatusTip(Ext->toolTip());
    NNULL = FormWidgets::checkBox(details, QStringLiteral("NNULL"), QStringLiteral("Not null"));
    CDevVal = FormWidgets::checkBox(
        details, QStringLiteral("CDevVal"), QStringLiteral("Default value"));
    DEFVALUE = FormWidgets::lineEdit(details, QStringLiteral("DEFVALUE"));
    CHKPK = FormWidgets::checkBox(details, QStringLiteral("CHKPK"), QStringLiteral("Primary key"));
    CHKUQ = FormWidgets::checkBox(details, QStringLiteral("CHKUQ"), QStringLiteral("Unique"));
    CHKFRG
        = FormWidgets::checkBox(details, QStringLiteral("CHKFRG"), QStringLiteral("Foreign key"));
    auto *grid = new QGridLayout(details);
    grid->addWidget(new QLabel(QStringLiteral("Name : "), details), 0, 0);
    grid->addWidget(NameEdit, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Type : "), details), 1, 0);
    grid->addWidget(TypeEdit, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Size :"), details), 2, 0);
    grid->addWidget(VeSize1, 2, 1);
    grid->addWidget(VeSize2, 2, 2);
    grid->addWidget(Ext, 2, 3);
    grid->addWidget(CDevVal, 3, 0);
    grid->addWidget(DEFVALUE, 3, 1, 1, 3);
    grid->addWidget(NNULL, 4, 0);
    grid->addWidget(CHKPK, 4, 1);
    grid->addWidget(CHKUQ, 4, 2);
    grid->addWidget(CHKFRG, 4, 3);

    TabStruct = list(this,
                     QStringLiteral("TabStruct"),
                     {QStringLiteral("Name"),
                      QStringLiteral("Type"),
                      QStringLiteral("Size"),
                      QStringLiteral("Default"),
                      QStringLiteral("Not null"),
                      QStringLiteral("Primary key"),
                      QStringLiteral("Unique"),
                      QStringLiteral("Foreign key")});
    // Bound to the click and not to a change of the current row, so moving or deleting rows does
    // not overwrite what is being typed in the details.
    connect(TabStruct, &QTreeWidget::itemClicked, this, &TTabForm::TabStructClick);
    FieldTemplate = list(this,
                         QStringLiteral("FieldTemplate"),
                         {QStringLiteral("Name"),
                          QStringLiteral("Type"),
                          QStringLiteral("Size"),
                          QStringLiteral("Default"),
                          QStringLiteral("Not null")});
    // A double click runs the same handler as the "Use template" command; both take the current
    // row of the list.
    connect(FieldTemplate, &QTreeWidget::itemDoubleClicked, this, &TTabForm::LoadTemplateClick);

    // Commands, as buttons and in the lists' pop-up menus.
    const auto command = [this](const char *name,
                                const char *caption,
                                const char *hint,
                                void (TTabForm::*handler)()) {
        // The dialog owns the action, and the handler is connected here once. The buttons and
        // pop-up menus only trigger the action, so each command has a single path to its code.
        auto *a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        // Without a hint the tool tip is left unset, and QAction then derives one from the
        // caption, which buttonFor() copies to the button.
        if (hint)
            a->setToolTip(QString::fromLatin1(hint));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QAction *add = command("Button1", "New", "Create new field", &TTabForm::Button1Click);
    QAction *set = command("Button5", "Set", "Edit field", &TTabForm::Button5Click);
    QAction *del = command("DelTBL", "Delete", nullptr, &TTabForm::DelTBLExecute);
    QAction *clear = command("Button3", "Clear", "Clear field", &TTabForm::Button3Click);
    QAction *down = command("FieldDOWN", "Move down", nullptr, &TTabForm::FieldDOWNExecute);
    QAction *up = command("FieldTOP", "Move up", nullptr, &TTabForm::FieldTOPExecute);
    QAction *load = command("Button6", "Load structure", nullptr, &TTabForm::Button6Click);
    QAction *save = command("Button8", "Save structure", nullptr, &TTabForm::Button8Click);
    QAction *types = command(
        "LoadTypes", "Load types", "Load the type list from a file", &TTabForm::LoadTypes);
    QAction *newTemplate = command("CreateFieldTemplete",
                                   "Create template",
                                   "Create a field template from the details",
                                   &TTabForm::CreateFieldTemplete);
    QAction *useTemplate
        = command("LoadTemplate", "Use template", nullptr, &TTabForm::LoadTemplateClick);
    QAction *dropTemplate = command("Button9", "Delete template", nullptr, &TTabForm::Button9Click);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    // Only these actions appear in the pop-up menu; moving rows and loading types are offered as
    // buttons.
    TabStruct->addActions({add, set, del, clear, separator, load, save});
    FieldTemplate->addActions({useTemplate, newTemplate, dropTemplate});

    const auto buttonFor = [this](QAction *a) {
        // The suffix keeps the object names of button and action apart: the action "Button5" gets
        // the button "Button5Button".
        auto *b = FormWidgets::button(this, a->objectName() + QStringLiteral("Button"), a->text());
        b->setToolTip(a->toolTip());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        return b;
    };
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Table name"), this));
    top->addWidget(TBLName, 1);
    top->addWidget(generate);
    auto *commands = new QHBoxLayout;
    for (QAction *a : {add, set, del, clear, up, down, load, save, types})
        commands->addWidget(buttonFor(a));
    commands->addStretch();
    auto *templateCommands = new QHBoxLayout;
    for (QAction *a : {useTemplate, newTemplate, dropTemplate})
        templateCommands->addWidget(buttonFor(a));
    templateCommands->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(details);
    left->addWidget(FieldTemplate, 1);
    left->addLayout(templateCommands);
    auto *middle = new QHBoxLayout;
    middle->addLayout(left, 2);
    middle->addWidget(TabStruct, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(commands);
    resize(980, 560);

    // Filling the combo box does not run LoadType(), so the size starts at the 10 set above and
    // not at a remembered one.
    setTypes({TableDesign::defaultTypes(), 4});
    connect(TypeEdit, &QComboBox::currentTextChanged, this, &TTabForm::LoadType);
    LoadTemplateList();
}

// Call this before CreateTableFromTableName(), which passes m_dbType on, and before generating
// SQL, which uses m_driver. The driver is kept as a plain pointer and not owned: it must outlive
// its use in BitBtn1Click(), or be replaced by another call here.
void TTabForm::setDatabase(const QString &driverName, const QSqlDriver *driver, int dbType)
{
    m_driver = driver;
    m_dbType = dbType;
    // The type list is replaced only when the driver name changes, so a list read with LoadTypes()
    // survives repeated calls for the same kind of database.
    if (driverName != m_driverName) {
        m_driverName = driverName;
        setTypes(TableDesign::typesForDriver(driverName));
    }
}

// Keeps m_types and the combo box in step. The size checks look up the chosen type in m_types, so
// changing only one of the two would judge types by the wrong list.
void TTabForm::setTypes(const TableDesign::TypeList &types)
{
    m_types = types;
    // Clearing and refilling changes the current text; unblocked, each change would run LoadType()
    // and could replace the size in the editor.
    const QSignalBlocker block(TypeEdit);
    TypeEdit->clear();
    TypeEdit->addItems(types.types);
    TypeEdit->setCurrentIndex(0);
}

QString TTabForm::templateFile() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("field.yul"));
}

// Flags are stored as text, where empty means off. Not null becomes "X", but primary key and
// unique carry the column's own name: with "ID" in the name field and CHKPK checked, the primary
// key cell holds "ID". The size text is composed by TableDesign from the type, both numbers and
// Ext.
ColumnEntry TTabForm::entryFromEditor() const
{
    const QString name = NameEdit->text();
    const QString type = TypeEdit->currentText();
    return {name,
            type,
            TableDesign::sizeText(type,
                                  m_types.types,
                                  m_types.sized,
                                  VeSize1->value(),
                                  VeSize2->value(),
                                  Ext->isChecked()),
            CDevVal->isChecked() ? DEFVALUE->text() : QString(),
            NNULL->isChecked() ? QStringLiteral("X") : QString(),
            CHKPK->isChecked() ? name : QString(),
            CHKUQ->isChecked() ? name : QString()};
}

// The name goes to column 0 and values() fills the columns from 1 on. entries() reads the cells
// back by fixed index, so the order of values(), the header titles and entries() must change
// together.
void TTabForm::setRow(QTreeWidgetItem *item, const ColumnEntry &entry)
{
    item->setText(0, entry.name);
    const QStringList values = entry.values();
    for (int i = 0; i < values.size(); ++i)
        item->setText(i + 1, values.at(i));
}

// Constructing the item with the tree as parent appends it and gives the tree ownership. Rows are
// not coloured here: callers add all their entries first and then call paintRows() once.
void TTabForm::addEntry(const ColumnEntry &entry)
{
    setRow(new QTreeWidgetItem(TabStruct), entry);
}

// Reads columns 0 to 6 of every row, top to bottom, so the order set with the move commands is the
// order handed to the statement and to a saved structure.
QList<ColumnEntry> TTabForm::entries() const
{
    QList<ColumnEntry> result;
    for (int i = 0; i < TabStruct->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = TabStruct->topLevelItem(i);
        result.append({item->text(0),
                       item->text(1),
                       item->text(2),
                       item->text(3),
                       item->text(4),
                       item->text(5),
                       item->text(6)});
    }
    return result;
}

void TTabForm::Button1Click()
{
    if (NameEdit->text().isEmpty()) {
        m_interaction.message(kTitle, QStringLiteral("Name is empty!"), Interaction::Icon::Error);
        NameEdit->setFocus();
        return;
    }
    // A type that takes a size is refused with size 0. The size is set to 1, so pressing "New"
    // again passes this check; nothing has been added or remembered yet.
    if (TableDesign::takesSize(TypeEdit->currentText(), m_types.types, m_types.sized)
        && VeSize1->value() == 0) {
        m_interaction.message(kTitle, QStringLiteral("Value is wrong!"), Interaction::Icon::Error);
        VeSize1->setValue(1);
        return;
    }
    // Reached only after both checks, so a refused size is not stored as the remembered one for
    // the type.
    SaveType();
    addEntry(entryFromEditor());
    paintRows(TabStruct);
}

// Overwrites the current row in place. Its position does not change, so the row colours need no
// refresh.
void TTabForm::Button5Click()
{
    SaveType();
    if (QTreeWidgetItem *item = TabStruct->currentItem())
        setRow(item, entryFromEditor());
}

void TTabForm::DelTBLExecute()
{
    // Deleting a QTreeWidgetItem also takes it out of its tree. selectedItems() returns a separate
    // list, so the loop is not disturbed by rows vanishing, and as the rows have no children no
    // item is deleted twice.
    qDeleteAll(TabStruct->selectedItems());
    // Colours follow the row number, so the rows below a deleted one have to be painted again.
    paintRows(TabStruct);
}

void TTabForm::Button3Click()
{
    if (m_interaction.confirm(kTitle, QStringLiteral("Clear current fields ?"))) {
        TabStruct->clear();
    }
}

// Moves the current row by `step` places, -1 for up and 1 for down. It does nothing without a
// current row or when the move would leave the list.
void TTabForm::moveSelected(int step)
{
    QTreeWidgetItem *item = TabStruct->currentItem();
    if (!item)
        return;
    const int from = TabStruct->indexOfTopLevelItem(item);
    const int to = from + step;
    // Must be checked before the item is taken out: from then on the tree no longer owns it, and
    // it has to be put back.
    if (to < 0 || to >= TabStruct->topLevelItemCount())
        return;
    TabStruct->takeTopLevelItem(from);
    // `to` needs no correction for the removed row. With A, B, C and A moving down, from is 0 and
    // to is 1; taking A leaves B, C, and inserting at 1 gives B, A, C.
    TabStruct->insertTopLevelItem(to, item);
    TabStruct->clearSelection();
    // Taking the row out makes another one current. Restoring it lets repeated presses keep moving
    // the same row.
    TabStruct->setCurrentItem(item);
    item->setSelected(true);
    paintRows(TabStruct);
}

void TTabForm::FieldDOWNExecute()
{
    moveSelected(1);
}

void TTabForm::FieldTOPExecute()
{
    moveSelected(-1);
}

// Adds the columns of the file below those already listed; it does not replace them. Cancelling
// the file dialog changes nothing.
void TTabForm::Button6Click()
{
    const std::optional<QString> path
        = m_interaction.openFileName(QStringLiteral("Load structure"), m_dataDir, QString());
    if (!path)
        return;
    try {
        // The whole file is read before the first row is added, so a failed read leaves the list
        // as it was.
        const QList<ColumnEntry> loaded = TableDesign::readStructure(*path);
        for (const ColumnEntry &e : loaded)
            addEntry(e);
        paintRows(TabStruct);
    } catch (const AppError &e) {
        m_interaction.message(kTitle, e.message(), Interaction::Icon::Error);
    }
}

void TTabForm::Button8Click()
{
    const std::optional<QString> path
        = m_interaction.saveFileName(QStringLiteral("Save structure"), m_dataDir, QString());
    if (!path)
        return;
    try {
        TableDesign::writeStructure(*path, entries());
    } catch (const AppError &e) {
        m_interaction.message(kTitle, e.message(), Interaction::Icon::Error);
    }
}

// Remembers VeSize1 under the type's name as the Cfg key; the scale in VeSize2 is not remembered.
// An empty type would give an empty key and is skipped.
void TTabForm::SaveType()
{
    const QString type = TypeEdit->currentText();
    if (!type.isEmpty())
        m_cfg.SetInt(type, VeSize1->value());
}

// Runs on each change of the type text, typing included: entering "CHAR" asks for "C", "CH", "CHA"
// and "CHAR". The present size is passed as the fallback value.
void TTabForm::LoadType()
{
    const QString type = TypeEdit->currentText();
    if (type.isEmpty())
        return;
    try {
        VeSize1->setValue(m_cfg.GetInt(type, VeSize1->value()));
    } catch (const AppError &) {
        // A stored value that is no number leaves the size as it is.
    }
}

void TTabForm::TabStructClick()
{
    const QTreeWidgetItem *item = TabStruct->currentItem();
    if (!item)
        return;
    NameEdit->setText(item->text(0));
    const QString type = item->text(1);
    const int at = TypeEdit->findText(type);
    {
        // Choosing the type would otherwise run LoadType() and bring in the remembered size, which
        // would then stay for a row whose size cell is empty.
        const QSignalBlocker block(TypeEdit);
        if (at >= 0) {
            TypeEdit->setCurrentIndex(at);
        } else {
            TypeEdit->setCurrentIndex(-1);
            TypeEdit->setEditText(QString());
        }
    }
    // The boxes are derived from the cells: non-empty text means checked, the reverse of what
    // entryFromEditor() writes.
    NNULL->setChecked(!item->text(4).isEmpty());
    CDevVal->setChecked(!item->text(3).isEmpty());
    DEFVALUE->setText(item->text(3));
    const QString size = item->text(2);
    if (size.isEmpty())
        return;
    try {
        // The size cell holds "size" or "size,scale": "10,2" sets VeSize1 to 10, VeSize2 to 2 and
        // checks Ext. A part that is no number ends the reading with a message; what was set
        // before it stays.
        const QStringList parts = size.split(QLatin1Char(','));
        VeSize1->setValue(number(parts.at(0)));
        if (parts.size() > 1) {
            VeSize2->setValue(number(parts.at(1)));
            Ext->setChecked(true);
        }
    } catch (const AppError &e) {
        m_interaction.message(kTitle, e.message(), Interaction::Icon::Error);
    }
}

// Rebuilds the list in the order of m_templates, so a row number is also an index into
// m_templates. Button9Click() and LoadTemplateClick() rely on this, so the widget must not be
// sorted or changed on its own.
void TTabForm::showTemplates()
{
    FieldTemplate->clear();
    for (const TableDesign::FieldTemplate &t : std::as_const(m_templates)) {
        auto *item = new QTreeWidgetItem(FieldTemplate);
        item->setText(0, t.name);
        item->setText(1, t.type);
        item->setText(2, t.size1);
        item->setText(3, t.size2);
        item->setText(4, t.defaultValue);
    }
    paintRows(FieldTemplate);
}

void TTabForm::LoadTemplateList()
{
    try {
        m_templates = TableDesign::readTemplates(templateFile());
    } catch (const AppError &e) {
        // After a failed read the list is emptied, so the rows shown still match m_templates.
        m_templates.clear();
        m_interaction.message(kTitle, e.message(), Interaction::Icon::Error);
    }
    showTemplates();
}

void TTabForm::SaveTemplateList()
{
    try {
        TableDesign::writeTemplates(templateFile(), m_templates);
    } catch (const AppError &e) {
        m_interaction.message(kTitle, e.message(), Interaction::Icon::Error);
    }
}

// Stores the editor's values as text without checking them. The list in memory changes first, then
// the file is written; if writing fails, the template stays available in this dialog and a message
// is shown.
void TTabForm::CreateFieldTemplete()
{
    m_templates.append({NameEdit->text(),
                        TypeEdit->currentText(),
                        QString::number(VeSize1->value()),
                        QString::number(VeSize2->value()),
                        DEFVALUE->text(),
                        NNULL->isChecked() ? QStringLiteral("X") : QString()});
    SaveTemplateList();
    showTemplates();
}

void TTabForm::Button9Click()
{
    if (!m_interaction.confirm(kTitle, QStringLiteral("Delete selected?")))
        return;
    QList<int> rows;
    for (QTreeWidgetItem *item : FieldTemplate->selectedItems())
        rows << FieldTemplate->indexOfTopLevelItem(item);
    // Highest row first, so that a removal does not shift the rows still to go. For rows 1 and 3,
    // removing 3 leaves 1 in place; the other way round, old row 3 would have become row 2.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        m_templates.removeAt(row);
    SaveTemplateList();
    showTemplates();
}

void TTabForm::LoadTemplateClick()
{
    QTreeWidgetItem *item = FieldTemplate->currentItem();
    if (!item)
        return;
    const TableDesign::FieldTemplate &t = m_templates.at(FieldTemplate->indexOfTopLevelItem(item));
    NameEdit->setText(t.name);
    // Set as free text first, so a type missing from the current list is still shown; if it is
    // listed, the matching entry is selected as well.
    TypeEdit->setEditText(t.type);
    const int at = TypeEdit->findText(t.type);
    if (at >= 0)
        TypeEdit->setCurrentIndex(at);
    // The sizes come after the type on purpose: changing the type runs LoadType(), which may put
    // the remembered size into VeSize1, and the template's own size must win. Empty text counts as
    // 0 here because number() would refuse it. After a bad number the default and the not-null
    // flag below are still filled in.
    try {
        VeSize1->setValue(t.size1.isEmpty() ? 0 : number(t.size1));
        VeSize2->setValue(t.size2.isEmpty() ? 0 : number(t.size2));
    } catch (const AppError &e) {
        m_interaction.message(kTitle, e.message(), Interaction::Icon::Error);
    }
    DEFVALUE->setText(t.defaultValue);
    NNULL->setChecked(t.notNull == QLatin1String("X"));
}

void TTabForm::LoadTypes()
{
    const std::optional<QString> path
        = m_interaction.openFileName(QStringLiteral("Load types"),
                                     m_dataDir,
                                     QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!path)
        return;
    try {
        const QStringList types = TableDesign::readTypeList(*path);
        // An empty list must not replace the current types, so it is treated as an error before
        // setTypes() is reached; a failed read likewise keeps the old list.
        if (types.isEmpty())
            throw FileError(QStringLiteral("The file %1 lists no type").arg(*path));
        setTypes({types, 4});
    } catch (const AppError &e) {
        m_interaction.message(kTitle, e.message(), Interaction::Icon::Error);
    }
}

// Builds the statement from the listed rows, not from the details, so edits not yet added with
// "New" or "Set" are left out.
void TTabForm::BitBtn1Click()
{
    const QString sql = TableDesign::createTableStatement(TBLName->text(), entries(), m_driver);
    // An empty statement is not handed on, and the macros are expanded only if a prepare function
    // was set. The dialog closes as accepted in either case.
    if (!sql.isEmpty() && m_openSql)
        m_openSql(m_prepare ? m_prepare(sql) : sql);
    accept();
}

// Types are converted for the driver of `connection`, while m_dbType comes from the last
// setDatabase() call, so both should describe the same database.
void TTabForm::CreateTableFromTableName(const QString &tablename, DbConnection &connection)
{
    QList<ColumnEntry> loaded;
    for (const DbColumn &c : DataTools::columnsOf(connection, tablename))
        loaded.append(TableDesign::columnFor(connection.driverName(),
                                             c.name,
                                             c.typeName,
                                             int(c.kind),
                                             c.size,
                                             c.precision,
                                             m_dbType));
    // Cleared only now, when every column has been read and converted: an exception above leaves
    // the old rows untouched.
    TabStruct->clear();
    for (const ColumnEntry &e : loaded)
        addEntry(e);
    paintRows(TabStruct);
}

// Call this after rows are added, removed or moved. A background belongs to the item and travels
// with it, so the stripes would otherwise fall out of step.
void TTabForm::paintRows(QTreeWidget *list)
{
    // Even rows white, odd rows cream.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        const QColor colour = i % 2 == 0 ? QColor(Qt::white) : QColor(0xFF, 0xFB, 0xF0);
        for (int c = 0; c < list->columnCount(); ++c)
            item->setBackground(c, colour);
    }
}

// Escape rejects the dialog without producing a statement; other keys get the usual QDialog
// handling.
void TTabForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
