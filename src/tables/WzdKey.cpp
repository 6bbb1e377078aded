/*
 * Composes ALTER TABLE statements that add or drop a constraint, and runs the wizard that collects
 * their parts. The ConstraintSql functions work on plain values and know nothing of the dialog. In
 * TWzdKey, showPage() only refreshes what is visible, while arrive() does the work due on entering
 * a page: choosing panes, proposing a name and finally composing the SQL. Going forward uses both,
 * going back only showPage(). The result goes to the OpenSqlHook; for SQLite, which the statements
 * cannot serve, an optional rebuild script takes their place.
 */
#include "tables/WzdKey.h"
#include "connections/SqlNames.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tables/FormWidgets.h"
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>

namespace ConstraintSql {

namespace {
// Every comma separates two columns, and blanks around a name are dropped: "ID, NAME" is passed to
// scriptPart() as "ID" and "NAME", then joined again with a comma and a blank.
QString columnList(const QString &fields, const QSqlDriver *driver)
{
    QStringList columns;
    for (const QString &f : fields.split(QLatin1Char(',')))
        columns << SqlNames::scriptPart(f.trimmed(), driver);
    return columns.join(QStringLiteral(", "));
}
} // namespace

// The driver object is only handed on to SqlNames for writing names, while driverName selects the
// dialect. Adding primary key PK_temp on column ID of temp gives "alter table temp add constraint
// PK_temp PRIMARY KEY (ID)", provided SqlNames leaves these names unchanged.
QString statement(const Request &r, const QSqlDriver *driver, const QString &driverName)
{
    const QString table = SqlNames::scriptName(r.table, driver);
    // A MySQL table has at most one primary key and its name is fixed, so the drop needs no
    // constraint name and r.name is ignored. The driver name must match exactly; any other takes
    // the general form below.
    if (!r.create && r.kind == Kind::PrimaryKey && driverName == QLatin1String("QMYSQL"))
        return QStringLiteral("alter table ") + table + QStringLiteral(" drop primary key");
    QString sql = QStringLiteral("alter table ") + table
                  + (r.create ? QStringLiteral(" add ") : QStringLiteral(" drop "))
                  + QStringLiteral("constraint ") + SqlNames::scriptName(r.name, driver);
    // Dropping needs just the table and the constraint name, so the kind, columns and check text
    // play no part from here on.
    if (!r.create)
        return sql;
    switch (r.kind) {
    case Kind::ForeignKey:
        return sql + QStringLiteral(" FOREIGN KEY (") + columnList(r.fields, driver)
               + QStringLiteral(")") + QStringLiteral(" REFERENCES ")
               + SqlNames::scriptName(r.refTable, driver) + QStringLiteral(" (")
               + columnList(r.refFields, driver) + QStringLiteral(")");
    case Kind::PrimaryKey:
        return sql + QStringLiteral(" PRIMARY KEY (") + columnList(r.fields, driver)
               + QStringLiteral(")");
    case Kind::Unique:
        return sql + QStringLiteral(" UNIQUE (") + columnList(r.fields, driver)
               + QStringLiteral(")");
    // The check text is an expression, not a name, so it goes in exactly as typed: "SUM > 0"
    // becomes CHECK (SUM > 0).
    case Kind::Check:
        return sql + QStringLiteral(" CHECK (") + r.check + QStringLiteral(")");
    }
    return sql;
}

// The result is both flag and message: empty means the wizard's statements can be used, anything
// else is the explanation to show. showPage() and arrive() both rely on this.
QString unsupported(const QString &driverName)
{
    if (driverName == QLatin1String("QSQLITE"))
        return QStringLiteral("SQLite cannot add or drop a constraint of an existing table with "
                              "ALTER TABLE. Create the table again with the constraint in its "
                              "CREATE TABLE statement (Create table), copy the rows over and "
                              "drop the old table.");
    return QString();
}

} // namespace ConstraintSql

namespace {
// Indexed by page number without a range check in showPage(), so there must be an entry for each
// page the constructor adds, in the same order.
const char *const kCaptions[] = {"Select opertion type",
                                 "Select constraint type",
                                 "Select tables and fields",
                                 "Enter constraint name",
                                 "Preview and edit sql code",
                                 "Finish"};
const QString kTitle = QStringLiteral("Create constraint wizard");

QRadioButton *radio(QWidget *parent, const QString &name, const QString &caption)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}
} // namespace

