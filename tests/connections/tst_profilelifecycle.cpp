// A profile on each kind of database goes the whole way: made in the profile dialog with a
// manual connection string, tested with "Test connection", saved, duplicated, renamed, exported
// to a connection file, deleted, imported back and opened.
#include "TestEnv.h"
#include "connections/ConnectData.h"
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "tst_dataaccess_backends.h"
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QtTest>

using Backends::Kind;

class TestProfileLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void everyBackend_data() { Backends::addRows(); }
    void everyBackend()
    {
        QFETCH(Kind, backend);
        QTemporaryDir dbDir;
        const auto cs = Backends::connectionString(backend, dbDir);
        // A backend with no connection string on this machine skips its row instead of failing it.
        if (!cs)
            QSKIP(Backends::missingMessage(backend));
        TestEnv env;
        ProfileStore profiles(*env.store, *env.secrets, *env.cfg);
        TConnectData dialog(profiles, *env.cfg, env.interaction, env.platform, env.paths.dataDir);

        dialog.SetConnectionName("Work");
        dialog.prepareShow();
        dialog.CustomString->setChecked(true);
        dialog.ProviderCS->setPlainText(*cs);
        dialog.rebuildString();
        // Manual text has to come through verbatim, as the stored, copied and imported strings are
        // compared with it later.
        QCOMPARE(dialog.CS, *cs);
        dialog.testConnection();
        // The whole message list is compared, so a second message fails the test as surely as an
        // error text.
        QCOMPARE(env.interaction.texts("message"), QStringList{"Success!"});
        dialog.save();
        dialog.done(QDialog::Accepted);

        // Saved as "Work" and looked up as "work": names match without regard to case.
        QCOMPARE(profiles.storedConnectionString("work"), *cs);
        QVERIFY(profiles.duplicateProfile("Work", "Work (2)"));
        QVERIFY(profiles.renameProfile("Work (2)", "Copy"));
        QCOMPARE(profiles.effectiveConnectionString("Copy"), *cs);
        const QString file = env.path("work.udl");
        // Export has to come before both deletes, because afterwards the file is the sole source
        // for the import.
        profiles.exportToFile("Copy", file);
        profiles.deleteProfile("Work");
        profiles.deleteProfile("Copy");
        QVERIFY(profiles.listProfiles().isEmpty());
        // The name comes from inside the file: work.udl yields "Copy".
        QCOMPARE(profiles.importFromFile(file), QString("Copy"));

        DbConnection db(profiles.effectiveConnectionString("Copy"));
        db.open();
        QVERIFY(db.isOpen());
        // The password never reaches the store in the clear.
        QFile raw(env.paths.storeFile);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QByteArray bytes = raw.readAll();
        // SQLite may still hold recent writes in its write-ahead log, so that file is searched too
        // when it exists.
        QFile wal(env.paths.storeFile + "-wal");
        if (wal.open(QIODevice::ReadOnly))
            bytes += wal.readAll();
        // A backend without a password gives an empty string, which contains() would find in any
        // bytes.
        const QString password = ConnectionString::parse(*cs).value("Password");
        if (!password.isEmpty())
            QVERIFY(!bytes.contains(password.toUtf8()));
    }
};

QTEST_MAIN(TestProfileLifecycle)
#include "tst_profilelifecycle.moc"
