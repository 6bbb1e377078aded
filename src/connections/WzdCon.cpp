/*
 * Walks the user through a stack of pages and turns the entries into a connection profile. next()
 * and back() only work out the target page; goTo() alone switches to it and brings the header, the
 * buttons and the defaults of that page in line. The widgets themselves hold the entered data, so
 * providerId(), connectionString() and finish() read them afresh at each call. m_loginTyped and
 * m_autoSchema tell the user's own input from defaults filled in by the wizard, which may be
 * replaced when another provider is chosen.
 */
#include "connections/WzdCon.h"
#include "connections/ConnectionString.h"
#include "connections/ConnectionStrings.h"
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "connections/Providers.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Indexed by page number, so the order must match the order in which the constructor adds the
// pages to the stack.
const char *const kCaptions[TWzdCon::PageCount] = {
    "Create new connection",
    "Choose the data provider or connection string",
    "Choose the data source",
    "Database authentication",
    "Set connection name",
    "Select the schema",
};

// Push buttons in a QDialog are auto-default, so Enter could press whichever has the focus.
// Turning that off here leaves Enter to the one button made default, "Next >".
QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TWzdCon::TWzdCon(ProfileStore &store,
                 Cfg &cfg,
                 Interaction &interaction,
                 const QString &dataDir,
                 QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_cfg(cfg)
    , m_interaction(interaction)
    , m_dataDir(dataDir)
{
    setObjectName(QStringLiteral("WzdCon"));
    setWindowTitle(QStringLiteral("Connection Wizard"));

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("Header"));
    QFont headerFont = m_header->font();
    headerFont.setBold(true);
    m_header->setFont(headerFont);

    m_pages = new QStackedWidget(this);
    // The order of these calls gives each page its index. goTo(), next() and back() use those
    // numbers directly, so a page inserted here shifts their conditions as well.
    m_pages->addWidget(buildChoicePage());
    m_pages->addWidget(buildProviderPage());
    m_pages->addWidget(buildSourcePage());
    m_pages->addWidget(buildAuthPage());
    m_pages->addWidget(buildNamePage());
    m_pages->addWidget(buildSchemaPage());

    m_back = button(QStringLiteral("BackBtn"), QStringLiteral("< Back"), this);
    m_next = button(QStringLiteral("NextBtn"), QStringLiteral("Next >"), this);
    m_next->setDefault(true);
    m_close = button(QStringLiteral("CloseBtn"), QStringLiteral("Close"), this);
    m_test = button(QStringLiteral("TestBtn"), QStringLiteral("Test connection"), this);
    connect(m_test, &QPushButton::clicked, this, &TWzdCon::testConnection);
    connect(m_back, &QPushButton::clicked, this, &TWzdCon::back);
    connect(m_next, &QPushButton::clicked, this, &TWzdCon::next);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    // Must come after all pages and buttons are built: goTo() uses the header, the stack, the
    // buttons and, through isCustom(), the choice group, and none of these pointers has a value
    // before.
    goTo(0);
    resize(560, 420);
}

TWzdCon::~TWzdCon() = default;

QWidget *TWzdCon::buildChoicePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    m_choices = new QButtonGroup(page);
    const QStringList texts{QStringLiteral("Using installed providers"),
                            QStringLiteral("Using a custom connection string"),
                            QStringLiteral("Using ODBC connections (System DSN)"),
                            QStringLiteral("Using ODBC connections (User DSN)")};
    // The loop index becomes the button's id, and choice() casts that id back to Choice. The texts
    // must therefore stand in the order of the enum: the third one, id 2, is SystemDsn.
    for (int i = 0; i < texts.size(); ++i) {
        auto *radio = new QRadioButton(texts.at(i), page);
        radio->setObjectName(QStringLiteral("Choice%1").arg(i));
        m_choices->addButton(radio, i);
        layout->addWidget(radio);
    }
    m_choices->button(InstalledProviders)->setChecked(true);
    layout->addStretch(1);
    return page;
}

