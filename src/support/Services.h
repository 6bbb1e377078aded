#pragma once
#include "support/Paths.h"
#include <QDateTime>
#include <functional>

class UserStore;
class Cfg;
class SecretBox;
class Interaction;
class PlatformServices;

// What the composition root hands to the main window and, through it, to every window:
// the paths, the per-user store with its settings and secrets, the dialogs and the desktop.
// The objects are owned by whoever built the Services and outlive every window.
struct Services
{
    Paths paths;
    UserStore *store = nullptr;
    SecretBox *secrets = nullptr;
    Cfg *cfg = nullptr;
    Interaction *interaction = nullptr;
    PlatformServices *platform = nullptr;
    std::function<QDateTime()> clock = [] {
        return QDateTime::currentDateTime();
    };
};
