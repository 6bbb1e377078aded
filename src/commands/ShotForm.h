#pragma once
#include <QDialog>

class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// "Menu hotkeys": every visible command of the main window's menu bar with its shortcut, hint
// and menu, rebuilt at each showing; rows whose caption or key text holds the filter text, in
// any letter case, are marked red and the first of them is brought into view.
class TShotForm : public QDialog
{
    Q_OBJECT
public:
    explicit TShotForm(QMenuBar *menuBar, QWidget *parent = nullptr);

    // Fills the list from the menu bar, depth first in menu order.
    void fill();
    // Makes `FindText` the filter and redraws the rows.
    void FindClick();
    QString filterText() const { return m_filter; }

    QTreeWidget *TreeMenu = nullptr;
    QPlainTextEdit *EHint = nullptr;
    QLineEdit *Htext = nullptr;
    QLineEdit *FindText = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void paintRows();
    bool matches(const QTreeWidgetItem *row) const;

    QMenuBar *m_menuBar;
    QString m_filter;
};
