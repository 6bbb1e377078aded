#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class Cfg;
class Interaction;
class ProfileStore;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

// The connection wizard ("Connection Wizard"): makes a new profile in six pages.
//   0 "Create new connection"          how to connect: installed providers, a custom
//                                       connection string, a system or a user ODBC source
//   1 "Choose the data provider or connection string"
//                                       the string box with "Load from file" for a custom
//                                       string, otherwise the provider or data source list
//                                       ("NAME", "DESCRIPTION") with its filter and
//                                       "Update list"; the list is refreshed on arrival and its
//                                       first entry selected
//   2 "Choose the data source"         the database text and "Select file", under a line
//                                       that says what the chosen provider expects there
//                                       (DataSourceHint)
//   3 "Database authentication"        Windows or database authentication, user and password
//   4 "Set connection name"
//   5 "Select the schema"              the "*.scm" files of the data directory, read on show;
//                                       on arrival the schema for the chosen provider
//                                       (DefaultSchemaForProvider) is selected unless the user
//                                       chose one
// A custom string skips pages 2 and 3 both ways. "Test connection" (from the page where the
// data are complete: 1 for a custom string, 3 otherwise) opens a connection with the string
// Finish would store and reports "Success!"; a failure raises the DatabaseError. "Next >" on
// page 5 is "Finish": it saves the profile through ProfileStore::saveFromWizard (errors while
// saving are ignored), emits profileSaved and accepts. "Close" and Escape close without saving.
//
// Clicking a data source of an ODBC list puts its name into the database text; a provider's
// name never goes there. The database text starts as "dbname".
//
// The built-in login "sysdba" with the password of the setting "WizardPassword" (default
// "masterkey") belongs to Firebird and InterBase: arriving at the authentication page fills
// it in for those providers and empties the boxes for any other, as long as the user has not
// typed into them. The wizard lives for the whole run: every show starts again at page 0 and
// keeps the texts typed earlier.
//
// Providers are listed with letter case counting in the filter, sorted by identifier. For a
// data source chosen from an ODBC list the profile names our ODBC provider "MSDASQL" as its
// provider, and the database text (which a click on the entry fills with the data source name)
// as its database, so that the profile connects through the ODBC driver manager.
//
// The store, settings and interaction outlive the wizard.
class TWzdCon : public QDialog
{
    Q_OBJECT
public:
    enum Choice { InstalledProviders = 0, CustomString = 1, SystemDsn = 2, UserDsn = 3 };
    static constexpr int PageCount = 6;

    TWzdCon(ProfileStore &store,
            Cfg &cfg,
            Interaction &interaction,
            const QString &dataDir,
            QWidget *parent = nullptr);
    ~TWzdCon() override;

    // What showing does: page 0, "< Back" hidden, schema list reloaded.
    void start();
    // Clears what the profile just made was given, so that the next run starts clean.
    void forgetProfile();
    void next();
    void back();
    void updateList();
    void loadFromFile();
    void selectFile();
    void finish();
    void reloadSchemas();
    void testConnection();
    // The connection string Finish stores for what the pages hold now.
    QString connectionString() const;
    // The provider identifier the pages hold now: the list entry's, "MSDASQL" for an ODBC data
    // source, the "Provider" of a custom string; empty when none is chosen.
    QString providerId() const;

    int pageIndex() const { return m_page; }
    static QString pageCaption(int page);
    QString headerText() const;
    Choice choice() const;
    void setChoice(Choice choice);

    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *testButton() const { return m_test; }
    QLabel *sourceFormatLabel() const { return m_sourceFormat; }
    QPlainTextEdit *connectionStringBox() const { return m_cs; }
    QTreeWidget *list() const { return m_list; }
    QComboBox *filterBox() const { return m_filter; }
    QLineEdit *databaseBox() const { return m_database; }
    QRadioButton *windowsAuth() const { return m_windowsAuth; }
    QRadioButton *databaseAuth() const { return m_databaseAuth; }
    QLineEdit *userBox() const { return m_user; }
    QLineEdit *passwordBox() const { return m_password; }
    QLineEdit *nameBox() const { return m_name; }
    QListWidget *schemaList() const { return m_schemas; }

signals:
    // A profile was stored by Finish.
    void profileSaved(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildChoicePage();
    QWidget *buildProviderPage();
    QWidget *buildSourcePage();
    QWidget *buildAuthPage();
    QWidget *buildNamePage();
    QWidget *buildSchemaPage();
    void goTo(int page);
    bool isCustom() const { return choice() == CustomString; }
    bool isOdbc() const { return choice() == SystemDsn || choice() == UserDsn; }
    void offerDefaultLogin();
    void applyDefaultSchema();

    ProfileStore &m_store;
    Cfg &m_cfg;
    Interaction &m_interaction;
    QString m_dataDir;
    int m_page = 0;

    QLabel *m_header;
    QStackedWidget *m_pages;
    QButtonGroup *m_choices;
    QWidget *m_csPanel;
    QWidget *m_listPanel;
    QPlainTextEdit *m_cs;
    QTreeWidget *m_list;
    QComboBox *m_filter;
    QLineEdit *m_database;
    QRadioButton *m_windowsAuth;
    QRadioButton *m_databaseAuth;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_name;
    QListWidget *m_schemas;
    QLabel *m_sourceFormat;
    // The schema the wizard selected itself; another selection is the user's and stays.
    QString m_autoSchema;
    bool m_loginTyped = false;
    QPushButton *m_selectFile;
    QPushButton *m_test;
    QPushButton *m_back;
    QPushButton *m_next;
    QPushButton *m_close;
};
