/*
 * Builds and drives the dialog that edits one connection profile: widgets are filled from the
 * profile store, turned into the connection string CS, and saved, tested or handed to the connect
 * hook. A change of provider, database or authentication leads through onProviderOrDatabaseChanged
 * to rebuildString, which sets CS; typing in the string box switches to manual mode, where the box
 * itself is the source. These handlers share m_quiet, so code that fills the widgets wraps its
 * work in quietly. Edits of user name and password rebuild nothing by themselves, which is why
 * save and testConnection call rebuildString first.
 */
#include "connections/ConnectData.h"
#include "connections/ConnectionString.h"
#include "connections/ConnectionStrings.h"
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "connections/Providers.h"
#include "connections/QuickFillMenu.h"
#include "connections/TnsNames.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The order is shared by three places: the children of the tree's root, the widgets in m_pages and
// the index showPage looks up. A new page has to be put at the same position in all of them.
const QStringList kPages{
    QStringLiteral("General"), QStringLiteral("Details"), QStringLiteral("Tools")};

QToolButton *toolButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    return button;
}

// Runs `f` with the change handlers of the dialog silenced.
template<typename F> void quietly(bool &flag, F &&f)
{
    // Restoring the former value instead of false lets calls nest: fillFromProfile calls
    // showString inside its own quiet section, and the handlers must stay silent after the inner
    // call returns.
    const bool before = flag;
    flag = true;
    f();
    flag = before;
}

} // namespace

TConnectData::TConnectData(ProfileStore &store,
                           Cfg &cfg,
                           Interaction &interaction,
                           PlatformServices &platform,
                           const QString &dataDir,
                           QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_cfg(cfg)
    , m_interaction(interaction)
    , m_platform(platform)
    , m_dataDir(dataDir)
{
    setObjectName(QStringLiteral("ConnectData"));
    setWindowTitle(QStringLiteral("Connection"));

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("Header"));
    QFont headerFont = m_header->font();
    headerFont.setBold(true);
    m_header->setFont(headerFont);

    m_pageTree = new QTreeWidget(this);
    m_pageTree->setObjectName(QStringLiteral("PageTree"));
    m_pageTree->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(m_pageTree, {QStringLiteral("Properties")});
    for (const QString &page : kPages)
        new QTreeWidgetItem(root, {page});
    m_pageTree->expandAll();

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    // Added in the order of kPages, because showPage uses the index of the name as the index in
    // the stack.
    m_pages->addWidget(buildGeneralPage());
    m_pages->addWidget(buildDetailsPage());
    m_pages->addWidget(buildToolsPage());

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_pageTree);
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_header);
    rightLayout->addWidget(m_pages, 1);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);

    auto *buttons = new QDialogButtonBox(this);
    auto *test
        = buttons->addButton(QStringLiteral("Test connection"), QDialogButtonBox::ActionRole);
    test->setObjectName(QStringLiteral("TestBtn"));
    auto *saveBtn = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::ApplyRole);
    saveBtn->setObjectName(QStringLiteral("SaveBtn"));
    auto *connectBtn = buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    connectBtn->setObjectName(QStringLiteral("ConnectBtn"));
    connectBtn->setDefault(true);
    auto *closeBtn = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    // The buttons act through their clicked signals only; the box's accepted/rejected signals
    // stay unconnected so that "Connect" closes the dialog only when it succeeds.
    connect(test, &QPushButton::clicked, this, &TConnectData::testConnection);
    connect(saveBtn, &QPushButton::clicked, this, &TConnectData::save);
    connect(connectBtn, &QPushButton::clicked, this, &TConnectData::connectProfile);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    // The root "Properties" has no parent, so selecting it leaves the current page as it is.
    connect(m_pageTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item && item->parent())
            showPage(item->text(0));
    });

    // Takes OraPwd, so it can only be created after buildGeneralPage has made that field.
    m_quickFill = new QuickFillMenu(m_cfg, m_platform, m_dataDir, OraPwd, this);
    fillProviders();
    showPage(kPages.first());
    // Sets the first visibility of the string controls. No provider is selected yet and manual
    // mode is off, so the rebuildString it calls returns without building a string.
    onCustomToggled();
    ShowWarningMessage(true);
    resize(640, 460);
}

