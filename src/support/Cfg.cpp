/*
 * Keeps settings as texts in a UserStore, with the rule "var" in Varlist as a cache in front of
 * it. Integer and boolean access is built on GetString and SetString, so it shares that cache,
 * while secrets go straight to the store. The Reg functions are separate helpers without a cache:
 * their reads turn an AppError into the default, but their writes let it through.
 */
#include "support/Cfg.h"
#include "support/Secrets.h"
#include "support/UserStore.h"

namespace {
const QString kVar = QStringLiteral("var");
const QString kValue = QStringLiteral("value");
} // namespace

Cfg::Cfg(UserStore &store, const SecretBox *secrets)
    : m_store(store)
    , m_secrets(secrets)
{
    // The rule must exist from the start, because GetString and GetList use what GetRule returns
    // without a check.
    Varlist.AddRule(kVar);
}

// The default is cached too, so the first caller's default holds for later ones: with nothing
// stored, GetInt("x", 5) followed by GetInt("x", 7) gives 5 both times. A key that exists without
// its value gives an empty text, not the default.
QString Cfg::GetString(const QString &par, const QString &defvalue)
{
    Rule *rule = Varlist.GetRule(kVar);
    if (const Parameter *cached = rule->GetParameter(par))
        return cached->GetValue();
    QString answer = defvalue;
    const QString key = keyOf(par);
    if (m_store.keyExists(key))
        answer = m_store.readString(key, kValue).value_or(QString());
    rule->AddParameter(par)->SetValue(answer);
    return answer;
}

int Cfg::GetInt(const QString &par, int defvalue)
{
    bool ok = false;
    const int number = GetString(par, QString::number(defvalue)).toInt(&ok);
    return ok ? number : 0;
}

bool Cfg::GetBool(const QString &par, bool defvalue)
{
    return GetString(par, defvalue ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
           == QLatin1String("TRUE");
}

void Cfg::SetString(const QString &par, const QString &value)
{
    Varlist.SetValue(kVar, par, value);
    m_store.writeString(keyOf(par), kValue, value);
}

void Cfg::SetLive(const QString &par, const QString &value)
{
    Varlist.SetValue(kVar, par, value);
}

// When nothing is stored, the default replaces the cached value, which also discards a value put
// there by SetLive.
QString Cfg::GetStored(const QString &par, const QString &defvalue)
{
    QString answer = defvalue;
    const QString key = keyOf(par);
    if (m_store.keyExists(key))
        answer = m_store.readString(key, kValue).value_or(QString());
    Varlist.SetValue(kVar, par, answer);
    return answer;
}

void Cfg::SetInt(const QString &par, int value)
{
    SetString(par, QString::number(value));
}

void Cfg::SetBool(const QString &par, bool value)
{
    SetString(par, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

// A setting neither cached nor stored counts as false, so its first inversion stores and returns
// true.
bool Cfg::InvertBool(const QString &par)
{
    const bool inverted = !GetBool(par, false);
    SetBool(par, inverted);
    return inverted;
}

// Lines are appended to whatever the list already holds. Defaults cached by a read are listed as
// well, though they were never stored.
void Cfg::GetList(QStringList &list) const
{
    const Rule *rule = Varlist.GetRule(kVar);
    for (int i = 0; i < rule->ParametersCount(); ++i) {
        const Parameter *p = rule->GetParameter(i);
        list << p->GetName() + '=' + p->GetValue();
    }
}

QString Cfg::GetSecret(const QString &par, const QString &defvalue) const
{
    const QString key = keyOf(par);
    if (!m_store.keyExists(key))
        return defvalue;
    const QString stored = m_store.readString(key, kValue).value_or(QString());
    // Unmarked text is returned as it stands, which is how clear text stays readable.
    if (m_secrets && SecretBox::isProtected(stored))
        return m_secrets->unprotect(stored);
    return stored;
}

void Cfg::SetSecret(const QString &par, const QString &value)
{
    // Throwing here keeps a secret from being written as clear text when there is no SecretBox.
    if (!m_secrets)
        throw AppError(
            QStringLiteral("No protection is available for the setting \"%1\"").arg(par));
    m_store.writeString(keyOf(par), kValue, m_secrets->protect(value));
}

// The root becomes a plain prefix: "Software\X" under LocalMachine turns into
// "HKEY_LOCAL_MACHINE\Software\X".
QString RegRootKey(const QString &key, RegRoot root)
{
    switch (root) {
    case RegRoot::CurrentUser:
        return key;
    case RegRoot::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE\\") + key;
    case RegRoot::ClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT\\") + key;
    }
    return key;
}

// The key is used as given, so for another root the caller has to pass it through RegRootKey
// first. A store error counts as absent.
bool RegKeyExists(UserStore &store, const QString &key)
{
    try {
        return store.keyExists(key);
    } catch (const AppError &) {
        return false;
    }
}

void RegWriteString(
    UserStore &store, const QString &name, const QString &value, const QString &key, RegRoot root)
{
    store.writeString(RegRootKey(key, root), name, value);
}

void RegWriteInteger(
    UserStore &store, const QString &name, int value, const QString &key, RegRoot root)
{
    store.writeInteger(RegRootKey(key, root), name, value);
}

void RegWriteBool(
    UserStore &store, const QString &name, bool value, const QString &key, RegRoot root)
{
    // Stored as an integer 0 or 1, as the helpers always have.
    store.writeInteger(RegRootKey(key, root), name, value ? 1 : 0);
}

// The default stands in both for a missing value and for a store error, so the caller cannot tell
// them apart.
QString RegReadString(const UserStore &store,
                      const QString &name,
                      const QString &def,
                      const QString &key,
                      RegRoot root)
{
    try {
        return store.readString(RegRootKey(key, root), name).value_or(def);
    } catch (const AppError &) {
        return def;
    }
}

int RegReadInteger(
    const UserStore &store, const QString &name, int def, const QString &key, RegRoot root)
{
    try {
        return store.readInteger(RegRootKey(key, root), name).value_or(def);
    } catch (const AppError &) {
        return def;
    }
}

bool RegReadBool(
    const UserStore &store, const QString &name, bool def, const QString &key, RegRoot root)
{
    try {
        return store.readBool(RegRootKey(key, root), name).value_or(def);
    } catch (const AppError &) {
        return def;
    }
}

// A failed deletion is swallowed; a caller that must know can ask RegKeyExists afterwards.
void RegDeleteKey(UserStore &store, const QString &key, RegRoot root)
{
    try {
        store.deleteKey(RegRootKey(key, root));
    } catch (const AppError &) {
    }
}
