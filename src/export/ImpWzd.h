#pragma once
#include "export/ImportCore.h"
#include "export/ImportFiles.h"
#include <QDialog>
#include <QList>
#include <atomic>
#include <functional>

class AppError;
class DbConnection;
class ExecWorker;
class Interaction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDataKeeper;
class UserStore;

// The import wizard: brings a delimited text file, a workbook or whole files into a table.
//
// Text files and workbooks: the columns of the file are linked to the table's fields on page 2,
// and arriving at page 4 either writes a script of INSERT statements that opens in a new SQL
// editor (nothing touches the database), or, with "Insert directly", inserts the rows on the
// wizard's own connection in one transaction with bound values. Files: every file matching the
// folder-and-mask entries of page 5 becomes one row, inserted on the wizard's connection on
// leaving page 6.
//
// Pages: 0 "Select import format", 1 "File to import", 2 "Import fields", 3 "Import to ..",
// 4 "Finish", 5 "Select files", 6 "Select tables and fields". The work of the last step runs on
// the wizard's execution thread; meanwhile the window answers, a progress bar counts the rows or
// files, Stop ends the work and the page buttons wait.
//
// The check boxes, choices and texts are kept between runs under "Save\ImpWzd".
class TImpWzd : public QDialog
{
    Q_OBJECT
public:
    enum Page {
        FormatPage = 0,
        FilePage = 1,
        FieldsPage = 2,
        TablePage = 3,
        FinishPage = 4,
        DirsPage = 5,
        FilesPage = 6
    };
    enum Format { Csv = 0, Workbook = 1, Files = 2 };
    // A script larger than this is not handed to the editor.
    static constexpr qint64 MaxScriptBytes = 20 * 1024 * 1024;

    TImpWzd(UserStore &store, Interaction &interaction, QWidget *parent = nullptr);
    ~TImpWzd() override;

    // Closes the wizard's connection and makes `connectionString` the one opened at the next run.
    void setConnectionString(const QString &connectionString);
    // The data directory, which holds the default link file "cells.dat".
    void setDataDir(const QString &dir) { m_dataDir = dir; }
    QString defaultLinkFile() const;
    // Database errors of the direct and the files import go here (the application's error
    // handler); without one they are shown as an error box.
    void setErrorHandler(std::function<void(const AppError &)> handler);
    // Opens a generated script in a new SQL editor.
    void setOpenScript(std::function<void(const QString &)> open);

    Format format() const;
    void setFormat(Format format);
    int page() const;
    bool busy() const { return m_busy; }
    // The links of the list, in order, with their checked state.
    QList<Import::Link> links() const;
    void setLinks(const QList<Import::Link> &links);
    // The options of the text and workbook imports as the pages stand.
    Import::Options importOptions() const;
    // The options of the files import as pages 5 and 6 stand.
    Import::FilesOptions filesOptions() const;

    // Navigation.
    void NextClick();
    void BackClick();
    // Page 1 "Select": the file to import.
    void Button1Click();
    // Page 2, the links.
    void Button12Click(); // Generate header
    void Button5Click();  // Add
    void Button7Click();  // Edit
    void Button6Click();  // Delete the selected links
    void Button10Click(); // Clear
    void Button8Click();  // Save to the default link file
    void Button9Click();  // Load from the default link file
    void Button13Click(); // Save As
    void Button14Click(); // Load As
    void Button16Click(); // Get Count: the data rows the import reads
    // Page 3 "Create the table": makes the target table from the ticked fields, the types
    // guessed from the data, after the user has seen (and may have changed) the statement.
    void CreateTableClick();
    void LinkListClick(QTreeWidgetItem *item);
    // Page 5, the folder-and-mask entries.
    void Button2Click();      // Add
    void Button3Click();      // Delete
    void Button4Click();      // Clear
    void SpeedButton1Click(); // ".."
    // Stops the work under way.
    void Stop();

