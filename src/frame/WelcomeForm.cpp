/*
 * Builds the welcome page and ties it to the rest of the program through two callbacks and the
 * settings object. The constructor looks up each button's action once, so the actions must exist
 * by then for their buttons to work. Each show event reads the startup setting again and reloads
 * the news, so the news address has to be set before the page is shown. Recent files come in
 * through showRecent, and a double click hands the stored path to the open callback.
 */
#include "frame/WelcomeForm.h"
#include "support/Cfg.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// One row per button: its object name, which button() searches for, its caption and the action it
// triggers.
struct ButtonSpec
{
    const char *name;
    const char *caption;
    const char *action;
};
// The commands offered, by the object name of the main window's action.
const ButtonSpec kButtons[] = {
    {"btnWizard", "Connection wizard", "ConnectionWizard"},
    {"btnNewSql", "New sql script", "NewSQL"},
    {"btnNewSqlite", "New SQLite database", "NewSQLiteDatabase"},
    {"btnOpenSql", "Open sql script", "LoadSQL"},
    {"btnVcs", "Open from version control", "OpenfromSVN"},
    {"btnOptions", "Configure program", "ShowOption"},
    {"btnHelp", "Database Editor help", "DBHelp"},
    {"btnWhatsNew", "What's new", "WhatsNew"},
};
} // namespace

TWelcomeForm::TWelcomeForm(Cfg &cfg,
                           std::function<QAction *(const QString &)> findAction,
                           QWidget *parent)
    : QWidget(parent)
    , m_cfg(cfg)
    , m_news(new QTextBrowser(this))
    , m_recent(new QListWidget(this))
    , m_showOnStartup(new QCheckBox(QStringLiteral("Show on startup"), this))
{
    setObjectName(QStringLiteral("WelcomeForm"));
    setWindowTitle(QStringLiteral("Welcome to Database Editor"));
    auto *title = new QLabel(QStringLiteral("Getting started "), this);
    title->setObjectName(QStringLiteral("lblStart"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);

    auto *buttons = new QVBoxLayout;
    for (const ButtonSpec &spec : kButtons) {
        auto *b = new QPushButton(QString::fromLatin1(spec.caption), this);
        b->setObjectName(QString::fromLatin1(spec.name));
        const QString actionName = QString::fromLatin1(spec.action);
        // An empty callback counts as "no such action", which leaves the button visible but
        // disabled.
        QAction *action = findAction ? findAction(actionName) : nullptr;
        b->setEnabled(action != nullptr);
        if (action) {
            connect(b, &QPushButton::clicked, action, &QAction::trigger);
            // Connected after the trigger, and slots run in the order of connection, so the action
            // is started before this page closes.
            if (actionName == QLatin1String("WhatsNew"))
                connect(b, &QPushButton::clicked, this, &QWidget::close);
        }
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto *recentLabel = new QLabel(QStringLiteral("Recent files"), this);
    buttons->addWidget(recentLabel);
    buttons->addWidget(m_recent, 2);

    m_recent->setObjectName(QStringLiteral("RecentFiles"));
    connect(m_recent, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // Without an open callback a double click does nothing and the page stays open.
        if (!item || !m_openFile)
            return;
        // The path is copied out of the item before the call, so the callback may refill the list,
        // which deletes the item.
        m_openFile(item->data(Qt::UserRole).toString());
        close();
    });
    m_news->setObjectName(QStringLiteral("News"));
    m_news->setOpenExternalLinks(false);
    m_showOnStartup->setObjectName(QStringLiteral("cbShowOnStartup"));
    m_showOnStartup->hide();
    // The clicked signal comes only from the user. With toggled, the setChecked call in showEvent
    // would write the setting back as well.
    connect(m_showOnStartup, &QCheckBox::clicked, this, [this](bool checked) {
        m_cfg.SetBool(QStringLiteral("WelcomeScreen"), checked);
    });

    auto *grid = new QGridLayout(this);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addLayout(buttons, 1, 0);
    grid->addWidget(m_news, 1, 1);
    grid->addWidget(m_showOnStartup, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

QPushButton *TWelcomeForm::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QString TWelcomeForm::localPage()
{
    return QStringLiteral(
        "<h2>Database Editor</h2>"
        "<p>Open a connection, write SQL in an editor page and run it with F5.</p>"
        "<p>News of the program are shown here when a news address is set"
        " and the network can be reached.</p>");
}

void TWelcomeForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_showOnStartup->setChecked(m_cfg.GetBool(QStringLiteral("WelcomeScreen"), false));
    loadNews();
}

void TWelcomeForm::loadNews()
{
    // The local page goes in first, so there is something to read while the download runs and
    // nothing to restore if it fails.
    m_news->setHtml(localPage());
    const QUrl url(m_newsAddress);
    // An empty, invalid or local file address ends here without a request.
    if (m_newsAddress.isEmpty() || !url.isValid() || url.isLocalFile())
        return;
    // Created at the first real download and then reused; as a child of the form it is deleted
    // with it.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // A transfer that stalls for 5000 milliseconds is aborted, which also ends in finished, but
    // with an error set.
    request.setTransferTimeout(5000);
    QNetworkReply *reply = m_network->get(request);
    // Naming the form as context drops the connection when the form is destroyed, so the lambda
    // cannot run on a dead object.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // The reply is still emitting its signal here, so it must not be deleted directly.
        reply->deleteLater();
        // Anything short of a good answer keeps the local page; a failed download is no error.
        if (reply->error() == QNetworkReply::NoError)
            m_news->setHtml(QString::fromUtf8(reply->readAll()));
    });
}

void TWelcomeForm::showRecent(QStringList &recent)
{
    m_recent->clear();
    // Taken by reference because the caller's list is changed. Missing files are blanked, not
    // removed, so the other entries keep their positions: with b.sql gone, a.sql, b.sql, c.sql
    // becomes a.sql, "", c.sql.
    for (QString &file : recent) {
        if (file.isEmpty())
            continue;
        if (!QFileInfo::exists(file)) {
            file.clear();
            continue;
        }
        // The list shows only the file name; the full path lies in the tooltip and in the user
        // data that the double click reads.
        auto *item = new QListWidgetItem(QFileInfo(file).fileName(), m_recent);
        item->setToolTip(file);
        item->setData(Qt::UserRole, file);
    }
}
