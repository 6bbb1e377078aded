/*
 * Maps section and identifier pairs onto keys and values of the per-user store. Each call first
 * turns the section into a store key through sectionKey, then passes that key on to the store.
 * Nothing is cached here, so each read sees what the store holds at that moment.
 */
#include "commands/RegistryIni.h"

#include "support/UserStore.h"

RegistryIni::RegistryIni(UserStore &store, const QString &keyPath)
    : m_store(store)
    , m_keyPath(keyPath)
{
    m_store.createKey(m_keyPath);
}

// With the key path "A\B", section "C" gives "A\B\C". An empty normalized path gives just "C", so
// that no leading backslash appears.
QString RegistryIni::sectionKey(const QString &section) const
{
    const QString key = UserStore::normalizeKey(m_keyPath);
    if (section.isEmpty())
        return key;
    return key.isEmpty() ? section : key + QLatin1Char('\\') + section;
}

QString
RegistryIni::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    // Only an absent value yields the default; a stored empty text is returned as it is.
    const auto v = m_store.value(sectionKey(section), ident);
    return v ? v->text : def;
}

void RegistryIni::WriteString(const QString &section, const QString &ident, const QString &value)
{
    m_store.writeString(sectionKey(section), ident, value);
}

void RegistryIni::WriteExpandString(const QString &section,
                                    const QString &ident,
                                    const QString &value)
{
    m_store.writeExpandString(sectionKey(section), ident, value);
}

int RegistryIni::ReadInteger(const QString &section, const QString &ident, int def) const
{
    const auto v = m_store.value(sectionKey(section), ident);
    if (!v)
        return def;
    bool ok = false;
    // Spaces around the number are accepted, so " 12 " reads as 12. Text such as "0x10" or a
    // number too large for int clears ok and yields the default.
    const int n = v->text.trimmed().toInt(&ok);
    return ok ? n : def;
}

void RegistryIni::WriteInteger(const QString &section, const QString &ident, int value)
{
    m_store.writeString(sectionKey(section), ident, QString::number(value));
}

// The default travels through ReadInteger as 1 or 0, so unreadable text comes back as the caller's
// own default.
bool RegistryIni::ReadBool(const QString &section, const QString &ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void RegistryIni::WriteBool(const QString &section, const QString &ident, bool value)
{
    m_store.writeString(
        sectionKey(section), ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void RegistryIni::EraseSection(const QString &section)
{
    // An empty name would address the whole key, which is not a section.
    if (section.isEmpty())
        return;
    m_store.deleteKey(sectionKey(section));
}

bool RegistryIni::SectionExists(const QString &section) const
{
    // The empty name is refused because sectionKey would map it to the view's own key.
    return !section.isEmpty() && m_store.keyExists(sectionKey(section));
}

bool RegistryIni::ValueExists(const QString &section, const QString &ident) const
{
    return m_store.valueExists(sectionKey(section), ident);
}

QStringList RegistryIni::ReadSections() const
{
    // An empty section name resolves to the view's own key, whose sub-keys are the sections.
    return m_store.subKeys(sectionKey(QString()));
}

QStringList RegistryIni::ReadSection(const QString &section) const
{
    return m_store.valueNames(sectionKey(section));
}
