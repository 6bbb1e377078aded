#pragma once
#include "tree/TreeSchema.h"
#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class Cfg;
class IniFile;
class Interaction;
class PlatformServices;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The schema editor ("Filter"): loads, edits and saves the schema files (*.scm) of the data
// directory. The loaded schema lives in two places that the rest of the program reads:
//   - the category list TreeConfig: one row per category (SchemaCategories order), columns
//     "Type", "Owner", "Name", "Source", the row's check box being the "_open" flag;
//   - the settings: each category's query under its settings key, and "TableDirect",
//     "ProcDirect", "SysTables", "Delimiter", "Description" copied at every load.
// The rows start empty at every start while the settings keep the queries of the last load.
//
// Commands (command(name)): "OpenSchema", "SaveSchema", "SaveAs", "DeleteSchema",
// "ReloadSchemaList", "SaveQuery", "LoadQuery", "OpenInSQLEditor", "SelectAll", "UnselectAll",
// "InvertSelection", "OpenDataDir". A command's AppError goes to the error hook.
//
// Made once, right after the main window; lives for the whole run and is shown modally through
// Interaction::execDialog. The settings, interaction and platform services outlive it.
class TTreeConfForm : public QDialog
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Opens a text in a new SQL editor (the main window's GenerateSQL).
        std::function<void(const QString &sql)> generateSql;
        // Reports a command's failure (the main window's ShowErrorMsg).
        std::function<void(const QString &msg, const QString &className)> showError;
    };

    TTreeConfForm(Cfg &cfg,
                  Interaction &interaction,
                  PlatformServices &platform,
                  const QString &dataDir,
                  Hooks hooks = {},
                  QWidget *parent = nullptr);
    ~TTreeConfForm() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // Sets up the fourteen settings keys (SQLArray) in list order.
    void InitArray();
    // Fills the category list with the fourteen captions, empty columns, unchecked.
    void BuildTreeConfig();
    // The row of the category captioned `objtype` (without regard to case); -1 when none.
    int FindIndex(const QString &objtype) const;
    // Loads the file `fname` of the data directory; a missing file changes nothing.
    void LoadSchema(const QString &fname);
    // Reads the row of the category captioned `objtype` from the keys with prefix `obj`.
    void UpdateTreeConfig(const IniFile &ini, const QString &objtype, const QString &obj);
    // Writes the five keys of one category row (its query from the settings, on one line).
    void SaveTreeConfig(IniFile &ini, QTreeWidgetItem *item);
    // Saves the editor's schema as `name` + ".scm" in the data directory; FileError.
    void saveSchemaAs(const QString &name);

    // Commands.
    void OpenSchema();
    void SaveSchema();
    void SaveAs();
    void DeleteSchema();
    void ReloadSchemaList();
    void SaveQuery();
    void LoadQueryFromFile();
    void OpenInSQLEditor();
    void SelectAll();
    void UnselectAll();
    void InvertSelection();
    void OpenDataDir();

    // Selects `fileName` in the file list when it is there; answers whether it was.
    bool selectSchemaFile(const QString &fileName);
    // The selected file name, empty when none.
    QString selectedSchemaFile() const;
    QStringList schemaFiles() const;

    // The settings key of row `i` (SQLArray).
    QString settingsKey(int i) const { return SQLArray.value(i); }
    SchemaRow row(int i) const;
    void setRow(int i, const SchemaRow &row);
    void setRowOpen(int i, bool open);
    // The schema as the controls and the settings hold it now.
    TreeSchema currentSchema() const;

    QAction *command(const QString &name) const { return m_commands.value(name); }
    QString hintText() const;

    QTreeWidget *TreeConfig;
    QListWidget *SchemaList;
    QCheckBox *TableDirect;
    QCheckBox *ProcDirect;
    QCheckBox *SysTables;
    QComboBox *Delimiter;
    QLineEdit *Description;
    QPlainTextEdit *SQLText;

private:
    QAction *makeCommand(const QString &name, const QString &caption, void (TTreeConfForm::*run)());
    void showSelectedQuery();
    int selectedRow() const;

    Cfg &m_cfg;
    Interaction &m_interaction;
    PlatformServices &m_platform;
    QString m_dataDir;
    Hooks m_hooks;
    QStringList SQLArray;
    QHash<QString, QAction *> m_commands;
};