TConnectData::~TConnectData() = default;

QWidget *TConnectData::buildGeneralPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("General"));
    auto *form = new QFormLayout;

    ORAPROVIDER = new QComboBox(page);
    ORAPROVIDER->setObjectName(QStringLiteral("ORAPROVIDER"));
    auto *filter = new QPushButton(QStringLiteral("Filter"), page);
    filter->setObjectName(QStringLiteral("FilterBtn"));
    auto *providerRow = new QHBoxLayout;
    providerRow->addWidget(ORAPROVIDER, 1);
    providerRow->addWidget(filter);
    form->addRow(QStringLiteral("Provider"), providerRow);

    OraDB = new QComboBox(page);
    OraDB->setObjectName(QStringLiteral("OraDB"));
    OraDB->setEditable(true);
    // Pressing Enter does not add the typed text to the list; addDatabase does that on request.
    OraDB->setInsertPolicy(QComboBox::NoInsert);
    OraDB->addItem(QStringLiteral("XE"));
    OraDB->setEditText(QStringLiteral("dbname"));
    auto *selectFileBtn = new QPushButton(QStringLiteral("Select file"), page);
    selectFileBtn->setObjectName(QStringLiteral("SelectFileBtn"));
    auto *dbMenuBtn = toolButton(QStringLiteral("DatabaseMenuBtn"), QStringLiteral("..."), page);
    m_dbMenu = new QMenu(dbMenuBtn);
    m_dbMenu->setObjectName(QStringLiteral("DatabaseMenu"));
    connect(m_dbMenu->addAction(QStringLiteral("Add")),
            &QAction::triggered,
            this,
            &TConnectData::addDatabase);
    connect(m_dbMenu->addAction(QStringLiteral("Delete")),
            &QAction::triggered,
            this,
            &TConnectData::deleteDatabase);
    m_dbMenu->addSeparator();
    connect(m_dbMenu->addAction(QStringLiteral("Oracle Data source")),
            &QAction::triggered,
            this,
            &TConnectData::oracleDataSources);
    dbMenuBtn->setMenu(m_dbMenu);
    dbMenuBtn->setPopupMode(QToolButton::InstantPopup);
    auto *dbRow = new QHBoxLayout;
    dbRow->addWidget(OraDB, 1);
    dbRow->addWidget(dbMenuBtn);
    dbRow->addWidget(selectFileBtn);
    form->addRow(QStringLiteral("Database"), dbRow);

    Auth = new QGroupBox(QStringLiteral(" Authentification by "), page);
    Auth->setObjectName(QStringLiteral("Auth"));
    m_authGroup = new QButtonGroup(Auth);
    auto *authLayout = new QVBoxLayout(Auth);
    const QStringList authNames{QStringLiteral("Login and password"),
                                QStringLiteral("System authentification"),
                                QStringLiteral("Without authentification")};
    // The button ids 0 to 2 are the authentication index that authIndex returns and the profile
    // stores, so reordering these names would change the meaning of saved profiles.
    for (int i = 0; i < authNames.size(); ++i) {
        auto *radio = new QRadioButton(authNames.at(i), Auth);
        radio->setObjectName(QStringLiteral("Auth%1").arg(i));
        m_authGroup->addButton(radio, i);
        authLayout->addWidget(radio);
    }
    m_authGroup->button(0)->setChecked(true);
    form->addRow(Auth);

    OraUser = new QLineEdit(page);
    OraUser->setObjectName(QStringLiteral("OraUser"));
    auto *userBtn = toolButton(QStringLiteral("OraUserMenuBtn"), QStringLiteral("..."), page);
    auto *userRow = new QHBoxLayout;
    userRow->addWidget(OraUser, 1);
    userRow->addWidget(userBtn);
    form->addRow(QStringLiteral("User name"), userRow);

    OraPwd = new QLineEdit(page);
    OraPwd->setObjectName(QStringLiteral("OraPwd"));
    OraPwd->setEchoMode(QLineEdit::Password);
    auto *pwdBtn = toolButton(QStringLiteral("OraPwdMenuBtn"), QStringLiteral("..."), page);
    auto *pwdRow = new QHBoxLayout;
    pwdRow->addWidget(OraPwd, 1);
    pwdRow->addWidget(pwdBtn);
    form->addRow(QStringLiteral("Password"), pwdRow);

    SchemaSelector = new QComboBox(page);
    SchemaSelector->setObjectName(QStringLiteral("SchemaSelector"));
    m_warnIcon = new QLabel(page);
    m_warnIcon->setObjectName(QStringLiteral("WarningIcon"));
    m_warnIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    m_warnText = new QLabel(QStringLiteral("You must select a scheme"), page);
    m_warnText->setObjectName(QStringLiteral("WarningText"));
    auto *schemaRow = new QHBoxLayout;
    schemaRow->addWidget(SchemaSelector, 1);
    schemaRow->addWidget(m_warnIcon);
    schemaRow->addWidget(m_warnText);
    form->addRow(QStringLiteral("Schema"), schemaRow);

    CustomString = new QCheckBox(QStringLiteral("Use manual connection string"), page);
    CustomString->setObjectName(QStringLiteral("CustomString"));
    m_showCs = toolButton(
        QStringLiteral("ShowCsBtn"), QStringLiteral("Hide/Show connection string"), page);
    auto *csRow = new QHBoxLayout;
    csRow->addWidget(CustomString, 1);
    csRow->addWidget(m_showCs);
    ProviderCS = new QPlainTextEdit(page);
    ProviderCS->setObjectName(QStringLiteral("ProviderCS"));

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(csRow);
    layout->addWidget(ProviderCS, 1);

    // The handlers are connected last, once every widget they touch exists, so the initial values
    // set above do not start a rebuild.
    connect(filter, &QPushButton::clicked, this, &TConnectData::askProviderFilter);
    connect(selectFileBtn, &QPushButton::clicked, this, &TConnectData::selectFile);
    connect(ORAPROVIDER, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_quiet)
            onProviderOrDatabaseChanged();
    });
    connect(OraDB, &QComboBox::editTextChanged, this, [this] {
        if (!m_quiet)
            onProviderOrDatabaseChanged();
    });
    // One change of choice emits twice, for the button switched off and for the one switched on;
    // testing `checked` handles it once.
    connect(m_authGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked && !m_quiet)
            onAuthChanged();
    });
    connect(CustomString, &QCheckBox::toggled, this, [this] {
        if (!m_quiet)
            onCustomToggled();
    });
    connect(ProviderCS, &QPlainTextEdit::textChanged, this, [this] {
        if (m_quiet)
            return;
        // Checking the box runs onCustomToggled and with it rebuildString, but only if it was
        // unchecked. While manual mode is already on no signal comes, so the call below is what
        // takes over each further keystroke.
        CustomString->setChecked(true);
        rebuildString();
    });
    connect(m_showCs, &QToolButton::clicked, this, [this] {
        ProviderCS->setVisible(ProviderCS->isHidden());
    });
    // This handler does not look at m_quiet. Code that changes the schema without wanting the
    // warning updated has to block the selector's signals instead.
    connect(SchemaSelector, &QComboBox::currentIndexChanged, this, [this] {
        ShowWarningMessage(SchemaSelector->currentIndex() < 0);
    });
    connect(userBtn, &QToolButton::clicked, this, [this, userBtn] {
        m_quickFill->popupFor(OraUser, userBtn);
    });
    connect(pwdBtn, &QToolButton::clicked, this, [this, pwdBtn] {
        m_quickFill->popupFor(OraPwd, pwdBtn);
    });
    return page;
}

