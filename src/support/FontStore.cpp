/*
 * Stores a font and its colour as separate named values and builds them up again. Both functions
 * derive the value names from the same prefix, so a font comes back only when it is loaded with
 * the prefix, key and root it was saved under. A value that is missing falls back on its own, so a
 * partly stored font still loads.
 */
#include "support/FontStore.h"

void SaveFontToRegistry(UserStore &store,
                        const QString &prefix,
                        const StoredFont &font,
                        const QString &key,
                        RegRoot root)
{
    RegWriteString(store, prefix + QStringLiteral("_FONT_NAME"), font.font.family(), key, root);
    // Sizes are kept as whole points: 9.5 is stored as 10. A font sized in pixels reports -1, and
    // that is what gets stored.
    RegWriteInteger(
        store, prefix + QStringLiteral("_FONT_SIZE"), qRound(font.font.pointSizeF()), key, root);
    RegWriteInteger(store, prefix + QStringLiteral("_FONT_COLOR"), font.color, key, root);
    RegWriteBool(store, prefix + QStringLiteral("_FONT_AT_BOLD"), font.font.bold(), key, root);
    RegWriteBool(store, prefix + QStringLiteral("_FONT_AT_ITALIC"), font.font.italic(), key, root);
    RegWriteBool(
        store, prefix + QStringLiteral("_FONT_AT_UNDERLINE"), font.font.underline(), key, root);
    RegWriteBool(
        store, prefix + QStringLiteral("_FONT_AT_STRIKEOUT"), font.font.strikeOut(), key, root);
}

StoredFont LoadFontFromRegistry(const UserStore &store,
                                const QString &prefix,
                                const StoredFont &font,
                                const QString &key,
                                RegRoot root)
{
    StoredFont result;
    // Only the family is taken over here; weight, spacing and other traits of the fallback font
    // are not carried into the result.
    QFont f(
        RegReadString(store, prefix + QStringLiteral("_FONT_NAME"), font.font.family(), key, root));
    const int size = RegReadInteger(
        store, prefix + QStringLiteral("_FONT_SIZE"), qRound(font.font.pointSizeF()), key, root);
    // QFont accepts only sizes above zero, so a stored -1 leaves the default size in place.
    if (size > 0)
        f.setPointSize(size);
    result.color
        = RegReadInteger(store, prefix + QStringLiteral("_FONT_Color"), font.color, key, root);
    // The style names differ in case from the written ones; value names compare without case.
    f.setBold(RegReadBool(store, prefix + QStringLiteral("_FONT_AT_BOLD"), false, key, root));
    f.setItalic(RegReadBool(store, prefix + QStringLiteral("_FONT_AT_ITALIC"), false, key, root));
    f.setUnderline(
        RegReadBool(store, prefix + QStringLiteral("_FONT_AT_Underline"), false, key, root));
    f.setStrikeOut(
        RegReadBool(store, prefix + QStringLiteral("_FONT_AT_StrikeOut"), false, key, root));
    result.font = f;
    return result;
}
