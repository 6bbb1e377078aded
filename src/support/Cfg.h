#pragma once
#include "support/RuleList.h"
#include <QString>
#include <QStringList>

class UserStore;
class SecretBox;

// The program's named settings, kept as texts under "SAVE\YUL\<name>\" value "value".
// Reads are cached by the exact spelling of the name; writes update the cache and reach the
// store at once. Booleans are "TRUE"/"FALSE", integers decimal texts.
class Cfg
{
public:
    Cfg(UserStore &store, const SecretBox *secrets = nullptr);

    QString GetString(const QString &par, const QString &defvalue);
    // A text that is not an integer gives 0, not the default.
    int GetInt(const QString &par, int defvalue);
    // True exactly when the text is "TRUE".
    bool GetBool(const QString &par, bool defvalue);
    void SetString(const QString &par, const QString &value);
    void SetInt(const QString &par, int value);
    void SetBool(const QString &par, bool value);
    bool InvertBool(const QString &par);
    // The value for the rest of the run, cached under `par` and not stored: an option changed in
    // the options window is in effect at once and reaches the store only when it is saved.
    void SetLive(const QString &par, const QString &value);
    // The stored value of `par`, read past the cache (`defvalue` when nothing is stored), which
    // then replaces the cached one.
    QString GetStored(const QString &par, const QString &defvalue);
    // One "name=value" line per cached setting, in the order first cached.
    void GetList(QStringList &list) const;

    // Secret settings are kept protected and never cached or listed; a stored clear text (from
    // an older store or typed by hand) is still read.
    QString GetSecret(const QString &par, const QString &defvalue) const;
    void SetSecret(const QString &par, const QString &value);

    UserStore &store() const { return m_store; }

    static QString keyOf(const QString &par) { return QStringLiteral("SAVE\\YUL\\") + par + '\\'; }

private:
    UserStore &m_store;
    const SecretBox *m_secrets;
    RuleList Varlist;
};

// The store roots the registry helpers take. The current user's hive is the store itself; the
// other roots live below a key of their own name in the same store.
enum class RegRoot { CurrentUser, LocalMachine, ClassesRoot };

bool RegKeyExists(UserStore &store, const QString &key);
void RegWriteString(UserStore &store,
                    const QString &name,
                    const QString &value,
                    const QString &key,
                    RegRoot root = RegRoot::CurrentUser);
void RegWriteInteger(UserStore &store,
                     const QString &name,
                     int value,
                     const QString &key,
                     RegRoot root = RegRoot::CurrentUser);
void RegWriteBool(UserStore &store,
                  const QString &name,
                  bool value,
                  const QString &key,
                  RegRoot root = RegRoot::CurrentUser);
QString RegReadString(const UserStore &store,
                      const QString &name,
                      const QString &def,
                      const QString &key,
                      RegRoot root = RegRoot::CurrentUser);
int RegReadInteger(const UserStore &store,
                   const QString &name,
                   int def,
                   const QString &key,
                   RegRoot root = RegRoot::CurrentUser);
bool RegReadBool(const UserStore &store,
                 const QString &name,
                 bool def,
                 const QString &key,
                 RegRoot root = RegRoot::CurrentUser);
void RegDeleteKey(UserStore &store, const QString &key, RegRoot root = RegRoot::CurrentUser);
QString RegRootKey(const QString &key, RegRoot root);

// The key under which the program keeps its own values ("cname", "IgnoreList", ...).
inline QString VavoKey()
{
    return QStringLiteral("\\Software\\Vavo_303");
}
