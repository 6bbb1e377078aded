#pragma once
#include "commands/Schemas.h"
#include <QDialog>
#include <QToolButton>
#include <functional>

class Cfg;
class UserStore;
class Interaction;
class PlatformServices;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QsciLexerSQL;
class QsciScintilla;
class TGradient;
class EditorLook;

// A colour swatch that opens the colour dialog; `picked` tells the colour chosen (0x00BBGGRR).
class TColorSelector : public QToolButton
{
    Q_OBJECT
public:
    TColorSelector(Interaction &interaction, const QString &caption, QWidget *parent = nullptr);
    int color() const { return m_color; }
    void setColor(int bgr);

signals:
    void picked(int bgr);

private:
    Interaction &m_interaction;
    int m_color = 0xFFFFFF;
};

// The options window "Options": its controls are the user's preferences. Every check box, line
// edit, multi-line edit, combo box and spin box is the setting of its object name; a change is
// in effect at once for the run (the settings cache) and reaches the store on "Save". "Load"
// and every showing put the stored values back.
class TCfgForm : public QDialog
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The main window's editor look, which "Save" updates; none in a bare dialog.
        EditorLook *look = nullptr;
        // Brings every editor up to date after the look changed.
        std::function<void()> editorsChanged;
        // Associates (true) or removes (false) the file type of the extension with the program;
        // answers the message to show.
        std::function<QString(const QString &extension, bool associate)> fileType;
        // The folder that shipped schema files are offered from; may be empty.
        QString schemaFolder;
    };

    TCfgForm(Cfg &cfg,
             UserStore &store,
             Interaction &interaction,
             PlatformServices &platform,
             Hooks hooks,
             QWidget *parent = nullptr);

    // Selects tree node `newIndex` (node 1 for -1) and shows its page; remembered between
    // showings.
    void SetIndex(int newIndex);
    int index() const { return m_index; }
    void OpenSVNPage() { SetIndex(10); }
    bool IsGIT() const;
    void SetSQLEditorColors();
    // Copies the demonstration styles into `look` and, with `editor`, its background.
    void UpdateFormat(EditorLook &look, QsciScintilla *editor);
    void SaveSQLShema(const QString &sqlShema);
    void LoadSQLSchema(const QString &shema);
    void LoadProperties();
    void LoadColors(QComboBox *combobox, const QString &path);
    // The stored values into the controls; unsaved changes are lost.
    void Load();
    // The controls into the store, and the demonstration look into the editors.
    void Save();

    // "SQLPath" while none is set: SQL*Plus is a console program, so it runs in the desktop's
    // terminal. Readers of the setting take the same default as the control shows.
    static QString defaultSqlPath();

    // The page shown: 0 General ... 7 Version control; -1 while a group node is selected.
    int currentPage() const;
    QString pageCaption() const;
    // The demonstration schema the SQL Editor page shows and edits.
    const EditorSchema &demoSchema() const { return m_demo; }
    void setDemoSchema(const EditorSchema &schema);
    QsciScintilla *demoEditor() const { return m_demoEditor; }
    QLabel *hintPanel() const { return m_hint; }
    // The look chosen for the program (0 follow the desktop, 1 light, 2 dark).
    int appearance() const;

signals:
    // The "Appearance" choice changed; in effect at once.
    void appearanceChanged(int choice);
    // "Save" wrote the options.
    void saved();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTree();
    void showNode(QTreeWidgetItem *item);
    QWidget *buildGeneral();
    QWidget *buildRules();
    QWidget *buildEditorPage();
    QWidget *buildGridPage();
    QWidget *buildFileTypes();
    QWidget *buildSqlOptions();
    QWidget *buildCopyright();
    QWidget *buildVersionControl();
    // Registers a stored control in creation order and keeps the settings cache live.
    void keep(QWidget *control);
    // A stored check box `name` in `box`, checked by default when `on`, with its hint.
    QCheckBox *
    addCheck(QGroupBox *box, const char *name, const char *caption, bool on, const char *hint);
    void loadControls(bool fromStore);
    void elementChosen();
    void gridItemChosen();
    void showDemoGrid();
    void updateGitFields();
    void chooseSqlPlus();
    void askSchemaName(QComboBox *list, const std::function<void(const QString &)> &save);
    void exportSchemaFile();
    void importSchemaFile();

    Cfg &m_cfg;
    UserStore &m_store;
    Interaction &m_interaction;
    PlatformServices &m_platform;
    Hooks m_hooks;
    int m_index = 1;
    bool m_loading = false;
    std::vector<QWidget *> m_stored;
    EditorSchema m_demo;
    TGradient *m_header;
    QTreeWidget *m_tree;
    QStackedWidget *m_pages;
    QLabel *m_hint;
    QsciLexerSQL *m_demoLexer = nullptr;
    QsciScintilla *m_demoEditor = nullptr;
    QComboBox *m_colorSchema = nullptr;
    QComboBox *m_formatNames = nullptr;
    TColorSelector *m_cs = nullptr;
    TColorSelector *m_bc = nullptr;
    QComboBox *m_gridColor = nullptr;
    QComboBox *m_gridSchema = nullptr;
    TColorSelector *m_gridNullColor = nullptr;
    QListWidget *m_demoGrid = nullptr;
    QComboBox *m_vcversion = nullptr;
    QLineEdit *m_sqlPath = nullptr;
    QList<QWidget *> m_gitFields;
    QComboBox *m_appearance = nullptr;
};