QWidget *TConnectData::buildDetailsPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Details"));
    Desc = new QPlainTextEdit(QStringLiteral("Simple connection"), page);
    Desc->setObjectName(QStringLiteral("Desc"));
    auto *form = new QFormLayout;
    const QStringList captions{QStringLiteral("Date (re)created :"),
                               QStringLiteral("Date modifed :"),
                               QStringLiteral("Date accessed :")};
    // Pointers to the members let one loop create all three rows; the pass with i = 0 fills Date1
    // and names its widgets "Date1" and "CopyDate1".
    QLabel **labels[] = {&Date1, &Date2, &Date3};
    for (int i = 0; i < 3; ++i) {
        QLabel *label = new QLabel(page);
        label->setObjectName(QStringLiteral("Date%1").arg(i + 1));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        *labels[i] = label;
        auto *copy
            = toolButton(QStringLiteral("CopyDate%1").arg(i + 1), QStringLiteral("Copy"), page);
        connect(copy, &QToolButton::clicked, this, [this, label] { copyDate(label); });
        auto *row = new QHBoxLayout;
        row->addWidget(label, 1);
        row->addWidget(copy);
        form->addRow(captions.at(i), row);
    }
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Description"), page));
    layout->addWidget(Desc, 1);
    layout->addLayout(form);
    return page;
}

