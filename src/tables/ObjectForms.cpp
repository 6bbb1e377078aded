/*
 * Dialogs that gather the input for one CREATE statement each: tablespace, sequence, synonym,
 * schema and distinct type. Their main button reads the widgets, has the Ddl functions compose the
 * text, hands it to the OpenSqlHook and accepts. The first three check the input beforehand and
 * stay open with a message when it fails. The sequence and synonym dialogs also refill their pick
 * list through a NameListHook each time they are shown. The code here runs no SQL itself.
 */
#include "tables/ObjectForms.h"
#include "support/Interaction.h"
#include "tables/DdlTemplates.h"
#include "tables/FormWidgets.h"
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace FormWidgets;

namespace {
// The range must be set before the value, because setValue() clamps to the current range and a new
// QSpinBox runs from 0 to 99: setting 2147483647 first would leave 99 in the box.
QSpinBox *spinBox(QWidget *parent, const QString &name, int minimum, int maximum, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

// 2^31 - 1, the largest 32-bit int and so the highest number a QSpinBox can hold.
constexpr int kMaxInt = 2147483647;
} // namespace

// The Interaction is kept as a reference, not owned, so it must outlive the dialog.
TSpaceForm::TSpaceForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_openSql(std::move(openSql))
{
    setObjectName(QStringLiteral("SpaceForm"));
    setWindowTitle(QStringLiteral("New tablespace"));
    TSName = lineEdit(this, QStringLiteral("TSName"));
    TSDatafile = lineEdit(this, QStringLiteral("TSDatafile"));
    BrowseButton = button(this, QStringLiteral("BrowseButton"), QStringLiteral("..."));
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Generate SQL"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(TSDatafile);
    fileRow->addWidget(BrowseButton);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Tablespace name"), TSName);
    form->addRow(QStringLiteral("Datafile"), fileRow);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(Button1, CloseButton));
    connect(BrowseButton, &QPushButton::clicked, this, &TSpaceForm::browseDatafile);
    connect(Button1, &QPushButton::clicked, this, &TSpaceForm::Button1Click);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSpaceForm::browseDatafile()
{
    const auto chosen
        = m_interaction.saveFileName(QStringLiteral("Datafile"),
                                     TSDatafile->text(),
                                     QStringLiteral("Datafile (*.dbf);;All files (*)"));
    // No answer and an empty answer are treated alike: the path already in the field stays.
    if (!chosen || chosen->isEmpty())
        return;
    QString path = *chosen;
    // suffix() looks at the file name after its last dot. "users01" has none and becomes
    // "users01.DBF"; "users01.dat" has "dat" and stays as chosen. A dot in a directory name does
    // not count.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".DBF");
    TSDatafile->setText(path);
}

void TSpaceForm::Button1Click()
{
    // The check returns the message to show, and an empty text means the input passed. On failure
    // the dialog stays open with its fields untouched, so the user can correct them and press the
    // button again.
    const QString failure = Ddl::checkTablespace(TSName->text(), TSDatafile->text());
    if (!failure.isEmpty()) {
        m_interaction.error(failure);
        return;
    }
    if (m_openSql)
        m_openSql(Ddl::tablespaceStatement(TSName->text(), TSDatafile->text()));
    accept();
}

TSQForm::TSQForm(Interaction &interaction, OpenSqlHook openSql, NameListHook users, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_openSql(std::move(openSql))
    , m_users(std::move(users))
{
    setObjectName(QStringLiteral("SQForm"));
    setWindowTitle(QStringLiteral("SEQUENCE"));
    SQNAME = lineEdit(this, QStringLiteral("SQNAME"));
    SQUSER = new QComboBox(this);
    SQUSER->setObjectName(QStringLiteral("SQUSER"));
    // The defaults describe an ascending sequence from 1 in steps of 1 up to the largest number
    // the boxes hold. The minimum and the start may be 0, but none of these boxes takes a negative
    // number.
    SQMIN = spinBox(this, QStringLiteral("SQMIN"), 0, kMaxInt, 1);
    SQMAX = spinBox(this, QStringLiteral("SQMAX"), 1, kMaxInt, kMaxInt);
    // The step is at least 1 and carries no sign; a descending sequence is asked for with
    // DECVALUE.
    SQINC = spinBox(this, QStringLiteral("SQINC"), 1, kMaxInt, 1);
    SQSTART = spinBox(this, QStringLiteral("SQSTART"), 0, kMaxInt, 1);
    DECVALUE = checkBox(this, QStringLiteral("DECVALUE"), QStringLiteral("Decrement"));
    CVal = checkBox(this, QStringLiteral("CVal"), QStringLiteral("Cycle values"));
    OVal = checkBox(this, QStringLiteral("OVal"), QStringLiteral("Order values"));
    R2 = new QRadioButton(QStringLiteral("NO CACHE"), this);
    R2->setObjectName(QStringLiteral("R2"));
    R3 = new QRadioButton(QStringLiteral("CUSTOM SIZE"), this);
    R3->setObjectName(QStringLiteral("R3"));
    // Radio buttons with the same parent exclude each other. Both start as children of the dialog,
    // and the cache layout later moves both into its group box, so checking one still unchecks the
    // other.
    R3->setChecked(true);
    SQCACHESIZE = spinBox(this, QStringLiteral("SQCACHESIZE"), 1, 999999999, 20);
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Generate SQL"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));

    auto *sequence = new QGroupBox(QStringLiteral(" Sequence "), this);
    auto *sequenceForm = new QFormLayout(sequence);
    sequenceForm->addRow(QStringLiteral("NAME :"), SQNAME);
    sequenceForm->addRow(QStringLiteral("USER :"), SQUSER);
    auto *values = new QGroupBox(QStringLiteral(" Values "), this);
    auto *valuesForm = new QFormLayout(values);
    valuesForm->addRow(QStringLiteral("Minimum"), SQMIN);
    valuesForm->addRow(QStringLiteral("Maximum"), SQMAX);
    valuesForm->addRow(QStringLiteral("Up value "), SQINC);
    valuesForm->addRow(QStringLiteral("Begin"), SQSTART);
    valuesForm->addRow(DECVALUE);
    auto *options = new QGroupBox(QStringLiteral(" Options "), this);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(CVal);
    optionsLayout->addWidget(OVal);
    auto *cache = new QGroupBox(QStringLiteral(" Cache "), options);
    auto *cacheLayout = new QGridLayout(cache);
    cacheLayout->addWidget(R2, 0, 0);
    cacheLayout->addWidget(R3, 1, 0);
    cacheLayout->addWidget(SQCACHESIZE, 1, 1);
    cacheLayout->addWidget(new QLabel(QStringLiteral("values"), cache), 1, 2);
    optionsLayout->addWidget(cache);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sequence);
    layout->addWidget(values);
    layout->addWidget(options);
    layout->addLayout(buttonRow(Button1, CloseButton));
    connect(Button1, &QPushButton::clicked, this, &TSQForm::Button1Click);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSQForm::refreshOwners()
{
    if (!m_users)
        return;
    // Read before clear(), which would lose it.
    const QString chosen = SQUSER->currentText();
    SQUSER->clear();
    SQUSER->addItems(m_users());
    // The index is set explicitly because adding items to an empty pick list selects the first
    // one, which would choose an owner the user never picked. With owners A, B and C and B chosen
    // before, index 1 is restored; if B is no longer listed, findText() gives -1 and nothing is
    // selected.
    SQUSER->setCurrentIndex(chosen.isEmpty() ? -1 : SQUSER->findText(chosen));
}

void TSQForm::showEvent(QShowEvent *event)
{
    // The refill comes before the base handler and on each show, so users added since the last use
    // are offered.
    refreshOwners();
    QDialog::showEvent(event);
}

void TSQForm::Button1Click()
{
    // All fields go into one spec, so the check and the statement work on the same values.
    Ddl::SequenceSpec spec;
    spec.name = SQNAME->text();
    // Index -1 means that no owner is selected; the owner is then passed as an empty text.
    spec.owner = SQUSER->currentIndex() < 0 ? QString() : SQUSER->currentText();
    spec.minimum = SQMIN->value();
    spec.maximum = SQMAX->value();
    spec.increment = SQINC->value();
    spec.start = SQSTART->value();
    spec.decrement = DECVALUE->isChecked();
    spec.cycle = CVal->isChecked();
    spec.order = OVal->isChecked();
    spec.noCache = R2->isChecked();
    // Passed on even when R2 is checked, as the box keeps its number; noCache tells the two cases
    // apart.
    spec.cacheSize = SQCACHESIZE->value();
    const QString failure = Ddl::checkSequence(spec);
    if (!failure.isEmpty()) {
        m_interaction.information(failure);
        return;
    }
    if (m_openSql)
        m_openSql(Ddl::sequenceStatement(spec));
    accept();
}

TSynCForm::TSynCForm(Interaction &interaction,
                     OpenSqlHook openSql,
                     NameListHook objects,
                     QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_openSql(std::move(openSql))
    , m_objects(std::move(objects))
{
    setObjectName(QStringLiteral("SynCForm"));
    setWindowTitle(QStringLiteral("Create synonym"));
    SynName = lineEdit(this, QStringLiteral("SynName"));
    SynObj = new QComboBox(this);
    SynObj->setObjectName(QStringLiteral("SynObj"));
    // Editable, so an object missing from the list can be typed in. NoInsert keeps Enter from
    // adding the typed text to the list.
    SynObj->setEditable(true);
    SynObj->setInsertPolicy(QComboBox::NoInsert);
    // This is real text and not a placeholder hint, so currentText() returns it and
    // refreshObjects() carries it over until the user replaces it.
    SynObj->setEditText(QStringLiteral("SynObj"));
    SynType = checkBox(this, QStringLiteral("SynType"), QStringLiteral("Public"));
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Generate SQL"));
    CancelButton = button(this, QStringLiteral("CancelButton"), QStringLiteral("Cancel"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), SynName);
    auto *group = new QGroupBox(QStringLiteral(" Create synonym for ... object "), this);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(SynObj);
    groupLayout->addWidget(SynType);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addLayout(buttonRow(Button1, CancelButton));
    connect(Button1, &QPushButton::clicked, this, &TSynCForm::Button1Click);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSynCForm::refreshObjects()
{
    if (!m_objects)
        return;
    // Clearing and refilling both change the edit text: after addItems() it would show the first
    // object. The typed text is therefore saved first and put back last, whether or not the new
    // list contains it.
    const QString typed = SynObj->currentText();
    SynObj->clear();
    SynObj->addItems(m_objects());
    SynObj->setEditText(typed);
}

void TSynCForm::showEvent(QShowEvent *event)
{
    refreshObjects();
    QDialog::showEvent(event);
}

void TSynCForm::Button1Click()
{
    // For an editable box currentText() is the text in the edit line, so a typed name and a picked
    // one are handled the same way.
    const QString failure = Ddl::checkSynonym(SynName->text(), SynObj->currentText());
    if (!failure.isEmpty()) {
        m_interaction.error(failure);
        return;
    }
    if (m_openSql)
        m_openSql(
            Ddl::synonymStatement(SynName->text(), SynObj->currentText(), SynType->isChecked()));
    accept();
}

// Needs no Interaction, since this dialog has no check and shows no messages; the name goes into
// the statement as entered.
TSchemaForm::TSchemaForm(OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_openSql(std::move(openSql))
{
    setObjectName(QStringLiteral("SchemaForm"));
    setWindowTitle(QStringLiteral("Create Schema"));
    SCName = lineEdit(this, QStringLiteral("SCName"));
    SCName->setText(QStringLiteral("Vexa"));
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Create"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));
    auto *group = new QGroupBox(QStringLiteral(" Schema name "), this);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(SCName);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttonRow(Button1, CloseButton));
    connect(Button1, &QPushButton::clicked, this, &TSchemaForm::Button1Click);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSchemaForm::Button1Click()
{
    if (m_openSql)
        m_openSql(Ddl::schemaStatement(SCName->text()));
    accept();
}

// Works in two steps, with GENTEXT between them: one button writes the composed statement there,
// the other reads it back. The user can edit the text in between.
TFTYPE::TFTYPE(OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_openSql(std::move(openSql))
{
    setObjectName(QStringLiteral("FTYPE"));
    setWindowTitle(QStringLiteral("Create Data type"));
    TNAME = lineEdit(this, QStringLiteral("TNAME"));
    TNAME->setText(QStringLiteral("TYPENAME"));
    TTYPE = lineEdit(this, QStringLiteral("TTYPE"));
    TTYPE->setText(QStringLiteral("VARCHAR(50)"));
    Button3 = button(this, QStringLiteral("Button3"), QStringLiteral("Generate"));
    GENTEXT = new QPlainTextEdit(QStringLiteral("GENTEXT"), this);
    GENTEXT->setObjectName(QStringLiteral("GENTEXT"));
    // Only a model of the syntax to look at; it is read-only and does not feed the generated
    // statement.
    Example = new QPlainTextEdit(QStringLiteral("CREATE DISTINCT TYPE PHONENUM AS CHAR(10) \n"
                                                "WITH COMPARISONS"),
                                 this);
    Example->setObjectName(QStringLiteral("Example"));
    Example->setReadOnly(true);
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Generate SQL"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));
    auto *master = new QGroupBox(QStringLiteral(" Master "), this);
    auto *masterLayout = new QHBoxLayout(master);
    masterLayout->addWidget(TNAME);
    masterLayout->addWidget(new QLabel(QStringLiteral("AS"), master));
    masterLayout->addWidget(TTYPE);
    masterLayout->addWidget(Button3);
    generatorLayout(this, master, GENTEXT, Example, Button1, CloseButton);
    connect(Button3, &QPushButton::clicked, this, &TFTYPE::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TFTYPE::Button1Click);
}

void TFTYPE::Button3Click()
{
    // Replaces the whole text, including edits made by hand since the last press.
    GENTEXT->setPlainText(Ddl::distinctTypeStatement(TNAME->text(), TTYPE->text()));
}

void TFTYPE::Button1Click()
{
    // TNAME and TTYPE are not read here. If TTYPE is changed from VARCHAR(50) to VARCHAR(80) after
    // generating, the hook still receives VARCHAR(50) until Button3 is pressed again.
    if (m_openSql)
        m_openSql(GENTEXT->toPlainText());
    accept();
}
