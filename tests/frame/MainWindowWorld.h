#pragma once
#include "TestEnv.h"
#include "connections/Database.h"
#include "connections/ProfileStore.h"
#include "frame/MainForm.h"

#include <QStringList>
#include <functional>
#include <memory>

// A shown main window on a test world with one SQLite profile "Shop" (schema file
// "SQLite.scm") whose database holds what `setupSql` makes. `before` runs on the environment
// before the window is created: settings, more profiles.
struct MainWindowWorld
{
    TestEnv env;
    QString dbFile = env.path("shop.db");
    std::unique_ptr<TMainForm> form;

    explicit MainWindowWorld(const QStringList &setupSql,
                             const std::function<void(TestEnv &)> &before = {})
    {
        {
            DbConnection db(shopConnectionString());
            db.setCreateIfMissing(true);
            db.open();
            for (const QString &sql : setupSql)
                db.execute(sql);
        }
        addProfile(env, "Shop", shopConnectionString(), "SQLite.scm");
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetInt("StartupPage", 2);
        if (before)
            before(env);
        form = std::make_unique<TMainForm>(env.services, QStringList());
        form->createWindows();
        form->show();
    }

    QString shopConnectionString() const { return "Provider=SQLite;Data Source=" + dbFile + ";"; }

    static void addProfile(TestEnv &env,
                           const QString &name,
                           const QString &connectionString,
                           const QString &schema)
    {
        ConnectionProfile p;
        p.name = name;
        p.custom = true;
        p.connectionString = connectionString;
        p.schema = schema;
        ProfileStore(*env.store, *env.secrets, *env.cfg).saveProfile(p);
    }
};
