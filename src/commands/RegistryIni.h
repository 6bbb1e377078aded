#pragma once
#include <QString>
#include <QStringList>

class UserStore;

// An INI-file view of one key of the per-user store: each sub-key of the key is a section and
// each value of a sub-key an identifier. The key is created when the view is opened.
//
// Reads never fail on missing data: a missing section or value answers the default. A value
// is read through its text whatever kind it was stored with, so integers and truth values
// written as text, as integers or as Booleans all read back. Integers are read from decimal
// text; text that is not an integer answers the default. A truth value is true when its
// integer is not 0 (so "yes" answers the default).
//
// Writes go to the store at once. WriteInteger and WriteBool store decimal text ("1"/"0" for
// truth values), as a registry INI file does. Store failures propagate as StoreError.
//
// The view holds a reference to the store; the store must outlive it.
class RegistryIni
{
public:
    RegistryIni(UserStore &store, const QString &keyPath);

    UserStore &store() const { return m_store; }
    // The key path as given.
    QString keyPath() const { return m_keyPath; }
    // The store key of a section (the key itself for an empty section name).
    QString sectionKey(const QString &section) const;

    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    // Writes the value as an expandable string; it reads back unexpanded.
    void WriteExpandString(const QString &section, const QString &ident, const QString &value);
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    void WriteInteger(const QString &section, const QString &ident, int value);
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    void WriteBool(const QString &section, const QString &ident, bool value);

    // Removes the section with everything below it; a missing section is no error.
    void EraseSection(const QString &section);
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    // The section names, sorted without regard to case.
    QStringList ReadSections() const;
    // The identifiers of a section, sorted without regard to case.
    QStringList ReadSection(const QString &section) const;

private:
    UserStore &m_store;
    QString m_keyPath;
};
