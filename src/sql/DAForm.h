#pragma once
#include <QDialog>
#include <atomic>
#include <functional>

class AppError;
class ExecWorker;
class Interaction;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QsciLexer;
class QsciScintilla;

// The script tester: runs one SQL text a chosen number of times on a connection of its own (an
// execution worker: the window stays live and Stop ends the running statement) and adds a row
// with the time the batch took. Closing it opens the script in a new SQL editor.
class TDAForm : public QDialog
{
    Q_OBJECT
public:
    TDAForm(Interaction &interaction, QsciLexer *lexer, QWidget *parent = nullptr);
    ~TDAForm() override;

    // The database the script runs on; takes effect at the next Exec.
    void setConnectionString(const QString &connectionString);
    QString connectionString() const { return m_connectionString; }
    // Where an execution error goes (the application's error handler).
    void setErrorHandler(std::function<void(const AppError &)> handler)
    {
        m_errorHandler = std::move(handler);
    }
    // Where closing sends the script (a new SQL editor).
    void setOpenScript(std::function<void(const QString &sql)> open)
    {
        m_openScript = std::move(open);
    }
    bool running() const { return m_running; }

    void Exec();
    void Stop();
    void ClearResult();

    QsciScintilla *SQLData = nullptr;
    QSpinBox *CycEdit = nullptr;
    QTreeWidget *RView = nullptr;
    QLabel *RunState = nullptr;
    QPushButton *ExecButton = nullptr;
    QPushButton *StopButton = nullptr;
    QPushButton *ClearButton = nullptr;
    QPushButton *CloseButton = nullptr;

signals:
    // Emitted when a batch ends, whatever its outcome.
    void runFinished();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRunning(bool on);

    Interaction &m_interaction;
    ExecWorker *m_worker;
    QString m_connectionString;
    std::function<void(const AppError &)> m_errorHandler;
    std::function<void(const QString &)> m_openScript;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
};
