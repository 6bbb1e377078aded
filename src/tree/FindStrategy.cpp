/*
 * Turns the search box text into a web address and hands it to the desktop, and maps command names
 * to the strategies that carry out a search. Find reads the search page from the settings, builds
 * the address through searchUrl and throws if either step fails.
 */
#include "tree/FindStrategy.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/PlatformServices.h"

WebFindStrategy::WebFindStrategy(Cfg &cfg, PlatformServices &platform)
    : m_cfg(cfg)
    , m_platform(platform)
{}

QUrl WebFindStrategy::searchUrl(const QString &address, const QString &text)
{
    const QUrl base(address.trimmed(), QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty()
        || (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")))
        throw AppError(QStringLiteral("Invalid web search address: %1").arg(address));
    // The text is data of the address, never part of its structure: every character that has a
    // meaning in an address ("&", "#", "/", "?", blanks) is percent-encoded.
    const QByteArray encoded = base.toEncoded() + QUrl::toPercentEncoding(text);
    // With the default page, the text "a b&c" gives an address ending in "?q=a%20b%26c".
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void WebFindStrategy::Find(const QString &text)
{
    const QString address = m_cfg.GetString(settingName(), webSearchDefault());
    const QUrl url = searchUrl(address, text);
    if (!m_platform.openUrl(url))
        throw AppError(QStringLiteral("No web browser could be started to search for \"%1\".\n"
                                      "The search page is %2")
                           .arg(text, url.toString(QUrl::FullyEncoded)));
}

// The result points into this object, so it must not be used after the object is gone.
IFindStrategy *SearchStrategies::byCommand(const QString &command)
{
    if (command == QLatin1String("checkFindInWeb"))
        return &web;
    if (command == QLatin1String("checkFindInTree"))
        return &tree;
    if (command == QLatin1String("checkFindInEditor"))
        return &editor;
    if (command == QLatin1String("checkTemplateSearch"))
        return &templates;
    return nullptr;
}