// The page stack is created first because every page is built as its child. The closing
// showPage(0) uses the banner, the Back button and the SQLite widgets, so it has to stay after
// their creation. The Interaction is held by reference and must outlive the dialog.
TWzdKey::TWzdKey(Interaction &interaction, OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_openSql(std::move(openSql))
    , m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("TWzdKey"));
    setWindowTitle(kTitle);
    Banner = new QLabel(this);
    Banner->setObjectName(QStringLiteral("Banner"));
    QFont bannerFont = Banner->font();
    bannerFont.setBold(true);
    bannerFont.setPointSizeF(bannerFont.pointSizeF() * 1.3);
    Banner->setFont(bannerFont);

    auto *operation = new QWidget(m_pages);
    KeyCreate = radio(operation, QStringLiteral("KeyCreate"), QStringLiteral("Create"));
    KeyDrop = radio(operation, QStringLiteral("KeyDrop"), QStringLiteral("Drop"));
    // Radio buttons with the same parent exclude each other. Create and Drop sit on one page
    // widget and the four constraint kinds on another, so the two choices stay independent.
    KeyCreate->setChecked(true);
    SqliteNote = new QLabel(operation);
    SqliteNote->setObjectName(QStringLiteral("SqliteNote"));
    SqliteNote->setWordWrap(true);
    Rebuild = FormWidgets::button(
        operation, QStringLiteral("Rebuild"), QStringLiteral("Write the table-rebuild script"));
    connect(Rebuild, &QPushButton::clicked, this, &TWzdKey::RebuildClick);
    auto *operationLayout = new QVBoxLayout(operation);
    operationLayout->addWidget(KeyCreate);
    operationLayout->addWidget(KeyDrop);
    operationLayout->addSpacing(12);
    operationLayout->addWidget(SqliteNote);
    operationLayout->addWidget(Rebuild, 0, Qt::AlignLeft);
    operationLayout->addStretch();

    auto *type = new QWidget(m_pages);
    KeyPrim = radio(type, QStringLiteral("KeyPrim"), QStringLiteral("Primary key"));
    KeyFore = radio(type, QStringLiteral("KeyFore"), QStringLiteral("Foreign key"));
    KeyCheck = radio(type, QStringLiteral("KeyCheck"), QStringLiteral("Check"));
    KeyUnique = radio(type, QStringLiteral("KeyUnique"), QStringLiteral("Unique"));
    KeyPrim->setChecked(true);
    auto *typeLayout = new QVBoxLayout(type);
    for (QRadioButton *r : {KeyPrim, KeyFore, KeyCheck, KeyUnique})
        typeLayout->addWidget(r);
    typeLayout->addStretch();

    auto *tables = new QWidget(m_pages);
    MainTableEdit = FormWidgets::lineEdit(tables, QStringLiteral("MainTableEdit"));
    MainTableEdit->setText(QStringLiteral("temp"));
    FieldEditX = FormWidgets::lineEdit(tables, QStringLiteral("FieldEditX"));
    FieldEditX->setText(QStringLiteral("ID"));
    TableEdit = FormWidgets::lineEdit(tables, QStringLiteral("TableEdit"));
    TableEdit->setText(QStringLiteral("temp"));
    FieldEdit = FormWidgets::lineEdit(tables, QStringLiteral("FieldEdit"));
    FieldEdit->setText(QStringLiteral("tempID"));
    Check = FormWidgets::lineEdit(tables, QStringLiteral("Check"));
    Check->setText(QStringLiteral("SUM > 0"));
    // The fields are grouped in three panes so that arrive() can show or hide a whole group,
    // labels included, according to the constraint kind. The main table stays outside them because
    // every kind needs it.
    m_fieldPane = new QWidget(tables);
    auto *fieldLayout = new QFormLayout(m_fieldPane);
    fieldLayout->addRow(QStringLiteral("Field :"), FieldEditX);
    m_foreignPane = new QGroupBox(QStringLiteral("Foreign key"), tables);
    auto *foreignLayout = new QFormLayout(m_foreignPane);
    foreignLayout->addRow(QStringLiteral("Table :"), TableEdit);
    foreignLayout->addRow(QStringLiteral("Field :"), FieldEdit);
    m_checkPane = new QWidget(tables);
    auto *checkLayout = new QFormLayout(m_checkPane);
    checkLayout->addRow(QStringLiteral("CHECK :"), Check);
    auto *tablesLayout = new QVBoxLayout(tables);
    auto *mainRow = new QFormLayout;
    mainRow->addRow(QStringLiteral("Table :"), MainTableEdit);
    tablesLayout->addLayout(mainRow);
    tablesLayout->addWidget(m_fieldPane);
    tablesLayout->addWidget(m_foreignPane);
    tablesLayout->addWidget(m_checkPane);
    tablesLayout->addStretch();

    auto *naming = new QWidget(m_pages);
    KeyName = FormWidgets::lineEdit(naming, QStringLiteral("KeyName"));
    KeyName->setText(QStringLiteral("temp"));
    auto *namingLayout = new QFormLayout(naming);
    namingLayout->addRow(QStringLiteral("Name :"), KeyName);

    auto *preview = new QWidget(m_pages);
    SQL = new QPlainTextEdit(preview);
    SQL->setObjectName(QStringLiteral("SQL"));
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(SQL);

    auto *finish = new QWidget(m_pages);
    // This order defines the page numbers 0 to 5 that kCaptions and the tests in arrive() depend
    // on. Inserting or moving a page means changing all three.
    for (QWidget *page : {operation, type, tables, naming, preview, finish})
        m_pages->addWidget(page);

    Back = FormWidgets::button(this, QStringLiteral("Back"), QStringLiteral("< Back"));
    Next = FormWidgets::button(this, QStringLiteral("Next"), QStringLiteral("Next >"));
    Close = FormWidgets::button(this, QStringLiteral("BitBtn3"), QStringLiteral("Close"));
    connect(Back, &QPushButton::clicked, this, &TWzdKey::BackClick);
    connect(Next, &QPushButton::clicked, this, &TWzdKey::NextClick);
    connect(Close, &QPushButton::clicked, this, &TWzdKey::BitBtn3Click);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Back);
    buttons->addWidget(Next);
    buttons->addWidget(Close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Banner);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(520, 360);
    showPage(0);
}