QWidget *TWzdCon::buildProviderPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);

    // Both panels are built on the same page; next() shows the one that fits the choice each time
    // it enters the page.
    m_csPanel = new QWidget(page);
    auto *csLayout = new QVBoxLayout(m_csPanel);
    csLayout->setContentsMargins(0, 0, 0, 0);
    csLayout->addWidget(new QLabel(QStringLiteral("Enter connection string"), m_csPanel));
    m_cs = new QPlainTextEdit(m_csPanel);
    m_cs->setObjectName(QStringLiteral("ConnectionString"));
    csLayout->addWidget(m_cs, 1);
    auto *load
        = button(QStringLiteral("LoadFromFileBtn"), QStringLiteral("Load from file"), m_csPanel);
    csLayout->addWidget(load, 0, Qt::AlignLeft);
    connect(load, &QPushButton::clicked, this, &TWzdCon::loadFromFile);

    m_listPanel = new QWidget(page);
    auto *listLayout = new QVBoxLayout(m_listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(m_listPanel);
    m_list->setObjectName(QStringLiteral("ProviderList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("NAME"), QStringLiteral("DESCRIPTION")});
    m_filter = new QComboBox(m_listPanel);
    m_filter->setObjectName(QStringLiteral("FilterBox"));
    m_filter->setEditable(true);
    // A filter typed by the user is used as it stands but not added to the drop-down entries.
    m_filter->setInsertPolicy(QComboBox::NoInsert);
    m_filter->addItems({QStringLiteral("Oracle"),
                        QStringLiteral("My SQL"),
                        QStringLiteral("SQL Server"),
                        QStringLiteral("Access"),
                        QStringLiteral("DB2")});
    // Adding items to an empty combo box makes the first one current, so without this "Oracle"
    // would be the filter from the start.
    m_filter->setEditText(QString());
    auto *update
        = button(QStringLiteral("UpdateListBtn"), QStringLiteral("Update list"), m_listPanel);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Filter"), m_listPanel));
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(update);
    listLayout->addWidget(m_list, 1);
    listLayout->addLayout(filterRow);
    connect(update, &QPushButton::clicked, this, &TWzdCon::updateList);
    // An ODBC data source is the data source itself; a provider's name is none.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // m_database is created later, by buildSourcePage(). It is read only when a click arrives,
        // and by then the constructor has finished.
        if (item && isOdbc())
            m_database->setText(item->text(0));
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && isOdbc())
            m_database->setText(item->text(0));
        // A double click stands for choosing the entry and pressing "Next >"; the data source name
        // has to be copied before the page changes.
        next();
    });

    layout->addWidget(m_csPanel, 1);
    layout->addWidget(m_listPanel, 1);
    return page;
}

QWidget *TWzdCon::buildSourcePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    // The label stays empty here, because its text depends on the provider; goTo() fills it on
    // each arrival at page 2.
    m_sourceFormat = new QLabel(page);
    m_sourceFormat->setObjectName(QStringLiteral("SourceFormat"));
    m_sourceFormat->setWordWrap(true);
    layout->addWidget(m_sourceFormat);
    m_database = new QLineEdit(QStringLiteral("dbname"), page);
    m_database->setObjectName(QStringLiteral("Database"));
    m_selectFile = button(QStringLiteral("SelectFileBtn"), QStringLiteral("Select file"), page);
    connect(m_selectFile, &QPushButton::clicked, this, &TWzdCon::selectFile);
    auto *row = new QHBoxLayout;
    row->addWidget(m_database, 1);
    row->addWidget(m_selectFile);
    layout->addLayout(row);
    layout->addStretch(1);
    return page;
}

QWidget *TWzdCon::buildAuthPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    // The two radio buttons share a parent and so exclude each other: checking one unchecks the
    // other. Other methods rely on this and ask only m_windowsAuth.
    m_windowsAuth = new QRadioButton(QStringLiteral("Windows authentication"), page);
    m_windowsAuth->setObjectName(QStringLiteral("WindowsAuth"));
    m_databaseAuth = new QRadioButton(QStringLiteral("Database authentication"), page);
    m_databaseAuth->setObjectName(QStringLiteral("DatabaseAuth"));
    m_databaseAuth->setChecked(true);
