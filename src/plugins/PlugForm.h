#pragma once
#include "plugins/PluginHost.h"
#include <QWidget>

class Interaction;
class QAction;
class QButtonGroup;
class QLabel;
class QListWidget;
class QToolBar;
class QVBoxLayout;

// The plug-in window "Plugins": one button per plug-in, named by its information record, and
// below them the libraries that failed, each with the reason. Pressing a button runs that
// plug-in's work on the calling thread; a failure is shown in an error box.
class TPlugForm : public QWidget
{
    Q_OBJECT
public:
    TPlugForm(Interaction &interaction, QStringList folders, QWidget *parent = nullptr);

    // Where discovery leaves its load markers (see Plugins::discover); none by default.
    void setMarkerFolder(const QString &folder) { m_markerFolder = folder; }
    // Discovers the plug-ins and builds the buttons; the program does it once, after its
    // window first shows.
    void rebuild();
    // Shows `text` instead of buttons (plug-ins switched off for the session).
    void showNote(const QString &text);
    // Adds a command to the tool bar (the main window's "Get more plugins...", "Open plugin's
    // folder").
    void addToolCommand(QAction *action);
    // Runs the plug-in of button `index` (from 0); nothing beyond the list.
    void runButton(int index);

    const QList<PluginInfo> &plugins() const { return m_plugins; } // usable ones, button order
    const QList<PluginInfo> &failed() const { return m_failed; }

    QWidget *ButtonGrp = nullptr;
    QButtonGroup *Buttons = nullptr;
    QListWidget *FailedList = nullptr;
    QToolBar *ToolBar = nullptr;

private:
    Interaction &m_interaction;
    QStringList m_folders;
    QString m_markerFolder;
    QList<PluginInfo> m_plugins;
    QList<PluginInfo> m_failed;
    QVBoxLayout *m_buttonLayout = nullptr;
    QLabel *m_failedCaption = nullptr;
    QLabel *m_note = nullptr;
};
