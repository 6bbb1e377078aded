#pragma once
#include "connections/SessionRecord.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class UserStore;
class SecretBox;
class Cfg;

// One named, stored way of reaching a database. Texts are in the clear here; the store keeps
// them scrambled or protected (see ProfileStore).
struct ConnectionProfile
{
    QString name;
    QString userName;
    QString password;
    QString database;
    // As chosen in the provider list: "description (identifier)", or a bare identifier.
    QString provider;
    // The hand-written connection string is used instead of the fields.
    bool custom = false;
    // The connection string as the profile dialog showed it at the last save (hand-written or
    // built), or the imported one.
    QString connectionString;
    QString schema; // schema file name in the data directory, e.g. "ORACUSTOM.scm"
    // 0 login and password, 1 system authentication, 2 without authentication.
    int authentication = 0;
    QString description;
    // An ODBC driver named by a file path that the user confirmed for this profile; the
    // profile's connections may load that file (OdbcDriverPaths). Never set by an import.
    QString allowedDriverPath;
    // Date and time texts: the user's short date format, a blank, the long time format.
    QString created;
    QString accessed;
    QString modified;
};

// Which icon a profile shows in lists.
enum class ProfileKind { Oracle, SqlServer, Generic, Custom };

struct ProfileEntry
{
    QString name;
    ProfileKind kind = ProfileKind::Generic;
};

// The connection profiles of the per-user store. Each profile is the key
// "template\databases\<name>\db" with one string value per field:
//   "username", "database", "provider", "custom", "schema"   scrambled (see Scramble.h)
//   "password", "udl"                                         protected with SecretBox
//   "wa"                                                      decimal text
//   "description", "created", "accessed", "modifed"           plain
// The password and the stored connection string (which holds the password as well) are never
// written scrambled or in the clear. A value that an older store keeps scrambled is still read,
// and written protected by the next save.
//
// A value that is missing reads as its default: custom false, authentication 0, the
// description "<name> connection", the three dates the current date and time, every other
// text empty.
//
// The name of the last opened profile is kept scrambled as "cname" under VavoKey().
//
// Profile names become key names: a name that is empty or holds a backslash (which would
// address another key) is refused with an AppError by every operation that writes a profile,
// and names no profile for the operations that only read.
//
// Used on the user-interface thread only. The store, the secrets and the settings outlive it.
class ProfileStore
{
public:
    using Clock = std::function<QDateTime()>;

    // The scrambling mask is read from the settings here, once. Without a clock the system
    // clock is used.
    ProfileStore(UserStore &store, SecretBox &secrets, Cfg &cfg, Clock clock = {});

    // The store key of a profile, without the "db" sub-key.
    static QString profileKey(const QString &name);
    // AppError when `name` cannot name a profile.
    static void checkName(const QString &name);
    static bool isValidName(const QString &name);
    // Icon rule: "custom" → Custom; else the upper-cased provider text containing "ORACLE" →
    // Oracle, else containing "SQL SERVER" → SqlServer, else Generic.
    static ProfileKind kindOf(const QString &providerText, bool custom);

    // The profiles in the store's order (by name without regard to case); with a non-empty
    // filter only the names that contain it, letter case counting. A profile whose values
    // cannot be read is listed as Generic.
    QList<ProfileEntry> listProfiles(const QString &filter = QString()) const;

    // All fields; ConvertError when a scrambled value is damaged, AppError when a protected one
    // was made with another key.
    ConnectionProfile readProfile(const QString &name) const;

    // The stored connection string ("udl") of the profile whose name equals `name` without
    // regard to case; empty when there is none. A profile that is not custom and was stored
    // without a string (by an earlier wizard) but has a provider or a database gets the string
    // built from its fields, as effectiveConnectionString() builds it.
    QString storedConnectionString(const QString &name) const;

    // Writes the fields the profile dialog edits: user name, password, database, the provider
    // (only when not empty, i.e. one was chosen), custom, connection string, authentication,
    // schema, description, and "modifed" as now. The timestamps "created" and "accessed" and
    // values the profile does not edit are left as they are.
    void saveProfile(const ConnectionProfile &profile);

    // Writes what the connection wizard collects. A custom profile gets "custom" true, the
    // connection string and the schema; any other profile gets user name, password, database,
    // the provider (only when not empty), authentication, schema, "custom" false and the
    // connection string built from those fields, so that every window can connect with it
    // before the profile is ever saved in the profile dialog.
    void saveFromWizard(const ConnectionProfile &profile);

    // Run whenever the profile dialog closes: "accessed" becomes now, and "created" too when it
    // is missing or empty. Creates the profile when it is missing.
    // Answers the time stamp written.
    QString recordAccess(const QString &name);

    bool profileExists(const QString &name) const;

    // Copies the profile with every key and value below it to `newName`. Returns false and
    // changes nothing when `newName` exists already (compared without regard to case) or the
    // profile does not exist.
    bool duplicateProfile(const QString &name, const QString &newName);
    // Moves the profile to `newName`, with the same rules as duplicateProfile().
    bool renameProfile(const QString &name, const QString &newName);

    // Removes the profile with everything below it and clears the last-opened record, whichever
    // profile it named. Failures of the store are ignored; a name that cannot name a profile
    // removes nothing.
    void deleteProfile(const QString &name);

    // Stores `name` as the last opened profile and returns its session information.
    SecStruct rememberLast(const QString &name);
    // The last opened profile; a single blank when none was ever recorded, empty when cleared.
    QString lastOpened() const;
    // The session information of a profile: name, user name, password, database, provider.
    SecStruct sessionRecord(const QString &name) const;

    // The string a connection to the profile uses: the stored connection string when the
    // profile is custom, otherwise the one built from its fields (BuildConnectionString with
    // ExtractProviderId of the stored provider text).
    QString effectiveConnectionString(const QString &name) const;

    // Writes a connection file with the profile's effective connection string.
    void exportToFile(const QString &name, const QString &filePath) const;
    // Creates or updates the profile named in the file, writing only "custom" (true) and the
    // connection string. Returns the profile name.
    QString importFromFile(const QString &filePath);

    QString now() const;
    quint8 mask() const { return m_mask; }

private:
    // Allows the ODBC driver file the string names when the user confirmed it for `name`.
    void allowConfirmedDriver(const QString &name, const QString &connectionString) const;
    QString dbKey(const QString &name) const;
    QString readScrambled(const QString &key, const QString &value) const;
    QString readSecret(const QString &key, const QString &value) const;
    void writeScrambled(const QString &key, const QString &value, const QString &text);
    void writeSecret(const QString &key, const QString &value, const QString &text);
    void copyTree(const QString &from, const QString &to);

    UserStore &m_store;
    SecretBox &m_secrets;
    Clock m_clock;
    quint8 m_mask;
};
