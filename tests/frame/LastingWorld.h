#pragma once
#include "TestInteraction.h"
#include "TestPlatform.h"
#include "frame/MainForm.h"
#include "support/Cfg.h"
#include "support/Paths.h"
#include "support/Secrets.h"
#include "support/Services.h"
#include "support/UserStore.h"

#include <QStringList>
#include <memory>

// The program's world on a folder that outlives one run: what a restart finds again. Each
// start() is a main window made, given its windows and shown, as the program starts.
struct LastingWorld
{
    explicit LastingWorld(const QString &root)
        : paths(Paths::under(root))
        , store(paths.storeFile)
        , secrets(paths.keyFile)
        , cfg(store, &secrets)
    {
        services.paths = paths;
        services.store = &store;
        services.secrets = &secrets;
        services.cfg = &cfg;
        services.interaction = &interaction;
        services.platform = &platform;
        cfg.SetBool("ConExit", false);
        cfg.SetInt("StartupPage", 2);
    }
    std::unique_ptr<TMainForm> start(const QStringList &arguments = {})
    {
        auto form = std::make_unique<TMainForm>(services, arguments);
        form->createWindows();
        form->show();
        return form;
    }
    Paths paths;
    UserStore store;
    SecretBox secrets;
    Cfg cfg;
    TestInteraction interaction;
    TestPlatform platform;
    Services services;
};
