#pragma once
#include "connections/SessionRecord.h"
#include <QDialog>
#include <QString>
#include <functional>

class Cfg;
class Interaction;
class PlatformServices;
class ProfileStore;
class QuickFillMenu;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

// The profile dialog ("Connection"): edits one stored connection profile, tests it and connects
// with it through the connection center.
//
// The connection center fills it with fillFromProfile() and runs it modally; the dialog lives
// for the whole run and keeps the values of its last use until it is filled again. Closing it by
// any means (done(), Escape, the window's close button) records access for ConnectName in the
// profile store, which creates the profile when it is missing.
//
// The connection string (CS) is rebuilt on every change of provider, database text,
// authentication or the manual check box, and before saving or testing:
//   - "Use manual connection string" checked: CS is the text of ProviderCS;
//   - otherwise, with a provider chosen, the session record gets user, password, database and
//     the provider identifier, and when the identifier and the database text are both
//     non-empty CS becomes BuildConnectionString(...) and ProviderCS shows it; otherwise CS and
//     ProviderCS keep their text.
// Typing in ProviderCS checks "Use manual connection string", and CS follows the typed text.
// ProviderCS never shows a password: every password value in it stands as
// ConnectionString::secretMask(), and a mask left in place by the user's edits stands for the
// password of the string shown before (ConnectionString::unmaskSecrets). CS, what is saved and
// what connects keep the real string.
//
// The provider list shows the providers whose driver loads here as
// "description (identifier)", sorted by that text, filtered without regard to case by
// ProviderFilter. A stored provider text is matched against the entries without regard to case;
// a bare identifier (as the wizard stores it) selects the entry with that identifier.
//
// A stored provider that matches no entry leaves no provider chosen, so that a profile never
// inherits the provider of the one shown before it.
//
// "Connect" with the manual string off and no provider raises AppError "Provider is not
// selected!" before anything is saved. The user and password buttons open the quick-fill menu
// (see QuickFillMenu for its settings "QuickPassword1", "QuickPassword2" and "TextEditor").
// The database list ("Add", "Delete", "Oracle Data source") lasts for the run only.
//
// Commands that fail raise AppError (DatabaseError for a failing test connection, with the
// database's own message and never the password); the caller's error handler reports them.
// The password is never logged or traced by the dialog.
//
// The store, settings, interaction and platform services outlive the dialog.
class TConnectData : public QDialog
{
    Q_OBJECT
public:
    // Set by the connection center. Without them "Connect" saves the profile and closes.
    struct CenterHooks
    {
        // Whether the center's connection is open.
        std::function<bool()> isCenterConnected;
        // Close the center's connection, give it `cs` and open the profile `profileName`.
        std::function<void(const QString &cs, const QString &profileName)> connectWith;
    };

    TConnectData(ProfileStore &store,
                 Cfg &cfg,
                 Interaction &interaction,
                 PlatformServices &platform,
                 const QString &dataDir,
                 QWidget *parent = nullptr);
    ~TConnectData() override;

    void setCenterHooks(CenterHooks hooks) { m_hooks = std::move(hooks); }
    // Receives the session record whenever the dialog copies credentials into it.
    void setSessionSink(std::function<void(const SecStruct &)> sink)
    {
        m_sessionSink = std::move(sink);
    }
    const SecStruct &sessionRecord() const { return m_session; }

    // Sets ConnectName; call before showing.
    void SetConnectionName(const QString &name);
    const QString &connectName() const { return ConnectName; }
    // Shows or hides the warning picture and "You must select a scheme".
    void ShowWarningMessage(bool show);
    bool warningVisible() const;

    // Loads the stored profile into the controls: name, credentials, database, provider entry,
    // manual check box, authentication, stored connection string, description, dates (now when
    // missing) and the schema list (the stored schema selected when present). Raises the
    // store's errors for a damaged profile.
    void fillFromProfile(const QString &name);

    // What showing does: caption "Connection's name : " + ConnectName, user and password
    // enabled only for authentication 0, schema list reloaded, warning when none is selected.
    void prepareShow();

    // Commands of the dialog's buttons and menus; errors propagate as AppError.
    void rebuildString();
    void save();
    void connectProfile();
    void testConnection();
    void askProviderFilter();
    void selectFile();
    void addDatabase();
    void deleteDatabase();
    void oracleDataSources();
    void reloadSchemas();
    void fillProviders();
    // Selects DefaultSchemaForProvider of the provider text while no schema is selected.
    void applyDefaultSchema();

    int authIndex() const;
    void setAuthIndex(int index);
    // "General", "Details" or "Tools".
    void showPage(const QString &page);
    QString currentPage() const;
    QString headerText() const;

    QuickFillMenu *quickFillMenu() const { return m_quickFill; }
    // The box where a plug-ins window docks.
    QGroupBox *modulesBox() const { return m_modules; }
    QMenu *databaseMenu() const { return m_dbMenu; }

    // The connection string last built or typed.
    QString CS;
    // The filter text of the provider list.
    QString ProviderFilter;

    // Controls, named as the dialog's system names.
    QComboBox *OraDB;
    QComboBox *ORAPROVIDER;
    QGroupBox *Auth;
    QLineEdit *OraUser;
    QLineEdit *OraPwd;
    QComboBox *SchemaSelector;
    QCheckBox *CustomString;
    QPlainTextEdit *ProviderCS;
    QPlainTextEdit *Desc;
    QLabel *Date1;
    QLabel *Date2;
    QLabel *Date3;

    // Closes the dialog and records access for ConnectName.
    void done(int result) override;

signals:
    // The profile `name` was saved ("Save", or "Connect" before it connects).
    void profileSaved(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildGeneralPage();
    QWidget *buildDetailsPage();
    QWidget *buildToolsPage();
    void onProviderOrDatabaseChanged();
    void onAuthChanged();
    void onCustomToggled();
    void updateCredentialsEnabled();
    void copyDate(QLabel *label);
    void publishSession();
    // Shows `cs` in ProviderCS with its passwords masked.
    void showString(const QString &cs);

    ProfileStore &m_store;
    Cfg &m_cfg;
    Interaction &m_interaction;
    PlatformServices &m_platform;
    QString m_dataDir;
    QString ConnectName;
    CenterHooks m_hooks;
    std::function<void(const SecStruct &)> m_sessionSink;
    SecStruct m_session;
    // The string whose masked form ProviderCS showed last.
    QString m_shownString;
    bool m_quiet = false;

    QLabel *m_header;
    QTreeWidget *m_pageTree;
    QStackedWidget *m_pages;
    QButtonGroup *m_authGroup;
    QToolButton *m_showCs;
    QLabel *m_warnIcon;
    QLabel *m_warnText;
    QMenu *m_dbMenu;
    QGroupBox *m_modules;
    QuickFillMenu *m_quickFill;
};
