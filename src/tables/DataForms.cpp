/*
 * Two windows around table data: one shows a text description of a grid that can be refreshed,
 * saved and printed, the other fills a table with generated rows. The second first reads the
 * table's columns, then either builds an INSERT script for an editor or inserts the rows directly,
 * in both cases using the columns checked in the list. Its long jobs run through an ExecWorker and
 * touch no widget themselves; progress and results come back as queued calls on the form. m_busy
 * keeps a second job from starting, and m_stop asks the running one to end.
 */
#include "tables/DataForms.h"
#include "connections/Database.h"
#include "sql/ExecWorker.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tables/FormWidgets.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTextDocument>

// --- TDescFormX ---------------------------------------------------------------------------------

TDescFormX::TDescFormX(Interaction &interaction, QWidget *parent)
    : QWidget(parent)
    , m_interaction(interaction)
{
    setObjectName(QStringLiteral("TDescFormX"));
    setWindowTitle(QStringLiteral("Description"));
    DetailData = new QPlainTextEdit(this);
    DetailData->setObjectName(QStringLiteral("DetailData"));
    DetailData->setReadOnly(true);
    UpdateButton = FormWidgets::button(this, QStringLiteral("Update"), QStringLiteral("Update"));
    // Stays disabled until CreateInfo supplies a source to read from.
    UpdateButton->setEnabled(false);
    auto *save = FormWidgets::button(this, QStringLiteral("Save"), QStringLiteral("Save"));
    auto *print = FormWidgets::button(this, QStringLiteral("Print"), QStringLiteral("Print"));
    connect(UpdateButton, &QPushButton::clicked, this, &TDescFormX::Update);
    connect(save, &QPushButton::clicked, this, &TDescFormX::Save);
    connect(print, &QPushButton::clicked, this, &TDescFormX::Print);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(UpdateButton);
    buttons->addWidget(save);
    buttons->addWidget(print);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(DetailData, 1);
}

// Replaces the earlier source and shows the new one at once. An empty hook is allowed: it leaves
// the text blank and the button disabled.
void TDescFormX::CreateInfo(SourceHook source)
{
    m_source = std::move(source);
    UpdateButton->setEnabled(bool(m_source));
    Update();
}

void TDescFormX::Update()
{
    // Cleared before the source is asked, so a missing grid leaves an empty window and not the old
    // description.
    DetailData->clear();
    if (!m_source)
        return;
    // The hook is asked on each update, so the text reflects the grid as it is now.
    const std::optional<Source> grid = m_source();
    if (!grid) {
        // The grid described last is gone.
        m_source = nullptr;
        UpdateButton->setEnabled(false);
        return;
    }
    DetailData->setPlainText(DataTools::description(grid->fields, grid->recordCount));
}

void TDescFormX::Save()
{
    // "Text file" first: the one chosen when the dialog opens.
    const std::optional<QString> path = m_interaction.saveFileName(
        QStringLiteral("Save"),
        QString(),
        QStringLiteral("Text file (*.txt);;SQL Script (*.sql);;List (*.lst);;All supported "
                       "(*.txt *.lst *.sql *.ora);;All files (*);;Ora files (*.ora)"));
    if (!path || path->isEmpty())
        return;
    QString file = *path;
    // A name typed without an extension gets .sql whichever filter is chosen: "report" becomes
    // "report.sql", while "report.txt" stays as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".sql");
    try {
        writeFileAtomically(file, DetailData->toPlainText().toUtf8());
    } catch (const AppError &e) {
        // An AppError from writing is shown here and goes no further; the window and its text
        // remain, so saving can be tried again.
        m_interaction.message(windowTitle(), e.message(), Interaction::Icon::Error);
    }
}

void TDescFormX::Print()
{
    QPrinter printer;
    printer.setDocName(QStringLiteral("Help"));
    // The dialog fills in the printer's settings; on cancel nothing is laid out or printed.
    if (!m_interaction.print(printer, this))
        return;
    QTextDocument document(DetailData->toPlainText());
    document.print(&printer);
}

// --- TGenDataForm -------------------------------------------------------------------------------