QWidget *TConnectData::buildToolsPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Tools"));
    m_modules = new QGroupBox(QStringLiteral("Modules"), page);
    m_modules->setObjectName(QStringLiteral("Modules"));
    new QVBoxLayout(m_modules);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_modules, 1);
    return page;
}

// Changes the name only; the window title follows in prepareShow, when the dialog is shown.
void TConnectData::SetConnectionName(const QString &name)
{
    ConnectName = name;
}

void TConnectData::ShowWarningMessage(bool show)
{
    m_warnIcon->setVisible(show);
    m_warnText->setVisible(show);
}

// Asks for the explicit hidden state, not isVisible, which would be false as long as the dialog or
// its page is not on screen.
bool TConnectData::warningVisible() const
{
    return !m_warnText->isHidden();
}

// checkedId is -1 when no button is checked, which reads here as 0, login and password.
int TConnectData::authIndex() const
{
    return std::max(0, m_authGroup->checkedId());
}

// An index without a button, such as 7 from a stored profile, falls back to 0. Outside a quiet
// section a changed choice also runs onAuthChanged.
void TConnectData::setAuthIndex(int index)
{
    if (QAbstractButton *button = m_authGroup->button(index))
        button->setChecked(true);
    else
        m_authGroup->button(0)->setChecked(true);
}

void TConnectData::showPage(const QString &page)
{
    const int index = kPages.indexOf(page);
    if (index < 0)
        return;
    m_pages->setCurrentIndex(index);
    m_header->setText(page);
    QTreeWidgetItem *root = m_pageTree->topLevelItem(0);
    // Selecting the item emits currentItemChanged, which calls showPage again. The second call
    // finds the item already current and stops there.
    if (m_pageTree->currentItem() != root->child(index))
        m_pageTree->setCurrentItem(root->child(index));
}

QString TConnectData::currentPage() const
{
    return kPages.value(m_pages->currentIndex());
}

QString TConnectData::headerText() const
{
    return m_header->text();
}

// Refills the list under the current ProviderFilter as "description (id)". The id in the text
// matters: rebuildString and fillFromProfile get it back from there with ExtractProviderId.
void TConnectData::fillProviders()
{
    const QString current
        = ORAPROVIDER->currentIndex() >= 0 ? ORAPROVIDER->currentText() : QString();
    QStringList texts;
    for (const OleDbProviderEntry &entry : ListOleDbProviders(ProviderFilter, Qt::CaseInsensitive))
        texts << entry.description + QStringLiteral(" (") + entry.id + u')';
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    quietly(m_quiet, [&] {
        ORAPROVIDER->clear();
        ORAPROVIDER->addItems(texts);
        // The selection is kept by its text. If the new filter leaves that provider out, findText
        // gives -1 and no provider is selected; as this runs quietly, CS is not rebuilt.
        ORAPROVIDER->setCurrentIndex(current.isEmpty() ? -1 : ORAPROVIDER->findText(current));
    });
}

