/*
 * Runs the export wizard: five pages choose a format, take a query, name a file, preview the rows
 * and write them. NextClick drives the steps. runQuery opens the cursor on the worker's thread and
 * fetches the preview, and writeRows carries the same cursor on into the file; both post their
 * outcome to the window's thread, where the wizard goes on. Between the two, m_run holds the open
 * query and m_rows the preview's rows. m_stop is read by the worker and set by the window, and
 * m_busy bars a second step while one is running.
 */
#include "export/WzdExt.h"
#include "connections/Database.h"
#include "export/ReadOnlyQuery.h"
#include "export/WizardChrome.h"
#include "sql/ExecWorker.h"
#include "sql/ResultLoader.h"
#include "sql/ResultStore.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Indexed by page number, so the order must be that in which buildPages adds the pages.
const char *const kPageCaptions[]
    = {"Select export format", "Enter sql script", "Select file to save", "View Result", "Finish"};
// Indexed by button id, which format() casts to Export::Format; the order must follow that enum.
const char *const kFormatCaptions[] = {"Export as Text",
                                       "Export as CSV",
                                       "Export as HTML",
                                       "Export as Excel",
                                       "Export as XML",
                                       "Export BLOB Field",
                                       "Generate insert SQL Script"};

// An error met on the execution thread, handed to the window's thread.
struct Failure
{
    // An empty message with `stopped` false stands for success; the code that posts the outcome
    // tests for just that.
    QString message;
    QString className;
    bool stopped = false;
};

// The rows of the preview, then the rest of the same run of the query as the cursor reads them.
class ContinuedRows : public Export::RowSource
{
public:
    // Keeps references only: the first rows and the cursor must outlive this object.
    ContinuedRows(const ResultStore &first, ResultCursor &cursor)
        : m_first(first)
        , m_rest(cursor)
    {}
    const ResultStore &header() const override { return m_first; }
    // The first call gives the preview's rows, later calls give the cursor's chunks, which start
    // right after them. An empty preview is passed over, and the cursor is asked at once.
    const ResultStore *next() override
    {
        if (!m_firstHanded) {
            m_firstHanded = true;
            if (m_first.rowCount() > 0)
                return &m_first;
        }
        return m_rest.next();
    }

private:
    const ResultStore &m_first;
    Export::CursorRows m_rest;
    bool m_firstHanded = false;
};
} // namespace

// The query's run from the preview to the file: its cursor, made, read and destroyed on the
// worker's thread only.
struct TWzdExt::OpenRun
{
    // Ends after the cursor: the connection stays read-only while the query's rows are read.
    std::unique_ptr<ReadOnlyQuery> readOnly;
    // Members are destroyed in reverse order, so its place after the guard is what makes the
    // cursor go first.
    std::unique_ptr<ResultCursor> cursor;
};

TWzdExt::TWzdExt(Cfg &cfg, Interaction &interaction, PlatformServices &platform, QWidget *parent)
    : QDialog(parent)
    , m_cfg(cfg)
    , m_interaction(interaction)
    , m_platform(platform)
    , m_worker(new ExecWorker(this))
{
    setObjectName(QStringLiteral("WzdExt"));
    setWindowTitle(QStringLiteral("Export"));
    setModal(true);
    buildPages();

    // The state of earlier runs.
    m_hideFL->setChecked(m_cfg.GetBool(QStringLiteral("HideFL"), false));
    m_base64->setChecked(m_cfg.GetBool(QStringLiteral("ExportBase64"), false));
    m_rsym->setText(m_cfg.GetString(QStringLiteral("RSym"), QStringLiteral(",")));
    m_endSym->setChecked(m_cfg.GetBool(QStringLiteral("EndSym"), true));
    m_lastSym->setText(m_cfg.GetString(QStringLiteral("LastSym"), QStringLiteral(";")));
    const int kept = m_cfg.GetInt(QStringLiteral("FormatGroup"), 0);
    // A kept number outside 0 to 6 is replaced by 0, as it becomes an enum value and a button id:
    // 9 gives format 0.
    setFormat(Export::Format(kept >= 0 && kept <= 6 ? kept : 0));
    // Until this is set saveState does nothing. Checking a box above raises `toggled`, and saving
    // at that point would overwrite settings not read yet, such as the separator, with what the
    // empty fields hold.
    m_restored = true;
    saveState();
    goTo(FormatPage);
}

