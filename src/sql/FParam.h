#pragma once
#include <QDialog>
#include <functional>

class DbParameters;
class Interaction;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeWidget;
enum class FieldKind : int;

// The parameters window "Parameters": edits the input parameters of a query (typed values,
// large texts and files), and writes an INSERT statement that uses them as placeholders.
// Modal. Before a statement with placeholders runs it lists them, and "Run" sends the
// statement with these values bound.
class TFParam : public QDialog
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The database's name of a field kind (by the setting "DBType").
        std::function<QString(FieldKind kind)> typeName;
        // Opens a generated statement in a new SQL editor.
        std::function<void(const QString &sql)> openSql;
        // Reports a failure (message, error class).
        std::function<void(const QString &msg, const QString &classname)> showError;
    };

    TFParam(Interaction &interaction, Hooks hooks, QWidget *parent = nullptr);

    // Binds the window to the parameters of a query; the window edits them in place.
    void SetQuery(DbParameters *parameters);
    DbParameters *query() const { return m_params; }
    // Shows "Run" (the statement runs with these values) or only "Close".
    void setRunMode(bool on);

    void SQLUpdateParam();
    FieldKind ParamType() const;
    QString TypeTostr(FieldKind kind) const;

    QComboBox *Types() const { return m_types; }
    QCheckBox *ChkMessage() const { return m_message; }
    QTreeWidget *ParamBox() const { return m_box; }
    QPushButton *button(const QString &name) const;

    void AddClick();
    void AddFile(bool blob);
    void EditClick();
    void DeleteClick();
    void ClearClick();
    void GenerateScript();

private:
    void guarded(const std::function<void()> &f);
    void confirmAdded(const QString &name, const QString &value, int size);

    Interaction &m_interaction;
    Hooks m_hooks;
    DbParameters *m_params = nullptr;
    QComboBox *m_types;
    QCheckBox *m_message;
    QTreeWidget *m_box;
    QPushButton *m_run;
};
