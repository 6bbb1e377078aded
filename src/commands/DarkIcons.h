#pragma once
#include <QIcon>

class QAction;

// Icons readable on the dark look. Most icons are drawn as dark ink for light windows; on the
// dark look every action's icon is shown lightened (dark tones turned light, hue and colour
// kept), including icons given to actions later, and the light look gets the originals back.
namespace DarkIcons {
// `icon` with its dark tones turned light, for a dark background.
QIcon lightened(const QIcon &icon);
// Switches every action of the program, and every action met later, to the icons of the look.
void follow(bool dark);
// The icon an action was given, whichever look shows it now.
QIcon original(const QAction *action);
} // namespace DarkIcons