#ifndef Q_OS_WIN
    // The operating system's login is a Windows matter.
    m_windowsAuth->setVisible(false);
#endif
    m_user = new QLineEdit(page);
    m_user->setObjectName(QStringLiteral("username"));
    m_password = new QLineEdit(page);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    // textEdited is emitted for typing but not for setText() or clear(). That is why the defaults
    // written by offerDefaultLogin() do not count as the user's input.
    const auto typed = [this] {
        m_loginTyped = true;
    };
    connect(m_user, &QLineEdit::textEdited, this, typed);
    connect(m_password, &QLineEdit::textEdited, this, typed);
    layout->addWidget(m_windowsAuth);
    layout->addWidget(m_databaseAuth);
    layout->addWidget(new QLabel(QStringLiteral("username"), page));
    layout->addWidget(m_user);
    layout->addWidget(new QLabel(QStringLiteral("password"), page));
    layout->addWidget(m_password);
    layout->addStretch(1);
    return page;
}

QWidget *TWzdCon::buildNamePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    m_name = new QLineEdit(QStringLiteral("Connection1"), page);
    m_name->setObjectName(QStringLiteral("ConnectionName"));
    layout->addWidget(m_name);
    layout->addStretch(1);
    return page;
}

QWidget *TWzdCon::buildSchemaPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    m_schemas = new QListWidget(page);
    m_schemas->setObjectName(QStringLiteral("SchemaList"));
    layout->addWidget(m_schemas, 1);
    return page;
}

QString TWzdCon::pageCaption(int page)
{
    if (page < 0 || page >= PageCount)
        return QString();
    return QString::fromLatin1(kCaptions[page]);
}

QString TWzdCon::headerText() const
{
    return m_header->text();
}

TWzdCon::Choice TWzdCon::choice() const
{
    // checkedId() is -1 when no button is checked; the first choice is assumed then.
    const int id = m_choices->checkedId();
    return id < 0 ? InstalledProviders : Choice(id);
}

void TWzdCon::setChoice(Choice choice)
{
    // Only the radio button changes. The panels and the list of page 1 follow when next() enters
    // that page.
    m_choices->button(choice)->setChecked(true);
}

void TWzdCon::showEvent(QShowEvent *event)
{
    start();
    QDialog::showEvent(event);
}

void TWzdCon::start()
{
    reloadSchemas();
    goTo(0);
}

void TWzdCon::forgetProfile()
{
    // The next run makes a new profile: nothing of this one (its login, its data source, its
    // connection string) is offered again.
    m_loginTyped = false;
    m_user->clear();
    m_password->clear();
    m_databaseAuth->setChecked(true);
    m_database->setText(QStringLiteral("dbname"));
    m_cs->clear();
}

void TWzdCon::goTo(int page)
{
    // Numbers outside the range are clamped, -1 to 0 and 9 to 5. m_page has to be set first, since
    // everything below depends on it.
    m_page = qBound(0, page, PageCount - 1);
    m_pages->setCurrentIndex(m_page);
    m_header->setText(u' ' + pageCaption(m_page));
    m_back->setVisible(m_page > 0);
    m_next->setText(m_page == PageCount - 1 ? QStringLiteral("Finish") : QStringLiteral("Next >"));
    // A custom string is complete on page 1, the other choices only once the login page is
    // reached.
    m_test->setVisible(m_page >= (isCustom() ? 1 : 3));
    if (m_page == 2) {
        m_sourceFormat->setText(DataSourceHint(providerId()));
        // A file to pick only where the data source is a file.
        const ProviderInfo *provider
            = isOdbc() || providerId().isEmpty() ? nullptr : ProviderRegistry::find(providerId());
        // QSQLITE and QIBASE are Qt's driver names for SQLite and for InterBase and Firebird. An
        // ODBC source, an unknown provider or no provider at all gives a null pointer here, which
        // hides the button.
        m_selectFile->setVisible(provider
                                 && (provider->driver == QLatin1String("QSQLITE")
                                     || provider->driver == QLatin1String("QIBASE")));
    } else if (m_page == 3)
        offerDefaultLogin();
    else if (m_page == PageCount - 1)
        applyDefaultSchema();
}

