// Builds the object tree of a database with many tables as the connection center does when a
// profile is opened, and filters the completion list as typing does. Prints "tree-ms N",
// "tables N" and "filter-us N" (the mean time of one filter over the names, in microseconds).
//
// Usage: bench_tree DATABASE_FILE
#include "connections/ProfileStore.h"
#include "sql/CompletionElements.h"
#include "support/Cfg.h"
#include "support/DesktopPlatform.h"
#include "support/Paths.h"
#include "support/Secrets.h"
#include "support/UserStore.h"
#include "support/WidgetInteraction.h"
#include "tree/ConnectionCenter.h"
#include "tree/TreeConfForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

// Times two things against one SQLite file: opening a profile into the object tree, and filtering
// the completion list that was handed to the same connection center. Everything the center needs
// is built first in a temporary directory: a store, a one-section schema file and a profile
// "Bench" that names both the schema and the database. The tree widget is then read back to count
// the tables, and that count also decides the exit code.
int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed; with
    // "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_tree DATABASE_FILE\n");
        return 2;
    }
    // Declared before the store and the profiles, so it is destroyed after them and its files
    // outlast their users.
    QTemporaryDir dir;
    const Paths paths = Paths::under(dir.path());
    UserStore store(paths.storeFile);
    SecretBox secrets(paths.keyFile);
    Cfg cfg(store, &secrets);
    WidgetInteraction interaction;
    DesktopPlatform platform;
    ProfileStore profiles(store, secrets, cfg);

    QFile schema(paths.dataDir + "bench.scm");
    if (!schema.open(QIODevice::WriteOnly))
        return 1;
    // The type='table' condition leaves out indexes and views, but SQLite's own tables such as
    // sqlite_sequence still come back.
    schema.write("[Schema]\nTable_name=name\nTable_open=1\n"
                 "Table_sql=select name from sqlite_master where type='table' order by name\n");
    // Closing flushes the buffered text to disk before the schema is needed.
    schema.close();
    ConnectionProfile p;
    p.name = "Bench";
    p.custom = true;
    p.connectionString = "Provider=SQLite;Data Source=" + QString::fromLocal8Bit(argv[1]) + ";";
    p.schema = "bench.scm";
    profiles.saveProfile(p);

    QWidget window;
    CompletionElements completion;
    auto *treeConf = new TTreeConfForm(cfg, interaction, platform, paths.dataDir, {}, &window);
    TFormCCenter::Host host;
    // Errors go to stderr, so stdout holds only the results.
    host.ShowErrorMsg = [](const QString &msg, const QString &) {
        std::fprintf(stderr, "error: %s\n", qPrintable(msg));
    };
    auto *center = new TFormCCenter(profiles,
                                    cfg,
                                    interaction,
                                    platform,
                                    *treeConf,
                                    completion,
                                    host,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    &window);
    // Started after the forms are built, and no events are processed before it is read, so only
    // work done inside OpenConnection counts.
    QElapsedTimer timer;
    timer.start();
    center->OpenConnection("Bench");
    const qint64 treeMs = timer.elapsed();
    const QTreeWidgetItem *node = center->ConnectLst->topLevelItemCount() > 0
                                      ? center->ConnectLst->topLevelItem(0)
                                      : nullptr;
    // Counts the grandchildren of the first top-level node; a missing node at either level gives
    // 0.
    const int tables = node && node->childCount() > 0 ? node->child(0)->childCount() : 0;

    // Typing "tab_1", "tab_12", ... one prefix a keystroke.
    const QStringList prefixes{
        "t", "ta", "tab", "tab_", "tab_1", "tab_12", "tab_123", "tab_1234", "x", "tab_9"};
    int found = 0;
    timer.restart();
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        for (const QString &prefix : prefixes)
            found += int(completion.filter(prefix).size());
    }
    // 50 rounds of 10 prefixes make 500 calls, so 5,000,000 ns in total prints as 10.0.
    const double filterUs = double(timer.nsecsElapsed()) / 1000.0 / (kRounds * prefixes.size());
    std::printf("tree-ms %lld\ntables %d\nfilter-us %.1f\nfound %d\n",
                static_cast<long long>(treeMs),
                tables,
                filterUs,
                found);
    return tables > 0 ? 0 : 1;
}