TWzdExt::~TWzdExt()
{
    // The thread ends before the window it reports to.
    m_stop = true;
    // Interrupts what the worker is running, so that the wait for its thread is short.
    m_worker->cancel();
    // Queues the cursor's end on the worker, so it has to come before the worker is deleted.
    releaseRun();
    // Deleted by hand: as a child object it would go only in the base class's destructor, after
    // the members its jobs use, such as m_stop, are gone.
    delete m_worker;
    m_worker = nullptr;
}

// The pages are added in the order of their numbers, which goTo and kPageCaptions rely on. The
// signals that save settings are connected last, once every widget that saveState reads exists.
void TWzdExt::buildPages()
{
    m_banner = WizardChrome::makeBanner(this);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));

    // 0: the format.
    auto *formatPage = new QWidget(m_pages);
    auto *formatLayout = new QVBoxLayout(formatPage);
    m_formatGroup = new QButtonGroup(this);
    m_formatGroup->setObjectName(QStringLiteral("FormatGroup"));
    // The index is caption index, part of the object name and button id at once, so the bound must
    // equal the number of captions.
    for (int i = 0; i < 7; ++i) {
        auto *button = new QRadioButton(QString::fromLatin1(kFormatCaptions[i]), formatPage);
        button->setObjectName(QStringLiteral("Format%1").arg(i));
        m_formatGroup->addButton(button, i);
        formatLayout->addWidget(button);
    }
    formatLayout->addStretch(1);
    m_pages->addWidget(formatPage);

    // 1: the query.
    auto *sqlPage = new QWidget(m_pages);
    auto *sqlLayout = new QVBoxLayout(sqlPage);
    m_sql = new QPlainTextEdit(sqlPage);
    m_sql->setObjectName(QStringLiteral("SQL"));
    m_sql->setLineWrapMode(QPlainTextEdit::NoWrap);
    sqlLayout->addWidget(m_sql);
    m_pages->addWidget(sqlPage);

    // 2: the file and the options.
    auto *filePage = new QWidget(m_pages);
    auto *fileLayout = new QVBoxLayout(filePage);
    m_templateLabel = new QLabel(QStringLiteral("Select exist excel template, or name a new "
                                                "workbook"),
                                 filePage);
    m_templateLabel->setObjectName(QStringLiteral("TemplateLabel"));
    m_rewriteLabel = new QLabel(QStringLiteral("Export tool rewrite a file"), filePage);
    m_rewriteLabel->setObjectName(QStringLiteral("RewriteLabel"));
    fileLayout->addWidget(m_templateLabel);
    fileLayout->addWidget(m_rewriteLabel);
    auto *fileRow = new QHBoxLayout;
    m_file = new QLineEdit(filePage);
    m_file->setObjectName(QStringLiteral("SQLFILE"));
    m_select = new QPushButton(QStringLiteral("Select"), filePage);
    m_select->setObjectName(QStringLiteral("Button1"));
    connect(m_select, &QPushButton::clicked, this, &TWzdExt::Button1Click);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_select);
    fileLayout->addLayout(fileRow);
    m_hideFL = new QCheckBox(QStringLiteral("Hide field names"), filePage);
    m_hideFL->setObjectName(QStringLiteral("HideFL"));
    fileLayout->addWidget(m_hideFL);
    m_base64 = new QCheckBox(QStringLiteral("Binary values as base64 (else hex)"), filePage);
    m_base64->setObjectName(QStringLiteral("Base64"));
    fileLayout->addWidget(m_base64);
    m_csv = new QGroupBox(QStringLiteral(" CVS Options "), filePage);
    m_csv->setObjectName(QStringLiteral("CsvOptions"));
    auto *csvLayout = new QHBoxLayout(m_csv);
    csvLayout->addWidget(new QLabel(QStringLiteral("Separator"), m_csv));
    m_rsym = new QLineEdit(m_csv);
    m_rsym->setObjectName(QStringLiteral("RSym"));
    m_rsym->setMaximumWidth(60);
    csvLayout->addWidget(m_rsym);
    m_endSym = new QCheckBox(QStringLiteral("End symbol"), m_csv);
    m_endSym->setObjectName(QStringLiteral("EndSym"));
    csvLayout->addWidget(m_endSym);
    m_lastSym = new QLineEdit(m_csv);
    m_lastSym->setObjectName(QStringLiteral("LastSym"));
    m_lastSym->setMaximumWidth(60);
    csvLayout->addWidget(m_lastSym);
    csvLayout->addStretch(1);
    fileLayout->addWidget(m_csv);
    fileLayout->addStretch(1);
    m_pages->addWidget(filePage);

    // 3: the preview.
    auto *viewPage = new QWidget(m_pages);
    auto *viewLayout = new QVBoxLayout(viewPage);
    m_previewCaption = new QLabel(viewPage);
    m_previewCaption->setObjectName(QStringLiteral("PreviewCaption"));
    viewLayout->addWidget(m_previewCaption);
    m_view = new QPlainTextEdit(viewPage);
    m_view->setObjectName(QStringLiteral("RView"));
    m_view->setReadOnly(true);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    viewLayout->addWidget(m_view, 1);
    m_pages->addWidget(viewPage);

    // 4: writing.
    auto *finishPage = new QWidget(m_pages);
    auto *finishLayout = new QVBoxLayout(finishPage);
    m_finishText = new QLabel(finishPage);
    m_finishText->setObjectName(QStringLiteral("FinishText"));
    m_finishText->setWordWrap(true);
    finishLayout->addWidget(m_finishText);
    finishLayout->addStretch(1);
    m_pages->addWidget(finishPage);

    const WizardChrome chrome = WizardChrome::build(this, m_banner, m_pages);
    m_progressText = chrome.progressText;
    m_progress = chrome.progress;
    m_stopButton = chrome.stop;
    m_back = chrome.back;
    m_next = chrome.next;
    m_close = chrome.close;
    connect(m_stopButton, &QPushButton::clicked, this, &TWzdExt::Stop);
    connect(m_back, &QPushButton::clicked, this, &TWzdExt::BackClick);
    connect(m_next, &QPushButton::clicked, this, &TWzdExt::NextClick);
    // Close goes through reject, as Escape does in a QDialog, so that both stop running work
    // before the window closes.
    connect(m_close, &QPushButton::clicked, this, &TWzdExt::reject);
    resize(560, 420);

    // Checking a button in code does not raise idClicked; setFormat therefore calls the same two
    // methods itself.
    connect(m_formatGroup, &QButtonGroup::idClicked, this, [this] {
        updateFormatControls();
        saveState();
    });
    connect(m_hideFL, &QCheckBox::toggled, this, &TWzdExt::saveState);
    connect(m_base64, &QCheckBox::toggled, this, &TWzdExt::saveState);
    connect(m_endSym, &QCheckBox::toggled, this, &TWzdExt::saveState);
    // textEdited is raised by typing, not by setText, so filling in the kept values does not save
    // them again.
    connect(m_rsym, &QLineEdit::textEdited, this, &TWzdExt::saveState);
    connect(m_lastSym, &QLineEdit::textEdited, this, &TWzdExt::saveState);
    // Hides the Stop button and the bar, which the chrome hands over visible.
    setBusy(false);
}