// Reads the *.scm files of the data directory anew and keeps the selected one if it still exists.
// The warning is not updated here because the signals are blocked, so callers call
// ShowWarningMessage themselves.
void TConnectData::reloadSchemas()
{
    const QString current
        = SchemaSelector->currentIndex() >= 0 ? SchemaSelector->currentText() : QString();
    const QStringList files = QDir(m_dataDir).entryList(
        {QStringLiteral("*.scm")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    const QSignalBlocker block(SchemaSelector);
    SchemaSelector->clear();
    SchemaSelector->addItems(files);
    SchemaSelector->setCurrentIndex(current.isEmpty() ? -1 : SchemaSelector->findText(current));
}

// Acts only while a provider but no schema is selected, so a schema already chosen is not replaced
// when the provider changes.
void TConnectData::applyDefaultSchema()
{
    if (SchemaSelector->currentIndex() >= 0 || ORAPROVIDER->currentIndex() < 0)
        return;
    const QString schema = DefaultSchemaForProvider(ORAPROVIDER->currentText());
    // A default whose file is not in the list gives -1, which leaves the selection empty and the
    // warning on.
    if (!schema.isEmpty())
        SchemaSelector->setCurrentIndex(SchemaSelector->findText(schema));
    ShowWarningMessage(SchemaSelector->currentIndex() < 0);
}

void TConnectData::rebuildString()
{
    if (CustomString->isChecked()) {
        // The box shows the string with its secrets masked. m_shownString, the full string last
        // put there, is passed along so that masks the user left in place can be turned back into
        // the secrets.
        CS = ConnectionString::unmaskSecrets(ProviderCS->toPlainText(), m_shownString);
        return;
    }
    if (ORAPROVIDER->currentIndex() < 0)
        return;
    const QString id = ExtractProviderId(ORAPROVIDER->currentText());
    const QString database = OraDB->currentText();
    m_session.LinkName = ConnectName;
    m_session.UserName = OraUser->text();
    m_session.Password = OraPwd->text();
    m_session.Database = database;
    m_session.Provider = id;
    // The session is published even when the database is still empty; only building the string
    // needs both id and database. Without them CS and the box keep their last content.
    publishSession();
    if (id.isEmpty() || database.isEmpty())
        return;
    CS = BuildConnectionString(OraUser->text(), OraPwd->text(), database, authIndex(), id);
    showString(CS);
}

void TConnectData::showString(const QString &cs)
{
    // Keeps the unmasked string that rebuildString needs later, as the box receives only the
    // masked one. Filling the box quietly is essential: otherwise textChanged would take it for
    // typing and switch to manual mode.
    m_shownString = cs;
    quietly(m_quiet, [&] { ProviderCS->setPlainText(ConnectionString::maskSecrets(cs)); });
}

void TConnectData::publishSession()
{
    if (m_sessionSink)
        m_sessionSink(m_session);
}

// Leaves manual mode, so a string typed by hand gives way to one built from the fields. The box is
// unchecked quietly and onCustomToggled called directly, so it runs exactly once whether or not
// the box was checked.
void TConnectData::onProviderOrDatabaseChanged()
{
    quietly(m_quiet, [&] { CustomString->setChecked(false); });
    onCustomToggled();
    applyDefaultSchema();
}

void TConnectData::onAuthChanged()
{
    updateCredentialsEnabled();
    onProviderOrDatabaseChanged();
}

// In manual mode the string box is forced open and its show/hide button removed, so the string
// being edited cannot be hidden. Going back brings the button back and leaves the box as it is.
void TConnectData::onCustomToggled()
{
    const bool manual = CustomString->isChecked();
    if (manual)
        ProviderCS->setVisible(true);
    m_showCs->setVisible(!manual);
    rebuildString();
}

void TConnectData::updateCredentialsEnabled()
{
    const bool login = authIndex() == 0;
    OraUser->setEnabled(login);
    OraPwd->setEnabled(login);
}

// Loads a stored profile into the widgets. Everything is set quietly, since each change would
// otherwise rebuild the string from a mix of old and new fields; the skipped handlers' work is
// then done once at the end.
void TConnectData::fillFromProfile(const QString &name)
{
    const ConnectionProfile p = m_store.readProfile(name);
    quietly(m_quiet, [&] {
        ConnectName = name;
        OraUser->setText(p.userName);
        OraPwd->setText(p.password);
        OraDB->setEditText(p.database);
        // MatchFixedString compares the whole text without regard to case. If that fails, the loop
        // compares ids only, so a stored "Old name (abc)" still finds "New name (ABC)".
        int index = ORAPROVIDER->findText(p.provider, Qt::MatchFixedString);
        if (index < 0 && !p.provider.isEmpty()) {
            const QString id = ExtractProviderId(p.provider);
            for (int i = 0; i < ORAPROVIDER->count() && index < 0; ++i) {
                if (ExtractProviderId(ORAPROVIDER->itemText(i)).compare(id, Qt::CaseInsensitive)
                    == 0)
                    index = i;
            }
        }
        // Stays -1 when neither search succeeds, for instance because the current filter hides the
        // provider.
        ORAPROVIDER->setCurrentIndex(p.provider.isEmpty() ? -1 : index);
        CustomString->setChecked(p.custom);
        setAuthIndex(p.authentication);
        showString(p.connectionString);
        Desc->setPlainText(p.description);
        Date1->setText(p.created);
        Date2->setText(p.modified);
        Date3->setText(p.accessed);
        // Needed besides quietly, because the selector's handler ignores m_quiet. The blocker
        // inside reloadSchemas restores the blocked state it found, so the signals stay blocked up
        // to the last line.
        const QSignalBlocker block(SchemaSelector);
        // Clears the selection first; reloadSchemas would otherwise carry over the schema of the
        // profile shown before.
        SchemaSelector->setCurrentIndex(-1);
        reloadSchemas();
        SchemaSelector->setCurrentIndex(SchemaSelector->findText(p.schema));
    });
    // Must come before onCustomToggled: without a selected provider rebuildString changes nothing
    // in automatic mode, and the stored string is what remains in CS. With a provider and database
    // the string is built anew from the fields.
    CS = p.connectionString;
    updateCredentialsEnabled();
    onCustomToggled();
    ShowWarningMessage(SchemaSelector->currentIndex() < 0);
}

// Reads the schema files again at each showing, so files added since the last one appear while the
// selection is kept.
void TConnectData::prepareShow()
{
    setWindowTitle(QStringLiteral("Connection's name : ") + ConnectName);
    updateCredentialsEnabled();
    reloadSchemas();
    ShowWarningMessage(SchemaSelector->currentIndex() < 0);
}

void TConnectData::showEvent(QShowEvent *event)
{
    prepareShow();
    QDialog::showEvent(event);
}

// accept and reject both end here, so the access time is recorded after "Connect" and "Close"
// alike. A dialog without a valid connection name writes nothing to the store.
void TConnectData::done(int result)
{
    QDialog::done(result);
    if (ProfileStore::isValidName(ConnectName)) {
        Date3->setText(m_store.recordAccess(ConnectName));
    }
}

void TConnectData::save()
{
    // Brings CS up to date with the user name and password fields, whose edits start no rebuild.
    rebuildString();
    ConnectionProfile p;
    p.name = ConnectName;
    p.userName = OraUser->text();
    p.password = OraPwd->text();
    p.database = OraDB->currentText();
    p.provider = ORAPROVIDER->currentIndex() >= 0 ? ORAPROVIDER->currentText() : QString();
    p.custom = CustomString->isChecked();
    p.connectionString = CS;
    p.authentication = authIndex();
    p.schema = SchemaSelector->currentIndex() >= 0 ? SchemaSelector->currentText() : QString();
    p.description = Desc->toPlainText();
    // A driver named by a file path is loaded into the program: the user confirms that file.
    const QString driverPath = OdbcDriverPaths::ofConnectionString(p.connectionString);
    if (!driverPath.isEmpty()) {
        // The path accepted at an earlier save is compared with the present one: the same path is
        // not asked about again, a different one is. A new profile has none to compare.
        const QString before = m_store.profileExists(p.name)
                                   ? m_store.readProfile(p.name).allowedDriverPath
                                   : QString();
        if (before == driverPath
            || m_interaction.confirm(
                QStringLiteral("Warning"),
                QStringLiteral("The ODBC driver of this connection is a file:\n%1\n\nIt is not "
                               "a driver registered with the driver manager. A driver file runs "
                               "with your rights; use it only if you trust where it came from.\n\n"
                               "Load this file as the driver of \"%2\"?")
                    .arg(driverPath, p.name),
                true))
            p.allowedDriverPath = driverPath;
    }
    // Saved whatever the answer was. After a refusal allowedDriverPath is empty, so the path is
    // not passed to OdbcDriverPaths::allow and the question returns at the next save.
    m_store.saveProfile(p);
    if (!p.allowedDriverPath.isEmpty())
        OdbcDriverPaths::allow(p.allowedDriverPath);
    Date2->setText(m_store.now());
    emit profileSaved(p.name);
}

void TConnectData::connectProfile()
{
    // The hooks are optional: without isCenterConnected no question is asked, and without
    // connectWith the profile is just saved and the dialog closed.
    if (m_hooks.isCenterConnected && m_hooks.isCenterConnected()
        && !m_interaction.confirm(
            QStringLiteral("Confirm"),
            QStringLiteral("Already connected! Use current setting to reconnect?")))
        return;
    // A manual string needs no provider from the list; an automatic one cannot be built without
    // it.
    if (!CustomString->isChecked() && ORAPROVIDER->currentIndex() < 0)
        throw AppError(QStringLiteral("Provider is not selected!"));
    // Comes before the hook because it sets CS and registers an accepted driver path. If
    // connectWith throws, accept is not reached: the dialog stays open with the profile already
    // saved.
    save();
    if (m_hooks.connectWith)
        m_hooks.connectWith(CS, ConnectName);
    accept();
}

// Tries the current fields on a connection of its own, without saving the profile. An exception
// from open skips the success message.
void TConnectData::testConnection()
{
    rebuildString();
    DbConnection test;
    test.setLoginPrompt(false);
    test.setConnectionString(CS);
    test.open();
    test.close();
    m_interaction.information(QStringLiteral("Success!"));
}

void TConnectData::askProviderFilter()
{
    const auto answer
        = m_interaction.inputText(QStringLiteral("Set provider filter"),
                                  QStringLiteral("Enter filter string. Example: Access"),
                                  ProviderFilter);
    // No answer counts as an empty filter, so cancelling the question lists the providers
    // unfiltered.
    ProviderFilter = answer.value_or(QString());
    fillProviders();
}

void TConnectData::selectFile()
{
    // The file dialog starts in the folder of the entered database; a bare name such as "dbname"
    // resolves to the working directory.
    const auto file
        = m_interaction.openFileName(QStringLiteral("Select file"),
                                     QFileInfo(OraDB->currentText()).absolutePath(),
                                     QStringLiteral("All files (*);;Access db (*.mdb *.accdb)"));
    if (file && QFileInfo::exists(*file))
        OraDB->setEditText(*file);
}

namespace {

void dropEmptyEntries(QComboBox *box)
{
    // Runs from the end, as removing an entry shifts only the ones after it, which have been
    // checked already.
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->itemText(i).isEmpty())
            box->removeItem(i);
    }
}

} // namespace

