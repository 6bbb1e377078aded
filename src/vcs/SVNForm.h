#pragma once
#include <QDialog>
#include <functional>

class Cfg;
class Interaction;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TDataKeeper;
class UserStore;
class VcsProcess;

// "Open from version control": checks a repository out into a local folder with the chosen
// system's client (the stored setting "vcversion"), lists the folder's files and opens one in
// a new SQL editor. The client's output shows in the window while it runs; Cancel stops it.
// The two address lists are kept between runs under "OpenFormVersionControl".
class TSVNForm : public QDialog
{
    Q_OBJECT
public:
    TSVNForm(Cfg &cfg, UserStore &store, Interaction &interaction, QWidget *parent = nullptr);
    ~TSVNForm() override;

    // Opens a file in a new SQL editor.
    void setOpenFile(std::function<void(const QString &)> open) { m_openFile = std::move(open); }
    // Receives the local folder after each Load: the first folder of "Open sql script".
    void setLoadedFolder(std::function<void(const QString &)> f) { m_loadedFolder = std::move(f); }

    QComboBox *RepoUrl() const { return m_repoUrl; }
    QComboBox *PathLocation() const { return m_path; }
    QPushButton *SpeedButton1() const { return m_browse; }
    QPushButton *Button1() const { return m_load; }
    QListWidget *FileLst() const { return m_files; }
    QPushButton *OpenButton() const { return m_open; }
    QPushButton *Button2() const { return m_cancel; }
    QPlainTextEdit *Output() const { return m_output; }
    TDataKeeper *DataKeeper1() const { return m_keeper; }
    // Whether a checkout runs.
    bool loading() const;
    // Lets events run until the checkout has ended.
    bool waitForLoad(int timeoutMs = 120000);

    // Checks the repository out and lists the folder.
    void Button1Click();
    void SpeedButton1Click();
    void OpenButtonClick();

protected:
    void reject() override;

private:
    void loaded(bool ok, const QString &failure);
    void rememberText(QComboBox *box);

    Cfg &m_cfg;
    Interaction &m_interaction;
    std::function<void(const QString &)> m_openFile;
    std::function<void(const QString &)> m_loadedFolder;
    QComboBox *m_repoUrl;
    QComboBox *m_path;
    QPushButton *m_browse;
    QPushButton *m_load;
    QListWidget *m_files;
    QPushButton *m_open;
    QPushButton *m_cancel;
    QPlainTextEdit *m_output;
    VcsProcess *m_process;
    TDataKeeper *m_keeper = nullptr;
};
