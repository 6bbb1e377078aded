// The main window's New SQLite database command: an empty database file and a profile that
// opens it, listed and chosen in the connection center, ready to connect.
#include "connections/NewDatabase.h"
#include "connections/ProfileStore.h"
#include "frame/MainForm.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTreeView.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTreeWidget>

void TMainForm::buildNewDatabaseCommand()
{
    auto *newDatabase = new QAction(QStringLiteral("New SQLite database..."), this);
    newDatabase->setObjectName(QStringLiteral("NewSQLiteDatabase"));
    newDatabase->setStatusTip(
        QStringLiteral("Create an empty SQLite database file and a connection profile for it"));
    newDatabase->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    addAction(newDatabase);
    connect(newDatabase, &QAction::triggered, this, &TMainForm::NewSQLiteDatabase);
    if (QMenu *file = menuBar()->findChild<QMenu *>(QStringLiteral("mnuFile"))) {
        // After "New sql script", which is the first entry.
        file->insertAction(file->actions().value(1), newDatabase);
    }
}

void TMainForm::NewSQLiteDatabase()
{
    auto chosen = interaction().saveFileName(
        QStringLiteral("New SQLite database"),
        DATADIR,
        QStringLiteral("SQLite databases (*.db *.sqlite *.sqlite3);;All files (*)"));
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    QString file = QFileInfo(*chosen).absoluteFilePath();
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".db");
    // An existing file is never replaced: it may be a database with everything in it.
    if (const QString error = NewDatabase::createSqlite(file); !error.isEmpty()) {
        ShowErrorMsg(QStringLiteral("Cannot create the SQLite database \"%1\". %2")
                         .arg(QDir::toNativeSeparators(file), error),
                     QStringLiteral("EFCreateError"));
        return;
    }
    try {
        const QString name = NewDatabase::profileNameFor(file, *m_profiles);
        m_profiles->saveProfile(NewDatabase::sqliteProfile(
            name, file, QStringLiteral("SQLite database %1").arg(QDir::toNativeSeparators(file))));
        m_profiles->recordAccess(name);
        if (m_center) {
            m_center->showProfile(name);
            if (QTreeWidgetItem *node = ObjectTreeView::findProfileNode(m_center->ConnectLst, name))
                m_center->ConnectLst->setCurrentItem(node);
        }
        SetStatus(QStringLiteral("Created %1; its profile \"%2\" is ready to connect")
                      .arg(QDir::toNativeSeparators(file), name));
    } catch (const AppError &e) {
        ShowErrorMsg(e.message(), e.className());
    }
}
