#pragma once
#include <QString>
#include <QUrl>
#include <functional>

class Cfg;
class PlatformServices;

// One way of searching for the text of the main window's search box.
class IFindStrategy
{
public:
    virtual ~IFindStrategy() = default;
    virtual void Find(const QString &text) = 0;
};

// Holds the strategy the search box runs. It does not own the strategy: whoever selects one
// keeps it alive while it is selected (the main window owns all four for its whole life).
class FindStrategy
{
public:
    explicit FindStrategy(IFindStrategy *strategy = nullptr)
        : m_selected(strategy)
    {}

    void SetStrategy(IFindStrategy *strategy) { m_selected = strategy; }
    IFindStrategy *SelectedStrategy() const { return m_selected; }
    // Runs the selected strategy; does nothing when none is selected.
    void ExecuteFind(const QString &text)
    {
        if (m_selected)
            m_selected->Find(text);
    }

private:
    IFindStrategy *m_selected = nullptr;
};

// A strategy carried out by someone else: the object tree, the SQL editor, the templates
// window. An empty hook does nothing (the window behind it does not exist yet).
class HookFindStrategy : public IFindStrategy
{
public:
    using Hook = std::function<void(const QString &text)>;
    explicit HookFindStrategy(Hook hook = {})
        : m_hook(std::move(hook))
    {}
    void setHook(Hook hook) { m_hook = std::move(hook); }
    bool hasHook() const { return bool(m_hook); }
    void Find(const QString &text) override
    {
        if (m_hook)
            m_hook(text);
    }

private:
    Hook m_hook;
};

// Opens the query page of a web search engine for the text with the desktop's handler. The
// address is the setting "WebSearchAddress" (default webSearchDefault()); the text, percent
// encoded, is appended to it. AppError "Invalid web search address" when the setting is not an
// http or https address, and "No web browser could be started ..." when the desktop opened
// nothing.
class WebFindStrategy : public IFindStrategy
{
public:
    WebFindStrategy(Cfg &cfg, PlatformServices &platform);
    void Find(const QString &text) override;

    // The address that would be opened for `text` with the search page `address`.
    static QUrl searchUrl(const QString &address, const QString &text);
    static QString settingName() { return QStringLiteral("WebSearchAddress"); }
    static QString webSearchDefault() { return QStringLiteral("https://duckduckgo.com/?q="); }

private:
    Cfg &m_cfg;
    PlatformServices &m_platform;
};

// The four strategies of the search box, by the command that selects each.
struct SearchStrategies
{
    SearchStrategies(Cfg &cfg, PlatformServices &platform)
        : web(cfg, platform)
    {}
    WebFindStrategy web;        // checkFindInWeb, in force after start
    HookFindStrategy tree;      // checkFindInTree
    HookFindStrategy editor;    // checkFindInEditor
    HookFindStrategy templates; // checkTemplateSearch

    // The strategy of a command name; nullptr for any other name.
    IFindStrategy *byCommand(const QString &command);
};
