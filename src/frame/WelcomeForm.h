#pragma once
#include <QStringList>
#include <QWidget>
#include <functional>

class Cfg;
class QCheckBox;
class QListWidget;
class QNetworkAccessManager;
class QPushButton;
class QTextBrowser;

// The welcome screen: buttons bound to the main window's commands, the maker's news page
// (a setting; without it, or without a network, a plain local page), the "Show on startup"
// box kept as "WelcomeScreen", and the recently used script files.
class TWelcomeForm : public QWidget
{
    Q_OBJECT
public:
    // `findAction` answers the main window's command of that object name, or none while the
    // command does not exist; its button is then disabled.
    TWelcomeForm(Cfg &cfg,
                 std::function<QAction *(const QString &)> findAction,
                 QWidget *parent = nullptr);

    // Lists every entry of `recent` whose file exists and clears the entries whose file is gone.
    void showRecent(QStringList &recent);
    // Runs what a double click on a listed file runs.
    void setOpenFile(std::function<void(const QString &)> open) { m_openFile = std::move(open); }
    void setNewsAddress(const QString &address) { m_newsAddress = address; }

    QListWidget *recentList() const { return m_recent; }
    QCheckBox *showOnStartup() const { return m_showOnStartup; }
    QTextBrowser *newsView() const { return m_news; }
    QPushButton *button(const QString &objectName) const;

    // The page shown when the news page cannot be had.
    static QString localPage();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadNews();
    Cfg &m_cfg;
    std::function<void(const QString &)> m_openFile;
    QString m_newsAddress;
    QTextBrowser *m_news;
    QListWidget *m_recent;
    QCheckBox *m_showOnStartup;
    QNetworkAccessManager *m_network = nullptr;
};
