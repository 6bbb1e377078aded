/*
 * Builds a popup menu that fills line edits with ready words and changes their text. The
 * constructor creates the actions once; popupFor() then records the box they act on, so a target
 * has to be set before a command that uses it is triggered. Words pass through writeWord(), which
 * strips the accelerator marks, and end in replaceText() like the case changes and the emptying.
 * That function saves the old text, which Undo needs for boxes that do not show their text
 * plainly.
 */
#include "connections/QuickFillMenu.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/PlatformServices.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTextStream>
#include <QUrl>
#include <QWidget>

QuickFillMenu::QuickFillMenu(Cfg &cfg,
                             PlatformServices &platform,
                             const QString &dataDir,
                             QLineEdit *passwordBox,
                             QWidget *parent)
    : QObject(parent)
    , m_cfg(cfg)
    , m_platform(platform)
    , m_dataDir(dataDir)
    , m_password(passwordBox)
    , m_menu(new QMenu(parent))
    , m_more(nullptr)
{
    m_menu->setObjectName(QStringLiteral("QuickFillMenu"));
    // The two configured words are captions too, so a literal "&" in them must be written as "&&"
    // to reach the box.
    const QStringList words{
        QStringLiteral("&SYS"),
        QStringLiteral("S&YSTEM"),
        QStringLiteral("S&COTT"),
        QStringLiteral("&DBA"),
        m_cfg.GetString(QStringLiteral("QuickPassword1"), QStringLiteral("change_on_install")),
        m_cfg.GetString(QStringLiteral("QuickPassword2"), QStringLiteral("manager"))};
    for (const QString &word : words)
        addWord(m_menu, word);
    m_menu->addSeparator();

    m_more = m_menu->addMenu(QStringLiteral("&More"));
    QFile file(menuFile());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            // Trimming only decides whether the line is blank; spaces around a word stay in the
            // caption and are written to the box.
            const QString line = in.readLine();
            if (!line.trimmed().isEmpty())
                addWord(m_more, line);
        }
    }
    connect(m_menu->addAction(QStringLiteral("&Edit menu items")),
            &QAction::triggered,
            this,
            &QuickFillMenu::editMenuItems);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("&Empty password")),
            &QAction::triggered,
            this,
            [this] { replaceText(m_password, QString()); });
    connect(m_menu->addAction(QStringLiteral("&Upper case")), &QAction::triggered, this, [this] {
        if (m_target)
            replaceText(m_target, m_target->text().toUpper());
    });
    connect(m_menu->addAction(QStringLiteral("&Lower case")), &QAction::triggered, this, [this] {
        if (m_target)
            replaceText(m_target, m_target->text().toLower());
    });
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("U&ndo")), &QAction::triggered, this, [this] {
        if (!m_target)
            return;
        // take() removes the saved text, so a second Undo on such a box does nothing until the
        // menu changes it again.
        if (m_target->echoMode() == QLineEdit::Normal) {
            m_target->undo();
        } else if (m_previous.contains(m_target)) {
            // A password box keeps no edit history: take back the menu's own last change.
            m_target->setText(m_previous.take(m_target));
        }
    });
}

QuickFillMenu::~QuickFillMenu() = default;

QAction *QuickFillMenu::addWord(QMenu *menu, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    // The caption is read when the action is triggered, so a later change of its text is what gets
    // written.
    connect(action, &QAction::triggered, this, [this, action] { writeWord(action->text()); });
    return action;
}

void QuickFillMenu::popupFor(QLineEdit *box, QWidget *button)
{
    m_target = box;
    // Without a button the menu opens at the lower left corner of the box itself, so `box` may be
    // null only when a button is given.
    const QWidget *anchor = button ? button : box;
    m_menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

QAction *QuickFillMenu::action(const QString &caption) const
{
    // The main menu is searched first, so a caption present in both menus gives its action there.
    // Letter case counts.
    for (QMenu *menu : {m_menu, m_more}) {
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator() && stripHotkey(a->text()) == caption)
                return a;
        }
    }
    return nullptr;
}

QString QuickFillMenu::menuFile() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("menu.txt"));
}

void QuickFillMenu::editMenuItems()
{
    const QString file = menuFile();
    const QString editor = m_cfg.GetString(QStringLiteral("TextEditor"), QString());
    const bool started = editor.isEmpty() ? m_platform.openUrl(QUrl::fromLocalFile(file))
                                          : m_platform.startDetached(editor, {file});
    if (!started)
        throw OSError(QStringLiteral("Error load program. Code : ") + m_platform.lastError());
}

QString QuickFillMenu::stripHotkey(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    // "S&YSTEM" gives "SYSTEM" and "R&&D" gives "R&D": the second mark of a pair is skipped so
    // that it is not read as a new one. A mark at the very end is dropped.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

void QuickFillMenu::writeWord(const QString &caption)
{
    if (m_target)
        replaceText(m_target, stripHotkey(caption));
}

void QuickFillMenu::replaceText(QLineEdit *box, const QString &text)
{
    if (!box)
        return;
    // Only one text is kept per box; each change overwrites the one before. It must be saved
    // before the edit below.
    m_previous.insert(box, box->text());
    // An edit rather than setText(), so that the box's undo takes it back.
    box->selectAll();
    box->insert(text);
    // Covers the case where inserting an empty text leaves the old contents in place.
    if (text.isEmpty() && !box->text().isEmpty())
        box->clear();
}