// Moves the run into a queued job, so that a cursor is never destroyed on the window's thread by
// this method. Without a run nothing is queued, and it may be called wherever one could be left
// over.
void TWzdExt::releaseRun()
{
    // The cursor goes on the worker's thread, after the jobs that may still read it.
    if (m_run)
        m_worker->runAsync([run = std::move(m_run)](DbConnection &) mutable { run.reset(); });
    // Already empty after the move, so nothing is destroyed here.
    m_run.reset();
}

// QDialog's accept and reject both end here, so the run is given up whichever way the wizard
// closes.
void TWzdExt::done(int result)
{
    releaseRun();
    QDialog::done(result);
}

// The run is released first because its cursor reads from the connection that is closed here.
void TWzdExt::setConnectionString(const QString &connectionString)
{
    releaseRun();
    // The pointer came from the old connection; the next successful query sets it again.
    m_driver = nullptr;
    m_literals = {};
    m_worker->runSync([&connectionString](DbConnection &connection) {
        connection.close();
        connection.setConnectionString(connectionString);
    });
}

void TWzdExt::setSQL(const QString &sql)
{
    m_sql->setPlainText(sql);
}

QString TWzdExt::SQL() const
{
    return m_sql->toPlainText();
}

void TWzdExt::setErrorHandler(std::function<void(const AppError &)> handler)
{
    m_errorHandler = std::move(handler);
}