QString TWzdCon::providerId() const
{
    // A custom string may be unfinished while pages change. Text that the parser rejects with an
    // AppError counts as having no provider, so moving between pages is not interrupted.
    if (isCustom()) {
        try {
            return ConnectionString::parse(m_cs->toPlainText()).value(QStringLiteral("Provider"));
        } catch (const AppError &) {
            return QString();
        }
    }
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return QString();
    // Column 0 of an ODBC list holds the data source name, not a provider, so the identifier is
    // fixed and the name travels through the database text.
    return isOdbc() ? QStringLiteral("MSDASQL") : item->text(0);
}

QString TWzdCon::connectionString() const
{
    if (isCustom())
        return m_cs->toPlainText();
    // Windows authentication is passed as 1 and database authentication as 0, the same coding
    // finish() stores in the profile.
    return BuildConnectionString(m_user->text(),
                                 m_password->text(),
                                 m_database->text(),
                                 m_windowsAuth->isChecked() ? 1 : 0,
                                 providerId());
}

void TWzdCon::offerDefaultLogin()
{
    if (m_loginTyped)
        return;
    const ProviderInfo *provider
        = isOdbc() || providerId().isEmpty() ? nullptr : ProviderRegistry::find(providerId());
    if (provider && provider->driver == QLatin1String("QIBASE")) {
        m_user->setText(QStringLiteral("sysdba"));
        m_password->setText(
            m_cfg.GetString(QStringLiteral("WizardPassword"), QStringLiteral("masterkey")));
    } else {
        // Removes a default login filled in for an earlier provider. Going back from Firebird to
        // another provider thus does not carry its login along.
        m_user->clear();
        m_password->clear();
    }
}

void TWzdCon::applyDefaultSchema()
{
    // A selection equal to m_autoSchema is the wizard's own and may be replaced. If the wizard
    // selected "a.scm" and the user then picked "b.scm", the texts differ and "b.scm" stays,
    // whatever provider is chosen later.
    QListWidgetItem *current = m_schemas->currentItem();
    if (current && current->text() != m_autoSchema)
        return; // the user's choice
    QString providerText = providerId();
    // For a list entry both columns are passed on, joined by a space. For an ODBC source these are
    // its name and its driver, which tell more about the database than "MSDASQL" would.
    if (QTreeWidgetItem *item = m_list->currentItem(); item && !isCustom())
        providerText = item->text(0) + u' ' + item->text(1);
    const QString wanted = DefaultSchemaForProvider(providerText);
    // MatchFixedString ignores letter case, so a file name spelled with other capitals is still
    // found.
    const auto found = wanted.isEmpty() ? QList<QListWidgetItem *>()
                                        : m_schemas->findItems(wanted, Qt::MatchFixedString);
    if (found.isEmpty()) {
        // finish() stores the current item, so without a match the current item is cleared along
        // with the highlight and the profile gets an empty schema.
        m_schemas->setCurrentItem(nullptr);
        m_schemas->clearSelection();
        m_autoSchema.clear();
        return;
    }
    m_schemas->setCurrentItem(found.first());
    // Takes the text from the list, not from `wanted`: the check at the top compares exactly, and
    // the two may differ in letter case.
    m_autoSchema = found.first()->text();
}

void TWzdCon::testConnection()
{
    DbConnection test;
    test.setLoginPrompt(false);
    test.setConnectionString(connectionString());
    // Nothing is caught here, so the success message appears only when opening and closing both
    // returned without an exception.
    test.open();
    test.close();
    m_interaction.information(QStringLiteral("Success!"));
}

void TWzdCon::next()
{
    if (m_page == PageCount - 1) {
        finish();
        return;
    }
    // For a custom string page 1 leads to 2, which is turned into 4; the other choices advance one
    // by one.
    int page = m_page + 1;
    if (isCustom() && page == 2)
        page = 4;
    // The list is rebuilt only when the page is entered forwards. back() returns to it without a
    // refresh and so keeps the entry chosen earlier.
    if (page == 1) {
        m_csPanel->setVisible(isCustom());
        m_listPanel->setVisible(!isCustom());
        if (!isCustom())
            updateList();
    }
    goTo(page);
}

