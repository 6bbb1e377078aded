#pragma once
#include "sql/History.h"
#include <QWidget>
#include <functional>

class Cfg;
class Interaction;
class PlatformServices;
class QLabel;
class QLineEdit;
class QTableView;
class QToolBar;
class UserStore;

// The history window: every executed statement, browsed, searched, copied, reopened in a new
// editor, saved to a file or printed, and kept between runs when "SaveHistory" is on.
class THistoryForm : public QWidget
{
    Q_OBJECT
public:
    struct Colors
    {
        int first = 16777215;
        int second = 15793151;
        int selected = 15780518;
    };
    struct Hooks
    {
        std::function<void(const QString &sql)> openSql; // a new SQL editor with the text
        std::function<Colors()> colors;                  // the grid's alternating colours
    };

    THistoryForm(
        UserStore &store,
        Interaction &interaction,
        PlatformServices &platform,
        Hooks hooks,
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); },
        QWidget *parent = nullptr);

    HistoryModel *model() const { return m_model; }
    QTableView *HistoryList() const { return m_list; }
    QLabel *HistoryExtra() const { return m_extra; }
    QLineEdit *searchBox() const { return m_search; }
    QAction *command(const QString &name) const;

    void AddToHistory(const QString &cmd, const QDateTime &dt, qint64 len, const QString &err);
    void SaveHistory();
    // Puts the saved list before this run's entries; once per run. The first showing does it,
    // and so does saving, so that a window never shown cannot lose the saved list.
    void loadSaved();
    int selectedRow() const;
    void selectRow(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *
    addCommand(const QString &name, const QString &caption, const QString &hint = QString());
    void showResult(int row);
    void navigate(int row);
    void updateCommands();
    void saveToFile();
    void print();

    UserStore &m_store;
    Interaction &m_interaction;
    PlatformServices &m_platform;
    Hooks m_hooks;
    HistoryModel *m_model;
    QTableView *m_list;
    QLabel *m_extra;
    QLineEdit *m_search;
    QToolBar *m_toolbar;
    bool m_loaded = false;
};
