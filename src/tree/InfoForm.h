#pragma once
#include "connections/SessionRecord.h"
#include "tree/FindStrategy.h"
#include "tree/Macros.h"
#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <functional>

class Cfg;
class DbConnection;
class Interaction;
class PlatformServices;
class QPlainTextEdit;
class QPushButton;

// The session information window ("Info"; "Information" once filled). It keeps the session
// record of the open profile, MainSec, shows it with the state of a connection (of the password
// only whether there is one), prepares script texts with the session's macros and is the web search
// of the main window's search box.
//
// Shown modally through Interaction::execDialog; "Close" and Escape close it. A double click
// on the text lists the cached settings instead.
class TInfoForm : public QDialog, public IFindStrategy
{
    Q_OBJECT
public:
    // `arguments` is the program's command line, the program path first. `clock` answers the
    // moment of the date and time macros (the current time when empty).
    TInfoForm(Cfg &cfg,
              Interaction &interaction,
              PlatformServices &platform,
              const QStringList &arguments,
              std::function<QDateTime()> clock = {},
              QWidget *parent = nullptr);

    SecStruct MainSec;

    // Where the table macros read the object last selected in the object tree (the main
    // window's GetName / GetObjOwner).
    void setSelectionReader(MacroContext::SelectionReader reader)
    {
        m_selection = std::move(reader);
    }

    // Fills the text for the connection `currentCNT` (none: shown as not connected).
    void UpdateInfo(const DbConnection *currentCNT);
    // `s` with its macros replaced from MainSec, the setting "author", the program version
    // and the selection register.
    QString PrepareScript(const QString &s) const;
    // The same for SQL that runs: values inside literals escaped, names quoted (see
    // PrepareSqlScript).
    QString PrepareSqlScript(const QString &s,
                             const std::function<QString(const QString &name)> &quoteName) const;
    // The web search.
    void Find(const QString &text) override;

    // The lines UpdateInfo shows.
    static QStringList
    infoLines(const SecStruct &sec, const DbConnection *connection, const QStringList &arguments);
    // "Param count : " + the number of cached settings, then the cached settings sorted.
    QStringList settingsLines() const;

    QString text() const;
    QPlainTextEdit *memo() const { return m_memo; }
    // Prints the text with the title "Information" through the print dialog.
    void print();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MacroContext macroContext() const;
    Cfg &m_cfg;
    Interaction &m_interaction;
    QStringList m_arguments;
    std::function<QDateTime()> m_clock;
    MacroContext::SelectionReader m_selection;
    WebFindStrategy m_web;
    QPlainTextEdit *m_memo;
};
