#pragma once
#include <QDialog>
#include <functional>

class FileSearch;
class Interaction;
class UserStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDataKeeper;

// "Search files": script files below a folder, optionally holding a phrase, found on a worker
// thread while the window stays usable; a double-clicked file is handed to `openFile`.
class TFileFindForm : public QDialog
{
    Q_OBJECT
public:
    TFileFindForm(UserStore &store, Interaction &interaction, QWidget *parent = nullptr);
    ~TFileFindForm() override;

    // Loads a found file into the current SQL editor; none: double clicks do nothing.
    void setOpenFile(std::function<void(const QString &)> openFile)
    {
        m_openFile = std::move(openFile);
    }
    // Starts a search with the window's fields ("Find").
    void FindKeyClick();
    // Asks the running search to end ("Stop").
    void StopBtClick();
    bool searching() const;
    QStringList files() const;
    QString status() const;

    QLineEdit *Find = nullptr;
    QComboBox *FileFilter = nullptr;
    // Files larger than this many megabytes are not searched for the phrase (counted instead).
    QLineEdit *MaxSize = nullptr;
    QLineEdit *FDir = nullptr;
    QCheckBox *ClearResult = nullptr;
    QPushButton *FindKey = nullptr;
    QPushButton *StopBt = nullptr;
    QListWidget *Files = nullptr;

signals:
    // The search ended, finished or stopped.
    void searchEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void ended(bool stopped, int skipped);

    Interaction &m_interaction;
    FileSearch *m_search;
    QLabel *m_status;
    TDataKeeper *m_keeper;
    std::function<void(const QString &)> m_openFile;
};