// The driver is stored as a plain pointer and not owned; it must stay valid until arrive()
// composes the statement. The current page is shown again because the SQLite note depends on the
// driver name, and this repeats none of the work of arrive().
void TWzdKey::setDatabase(const QString &driverName, const QSqlDriver *driver)
{
    m_driverName = driverName;
    m_driver = driver;
    showPage(page());
}

void TWzdKey::setTable(const QString &table)
{
    // A blank name is ignored, so the table already in the edit stays, at first "temp".
    if (table.trimmed().isEmpty())
        return;
    MainTableEdit->setText(table.trimmed());
    showPage(page());
}

// The script source is optional. Without it the Rebuild button stays hidden and the SQLite note
// omits its offer, hence the refresh after setting it.
void TWzdKey::setRebuildScript(std::function<QString(const QString &table)> rebuild)
{
    m_rebuild = std::move(rebuild);
    showPage(page());
}

void TWzdKey::RebuildClick()
{
    if (!m_rebuild)
        return;
    QString script;
    // An AppError from the script source is shown as a message and leaves the wizard open, so
    // another table can be tried; the hook is not called then.
    try {
        script = m_rebuild(MainTableEdit->text().trimmed());
    } catch (const AppError &e) {
        m_interaction.message(kTitle, e.message(), Interaction::Icon::Error);
        return;
    }
    if (m_openSql)
        m_openSql(script);
    accept();
}

int TWzdKey::page() const
{
    return m_pages->currentIndex();
}

// Primary key is the fallback when none of the other three buttons is checked, which matches the
// constructor's initial choice.
ConstraintSql::Kind TWzdKey::kind() const
{
    if (KeyFore->isChecked())
        return ConstraintSql::Kind::ForeignKey;
    if (KeyCheck->isChecked())
        return ConstraintSql::Kind::Check;
    if (KeyUnique->isChecked())
        return ConstraintSql::Kind::Unique;
    return ConstraintSql::Kind::PrimaryKey;
}

