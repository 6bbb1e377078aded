#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TFormCCenter;

// The "Connect to database!" window ("Information"), shown when a command needs the main
// connection and it is closed: the stored profiles as a second view of the connection center's
// list, the center's toolbar, "Connect" and "Close". Selecting a profile here selects it in the
// center; "Connect" runs the center's "Connect" command on it and closes the window.
//
// Made before the connection center, which attaches itself when it is made; without a center
// the window lists nothing. Shown modally through Interaction::execDialog.
class TConnForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConnForm(QWidget *parent = nullptr);
    ~TConnForm() override;

    void attach(TFormCCenter *center);
    // What showing does: the list refilled from the center; when the center has no selection
    // and profiles exist, the first profile is selected; "Connect" enabled while a profile is.
    void prepareShow();
    void setConnectEnabled(bool on);
    // Runs "Connect" on the chosen profile and closes the window.
    void connectSelected();

    QLabel *heading() const { return m_heading; }
    QTreeWidget *ProfileList() const { return m_list; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *closeButton() const { return m_close; }
    QToolBar *toolBar() const { return m_toolBar; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refill();
    void syncFromCenter();
    void onClicked(QTreeWidgetItem *item);

    TFormCCenter *m_center = nullptr;
    QLabel *m_heading;
    QToolBar *m_toolBar;
    QTreeWidget *m_list;
    QPushButton *m_connect;
    QPushButton *m_close;
    bool m_syncing = false;
};
