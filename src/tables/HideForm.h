#pragma once
#include <QDialog>

class Interaction;
class QListWidget;
class QTableView;

// "Show or hide fields": one checked item per visible column of a grid. "Apply" closes with
// NeedGenerate() true, "Close" with it false; ReturnResult() then shows exactly the checked
// columns. A click on an item toggles its check.
class THideForm : public QDialog
{
    Q_OBJECT
public:
    explicit THideForm(QWidget *parent = nullptr);

    // Lists the columns of `grid` in order by their titles, checked when visible.
    void CreateFields(const QTableView &grid);
    bool NeedGenerate() const { return m_formResult; }
    // Column i of `grid` becomes visible exactly when item i is checked.
    void ReturnResult(QTableView &grid) const;

    QListWidget *Fields() const { return m_fields; }
    // "SelectAll", "DeselectAll", "InvertSelection", "Apply", "Close".
    QAction *command(const QString &name) const;

    void selectAll() { setAll(Qt::Checked); }
    void deselectAll() { setAll(Qt::Unchecked); }
    void invertSelection();
    void apply();
    void closeForm();

private:
    void setAll(Qt::CheckState state);
    QAction *addCommand(const QString &name, const QString &caption);

    QListWidget *m_fields;
    bool m_formResult = false;
};

// Lets the user choose the visible columns of `grid` (modally, through `interaction`) and
// applies the choice when the dialog asks for it.
void GenerateFields(QTableView &grid, Interaction &interaction, QWidget *parent = nullptr);
