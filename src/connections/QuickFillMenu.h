#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class Cfg;
class PlatformServices;
class QAction;
class QLineEdit;
class QMenu;
class QWidget;

// The quick-fill menu of the user name and password boxes of the profile dialog. It acts on the
// box whose button opened it (popupFor()):
//   fixed words        "SYS", "SYSTEM", "SCOTT", "DBA" and two sample-account passwords read
//                      from the settings "QuickPassword1" (default "change_on_install") and
//                      "QuickPassword2" (default "manager");
//   "More"             one entry per non-empty line of "menu.txt" in the data directory, read
//                      once when the menu is made; empty when the file is missing;
//   "Edit menu items"  opens "menu.txt" with the program named by the setting "TextEditor"
//                      (started with the file as its one argument), or with the desktop's
//                      handler for the file while that setting is empty; a program that does
//                      not start raises OSError "Error load program. Code : <reason>";
//   "Empty password"   empties the password box, whichever box opened the menu;
//   "Upper case", "Lower case", "Undo"  act on the box's text.
// Captions carry "&" accelerator marks, which are removed before a caption is written into a
// box. Every change is made as an edit of the box, so "Undo" takes it back; a password box
// keeps no edit history (the line edit's own rule), so there "Undo" restores the text the box
// had before the menu's last change.
//
// The settings, the platform services and the boxes must outlive the menu.
class QuickFillMenu : public QObject
{
    Q_OBJECT
public:
    QuickFillMenu(Cfg &cfg,
                  PlatformServices &platform,
                  const QString &dataDir,
                  QLineEdit *passwordBox,
                  QWidget *parent);
    ~QuickFillMenu() override;

    QMenu *menu() const { return m_menu; }
    QMenu *moreMenu() const { return m_more; }
    // The box the next command acts on; popupFor() sets it and shows the menu below `button`.
    void setTarget(QLineEdit *box) { m_target = box; }
    QLineEdit *target() const { return m_target; }
    void popupFor(QLineEdit *box, QWidget *button);

    // The action whose caption, without its "&" marks, is `caption`; nullptr when none.
    QAction *action(const QString &caption) const;

    QString menuFile() const;
    void editMenuItems();

    // A caption without its accelerator marks: "&&" stands for "&", a lone "&" is dropped.
    static QString stripHotkey(const QString &caption);

private:
    void writeWord(const QString &caption);
    void replaceText(QLineEdit *box, const QString &text);
    QAction *addWord(QMenu *menu, const QString &caption);

    Cfg &m_cfg;
    PlatformServices &m_platform;
    QString m_dataDir;
    QLineEdit *m_password;
    QLineEdit *m_target = nullptr;
    QMenu *m_menu;
    QMenu *m_more;
    // The text each box had before the menu last changed it.
    QHash<QLineEdit *, QString> m_previous;
};
