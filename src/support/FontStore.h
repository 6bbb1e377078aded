#pragma once
#include "support/Cfg.h"
#include <QFont>

// A font as the program keeps it: the font and its colour (0x00BBGGRR).
struct StoredFont
{
    QFont font;
    int color = 0;
};

// Writes the font as seven values named prefix + "_FONT_NAME", "_FONT_SIZE", "_FONT_COLOR",
// "_FONT_AT_BOLD", "_FONT_AT_ITALIC", "_FONT_AT_UNDERLINE", "_FONT_AT_STRIKEOUT".
void SaveFontToRegistry(UserStore &store,
                        const QString &prefix,
                        const StoredFont &font,
                        const QString &key,
                        RegRoot root = RegRoot::CurrentUser);
// Reads them back; name, size and colour default to those of `font`, each style to off.
StoredFont LoadFontFromRegistry(const UserStore &store,
                                const QString &prefix,
                                const StoredFont &font,
                                const QString &key,
                                RegRoot root = RegRoot::CurrentUser);
