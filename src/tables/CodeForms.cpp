/*
 * Three dialogs that collect the parts of a trigger, a procedure-like object or an index and pass
 * the resulting SQL text to the OpenSqlHook given at construction. The trigger and procedure
 * dialogs copy their widgets into a spec, have Ddl check it, and build the statement only when the
 * check returns no message. The index dialog instead goes through an editable text box, filled by
 * one button and handed on by another. Nothing here runs the SQL; a dialog closes with accept()
 * once the text is handed on, and also when no hook is set.
 */
#include "tables/CodeForms.h"
#include "support/Interaction.h"
#include "tables/DdlTemplates.h"
#include "tables/FormWidgets.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

using namespace FormWidgets;

namespace {
// The first item added to the empty box becomes the current one, so the order of items decides the
// default, for example AFTER for the trigger timing.
QComboBox *comboBox(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

QGroupBox *groupOf(QWidget *parent, const QString &caption, QWidget *content)
{
    // Adding content to the layout makes the group its parent, so hiding or deleting the group
    // takes the content with it. ParamGroup relies on this.
    auto *group = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}
} // namespace

// The interaction is kept as a reference and must outlive the dialog; the hook is moved into the
// dialog.
TTrigForm::TTrigForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_openSql(std::move(openSql))
{
    setObjectName(QStringLiteral("TrigForm"));
    setWindowTitle(QStringLiteral("Trigger"));
    TrInsert = checkBox(this, QStringLiteral("TrInsert"), QStringLiteral("Insert"));
    TrDelete = checkBox(this, QStringLiteral("TrDelete"), QStringLiteral("Delete"));
    TrUpdate = checkBox(this, QStringLiteral("TrUpdate"), QStringLiteral(" Update of columns "));
    FieldName = lineEdit(this, QStringLiteral("FieldName"));
    // The chosen text itself goes into the spec as the timing, so changing the wording of an item
    // changes what Ddl receives.
    TrType = comboBox(
        this, QStringLiteral("TrType"), {QStringLiteral("AFTER"), QStringLiteral("BEFORE")});
    TrigName = lineEdit(this, QStringLiteral("TrigName"));
    Tablist = lineEdit(this, QStringLiteral("Tablist"));
    Body = new QPlainTextEdit(this);
    Body->setObjectName(QStringLiteral("Body"));
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Generate SQL"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));

    auto *events = new QGroupBox(QStringLiteral(" Events "), this);
    auto *eventsLayout = new QVBoxLayout(events);
    eventsLayout->addWidget(TrInsert);
    eventsLayout->addWidget(TrDelete);
    eventsLayout->addWidget(TrUpdate);
    eventsLayout->addWidget(FieldName);
    auto *general = new QGroupBox(QStringLiteral(" General "), this);
    auto *generalForm = new QFormLayout(general);
    generalForm->addRow(QStringLiteral("Trigger name "), TrigName);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(events);
    layout->addWidget(groupOf(this, QStringLiteral(" Fire trigger"), TrType));
    auto *table = new QGroupBox(QStringLiteral(" Trigger on table "), this);
    auto *tableForm = new QFormLayout(table);
    tableForm->addRow(QStringLiteral("Table name"), Tablist);
    layout->addWidget(table);
    layout->addWidget(groupOf(this, QStringLiteral(" Trigger body "), Body));
    layout->addLayout(buttonRow(Button1, CloseButton));
    connect(Button1, &QPushButton::clicked, this, &TTrigForm::Button1Click);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the widgets afresh on each click, so a corrected entry is picked up on the next try.
void TTrigForm::Button1Click()
{
    Ddl::TriggerSpec spec;
    spec.name = TrigName->text();
    spec.timing = TrType->currentText();
    spec.onInsert = TrInsert->isChecked();
    spec.onDelete = TrDelete->isChecked();
    spec.onUpdate = TrUpdate->isChecked();
    // The column text is copied whether or not Update is checked; onUpdate travels beside it.
    spec.columns = FieldName->text();
    spec.table = Tablist->text();
    spec.body = Body->toPlainText();
    // An empty string means that the check found nothing to complain about. Otherwise the message
    // is shown and the dialog stays open with its entries intact.
    const QString failure = Ddl::checkTrigger(spec);
    if (!failure.isEmpty()) {
        m_interaction.error(failure);
        return;
    }
    if (m_openSql)
        m_openSql(Ddl::triggerStatement(spec));
    accept();
}

TProcForm::TProcForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_openSql(std::move(openSql))
{
    setObjectName(QStringLiteral("ProcForm"));
    setWindowTitle(QStringLiteral(" New ?"));
    ProcName = lineEdit(this, QStringLiteral("ProcName"));
    OwnList = comboBox(this, QStringLiteral("OwnList"), {QStringLiteral("SYSTEM")});
    // Editable so that an owner other than SYSTEM can be typed; NoInsert keeps a typed owner from
    // being added to the list.
    OwnList->setEditable(true);
    OwnList->setInsertPolicy(QComboBox::NoInsert);
    ProcType = comboBox(this,
                        QStringLiteral("ProcType"),
                        {QStringLiteral("Procedure"),
                         QStringLiteral("Function"),
                         QStringLiteral("View"),
                         QStringLiteral("Package"),
                         QStringLiteral("Package body")});
    Replace = checkBox(this, QStringLiteral("Replace"), QStringLiteral("Replace if exists"));
    // Button1Click passes on the position, not the text: AS is 0, AS .. END is 1 and BEGIN .. END
    // is 2. Reordering or inserting items would change the number that Ddl gets for a format.
    SplitFormat = comboBox(
        this,
        QStringLiteral("SplitFormat"),
        {QStringLiteral("AS"), QStringLiteral("AS .. END"), QStringLiteral("BEGIN .. END")});
    SplitFormat->setCurrentIndex(0);
    UseParam = checkBox(this, QStringLiteral("UseParam"), QStringLiteral("Use params"));
    Param = new QPlainTextEdit(this);
    Param->setObjectName(QStringLiteral("Param"));
    ParamGroup = groupOf(this, QStringLiteral(" Params "), Param);
    ParamGroup->setObjectName(QStringLiteral("ParamGroup"));
    // Matches UseParam, which starts unchecked. From here on only its toggled signal changes the
    // visibility.
    ParamGroup->setVisible(false);
    ProcText = new QsciScintilla(this);
    ProcText->setObjectName(QStringLiteral("ProcText"));
    // setLexer does not take ownership, so the lexer is made a child of the editor to be freed
    // with it.
    ProcText->setLexer(new QsciLexerSQL(ProcText));
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Generate SQL"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));

    auto *name = new QGroupBox(QStringLiteral(" Name "), this);
    auto *nameForm = new QFormLayout(name);
    nameForm->addRow(QStringLiteral("Name :"), ProcName);
    nameForm->addRow(QStringLiteral("Owner :"), OwnList);
    nameForm->addRow(QStringLiteral("Type :"), ProcType);
    nameForm->addRow(Replace);
    nameForm->addRow(QStringLiteral(" Format "), SplitFormat);
    nameForm->addRow(UseParam);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(ParamGroup);
    // The stretch factor gives the body editor the height gained when the dialog is enlarged.
    layout->addWidget(groupOf(this, QStringLiteral(" Body "), ProcText), 1);
    layout->addLayout(buttonRow(Button1, CloseButton));
    // Connected after ProcType was filled, so adding the items does not run ProcTypeChange.
    connect(ProcType, &QComboBox::currentIndexChanged, this, &TProcForm::ProcTypeChange);
    connect(UseParam, &QCheckBox::toggled, this, &TProcForm::UseParamClick);
    connect(Button1, &QPushButton::clicked, this, &TProcForm::Button1Click);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Resets only the caption, owner and name; body, parameters and check boxes keep their contents.
// With Function selected the caption becomes " New Function".
void TProcForm::FormShow()
{
    setWindowTitle(QStringLiteral(" New ") + ProcType->currentText());
    // Clears just the edit line. SYSTEM stays in the drop-down list, but is no longer preset as
    // the owner.
    OwnList->setEditText(QString());
    ProcName->clear();
}

void TProcForm::ProcTypeChange()
{
    FormShow();
}

void TProcForm::UseParamClick()
{
    // Hiding the group does not erase the parameter text, so it is back when the box is checked
    // again.
    ParamGroup->setVisible(UseParam->isChecked());
}

void TProcForm::showEvent(QShowEvent *event)
{
    // The reset runs before the base class handles the event, so a caption set by the caller
    // before showing is replaced.
    FormShow();
    QDialog::showEvent(event);
}

// Follows the same steps as the trigger dialog: fill the spec, check it, hand on the statement,
// close.
void TProcForm::Button1Click()
{
    Ddl::ProcedureSpec spec;
    spec.name = ProcName->text();
    spec.owner = OwnList->currentText();
    spec.kind = ProcType->currentText();
    spec.replace = Replace->isChecked();
    spec.format = SplitFormat->currentIndex();
    // The flag and the text are passed separately: text typed earlier still goes along when the
    // box is unchecked, and only the flag says so.
    spec.useParams = UseParam->isChecked();
    spec.params = Param->toPlainText();
    spec.body = ProcText->text();
    const QString failure = Ddl::checkProcedure(spec);
    if (!failure.isEmpty()) {
        m_interaction.error(failure);
        return;
    }
    if (m_openSql)
        m_openSql(Ddl::procedureStatement(spec));
    accept();
}

// Takes no Interaction, because this dialog checks nothing and shows no messages; the text in
// GENTEXT is what counts.
TFIndex::TFIndex(OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_openSql(std::move(openSql))
{
    setObjectName(QStringLiteral("FIndex"));
    setWindowTitle(QStringLiteral("Create Index"));
    TNAME = lineEdit(this, QStringLiteral("TNAME"));
    TNAME->setText(QStringLiteral("INDEXNAME"));
    XNAME = lineEdit(this, QStringLiteral("XNAME"));
    // Table and column share one field and are passed to Ddl as a single text, in the form shown
    // by this preset.
    XNAME->setText(QStringLiteral("USERS(USERID)"));
    Scans = checkBox(this, QStringLiteral("Scans"), QStringLiteral("Allow reverse scans"));
    BmpIndex = checkBox(this, QStringLiteral("BmpIndex"), QStringLiteral("Bitmap index"));
    Button3 = button(this, QStringLiteral("Button3"), QStringLiteral("Generate"));
    GENTEXT = new QPlainTextEdit(QStringLiteral("Insert code here!"), this);
    GENTEXT->setObjectName(QStringLiteral("GENTEXT"));
    Example = new QPlainTextEdit(QStringLiteral("CREATE UNIQUE INDEX TEST \n"
                                                "ON TESTTABLE(TESTFIELD) \n"
                                                "INCLUDE (TESTFIELD2,TESTFIELD3)\n"
                                                "ALLOW REVERSE SCANS;"),
                                 this);
    Example->setObjectName(QStringLiteral("Example"));
    Example->setReadOnly(true);
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Generate SQL"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));

    auto *master = new QGroupBox(QStringLiteral(" Master "), this);
    auto *masterForm = new QFormLayout(master);
    masterForm->addRow(QStringLiteral("Index name"), TNAME);
    masterForm->addRow(QStringLiteral("Table name and Field"), XNAME);
    masterForm->addRow(Scans);
    masterForm->addRow(BmpIndex);
    masterForm->addRow(Button3);
    generatorLayout(this, master, GENTEXT, Example, Button1, CloseButton);
    connect(Button3, &QPushButton::clicked, this, &TFIndex::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TFIndex::Button1Click);
}

void TFIndex::Button3Click()
{
    // Replaces the whole text, including changes made by hand since the last press.
    GENTEXT->setPlainText(Ddl::indexStatement(
        TNAME->text(), XNAME->text(), BmpIndex->isChecked(), Scans->isChecked()));
}

void TFIndex::Button1Click()
{
    // Takes the text from the editor, not from the fields above it. Edits made there are kept,
    // while a field changed after the last Generate has no effect until it is pressed again.
    if (m_openSql)
        m_openSql(GENTEXT->toPlainText());
    accept();
}
