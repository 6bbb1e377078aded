#pragma once
#include <QString>

// Where the program keeps and finds its files. Every path can be set, so that each test and
// each tool runs in a folder of its own.
struct Paths
{
    QString dataDir;    // the data directory, always ending in '/'
    QString appDir;     // the folder of the program file, ending in '/'
    QString storeFile;  // the per-user store
    QString keyFile;    // the per-user key of the secret box
    QString runtimeDir; // lock files

    // The data directory: documents folder + "Vexa Database Editor/", created when missing;
    // the documents folder itself when that folder cannot be created.
    static QString resolveDataDir(const QString &documentsDir);

    // The paths of this user on this machine, with the environment's overrides:
    // DBE_DATA_DIR, DBE_STORE (the store file; the key file lies beside it), DBE_RUNTIME_DIR.
    static Paths standard();
    // Everything below one folder: data "<root>/data/", store "<root>/config/store.db".
    static Paths under(const QString &root);
};