TGenDataForm::TGenDataForm(Interaction &interaction, OpenSqlHook openSql, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_openSql(std::move(openSql))
    , m_worker(new ExecWorker(this))
{
    setObjectName(QStringLiteral("TGenDataForm"));
    setWindowTitle(QStringLiteral("Fill table"));
    TabName = FormWidgets::lineEdit(this, QStringLiteral("TabName"));
    FieldLst = new QListWidget(this);
    FieldLst->setObjectName(QStringLiteral("FieldLst"));
    RowsCount = new QSpinBox(this);
    RowsCount->setObjectName(QStringLiteral("RowsCount"));
    // The upper bound fits in an int, so the casts of row counts for GenProgress lose nothing.
    RowsCount->setRange(1, 214748647);
    RowsCount->setValue(1);
    GenProgress = new QProgressBar(this);
    GenProgress->setObjectName(QStringLiteral("GenProgress"));
    GenProgress->setValue(0);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setWordWrap(true);
    OpenButton = FormWidgets::button(this, QStringLiteral("OpenTabel"), QStringLiteral("Open"));
    GenerateButton
        = FormWidgets::button(this, QStringLiteral("Generate"), QStringLiteral("Generate"));
    FillButton = FormWidgets::button(
        this, QStringLiteral("FillDirectly"), QStringLiteral("Fill directly"));
    FillButton->setToolTip(
        QStringLiteral("Insert the rows into the table now, in one transaction"));
    StopButton = FormWidgets::button(this, QStringLiteral("StopButton"), QStringLiteral("Stop"));
    // Enabled only while a job runs; setBusy keeps it opposite to the other three buttons.
    StopButton->setEnabled(false);
    connect(OpenButton, &QPushButton::clicked, this, &TGenDataForm::OpenTabelClick);
    connect(GenerateButton, &QPushButton::clicked, this, &TGenDataForm::GenerateClick);
    connect(FillButton, &QPushButton::clicked, this, &TGenDataForm::FillClick);
    connect(StopButton, &QPushButton::clicked, this, &TGenDataForm::StopClick);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Table :"), this));
    top->addWidget(TabName, 1);
    top->addWidget(OpenButton);
    auto *count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("Count"), this));
    count->addWidget(RowsCount);
    count->addStretch();
    count->addWidget(GenerateButton);
    count->addWidget(FillButton);
    count->addWidget(StopButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FieldLst, 1);
    layout->addLayout(count);
    layout->addWidget(GenProgress);
    layout->addWidget(Status);
    resize(480, 420);
}

// The worker is deleted here by hand although it is a child of the form. Left to the QObject
// destructor, it would go only after members such as m_stop, which a running job still reads, had
// been destroyed. The stop request comes first so that the job can end early.
TGenDataForm::~TGenDataForm()
{
    m_stop = true;
    m_worker->cancel();
    delete m_worker;
}

void TGenDataForm::setConnectionString(const QString &connectionString)
{
    // The reference capture relies on runSync returning only when the job is done. Closing first
    // ensures that a connection opened with the old string is not used further.
    m_worker->runSync([&connectionString](DbConnection &connection) {
        connection.close();
        connection.setConnectionString(connectionString);
    });
}