void TWzdCon::back()
{
    int page = std::max(0, m_page - 1);
    // Mirrors the jump in next(): from page 4 the step back gives 3, which becomes 1 for a custom
    // string.
    if (isCustom() && page == 3)
        page = 1;
    goTo(page);
}

void TWzdCon::updateList()
{
    const QString filter = m_filter->currentText();
    m_list->clear();
    if (choice() == SystemDsn || choice() == UserDsn) {
        const auto scope = choice() == SystemDsn ? OdbcScope::System : OdbcScope::User;
        // An item constructed with the tree as its parent adds itself to the list, which owns it;
        // clear() deletes the old ones.
        for (const OdbcSourceEntry &entry : ListOdbcSources(scope, filter))
            new QTreeWidgetItem(m_list, {entry.name, entry.driver});
    } else {
        for (const OleDbProviderEntry &entry : ListOleDbProviders(filter, Qt::CaseSensitive))
            new QTreeWidgetItem(m_list, {entry.id, entry.description});
    }
    // Gives providerId() an entry to read right away. Setting the current item by code emits no
    // itemClicked, so the database text is not changed here.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

void TWzdCon::loadFromFile()
{
    const auto file = m_interaction.openFileName(
        QStringLiteral("Load from file"), QString(), QStringLiteral("All files (*)"));
    // A cancelled dialog gives no file name, and the text in the box is kept. It is also kept when
    // the file cannot be opened, as the exception leaves before the box is written.
    if (!file)
        return;
    QFile in(*file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        throw FileError::openFailed(*file, in.errorString());
    QTextStream stream(&in);
    m_cs->setPlainText(stream.readAll());
}

void TWzdCon::selectFile()
{
    // The dialog opens in the folder of the present database text. A bare name such as "dbname" is
    // resolved against the working directory.
    const auto file = m_interaction.openFileName(QStringLiteral("Select file"),
                                                 QFileInfo(m_database->text()).absolutePath(),
                                                 QStringLiteral("Any database files (*)"));
    if (file)
        m_database->setText(*file);
}

void TWzdCon::reloadSchemas()
{
    // The text is copied because clear() deletes the items. Selecting the same name again
    // afterwards keeps both the user's choice and the match with m_autoSchema; a file that has
    // disappeared leaves nothing selected.
    const QString current = m_schemas->currentItem() ? m_schemas->currentItem()->text() : QString();
    m_schemas->clear();
    m_schemas->addItems(QDir(m_dataDir).entryList(
        {QStringLiteral("*.scm")}, QDir::Files, QDir::Name | QDir::IgnoreCase));
    const auto found = m_schemas->findItems(current, Qt::MatchExactly);
    if (!current.isEmpty() && !found.isEmpty())
        m_schemas->setCurrentItem(found.first());
}

void TWzdCon::finish()
{
    ConnectionProfile p;
    p.name = m_name->text();
    p.schema = m_schemas->currentItem() ? m_schemas->currentItem()->text() : QString();
    // A custom profile gets only its string; the login, database and provider fields keep the
    // defaults of ConnectionProfile, even if those boxes hold text.
    if (isCustom()) {
        p.custom = true;
        p.connectionString = m_cs->toPlainText();
    } else {
        p.userName = m_user->text();
        p.password = m_password->text();
        p.database = m_database->text();
        p.provider = providerId();
        p.authentication = m_windowsAuth->isChecked() ? 1 : 0;
    }
    bool saved = false;
    // Only AppError is swallowed. An exception of another kind leaves finish() before the boxes
    // are cleared and the dialog is closed.
    try {
        m_store.saveFromWizard(p);
        saved = true;
    } catch (const AppError &) {
        // The wizard closes whether or not the profile could be stored.
    }
    // `p` holds its own copies, so the boxes can be emptied before the name is sent. The signal
    // comes after accept(), so receivers find the dialog already closed, and it is left out when
    // saving failed.
    forgetProfile();
    accept();
    if (saved)
        emit profileSaved(p.name);
}