// checkedId is -1 when no button is checked, which reads as format 0.
Export::Format TWzdExt::format() const
{
    const int id = m_formatGroup->checkedId();
    return Export::Format(id < 0 ? 0 : id);
}

// A format without a button leaves the choice as it was.
void TWzdExt::setFormat(Export::Format format)
{
    if (QAbstractButton *button = m_formatGroup->button(int(format)))
        button->setChecked(true);
    updateFormatControls();
    saveState();
}

int TWzdExt::page() const
{
    return m_pages->currentIndex();
}

// Reads the widgets anew on each call. For an existing workbook the target depends on the files
// present at that moment, so queryDone takes the options once and passes that copy on to the
// writing.
Export::Options TWzdExt::options() const
{
    Export::Options o;
    o.format = format();
    o.target = m_file->text().trimmed();
    o.hideFieldNames = m_hideFL->isChecked();
    o.binaryBase64 = m_base64->isChecked();
    o.separator = m_rsym->text();
    o.endSymbol = m_endSym->isChecked();
    o.lastSymbol = m_lastSym->text();
    o.query = SQL();
    // Both stem from the last query that ran; before that the driver is null.
    o.driver = m_driver;
    o.literals = m_literals;
    // An existing workbook is the template of the one written beside it; a new name gets a
    // new workbook.
    if (o.format == Export::Format::Workbook && QFileInfo(o.target).isFile()) {
        o.workbookTemplate = o.target;
        o.target = filledWorkbookName(o.target);
    }
    return o;
}