// Expects a page number from 0 to 5 and only changes the display, so it can be repeated for the
// current page at any time.
void TWzdKey::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    Back->setVisible(page > 0);
    Banner->setText(QLatin1Char(' ') + QString::fromLatin1(kCaptions[page]));
    // Told before anything is chosen: SQLite alters no constraint of an existing table.
    const QString why = ConstraintSql::unsupported(m_driverName);
    SqliteNote->setVisible(!why.isEmpty());
    Rebuild->setVisible(!why.isEmpty() && m_rebuild);
    // The text is composed anew on each call because it quotes the table name, which may have been
    // edited since the last one.
    if (!why.isEmpty())
        SqliteNote->setText(
            why
            + (m_rebuild ? QStringLiteral("\n\nThe wizard can write that script for the table "
                                          "%1: its rows, indexes and triggers come along.")
                               .arg(MainTableEdit->text())
                         : QString()));
}

void TWzdKey::showEvent(QShowEvent *event)
{
    // Each showing starts at the first page, but the edits and radio buttons keep their values
    // from the previous use.
    showPage(0);
    QDialog::showEvent(event);
}

void TWzdKey::NextClick()
{
    // From page 5 the next number would be 6, equal to the page count, so nothing happens there.
    const int next = page() + 1;
    if (next >= m_pages->count())
        return;
    // The page is switched before arrive() runs because arrive() may switch again: under SQLite,
    // going from 3 shows 4, and arrive(4) then returns to 3. In reverse order the wizard would
    // stay on 4.
    showPage(next);
    arrive(next);
}

// Skips arrive(), so going back recalculates nothing and keeps a name already typed. Going forward
// to page 3 again does replace it.
void TWzdKey::BackClick()
{
    if (page() > 0)
        showPage(page() - 1);
}

void TWzdKey::BitBtn3Click()
{
    reject();
}

void TWzdKey::arrive(int page)
{
    using ConstraintSql::Kind;
    const Kind k = kind();
    // Page 1 is entered before the user picks a kind, so this first pass works with the current
    // selection. It runs again on entering page 2, when the choice is made, and that pass settles
    // which panes and name prefix apply.
    if (page == 1 || page == 2) {
        m_foreignPane->setVisible(k == Kind::ForeignKey);
        m_checkPane->setVisible(k == Kind::Check);
        m_fieldPane->setVisible(k != Kind::Check);
        m_prefix = k == Kind::PrimaryKey   ? QStringLiteral("PK")
                   : k == Kind::ForeignKey ? QStringLiteral("FK")
                   : k == Kind::Unique     ? QStringLiteral("UNQ")
                                           : QStringLiteral("CHK");
        if (k == Kind::ForeignKey)
            m_suffix = FieldEdit->text();
        return;
    }
    // The proposal overwrites whatever KeyName held. For a unique constraint on table orders it
    // begins with "UNQ_orders_", followed by m_suffix; the user can edit it before going on.
    if (page == 3) {
        // Named after the table the constraint is for.
        KeyName->setText(m_prefix + QLatin1Char('_') + MainTableEdit->text() + QLatin1Char('_')
                         + m_suffix);
        return;
    }
    // Entering this page ends the wizard: either the statement is handed over and the dialog
    // accepted, or the database is refused.
    if (page == 4) {
        const QString why = ConstraintSql::unsupported(m_driverName);
        if (!why.isEmpty()) {
            m_interaction.message(kTitle, why, Interaction::Icon::Warning);
            // Returns to the naming page through showPage() alone, so the typed name is not
            // replaced by a new proposal.
            showPage(3);
            return;
        }
        // All inputs are copied whatever the kind, hidden panes included; statement() picks the
        // ones that the operation and kind call for.
        ConstraintSql::Request r;
        r.create = KeyCreate->isChecked();
        r.kind = k;
        r.table = MainTableEdit->text();
        r.fields = FieldEditX->text();
        r.refTable = TableEdit->text();
        r.refFields = FieldEdit->text();
        r.check = Check->text();
        r.name = KeyName->text();
        const QString sql = ConstraintSql::statement(r, m_driver, m_driverName);
        if (m_openSql)
            m_openSql(sql);
        accept();
    }
}
