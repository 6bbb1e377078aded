#pragma once
#include "commands/IniSave.h"

#include <QObject>
#include <QString>
#include <memory>

class QWidget;
class UserStore;

// Keeps the state of its owner window's controls between runs, through a TINISave on the key
// RegPath (used as given, without the "SAVE\" prefix).
//
// Contract:
// - The keeper is a QObject child of its owner and is built in the owner's constructor; set
//   RegPath and Mask there too. The store must outlive the keeper.
// - Loading runs by itself once, when control first returns to the event loop after the
//   keeper was made (the owner has been built by then). Calling load() before that takes its
//   place; load() may also be called at any time.
// - Saving runs by itself when the owner is destroyed (QWidget announces destroyed() before it
//   deletes its children, so every control still holds its value) and when the application is
//   about to quit. Automatic saves happen only after a load has run, so an owner destroyed
//   before it was ever loaded never overwrites the stored state. Deleting the keeper itself
//   saves nothing. save() saves at any time.
// - Nothing is loaded or saved while Active is false or RegPath is empty (an empty path
//   would address the whole store).
// - Failures of the store during an automatic load or save are logged and dropped (they
//   happen inside the event loop or a destructor); load(), save() and the pass-through
//   operations called directly throw them (StoreError).
class TDataKeeper : public QObject
{
    Q_OBJECT
public:
    TDataKeeper(QWidget *owner, UserStore &store);
    ~TDataKeeper() override;

    QWidget *owner() const { return m_owner; }

    bool Active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    QString RegPath() const { return m_regPath; }
    void setRegPath(const QString &path) { m_regPath = path; }
    // Defaults to every element except SmWindowPosition.
    TSaveMask Mask() const { return m_mask; }
    void setMask(TSaveMask mask) { m_mask = mask; }

    static TSaveMask defaultMask() { return TSaveMask::all().exclude(SmWindowPosition); }

    // When Active: OnBeforeLoad, load the owner with Mask, OnAfterLoad.
    void load();
    // When Active: save the owner with Mask.
    void save();

    // Pass-throughs to the TINISave (on RegPath).
    void extracttofile(const QString &diskfilename);
    void importfromfile(const QString &diskfilename);
    void deletekey(const QString &key);

    TINISave &iniSave() { return *m_ini; }

signals:
    void OnBeforeLoad();
    void OnAfterLoad();

private:
    bool usable() const;
    void autoLoad();
    void autoSave();

    QWidget *m_owner; // not a QPointer: it must stay readable while the owner is destroyed
    std::unique_ptr<TINISave> m_ini;
    bool m_active = true;
    QString m_regPath;
    TSaveMask m_mask = defaultMask();
    bool m_loaded = false; // a load has run (or was skipped as inactive)
};