void TGenDataForm::OpenTabelClick()
{
    if (m_busy)
        return;
    // List and columns are emptied together because row i of FieldLst stands for m_columns[i]. A
    // failed read thus leaves no fields of the previous table behind.
    FieldLst->clear();
    m_columns.clear();
    const QString table = TabName->text();
    QString driverName;
    bool failed = false;
    m_worker->runSync([&](DbConnection &connection) {
        try {
            // Noted before tableColumns is called, so the worker is told of an opened connection
            // only if there was none before.
            const bool opened = !connection.isOpen();
            m_columns = DataTools::tableColumns(connection, table);
            if (opened)
                m_worker->connectionOpened();
            driverName = connection.driverName();
        } catch (const AppError &) {
            // Only a flag leaves the job; the message box is put up after runSync has returned.
            failed = true;
        }
    });
    if (failed) {
        m_interaction.message(windowTitle(),
                              QStringLiteral("Error! System can't get fields."),
                              Interaction::Icon::Error);
        return;
    }
    // Kept for GenerateClick, which needs the driver name to make statements without asking the
    // connection.
    m_driverName = driverName;
    for (const DataTools::FillColumn &c : std::as_const(m_columns)) {
        auto *item = new QListWidgetItem(c.name, FieldLst);
        item->setData(Qt::UserRole, QString::number(int(c.kind)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once a check state is set. All fields start unchecked, so
        // the user picks each column to fill.
        item->setCheckState(Qt::Unchecked);
        if (c.autoNumbered)
            item->setToolTip(QStringLiteral("Numbered by the database: left out of the rows"));
        else if (c.distinct)
            item->setToolTip(QStringLiteral("A key: every row gets a value of its own"));
    }
}

QList<DataTools::FillColumn> TGenDataForm::checkedColumns() const
{
    QList<DataTools::FillColumn> columns;
    // Pairs list rows with columns by position, bounded by both sizes. With rows 0 and 2 of three
    // checked, the result is columns 0 and 2 in table order.
    for (int i = 0; i < FieldLst->count() && i < m_columns.size(); ++i) {
        if (FieldLst->item(i)->checkState() == Qt::Checked)
            columns.append(m_columns.at(i));
    }
    return columns;
}

void TGenDataForm::setBusy(bool busy)
{
    // Changed only from the form's own calls and queued callbacks, not from inside a job, so it
    // can be a plain flag next to the button states.
    m_busy = busy;
    OpenButton->setEnabled(!busy);
    GenerateButton->setEnabled(!busy);
    FillButton->setEnabled(!busy);
    StopButton->setEnabled(busy);
}

void TGenDataForm::GenerateClick()
{
    if (m_busy)
        return;
    const QList<DataTools::FillColumn> columns = checkedColumns();
    if (columns.isEmpty()) {
        Status->setText(QStringLiteral("Check the fields to fill."));
        return;
    }
    const qint64 rows = RowsCount->value();
    const QString table = TabName->text();
    const QString driverName = m_driverName;
    // Refused before anything is made when the script could not be held.
    QStringList sample;
    {
        // The constant seed makes the sample draw the same random numbers each time, so repeating
        // a request does not vary the estimate by chance. Sixteen statements stand in for all
        // rows.
        QRandomGenerator random(1);
        for (int i = 0; i < 16; ++i)
            sample << DataTools::insertStatement(table, columns, driverName, nullptr, random);
    }
    const qint64 estimate = DataTools::scriptSizeEstimate(sample, rows);
    if (estimate > DataTools::kScriptLimitBytes) {
        // The sizes are whole megabytes with the fraction dropped: 1572864 bytes, which is 1.5 MB,
        // would read as 1.
        const QString text = QStringLiteral("The script of %1 rows would take about %2 MB, more "
                                            "than an editor can hold (%3 MB). Generate fewer "
                                            "rows, or use \"Fill directly\".")
                                 .arg(rows)
                                 .arg(estimate / (1024 * 1024))
                                 .arg(DataTools::kScriptLimitBytes / (1024 * 1024));
        Status->setText(text);
        m_interaction.message(windowTitle(), text, Interaction::Icon::Error);
        return;
    }
    // Reset before the job is queued. Doing it inside the job could wipe out a Stop pressed in the
    // meantime.
    m_stop = false;
    GenProgress->setRange(0, int(rows));
    setBusy(true);
    // The inputs are captured by value because the job goes on after this method has returned and
    // must not read the widgets.
    m_worker->runAsync([this, columns, rows, table, driverName](DbConnection &connection) {
        // The script is kept in UTF-8 pieces, handed to the editor only when it is complete.
        constexpr qsizetype kPiece = 1 << 20;
        auto pieces = std::make_shared<QList<QByteArray>>();
        // The driver is used only if the connection is already open; generating a script does not
        // open one. Otherwise null is passed, as for the sample, together with the driver name.
        const QSqlDriver *driver = connection.isOpen() ? connection.database().driver() : nullptr;
        // Seeded from the clock, so that repeated runs produce different data.
        QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
        bool stopped = false;
        QString piece;
        for (qint64 row = 1; row <= rows; ++row) {
            if (m_stop.load()) {
                stopped = true;
                break;
            }
            // The loop counts from 1 for the progress display, while insertStatement gets a number
            // from 0: three rows are numbered 0, 1 and 2.
            piece
                += DataTools::insertStatement(table, columns, driverName, driver, random, row - 1);
            // Cut only between statements, so each piece can be decoded from UTF-8 on its own. The
            // limit counts UTF-16 units, so the encoded piece may be larger than 1048576 bytes.
            if (piece.size() >= kPiece) {
                pieces->append(piece.toUtf8());
                piece.clear();
            }
            // Widgets may be touched only on the GUI thread, hence the queued call. Posting every
            // thousandth row keeps the event queue short: 2500 rows post 1000 and 2000.
            if (row % 1000 == 0)
                QMetaObject::invokeMethod(
                    this, [this, row] { GenProgress->setValue(int(row)); }, Qt::QueuedConnection);
        }
        if (!stopped && !piece.isEmpty())
            pieces->append(piece.toUtf8());
        // A stopped run delivers nothing, not even the rows already made.
        if (stopped)
            pieces->clear();
        // The form is the context object, so Qt drops the call if the form is destroyed first. The
        // shared pointer hands over the pieces without copying them.
        QMetaObject::invokeMethod(
            this,
            [this, pieces, stopped] {
                setBusy(false);
                GenProgress->setValue(0);
                if (stopped) {
                    Status->setText(QStringLiteral("Stopped."));
                    return;
                }
                deliverScript(*pieces);
            },
            Qt::QueuedConnection);
    });
}

void TGenDataForm::deliverScript(QList<QByteArray> &pieces)
{
    if (!m_openSql)
        return;
    // Without an append hook the script must be joined into one string. The pieces are released
    // before it is handed on, so both forms are not held during the call.
    if (!m_appendSql) {
        QString script;
        for (const QByteArray &piece : std::as_const(pieces))
            script += QString::fromUtf8(piece);
        pieces.clear();
        m_openSql(script);
        return;
    }
    // The first piece opens the script and the rest are appended in order. Taking each piece out
    // of the list frees it as it goes, which keeps the peak memory low.
    m_openSql(pieces.isEmpty() ? QString() : QString::fromUtf8(pieces.takeFirst()));
    while (!pieces.isEmpty())
        m_appendSql(QString::fromUtf8(pieces.takeFirst()));
}

// Has no size check like the one in GenerateClick, because no script is built up for an editor.
void TGenDataForm::FillClick()
{
    if (m_busy)
        return;
    const QList<DataTools::FillColumn> columns = checkedColumns();
    if (columns.isEmpty()) {
        Status->setText(QStringLiteral("Check the fields to fill."));
        return;
    }
    const qint64 rows = RowsCount->value();
    const QString table = TabName->text();
    m_stop = false;
    GenProgress->setRange(0, int(rows));
    Status->setText(QStringLiteral("Inserting..."));
    setBusy(true);
    m_worker->runAsync([this, columns, rows, table](DbConnection &connection) {
        DataTools::FillSummary summary;
        QString error;
        try {
            summary = DataTools::fillDirectly(
                connection, table, columns, rows, m_stop, [this](qint64 done) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, done] { GenProgress->setValue(int(done)); },
                        Qt::QueuedConnection);
                });
        } catch (const AppError &e) {
            error = e.message();
            // A cancel can itself surface as an AppError. Recording the stop request here makes
            // fillDone report a stop and not a failure.
            summary.stopped = m_stop.load();
        }
        QMetaObject::invokeMethod(
            this, [this, summary, error] { fillDone(summary, error); }, Qt::QueuedConnection);
    });
}

