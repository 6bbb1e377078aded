/*
 * Ties a window's stored state to its lifetime: a zero timer triggers the load, and the owner's
 * destruction or the application's quitting triggers the save. Both automatic paths go through
 * load() and save(), catching AppError so that it does not escape into Qt's signal delivery.
 */
#include "commands/DataKeeper.h"

#include "support/Errors.h"
#include "support/UserStore.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

TDataKeeper::TDataKeeper(QWidget *owner, UserStore &store)
    : QObject(owner)
    , m_owner(owner)
    , m_ini(std::make_unique<TINISave>(store, QString()))
{
    QTimer::singleShot(0, this, &TDataKeeper::autoLoad);
    if (m_owner)
        connect(m_owner, &QObject::destroyed, this, &TDataKeeper::autoSave);
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TDataKeeper::autoSave);
}

TDataKeeper::~TDataKeeper() = default;

bool TDataKeeper::usable() const
{
    // The path is judged after normalizing, so one that normalizes to nothing counts as empty too.
    return m_active && m_owner && !UserStore::normalizeKey(m_regPath).isEmpty();
}

void TDataKeeper::load()
{
    // Set before the check, so a load skipped as inactive still permits automatic saving if the
    // keeper is activated later.
    m_loaded = true;
    if (!usable())
        return;
    emit OnBeforeLoad();
    // Path and mask are handed over on each run, because the setters change only the keeper's own
    // members.
    m_ini->Setfilename(m_regPath);
    m_ini->Setmask(m_mask);
    m_ini->Load(m_owner);
    emit OnAfterLoad();
}

void TDataKeeper::save()
{
    if (!usable())
        return;
    m_ini->Setfilename(m_regPath);
    m_ini->Setmask(m_mask);
    m_ini->Save(m_owner);
}

void TDataKeeper::autoLoad()
{
    if (m_loaded)
        return;
    try {
        load();
    } catch (const AppError &e) {
        qWarning("Cannot load the saved state of \"%s\": %s",
                 qPrintable(m_regPath),
                 qPrintable(e.message()));
    }
}

void TDataKeeper::autoSave()
{
    if (!m_loaded)
        return;
    try {
        save();
    } catch (const AppError &e) {
        qWarning(
            "Cannot save the state of \"%s\": %s", qPrintable(m_regPath), qPrintable(e.message()));
    }
}

void TDataKeeper::extracttofile(const QString &diskfilename)
{
    m_ini->Setfilename(m_regPath);
    m_ini->Extracttofile(diskfilename);
}

void TDataKeeper::importfromfile(const QString &diskfilename)
{
    m_ini->Importfromfile(diskfilename);
}

void TDataKeeper::deletekey(const QString &key)
{
    m_ini->Deletefileex(key);
}