    QStackedWidget *pages() const { return m_pages; }
    QLabel *banner() const { return m_banner; }
    QGroupBox *FormatGroup() const { return m_formatGroup; }
    QRadioButton *formatButton(Format f) const { return m_formatButtons[f]; }
    QLineEdit *SQLFILE() const { return m_file; }
    // The line (text) or row (workbook) where the table starts, from 1.
    QLineEdit *FirstROW() const { return m_firstRow; }
    // Whether that line names the columns; set from the file when a text file is chosen.
    QCheckBox *FirstLineNames() const { return m_firstLineNames; }
    QLineEdit *Separator() const { return m_separator; }
    QTreeWidget *LinkList() const { return m_links; }
    QLineEdit *EditTable() const { return m_editTable; }
    QLineEdit *EditCell() const { return m_editCell; }
    QLineEdit *EditNumber() const { return m_editNumber; }
    QPushButton *button(const QString &objectName) const;
    QLineEdit *TableName() const { return m_table; }
    QCheckBox *ClearBeforeInsert() const { return m_clearBefore; }
    QCheckBox *InsertDirectly() const { return m_insertDirectly; }
    QCheckBox *SkipBadRows() const { return m_skipBadRows; }
    QListWidget *Dirs() const { return m_dirs; }
    QLineEdit *DirEdit() const { return m_dirEdit; }
    QLineEdit *TableEdit() const { return m_tableEdit; }
    QLineEdit *IDStart() const { return m_idStart; }
    QCheckBox *ChkID() const { return m_chkId; }
    QLineEdit *IDEdit() const { return m_idEdit; }
    QCheckBox *ChkBlob() const { return m_chkBlob; }
    QLineEdit *BlobEdit() const { return m_blobEdit; }
    QCheckBox *ChkFileName() const { return m_chkFileName; }
    QLineEdit *FilenameEdit() const { return m_fileNameEdit; }
    QCheckBox *ChkFullname() const { return m_chkFullName; }
    QCheckBox *ChkFilesize() const { return m_chkFileSize; }
    QLineEdit *FileSizeEdit() const { return m_fileSizeEdit; }
    QCheckBox *ChkMisc() const { return m_chkMisc; }
    QLineEdit *MiscEditor() const { return m_miscEdit; }
    QLineEdit *VALUE() const { return m_value; }
    QLabel *progressText() const { return m_progressText; }
    QProgressBar *progress() const { return m_progress; }
    QPushButton *BackButton() const { return m_back; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *CloseButton() const { return m_close; }
    QPushButton *StopButton() const { return m_stopButton; }
    TDataKeeper *keeper() const { return m_keeper; }

    void done(int result) override;
    void reject() override;

signals:
    // Emitted on the window's thread when the work of the last step has ended, well or not.
    void workDone(bool ok);
    // Emitted on the execution thread before each file of the files import is read.
    void fileStarting(const QString &path);
    // The wizard created `table` on its connection ("Create table").
    void tableCreated(const QString &table);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildPages();
    QWidget *buildFieldsPage();
    QWidget *buildFilesPage();
    QPushButton *makeButton(const QString &caption, const QString &name, QWidget *parent);
    void goTo(int page);
    void setBusy(bool busy, const QString &text = QString());
    void addLink(const Import::Link &link);
    QTreeWidgetItem *selectedLink() const;
    bool linkEditorComplete();
    void headerFromText(const QString &file);
    void headerFromWorkbook(const QString &file);
    QString startFolder(const QString &path) const;
    qint64 firstLine() const;
    // Ticks "FirstLineNames" when the text file's first line looks like column names.
    void guessFirstLineNames();

    void runImport();
    void runScript(const Import::Options &options);
    void scriptDone(const QString &script,
                    const Import::Summary &summary,
                    const QString &error,
                    const QString &errorClass,
                    bool tooBig,
                    bool stopped);
    void runDirect(const Import::Options &options);
    void directDone(const Import::Summary &summary,
                    const QString &error,
                    const QString &errorClass,
                    bool stopped);
    void runFiles();
    void
    filesDone(const Import::FilesSummary &summary, const QString &error, const QString &errorClass);
    void reportError(const QString &message, const QString &className);
    void finishWork(bool ok);
    // On the worker's thread: opens the connection so that Stop reaches its statements; throws
    // ExportStopped when Stop came first.
    void openForStop(DbConnection &connection);

    Interaction &m_interaction;
    ExecWorker *m_worker;
    TDataKeeper *m_keeper;
    QString m_dataDir;
    std::function<void(const AppError &)> m_errorHandler;
    std::function<void(const QString &)> m_openScript;
    // How the script writes values for the database of the connection.
    Export::SqlLiteralStyle m_literals;
    std::atomic_bool m_stop{false};
    bool m_busy = false;
    bool m_closeWhenIdle = false;

    QLabel *m_banner;
    QStackedWidget *m_pages;
    QGroupBox *m_formatGroup;
    QRadioButton *m_formatButtons[3];
    QLineEdit *m_file;
    QPushButton *m_select;
    QLineEdit *m_firstRow;
    QCheckBox *m_firstLineNames;
    QPushButton *m_createTable;
    QLineEdit *m_separator;
    QTreeWidget *m_links;
    QLineEdit *m_editTable;
    QLineEdit *m_editCell;
    QLineEdit *m_editNumber;
    QLineEdit *m_table;
    QCheckBox *m_clearBefore;
    QCheckBox *m_insertDirectly;
    QCheckBox *m_skipBadRows;
    QLabel *m_finishText;
    QListWidget *m_dirs;
    QLineEdit *m_dirEdit;
    QLineEdit *m_tableEdit;
    QLineEdit *m_idStart;
    QCheckBox *m_chkId;
    QLineEdit *m_idEdit;
    QCheckBox *m_chkBlob;
    QLineEdit *m_blobEdit;
    QCheckBox *m_chkFileName;
    QLineEdit *m_fileNameEdit;
    QCheckBox *m_chkFullName;
    QCheckBox *m_chkFileSize;
    QLineEdit *m_fileSizeEdit;
    QCheckBox *m_chkMisc;
    QLineEdit *m_miscEdit;
    QLineEdit *m_value;
    QLabel *m_progressText;
    QProgressBar *m_progress;
    QPushButton *m_stopButton;
    QPushButton *m_back;
    QPushButton *m_next;
    QPushButton *m_close;
};