void TGenDataForm::fillDone(const DataTools::FillSummary &summary, const QString &error)
{
    setBusy(false);
    GenProgress->setValue(0);
    // Tested before the error, since both are set when a stopped job ends with an exception.
    if (summary.stopped) {
        Status->setText(QStringLiteral("Stopped: nothing was inserted."));
        return;
    }
    if (!error.isEmpty()) {
        Status->setText(error);
        m_interaction.message(windowTitle(), error, Interaction::Icon::Error);
        return;
    }
    QString text = QStringLiteral("%1 rows inserted").arg(summary.inserted);
    // With 98 rows inserted and 2 refused the text starts "98 rows inserted, 2 refused:", followed
    // by the collected errors on lines of their own. Only refusals bring up a message box; full
    // success shows in the label alone.
    if (summary.refused > 0)
        text += QStringLiteral(", %1 refused:\n").arg(summary.refused)
                + summary.errors.join(QLatin1Char('\n'));
    Status->setText(text);
    if (summary.refused > 0)
        m_interaction.message(windowTitle(), text, Interaction::Icon::Warning);
}

void TGenDataForm::StopClick()
{
    // The flag is what the script loop looks at before each row; cancel() addresses the worker
    // itself. The form stays busy until the job's queued result arrives.
    m_stop = true;
    m_worker->cancel();
}

void TGenDataForm::reject()
{
    // Closing asks the job to stop but does not wait for it. The queued result still reaches the
    // hidden form and ends the busy state.
    if (m_busy)
        StopClick();
    QDialog::reject();
}

void TGenDataForm::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through reject(), so it also stops a running job.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
