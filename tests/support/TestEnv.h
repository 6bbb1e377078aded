#pragma once
#include "TestInteraction.h"
#include "TestPlatform.h"
#include "support/Cfg.h"
#include "support/Paths.h"
#include "support/Secrets.h"
#include "support/Services.h"
#include "support/UserStore.h"
#include <QTemporaryDir>
#include <memory>

// A fresh folder with its own data directory, per-user store, secrets, settings, interaction
// and platform fakes. Each test function that needs a clean world makes one.
class TestEnv
{
public:
    TestEnv()
        : paths(Paths::under(dir.path()))
        , store(std::make_unique<UserStore>(paths.storeFile))
        , secrets(std::make_unique<SecretBox>(paths.keyFile))
        , cfg(std::make_unique<Cfg>(*store, secrets.get()))
    {
        services.paths = paths;
        services.store = store.get();
        services.secrets = secrets.get();
        services.cfg = cfg.get();
        services.interaction = &interaction;
        services.platform = &platform;
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    Paths paths;
    std::unique_ptr<UserStore> store;
    std::unique_ptr<SecretBox> secrets;
    std::unique_ptr<Cfg> cfg;
    TestInteraction interaction;
    TestPlatform platform;
    Services services;
};
