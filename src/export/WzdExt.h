#pragma once
#include "export/ExportFormats.h"
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>

class AppError;
class Cfg;
class DbConnection;
class ExecWorker;
class Interaction;
class PlatformServices;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSqlDriver;
class QPushButton;
class QStackedWidget;
class ResultStore;

// The export wizard: runs one query on a connection of its own and writes the rows to a file in
// one of the seven export formats. Five pages: 0 "Select export format", 1 "Enter sql script",
// 2 "Select file to save", 3 "View Result", 4 "Finish".
//
// Arriving at page 3 runs the query on the wizard's execution thread and shows a preview of its
// first rows (only those are read); writing goes on with the same run: the file gets the rows the
// preview showed and the rest as they are read, so a file of any size takes no more memory than a
// few thousand rows, and the query runs once per file. Going back from page 3 gives the run up.
// HTML and XML are written there at once and end the wizard, the BLOB format writes its files
// there, the workbook format fills a copy of the chosen workbook and hands it to the desktop's
// spreadsheet program. Text, CSV and INSERT scripts are written on arriving at page 4. While the
// query runs or a file is written the window answers: a progress bar counts the rows, Stop ends the
// work (nothing is left under the target name) and the page buttons wait.
//
// The format and the options are kept in the settings ("FormatGroup", "HideFL", "RSym",
// "EndSym", "LastSym") and survive the wizard and the program.
class TWzdExt : public QDialog
{
    Q_OBJECT
public:
    enum Page { FormatPage = 0, SqlPage = 1, FilePage = 2, ViewPage = 3, FinishPage = 4 };
    // Rows shown on the preview page.
    static constexpr int PreviewRows = 200;

    TWzdExt(Cfg &cfg,
            Interaction &interaction,
            PlatformServices &platform,
            QWidget *parent = nullptr);
    ~TWzdExt() override;

    // Closes the wizard's connection and makes `connectionString` the one opened at the next run.
    void setConnectionString(const QString &connectionString);
    // The query (the launcher's text).
    void setSQL(const QString &sql);
    QString SQL() const;
    // Errors of the query in the text and INSERT script formats go here (the application's
    // error handler); without one they are shown as an error box.
    void setErrorHandler(std::function<void(const AppError &)> handler);

    Export::Format format() const;
    void setFormat(Export::Format format);
    int page() const;
    // Whether the query runs or a file is being written now.
    bool busy() const { return m_busy; }
    // The options of the chosen format as they stand, with the file name of page 2.
    Export::Options options() const;
    // The file a workbook export writes when filling `templateFile`: a new name beside it.
    static QString filledWorkbookName(const QString &templateFile);

    void NextClick();
    void BackClick();
    // "Select": the save dialog of the format; the chosen name goes into SQLFILE.
    void Button1Click();
    // Stops the query or the writing under way.
    void Stop();

    QStackedWidget *pages() const { return m_pages; }
    QButtonGroup *FormatGroup() const { return m_formatGroup; }
    QPlainTextEdit *SQLText() const { return m_sql; }
    QLineEdit *SQLFILE() const { return m_file; }
    QCheckBox *HideFL() const { return m_hideFL; }
    QCheckBox *Base64() const { return m_base64; }
    QLineEdit *RSym() const { return m_rsym; }
    QCheckBox *EndSym() const { return m_endSym; }
    QLineEdit *LastSym() const { return m_lastSym; }
    QPlainTextEdit *RView() const { return m_view; }
    QLabel *banner() const { return m_banner; }
    QLabel *previewCaption() const { return m_previewCaption; }
    QLabel *progressText() const { return m_progressText; }
    QProgressBar *progress() const { return m_progress; }
    QPushButton *BackButton() const { return m_back; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *CloseButton() const { return m_close; }
    QPushButton *StopButton() const { return m_stopButton; }
    QGroupBox *csvOptions() const { return m_csv; }
    QLabel *templateLabel() const { return m_templateLabel; }
    QLabel *rewriteLabel() const { return m_rewriteLabel; }

    void reject() override;
    void done(int result) override;

signals:
    // Emitted on the window's thread when the query or a write has ended, well or not.
    void workDone(bool ok);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct OpenRun;
    // Gives up the open run of the query (on the worker's thread).
    void releaseRun();
    void buildPages();
    void goTo(int page);
    void updateBanner();
    void updateFormatControls();
    void applyDefaults();
    void saveState();
    void setBusy(bool busy, const QString &text = QString());
    void runQuery();
    void queryDone(std::shared_ptr<ResultStore> rows, const QString &error, bool stopped);
    void writeRows(Export::Options options, std::function<void(const Export::Result &)> done);
    void writeFinished(bool ok, const QString &error, bool stopped);
    void finishPage();
    void reportQueryError(const QString &message);
    // On the worker's thread: opens the connection so that Stop reaches its statements; throws
    // ExportStopped when Stop came first.
    void openForStop(DbConnection &connection);

    Cfg &m_cfg;
    Interaction &m_interaction;
    PlatformServices &m_platform;
    ExecWorker *m_worker;
    std::function<void(const AppError &)> m_errorHandler;
    std::atomic_bool m_stop{false};
    bool m_busy = false;
    bool m_closeWhenIdle = false;
    bool m_restored = false; // the kept state is in the controls
    // The preview rows of the last run of the query, kept from page 3 until the rows are written.
    std::shared_ptr<ResultStore> m_rows;
    // The run those rows came from, kept open for writing the rest.
    std::shared_ptr<OpenRun> m_run;
    std::function<void(const Export::Result &)> m_afterWrite;
    Export::Options m_written;
    // The driver of the wizard's connection once open (it lives as long as the connection).
    const QSqlDriver *m_driver = nullptr;
    Export::SqlLiteralStyle m_literals;

    QLabel *m_banner;
    QStackedWidget *m_pages;
    QButtonGroup *m_formatGroup;
    QPlainTextEdit *m_sql;
    QLineEdit *m_file;
    QPushButton *m_select;
    QLabel *m_templateLabel;
    QLabel *m_rewriteLabel;
    QCheckBox *m_hideFL;
    QCheckBox *m_base64;
    QGroupBox *m_csv;
    QLineEdit *m_rsym;
    QCheckBox *m_endSym;
    QLineEdit *m_lastSym;
    QLabel *m_previewCaption;
    QPlainTextEdit *m_view;
    QLabel *m_finishText;
    QLabel *m_progressText;
    QProgressBar *m_progress;
    QPushButton *m_stopButton;
    QPushButton *m_back;
    QPushButton *m_next;
    QPushButton *m_close;
};