void TConnectData::addDatabase()
{
    quietly(m_quiet, [&] {
        const QString text = OraDB->currentText();
        // findText is case-sensitive by default, so "xe" is added beside "XE" while a second "XE"
        // is not.
        if (OraDB->findText(text) < 0)
            OraDB->addItem(text);
        dropEmptyEntries(OraDB);
        OraDB->setEditText(text);
    });
}

void TConnectData::deleteDatabase()
{
    quietly(m_quiet, [&] {
        const int index = OraDB->findText(OraDB->currentText());
        if (index >= 0)
            OraDB->removeItem(index);
        // Removing the current entry can make the box select a neighbour and show its text, so the
        // field is emptied here and once more after dropEmptyEntries has removed entries.
        OraDB->setEditText(QString());
        dropEmptyEntries(OraDB);
        OraDB->setEditText(QString());
    });
}

void TConnectData::oracleDataSources()
{
    QStringList names;
    for (int i = 0; i < OraDB->count(); ++i)
        names << OraDB->itemText(i);
    // The parser gets the present entries by pointer and works on that list, from which the box is
    // then refilled.
    TORATNSPARSER().parsemix(&names);
    quietly(m_quiet, [&] {
        // clear also empties the edit field, so the typed text is saved here and put back last.
        // The text ends as it began, and thus no rebuild is needed.
        const QString text = OraDB->currentText();
        OraDB->clear();
        OraDB->addItems(names);
        dropEmptyEntries(OraDB);
        OraDB->setEditText(text);
    });
}

void TConnectData::copyDate(QLabel *label)
{
    m_platform.setClipboardText(label->text());
}