// "book.xlsx" gives "book (1).xlsx", or "book (2).xlsx" when that one exists. Only the last suffix
// is cut off, so "a.b.xlsx" gives "a.b (1).xlsx"; a name without a suffix gets "xlsx".
QString TWzdExt::filledWorkbookName(const QString &templateFile)
{
    // The template itself is never changed: the filled workbook is a new file beside it, as a
    // spreadsheet program would save the read-only template under a new name.
    const QFileInfo info(templateFile);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("xlsx") : info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate
            = info.dir().filePath(QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// A dialog object shown a second time would otherwise open on the page it was left at.
void TWzdExt::showEvent(QShowEvent *event)
{
    goTo(FormatPage);
    QDialog::showEvent(event);
}

// The index is set first, as updateBanner reads it back through page(). The work that belongs to a
// page is not started here but in NextClick.
void TWzdExt::goTo(int page)
{
    m_pages->setCurrentIndex(page);
    m_back->setVisible(page != FormatPage);
    updateFormatControls();
    updateBanner();
}

void TWzdExt::updateBanner()
{
    m_banner->setText(QLatin1Char(' ') + QString::fromLatin1(kPageCaptions[page()]));
}

// Hidden options keep their state, and options() still reads them.
void TWzdExt::updateFormatControls()
{
    const Export::Format f = format();
    m_csv->setVisible(f == Export::Format::Csv);
    m_templateLabel->setVisible(f == Export::Format::Workbook);
    m_rewriteLabel->setVisible(f != Export::Format::Workbook);
    m_hideFL->setVisible(f != Export::Format::Workbook);
    m_base64->setVisible(f != Export::Format::InsertScript && f != Export::Format::Blob);
}

// Called when Next reaches the file page, not when Back does: a typed name survives a return from
// the preview, but not a trip back to the query.
void TWzdExt::applyDefaults()
{
    m_file->setText(Export::formatDefaults(format()).fileName);
}

void TWzdExt::saveState()
{
    if (!m_restored)
        return;
    m_cfg.SetInt(QStringLiteral("FormatGroup"), int(format()));
    m_cfg.SetBool(QStringLiteral("HideFL"), m_hideFL->isChecked());
    m_cfg.SetBool(QStringLiteral("ExportBase64"), m_base64->isChecked());
    m_cfg.SetString(QStringLiteral("RSym"), m_rsym->text());
    m_cfg.SetBool(QStringLiteral("EndSym"), m_endSym->isChecked());
    m_cfg.SetString(QStringLiteral("LastSym"), m_lastSym->text());
}

// Close stays enabled while busy, since reject turns it into a request to stop.
void TWzdExt::setBusy(bool busy, const QString &text)
{
    m_busy = busy;
    m_back->setEnabled(!busy);
    m_next->setEnabled(!busy);
    m_select->setEnabled(!busy);
    m_stopButton->setVisible(busy);
    m_progress->setVisible(busy);
    if (busy) {
        // A range of 0 to 0 makes the bar show movement without a share done, as the number of
        // rows is not known.
        m_progress->setRange(0, 0);
        m_progress->setValue(0);
    }
    // The progress text of finished work does not stay: it is replaced, or cleared.
    m_progressText->setText(text);
    m_progressText->setVisible(!m_progressText->text().isEmpty());
}

// Moves to the next page and then starts the work of the page reached: the default name, the query
// or the writing. While work runs it does nothing.
void TWzdExt::NextClick()
{
    if (m_busy || page() >= FinishPage)
        return;
    const int from = page();
    if (from == FilePage && format() == Export::Format::Workbook) {
        // An existing workbook is filled, a new name gets a new one; a folder is neither.
        const QString file = m_file->text().trimmed();
        if (file.isEmpty() || (QFileInfo::exists(file) && !QFileInfo(file).isFile())) {
            m_interaction.message(QStringLiteral("Error"),
                                  QStringLiteral("Template file not found!"),
                                  Interaction::Icon::Error);
            return;
        }
    }
    goTo(from + 1);
    // Cleared before the page's work begins, because that work sets a text of its own.
    m_progressText->clear();
    m_progressText->hide();
    if (page() == FilePage)
        applyDefaults();
    else if (page() == ViewPage)
        runQuery();
    else if (page() == FinishPage)
        finishPage();
}

void TWzdExt::BackClick()
{
    if (m_busy || page() == FormatPage)
        return;
    goTo(page() - 1);
    m_progressText->clear();
    m_progressText->hide();
    // Leaving the preview gives up its run: arriving there again runs the query anew.
    releaseRun();
    // With the rows gone finishPage refuses to write, so a run that was given up cannot end in a
    // file.
    m_rows.reset();
}

// A workbook is picked with the open dialog, as it may serve as a template; the other formats ask
// for a name to save under.
void TWzdExt::Button1Click()
{
    const Export::FormatDefaults d = Export::formatDefaults(format());
    const QString start = m_file->text().trimmed().isEmpty() ? d.fileName : m_file->text();
    std::optional<QString> name
        = format() == Export::Format::Workbook
              ? m_interaction.openFileName(QStringLiteral("Select"), start, d.filter)
              : m_interaction.saveFileName(QStringLiteral("Select"), start, d.filter);
    // Cancelling leaves the name in the field as it was.
    if (!name || name->isEmpty())
        return;
    QString chosen = *name;
    // "report" becomes "report.csv" when the format's suffix is "csv"; a name with a suffix of its
    // own is kept.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + d.suffix;
    m_file->setText(chosen);
}

void TWzdExt::Stop()
{
    if (!m_busy)
        return;
    // Set before the cancel, so that the error a cancelled statement raises already finds the flag
    // and counts as a stop. The window stays busy until the job posts its end.
    m_stop = true;
    m_worker->cancel();
}

// When idle the dialog closes at once. When busy it only notes the wish, and the step that
// receives the job's outcome closes it.
void TWzdExt::reject()
{
    if (m_busy) {
        // Closing waits for the work to stop; the window answers meanwhile.
        m_closeWhenIdle = true;
        Stop();
        return;
    }
    QDialog::reject();
}

// Starts a fresh run and gives up the last one. The job reaches the widgets only through queued
// calls, as they belong to the window's thread.
void TWzdExt::runQuery()
{
    releaseRun();
    m_rows.reset();
    m_view->clear();
    m_previewCaption->clear();
    // Cleared before the job is queued; a Stop left over from the last run would end this one at
    // once.
    m_stop = false;
    setBusy(true, QStringLiteral("Running the query..."));
    // Read here because the job may not touch the editor from its own thread.
    const QString sql = SQL();
    // Shared by the window and the job: the job fills it, and the window later hands it to
    // writeRows.
    m_run = std::make_shared<OpenRun>();
    m_worker->runAsync([this, sql, run = m_run](DbConnection &connection) mutable {
        auto rows = std::make_shared<ResultStore>();
        Failure failure;
        try {
            // The query runs once: the preview reads its first rows (and one to tell whether
            // there are more), the file gets those and the rest of the same run, read as they
            // are written. A statement that changes data changes it once, and a query whose
            // rows differ from run to run gives the file the rows the preview showed.
            openForStop(connection);
            // Made before the cursor, so a statement that changes data is refused before anything
            // runs.
            run->readOnly = std::make_unique<ReadOnlyQuery>(connection, sql);
            run->cursor = std::make_unique<ResultCursor>(connection, sql);
            *rows = run->cursor->header();
            // The extra row lets queryDone tell "exactly PreviewRows" from "more than that". It is
            // not shown, but it is part of the first chunk and so reaches the file.
            run->cursor->fetch(*rows, PreviewRows + 1);
            // A Stop may come too late to make the fetch fail; it still counts.
            if (m_stop.load())
                failure.stopped = true;
            // The INSERT script quotes names and writes literals for this database.
            const QSqlDriver *driver = connection.database().driver();
            const auto literals = Export::SqlLiteralStyle::forDriver(connection.driverName());
            // Posted before the outcome below. Queued calls to one object run in the order they
            // were posted, so the driver and the literals are set by the time queryDone calls
            // options().
            QMetaObject::invokeMethod(
                this,
                [this, driver, literals] {
                    m_driver = driver;
                    m_literals = literals;
                },
                Qt::QueuedConnection);
        } catch (const AppError &e) {
            // An error met after a Stop or a cancel counts as the stop, not as a failed query.
            failure = {e.message(), e.className(), m_stop.load() || m_worker->cancelled()};
        } catch (const std::exception &e) {
            failure = {QString::fromLocal8Bit(e.what()), QStringLiteral("Exception"), false};
        }
        // A run that failed is emptied here, on the worker's thread, the cursor before its guard.
        // m_run may still point to it, and writeRows therefore tests for the cursor as well.
        if (failure.stopped || !failure.message.isEmpty()) {
            rows.reset();
            run->cursor.reset();
            run->readOnly.reset();
        }
        // The job gives up its share before it posts, so it no longer holds the run when the
        // window goes on with it.
        run.reset();
        QMetaObject::invokeMethod(
            this,
            [this, rows, failure] {
                if (failure.stopped)
                    queryDone(nullptr, {}, true);
                else if (!failure.message.isEmpty()) {
                    m_rows.reset();
                    setBusy(false);
                    // For these two formats the error goes to the handler, if one is set, with its
                    // class name kept; the others are reported by queryDone.
                    if (format() == Export::Format::InsertScript
                        || format() == Export::Format::Text) {
                        if (m_errorHandler)
                            m_errorHandler(AppError(failure.message, failure.className));
                        else
                            m_interaction.error(failure.message);
                        m_progressText->setText(QStringLiteral("The query failed."));
                        m_progressText->show();
                        emit workDone(false);
                        if (m_closeWhenIdle)
                            QDialog::reject();
                    } else {
                        queryDone(nullptr, failure.message, false);
                    }
                } else {
                    queryDone(rows, {}, false);
                }
            },
            Qt::QueuedConnection);
    });
}

// Runs on the worker's thread. The flag is read even when the connection was open before, so a
// Stop pressed while the job was waiting in the queue ends it too.
void TWzdExt::openForStop(DbConnection &connection)
{
    if (!connection.isOpen()) {
        connection.open();
        m_worker->connectionOpened();
    }
    // A Stop that came while connecting found no statement to cancel.
    if (m_stop.load())
        throw ExportStopped();
}

void TWzdExt::reportQueryError(const QString &message)
{
    m_interaction.error(QStringLiteral("Exception ") + message);
}

// Ends the query step on the window's thread; null rows mean a failure or a stop. With rows, HTML,
// XML, blob and workbook are written straight away, while text, CSV and the INSERT script wait for
// Next and finishPage.
void TWzdExt::queryDone(std::shared_ptr<ResultStore> rows, const QString &error, bool stopped)
{
    setBusy(false);
    if (stopped || !rows) {
        m_rows.reset();
        if (stopped)
            m_progressText->setText(QStringLiteral("Stopped."));
        else if (format() == Export::Format::Csv)
            // No message box and an empty preview, but the reason stays readable under it:
            // a refused statement must not look like an empty result.
            m_progressText->setText(QStringLiteral("The query failed. ") + error);
        else {
            m_progressText->setText(QStringLiteral("The query failed."));
            reportQueryError(error);
        }
        m_progressText->setVisible(!m_progressText->text().isEmpty());
        emit workDone(false);
        if (m_closeWhenIdle)
            QDialog::reject();
        return;
    }
    m_rows = std::move(rows);
    const Export::Options o = options();
    const int count = m_rows->rowCount();
    // The limit keeps the extra row that was fetched out of the view.
    m_view->setPlainText(Export::preview(*m_rows, o, PreviewRows));
    switch (o.format) {
    case Export::Format::Workbook:
    case Export::Format::Blob:
        m_previewCaption->setText(QStringLiteral("This format has no preview."));
        break;
    default:
        m_previewCaption->setText(
            count > PreviewRows
                ? QStringLiteral("The first %1 rows (the file gets every row):").arg(PreviewRows)
                : QStringLiteral("%1 rows:").arg(count));
    }

    // The formats written here do not emit workDone themselves: writeRows does when the file is
    // finished or has failed, so the signal is not raised twice for one step.
    switch (o.format) {
    case Export::Format::Html:
    case Export::Format::Xml:
        // Written at once; the wizard ends without a message.
        writeRows(o, [this](const Export::Result &) {
            m_rows.reset();
            accept();
        });
        return;
    case Export::Format::Blob:
        writeRows(o, [this](const Export::Result &result) {
            m_rows.reset();
            // A result can carry a code other than 0 though no exception was thrown; its message
            // is then shown as an error.
            if (result.lastCode == 0)
                m_interaction.information(result.message);
            else
                m_interaction.error(result.message);
        });
        return;
    case Export::Format::Workbook:
        writeRows(o, [this](const Export::Result &result) {
            m_rows.reset();
            // Replaces the count of rows that writeRows has just shown, and opens the workbook
            // only if a file was written.
            if (!result.files.isEmpty()) {
                m_progressText->setText(QStringLiteral("Written to ") + result.files.first());
                m_progressText->show();
                m_platform.openUrl(QUrl::fromLocalFile(result.files.first()));
            }
        });
        return;
    default:
        emit workDone(true);
        if (m_closeWhenIdle)
            QDialog::reject();
        return;
    }
}

void TWzdExt::finishPage()
{
    const Export::Format f = format();
    if (f == Export::Format::Blob || f == Export::Format::Workbook) {
        // Their files were written on the previous page.
        accept();
        return;
    }
    if (!m_rows) {
        // The query gave nothing to write: no earlier run's rows are written instead.
        m_interaction.error(QStringLiteral("There are no rows to write: the query did not run."));
        reject();
        return;
    }
    m_finishText->setText(QStringLiteral("Writing ") + options().target);
    // Runs after a successful write only; writeFinished drops it when the write fails or is
    // stopped.
    writeRows(options(), [this](const Export::Result &) {
        m_rows.reset();
        m_interaction.information(QStringLiteral("Succesfull"));
        accept();
    });
}

// Writes the preview's rows and the rest of the run on the worker's thread, then calls `done` on
// the window's thread. The options are a copy, so later changes to the widgets do not reach the
// job.
void TWzdExt::writeRows(Export::Options o, std::function<void(const Export::Result &)> done)
{
    if (!m_rows)
        return;
    m_stop = false;
    m_afterWrite = std::move(done);
    // Kept for writeFinished, which goes by the format that was written.
    m_written = o;
    setBusy(true, QStringLiteral("Writing..."));
    // The preview's rows and then the rest of the same run are written as they are read; their
    // number is not known before the end. The run is used up by it.
    std::shared_ptr<OpenRun> run = std::move(m_run);
    // `first` shares ownership of the preview's rows, so they last until the job ends even if
    // m_rows is reset meanwhile.
    m_worker->runAsync([this, o, run, first = m_rows](DbConnection &) mutable {
        ExportControl control;
        control.stop = &m_stop;
        control.progress = [this](qint64 written) {
            QMetaObject::invokeMethod(
                this,
                [this, written] {
                    // A count that arrives when the window is idle would replace the final text.
                    if (!m_busy)
                        return;
                    m_progressText->setText(QStringLiteral("%1 rows written").arg(written));
                },
                Qt::QueuedConnection);
        };
        auto result = std::make_shared<Export::Result>();
        Failure failure;
        try {
            // The run is missing when an earlier write has used it up, and has no cursor when its
            // query failed. The error thrown here is caught below and reported like one from the
            // writing itself.
            if (!run || !run->cursor)
                throw AppError(
                    QStringLiteral("The query's rows are no longer there: run it again."));
            if (m_stop.load())
                throw ExportStopped();
            ContinuedRows rows(*first, *run->cursor);
            *result = Export::exportRows(rows, o, control);
        } catch (const ExportStopped &) {
            failure.stopped = true;
        } catch (const AppError &e) {
            // Stop interrupts the statement: the database's message is not the user's news.
            failure = {e.message(), e.className(), m_stop.load() || m_worker->cancelled()};
        } catch (const std::exception &e) {
            failure = {QString::fromLocal8Bit(e.what()), QStringLiteral("Exception"), false};
        }
        if (run) {
            // Done after success and failure alike: the cursor ends first, then the read-only
            // state is taken back, both on the worker's thread.
            run->cursor.reset();
            run->readOnly.reset();
        }
        run.reset();
        QMetaObject::invokeMethod(
            this,
            [this, result, failure] {
                if (failure.stopped || !failure.message.isEmpty()) {
                    writeFinished(false, failure.message, failure.stopped);
                    return;
                }
                setBusy(false, QStringLiteral("%1 rows written").arg(result->rows));
                auto done = std::move(m_afterWrite);
                // A std::function that was moved from holds no defined value, so it is emptied
                // explicitly. The member is clear before the callback runs, whatever that closes
                // or starts.
                m_afterWrite = nullptr;
                emit workDone(true);
                if (done)
                    done(*result);
                // The callback may have accepted the dialog already; a reject after that would
                // change its result.
                if (m_closeWhenIdle && isVisible())
                    QDialog::reject();
            },
            Qt::QueuedConnection);
    });
}

// The end of a write that failed or was stopped. The run is used up by then, so another try has to
// run the query again.
void TWzdExt::writeFinished(bool ok, const QString &error, bool stopped)
{
    m_afterWrite = nullptr;
    setBusy(false,
            stopped ? QStringLiteral("Stopped: nothing was written.")
                    : QStringLiteral("Writing failed."));
    emit workDone(ok);
    // A close asked for during the work comes first, and no message is shown then.
    if (m_closeWhenIdle) {
        QDialog::reject();
        return;
    }
    if (stopped)
        return;
    const Export::Format f = m_written.format;
    if (f == Export::Format::Html || f == Export::Format::Xml || f == Export::Format::Blob
        || f == Export::Format::Workbook) {
        // The wizard stays open for another try.
        m_interaction.error(QStringLiteral("Exception ") + error);
        return;
    }
    // Writing at the last step: the message, and the wizard closes.
    m_interaction.error(error, QStringLiteral("Error"));
    m_rows.reset();
    // The window is no longer busy, so this closes it rather than asking for a stop.
    reject();
}
